// The shared pictures, each drawn with a few shapes on a 16 x 16 canvas.
#include "organizer/shell/core/image_list.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace {

using TDraw = std::function<void(QPainter&)>;

const QColor kInk(40, 40, 40);

// A round badge with one or two letters: the plain commands.
TDraw Badge(QColor fill, const char* text) {
  // Only the pointer to the text is captured, so it must outlive the drawer; the string literals
  // passed here do.
  return [fill, text](QPainter& p) {
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont f("Liberation Sans");
    // Longer texts get the smaller font to fit the badge: "All" and "UA" use 8 pixels, "M" uses
    // 10.
    f.setPixelSize(std::strlen(text) > 1 ? 8 : 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
  };
}

// A triangle pointing left (-1), right (1), up (-2) or down (2), with an optional bar.
TDraw Arrow(int dir, bool bar, QColor color = QColor(30, 90, 180)) {
  // Captures by value, because the drawer runs after Arrow has returned and its parameters are
  // gone.
  return [=](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPolygonF t;
    if (dir == 1) t << QPointF(5, 3) << QPointF(12, 8) << QPointF(5, 13);
    if (dir == -1) t << QPointF(11, 3) << QPointF(4, 8) << QPointF(11, 13);
    if (dir == -2) t << QPointF(3, 11) << QPointF(8, 4) << QPointF(13, 11);
    if (dir == 2) t << QPointF(3, 5) << QPointF(8, 12) << QPointF(13, 5);
    p.drawPolygon(t);
    if (!bar) return;
    // The bar stands at the tip: for right it covers x 12 to 14 and the tip is at x 12. Up and
    // down arrows have no bar, whatever the flag says.
    if (dir == 1) p.drawRect(QRectF(12, 3, 2, 10));
    if (dir == -1) p.drawRect(QRectF(2, 3, 2, 10));
  };
}

// The frame lies on half coordinates so that its one-pixel pen covers whole pixels and stays sharp
// under antialiasing. The header is drawn without a pen and fills exactly the space between the
// side lines, x 2 to 14.
void CalendarPage(QPainter& p, QColor header) {
  p.setPen(kInk);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 12));
  p.setPen(Qt::NoPen);
  p.setBrush(header);
  p.drawRect(QRectF(2, 3, 12, 3));
  p.setPen(QColor(120, 120, 120));
  // Gives x 4, 7, 10 and y 8, 11, so six dots. The pen stays grey and the brush keeps the header
  // colour; callers set their own before drawing on.
  for (int x = 4; x <= 12; x += 3)
    for (int y = 8; y <= 13; y += 3) p.drawPoint(QPointF(x, y));
}

// A calendar page with some days marked: the calendar views.
TDraw View(int marked_columns, int marked_rows) {
  return [=](QPainter& p) {
    CalendarPage(p, QColor(200, 60, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 180));
    // Five columns and three rows are the most that fit: the fifth column ends at 3 + 4 * 2.2 +
    // 1.6 = 13.4 and the third row at 7 + 2 * 2.4 + 1.8 = 13.6, both inside the frame line at 14.
    for (int c = 0; c < marked_columns; ++c)
      for (int r = 0; r < marked_rows; ++r) p.drawRect(QRectF(3 + c * 2.2, 7 + r * 2.4, 1.6, 1.8));
  };
}

void Gear(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(150, 150, 160));
  QPainterPath path;
  // Sixteen points, 22.5 degrees apart, alternate between radius 7.2 and 5.2, which makes eight
  // teeth. The first is at (15.2, 8), so the outline stays on the canvas.
  for (int i = 0; i < 16; ++i) {
    double a = i * M_PI / 8;
    double r = (i % 2 == 0) ? 7.2 : 5.2;
    QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  p.drawPath(path);
  // The hole is painted white over the gear; it is not transparent.
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void Clock(QPainter& p, QPointF c, double r) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(c, r, r);
  // The y axis points down, so a negative y draws the hand upwards. With r = 6.5 the hands are 5
  // and 4.5 long and show three o'clock.
  p.drawLine(c, c + QPointF(0, -r + 1.5));
  p.drawLine(c, c + QPointF(r - 2, 0));
}

