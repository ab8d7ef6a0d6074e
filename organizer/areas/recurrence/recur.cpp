// The "Repeat" dialog.
#include "organizer/areas/recurrence/recur.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>

#include "organizer/areas/recurrence/occurrence_dates.h"
#include "organizer/areas/recurrence/preview.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/qt_dates.h"
#include "platform/gui/locale_forms.h"

namespace {

// Each value is both a button id in interval_group_ and a page index in note1, so the pages must
// be added in this order, with the empty page for "None" last.
enum TIntervalTag { kDailyTag = 0, kWeeklyTag = 1, kMonthlyTag = 2, kYearlyTag = 3, kNoneTag = 4 };

// The lower bound is 1, so an interval, day or count of 0 cannot be entered. The parent owns the
// control.
QSpinBox* Spin(QWidget* parent, const char* name, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(1, maximum);
  spin->setMinimumWidth(64);
  return spin;
}

template <size_t N>
QComboBox* List(QWidget* parent, const char* name, const std::array<std::string, N>& texts) {
  // The position of a text is its code: Rule casts the current index to the code and SetRule does
  // the reverse. The arrays must therefore keep the order of the code lists.
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(false);  // a fixed list, no typing
  for (const std::string& text : texts) list->addItem(QString::fromStdString(text));
  list->setCurrentIndex(0);
  return list;
}

QDateEdit* DatePicker(QWidget* parent, const char* name) {
  auto* picker = new QDateEdit(parent);
  picker->setObjectName(name);
  picker->setDateRange(FirstFieldDate(), LastFieldDate());
  picker->setCalendarPopup(true);
  ShowLocaleDates(*picker);
  picker->setMinimumWidth(120);
  return picker;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(name);
  return radio;
}

// Runs a handler that the event loop called; an error reaches the user as a message box
// instead of unwinding through Qt.
template <typename Handler>
void ReportingErrors(QWidget* window, Handler handler) {
  // The handler stops where it throws, so its later steps do not run; btnOKClick depends on this.
  // Only errors derived from std::exception are caught.
  try {
    handler();
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, window);
  }
}

}  // namespace

