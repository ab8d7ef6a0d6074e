/*
 * Checks the occurrence computation in two ways: tables that set rules beside their literal dates,
 * and random rules compared with a model that tests one day after another. Small builder functions
 * turn a few arguments into a rule, and From, EndAfter and Until wrap them to add the start and
 * the end. Results and expectations both pass through Texts, so a failure prints dates with
 * weekdays instead of day numbers. RandomRule and DayByDayModel belong together: the model clamps
 * nothing, so the generator has to keep its numbers and codes inside their ranges.
 */
#include "organizer/areas/recurrence/occurrence_dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace {

// Gives a whole day number, so tests can add and compare days as integers: Day(1899, 12, 30) is 0
// and Day(1900, 1, 1) is 2.
int32_t Day(int year, int month, int day) {
  return static_cast<int32_t>(EncodeDate(year, month, day));
}

// The weekday is part of the text because many rules depend on it; a date that is off by one is
// then easy to recognise in a failure message.
std::string Text(int32_t day) { return FormatDateTime("yyyy-mm-dd ddd", day); }

std::vector<std::string> Texts(const std::vector<int32_t>& days) {
  std::vector<std::string> texts;
  for (int32_t day : days) texts.push_back(Text(day));
  return texts;
}

// Rules as the dialog writes them: one type, one form, one end.
TRecurrenceFields Daily(int every) {
  // Only the type and its interval are set; the start and end come from From, EndAfter or Until.
  // The interval is stored unchecked, so the hostile cases can pass 0 or 100000.
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeDaily = true;
  rule.RepeatTypeDailyEvery = every;
  return rule;
}

// Weekdays are numbered from 1 but stored from index 0: {2, 4} sets elements 1 and 3, Monday and
// Wednesday. A number outside 1 to 7 would write outside the array. An empty list is allowed and
// gives a weekly rule without weekdays.
TRecurrenceFields Weekly(int every, std::initializer_list<int> weekdays) {  // 1 Sunday
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeWeekly = true;
  rule.RepeatTypeWeeklyEvery = every;
  for (int weekday : weekdays) rule.RepeatTypeWeeklyDay[weekday - 1] = true;
  return rule;
}

// Sets no form flag, so it depends on the defaults of TRecurrenceFields selecting the day form.
TRecurrenceFields MonthlyDay(int day, int every) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeMonthly = true;
  rule.RepeatTypeMonthlyDayValue = day;
  rule.RepeatTypeMonthlyDayEvery = every;
  return rule;
}

// The day form flag has to be cleared as well as the ordinal flag set, because the day form wins
// when both are set.
TRecurrenceFields MonthlyThe(OrdinalCode ordinal, DayKindCode kind, int every) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeMonthly = rule.RepeatTypeMonthlyThe = true;
  rule.RepeatTypeMonthlyDay = false;
  rule.RepeatTypeMonthlyTheValue = ordinal;
  rule.RepeatTypeMonthlyTheDay = kind;
  rule.RepeatTypeMonthlyTheEvery = every;
  return rule;
}

// The month is passed as 1 to 12 and stored as a code from 0, so June (6) becomes 5. Nothing is
// range checked: the hostile cases pass 13 to get code 12. Like MonthlyDay, it leaves the choice
// of the day form to the defaults.
TRecurrenceFields YearlyEvery(int month, int day) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeYearly = true;
  rule.RepeatTypeYearlyEveryValue = static_cast<MonthCode>(month - 1);
  rule.RepeatTypeYearlyEveryDay = day;
  return rule;
}

// As in MonthlyThe, the competing form has to be switched off. Month 0 becomes code -1, which one
// of the hostile cases uses.
TRecurrenceFields YearlyThe(OrdinalCode ordinal, DayKindCode kind, int month) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeYearly = rule.RepeatTypeYearlyThe = true;
  rule.RepeatTypeYearlyEvery = false;
  rule.RepeatTypeYearlyTheValue = ordinal;
  rule.RepeatTypeYearlyTheDay = kind;
  rule.RepeatTypeYearlyTheMonth = static_cast<MonthCode>(month - 1);
  return rule;
}

