// The repeat rule value: its list texts, its clamping and its columns.
#include "organizer/areas/recurrence/recurrence_rule.h"

#include <algorithm>
#include <type_traits>

#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace {

// Calls visit(column name, member) for the 34 columns in the tables' order. Rule is a
// TRecurrenceFields, const or not.
template <typename Rule, typename Visit>
void VisitColumns(Rule& rule, Visit&& visit) {
  // Reading, writing and the name list all walk this one sequence, so a column added or moved here
  // changes in the three of them together. The members differ in type (flags, numbers, codes,
  // dates), so visit has to be generic and sort out the type itself.
  visit("Repeating", rule.Repeating);
  visit("RepeatTypeDaily", rule.RepeatTypeDaily);
  visit("RepeatTypeDailyEvery", rule.RepeatTypeDailyEvery);
  visit("RepeatTypeWeekly", rule.RepeatTypeWeekly);
  visit("RepeatTypeWeeklyEvery", rule.RepeatTypeWeeklyEvery);
  static const char* const kDays[7] = {"RepeatTypeWeeklyDay1", "RepeatTypeWeeklyDay2",
                                       "RepeatTypeWeeklyDay3", "RepeatTypeWeeklyDay4",
                                       "RepeatTypeWeeklyDay5", "RepeatTypeWeeklyDay6",
                                       "RepeatTypeWeeklyDay7"};
  // Seven columns share one array member, so index i pairs column Day(i+1) with element i;
  // swapping names in kDays would shift the stored weekdays.
  for (int i = 0; i < 7; ++i) visit(kDays[i], rule.RepeatTypeWeeklyDay[i]);
  visit("RepeatTypeMonthly", rule.RepeatTypeMonthly);
  visit("RepeatTypeMonthlyDay", rule.RepeatTypeMonthlyDay);
  visit("RepeatTypeMonthlyDayValue", rule.RepeatTypeMonthlyDayValue);
  visit("RepeatTypeMonthlyDayEvery", rule.RepeatTypeMonthlyDayEvery);
  visit("RepeatTypeMonthlyThe", rule.RepeatTypeMonthlyThe);
  visit("RepeatTypeMonthlyTheValue", rule.RepeatTypeMonthlyTheValue);
  visit("RepeatTypeMonthlyTheDay", rule.RepeatTypeMonthlyTheDay);
  visit("RepeatTypeMonthlyTheEvery", rule.RepeatTypeMonthlyTheEvery);
  visit("RepeatTypeYearly", rule.RepeatTypeYearly);
  visit("RepeatTypeYearlyEvery", rule.RepeatTypeYearlyEvery);
  visit("RepeatTypeYearlyEveryValue", rule.RepeatTypeYearlyEveryValue);
  visit("RepeatTypeYearlyEveryDay", rule.RepeatTypeYearlyEveryDay);
  visit("RepeatTypeYearlyThe", rule.RepeatTypeYearlyThe);
  visit("RepeatTypeYearlyTheValue", rule.RepeatTypeYearlyTheValue);
  visit("RepeatTypeYearlyTheDay", rule.RepeatTypeYearlyTheDay);
  visit("RepeatTypeYearlyTheMonth", rule.RepeatTypeYearlyTheMonth);
  visit("RepeatDurationFrom", rule.RepeatDurationFrom);
  visit("RepeatDurationNoEnd", rule.RepeatDurationNoEnd);
  visit("RepeatDurationEndAfter", rule.RepeatDurationEndAfter);
  visit("RepeatDurationEndAfterOccur", rule.RepeatDurationEndAfterOccur);
  visit("RepeatDurationUntil", rule.RepeatDurationUntil);
  visit("RepeatDurationUntilDate", rule.RepeatDurationUntilDate);
}

// Works on plain numbers and on the list codes alike: the value is compared as int32_t and cast
// back, so a code outside its enum, such as -1, is ordered like any other number.
template <typename T>
void Clamp(T& value, int32_t low, int32_t high) {
  value = static_cast<T>(std::clamp(static_cast<int32_t>(value), low, high));
}

}  // namespace

const std::array<std::string, 5>& OrdinalNames() {
  // The position of a text is its OrdinalCode, and that number is what the rows store. Reordering
  // the texts would change what existing rows show.
  static const std::array<std::string, 5> names = {"First", "Second", "Third", "Fourth",
                                                   "Last"};
  return names;
}

const std::array<std::string, 10>& DayKindNames() {
  // Indexed by DayKindCode: the three groups come first, so Sunday sits at 3 and Saturday at 9.
  static const std::array<std::string, 10> names = {
      "Day",    "Week day",  "Weekend day", "Sunday", "Monday",
      "Tuesday", "Wednesday", "Thursday",   "Friday", "Saturday"};
  return names;
}