// Builds the controls first, then connects them, and sets the starting state last. The order
// matters because checking a radio button calls handlers that touch controls from all the groups.
// Everything has a Qt parent below the dialog and is destroyed with it.
TfrmRecur::TfrmRecur(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Repeat");

  lblHeading = new QLabel("Repeating Record Settings:", this);
  QFont bold = lblHeading->font();
  bold.setBold(true);
  lblHeading->setFont(bold);
  lblExplanation = new QLabel(
      "Choose how often the record repeats and from when, and when the repetition ends. "
      "Preview lists the dates the settings give.",
      this);
  lblExplanation->setWordWrap(true);

  // Interval.
  grpInterval = new QGroupBox("Interval:", this);
  rbNone = Radio(grpInterval, "rbNone", "None");
  rbDaily = Radio(grpInterval, "rbDaily", "Daily");
  rbWeekly = Radio(grpInterval, "rbWeekly", "Weekly");
  rbMonthly = Radio(grpInterval, "rbMonthly", "Monthly");
  rbYearly = Radio(grpInterval, "rbYearly", "Yearly");
  // The ids are given explicitly because IntervalClick uses the checked id as a page index.
  interval_group_ = new QButtonGroup(this);
  interval_group_->addButton(rbNone, kNoneTag);
  interval_group_->addButton(rbDaily, kDailyTag);
  interval_group_->addButton(rbWeekly, kWeeklyTag);
  interval_group_->addButton(rbMonthly, kMonthlyTag);
  interval_group_->addButton(rbYearly, kYearlyTag);
  auto* interval_row = new QHBoxLayout(grpInterval);
  for (QRadioButton* radio : {rbNone, rbDaily, rbWeekly, rbMonthly, rbYearly})
    interval_row->addWidget(radio);
  interval_row->addStretch(1);

  // The rule forms, one page each.
  grpRepeats = new QGroupBox("Repeats:", this);
  note1 = new QStackedWidget(grpRepeats);
  note1->setObjectName("note1");

  auto* daily = new QWidget(note1);
  spinDailyDays = Spin(daily, "spinDailyDays", kMaxDailyEvery);
  auto* daily_row = new QHBoxLayout;
  daily_row->addWidget(new QLabel("every", daily));
  daily_row->addWidget(spinDailyDays);
  daily_row->addWidget(new QLabel("day(s)", daily));
  daily_row->addStretch(1);
  auto* daily_layout = new QVBoxLayout(daily);
  daily_layout->addLayout(daily_row);
  daily_layout->addStretch(1);

  auto* weekly = new QWidget(note1);
  spinWeeklyWeeks = Spin(weekly, "spinWeeklyWeeks", kMaxWeeklyEvery);
  auto* weekly_row = new QHBoxLayout;
  weekly_row->addWidget(new QLabel("every", weekly));
  weekly_row->addWidget(spinWeeklyWeeks);
  weekly_row->addWidget(new QLabel("week(s) on", weekly));
  weekly_row->addStretch(1);
  const char* const day_names[7][2] = {{"cbWeeklySun", "Sunday"},   {"cbWeeklyMon", "Monday"},
                                       {"cbWeeklyTue", "Tuesday"},  {"cbWeeklyWed", "Wednesday"},
                                       {"cbWeeklyThu", "Thursday"}, {"cbWeeklyFri", "Friday"},
                                       {"cbWeeklySat", "Saturday"}};
  // Holds the addresses of the members, so the loop below can create each box and store it in its
  // member. The order matches day_names and runs from Sunday to Saturday.
  QCheckBox** boxes[7] = {&cbWeeklySun, &cbWeeklyMon, &cbWeeklyTue, &cbWeeklyWed,
                          &cbWeeklyThu, &cbWeeklyFri, &cbWeeklySat};
  auto* weekday_grid = new QGridLayout;
  for (int i = 0; i < 7; ++i) {
    *boxes[i] = new QCheckBox(day_names[i][1], weekly);
    (*boxes[i])->setObjectName(day_names[i][0]);
    // Four boxes per row: Sunday to Wednesday in row 0, Thursday to Saturday in row 1. Friday,
    // index 5, lands in row 1, column 1.
    weekday_grid->addWidget(*boxes[i], i / 4, i % 4);
  }
  auto* weekly_layout = new QVBoxLayout(weekly);
  weekly_layout->addLayout(weekly_row);
  weekly_layout->addLayout(weekday_grid);
  weekly_layout->addStretch(1);

  auto* monthly = new QWidget(note1);
  rbMonthlyDay = Radio(monthly, "rbMonthlyDay", "day");
  spinMonthlyDay = Spin(monthly, "spinMonthlyDay", kMaxDayOfMonth);
  lblMonthlyOfEvery = new QLabel("of every", monthly);
  spinMonthlyMonth = Spin(monthly, "spinMonthlyMonth", kMaxMonthlyEvery);
  lblMonthlyMonths = new QLabel("month(s)", monthly);
  rbMonthlyThe = Radio(monthly, "rbMonthlyThe", "the");
  cmbMonthlyTheDay1 = List(monthly, "cmbMonthlyTheDay1", OrdinalNames());
  cmbMonthlyTheDay2 = List(monthly, "cmbMonthlyTheDay2", DayKindNames());
  lblMonthlyOfEvery2 = new QLabel("of every", monthly);
  spinMonthlyMonth2 = Spin(monthly, "spinMonthlyMonth2", kMaxMonthlyEvery);
  lblMonthlyMonths2 = new QLabel("month(s)", monthly);
  auto* monthly_grid = new QGridLayout(monthly);
  monthly_grid->addWidget(rbMonthlyDay, 0, 0);
  monthly_grid->addWidget(spinMonthlyDay, 0, 1);
  monthly_grid->addWidget(lblMonthlyOfEvery, 0, 3);
  monthly_grid->addWidget(spinMonthlyMonth, 0, 4);
  monthly_grid->addWidget(lblMonthlyMonths, 0, 5);
  monthly_grid->addWidget(rbMonthlyThe, 1, 0);
  monthly_grid->addWidget(cmbMonthlyTheDay1, 1, 1);
  monthly_grid->addWidget(cmbMonthlyTheDay2, 1, 2);
  monthly_grid->addWidget(lblMonthlyOfEvery2, 1, 3);
  monthly_grid->addWidget(spinMonthlyMonth2, 1, 4);
  monthly_grid->addWidget(lblMonthlyMonths2, 1, 5);
  monthly_grid->setColumnStretch(6, 1);
  monthly_grid->setRowStretch(2, 1);
  // Added without ids, since UpdateEnabling asks the radio buttons themselves; the group keeps
  // them exclusive and supplies one signal for both.
  auto* monthly_group = new QButtonGroup(this);
  monthly_group->addButton(rbMonthlyDay);
  monthly_group->addButton(rbMonthlyThe);

  auto* yearly = new QWidget(note1);
  rbYearlyEvery = Radio(yearly, "rbYearlyEvery", "every");
  cmbYearlyMonth1 = List(yearly, "cmbYearlyMonth1", MonthNames());
  spinYearlyDay = Spin(yearly, "spinYearlyDay", kMaxDayOfMonth);
  rbYearlyThe = Radio(yearly, "rbYearlyThe", "the");
  cmbYearlyTheDay1 = List(yearly, "cmbYearlyTheDay1", OrdinalNames());
  cmbYearlyTheDay2 = List(yearly, "cmbYearlyTheDay2", DayKindNames());
  lblYearlyOf = new QLabel("of", yearly);
  cmbYearlyMonth2 = List(yearly, "cmbYearlyMonth2", MonthNames());
  auto* yearly_grid = new QGridLayout(yearly);
  yearly_grid->addWidget(rbYearlyEvery, 0, 0);
  yearly_grid->addWidget(cmbYearlyMonth1, 0, 1);
  yearly_grid->addWidget(spinYearlyDay, 0, 2);
  yearly_grid->addWidget(rbYearlyThe, 1, 0);
  yearly_grid->addWidget(cmbYearlyTheDay1, 1, 1);
  yearly_grid->addWidget(cmbYearlyTheDay2, 1, 2);
  yearly_grid->addWidget(lblYearlyOf, 1, 3);
  yearly_grid->addWidget(cmbYearlyMonth2, 1, 4);
  yearly_grid->setColumnStretch(5, 1);
  yearly_grid->setRowStretch(2, 1);
  auto* yearly_group = new QButtonGroup(this);
  yearly_group->addButton(rbYearlyEvery);
  yearly_group->addButton(rbYearlyThe);

  // The order must follow TIntervalTag. The unnamed fifth widget is the empty page shown for
  // "None".
  for (QWidget* page : {daily, weekly, monthly, yearly, new QWidget(note1)}) note1->addWidget(page);
  auto* repeats_layout = new QVBoxLayout(grpRepeats);
  repeats_layout->addWidget(note1);

  // Duration.
  grpDuration = new QGroupBox("Duration:", this);
  lblDurationFrom = new QLabel("From:", grpDuration);
  cmbDurationDateFrom = DatePicker(grpDuration, "cmbDurationDateFrom");
  imgDateFrom = SelectDateButton(grpDuration, "imgDateFrom");
  rbDurationNoEnd = Radio(grpDuration, "rbDurationNoEnd", "No end date");
  rbDurationEndAfter = Radio(grpDuration, "rbDurationEndAfter", "End after");
  spinDurationOccurence = Spin(grpDuration, "spinDurationOccurence", kMaxOccurrences);
  lblDurationOccurence = new QLabel("occurence(s)", grpDuration);
  rbDurationUntil = Radio(grpDuration, "rbDurationUntil", "Until");
  cmbDurationDateTo = DatePicker(grpDuration, "cmbDurationDateTo");
  imgDateTo = SelectDateButton(grpDuration, "imgDateTo");
  // Keeps the three ends exclusive, so Rule sets exactly one duration flag once FormCreate has
  // checked a button.
  auto* duration_group = new QButtonGroup(this);
  duration_group->addButton(rbDurationNoEnd);
  duration_group->addButton(rbDurationEndAfter);
  duration_group->addButton(rbDurationUntil);
  auto* duration_grid = new QGridLayout(grpDuration);
  duration_grid->addWidget(lblDurationFrom, 0, 0);
  duration_grid->addWidget(cmbDurationDateFrom, 0, 1);
  duration_grid->addWidget(imgDateFrom, 0, 2);
  duration_grid->addWidget(rbDurationNoEnd, 0, 4);
  duration_grid->addWidget(rbDurationEndAfter, 1, 4);
  duration_grid->addWidget(spinDurationOccurence, 1, 5);
  duration_grid->addWidget(lblDurationOccurence, 1, 6);
  duration_grid->addWidget(rbDurationUntil, 2, 4);
  duration_grid->addWidget(cmbDurationDateTo, 2, 5);
  duration_grid->addWidget(imgDateTo, 2, 6, Qt::AlignLeft);
  duration_grid->setColumnMinimumWidth(3, 16);
  duration_grid->setColumnStretch(7, 1);

  btnPreview = new QPushButton("Preview", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnPreview);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblHeading);
  layout->addWidget(lblExplanation);
  layout->addWidget(grpInterval);
  layout->addWidget(grpRepeats);
  layout->addWidget(grpDuration);
  layout->addLayout(buttons);

  // A change of choice signals twice, once for the button going off and once for the one coming
  // on. Acting only on the second avoids running the handler while the choice is half changed.
  connect(interval_group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) IntervalClick();
  });
  connect(monthly_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) MonthlyClick();
  });
  connect(yearly_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) YearlyClick();
  });
  connect(duration_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) DurationClick();
  });
  connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(imgDateFrom, &QToolButton::clicked, this, [this] { imgDateFromClick(); });
  connect(imgDateTo, &QToolButton::clicked, this, [this] { imgDateToClick(); });

  // Created once and used for every preview. As a child of this dialog it is centred over it and
  // destroyed with it.
  preview_ = new TfrmPreview(this);
  FormCreate();
}

