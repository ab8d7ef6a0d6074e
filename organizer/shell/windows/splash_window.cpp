// The splash window: a card on the organizer's texture with its name, what it is doing, a
// picture of the book and one of the database, inside a frame.
#include "organizer/shell/windows/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "organizer/shell/windows/artwork.h"

namespace {

// The book: a closed ring binder seen from the front.
void DrawBook(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(20, 40, 20), 1.5));
  p.setBrush(QColor(46, 96, 60));
  p.drawRoundedRect(r, 4, 4);
  p.setBrush(QColor(250, 248, 236));
  p.drawRect(QRectF(r.right() - 6, r.top() + 4, 5, r.height() - 8));
  p.setBrush(QColor(200, 200, 210));
  // The three rings stand at a quarter, a half and three quarters of the height: for a book 56
  // high from y = 70, at y = 84, 98 and 112.
  for (int k = 0; k < 3; ++k)
    p.drawEllipse(QPointF(r.left() + 7, r.top() + r.height() * (k + 1) / 4), 3.5, 3.5);
  p.setPen(QColor(236, 204, 120));
  QFont f("DejaVu Serif", 11, QFont::Bold);
  p.setFont(f);
  p.drawText(r.adjusted(12, 0, -6, 0), Qt::AlignCenter, "K");
}

// The database: a stack of discs.
void DrawDatabase(QPainter& p, const QRectF& r) {
  const double h = r.height() / 4;
  p.setPen(QPen(QColor(30, 40, 70), 1.2));
  // Drawn from the bottom up, so that each disc covers the upper part of the one below. A disc
  // takes two quarters of the height and starts one quarter below its neighbour, so three fill the
  // rectangle exactly.
  for (int k = 2; k >= 0; --k) {
    const QRectF band(r.left(), r.top() + k * h, r.width(), h * 2);
    QLinearGradient g(band.topLeft(), band.topRight());
    g.setColorAt(0, QColor(90, 120, 180));
    g.setColorAt(0.5, QColor(180, 200, 240));
    g.setColorAt(1, QColor(70, 100, 160));
    p.setBrush(g);
    QPainterPath side;
    side.addRect(QRectF(band.left(), band.top() + h / 2, band.width(), h));
    side.addEllipse(QRectF(band.left(), band.top() + h, band.width(), h));
    // simplified() joins the wall and the rounded bottom into one outline; without it the pen
    // would draw their inner edges and the overlap would stay unfilled.
    p.drawPath(side.simplified());
    p.drawEllipse(QRectF(band.left(), band.top(), band.width(), h));
  }
}

}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmSplash");
  setWindowTitle("Kestrum");
  // The size must be set before the move, which takes half of rect() off the screen's centre. On a
  // free area of 1920 by 1080 the window lands at (750, 430).
  resize(420, 220);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The layers go from back to front: texture, darkened frame, texts and pictures. The texture is
  // made anew at each paint.
  p.drawTiledPixmap(rect(), QPixmap::fromImage(DrawTexture(11)));
  // The frame shape.
  p.setPen(QPen(QColor(214, 176, 80), 3));
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 10, 10);
  QFont small = font();
  small.setPointSizeF(10);
  p.setFont(small);
  p.setPen(QColor(230, 230, 220));
  p.drawText(QRect(24, 20, width() - 48, 20), Qt::AlignLeft | Qt::AlignVCenter, "Initializing Kestrum");
  QFont title("DejaVu Serif", 30, QFont::Bold);
  p.setFont(title);
  p.setPen(QColor(0, 0, 0, 120));
  // The half-transparent black copy, two pixels right and down, must come before the golden title
  // to lie under it as its shadow.
  p.drawText(QRect(0, 62, width(), 60).translated(2, 2), Qt::AlignCenter, "Kestrum");
  p.setPen(QColor(236, 204, 120));
  p.drawText(QRect(0, 62, width(), 60), Qt::AlignCenter, "Kestrum");
  DrawBook(p, QRectF(34, 70, 44, 56));
  // Measured from the right edge: at a width of 420 it spans x = 342 to 384, opposite the book at
  // 34 to 78.
  DrawDatabase(p, QRectF(width() - 78, 72, 42, 52));
  // The title and DrawBook leave their own font and pens in the painter, so the small text sets
  // both again.
  p.setFont(small);
  p.setPen(QColor(230, 230, 220));
  p.drawText(QRect(24, height() - 48, width() - 48, 24), Qt::AlignCenter, "Loading Database Records");
}
