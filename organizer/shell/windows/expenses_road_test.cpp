// The expenses area on the real main and command windows over an organizer database: the
// start-up's page (list, total, chart) and the calendar's entries of the same expenses; a
// new repeating expense typed into the dialog that the command window's "New" opens, down
// to its rows, the page and the calendar views; the expense list's keys and double click;
// breaking and deleting through the command window; the filter from the page's button; and
// a picture of the expenses page with real data.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/expenses/expense_filter.h"
#include "organizer/areas/expenses/expense_form.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/appointment_list.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;
using shell_test::AddRow;
using shell_test::Day;

constexpr int kUser = 7;

// SetUp installs the areas but makes no windows. Each test first adds its rows and then calls
// Create(), so that the start-up itself has to read them from the database.
struct ExpensesRoadTest : ::testing::Test {
  shell_test::TOrganizerDatabase database{kUser};
  // The clocks installed in SetUp and the main window read this member through the fixture at each
  // call. It fixes "today" as 11 March 2026, which the new expense's date and the chart's months
  // follow from.
  TDateTime now = EncodeDate(2026, 3, 11) + EncodeTime(9, 20, 0, 0);
  std::unique_ptr<TfrmMain> main;
  std::vector<std::string> messages;
  TMessageDlgHandler saved_messages;
  TNowFunction saved_clock, saved_calendar_clock;

  void SetUp() override {
    // Records each message and answers OK at once, so a confirmation counts as accepted and a test
    // can check its text afterwards.
    saved_messages = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      messages.push_back(text);
      return int(mrOk);
    });
    saved_clock = SetExpensesClock([this] { return now; });
    saved_calendar_clock = SetCalendarClock([this] { return now; });
    // Emptied before the two areas are installed, so no command or link of an earlier test is left
    // to answer here.
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
    Globals.ShowThroughExpenses = true;
    Globals.ShowEntityType = true;
    InstallCalendarArea();
    InstallExpensesArea();
  }
  void TearDown() override {
    // The windows are destroyed while the links and targets are still filled. The clocks and the
    // message handler hold this fixture's address and have to be put back before it ends.
    main.reset();
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
    SetExpensesClock(saved_clock);
    SetCalendarClock(saved_calendar_clock);
    SetMessageDlgHandler(saved_messages);
  }
  // The order matters: the command window is made through a seam that InstallCommandWindowSeams()
  // fills, and the main window already exists and is known to Globals by then.
  void Create() {
    main = std::make_unique<TfrmMain>(database.module, nullptr, [this] { return now; });
    Globals.MainWindowHandle = main.get();
    main->move(40, 120);
    main->resize(1100, 700);
    InstallCommandWindowSeams();
    ShellSeams().CreateCommandWindow();
    ASSERT_NE(frmFloater, nullptr);
    main->show();
    main->nbMain->SetTabIndex(7);
    QApplication::processEvents();
  }
  // An expense is a master row with its text and amount and one detail row for each date it falls
  // on. A single expense gets one of each, joined by the ID that AddRow returns.
  int AddExpense(const char* description, TDateTime day, double amount, const char* vendor = "") {
    TdbMod& m = database.module;
    const int id = AddRow(m.tblExpenseMaster, {{"ResourceID", Variant(kUser)}, {"ExpenseDate", Variant::FromDateTime(day)},
                                               {"Description", Variant(description)}, {"Vendor", Variant(vendor)},
                                               {"Amount", Variant(amount)}, {"Repeating", Variant(false)},
                                               {"AlarmID", Variant(-1)}});
    AddRow(m.tblExpenseDetail, {{"ExpenseMasterID", Variant(id)}, {"ExpenseDate", Variant::FromDateTime(day)}});
    return id;
  }
  // "date | description | amount" of every row of the page's list.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < main->lvExpenses->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = main->lvExpenses->topLevelItem(i);
      rows.push_back((item->text(0) + " | " + item->text(1) + " | " + item->text(2)).toStdString());
    }
    return rows;
  }
  // Selects the row and makes it current as well, because the list's keys start from the current
  // item. The row has to exist: topLevelItem() gives null beyond the end.
  void Select(int row) {
    main->lvExpenses->clearSelection();
    main->lvExpenses->topLevelItem(row)->setSelected(true);
    main->lvExpenses->setCurrentItem(main->lvExpenses->topLevelItem(row));
  }
  std::vector<std::string> CalendarEntriesOn(TDateTime day) {
    std::vector<std::string> texts;
    TFEAppointmentList& list = *main->appointList1;
    for (int index : list.ItemsOn(day)) texts.push_back(list.Items(index).Text);
    return texts;
  }
  // One text for each bar, the month and the amount cut down to whole units, so 112.35 becomes
  // "Mar 112". Without a chart the result is empty.
  std::vector<std::string> Bars() const {
    std::vector<std::string> bars;
    QChart* chart = ExpensesChart();
    if (!chart) return bars;
    auto* series = static_cast<QBarSeries*>(chart->series().at(0));
    auto* axis = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
    const QBarSet* set = series->barSets().at(0);
    for (int i = 0; i < set->count(); ++i)
      bars.push_back(axis->categories().at(i).toStdString() + " " + std::to_string(int(set->at(i))));
    return bars;
  }
  // Walks the table from its first row to the end and counts, so the result does not depend on
  // where the table stood before.
  int Count(TQvoTable& table) {
    TTableUse rows(table);
    int count = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) ++count;
    return count;
  }
};