TfrmRecur::~TfrmRecur() = default;

// Puts the dialog into its starting state: nothing confirmed, no dates kept, both dates today, the
// day forms, no end and no repetition.
void TfrmRecur::FormCreate() {
  confirmed_ = false;
  occurrence_dates_.Clear();
  cmbDurationDateFrom->setDate(ToQDate(Date()));
  cmbDurationDateTo->setDate(ToQDate(Date()));
  rbMonthlyDay->setChecked(true);
  rbYearlyEvery->setChecked(true);
  rbDurationNoEnd->setChecked(true);
  rbNone->setChecked(true);
  // Called directly because checking a button that is already checked sends no signal; the page
  // and the enabling must be right in that case too.
  IntervalClick();
}

std::array<QComboBox*, 6> TfrmRecur::Lists() const {
  return {cmbMonthlyTheDay1, cmbMonthlyTheDay2, cmbYearlyMonth1,
          cmbYearlyTheDay1,  cmbYearlyTheDay2,  cmbYearlyMonth2};
}

// Sunday first, so index i matches RepeatTypeWeeklyDay[i]. Rule and SetRule both rely on this
// order.
std::array<QCheckBox*, 7> TfrmRecur::Weekdays() const {
  return {cbWeeklySun, cbWeeklyMon, cbWeeklyTue, cbWeeklyWed,
          cbWeeklyThu, cbWeeklyFri, cbWeeklySat};
}

