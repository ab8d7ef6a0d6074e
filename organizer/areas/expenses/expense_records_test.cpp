// The expenses area's rows on a real organizer database: an expense written and read back,
// its lookups, deleting a single expense with its links and alarm, the filter row, and
// breaking a repeating expense with its refusals.
#include "organizer/areas/expenses/expense_records.h"

#include "organizer/areas/expenses/expense_break.h"
#include "organizer/areas/expenses/expenses_test_support.h"
#include "organizer/shell/core/alarm_records.h"

namespace {

using namespace expenses_test;

using ExpenseRecordsTest = ExpensesDatabaseTest;

// Runs the record routines and BreakRepeatingExpense on a database and checks the outcome mostly
// in the tables themselves, through MasterValue, IDs, Occurrences, Links and RowCount. The
// fixture's helpers add the expenses, categories and alarms that a test starts from. TMessages
// takes the place of the message boxes: it collects their texts and supplies the answer, so it has
// to exist before a break is called.
TEST_F(ExpenseRecordsTest, AnExpenseIsWrittenAndReadBackWithEveryField) {
  TExpenseValues values;
  values.Date = Day(2026, 3, 4) + EncodeTime(15, 0, 0, 0);  // the time goes
  values.Description = "Printer paper";
  values.Vendor = "Office World";
  values.Amount = 42.75;
  values.Reference = "INV-2231";
  values.Notes = "Two boxes";
  const int id = AppendExpense(values, false);
  EXPECT_EQ(MasterValue(id, "ResourceID").AsInteger(), kUser);

  TExpenseValues read;
  // The start values differ from the expected ones, so the checks below show that ReadExpense
  // really set them.
  bool repeating = true;
  int alarm = 0;
  ASSERT_TRUE(ReadExpense(id, read, repeating, alarm));
  EXPECT_EQ(read.Date, Day(2026, 3, 4));
  EXPECT_EQ(read.Description, "Printer paper");
  EXPECT_EQ(read.Vendor, "Office World");
  EXPECT_DOUBLE_EQ(read.Amount, 42.75);
  EXPECT_EQ(read.Reference, "INV-2231");
  EXPECT_EQ(read.Notes, "Two boxes");
  EXPECT_FALSE(repeating);
  EXPECT_EQ(alarm, -1);

  read.Amount = -10;  // a refund
  // The repeating flag comes from the argument and not from the values, so this call also turns
  // the single expense into a repeating one.
  EXPECT_TRUE(WriteExpense(id, read, true));
  EXPECT_DOUBLE_EQ(MasterValue(id, "Amount").AsDouble(), -10);
  EXPECT_TRUE(IsExpenseRepeating(id));
  EXPECT_FALSE(WriteExpense(id + 100, read, true));
  EXPECT_FALSE(ReadExpense(id + 100, read, repeating, alarm));
}

TEST_F(ExpenseRecordsTest, LookupsOfOccurrencesAnswerNoneForMissingIDs) {
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 15));
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 15), 3), 750, &rule);
  // The middle of three occurrences, so neither the first nor the latest: each lookup below has to
  // tell it apart from its neighbours.
  const int second = DetailOn(rent, Day(2026, 2, 15));
  EXPECT_EQ(ExpenseMasterIDOfDetail(second), rent);
  EXPECT_EQ(ExpenseMasterIDOfDetail(-1), -1);
  EXPECT_EQ(ExpenseMasterIDOfDetail(9999), -1);
  EXPECT_EQ(ExpenseDetailDate(second), Day(2026, 2, 15));
  EXPECT_EQ(ExpenseDetailDate(9999), 0);
  EXPECT_EQ(ExpenseDetailCount(rent), 3);
  EXPECT_EQ(ExpenseLatestDate(rent), Day(2026, 3, 15));
  EXPECT_EQ(ExpenseLatestDate(9999), 0);
  EXPECT_TRUE(IsFirstExpenseOccurrence(DetailOn(rent, Day(2026, 1, 15)), rent));
  EXPECT_FALSE(IsFirstExpenseOccurrence(second, rent));
  EXPECT_FALSE(IsExpenseRepeating(9999));
  // The old text must not survive a lookup that finds nothing.
  std::string text = "old";
  ExpenseDescription(rent, text);
  EXPECT_EQ(text, "Rent");
  ExpenseDescription(9999, text);
  EXPECT_EQ(text, "");
}

