// Colour texts: names where the class library has one, hexadecimal values otherwise, and
// texts that are no colour.
#include "platform/core/color_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorTextTest, WritesNamesOrHexadecimalAndReadsThemBack) {
  const struct {
    uint32_t color;
    const char* text;
  } cases[] = {
      {0x000000, "clBlack"},    {0x00FFFF, "clYellow"},   {0x0000FF, "clRed"},
      {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0x104E4A, "$00104E4A"},
      {0xB3DEF5, "$00B3DEF5"},  {0x000001, "$00000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    // Differs from every colour in the table, so a call that returned true without storing a
    // result would be noticed.
    uint32_t read = 0x123456;
    EXPECT_TRUE(StringToColor(c.text, read)) << c.text;
    EXPECT_EQ(read, c.color) << c.text;
  }
}

TEST(ColorTextTest, ReadsOtherSpellingsOfNamesAndNumbers) {
  const struct {
    const char* text;
    uint32_t color;
  } cases[] = {
      {"CLYELLOW", 0x00FFFF}, {"clwhite", 0xFFFFFF}, {"$B3DEF5", 0xB3DEF5},
      {"$b3def5", 0xB3DEF5},  {"255", 0x0000FF},     {"$00FFFFFF", 0xFFFFFF},
  };
  // The default 7 is none of the expected colours, so a text that failed to read cannot pass by
  // accident.
  for (const auto& c : cases) EXPECT_EQ(StringToColorDef(c.text, 7), c.color) << c.text;
}

TEST(ColorTextTest, TextsThatAreNoColourLeaveTheDefault) {
  // The numbers fail for different reasons: "$1000000" is one above the largest colour,
  // "$80000005" has a bit set in the top byte, and the row of nines does not fit in 64 bits. The
  // starting value 0x42 shows that a failed read stores nothing.
  for (const char* text : {"", "$", "clNoSuchColour", "$1000000", "-5", "12abc", "$GG",
                           "99999999999999999999", " 5", "$80000005"}) {
    uint32_t color = 0x42;
    EXPECT_FALSE(StringToColor(text, color)) << text;
    EXPECT_EQ(color, 0x42u) << text;
    EXPECT_EQ(StringToColorDef(text, 0xABCDEF), 0xABCDEFu) << text;
  }
}

}  // namespace
