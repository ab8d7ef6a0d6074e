// Tests of the alarm times: fire times, snooze entries and rounding.
#include "organizer/areas/alarms/alarm_time.h"

#include <gtest/gtest.h>

namespace {

// Checks the alarm time functions mostly through tables of inputs and expected texts. Results pass
// through one formatter that writes date, hour and minute, or "none" for an empty result, so a
// refused input is compared in the same way as a valid time. Each table is walked by a loop that
// prints the failing input beside the mismatch.
TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }
std::string Text(std::optional<TDateTime> t) {
  return t ? FormatDateTime("yyyy-mm-dd hh:nn", *t) : "none";
}

// The item dates are at midnight, so 08:50 in the results comes from the alarm alone. The long
// month offsets test the year carry: 13 months before January 2025 is 24300 - 13 = 24287, year
// 2023 with remainder 11, December. A count of -9999 months gives 34299, year 2858 with remainder
// 3, April.
TEST(AlarmTimeTest, FireTimeMovesTheItemDateBackByTheOffset) {
  const TDateTime at0850 = EncodeTime(8, 50, 0, 0);
  struct Case {
    TDateTime date;
    int count, period;
    const char* fire;
  } cases[] = {
      {Day(2025, 6, 12), 0, apDays, "2025-06-12 08:50"},     // on the date itself
      {Day(2025, 6, 12), 3, apDays, "2025-06-09 08:50"},
      {Day(2025, 3, 1), 1, apDays, "2025-02-28 08:50"},
      {Day(2025, 6, 12), -2, apDays, "2025-06-14 08:50"},    // a negative count lies after
      {Day(2025, 6, 12), 1, apWeeks, "2025-06-05 08:50"},
      {Day(2025, 1, 3), 2, apWeeks, "2024-12-20 08:50"},
      {Day(2025, 1, 3), -1, apWeeks, "2025-01-10 08:50"},
      {Day(2025, 3, 31), 1, apMonths, "2025-02-28 08:50"},   // cut to February's length
      {Day(2024, 3, 31), 1, apMonths, "2024-02-29 08:50"},
      {Day(2025, 5, 31), 3, apMonths, "2025-02-28 08:50"},
      {Day(2024, 5, 31), 3, apMonths, "2024-02-29 08:50"},
      {Day(2025, 7, 31), 1, apMonths, "2025-06-30 08:50"},
      {Day(2025, 1, 15), 13, apMonths, "2023-12-15 08:50"},  // across more than a year
      {Day(2025, 1, 31), -1, apMonths, "2025-02-28 08:50"},
      {Day(2025, 11, 30), -3, apMonths, "2026-02-28 08:50"},
      {Day(2024, 2, 29), 1, apYears, "2023-02-28 08:50"},    // from 29 February
      {Day(2024, 2, 29), 4, apYears, "2020-02-29 08:50"},
      {Day(2024, 2, 29), -1, apYears, "2025-02-28 08:50"},
      {Day(2024, 2, 29), 100, apYears, "1924-02-29 08:50"},
      {Day(2100, 2, 28), 0, apYears, "2100-02-28 08:50"},
      {Day(2025, 6, 12), 5, 9, "2025-06-12 08:50"},          // an unknown unit moves nothing
      {Day(1899, 12, 30), 1, apDays, "1899-12-29 08:50"},    // before the day count's zero
      {Day(1899, 12, 29), -1, apDays, "1899-12-30 08:50"},
      {Day(1, 1, 2), 1, apDays, "0001-01-01 08:50"},
      {Day(1, 1, 1), 1, apDays, "none"},                     // before year 1
      {Day(9999, 12, 31), -1, apDays, "none"},               // after year 9999
      {Day(2025, 1, 1), 9999, apYears, "none"},
      {Day(2025, 1, 1), -9999, apMonths, "2858-04-01 08:50"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all failing cases.
  for (const Case& c : cases)
    EXPECT_EQ(Text(AlarmFireTime(c.date, c.count, c.period, at0850)), c.fire)
        << Text(c.date) << " " << c.count << " units " << c.period;
}

// In the first check 12 June 06:00 moves back to 12 May 06:00, and the alarm's 02:30 is added to
// it, giving 08:30.
TEST(AlarmTimeTest, FireTimeKeepsTheItemsTimeOfDayAndTakesOnlyTheAlarmsTime) {
  // An item date with a time of its own, an alarm time stored with a date part.
  EXPECT_EQ(Text(AlarmFireTime(Day(2025, 6, 12) + EncodeTime(6, 0, 0, 0), 1, apMonths,
                               Day(1899, 12, 30) + EncodeTime(2, 30, 0, 0))),
            "2025-05-12 08:30");
  // 0.75 of a day is 18:00; the whole days of 1 January 2020 must not reach the result.
  EXPECT_EQ(Text(AlarmFireTime(Day(2025, 6, 12), 0, apDays, Day(2020, 1, 1) + 0.75)), "2025-06-12 18:00");
  // 23:59 on the last day of year 9999 is still a time.
  EXPECT_EQ(Text(AlarmFireTime(Day(9999, 12, 31), 0, apDays, EncodeTime(23, 59, 0, 0))),
            "9999-12-31 23:59");
}

// The refused texts stop at different steps. "1,5", "1e3" and "0x10" hold a character the scan
// rejects, "1.2.3" has a second point, and "." has no digit. "0" and "-1" parse but are not
// positive, and "3000000" is a valid number whose date lies beyond year 9999.
TEST(AlarmTimeTest, CustomDaysAcceptsPositiveDecimalNumbersOnly) {
  // With 10:00 as the start, fractions are easy to follow: 1.25 days is one day and six hours, so
  // 13 June 16:00.
  const TDateTime now = Day(2025, 6, 12) + EncodeTime(10, 0, 0, 0);
  struct Case {
    const char* text;
    const char* snooze;
  } cases[] = {
      {"0.5", "2025-06-12 22:00"}, {"2", "2025-06-14 10:00"},  {" 1.25 ", "2025-06-13 16:00"},
      {".5", "2025-06-12 22:00"},  {"+1", "2025-06-13 10:00"}, {"3.", "2025-06-15 10:00"},
      {"", "none"},                {"abc", "none"},            {"1,5", "none"},
      {"0", "none"},               {"-1", "none"},             {"1e3", "none"},
      {"nan", "none"},             {"inf", "none"},            {"0x10", "none"},
      {"1.2.3", "none"},           {".", "none"},              {"3000000", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(CustomDaysSnooze(c.text, now)), c.snooze) << c.text;
}

TEST(AlarmTimeTest, SnoozeChoicesAddMinutesOrDays) {
  // Five minutes before midnight, so that even the 10-minute choice has to change the date; 480
  // minutes are eight hours and end at 07:55.
  const TDateTime now = Day(2025, 6, 12) + EncodeTime(23, 55, 0, 0);
  EXPECT_EQ(Text(SnoozeMinutes(now, 10)), "2025-06-13 00:05");
  EXPECT_EQ(Text(SnoozeMinutes(now, 480)), "2025-06-13 07:55");
  EXPECT_EQ(Text(SnoozeDays(now, 1)), "2025-06-13 23:55");
  EXPECT_EQ(Text(SnoozeDays(now, 7)), "2025-06-19 23:55");
}

// The pairs 10:02 and 10:03, and 10:57 and 10:58, lie on either side of a rounding limit. From
// 23:58 on, rounding up would reach midnight, so 23:55 is expected instead.
TEST(AlarmTimeTest, NowToTheNearestFiveMinutesStaysOnTheSameDay) {
  struct Case {
    int h, m, s;
    const char* rounded;
  } cases[] = {
      {10, 57, 0, "10:55"}, {10, 57, 59, "10:55"},
      {10, 58, 0, "11:00"},  // 11:00, where 10:00 was a plainly wrong time
      {10, 2, 0, "10:00"},  {10, 3, 0, "10:05"}, {0, 0, 0, "00:00"}, {9, 30, 0, "09:30"},
      {23, 57, 0, "23:55"}, {23, 58, 0, "23:55"}, {23, 59, 59, "23:55"},
  };
  // The input carries a date to show that only its time of day matters, and the added ":00" checks
  // that the seconds are cleared, as with 10:57:59.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime("hh:nn:ss", NearestFiveMinutes(EncodeDate(2025, 6, 2) +
                                                             EncodeTime(c.h, c.m, c.s, 0))),
              std::string(c.rounded) + ":00")
        << c.h << ":" << c.m << ":" << c.s;
}

}  // namespace
