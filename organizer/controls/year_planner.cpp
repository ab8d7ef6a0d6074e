// The year planner control of the organizer's controls layer: builds the grid texts of a year
// (weekday initials, month names, day numbers aligned by weekday), lays the grid out over
// the control, works out each cell's colour and font, paints the grid, and turns mouse drags
// into a selection of days reported through its events. It calls nothing in the organizer.
#include "organizer/controls/year_planner.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/hint_timing.h"
#include "platform/gui/property.h"

// The planner's own hint window: a borderless top-level box of one colour with lines of text.
class TYearPlanner::THintWindow : public QWidget {
 public:
  // Created without a parent, so the planner has to hide it explicitly and owns it through
  // hint_window_.
  THintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  // Stores the text, colour and font before showing, because paintEvent reads them. The closing
  // update() repaints a window that is already visible, for which show() alone does nothing.
  void Activate(const QRect& rect, const QStringList& lines, const QColor& color,
                const TFont& font) {
    lines_ = lines;
    color_ = color;
    font_ = font;
    setGeometry(rect);
    show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.setPen(cl3DDkShadow());
    // An outline drawn with a one-pixel pen extends one pixel past the rectangle's width and
    // height, so the rectangle is shrunk to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font_.Font);
    p.setPen(font_.Color);
    const int line_height = QFontMetrics(font_.Font).height();
    for (int i = 0; i < lines_.size(); ++i)
      p.drawText(QRect(2, 1 + i * line_height, width() - 2, line_height),
                 Qt::AlignLeft | Qt::AlignVCenter, lines_[i]);
  }

 private:
  QStringList lines_;
  QColor color_;
  TFont font_;
};

// --- print settings ---

void TPrintTitle::Changed() {
  // Calling an empty std::function throws, so a title without a handler is skipped.
  if (OnChange) OnChange();
}

void TPrintTitle::SetAlignment(Qt::Alignment value) {
  if (StoreChanged(alignment_, value)) Changed();
}

void TPrintTitle::SetCaption(const std::string& value) {
  if (StoreChanged(caption_, value)) Changed();
}

void TPrintTitle::SetFont(const TFont& font) {
  // Compares addresses, not contents: an equal font held in another object is still copied and
  // still fires OnChange.
  if (&font == &font_) return;
  font_ = font;
  Changed();
}

// --- construction ---

TYearPlanner::TYearPlanner(QWidget* parent)
    : QWidget(parent),
      now_(&::Now),
      format_settings_(DefaultFormatSettings()),
      hint_window_(std::make_unique<THintWindow>()) {
  resize(615, 300);
  // Without tracking, Qt delivers moves only while a button is down, and hovering could not update
  // HoverDay or show hints.
  setMouseTracking(true);
  // Tells Qt not to erase the background first, so paintEvent has to cover the whole widget,
  // including the strips beside and below the grid.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, clGray());
  setPalette(pal);
  hint_timer_.setSingleShot(true);
  connect(&hint_timer_, &QTimer::timeout, this, [this] { HideHint(); });
  // The year has to be set before the build calls below, since the corner text, day offsets and
  // cell dates all derive from it.
  year_ = YearOf(now_());
  start_date_ = end_date_ = now_();
  BuildHeadings();
  BuildDayNumbers();
  ResetCells();
  UpdateLayout();
}

// Defined in this file because the unique_ptr can delete THintWindow only where that class is
// complete.
TYearPlanner::~TYearPlanner() {
  hint_timer_.stop();
  HideHint();
}

void TYearPlanner::SetNowFunction(TNowFunction now) {
  // An empty function brings back the system clock. The shown year and the selection dates stay as
  // they are; the repaint moves the today mark.
  now_ = now ? std::move(now) : TNowFunction(&::Now);
  update();
}

void TYearPlanner::SetFormatSettings(const TFormatSettings& settings) {
  format_settings_ = settings;
  BuildHeadings();
  update();
}

