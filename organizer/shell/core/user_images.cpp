// The user pictures, each drawn with a few shapes on a 16 x 16 canvas.
#include "organizer/shell/core/user_images.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter&)>;

// Pairs a picture's name with the function that paints it. Images() holds the single table of
// these pairs; ImagesUser() paints each entry onto its own pixmap and ImagesUserNames() copies the
// names, both in table order, so one index fits both lists. Moving an entry would change the
// picture an index stands for. Each list is built on its first call and then kept; as the pictures
// are QPixmaps, the GUI application must exist before ImagesUser() is first called.
struct TUserImage {
  const char* Name;
  TDraw Draw;
};

// Returns 2 * points corners that lie in turn on the outer and the inner circle, beginning with an
// outer one.
QPolygonF Star(QPointF centre, double outer, double inner, int points) {
  QPolygonF star;
  for (int i = 0; i < 2 * points; ++i) {
    // The angle starts at -90 degrees, which is straight up because y grows downwards. With 5
    // points the step is 36 degrees, so corner 1 lies at -54 degrees on the inner circle.
    const double angle = -M_PI / 2 + i * M_PI / points;
    const double r = i % 2 ? inner : outer;
    star << centre + QPointF(r * std::cos(angle), r * std::sin(angle));
  }
  return star;
}