// Works out each state afresh from the radio buttons, so it can be called at any time and in any
// order. It changes no values: a disabled control keeps its number, and Rule still reads it.
void TfrmRecur::UpdateEnabling() {
  const bool repeating = !rbNone->isChecked();
  // Disabling the group disables its children too. A child enabled further down stays unusable
  // until the group is enabled again, so the lines for the two ends need not test for repetition.
  grpDuration->setEnabled(repeating);
  btnPreview->setEnabled(repeating);
  const bool end_after = rbDurationEndAfter->isChecked();
  spinDurationOccurence->setEnabled(end_after);
  lblDurationOccurence->setEnabled(end_after);
  const bool until = rbDurationUntil->isChecked();
  cmbDurationDateTo->setEnabled(until);
  imgDateTo->setEnabled(until);

  const bool monthly_day = rbMonthlyDay->isChecked();
  // The casts give the list one element type; without them the loop's type could not be deduced
  // from a mix of spin boxes and labels.
  for (QWidget* control : {static_cast<QWidget*>(spinMonthlyDay),
                           static_cast<QWidget*>(lblMonthlyOfEvery),
                           static_cast<QWidget*>(spinMonthlyMonth),
                           static_cast<QWidget*>(lblMonthlyMonths)})
    control->setEnabled(monthly_day);
  const bool monthly_the = rbMonthlyThe->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(cmbMonthlyTheDay1),
                           static_cast<QWidget*>(cmbMonthlyTheDay2),
                           static_cast<QWidget*>(lblMonthlyOfEvery2),
                           static_cast<QWidget*>(spinMonthlyMonth2),
                           static_cast<QWidget*>(lblMonthlyMonths2)})
    control->setEnabled(monthly_the);

  const bool yearly_every = rbYearlyEvery->isChecked();
  cmbYearlyMonth1->setEnabled(yearly_every);
  spinYearlyDay->setEnabled(yearly_every);
  const bool yearly_the = rbYearlyThe->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(cmbYearlyTheDay1),
                           static_cast<QWidget*>(cmbYearlyTheDay2),
                           static_cast<QWidget*>(lblYearlyOf),
                           static_cast<QWidget*>(cmbYearlyMonth2)})
    control->setEnabled(yearly_the);
}

