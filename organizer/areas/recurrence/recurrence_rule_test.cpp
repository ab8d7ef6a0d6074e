/*
 * Checks the repeat rule value on its own and against an in-memory table. The plain tests cover
 * the column list, the list texts, clamping, the proposal for a date and the way a rule follows a
 * moved item. The fixture tests build a table from RecurrenceColumnNames, append and post a row,
 * then read it back through the functions under test. The column types come from two small helpers
 * here, so a new number or date column must be added to them, or the table gives it a boolean
 * field.
 */
#include "organizer/areas/recurrence/recurrence_rule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "organizer/areas/recurrence/occurrence_dates.h"
#include "platform/db/field.h"
#include "platform/db/test_dataset.h"

namespace {

bool IsDateColumn(const std::string& name) {
  return name == "RepeatDurationFrom" || name == "RepeatDurationUntilDate";
}

// Lists the 13 columns holding numbers or list codes. With the two date columns that leaves 19 of
// the 34 as flags, which is what the fixture assumes for a name found in neither helper.
bool IsIntegerColumn(const std::string& name) {
  static const std::set<std::string> integers = {
      "RepeatTypeDailyEvery",      "RepeatTypeWeeklyEvery",      "RepeatTypeMonthlyDayValue",
      "RepeatTypeMonthlyDayEvery", "RepeatTypeMonthlyTheValue",  "RepeatTypeMonthlyTheDay",
      "RepeatTypeMonthlyTheEvery", "RepeatTypeYearlyEveryValue", "RepeatTypeYearlyEveryDay",
      "RepeatTypeYearlyTheValue",  "RepeatTypeYearlyTheDay",     "RepeatTypeYearlyTheMonth",
      "RepeatDurationEndAfterOccur"};
  return integers.count(name) > 0;
}

// A table with the user column, the rule columns and a note, as the master tables have.
class RecurrenceRowTest : public testing::Test {
 protected:
  // The field definitions must be complete before Open. The rule columns are placed between two
  // foreign ones, which lets a test see whether writing a rule disturbs its neighbours.
  void SetUp() override {
    table.defs.emplace_back("ResourceID", ftInteger, 0, false);
    for (const std::string& name : RecurrenceColumnNames())
      table.defs.emplace_back(name,
                              IsDateColumn(name)      ? ftDateTime
                              : IsIntegerColumn(name) ? ftInteger
                                                      : ftBoolean,
                              0, false);
    table.defs.emplace_back("Notes", ftString, 20, false);
    table.Open();
  }
  TTestDataSet table;
};

TEST(RecurrenceRuleTest, ThirtyFourColumnsRepeatingFirst) {
  const std::vector<std::string>& names = RecurrenceColumnNames();
  ASSERT_EQ(names.size(), 34u);
  EXPECT_EQ(names.front(), "Repeating");
  EXPECT_EQ(names.back(), "RepeatDurationUntilDate");
  // A set drops duplicates, so a size of 34 proves that no name is listed twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 34u);
  // Five columns come before the weekdays (Repeating, the daily pair, the weekly pair), so the
  // days take positions 5 to 11.
  EXPECT_EQ(names[5], "RepeatTypeWeeklyDay1");
  EXPECT_EQ(names[11], "RepeatTypeWeeklyDay7");
}

// Checks the ends of each list and the places where day groups give way to weekdays, as a shifted
// text would show there.
TEST(RecurrenceRuleTest, ListTextsInCodeOrder) {
  EXPECT_EQ(OrdinalNames()[ocFirst], "First");
  EXPECT_EQ(OrdinalNames()[ocLast], "Last");
  EXPECT_EQ(DayKindNames()[dkWeekDay], "Week day");
  EXPECT_EQ(DayKindNames()[dkWeekendDay], "Weekend day");
  EXPECT_EQ(DayKindNames()[dkSunday], "Sunday");
  EXPECT_EQ(DayKindNames()[dkSaturday], "Saturday");
  EXPECT_EQ(MonthNames()[mcJanuary], "January");
  EXPECT_EQ(MonthNames()[mcDecember], "December");
}

TEST(RecurrenceRuleTest, SanitizedClampsNumbersAndCodesAndKeepsTheRest) {
  // Every number and code is set below its lower bound: 0 or a negative number for the counts and
  // days, -1 for the codes, whose lists start at 0.
  TRecurrenceFields low;
  low.Repeating = low.RepeatTypeWeekly = true;
  low.RepeatTypeDailyEvery = low.RepeatTypeWeeklyEvery = 0;
  low.RepeatTypeMonthlyDayValue = low.RepeatTypeMonthlyDayEvery = -7;
  low.RepeatTypeMonthlyTheEvery = 0;
  low.RepeatTypeMonthlyTheValue = low.RepeatTypeYearlyTheValue = OrdinalCode(-1);
  low.RepeatTypeMonthlyTheDay = low.RepeatTypeYearlyTheDay = DayKindCode(-1);
  low.RepeatTypeYearlyEveryValue = low.RepeatTypeYearlyTheMonth = MonthCode(-1);
  low.RepeatTypeYearlyEveryDay = 0;
  low.RepeatDurationEndAfterOccur = -1;
  // A negative date with a fraction would show either a clamp or a cut to whole days; Sanitized
  // must do neither.
  low.RepeatDurationFrom = -5.5;
  const TRecurrenceFields up = low.Sanitized();
  EXPECT_EQ(up.RepeatTypeDailyEvery, 1);
  EXPECT_EQ(up.RepeatTypeWeeklyEvery, 1);
  EXPECT_EQ(up.RepeatTypeMonthlyDayValue, 1);
  EXPECT_EQ(up.RepeatTypeMonthlyDayEvery, 1);
  EXPECT_EQ(up.RepeatTypeMonthlyTheEvery, 1);
  EXPECT_EQ(up.RepeatTypeMonthlyTheValue, ocFirst);
  EXPECT_EQ(up.RepeatTypeYearlyTheDay, dkDay);
  EXPECT_EQ(up.RepeatTypeYearlyTheMonth, mcJanuary);
  EXPECT_EQ(up.RepeatTypeYearlyEveryDay, 1);
  EXPECT_EQ(up.RepeatDurationEndAfterOccur, 1);
  EXPECT_TRUE(up.Repeating && up.RepeatTypeWeekly);
  EXPECT_EQ(up.RepeatDurationFrom, -5.5);

  TRecurrenceFields high;
  // The numeric fields go just past their upper bounds, apart from day 40.
  high.RepeatTypeDailyEvery = 366;
  high.RepeatTypeWeeklyEvery = 53;
  high.RepeatTypeMonthlyDayValue = 40;
  high.RepeatTypeMonthlyDayEvery = high.RepeatTypeMonthlyTheEvery = 13;
  // Code 12 lies beyond each of the lists, whose last codes are 4, 9 and 11, so each result must
  // be the last entry of its own list.
  high.RepeatTypeMonthlyTheValue = OrdinalCode(12);
  high.RepeatTypeMonthlyTheDay = DayKindCode(12);
  high.RepeatTypeYearlyEveryValue = MonthCode(12);
  high.RepeatTypeYearlyEveryDay = 32;
  high.RepeatDurationEndAfterOccur = 10000;
  const TRecurrenceFields down = high.Sanitized();
  EXPECT_EQ(down.RepeatTypeDailyEvery, 365);
  EXPECT_EQ(down.RepeatTypeWeeklyEvery, 52);
  EXPECT_EQ(down.RepeatTypeMonthlyDayValue, 31);
  EXPECT_EQ(down.RepeatTypeMonthlyDayEvery, 12);
  EXPECT_EQ(down.RepeatTypeMonthlyTheEvery, 12);
  EXPECT_EQ(down.RepeatTypeMonthlyTheValue, ocLast);
  EXPECT_EQ(down.RepeatTypeMonthlyTheDay, dkSaturday);
  EXPECT_EQ(down.RepeatTypeYearlyEveryValue, mcDecember);
  EXPECT_EQ(down.RepeatTypeYearlyEveryDay, 31);
  EXPECT_EQ(down.RepeatDurationEndAfterOccur, 9999);

  // A default rule is already in range, so clamping must return it equal in every member.
  const TRecurrenceFields fresh;
  EXPECT_EQ(fresh.Sanitized(), fresh);
}

TEST(RecurrenceRuleTest, ProposalDescribesTheDateItself) {
  TRecurrenceFields rule;
  // The 0.75 is a time of 18:00. It must not reach the two date fields, which are expected on the
  // bare day below.
  ProposeRuleDates(rule, EncodeDate(2026, 12, 29) + 0.75);  // a Tuesday, the fifth of its kind
  EXPECT_EQ(rule.RepeatTypeMonthlyDayValue, 29);
  EXPECT_EQ(rule.RepeatTypeMonthlyTheValue, ocLast);
  EXPECT_EQ(rule.RepeatTypeMonthlyTheDay, dkTuesday);
  EXPECT_EQ(rule.RepeatTypeYearlyEveryValue, mcDecember);
  EXPECT_EQ(rule.RepeatTypeYearlyEveryDay, 29);
  EXPECT_EQ(rule.RepeatTypeYearlyTheValue, ocLast);
  EXPECT_EQ(rule.RepeatTypeYearlyTheDay, dkTuesday);
  EXPECT_EQ(rule.RepeatTypeYearlyTheMonth, mcDecember);
  EXPECT_EQ(rule.RepeatDurationFrom, EncodeDate(2026, 12, 29));
  EXPECT_EQ(rule.RepeatDurationUntilDate, EncodeDate(2026, 12, 29));
  // These are the edges of the week count: (1 - 1) / 7 = 0, (8 - 1) / 7 = 1 and (28 - 1) / 7 = 3.
  EXPECT_EQ(OrdinalOfDay(1), ocFirst);
  EXPECT_EQ(OrdinalOfDay(8), ocSecond);
  EXPECT_EQ(OrdinalOfDay(28), ocFourth);
}

// An item moved to another day takes its repeat along: what was proposed for its old day
// becomes what is proposed for the new one, and what the user chose apart from it stays.
TEST(RecurrenceRuleTest, MovedRuleFollowsTheItemsDayAndKeepsTheUsersChoices) {
  // The 18th is a Friday, proposed as "Third Friday"; the 1st is a Tuesday, "First Tuesday". Most
  // cases move backwards, so a first day that follows the item cannot be the result of taking the
  // later date.
  const TDateTime old_day = EncodeDate(2026, 12, 18), new_day = EncodeDate(2026, 12, 1);
  // A monthly rule ending after three, as the dialog proposes it for a day.
  const auto proposed = [](TDateTime day) {
    // The type and the end are set by hand because ProposeRuleDates fills only the dates, days and
    // ordinals. They must come through a move unchanged.
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeMonthly = true;
    rule.RepeatDurationNoEnd = false;
    rule.RepeatDurationEndAfter = true;
    rule.RepeatDurationEndAfterOccur = 3;
    ProposeRuleDates(rule, day);
    return rule;
  };
  // Takes the rule by value, so each case edits its own copy and the expected rule can be written
  // as a proposal plus the one difference.
  const auto with = [](TRecurrenceFields rule, auto change) {
    change(rule);
    return rule;
  };
  // Each row holds a rule, the two days and the whole expected rule, so a part that moves by
  // mistake fails as surely as one that stays behind. Fractions such as 0.6 and 0.9 are times of
  // day, which must not count: a move from the 18th to the 18th at 0.9 is no move.
  const struct {
    const char* what;
    TRecurrenceFields rule;
    TDateTime from, to;
    TRecurrenceFields expected;
  } cases[] = {
      {"the proposal follows whole", proposed(old_day), old_day + 0.6, new_day + 0.2,
       proposed(new_day)},
      {"the same day changes nothing", proposed(old_day), old_day, old_day + 0.9,
       proposed(old_day)},
      {"a chosen monthly day stays",
       with(proposed(old_day), [](auto& r) { r.RepeatTypeMonthlyDayValue = 5; }), old_day,
       new_day, with(proposed(new_day), [](auto& r) { r.RepeatTypeMonthlyDayValue = 5; })},
      {"a chosen until day stays",
       with(proposed(old_day), [](auto& r) { r.RepeatDurationUntilDate = EncodeDate(2027, 6, 30); }),
       old_day, new_day,
       with(proposed(new_day), [](auto& r) { r.RepeatDurationUntilDate = EncodeDate(2027, 6, 30); })},
      {"a chosen first day after the new day stays",
       with(proposed(old_day), [](auto& r) { r.RepeatDurationFrom = EncodeDate(2027, 1, 1); }),
       old_day, new_day,
       with(proposed(new_day), [](auto& r) { r.RepeatDurationFrom = EncodeDate(2027, 1, 1); })},
      {"a chosen first day before the new day becomes the new day",
       with(proposed(old_day), [](auto& r) { r.RepeatDurationFrom = EncodeDate(2026, 12, 10); }),
       old_day, EncodeDate(2026, 12, 20), proposed(EncodeDate(2026, 12, 20))},
      {"a monthly ordinal with a chosen day kind stays with it",
       with(proposed(old_day), [](auto& r) { r.RepeatTypeMonthlyTheDay = dkWeekDay; }), old_day,
       new_day, with(proposed(new_day), [&](auto& r) {
         // The ordinal stays "Third", (18 - 1) / 7 = 2, although it matched the old proposal: the
         // changed day kind breaks the pair, so neither half moves.
         r.RepeatTypeMonthlyTheValue = OrdinalOfDay(18);
         r.RepeatTypeMonthlyTheDay = dkWeekDay;
       })},
      {"a yearly month and day of the user's stay",
       with(proposed(old_day), [](auto& r) { r.RepeatTypeYearlyEveryValue = MonthCode(6); }),
       old_day, new_day, with(proposed(new_day), [](auto& r) {
         // Code 6 is July. Only the month was changed, yet day 18 is expected to stay too, since
         // month and day move together.
         r.RepeatTypeYearlyEveryValue = MonthCode(6);
         r.RepeatTypeYearlyEveryDay = 18;
       })},
      {"weekdays, intervals and the end stay",
       with(proposed(old_day), [](auto& r) {
         // Index 5 is Friday, the weekday of the old day. Weekday flags are not part of the
         // proposal, so it stays set after the move to a Tuesday.
         r.RepeatTypeWeeklyDay[5] = true;
         r.RepeatTypeMonthlyDayEvery = 2;
       }),
       old_day, new_day, with(proposed(new_day), [](auto& r) {
         r.RepeatTypeWeeklyDay[5] = true;
         r.RepeatTypeMonthlyDayEvery = 2;
       })},
  };
  for (const auto& c : cases) {
    // Adds the case's text to a failure message, as the comparison alone would not say which row
    // failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RuleMovedTo(c.rule, c.from, c.to), c.expected);
  }
}

// Each column lands in its own member: a row with a different value in every column.
TEST_F(RecurrenceRowTest, EachColumnFeedsItsMember) {
  table.Append();
  // The counter gives column n the number n, the date 45000 + n, or true when n is odd. The
  // expected values below are therefore the column positions, counted from 1.
  int next = 1;
  for (const std::string& name : RecurrenceColumnNames()) {
    TField& field = table.FieldByName(name);
    if (IsDateColumn(name)) field.SetAsDateTime(45000 + next);
    else if (IsIntegerColumn(name)) field.SetAsInteger(next);
    else field.SetAsBoolean(next % 2 == 1);
    ++next;
  }
  table.Post();
  const TRecurrenceFields rule = ReadRecurrenceFields(table);
  EXPECT_TRUE(rule.Repeating);                    // 1
  EXPECT_FALSE(rule.RepeatTypeDaily);             // 2
  EXPECT_EQ(rule.RepeatTypeDailyEvery, 3);
  EXPECT_FALSE(rule.RepeatTypeWeekly);            // 4
  EXPECT_EQ(rule.RepeatTypeWeeklyEvery, 5);
  // The weekdays are columns 6 to 12, so the odd positions 7, 9 and 11 are true: indexes 1, 3 and
  // 5.
  EXPECT_EQ(rule.RepeatTypeWeeklyDay,
            (std::array<bool, 7>{false, true, false, true, false, true, false}));  // 6..12
  EXPECT_TRUE(rule.RepeatTypeMonthly);            // 13
  EXPECT_FALSE(rule.RepeatTypeMonthlyDay);        // 14
  EXPECT_EQ(rule.RepeatTypeMonthlyDayValue, 15);
  EXPECT_EQ(rule.RepeatTypeMonthlyDayEvery, 16);
  EXPECT_TRUE(rule.RepeatTypeMonthlyThe);         // 17
  // Ordinal 18 is far outside the list. Getting it back shows that reading keeps the stored number
  // and leaves clamping to Sanitized.
  EXPECT_EQ(rule.RepeatTypeMonthlyTheValue, 18);
  EXPECT_EQ(rule.RepeatTypeMonthlyTheDay, 19);
  EXPECT_EQ(rule.RepeatTypeMonthlyTheEvery, 20);
  EXPECT_TRUE(rule.RepeatTypeYearly);             // 21
  EXPECT_FALSE(rule.RepeatTypeYearlyEvery);       // 22
  EXPECT_EQ(rule.RepeatTypeYearlyEveryValue, 23);
  EXPECT_EQ(rule.RepeatTypeYearlyEveryDay, 24);
  EXPECT_TRUE(rule.RepeatTypeYearlyThe);          // 25
  EXPECT_EQ(rule.RepeatTypeYearlyTheValue, 26);
  EXPECT_EQ(rule.RepeatTypeYearlyTheDay, 27);
  EXPECT_EQ(rule.RepeatTypeYearlyTheMonth, 28);
  // Column 29 of the list, hence 45000 + 29.
  EXPECT_EQ(rule.RepeatDurationFrom, 45029);
  EXPECT_FALSE(rule.RepeatDurationNoEnd);         // 30
  EXPECT_TRUE(rule.RepeatDurationEndAfter);       // 31
  EXPECT_EQ(rule.RepeatDurationEndAfterOccur, 32);
  EXPECT_TRUE(rule.RepeatDurationUntil);          // 33
  EXPECT_EQ(rule.RepeatDurationUntilDate, 45034);
}

TEST_F(RecurrenceRowTest, WrittenRuleReadsBackWithWholeDaysAndTouchesNothingElse) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeYearly = rule.RepeatTypeYearlyThe = true;
  rule.RepeatTypeYearlyEvery = false;
  // Fields of kinds that are not in use get values of their own too, since the daily interval and
  // monthly ordinal of a yearly rule must survive the round trip.
  rule.RepeatTypeDailyEvery = 17;
  rule.RepeatTypeWeeklyDay[0] = rule.RepeatTypeWeeklyDay[6] = true;
  rule.RepeatTypeMonthlyTheValue = ocFourth;
  rule.RepeatTypeYearlyTheDay = dkWeekendDay;
  rule.RepeatTypeYearlyTheMonth = mcDecember;
  // Both dates carry a time of day, which WriteRecurrenceFields must drop.
  rule.RepeatDurationFrom = 45291.75;
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationUntil = true;
  rule.RepeatDurationUntilDate = 46000.5;

