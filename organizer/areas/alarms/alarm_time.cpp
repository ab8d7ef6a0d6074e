// Alarm fire times, snooze times and rounding.
#include "organizer/areas/alarms/alarm_time.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// A date-time as a count of days that grows with time also before 30 December 1899, whose
// stored values keep the time of day as a positive fraction of a negative day number.
double Linear(TDateTime value) {
  // Truncation goes towards zero, so -1.25 (29 December 1899, 06:00) splits into -1 and 0.25 and
  // gives -0.75.
  const double day = std::trunc(value);
  return day + std::fabs(value - day);
}

TDateTime FromLinear(double linear) {
  // The floor is needed here to undo Linear: -0.75 gives day -1 and time 0.25, stored as -1.25.
  // Truncating would give day 0.
  const double day = std::floor(linear);
  const double time = linear - day;
  return day >= 0 ? day + time : day - time;
}

std::optional<TDateTime> InRange(TDateTime value) {
  int y, m, d;
  if (!std::isfinite(value) || !DecodeDate(value, y, m, d)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<TDateTime> MoveAlarmDate(TDateTime date, int count, int period) {
  // Comes before the count is looked at, so even an offset of 0 returns empty for a date outside
  // the calendar.
  if (!InRange(date)) return std::nullopt;
  if (count == 0) return date;
  switch (period) {
    case apDays:
      // Subtracting from the stored value would go wrong across zero: 0.25 less one day is -0.75,
      // which reads as 18:00 on 30 December, not 06:00 on the 29th.
      return InRange(FromLinear(Linear(date) - count));
    case apWeeks:
      return InRange(FromLinear(Linear(date) - 7.0 * count));
    case apMonths:
    case apYears: {
      int year, month, day;
      DecodeDate(date, year, month, day);
      const long months = static_cast<long>(count) * (period == apYears ? 12 : 1);
      // Counts months from year 0 with January as 0. One month before March 2025 is 24300 + 2 - 1
      // = 24301, which divides into year 2025 and remainder 1, February.
      const long total = static_cast<long>(year) * 12 + (month - 1) - months;
      // 12 is January of year 1 and the upper limit December 9999; the test must precede the
      // division, which relies on a positive total.
      if (total < 12 || total > 9999L * 12 + 11) return std::nullopt;
      year = static_cast<int>(total / 12);
      month = static_cast<int>(total % 12) + 1;
      day = std::min(day, DaysInMonth(year, month));
      const TDateTime moved = EncodeDate(year, month, day);
      const double time = std::fabs(date - std::trunc(date));
      return moved >= 0 ? moved + time : moved - time;
    }
    default:
      return date;
  }
}

std::optional<TDateTime> AlarmFireTime(TDateTime alarm_date, int count, int period,
                                       TDateTime activation_time) {
  const std::optional<TDateTime> date = MoveAlarmDate(alarm_date, count, period);
  if (!date) return std::nullopt;
  // The day part of the activation time is dropped, while a time of day on the item's date is kept
  // and added to, so the sum can run into the next day.
  const double time = std::fabs(activation_time - std::trunc(activation_time));
  return InRange(FromLinear(Linear(*date) + time));
}

TDateTime SnoozeMinutes(TDateTime now, int minutes) { return now + minutes / (24.0 * 60); }

TDateTime SnoozeDays(TDateTime now, int days) { return now + days; }

std::optional<TDateTime> CustomDaysSnooze(const std::string& text, TDateTime now) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  const std::string number = text.substr(begin, end - begin);
  // Digits with at most one decimal point and an optional sign; nothing the C library
  // would read besides (exponents, hexadecimal, "inf", "nan").
  size_t i = number.size() > 0 && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  int digits = 0, points = 0;
  for (; i < number.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(number[i])))
      ++digits;
    else if (number[i] == '.' && ++points == 1)
      continue;
    else
      return std::nullopt;
  }
  // Catches texts without a digit: an empty one, a lone sign or a lone point.
  if (digits == 0) return std::nullopt;
  const double days = std::strtod(number.c_str(), nullptr);
  // A very long row of digits can overflow to infinity, which is refused here.
  if (!(days > 0) || !std::isfinite(days)) return std::nullopt;
  return InRange(now + days);
}

TDateTime NearestFiveMinutes(TDateTime now) {
  int hour, minute, second, msec;
  DecodeTime(std::fabs(now - std::trunc(now)), hour, minute, second, msec);
  // Only whole minutes count: 57 / 5.0 = 11.4 gives 55, and 58 / 5.0 = 11.6 gives 60, which the
  // next step turns into a full hour.
  minute = static_cast<int>(std::lround(minute / 5.0)) * 5;
  if (minute == 60) {
    if (hour < 23) {
      ++hour;
      minute = 0;
    } else {
      minute = 55;
    }
  }
  return EncodeTime(hour, minute, 0, 0);
}