const std::array<std::string, 12>& MonthNames() { return EnglishFormatSettings().LongMonthNames; }

// Works on a copy and leaves the original as it was. Each field is clamped alone, so combinations
// are not checked: day 31 stays even with a yearly month of February, and contradicting flags stay
// too. A 0 read from a Null interval column becomes 1 here.
TRecurrenceFields TRecurrenceFields::Sanitized() const {
  TRecurrenceFields rule = *this;
  Clamp(rule.RepeatTypeDailyEvery, 1, kMaxDailyEvery);
  Clamp(rule.RepeatTypeWeeklyEvery, 1, kMaxWeeklyEvery);
  Clamp(rule.RepeatTypeMonthlyDayValue, 1, kMaxDayOfMonth);
  Clamp(rule.RepeatTypeMonthlyDayEvery, 1, kMaxMonthlyEvery);
  Clamp(rule.RepeatTypeMonthlyTheValue, ocFirst, ocLast);
  Clamp(rule.RepeatTypeMonthlyTheDay, dkDay, dkSaturday);
  Clamp(rule.RepeatTypeMonthlyTheEvery, 1, kMaxMonthlyEvery);
  Clamp(rule.RepeatTypeYearlyEveryValue, mcJanuary, mcDecember);
  Clamp(rule.RepeatTypeYearlyEveryDay, 1, kMaxDayOfMonth);
  Clamp(rule.RepeatTypeYearlyTheValue, ocFirst, ocLast);
  Clamp(rule.RepeatTypeYearlyTheDay, dkDay, dkSaturday);
  Clamp(rule.RepeatTypeYearlyTheMonth, mcJanuary, mcDecember);
  Clamp(rule.RepeatDurationEndAfterOccur, 1, kMaxOccurrences);
  return rule;
}

OrdinalCode OrdinalOfDay(int day) {
  // Integer division counts the full weeks before the day: 1 to 7 give 0, and 28 gives 27 / 7 = 3,
  // ocFourth. Day 28 is thus "Fourth" even in a February where it is also the last of its weekday.
  return day > 28 ? ocLast : static_cast<OrdinalCode>((day - 1) / 7);
}

void ProposeRuleDates(TRecurrenceFields& rule, TDateTime date) {
  int year, month, day;
  DecodeDate(date, year, month, day);
  // DayOfWeek counts from 1 for Sunday, while the weekday codes start at dkSunday = 3. A Tuesday
  // is 3, giving 3 + 3 - 1 = 5, dkTuesday.
  const auto weekday = static_cast<DayKindCode>(dkSunday + DayOfWeek(date) - 1);
  const auto month_code = static_cast<MonthCode>(month - 1);
  rule.RepeatTypeMonthlyDayValue = day;
  rule.RepeatTypeMonthlyTheValue = OrdinalOfDay(day);
  rule.RepeatTypeMonthlyTheDay = weekday;
  rule.RepeatTypeYearlyEveryValue = month_code;
  rule.RepeatTypeYearlyEveryDay = day;
  rule.RepeatTypeYearlyTheValue = OrdinalOfDay(day);
  rule.RepeatTypeYearlyTheDay = weekday;
  rule.RepeatTypeYearlyTheMonth = month_code;
  // Both dates lose their time of day, which lets RuleMovedTo compare them as whole days.
  rule.RepeatDurationFrom = DateOf(date);
  rule.RepeatDurationUntilDate = DateOf(date);
}

