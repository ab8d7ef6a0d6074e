/*
 * Drives the repeat dialog through its radios, fields and buttons and compares what the controls
 * show, what Rule() returns and which row stands in RepeatingTemp. Most checks run on one shared
 * dialog, reset to 1 March 2024 and shown without blocking, so a test can go on clicking and
 * calling handlers. Where a window runs modally, the test first registers a callback with
 * OnNextModal, since exec() or the preview click returns only after that callback has closed the
 * window. Computed dates are read from OccurrenceDates or, for a preview, from the table while the
 * preview is open.
 */
#include "organizer/areas/recurrence/recur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "organizer/areas/recurrence/occurrence_dates.h"
#include "organizer/areas/recurrence/preview.h"
#include "organizer/areas/recurrence/recurrence_test_support.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/qt_dates.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace recurrence_test;

// The dialog is a member, so it is built after the database fixture and destroyed before it.
// Resetting before show() matters: showing loads the scratch row, and without a row the controls
// keep the reset values, which gives the tests a fixed start of 1 March 2024.
class RecurDialogTest : public RecurrenceDatabaseTest {
 protected:
  void SetUp() override {
    dialog.ResetRecurrence(Day(2024, 3, 1));
    dialog.show();
    QApplication::processEvents();
  }
  TfrmRecur dialog;
};

TEST_F(RecurDialogTest, FreshDialogShowsNoneWithTheDefaultForms) {
  // A second dialog, neither reset nor shown, so the checks see what the constructor alone leaves
  // in the controls.
  TfrmRecur fresh;
  EXPECT_EQ(fresh.windowTitle(), "Repeat");
  EXPECT_TRUE(fresh.rbNone->isChecked());
  EXPECT_EQ(fresh.note1->currentIndex(), 4);
  EXPECT_TRUE(fresh.rbMonthlyDay->isChecked());
  EXPECT_TRUE(fresh.rbYearlyEvery->isChecked());
  EXPECT_TRUE(fresh.rbDurationNoEnd->isChecked());
  EXPECT_FALSE(fresh.Confirmed());
  EXPECT_EQ(fresh.OccurrenceDates().Count(), 0);
  EXPECT_FALSE(fresh.cmbMonthlyTheDay1->isEditable());
  EXPECT_EQ(fresh.cmbMonthlyTheDay2->count(), 10);
  EXPECT_EQ(fresh.cmbYearlyMonth2->itemText(11), "December");
  EXPECT_EQ(fresh.spinDurationOccurence->maximum(), 9999);
  EXPECT_EQ(fresh.imgDateFrom->toolTip(), "Select date");
  EXPECT_EQ(fresh.Preview().windowTitle(), "Recurrence Preview");
}