TEST_F(ExpensesRoadTest, TheStartUpFillsThePageAndTheCalendarShowsTheSameExpenses) {
  AddExpense("Groceries", Day(2026, 3, 2).AsDateTime(), 112.35, "Market Hall");
  AddExpense("Rent", Day(2026, 2, 1).AsDateTime(), 750);
  Create();
  // Groceries was added first, yet Rent comes first here: the list goes by date and not by the
  // order of entry.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01/02/2026 | Rent | $750.00",
                                              "02/03/2026 | Groceries | $112.35"}));
  EXPECT_EQ(main->lblExpensesTotal->text(), "$862.35");
  // The chart covers two months on each side of the current one, March, and months without
  // expenses keep a bar of 0.
  EXPECT_EQ(Bars(), (std::vector<std::string>{"Jan 0", "Feb 750", "Mar 112", "Apr 0", "May 0"}));
  EXPECT_EQ(CalendarEntriesOn(Day(2026, 3, 2).AsDateTime()),
            std::vector<std::string>{"EXP: Groceries ($112.35)"});
}

TEST_F(ExpensesRoadTest, ANewRepeatingExpenseFromTheCommandWindowToItsRowsThePageAndTheCalendar) {
  AddRow(database.module.tblCategories, {{"ResourceID", Variant(kUser)}, {"CategoryName", Variant("Home")}});
  AddExpense("Groceries", Day(2026, 3, 2).AsDateTime(), 112.35, "Market Hall");
  Create();
  // The dialogs are modal, so each callback is registered before the click or command that opens
  // its dialog. The one for the recurrence dialog is set inside this one, just before "Repeat" is
  // clicked, and runs while the expense form is still open.
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    EXPECT_EQ(form.windowTitle(), "New Expense");
    EXPECT_EQ(form.cmbDate->date(), QDate(2026, 3, 11));
    QTest::keyClicks(form.txtDescription, "Internet");
    QTest::keyClicks(form.cmbVendor->lineEdit(), "Fibre Net");
    form.floatAmount->clear();
    QTest::keyClicks(form.floatAmount, "45.9");
    QTest::keyClicks(form.txtReference, "C-1182");
    Globals.CategoryEdit->SetChecked(0, true);
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbMonthly);
      ClickRadio(recur.rbDurationEndAfter);
      // Monthly, ending after three occurrences: starting on 11 March this gives 11 March, 11
      // April and 11 May, the dates checked in the list below.
      recur.spinDurationOccurence->setValue(3);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  frmFloater->RunAction("acExpensesNew");

  TdbMod& m = database.module;
  int id = -1;
  {
    TTableUse masters(m.tblExpenseMaster);
    // The new expense is taken to be the last master row; its ID is kept for the check on the
    // selected occurrence further down.
    masters->Last();
    id = masters->FieldByName("ID").AsInteger();
    EXPECT_EQ(masters->FieldByName("Description").AsString(), "Internet");
    EXPECT_EQ(masters->FieldByName("Vendor").AsString(), "Fibre Net");
    EXPECT_DOUBLE_EQ(masters->FieldByName("Amount").AsFloat(), 45.9);
    EXPECT_EQ(masters->FieldByName("Reference").AsString(), "C-1182");
    EXPECT_TRUE(masters->FieldByName("Repeating").AsBoolean());
  }
  // One detail row for Groceries and three for the new series, which itself has a single master
  // row.
  EXPECT_EQ(Count(m.tblExpenseDetail), 4);
  EXPECT_EQ(Count(m.tblCategoriesLookup), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"02/03/2026 | Groceries | $112.35",
                                              "11/03/2026 | Internet | $45.90",
                                              "11/04/2026 | Internet | $45.90",
                                              "11/05/2026 | Internet | $45.90"}));
  // 112.35 + 3 * 45.90 = 250.05. In the chart March holds 112.35 + 45.90 = 158.25, shown as 158.
  EXPECT_EQ(main->lblExpensesTotal->text(), "$250.05");
  EXPECT_EQ(Bars(), (std::vector<std::string>{"Jan 0", "Feb 0", "Mar 158", "Apr 45", "May 45"}));
  EXPECT_EQ(CalendarEntriesOn(Day(2026, 4, 11).AsDateTime()), std::vector<std::string>{"EXP: Internet ($45.90)"});

  // Break the series at its second occurrence through the command window.
  Select(2);
  EXPECT_EQ(CommandTargets.ExpenseMasterIDOfDetail(CommandTargets.SelectedExpenseID()), id);
  frmFloater->RunAction("acExpensesBreak");
  EXPECT_EQ(messages.back(), "Repeating expense has been broken successfully");
  // There were two masters, Groceries and the series; breaking the series adds a third one for the
  // part that is split off.
  EXPECT_EQ(Count(m.tblExpenseMaster), 3);

  // Delete the single expense through the command window, after its confirmation.
  Select(0);
  frmFloater->RunAction("acExpensesDelete");
  EXPECT_EQ(messages.back(), "Groceries\n\nDelete this expense?");
  // Of the four rows one is gone. The break before it changed the masters but not the number of
  // dates.
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_TRUE(CalendarEntriesOn(Day(2026, 3, 2).AsDateTime()).empty());
}

