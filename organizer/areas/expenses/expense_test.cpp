// The expenses area's procedures and dialogs, scripted offscreen on a real organizer
// database: an expenses page made of the controls the main window gives it, new and edited
// expenses typed into the dialog, their alarm, deleting chosen occurrences and single
// expenses, the filter dialog, and pictures of the dialogs and the page with real data.
#include "organizer/areas/expenses/expense.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/expenses/expense_filter.h"
#include "organizer/areas/expenses/expense_form.h"
#include "organizer/areas/expenses/expenses_test_support.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/moved_series_cases.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/areas/recurrence/repeat_date_cases.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/expenses_page.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/format.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/locale_forms_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace expenses_test;
using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;

// The expenses page's controls, made as the main window makes them, installed as ExpensesPage.
struct TTestExpensesPage {
  // Plays the user on the expenses page: scripts click and type in the dialogs, then the tables
  // and the page's controls are compared with what should be there. The page is built here and
  // published in the global ExpensesPage, through which the area's procedures reach it; its
  // destructor clears the global again. A script given to OnNextModal runs when the next modal
  // dialog opens, so it is registered before the call or click that opens one, and nested dialogs
  // need nested scripts. Unless a test sets now, the clock stands on 4 March 2026.
  TTestExpensesPage() {
    window.resize(760, 420);
    auto* row = new QHBoxLayout(&window);
    chart = new QWidget(&window);
    chart->setLayout(new QVBoxLayout);
    row->addWidget(chart, 1);
    auto* column = new QVBoxLayout;
    filter = new QToolButton(&window);
    column->addWidget(filter);
    list = new TScrollbarListView(&window);
    // The list has three columns. The id that the page stores as the fourth text of a row has no
    // column here and stays out of sight.
    list->AddColumn("Date", 80);
    list->AddColumn("Description", 200);
    list->AddColumn("Amount", 90);
    // Several rows can be selected at once, which the test of Edit with three selected rows needs.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    column->addWidget(list, 1);
    total = new QLabel(&window);
    column->addWidget(total);
    row->addLayout(column, 1);
    // Starting from an empty value leaves no old pointer in the members that are not set below.
    ExpensesPage = TExpensesPage();
    ExpensesPage.lvExpenses = list;
    ExpensesPage.lblExpensesTotal = total;
    ExpensesPage.chartExpenses = chart;
    ExpensesPage.btnExpenseFilter = filter;
  }
  // The body of the destructor runs before the members are destroyed, so the global is cleared
  // while the controls still exist and never points at deleted ones.
  ~TTestExpensesPage() { ExpensesPage = TExpensesPage(); }

  // "date | description | amount | id" of every row.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list->topLevelItem(i);
      rows.push_back((item->text(0) + " | " + item->text(1) + " | " + item->text(2)).toStdString());
    }
    return rows;
  }
  // Selects the rows whose description is text (adding to the selection).
  void Select(const QString& text) {
    // A repeating expense has one row for each occurrence, so its description selects several
    // rows: a rent with three dates selects three.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(1) == text) list->topLevelItem(i)->setSelected(true);
  }
  // The chart's bars as "label value".
  std::vector<std::string> Bars() const {
    // Without a chart, or with a number of bar sets other than one, the result is an empty list,
    // so a comparison fails instead of reading a bar that is not there.
    std::vector<std::string> bars;
    QChart* c = ExpensesChart();
    if (!c) return bars;
    // The casts are not checked. They hold as long as the bars are the chart's first series and
    // the months its first horizontal axis; a change to the chart has to be followed here.
    auto* series = static_cast<QBarSeries*>(c->series().at(0));
    auto* axis = static_cast<QBarCategoryAxis*>(c->axes(Qt::Horizontal).at(0));
    if (series->barSets().size() != 1) return bars;
    const QBarSet* set = series->barSets().at(0);
    // The conversion to int cuts off the cents, so an expected bar is the whole part of the sum:
    // 104.5 reads as 104, and 1179.89 as 1179, not 1180.
    for (int i = 0; i < set->count(); ++i)
      bars.push_back(axis->categories().at(i).toStdString() + " " + std::to_string(int(set->at(i))));
    return bars;
  }

  // The amount axis as "lowest to highest, ticks, label format".
  std::string Axis() const {
    QChart* c = ExpensesChart();
    if (!c) return "no chart";
    auto* axis = static_cast<QValueAxis*>(c->axes(Qt::Vertical).at(0));
    return Format("%g to %g, %d ticks, %s", axis->min(), axis->max(), axis->tickCount(),
                  axis->labelFormat().toStdString().c_str());
  }

  // Owns the controls below as their Qt parent, so the pointers need no delete.
  QWidget window;
  QWidget* chart;
  QToolButton* filter;
  TScrollbarListView* list;
  QLabel* total;
};

