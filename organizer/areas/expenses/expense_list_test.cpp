// The values of the expenses page: the query bounds of the filter, the rows and total the
// filter lets through (dates, amount bound and categories), and the chart's five months.
#include "organizer/areas/expenses/expense_list.h"

#include <set>

#include "organizer/areas/expenses/expenses_test_support.h"
#include "platform/core/format.h"

namespace {

using namespace expenses_test;

// Checks the values behind the expenses page at two levels. The first tests pass plain values to
// functions: a filter to its query bounds, a day to a five-month chart, sums to an axis, an amount
// to its text. The ExpenseListTest fixture then stores expenses in a database, writes the filter
// row with SetFilter and reads the result back with LoadExpenseRows or LoadExpenseChart. A filter
// counts from the next load on, so each test sets it before loading.
TEST(ExpenseQueryBoundsTest, TheAmountKindSetsOneOrBothBounds) {
  TExpenseFilterValues filter;
  // The 0.75 is 18:00 on the first day. The bound must come back as the whole day, or an expense
  // dated 1 February at midnight would fall below it.
  filter.FromDate = Day(2026, 2, 1) + 0.75;
  filter.ToDate = Day(2026, 2, 28);
  filter.Amount = 100;
  // A one-sided kind leaves its other bound at the constant for that side; atEqual closes the
  // range to 100 to 100.
  const struct {
    int type;
    double low, high;
  } cases[] = {{atGreaterOrEqual, 100, kExpenseAmountHigh},
               {atLessOrEqual, kExpenseAmountLow, 100},
               {atEqual, 100, 100}};
  for (const auto& c : cases) {
    filter.AmountType = c.type;
    const TExpenseQueryBounds bounds = ExpenseQueryBounds(true, filter);
    EXPECT_EQ(bounds.AmountLow, c.low) << c.type;
    EXPECT_EQ(bounds.AmountHigh, c.high) << c.type;
    EXPECT_EQ(bounds.FromDate, Day(2026, 2, 1));
    EXPECT_EQ(bounds.ToDate, Day(2026, 2, 28));
  }
  // Off: every expense from 1900 to 2100, whatever the row holds.
  const TExpenseQueryBounds all = ExpenseQueryBounds(false, filter);
  // filter still carries the last case, atEqual 100 in February, so the first argument alone opens
  // the range.
  EXPECT_EQ(all.FromDate, Day(1900, 1, 1));
  EXPECT_EQ(all.ToDate, Day(2100, 12, 31));
  EXPECT_EQ(all.AmountLow, -1000000000.0);
  EXPECT_EQ(all.AmountHigh, 1000000000.0);
}

TEST(ExpenseChartMonthsTest, FiveMonthsAroundTodayAcrossTheYearsEnd) {
  // The window runs from two months before today's month to two months after it. A January day
  // makes it cross into the previous year, and the 0.4 adds a time of day that must not matter.
  const TExpenseChart chart = ExpenseChartMonths(Day(2026, 1, 20) + 0.4);
  EXPECT_EQ(chart.Start, Day(2025, 11, 1));
  EXPECT_EQ(chart.End, Day(2026, 3, 31));
  EXPECT_EQ(chart.Labels, (std::array<std::string, 5>{"Nov", "Dec", "Jan", "Feb", "Mar"}));
  EXPECT_EQ(chart.AxisTitle, "01/11/2025 - 31/03/2026");
  EXPECT_EQ(chart.Sums, (std::array<float, 5>{}));
}

TEST(ExpenseChartMonthsTest, AmountsGoToTheirMonthAndOutsideDaysAreLeftOut) {
  // Today is a 31st, yet the window must be January to May although February and April have no
  // such day.
  TExpenseChart chart = ExpenseChartMonths(Day(2026, 3, 31));
  AddToExpenseChart(chart, Day(2026, 1, 1), 10);
  // The time on a month's last day must not push the amount into February: 10 + 5.5 gives 15.5 in
  // the first slot.
  AddToExpenseChart(chart, Day(2026, 1, 31) + 0.9, 5.5);
  AddToExpenseChart(chart, Day(2026, 5, 31), 7);
  AddToExpenseChart(chart, Day(2026, 4, 2), -2);
  // One day before the window and one day after it. Counted from January these are months -1 and
  // 5, for which the five sums have no slot.
  AddToExpenseChart(chart, Day(2025, 12, 31), 1000);
  AddToExpenseChart(chart, Day(2026, 6, 1), 1000);
  EXPECT_EQ(chart.Sums, (std::array<float, 5>{15.5f, 0, 0, -2, 7}));
}

TEST(ExpenseChartAxisTest, RoundDistinctTicksOnAnAxisThatFitsTheSums) {
  // The decimals follow the step: 0.1 needs one digit, 0.01 two, 1 and above none. For {-2, 7} a
  // step of 2 gives -2, 0, 2, 4, 6, 8, as 8 is the first tick that reaches 7.
  const struct {
    std::array<float, 5> sums;
    double low, high, step;
    int decimals;
  } cases[] = {
      {{0, 0, 0, 0, 0}, 0, 10, 2, 0},  // no data: 0, 2 ... 10, not 1, 1, 1, 0, 0, 0
      {{0, 310.25, 1909.90f, 120, 0}, 0, 2000, 500, 0},  // not up to 4,000
      {{12.5f, 30, 0, 7, 0}, 0, 30, 10, 0},  // a sum on a tick ends the axis there
      {{0.4f, 0.1f, 0, 0, 0.25f}, 0, 0.4, 0.1, 1},
      {{0.01f, 0, 0, 0, 0}, 0, 0.01, 0.01, 2},
      {{-2, 7, 0, 0, 0}, -2, 8, 2, 0},  // refunds go below 0
      {{-350, -20, 0, 0, 0}, -400, 0, 100, 0},
      {{999999999.0f, 0, 0, 0, 0}, 0, 1e9, 2e8, 0},
      {{45.99f, 1, 0, 0, 0}, 0, 50, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sums));
    const TExpenseAxis axis = ExpenseChartAxis(c.sums);
    EXPECT_NEAR(axis.Low, c.low, 1e-9);
    EXPECT_NEAR(axis.High, c.high, 1e-9);
    EXPECT_NEAR(axis.Step, c.step, 1e-12);
    EXPECT_EQ(axis.Decimals, c.decimals);
    // Ticks counts both ends, so there is one step fewer: 0 to 2,000 by 500 is five ticks.
    EXPECT_NEAR(axis.Low + (axis.Ticks - 1) * axis.Step, axis.High, 1e-6);
    // The labels as the chart prints them: each one different.
    std::set<std::string> labels;
    // The set drops repeated texts. With no decimals the axis 0 to 0.4 would print "0" five times
    // and leave one entry instead of five.
    for (int k = 0; k < axis.Ticks; ++k)
      labels.insert(Format("%.*f", axis.Decimals, axis.Low + k * axis.Step));
    EXPECT_EQ(int(labels.size()), axis.Ticks);
    EXPECT_GE(axis.Ticks, 2);
    EXPECT_LE(axis.Ticks, 7);
    // Every sum and 0 on the axis, with less than a step to spare at either end.
    const float highest = *std::max_element(c.sums.begin(), c.sums.end());
    const float lowest = *std::min_element(c.sums.begin(), c.sums.end());
    EXPECT_LE(axis.Low, std::min(0.0f, lowest) + 1e-6);
    // The slack allows for single precision: 0.4f lies slightly above 0.4, so an axis ending at
    // 0.4 would fail an exact comparison.
    EXPECT_GE(axis.High, std::max(0.0f, highest) - 1e-6);
    // Without a positive sum the top need not be near one: five zeros give an axis to 10, and 10 -
    // 2 is not below 0.
    if (highest > 0) EXPECT_LT(axis.High - axis.Step, highest);
    if (lowest < 0) EXPECT_GT(axis.Low + axis.Step, lowest);
  }
}

