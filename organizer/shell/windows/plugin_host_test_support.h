// Test support for the plug-in host: a program folder of the test's own (Plugins/, Data/,
// Settings.ini) with Globals pointing at it, filled with copies of the small plug-in libraries
// the build makes for the tests, their description files and icons.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_test_support.h"
#include "platform/core/ini_file.h"

namespace plugin_test {

// The folder of the test libraries: Probe.so, ProbeRefuses.so, ProbeThrows.so, NoEntry.so.
inline std::string BuiltLibrary(const std::string& name) {
  return std::string(KESTRUM_TEST_PLUGINS) + "/" + name;
}

// Whether the library at path is mapped in this process right now.
inline bool ModuleLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// A notebook of size in main with the organizer's pages (Close, Kestrum and the six areas'),
// the Calendar page in view; main is shown.
inline TTabNoteBook* OrganizerNotebook(QWidget& main, const QSize& size) {
  main.resize(size);
  auto* notebook = new TTabNoteBook(&main);
  notebook->resize(size);
  TStringList pages;
  for (const char* caption : {"Close", "Kestrum", "Calendar", "Tasks", "Contacts", "Planner",
                              "Anniversary", "Expenses"})
    pages.Add(caption);
  notebook->SetPagesTabsList(pages);
  notebook->SetTabIndex(2);
  main.show();
  return notebook;
}

// The one window a plug-in put on page of notebook, or null.
inline QWidget* PageWindow(TTabNoteBook& notebook, int page) {
  const QList<QWidget*> windows =
      notebook.GetPage(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return windows.size() == 1 ? windows[0] : nullptr;
}

class TPluginFolders {
 public:
  explicit TPluginFolders(int user = 7)
      : globals_(user, QDir(dir_.path()).filePath("Settings.ini").toStdString()) {
    const std::string app = dir_.path().toStdString() + "/";
    Globals.AppDir = app;
    Globals.PluginsDir = app + "Plugins/";
    Globals.DataDir = app + "Data/";
    std::filesystem::create_directories(Globals.PluginsDir);
    std::filesystem::create_directories(Globals.DataDir);
  }

  // Copies the built test library `built` into Plugins/ as `name`.
  void AddLibrary(const std::string& built, const std::string& name) const {
    std::filesystem::copy_file(BuiltLibrary(built), Plugins(name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Writes the description file of library `name` ("Probe.so" has "Probe.txt").
  void Describe(const std::string& name, const std::string& plugin_name,
                const std::string& description = "", const std::string& version = "") const {
    TIniFile ini(Plugins(Stem(name) + "txt"));
    ini.WriteString("Description", "PluginName", plugin_name);
    if (!description.empty()) ini.WriteString("Description", "PluginDescription", description);
    if (!version.empty()) ini.WriteString("Description", "PluginVersion", version);
  }
  // Writes a 16 x 16 icon for library `name`: a blue square on a magenta ground, the ground's
  // colour in the bottom-right corner.
  void WriteIcon(const std::string& name) const {
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(255, 0, 255));
    for (int y = 3; y < 13; ++y)
      for (int x = 3; x < 13; ++x) icon.setPixelColor(x, y, QColor(0, 64, 192));
    ASSERT_TRUE(icon.save(QString::fromStdString(Plugins(Stem(name) + "bmp")), "BMP"));
  }
#ifdef KESTRUM_PLUGINS
  // Copies the plug-in library <stem>.so the build made for the program into Plugins/, with
  // its description file and icon.
  void AddProductPlugin(const std::string& stem) const {
    for (const char* extension : {".so", ".txt", ".bmp"})
      std::filesystem::copy_file(std::string(KESTRUM_PLUGINS) + "/" + stem + extension,
                                 Plugins(stem + extension),
                                 std::filesystem::copy_options::overwrite_existing);
  }
#endif
  void WriteFile(const std::string& name, const std::string& content) const {
    QFile file(QString::fromStdString(Plugins(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
  }

  std::string Plugins(const std::string& name = "") const { return Globals.PluginsDir + name; }
  std::string Folder() const { return Globals.AppDir; }
  // A key the probe counts in the user's "Settings" section of its settings file, which lies
  // in the data folder and is named after the library.
  int ProbeCount(const std::string& library, const char* key, int user = -1) const {
    const TIniFile ini(Globals.DataDir + Stem(library) + "ini");
    return ini.ReadInteger(std::to_string(user < 0 ? Globals.ResourceID : user) + " - Settings",
                           key, 0);
  }

 private:
  static std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.') + 1); }

  QTemporaryDir dir_;
  shell_test::TGlobalsScope globals_;
};

}  // namespace plugin_test