const std::vector<TUserImage>& Images() {
  // Built once and never changed, so the references handed out stay valid.
  static const std::vector<TUserImage> images = {
      {"Cake", [](QPainter& p) {
         p.setPen(QColor(120, 60, 20));
         p.setBrush(QColor(240, 200, 150));
         // The half coordinates put the one-unit outline on whole pixels: a left edge at 2.5
         // covers 2 to 3. On whole coordinates, antialiasing would smear it over two columns.
         p.drawRect(QRectF(2.5, 8.5, 11, 6));
         p.setBrush(QColor(230, 90, 140));
         p.drawRect(QRectF(2.5, 8.5, 11, 2));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(60, 120, 220));
         p.drawRect(QRectF(7, 4, 2, 4.5));
         p.setBrush(QColor(255, 170, 0));
         p.drawEllipse(QRectF(6.5, 1, 3, 3));
       }},
      {"Heart", [](QPainter& p) {
         QPainterPath heart;
         // The outline starts and ends at the bottom tip. The last two curves mirror the first two
         // about x = 8 (3 becomes 13, 5 becomes 11), so a change on one side needs its counterpart
         // on the other.
         heart.moveTo(8, 14);
         heart.cubicTo(1, 9, 0, 5, 3, 3);
         heart.cubicTo(5, 1.5, 7.5, 2.5, 8, 5);
         heart.cubicTo(8.5, 2.5, 11, 1.5, 13, 3);
         heart.cubicTo(16, 5, 15, 9, 8, 14);
         p.setPen(QColor(150, 0, 30));
         p.setBrush(QColor(220, 30, 60));
         p.drawPath(heart);
       }},
      {"Rings", [](QPainter& p) {
         // Without a brush the rings stay open; a filled second ring would hide part of the first,
         // as they overlap from x = 6.5 to 9.5.
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(QColor(200, 160, 20), 2));
         p.drawEllipse(QRectF(1.5, 5, 8, 8));
         p.drawEllipse(QRectF(6.5, 5, 8, 8));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(120, 200, 255));
         p.drawEllipse(QRectF(4, 2, 3, 3));
       }},
      {"Gift", [](QPainter& p) {
         p.setPen(QColor(20, 80, 30));
         p.setBrush(QColor(50, 160, 70));
         p.drawRect(QRectF(2.5, 6.5, 11, 8));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(230, 40, 40));
         // The box runs from 2.5 to 13.5, so its middle is 8 and this band of width 2 starts at 7.
         p.drawRect(QRectF(7, 6.5, 2, 8));
         p.drawRect(QRectF(2.5, 9.5, 11, 2));
         p.drawEllipse(QRectF(4, 3, 4, 3.5));
         p.drawEllipse(QRectF(8, 3, 4, 3.5));
       }},
      {"Star", [](QPainter& p) {
         p.setPen(QColor(180, 120, 0));
         p.setBrush(QColor(255, 210, 40));
         // The centre sits half a unit low because a five-pointed star reaches 7 up but only about
         // 5.7 down (7 * cos 36 degrees); it then spans roughly 1.5 to 14.2.
         p.drawPolygon(Star(QPointF(8, 8.5), 7, 3, 5));
       }},
      {"Flower", [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(240, 120, 190));
         for (int i = 0; i < 5; ++i) {
           const double a = i * 2 * M_PI / 5;
           // Five circles of radius 3, 72 degrees apart, have their centres 4 from the middle;
           // they reach at most 7 from it and so stay inside the canvas.
           p.drawEllipse(QPointF(8 + 4 * std::cos(a), 8 + 4 * std::sin(a)), 3, 3);
         }
         // The middle is painted last so that it covers the inner parts of the petals.
         p.setBrush(QColor(255, 220, 0));
         p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
       }},
      {"Bell", [](QPainter& p) {
         QPainterPath bell;
         bell.moveTo(3, 12);
         bell.cubicTo(4.5, 10, 3.5, 3, 8, 3);
         bell.cubicTo(12.5, 3, 11.5, 10, 13, 12);
         // Closing the path adds the straight lower rim from (13, 12) back to (3, 12), which the
         // pen would otherwise leave out.
         bell.closeSubpath();
         p.setPen(QColor(150, 110, 0));
         p.setBrush(QColor(240, 190, 40));
         p.drawPath(bell);
         p.drawEllipse(QRectF(6.5, 12, 3, 3));
       }},
      {"Candle", [](QPainter& p) {
         p.setPen(QColor(100, 100, 140));
         p.setBrush(QColor(240, 240, 255));
         p.drawRect(QRectF(5.5, 6.5, 5, 8));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(255, 140, 0));
         QPainterPath flame;
         flame.moveTo(8, 1);
         flame.cubicTo(10.5, 4, 10, 6, 8, 6);
         flame.cubicTo(6, 6, 5.5, 4, 8, 1);
         p.drawPath(flame);
       }},
      {"Church", [](QPainter& p) {
         p.setPen(QColor(80, 60, 40));
         p.setBrush(QColor(230, 220, 200));
         p.drawRect(QRectF(4.5, 7.5, 7, 7));
         p.setBrush(QColor(170, 60, 40));
         // The roof comes after the walls and reaches down to 8, so it covers their top edge at
         // 7.5.
         p.drawPolygon(QPolygonF({QPointF(3.5, 8), QPointF(8, 3.5), QPointF(12.5, 8)}));
         p.drawLine(QPointF(8, 0.5), QPointF(8, 3.5));
         p.drawLine(QPointF(6.5, 1.8), QPointF(9.5, 1.8));
       }},
      {"Balloon", [](QPainter& p) {
         p.setPen(QColor(20, 60, 150));
         p.setBrush(QColor(60, 130, 240));
         p.drawEllipse(QRectF(3.5, 1, 9, 10));
         p.setPen(QColor(90, 90, 90));
         // The line starts at the lowest point of the ellipse: x = 3.5 + 9 / 2 = 8 and y = 1 + 10
         // = 11.
         p.drawLine(QPointF(8, 11), QPointF(7, 15));
       }}};
  return images;
}

}  // namespace

const TImageList& ImagesUser() {
  static const TImageList list = [] {
    std::vector<QPixmap> pictures;
    for (const TUserImage& image : Images()) {
      QPixmap picture(16, 16);
      // A new QPixmap has undefined content, so it must be cleared before shapes are painted that
      // leave part of it free.
      picture.fill(Qt::transparent);
      // Each picture gets a fresh painter, so no pen or brush carries over from the entry before.
      QPainter p(&picture);
      p.setRenderHint(QPainter::Antialiasing);
      image.Draw(p);
      pictures.push_back(picture);
    }
    return TImageList(std::move(pictures));
  }();
  return list;
}

const std::vector<std::string>& ImagesUserNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    for (const TUserImage& image : Images()) result.push_back(image.Name);
    return result;
  }();
  return names;
}
