// The occurrence dates of a repeat rule: from the rule's "From:" day F on, every day the rule
// names, in ascending order and each once, up to the rule's end. Days are whole day numbers
// (days since 30 December 1899).
//
//   daily every N            F, F+N, F+2N, ...
//   weekly every N           each ticked weekday D >= F whose 7-day block (D-F) div 7 from F
//                            is a multiple of N (blocks start on F, not on a Sunday)
//   monthly, day D           in F's month and every N-th month after it, day min(D, length)
//   monthly, ordinal form    in the same months, the day the ordinal and day kind name
//   yearly                   every year from F's year, in the rule's month, by day or ordinal
//
// Days before F are skipped. "No end date" ends ten years after F (29 February becomes 28
// February in a year that is not a leap year), "Until" on the until day; both ends are
// inclusive. "End after N" yields exactly the first N days. Nothing lies after 31 December
// 9999.
#pragma once

#include <cstdint>
#include <vector>

#include "organizer/areas/recurrence/recurrence_rule.h"

// The last day there is: 31 December 9999.
inline constexpr int32_t kLastDayNumber = 2958465;

// The day of month (1..31) of year and month that ordinal and kind name: "First" to "Fourth"
// count the days of the kind from day 1 on, "Last" is the last day of the kind.
// REQUIRES: 1 <= month <= 12, a valid year, codes inside their lists.
int NamedDayOfMonth(int year, int month, OrdinalCode ordinal, DayKindCode kind);

// The dates of rule. A rule without repetition (Repeating false, or no type flag set) yields
// none. A stored rule is not trusted: its numbers and codes are clamped first (Sanitized),
// the first set type flag in the order daily, weekly, monthly, yearly counts, an ordinal form
// counts only when it is set and its day form is not, the first set duration flag in the
// order no end, end after, until counts (none: no end), a weekly rule without weekdays yields
// none, a "From:" day that is not a day of years 1 to 9999 (or an until day that is not a
// number) yields none, and an until day after 9999 counts as 31 December 9999.
std::vector<int32_t> ComputeOccurrenceDates(const TRecurrenceFields& rule);

// The last day a rule without end may fall on: F plus ten years, 29 February becoming 28
// February, at most 31 December 9999. REQUIRES: F is a day of years 1 to 9999.
int32_t TenYearsAfter(int32_t first_day);