// The day is a TDateTime and not an int32_t so that NaN, infinity and values far outside the
// calendar can be passed. The rule comes in by value, so the caller's rule stays as it was.
TRecurrenceFields From(TRecurrenceFields rule, TDateTime first_day) {
  rule.RepeatDurationFrom = first_day;
  return rule;
}

// "No end" is looked at before "end after", so leaving its flag set would make the count
// meaningless.
TRecurrenceFields EndAfter(TRecurrenceFields rule, int32_t first_day, int count) {
  rule = From(rule, first_day);
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationEndAfter = true;
  rule.RepeatDurationEndAfterOccur = count;
  return rule;
}

// Clears "no end" for the same reason as EndAfter. It does not clear "end after", so it should be
// given a rule on which that flag is not set; otherwise the count decides and the until day is
// ignored.
TRecurrenceFields Until(TRecurrenceFields rule, TDateTime first_day, TDateTime last_day) {
  rule = From(rule, first_day);
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationUntil = true;
  rule.RepeatDurationUntilDate = last_day;
  return rule;
}

// One row of the table: the name appears in the failure trace, and dates is the complete expected
// list in order, not just a part of it.
struct RuleCase {
  const char* name;
  TRecurrenceFields rule;
  std::vector<int32_t> dates;
};

TEST(OccurrenceDatesTest, RulesGiveTheirDates) {
  // Blocks count from the first day. For every 2 weeks on Monday and Wednesday from Wednesday 3
  // January 2024, block 0 is 3 to 9 January and gives the 3rd and the 8th, block 1 (10 to 16) is
  // skipped, and block 2 (17 to 23) gives the 17th and the 22nd. With blocks starting on Sunday,
  // the 8th would be missing.
  const RuleCase cases[] = {
      {"daily every 3 across 29 February", EndAfter(Daily(3), Day(2024, 2, 27), 3),
       {Day(2024, 2, 27), Day(2024, 3, 1), Day(2024, 3, 4)}},
      {"weekly every 2 on Monday and Wednesday from a Wednesday",
       EndAfter(Weekly(2, {2, 4}), Day(2024, 1, 3), 4),
       {Day(2024, 1, 3), Day(2024, 1, 8), Day(2024, 1, 17), Day(2024, 1, 22)}},
      {"monthly day 29 every 12 from 29 February",
       EndAfter(MonthlyDay(29, 12), Day(2024, 2, 29), 3),
       {Day(2024, 2, 29), Day(2025, 2, 28), Day(2026, 2, 28)}},
      {"monthly day 15 every 5 from after the 15th, across the year",
       EndAfter(MonthlyDay(15, 5), Day(2024, 11, 20), 3),
       {Day(2025, 4, 15), Day(2025, 9, 15), Day(2026, 2, 15)}},
      {"monthly the last day", EndAfter(MonthlyThe(ocLast, dkDay, 1), Day(2024, 1, 15), 3),
       {Day(2024, 1, 31), Day(2024, 2, 29), Day(2024, 3, 31)}},
      {"monthly the last weekend day",
       EndAfter(MonthlyThe(ocLast, dkWeekendDay, 1), Day(2024, 9, 1), 1), {Day(2024, 9, 29)}},
      {"monthly the third week day", EndAfter(MonthlyThe(ocThird, dkWeekDay, 1), Day(2024, 6, 1), 1),
       {Day(2024, 6, 5)}},
      {"yearly every 29 February", EndAfter(YearlyEvery(2, 29), Day(2023, 3, 1), 2),
       {Day(2024, 2, 29), Day(2025, 2, 28)}},
      {"yearly the first Monday of September after this year's",
       EndAfter(YearlyThe(ocFirst, dkMonday, 9), Day(2024, 9, 3), 1), {Day(2025, 9, 1)}},
      {"daily until the day before From", Until(Daily(1), Day(2024, 5, 10), Day(2024, 5, 9)), {}},
      {"daily until From itself", Until(Daily(1), Day(2024, 5, 10), Day(2024, 5, 10)),
       {Day(2024, 5, 10)}},
      {"until before the first matching day",
       Until(MonthlyDay(15, 1), Day(2024, 1, 20), Day(2024, 2, 10)), {}},
      {"until is inclusive", Until(Weekly(1, {6}), Day(2024, 3, 1), Day(2024, 3, 15)),
       {Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15)}},
      {"end after 1 gives the first matching day on or after From",
       EndAfter(Weekly(3, {2}), Day(2024, 1, 3), 1), {Day(2024, 1, 8)}},
      {"monthly day 31 in short months", EndAfter(MonthlyDay(31, 1), Day(2023, 1, 31), 5),
       {Day(2023, 1, 31), Day(2023, 2, 28), Day(2023, 3, 31), Day(2023, 4, 30),
        Day(2023, 5, 31)}},
      {"monthly day 5 every 12 from after the 5th of December",
       EndAfter(MonthlyDay(5, 12), Day(2024, 12, 10), 2), {Day(2025, 12, 5), Day(2026, 12, 5)}},
      {"monthly day 15 every 2 from the 20th", EndAfter(MonthlyDay(15, 2), Day(2024, 1, 20), 2),
       {Day(2024, 3, 15), Day(2024, 5, 15)}},
      {"yearly every 10 June from March", EndAfter(YearlyEvery(6, 10), Day(2024, 3, 1), 2),
       {Day(2024, 6, 10), Day(2025, 6, 10)}},
      {"yearly every 10 June from after it", EndAfter(YearlyEvery(6, 10), Day(2024, 6, 15), 1),
       {Day(2025, 6, 10)}},
      {"yearly every 30 February", EndAfter(YearlyEvery(2, 30), Day(2023, 1, 1), 3),
       {Day(2023, 2, 28), Day(2024, 2, 29), Day(2025, 2, 28)}},
      {"yearly the last Friday of December",
       Until(YearlyThe(ocLast, dkFriday, 12), Day(2023, 12, 30), Day(2026, 1, 1)),
       {Day(2024, 12, 27), Day(2025, 12, 26)}},
      {"weekly on every weekday of the first block only with every 52",
       Until(Weekly(52, {1, 2, 3, 4, 5, 6, 7}), Day(2024, 1, 1), Day(2024, 12, 31)),
       {Day(2024, 1, 1), Day(2024, 1, 2), Day(2024, 1, 3), Day(2024, 1, 4), Day(2024, 1, 5),
        Day(2024, 1, 6), Day(2024, 1, 7), Day(2024, 12, 30), Day(2024, 12, 31)}},
      {"no repetition", From(TRecurrenceFields(), Day(2024, 1, 1)), {}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace above
    // names the row that failed.
    EXPECT_EQ(Texts(ComputeOccurrenceDates(c.rule)), Texts(c.dates));
  }
}

