// The week view and the month view.
#include "platform/gui/week_view.h"

#include <QPainter>

#include <cmath>

namespace {

// Draws the days around a list's current date, as one week or as a month grid. In both views
// FirstDay derives the first date from that current date, or from today when there is no list.
// DayRect maps a box index to its rectangle, and paintEvent walks the indexes, adding each to
// FirstDay to get the box's date. The dates are worked out anew at each paint, so index and date
// must keep the same order in all three methods.
const QColor kFrame(0x90, 0x90, 0xa8);
const QColor kCaption(0xe4, 0xe6, 0xee);
const QColor kToday(0xd4, 0xe2, 0xf8);
const QColor kSelected(0x30, 0x60, 0xb0);

}  // namespace

// ---- Week view ---------------------------------------------------------------------------

TFEWeekView::TFEWeekView(QWidget* Parent) : TFEDayBoxView(Parent) {}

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
  // DayOfWeek counts from Sunday as 1, so the days to go back are 0 for Monday (2 + 5 = 7) and 6
  // for Sunday (1 + 5 = 6), which ends its week.
  return day - (DayOfWeek(day) + 5) % 7;
}

QRect TFEWeekView::DayRect(int Index) const {
  // An odd width gives the extra pixel to the left half, so that a view laid over a double
  // page at an offset of one half plus one pixel starts its right half on the panel's edge.
  const int half = (width() + 1) / 2;
  const int h = height();
  // Heights are differences of rounded edges, so the boxes meet without gaps: a height of 100
  // gives edges 0, 33, 66, 100 and heights 33, 33, 34.
  if (Index < 3) return QRect(0, h * Index / 3, half, h * (Index + 1) / 3 - h * Index / 3);
  if (Index < 5) {
    const int r = Index - 3;
    return QRect(half, h * r / 3, width() - half, h * (r + 1) / 3 - h * r / 3);
  }
  // Rounds as the lower edge of box 4 does, so the weekend boxes start right beneath it.
  const int top = h * 2 / 3;
  const int mid = half + (width() - half) / 2;
  return Index == 5 ? QRect(half, top, mid - half, h - top) : QRect(mid, top, width() - mid, h - top);
}

void TFEWeekView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const TDateTime today = std::floor(Date());
  const TDateTime current = list_ ? list_->CurrentDate() : today;
  for (int d = 0; d < 7; ++d) {
    const QRect box = DayRect(d);
    const TDateTime day = FirstDay() + d;
    const QRect cap(box.left(), box.top(), box.width(), LinesTop() - 3);
    p.fillRect(cap, day == today ? kToday : kCaption);
    QFont f = font();
    // Bold marks the current day even with the selection hidden; only the caption's colour depends
    // on showSelection_.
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
    DrawLines(p, d, showSelection_);
    p.setPen(kFrame);
    p.drawRect(box.adjusted(0, 0, -1, -1));
  }
}

// ---- Month view --------------------------------------------------------------------------

TFECalendar::TFECalendar(QWidget* Parent) : TFEDayBoxView(Parent) {}

TDateTime TFECalendar::FirstDay() const {
  const TDateTime day = list_ ? list_->CurrentDate() : std::floor(Date());
  const TDateTime first = day - (DayOf(day) - 1);
  // Adding 7 keeps the offset from going negative: a month starting on Sunday (1) in weeks
  // starting on Monday (2) goes back (1 - 2 + 7) % 7 = 6 days. With at most 6 days before it, even
  // a month of 31 days fits the 42 boxes.
  return first - (DayOfWeek(first) - DefaultFormatSettings().FirstDayOfWeek + 7) % 7;
}

QRect TFECalendar::DayRect(int Index) const {
  const int top = TitlesHeight();
  const int col = Index % 7, row = Index / 7;
  const int w = width(), h = height() - top;
  return QRect(w * col / 7, top + h * row / 6, w * (col + 1) / 7 - w * col / 7,
               h * (row + 1) / 6 - h * row / 6);
}

void TFECalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const TDateTime today = std::floor(Date());
  const TDateTime current = list_ ? list_->CurrentDate() : today;
  const int month = MonthOf(current);
  const TFormatSettings& names = DefaultFormatSettings();
  for (int c = 0; c < 7; ++c) {
    const QRect r(width() * c / 7, 0, width() * (c + 1) / 7 - width() * c / 7, TitlesHeight());
    p.fillRect(r, kCaption);
    p.setPen(QColor(0x30, 0x30, 0x50));
    // FirstDayOfWeek counts from 1, the name arrays from 0: with 2, column 6 gives (1 + 6) % 7 =
    // 0, the first name.
    const size_t weekday = static_cast<size_t>((names.FirstDayOfWeek - 1 + c) % 7);
    const QString name = QString::fromStdString(names.LongDayNames[weekday]);
    p.drawText(r, Qt::AlignCenter,
               p.fontMetrics().horizontalAdvance(name) < r.width() - 4
                   ? name : QString::fromStdString(names.ShortDayNames[weekday]));
  }
  for (int d = 0; d < 42; ++d) {
    const QRect box = DayRect(d);
    const TDateTime day = FirstDay() + d;
    const bool inMonth = MonthOf(day) == month;
    p.fillRect(box, day == current ? QColor(0xee, 0xf3, 0xfc) : inMonth ? QColor(Qt::white) : QColor(0xf0, 0xf0, 0xf2));
    if (day == today) p.fillRect(QRect(box.left() + 1, box.top() + 1, box.width() - 2, LineHeight()), kToday);
    QFont f = font();
    f.setBold(day == current);
    p.setFont(f);
    p.setPen(inMonth ? QColor(0x20, 0x20, 0x40) : QColor(0xa0, 0xa0, 0xb0));
    p.drawText(QRect(box.left() + 2, box.top() + 1, box.width() - 6, LineHeight()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(DayOf(day)));
    p.setFont(font());
    DrawLines(p, d, true);
    p.setPen(QColor(0xc8, 0xc8, 0xd8));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (day == current) {
      p.setPen(QPen(kSelected, 2));
      // Inset by one, the two-pixel pen stays within the box, so neighbours filled later do not
      // paint over it.
      p.drawRect(box.adjusted(1, 1, -1, -1));
    }
  }
  p.setPen(kFrame);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
