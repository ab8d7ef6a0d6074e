// The main window of the big clock plug-in ("Dialmoor"): one large clock, kept square and
// centred on a panel of the face's colour, under the menu toolbar with its View menu and the
// "Control" toolbar. The clock runs as a clock, a timer or a countdown timer, which shows the
// chosen message when it reaches zero. Its look is edited in the options dialog, and kept per
// user in the plug-in's settings file with the mode and the toolbar positions.
//
// The common entry (plugins/common) creates it inside the organizer's page; the host sizes,
// closes and frees it.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/ovc_clock.h"
#include "plugins/common/plugin_actions.h"
#include "plugins/common/plugin_main_window.h"

class QAction;
class QDialog;
class QMenu;
class QToolBar;
class QToolButton;

namespace dialmoor {

class TfrmMain : public TPluginMainWindow {
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- components
  QWidget* pnlMain = nullptr;     // fills the window, in the clock's colour
  TOvcClock* clock1 = nullptr;
  QToolBar* tbMain = nullptr;     // the menu toolbar with "View"
  QToolBar* tbControl = nullptr;  // "Control"
  QToolButton* TBSubmenuItem1 = nullptr;  // "View"
  QMenu* mnuView = nullptr;
  QMenu* mnuClockType = nullptr;
  QMenu* TBPopupMenu1 = nullptr;  // the clock's context menu
  QAction* acToolbarControl = nullptr;  // View > Toolbars > Control
  // The actions by name ("acOptions", "acTypeClock" ...).
  QAction* Action(const std::string& name) const;

  // The clock face picture's file as loaded or previewed (empty for none).
  std::string ClockFaceFile;

  // Runs a modal dialog; tests replace it.
  std::function<int(QDialog&)> RunModal;

  // ---- handlers and published methods
  void FormShow() override;
  void FormCloseQuery() override;
  void FormResize() override;
  void acOptionsExecute();
  void acTypeClockExecute(int tag);  // 1 clock, 2 timer, 3 countdown timer
  void acStartTimerExecute();
  void acStopTimerExecute();
  void acClockTypePopup();
  void clock1CountdownDone();
  void LoadClockSettings();
  void SaveClockSettings();
  void DoClockResize();
  // The message the countdown shows (the most recent one), or empty when none is switched on.
  std::string GetActiveMessage() const;
  // Sets the window colour: the clock's face, the digital background and the panel.
  void SetWindowColor(const QColor& color);
  // Shows the picture in file as the clock face: an existing file is loaded (an error when it
  // is no picture), a missing one empties the face, an empty name changes nothing.
  void ShowClockFace(const std::string& file);

 private:
  QAction* AddAction(const char* name, const char* caption, const char* hint, int tag);
  void BuildMenus();
  void FillMenu(QMenu* menu);

  TPluginActions actions_;
};

// The clock mode of a mode action's tag, or of a stored ClockMode; false for other values.
bool ClockModeOfTag(int tag, TOvcClockMode& mode);
int TagOfClockMode(TOvcClockMode mode);

}  // namespace dialmoor