void TfrmRecur::IntervalClick() {
  const int tag = interval_group_->checkedId();
  // checkedId() is -1 when no button is checked; the empty page is shown then, as for "None".
  note1->setCurrentIndex(tag < 0 ? kNoneTag : tag);
  UpdateEnabling();
}

// These three choices change only which controls are enabled; the visible page depends on the
// interval alone.
void TfrmRecur::DurationClick() { UpdateEnabling(); }
void TfrmRecur::MonthlyClick() { UpdateEnabling(); }
void TfrmRecur::YearlyClick() { UpdateEnabling(); }

// Reads all the controls, including those on hidden pages and disabled ones. Values entered for
// one type are therefore kept in the rule when another type is chosen, and the monthly and yearly
// form flags are set whatever the type is.
TRecurrenceFields TfrmRecur::Rule() const {
  // A list with no selection has index -1, which is not a valid code; it counts as the first
  // entry.
  auto code = [](const QComboBox* list) { return std::max(0, list->currentIndex()); };
  TRecurrenceFields rule;
  rule.Repeating = !rbNone->isChecked();
  rule.RepeatTypeDaily = rbDaily->isChecked();
  rule.RepeatTypeDailyEvery = spinDailyDays->value();
  rule.RepeatTypeWeekly = rbWeekly->isChecked();
  rule.RepeatTypeWeeklyEvery = spinWeeklyWeeks->value();
  const std::array<QCheckBox*, 7> weekdays = Weekdays();
  for (int i = 0; i < 7; ++i) rule.RepeatTypeWeeklyDay[i] = weekdays[i]->isChecked();
  rule.RepeatTypeMonthly = rbMonthly->isChecked();
  rule.RepeatTypeMonthlyDay = rbMonthlyDay->isChecked();
  rule.RepeatTypeMonthlyDayValue = spinMonthlyDay->value();
  rule.RepeatTypeMonthlyDayEvery = spinMonthlyMonth->value();
  rule.RepeatTypeMonthlyThe = rbMonthlyThe->isChecked();
  rule.RepeatTypeMonthlyTheValue = static_cast<OrdinalCode>(code(cmbMonthlyTheDay1));
  rule.RepeatTypeMonthlyTheDay = static_cast<DayKindCode>(code(cmbMonthlyTheDay2));
  rule.RepeatTypeMonthlyTheEvery = spinMonthlyMonth2->value();
  rule.RepeatTypeYearly = rbYearly->isChecked();
  rule.RepeatTypeYearlyEvery = rbYearlyEvery->isChecked();
  rule.RepeatTypeYearlyEveryValue = static_cast<MonthCode>(code(cmbYearlyMonth1));
  rule.RepeatTypeYearlyEveryDay = spinYearlyDay->value();
  rule.RepeatTypeYearlyThe = rbYearlyThe->isChecked();
  rule.RepeatTypeYearlyTheValue = static_cast<OrdinalCode>(code(cmbYearlyTheDay1));
  rule.RepeatTypeYearlyTheDay = static_cast<DayKindCode>(code(cmbYearlyTheDay2));
  rule.RepeatTypeYearlyTheMonth = static_cast<MonthCode>(code(cmbYearlyMonth2));
  rule.RepeatDurationFrom = FromQDate(cmbDurationDateFrom->date());
  rule.RepeatDurationNoEnd = rbDurationNoEnd->isChecked();
  rule.RepeatDurationEndAfter = rbDurationEndAfter->isChecked();
  rule.RepeatDurationEndAfterOccur = spinDurationOccurence->value();
  rule.RepeatDurationUntil = rbDurationUntil->isChecked();
  rule.RepeatDurationUntilDate = FromQDate(cmbDurationDateTo->date());
  return rule;
}