// The page is a member, so it is built after the database part of the fixture and destroyed before
// it.
class ExpenseTest : public ExpensesDatabaseTest {
 protected:
  // Sends single key presses, so the text passes through the field's own input checks and the
  // user's number forms, which setting the value directly would bypass.
  static void Type(QWidget* widget, const QString& text) { QTest::keyClicks(widget, text); }
  // Works on the chooser in Globals.CategoryEdit, so the dialog that provides it must exist at
  // this point. An unknown name ticks nothing and reports no failure; the test notices it later by
  // the missing link.
  static void Tick(const std::string& name) {
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    for (int i = 0; i < chooser->Count(); ++i)
      if (chooser->ItemText(i) == name) chooser->SetChecked(i, true);
  }

  TTestExpensesPage page;
};

TEST_F(ExpenseTest, ATypedRepeatingExpenseIsStoredWithItsOccurrencesAndShownOnThePage) {
  AddCategory("Home");
  // Car is added second, so a mix-up between its place in the chooser and its id would show in the
  // stored link.
  const int car = AddCategory("Car");
  // The vendor list draws on two sources: the company of this contact and the vendor of the
  // earlier expense in the next line.
  shell_test::AddRow(M().tblContacts, {{"ResourceID", Variant(kUser)}, {"CompanyName", Variant("Zeta Motors")}});
  AddExpense("Old service", {Day(2025, 1, 1)}, 90, nullptr, kUser, "Alpha Garage");
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    EXPECT_EQ(form.windowTitle(), "New Expense");
    EXPECT_EQ(form.cmbDate->date(), QDate(2026, 3, 4));
    EXPECT_FALSE(form.lblRepeating->isVisibleTo(&form));
    ASSERT_EQ(form.cmbVendor->count(), 2);  // sorted: earlier vendors and contact companies
    EXPECT_EQ(form.cmbVendor->itemText(0), "Alpha Garage");
    EXPECT_EQ(form.cmbVendor->itemText(1), "Zeta Motors");
    EXPECT_EQ(form.cmbVendor->maxVisibleItems(), 20);
    Type(form.txtDescription, "Car lease");
    // The text begins like the entry "Zeta Motors", so the stored vendor also shows that the list
    // did not replace what was typed.
    Type(form.cmbVendor->lineEdit(), "Zeta Motors Finance");  // free text
    // Emptied first, so that the typed digits do not join the number already in the field.
    form.floatAmount->clear();
    Type(form.floatAmount, "1250.5");
    Type(form.txtReference, "L-778");
    Type(form.memNotes, "36 months");
    Tick("Car");
    // Registered before the click on Repeat, because that click does not return until the
    // recurrence dialog has closed.
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbMonthly);
      ClickRadio(recur.rbDurationEndAfter);
      // Three occurrences, the first on the expense's own date, give 4 March, 4 April and 4 May
      // below.
      recur.spinDurationOccurence->setValue(3);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    // The label reacts to the confirmed rule at once, before the expense itself has been stored.
    EXPECT_TRUE(form.lblRepeating->isVisibleTo(&form));
    form.btnOK->click();
  });
  NewExpense();
  const std::vector<int> masters = IDs(M().tblExpenseMaster);
  ASSERT_EQ(masters.size(), 2u);
  const int id = masters.back();
  EXPECT_EQ(MasterValue(id, "Description").AsString(), "Car lease");
  EXPECT_EQ(MasterValue(id, "Vendor").AsString(), "Zeta Motors Finance");
  EXPECT_DOUBLE_EQ(MasterValue(id, "Amount").AsDouble(), 1250.5);
  EXPECT_EQ(MasterValue(id, "Reference").AsString(), "L-778");
  EXPECT_EQ(MasterValue(id, "Notes").AsString(), "36 months");
  EXPECT_EQ(MasterValue(id, "ResourceID").AsInteger(), kUser);
  EXPECT_EQ(MasterValue(id, "ExpenseDate").AsDateTime(), Day(2026, 3, 4));
  EXPECT_TRUE(MasterValue(id, "Repeating").AsBoolean());
  EXPECT_TRUE(Rule(id).RepeatTypeMonthly);
  EXPECT_EQ(Occurrences(id), (std::vector<std::string>{"2026-03-04", "2026-04-04", "2026-05-04"}));
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{id, car}}));
  // Nothing may stay behind in tblRepeatingTemp once the expense is stored.
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);

  // The page was loaded: every occurrence with its id, the total and the chart.
  EXPECT_EQ(page.Rows(), (std::vector<std::string>{"01/01/2025 | Old service | $90.00",
                                                   "04/03/2026 | Car lease | $1,250.50",
                                                   "04/04/2026 | Car lease | $1,250.50",
                                                   "04/05/2026 | Car lease | $1,250.50"}));
  const QTreeWidgetItem* row = page.list->topLevelItem(2);
  // The row names its occurrence twice, as its fourth text and as user data of the first column.
  // Both must hold the detail's id, not the master's.
  EXPECT_EQ(row->text(3).toInt(), DetailOn(id, Day(2026, 4, 4)));
  EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), DetailOn(id, Day(2026, 4, 4)));
  // 90 + 3 x 1,250.50 = 3,841.50.
  EXPECT_EQ(page.total->text(), "$3,841.50");
  // The January bar is that of 2026, so the 90 from January 2025 counts in the total above but not
  // in the chart.
  EXPECT_EQ(page.Bars(), (std::vector<std::string>{"Jan 0", "Feb 0", "Mar 1250", "Apr 1250", "May 1250"}));
}

