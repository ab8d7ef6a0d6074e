// The scale arithmetic: multipliers and steps at each zoom, offsets carried between units,
// lengths measured, and where ticks and numbers stand.
#include "plugins/ruler/ruler_scale.h"

#include <gtest/gtest.h>

namespace {

// Checks the scale arithmetic at a fixed 96 pixels per inch, so that expected values can be worked
// out by hand: an inch is 96 pixels and a millimetre about 3.78. Tables cover the multiplier, the
// step, offsets and measured lengths, and one longer test follows ticks and numbers along short
// rulers. Results in floating point are compared within 1e-9, while mark positions are whole
// pixels and must match exactly.
constexpr double kPpi = 96;

TEST(RulerScaleTest, UnitMultiplierFollowsTheScaleAndOtherScalesKeepThePreviousOne) {
  // The previous multiplier passed in is 7, which no band holds, so a 7 coming back proves the
  // fallback. The rows take both sides of the band borders, such as 5 and 6 or 1000 and 1001.
  const struct {
    int scale;
    double multiplier;
  } cases[] = {{1, 100},   {2, 50},    {3, 25},    {5, 25},     {6, 20},    {8, 20},
               {9, 10},    {12, 10},   {13, 5},    {25, 5},     {26, 4},    {35, 4},
               {36, 2},    {50, 2},    {51, 1},    {125, 1},    {126, 0.5}, {300, 0.5},
               {301, 0.25}, {400, 0.25}, {401, 0.2}, {500, 0.2}, {501, 0.1}, {1000, 0.1},
               {1001, 7},  {2000, 7},  {0, 7},     {-5, 7}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(UnitMultiplierFor(c.scale, 7), c.multiplier) << c.scale;
}

TEST(RulerScaleTest, StepPixelsPerUnitAndScale) {
  // The multiplier comes from UnitMultiplierFor, so the two functions are checked as a pair: an
  // inch scale at 200 percent has 19.2 pixels per tenth, times 0.5 is 9.6 again.
  const struct {
    TRulerUnit unit;
    int scale;
    double step;
  } cases[] = {
      {TRulerUnit::ruCenti, 100, 96 / 25.4},  // a millimetre
      {TRulerUnit::ruMilli, 100, 96 / 25.4},
      {TRulerUnit::ruInch, 100, 9.6},         // a tenth of an inch
      {TRulerUnit::ruPixel, 100, 5},
      {TRulerUnit::ruInch, 200, 9.6},         // twice as large, half the multiplier
      {TRulerUnit::ruPixel, 50, 5},           // half as large, twice the multiplier
      {TRulerUnit::ruCenti, 10, 96 / 25.4},   // a tenth, ten times the multiplier
  };
  for (const auto& c : cases)
    EXPECT_NEAR(StepPixelsFor(c.unit, c.scale, UnitMultiplierFor(c.scale, 1), kPpi), c.step,
                1e-9)
        << static_cast<int>(c.unit) << " at " << c.scale;
}

TEST(RulerScaleTest, OffsetsAreCarriedIntoTheNewUnit) {
  // The row from pixels to centimetres runs 96 pixels to 25.4 mm to 2.54 cm. Without a unit the
  // number counts as millimetres, so 5 stays 5.
  const struct {
    double offset;
    TRulerUnit from, to;
    double converted;
  } cases[] = {
      {2, TRulerUnit::ruCenti, TRulerUnit::ruMilli, 20},
      {20, TRulerUnit::ruMilli, TRulerUnit::ruInch, 0.787401574803},
      {1, TRulerUnit::ruInch, TRulerUnit::ruPixel, 96},
      {96, TRulerUnit::ruPixel, TRulerUnit::ruCenti, 2.54},
      {5, TRulerUnit::ruMilli, TRulerUnit::ruNone, 5},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ConvertOffset(c.offset, c.from, c.to, kPpi), c.converted, 1e-9) << c.offset;
}

TEST(RulerScaleTest, PixelToUnitMeasuresAtScaleAndOffset) {
  // At 200 percent 97 pixels are 48.5 unscaled and count as 48. An offset of 2.7 counts as 2 for
  // pixels, giving 98, but inches keep the fraction of theirs. Without a unit the distance is
  // ignored and the offset comes back.
  const struct {
    double pixels;
    TRulerUnit unit;
    int scale;
    double offset;
    double length;
  } cases[] = {
      {96, TRulerUnit::ruCenti, 100, 0, 2.54}, {96, TRulerUnit::ruInch, 100, 0, 1},
      {96, TRulerUnit::ruPixel, 100, 0, 96},   {96, TRulerUnit::ruMilli, 100, 0, 25.4},
      {300, TRulerUnit::ruInch, 100, 0, 3.125}, {96, TRulerUnit::ruInch, 200, 0, 0.5},
      {96, TRulerUnit::ruInch, 100, 1.5, 2.5}, {96, TRulerUnit::ruPixel, 100, 2.7, 98},
      {97, TRulerUnit::ruPixel, 200, 0, 48},   {96, TRulerUnit::ruNone, 100, 4, 4},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(PixelToUnit(c.pixels, c.unit, c.scale, c.offset, kPpi), c.length, 1e-9)
        << c.pixels << " unit " << static_cast<int>(c.unit);
}

// Keeps position and text of the numbers and drops the middle marks, so that a whole scale can be
// compared with one list.
std::vector<std::pair<int, std::string>> Numbers(const std::vector<TScaleMark>& marks) {
  std::vector<std::pair<int, std::string>> numbers;
  for (const TScaleMark& m : marks)
    if (m.Number) numbers.emplace_back(m.Position, m.Text);
  return numbers;
}

TEST(RulerScaleTest, TicksEveryTwoStepsLongEveryFifthNumbersEveryTenSteps) {
  const double mm = 96 / 25.4;
  const std::vector<TScaleMark> ticks = ScaleTicks(mm, 80);
  // The tick at 20 mm stands at 75.6 pixels; the next, at 22 mm, would be at 83.1 and past the
  // end.
  ASSERT_EQ(ticks.size(), 11u);  // 0, 2, ..., 20 mm
  // Positions are cut, not rounded: 2 mm are 7.56 pixels and give 7.
  EXPECT_EQ(ticks[1].Position, 7);
  EXPECT_TRUE(ticks[0].Long);
  EXPECT_FALSE(ticks[1].Long);
  EXPECT_TRUE(ticks[5].Long);
  EXPECT_EQ(ticks[5].Position, 37);

  const auto marks = ScaleNumbers(TRulerUnit::ruCenti, mm, 1, 0, true, 80);
  // Steps 5, 10, 15 and 20 fit; step 25 would be at 94 pixels. The first mark stands at 18.9, cut
  // to 18.
  ASSERT_EQ(marks.size(), 4u);  // half, 1, one and a half, 2 cm
  EXPECT_FALSE(marks[0].Number);
  EXPECT_EQ(marks[0].Position, 18);
  EXPECT_EQ(Numbers(marks), (std::vector<std::pair<int, std::string>>{{37, "1"}, {75, "2"}}));

  using Expected = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(Numbers(ScaleNumbers(TRulerUnit::ruMilli, mm, 1, 0, true, 80)),
            (Expected{{37, "10"}, {75, "20"}}));
  // Ten steps of five pixels lie 50 apart on screen and also read 50, as the scale is 100 percent.
  EXPECT_EQ(Numbers(ScaleNumbers(TRulerUnit::ruPixel, 5, 1, 0, true, 120)),
            (Expected{{50, "50"}, {100, "100"}}));
  // The step is 9.6 pixels, so ten of them are exactly one inch, 96 pixels.
  EXPECT_EQ(Numbers(ScaleNumbers(TRulerUnit::ruInch, 9.6, 1, 0, true, 200)),
            (Expected{{96, "1"}, {192, "2"}}));
  // Three times as large: half an inch per number.
  EXPECT_EQ(Numbers(ScaleNumbers(TRulerUnit::ruInch, 14.4, 0.5, 0, true, 300)),
            (Expected{{144, "0.5"}, {288, "1"}}));
  // An offset shifts the numbers; without minus signs they show their size.
  EXPECT_EQ(Numbers(ScaleNumbers(TRulerUnit::ruCenti, mm, 1, -3, true, 80)),
            (Expected{{37, "-2"}, {75, "-1"}}));
  // The offset is added before the sign is dropped: 1 - 3 is -2 and shows as 2, so the numbers
  // fall towards zero and then rise.
  EXPECT_EQ(Numbers(ScaleNumbers(TRulerUnit::ruCenti, mm, 1, -3, false, 80)),
            (Expected{{37, "2"}, {75, "1"}}));
}

TEST(RulerScaleTest, NumbersHaveAtMostTwoDecimals) {
  // 0.1 + 0.2 is not exactly 0.3 in binary and must not show it; -0.001 rounds to zero and must
  // lose its minus sign.
  const struct {
    double value;
    const char* text;
  } cases[] = {{1, "1"},     {0.25, "0.25"}, {2.5, "2.5"},    {-2, "-2"},
               {0, "0"},     {0.1 + 0.2, "0.3"}, {-0.001, "0"}, {1234.567, "1234.57"}};
  for (const auto& c : cases) EXPECT_EQ(ScaleNumberText(c.value), c.text) << c.value;
}

}  // namespace
