/*
 * Checks the date and time functions against literal day numbers, round trips, rejected input and
 * formatted text. Many tests loop over a local table of cases and stream the row's key into the
 * failure message. Encoding is first pinned to known values, and later tests build their inputs
 * with it. Formatting calls that pass no settings expect the English default forms, so they need a
 * process where no other locale's forms are installed.
 */
#include "platform/core/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The date with a time of day: for dates before 1899-12-30 the fraction counts away from zero.
TDateTime WithTime(TDateTime date, double fraction) {
  // Date -1 with 0.75 becomes -1.75, which is 29 December 18:00. Adding instead would give -0.25,
  // which falls on 30 December.
  return date < 0 ? date - fraction : date + fraction;
}
}  // namespace

// Day numbers are whole and exactly representable as doubles, so plain equality is right here. The
// rows for years 1 and 9999 fix both ends of the supported range.
TEST(DateTimeTest, EncodesKnownDates) {
  struct Case {
    int y, m, d;
    double want;
  } cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},
      {1899, 12, 29, -1},    {2000, 1, 1, 36526},    {2003, 7, 1, 37803},
      {1, 1, 1, -693593},    {9999, 12, 31, 2958465}, {2024, 2, 29, 45351},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    // An evening time must not shift the date: -1.75 has to lose its fraction toward zero and give
    // day -1, where rounding down would give -2.
    EXPECT_TRUE(DecodeDate(WithTime(c.want, 0.75), y, m, d));
    // Packs the date into one number, 2024-02-29 as 20240229, so one comparison covers all three
    // parts.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
}

TEST(DateTimeTest, RejectsDatesThatDoNotExist) {
  struct Case {
    int y, m, d;
  } cases[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1},
               {2024, 0, 1},  {2024, 13, 1}, {2024, 1, 0},  {2024, 1, 32}};
  for (const Case& c : cases) {
    // The marker value shows that a refused date leaves the caller's result untouched.
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, out));
    EXPECT_EQ(out, 123);
    EXPECT_FALSE(IsValidDate(c.y, c.m, c.d));
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  // The counterpart of the refused 1900-02-29: 2000 divides by 400, so it keeps its leap day.
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
}

TEST(DateTimeTest, DecodeOutsideTheYearRangeGivesZeros) {
  // One day before 1 January of year 1, one day after 31 December 9999, and NaN, for which every
  // ordered comparison is false.
  for (double v : {-693594.0, 2958466.0, std::nan("")}) {
    // Starting from 1 proves that the failing call really writes the zeros.
    int y = 1, m = 1, d = 1;
    EXPECT_FALSE(DecodeDate(v, y, m, d));
    EXPECT_EQ(y + m + d, 0);
  }
}

TEST(DateTimeTest, RoundTripsEveryDayOfSampledYears) {
  // Every day in years around the century and leap rules, encoded and decoded back.
  for (int year : {1, 4, 100, 1600, 1899, 1900, 1999, 2000, 2100, 9999}) {
    // Found by subtraction, because for year 1 the day before lies in year 0 and cannot be
    // encoded.
    TDateTime previous = EncodeDate(year, 1, 1) - 1;
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(year, m); ++d) {
        const TDateTime v = EncodeDate(year, m, d);
        // Consecutive dates must differ by exactly one. ASSERT ends the test at the first break
        // instead of reporting thousands of days.
        ASSERT_EQ(v, previous + 1) << year << "-" << m << "-" << d;
        previous = v;
        int y2, m2, d2;
        DecodeDate(v, y2, m2, d2);
        ASSERT_EQ(y2 * 10000 + m2 * 100 + d2, year * 10000 + m * 100 + d);
      }
    }
  }
}

TEST(DateTimeTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(2023, m), lengths[m - 1]);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  // A bad month breaks a precondition here, so it raises the assertion error and not
  // EConvertError.
  EXPECT_THROW(DaysInMonth(2024, 13), EAssertionFailed);
}