TEST_F(ExpenseRecordsTest, DeletingASingleExpenseTakesItsOccurrencesLinksAndAlarm) {
  const int work = AddCategory("Work");
  const int alarm = AddAlarm("Pay the invoice");
  const int invoice = AddExpense("Invoice", {Day(2026, 3, 2)}, 120, nullptr, kUser, "", alarm);
  Link(invoice, work);
  const int other = AddExpense("Lunch", {Day(2026, 3, 3)}, 12);
  // Both expenses share one category, so the links must be deleted by expense. Deleting by
  // category would take the link of Lunch as well.
  Link(other, work);
  DeleteSingleExpense(invoice);
  EXPECT_EQ(IDs(M().tblExpenseMaster), std::vector<int>{other});
  EXPECT_TRUE(Occurrences(invoice).empty());
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{other, work}}));
  EXPECT_EQ(RowCount(M().tblAlarms), 0);
}

TEST_F(ExpenseRecordsTest, AnotherUsersExpenseIsNotDeletedAsASingleOne) {
  const int foreign = AddExpense("Not mine", {Day(2026, 3, 2)}, 5, nullptr, kOtherUser);
  // For a row of another user the call has no effect and reports nothing; the master row simply
  // stays.
  DeleteSingleExpense(foreign);
  EXPECT_EQ(IDs(M().tblExpenseMaster), std::vector<int>{foreign});
}

TEST_F(ExpenseRecordsTest, TheFilterRowIsWrittenOncePerUserAndReadBack) {
  // Start values that the filter row never holds in this test, to show that a missing row leaves
  // the outputs alone.
  float amount = -1;
  TDateTime from = 1, to = 1;
  int type = -1;
  std::string categories = "untouched";
  EXPECT_FALSE(GetExpenseFilter(from, to, type, amount, categories));
  EXPECT_EQ(categories, "untouched");
  EXPECT_EQ(from, 1);

  SetFilter(true, Day(2026, 1, 1) + 0.5, Day(2026, 3, 31), atLessOrEqual, 99.99f, "2,3");
  // The second save must rewrite the row of the first. Kind, amount and categories differ, so a
  // leftover value would show.
  SetFilter(true, Day(2026, 1, 1), Day(2026, 3, 31), atEqual, 100.1f, "3");
  EXPECT_EQ(RowCount(M().tblExpenseFilter), 1);
  EXPECT_TRUE(GetExpenseFilter(from, to, type, amount, categories));
  EXPECT_EQ(from, Day(2026, 1, 1));
  EXPECT_EQ(to, Day(2026, 3, 31));
  EXPECT_EQ(type, atEqual);
  // 100.1 has no exact binary form. The comparison holds because the value is narrowed to float
  // again on reading; as a double it would differ from 100.1.
  EXPECT_EQ(amount, 100.1f);  // single precision both ways
  EXPECT_EQ(categories, "3");
  SetFilter(false, Day(2026, 1, 1), Day(2026, 3, 31), atEqual, 100.1f, "3");
  // The row exists this time, so false means that the filter is off.
  EXPECT_FALSE(GetExpenseFilter(from, to, type, amount, categories));
}