TEST(OccurrenceDatesTest, NoEndDateMeansTenYearsInclusive) {
  const std::vector<int32_t> daily = ComputeOccurrenceDates(From(Daily(1), Day(2024, 3, 1)));
  // Ten years of 365 days are 3650, the leap days of 2028 and 2032 make 3652, and counting both
  // ends gives 3653. The leap day of 2024 lies before the start.
  ASSERT_EQ(daily.size(), 3653u);
  EXPECT_EQ(Text(daily.front()), Text(Day(2024, 3, 1)));
  EXPECT_EQ(Text(daily.back()), Text(Day(2034, 3, 1)));

  // 2034 has no 29 February, so the last day is the 28th and not 1 March.
  const std::vector<int32_t> leap = ComputeOccurrenceDates(From(Daily(1), Day(2024, 2, 29)));
  EXPECT_EQ(Text(leap.back()), Text(Day(2034, 2, 28)));
  EXPECT_EQ(Text(TenYearsAfter(Day(2024, 2, 29))), Text(Day(2034, 2, 28)));
  EXPECT_EQ(Text(TenYearsAfter(Day(2020, 2, 29))), Text(Day(2030, 2, 28)));
  // The reverse case: 2036 is a leap year, but a start on 28 February stays on the 28th and is not
  // moved to the end of the month.
  EXPECT_EQ(Text(TenYearsAfter(Day(2026, 2, 28))), Text(Day(2036, 2, 28)));

  const std::vector<int32_t> yearly =
      ComputeOccurrenceDates(From(YearlyEvery(6, 10), Day(2024, 6, 10)));
  // Both 10 June 2024 and 10 June 2034 count, so ten years hold eleven dates.
  ASSERT_EQ(yearly.size(), 11u);
  EXPECT_EQ(Text(yearly.back()), Text(Day(2034, 6, 10)));
}

