// TfrmAppointment: the dialog of one appointment: date, start time, duration in hours,
// description, notes, categories, its repeat rule ("Repeat") and its alarm ("Alarm"). It only
// shows and edits; the procedures of appointment.h create it, fill it and store what it holds.
// It lives together with the item's Repeat dialog, whose scratch rule its end deletes.
#pragma once

#include <QDialog>

#include <memory>

#include "organizer/areas/calendar/appointment_records.h"
#include "platform/core/date_time.h"

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;
class TDropDownButton;
class TItemRecurrence;

class TfrmAppointment : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser in txtCategories, and no
  // scratch alarm. The Repeat dialog is created with recur_owner as its owner.
  explicit TfrmAppointment(QWidget* parent = nullptr, QWidget* recur_owner = nullptr);
  ~TfrmAppointment() override;

  // The item's repeat rule, its Repeat dialog and its scratch row.
  TItemRecurrence& Recurrence() { return *recurrence_; }

  // What the fields show, and filling them.
  TAppointmentValues Values() const;
  void SetValues(const TAppointmentValues& values);
  // The Alarm button shows the alarm-on or the alarm-off picture.
  void SetAlarmGlyph(bool on);
  bool AlarmGlyphOn() const { return alarm_on_; }

  bool EditMode = false;  // editing an existing appointment
  int MasterID = -1;      // its EventMaster row

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void imgDateClick();
  void btnRepeatClick();
  void spinDurationChange();
  void imgTimeNowClick();
  void imgTimeFromClick();
  void imgTimeFrom2MouseDown();
  void btnAlarmClick();

  QDateEdit* cmbDate;
  QToolButton* imgDate;       // "Select date"
  QTimeEdit* tmFrom;
  QToolButton* imgTimeFrom2;  // the time menu
  QToolButton* imgTimeNow;    // "Set time to now (nearest 5 minutes)"
  QToolButton* imgTimeFrom;   // "Select time and duration"
  QDoubleSpinBox* spinDuration;
  QLabel* lblHours;
  QLineEdit* txtDescription;
  QPlainTextEdit* memNotes;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QLabel* lblRepeating;
  QPushButton* btnRepeat;
  QPushButton* btnAlarm;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* imgAlarmOn;   // hidden: the pictures of the Alarm button
  QLabel* imgAlarmOff;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<TItemRecurrence> recurrence_;
  bool alarm_on_ = false;
};