// An empty function makes Measure fall back to QFontMetrics.
void TYearPlanner::SetTextMeasure(TTextMeasure measure) {
  measure_ = std::move(measure);
  update();
}

TDateTime TYearPlanner::Now() const { return now_(); }

QSize TYearPlanner::Measure(const QFont& font, const QString& text) const {
  if (measure_) return measure_(font, text);
  const QFontMetrics metrics(font);
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}

// --- properties ---

void TYearPlanner::SetColorProperty(QColor& field, const QColor& value) {
  if (StoreChanged(field, value)) update();
}

// Assigns into the existing font object, so the pointers to day_font_ that ResetCells puts into
// the cells stay valid.
void TYearPlanner::SetFontProperty(TFont& field, const TFont& value) {
  if (&field == &value || field == value) return;
  field = value;
  update();
}

void TYearPlanner::SetFlagProperty(bool& field, bool value) {
  if (StoreChanged(field, value)) update();
}

// OnYearChange fires while Year() still returns the old value and the old cells are intact;
// OnYearChanged fires once the new cells are ready to be decorated. Clamping comes before the
// comparison, so stepping back from year 1 gives 1 again and returns without any signal.
void TYearPlanner::SetYear(int year) {
  year = std::clamp(year, 1, 9999);
  if (year == year_) return;
  emit OnYearChange();
  year_ = year;
  BuildHeadings();
  BuildDayNumbers();
  // Wipes the owner's hints, colours, fonts, images and tags, since a cell belongs to a date of
  // one particular year.
  ResetCells();
  ClearSelection();
  emit OnYearChanged();
  update();
}

void TYearPlanner::SetStartDayOfWeek(TypDOW value) {
  if (!StoreChanged(start_day_, value)) return;
  BuildHeadings();
  BuildDayNumbers();
  ResetCells();
  update();
}

void TYearPlanner::SetAllowSelections(bool value) { SetFlagProperty(allow_selections_, value); }

void TYearPlanner::SetSelectionColor(const QColor& value) {
  SetColorProperty(selection_color_, value);
}

void TYearPlanner::SetSelectionStyle(TypSelSty value) {
  if (StoreChanged(selection_style_, value)) update();
}

void TYearPlanner::SetUseFreeSpace(bool value) {
  if (!StoreChanged(use_free_space_, value)) return;
  // Done at once rather than left to the next paint, so that CellAt and the arrow rectangles
  // already match the new setting.
  UpdateLayout();
  update();
}

void TYearPlanner::SetGridPen(const QPen& pen) {
  if (pen == grid_pen_) return;
  grid_pen_ = pen;
  update();
}

void TYearPlanner::SetImages(const std::vector<QPixmap>* images) {
  // Only the pointer is compared. Passing the same vector again after changing its pixmaps causes
  // no repaint.
  if (images == images_) return;
  images_ = images;
  update();
}

// --- cells ---

void TYearPlanner::SetCellColor(TDateTime date, const QColor& color, bool repaint) {
  int y, m, d;
  if (!DecodeDate(date, y, m, d)) return;
  Cells[m][d].Color = color;
  // The flag, not the colour, marks the cell as decorated, because black is both the default and a
  // valid choice.
  Cells[m][d].CustomColor = true;
  if (repaint) update();
}

void TYearPlanner::SetCellFont(TDateTime date, const TFont* font, bool repaint) {
  int y, m, d;
  if (!DecodeDate(date, y, m, d)) return;
  // Keeps the pointer itself. With null, CellFont falls back to the selection or day font even
  // though CustomFont is set.
  Cells[m][d].Font = font;
  Cells[m][d].CustomFont = true;
  if (repaint) update();
}

void TYearPlanner::ClearSelection() {
  sel_start_ = sel_end_ = QPoint(0, 0);
  start_date_ = end_date_ = Now();
  // Keeps the next left release from scanning cell (0, 0), whose year text would otherwise count
  // as content and turn the state into DaysSelected.
  has_selection_ = false;
  mouse_state_ = TMouseState::Idle;
  update();
}

