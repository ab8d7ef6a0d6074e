// Tests of the tab drawing library: colour and pixel arithmetic as tables, the exact pixels of
// bands, frames and shadows on small pictures, tab outlines and caption fitting, and that no
// routine draws outside its picture or divides by zero on degenerate sizes.
#include "organizer/controls/tab_draw_lib.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>

#include <set>
#include <utility>

namespace {

// All three channels are 100, far from both clamping limits, so a single shading by a moderate
// Delta reads back as exactly 100 + Delta and repeated shadings simply add up.
const QRgb kGrey = qRgb(100, 100, 100);

// RGB32 is one of the 32-bit formats the routines require. The fill is needed because a new QImage
// holds uninitialised pixels, and Changed compares against a known ground.
QImage Canvas(int W, int H, QRgb Fill = kGrey) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Fill);
  return image;
}

// Pixels that differ from kGrey.
std::set<std::pair<int, int>> Changed(const QImage& Image, QRgb Ground = kGrey) {
  // This sees the net result only: a pixel lightened by 30 and then darkened by 30 equals the
  // ground again and is not in the set.
  std::set<std::pair<int, int>> changed;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixel(x, y) != Ground) changed.insert({x, y});
  return changed;
}

// One channel is enough on the grey ground, because shading adds the same Delta to red, green and
// blue.
int Red(const QImage& Image, int X, int Y) { return qRed(Image.pixel(X, Y)); }