// Walks the radios in an order where each click changes something, and after each click checks
// both sides: what must open and what must close.
TEST_F(RecurDialogTest, EnablingRulesFollowEveryRadio) {
  struct Interval {
    QRadioButton* radio;
    int page;
  };
  // The page numbers equal the radios' Tags, with None last as page 4. Starting with Daily makes
  // the first click a real change, because the dialog opens on None.
  const Interval intervals[] = {{dialog.rbDaily, 0}, {dialog.rbWeekly, 1}, {dialog.rbMonthly, 2},
                                {dialog.rbYearly, 3}, {dialog.rbNone, 4}};
  for (const Interval& interval : intervals) {
    SCOPED_TRACE(interval.radio->text().toStdString());
    ClickRadio(interval.radio);
    EXPECT_TRUE(interval.radio->isChecked());
    EXPECT_EQ(dialog.note1->currentIndex(), interval.page);
    // Page 4 is None, the one interval for which the whole duration box and "Preview" are closed.
    const bool repeating = interval.page != 4;
    for (QWidget* control : {static_cast<QWidget*>(dialog.grpDuration),
                             static_cast<QWidget*>(dialog.cmbDurationDateFrom),
                             static_cast<QWidget*>(dialog.lblDurationFrom),
                             static_cast<QWidget*>(dialog.rbDurationNoEnd),
                             static_cast<QWidget*>(dialog.rbDurationEndAfter),
                             static_cast<QWidget*>(dialog.rbDurationUntil),
                             static_cast<QWidget*>(dialog.btnPreview)})
      EXPECT_EQ(control->isEnabled(), repeating) << control->objectName().toStdString();
    // No end date is chosen: neither the count nor the until date is open.
    EXPECT_FALSE(dialog.spinDurationOccurence->isEnabled());
    EXPECT_FALSE(dialog.lblDurationOccurence->isEnabled());
    EXPECT_FALSE(dialog.cmbDurationDateTo->isEnabled());
  }

  // A repeating interval has to come first, since under None the duration radios are disabled.
  ClickRadio(dialog.rbDaily);
  ClickRadio(dialog.rbDurationEndAfter);
  EXPECT_TRUE(dialog.spinDurationOccurence->isEnabled());
  EXPECT_TRUE(dialog.lblDurationOccurence->isEnabled());
  EXPECT_FALSE(dialog.cmbDurationDateTo->isEnabled());
  ClickRadio(dialog.rbDurationUntil);
  EXPECT_FALSE(dialog.spinDurationOccurence->isEnabled());
  EXPECT_TRUE(dialog.cmbDurationDateTo->isEnabled());
  EXPECT_TRUE(dialog.imgDateTo->isEnabled());
  // Back to None and to a rule again: the duration's own rules still hold.
  ClickRadio(dialog.rbNone);
  // "Until" is still the checked radio here, but None overrides it. Choosing Weekly next must
  // reopen the until date and leave the count closed, so the enabling depends on interval and
  // duration together, not on the last click.
  EXPECT_FALSE(dialog.cmbDurationDateTo->isEnabled());
  ClickRadio(dialog.rbWeekly);
  EXPECT_TRUE(dialog.cmbDurationDateTo->isEnabled());
  EXPECT_FALSE(dialog.spinDurationOccurence->isEnabled());
  ClickRadio(dialog.rbDurationNoEnd);
  EXPECT_FALSE(dialog.cmbDurationDateTo->isEnabled());
  EXPECT_FALSE(dialog.imgDateTo->isEnabled());

  ClickRadio(dialog.rbMonthly);
  const std::vector<QWidget*> monthly_day = {dialog.spinMonthlyDay, dialog.lblMonthlyOfEvery,
                                             dialog.spinMonthlyMonth, dialog.lblMonthlyMonths};
  const std::vector<QWidget*> monthly_the = {dialog.cmbMonthlyTheDay1, dialog.cmbMonthlyTheDay2,
                                             dialog.lblMonthlyOfEvery2, dialog.spinMonthlyMonth2,
                                             dialog.lblMonthlyMonths2};
  // The ordinal form goes first because the day form is already checked after the reset; in this
  // order both clicks switch the form.
  for (bool the : {true, false}) {
    ClickRadio(the ? dialog.rbMonthlyThe : dialog.rbMonthlyDay);
    for (QWidget* control : monthly_day) EXPECT_EQ(control->isEnabled(), !the);
    for (QWidget* control : monthly_the) EXPECT_EQ(control->isEnabled(), the);
  }
  ClickRadio(dialog.rbYearly);
  const std::vector<QWidget*> yearly_every = {dialog.cmbYearlyMonth1, dialog.spinYearlyDay};
  const std::vector<QWidget*> yearly_the = {dialog.cmbYearlyTheDay1, dialog.cmbYearlyTheDay2,
                                            dialog.lblYearlyOf, dialog.cmbYearlyMonth2};
  // Same order as for the monthly forms: the month-and-day form is the checked one at the start.
  for (bool the : {true, false}) {
    ClickRadio(the ? dialog.rbYearlyThe : dialog.rbYearlyEvery);
    for (QWidget* control : yearly_every) EXPECT_EQ(control->isEnabled(), !the);
    for (QWidget* control : yearly_the) EXPECT_EQ(control->isEnabled(), the);
  }
}

