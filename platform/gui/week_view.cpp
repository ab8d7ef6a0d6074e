// The week view and the month view: days as boxes listing their entries line by line.
#include "platform/gui/week_view.h"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

void AnswerDragOver(QObject* View, const TFEDragOverEvent& Handler, QDragMoveEvent* Event) {
  bool accept = true;
  if (Handler) Handler(View, Event->source(), accept);
  if (accept)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

namespace {

const QColor kFrame(0x90, 0x90, 0xa8);
const QColor kCaption(0xe4, 0xe6, 0xee);
const QColor kToday(0xd4, 0xe2, 0xf8);
const QColor kSelected(0x30, 0x60, 0xb0);

// Connects a view to a list: repaint on change, report date changes.
template <class View>
void Follow(View* view, QPointer<TFEAppointmentList>& slot, TFEAppointmentList* list) {
  if (slot == list) return;
  if (slot) QObject::disconnect(slot, nullptr, view, nullptr);
  slot = list;
  if (list) {
    QObject::connect(list, &TFEAppointmentList::Changed, view, qOverload<>(&QWidget::update));
    QObject::connect(list, &TFEAppointmentList::DateChange, view, [view] { emit view->DateChange(view); });
  }
  view->update();
}

// Draws up to Fit entry lines of Items inside a day box; the last line says how many more
// there are when they do not fit.
void DrawLines(QPainter& p, const TFEAppointmentList& list, const std::vector<int>& items, int fit,
               const std::function<QRect(int)>& line, bool showSelection) {
  const int count = static_cast<int>(items.size());
  const int shown = count > fit ? std::max(0, fit - 1) : count;
  for (int k = 0; k < shown; ++k)
    DrawAppointmentBlock(p, line(k), list.Items(items[k]), list,
                         showSelection && list.CurrentItem() == items[k], true);
  if (shown < count && fit > 0) {
    p.setPen(QColor(0x50, 0x50, 0x70));
    p.drawText(line(shown).adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString("+%1 more").arg(count - shown));
  }
}

}  // namespace

// ---- Week view ---------------------------------------------------------------------------

TFEWeekView::TFEWeekView(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
}

void TFEWeekView::SetAppointmentList(TFEAppointmentList* List) { Follow(this, list_, List); }

void TFEWeekView::SetDisplayFormat(const std::string& Format) {
  displayFormat_ = Format;
  update();
}

void TFEWeekView::SetShowSelection(bool Show) {
  showSelection_ = Show;
  update();
}

TDateTime TFEWeekView::FirstDay() const {
  const TDateTime day = list_ ? list_->CurrentDate() : std::floor(Date());
  return day - (DayOfWeek(day) + 5) % 7;
}

QRect TFEWeekView::DayRect(int Index) const {
  const int half = width() / 2;
  const int h = height();
  if (Index < 3) return QRect(0, h * Index / 3, half, h * (Index + 1) / 3 - h * Index / 3);
  if (Index < 5) {
    const int r = Index - 3;
    return QRect(half, h * r / 3, width() - half, h * (r + 1) / 3 - h * r / 3);
  }
  const int top = h * 2 / 3;
  const int mid = half + (width() - half) / 2;
  return Index == 5 ? QRect(half, top, mid - half, h - top) : QRect(mid, top, width() - mid, h - top);
}

int TFEWeekView::DayAt(const QPoint& Point) const {
  for (int d = 0; d < 7; ++d)
    if (DayRect(d).contains(Point)) return d;
  return -1;
}

QRect TFEWeekView::LineRect(int Day, int Line) const {
  const QRect box = DayRect(Day);
  return QRect(box.left() + 4, box.top() + CaptionHeight() + 3 + Line * LineHeight(),
               box.width() - 8, LineHeight() - 1);
}

int TFEWeekView::LinesFitting(int Day) const {
  return std::max(0, (DayRect(Day).height() - CaptionHeight() - 6) / LineHeight());
}

int TFEWeekView::ItemAt(const QPoint& Point) const {
  const int d = DayAt(Point);
  if (d < 0 || !list_) return -1;
  const std::vector<int> items = list_->ItemsOn(FirstDay() + d);
  const int fit = LinesFitting(d);
  const int shown = static_cast<int>(items.size()) > fit ? std::max(0, fit - 1) : static_cast<int>(items.size());
  for (int k = 0; k < shown; ++k)
    if (LineRect(d, k).contains(Point)) return items[k];
  return -1;
}

void TFEWeekView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const TDateTime today = std::floor(Date());
  const TDateTime current = list_ ? list_->CurrentDate() : today;
  for (int d = 0; d < 7; ++d) {
    const QRect box = DayRect(d);
    const TDateTime day = FirstDay() + d;
    const QRect cap(box.left(), box.top(), box.width(), CaptionHeight());
    p.fillRect(cap, day == today ? kToday : kCaption);
    QFont f = font();
    f.setBold(day == current);
    p.setFont(f);
    p.setPen(day == current && showSelection_ ? kSelected : QColor(0x20, 0x20, 0x40));
    p.drawText(cap.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(FormatDateTime(displayFormat_, day)).trimmed());
    p.setFont(font());
    // Ruled lines, as on a diary page.
    p.setPen(QColor(0xe0, 0xe4, 0xf0));
    for (int k = 1; k <= LinesFitting(d); ++k) {
      const int y = LineRect(d, k).top() - 1;
      p.drawLine(box.left() + 4, y, box.right() - 4, y);
    }
    if (list_) DrawLines(p, *list_, list_->ItemsOn(day), LinesFitting(d), [&](int k) { return LineRect(d, k); }, showSelection_);
    p.setPen(kFrame);
    p.drawRect(box.adjusted(0, 0, -1, -1));
  }
}