TEST(ShadeColorTest, ClampsAsTheTableSays) {
  // The clamps stop one short of the ends: 255 + 1 = 256 gives 254, and 5 - 10 = -5 gives 1. A
  // channel that lands exactly on 255 or 0 is within range and is kept, so the comparisons must be
  // strict.
  struct Case { QRgb in; int delta; QRgb out; };
  const Case cases[] = {
      {qRgb(250, 3, 128), 10, qRgb(254, 13, 138)},
      {qRgb(5, 200, 0), -10, qRgb(1, 190, 1)},
      {qRgb(255, 255, 255), 1, qRgb(254, 254, 254)},
      {qRgb(245, 0, 0), 10, qRgb(255, 10, 10)},  // exactly 255 stays
      {qRgb(10, 0, 0), -10, qRgb(0, 1, 1)},       // exactly 0 stays
      {qRgb(0, 0, 0), 0, qRgb(0, 0, 0)},
      {qRgb(7, 8, 9), -500, qRgb(1, 1, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShadeColor(c.in, c.delta), c.out) << std::hex << c.in << " delta " << std::dec << c.delta;
}

TEST(PixelModeTest, CheckerboardForModeOneNothingForOthers) {
  // Under mode 1 a pixel is touched when X + Y is even: 3 + 5 = 8 is, 3 + 4 = 7 is not. Mode 0
  // touches (3, 4) as well, while modes 2 and 255 leave out even pixels that mode 1 would take.
  struct Case { int x, y; TPixelMode mode; bool touched; };
  const Case cases[] = {{3, 5, 1, true}, {3, 4, 1, false}, {0, 0, 1, true}, {2, 4, 1, true},
                        {1, 0, 1, false}, {3, 4, 0, true}, {3, 5, 2, false}, {0, 0, 255, false}};
  for (const Case& c : cases) EXPECT_EQ(PixelTouched(c.x, c.y, c.mode), c.touched) << c.x << "," << c.y << " mode " << int(c.mode);
  // This ties the quality setting to the modes above: high quality shades solidly, low quality
  // shades the checkerboard.
  EXPECT_EQ(ModeOf(TQuality::quHi), 0);
  EXPECT_EQ(ModeOf(TQuality::quLow), 1);
}

TEST(ShadeBandTest, RowsWithRunningDeltaAndInset) {
  QImage image = Canvas(12, 6);
  // The step is applied before the line is drawn and the inset grows after it, so row 1 already
  // has 10 + 5 = 15 but still spans the full width.
  ShadeBand(image, 1, 1, 10, 3, 10, 5, 1, 1, 0);
  // Row 1: delta 15 over x 1..10; row 2: 20 over 2..9; row 3: 25 over 3..8.
  EXPECT_EQ(Red(image, 1, 1), 115);
  EXPECT_EQ(Red(image, 10, 1), 115);
  EXPECT_EQ(Red(image, 1, 2), 100);
  EXPECT_EQ(Red(image, 2, 2), 120);
  EXPECT_EQ(Red(image, 9, 2), 120);
  EXPECT_EQ(Red(image, 10, 2), 100);
  EXPECT_EQ(Red(image, 3, 3), 125);
  EXPECT_EQ(Red(image, 8, 3), 125);
  EXPECT_EQ(Red(image, 9, 3), 100);
  // The total of 24 pixels also rules out stray pixels that the single readings above would miss.
  EXPECT_EQ(Changed(image).size(), 10u + 8u + 6u);
}

TEST(ShadeBandTest, NegativeStartShrinksAndInsetMinusOneStartsFull) {
  QImage image = Canvas(10, 10);
  // Columns 2..4, rows 0..9, delta -10 then -13, -16, -19; inset starts at 2 and shrinks.
  ShadeBand(image, 2, 0, 4, 9, -10, 3, -1, 0, 0);
  EXPECT_EQ(Red(image, 2, 1), 100);  // inset 2: rows 2..7
  EXPECT_EQ(Red(image, 2, 2), 87);
  EXPECT_EQ(Red(image, 2, 7), 87);
  EXPECT_EQ(Red(image, 3, 1), 84);   // inset 1: rows 1..8
  EXPECT_EQ(Red(image, 4, 0), 81);   // inset 0: rows 0..9
  EXPECT_EQ(Red(image, 4, 9), 81);
}

TEST(ShadeBandTest, LineWithEmptyInsetStillShadesItsFirstPixel) {
  QImage image = Canvas(10, 10);
  // The first pixel of an empty line is X1 + inset, even where that lies right of X2: here 2 + 3 =
  // 5 with X2 = 4. Row 4 has inset 6 and shades pixel 8, and row 5 would start at 11, which is
  // clipped by the ten-pixel picture.
  ShadeBand(image, 2, 2, 4, 6, 10, 0, 3, 1, 0);  // row 3 inset 3: 5..1 -> pixel 5 only
  EXPECT_TRUE(Changed(image).count({5, 3}));
  EXPECT_FALSE(Changed(image).count({4, 3}));
}

TEST(ShadeFrameTest, MitredCornersLightTopLeftDarkBottomRight) {
  QImage image = Canvas(20, 20);
  // DeltaStep 0 gives the lines of a band equal strength, so a reading tells how many bands cover
  // a pixel: 130 for one light band, 160 for two, 70 for one dark band.
  ShadeFrame(image, 2, 2, 17, 17, 2, 30, 0, 1, 0);
  EXPECT_GT(Red(image, 10, 2), 100);   // top
  EXPECT_GT(Red(image, 2, 10), 100);   // left
  EXPECT_LT(Red(image, 10, 17), 100);  // bottom
  EXPECT_LT(Red(image, 17, 10), 100);  // right
  EXPECT_EQ(Red(image, 10, 10), 100);  // inside untouched
  EXPECT_EQ(Red(image, 10, 5), 100);   // thickness 2 gives three lines: rows 2..4
  EXPECT_GT(Red(image, 10, 4), 100);
  // Mitre: each further line is one pixel shorter at both ends, so bands meet diagonally.
  EXPECT_EQ(Red(image, 3, 3), 160);   // top line 2 and left line 2 overlap
  EXPECT_EQ(Red(image, 2, 3), 130);   // left only: top line 2 starts at x 3
  // Reading 100 here means two bands cancelled out, not that the pixel was skipped. It works in
  // whichever order they are drawn, because neither 130 nor 70 is clamped.
  EXPECT_EQ(Red(image, 16, 3), 100);  // top +30 and right -30
  EXPECT_EQ(Red(image, 16, 4), 70);   // right only: top line 3 ends at x 15
}

TEST(DropShadowTest, CornerThreeShadesRightAndBottomBands) {
  QImage image = Canvas(20, 20);
  // The shadow is the rectangle moved by Width: it starts at 2 + 3 = 5 and ends at 9 + 3 = 12. The
  // right band takes the shared corner, so the bottom band must stop at X2 = 9.
  DropShadow(image, 2, 2, 9, 9, 3, 40, 3, 0);
  std::set<std::pair<int, int>> expected;
  for (int x = 10; x <= 12; ++x) for (int y = 5; y <= 12; ++y) expected.insert({x, y});
  for (int y = 10; y <= 12; ++y) for (int x = 5; x <= 9; ++x) expected.insert({x, y});
  EXPECT_EQ(Changed(image), expected);
  // This pixel is in the corner where the two bands could overlap. 60 shows it was darkened once;
  // twice would give 20.
  EXPECT_EQ(Red(image, 11, 11), 60);
}

TEST(DropShadowTest, CornerZeroShadesLeftAndTopOtherCornersNothing) {
  QImage image = Canvas(20, 20);
  // Mirrored from corner 3, the shadow begins at 5 - 2 = 3 and ends at 12 - 2 = 10 in both
  // directions.
  DropShadow(image, 5, 5, 12, 12, 2, 40, 0, 0);
  std::set<std::pair<int, int>> expected;
  for (int x = 3; x <= 4; ++x) for (int y = 3; y <= 10; ++y) expected.insert({x, y});
  for (int y = 3; y <= 4; ++y) for (int x = 6; x <= 10; ++x) expected.insert({x, y});
  EXPECT_EQ(Changed(image), expected);
  QImage other = Canvas(20, 20);
  DropShadow(other, 5, 5, 12, 12, 2, 40, 1, 0);
  EXPECT_TRUE(Changed(other).empty());
}

TEST(ShadeRectTest, ModeOneShadesHalfThePixels) {
  QImage image = Canvas(10, 10);
  // On an even-sized square the checkerboard takes exactly half: 5 pixels in each of the 10 rows.
  ShadeRect(image, 0, 0, 9, 9, -20, 1);
  EXPECT_EQ(Changed(image).size(), 50u);
  EXPECT_EQ(Red(image, 3, 5), 80);
  EXPECT_EQ(Red(image, 3, 4), 100);
}

TEST(TileBitmapTest, TilesFromTheOriginAndLeavesTargetAloneForEmptyBitmap) {
  QImage tile(3, 2, QImage::Format_RGB32);
  tile.fill(qRgb(1, 2, 3));
  // The marked corner shows where a copy begins. From (1, 1) with a 3 x 2 tile, copies begin at x
  // = 1, 4, 7 and y = 1, 3, 5.
  tile.setPixel(0, 0, qRgb(200, 0, 0));
  QImage image = Canvas(12, 12);
  TileBitmap(image, 1, 1, 7, 5, tile);
  EXPECT_EQ(image.pixel(1, 1), qRgb(200, 0, 0));
  EXPECT_EQ(image.pixel(4, 3), qRgb(200, 0, 0));
  // The area ends at x = 1 + 7 - 1 = 7 and y = 1 + 5 - 1 = 5, so the last copy is cut down to its
  // marked corner pixel.
  EXPECT_EQ(image.pixel(7, 5), qRgb(200, 0, 0));
  EXPECT_EQ(image.pixel(8, 5), kGrey);  // beyond the width
  EXPECT_EQ(image.pixel(7, 6), kGrey);  // beyond the height
  EXPECT_EQ(image.pixel(0, 0), kGrey);

  QImage untouched = Canvas(12, 12);
  // A null QImage has width and height 0, which would be the tiling step, so it has to be caught
  // before any stepping or division.
  TileBitmap(untouched, 0, 0, 12, 12, QImage());
  EXPECT_TRUE(Changed(untouched).empty());
}

TEST(DrawTransparentBitmapTest, SkipsTheTransparentColourAndShades) {
  QImage bitmap(2, 2, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  bitmap.setPixel(1, 1, qRgb(50, 60, 70));
  QImage image = Canvas(6, 6);
  // Three of the four bitmap pixels are white and skipped; the one at (1, 1) lands on (4, 4). The
  // comparison uses the bitmap's own colour, and Delta is added only to what is drawn.
  DrawTransparentBitmap(image, 3, 3, bitmap, qRgb(255, 255, 255), 10);
  EXPECT_EQ(Changed(image), (std::set<std::pair<int, int>>{{4, 4}}));
  EXPECT_EQ(image.pixel(4, 4), qRgb(60, 70, 80));
  QImage all = Canvas(6, 6);
  // Without a transparent colour white is drawn like any other. Only the bitmap's top left pixel
  // falls inside the 6 x 6 picture.
  DrawTransparentBitmap(all, 5, 5, bitmap, std::nullopt, 0);  // clipped at the edge
  EXPECT_EQ(all.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(DrawLineTest, EndPointExcluded) {
  QImage image = Canvas(10, 10);
  // Pixels 1 to 4 are drawn, so lines that are chained end to start do not draw the joint twice.
  DrawLine(image, 1, 1, 5, 1, Qt::black, 1);
  EXPECT_EQ(Changed(image).size(), 4u);
  EXPECT_EQ(image.pixel(5, 1), kGrey);
}

TEST(DrawRingTest, ShadowOffLeavesBelowAndRightUnchanged) {
  // The two pictures get the same arguments except Shadow, so what is found below the ring can
  // only come from that flag.
  QImage with = Canvas(60, 30), without = Canvas(60, 30);
  DrawRing(with, 5, 5, 40, 50, true, false, false, QColor(192, 192, 192), QImage(), false, false);
  DrawRing(without, 5, 5, 40, 50, false, false, false, QColor(192, 192, 192), QImage(), false, false);
  // Rows below the ring (Y + 9 ..) and columns right of it (X + Width - 4 ..) stay grey.
  for (int y = 14; y < 30; ++y)
    for (int x = 0; x < 60; ++x) EXPECT_EQ(without.pixel(x, y), kGrey) << x << "," << y;
  EXPECT_NE(with.pixel(20, 13), kGrey);  // the shadow falls 3 below row 8
  // The ring itself: row 3 (delta 0) in the middle is lit by the lengthwise shading.
  EXPECT_NE(without.pixel(20, 8), kGrey);
}

TEST(DrawTabTest, TinyTabIsDrawnTenByTenAndShadowWidthIsCapped) {
  QImage image = Canvas(40, 40);
  // The 4 x 4 request is raised to kMinTabSize and still starts at (5, 5), hence 5..14 both ways.
  // The empty caption matters: text would replace blue pixels and spoil the count of 100.
  DrawTab(image, 5, 5, 4, 4, "", "Arial", 12, Qt::white, QColor(0, 0, 200), QImage(), false,
          TTabStyle::taRect, TTabPosition::taTop, false, 0, 0, false, 0);
  std::set<std::pair<int, int>> blue;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (image.pixel(x, y) == qRgb(0, 0, 200)) blue.insert({x, y});
  EXPECT_EQ(blue.size(), 100u);
  EXPECT_TRUE(blue.count({5, 5}) && blue.count({14, 14}));

  // A shadow width of 9 darkens at most 5 pixels beyond the tab's straight side.
  QImage shadowed = Canvas(80, 80);
  // The tab covers x 10..29, so its shadow starts at 30 and, with the width 9 reduced to
  // kMaxTabShadowWidth, ends at 34. Row 35 is halfway down the side, clear of the shadow's shifted
  // ends.
  DrawTab(shadowed, 10, 10, 20, 50, "", "Arial", 12, Qt::white, QColor(0, 0, 200), QImage(), false,
          TTabStyle::taRect, TTabPosition::taLeft, true, 9, 40, false, 0);
  EXPECT_EQ(Red(shadowed, 30, 35), 60);  // first column right of the tab
  EXPECT_EQ(Red(shadowed, 34, 35), 60);  // fifth
  EXPECT_EQ(Red(shadowed, 35, 35), 100);  // sixth: untouched
}

TEST(DrawTabTest, SpeedModeDrawsNoShadow) {
  QImage image = Canvas(80, 80);
  DrawTab(image, 10, 10, 20, 50, "", "Arial", 12, Qt::white, QColor(0, 0, 200), QImage(), false,
          TTabStyle::taCut, TTabPosition::taLeft, true, 3, 40, true, 0);
  // Shadow on the ground would give blue 100 - 40 = 60. With no caption, tab pixels are the only
  // ones allowed to differ from the ground.
  for (const auto& [x, y] : Changed(image)) EXPECT_EQ(qBlue(image.pixel(x, y)), 200) << x << "," << y;
}

TEST(TabShapeTest, OutlinesByStyleAndPosition) {
  // W and H differ so that an outline with the two swapped cannot pass.
  const int W = 20, H = 60;
  struct Case { TTabStyle style; TTabPosition position; QRect box; };
  // On the attached side the rounded boxes reach about 10 pixels beyond the picture. The corner
  // ellipses are 15 x 15, a radius of 7.5, so those two corners are clipped away and the tab meets
  // its page with a straight edge.
  const Case boxes[] = {
      {TTabStyle::taRound, TTabPosition::taLeft, QRect(-10, 3, W + 11, H - 5)},
      {TTabStyle::taRound, TTabPosition::taRight, QRect(0, 3, W + 11, H - 5)},
      {TTabStyle::taRound, TTabPosition::taTop, QRect(3, -10, W - 5, H + 11)},
      {TTabStyle::taRound, TTabPosition::taBottom, QRect(3, 0, W - 5, H + 10)},
      {TTabStyle::taRect, TTabPosition::taBottom, QRect(0, 0, W, H)},
      {TTabStyle::taRoundRect, TTabPosition::taLeft, QRect(-10, 0, W + 11, H + 1)},
      {TTabStyle::taRoundRect, TTabPosition::taBottom, QRect(0, 0, W + 1, H + 10)},
  };
  for (const Case& c : boxes) EXPECT_EQ(TabShape(c.style, c.position, W, H).Box, c.box);
  const QPolygon cutLeft = TabShape(TTabStyle::taCut, TTabPosition::taLeft, W, H).Points;
  // QPolygon equality depends on order, so the starting point and the direction of travel are
  // fixed here too, not just the shape.
  EXPECT_EQ(cutLeft, QPolygon({QPoint(0, 0), QPoint(W, 0), QPoint(W, H - 10), QPoint(W - 10, H), QPoint(0, H)}));
  const QPolygon cutBottom = TabShape(TTabStyle::taCut, TTabPosition::taBottom, W, H).Points;
  EXPECT_EQ(cutBottom, QPolygon({QPoint(0, 0), QPoint(0, H), QPoint(W, H), QPoint(W, 10), QPoint(W - 10, 0)}));
}

TEST(AlphaTabPolygonTest, CutsAThirdOffTheFreeCorner) {
  // The thirds are integer divisions taken before subtracting: 20 / 3 = 6 gives x = 14, and 16 / 3
  // = 5 gives y = 11.
  EXPECT_EQ(AlphaTabPolygon(TTabPosition::taLeft, 20, 16),
            QPolygon({QPoint(0, 0), QPoint(20, 0), QPoint(20, 11), QPoint(14, 16), QPoint(0, 16)}));
  EXPECT_EQ(AlphaTabPolygon(TTabPosition::taRight, 20, 16),
            QPolygon({QPoint(0, 0), QPoint(0, 11), QPoint(6, 16), QPoint(20, 16), QPoint(20, 0)}));
  EXPECT_EQ(AlphaTabPolygon(TTabPosition::taBottom, 16, 20),
            QPolygon({QPoint(0, 0), QPoint(11, 0), QPoint(16, 6), QPoint(16, 20), QPoint(0, 20)}));
}

// Every character 7 pixels wide, every text 14 high.
class TFixedMeasure : public TTextMeasure {
 public:
  // The length is in bytes, not letters, so a letter of two UTF-8 bytes counts as 14 wide.
  int TextWidth(const std::string& Text) const override { return 7 * static_cast<int>(Text.size()); }
  int TextHeight(const std::string&) const override { return 14; }
};

TEST(FitTabCaptionTest, CutsFromTheEndOrDropsTallText) {
  const TFixedMeasure m;
  // The margin of 10 applies only once a text is too wide. 56 in a tab of 56 stays whole, but in a
  // tab of 50 it must shrink to 40: six letters are 42, five are 35, leaving "Calen". Which of w
  // and h is the length depends on the position, so the taLeft and taRight cases run along h.
  struct Case { std::string caption; int w, h; TTabPosition position; std::string fitted; };
  const Case cases[] = {
      {"Calendar", 16, 100, TTabPosition::taLeft, "Calendar"},     // 56 <= 100
      {"Calendar", 16, 50, TTabPosition::taLeft, "Calen"},         // cut to <= 40
      {"Calendar", 16, 56, TTabPosition::taRight, "Calendar"},     // exactly fits
      {"Calendar", 13, 100, TTabPosition::taLeft, ""},             // 14 high > 13 wide
      {"Calendar", 14, 100, TTabPosition::taRight, "Calendar"},
      {"Tasks", 30, 20, TTabPosition::taTop, "Ta"},                // 35 > 30: cut to <= 20
      {"Tasks", 100, 13, TTabPosition::taBottom, ""},
      {"AB", 10, 10, TTabPosition::taTop, ""},                     // cut to <= 0: nothing left
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitTabCaption(c.caption, c.w, c.h, c.position, m).Text, c.fitted) << c.caption << " " << c.w << "x" << c.h;
}

TEST(FitTabCaptionTest, CutsWholeCharacters) {
  const TFixedMeasure m;  // counts bytes, so a two-byte letter is 14 wide
  // Six bytes measure 42, over the 40 available, so the limit becomes 30. Dropping the last letter
  // with both its bytes leaves 4 bytes, 28 wide. The tab's width of 100 keeps the height check out
  // of play.
  const TFittedCaption fitted = FitTabCaption("Ab\xC3\xA9\xC3\xA9", 100, 40, TTabPosition::taLeft, m);
  EXPECT_EQ(fitted.Text, "Ab\xC3\xA9");
}

// Degenerate and far-out sizes draw nothing outside the picture and never divide by zero;
// the sanitizers check the memory side.
TEST(DegenerateSizesTest, DrawNothingAndStayInsideThePicture) {
  const QImage tile = Canvas(4, 4, qRgb(9, 9, 9));
  // Routines taking corners use x1..y2, those taking a size use w and h. The rows cover reversed
  // ranges, empty sizes, boxes wholly or partly off the picture, sizes far beyond it, and a range
  // whose X2 - X1 does not fit in 32 bits.
  struct Box { int x1, y1, x2, y2, w, h; };
  const Box boxes[] = {{5, 5, 4, 4, -1, -1},    {0, 0, 0, 0, 0, 0},
                       {-50, -50, -10, -10, 40, 40}, {30, 30, 90, 90, 60, 60},
                       {-2147483647, 0, 2147483647, 3, 2147483647, 3}, {2, 2, 5, 5, 3, 3},
                       {2, 2, 5, 40, 3, 38},   {1, 1, 30, 30, 100000, 100000}};
  for (const Box& b : boxes) {
    QImage image = Canvas(32, 32);
    // With these steps the running delta and the inset leave the 32-bit range within the first
    // lines, so both need wider arithmetic or limiting.
    ShadeBand(image, b.x1, b.y1, b.x2, b.y2, 2147483647, 2147483647, 2147483647, 1, 0);
    ShadeFrame(image, b.x1, b.y1, b.x2, b.y2, 2147483647, -5, 3, 1, 1);
    DropShadow(image, b.x1, b.y1, b.x2, b.y2, 2147483647, 10, 3, 0);
    DropShadow(image, b.x1, b.y1, b.x2, b.y2, -5, 10, 0, 0);
    TileBitmap(image, b.x1, b.y1, b.w, b.h, tile);
    DrawBar(image, b.x1, b.y1, b.x2, b.y2, Qt::red, tile, true, false);
    DrawRing(image, b.x1, b.y1, b.w, 50, true, true, true, Qt::red, tile, true, false);
    DrawTab(image, b.x1, b.y1, b.w, b.h, "Caption", "Arial", 12, Qt::white,
            Qt::blue, tile, true, TTabStyle::taRound, TTabPosition::taLeft, true, 9, 50, false, 0);
    DrawAlphaTab(image, b.x1, b.y1, b.w, b.h, "Q", "Arial", 8, Qt::black,
                 Qt::white, tile, true, TTabPosition::taTop, true, 3, 50, true, Qt::black, false);
    EXPECT_EQ(image.size(), QSize(32, 32));
  }
}

// Rows (along a blue tab turned on its side, on grey) that hold a pixel of its white caption.
std::set<int> CaptionRows(const QImage& Image, QRgb /*Text*/) {
  std::set<int> rows;
  // White text has red 255, while the blue tab has 0 and the ground 100. The limit of 160
  // therefore ignores both and counts a smoothed glyph edge over blue only when it is more than
  // about 60 percent text.
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (qRed(Image.pixel(x, y)) > 160) rows.insert(y);
  return rows;
}

// The families are those installed on the machine running the test, so coverage varies with it.
// Qt's font classes need a QGuiApplication to exist beforehand.
TEST(TabCaptionFontTest, EveryFaceFitsTheCellHeightItIsAskedFor) {
  // A tab 16 pixels wide holds captions at cell height 12 in whatever face the user chose.
  for (const QString& family : QFontDatabase::families()) {
    for (int cell : {8, 12, 20}) {
      // The upper bound keeps a caption from being dropped as too tall; the lower one, 5, 8 and 13
      // pixels for the three cells, stops a font from passing merely by being tiny.
      const int height = QFontMetrics(TabFont(family.toStdString(), cell)).height();
      EXPECT_LE(height, cell) << family.toStdString() << " " << cell;
      EXPECT_GE(height, cell * 2 / 3) << family.toStdString() << " " << cell;
    }
    const QFont characters = TabFont(family.toStdString(), -12);
    EXPECT_EQ(characters.pixelSize(), 12);
  }
}

TEST(TabCaptionFontTest, ACaptionInAnyFaceIsDrawnOnTheNotebooksNarrowTab) {
  const QRgb text = qRgb(255, 255, 255);
  for (const QString& family : QFontDatabase::families()) {
    // The picture is exactly the tab. A face taller than its 16 pixels would have its caption
    // dropped whole by FitTabCaption, and no row would be found.
    QImage image = Canvas(16, 90);
    DrawTab(image, 0, 0, 16, 90, "Tasks", family.toStdString(), 12, QColor(text), Qt::blue, QImage(),
            false, TTabStyle::taRound, TTabPosition::taLeft, false, 0, 0, false, 0);
    EXPECT_FALSE(CaptionRows(image, text).empty()) << family.toStdString();
  }
}

TEST(TabCaptionFontTest, ACaptionKeepsClearOfTheEndsNeighbouringTabsCover) {
  const QRgb text = qRgb(255, 255, 255);
  for (const char* caption : {"Anniversary", "Expenses", "An unusually long caption"}) {
    QImage image = Canvas(16, 70);
    // The last argument, CaptionInset 8, leaves rows 8..61 of the 70 for the caption. The longest
    // text cannot fit there and has to be shortened, not merely centred.
    DrawTab(image, 0, 0, 16, 70, caption, "Arial", 12, QColor(text), Qt::blue, QImage(), false,
            TTabStyle::taRound, TTabPosition::taLeft, false, 0, 0, false, 0, 8);
    const std::set<int> rows = CaptionRows(image, text);
    // This must stop the test when no row was found, since dereferencing begin() of an empty set
    // is undefined.
    ASSERT_FALSE(rows.empty()) << caption;
    EXPECT_GE(*rows.begin(), 8) << caption;
    EXPECT_LT(*rows.rbegin(), 70 - 8) << caption;
  }
}

TEST(DegenerateSizesTest, BarNarrowerOrShorterThanFourDrawsNothing) {
  struct Case { int x1, y1, x2, y2; };
  // The differences are 3 across, 3 down, 0 and -8, so the limit is tested in either direction
  // alone and for reversed corners.
  const Case cases[] = {{5, 5, 8, 40}, {5, 5, 40, 8}, {5, 5, 5, 5}, {10, 10, 2, 2}};
  for (const Case& c : cases) {
    QImage image = Canvas(50, 50);
    DrawBar(image, c.x1, c.y1, c.x2, c.y2, Qt::red, QImage(), false, false);
    EXPECT_TRUE(Changed(image).empty()) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
  QImage image = Canvas(50, 50);
  DrawBar(image, 5, 5, 9, 9, Qt::red, QImage(), false, false);  // 4 x 4 is the smallest
  EXPECT_FALSE(Changed(image).empty());
}

TEST(DrawBarTest, LitInTheMiddleRoundedAtTheEnds) {
  QImage image = Canvas(60, 200);
  // SpeedMode leaves out the shading at the ends, so brightness across row 100 comes from the
  // lengthwise light alone.
  DrawBar(image, 10, 10, 50, 190, QColor(150, 150, 150), QImage(), false, true);
  EXPECT_GT(Red(image, 30, 100), Red(image, 11, 100));  // middle lighter than the edge
  EXPECT_GT(Red(image, 30, 100), Red(image, 49, 100));
  // The corner ellipses have a radius of 20, so the bar's bounding corner lies outside the curve
  // and keeps the ground colour.
  EXPECT_EQ(image.pixel(10, 10), kGrey);  // outside the rounded corner
  EXPECT_EQ(image.pixel(30, 190), kGrey);  // the last row is left out
}

}  // namespace