// Covers all 31 entries of every month, including days the month lacks, and leaves Date and
// Selected untouched, unlike ResetCells, which replaces the whole cell.
void TYearPlanner::ClearCells() {
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= 31; ++d) {
      TYearCell& cell = Cells[m][d];
      cell.Hint.clear();
      cell.Color = QColor(Qt::black);
      cell.Font = &day_font_;
      cell.CustomColor = cell.CustomFont = false;
      cell.ImageIndex = cell.Tag = -1;
    }
  }
  update();
}

// Entries past the end of a month, such as 30 February, keep their old contents; DayAt does not
// return such days, so the grid does not reach them.
void TYearPlanner::ResetCells() {
  for (int m = 1; m <= 12; ++m) {
    const int days = DaysInMonth(year_, m);
    for (int d = 1; d <= days; ++d) {
      TYearCell& cell = Cells[m][d];
      cell = TYearCell();
      cell.Font = &day_font_;
      cell.Date = EncodeDate(year_, m, d);
    }
  }
}

// --- grid texts and layout ---

void TYearPlanner::BuildHeadings() {
  texts_[0][0] = QString::number(year_);
  for (int a = 1; a <= 37; ++a) {
    // With a Monday start (0), column 1 gives 0 + 2 = 2, Monday, and column 7 gives 6 + 2 = 8,
    // which wraps to 1, Sunday. With a Sunday start (6), column 1 gives 8 and so 1.
    int w = (a + start_day_ - 1) % 7 + 2;  // 1 = Sunday .. 7 = Saturday
    if (w == 8) w = 1;
    texts_[a][0] = QString::fromStdString(format_settings_.ShortDayNames[w - 1]).left(1);
  }
  for (int m = 1; m <= 12; ++m)
    texts_[0][m] = QString::fromStdString(format_settings_.LongMonthNames[m - 1]).left(9);
}

void TYearPlanner::BuildDayNumbers() {
  texts_[0][0] = QString::number(year_);
  for (int m = 1; m <= 12; ++m) {
    // The month may have sat at another offset before, so numbers left from the previous layout
    // have to go first.
    for (int c = 1; c <= 37; ++c) texts_[c][m].clear();
    // Number of empty columns before day 1. A month beginning on Wednesday (4) gives (4 - 0 + 5) %
    // 7 = 2 with a Monday start, so day 1 lands in column 3. The sum is at least 1 - 6 + 5 = 0, so
    // the remainder is not negative, and the largest offset, 6, plus 31 days explains the 37
    // columns.
    const int offset = (DayOfWeek(EncodeDate(year_, m, 1)) - start_day_ + 5) % 7;
    const int days = DaysInMonth(year_, m);
    for (int d = 1; d <= days; ++d) texts_[d + offset][m] = QString::number(d);
  }
}

void TYearPlanner::UpdateLayout() {
  // The width is shared as 37 day columns plus four units for the month names: 615 pixels give 15
  // per day column.
  const int u = width() / 41;
  const int v = height() / 13;
  for (int c = 1; c < kColumns; ++c) col_widths_[c] = u;
  for (int r = 1; r < kRows; ++r) row_heights_[r] = v;
  // With free space in use, the first column also takes the rounding remainder: at width 640 it
  // gets 640 - 37 * 15 = 85 pixels, otherwise 4 * 15 = 60, leaving a strip at the right. The
  // heading row works the same way.
  col_widths_[0] = use_free_space_ ? width() - 37 * u : 4 * u;
  row_heights_[0] = use_free_space_ ? height() - 12 * v : v;
  const int a = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int b = a;
  // Centres the arrows vertically in the year cell.
  const int d = (row_heights_[0] - b) / 2;
  left_arrow_ = Ltrb(1, d, a + 1, d + b);
  right_arrow_ = Ltrb(col_widths_[0] - a - 1, d, col_widths_[0] - 1, d + b);
}

