/*
 * Checks the cursor lookup, the scoped wait cursor, the rectangle helpers and the frame drawing.
 * The cursor and rectangle tests compare returned values, while the frame tests paint on a small
 * blue image and read its pixels back, so no window is needed. The wait cursor test works on the
 * application's override cursor, which other code in the process shares, so it first makes sure
 * that none is set.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/cursors.h"

namespace {

// The last three numbers, -5, -1018 and 7, stand for values without a shape of their own; they are
// expected to give the arrow.
TEST(CursorsTest, StandardNumbersGiveTheirShapes) {
  const struct {
    TCursor cursor;
    Qt::CursorShape shape;
  } cases[] = {
      {crDefault, Qt::ArrowCursor},     {crArrow, Qt::ArrowCursor},
      {crNone, Qt::BlankCursor},        {crIBeam, Qt::IBeamCursor},
      {crHourGlass, Qt::WaitCursor},    {crHandPoint, Qt::PointingHandCursor},
      {crHSplit, Qt::SplitHCursor},     {crNoDrop, Qt::ForbiddenCursor},
      {crNo, Qt::ForbiddenCursor},      {crAppStart, Qt::BusyCursor},
      {crSizeAll, Qt::SizeAllCursor},   {-5, Qt::ArrowCursor},
      {-1018, Qt::ArrowCursor},         {7, Qt::ArrowCursor},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StandardCursor(c.cursor).shape(), c.shape) << "cursor number " << c.cursor;
}

TEST(CursorsTest, WaitCursorShowsTheHourglassWhileItLives) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    // The inner block ends the object's life, and the check after it sees the override cursor gone
    // again.
    TWaitCursor wait;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CanvasTest, LtrbLeavesRightAndBottomOutsideEdgeRectKeepsThemInside) {
  // Ltrb gives 12 - 2 = 10 by 8 - 3 = 5, while EdgeRect counts the last column and row too: 11 by
  // 6. Equal left and right therefore mean empty for Ltrb but one pixel wide for EdgeRect.
  EXPECT_EQ(Ltrb(2, 3, 12, 8), QRect(2, 3, 10, 5));
  EXPECT_TRUE(Ltrb(4, 4, 4, 9).isEmpty());
  EXPECT_EQ(EdgeRect(2, 3, 12, 8), QRect(2, 3, 11, 6));
  EXPECT_EQ(EdgeRect(4, 4, 4, 9).width(), 1);
}

TEST(CanvasTest, PointInRectCountsEveryEdgeAndNothingOfAnEmptyRect) {
  const QRect r = EdgeRect(10, 20, 30, 40);
  const struct {
    int x, y;
    bool inside;
  } cases[] = {
      {10, 20, true},  {30, 40, true},  {10, 40, true},  {20, 30, true}, {9, 30, false},
      {31, 30, false}, {20, 19, false}, {20, 41, false},
  };
  for (const auto& c : cases) EXPECT_EQ(PointInRect(c.x, c.y, r), c.inside) << c.x << "," << c.y;
  // The width is 5 - 6 + 1 = 0, so even a point on the right edge is outside.
  EXPECT_FALSE(PointInRect(5, 5, EdgeRect(6, 5, 5, 5)));  // right < left
  EXPECT_FALSE(PointInRect(5, 5, EdgeRect(5, 6, 5, 5)));  // bottom < top
}

// Paints a frame on a 6 x 5 image filled with blue, at the given rect.
QImage Framed(const QRect& r) {
  QImage image(6, 5, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QPainter p(&image);
  DrawFrame(p, r, clBtnHighlight(), cl3DDkShadow());
  return image;
}

TEST(CanvasTest, FrameLightsTopLeftAndShadesBottomRightWithTheCorners) {
  // The top right corner (4, 1) and the bottom left corner (1, 3) belong to the shadow, so the
  // light lines stop one pixel short of them. The inside and the surroundings stay blue.
  const QImage image = Framed(QRect(1, 1, 4, 3));  // pixels 1..4 x 1..3
  const QColor blue(Qt::blue);
  const struct {
    int x, y;
    QColor expected;
  } cases[] = {
      {1, 1, clBtnHighlight()}, {3, 1, clBtnHighlight()}, {1, 2, clBtnHighlight()},
      {4, 1, cl3DDkShadow()},   {1, 3, cl3DDkShadow()},   {4, 3, cl3DDkShadow()},
      {4, 2, cl3DDkShadow()},   {2, 3, cl3DDkShadow()},   {2, 2, blue},
      {0, 0, blue},             {5, 4, blue},             {5, 1, blue},
  };
  for (const auto& c : cases)
    EXPECT_EQ(image.pixelColor(c.x, c.y), c.expected) << "pixel " << c.x << "," << c.y;
}

TEST(CanvasTest, FrameOfARectBelowTwoPixelsDrawsNothing) {
  QImage blank(6, 5, QImage::Format_RGB32);
  blank.fill(Qt::blue);
  // One side of a single pixel is enough to draw nothing, as are empty and negative sizes.
  for (const QRect& r : {QRect(1, 1, 1, 3), QRect(1, 1, 4, 1), QRect(1, 1, 0, 0), QRect(3, 3, -2, 2)})
    EXPECT_EQ(Framed(r), blank) << "rect " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

}  // namespace
