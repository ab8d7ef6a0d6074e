// TfrmAlarmMessage, "Alarm": the window a firing shows: "Kestrum Alarm", the moment of firing,
// the message, "Dismiss" and "Snooze 10 Minutes" with its menu of other snooze times. It stays
// on top, is centred on the screen, waits for nobody and frees itself when it closes; several
// can be open at once. A snooze writes the firing's AlarmSnooze row (a new one for a first
// firing) with the new time and rebuilds the alarm queue; "Dismiss" deletes the row of a
// snoozed firing; Esc or the close button leave it.
#pragma once

#include <QWidget>

#include <string>

#include "platform/core/date_time.h"

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QAction;

class TfrmAlarmMessage : public QWidget {
 public:
  // A window for the AlarmSnooze row snooze_id (-1 for a first firing) of the alarm or quick
  // reminder alarm_id, showing message and the current moment (AlarmNow). Not yet shown.
  TfrmAlarmMessage(int snooze_id, int alarm_id, const std::string& message);
  ~TfrmAlarmMessage() override;

  int SnoozeID() const { return snooze_id_; }
  int AlarmID() const { return alarm_id_; }

  // Writes the snooze row with the new time (editing the row SnoozeID, else appending one for
  // the user with AlarmID and the message) and rebuilds the alarm queue.
  void UpdateSnooze(TDateTime when);

  // Handlers; each snooze choice ends with UpdateSnooze and closes the window.
  void btnDismissClick();
  void btnSnoozeClick();
  void mnuTomorrowClick(int days);       // "Same Time Tomorrow" (1), "... Next Week" (7)
  void mnu5minsClick(int minutes);       // the eight minute items
  void mnuSameTimeClick();               // a date from the date picker, today's time
  void mnuCustomDaysAcceptText();        // the number typed after "Custom Days:"

  QLabel* lblHeading;
  QLabel* lblDateTime;
  QPlainTextEdit* memMessage;
  QPushButton* btnDismiss;
  QToolButton* btnSnooze;
  QMenu* popupSnooze;
  QAction* mnuSameTime;
  QAction* mnuTomorrow;
  QAction* mnuNextWeek;
  QAction* mnuCustomDays;
  QLineEdit* txtCustomDays;  // the edit of "Custom Days:"
  QDateTimeEdit* cmbDate;    // hidden: the date "Same Time on..." asks for

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int snooze_id_;
  int alarm_id_;
};

// Creates and shows a message window (the program's ShowMessage action).
void ShowAlarmMessage(int snooze_id, int alarm_id, const std::string& message);