int TYearPlanner::DayAt(int col, int row) const {
  // The range check also lets CellColor pass row 13, which lies outside texts_, and keeps headings
  // and month names from being parsed as numbers.
  if (col < 1 || col > 37 || row < 1 || row > 12) return 0;
  return texts_[col][row].isEmpty() ? 0 : texts_[col][row].toInt();
}

bool TYearPlanner::CellAt(int x, int y, int& col, int& row) const {
  const int u = col_widths_[1];
  const int v = row_heights_[1];
  // Protects the divisions below. col and row are left unset here, so callers have to test the
  // result before using them.
  if (u < 1 || v < 1) return false;
  // Points in the strip beyond the grid count as the last column. With a 60-pixel first column and
  // 15-pixel days, x = 630 gives 570 / 15 + 1 = 39, capped to 37.
  col = x < col_widths_[0] ? 0 : std::min((x - col_widths_[0]) / u + 1, 37);
  row = y < row_heights_[0] ? 0 : std::min((y - row_heights_[0]) / v + 1, 12);
  return true;
}

bool TYearPlanner::IsWeekendColumn(int col) const {
  // With a Monday start, columns 6 and 7 give 6 and 0, Saturday and Sunday. With a Sunday start
  // (6), column 1 gives 0 and column 7 gives 6.
  const int k = (col + start_day_) % 7;
  return k == 6 || k == 0;
}

// ypRectangle compares grid positions, so it can be true for a cell without a day; ypNormal
// compares dates, so a drag across months takes in every day between the two ends.
bool TYearPlanner::InSelection(int col, int row) const {
  if (!allow_selections_) return false;
  if (selection_style_ == ypRectangle)
    return sel_start_.x() <= col && col <= sel_end_.x() && sel_start_.y() <= row &&
           row <= sel_end_.y();
  const int day = DayAt(col, row);
  if (day == 0) return false;
  const TDateTime date = Cells[row][day].Date;
  return start_date_ <= date && date <= end_date_;
}

// Selection wins over the cell's own colour, which wins over the weekend and day colours. Not
// const, because it refreshes the cell's Selected flag on the way.
QColor TYearPlanner::CellColor(int col, int row) {
  if (col == 0) return row == 0 ? year_color_ : month_color_;
  const int day = DayAt(col, row);
  if (day != 0) {
    TYearCell& cell = Cells[row][day];
    cell.Selected = InSelection(col, row);
    if (cell.Selected) return selection_color_;
    if (cell.CustomColor) return cell.Color;
  }
  // Has to come before the weekend test, or the area below December would continue the weekend
  // stripes.
  if (row == 13) return no_day_color_;
  if (row == 0) return IsWeekendColumn(col) ? weekend_heading_color_ : heading_color_;
  // An empty weekend cell normally keeps the weekend colour so the stripe runs unbroken;
  // no_day_priority_ reverses that.
  if (IsWeekendColumn(col)) return day == 0 && no_day_priority_ ? no_day_color_ : weekend_color_;
  return day != 0 ? day_color_ : no_day_color_;
}

const TFont& TYearPlanner::CellFont(int col, int row) const {
  if (row == 0) return col == 0 ? year_font_ : day_font_;
  if (col == 0) return month_font_;
  const int day = DayAt(col, row);
  if (day != 0) {
    const TYearCell& cell = Cells[row][day];
    // The cell's own font wins over the selection font, the opposite of the order CellColor uses
    // for backgrounds.
    if (cell.CustomFont && cell.Font) return *cell.Font;
    if (InSelection(col, row)) return selection_font_;
  }
  return day_font_;
}

// --- selection ---

TDateTime TYearPlanner::SelectionCellDate(QPoint cell) const {
  int col = std::clamp(cell.x(), 0, 37);
  int row = std::clamp(cell.y(), 0, 12);
  // Day 1 sits in column 7 at the latest, so columns up to 7 search rightwards and later ones
  // leftwards. In a 30-day month filling columns 3 to 32, column 1 snaps to day 1 and column 37 to
  // day 30.
  const int step = col <= 7 ? 1 : -1;
  if (col == 0) col = 1;
  if (row == 0) row = 1;
  // Every month row holds days from column 7 to column 28, so the walk ends inside 1..37.
  while (DayAt(col, row) == 0) col += step;
  return EncodeDate(year_, row, DayAt(col, row));
}

