// The occurrence dates of a repeat rule.
#include "organizer/areas/recurrence/occurrence_dates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kFirstDayNumber = -693593;  // 1 January 0001
constexpr int kLastYear = 9999;

int32_t DayNumber(int year, int month, int day) {
  return static_cast<int32_t>(EncodeDate(year, month, day));
}

int WeekdayOf(int32_t day) { return DayOfWeek(day); }  // 1 Sunday .. 7 Saturday

bool IsOfKind(int weekday, DayKindCode kind) {
  switch (kind) {
    case dkDay: return true;
    case dkWeekDay: return weekday >= 2 && weekday <= 6;
    case dkWeekendDay: return weekday == 1 || weekday == 7;
    default: return weekday == kind - dkSunday + 1;
  }
}

// The whole day of a stored date, or false when it is not a day of years 1 to 9999.
bool WholeDay(TDateTime value, int32_t& day) {
  if (!(value > kFirstDayNumber - 1 && value < kLastDayNumber + 1)) return false;
  day = static_cast<int32_t>(std::trunc(value));
  return true;
}

// Takes the days a rule produces, in ascending order, until the rule's end.
class TDateCollector {
 public:
  TDateCollector(int32_t last_day, int32_t limit) : last_day_(last_day), limit_(limit) {}

  // Adds day when it lies on or before the last day; false when no further day is wanted.
  bool Add(int64_t day) {
    if (day > last_day_) return false;
    days_.push_back(static_cast<int32_t>(day));
    return static_cast<int32_t>(days_.size()) < limit_;
  }
  std::vector<int32_t>& Days() { return days_; }

 private:
  int32_t last_day_;
  int32_t limit_;
  std::vector<int32_t> days_;
};

// The month index year * 12 + month - 1 of a day.
int64_t MonthIndexOf(int32_t day) {
  int year, month, d;
  DecodeDate(day, year, month, d);
  return int64_t{year} * 12 + month - 1;
}

// One day in each month of index first_month, first_month + every, ...: the day that
// day_in_month(year, month) gives; days before first_day are skipped.
template <typename DayInMonth>
void EveryNthMonth(int64_t first_month, int every, int32_t first_day, DayInMonth day_in_month,
                   TDateCollector& dates) {
  for (int64_t index = first_month; index / 12 <= kLastYear; index += every) {
    const int y = static_cast<int>(index / 12);
    const int m = static_cast<int>(index % 12) + 1;
    const int32_t date = DayNumber(y, m, day_in_month(y, m));
    if (date < first_day) continue;
    if (!dates.Add(date)) return;
  }
}

void Daily(int32_t first_day, int every, TDateCollector& dates) {
  for (int64_t day = first_day; dates.Add(day); day += every) {
  }
}

void Weekly(int32_t first_day, int every, const std::array<bool, 7>& weekdays,
            TDateCollector& dates) {
  if (std::none_of(weekdays.begin(), weekdays.end(), [](bool ticked) { return ticked; }))
    return;
  for (int64_t block = first_day;; block += int64_t{7} * every) {
    for (int64_t day = block; day < block + 7; ++day) {
      if (day > kLastDayNumber) return;
      if (weekdays[WeekdayOf(static_cast<int32_t>(day)) - 1] && !dates.Add(day)) return;
    }
  }
}

}  // namespace

int NamedDayOfMonth(int year, int month, OrdinalCode ordinal, DayKindCode kind) {
  const int length = DaysInMonth(year, month);
  const int first_weekday = WeekdayOf(DayNumber(year, month, 1));
  auto weekday = [&](int day) { return (first_weekday - 1 + day - 1) % 7 + 1; };
  if (ordinal == ocLast) {
    // Every kind occurs within any seven days in a row.
    for (int day = length; day > length - 7; --day)
      if (IsOfKind(weekday(day), kind)) return day;
    return length;
  }
  int seen = 0;
  for (int day = 1; day <= length; ++day)
    if (IsOfKind(weekday(day), kind) && ++seen == ordinal + 1) return day;
  return length;  // not reached: the fourth of every kind lies within the month
}

int32_t TenYearsAfter(int32_t first_day) {
  int year, month, day;
  DecodeDate(first_day, year, month, day);
  if (year + 10 > kLastYear) return kLastDayNumber;
  return DayNumber(year + 10, month, std::min(day, DaysInMonth(year + 10, month)));
}

std::vector<int32_t> ComputeOccurrenceDates(const TRecurrenceFields& stored) {
  const TRecurrenceFields rule = stored.Sanitized();
  if (!rule.Repeating) return {};
  int32_t f;
  if (!WholeDay(rule.RepeatDurationFrom, f)) return {};

  int32_t last_day = TenYearsAfter(f);
  int32_t limit = std::numeric_limits<int32_t>::max();
  if (!rule.RepeatDurationNoEnd && rule.RepeatDurationEndAfter) {
    last_day = kLastDayNumber;
    limit = rule.RepeatDurationEndAfterOccur;
  } else if (!rule.RepeatDurationNoEnd && rule.RepeatDurationUntil) {
    if (std::isnan(rule.RepeatDurationUntilDate)) return {};
    last_day = static_cast<int32_t>(std::trunc(std::clamp<TDateTime>(
        rule.RepeatDurationUntilDate, kFirstDayNumber - 1, kLastDayNumber)));
    if (last_day < f) return {};
  }
  TDateCollector dates(last_day, limit);

  if (rule.RepeatTypeDaily) {
    Daily(f, rule.RepeatTypeDailyEvery, dates);
  } else if (rule.RepeatTypeWeekly) {
    Weekly(f, rule.RepeatTypeWeeklyEvery, rule.RepeatTypeWeeklyDay, dates);
  } else if (rule.RepeatTypeMonthly) {
    if (rule.RepeatTypeMonthlyThe && !rule.RepeatTypeMonthlyDay) {
      EveryNthMonth(MonthIndexOf(f), rule.RepeatTypeMonthlyTheEvery, f, [&](int y, int m) {
        return NamedDayOfMonth(y, m, rule.RepeatTypeMonthlyTheValue, rule.RepeatTypeMonthlyTheDay);
      }, dates);
    } else {
      EveryNthMonth(MonthIndexOf(f), rule.RepeatTypeMonthlyDayEvery, f, [&](int y, int m) {
        return std::min(rule.RepeatTypeMonthlyDayValue, DaysInMonth(y, m));
      }, dates);
    }
  } else if (rule.RepeatTypeYearly) {
    // The rule's month in F's year and every twelfth month after it.
    const int64_t january = MonthIndexOf(f) / 12 * 12;
    if (rule.RepeatTypeYearlyThe && !rule.RepeatTypeYearlyEvery) {
      EveryNthMonth(january + rule.RepeatTypeYearlyTheMonth, 12, f, [&](int y, int m) {
        return NamedDayOfMonth(y, m, rule.RepeatTypeYearlyTheValue, rule.RepeatTypeYearlyTheDay);
      }, dates);
    } else {
      EveryNthMonth(january + rule.RepeatTypeYearlyEveryValue, 12, f, [&](int y, int m) {
        return std::min(rule.RepeatTypeYearlyEveryDay, DaysInMonth(y, m));
      }, dates);
    }
  }
  return std::move(dates.Days());
}
