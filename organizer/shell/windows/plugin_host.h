// The plug-in host: plug-in libraries from the plug-ins folder (Globals.PluginsDir) open in new
// pages of the main window's notebook. Loading adds a page captioned with the plug-in's name,
// hands the library's entry the page, the folders, the settings files, the main window and the
// user's id, and marks the page as the plug-in's (a single page whose tab hint holds the
// library's file name); unloading closes the plug-in's window, whose library the manager
// frees once its last window is gone. The host also builds the command window's Load and
// Unload submenus from the libraries in the folder, captioned and pictured from each library's
// description file and icon, and sizes the plug-in windows to their pages.
//
// Beside each library "<name>.so" lie its description "<name>.txt" (an INI file: section
// "Description", keys "PluginName", "PluginDescription", "PluginVersion") and, optionally, its
// icon "<name>.bmp"; its own settings file is "<name>.ini" in the data folder.
//
// Only libraries of the plug-ins folder are loaded: a file name with a folder in it, or one
// that names no file there, is refused. A library that cannot be loaded, has no entry or starts
// no window leaves no page behind and says so in a message box.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "organizer/shell/windows/lib_mgr.h"

class QMenu;
class TTabNoteBook;

// What the host works with. The menus are asked for when needed: they exist only while the
// command window does.
struct TPluginHostLinks {
  TTabNoteBook* Notebook = nullptr;  // the main window's notebook nbMain; not owned
  QWidget* MainWindow = nullptr;     // handed to the plug-ins; not owned
  std::function<QMenu*()> LoadMenu;    // the command window's "Load" submenu, null when none
  std::function<QMenu*()> UnloadMenu;  // its "Unload" submenu, null when none
};

class TfrmMain;

// The links of the organizer's windows: main's notebook and main itself, and the submenus of
// the command window frmFloater while it exists.
TPluginHostLinks MainWindowPluginLinks(TfrmMain& main);

class TPluginHost {
 public:
  // REQUIRES: links.Notebook outlives every call but the destructor.
  explicit TPluginHost(TPluginHostLinks links);
  // Frees every plug-in window still open and every library; empties the plug-in entries of
  // CommandTargets when this host filled them. Touches neither notebook nor menus.
  ~TPluginHost();
  TPluginHost(const TPluginHost&) = delete;
  TPluginHost& operator=(const TPluginHost&) = delete;

  // Fills the plug-in entries of CommandTargets with this host's routines.
  void InstallCommandTargets();

  // ---- Loading and unloading ----
  // The library file_name (without folder) of the plug-ins folder is loaded.
  bool IsPluginLoaded(const std::string& file_name) const;
  // Loads the library into a new page at the end of the notebook, which becomes current;
  // true when the plug-in's window was started. On failure the page goes again, the page
  // shown before is shown again and a message box says why.
  bool LoadPlugin(const std::string& file_name);
  // Closes the first window of the library when it is loaded (freed later, with the library
  // when it was the last). The caller deletes the page and swaps the menu items.
  void UnloadPlugin(const std::string& file_name);
  // Closes every plug-in window, deletes every plug-in page, shows every Load item and hides
  // every Unload item, and makes the Calendar page (2) current.
  void UnloadAllPlugins();

  // ---- Description files ----
  // "PluginName" of the library's description file; empty when there is none.
  std::string ReadPluginName(const std::string& file_name) const;
  // The plug-in name, or the file name when the description has none.
  std::string PluginMenuCaption(const std::string& file_name) const;
  // The icon file beside the library (it need not exist).
  std::string PluginIconFile(const std::string& file_name) const;
  // The library's own settings file in the data folder.
  std::string PluginSettingsFile(const std::string& file_name) const;
  // The library files of the plug-ins folder, by name.
  std::vector<std::string> PluginLibraries() const;

  // ---- Pages and sizes ----
  // Gives the plug-in windows the usable size of notebook page `page`.
  void SizePluginForms(int page);
  // SizePluginForms for every plug-in page (after the main window changed size).
  void ResizePluginPages();
  bool PageHasPlugin(int page) const;
  // Some page from 2 on carries a plug-in.
  bool AnyPluginPage() const;
  // The page from 2 on whose hint equals file_name without regard to case; -1 when none.
  int PluginPageIndex(const std::string& file_name) const;

  // ---- Menus ----
  // The Load item whose caption equals caption without regard to case; -1 when none.
  int PluginMenuIndex(const std::string& caption) const;
  // Fills the Load submenu with one item per library of the folder (caption, the file name as
  // hint, the icon when there is one) and the Unload submenu with the same items at the same
  // indexes; items made before are replaced. A loaded library shows its Unload item, any
  // other its Load item.
  void BuildPluginMenus();

  TLibMgr& LibMgr() { return mgr_; }

 private:
  void BuildPluginLoadMenu(QMenu& load);
  void BuildPluginUnloadMenu(const QMenu& load, QMenu& unload);
  // The full path of a library of the plug-ins folder; empty when file_name is none.
  std::string PluginPath(const std::string& file_name) const;
  void ShowLoadFailure(const std::string& file_name, const std::string& why) const;

  TPluginHostLinks links_;
  TLibMgr mgr_;  // the loaded libraries and their windows
  bool installed_ = false;  // this host filled CommandTargets
};