// Fills the controls from a rule, and is the counterpart of Rule. Clamping first ensures that the
// numbers fit the spin boxes and the codes the lists. A rule with several flags set is reduced to
// a single choice: with daily and weekly both set, the dialog shows daily, and a later Rule
// returns only daily.
void TfrmRecur::SetRule(const TRecurrenceFields& stored) {
  const TRecurrenceFields rule = stored.Sanitized();
  // The form the computation would use: the first set type, the ordinal forms only when
  // their day forms are not set, the first set end.
  QRadioButton* interval = rbNone;
  // A rule marked as repeating but without a type leaves the choice on "None", in line with the
  // computation, which gives no dates for it.
  if (rule.Repeating) {
    if (rule.RepeatTypeDaily) interval = rbDaily;
    else if (rule.RepeatTypeWeekly) interval = rbWeekly;
    else if (rule.RepeatTypeMonthly) interval = rbMonthly;
    else if (rule.RepeatTypeYearly) interval = rbYearly;
  }
  spinDailyDays->setValue(rule.RepeatTypeDailyEvery);
  spinWeeklyWeeks->setValue(rule.RepeatTypeWeeklyEvery);
  const std::array<QCheckBox*, 7> weekdays = Weekdays();
  for (int i = 0; i < 7; ++i) weekdays[i]->setChecked(rule.RepeatTypeWeeklyDay[i]);
  (rule.RepeatTypeMonthlyThe && !rule.RepeatTypeMonthlyDay ? rbMonthlyThe : rbMonthlyDay)
      ->setChecked(true);
  spinMonthlyDay->setValue(rule.RepeatTypeMonthlyDayValue);
  spinMonthlyMonth->setValue(rule.RepeatTypeMonthlyDayEvery);
  cmbMonthlyTheDay1->setCurrentIndex(rule.RepeatTypeMonthlyTheValue);
  cmbMonthlyTheDay2->setCurrentIndex(rule.RepeatTypeMonthlyTheDay);
  spinMonthlyMonth2->setValue(rule.RepeatTypeMonthlyTheEvery);
  (rule.RepeatTypeYearlyThe && !rule.RepeatTypeYearlyEvery ? rbYearlyThe : rbYearlyEvery)
      ->setChecked(true);
  cmbYearlyMonth1->setCurrentIndex(rule.RepeatTypeYearlyEveryValue);
  spinYearlyDay->setValue(rule.RepeatTypeYearlyEveryDay);
  cmbYearlyTheDay1->setCurrentIndex(rule.RepeatTypeYearlyTheValue);
  cmbYearlyTheDay2->setCurrentIndex(rule.RepeatTypeYearlyTheDay);
  cmbYearlyMonth2->setCurrentIndex(rule.RepeatTypeYearlyTheMonth);
  const QDate from = ToQDate(rule.RepeatDurationFrom);
  // A stored value that is not a valid date leaves the picker as it was; the until date below is
  // treated the same way.
  if (from.isValid()) cmbDurationDateFrom->setDate(from);
  QRadioButton* end = rbDurationNoEnd;
  // Tests the flags in the order the computation uses, so "no end" beats a count and a count beats
  // an until day. With no flag set the choice stays on "No end date".
  if (!rule.RepeatDurationNoEnd && rule.RepeatDurationEndAfter) end = rbDurationEndAfter;
  else if (!rule.RepeatDurationNoEnd && rule.RepeatDurationUntil) end = rbDurationUntil;
  end->setChecked(true);
  spinDurationOccurence->setValue(rule.RepeatDurationEndAfterOccur);
  const QDate until = ToQDate(rule.RepeatDurationUntilDate);
  if (until.isValid()) cmbDurationDateTo->setDate(until);
  // If this button is already checked, no signal comes and the page would not be updated, hence
  // the direct call that follows.
  interval->setChecked(true);
  IntervalClick();
}

