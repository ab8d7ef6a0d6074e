// TfrmRecur, "Repeat": edits the repeat rule of an appointment, an expense or a planner
// event. The rule travels between the item's master row and the dialog through the user's
// scratch row in RepeatingTemp: the dialog loads that row each time it is shown and again
// when it is cancelled, and rewrites it on OK, so the rule in force is always the last one
// confirmed. The dates of the rule come from ComputeOccurrenceDates.
#pragma once

#include <QDialog>

#include <array>

#include "organizer/areas/recurrence/recurrence_rule.h"
#include "platform/core/string_list.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TfrmPreview;

class TfrmRecur : public QDialog {
 public:
  // Builds the dialog with "None", the monthly day form, the yearly month-and-day form and "No
  // end date" chosen, and its preview window (FormCreate).
  explicit TfrmRecur(QWidget* parent = nullptr);
  ~TfrmRecur() override;

  // Puts every rule control to its default for date: intervals 1, no weekday, the day forms
  // with date's day and month, the ordinal forms with date's weekday and month and the
  // ordinal naming date ("First" to "Fourth" for days 1 to 28 by (day - 1) div 7, "Last"
  // for days 29 to 31), both date fields on date, "No end date", count 1. The interval
  // radios stay as they are.
  void ResetRecurrence(TDateTime date);
  // Replaces the user's RepeatingTemp row by one with the rule the controls show.
  void SaveToTemp();
  // Sets the controls from the user's RepeatingTemp row; without a row they stay as they are.
  // Stored numbers and codes outside the controls' ranges are clamped into them.
  void LoadFromTemp();
  // False, after the message "Please select at least one day of the week", for a weekly rule
  // without a weekday.
  bool ValidateRecurrence();
  // Computes the dates of the rule the dialog shows: with show_preview into the preview
  // window, which is then shown modally; otherwise into OccurrenceDates.
  void ComputeOccurrences(bool show_preview);

  // The rule the controls show, and setting the controls to a rule (clamped into their
  // ranges). SetRule leaves the controls' enabling consistent.
  TRecurrenceFields Rule() const;
  void SetRule(const TRecurrenceFields& rule);

  // The dates of the last computation without preview, ascending, each the whole day number
  // in decimal text.
  const TStringList& OccurrenceDates() const { return occurrence_dates_; }
  // OK was pressed on a valid rule (and the rule saved) at least once.
  bool Confirmed() const { return confirmed_; }

  TfrmPreview& Preview() { return *preview_; }

  // Handlers.
  void FormCreate();
  void FormShow();
  // Esc closes with Cancel unless one of the drop-down lists is open.
  void FormKeyDown(QKeyEvent* event);
  void btnPreviewClick();
  void btnOKClick();
  // Cancel: reloads the confirmed rule, then closes with Cancel.
  void btnCancelClick();
  // Every way of cancelling (Cancel, Esc, the window's close button) reloads the confirmed
  // rule before the dialog closes.
  void reject() override;
  void imgDateFromClick();
  void imgDateToClick();
  // Shows the page of the chosen interval and applies the enabling rules.
  void IntervalClick();
  void DurationClick();
  void MonthlyClick();
  void YearlyClick();

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblHeading;
  QLabel* lblExplanation;
  QGroupBox* grpInterval;
  QRadioButton* rbNone;     // Tag 4
  QRadioButton* rbDaily;    // Tag 0
  QRadioButton* rbWeekly;   // Tag 1
  QRadioButton* rbMonthly;  // Tag 2
  QRadioButton* rbYearly;   // Tag 3
  QGroupBox* grpRepeats;
  QStackedWidget* note1;  // pages: 0 daily, 1 weekly, 2 monthly, 3 yearly, 4 none
  QSpinBox* spinDailyDays;
  QSpinBox* spinWeeklyWeeks;
  QCheckBox* cbWeeklySun;
  QCheckBox* cbWeeklyMon;
  QCheckBox* cbWeeklyTue;
  QCheckBox* cbWeeklyWed;
  QCheckBox* cbWeeklyThu;
  QCheckBox* cbWeeklyFri;
  QCheckBox* cbWeeklySat;
  QRadioButton* rbMonthlyDay;
  QSpinBox* spinMonthlyDay;
  QLabel* lblMonthlyOfEvery;
  QSpinBox* spinMonthlyMonth;
  QLabel* lblMonthlyMonths;
  QRadioButton* rbMonthlyThe;
  QComboBox* cmbMonthlyTheDay1;
  QComboBox* cmbMonthlyTheDay2;
  QLabel* lblMonthlyOfEvery2;
  QSpinBox* spinMonthlyMonth2;
  QLabel* lblMonthlyMonths2;
  QRadioButton* rbYearlyEvery;
  QComboBox* cmbYearlyMonth1;
  QSpinBox* spinYearlyDay;
  QRadioButton* rbYearlyThe;
  QComboBox* cmbYearlyTheDay1;
  QComboBox* cmbYearlyTheDay2;
  QLabel* lblYearlyOf;
  QComboBox* cmbYearlyMonth2;
  QGroupBox* grpDuration;
  QLabel* lblDurationFrom;
  QDateEdit* cmbDurationDateFrom;
  QToolButton* imgDateFrom;  // "Select date"
  QRadioButton* rbDurationNoEnd;
  QRadioButton* rbDurationEndAfter;
  QSpinBox* spinDurationOccurence;
  QLabel* lblDurationOccurence;
  QRadioButton* rbDurationUntil;
  QDateEdit* cmbDurationDateTo;
  QToolButton* imgDateTo;  // "Select date"
  QPushButton* btnPreview;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The enabling rules of the duration, monthly and yearly forms and of "Preview".
  void UpdateEnabling();
  // The six drop-down lists.
  std::array<QComboBox*, 6> Lists() const;
  std::array<QCheckBox*, 7> Weekdays() const;  // Sunday first

  QButtonGroup* interval_group_;  // ids are the radios' Tags
  TfrmPreview* preview_;          // child window, owned through Qt's parent chain
  TStringList occurrence_dates_;
  bool confirmed_ = false;
};