TEST(OccurrenceDatesTest, NamedDaysOfAMonth) {
  struct Named {
    int year, month;
    OrdinalCode ordinal;
    DayKindCode kind;
    int day;
  };
  // Week days and weekend days are counted singly, not by weeks. October 2024 starts on a Tuesday,
  // so its fourth week day is Friday the 4th. September 2024 starts on a Sunday, so its weekend
  // days run 1, 7, 8 and the second is the 7th.
  const Named cases[] = {
      {2024, 1, ocLast, dkFriday, 26},       // ends on Wednesday the 31st
      {2024, 10, ocFourth, dkWeekDay, 4},    // starts on a Tuesday
      {2024, 2, ocSecond, dkWeekDay, 2},     // starts on a Thursday
      {2024, 9, ocFirst, dkWeekendDay, 1},   // starts on a Sunday
      {2024, 9, ocSecond, dkWeekendDay, 7},
      {2024, 9, ocLast, dkWeekendDay, 29},   // ends on a Monday
      {2024, 2, ocLast, dkDay, 29},
      {2023, 2, ocLast, dkDay, 28},
      {2024, 5, ocFourth, dkDay, 4},
      {2024, 6, ocFirst, dkWeekDay, 3},      // starts on a Saturday
      {2024, 6, ocLast, dkWeekDay, 28},      // ends on a Sunday
      {2024, 6, ocFourth, dkSaturday, 22},
      {2024, 6, ocLast, dkSunday, 30},
      {2024, 3, ocLast, dkSunday, 31},
      {2024, 3, ocFirst, dkFriday, 1},
      {2024, 12, ocFourth, dkTuesday, 24},
  };
  for (const Named& c : cases) {
    // The codes index the name lists directly, so the rows must hold codes inside those lists;
    // NamedDayOfMonth requires the same.
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + " " +
                 OrdinalNames()[c.ordinal] + " " + DayKindNames()[c.kind]);
    EXPECT_EQ(NamedDayOfMonth(c.year, c.month, c.ordinal, c.kind), c.day);
  }
}

TEST(OccurrenceDatesTest, TheFirstSetDurationFlagDecides) {
  TRecurrenceFields rule = Until(Daily(1), Day(2024, 1, 1), Day(2024, 1, 2));
  // Two flags are now set. If "until" decided, there would be 2 dates; the 3654 below are 3650
  // days plus the leap days of 2024, 2028 and 2032, plus one because both ends count.
  rule.RepeatDurationNoEnd = true;
  EXPECT_EQ(ComputeOccurrenceDates(rule).size(), 3654u);  // 2024-01-01 .. 2034-01-01
  rule = EndAfter(Daily(1), Day(2024, 1, 1), 2);
  // The same check for the next pair: the count gives 2 dates, while the until day would give 9.
  rule.RepeatDurationUntil = true;
  rule.RepeatDurationUntilDate = Day(2024, 1, 9);
  EXPECT_EQ(ComputeOccurrenceDates(rule).size(), 2u);
  // EndAfter has already cleared "no end", so after these two lines none of the three duration
  // flags is set.
  rule.RepeatDurationEndAfter = false;
  rule.RepeatDurationUntil = false;
  EXPECT_EQ(ComputeOccurrenceDates(rule).size(), 3654u);  // no flag: no end
}

