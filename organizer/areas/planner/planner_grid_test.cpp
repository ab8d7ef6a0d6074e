// What the year planner grid shows, worked out without a window: the cells of a year from the
// event days (tags, hints, colours) under the page's type and the user's filter, free time, the
// hint line of a free day, the marked days, the delete question and the event types.
#include "organizer/areas/planner/planner_grid.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "organizer/areas/planner/planner_legends.h"

namespace {

// The tests feed hand-made day rows, dates and hints to the grid's functions and compare the
// results with literal values, so neither a database nor a window is needed. Row and Occurrence
// build the input, Caption and Colour stand in for the type lookups, and Shown turns the filled
// cells into a short list that can be compared at once. The legend tests at the end check the
// fixed type table and the colour lookup, which reads the shared Globals.PlannerColours.
TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }

// A day row of event master, occurrence start..end, day number instance.
TPlannerDayRow Row(int master, int detail, int legend, TDateTime start, TDateTime end, int instance,
                   bool repeating = false) {
  // The row's own date follows from the day number: instance 3 of an occurrence starting on 3
  // August lies on 5 August.
  return {master, detail, legend, start + instance - 1, repeating, start, end, instance};
}

// Every day row of an occurrence; detail ids from first_detail on.
std::vector<TPlannerDayRow> Occurrence(int master, int first_detail, int legend, TDateTime start,
                                       TDateTime end, bool repeating = false) {
  std::vector<TPlannerDayRow> rows;
  // The end day is included, so 30 December to 2 January yields four rows with consecutive detail
  // IDs.
  for (int i = 1; start + i - 1 <= end; ++i)
    rows.push_back(Row(master, first_detail + i - 1, legend, start, end, i, repeating));
  return rows;
}

std::string Caption(int id) { return id == 1 ? "Vacation" : id == 3 ? "Meeting" : "Type " + std::to_string(id); }
// Gives each type used here a different colour, 0x010042 for 1 and 0x030042 for 3, so a cell's
// colour tells which row filled it.
TColorValue Colour(int id) { return 0x010000 * id + 0x42; }

// The cells that show something, as "m/d tag colour".
std::vector<std::string> Shown(const TPlannerCells& cells) {
  std::vector<std::string> shown;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 31; ++d)
      if (cells[m][d].Tag != -1 || cells[m][d].Coloured)
        shown.push_back(std::to_string(m) + "/" + std::to_string(d) + " " +
                        std::to_string(cells[m][d].Tag) + " " + std::to_string(cells[m][d].Colour));
  return shown;
}