TEST_F(ExpenseRecordsTest, AMonthlySeriesBreaksAtTheChosenOccurrence) {
  const int category = AddCategory("Home");
  const int alarm = AddAlarm("Rent is due");
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 1), Day(2026, 6, 1));
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 1), 6), 750, &rule, kUser, "Landlord", alarm);
  Link(rent, category);

  TMessages messages;
  // The break falls before the fourth of six occurrences: January to March stay with the old
  // expense, April to June move to the copy.
  EXPECT_EQ(BreakRepeatingExpense(DetailOn(rent, Day(2026, 4, 1))), TBreakResult::Broken);
  EXPECT_EQ(messages.texts, (std::vector<std::string>{
                                "Break this repeating expense?\n\nThe newly created repeating "
                                "expense will begin on 01/04/2026",
                                "Repeating expense has been broken successfully"}));
  const std::vector<int> masters = IDs(M().tblExpenseMaster);
  ASSERT_EQ(masters.size(), 2u);
  const int copy = masters.back();
  EXPECT_EQ(Occurrences(rent), (std::vector<std::string>{"2026-01-01", "2026-02-01", "2026-03-01"}));
  EXPECT_EQ(Occurrences(copy), (std::vector<std::string>{"2026-04-01", "2026-05-01", "2026-06-01"}));
  // The old rule ends on the day before the copy begins, 31 March, and not on its last occurrence,
  // 1 March. The copy keeps the original end, 1 June.
  EXPECT_EQ(Rule(rent).RepeatDurationUntilDate, Day(2026, 3, 31));
  EXPECT_EQ(Rule(copy).RepeatDurationFrom, Day(2026, 4, 1));
  EXPECT_EQ(Rule(copy).RepeatDurationUntilDate, Day(2026, 6, 1));
  EXPECT_EQ(MasterValue(copy, "ExpenseDate").AsDateTime(), Day(2026, 4, 1));
  EXPECT_EQ(MasterValue(copy, "Vendor").AsString(), "Landlord");
  EXPECT_DOUBLE_EQ(MasterValue(copy, "Amount").AsDouble(), 750);
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{rent, category}, {copy, category}}));
  // Each half needs an alarm row of its own. If both pointed at the same one, deleting one expense
  // with its alarm would leave the other without.
  const int copy_alarm = MasterValue(copy, "AlarmID").AsInteger();
  EXPECT_NE(copy_alarm, -1);
  EXPECT_NE(copy_alarm, alarm);
  EXPECT_EQ(RowCount(M().tblAlarms), 2);
}

TEST_F(ExpenseRecordsTest, BreakRefusesASingleOccurrenceAndTheFirstAndChangesNothing) {
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 1));
  // This expense has a rule but one date, which is its first as well. The result SingleOccurrence
  // below therefore shows that the number of occurrences is checked before the position.
  const int one = AddExpense("Once", {Day(2026, 1, 1)}, 10, &rule);
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 1), 3), 750, &rule);
  TMessages messages;
  EXPECT_EQ(BreakRepeatingExpense(DetailOn(one, Day(2026, 1, 1))), TBreakResult::SingleOccurrence);
  EXPECT_EQ(BreakRepeatingExpense(DetailOn(rent, Day(2026, 1, 1))), TBreakResult::FirstOccurrence);
  // A missing occurrence is refused without a message, which is why the list below holds two texts
  // for three calls.
  EXPECT_EQ(BreakRepeatingExpense(9999), TBreakResult::NotFound);
  EXPECT_EQ(messages.texts,
            (std::vector<std::string>{
                "Cannot break this repeating expense\n\nThere is only one instance of this "
                "repeating expense, two or more instances are required for a break",
                "Cannot break this repeating expense\n\nThis is the first instance of the "
                "repeating expense"}));
  EXPECT_EQ(IDs(M().tblExpenseMaster), (std::vector<int>{one, rent}));
  EXPECT_EQ(Occurrences(rent).size(), 3u);
}

TEST_F(ExpenseRecordsTest, ACancelledBreakChangesNothing) {
  const TRecurrenceFields rule = MonthlyRule(Day(2026, 1, 1));
  const int rent = AddExpense("Rent", Months(Day(2026, 1, 1), 3), 750, &rule);
  // Cancel becomes the answer to the question, which is asked before anything is changed.
  TMessages messages(mrCancel);
  EXPECT_EQ(BreakRepeatingExpense(DetailOn(rent, Day(2026, 2, 1))), TBreakResult::Cancelled);
  EXPECT_EQ(IDs(M().tblExpenseMaster), std::vector<int>{rent});
  // The rule was made without an end date. A break on 1 February would have closed it on 31
  // January, so an open end shows that the rule was not touched.
  EXPECT_TRUE(Rule(rent).RepeatDurationNoEnd);
}

}  // namespace
