// Small drawing helpers shared by the controls that paint their own faces with QPainter:
// rectangles by their edges, pen and brush set-up, and the two-tone frame.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

// Rectangle given by left, top, right and bottom, with right and bottom outside it
// (Ltrb(0, 0, 10, 5) is 10 wide and 5 high).
inline QRect Ltrb(int Left, int Top, int Right, int Bottom) {
  return QRect(Left, Top, Right - Left, Bottom - Top);
}

// Rectangle given by its edges, all of them inside (EdgeRect(0, 0, 10, 5) is 11 wide and
// 6 high).
inline QRect EdgeRect(int Left, int Top, int Right, int Bottom) {
  return QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}

// True when Left <= X <= Right and Top <= Y <= Bottom. An empty rect (Right < Left or
// Bottom < Top) holds no point.
bool PointInRect(int X, int Y, const QRect& Rect);

// Brush colour, then brush style.
void SetBrush(QPainter& Canvas, Qt::BrushStyle Style, const QColor& Color);
// Pen colour, style and width.
void SetPen(QPainter& Canvas, Qt::PenStyle Style, const QColor& Color, int Width);

// Two-tone one-pixel frame on the edge pixels of Rect: TopLeft along the top and left edges,
// BottomRight along the bottom and right edges (it owns both outer corners). Light over dark
// draws a raised edge, dark over light a sunken one. Rects narrower or lower than 2 pixels
// get nothing. Leaves the painter's pen at BottomRight.
void DrawFrame(QPainter& Canvas, const QRect& Rect, const QColor& TopLeft, const QColor& BottomRight);