TEST(PlannerGridTest, TheHintTellsTheDayTheTypeTheOccurrenceAndItsLength) {
  // Beside the usual case the table covers a one-day event, which still reads "1 days", and an
  // empty caption, which leaves two blanks in a row.
  const struct {
    TPlannerDayRow row;
    const char* caption;
    const char* hint;
  } cases[] = {
      // The third day of a repeating "Vacation" from Monday to Friday.
      {Row(1, 12, 1, Day(2026, 8, 3), Day(2026, 8, 7), 3, true), "Vacation",
       "(*** Repeating ***) - Day 3 of Vacation from Monday, 3 August 2026 to Friday, 7 August "
       "2026 (5 days)"},
      {Row(2, 20, 2, Day(2026, 3, 3), Day(2026, 3, 3), 1), "Travel",
       "Day 1 of Travel from Tuesday, 3 March 2026 to Tuesday, 3 March 2026 (1 days)"},
      {Row(3, 30, 0, Day(2025, 12, 30), Day(2026, 1, 2), 4), "",
       "Day 4 of  from Tuesday, 30 December 2025 to Friday, 2 January 2026 (4 days)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlannerDayHint(c.row, c.caption), c.hint);
}

TEST(PlannerGridTest, TheYearsCellsShowTheirDayRowsWithTheLaterRowWinning) {
  std::vector<TPlannerDayRow> rows;
  // From 30 December to 2 January: in 2026 its days 3 and 4 show.
  for (const TPlannerDayRow& r : Occurrence(1, 10, 1, Day(2025, 12, 30), Day(2026, 1, 2))) rows.push_back(r);
  // Two events on 5 and 6 March: the rows come by date, then day number.
  rows.push_back(Row(2, 20, 3, Day(2026, 3, 5), Day(2026, 3, 6), 1));
  rows.push_back(Row(3, 30, 2, Day(2026, 3, 4), Day(2026, 3, 5), 2));
  rows.push_back(Row(2, 21, 3, Day(2026, 3, 5), Day(2026, 3, 6), 2));
  TPlannerCells cells;
  FillPlannerCells(cells, rows, 2026, {}, Caption, Colour);
  // Details 10 and 11 are missing, as they fall on 30 and 31 December 2025 and the grid shows
  // 2026.
  EXPECT_EQ(Shown(cells), (std::vector<std::string>{
                              "1/1 12 " + std::to_string(Colour(1)),
                              "1/2 13 " + std::to_string(Colour(1)),
                              "3/5 30 " + std::to_string(Colour(2)),
                              "3/6 21 " + std::to_string(Colour(3))}));
  EXPECT_EQ(cells[1][2].Hint,
            "Day 4 of Vacation from Tuesday, 30 December 2025 to Friday, 2 January 2026 (4 days)");
  // Event 3 has type 2, which Caption names "Type 2"; its second day won this cell.
  EXPECT_EQ(cells[3][5].Hint.substr(0, 14), "Day 2 of Type ");
  EXPECT_TRUE(cells[3][7].Hint.empty());
}

TEST(PlannerGridTest, ThePagesTypeAndTheUsersFilterChooseTheRows) {
  // Three one-day events on 1, 2 and 3 May, so the tags found on those days tell which rows
  // passed.
  std::vector<TPlannerDayRow> rows = {Row(1, 10, 1, Day(2026, 5, 1), Day(2026, 5, 1), 1),
                                      Row(2, 20, 3, Day(2026, 5, 2), Day(2026, 5, 2), 1),
                                      Row(3, 30, 3, Day(2026, 5, 3), Day(2026, 5, 3), 1)};
  // Turns down master 2 only, which is detail 20.
  const auto with_category = [](int master) { return master != 2; };
  // Each rule lists the page's type, whether the filter is on, the filter's type and the category
  // test. All of them must let a row through, so page type 1 against filter type 3 leaves nothing.
  const struct {
    const char* name;
    TPlannerShowRule rule;
    std::vector<int> tags;
  } cases[] = {
      {"everything", {}, {10, 20, 30}},
      {"the page's type", {3, false, 0, nullptr}, {20, 30}},
      {"the filter's type", {0, true, 3, nullptr}, {20, 30}},
      {"a type while the filter is off", {0, false, 3, nullptr}, {10, 20, 30}},
      {"the filter's categories", {0, true, 0, with_category}, {10, 30}},
      {"type and categories", {0, true, 3, with_category}, {30}},
      {"the page's type against the filter's", {1, true, 3, nullptr}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPlannerCells cells;
    FillPlannerCells(cells, rows, 2026, c.rule, Caption, Colour);
    std::vector<int> tags;
    for (int d = 1; d <= 3; ++d)
      if (cells[5][d].Tag != -1) tags.push_back(cells[5][d].Tag);
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(PlannerGridTest, FreeTimeColoursEveryDayOfTheYearThatNobodyHasAnEventOn) {
  // In the last case 29 February is given twice, once with a time of day, and counts once. With 1
  // March that makes two busy days, 366 - 2 = 364, while the day in 2023 has no effect.
  const struct {
    int year;
    std::vector<TDateTime> busy;
    int free_days;
  } cases[] = {
      {2026, {}, 365},
      {2024, {}, 366},
      {2024, {Day(2024, 2, 29), Day(2024, 2, 29) + 0.5, Day(2024, 3, 1), Day(2023, 3, 2)}, 364},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    TPlannerCells cells;
    MarkFreeTime(cells, c.year, c.busy);
    int free_days = 0;
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d)
        if (cells[m][d].Coloured) {
          // No cell past the month's end may be coloured, which the count alone would not pin to a
          // date.
          EXPECT_LE(d, DaysInMonth(c.year, m));
          EXPECT_EQ(cells[m][d].Colour, kPlannerFreeTimeColour);
          ++free_days;
        }
    EXPECT_EQ(free_days, c.free_days);
  }
  TPlannerCells cells;
  // 2 March checks that a busy leap day does not shift the days after it.
  MarkFreeTime(cells, 2024, {Day(2024, 2, 29)});
  EXPECT_FALSE(cells[2][29].Coloured);
  EXPECT_TRUE(cells[3][2].Coloured);
}

TEST(PlannerGridTest, AFreeDaysHintLineGivesTheDateTheDayOfTheYearAndTheWeek) {
  // 7 January 2024 is the first Sunday of the year and already lies in week 2, so these weeks
  // begin on Sunday. The added 0.9 shows that the time of day changes neither the date nor the
  // numbers.
  const struct {
    TDateTime day;
    const char* line;
  } cases[] = {
      {Day(2024, 2, 29), "Thursday, 29 February 2024 - Day 60, Week 9"},
      {Day(2024, 1, 1), "Monday, 1 January 2024 - Day 1, Week 1"},
      {Day(2024, 1, 7) + 0.9, "Sunday, 7 January 2024 - Day 7, Week 2"},
      {Day(2026, 12, 31), "Thursday, 31 December 2026 - Day 365, Week 53"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlannerFreeDayInfo(c.day), c.line);
}

TEST(PlannerGridTest, TheMarkedDaysAreTheOccurrenceWithinTheYear) {
  // Occurrences reaching over either end of 2026 are cut at 1 January or 31 December, and one
  // reaching over both covers the whole year. The zero dates stand for no marked occurrence.
  const struct {
    TDateTime start, end;
    bool marked;
    TDateTime from, to;
  } cases[] = {
      {Day(2026, 3, 3), Day(2026, 3, 5), true, Day(2026, 3, 3), Day(2026, 3, 5)},
      {Day(2025, 12, 30), Day(2026, 1, 2), true, Day(2026, 1, 1), Day(2026, 1, 2)},
      {Day(2026, 12, 30), Day(2027, 1, 2), true, Day(2026, 12, 30), Day(2026, 12, 31)},
      {Day(2025, 12, 1), Day(2027, 1, 2), true, Day(2026, 1, 1), Day(2026, 12, 31)},
      {Day(2025, 3, 3), Day(2025, 3, 5), false, 0, 0},
      {0, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime from = 0, to = 0;
    EXPECT_EQ(PlannerHighlightDays(c.start, c.end, 2026, from, to), c.marked);
    // From and To are compared only for a marked occurrence, as they mean nothing when the
    // function returns false.
    if (c.marked) {
      EXPECT_EQ(from, c.from);
      EXPECT_EQ(to, c.to);
    }
  }
}

TEST(PlannerGridTest, TheDeleteQuestionQuotesTheHintAfterTheDayNumber) {
  // The second hint has a capital "OF" and another "of" inside the caption: the search ignores
  // case and cuts at the first match only. An empty hint still gives the question itself.
  const struct {
    const char* hint;
    const char* question;
  } cases[] = {
      {"Day 2 of Travel from Tuesday, 3 March 2026 to Thursday, 5 March 2026 (3 days)",
       "Travel from Tuesday, 3 March 2026 to Thursday, 5 March 2026 (3 days)\n\nDelete this event?"},
      {"Day 12 OF Proof of concept from x to y (20 days)",
       "Proof of concept from x to y (20 days)\n\nDelete this event?"},
      {"", "\n\nDelete this event?"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlannerDeleteQuestion(c.hint), c.question);
  // Of the 1200 characters left after "Day 1 of " only 999 are kept, and the question is added
  // after the cut, so it is never shortened itself.
  EXPECT_EQ(PlannerDeleteQuestion("Day 1 of " + std::string(1200, 'x')).size(),
            999 + std::string("\n\nDelete this event?").size());
}

TEST(PlannerGridTest, ADayIsProposedInTheShownYearWithTheLeapDayInFebruary) {
  // Only 29 February in a common year is moved; a leap year keeps it.
  EXPECT_EQ(PlannerDayInYear(2026, 3, 4), Day(2026, 3, 4));
  EXPECT_EQ(PlannerDayInYear(2025, 2, 29), Day(2025, 2, 28));
  EXPECT_EQ(PlannerDayInYear(2028, 2, 29), Day(2028, 2, 29));
}

TEST(PlannerLegendsTest, FifteenTypesWithFixedColoursAndDefaultCaptions) {
  // The last three IDs lie outside 1 to 15 and give an empty caption and white instead of failing.
  const struct {
    int id;
    const char* caption;
    TColorValue colour;
  } cases[] = {{1, "Vacation", 0xB3DEF5},  {2, "Travel", 0x00D7FF},     {3, "Meeting", 0xFAE6E6},
               {6, "Trade Show", 0xFFFF00}, {9, "Project 3", 0xB9DAFF}, {15, "Unused 6", 0x7AA0FF},
               {0, "", 0xFFFFFF},           {16, "", 0xFFFFFF},         {-1, "", 0xFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(PlannerDefaultLegendName(c.id), c.caption);
    EXPECT_EQ(PlannerLegendColour(c.id), c.colour);
  }
  std::set<TColorValue> colours;
  for (int id = 1; id <= kPlannerLegendCount; ++id) colours.insert(PlannerLegendColour(id));
  // A set drops duplicates, so 15 entries prove that no two types share a default colour. Finding
  // a type by its colour depends on that.
  EXPECT_EQ(colours.size(), 15u);
}

TEST(PlannerLegendsTest, TheTypeOfAColourIsTheLowestWithThatColour) {
  // The colour table is shared by the whole program, so it is saved here and put back at the end;
  // the EXPECT checks between do not leave the test early.
  const auto saved = Globals.PlannerColours;
  InitPlannerColours();
  EXPECT_EQ(Globals.PlannerColours[0], 0xFFFFFF);
  EXPECT_EQ(Globals.PlannerColours[4], 0x00FFFF);
  EXPECT_EQ(PlannerLegendOfColour(0x00D7FF), 2);
  EXPECT_EQ(PlannerLegendOfColour(0x7AA0FF), 15);
  // White is the colour of entry 0, yet the answer 0 means no type, just as for a colour that is
  // not in the table.
  EXPECT_EQ(PlannerLegendOfColour(0xFFFFFF), 0);  // entry 0 is no type
  EXPECT_EQ(PlannerLegendOfColour(0x123456), 0);
  // Type 12 now has the same colour as type 2, and the lower number must be returned.
  Globals.PlannerColours[12] = 0x00D7FF;
  EXPECT_EQ(PlannerLegendOfColour(0x00D7FF), 2);
  Globals.PlannerColours = saved;
}

}  // namespace
