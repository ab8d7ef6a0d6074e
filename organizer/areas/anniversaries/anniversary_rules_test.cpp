// The anniversaries area's plain rules: the yearly dates of the three durations, ages and row
// texts, the signs of the zodiac, the proposed dates, the list heights and selection moves.
#include "organizer/areas/anniversaries/anniversary_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }

std::vector<std::string> Texts(const std::vector<TDateTime>& days) {
  std::vector<std::string> texts;
  for (TDateTime day : days) texts.push_back(FormatDateTime("yyyy-mm-dd", day));
  return texts;
}

const TDateTime kToday = Day(2024, 5, 1);

TEST(AnniversaryDatesTest, TheThreeDurationsGiveTheirYearlyDates) {
  const struct {
    TDateTime start;
    TAnniversaryDuration duration;
    int count;
    TDateTime until;
    std::vector<std::string> first_and_last;  // the first date, the last date
    size_t dates;
  } cases[] = {
      // No end: up to 31 December of the current year plus ten.
      {Day(2024, 5, 10), TAnniversaryDuration::NoEnd, 1, 0, {"2024-05-10", "2034-05-10"}, 11},
      // End after 2: the start and two more.
      {Day(2020, 5, 10), TAnniversaryDuration::EndAfter, 2, 0, {"2020-05-10", "2022-05-10"}, 3},
      // Until on the start date: the start alone.
      {Day(2024, 7, 1), TAnniversaryDuration::Until, 1, Day(2024, 7, 1), {"2024-07-01", "2024-07-01"}, 1},
      // Until a day before the date in the last year: that year is left out.
      {Day(2020, 7, 1), TAnniversaryDuration::Until, 1, Day(2023, 6, 30), {"2020-07-01", "2022-07-01"}, 3},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> dates =
        Texts(AnniversaryDates(c.start, AnniversaryLastDay(c.start, c.duration, c.count, c.until, kToday)));
    ASSERT_EQ(dates.size(), c.dates) << c.first_and_last[0];
    EXPECT_EQ(dates.front(), c.first_and_last[0]);
    EXPECT_EQ(dates.back(), c.first_and_last[1]);
  }
}

TEST(AnniversaryDatesTest, ALeapDayStartGoesOnAsTheTwentyEighthOfFebruary) {
  const TDateTime start = Day(2000, 2, 29);
  const std::vector<std::string> dates =
      Texts(AnniversaryDates(start, AnniversaryLastDay(start, TAnniversaryDuration::NoEnd, 1, 0, kToday)));
  ASSERT_EQ(dates.size(), 35u);  // 2000 to 2034
  EXPECT_EQ(dates[0], "2000-02-29");
  EXPECT_EQ(dates[1], "2001-02-28");
  EXPECT_EQ(dates[4], "2004-02-28");  // a leap year again, and still the 28th
  EXPECT_EQ(dates.back(), "2034-02-28");
  // "End after" counts whole years from the leap day: 2001 has no 29 February.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", AnniversaryLastDay(start, TAnniversaryDuration::EndAfter, 1, 0, kToday)),
            "2001-02-28");
}

TEST(AnniversaryDatesTest, LongCountsStopAtTheLastDatableYearInsteadOfFailing) {
  const TDateTime start = Day(2020, 5, 10);
  const TDateTime last = AnniversaryLastDay(start, TAnniversaryDuration::EndAfter, 9999, 0, kToday);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", last), "9999-12-31");
  const std::vector<TDateTime> dates = AnniversaryDates(Day(9997, 3, 1), last);
  EXPECT_EQ(Texts(dates), (std::vector<std::string>{"9997-03-01", "9998-03-01", "9999-03-01"}));
}

TEST(AnniversaryDatesTest, AnUntilDateBeforeTheStartGivesNoDates) {
  EXPECT_TRUE(AnniversaryDates(Day(2024, 7, 2), Day(2024, 7, 1)).empty());
}

