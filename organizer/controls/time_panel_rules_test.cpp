// Tables of cases for the time panel's arithmetic: normalising the minutes model, scrolling
// clamps, drag distances, the place of a time on the line and the box texts.
#include "organizer/controls/time_panel_rules.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks each arithmetic function against fixed inputs and expected results, mostly in tables
// where one row is one case. The tests share no state, and SCOPED_TRACE names the failing row.
// This printer lets a failed comparison of two models show their minutes; it stands outside the
// unnamed namespace because GoogleTest finds it by argument lookup in the namespace of
// TTimeMinutes.
void PrintTo(const TTimeMinutes& m, std::ostream* os) {
  *os << "{s " << m.s << ", f " << m.f << ", x " << m.x << ", p " << m.p << "}";
}

namespace {

// The whole model is compared, so a row also proves that the fields it does not aim at, such as x
// outside simple mode, stay untouched.
TEST(TimePanelRules, Normalize) {
  struct Case {
    const char* name;
    TTimeMinutes in;
    bool simple;
    int days;
    TTimeMinutes out;
  } cases[] = {
      {"consistent model stays", {540, 690, 0, 30}, false, 1, {540, 690, 0, 30}},
      {"finish beyond day 1 stops at 23:59", {540, 1500, 0, 30}, false, 1, {540, 1439, 0, 30}},
      {"finish may reach day 2 on two days", {540, 1500, 0, 30}, false, 2, {540, 1500, 0, 30}},
      {"finish stops at day 2's end, then at the span", {1439, 3000, 0, 0}, false, 2, {1439, 2878, 0, 0}},
      {"span never exceeds 23 h 59 m", {540, 2000, 0, 0}, false, 2, {540, 1979, 0, 0}},
      {"finish before start: finish = start, no pause", {720, 690, 0, 30}, false, 1, {720, 720, 0, 0}},
      {"pause longer than the span is cut", {540, 560, 0, 30}, false, 1, {540, 560, 0, 20}},
      {"negative times become 0", {-10, -5, 0, -30}, false, 1, {0, 0, 0, 0}},
      {"start stays on day 1", {1500, 2000, 0, 0}, false, 2, {1439, 2000, 0, 0}},
      {"simple: negative becomes 0", {540, 690, -3, 30}, true, 1, {540, 690, 0, 30}},
      {"simple: beyond the day becomes 23:59", {540, 690, 1440, 30}, true, 1, {540, 690, 1439, 30}},
      {"simple leaves the other times alone", {900, 10, 100, 30}, true, 1, {900, 10, 100, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Normalize edits its argument, so each row works on a copy.
    TTimeMinutes m = c.in;
    Normalize(m, c.simple, c.days);
    EXPECT_EQ(m, c.out);
  }
}

// The limit depends on the days shown: 1435 plus 10 stops at 1439 on one day but reaches 1445 on
// two.
TEST(TimePanelRules, ScrollTargetStaysInsideTheDaysShown) {
  struct Case {
    int top;
    bool down;
    int minutes;
    int days;
    int expected;
  } cases[] = {
      {480, true, 10, 1, 490},   {1435, true, 10, 1, 1439}, {1435, true, 10, 2, 1445},
      {2870, true, 30, 2, 2879}, {480, false, 10, 1, 470},  {5, false, 10, 2, 0},
      {0, false, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << (c.down ? " down " : " up ") << c.minutes);
    EXPECT_EQ(ScrollTarget(c.top, c.down, c.minutes, c.days), c.expected);
  }
}

// At 26 pixels per hour, 2 pixels are 4 minutes, less than one step of 5, and give 0; 3 pixels are
// 6 minutes and give 5. Thirty hours of pixels must give 1800 minutes, not a time of day.
TEST(TimePanelRules, DragMinutesCountWholeHoursOnceAndNeverWrap) {
  struct Case {
    int distance;
    int hourHeight;
    int shift;
    int expected;
  } cases[] = {
      {0, 26, 5, 0},       {2, 26, 5, 0},        {3, 26, 5, 5},         {13, 26, 5, 30},
      {26, 26, 5, 60},     {52, 26, 5, 120},     {65, 26, 5, 150},      {13, 26, 15, 30},
      {6, 26, 15, 0},      {7, 26, 15, 15},      {26 * 30, 26, 5, 1800}, {26 * 10, 26, 15, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " px, " << c.hourHeight << " px/h, shift " << c.shift);
    EXPECT_EQ(DragMinutes(c.distance, c.hourHeight, c.shift), c.expected);
  }
}

TEST(TimePanelRules, TimeY) {
  // 26 px per hour, the line starting at 8:00 of day 1.
  EXPECT_EQ(TimeY(8 * 60, 8, 0, 26, 12), 12);
  // One and a half hours below the top are 26 and 13 pixels, and the offset comes on top.
  EXPECT_EQ(TimeY(9 * 60 + 30, 8, 0, 26, 10), 26 + 13 + 10);
  // The 13 pixels of the time's half hour cancel the 13 of the top's.
  EXPECT_EQ(TimeY(8 * 60 + 30, 8, 30, 26, 0), 0);
  // A time above the top gets a negative place; it is not clamped.
  EXPECT_EQ(TimeY(7 * 60, 8, 0, 26, 0), -26);
  // Day 2 counts on from day 1.
  EXPECT_EQ(TimeY(1440 + 60, 24, 0, 26, 0), 26);
}

// A copied directive uses up no value, so in "%s %d %n" the %d still gets the hours. The overlong
// width stops the scan at its third digit, and the text passes through unchanged.
TEST(TimePanelRules, FormatHoursMinsFillsOnlyIntegerDirectives) {
  struct Case {
    const char* format;
    int hours;
    int mins;
    const char* expected;
  } cases[] = {
      {"D %2dh %.2dm", 2, 0, "D  2h 00m"},
      {"P %2dh %.2dm", 0, 30, "P  0h 30m"},
      {"%d:%02d", 12, 5, "12:05"},
      {"100%% %d", 1, 2, "100% 1"},
      {"%s %d %n", 3, 4, "%s 3 %n"},
      {"%d %d %d", 1, 2, "1 2 %d"},
      {"%999999d", 1, 2, "%999999d"},
      {"trailing %", 1, 2, "trailing %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatHoursMins(c.format, c.hours, c.mins), c.expected);
  }
}

}  // namespace
