// The shared parts of the calendar views.
#include "platform/gui/calendar_view.h"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>

// Connects a view to its appointment list and gives the day box views one geometry for painting
// and hit tests. The list's Changed signal repaints the view, and its DateChange is passed on with
// the view as sender. DrawLines and ItemAt both go through ItemsOn, LinesShown and LineRect, so a
// click finds the entry painted there. A press writes the date and the selection to the list,
// whose signals then bring the repaint.
TFECustomView::TFECustomView(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
}

void TFECustomView::SetAppointmentList(TFEAppointmentList* List) {
  // Setting the same list again must not connect its signals a second time.
  if (list_ == List) return;
  if (list_) disconnect(list_, nullptr, this, nullptr);
  list_ = List;
  if (list_) {
    connect(list_, &TFEAppointmentList::Changed, this, qOverload<>(&QWidget::update));
    connect(list_, &TFEAppointmentList::DateChange, this, [this] { emit DateChange(this); });
  }
  update();
}

// Entering asks the same question as moving, so the handler can refuse from the start.
void TFECustomView::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TFECustomView::dragMoveEvent(QDragMoveEvent* Event) {
  bool accept = true;
  if (OnDragOver) OnDragOver(this, Event->source(), accept);
  if (accept)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TFECustomView::dropEvent(QDropEvent* Event) { Event->ignore(); }

int TFEDayBoxView::DayAt(const QPoint& Point) const {
  for (int d = 0; d < DayCount(); ++d)
    if (DayRect(d).contains(Point)) return d;
  return -1;
}

QRect TFEDayBoxView::LineRect(int Day, int Line) const {
  const QRect box = DayRect(Day);
  return QRect(box.left() + 3, box.top() + LinesTop() + Line * LineHeight(), box.width() - 6,
               LineHeight() - 1);
}

int TFEDayBoxView::LinesFitting(int Day) const {
  return std::max(0, (DayRect(Day).height() - LinesTop() - 2) / LineHeight());
}

int TFEDayBoxView::LinesShown(int Day, int Count) const {
  const int fit = LinesFitting(Day);
  // When the entries don't fit, one line is given up for the count: with room for 4, 4 entries
  // show 4, but 6 show 3 and "+3 more".
  return Count > fit ? std::max(0, fit - 1) : Count;
}

int TFEDayBoxView::ItemAt(const QPoint& Point) const {
  const int d = DayAt(Point);
  if (d < 0 || !list_) return -1;
  const std::vector<int> items = list_->ItemsOn(FirstDay() + d);
  const int shown = LinesShown(d, static_cast<int>(items.size()));
  for (int k = 0; k < shown; ++k)
    if (LineRect(d, k).contains(Point)) return items[k];
  return -1;
}

void TFEDayBoxView::DrawLines(QPainter& Painter, int Day, bool ShowSelection) const {
  if (!list_) return;
  const std::vector<int> items = list_->ItemsOn(FirstDay() + Day);
  const int count = static_cast<int>(items.size());
  const int shown = LinesShown(Day, count);
  for (int k = 0; k < shown; ++k)
    DrawAppointmentBlock(Painter, LineRect(Day, k), list_->Items(items[k]), *list_,
                         ShowSelection && list_->CurrentItem() == items[k], true);
  if (shown < count && LinesFitting(Day) > 0) {
    Painter.setPen(QColor(0x50, 0x50, 0x70));
    Painter.drawText(LineRect(Day, shown).adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString("+%1 more").arg(count - shown));
  }
}

void TFEDayBoxView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint at = Event->position().toPoint();
  const int d = DayAt(at);
  if (d < 0 || !list_) return;
  // Looked up before the date is set, because a new date can move FirstDay and put other days
  // under the same point.
  const int item = ItemAt(at);
  list_->SetCurrentDate(FirstDay() + d);
  list_->SetCurrentItem(item);
}

void TFEDayBoxView::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Selects first, so DblClick handlers find the clicked entry current.
  mousePressEvent(Event);
  emit DblClick(this);
}