// Day 0 is a Saturday, hence 7. The rows before 1899 matter because the remainder of a negative
// number is negative in C++: 1899-12-24 is day -6 and must still give 1.
TEST(DateTimeTest, DayOfWeekCountsFromSunday) {
  struct Case {
    int y, m, d, want;
  } cases[] = {{1899, 12, 30, 7}, {2003, 7, 1, 3}, {2004, 1, 1, 5}, {2024, 9, 1, 1},
               {1, 1, 1, 2},      {1899, 12, 24, 1}, {1000, 3, 4, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(DayOfWeek(WithTime(EncodeDate(c.y, c.m, c.d), 0.5)), c.want) << c.y << "-" << c.m;
}

TEST(DateTimeTest, TimesEncodeAndDecode) {
  const TDateTime t = EncodeTime(13, 45, 30, 250);
  EXPECT_NEAR(t, (13 * 3600 + 45 * 60 + 30.25) / 86400.0, 1e-12);
  int h, n, s, ms;
  // Adding a day number in the tens of thousands costs the fraction some precision; rounding to
  // the millisecond must still recover 13:45:30.250.
  DecodeTime(EncodeDate(2020, 5, 6) + t, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 13 * 10000000 + 45 * 100000 + 30250);
  DecodeTime(-1.25, h, n, s, ms);  // 29 December 1899, 06:00
  EXPECT_EQ(h, 6);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  // The last millisecond of the day must not round up to 24:00.
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 23 * 10000000 + 59 * 100000 + 59999);
}

// From 31 May 2024, 13 months on is June 2025, which has 30 days, so the day becomes 30; 25 months
// back is April 2022, again 30.
TEST(DateTimeTest, IncMonthClampsTheDay) {
  struct Case {
    int y, m, d, months, wy, wm, wd;
  } cases[] = {
      {2024, 1, 31, 1, 2024, 2, 29},   {2023, 1, 31, 1, 2023, 2, 28},
      {2024, 3, 31, -1, 2024, 2, 29},  {2024, 12, 15, 1, 2025, 1, 15},
      {2024, 1, 15, -1, 2023, 12, 15}, {2024, 5, 31, 13, 2025, 6, 30},
      {2024, 5, 31, -25, 2022, 4, 30}, {2024, 5, 10, 0, 2024, 5, 10},
  };
  for (const Case& c : cases) {
    // Noon is exactly 0.5 in binary, so the kept time of day can be compared without a tolerance.
    const TDateTime got = IncMonth(EncodeDate(c.y, c.m, c.d) + 0.5, c.months);
    EXPECT_EQ(got, EncodeDate(c.wy, c.wm, c.wd) + 0.5) << c.y << "-" << c.m << " " << c.months;
  }
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
  int y = 1, m = 1, d = 31;
  IncAMonth(y, m, d, -1);
  EXPECT_EQ(y * 100 + m, 0 * 100 + 12);  // year 0: out of range, left for the caller to refuse
}

TEST(DateTimeTest, PartsAndDateOf) {
  const TDateTime v = EncodeDate(2021, 11, 7) + EncodeTime(18, 0, 0, 0);
  EXPECT_EQ(YearOf(v), 2021);
  EXPECT_EQ(MonthOf(v), 11);
  EXPECT_EQ(DayOf(v), 7);
  EXPECT_EQ(DateOf(v), EncodeDate(2021, 11, 7));
  const TDateTime now = Now();
  EXPECT_EQ(Date(), std::trunc(Date()));
  EXPECT_GE(YearOf(now), 2000);
}

TEST(DateTimeTest, FormatsDatesAndTimes) {
  // Single-digit day, month, minute and second make padding visible: "d" gives 4 and "dd" gives
  // 04.
  const TDateTime v = EncodeDate(2003, 7, 4) + EncodeTime(15, 7, 9, 42);
  struct Case {
    const char* format;
    const char* want;
  } cases[] = {
      {"mmmm yyyy", "July 2003"},
      {"d/m/yy", "4/7/03"},
      {"dd/mm/yyyy", "04/07/2003"},
      {"ddd dddd", "Fri Friday"},
      {"mmm", "Jul"},
      {"ddddd", "04/07/2003"},
      {"dddddd", "Friday, 4 July 2003"},
      {"hh:nn:ss.zzz", "15:07:09.042"},
      {"hh:mm", "15:07"},
      {"h:mm am/pm", "3:07 pm"},
      {"h a/p", "3 p"},
      {"hh ampm", "03 PM"},
      {"t", "15:07"},
      {"tt", "15:07:09"},
      {"c", "04/07/2003 15:07:09"},
      {"'mmmm' \"d\" d", "mmmm d 4"},
      {"YYYY-MM-DD", "2003-07-04"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), c.want) << c.format;
  // With no time of day, "c" leaves the time out entirely.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2003, 7, 4)), "04/07/2003");
  // The hour after midnight reads 12, not 0, on the twelve-hour clock.
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
  // Numbers shorter and longer than their field's width.
  EXPECT_EQ(FormatDateTime("yyyy yy m d", EncodeDate(5, 12, 31)), "0005 05 12 31");
  EXPECT_EQ(FormatDateTime("h n s z zzz", EncodeDate(2003, 7, 4) + EncodeTime(0, 0, 0, 7)), "0 0 0 7 007");
  EXPECT_EQ(FormatDateTime("yyyy yy mm dd hh nn ss zzz", EncodeDate(2000, 1, 2) + EncodeTime(23, 59, 58, 999)),
            "2000 00 01 02 23 59 58 999");
}

TEST(DateTimeTest, FormatUsesTheGivenLocaleAndSurvivesSelfReference) {
  TFormatSettings s = EnglishFormatSettings();
  // The array is 0-based, so index 6 is July.
  s.LongMonthNames[6] = "Juli";
  s.DateSeparator = '.';
  s.ShortDateFormat = "ddddd";  // names itself: must end, not recurse forever
  const TDateTime v = EncodeDate(2003, 7, 4);
  EXPECT_EQ(FormatDateTime("d/mmmm", v, s), "4.Juli");
  EXPECT_NO_THROW(FormatDateTime("ddddd", v, s));
}

// Captions that name no year (a day of a week view) or no day (a month's title) keep the long
// date form's order, words and separators.
TEST(DateTimeTest, LongDateFormWithoutItsYearOrItsDay) {
  struct Case {
    const char* long_date;
    const char* day_month;
    const char* month_year;
  };
  // A year at the end takes the separator before it, as in "mmmm d, yyyy"; a year in front takes
  // the one after it, as in "yyyy. mmmm". Quoted words such as "de" go the same way, and the
  // weekday leaves together with the day.
  const Case cases[] = {
      {"dddd, d mmmm yyyy", "dddd, d mmmm", "mmmm yyyy"},      // the English forms
      {"dddd, d. mmmm yyyy", "dddd, d. mmmm", "mmmm yyyy"},    // German
      {"dddd, mmmm d, yyyy", "dddd, mmmm d", "mmmm yyyy"},     // American
      {"dddd, d \"de\" mmmm \"de\" yyyy", "dddd, d \"de\" mmmm", "mmmm \"de\" yyyy"},
      {"yyyy. mmmm d., dddd", "mmmm d., dddd", "yyyy. mmmm"},  // Hungarian
      {"dddd, d mmmm yyyy \"г\".", "dddd, d mmmm", "mmmm yyyy \"г\"."},
      {"yyyy年m月d日dddd", "m月d日dddd", "yyyy年m月"},
      {"yyyy년 m월 d일 dddd", "m월 d일 dddd", "yyyy년 m월"},
      {"yyyy", "dddd, mmmm d", "yyyy"},  // nothing left of a part: a form of its own
  };
  const TDateTime monday = EncodeDate(2026, 12, 14);
  for (const Case& c : cases) {
    TFormatSettings s = EnglishFormatSettings();
    s.LongDateFormat = c.long_date;
    EXPECT_EQ(LongDayMonthFormat(s), c.day_month) << c.long_date;
    EXPECT_EQ(LongMonthYearFormat(s), c.month_year) << c.long_date;
  }
  EXPECT_EQ(FormatDateTime(LongDayMonthFormat(), monday), "Monday, 14 December");
  EXPECT_EQ(FormatDateTime(LongMonthYearFormat(), monday), "December 2026");
}
