// The day and work-week view.
#include "platform/gui/day_view.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Shows one day or five as columns of time rows, with captions and day notes above them. The rows
// start at HeaderHeight() plus NotesHeight(), and painting, hit tests and scrolling all use that
// sum. Blocks() computes the entry rectangles for both paintEvent and ItemAt, so what is clicked
// matches what is drawn. topRow_ holds the scroll position: the scroll bar changes it through
// SetTopRow, and UpdateScrollBar copies it back with signals blocked. The list may be missing; the
// view then shows empty rows around today.
TFEDayView::TFEDayView(QWidget* Parent)
    : TFECustomView(Parent), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  // Qt no longer clears the background, so paintEvent has to fill the whole widget, which it does
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  scrollBar_->hide();
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int v) { SetTopRow(v); });
}

void TFEDayView::SetDays(int Days) {
  // Every value but 5 means a single day; the current column is then pulled back into range, for
  // example from 4 to 0.
  days_ = Days == 5 ? 5 : 1;
  currentColumn_ = std::min(currentColumn_, days_ - 1);
  update();
}

TDateTime TFEDayView::FirstDay() const {
  const TDateTime day = list_ ? list_->CurrentDate() : std::floor(Date());
  if (days_ == 1) return day;
  // Monday of the week holding the day (a Sunday belongs to the week before it).
  return day - (DayOfWeek(day) + 5) % 7;
}

void TFEDayView::SetInterval(int Minutes) {
  // The interval is lowered until it divides the day evenly: 50 becomes 48, which gives 30 rows.
  // The loop ends at 5 at the latest, since 5 divides 1440.
  Minutes = std::clamp(Minutes, 5, 60);
  while (1440 % Minutes != 0) --Minutes;
  // Both positions are kept as minutes while the interval changes, so the view stays at the same
  // time: row 17 at 30 minutes is minute 510, which becomes row 8 at 60 minutes.
  const int minute = currentRow_ * interval_;
  const int top = topRow_ * interval_;
  interval_ = Minutes;
  currentRow_ = minute / interval_;
  topRow_ = top / interval_;
  UpdateScrollBar();
  update();
}

void TFEDayView::SetWorkingHours(double From, double To) {
  workFrom_ = From;
  workTo_ = To;
  update();
}

void TFEDayView::SetNonWorkingColor(const QColor& Color) {
  nonWorkingColor_ = Color;
  update();
}

void TFEDayView::SetWorkingColor(const QColor& Color) {
  workingColor_ = Color;
  update();
}

void TFEDayView::SetDisplayFormat(const std::string& Format) {
  displayFormat_ = Format;
  UpdateScrollBar();
  update();
}

void TFEDayView::SetShowScrollBar(bool Show) {
  showScrollBar_ = Show;
  UpdateScrollBar();
  update();
}

void TFEDayView::SetCurrentRow(int Row) {
  // Only clamps and does not scroll; GoToTime and MoveCurrentRow bring the row into view
  // themselves.
  currentRow_ = std::clamp(Row, 0, RowCount() - 1);
  update();
}

void TFEDayView::SetTopRow(int Row) {
  // The inner max keeps the upper bound at 0 when all rows fit, as std::clamp needs bounds in
  // order.
  Row = std::clamp(Row, 0, std::max(0, RowCount() - VisibleRows()));
  if (Row == topRow_) return;
  topRow_ = Row;
  UpdateScrollBar();
  update();
}

void TFEDayView::GoToTime(int Hour, int Minute) {
  // Rounds down to the row holding the time: 8:45 at 30 minutes is 525 / 30 = row 17.
  SetCurrentRow((Hour * 60 + Minute) / interval_);
  if (currentRow_ < topRow_ || currentRow_ >= topRow_ + VisibleRows()) SetTopRow(currentRow_);
}

void TFEDayView::MoveCurrentRow(int Rows) {
  SetCurrentRow(currentRow_ + Rows);
  // Scrolls just far enough to show the row: with 10 rows visible from row 0, moving to row 10
  // makes row 1 the top.
  if (currentRow_ < topRow_)
    SetTopRow(currentRow_);
  else if (currentRow_ >= topRow_ + VisibleRows())
    SetTopRow(currentRow_ - VisibleRows() + 1);
}

// A fraction of a day without the date: row 17 at 30 minutes gives 510 / 1440, or 8:30.
TDateTime TFEDayView::SelectedTime() const { return currentRow_ * interval_ / 1440.0; }

void TFEDayView::SetShowSelection(bool Show) {
  showSelection_ = Show;
  update();
}

