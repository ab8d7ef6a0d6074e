// The native form of date and time field data: a time stamp of whole days counted from
// 1 January of year 1 (that day is day 1; 30 December 1899 is day 693594) and milliseconds
// since midnight. Date fields hand their value around as the day number, time fields as the
// milliseconds, date-time fields as the whole stamp in milliseconds (a double).
#pragma once

#include <cstdint>

#include "platform/core/date_time.h"
#include "platform/db/field_type.h"

struct TTimeStamp {
  // Day number of 30 December 1899, the day TDateTime counts from.
  static constexpr int32_t kDateDelta = 693594;
  static constexpr double kMSecsPerDay = 86400000.0;

  int32_t Time = 0;  // milliseconds since midnight, 0 .. 86399999
  int32_t Date = 0;  // days since 1 January of year 1, plus one
};

// Whether a time stamp holds value: a finite date-time from 1 January of year 1 (day 1) up to
// the last day a 32-bit day number reaches (about 5.8 million years on).
bool DateTimeFitsTimeStamp(TDateTime value);
// Splits a date-time into days and milliseconds (rounded to the nearest millisecond).
// Negative date-times count the fraction forward from their day, as date-times do.
// Throws EConvertError "Date and time out of range: <value>" when no time stamp holds value.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
// The stamp as milliseconds since day 0.
double TimeStampToMSecs(const TTimeStamp& stamp);
// The reverse; returns false (and a zero stamp) when msecs is not a usable stamp
// (negative, not finite or past the 32-bit day range).
bool MSecsToTimeStamp(double msecs, TTimeStamp* stamp);

// The native data of a date (ftDate: the day number), time (ftTime: the milliseconds) or
// date-time field (ftDateTime: the whole stamp in milliseconds) holding value: 4 or 8 bytes
// into buffer. Throws as DateTimeToTimeStamp does.
void DateTimeToNativeData(TFieldType type, TDateTime value, void* buffer);
// The date-time such native data of type stands for; 0 for milliseconds that are no stamp.
TDateTime NativeDataToDateTime(TFieldType type, const void* buffer);
// What a field of type shows for value: NativeDataToDateTime of DateTimeToNativeData, that is
// the day alone, the time of day alone or both, to the millisecond; without the native data
// for the common values (a whole day, a time of day).
TDateTime DateTimeThroughNative(TFieldType type, TDateTime value);