void Person(QPainter& p, QColor body) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(235, 190, 150));
  p.drawEllipse(QPointF(8, 5), 3, 3);
  p.setBrush(body);
  // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half turn. The ellipse is centred
  // at y = 15 and only its upper half is drawn, giving shoulders from y 9 to 15.
  p.drawChord(QRectF(2.5, 9, 11, 12), 0, 180 * 16);
}

void Envelope(QPainter& p, bool open) {
  p.setPen(kInk);
  p.setBrush(open ? QColor(235, 235, 235) : QColor(250, 230, 140));
  if (open) {
    // The raised flap shares the line y = 7 with the body below it. The closed envelope instead
    // shows its flap as an unfilled V on the front.
    p.drawPolygon(QPolygonF() << QPointF(1.5, 7) << QPointF(8, 2) << QPointF(14.5, 7));
    p.drawRect(QRectF(1.5, 7, 13, 7));
  } else {
    p.drawRect(QRectF(1.5, 4, 13, 9));
    p.drawPolyline(QPolygonF() << QPointF(1.5, 4) << QPointF(8, 9) << QPointF(14.5, 4));
  }
}

void Funnel(QPainter& p, bool active) {
  p.setPen(QPen(active ? QColor(160, 20, 20) : QColor(110, 110, 110), 1.2));
  // Without a brush the inactive funnel is only an outline and the background shows through.
  p.setBrush(active ? QBrush(QColor(230, 60, 40)) : QBrush(Qt::NoBrush));
  p.drawPolygon(QPolygonF() << QPointF(2, 3) << QPointF(14, 3) << QPointF(9.5, 8.5)
                            << QPointF(9.5, 14) << QPointF(6.5, 12) << QPointF(6.5, 8.5));
}