// Both buttons must go through the weekday check before they act: OK may not save or close, and
// Preview may not open its window.
TEST_F(RecurDialogTest, WeeklyRuleWithoutWeekdayIsRefusedOnOkAndPreviewAndSavesNothing) {
  // Stores a None rule first, so the row has known content (Repeating false) that an unwanted save
  // of the weekly rule would visibly replace.
  dialog.SaveToTemp();
  ClickRadio(dialog.rbWeekly);
  TMessageLog messages;
  bool previewed = false;
  // Fires when events are next processed, including inside a modal loop. If the preview did open,
  // this would record it and close it, so the test fails instead of hanging.
  QTimer::singleShot(0, &dialog, [&] {
    previewed = dialog.Preview().isVisible();
    if (previewed) dialog.Preview().reject();
  });
  dialog.btnOK->click();
  dialog.btnPreview->click();
  QApplication::processEvents();
  EXPECT_FALSE(previewed);
  // Two equal texts: one from OK, one from Preview.
  EXPECT_EQ(messages.texts, std::vector<std::string>(2, "Please select at least one day of the week"));
  EXPECT_TRUE(dialog.isVisible());
  // 0 is also the value of Rejected, so the visibility check above is what shows that the dialog
  // is still open.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(dialog.Confirmed());
  const std::vector<TRecurrenceFields> rules = TempRules();
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_FALSE(rules[0].Repeating);  // still the row saved before

  // Clicks near the left edge at half height, on the check indicator; the middle of a wide check
  // box can lie outside the area that reacts to the mouse.
  QTest::mouseClick(dialog.cbWeeklyThu, Qt::LeftButton, {}, QPoint(8, dialog.cbWeeklyThu->height() / 2));
  dialog.btnOK->click();
  EXPECT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Confirmed());
  ASSERT_EQ(TempRules().size(), 1u);
  EXPECT_TRUE(TempRules()[0].RepeatTypeWeekly);
  // Weekdays count from Sunday as 0, so Thursday is index 4.
  EXPECT_TRUE(TempRules()[0].RepeatTypeWeeklyDay[4]);
}