void TYearPlanner::WorkOutSelectionDates() {
  start_date_ = SelectionCellDate(sel_start_);
  end_date_ = SelectionCellDate(sel_end_);
}

// --- mouse ---

void TYearPlanner::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit OnMouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
  HideHint();
  if (event->button() == Qt::RightButton) {
    if (mouse_state_ == TMouseState::DaysSelected)
      emit OnMouseRightClick(sel_start_.x(), sel_end_.x(), sel_start_.y(), sel_end_.y(),
                             start_date_, end_date_);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Reset before the early returns below, so that the release after an arrow click or a clearing
  // press does not report a selection.
  press_started_selection_ = false;
  // The arrows lie inside the year cell and are tested first; otherwise the press would go on to
  // be handled as one on cell (0, 0).
  if (year_navigators_ && left_arrow_.contains(pos)) {
    SetYear(year_ - 1);
    update();
    return;
  }
  if (year_navigators_ && right_arrow_.contains(pos)) {
    SetYear(year_ + 1);
    update();
    return;
  }
  if (!rect().contains(pos)) return;
  int col, row;
  if (!CellAt(pos.x(), pos.y(), col, row)) return;
  if (selection_style_ == ypNormal && (col == 0 || row == 0 || DayAt(col, row) == 0)) {
    ClearSelection();
    return;
  }
  // Dragging begins only while nothing is connected to OnClick. With a connection, the press still
  // selects its one cell, but moves do not extend it.
  if (!isSignalConnected(QMetaMethod::fromSignal(&TYearPlanner::OnClick)))
    mouse_state_ = TMouseState::Dragging;
  anchor_ = sel_start_ = sel_end_ = QPoint(col, row);
  // The check above guarantees a day here in ypNormal. In ypRectangle the pressed cell may have
  // none, so its dates wait for WorkOutSelectionDates.
  if (selection_style_ == ypNormal) start_date_ = end_date_ = Cells[row][DayAt(col, row)].Date;
  press_started_selection_ = true;
  has_selection_ = true;
  update();
}

void TYearPlanner::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit OnMouseMove(event->modifiers(), pos.x(), pos.y());
  // Qt keeps sending moves outside the widget while a button is held; these leave the selection at
  // its last cell.
  if (!rect().contains(pos)) return;
  int col, row;
  if (!CellAt(pos.x(), pos.y(), col, row)) return;
  if (mouse_state_ == TMouseState::Dragging) {
    // Each move starts again from the fixed anchor, so the selection can shrink or flip to the
    // other side of it.
    QPoint start = anchor_;
    QPoint end(col, row);
    if (selection_style_ == ypNormal) {
      // Orders the ends by month, then by column. Dragging from (5, 4) up to (20, 3) yields start
      // (20, 3) and end (5, 4), so the start column may exceed the end column.
      if (end.y() < start.y() || (end.y() == start.y() && end.x() < start.x()))
        std::swap(start, end);
    } else {
      // Takes opposite corners instead: anchor (20, 3) and pointer (5, 4) give start (5, 3) and
      // end (20, 4), the ordering InSelection relies on.
      start = QPoint(std::min(anchor_.x(), col), std::min(anchor_.y(), row));
      end = QPoint(std::max(anchor_.x(), col), std::max(anchor_.y(), row));
    }
    sel_start_ = start;
    sel_end_ = end;
    WorkOutSelectionDates();
    update();
    return;
  }
  ShowCellHint(col, row, event->globalPosition().toPoint());
}

