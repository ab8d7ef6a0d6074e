// The ruler windows' rules: grips, arrow keys, length texts, colours and the colour kept per
// user.
#include "plugins/ruler/ruler_frames.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/core/ini_file.h"

namespace {

// Table-driven checks of the free functions behind the ruler windows, called with plain numbers so
// that no window is opened. Each row pairs the inputs with the expected answer, and the loops
// print the inputs of a row that fails. The last test is the one that touches the disk: it writes
// and reads a colour through an ini file in a temporary folder, which it removes at the end.
TEST(RulerFramesTest, TheLastTenPixelsSizeEverywhereElseMoves) {
  using K = TRulerKind;
  using A = THitArea;
  // Rows sit on both sides of a grip's border: at width 400, x 391 sizes and 390 still moves.
  // Corner2 at 335,335 lies in both of its grips and pins that the right edge wins.
  const struct {
    TRulerKind kind;
    bool vertical;
    int x, y;
    THitArea area;
  } cases[] = {
      // straight, 400 x 65 (horizontal) or 65 x 400 (vertical)
      {K::rkStraight, false, 391, 30, A::haRightEdge}, {K::rkStraight, false, 390, 30, A::haCaption},
      {K::rkStraight, false, 200, 64, A::haCaption},   {K::rkStraight, true, 30, 391, A::haBottomEdge},
      {K::rkStraight, true, 60, 200, A::haCaption},
      // frames, 340 x 340
      {K::rkCorner1, false, 335, 5, A::haRightEdge},   {K::rkCorner1, false, 100, 9, A::haTopEdge},
      {K::rkCorner1, false, 100, 10, A::haCaption},    {K::rkCorner1, false, 100, 335, A::haCaption},
      {K::rkCorner2, false, 335, 335, A::haRightEdge}, {K::rkCorner2, false, 100, 335, A::haBottomEdge},
      {K::rkCorner2, false, 100, 5, A::haCaption},     {K::rkSquare, false, 20, 331, A::haBottomEdge},
      {K::rkSquare, false, 20, 330, A::haCaption},
  };
  for (const auto& c : cases) {
    const bool straight_vertical = c.kind == K::rkStraight && c.vertical;
    // A straight ruler swaps its 400 and 65 with the direction; the frames are 340 square either
    // way.
    const int w = c.kind == K::rkStraight ? (c.vertical ? 65 : 400) : 340;
    const int h = c.kind == K::rkStraight ? (straight_vertical ? 400 : 65) : 340;
    EXPECT_EQ(RulerHitTest(c.kind, c.vertical, w, h, c.x, c.y), c.area)
        << static_cast<int>(c.kind) << " at " << c.x << "," << c.y;
  }
}

TEST(RulerFramesTest, ArrowKeysMoveWithShiftOrCtrlAndSizeOtherwise) {
  using K = TRulerKind;
  using Key = TArrowKey;
  // A step holds dx, dy, dw, dh. Shift alone moves by 1 and Ctrl alone by 15; no modifier sizes by
  // 1 and both together by 15. A straight ruler sizes along its length only, so Up on a horizontal
  // one gives all zeros.
  const struct {
    TRulerKind kind;
    bool vertical;
    TArrowKey key;
    bool shift, ctrl, other;
    TKeyStep step;
  } cases[] = {
      {K::rkStraight, false, Key::akLeft, false, true, false, {-15, 0, 0, 0}},
      {K::rkStraight, false, Key::akDown, true, false, false, {0, 1, 0, 0}},
      {K::rkStraight, false, Key::akLeft, false, false, false, {0, 0, -1, 0}},
      {K::rkStraight, false, Key::akUp, false, false, false, {0, 0, 0, 0}},
      {K::rkStraight, true, Key::akLeft, false, false, false, {0, 0, 0, 0}},
      {K::rkStraight, true, Key::akDown, true, true, false, {0, 0, 0, 15}},
      {K::rkCorner1, false, Key::akUp, false, false, false, {0, 0, 0, -1}},
      {K::rkSquare, false, Key::akRight, true, true, false, {0, 0, 15, 0}},
      {K::rkCorner2, false, Key::akRight, false, true, false, {15, 0, 0, 0}},
      {K::rkCorner2, false, Key::akRight, false, true, true, {0, 0, 0, 0}},  // Alt as well
  };
  for (const auto& c : cases)
    EXPECT_EQ(RulerKeyStep(c.kind, c.vertical, c.key, c.shift, c.ctrl, c.other), c.step)
        << static_cast<int>(c.kind) << " key " << static_cast<int>(c.key) << " shift "
        << c.shift << " ctrl " << c.ctrl;
}

TEST(RulerFramesTest, LengthTextsInUnitsOrWholePixels) {
  // 500 pixels at 96 per inch are 500 / 96 * 2.54 = 13.2291666 cm, cut to three decimals.
  EXPECT_EQ(StraightLengthText(13.2291666, TRulerUnit::ruCenti), "13.229");
  EXPECT_EQ(StraightLengthText(500, TRulerUnit::ruPixel), "500");
  // Frames join width and height with a colon for real units and with a comma for pixels.
  EXPECT_EQ(FrameLengthText(3.125, 3.125, TRulerUnit::ruInch), "3.125 : 3.125");
  EXPECT_EQ(FrameLengthText(300, 260, TRulerUnit::ruPixel), "300, 260");
}

TEST(RulerFramesTest, NumberBandIsTheColourDarkenedByAFifth) {
  // Values hold red in the lowest byte. Each channel loses 51, a fifth of 255, not a fifth of
  // itself: salmon's red 0xFA (250) becomes 0xC7 (199).
  const struct {
    uint32_t color, scale;
  } cases[] = {
      {0xB3DEF5, 0x80ABC2},  // wheat: 245, 222, 179 -> 194, 171, 128
      {0x7280FA, 0x3F4DC7},  // salmon
      {0x333C1E, 0x000900},  // channels below 51 stop at 0
      {0x000000, 0x000000},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleColorOf(c.color), c.scale) << std::hex << c.color;
  // The menu's colours, in their order, with wheat the default.
  EXPECT_STREQ(kRulerColors[0].Caption, "Aqua Marine");
  EXPECT_STREQ(kRulerColors[kRulerColorCount - 1].Caption, "Yellow");
  EXPECT_STREQ(kRulerColors[19].Caption, "Wheat");
  EXPECT_EQ(kRulerColors[19].Color, kDefaultRulerColor);
  EXPECT_EQ(kRulerColors[11].Color, 0xAAE8EEu);  // pale gold: 238, 232, 170
}

TEST(RulerFramesTest, RulerColorIsKeptPerUserAsAColourText) {
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char name[] = "/tmp/kestrum_ruler_XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  TIniFile ini(folder + "/ruler.ini");
  // Nothing has been written yet, so the default has to come back.
  EXPECT_EQ(ReadRulerColor(ini, "3 - Settings"), kDefaultRulerColor);
  WriteRulerColor(ini, "3 - Settings", 0xAAE8EE);
  // The text is a dollar sign and eight hex digits, padded with zeros.
  EXPECT_EQ(ini.ReadString("3 - Settings", "RulerColor", ""), "$00AAE8EE");
  EXPECT_EQ(ReadRulerColor(ini, "3 - Settings"), 0xAAE8EEu);
  // The colour stored in the other section must not show up here.
  EXPECT_EQ(ReadRulerColor(ini, "4 - Settings"), kDefaultRulerColor);
  // A text that names no colour falls back to the default as a missing key does.
  ini.WriteString("4 - Settings", "RulerColor", "clNoSuchColour");
  EXPECT_EQ(ReadRulerColor(ini, "4 - Settings"), kDefaultRulerColor);
  // The checks above are EXPECTs, which do not end the test, so the folder goes even when one
  // fails.
  std::filesystem::remove_all(folder);
}

}  // namespace