// Stored rows are not trusted: every hostile value ends at once with a short, sane list.
TEST(OccurrenceDatesTest, HostileStoredRulesEndAtOnceWithASaneList) {
  // A Wednesday, which is why weekday 4 in the weekly case below starts on f itself.
  const int32_t f = Day(2024, 1, 10);
  // Changes one field that the builders cannot leave out, such as the type flag. The rule is a
  // copy, and change must take it by reference for its edit to be kept.
  auto with = [&](TRecurrenceFields rule, auto change) {
    change(rule);
    return rule;
  };
  struct Hostile {
    const char* name;
    TRecurrenceFields rule;
    std::vector<int32_t> dates;
  };
  // Numbers move to the nearest end of their range before dates are computed: interval 100000
  // becomes 365, so the second date is f + 365, and day 40 becomes 31, which gives 29 in February
  // 2024. A clamped code still has to respect the start: the first Saturday of January 2024 is the
  // 6th, before f, so the answer is 3 February. Infinity and NaN must be rejected before
  // conversion, since turning them into an integer is undefined.
  const Hostile cases[] = {
      {"interval 0 counts as 1", EndAfter(Daily(0), f, 2), {f, f + 1}},
      {"negative interval counts as 1", EndAfter(Weekly(-5, {4}), f, 2), {f, f + 7}},
      {"interval above the list's range counts as its top", EndAfter(Daily(100000), f, 2),
       {f, f + 365}},
      {"monthly interval 0", EndAfter(MonthlyDay(10, 0), f, 2), {f, Day(2024, 2, 10)}},
      {"day 40 counts as 31", EndAfter(MonthlyDay(40, 1), f, 2),
       {Day(2024, 1, 31), Day(2024, 2, 29)}},
      {"day 0 counts as 1", EndAfter(YearlyEvery(3, 0), f, 1), {Day(2024, 3, 1)}},
      {"ordinal code 12 counts as Last", EndAfter(MonthlyThe(OrdinalCode(12), dkDay, 1), f, 1),
       {Day(2024, 1, 31)}},
      {"day kind 12 counts as Saturday", EndAfter(MonthlyThe(ocFirst, DayKindCode(12), 1), f, 1),
       {Day(2024, 2, 3)}},
      {"negative day kind counts as Day", EndAfter(MonthlyThe(ocFirst, DayKindCode(-3), 1), f, 1),
       {Day(2024, 2, 1)}},
      {"month code 12 counts as December", EndAfter(YearlyEvery(13, 5), f, 1),
       {Day(2024, 12, 5)}},
      {"month code -1 counts as January", EndAfter(YearlyThe(ocFirst, dkDay, 0), f, 1),
       {Day(2025, 1, 1)}},
      {"count 0 counts as 1", EndAfter(Daily(1), f, 0), {f}},
      {"weekly without weekdays", EndAfter(Weekly(1, {}), f, 9999), {}},
      {"weekly without weekdays, no end", From(Weekly(1, {}), f), {}},
      {"repeating without a type", with(EndAfter(Daily(1), f, 5),
                                        [](auto& r) { r.RepeatTypeDaily = false; }), {}},
      {"a type without repeating", with(EndAfter(Daily(1), f, 5),
                                        [](auto& r) { r.Repeating = false; }), {}},
      {"From day 0 is 30 December 1899", EndAfter(Daily(1), 0, 3),
       {Day(1899, 12, 30), Day(1899, 12, 31), Day(1900, 1, 1)}},
      {"From after 9999", From(Daily(1), 1e15), {}},
      {"From before year 1", From(Daily(1), -1e6), {}},
      {"From infinite", From(Daily(1), std::numeric_limits<double>::infinity()), {}},
      {"From NaN", From(Daily(1), std::numeric_limits<double>::quiet_NaN()), {}},
      {"until NaN", Until(Daily(1), f, std::numeric_limits<double>::quiet_NaN()), {}},
      {"dates stop at 31 December 9999",
       EndAfter(Daily(1), Day(9999, 12, 30), 9999), {Day(9999, 12, 30), Day(9999, 12, 31)}},
      {"until past 9999", Until(MonthlyDay(31, 1), Day(9999, 11, 1), 1e12),
       {Day(9999, 11, 30), Day(9999, 12, 31)}},
      {"no end near 9999", From(YearlyEvery(12, 31), Day(9998, 6, 1)),
       {Day(9998, 12, 31), Day(9999, 12, 31)}},
      {"weekly near 9999", EndAfter(Weekly(1, {3, 7}), Day(9999, 12, 28), 50),
       {Day(9999, 12, 28)}},  // a Tuesday; the Saturday after it lies beyond 9999
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(ComputeOccurrenceDates(c.rule)), Texts(c.dates));
  }
}