// Under a German user's forms an amount is typed with a decimal comma, and the page shows the
// dates, the amounts and the total as a German user writes them.
TEST_F(ExpenseTest, GermanFormsForTypedAmountsAndThePage) {
  TScopedLocaleForms german("de_DE.UTF-8");
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    Type(form.txtDescription, "Miete");
    form.floatAmount->clear();
    // The comma is the decimal sign here: the table must receive 1250.5, not 12505.
    Type(form.floatAmount, "1250,5");
    form.btnOK->click();
  });
  NewExpense();
  const std::vector<int> masters = IDs(M().tblExpenseMaster);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_DOUBLE_EQ(MasterValue(masters[0], "Amount").AsDouble(), 1250.5);
  EXPECT_EQ(page.Rows(), std::vector<std::string>{"04.03.2026 | Miete | 1.250,50 \xE2\x82\xAC"});
  EXPECT_EQ(page.total->text(), "1.250,50 \xE2\x82\xAC");
  // The month labels come from the locale as well, so some abbreviations end in a full stop and
  // others do not.
  EXPECT_EQ(page.Bars(), (std::vector<std::string>{"Jan. 0", "Feb. 0", "M\xC3\xA4rz 1250", "Apr. 0",
                                                   "Mai 0"}));
  TShotFolder().Shoot(page.window, "expenses_page_german");
}

