// Conversion between date-times and the time stamps that date and time fields carry as
// their native data. Part of the dataset layer; used by fields and by the engine's tables.
#include "platform/db/time_stamp.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/format.h"

namespace {
constexpr int32_t kDateDelta = TTimeStamp::kDateDelta;
constexpr double kMSecsPerDay = TTimeStamp::kMSecsPerDay;

// The day number and milliseconds of value, as doubles; false when no time stamp holds them.
bool SplitDateTime(TDateTime value, double& days, double& msecs) {
  if (!std::isfinite(value)) return false;
  // Work in whole milliseconds so that rounding cannot produce a time of 86400000.
  const double total = std::round(value * kMSecsPerDay);
  days = std::trunc(total / kMSecsPerDay);
  msecs = std::fabs(total - days * kMSecsPerDay);
  if (msecs >= kMSecsPerDay) {
    msecs -= kMSecsPerDay;
    days += value < 0 ? -1 : 1;
  }
  const double date = days + kDateDelta;
  return date >= 1 && date <= std::numeric_limits<int32_t>::max();
}

}  // namespace

bool DateTimeFitsTimeStamp(TDateTime value) {
  double days = 0;
  double msecs = 0;
  return SplitDateTime(value, days, msecs);
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  double days = 0;
  double msecs = 0;
  if (!SplitDateTime(value, days, msecs))
    throw EConvertError(Format("Date and time out of range: %.17g", value));
  TTimeStamp stamp;
  stamp.Time = static_cast<int32_t>(msecs);
  stamp.Date = static_cast<int32_t>(days) + kDateDelta;
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  const double days = static_cast<double>(stamp.Date) - kDateDelta;
  const double fraction = stamp.Time / kMSecsPerDay;
  return days < 0 ? days - fraction : days + fraction;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<double>(stamp.Date) * kMSecsPerDay + stamp.Time;
}

bool MSecsToTimeStamp(double msecs, TTimeStamp* stamp) {
  *stamp = TTimeStamp();
  if (!std::isfinite(msecs) || msecs < 0) return false;
  const double days = std::floor(msecs / kMSecsPerDay);
  if (days > std::numeric_limits<int32_t>::max()) return false;
  stamp->Date = static_cast<int32_t>(days);
  stamp->Time = static_cast<int32_t>(msecs - days * kMSecsPerDay);
  return true;
}

void DateTimeToNativeData(TFieldType type, TDateTime value, void* buffer) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  if (type == ftDate) {
    std::memcpy(buffer, &stamp.Date, 4);
  } else if (type == ftTime) {
    std::memcpy(buffer, &stamp.Time, 4);
  } else {
    const double msecs = TimeStampToMSecs(stamp);
    std::memcpy(buffer, &msecs, 8);
  }
}

TDateTime NativeDataToDateTime(TFieldType type, const void* buffer) {
  TTimeStamp stamp;
  switch (type) {
    case ftDate:
      std::memcpy(&stamp.Date, buffer, 4);
      break;
    case ftTime:
      stamp.Date = kDateDelta;
      std::memcpy(&stamp.Time, buffer, 4);
      break;
    default: {
      double msecs = 0;
      std::memcpy(&msecs, buffer, 8);
      if (!MSecsToTimeStamp(msecs, &stamp)) return 0;
    }
  }
  return TimeStampToDateTime(stamp);
}

TDateTime DateTimeThroughNative(TFieldType type, TDateTime value) {
  // A whole day within the stamps' days comes back as it is (as +0 for -0).
  if (type == ftDate && value >= 1 - kDateDelta && value <= 1e8) {
    const int32_t day = static_cast<int32_t>(value);
    if (day == value) return day;
  }
  // A time of day comes back rounded to the millisecond; a round up to midnight is 0.
  if (type == ftTime && value >= 0 && value < 1) {
    const int32_t msecs = static_cast<int32_t>(std::round(value * kMSecsPerDay));
    return msecs == static_cast<int32_t>(kMSecsPerDay) ? 0 : msecs / kMSecsPerDay;
  }
  // A date-time from 30 December 1899 to the year 10113 comes back as its day and its time
  // rounded to the millisecond: its stamp's milliseconds since day 1 fit a double exactly, so
  // the way through them gives the day and the time back as they went in.
  if (type == ftDateTime && value >= 0 && value < 3e6) {
    double days = 0;
    double msecs = 0;
    SplitDateTime(value, days, msecs);
    return days + msecs / kMSecsPerDay;
  }
  uint8_t native[8] = {};
  DateTimeToNativeData(type, value, native);
  return NativeDataToDateTime(type, native);
}