// Maps an image index to the function that draws it. An index without an entry is allowed and
// becomes a blank picture in Draw. Entries that copy another one must come after it.
std::map<int, TDraw> Drawers() {
  namespace I = TImageIndex;
  std::map<int, TDraw> d;
  // Fixed meanings.
  d[I::Settings] = Gear;
  d[I::Calendar] = [](QPainter& p) { CalendarPage(p, QColor(255, 128, 0)); };
  d[I::Tasks] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(QPen(QColor(0, 140, 0), 1.5));
    // Each tick reaches from y - 3 down to y: for y = 5 it runs (4, 3.5), (5.5, 5), (8, 2). The
    // text lines below use y values one less, so they sit beside the ticks.
    for (int y : {5, 9, 13}) p.drawPolyline(QPolygonF() << QPointF(4, y - 1.5) << QPointF(5.5, y) << QPointF(8, y - 3));
    p.setPen(kInk);
    for (int y : {4, 8, 12}) p.drawLine(QPointF(9, y), QPointF(12, y));
  };
  d[I::Contacts] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(250, 240, 200));
    p.drawRect(QRectF(0.5, 2.5, 15, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 180));
    p.drawEllipse(QPointF(5, 6.5), 2, 2);
    p.drawChord(QRectF(2, 9, 6, 6), 0, 180 * 16);
    p.setPen(kInk);
    p.drawLine(QPointF(9, 6), QPointF(14, 6));
    p.drawLine(QPointF(9, 9), QPointF(14, 9));
  };
  d[I::Planner] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 1.5, 15, 13));
    p.setPen(Qt::NoPen);
    const QColor c[] = {QColor(220, 60, 60), QColor(60, 160, 60), QColor(60, 90, 200)};
    // Each bar moves 3 right and 4 down, starting at (2, 3), (5, 7) and (8, 11); the last ends at
    // x = 15, just inside the frame.
    for (int i = 0; i < 3; ++i) {
      p.setBrush(c[i]);
      p.drawRect(QRectF(2 + i * 3, 3 + i * 4, 7, 2.5));
    }
  };
  d[I::Anniversary] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(250, 200, 220));
    p.drawRect(QRectF(2.5, 8.5, 11, 6));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(3.5, 6.5, 9, 2));
    p.setPen(QPen(QColor(200, 40, 40), 1.5));
    for (int x : {5, 8, 11}) p.drawLine(QPointF(x, 2.5), QPointF(x, 6));
  };
  d[I::Expenses] = [](QPainter& p) {
    p.setPen(QPen(QColor(140, 100, 0), 1));
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    QFont f("Liberation Sans");
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "$");
  };
  d[I::DateTimeQuickText] = [](QPainter& p) {
    CalendarPage(p, QColor(200, 60, 40));
    // Drawn after the page so that the white clock face hides the page's lower right part.
    Clock(p, QPointF(10.5, 10.5), 4.5);
  };
  d[I::SortDescending] = Arrow(2, false, kInk);
  d[I::SortAscending] = Arrow(-2, false, kInk);
  d[I::Person] = [](QPainter& p) { Person(p, QColor(30, 90, 180)); };
  d[I::PriorityLow] = Arrow(2, false, QColor(40, 110, 210));
  d[I::PriorityNormal] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 160, 60));
    p.drawEllipse(QPointF(8, 8), 4, 4);
  };
  d[I::PriorityHigh] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawRect(QRectF(6.5, 2, 3, 8));
    p.drawRect(QRectF(6.5, 11.5, 3, 3));
  };
  d[I::MessageRead] = [](QPainter& p) { Envelope(p, true); };
  // This index lies between MessageRead (66) and MessageUnread (68) and has no name in
  // TImageIndex.
  d[67] = Badge(QColor(120, 120, 120), "M");
  d[I::MessageUnread] = [](QPainter& p) { Envelope(p, false); };
  d[I::New] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 40));
    p.drawRect(QRectF(6.5, 2, 3, 12));
    p.drawRect(QRectF(2, 6.5, 12, 3));
  };
  d[I::Edit] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(250, 200, 60));
    p.drawPolygon(QPolygonF() << QPointF(3, 13) << QPointF(4, 9.5) << QPointF(11, 2.5)
                              << QPointF(13.5, 5) << QPointF(6.5, 12));
    // The second polygon shares the edge (11, 2.5) to (13.5, 5) with the first, so the two colours
    // meet without a gap.
    p.setBrush(QColor(235, 150, 150));
    p.drawPolygon(QPolygonF() << QPointF(11, 2.5) << QPointF(13.5, 5) << QPointF(14.5, 4)
                              << QPointF(12, 1.5));
  };
  d[I::Delete] = [](QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
  };
  d[I::FilterActive] = [](QPainter& p) { Funnel(p, true); };
  d[I::FilterInactive] = [](QPainter& p) { Funnel(p, false); };

  // The commands.
  d[I::Exit] = Badge(QColor(170, 40, 40), "X");
  d[I::Screenshot] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
    p.drawRect(QRectF(5.5, 2.5, 5, 2));
    p.setBrush(QColor(150, 200, 250));
    p.drawEllipse(QPointF(8, 9), 3, 3);
  };
  d[I::Backup] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(40, 70, 150));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
  };
  d[I::QuickReminder] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(250, 200, 40));
    QPainterPath bell;
    bell.moveTo(3, 12);
    bell.cubicTo(5, 10, 4, 3, 8, 3);
    bell.cubicTo(12, 3, 11, 10, 13, 12);
    // Closing the path draws the straight lower edge from (13, 12) back to (3, 12); the circle
    // below touches it.
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
  };
  d[I::Magnet] = [](QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 3.5));
    p.setBrush(Qt::NoBrush);
    // Positive angles run counter-clockwise, so half a turn from 180 degrees passes through the
    // bottom. The arc ends at (3, 7) and (13, 7), where the two upright lines take over.
    p.drawArc(QRectF(3, 2, 10, 10), 180 * 16, 180 * 16);
    p.drawLine(QPointF(3, 7), QPointF(3, 4));
    p.drawLine(QPointF(13, 7), QPointF(13, 4));
    p.setPen(QPen(QColor(200, 200, 200), 3.5));
    p.drawLine(QPointF(3, 4), QPointF(3, 2));
    p.drawLine(QPointF(13, 4), QPointF(13, 2));
  };
  d[I::Messages] = [](QPainter& p) { Envelope(p, false); };
  d[I::WhereAmI] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(220, 50, 50));
    QPainterPath pin;
    pin.addEllipse(QPointF(8, 6), 4.5, 4.5);
    // moveTo starts a second subpath that overlaps the circle. simplified() merges both into one
    // outline; otherwise the inner edges would show and the default odd-even rule would leave the
    // overlap unfilled.
    pin.moveTo(4.2, 8.5);
    pin.lineTo(8, 15);
    pin.lineTo(11.8, 8.5);
    p.drawPath(pin.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 6), 1.6, 1.6);
  };
  d[I::Shut] = [](QPainter& p) { Clock(p, QPointF(8, 8), 6.5); };
  d[I::Lock] = [](QPainter& p) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(Qt::NoBrush);
    // The upper half of this ellipse ends at y = 6, where the two lines continue it down to y = 8.
    // The body starts at 7.5 and is drawn last, so it covers their ends.
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
    p.setPen(kInk);
    p.setBrush(QColor(220, 170, 40));
    p.drawRect(QRectF(2.5, 7.5, 11, 7));
  };
  d[I::Categories] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(120, 200, 120));
    p.drawPolygon(QPolygonF() << QPointF(1.5, 4.5) << QPointF(10, 4.5) << QPointF(14.5, 8)
                              << QPointF(10, 11.5) << QPointF(1.5, 11.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, 8), 1.2, 1.2);
  };
  d[I::ShowAll] = Badge(QColor(90, 130, 60), "All");
  d[I::QuickText] = Badge(QColor(60, 120, 160), "T");
  d[I::PhoneDialer] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPainterPath h;
    h.moveTo(3, 2);
    h.lineTo(6, 2);
    h.lineTo(7, 5.5);
    h.lineTo(5.5, 7);
    h.cubicTo(6.5, 9, 7, 9.5, 9, 10.5);
    h.lineTo(10.5, 9);
    h.lineTo(14, 10);
    h.lineTo(14, 13);
    // The last curve ends at the starting point (3, 2), so the outline is closed without
    // closeSubpath.
    h.cubicTo(8, 14, 2, 8, 3, 2);
    p.drawPath(h);
  };
  d[I::Alarms] = [](QPainter& p) {
    Clock(p, QPointF(8, 9), 5.5);
    // Clock leaves its own thin pen set, so the two strokes need theirs chosen afterwards.
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(QPointF(2.5, 3.5), QPointF(4.5, 1.5));
    p.drawLine(QPointF(13.5, 3.5), QPointF(11.5, 1.5));
  };
  d[I::Help] = Badge(QColor(30, 90, 180), "?");
  d[I::HomePage] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(200, 60, 40));
    p.drawPolygon(QPolygonF() << QPointF(1, 8) << QPointF(8, 1.5) << QPointF(15, 8));
    p.setBrush(QColor(250, 240, 210));
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
  };
  d[I::EmailSupport] = [](QPainter& p) {
    Envelope(p, false);
    p.setPen(QPen(QColor(30, 90, 180), 1.3));
    // The brush is still the one set by Envelope, so the circle is filled with the envelope's
    // yellow.
    p.drawEllipse(QPointF(12, 12), 3, 3);
  };
  d[I::News] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(QColor(100, 100, 100));
    p.drawRect(QRectF(3.5, 4.5, 4, 3));
    for (int y : {5, 7, 9, 11}) p.drawLine(QPointF(9, y), QPointF(13, y));
    p.drawLine(QPointF(3, 9), QPointF(8, 9));
    p.drawLine(QPointF(3, 11), QPointF(8, 11));
  };
  d[I::About] = Badge(QColor(30, 120, 160), "i");
  d[I::FirstTab] = Arrow(-1, true);
  d[I::PreviousTab] = Arrow(-1, false);
  d[I::NextTab] = Arrow(1, false);
  d[I::LastTab] = Arrow(1, true);
  d[I::MoveTabUp] = Arrow(-2, false, QColor(40, 150, 40));
  d[I::MoveTabDown] = Arrow(2, false, QColor(40, 150, 40));
  d[I::DayView] = View(1, 1);
  d[I::WeekView] = View(5, 1);
  d[I::WorkWeekView] = View(3, 1);
  d[I::MonthView] = View(5, 3);
  d[I::YearView] = Badge(QColor(200, 60, 40), "12");
  d[I::Print] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    p.setBrush(Qt::white);
    // The order matters: the casing covers the lower edge of the upper sheet, and this sheet lies
    // over the casing.
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
  };
  d[I::Refresh] = [](QPainter& p) {
    p.setPen(QPen(QColor(40, 150, 40), 2));
    p.setBrush(Qt::NoBrush);
    // Starts at 30 degrees and sweeps 300, leaving a 60 degree gap on the right. The arc's upper
    // end, near (12.3, 5.5), lies under the arrowhead.
    p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 40));
    p.drawPolygon(QPolygonF() << QPointF(10, 1.5) << QPointF(15, 5) << QPointF(10, 7.5));
  };
  d[I::Break] = [](QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 5.5, 6, 5), 2, 2);
    p.drawRoundedRect(QRectF(8.5, 5.5, 6, 5), 2, 2);
    p.setPen(QPen(QColor(200, 30, 30), 1.5));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
  };
  d[I::DeleteAll] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(180, 180, 190));
    p.drawRect(QRectF(3.5, 4.5, 9, 10));
    p.drawRect(QRectF(2.5, 2.5, 11, 2));
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.drawLine(QPointF(5.5, 7), QPointF(10.5, 12.5));
    p.drawLine(QPointF(10.5, 7), QPointF(5.5, 12.5));
  };
  d[I::Undo] = [](QPainter& p) {
    p.setPen(QPen(QColor(30, 90, 180), 2));
    p.setBrush(Qt::NoBrush);
    // Runs from the bottom (270 degrees) counter-clockwise through the right side to the top. It
    // ends at (9, 4), where the straight line to the arrowhead begins.
    p.drawArc(QRectF(4, 4, 10, 9), 270 * 16, 180 * 16);
    p.drawLine(QPointF(9, 4), QPointF(5, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 180));
    p.drawPolygon(QPolygonF() << QPointF(1.5, 4) << QPointF(6, 0.5) << QPointF(6, 7.5));
  };
  d[I::Cut] = [](QPainter& p) {
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(5, 2), QPointF(10, 10));
    p.drawLine(QPointF(11, 2), QPointF(6, 10));
    p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
    p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
  };
  d[I::Copy] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 8, 10));
    // The second sheet is filled white, so it hides the corner of the first and looks as if it lay
    // on top.
    p.drawRect(QRectF(6.5, 4.5, 8, 10));
  };
  d[I::Paste] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(QRectF(1.5, 2.5, 10, 12));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 6.5, 8, 8));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(4.5, 1.5, 4, 2));
  };
  d[I::SelectAll] = [](QPainter& p) {
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.setBrush(QColor(180, 210, 250));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
  };
  d[I::SelectNone] = [](QPainter& p) {
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
  };
  d[I::AddToQuickText] = [](QPainter& p) {
    // Badge only returns a drawer; the second pair of parentheses runs it at once on this painter.
    // The plus sign then goes over its lower right corner.
    Badge(QColor(60, 120, 160), "T")(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 170, 40));
    p.drawRect(QRectF(10, 8, 2, 7));
    p.drawRect(QRectF(7.5, 10.5, 7, 2));
  };
  d[I::UnloadPlugin] = Badge(QColor(130, 90, 150), "U");
  d[I::UnloadAllPlugins] = Badge(QColor(130, 90, 150), "UA");
  // Copies the stored function, so SelectNone must already be set. Otherwise operator[] would
  // insert an empty function, and calling that throws std::bad_function_call.
  d[I::ClearSelection] = d[I::SelectNone];
  d[I::Today] = [](QPainter& p) {
    CalendarPage(p, QColor(40, 150, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(8, 10), 2.5, 2.5);
  };
  d[I::CustomDate] = [](QPainter& p) {
    CalendarPage(p, QColor(40, 150, 40));
    QFont f("Liberation Sans");
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kInk);
    // The text box starts at y = 6, where the header ends, so the sign is centred in the white
    // part of the page.
    p.drawText(QRectF(2, 6, 12, 9), Qt::AlignCenter, "?");
  };
  d[I::PreviousYear] = Arrow(-1, false, QColor(200, 60, 40));
  d[I::NextYear] = Arrow(1, false, QColor(200, 60, 40));
  d[I::ZodiacView] = [](QPainter& p) {
    p.setPen(QPen(QColor(90, 60, 160), 1.2));
    p.setBrush(QColor(230, 220, 250));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(QColor(250, 200, 40));
    QPolygonF star;
    // Ten points, 36 degrees apart, alternate between radius 4.5 and 2 and form a five-pointed
    // star. The start angle of -90 degrees puts the first point at the top, (8, 3.5).
    for (int i = 0; i < 10; ++i) {
      double a = -M_PI / 2 + i * M_PI / 5;
      double r = i % 2 ? 2 : 4.5;
      star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
    }
    p.drawPolygon(star);
  };
  d[I::Sort] = [](QPainter& p) {
    Arrow(-2, false, kInk)(p);
    // Arrow has switched the pen off, so without this the line under the triangle would not
    // appear.
    p.setPen(kInk);
    p.drawLine(QPointF(3, 14), QPointF(13, 14));
  };
  // Another copy that relies on order: PhoneDialer has to be assigned above.
  d[I::Dial] = d[I::PhoneDialer];
  d[I::QuickReminderRow] = [](QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(255, 240, 150));
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(QColor(120, 120, 120));
    // Gives lines at y = 5, 8 and 11; these steps are exact in a double, so the last line is not
    // lost to rounding.
    for (double y = 5; y <= 11; y += 3) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPointF(8, 2), 1.6, 1.6);
  };
  d[I::SnoozedRow] = [](QPainter& p) {
    Clock(p, QPointF(7, 9), 5.5);
    QFont f("Liberation Sans");
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 90, 180));
    // The box covers x 9 to 16 and y 0 to 8, the upper right corner, where the letter partly
    // overlaps the clock.
    p.drawText(QRectF(9, 0, 7, 8), Qt::AlignCenter, "z");
  };
  return d;
}