TEST_F(ExpensesRoadTest, TheListsKeysAndDoubleClickOpenTheDialogs) {
  const int rent = AddExpense("Rent", Day(2026, 3, 1).AsDateTime(), 750);
  Create();
  // Enter on the selected row edits it.
  Select(0);
  OnNextModal<TfrmExpenses>([](TfrmExpenses& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Expense");
    form.floatAmount->setValue(780);
    form.btnOK->click();
  });
  // Returns after the edit dialog has closed, so the changed amount must already be in the list on
  // the next line.
  QTest::keyClick(main->lvExpenses, Qt::Key_Return);
  EXPECT_EQ(Rows(), std::vector<std::string>{"01/03/2026 | Rent | $780.00"});
  // Insert opens a new one; Esc leaves it.
  bool opened = false;
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    opened = form.windowTitle() == "New Expense";
    form.btnCancel->click();
  });
  QTest::keyClick(main->lvExpenses, Qt::Key_Insert);
  EXPECT_TRUE(opened);
  // A double click with no row selected opens a new one too.
  main->lvExpenses->clearSelection();
  // Reset, or the true left by the Insert key would let this check pass without a dialog.
  opened = false;
  OnNextModal<TfrmExpenses>([&](TfrmExpenses& form) {
    opened = form.windowTitle() == "New Expense";
    form.btnCancel->click();
  });
  // Calls the handler directly with nothing selected, as a mouse double click would have to land
  // on some row or empty space.
  main->ListDblClick(main->lvExpenses);
  EXPECT_TRUE(opened);
  // Delete deletes the selected expense.
  Select(0);
  QTest::keyClick(main->lvExpenses, Qt::Key_Delete);
  EXPECT_EQ(messages.back(), "Rent\n\nDelete this expense?");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(main->lblExpensesTotal->text(), "$0.00");
  TTableUse masters(database.module.tblExpenseMaster);
  // Deleting the only date of an expense must remove its master too, not just the row in the list.
  EXPECT_FALSE(masters.Find("ID", Variant(rent)));
}