int TFEDayView::HeaderHeight() const {
  const bool blank = displayFormat_.find_first_not_of(' ') == std::string::npos;
  return blank ? 0 : fontMetrics().height() + 8;
}

int TFEDayView::NotesHeight() const {
  // The fullest day sets the height for all columns, so their time rows stay level.
  int most = 0;
  if (list_)
    for (int c = 0; c < days_; ++c) {
      int notes = 0;
      for (int i : list_->ItemsOn(FirstDay() + c))
        if (list_->Items(i).IsDayNote()) ++notes;
      most = std::max(most, notes);
    }
  // The same limit of four stands in Blocks(); change both together.
  most = std::min(most, 4);
  // Each note takes a line and 2 pixels are left above and below the group: two notes at font
  // height 16 need 2 * 20 + 4 = 44.
  return most == 0 ? 0 : most * (fontMetrics().height() + 4) + 4;
}

int TFEDayView::VisibleRows() const {
  // At least one row, even in a tiny window, so paging always moves.
  return std::max(1, (height() - HeaderHeight() - NotesHeight()) / rowHeight_);
}

QRect TFEDayView::ColumnRect(int Column) const {
  const int right = width() - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
  const int left = GutterWidth();
  const int w = std::max(0, right - left);
  // Both edges are computed from the full width, so rounding leaves no gaps: 503 pixels over five
  // days give edges at 0, 100, 201, 301, 402 and 503.
  const int x0 = left + w * Column / days_;
  const int x1 = left + w * (Column + 1) / days_;
  return QRect(x0, 0, x1 - x0, height());
}

int TFEDayView::RowAt(int Y) const {
  const int top = HeaderHeight() + NotesHeight();
  if (Y < top) return -1;
  const int row = topRow_ + (Y - top) / rowHeight_;
  return row < RowCount() ? row : -1;
}

// Rectangles are in widget coordinates and may reach above or below the visible rows, so callers
// must clip or test for that. The grouping below relies on ItemsOn giving timed entries by rising
// start.
std::vector<TFEDayView::TBlock> TFEDayView::Blocks() const {
  std::vector<TBlock> blocks;
  if (!list_) return blocks;
  const int noteLine = fontMetrics().height() + 4;
  const int top = HeaderHeight() + NotesHeight();
  for (int c = 0; c < days_; ++c) {
    const QRect col = ColumnRect(c);
    const TDateTime day = FirstDay() + c;
    int note = 0;
    // Timed entries placed in side-by-side lanes where they overlap.
    std::vector<int> timed;
    for (int i : list_->ItemsOn(day)) {
      const TFEAppointment& item = list_->Items(i);
      if (item.IsDayNote()) {
        if (note < 4)
          blocks.push_back({i, QRect(col.left() + 2, HeaderHeight() + 2 + note * noteLine,
                                     col.width() - 4, noteLine - 2)});
        ++note;
      } else {
        timed.push_back(i);
      }
    }
    std::vector<std::pair<int, int>> span;  // first and last row (exclusive) of each entry
    for (int i : timed) {
      const TFEAppointment& item = list_->Items(i);
      // Start counts in days and Duration in minutes, so the start is converted first.
      const double minute = (item.Start - day) * 1440.0;
      // The tiny addition absorbs rounding in the day fraction, which could otherwise put 9:00
      // into the row before.
      const int first = static_cast<int>(std::floor(minute / interval_ + 1e-9));
      // Rounds up and takes at least one row: 9:10 for 30 minutes at an interval of 30 covers rows
      // 18 and 19, so last is 20.
      const int last = std::max(first + 1, static_cast<int>(std::ceil((minute + item.Duration) / interval_ - 1e-9)));
      // An entry running past midnight ends at the bottom of its day.
      span.emplace_back(first, std::min(last, RowCount()));
    }
    std::vector<int> lane(timed.size(), 0);
    size_t start = 0;
    while (start < timed.size()) {
      // A cluster: entries chained by overlaps share the column's width.
      size_t end = start + 1;
      // Row at which the latest entry of the cluster ends; an entry starting exactly there opens a
      // new cluster.
      int reach = span[start].second;
      while (end < timed.size() && span[end].first < reach) reach = std::max(reach, span[end++].second);
      // Each entry takes the first lane that is free at its start. Rows 0-4, 1-2 and 2-3 (ends
      // exclusive) get lanes 0, 1 and 1, because the second entry has ended when the third begins,
      // so the cluster needs two lanes.
      std::vector<int> laneEnd;
      for (size_t k = start; k < end; ++k) {
        size_t l = 0;
        while (l < laneEnd.size() && laneEnd[l] > span[k].first) ++l;
        if (l == laneEnd.size()) laneEnd.push_back(0);
        laneEnd[l] = span[k].second;
        lane[k] = static_cast<int>(l);
      }
      const int lanes = static_cast<int>(laneEnd.size());
      for (size_t k = start; k < end; ++k) {
        const int x0 = col.left() + 4 + (col.width() - 8) * lane[k] / lanes;
        const int x1 = col.left() + 4 + (col.width() - 8) * (lane[k] + 1) / lanes;
        const int y0 = top + (span[k].first - topRow_) * rowHeight_;
        const int y1 = top + (span[k].second - topRow_) * rowHeight_;
        blocks.push_back({timed[k], QRect(x0, y0 + 1, x1 - x0 - 2, y1 - y0 - 2)});
      }
      start = end;
    }
  }
  return blocks;
}