void TYearPlanner::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // Idle doubles as "nothing found yet" in the scan below: the inner break leaves just the row
    // loop, and the changed state then stops the column loop. DaysSelected is what enables the
    // right-click and double-click reports.
    mouse_state_ = TMouseState::Idle;
    if (has_selection_) {
      // The cells may come in either column order (a drag over several rows): normalise.
      const int c0 = std::min(sel_start_.x(), sel_end_.x());
      const int c1 = std::max(sel_start_.x(), sel_end_.x());
      const int r0 = std::min(sel_start_.y(), sel_end_.y());
      const int r1 = std::max(sel_start_.y(), sel_end_.y());
      for (int c = c0; c <= c1 && mouse_state_ == TMouseState::Idle; ++c)
        for (int r = r0; r <= r1; ++r)
          if (!texts_[c][r].isEmpty()) {
            mouse_state_ = TMouseState::DaysSelected;
            break;
          }
    }
    // Only a release that ends a selection press reports one; a press that cleared the
    // selection or stepped the year has no days to report.
    if (press_started_selection_) {
      press_started_selection_ = false;
      // Brings the dates up to date before the signal, so a handler can read GetSelectionStart and
      // GetSelectionEnd. For a rectangle press without a move, this is where they are first worked
      // out.
      WorkOutSelectionDates();
      emit OnSelectionEnd();
    }
    if (rect().contains(pos)) emit OnClick();
  }
  emit OnMouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TYearPlanner::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // Qt sends a double-click event in place of the second press, so quick repeated right clicks
    // are passed on as ordinary presses.
    mousePressEvent(event);
    return;
  }
  // The first click's release has already set DaysSelected if it left a selection with content.
  if (mouse_state_ == TMouseState::DaysSelected)
    emit OnDblClick(sel_start_.x(), sel_end_.x(), sel_start_.y(), sel_end_.y(), start_date_,
                    end_date_);
}

// --- hint ---

QWidget* TYearPlanner::VisibleHint() const {
  return hint_window_ && hint_window_->isVisible() ? hint_window_.get() : nullptr;
}

void TYearPlanner::ShowCellHint(int col, int row, const QPoint& global) {
  // last_hinted_ outlives the hint, so once the timer has hidden it, further moves within the same
  // cell do not bring it back.
  if (QPoint(col, row) == last_hinted_ || col == 0 || row == 0) return;
  const int day = DayAt(col, row);
  if (day == 0) return;
  // Recorded before the hint settings are checked, so the owner gets the hovered day even with
  // hints turned off.
  HoverDay = day;
  HoverMonth = row;
  if (!show_hint_ && !parent_show_hint_) return;
  const TYearCell& cell = Cells[row][day];
  if (cell.Hint.empty() && !show_default_hint_) return;
  if (VisibleHint()) {  // superseded: the showing hint ends, the next move shows the new one
    HideHint();
    return;
  }
  last_hinted_ = QPoint(col, row);
  const std::string text =
      !cell.Hint.empty()
          ? cell.Hint
          : FormatDateTime(long_hint_ ? format_settings_.LongDateFormat
                                      : format_settings_.ShortDateFormat,
                           cell.Date, format_settings_);
  QStringList lines = QString::fromStdString(text).split('\r');
  // A trailing carriage return would add an empty line: "a\rb\r" splits into three parts, of which
  // two are kept.
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  const QFont canvas_font = QApplication::font();
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, Measure(canvas_font, line).width());
  const int zero_height = Measure(canvas_font, QStringLiteral("0")).height();
  // Placed below the pointer by one text height plus 3 pixels. Two lines of height 13 make the
  // window 2 * 13 + 3 = 29 pixels high.
  const QRect rect(global.x(), global.y() + zero_height + 3, widest + 5,
                   zero_height * static_cast<int>(lines.size()) + 3);
  hint_window_->Activate(rect, lines, hint_color_, hint_font_);
  hint_timer_.start(hint_delay_ > 0 ? hint_delay_ : kHintPause);  // 0: the application's pause
}

void TYearPlanner::HideHint() {
  hint_timer_.stop();
  if (hint_window_) hint_window_->hide();
}

void TYearPlanner::hideEvent(QHideEvent* event) {
  // The hint is a separate top-level window and would otherwise stay on screen after the planner
  // is hidden.
  HideHint();
  QWidget::hideEvent(event);
}

