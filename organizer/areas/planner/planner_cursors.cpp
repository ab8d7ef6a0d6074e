// The planner's cursors.
#include "organizer/areas/planner/planner_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <optional>

#include "organizer/areas/planner/planner_legends.h"
#include "platform/gui/colors.h"

namespace {

constexpr QPoint kHotSpot(1, 30);

// The screen's cursor slots 1..15 (index = LegendID).
std::array<std::optional<QCursor>, kPlannerLegendCount + 1>& Slots() {
  static std::array<std::optional<QCursor>, kPlannerLegendCount + 1> cursor_slots;
  return cursor_slots;
}

}  // namespace

QPixmap PlannerCursorPicture(int LegendID) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The swatch of the type's colour, framed, at the lower right.
  const QRectF swatch(15.5, 17.5, 14, 11);
  p.setPen(QPen(clBlack(), 1));
  p.setBrush(ColorFromValue(PlannerLegendColour(LegendID)));
  p.drawRect(swatch);
  // A pencil from the tip at the lower left up to the right, outlined in white so that it
  // shows on dark cells too.
  p.translate(kHotSpot);
  p.rotate(-45);
  QPainterPath body;
  body.moveTo(0, 0);
  body.lineTo(6, -3);
  body.lineTo(24, -3);
  body.lineTo(24, 3);
  body.lineTo(6, 3);
  body.closeSubpath();
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
  p.setPen(QPen(clBlack(), 1));
  p.setBrush(QColor(250, 210, 90));
  p.drawPath(body);
  p.setBrush(QColor(230, 200, 160));  // the sharpened wood
  QPainterPath wood;
  wood.moveTo(0, 0);
  wood.lineTo(6, -3);
  wood.lineTo(6, 3);
  wood.closeSubpath();
  p.drawPath(wood);
  p.setBrush(clBlack());  // the lead
  QPainterPath lead;
  lead.moveTo(0, 0);
  lead.lineTo(2.2, -1.1);
  lead.lineTo(2.2, 1.1);
  lead.closeSubpath();
  p.drawPath(lead);
  p.setBrush(QColor(220, 120, 130));  // the eraser
  p.drawRect(QRectF(20, -3, 4, 6));
  return picture;
}

void LoadPlannerCursors() {
  for (int id = 1; id <= kPlannerLegendCount; ++id)
    if (!Slots()[id]) Slots()[id] = QCursor(PlannerCursorPicture(id), kHotSpot.x(), kHotSpot.y());
}

QCursor PlannerCursor(int LegendID) {
  if (LegendID < 1 || LegendID > kPlannerLegendCount) return QCursor(Qt::ArrowCursor);
  if (!Slots()[LegendID]) LoadPlannerCursors();
  return *Slots()[LegendID];
}