TEST_F(ExpenseTest, EditingKeepsTheOccurrencesUnlessTheDateOrTheRuleChanges) {
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 10), Day(2026, 3, 10));
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 10), 3), 750, &rule, kUser, "Landlord");
  // The id of the February occurrence shows later whether the detail rows were kept or deleted and
  // made again, which their dates alone cannot tell.
  const int keep = DetailOn(rent, Day(2026, 2, 10));
  LoadExpenses();

  // Nothing selected: the command window's Edit does nothing.
  EditExpense(-1);
  // The selected row's expense; a new amount keeps the occurrence rows.
  page.Select("Rent");
  EditExpense(-1);  // three rows selected: nothing either
  page.list->clearSelection();
  page.list->topLevelItem(1)->setSelected(true);
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Expense");
    EXPECT_EQ(form.cmbDate->date(), QDate(2026, 1, 10));  // the master's date
    EXPECT_EQ(form.cmbVendor->currentText(), "Landlord");
    EXPECT_DOUBLE_EQ(form.floatAmount->value(), 750);
    EXPECT_TRUE(form.lblRepeating->isVisibleTo(&form));
    form.floatAmount->setValue(800);
    form.btnOK->click();
  });
  EditExpense(-1);
  EXPECT_DOUBLE_EQ(MasterValue(rent, "Amount").AsDouble(), 800);
  // The same id as before: a changed amount is written to the master and leaves the detail rows
  // alone.
  EXPECT_EQ(DetailOn(rent, Day(2026, 2, 10)), keep);
  EXPECT_EQ(page.Rows().at(1), "10/02/2026 | Rent | $800.00");

  // A confirmed rule rebuilds them.
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    // The rule is confirmed without any change. That alone is enough to rebuild the occurrences.
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) { recur.btnOK->click(); });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  // The last use of keep as a valid id; the rebuild puts another row on 10 February.
  EditExpense(keep);
  EXPECT_EQ(Occurrences(rent), (std::vector<std::string>{"2026-01-10", "2026-02-10", "2026-03-10"}));
  // The dates above are the same as before, but the February row has a new id, so the rows were
  // really made again.
  EXPECT_EQ(DetailOn(rent, Day(2026, 2, 10)) == keep, false);

  // A new date of a single expense moves its occurrence.
  const int lunch = AddExpense("Lunch", {Day(2026, 3, 2)}, 12);
  // No rule is opened this time: for a single expense the changed date is reason enough to rewrite
  // its occurrence.
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    EXPECT_FALSE(form.lblRepeating->isVisibleTo(&form));
    form.cmbDate->setDate(QDate(2026, 3, 3));
    form.btnOK->click();
  });
  EditExpense(DetailOn(lunch, Day(2026, 3, 2)));
  EXPECT_EQ(Occurrences(lunch), std::vector<std::string>{"2026-03-03"});
  EXPECT_EQ(MasterValue(lunch, "ExpenseDate").AsDateTime(), Day(2026, 3, 3));
}

// A repeat starts on the expense's own date, whenever the user changed it: a monthly rent
// typed on the 1st is not counted again on the day the dialog was opened.
TEST_F(ExpenseTest, RepeatStartsOnTheExpensesDateNotTheDayTheDialogOpened) {
  using namespace repeat_date;
  for (const TRepeatDateCase& c : RepeatDateCases()) {
    SCOPED_TRACE(c.name);
    const TRecurrenceFields saved = SavedRule(c);
    // Cases with a saved rule start from a stored expense that is opened for editing. The others
    // get -1 and go through NewExpense below.
    const int stored =
        c.when == TWhen::SavedRule ? AddExpense(c.name, SavedDays(c), 1250, &saved) : -1;
    // Moves the fixture's clock to the day on which the dialog opens, since a new expense takes
    // its date from there. The 0.4 is a time of day that must not reach the date.
    now = c.opened + 0.4;
    OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
      EXPECT_EQ(form.cmbDate->date(), ToDate(c.opened));
      // Gets the Repeat button and a callback that types the date, so the case itself can choose
      // whether the date changes before or after the repeat is set.
      PlayItemDialog(c, *form.btnRepeat, [&] { form.cmbDate->setDate(ToDate(c.typed)); });
      form.btnOK->click();
    });
    if (stored == -1)
      NewExpense();
    else
      EditExpense(DetailOn(stored, c.opened));
    // The expenses of earlier cases stay in the database, so a new one is found as the last id.
    const int master = stored != -1 ? stored : IDs(M().tblExpenseMaster).back();
    EXPECT_EQ(Occurrences(master), c.expected);
    // The start of the rule and the master's date must both follow the typed day; a rule left on
    // the day of opening would add an occurrence there.
    EXPECT_EQ(Rule(master).RepeatDurationFrom, c.typed);
    EXPECT_EQ(MasterValue(master, "ExpenseDate").AsDateTime(), c.typed);
  }
}