TEST(MoneyTextTest, AmountsInTheCurrencyFormat) {
  EXPECT_EQ(MoneyText(1250), "$1,250.00");
  EXPECT_EQ(MoneyText(0.5), "$0.50");
  EXPECT_EQ(MoneyText(-12.3), "($12.30)");  // negative amounts in brackets
}

// The rows sit on the edges of the filters: Groceries is exactly 100, Shoes one cent more, and Old
// bill lies outside February 2026. "Not mine" has the day and amount of Groceries, so a query that
// forgets the user shows an extra row.
class ExpenseListTest : public ExpensesDatabaseTest {
 protected:
  ExpenseListTest() {
    AddExpense("Coffee", {Day(2026, 2, 3)}, 4.5);
    AddExpense("Groceries", {Day(2026, 2, 10)}, 100);
    AddExpense("Shoes", {Day(2026, 2, 20)}, 100.01);
    AddExpense("Old bill", {Day(2025, 6, 1)}, 250);
    AddExpense("Not mine", {Day(2026, 2, 10)}, 100, nullptr, kOtherUser);
  }
  static std::vector<std::string> Texts(const TExpenseListRows& list) {
    std::vector<std::string> texts;
    for (const TExpenseRow& row : list.Rows) texts.push_back(DayText(row.Date) + " " + row.Description);
    return texts;
  }
};

