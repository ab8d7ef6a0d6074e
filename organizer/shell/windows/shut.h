// TfrmShut: the desk clock. It hides the organizer's windows and leaves only a small borderless
// clock with the time and date on the desktop, until the user picks "Return to Kestrum". The
// whole window drags by any point but its two small pictures; "Topmost" keeps it above other
// windows. Its place and the topmost choice are kept in the user's "Shut" section.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>

#include "platform/core/date_time.h"

class TAnalogClock;

class TfrmShut : public QWidget {
  Q_OBJECT

 public:
  // Reads the user's "Shut" section (place and Globals.DeskClockTopmost) and makes the
  // framed picture. Now is the clock the labels and hands follow (default: the system's).
  explicit TfrmShut(TNowFunction Now = nullptr);
  ~TfrmShut() override;

  // Hides the main, command, My Messages and Where Am I windows (remembering which of the
  // last two were on screen), applies the topmost choice and shows the desk clock.
  void Open();

  // Puts the window into the topmost band or out of it after Globals.DeskClockTopmost,
  // without moving or sizing it, and shows the matching "Topmost" picture.
  void ApplyTopmost();
  // "Topmost": inverts Globals.DeskClockTopmost and applies it.
  void imgTopmostClick();
  // "Return to Kestrum": closes the desk clock (see closeEvent).
  void imgCloseClick();
  // Renews the time and date labels.
  void clockSecond(TDateTime Now);

  // Whether a client point lies on a picture's rectangle, edges included: such points belong
  // to the picture, every other point drags the window.
  static bool OnPicture(QPoint Point, const QRect& Picture);

  QLabel* imgMain;          // the framed picture; the window has its size
  TAnalogClock* Clock;      // white hands, silver seconds hand
  QLabel* lblTime;          // short time
  QLabel* lblDate;          // short date
  QLabel* imgTopmost;       // "Topmost": shows whether the window stays on top
  QLabel* imgClose;         // "Return to Kestrum"

 protected:
  // Writes "Topmost", "Top" and "Left" to the user's "Shut" section and shows the organizer's
  // windows again as they were; the window then frees itself.
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool my_messages_visible_ = false;  // My Messages was on screen when the clock opened
  bool where_am_i_visible_ = false;   // Where Am I likewise
  bool dragging_ = false;             // a drag the window moves itself
  QPoint drag_offset_;                // where the drag took hold, from the window's corner
  bool closed_ = false;               // the organizer's windows are shown again
};

// The command window's "Shut": opens a new desk clock (it frees itself when it closes; it
// goes with the main window at the latest).
void ShowDeskClock(TNowFunction Now = nullptr);
// While a desk clock is open, closes it the way "Return to Kestrum" does, which shows the
// organizer's windows it hid, and answers true; false when no desk clock is open. The tray
// icon and the hide/show hot key go through it, so they never show the organizer behind the
// desk clock's back.
bool ReturnFromDeskClock();