TEST_F(RecurDialogTest, CancelAfterAChangedRuleLeavesTheConfirmedRule) {
  // SetUp left the dialog visible, and exec() on a visible dialog would bring no new show event.
  // Hiding it makes each exec() below load the scratch row again, and saving gives the first one a
  // row to load.
  dialog.hide();
  dialog.SaveToTemp();
  // Registered before exec(), which blocks until the callback presses OK. The rule confirmed here
  // is every 3 days, ending after 4 occurrences.
  OnNextModal<TfrmRecur>([](TfrmRecur& shown) {
    ClickRadio(shown.rbDaily);
    shown.spinDailyDays->setValue(3);
    ClickRadio(shown.rbDurationEndAfter);
    shown.spinDurationOccurence->setValue(4);
    shown.btnOK->click();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  // The reference for the rest of the test: both cancelled runs must end with this rule in the
  // dialog.
  const TRecurrenceFields confirmed = dialog.Rule();

  OnNextModal<TfrmRecur>([&](TfrmRecur& shown) {
    EXPECT_EQ(shown.Rule(), confirmed);  // loaded again on show
    // Changes the interval, a value and the duration, so a reload that missed one of these groups
    // would show in the comparison after exec().
    ClickRadio(shown.rbMonthly);
    shown.spinMonthlyDay->setValue(20);
    ClickRadio(shown.rbDurationNoEnd);
    shown.btnCancel->click();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  ASSERT_EQ(TempRules().size(), 1u);
  EXPECT_EQ(TempRules()[0], confirmed);
  EXPECT_EQ(dialog.Rule(), confirmed);  // the dialog shows it again
  EXPECT_TRUE(dialog.Confirmed());

  // Esc cancels the same way.
  OnNextModal<TfrmRecur>([](TfrmRecur& shown) {
    // One change is enough for Esc: if the rule were not reloaded, Yearly would stay checked and
    // differ from the confirmed Daily.
    ClickRadio(shown.rbYearly);
    QTest::keyClick(&shown, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(dialog.Rule(), confirmed);

  // Computes from the restored controls: every 3 days from 1 March, 4 times, gives 1, 4, 7 and 10
  // March, so the last entry is 10 March.
  dialog.ComputeOccurrences(false);
  const TStringList& dates = dialog.OccurrenceDates();
  ASSERT_EQ(dates.Count(), 4);
  EXPECT_EQ(dates[0], std::to_string(static_cast<int>(Day(2024, 3, 1))));
  EXPECT_EQ(dates[3], std::to_string(static_cast<int>(Day(2024, 3, 10))));
}

// Takes each rule through controls, row and a second dialog. The column names are compared with
// the schema first, so a column added on one side only is noticed here.
TEST_F(RecurDialogTest, EveryColumnSurvivesSaveAndLoad) {
  // The value's columns are the schema's rule columns, in their order.
  std::vector<std::string> schema;
  for (const TSchemaColumn& column : RecurrenceFields()) schema.push_back(column.Name);
  EXPECT_EQ(RecurrenceColumnNames(), schema);

  // Interval and duration radios are exclusive, so one rule cannot have all flags on. This variant
  // moves the flags from Monthly to Yearly and from "end after" to "until"; the other values stay
  // the same.
  TRecurrenceFields until = EveryColumnSet();
  until.RepeatTypeMonthly = false;
  until.RepeatTypeYearly = true;
  until.RepeatDurationEndAfter = false;
  until.RepeatDurationUntil = true;
  for (const TRecurrenceFields& rule : {EveryColumnSet(), until}) {
    dialog.SetRule(rule);
    // Checked before saving, so a value the controls cannot hold is told apart from one lost in
    // the table.
    ASSERT_EQ(dialog.Rule(), rule);
    dialog.SaveToTemp();
    ASSERT_EQ(TempRules().size(), 1u);
    EXPECT_EQ(TempRules()[0], rule);

    // Starts from a different date, so a column that LoadFromTemp skipped would show a 2030
    // default instead of matching by chance.
    TfrmRecur other;
    other.ResetRecurrence(Day(2030, 1, 1));
    other.LoadFromTemp();
    EXPECT_EQ(other.Rule(), rule);
  }
}

// The first half relies on no row being stored yet; the row with out-of-range values is added only
// afterwards.
TEST_F(RecurDialogTest, LoadWithoutRowKeepsTheControlsAndHostileRowsAreClamped) {
  const TRecurrenceFields shown = dialog.Rule();
  dialog.LoadFromTemp();
  EXPECT_EQ(dialog.Rule(), shown);

  // Values lie beyond both ends of the ranges: ordinal 12 becomes "Last", weekday -4 the first
  // entry "Day", interval 0 becomes 1, day 40 becomes 31, month 99 December and count 0 becomes 1.
  shell_test::AddRow(db.module.tblRepeatingTemp,
                     {{"ResourceID", Variant(kUser)}, {"Repeating", Variant(true)},
                      {"RepeatTypeMonthly", Variant(true)}, {"RepeatTypeMonthlyThe", Variant(true)},
                      {"RepeatTypeMonthlyTheValue", Variant(12)},
                      {"RepeatTypeMonthlyTheDay", Variant(-4)},
                      {"RepeatTypeMonthlyTheEvery", Variant(0)},
                      {"RepeatTypeMonthlyDayValue", Variant(40)},
                      {"RepeatTypeYearlyTheMonth", Variant(99)},
                      {"RepeatDurationFrom", shell_test::Day(2024, 1, 10)},
                      {"RepeatDurationEndAfter", Variant(true)},
                      {"RepeatDurationEndAfterOccur", Variant(0)}});
  dialog.LoadFromTemp();
  EXPECT_TRUE(dialog.rbMonthly->isChecked());
  EXPECT_TRUE(dialog.rbMonthlyThe->isChecked());
  EXPECT_EQ(dialog.cmbMonthlyTheDay1->currentText(), "Last");
  EXPECT_EQ(dialog.cmbMonthlyTheDay2->currentText(), "Day");
  EXPECT_EQ(dialog.spinMonthlyMonth2->value(), 1);
  EXPECT_EQ(dialog.spinMonthlyDay->value(), 31);
  EXPECT_EQ(dialog.cmbYearlyMonth2->currentText(), "December");
  EXPECT_TRUE(dialog.rbDurationEndAfter->isChecked());
  EXPECT_EQ(dialog.spinDurationOccurence->value(), 1);
  // The clamped rule must still be computable: the last day of every month from 10 January 2024,
  // once, gives 31 January 2024 alone.
  dialog.ComputeOccurrences(false);
  ASSERT_EQ(dialog.OccurrenceDates().Count(), 1);
  EXPECT_EQ(dialog.OccurrenceDates()[0], std::to_string(static_cast<int>(Day(2024, 1, 31))));
}

TEST_F(RecurDialogTest, ResetProposesTheDateItself) {
  struct Reset {
    TDateTime date;
    const char* ordinal;
    const char* weekday;
  };
  // Covers the edges of (day - 1) div 7: day 1 gives 0, day 8 gives 1, day 28 gives 3 for
  // "Fourth", and day 29 gives 4 for "Last".
  const Reset cases[] = {{Day(2024, 5, 1), "First", "Wednesday"},
                         {Day(2024, 5, 8), "Second", "Wednesday"},
                         {Day(2024, 2, 28), "Fourth", "Wednesday"},
                         {Day(2024, 2, 29), "Last", "Thursday"},
                         {Day(2024, 12, 31), "Last", "Tuesday"}};
  // Weekly is neither the opening state None nor a value the loop sets again, so it shows that a
  // reset leaves the interval alone.
  ClickRadio(dialog.rbWeekly);
  for (const Reset& c : cases) {
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd", c.date));
    // Moves the controls away from their defaults in every round; otherwise a reset that did
    // nothing could pass.
    dialog.spinDailyDays->setValue(9);
    dialog.spinWeeklyWeeks->setValue(9);
    dialog.cbWeeklyMon->setChecked(true);
    dialog.rbMonthlyThe->setChecked(true);
    dialog.rbYearlyThe->setChecked(true);
    dialog.rbDurationUntil->setChecked(true);
    dialog.spinDurationOccurence->setValue(50);
    // Passes noon instead of midnight. The date fields must still give back the whole day, so the
    // time of day has to be dropped.
    dialog.ResetRecurrence(c.date + 0.5);
    EXPECT_TRUE(dialog.rbWeekly->isChecked());  // the interval stays
    EXPECT_EQ(dialog.spinDailyDays->value(), 1);
    EXPECT_EQ(dialog.spinWeeklyWeeks->value(), 1);
    EXPECT_FALSE(dialog.cbWeeklyMon->isChecked());
    EXPECT_TRUE(dialog.rbMonthlyDay->isChecked());
    EXPECT_EQ(dialog.spinMonthlyDay->value(), DayOf(c.date));
    EXPECT_EQ(dialog.spinMonthlyMonth->value(), 1);
    EXPECT_EQ(dialog.cmbMonthlyTheDay1->currentText(), c.ordinal);
    EXPECT_EQ(dialog.cmbMonthlyTheDay2->currentText(), c.weekday);
    EXPECT_EQ(dialog.spinMonthlyMonth2->value(), 1);
    EXPECT_TRUE(dialog.rbYearlyEvery->isChecked());
    EXPECT_EQ(dialog.cmbYearlyMonth1->currentIndex(), MonthOf(c.date) - 1);
    EXPECT_EQ(dialog.spinYearlyDay->value(), DayOf(c.date));
    EXPECT_EQ(dialog.cmbYearlyTheDay1->currentText(), c.ordinal);
    EXPECT_EQ(dialog.cmbYearlyTheDay2->currentText(), c.weekday);
    EXPECT_EQ(dialog.cmbYearlyMonth2->currentIndex(), MonthOf(c.date) - 1);
    EXPECT_EQ(FromQDate(dialog.cmbDurationDateFrom->date()), c.date);
    EXPECT_EQ(FromQDate(dialog.cmbDurationDateTo->date()), c.date);
    EXPECT_TRUE(dialog.rbDurationNoEnd->isChecked());
    EXPECT_EQ(dialog.spinDurationOccurence->value(), 1);
  }
  // On every day of a year the ordinal forms' proposal names that very day.
  for (TDateTime date = Day(2024, 1, 1); date <= Day(2024, 12, 31); ++date) {
    dialog.ResetRecurrence(date);
    const TRecurrenceFields rule = dialog.Rule();
    // "Last" is right for days 29 to 31 because seven days later is past the end of any month. For
    // 29 February 2024 the proposal is the last Thursday, which is the 29th again.
    ASSERT_EQ(NamedDayOfMonth(2024, MonthOf(date), rule.RepeatTypeMonthlyTheValue,
                              rule.RepeatTypeMonthlyTheDay),
              DayOf(date))
        << FormatDateTime("yyyy-mm-dd", date);
  }
}

TEST_F(RecurDialogTest, EscIsIgnoredWhileAListIsDroppedDown) {
  ClickRadio(dialog.rbMonthly);
  ClickRadio(dialog.rbMonthlyThe);
  dialog.cmbMonthlyTheDay2->showPopup();
  // Makes sure the list is really open; without this the ignored Esc below would prove nothing.
  ASSERT_TRUE(dialog.cmbMonthlyTheDay2->view()->window()->isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Calls the handler directly, because while a popup is open Qt sends key presses to the popup
  // and not to the dialog.
  dialog.FormKeyDown(&escape);
  EXPECT_TRUE(dialog.isVisible());
  dialog.cmbMonthlyTheDay2->hidePopup();
  // Lets pending events from closing the list run before the handler looks at the lists again.
  QApplication::processEvents();
  dialog.FormKeyDown(&escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(RecurDialogTest, SelectDateButtonsOpenTheDatePickerOnTheirField) {
  std::vector<QDateTimeEdit*> opened;
  // Stands in for the real picker: notes which field it was opened for and sets a date. It refers
  // to the local vector, so it must not stay installed after the test.
  const TDatePickerHandler previous = SetDatePickerHandler([&](QDateTimeEdit& picker) {
    opened.push_back(&picker);
    picker.setDate(QDate(2026, 7, 14));
  });
  ClickRadio(dialog.rbDaily);
  // Needed for the second click: the until date's button is disabled unless "until" is chosen.
  ClickRadio(dialog.rbDurationUntil);
  QTest::mouseClick(dialog.imgDateFrom, Qt::LeftButton);
  QTest::mouseClick(dialog.imgDateTo, Qt::LeftButton);
  // Restored before the assertion, which would leave the test early on failure and keep the
  // handler installed.
  SetDatePickerHandler(previous);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], dialog.cmbDurationDateFrom);
  EXPECT_EQ(opened[1], dialog.cmbDurationDateTo);
  EXPECT_EQ(dialog.Rule().RepeatDurationFrom, Day(2026, 7, 14));
  EXPECT_EQ(dialog.Rule().RepeatDurationUntilDate, Day(2026, 7, 14));
}

TEST_F(RecurDialogTest, DateFieldsStopAtTheFirstDayTheyCanShowInsteadOfGoingBelowYear100) {
  ClickRadio(dialog.rbDaily);
  ClickRadio(dialog.rbDurationUntil);
  for (QDateEdit* field : {dialog.cmbDurationDateFrom, dialog.cmbDurationDateTo}) {
    const std::string name = field->objectName().toStdString();
    EXPECT_EQ(field->minimumDate(), QDate(100, 1, 1)) << name;
    EXPECT_EQ(field->maximumDate(), QDate(9999, 12, 31)) << name;
    // Neither stepping the year down nor a date from elsewhere goes below the floor.
    field->setDate(QDate(100, 1, 1));
    field->setFocus();
    // stepBy() changes the selected section, so the year has to be selected for -1 to aim at year
    // 99.
    field->setSelectedSection(QDateTimeEdit::YearSection);
    field->stepBy(-1);
    EXPECT_EQ(field->date(), QDate(100, 1, 1)) << name;
    field->setDate(QDate(50, 3, 1));
    EXPECT_EQ(field->date(), QDate(100, 1, 1)) << name;
  }
  // A rule from the floor on is shown and kept as it stands.
  TRecurrenceFields rule = dialog.Rule();
  // Both dates are in range, one exactly on the floor, so SetRule must keep them unclamped, and
  // the text must show the year with four digits.
  rule.RepeatDurationFrom = Day(100, 1, 1);
  rule.RepeatDurationUntilDate = Day(164, 6, 30);
  dialog.SetRule(rule);
  EXPECT_EQ(dialog.cmbDurationDateFrom->text(), "01/01/0100");
  EXPECT_EQ(dialog.cmbDurationDateTo->text(), "30/06/0164");
  EXPECT_EQ(dialog.Rule(), rule);
  EXPECT_FALSE(TShotFolder().Shoot(dialog, "recur_daily_from_the_first_field_date").isNull());
}

TEST_F(RecurDialogTest, TenYearDailyPreviewListsEveryDayInOneWindow) {
  ClickRadio(dialog.rbDaily);
  bool shown = false;
  OnNextModal<TfrmPreview>([&](TfrmPreview& preview) {
    shown = true;
    EXPECT_EQ(preview.windowTitle(), "Recurrence Preview");
    const QTableWidget& list = *preview.lvPreview;
    // With no end date the list runs from 1 March 2024 to 1 March 2034, both included: 3650 days,
    // plus the leap days of 2028 and 2032, plus 1 for the first day, makes 3653.
    ASSERT_EQ(list.rowCount(), 3653);
    ASSERT_EQ(list.columnCount(), 5);
    const char* const headers[] = {"Date", "Day", "Month", "Daynum", "Year"};
    for (int column = 0; column < 5; ++column)
      EXPECT_EQ(list.horizontalHeaderItem(column)->text(), headers[column]);
    auto row = [&](int index) {
      std::vector<std::string> texts;
      for (int column = 0; column < 5; ++column) texts.push_back(list.item(index, column)->text().toStdString());
      return texts;
    };
    EXPECT_EQ(row(0), (std::vector<std::string>{"01/03/2024", "Friday", "March", "01", "2024"}));
    EXPECT_EQ(row(3652), (std::vector<std::string>{"01/03/2034", "Wednesday", "March", "01", "2034"}));
    EXPECT_FALSE(list.horizontalHeader()->sectionsClickable());
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    const QImage shot = TShotFolder().Shoot(preview, "preview_daily_ten_years");
    EXPECT_TRUE(DrawnIn(shot, AreaOf(preview, *preview.lvPreview))) << "the dates are painted";
    // Ends the modal preview; the click on "Preview" below returns only after this.
    preview.btnClose->click();
  });
  dialog.btnPreview->click();
  // The checks inside the callback count only if it ran, so this guards against a preview that
  // never opened.
  EXPECT_TRUE(shown);
  EXPECT_EQ(dialog.Preview().lvPreview->rowCount(), 0);  // emptied after closing
  // A preview fills its own window only; the list for callers stays empty.
  EXPECT_EQ(dialog.OccurrenceDates().Count(), 0);
}

TEST_F(RecurDialogTest, ScreenshotsOfEveryIntervalPage) {
  // 17 September 2024 is a Tuesday with (17 - 1) div 7 = 2, so the ordinal forms propose the third
  // Tuesday. The settings below are made once and appear on their pages as the loop reaches them.
  dialog.ResetRecurrence(Day(2024, 9, 17));
  dialog.cbWeeklyTue->setChecked(true);
  dialog.cbWeeklyThu->setChecked(true);
  dialog.spinWeeklyWeeks->setValue(2);
  dialog.rbMonthlyThe->setChecked(true);
  dialog.spinMonthlyMonth2->setValue(3);
  dialog.rbDurationEndAfter->setChecked(true);
  dialog.spinDurationOccurence->setValue(12);
  dialog.adjustSize();
  const std::pair<QRadioButton*, const char*> pages[] = {{dialog.rbNone, "recur_none"},
                                                         {dialog.rbDaily, "recur_daily"},
                                                         {dialog.rbWeekly, "recur_weekly"},
                                                         {dialog.rbMonthly, "recur_monthly"},
                                                         {dialog.rbYearly, "recur_yearly"}};
  // Starts empty, so the first page sets the reference size and the later ones are compared with
  // it.
  QSize size;
  TShotFolder shots;
  const auto shoot = [&](const char* name) {
    const QImage shot = shots.Shoot(dialog, name);
    EXPECT_TRUE(DrawnIn(shot, AreaOf(dialog, *dialog.grpDuration))) << name;
  };
  for (const auto& [radio, name] : pages) {
    ClickRadio(radio);
    QApplication::processEvents();
    if (size.isEmpty()) size = dialog.size();
    EXPECT_EQ(dialog.size(), size);  // the pages share one place; the dialog does not jump
    shoot(name);
  }
  // The loop ended on Yearly, so the yearly page is in front and its ordinal radio can be clicked.
  ClickRadio(dialog.rbDurationUntil);
  ClickRadio(dialog.rbYearlyThe);
  shoot("recur_yearly_the_until");
}

}  // namespace
