// TfrmExpenses: the dialog of one expense: date, description, vendor (earlier vendors and
// contact companies to choose from, or free text), amount, reference, notes, categories, its
// repeat rule ("Repeat") and its alarm ("Alarm"). It accepts any input. It only shows and
// edits; the procedures of expense.h create it, fill it and store what it holds. It lives
// together with the item's Repeat dialog, whose scratch rule its end deletes.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "organizer/areas/expenses/expense_records.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDropDownButton;
class TItemRecurrence;

class TfrmExpenses : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser in txtCategories, and no
  // scratch alarm. The Repeat dialog is created with recur_owner as its owner.
  explicit TfrmExpenses(QWidget* parent = nullptr, QWidget* recur_owner = nullptr);
  ~TfrmExpenses() override;

  // The item's repeat rule, its Repeat dialog and its scratch row.
  TItemRecurrence& Recurrence() { return *recurrence_; }

  // What the fields show, and filling them.
  TExpenseValues Values() const;
  void SetValues(const TExpenseValues& values);
  // The vendors to choose from; shown sorted.
  void SetVendors(const std::vector<std::string>& vendors);
  // The Alarm button shows the alarm-on or the alarm-off picture.
  void SetAlarmGlyph(bool on);
  bool AlarmGlyphOn() const { return alarm_on_; }

  bool EditMode = false;  // editing an existing expense
  int MasterID = -1;      // its ExpenseMaster row

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void imgDateClick();
  void btnRepeatClick();
  void btnAlarmClick();

  QDateEdit* cmbDate;
  QToolButton* imgDate;  // "Select date"
  QLineEdit* txtDescription;
  QComboBox* cmbVendor;
  QDoubleSpinBox* floatAmount;
  QLineEdit* txtReference;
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
};
