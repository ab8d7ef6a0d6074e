// The repeat rule of an appointment, an expense or a planner event as one plain value: the 34
// rule columns that EventMaster, ExpenseMaster, PlannerMaster and RepeatingTemp carry, with
// the codes their list columns store (the positions of the choices in the "Repeat" dialog's
// lists). The value is read from and written to the current row of any dataset that has the
// columns; the columns are always written together and in full.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/date_time.h"

class TDataSet;

// Which one of the days of a kind in a month.
enum OrdinalCode : int32_t { ocFirst = 0, ocSecond, ocThird, ocFourth, ocLast };

// Which days count: every day, Monday to Friday, Saturday and Sunday, or one weekday.
enum DayKindCode : int32_t {
  dkDay = 0,
  dkWeekDay,
  dkWeekendDay,
  dkSunday,
  dkMonday,
  dkTuesday,
  dkWednesday,
  dkThursday,
  dkFriday,
  dkSaturday,
};

// The month, 0 January to 11 December.
enum MonthCode : int32_t { mcJanuary = 0, mcDecember = 11 };

// The choices of the dialog's lists, in code order: "First" .. "Last"; "Day", "Week day",
// "Weekend day", "Sunday" .. "Saturday"; "January" .. "December".
const std::array<std::string, 5>& OrdinalNames();
const std::array<std::string, 10>& DayKindNames();
const std::array<std::string, 12>& MonthNames();

// Ranges of the dialog's numeric fields.
inline constexpr int kMaxDailyEvery = 365;
inline constexpr int kMaxWeeklyEvery = 52;
inline constexpr int kMaxMonthlyEvery = 12;
inline constexpr int kMaxDayOfMonth = 31;
inline constexpr int kMaxOccurrences = 9999;

// The rule columns. Members carry the column names; the weekday columns
// RepeatTypeWeeklyDay1 (Sunday) .. RepeatTypeWeeklyDay7 (Saturday) are one array, index 0 =
// Day1. A default value is the rule of a fresh dialog: no repetition, every interval 1, the
// monthly day form, the yearly month-and-day form, no end date.
//
// Invariants of a rule the dialog wrote: with Repeating exactly one of the four type flags is
// set, without it none; exactly one of each pair MonthlyDay/MonthlyThe and
// YearlyEvery/YearlyThe, and one of the three duration flags; a weekly rule has a weekday.
// A value read from a row may break any of them (see Sanitized).
struct TRecurrenceFields {
  bool Repeating = false;
  bool RepeatTypeDaily = false;
  int32_t RepeatTypeDailyEvery = 1;  // every N days, 1..365
  bool RepeatTypeWeekly = false;
  int32_t RepeatTypeWeeklyEvery = 1;  // every N weeks, 1..52
  std::array<bool, 7> RepeatTypeWeeklyDay{};  // [0] Sunday .. [6] Saturday
  bool RepeatTypeMonthly = false;
  bool RepeatTypeMonthlyDay = true;         // by day of the month ...
  int32_t RepeatTypeMonthlyDayValue = 1;    // ... this day, 1..31
  int32_t RepeatTypeMonthlyDayEvery = 1;    // ... every N months, 1..12
  bool RepeatTypeMonthlyThe = false;        // by ordinal and day kind ...
  OrdinalCode RepeatTypeMonthlyTheValue = ocFirst;
  DayKindCode RepeatTypeMonthlyTheDay = dkDay;
  int32_t RepeatTypeMonthlyTheEvery = 1;    // ... every N months, 1..12
  bool RepeatTypeYearly = false;
  bool RepeatTypeYearlyEvery = true;        // by month and day ...
  MonthCode RepeatTypeYearlyEveryValue = mcJanuary;
  int32_t RepeatTypeYearlyEveryDay = 1;     // ... 1..31
  bool RepeatTypeYearlyThe = false;         // by ordinal, day kind and month
  OrdinalCode RepeatTypeYearlyTheValue = ocFirst;
  DayKindCode RepeatTypeYearlyTheDay = dkDay;
  MonthCode RepeatTypeYearlyTheMonth = mcJanuary;
  TDateTime RepeatDurationFrom = 0;         // first day the rule may fall on
  bool RepeatDurationNoEnd = true;          // ten years from RepeatDurationFrom
  bool RepeatDurationEndAfter = false;      // exactly N occurrences ...
  int32_t RepeatDurationEndAfterOccur = 1;  // ... N, 1..9999
  bool RepeatDurationUntil = false;         // up to and including ...
  TDateTime RepeatDurationUntilDate = 0;    // ... this day

  // The same rule with every number and code clamped into its field's range or list (an
  // interval below 1 counts as 1, day 40 as 31, code 12 as the list's last entry). Flags and
  // dates are kept as they are.
  TRecurrenceFields Sanitized() const;

  bool operator==(const TRecurrenceFields&) const = default;
};

// The ordinal that names day of a month in the dialog's proposals: "First" to "Fourth" by the
// full weeks before it, "Last" from the 29th on.
OrdinalCode OrdinalOfDay(int day);

// Puts into rule what the "Repeat" dialog proposes for an item on date: the day forms on
// date's day and month, the ordinal forms naming date (its ordinal, its weekday, its month),
// and both date fields on date. The rest of the rule stays.
void ProposeRuleDates(TRecurrenceFields& rule, TDateTime date);

// The rule of an item moved from old_day to new_day, so that its repeat moves with it: every
// part that still holds what ProposeRuleDates gives for old_day (the first day, the monthly
// day, the monthly ordinal with its day kind, the yearly month and day, the yearly ordinal
// with its day kind and month, the until day) takes what it gives for new_day. A part the user
// chose apart from old_day stays, except that a first day before new_day becomes new_day: no
// date of the rule lies before the item's own. The rule's kind, intervals, weekdays and end
// kind stay. Dates are taken as whole days.
TRecurrenceFields RuleMovedTo(const TRecurrenceFields& rule, TDateTime old_day, TDateTime new_day);

// The 34 column names in the tables' order, "Repeating" first.
const std::vector<std::string>& RecurrenceColumnNames();

// The rule of the dataset's current row. A Null column reads as False, 0 or day 0.
// REQUIRES: the dataset is open on a row and has every column.
TRecurrenceFields ReadRecurrenceFields(TDataSet& row);
// Writes every column of rule into the row the dataset is editing or inserting; the two dates
// as whole days.
void WriteRecurrenceFields(const TRecurrenceFields& rule, TDataSet& row);
// Makes the rule of the row the dataset is editing end on day until: neither without end nor
// after a number of occurrences. The rest of the rule stays.
void EndRuleUntil(TDataSet& row, TDateTime until);
