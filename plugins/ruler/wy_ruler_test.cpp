// The ruler controls: their properties, and what they draw in each direction.
#include "plugins/ruler/wy_ruler.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/gui/screenshot_test_util.h"

namespace {

TEST(WyRulerTest, DirectionUnitsAndScaleSetters) {
  TWyRuler r;
  r.SetPixelsPerInch(96);
  EXPECT_EQ(r.size(), QSize(200, 33));
  r.SetDirection(TRulerDir::rdBottom);  // still horizontal
  EXPECT_EQ(r.size(), QSize(200, 33));
  r.SetDirection(TRulerDir::rdLeft);
  EXPECT_EQ(r.size(), QSize(33, 200));
  r.SetDirection(TRulerDir::rdRight);
  EXPECT_EQ(r.size(), QSize(33, 200));
  r.SetDirection(TRulerDir::rdTop);
  EXPECT_EQ(r.size(), QSize(200, 33));

  r.SetOffset(2);
  r.SetUnits(TRulerUnit::ruMilli);
  EXPECT_DOUBLE_EQ(r.Offset(), 20);
  r.SetUnits(TRulerUnit::ruInch);
  EXPECT_NEAR(r.Offset(), 0.787, 0.001);
  r.SetOffset(0);

  r.SetScale(2000);  // beyond the table: the multiplier stays
  EXPECT_EQ(r.Scale(), 2000);
  EXPECT_DOUBLE_EQ(r.UnitMultiplier(), 1);
  r.SetScale(300);
  EXPECT_DOUBLE_EQ(r.UnitMultiplier(), 0.5);
  r.SetScale(0);
  r.SetScale(-10);
  EXPECT_EQ(r.Scale(), 300);
  r.SetScale(100);
  EXPECT_DOUBLE_EQ(r.PixelToUnit(96), 1);
  r.SetUnits(TRulerUnit::ruCenti);
  EXPECT_DOUBLE_EQ(r.PixelToUnit(96), 2.54);
  r.SetUnits(TRulerUnit::ruPixel);
  EXPECT_DOUBLE_EQ(r.PixelToUnit(96), 96);
}

TEST(WyRulerTest, CornerNamesItsUnit) {
  const struct {
    TRulerUnit unit;
    const char* text;
    const char* hint;
  } cases[] = {{TRulerUnit::ruMilli, "mm", "millimeter"}, {TRulerUnit::ruInch, "in", "inch"},
               {TRulerUnit::ruPixel, "px", "pixel"},      {TRulerUnit::ruNone, "", ""},
               {TRulerUnit::ruCenti, "cm", "centimeter"}};
  TWyRulerCorner corner;
  EXPECT_EQ(corner.size(), QSize(24, 24));
  EXPECT_EQ(corner.UnitText(), "cm");
  for (const auto& c : cases) {
    corner.SetUnits(c.unit);
    EXPECT_EQ(corner.UnitText(), c.text);
    EXPECT_EQ(corner.toolTip().toStdString(), c.hint);
  }
}

// Whether the pixel at (x, y) of image has about colour.
bool Is(const QImage& image, int x, int y, const QColor& colour) {
  return image.pixelColor(x, y) == colour;
}

TEST(WyRulerTest, EachDirectionDrawsItsBandTicksAndNumbersOnTheEdgeFacingTheArea) {
  const QColor face(245, 222, 179), band(194, 171, 128), tick(Qt::black);
  QWidget canvas;
  canvas.resize(420, 420);
  struct TPlaced {
    TRulerDir direction;
    QRect geometry;
  };
  const TPlaced placed[] = {{TRulerDir::rdTop, {60, 0, 300, 40}},
                            {TRulerDir::rdBottom, {60, 380, 300, 40}},
                            {TRulerDir::rdLeft, {0, 60, 40, 300}},
                            {TRulerDir::rdRight, {380, 60, 40, 300}}};
  std::vector<TWyRuler*> rulers;
  for (const TPlaced& p : placed) {
    auto* r = new TWyRuler(&canvas);
    r->SetPixelsPerInch(96);
    r->SetFlat(true);
    r->SetColor(face);
    r->SetScaleColor(band);
    r->SetDirection(p.direction);
    r->setGeometry(p.geometry);
    rulers.push_back(r);
  }
  rulers[1]->SetUnits(TRulerUnit::ruInch);
  rulers[2]->SetUnits(TRulerUnit::ruPixel);
  rulers[3]->SetHairLine(true);
  rulers[3]->SetHairLineStyle(THairLineStyle::hlsRect);
  rulers[3]->SetHairLinePos(100);
  for (auto [pos, where] : {std::pair{TCornerPos::cpLeftTop, QPoint(0, 0)},
                            {TCornerPos::cpRightTop, QPoint(380, 0)},
                            {TCornerPos::cpLeftBottom, QPoint(0, 380)},
                            {TCornerPos::cpRightBottom, QPoint(380, 380)}}) {
    auto* c = new TWyRulerCorner(&canvas);
    c->SetFlat(true);
    c->SetColor(face);
    c->SetScaleColor(band);
    c->SetPosition(pos);
    c->setGeometry(QRect(where, QSize(40, 40)));
  }
  const QImage shot = TShotFolder().Shoot(canvas, "wy_rulers");

  // Top: the long tick at the start, from the bottom edge 7 pixels up; the band above it.
  EXPECT_TRUE(Is(shot, 60, 39, tick));
  EXPECT_TRUE(Is(shot, 60, 33, tick));
  EXPECT_FALSE(Is(shot, 60, 32, tick));
  const QRect top_band = rulers[0]->NumberBand().translated(60, 0);
  EXPECT_EQ(top_band.bottom(), 31);
  EXPECT_TRUE(DrawnIn(shot, top_band));  // numbers in the band
  // Bottom: ticks hang from the top edge.
  EXPECT_TRUE(Is(shot, 60, 380, tick));
  EXPECT_TRUE(Is(shot, 60, 386, tick));
  EXPECT_FALSE(Is(shot, 60, 387, tick));
  // Left: ticks from the right edge, every ten pixels for pixels; Right: from the left edge.
  EXPECT_TRUE(Is(shot, 39, 70, tick));
  EXPECT_TRUE(Is(shot, 35, 70, tick));
  EXPECT_FALSE(Is(shot, 34, 70, tick));
  EXPECT_TRUE(Is(shot, 380, 60, tick));
  // The hair line inverts the right ruler's band up to its position.
  const QRect hair = rulers[3]->HairLineRect();
  EXPECT_EQ(hair.top(), 1);
  EXPECT_EQ(hair.bottom(), 99);
  int inverted = 0;
  for (int y = 60 + 20; y < 60 + 90; ++y)
    inverted += shot.pixelColor(380 + hair.center().x(), y) ==
                QColor(255 - band.red(), 255 - band.green(), 255 - band.blue());
  EXPECT_GT(inverted, 10);
  // The corners continue the bands: the top-left one in the band colour at its lower right.
  EXPECT_TRUE(Is(shot, 25, 37, band));
}

}  // namespace
