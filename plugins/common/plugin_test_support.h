// Test support for plug-in windows: starting the plug-in linked into the test program the
// way the host does.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/plugin_interface.h"
#include "plugins/common/plugin_entry.h"

namespace plugin_test {

// Calls Cargar with the eight start values for page and user: folder is the program folder
// (with trailing separator; Plugins/, Data/ and Settings.ini below it) and settings_file the
// plug-in's own settings file. Returns the window (null when refused).
inline QWidget* StartPlugin(QWidget& page, const std::string& folder,
                            const std::string& settings_file, int user) {
  const std::vector<std::string> texts{folder, folder + "Plugins/", folder + "Data/",
                                       folder + "Settings.ini", settings_file};
  std::vector<TPluginStartValue> values{TPluginStartValue::Window(&page)};
  for (const std::string& text : texts) values.push_back(TPluginStartValue::Text(text.c_str()));
  values.push_back(TPluginStartValue::Window(&page));
  values.push_back(TPluginStartValue::Integer(user));
  return Cargar(values.data(), kPluginStartValueHigh);
}

// Closes window as the host does (its close handling saves the plug-in's settings), frees it
// and clears the pointer; nothing for null.
template <typename Window>
void ClosePlugin(Window*& window) {
  if (window == nullptr) return;
  window->close();
  delete window;
  window = nullptr;
}

}  // namespace plugin_test