TEST_F(ExpenseTest, MovingARepeatingExpenseStartsItsSeriesOnTheNewDate) {
  for (const moved_series::TMovedSeriesCase& c : moved_series::MovedSeriesCases()) {
    SCOPED_TRACE(c.name);
    // SeriesDays turns the rule into its dates, so the stored occurrences agree with the rule
    // before the move.
    const int master = AddExpense(c.name, moved_series::SeriesDays(c.rule), 750, &c.rule);
    OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
      // The date is the only change and Repeat is not opened, so the new series has to come from
      // the stored rule.
      form.cmbDate->setDate(QDate(YearOf(c.new_day), MonthOf(c.new_day), DayOf(c.new_day)));
      form.btnOK->click();
    });
    EditExpense(DetailOn(master, c.old_day));
    EXPECT_EQ(Occurrences(master), c.expected);
    // Compares the whole rule, so a field that the move should have left alone is checked as well.
    EXPECT_EQ(Rule(master), c.stored);
  }
}

TEST_F(ExpenseTest, MovingARepeatingExpenseKeepsTheRuleConfirmedInTheRepeatDialog) {
  // Monthly on the 10th from 10 January to 10 April, which makes four occurrences.
  const TRecurrenceFields rule = moved_series::MonthlyOnDay(10, Day(2026, 1, 10), 0, Day(2026, 4, 10));
  const int rent = AddExpense("Rent", moved_series::SeriesDays(rule), 750, &rule);
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    // The date has to change before Repeat is clicked: the dialog below is expected to open with
    // the rule already moved to the 15th.
    form.cmbDate->setDate(QDate(2026, 1, 15));
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      // The rule came along to the new day; the user puts its day and start back.
      EXPECT_EQ(recur.cmbDurationDateFrom->date(), QDate(2026, 1, 15));
      EXPECT_EQ(recur.spinMonthlyDay->value(), 15);
      recur.spinMonthlyDay->setValue(10);
      recur.cmbDurationDateFrom->setDate(QDate(2026, 2, 1));
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  EditExpense(DetailOn(rent, Day(2026, 3, 10)));
  // 15 January is the expense's own date and stays an occurrence although the rule starts later.
  // The rule adds the 10th of February, March and April.
  EXPECT_EQ(Occurrences(rent),
            (std::vector<std::string>{"2026-01-15", "2026-02-10", "2026-03-10", "2026-04-10"}));
  // The start confirmed by the user wins over the expense's date, which would have been 15
  // January.
  EXPECT_EQ(Rule(rent).RepeatDurationFrom, Day(2026, 2, 1));
}

TEST_F(ExpenseTest, TheAlarmButtonProposesNineOClockAndGivesTheExpenseItsAlarm) {
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    Type(form.txtDescription, "Insurance");
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.tmAlarm->time(), QTime(9, 0));
      editor.chkEnableMessage->click();
      Type(editor.memMessage, "Pay the insurance");
      editor.chkMessageBox->click();
      editor.btnOK->click();
    });
    form.btnAlarm->click();
    // The button shows the alarm as soon as the editor is confirmed, while the expense is not
    // stored yet.
    EXPECT_TRUE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  NewExpense();
  const std::vector<int> masters = IDs(M().tblExpenseMaster);
  ASSERT_EQ(masters.size(), 1u);
  const int alarm = MasterValue(masters[0], "AlarmID").AsInteger();
  TTableUse alarms(M().tblAlarms);
  // The search uses the id from the master row, so it also proves that the expense points at an
  // existing alarm.
  ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
  EXPECT_EQ(alarms->FieldByName("EntityTypeID").AsInteger(), 6);
  EXPECT_EQ(alarms->FieldByName("TypeMessageMessage").AsString(), "Pay the insurance");
}

TEST_F(ExpenseTest, CancelStoresNothingAndAnEmptyExpenseIsAccepted) {
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    Type(form.txtDescription, "Nothing");
    // Escape comes after some text was typed, so the check below shows that entered data is
    // dropped as well.
    QTest::keyClick(&form, Qt::Key_Escape);
  });
  NewExpense();
  EXPECT_TRUE(IDs(M().tblExpenseMaster).empty());
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) { form.btnOK->click(); });
  NewExpense();
  ASSERT_EQ(IDs(M().tblExpenseMaster).size(), 1u);
  // Nothing was filled in: the description between the separators is empty, the amount is zero and
  // the date is today's.
  EXPECT_EQ(page.Rows(), std::vector<std::string>{"04/03/2026 |  | $0.00"});
}