void TFEWeekView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint at = Event->position().toPoint();
  const int d = DayAt(at);
  if (d < 0 || !list_) return;
  const int item = ItemAt(at);
  list_->SetCurrentDate(FirstDay() + d);
  list_->SetCurrentItem(item);
}

void TFEWeekView::mouseDoubleClickEvent(QMouseEvent* Event) {
  mousePressEvent(Event);
  emit DblClick(this);
}

void TFEWeekView::dragEnterEvent(QDragEnterEvent* Event) { AnswerDragOver(this, OnDragOver, Event); }
void TFEWeekView::dragMoveEvent(QDragMoveEvent* Event) { AnswerDragOver(this, OnDragOver, Event); }
void TFEWeekView::dropEvent(QDropEvent* Event) { Event->ignore(); }

// ---- Month view --------------------------------------------------------------------------

TFECalendar::TFECalendar(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
}

void TFECalendar::SetAppointmentList(TFEAppointmentList* List) { Follow(this, list_, List); }

TDateTime TFECalendar::FirstDay() const {
  const TDateTime day = list_ ? list_->CurrentDate() : std::floor(Date());
  const TDateTime first = day - (DayOf(day) - 1);
  return first - (DayOfWeek(first) - 1);
}

QRect TFECalendar::DayRect(int Index) const {
  const int top = TitlesHeight();
  const int col = Index % 7, row = Index / 7;
  const int w = width(), h = height() - top;
  return QRect(w * col / 7, top + h * row / 6, w * (col + 1) / 7 - w * col / 7,
               h * (row + 1) / 6 - h * row / 6);
}

int TFECalendar::DayAt(const QPoint& Point) const {
  for (int d = 0; d < 42; ++d)
    if (DayRect(d).contains(Point)) return d;
  return -1;
}

QRect TFECalendar::LineRect(int Day, int Line) const {
  const QRect box = DayRect(Day);
  return QRect(box.left() + 2, box.top() + LineHeight() + 2 + Line * LineHeight(), box.width() - 4,
               LineHeight() - 1);
}

int TFECalendar::LinesFitting(int Day) const {
  return std::max(0, (DayRect(Day).height() - LineHeight() - 4) / LineHeight());
}

int TFECalendar::ItemAt(const QPoint& Point) const {
  const int d = DayAt(Point);
  if (d < 0 || !list_) return -1;
  const std::vector<int> items = list_->ItemsOn(FirstDay() + d);
  const int fit = LinesFitting(d);
  const int shown = static_cast<int>(items.size()) > fit ? std::max(0, fit - 1) : static_cast<int>(items.size());
  for (int k = 0; k < shown; ++k)
    if (LineRect(d, k).contains(Point)) return items[k];
  return -1;
}

void TFECalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const TDateTime today = std::floor(Date());
  const TDateTime current = list_ ? list_->CurrentDate() : today;
  const int month = MonthOf(current);
  // Day names.
  const TFormatSettings& names = EnglishFormatSettings();
  for (int c = 0; c < 7; ++c) {
    const QRect r(width() * c / 7, 0, width() * (c + 1) / 7 - width() * c / 7, TitlesHeight());
    p.fillRect(r, kCaption);
    p.setPen(QColor(0x30, 0x30, 0x50));
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(names.LongDayNames[c]));
  }
  for (int d = 0; d < 42; ++d) {
    const QRect box = DayRect(d);
    const TDateTime day = FirstDay() + d;
    const bool inMonth = MonthOf(day) == month;
    p.fillRect(box, day == current ? QColor(0xee, 0xf3, 0xfc) : inMonth ? Qt::white : QColor(0xf0, 0xf0, 0xf2));
    const QRect num(box.left() + 2, box.top() + 1, box.width() - 6, LineHeight());
    if (day == today) p.fillRect(QRect(box.left() + 1, box.top() + 1, box.width() - 2, LineHeight()), kToday);
    QFont f = font();
    f.setBold(day == current);
    p.setFont(f);
    p.setPen(inMonth ? QColor(0x20, 0x20, 0x40) : QColor(0xa0, 0xa0, 0xb0));
    p.drawText(num, Qt::AlignRight | Qt::AlignVCenter, QString::number(DayOf(day)));
    p.setFont(font());
    if (list_) DrawLines(p, *list_, list_->ItemsOn(day), LinesFitting(d), [&](int k) { return LineRect(d, k); }, true);
    p.setPen(QColor(0xc8, 0xc8, 0xd8));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (day == current) {
      p.setPen(QPen(kSelected, 2));
      p.drawRect(box.adjusted(1, 1, -1, -1));
    }
  }
  p.setPen(kFrame);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFECalendar::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint at = Event->position().toPoint();
  const int d = DayAt(at);
  if (d < 0 || !list_) return;
  const int item = ItemAt(at);
  list_->SetCurrentDate(FirstDay() + d);
  list_->SetCurrentItem(item);
}

void TFECalendar::mouseDoubleClickEvent(QMouseEvent* Event) {
  mousePressEvent(Event);
  emit DblClick(this);
}

void TFECalendar::dragEnterEvent(QDragEnterEvent* Event) { AnswerDragOver(this, OnDragOver, Event); }
void TFECalendar::dragMoveEvent(QDragMoveEvent* Event) { AnswerDragOver(this, OnDragOver, Event); }
void TFECalendar::dropEvent(QDropEvent* Event) { Event->ignore(); }