// The definitions of the rule forms, applied to one day at a time.
class DayByDayModel {
 public:
  // Works on the rule as given, so the start must fit an int32_t and be a valid day. f_ has to be
  // set before it is decoded; its year and month are kept because Matches counts months from them.
  explicit DayByDayModel(const TRecurrenceFields& rule) : r_(rule) {
    f_ = static_cast<int32_t>(rule.RepeatDurationFrom);
    DecodeDate(f_, fy_, fm_, fd_);
  }

  // First turns the end of the rule into a last day and a maximum count, then walks from the start
  // and keeps each day that matches. It is slow but has no stepping logic, so it does not share
  // the kind of mistake a computation that jumps from date to date can make.
  std::vector<int32_t> Dates() const {
    int32_t last = kLastDayNumber;
    int32_t limit = std::numeric_limits<int32_t>::max();
    if (r_.RepeatDurationNoEnd) {
      int y, m, d;
      DecodeDate(f_, y, m, d);
      // From 9990 on, ten years later would be past year 9999, and last keeps 31 December 9999.
      // Ten years after a leap year is never a leap year (2024 gives 2034), so a start on 29
      // February always ends on the 28th.
      if (y + 10 <= 9999) last = Day(y + 10, m, m == 2 && d == 29 && !IsLeapYear(y + 10) ? 28 : d);
    } else if (r_.RepeatDurationEndAfter) {
      limit = r_.RepeatDurationEndAfterOccur;
    } else {
      // The conversion comes before the minimum, so the until day itself must fit an int32_t;
      // RandomRule stays at most 3000 days after the start.
      last = std::min<int32_t>(static_cast<int32_t>(r_.RepeatDurationUntilDate), kLastDayNumber);
    }
    std::vector<int32_t> dates;
    // The count is tested before each day, so the walk stops right after the last wanted date. An
    // until day before the start fails the first test at once and gives an empty list.
    for (int32_t day = f_; day <= last && static_cast<int32_t>(dates.size()) < limit; ++day)
      if (Matches(day)) dates.push_back(day);
    return dates;
  }

 private:
  // The single weekdays follow the three general kinds, so subtracting 2 turns a kind into a
  // weekday number: 3 becomes 1 (Sunday) and 9 becomes 7 (Saturday).
  static bool OfKind(int weekday, int kind) {  // weekday 1 Sunday
    if (kind == dkDay) return true;
    if (kind == dkWeekDay) return weekday != 1 && weekday != 7;
    if (kind == dkWeekendDay) return weekday == 1 || weekday == 7;
    return weekday == kind - 2;
  }

  // The day is of the kind and is the ordinal-th of it in its month (Last: no later one).
  static bool IsNamed(int32_t day, int ordinal, int kind) {
    // Counts the days of the kind up to and including this one, and those after it. For the third
    // week day (ordinal 2), 5 June 2024 has the 3rd, 4th and 5th, so before is 3, which is ordinal
    // + 1. "Last" looks only at the later days, so 29 March 2024 is the last Friday although it is
    // the fifth.
    int y, m, d;
    DecodeDate(day, y, m, d);
    if (!OfKind(DayOfWeek(day), kind)) return false;
    int before = 0, after = 0;
    for (int other = 1; other <= DaysInMonth(y, m); ++other) {
      if (!OfKind(DayOfWeek(Day(y, m, other)), kind)) continue;
      if (other <= d) ++before;
      else ++after;
    }
    return ordinal == ocLast ? after == 0 : before == ordinal + 1;
  }