TEST_F(ExpenseTest, DeletingChosenOccurrencesRemovesTheMasterWithTheLast) {
  const int home = AddCategory("Home");
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 10));
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 10), 3), 750, &rule);
  Link(rent, home);
  LoadExpenses();
  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Delete Repeating Expense");
    ASSERT_EQ(dialog.lvPreview->topLevelItemCount(), 3);
    // The first row is 10 January, while the command below is given on the February occurrence.
    // What is deleted depends on the selection in the dialog, not on the id passed in.
    dialog.lvPreview->topLevelItem(0)->setSelected(true);
    dialog.btnOK->click();
  });
  TMessages messages;
  DeleteExpense(DetailOn(rent, Day(2026, 2, 10)));
  EXPECT_EQ(Occurrences(rent), (std::vector<std::string>{"2026-02-10", "2026-03-10"}));
  EXPECT_EQ(page.Rows().size(), 2u);

  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    dialog.btnSelectAll->click();
    dialog.btnOK->click();
  });
  DeleteExpense(DetailOn(rent, Day(2026, 2, 10)));
  // With its last occurrence gone the master row must go too, together with its category link;
  // otherwise an expense without dates would remain that no list row shows.
  EXPECT_TRUE(IDs(M().tblExpenseMaster).empty());
  EXPECT_TRUE(Links().empty());
  EXPECT_TRUE(page.Rows().empty());
  EXPECT_EQ(page.total->text(), "$0.00");
}

TEST_F(ExpenseTest, ASingleExpenseIsDeletedAfterItsConfirmation) {
  const int lunch = AddExpense("Lunch", {Day(2026, 3, 2)}, 12);
  LoadExpenses();
  page.Select("Lunch");
  {
    // The block ends the life of this TMessages before the next one is made, so the two answers
    // never overlap.
    TMessages cancelled(mrCancel);
    DeleteExpense(-1);
    EXPECT_EQ(cancelled.texts, std::vector<std::string>{"Lunch\n\nDelete this expense?"});
  }
  EXPECT_EQ(IDs(M().tblExpenseMaster), std::vector<int>{lunch});
  TMessages confirmed;
  // Again the selected row: the cancelled call left the list and its selection as they were.
  DeleteExpense(-1);
  EXPECT_TRUE(IDs(M().tblExpenseMaster).empty());
  EXPECT_TRUE(Occurrences(lunch).empty());
  EXPECT_TRUE(page.Rows().empty());
}

TEST_F(ExpenseTest, WithoutARowTheFilterShowsAllFromTodayToTomorrowAndOKStoresIt) {
  const int food = AddCategory("Food");
  AddCategory("Home");
  // The form is created but not run as a modal dialog, so the test works on it directly and reads
  // its outcome from result().
  TfrmExpenseFilter form;
  EXPECT_EQ(form.windowTitle(), "Expense Filter");
  EXPECT_TRUE(form.chkDisplayAllExpenses->isChecked());
  EXPECT_EQ(form.dtFrom->date(), QDate(2026, 3, 4));
  EXPECT_EQ(form.dtTo->date(), QDate(2026, 3, 5));
  EXPECT_EQ(form.cmbAmount->currentText(), "Greater than or equal");
  EXPECT_EQ(form.floatAmount->value(), 0);
  EXPECT_FALSE(form.Panel1->isEnabled());
  // The form is never shown, so isVisible() would be false for each control. isVisibleTo() tells
  // whether the control would appear along with the form.
  EXPECT_FALSE(form.imgDateFrom->isVisibleTo(&form));
  // The box means the opposite of the stored flag: clearing it switches the filter on, so
  // GetExpenseFilter returns true below.
  ClickIndicator(form.chkDisplayAllExpenses);
  EXPECT_TRUE(form.dtFrom->isEnabled());
  EXPECT_TRUE(form.imgDateTo->isVisibleTo(&form));
  form.dtFrom->setDate(QDate(2026, 2, 1));
  form.dtTo->setDate(QDate(2026, 2, 28));
  // The index is stored as the amount kind, so the order of this list must match TAmountType: 1 is
  // atLessOrEqual.
  form.cmbAmount->setCurrentIndex(1);
  form.floatAmount->setValue(99.5);
  Tick("Food");
  form.btnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  TDateTime from = 0, to = 0;
  int type = -1;
  float amount = 0;
  std::string categories;
  EXPECT_TRUE(GetExpenseFilter(from, to, type, amount, categories));
  EXPECT_EQ(from, Day(2026, 2, 1));
  EXPECT_EQ(to, Day(2026, 2, 28));
  EXPECT_EQ(type, atLessOrEqual);
  EXPECT_EQ(amount, 99.5f);
  // The row keeps the category's id as text, while the dialog shows its name when opened again
  // further down.
  EXPECT_EQ(categories, std::to_string(food));

  // Opened again, it shows the stored row; Cancel keeps it.
  TfrmExpenseFilter again;
  EXPECT_FALSE(again.chkDisplayAllExpenses->isChecked());
  EXPECT_EQ(again.dtFrom->date(), QDate(2026, 2, 1));
  EXPECT_EQ(again.cmbAmount->currentIndex(), 1);
  EXPECT_EQ(again.txtCategories->text(), "Food");
  // This would switch the filter off, so the result true after Cancel shows that nothing was
  // written.
  ClickIndicator(again.chkDisplayAllExpenses);
  again.btnCancel->click();
  EXPECT_TRUE(GetExpenseFilter(from, to, type, amount, categories));
}

