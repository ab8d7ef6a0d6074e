// Small drawing helpers shared by the controls that paint their own faces with QPainter.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

// Rectangle given by left, top, right and bottom, with right and bottom outside it
// (Ltrb(0, 0, 10, 5) is 10 wide and 5 high).
inline QRect Ltrb(int Left, int Top, int Right, int Bottom) {
  return QRect(Left, Top, Right - Left, Bottom - Top);
}

// Two-tone one-pixel frame on the edge pixels of Rect: TopLeft along the top and left edges,
// BottomRight along the bottom and right edges (it owns both outer corners). Light over dark
// draws a raised edge, dark over light a sunken one. Rects narrower or lower than 2 pixels
// get nothing. Leaves the painter's pen at BottomRight.
void DrawFrame(QPainter& Canvas, const QRect& Rect, const QColor& TopLeft, const QColor& BottomRight);
