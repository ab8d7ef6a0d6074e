// Drawing helpers of the widget layer for controls that paint their faces themselves: point
// tests, pen and brush set-up and the two-tone frame of raised and sunken edges. Knows no
// control.
#include "platform/gui/canvas.h"

bool PointInRect(int X, int Y, const QRect& Rect) {
  return Rect.left() <= X && X <= Rect.right() && Rect.top() <= Y && Y <= Rect.bottom();
}

void SetBrush(QPainter& Canvas, Qt::BrushStyle Style, const QColor& Color) {
  Canvas.setBrush(QBrush(Color, Style));
}

void SetPen(QPainter& Canvas, Qt::PenStyle Style, const QColor& Color, int Width) {
  QPen pen(Color);
  pen.setStyle(Style);
  pen.setWidth(Width);
  Canvas.setPen(pen);
}

void DrawFrame(QPainter& Canvas, const QRect& Rect, const QColor& TopLeft, const QColor& BottomRight) {
  if (Rect.width() < 2 || Rect.height() < 2) return;
  Canvas.setPen(TopLeft);
  Canvas.drawLine(Rect.left(), Rect.top(), Rect.right() - 1, Rect.top());
  Canvas.drawLine(Rect.left(), Rect.top(), Rect.left(), Rect.bottom() - 1);
  Canvas.setPen(BottomRight);
  Canvas.drawLine(Rect.left(), Rect.bottom(), Rect.right(), Rect.bottom());
  Canvas.drawLine(Rect.right(), Rect.top(), Rect.right(), Rect.bottom());
}