// --- painting ---

void TYearPlanner::resizeEvent(QResizeEvent* event) {
  // Keeps mouse hit testing right for the new size even before the next paint.
  UpdateLayout();
  QWidget::resizeEvent(event);
}

void TYearPlanner::PaintArrow(QPainter& p, const QRect& r, bool left) const {
  p.fillRect(r, clBtnFace());
  if (month_buttons_) {
    DrawFrame(p, r, clBtnHighlight(), cl3DDkShadow());
    DrawFrame(p, r.adjusted(1, 1, -1, -1), cl3DLight(), clBtnShadow());
  } else {
    DrawFrame(p, r, clBtnHighlight(), clBtnShadow());
  }
  const int cx = r.center().x();
  const int cy = r.center().y();
  // Half the height of the triangle's base. A 16-pixel button gives 4, so the left arrow's tip is
  // at cx - 3 and its base at cx + 2; the minimum of 2 keeps tiny arrows recognisable.
  const int s = std::max(2, std::min(r.width(), r.height()) / 4);
  QPolygon tri;
  if (left)
    tri << QPoint(cx - s / 2 - 1, cy) << QPoint(cx + s / 2, cy - s) << QPoint(cx + s / 2, cy + s);
  else
    tri << QPoint(cx + s / 2 + 1, cy) << QPoint(cx - s / 2, cy - s) << QPoint(cx - s / 2, cy + s);
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPolygon(tri);
  p.setBrush(Qt::NoBrush);
}

// Draws over a background already filled by paintEvent: first separator and frame, then either
// image or text, and last the today mark.
void TYearPlanner::PaintCell(QPainter& p, int col, int row, int x, int y, const QColor& color,
                             TDateTime today) {
  const int w = col_widths_[col];
  const int h = row_heights_[row];
  const QRect r = Ltrb(x, y + 1, x + w - 1, y + h - 1);
  // The separator is inset by 10 pixels on both sides, so narrower cells have no room for it.
  if (seperator_ && col == 0 && r.width() > 20) {
    const int bottom = r.bottom();
    p.setPen(clBtnHighlight());
    p.drawLine(r.left() + 10, bottom - 1, r.right() - 10, bottom - 1);
    p.setPen(cl3DDkShadow());
    p.drawLine(r.left() + 10, bottom, r.right() - 10, bottom);
  }
  if (month_buttons_ && col == 0 && row >= 1) {
    DrawFrame(p, r, clBtnHighlight(), cl3DDkShadow());
    DrawFrame(p, r.adjusted(1, 1, -1, -1), cl3DLight(), clBtnShadow());
  } else if (!flat_cells_) {
    DrawFrame(p, r, clBtnHighlight(), clBtnShadow());
  }

  const int day = DayAt(col, row);
  const int image = day != 0 && images_ ? Cells[row][day].ImageIndex : -1;
  // An index outside the vector is not an error: the cell falls through to its day number.
  if (image >= 0 && image < static_cast<int>(images_->size())) {
    const QPixmap& pm = (*images_)[image];
    if (stretch_images_) {
      p.drawPixmap(QRect(x, y, w, h), pm);
    } else {
      // Unstretched images are centred and cropped evenly. A 32-pixel-wide image in a 15-pixel
      // cell shows its columns from (32 - 15) / 2 = 8 on; an 8-pixel one is drawn whole, 3 pixels
      // in.
      const int sw = std::min(pm.width(), w);
      const int sh = std::min(pm.height(), h);
      const QRect source((pm.width() - sw) / 2, (pm.height() - sh) / 2, sw, sh);
      p.drawPixmap(QPoint(x + w / 2 - sw / 2, y + h / 2 - sh / 2), pm, source);
    }
  } else if (!texts_[col][row].isEmpty()) {
    const TFont& font = CellFont(col, row);
    if (col == 0 && row == 0 && year_navigators_) {
      // Drawn before the font and pen are set, because PaintArrow leaves its own black pen behind.
      PaintArrow(p, left_arrow_, true);
      PaintArrow(p, right_arrow_, false);
    }
    const QString& text = texts_[col][row];
    p.setFont(font.Font);
    p.setPen(font.Color);
    p.save();
    p.setClipRect(QRect(x, y, w, h));
    if (end_ellipsis_) {
      const QString shown = QFontMetrics(font.Font).elidedText(text, Qt::ElideRight, w);
      p.drawText(QRect(x, y, w, h), Qt::AlignCenter | Qt::TextSingleLine, shown);
    } else {
      const QSize size = Measure(font.Font, text);
      // Goes negative for text wider than the cell: 21 pixels in 15 give -3, so the clip rectangle
      // trims both sides evenly.
      const int dx = (w - size.width()) / 2;
      const int dy = (h - size.height()) / 2;
      p.drawText(QRect(x + dx, y + dy, std::max(size.width(), 1), std::max(size.height(), 1)),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
    p.restore();
  }

  if (show_today_ && day != 0) {
    int ty, tm, td;
    DecodeDate(today, ty, tm, td);
    if (day == td && row == tm && year_ == ty) {
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(today_circle_colour_, 2));
      // Even the unfilled circle is painted with the cell's background, which covers the number
      // drawn earlier; the number is then drawn again in the today colour.
      p.setBrush(today_circle_filled_ ? today_circle_colour_ : color);
      p.drawEllipse(QRectF(r).adjusted(1, 1, -1, -1));
      p.setFont(CellFont(col, row).Font);
      p.setPen(today_text_colour_);
      p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, texts_[col][row]);
      p.restore();
    }
  }
}