TEST_F(ExpenseTest, ShowExpenseFilterReloadsTheListButNotTheChart) {
  AddExpense("Coffee", {Day(2026, 3, 2)}, 4.5);
  AddExpense("Groceries", {Day(2026, 3, 3)}, 100);
  LoadExpenses();
  EXPECT_EQ(page.Rows().size(), 2u);
  // Kept as an image, because a changed icon can then be recognised by comparing pixels.
  const QImage unfiltered = page.filter->icon().pixmap(16).toImage();
  OnNextModal<TfrmExpenseFilter>([](TfrmExpenseFilter& form) {
    ClickIndicator(form.chkDisplayAllExpenses);
    form.dtFrom->setDate(QDate(2026, 3, 1));
    form.dtTo->setDate(QDate(2026, 3, 31));
    // The kind stays at its default, at least, so 50 drops Coffee at 4.50 and keeps Groceries at
    // 100.
    form.floatAmount->setValue(50);
    form.btnOK->click();
  });
  ShowExpenseFilter();
  EXPECT_EQ(page.Rows(), std::vector<std::string>{"03/03/2026 | Groceries | $100.00"});
  EXPECT_EQ(page.total->text(), "$100.00");
  // Coffee still counts in March, 4.50 + 100 cut to 104, although the list no longer shows it.
  EXPECT_EQ(page.Bars(), (std::vector<std::string>{"Jan 0", "Feb 0", "Mar 104", "Apr 0", "May 0"}));
  EXPECT_NE(page.filter->icon().pixmap(16).toImage(), unfiltered);
}

TEST_F(ExpenseTest, InstallFillsTheExpenseLinks) {
  // Installing overwrites two global tables of functions. They are saved here and put back at the
  // end, so that other tests find them as they were.
  const TAreaLinks saved_links = AreaLinks;
  const TCommandTargets saved_targets = CommandTargets;
  InstallExpensesArea();
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 10));
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 10), 2), 750, &rule);
  AreaLinks.LoadExpenses();
  EXPECT_EQ(CommandTargets.SelectedExpenseID(), -1);
  // The second row is 10 February. A break needs an occurrence that is not the first, so the one
  // further down succeeds.
  page.list->topLevelItem(1)->setSelected(true);
  const int detail = CommandTargets.SelectedExpenseID();
  EXPECT_EQ(detail, DetailOn(rent, Day(2026, 2, 10)));
  EXPECT_EQ(CommandTargets.ExpenseMasterIDOfDetail(detail), rent);
  EXPECT_TRUE(CommandTargets.IsExpenseRepeating(rent));
  TMessages messages;
  CommandTargets.BreakRepeatingExpense(-1);  // the selected row
  EXPECT_EQ(messages.texts.back(), "Repeating expense has been broken successfully");
  EXPECT_EQ(IDs(M().tblExpenseMaster).size(), 2u);
  // The checks above are EXPECT ones, which go on after a failure, so this restore is reached even
  // then.
  AreaLinks = saved_links;
  CommandTargets = saved_targets;
}