// Makes one pixmap for each index from 0 to Count - 1, so a picture's place in the vector equals
// its index. Indexes without a drawer must still get a blank pixmap, or all later pictures would
// shift.
std::vector<QPixmap> Draw(int size) {
  const auto drawers = Drawers();
  std::vector<QPixmap> images;
  for (int i = 0; i < TImageIndex::Count; ++i) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    // A new painter for each picture keeps the pen, brush and font left by one drawer from
    // affecting the next.
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    auto it = drawers.find(i);
    if (it != drawers.end()) it->second(p);
    // Painting has to end before the pixmap is copied or scaled below.
    p.end();
    // The shapes are laid out for 16 x 16, so another size is scaled from the finished picture;
    // size 13 gives a smoothed 13 x 13 copy.
    images.push_back(size == 16 ? pix
                                : pix.scaled(size, size, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation));
  }
  return images;
}

}  // namespace

QPixmap TImageList::Pixmap(int index) const {
  // The check also lets callers pass -1 for "no picture" without testing it first.
  if (index < 0 || index >= Count()) return {};
  return images_[index];
}

QIcon TImageList::Icon(int index) const {
  if (index < 0 || index >= Count()) return {};
  return QIcon(images_[index]);
}

const TImageList& ImageList1() {
  // The local static is drawn at the first call and shared by later ones. At namespace scope it
  // would be built before main could create the application that QPixmap needs.
  static const TImageList list(Draw(16));
  return list;
}

const TImageList& ImageListTiny() {
  // Runs all drawers again for its own set, so an index means the same picture in both lists.
  static const TImageList list(Draw(13));
  return list;
}
