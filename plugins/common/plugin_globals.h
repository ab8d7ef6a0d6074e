// The plug-in globals: the start values a plug-in library received from the host through its
// entry Cargar, one set per library (a plug-in is loaded with local symbols, so every library
// has its own), living until the library is unloaded; and the naming of the per-user sections
// of the plug-in's own settings file.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

struct TPluginGlobals {
  std::string AppDir;              // the host's program folder, with trailing separator
  std::string PluginsDir;          // the plug-ins folder
  std::string DataDir;             // the host's data folder
  std::string SettingsFile;        // the host's Settings.ini
  std::string PluginSettingsFile;  // this plug-in's own settings file (an INI file)
  intptr_t MainWindowHandle = 0;   // the host's main window, as the host passed it
  int32_t ResourceID = 0;          // the logged-in user's id
  QWidget* frmMain = nullptr;      // the library's main window; owned and freed by the host
};

// The one set of this library, empty until Cargar has run.
extern TPluginGlobals PluginGlobals;

// The per-user section of the plug-in's settings file: ResourceID in decimal, " - ", then
// own_name ("3 - Settings"). The plug-in's own copy of the organizer's routine of this name.
std::string UserSectionName(const std::string& own_name);