int TFEDayView::ItemAt(const QPoint& Point) const {
  if (!list_) return -1;
  // Timed entries scrolled above the first row lie under the captions and notes: they count
  // only below them, as they are drawn.
  const bool inHours = Point.y() >= HeaderHeight() + NotesHeight();
  const std::vector<TBlock> blocks = Blocks();
  // Searched backwards because later blocks are painted over earlier ones. The comparison accepts
  // notes only above the hours and timed entries only within them.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    if (it->Rect.contains(Point) && list_->Items(it->Item).IsDayNote() != inHours) return it->Item;
  return -1;
}

void TFEDayView::UpdateScrollBar() {
  const int top = HeaderHeight() + NotesHeight();
  scrollBar_->setVisible(showScrollBar_);
  scrollBar_->setGeometry(width() - scrollBar_->sizeHint().width(), top,
                          scrollBar_->sizeHint().width(), std::max(0, height() - top));
  // Without this, setRange or setValue could emit valueChanged and re-enter SetTopRow in the
  // middle of the update.
  const QSignalBlocker block(scrollBar_);
  scrollBar_->setRange(0, std::max(0, RowCount() - VisibleRows()));
  scrollBar_->setPageStep(VisibleRows());
  scrollBar_->setValue(topRow_);
}

void TFEDayView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int header = HeaderHeight();
  const int notes = NotesHeight();
  const int top = header + notes;
  const QColor grid(0xc8, 0xc8, 0xd8), hourLine(0x90, 0x90, 0xa8);
  p.fillRect(rect(), QColor(0xf4, 0xf4, 0xf8));
  // Day captions.
  if (header > 0) {
    for (int c = 0; c < days_; ++c) {
      const QRect cr = ColumnRect(c);
      const QRect hr(cr.left(), 0, cr.width(), header);
      const bool today = std::floor(Date()) == FirstDay() + c;
      p.fillRect(hr, today ? QColor(0xdc, 0xe6, 0xf8) : QColor(0xe8, 0xe8, 0xee));
      p.setPen(grid);
      p.drawLine(hr.bottomLeft(), hr.bottomRight());
      p.drawLine(hr.topLeft(), hr.bottomLeft());
      QFont f = font();
      f.setBold(today);
      p.setFont(f);
      p.setPen(QColor(0x20, 0x20, 0x40));
      p.drawText(hr, Qt::AlignCenter,
                 QString::fromStdString(FormatDateTime(displayFormat_, FirstDay() + c)));
      p.setFont(font());
    }
  }
  if (notes > 0) {
    p.fillRect(QRect(0, header, width(), notes), QColor(0xee, 0xee, 0xf4));
    p.setPen(hourLine);
    p.drawLine(0, top - 1, width(), top - 1);
  }
  // Rows.
  const int rows = VisibleRows() + 1;
  // Rows per hour, used to find the last row of an hour: at 30 minutes there are 2, so rows 1, 3,
  // 5 and so on get the darker line.
  const int perHour = std::max(1, 60 / interval_);
  // One row more than VisibleRows() fills the partly visible strip at the bottom.
  for (int r = 0; r < rows && topRow_ + r < RowCount(); ++r) {
    const int row = topRow_ + r;
    const int y = top + r * rowHeight_;
    const double hour = row * interval_ / 60.0;
    // The start is inclusive and the end exclusive: with hours 8 to 17 the 16:30 row is working
    // time and the 17:00 row is not.
    const bool working = hour >= workFrom_ - 1e-9 && hour < workTo_ - 1e-9;
    for (int c = 0; c < days_; ++c) {
      const QRect cr = ColumnRect(c);
      QRect cell(cr.left(), y, cr.width(), rowHeight_);
      QColor fill = working ? workingColor_ : nonWorkingColor_;
      if (showSelection_ && row == currentRow_ && c == currentColumn_) fill = QColor(0xc4, 0xd8, 0xf4);
      p.fillRect(cell, fill);
      p.setPen(row % perHour == perHour - 1 ? hourLine : grid);
      p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
      p.setPen(grid);
      p.drawLine(cell.left(), cell.top(), cell.left(), cell.bottom());
    }
    // Time gutter: the hour large on its first row, the minutes small.
    QRect gutter(0, y, GutterWidth(), rowHeight_);
    p.fillRect(gutter, QColor(0xe8, 0xe8, 0xee));
    p.setPen(hourLine);
    if (row % perHour == perHour - 1) p.drawLine(6, gutter.bottom(), gutter.right() - 2, gutter.bottom());
    p.setPen(QColor(0x30, 0x30, 0x50));
    const int h = row * interval_ / 60, m = row * interval_ % 60;
    if (m == 0) {
      QFont f = font();
      f.setPointSizeF(f.pointSizeF() * 1.25);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRect(0, y, GutterWidth() - 22, rowHeight_), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(h));
      f = font();
      f.setPointSizeF(f.pointSizeF() * 0.8);
      p.setFont(f);
      p.drawText(QRect(GutterWidth() - 20, y + 1, 18, rowHeight_), Qt::AlignLeft | Qt::AlignTop, "00");
      p.setFont(font());
    } else if (rowHeight_ >= 14) {
      QFont f = font();
      f.setPointSizeF(f.pointSizeF() * 0.8);
      p.setFont(f);
      p.setPen(QColor(0x70, 0x70, 0x88));
      p.drawText(QRect(GutterWidth() - 20, y + 1, 18, rowHeight_), Qt::AlignLeft | Qt::AlignTop,
                 QString("%1").arg(m, 2, 10, QChar('0')));
      p.setFont(font());
    }
  }
  p.setPen(hourLine);
  p.drawLine(GutterWidth() - 1, header, GutterWidth() - 1, height());
  // Entries.
  if (list_) {
    p.save();
    // Entries are clipped to their own area, so a timed entry scrolled partly out of view does not
    // paint over notes or captions.
    for (const TBlock& b : Blocks()) {
      const TFEAppointment& item = list_->Items(b.Item);
      if (!item.IsDayNote())
        p.setClipRect(QRect(GutterWidth(), top, width() - GutterWidth(), height() - top));
      else
        p.setClipRect(QRect(GutterWidth(), header, width() - GutterWidth(), notes));
      DrawAppointmentBlock(p, b.Rect, item, *list_, showSelection_ && list_->CurrentItem() == b.Item, true);
    }
    p.restore();
  }
  p.setPen(QColor(0x90, 0x90, 0xa8));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFEDayView::resizeEvent(QResizeEvent*) {
  // Called directly because SetTopRow returns early when the top row stays the same. The second
  // call clamps the row again: with 48 rows and top row 38, growing from 10 to 20 visible rows
  // moves the top to 28.
  UpdateScrollBar();
  SetTopRow(topRow_);
}

