// TfrmCreatePlannerEvent: the dialog of one year planner event: its type, its first and last
// day (or the number of days after the first), notes, categories, its repeat rule ("Repeat")
// and its alarm ("Alarm"). It only shows and edits; the procedures of planner_events.h create
// it, fill it and store what it holds. It lives together with the event's Repeat dialog,
// whose scratch rule its end deletes.
#pragma once

#include <QDialog>

#include <memory>

#include "organizer/areas/planner/planner_records.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TDropDownButton;
class TItemRecurrence;
class TPlannerLegendCombo;

class TfrmCreatePlannerEvent : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser in txtCategories, and no
  // scratch alarm. The Repeat dialog is created with recur_owner as its owner.
  explicit TfrmCreatePlannerEvent(QWidget* parent = nullptr, QWidget* recur_owner = nullptr);
  ~TfrmCreatePlannerEvent() override;

  // The event's repeat rule, its Repeat dialog and its scratch row.
  TItemRecurrence& Recurrence() { return *recurrence_; }

  // What the fields show (LegendID 0 while no type is chosen), and filling them; the number of
  // days follows the dates.
  TPlannerEventValues Values() const;
  void SetValues(const TPlannerEventValues& values);
  // The Alarm button shows the alarm-on or the alarm-off picture.
  void SetAlarmGlyph(bool on);
  bool AlarmGlyphOn() const { return alarm_on_; }

  bool EditMode = false;  // editing an existing event
  int MasterID = -1;      // its PlannerMaster row

  // Handlers.
  void FormCreate();
  // Centres over the main window; while the planner filter shows one type, the type list
  // holds that type and can be changed only in edit mode.
  void FormShow();
  // Esc closes with Cancel unless the type list is dropped down.
  void FormKeyDown(QKeyEvent* event);
  void dtFromChange();  // the number of days follows the dates
  void dtToChange();
  void spinDaysChange();  // the last day follows the number of days
  void imgFromClick();    // "Select date"
  void imgToClick();
  // Checks the type and the dates; closes with OK when they are good, else tells the user and
  // puts the focus on the field at fault.
  void btnOKClick();
  void btnRepeatClick();
  void btnAlarmClick();

  TPlannerLegendCombo* cmbType;
  QDateEdit* dtFrom;
  QToolButton* imgFrom;  // "Select date"
  QDateEdit* dtTo;
  QToolButton* imgTo;
  QSpinBox* spinDays;
  QPlainTextEdit* memNotes;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QLabel* lblRepeating;
  QPushButton* btnRepeat;
  QPushButton* btnAlarm;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* imgAlarmOn;  // hidden: the pictures of the Alarm button
  QLabel* imgAlarmOff;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<TItemRecurrence> recurrence_;
  bool alarm_on_ = false;
  bool syncing_ = false;  // the dates and the number of days are being matched
};