TEST(AnniversaryTextTest, RowsShowTitleDateAndTheAgeOfTheShownYear) {
  const TDateTime birth = Day(1990, 6, 15);
  EXPECT_EQ(AnniversaryRowText("Anna", Day(2024, 6, 15), true, birth, 2024), "Anna - 15/06/2024 (34 yrs)");
  // The age is the one reached in the shown year, for every date of that year alike.
  EXPECT_EQ(AnniversaryRowText("Anna", Day(2024, 1, 3), true, birth, 2024), "Anna - 03/01/2024 (34 yrs)");
  EXPECT_EQ(AnniversaryRowText("Wedding", Day(2024, 9, 1), false, birth, 2024), "Wedding - 01/09/2024");
  EXPECT_EQ(AnniversaryAge(Day(2000, 2, 29), 2000), 0);
}

TEST(ZodiacTest, TheTableHoldsTwelveSignsWithTheirTexts) {
  InitZodiacTable();
  EXPECT_EQ(Globals.Zodiacs[0].Text, " Aries: 20 Mar - 19 Apr");
  EXPECT_EQ(Globals.Zodiacs[9].Text, " Capricorn: 22 Dec - 19 Jan");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Globals.Zodiacs[i].Index, i + 1);
}

TEST(ZodiacTest, EveryDayHasTheSignOfItsRange) {
  const struct {
    int month, day;
    const char* sign;
  } cases[] = {{2, 17, "Aquarius"}, {2, 18, "Pisces"},    {3, 19, "Pisces"},      {3, 20, "Aries"},
               {1, 1, "Capricorn"}, {1, 19, "Capricorn"}, {1, 20, "Aquarius"},    {12, 21, "Sagittarius"},
               {12, 22, "Capricorn"}, {4, 19, "Aries"},   {4, 20, "Taurus"},      {7, 21, "Cancer"},
               {7, 22, "Leo"},      {10, 22, "Libra"},   {10, 23, "Scorpio"}};
  for (const auto& c : cases) {
    const int sign = ZodiacSignOfDate(Day(2024, c.month, c.day));
    ASSERT_GE(sign, 1);
    EXPECT_EQ(ZodiacTable()[sign - 1].Name, c.sign) << c.month << "/" << c.day;
  }
  // Every day of a leap year has a sign whose range holds it.
  for (TDateTime day = Day(2024, 1, 1); day <= Day(2024, 12, 31); day += 1) {
    const TZodiac& z = ZodiacTable()[ZodiacSignOfDate(day) - 1];
    const int m = MonthOf(day), d = DayOf(day);
    EXPECT_TRUE((m == z.StartMonth && d >= z.StartDay) || (m == z.EndMonth && d <= z.EndDay))
        << FormatDateTime("yyyy-mm-dd", day);
  }
}

TEST(AnniversaryListTest, DatesGoToTheirMonthOrSignAndNewOnesProposeTheFirstDay) {
  EXPECT_EQ(AnniversaryListOfDate(Day(2024, 2, 17), false), 2);
  EXPECT_EQ(AnniversaryListOfDate(Day(2024, 2, 17), true), 11);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", ProposedAnniversaryDate(7, 2024, false)), "2024-07-01");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", ProposedAnniversaryDate(10, 2024, true)), "2024-12-22");  // Capricorn
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", ProposedAnniversaryDate(1, 2025, true)), "2025-03-20");   // Aries
}

TEST(AnniversaryListTest, AColumnSharesItsRoomOrGivesItToTheEnlargedMonth) {
  // 460 high, a top panel of 24 and labels of 18: 328 left for the lists.
  EXPECT_EQ(AnniversaryListHeights(460, 24, 18, false, 0), (std::array<int, 6>{54, 54, 54, 54, 54, 54}));
  EXPECT_EQ(AnniversaryListHeights(460, 24, 18, true, 2), (std::array<int, 6>{2, 2, 318, 2, 2, 2}));
}

TEST(AnniversaryListTest, SelectionMovesStopAtTheEnds) {
  const struct {
    int count, selected, move, row;
  } cases[] = {{3, 1, amUp, 0},    {3, 0, amUp, -1},   {3, 1, amDown, 2},  {3, 2, amDown, -1},
               {3, -1, amDown, 0}, {3, -1, amUp, -1},  {3, 2, amFirst, 0}, {3, 0, amFirst, -1},
               {3, 0, amLast, 2},  {3, 2, amLast, -1}, {0, -1, amFirst, -1}, {0, -1, amDown, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(MovedAnniversaryRow(c.count, c.selected, c.move), c.row)
        << c.count << " " << c.selected << " " << c.move;
}

}  // namespace