// Takes the current rule, overwrites intervals, weekdays, forms and the end, and writes it back
// through SetRule. Fields not assigned here keep the dialog's values unless ProposeRuleDates
// changes them.
void TfrmRecur::ResetRecurrence(TDateTime date) {
  TRecurrenceFields rule = Rule();  // the interval radios stay
  rule.RepeatTypeDailyEvery = 1;
  rule.RepeatTypeWeeklyEvery = 1;
  rule.RepeatTypeWeeklyDay.fill(false);
  rule.RepeatTypeMonthlyDay = true;
  rule.RepeatTypeMonthlyThe = false;
  rule.RepeatTypeMonthlyDayEvery = 1;
  rule.RepeatTypeMonthlyTheEvery = 1;
  rule.RepeatTypeYearlyEvery = true;
  rule.RepeatTypeYearlyThe = false;
  // The rule is passed to be changed in place, so this has to come before SetRule.
  ProposeRuleDates(rule, date);
  rule.RepeatDurationNoEnd = true;
  rule.RepeatDurationEndAfter = false;
  rule.RepeatDurationUntil = false;
  rule.RepeatDurationEndAfterOccur = 1;
  SetRule(rule);
}

// Deletes before it appends, so the rule replaces the earlier temporary one and does not add to
// it. The ResourceID is set separately because LoadFromTemp looks the row up by it. Post comes
// last, after the fields have their values.
void TfrmRecur::SaveToTemp() {
  DeleteTempRecurrence();
  TTableUse temp(DataModule().tblRepeatingTemp);
  temp->Append();
  temp->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  WriteRecurrenceFields(Rule(), *temp);
  temp->Post();
}