TEST_F(ExpenseListTest, TheAmountKindsOfTheFilterChooseTheRowsAndTheTotal) {
  const struct {
    int type;
    std::vector<std::string> rows;
    float total;
  } cases[] = {
      {atGreaterOrEqual, {"2026-02-10 Groceries", "2026-02-20 Shoes"}, 200.01f},
      {atLessOrEqual, {"2026-02-03 Coffee", "2026-02-10 Groceries"}, 104.5f},
      {atEqual, {"2026-02-10 Groceries"}, 100},
  };
  for (const auto& c : cases) {
    SetFilter(true, Day(2026, 2, 1), Day(2026, 2, 28), c.type, 100);
    const TExpenseListRows list = LoadExpenseRows();
    EXPECT_EQ(Texts(list), c.rows) << c.type;
    EXPECT_FLOAT_EQ(list.Total, c.total) << c.type;
  }
}

TEST_F(ExpenseListTest, BothFilterDaysAreInclusive) {
  // An amount of at least -5 lets the fixture's rows through, so the days alone decide. They are
  // the dates of Groceries and Shoes themselves.
  SetFilter(true, Day(2026, 2, 10), Day(2026, 2, 20), atGreaterOrEqual, -5);
  EXPECT_EQ(Texts(LoadExpenseRows()),
            (std::vector<std::string>{"2026-02-10 Groceries", "2026-02-20 Shoes"}));
}

TEST_F(ExpenseListTest, DisplayAllListsEveryExpenseOfTheUserWhateverTheRowHolds) {
  SetFilter(false, Day(2026, 2, 10), Day(2026, 2, 10), atEqual, 1);
  const TExpenseListRows list = LoadExpenseRows();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"2025-06-01 Old bill", "2026-02-03 Coffee",
                                                   "2026-02-10 Groceries", "2026-02-20 Shoes"}));
  EXPECT_FLOAT_EQ(list.Total, 454.51f);
  ASSERT_EQ(list.Rows.size(), 4u);
  // The ID of a list row is that of the occurrence; the expense behind it is MasterID.
  EXPECT_EQ(ExpenseMasterIDOfDetail(list.Rows[1].ID), list.Rows[1].MasterID);
}

TEST_F(ExpenseListTest, CategoriesOfAFilterThatIsOnKeepOnlyTheirExpenses) {
  const int food = AddCategory("Food");
  const int home = AddCategory("Home");
  const int lunch = AddExpense("Lunch", {Day(2026, 2, 11)}, 15);
  const int rent = AddExpense("Rent", {Day(2026, 2, 1)}, 750);
  Link(lunch, food);
  Link(rent, home);
  // The amount bound of 0 excludes nothing here. The fixture's four expenses have no category link
  // and drop out for that reason.
  SetFilter(true, Day(2026, 2, 1), Day(2026, 2, 28), atGreaterOrEqual, 0, std::to_string(food));
  EXPECT_EQ(Texts(LoadExpenseRows()), std::vector<std::string>{"2026-02-11 Lunch"});
  // One matching category is enough: neither expense is linked to both.
  SetFilter(true, Day(2026, 2, 1), Day(2026, 2, 28), atGreaterOrEqual, 0,
            std::to_string(food) + "," + std::to_string(home));
  const TExpenseListRows both = LoadExpenseRows();
  EXPECT_EQ(Texts(both), (std::vector<std::string>{"2026-02-01 Rent", "2026-02-11 Lunch"}));
  EXPECT_FLOAT_EQ(both.Total, 765);
  // The categories count only while the filter is on.
  SetFilter(false, Day(2026, 2, 1), Day(2026, 2, 28), atGreaterOrEqual, 0, std::to_string(food));
  EXPECT_EQ(LoadExpenseRows().Rows.size(), 6u);
}

TEST_F(ExpenseListTest, TheChartSumsTheUsersMonthsAndIgnoresTheFilter) {
  // January to June. The chart for 4 March ends in May, so the sixth 750 must not show up.
  AddExpense("Rent", Months(Day(2026, 1, 1), 6), 750);  // one master, six occurrences
  SetFilter(true, Day(2026, 2, 3), Day(2026, 2, 3), atEqual, 4.5);
  const TExpenseChart chart = LoadExpenseChart(Day(2026, 3, 4));
  EXPECT_EQ(chart.Labels, (std::array<std::string, 5>{"Jan", "Feb", "Mar", "Apr", "May"}));
  const float expected[] = {750, 750 + 4.5f + 100 + 100.01f, 750, 750, 750};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(chart.Sums[i], expected[i]) << i;
}

}  // namespace