  table.Append();
  // The two foreign columns are filled before the rule is written, so that a write spilling over
  // into them would be seen afterwards.
  table.FieldByName("ResourceID").SetAsInteger(7);
  table.FieldByName("Notes").SetAsString("kept");
  WriteRecurrenceFields(rule, table);
  table.Post();

  // The row should hold the same rule except for the cut dates: 45291.75 becomes 45291 and 46000.5
  // becomes 46000.
  TRecurrenceFields expected = rule;
  expected.RepeatDurationFrom = 45291;
  expected.RepeatDurationUntilDate = 46000;
  EXPECT_EQ(ReadRecurrenceFields(table), expected);
  EXPECT_EQ(table.FieldByName("ResourceID").AsInteger(), 7);
  EXPECT_EQ(table.FieldByName("Notes").AsString(), "kept");
  // The rule is written in full, so no column may be left Null, not even those of kinds the rule
  // does not use.
  for (const std::string& name : RecurrenceColumnNames())
    EXPECT_FALSE(table.FieldByName(name).IsNull()) << name;
}

TEST_F(RecurrenceRowTest, NullColumnsReadAsARuleWithoutDates) {
  table.Append();
  // Only the foreign column is set, which leaves the rule columns Null.
  table.FieldByName("ResourceID").SetAsInteger(7);
  table.Post();
  const TRecurrenceFields rule = ReadRecurrenceFields(table);
  EXPECT_FALSE(rule.Repeating);
  // The result is 0 and not the member's default of 1, because reading assigns each member from
  // its column and a Null integer reads as 0.
  EXPECT_EQ(rule.RepeatTypeDailyEvery, 0);
  EXPECT_EQ(rule.RepeatDurationFrom, 0);
  // The rule goes in exactly as read, interval 0 and day 0 included, and must yield an empty list
  // of dates.
  EXPECT_TRUE(ComputeOccurrenceDates(rule).empty());
}

}  // namespace