// Builds the proposals for both days and compares rule with the old one part by part. There is no
// record of who set a value, so one that the user picked but that equals the proposal moves as
// well.
TRecurrenceFields RuleMovedTo(const TRecurrenceFields& rule, TDateTime old_day, TDateTime new_day) {
  old_day = DateOf(old_day);
  new_day = DateOf(new_day);
  TRecurrenceFields was = rule, now = rule;
  ProposeRuleDates(was, old_day);
  ProposeRuleDates(now, new_day);
  TRecurrenceFields moved = rule;
  // The first day needs its own branch because a move may go backwards: from the 18th to the 1st,
  // the maximum alone would leave it on the 18th. A first day chosen apart is only pushed forward,
  // so the 10th becomes the 20th when the item moves there.
  if (DateOf(rule.RepeatDurationFrom) == old_day)
    moved.RepeatDurationFrom = new_day;
  else
    moved.RepeatDurationFrom = std::max(DateOf(rule.RepeatDurationFrom), new_day);
  if (DateOf(rule.RepeatDurationUntilDate) == old_day) moved.RepeatDurationUntilDate = new_day;
  if (rule.RepeatTypeMonthlyDayValue == was.RepeatTypeMonthlyDayValue)
    moved.RepeatTypeMonthlyDayValue = now.RepeatTypeMonthlyDayValue;
  // Ordinal and day kind move as a pair or not at all. Going from Friday 18 to Tuesday 1 December
  // 2026 turns "Third Friday" into "First Tuesday"; moving one half alone would name a day
  // belonging to neither date.
  if (rule.RepeatTypeMonthlyTheValue == was.RepeatTypeMonthlyTheValue &&
      rule.RepeatTypeMonthlyTheDay == was.RepeatTypeMonthlyTheDay) {
    moved.RepeatTypeMonthlyTheValue = now.RepeatTypeMonthlyTheValue;
    moved.RepeatTypeMonthlyTheDay = now.RepeatTypeMonthlyTheDay;
  }
  // Month and day also count as one choice: if the user changed only the month, the day stays with
  // it.
  if (rule.RepeatTypeYearlyEveryValue == was.RepeatTypeYearlyEveryValue &&
      rule.RepeatTypeYearlyEveryDay == was.RepeatTypeYearlyEveryDay) {
    moved.RepeatTypeYearlyEveryValue = now.RepeatTypeYearlyEveryValue;
    moved.RepeatTypeYearlyEveryDay = now.RepeatTypeYearlyEveryDay;
  }
  // All three must match before any of them moves, for the same reason.
  if (rule.RepeatTypeYearlyTheValue == was.RepeatTypeYearlyTheValue &&
      rule.RepeatTypeYearlyTheDay == was.RepeatTypeYearlyTheDay &&
      rule.RepeatTypeYearlyTheMonth == was.RepeatTypeYearlyTheMonth) {
    moved.RepeatTypeYearlyTheValue = now.RepeatTypeYearlyTheValue;
    moved.RepeatTypeYearlyTheDay = now.RepeatTypeYearlyTheDay;
    moved.RepeatTypeYearlyTheMonth = now.RepeatTypeYearlyTheMonth;
  }
  return moved;
}

const std::vector<std::string>& RecurrenceColumnNames() {
  // Built once, on the first call, by visiting a throwaway rule whose values are ignored; only the
  // names are collected.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    TRecurrenceFields rule;
    VisitColumns(rule, [&](const char* name, auto&) { result.push_back(name); });
    return result;
  }();
  return names;
}

// Values are taken as stored, without clamping, so a code may lie outside its enum until Sanitized
// is called.
TRecurrenceFields ReadRecurrenceFields(TDataSet& row) {
  TRecurrenceFields rule;
  // The member's type picks the accessor at compile time. The code enums are neither bool nor
  // TDateTime, so they take the integer branch and are cast back.
  VisitColumns(rule, [&](const char* name, auto& member) {
    using T = std::remove_reference_t<decltype(member)>;
    const TField& field = row.FieldByName(name);
    if constexpr (std::is_same_v<T, bool>) member = field.AsBoolean();
    else if constexpr (std::is_same_v<T, TDateTime>) member = field.AsDateTime();
    else member = static_cast<T>(field.AsInteger());
  });
  return rule;
}

void WriteRecurrenceFields(const TRecurrenceFields& rule, TDataSet& row) {
  // Here rule is const, so const must be stripped from the member type as well. Otherwise const
  // bool would not match bool, and flags and dates would fall through to the integer branch.
  VisitColumns(rule, [&](const char* name, const auto& member) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(member)>>;
    TField& field = row.FieldByName(name);
    if constexpr (std::is_same_v<T, bool>) field.SetAsBoolean(member);
    else if constexpr (std::is_same_v<T, TDateTime>) field.SetAsDateTime(DateOf(member));
    else field.SetAsInteger(static_cast<int32_t>(member));
  });
}

// Sets the three duration flags together so that exactly one remains true, whatever the row held
// before. The count becomes 0, which Sanitized would read as 1, but it has no bearing once the
// EndAfter flag is off. Unlike WriteRecurrenceFields, this stores until just as passed, without
// cutting it to a whole day.
void EndRuleUntil(TDataSet& row, TDateTime until) {
  row.FieldByName("RepeatDurationNoEnd").SetAsBoolean(false);
  row.FieldByName("RepeatDurationEndAfter").SetAsBoolean(false);
  row.FieldByName("RepeatDurationEndAfterOccur").SetAsInteger(0);
  row.FieldByName("RepeatDurationUntil").SetAsBoolean(true);
  row.FieldByName("RepeatDurationUntilDate").SetAsDateTime(until);
}
