// TfrmTasks: the dialog of one task: start, due and completion dates, description, notes,
// percentage complete, priority, categories and its alarm ("Alarm"). It only shows and edits;
// the procedures of task.h create it, fill it and store what it holds. Nothing it holds is
// checked: a start after the due date or an empty description is stored as entered.
#pragma once

#include <QDialog>

#include "organizer/areas/tasks/task_records.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TDropDownButton;

class TfrmTasks : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser in txtCategories, and no
  // scratch alarm.
  explicit TfrmTasks(QWidget* parent = nullptr);

  // What the fields show, and filling them (the completion date's field follows the
  // percentage).
  TTaskValues Values() const;
  void SetValues(const TTaskValues& values);
  // The Alarm button shows the alarm-on or the alarm-off picture.
  void SetAlarmGlyph(bool on);
  bool AlarmGlyphOn() const { return alarm_on_; }

  bool EditMode = false;  // editing an existing task
  int TaskID = -1;        // its Tasks row

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void spinPercentChange();
  // The alarm editor on the pending alarm, else (EditMode) the task's own, 09:00 proposed; the
  // button's picture follows what it did. The alarm is stored with the task on OK.
  void btnAlarmClick();
  void imgDateStartClick();
  void imgDateDueClick();
  void imgDateCompleteClick();

  QLineEdit* txtDescription;
  QDateEdit* cmbDateStart;
  QToolButton* imgDateStart;  // "Select date"
  QDateEdit* cmbDateDue;
  QToolButton* imgDateDue;
  QLabel* lblDateComplete;    // "Complete Date:"
  QDateEdit* cmbDateComplete;
  QToolButton* imgDateComplete;
  QSpinBox* spinPercent;      // 0..100
  QSpinBox* spinPriority;     // 1..10
  QPlainTextEdit* memNotes;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QPushButton* btnAlarm;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* imgAlarmOn;   // hidden: the pictures of the Alarm button
  QLabel* imgAlarmOff;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool alarm_on_ = false;
};