void TYearPlanner::paintEvent(QPaintEvent*) {
  UpdateLayout();
  QPainter p(this);
  // Read once, so that all cells of one paint agree on the date even across midnight.
  const TDateTime today = Now();
  p.setFont(font());
  int x = 0;
  for (int col = 0; col < kColumns; ++col) {
    const int w = col_widths_[col];
    QColor colors[kRows];
    // Worked out for the whole column before painting, so that equal neighbours can be merged and
    // PaintCell gets the same colour for its circle.
    for (int row = 0; row < kRows; ++row) colors[row] = CellColor(col, row);
    // Backgrounds: each run of rows of one colour as one rectangle.
    int y = 0;
    for (int row = 0; row < kRows;) {
      const int top = y;
      const QColor color = colors[row];
      while (row < kRows && colors[row] == color) y += row_heights_[row++];
      p.fillRect(QRect(x, top, w, y - top), color);
    }
    // Fills the height left over below December, which exists when free space is not given to the
    // heading row.
    if (y < height()) p.fillRect(QRect(x, y, w, height() - y), CellColor(col, 13));
    y = 0;
    for (int row = 0; row < kRows; ++row) {
      PaintCell(p, col, row, x, y, colors[row], today);
      y += row_heights_[row];
    }
    x += w;
  }
  if (x < width()) p.fillRect(QRect(x, 0, width() - x, height()), no_day_color_);

  if (grid_lines_) {
    p.setPen(grid_pen_);
    const int u = col_widths_[1];
    const int v = row_heights_[1];
    // Lines run along the last pixel of the heading row and of each row below it, and likewise for
    // columns. They are drawn after the cells so that no background covers them.
    const int top = row_heights_[0] - 1;
    const int left = col_widths_[0] - 1;
    for (int k = 0; k <= 37; ++k) p.drawLine(left + k * u, top, left + k * u, top + 12 * v);
    for (int k = 0; k <= 12; ++k)
      p.drawLine(col_widths_[0], top + k * v, left + 37 * u, top + k * v);
  }
  // Drawn last, on top of the grid and the filled strips.
  if (soft_border_) {
    const QRect r = rect();
    DrawFrame(p, r, clBtnShadow(), clBtnHighlight());
    DrawFrame(p, r.adjusted(1, 1, -1, -1), clBtnHighlight(), clBtnShadow());
  }
}