void TFEDayView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint at = Event->position().toPoint();
  // A click in the time gutter hits no column and keeps the current one; likewise a click above
  // the hours keeps the current row.
  for (int c = 0; c < days_; ++c)
    if (ColumnRect(c).contains(at)) currentColumn_ = c;
  const int row = RowAt(at.y());
  if (row >= 0) currentRow_ = row;
  if (list_) {
    // Beside all entries this is -1, which is passed on as the current item.
    const int item = ItemAt(at);
    list_->SetCurrentItem(item);
  }
  update();
}

void TFEDayView::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The press is handled first, so row, column and item are up to date when DblClick is received.
  mousePressEvent(Event);
  emit DblClick(this);
}

void TFEDayView::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Up: MoveCurrentRow(-1); break;
    case Qt::Key_Down: MoveCurrentRow(1); break;
    case Qt::Key_PageUp: MoveCurrentRow(-VisibleRows()); break;
    case Qt::Key_PageDown: MoveCurrentRow(VisibleRows()); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit DblClick(this); break;
    default: QWidget::keyPressEvent(Event); return;
  }
}

void TFEDayView::wheelEvent(QWheelEvent* Event) {
  // A usual wheel notch of 120 scrolls 3 rows, upwards when positive; SetTopRow stops at both
  // ends.
  SetTopRow(topRow_ - Event->angleDelta().y() / 40);
}

