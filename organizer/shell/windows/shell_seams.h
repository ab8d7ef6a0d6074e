// TShellSeams: what the start-up, the program lock and the shutdown ask of parts of the shell
// that live in their own units: the command window (frmFloater), the plug-in host and the
// modeless My Messages and Where Am I windows. Each unit fills its entries when it comes into
// being and empties them when it goes. An empty entry does nothing; an empty window entry
// means the window does not exist.
#pragma once

#include <functional>
#include <string>

class QWidget;

struct TShellSeams {
  // ---- the command window
  // Creates frmFloater; the start-up calls it right after creating the main window.
  std::function<void()> CreateCommandWindow;
  // The command window; null while it does not exist.
  std::function<QWidget*()> CommandWindow;
  // Runs the command window's action of that caption: "Day View", "Week View", "Work Week
  // View", "Month View", "Year View", "My Messages...", "Where Am I...".
  std::function<void(const std::string& caption)> RunAction;
  // Shows only the area menu of the notebook page (ShowAreaMenu).
  std::function<void(int page)> ShowAreaMenu;
  // Builds the QuickText menu.
  std::function<void()> BuildQuickTextMenu;
  // Snaps the command window to the main window at once (its form magnet).
  std::function<void()> SnapCommandWindow;
  // Turns the caption clock timer on or off.
  std::function<void(bool enabled)> EnableCaptionClock;
  // (Re)registers the hide/show hot key from the user's settings (RegisterHideShowHotKey).
  std::function<void()> RegisterHideShowHotKey;
  // Unregisters every hot key of the command window.
  std::function<void()> UnregisterHotKeys;
  // Saves the positions of the command window's toolbars under the user's prefix and its
  // place in the user's "Floater" section.
  std::function<void()> SaveCommandWindowPosition;
  // Ticks the lock action when locked and gives it the hint "Unlock your PIM", else unticks
  // it with "Lock your PIM".
  std::function<void(bool locked)> ShowLockState;
  // The floating "Calendar / Clock" toolbar; null while it does not exist.
  std::function<QWidget*()> ClockToolbar;

  // ---- the plug-in host
  // Loads the plug-in library file (LoadPlugin).
  std::function<void(const std::string& library)> LoadPlugin;
  // The plug-in name the library's description gives; empty when it gives none.
  std::function<std::string(const std::string& library)> ReadPluginName;
  // Hides the Load menu item and shows the Unload menu item of the named plug-in, when the
  // menus have one.
  std::function<void(const std::string& name)> ShowPluginLoaded;
  // Unloads every loaded plug-in.
  std::function<void()> UnloadAllPlugins;
  // The notebook page carries a plug-in.
  std::function<bool(int page)> IsPluginPage;

  // ---- the modeless windows; null while they do not exist
  std::function<QWidget*()> MyMessagesWindow;
  std::function<QWidget*()> WhereAmIWindow;
};

// The one set of seams of the running program.
TShellSeams& ShellSeams();