TEST_F(ExpensesRoadTest, TheFilterButtonFiltersTheListAndPictureOfThePage) {
  AddExpense("Rent", Day(2026, 1, 1).AsDateTime(), 750, "Landlord");
  AddExpense("Rent", Day(2026, 2, 1).AsDateTime(), 750, "Landlord");
  AddExpense("Rent", Day(2026, 3, 1).AsDateTime(), 750, "Landlord");
  AddExpense("Groceries", Day(2026, 2, 14).AsDateTime(), 112.35, "Market Hall");
  AddExpense("Car service, 60,000 km", Day(2026, 3, 2).AsDateTime(), 389.9, "Alpha Garage");
  AddExpense("Phone bill", Day(2026, 3, 20).AsDateTime(), 39.99, "Telco");
  AddExpense("Concert tickets", Day(2026, 4, 18).AsDateTime(), 96, "Box Office");
  AddExpense("Coffee beans", Day(2026, 3, 9).AsDateTime(), 14.5, "Roastery");
  Create();
  TShotFolder shots;
  const QImage page = shots.Shoot(*main, "expenses_page_main_window");
  EXPECT_GT(page.width(), 1000);
  EXPECT_EQ(Rows().size(), 8u);

  OnNextModal<TfrmExpenseFilter>([](TfrmExpenseFilter& form) {
    EXPECT_TRUE(form.chkDisplayAllExpenses->isChecked());
    // The filter's fields count once "display all" is off, so the box is unticked before they are
    // filled.
    ClickIndicator(form.chkDisplayAllExpenses);
    form.dtFrom->setDate(QDate(2026, 3, 1));
    form.dtTo->setDate(QDate(2026, 3, 31));
    // With the first choice and 100 the filter keeps the larger amounts: of the four March
    // expenses, 750 and 389.90 stay, while 39.99 and 14.50 go. Rent on 1 March shows that the
    // first day of the range is included.
    form.cmbAmount->setCurrentIndex(0);
    form.floatAmount->setValue(100);
    form.btnOK->click();
  });
  main->btnExpenseFilter->click();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01/03/2026 | Rent | $750.00",
                                              "02/03/2026 | Car service, 60,000 km | $389.90"}));
  EXPECT_EQ(main->lblExpensesTotal->text(), "$1,139.90");
  // The chart leaves the filter aside and still adds up all eight expenses: February is 750 +
  // 112.35, shown as 862, and March is 750 + 389.90 + 39.99 + 14.50 = 1194.39. The total above it
  // follows the list, 750 + 389.90.
  EXPECT_EQ(Bars(), (std::vector<std::string>{"Jan 750", "Feb 862", "Mar 1194", "Apr 96", "May 0"}));
  shots.Shoot(*main, "expenses_page_filtered");
}

}  // namespace
