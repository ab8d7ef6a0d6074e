// Dates and times as the class library keeps them: a TDateTime is a double counting days
// since 30 December 1899, the whole part the date and the fraction the time of day. The
// proleptic Gregorian calendar applies; years run from 1 to 9999. Dates before 1899-12-30 are
// negative, their fraction still counts forward from midnight (-1.25 is 29 December, 06:00).
//
// The English names and formats of the class library's locale come in a TFormatSettings
// value, so that callers (and tests) can hand in the names they want.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/core/exception.h"

using TDateTime = double;
using TDate = TDateTime;

// Raised for a year, month, day or time of day that does not exist.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A clock that answers the current date and time; controls take one so tests can fix today.
using TNowFunction = std::function<TDateTime()>;

// Day and month names and date formats of a locale. Arrays are 0-based: month 1 is [0],
// Sunday (day 1) is [0].
struct TFormatSettings {
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;
  std::array<std::string, 7> LongDayNames;
  std::string ShortDateFormat;  // "dd/mm/yyyy"
  std::string LongDateFormat;   // "dddd, d mmmm yyyy"
  std::string ShortTimeFormat;  // "hh:nn"
  std::string LongTimeFormat;   // "hh:nn:ss"
  std::string TimeAMString;     // "AM"
  std::string TimePMString;     // "PM"
  char DateSeparator = '/';
  char TimeSeparator = ':';
  int CurrencyDecimals = 2;  // decimals of money amounts
  // Numbers and money (locale_format.h).
  char DecimalSeparator = '.';
  std::string ThousandSeparator = ",";  // UTF-8; empty for none
  std::string CurrencyString = "$";
  int CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int NegCurrFormat = 0;   // 0 "($1)", 1 "-$1", 2 "$-1" ... 15 "(1 $)", as listed there
  // The day weeks start on in calendars and week numbers: 1 = Sunday .. 7 = Saturday.
  int FirstDayOfWeek = 1;
};

// The English locale: "January", "Jan", "Sunday", "Sun" ...
const TFormatSettings& EnglishFormatSettings();

// The forms the program shows dates, times, numbers and money in, and reads typed ones by:
// those of the user's locale, which the program installs once at start-up
// (InstallUserLocaleForms, platform/gui); the English forms until then, so in tests.
const TFormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings& settings);

// Leap year of the Gregorian calendar: divisible by 4 and not by 100, or by 400.
bool IsLeapYear(int year);
// Days of the month: 31, 28/29, 31, 30 ... REQUIRES: 1 <= month <= 12.
int DaysInMonth(int year, int month);
// True when (year, month, day) exists and year lies in 1..9999.
bool IsValidDate(int year, int month, int day);

// Date of (year, month, day) with no time; false when the date does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// As TryEncodeDate; throws EConvertError "Invalid argument to date encode" for a bad date.
TDateTime EncodeDate(int year, int month, int day);
// Year, month and day of the date part. A value outside years 1..9999 (or not a number)
// gives 0, 0, 0 and false.
bool DecodeDate(TDateTime date, int& year, int& month, int& day);

// Fraction of a day for a time; false when hour > 23, min > 59, sec > 59 or msec > 999.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
// As TryEncodeTime; throws EConvertError "Invalid argument to time encode" for a bad time.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// Time of day of the fraction, rounded to the millisecond.
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);

// Weekday of the date: 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);
int YearOf(TDateTime date);
int MonthOf(TDateTime date);
int DayOf(TDateTime date);
// The date with the time of day removed (toward zero, as the class library truncates).
TDateTime DateOf(TDateTime date);

// Moves (year, month, day) by months; the day is clamped to the target month's length.
void IncAMonth(int& year, int& month, int& day, int months = 1);
// The date moved by months, day clamped to the target month, time of day kept.
// Throws EConvertError when the result leaves years 1..9999.
TDateTime IncMonth(TDateTime date, int months = 1);

// Current local date and time, and today's date.
TDateTime Now();
TDateTime Date();

// Formats a date-time the class library's way. Specifiers: d dd ddd dddd ddddd (short date)
// dddddd (long date), m mm mmm mmmm (minutes instead of month right after h/hh), yy yyyy,
// h hh, n nn, s ss, z zzz, t (short time) tt (long time), am/pm a/p ampm, c, "/" and ":" (the
// separators), and text in single or double quotes. Other characters are copied.
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings = DefaultFormatSettings());

// Parts of the long date form, for captions that leave out the year or the day: the
// LongDateFormat of settings without its year ("dddd, d. mmmm" of "dddd, d. mmmm yyyy",
// "dddd, mmmm d" of "dddd, mmmm d, yyyy"), and with only its month and year ("mmmm yyyy",
// "yyyy年m月" of "yyyy年m月d日dddd"). A part leaves with the separator that joined it to the
// next part (to the one before, for the last part) and with a suffix written onto it ("年").
std::string LongDayMonthFormat(const TFormatSettings& settings = DefaultFormatSettings());
std::string LongMonthYearFormat(const TFormatSettings& settings = DefaultFormatSettings());
