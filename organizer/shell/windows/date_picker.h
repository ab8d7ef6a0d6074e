// TfrmDatePicker: the keyboard-friendly calendar that every date field opens. The user moves
// by days, weeks, months and years with the keys, or double-clicks a day; Enter or the double
// click writes the day into the target field, Esc leaves the field as it was.
#pragma once

#include <QDialog>

#include <optional>

#include "platform/core/date_time.h"

class QDateTimeEdit;
class QLabel;
class QToolButton;
class TKWCalendar;

// Where a key moves the selected day D: Left/Right a day, Up/Down a week, Page Up/Down a
// month (with Shift alone a year), Home 1 January and End 31 December of D's year, Space
// Today. Month and year steps keep the day within the target month. Other keys: nothing.
std::optional<TDateTime> DatePickerKeyStep(TDateTime D, int Key, Qt::KeyboardModifiers Shift, TDateTime Today);

class TfrmDatePicker : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Target outlives the dialog.
  TfrmDatePicker(QWidget* Owner, QDateTimeEdit* Target, TNowFunction Now = nullptr);

  TDateTime StartDate = 0;  // the day selected when the dialog shows

  void FormShow();
  void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  void calendar1DblClick();
  void calendar1SelectionChange();
  void btnPrevYearClick();
  void btnNextYearClick();

  TKWCalendar* calendar1 = nullptr;
  QLabel* pnlTop = nullptr;
  QToolButton* btnPrevYear = nullptr;
  QToolButton* btnNextYear = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Choose(TDateTime Date);
  void ShowYear();

  QDateTimeEdit* target_;  // receives the chosen date; not owned
  TNowFunction now_;
};

// Opens the date picker over the main window on Picker's date; the chosen date goes into
// Picker, Cancel leaves it unchanged. Installed as the handler of ShowDatePicker.
void ShowDatePickerDialog(QDateTimeEdit& Picker);
// Makes ShowDatePicker open this dialog.
void InstallDatePicker();
