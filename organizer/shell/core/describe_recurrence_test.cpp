/*
 * Checks the recurrence text from end to end: each case stores a row in a test database, has it
 * described by its ID and compares the whole line. One table of cases runs against both the event
 * and the expense table, which share their repeat columns. Anniversaries are tested apart because
 * they take their dates from other columns and need no repeat flag. Expected dates go through the
 * same "c" format as the code under test, so the comparisons don't depend on one locale's date
 * form.
 */
#include "organizer/shell/core/describe_recurrence.h"

#include <gtest/gtest.h>

#include "organizer/shell/core/data_module_test_support.h"
#include "platform/core/format.h"

namespace {

using shell_test::AddRow;
using shell_test::Day;
using shell_test::TOrganizerDatabase;

using Columns = std::vector<std::pair<std::string, Variant>>;

// Adds a row made of the given columns plus the owner, then describes it by the ID that AddRow
// returns. A case lists only the columns it cares about, so the tests also rely on left-out flags
// reading as false.
std::string Describe(TQvoTable& table, const Columns& columns) {
  // The same user number that the tests open TOrganizerDatabase with.
  Columns row = {{"ResourceID", Variant(7)}};
  row.insert(row.end(), columns.begin(), columns.end());
  const int id = AddRow(table, row);
  // A starting value no rule can produce, so a call that failed to write text would show up as a
  // mismatch.
  std::string text = "unset";
  DescribeRecurrence(table, id, text);
  return text;
}

TEST(DescribeRecurrenceTest, RulesOfRepeatingItems) {
  TOrganizerDatabase db(7);
  const std::string from = FormatDateTime("c", EncodeDate(2026, 3, 2));
  const std::string until = FormatDateTime("c", EncodeDate(2026, 12, 31));
  const Variant yes(true);
  const Variant start = Day(2026, 3, 2);
  // The cases pin the index bases as well as the wording: weekly columns Day2 and Day6 give
  // "Monday Friday", while "TheDay" 4 is Monday and month 8 is September. Cases without an end
  // flag expect the empty end, and the last one expects dates after "None" because Repeating is
  // set without a type.
  struct Case {
    Columns columns;
    std::string expected;
  } cases[] = {
      {{{"Repeating", Variant(false)}, {"RepeatTypeDaily", yes}}, "None"},
      {{{"Repeating", yes}, {"RepeatTypeDaily", yes}, {"RepeatTypeDailyEvery", Variant(3)},
        {"RepeatDurationFrom", start}, {"RepeatDurationNoEnd", yes}},
       "Daily - every 3 days ( From: " + from + " To: No end date )"},
      {{{"Repeating", yes}, {"RepeatTypeWeekly", yes}, {"RepeatTypeWeeklyEvery", Variant(2)},
        {"RepeatTypeWeeklyDay2", yes}, {"RepeatTypeWeeklyDay6", yes},
        {"RepeatDurationFrom", start}, {"RepeatDurationEndAfter", yes},
        {"RepeatDurationEndAfterOccur", Variant(10)}},
       "Weekly - every 2 weeks on Monday Friday  ( From: " + from + " To: End after 10 occurrences )"},
      {{{"Repeating", yes}, {"RepeatTypeWeekly", yes}, {"RepeatTypeWeeklyEvery", Variant(1)},
        {"RepeatDurationFrom", start}},
       "Weekly - every 1 weeks on  ( From: " + from + " To:  )"},
      {{{"Repeating", yes}, {"RepeatTypeMonthly", yes}, {"RepeatTypeMonthlyDay", yes},
        {"RepeatTypeMonthlyDayValue", Variant(15)}, {"RepeatTypeMonthlyDayEvery", Variant(2)},
        {"RepeatDurationFrom", start}, {"RepeatDurationUntil", yes},
        {"RepeatDurationUntilDate", Day(2026, 12, 31)}},
       "Monthly - day 15 of every 2 months ( From: " + from + " To: " + until + " )"},
      {{{"Repeating", yes}, {"RepeatTypeMonthly", yes}, {"RepeatTypeMonthlyThe", yes},
        {"RepeatTypeMonthlyTheValue", Variant(4)}, {"RepeatTypeMonthlyTheDay", Variant(2)},
        {"RepeatTypeMonthlyTheEvery", Variant(1)}, {"RepeatDurationFrom", start}},
       "Monthly - the last weekend day of every 1 months ( From: " + from + " To:  )"},
      {{{"Repeating", yes}, {"RepeatTypeYearly", yes}, {"RepeatTypeYearlyEvery", yes},
        {"RepeatTypeYearlyEveryValue", Variant(11)}, {"RepeatTypeYearlyEveryDay", Variant(24)},
        {"RepeatDurationFrom", start}, {"RepeatDurationNoEnd", yes}},
       "Yearly - every December 24 ( From: " + from + " To: No end date )"},
      {{{"Repeating", yes}, {"RepeatTypeYearly", yes}, {"RepeatTypeYearlyThe", yes},
        {"RepeatTypeYearlyTheValue", Variant(0)}, {"RepeatTypeYearlyTheDay", Variant(4)},
        {"RepeatTypeYearlyTheMonth", Variant(8)}, {"RepeatDurationFrom", start}},
       "Yearly - the first Monday of September ( From: " + from + " To:  )"},
      // Stored indexes outside the word lists give no word rather than a crash.
      {{{"Repeating", yes}, {"RepeatTypeYearly", yes}, {"RepeatTypeYearlyThe", yes},
        {"RepeatTypeYearlyTheValue", Variant(9)}, {"RepeatTypeYearlyTheDay", Variant(-1)},
        {"RepeatTypeYearlyTheMonth", Variant(12)}, {"RepeatDurationFrom", start}},
       "Yearly - the   of  ( From: " + from + " To:  )"},
      {{{"Repeating", yes}, {"RepeatDurationFrom", start}}, "None ( From: " + from + " To:  )"},
  };
  // Rows of earlier cases stay in the table; each case is still read alone because Describe looks
  // up the ID of the row it has just added.
  for (TQvoTable* table : {&db.module.tblEventMaster, &db.module.tblExpenseMaster})
    for (const Case& c : cases) EXPECT_EQ(c.expected, Describe(*table, c.columns));
}

// The anniversary rows set neither Repeating nor a type flag, so "Yearly" can only come from the
// choice made by table name.
TEST(DescribeRecurrenceTest, AnniversariesRepeatYearlyAndMissingRowsAreNone) {
  TOrganizerDatabase db(7);
  const Variant yes(true);
  const std::string from = FormatDateTime("c", EncodeDate(1990, 3, 6));
  EXPECT_EQ("Yearly ( From: " + from + " To: No end date )",
            Describe(db.module.tblAnniversaryMaster,
                     {{"StartDate", Day(1990, 3, 6)}, {"DurationNoEnd", yes}}));
  EXPECT_EQ("Yearly ( From: " + from + " To: End after 5 occurrences )",
            Describe(db.module.tblAnniversaryMaster,
                     {{"StartDate", Day(1990, 3, 6)}, {"DurationEndAfter", yes},
                      {"DurationEndAfterCount", Variant(5)}}));
  std::string text;
  // This test adds no planner row, so the lookup of 99 fails and the "None" set before the search
  // must remain.
  DescribeRecurrence(db.module.tblPlannerMaster, 99, text);
  EXPECT_EQ("None", text);
}

}  // namespace
