// TShellSeams: what the start-up, the program lock, the shutdown and the main window ask of
// the command window (frmFloater) and of the modeless My Messages and Where Am I windows,
// which live in their own units. Each unit fills its entries when it comes into being and
// empties them when it goes. An empty entry does nothing; an empty window entry means the
// window does not exist. (The routines the command window's actions run are CommandTargets.)
#pragma once

#include <functional>
#include <string>

class QWidget;

struct TShellSeams {
  // ---- the command window
  // Creates frmFloater for the main window; called right after the main window is created.
  std::function<void()> CreateCommandWindow;
  // The command window; null while it does not exist.
  std::function<QWidget*()> CommandWindow;
  // Runs the command window's action of that caption: "Day View", "Week View", "Work Week
  // View", "Month View", "Year View", "My Messages...", "Where Am I...".
  std::function<void(const std::string& caption)> RunAction;
  // Shows only the area menu of the notebook page (ShowAreaMenu).
  std::function<void(int page)> ShowAreaMenu;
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

  // ---- the modeless windows; null while they do not exist
  std::function<QWidget*()> MyMessagesWindow;
  std::function<QWidget*()> WhereAmIWindow;
};

// The one set of seams of the running program.
TShellSeams& ShellSeams();