TEST_F(ExpenseTest, PicturesOfTheDialogsAndThePageWithRealData) {
  AddCategory("Car");
  AddCategory("Home");
  const int alarm = AddAlarm("Service due");
  const int service = AddExpense("Car service, 60,000 km", {Day(2026, 3, 2)}, 389.9, nullptr, kUser,
                                 "Alpha Garage", alarm);
  // 1 is taken as the id of Car, the first category added; the filter "1" below relies on it too.
  Link(service, 1);
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 1));
  AddExpense("Rent", Months(Day(2026, 1, 1), 6), 750, &rule, kUser, "Landlord");
  AddExpense("Groceries", {Day(2026, 2, 14)}, 112.35);
  AddExpense("Concert tickets", {Day(2026, 4, 18)}, 96);
  AddExpense("Phone bill", {Day(2026, 3, 20)}, 39.99);
  TShotFolder shots;
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    form.txtReference->setText("WO-5521");
    form.memNotes->setPlainText("Oil, filters and brake pads.\nNext service at 75,000 km.");
    EXPECT_TRUE(form.AlarmGlyphOn());
    const QImage picture = shots.Shoot(form, "expense_dialog");
    // The tests judge a picture by its size alone; its content is there to be looked at.
    EXPECT_GT(picture.width(), 300);
    // The reference and notes were typed for the picture and are not stored.
    form.btnCancel->click();
  });
  EditExpense(DetailOn(service, Day(2026, 3, 2)));
  SetFilter(true, Day(2026, 1, 1), Day(2026, 6, 30), atGreaterOrEqual, 50, "1");
  {
    TfrmExpenseFilter form;
    const QImage picture = shots.Shoot(form, "expense_filter_dialog");
    EXPECT_GT(picture.width(), 300);
  }
  // Switched off again, so the page below shows the full ten rows: six rents and four single
  // expenses.
  SetFilter(false, Day(2026, 1, 1), Day(2026, 6, 30), atGreaterOrEqual, 50, "1");
  LoadExpenses();
  page.window.show();
  // Lets the shown window lay out and paint itself before its picture is taken.
  QApplication::processEvents();
  const QImage picture = shots.Shoot(page.window, "expenses_page");
  EXPECT_EQ(page.Rows().size(), 10u);
  // February is 750 + 112.35, cut to 862; March is 750 + 389.90 + 39.99, cut to 1179; April is 750
  // + 96.
  EXPECT_EQ(page.Bars(), (std::vector<std::string>{"Jan 750", "Feb 862", "Mar 1179", "Apr 846", "May 750"}));
  EXPECT_GT(picture.width(), 600);
}

TEST_F(ExpenseTest, TheAmountAxisHasRoundDistinctTicksAndFitsTheMonths) {
  TShotFolder shots;
  page.window.show();
  LoadExpenses();
  // Without expenses the axis still needs a height: 0, 2, 4, 6, 8, 10 are the six ticks.
  EXPECT_EQ(page.Axis(), "0 to 10, 6 ticks, %.0f");
  QApplication::processEvents();
  shots.Shoot(page.window, "expenses_chart_empty");
  AddExpense("Roof repair", {Day(2026, 3, 2)}, 1909.90);
  AddExpense("Paint", {Day(2026, 4, 9)}, 310.25);
  LoadExpenses();
  // The highest month, 1909.90 in March, sets the axis: steps of 500 first reach it at 2,000,
  // which gives five ticks.
  EXPECT_EQ(page.Axis(), "0 to 2000, 5 ticks, %.0f");
  QApplication::processEvents();
  shots.Shoot(page.window, "expenses_chart_amounts");
}

// The form is constructed and never opened, so the menu must already be attached by then.
TEST_F(ExpenseTest, FilterCategoriesFieldOffersTheSharedEditMenu) {
  TfrmExpenseFilter form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

// Holds for the expense dialog too, without the preparation that NewExpense or EditExpense might
// add.
TEST_F(ExpenseTest, DialogCategoriesFieldOffersTheSharedEditMenu) {
  TfrmExpenses form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