  // Expects a day on or after the start, which Dates ensures, so the differences are not negative.
  // The intervals are divisors and must not be 0.
  bool Matches(int32_t day) const {
    int y, m, d;
    DecodeDate(day, y, m, d);
    // Months are numbered through the years: from November 2024 to April 2025 this is 24304 -
    // 24299 = 5, so a rule for every 5 months matches across the year's end.
    const int months = (y * 12 + m) - (fy_ * 12 + fm_);
    if (r_.RepeatTypeDaily) return (day - f_) % r_.RepeatTypeDailyEvery == 0;
    // The integer division gives the block number. From Wednesday 3 January 2024, Monday the 15th
    // is 12 days on, in block 1, and fails for every 2 weeks; Wednesday the 17th is 14 days on, in
    // block 2, and matches.
    if (r_.RepeatTypeWeekly)
      return r_.RepeatTypeWeeklyDay[DayOfWeek(day) - 1] &&
             ((day - f_) / 7) % r_.RepeatTypeWeeklyEvery == 0;
    if (r_.RepeatTypeMonthly && r_.RepeatTypeMonthlyDay)
      return months % r_.RepeatTypeMonthlyDayEvery == 0 &&
             d == std::min(r_.RepeatTypeMonthlyDayValue, DaysInMonth(y, m));
    if (r_.RepeatTypeMonthly)
      return months % r_.RepeatTypeMonthlyTheEvery == 0 &&
             IsNamed(day, r_.RepeatTypeMonthlyTheValue, r_.RepeatTypeMonthlyTheDay);
    // Reached only when no earlier type is set. No year is compared, since the rule applies to
    // each year; the month codes start at 0, hence the + 1.
    if (r_.RepeatTypeYearlyEvery)
      return m == r_.RepeatTypeYearlyEveryValue + 1 &&
             d == std::min(r_.RepeatTypeYearlyEveryDay, DaysInMonth(y, m));
    return m == r_.RepeatTypeYearlyTheMonth + 1 &&
           IsNamed(day, r_.RepeatTypeYearlyTheValue, r_.RepeatTypeYearlyTheDay);
  }

  // A copy, so the model may be built from a temporary rule.
  TRecurrenceFields r_;
  int32_t f_;
  int fy_, fm_, fd_;
};

std::string Describe(const TRecurrenceFields& r) {
  char text[200];
  std::string days;
  // Sunday comes first: Monday and Wednesday give 0101000.
  for (bool ticked : r.RepeatTypeWeeklyDay) days += ticked ? '1' : '0';
  // The temporary strings behind c_str() live until the end of this statement, so they must not be
  // moved into pointers set up beforehand. A text longer than the buffer is cut off, not written
  // past its end.
  std::snprintf(text, sizeof text,
                "type %d%d%d%d every %d/%d/%d/%d days %s mday %d the %d %d %s ymonth %d/%d "
                "yday %d from %s end %d%d%d occur %d until %s",
                r.RepeatTypeDaily, r.RepeatTypeWeekly, r.RepeatTypeMonthly, r.RepeatTypeYearly,
                r.RepeatTypeDailyEvery, r.RepeatTypeWeeklyEvery, r.RepeatTypeMonthlyDayEvery,
                r.RepeatTypeMonthlyTheEvery, days.c_str(), r.RepeatTypeMonthlyDayValue,
                r.RepeatTypeMonthly ? r.RepeatTypeMonthlyTheValue : r.RepeatTypeYearlyTheValue,
                r.RepeatTypeMonthly ? r.RepeatTypeMonthlyTheDay : r.RepeatTypeYearlyTheDay,
                r.RepeatTypeMonthlyDay || r.RepeatTypeYearlyEvery ? "day-form" : "the-form",
                r.RepeatTypeYearlyEveryValue, r.RepeatTypeYearlyTheMonth,
                r.RepeatTypeYearlyEveryDay, Text(static_cast<int32_t>(r.RepeatDurationFrom)).c_str(),
                r.RepeatDurationNoEnd, r.RepeatDurationEndAfter, r.RepeatDurationUntil,
                r.RepeatDurationEndAfterOccur,
                Text(static_cast<int32_t>(r.RepeatDurationUntilDate)).c_str());
  return text;
}

