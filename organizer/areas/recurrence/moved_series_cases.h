// Test cases for items of the areas that repeat (appointments, expenses) moved to another day
// in their dialog without opening the Repeat dialog: the series then starts on the new day,
// nothing lies before it, a day of the month that was the item's own follows it, and the
// rule's end keeps its meaning (an end after N occurrences still gives N dates of the rule, an
// until day stays the last day).
#pragma once

#include <string>
#include <vector>

#include "organizer/areas/recurrence/occurrence_dates.h"
#include "organizer/areas/recurrence/recurrence_rule.h"

namespace moved_series {

struct TMovedSeriesCase {
  const char* name;
  TRecurrenceFields rule;  // the stored rule; it starts on old_day
  TDateTime old_day;
  TDateTime new_day;
  std::vector<std::string> expected;  // the occurrences after the move, ascending
  TRecurrenceFields stored;            // the rule after the move
};

// Every month on day, from `from`, ending after `count` occurrences (0: until `until`).
inline TRecurrenceFields MonthlyOnDay(int day, TDateTime from, int count, TDateTime until = 0) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeMonthly = rule.RepeatTypeMonthlyDay = true;
  rule.RepeatTypeMonthlyDayValue = day;
  rule.RepeatDurationFrom = from;
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationEndAfter = count > 0;
  rule.RepeatDurationEndAfterOccur = count > 0 ? count : 1;
  rule.RepeatDurationUntil = count == 0;
  rule.RepeatDurationUntilDate = until;
  return rule;
}

// Every week on Monday and Wednesday, from `from` until `until`.
inline TRecurrenceFields MondaysAndWednesdays(TDateTime from, TDateTime until) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeWeekly = true;
  rule.RepeatTypeWeeklyDay[1] = rule.RepeatTypeWeeklyDay[3] = true;
  rule.RepeatDurationFrom = from;
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationUntil = true;
  rule.RepeatDurationUntilDate = until;
  return rule;
}

inline std::vector<TMovedSeriesCase> MovedSeriesCases() {
  const auto day = [](int month, int d) { return EncodeDate(2026, month, d); };
  return {
      {"monthly until, moved to another day of the month", MonthlyOnDay(10, day(1, 10), 0, day(4, 10)),
       day(1, 10), day(1, 15), {"2026-01-15", "2026-02-15", "2026-03-15"},
       MonthlyOnDay(15, day(1, 15), 0, day(4, 10))},
      {"monthly end after 3, moved on the rule", MonthlyOnDay(10, day(1, 10), 3), day(1, 10),
       day(2, 10), {"2026-02-10", "2026-03-10", "2026-04-10"}, MonthlyOnDay(10, day(2, 10), 3)},
      {"monthly end after 2, moved earlier", MonthlyOnDay(10, day(2, 10), 2), day(2, 10),
       day(1, 10), {"2026-01-10", "2026-02-10"}, MonthlyOnDay(10, day(1, 10), 2)},
      {"weekly until, moved a week and a half on", MondaysAndWednesdays(day(1, 5), day(2, 2)),
       day(1, 5), day(1, 14),
       {"2026-01-14", "2026-01-19", "2026-01-21", "2026-01-26", "2026-01-28", "2026-02-02"},
       MondaysAndWednesdays(day(1, 14), day(2, 2))},
  };
}

// The occurrences the stored rule gave before the move.
inline std::vector<TDateTime> SeriesDays(const TRecurrenceFields& rule) {
  std::vector<TDateTime> days;
  for (int32_t d : ComputeOccurrenceDates(rule)) days.push_back(d);
  return days;
}

}  // namespace moved_series