void TfrmRecur::LoadFromTemp() {
  TTableUse temp(DataModule().tblRepeatingTemp);
  // When no row has this ResourceID, the controls stay unchanged.
  if (temp.Find("ResourceID", Variant(Globals.ResourceID)))
    SetRule(ReadRecurrenceFields(*temp));
}

// Only the weekly form can be incomplete, since the other controls always hold a value. Without a
// weekday the computation would give an empty list, so the user is told here and the caller stops.
bool TfrmRecur::ValidateRecurrence() {
  const std::array<QCheckBox*, 7> weekdays = Weekdays();
  if (rbWeekly->isChecked() &&
      std::none_of(weekdays.begin(), weekdays.end(), [](QCheckBox* box) { return box->isChecked(); })) {
    MessageDlg("Please select at least one day of the week", TMsgDlgType::mtError, mbOK, this);
    return false;
  }
  return true;
}

// Computes the dates of the current settings and either shows them in the preview window or keeps
// them in occurrence_dates_, never both.
void TfrmRecur::ComputeOccurrences(bool show_preview) {
  {
    // The inner block ends the wait cursor before the preview opens; otherwise it would stay for
    // as long as the user looks at the window.
    TWaitCursor wait;
    // Cleared in both cases, so after a preview the kept list is empty and not left over from an
    // earlier call.
    occurrence_dates_.Clear();
    const std::vector<int32_t> days = ComputeOccurrenceDates(Rule());
    if (show_preview) preview_->ShowDates(days);
    else
      for (int32_t day : days) occurrence_dates_.Add(std::to_string(day));
  }
  if (!show_preview) return;
  // Blocks until the user closes the window. Waiting events are then handled before the rows are
  // removed.
  preview_->exec();
  QApplication::processEvents();
  preview_->Clear();
}

// Loading reads a table and may throw; the error is reported here because this is called from an
// event.
void TfrmRecur::FormShow() { ReportingErrors(this, [this] { LoadFromTemp(); }); }

// Escape cancels the dialog unless one of the lists is open. In both cases the key goes no
// further, because QDialog would itself reject on Escape and close the dialog under an open list.
// Other keys go to QDialog, where Enter presses the default button.
void TfrmRecur::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    const std::array<QComboBox*, 6> lists = Lists();
    if (std::none_of(lists.begin(), lists.end(),
                     [](QComboBox* list) { return IsComboDroppedDown(*list); }))
      reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmRecur::btnPreviewClick() {
  // A failed check has already shown its message, so nothing more is done.
  if (ValidateRecurrence()) ComputeOccurrences(true);
}

void TfrmRecur::btnOKClick() {
  if (!ValidateRecurrence()) return;
  // The order matters: if saving throws, confirmed_ keeps its value and the dialog stays open with
  // the user's settings, so OK can be pressed again.
  ReportingErrors(this, [this] {
    SaveToTemp();
    confirmed_ = true;
    accept();
  });
}

// Calls the override below, so Cancel restores the controls in the same way as Escape.
void TfrmRecur::btnCancelClick() { reject(); }

void TfrmRecur::imgDateFromClick() { ShowDatePicker(*cmbDurationDateFrom); }
void TfrmRecur::imgDateToClick() { ShowDatePicker(*cmbDurationDateTo); }

// Each showing reloads the temporary rule, so the dialog opens with what was last saved and not
// with what the controls held before.
void TfrmRecur::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmRecur::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

// Reloads the saved rule so that abandoned changes do not remain in the controls, which Rule would
// otherwise return. A loading error is reported and does not stop the dialog from closing. QDialog
// also calls this when the window is closed by its frame button.
void TfrmRecur::reject() {
  ReportingErrors(this, [this] { LoadFromTemp(); });
  QDialog::reject();
}