// Fills the fields of every type and then sets one type flag, so the unused fields hold plausible
// values too and a computation that reads the wrong one is likely to be noticed.
TRecurrenceFields RandomRule(RandomSource& random) {
  // Both bounds are included: pick(28, 31) asks for a number below 4 and adds 28.
  auto pick = [&](int low, int high) { return low + static_cast<int>(random.Below(high - low + 1)); };
  // Small intervals are the common ones; large ones still come up.
  auto interval = [&](int top) { return random.Below(3) == 0 ? pick(1, top) : pick(1, 4); };
  TRecurrenceFields rule;
  rule.Repeating = true;
  rule.RepeatTypeDailyEvery = interval(kMaxDailyEvery);
  rule.RepeatTypeWeeklyEvery = interval(kMaxWeeklyEvery);
  // Draws again until at least one weekday is ticked; otherwise weekly rules would at times have
  // no dates and compare nothing.
  do {
    for (bool& ticked : rule.RepeatTypeWeeklyDay) ticked = random.Below(3) == 0;
  } while (rule.RepeatTypeWeeklyDay == std::array<bool, 7>{});
  rule.RepeatTypeMonthlyDay = random.Below(2) == 0;
  rule.RepeatTypeMonthlyThe = !rule.RepeatTypeMonthlyDay;
  // Half of the draws fall on 28 to 31, where the length of the month matters.
  rule.RepeatTypeMonthlyDayValue = random.Below(2) == 0 ? pick(28, 31) : pick(1, 31);
  rule.RepeatTypeMonthlyDayEvery = interval(kMaxMonthlyEvery);
  rule.RepeatTypeMonthlyTheValue = static_cast<OrdinalCode>(pick(ocFirst, ocLast));
  rule.RepeatTypeMonthlyTheDay = static_cast<DayKindCode>(pick(dkDay, dkSaturday));
  rule.RepeatTypeMonthlyTheEvery = interval(kMaxMonthlyEvery);
  rule.RepeatTypeYearlyEvery = random.Below(2) == 0;
  rule.RepeatTypeYearlyThe = !rule.RepeatTypeYearlyEvery;
  rule.RepeatTypeYearlyEveryValue = static_cast<MonthCode>(pick(0, 11));
  rule.RepeatTypeYearlyEveryDay = random.Below(2) == 0 ? pick(28, 31) : pick(1, 31);
  rule.RepeatTypeYearlyTheValue = static_cast<OrdinalCode>(pick(ocFirst, ocLast));
  rule.RepeatTypeYearlyTheDay = static_cast<DayKindCode>(pick(dkDay, dkSaturday));
  rule.RepeatTypeYearlyTheMonth = static_cast<MonthCode>(pick(0, 11));
  switch (random.Below(4)) {
    case 0: rule.RepeatTypeDaily = true; break;
    case 1: rule.RepeatTypeWeekly = true; break;
    case 2: rule.RepeatTypeMonthly = true; break;
    default: rule.RepeatTypeYearly = true; break;
  }
  // One start in twenty lies near the end of the calendar. The highest, 3650 days after 1 January
  // 9990, is 30 December 9999, still a valid day. The others run from 1995 to January 2035.
  const int32_t f = random.Below(20) == 0 ? Day(9990, 1, 1) + pick(0, 3650)
                                          : Day(1995, 1, 1) + pick(0, 40 * 366);
  rule.RepeatDurationFrom = f;
  // Cleared first because "no end" would override the two other ends; case 0 sets it again.
  rule.RepeatDurationNoEnd = false;
  switch (random.Below(3)) {
    case 0: rule.RepeatDurationNoEnd = true; break;
    case 1:
      rule.RepeatDurationEndAfter = true;
      rule.RepeatDurationEndAfterOccur = pick(1, 40);
      break;
    default:
      rule.RepeatDurationUntil = true;
      // May lie up to 40 days before the start, which must give no dates, or after 9999 for a late
      // start, which must be cut to the last day.
      rule.RepeatDurationUntilDate = f + pick(-40, 3000);
      break;
  }
  return rule;
}

// Random rules against a plain walk over every day, with the rule forms' definitions.
TEST(OccurrenceDatesTest, RandomRulesAgreeWithADayByDayWalk) {
  // A constant seed gives the same rules on each run, so a failure can be repeated; the seed and
  // the rule's number are also in the trace.
  const uint64_t seed = 0x5EC0'34;
  std::printf("occurrence model check: seed %llu\n", static_cast<unsigned long long>(seed));
  RandomSource random(seed);
  for (int i = 0; i < 1000; ++i) {
    const TRecurrenceFields rule = RandomRule(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + " rule " + std::to_string(i) + ": " +
                 Describe(rule));
    const std::vector<int32_t> expected = DayByDayModel(rule).Dates();
    // ASSERT ends the test at the first rule that differs, so one mistake does not print hundreds
    // of lists.
    ASSERT_EQ(Texts(ComputeOccurrenceDates(rule)), Texts(expected));
  }
}

}  // namespace
