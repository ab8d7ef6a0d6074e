// The multi-month calendar control of the organizer's controls layer: keeps the block of
// shown months within years 1..9999, sizes its month boxes, paints captions, weekday titles,
// days, week numbers, dividers and month buttons (or hands them to owner drawing), and
// turns mouse presses and drags into a range or multi-date selection. The month pick list
// that opens on a caption lives here too. It calls nothing in the organizer.
#include "organizer/controls/kw_calendar.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"

namespace {

// A month serial is year * 12 plus the month counted from zero, so stepping over a year end needs
// no special case: December 2026 is 2026 * 12 + 11 = 24323, and adding 1 gives January 2027.
constexpr int kFirstSerial = 1 * 12;             // January of year 1
constexpr int kLastSerial = 9999 * 12 + 11;      // December of year 9999
constexpr int kFirstRepeatMilliseconds = 500;    // from the press to the second step
constexpr int kRepeatMilliseconds = 200;         // between further steps
// This is only the timer's initial interval; TrackMouse starts the timer with an interval worked
// out from the pointer's distance.
constexpr int kPopupScrollStartMilliseconds = 500;

// A push button face over r, as the platform draws a frame control.
void DrawPushButton(QPainter& p, const QRect& r) {
  p.fillRect(r, clBtnFace());
  DrawFrame(p, r.adjusted(0, 0, -1, -1), clBtnHighlight(), clBtnShadow());
  p.setPen(cl3DDkShadow());
  // QRect's bottom() and right() name the last pixel row and column, so the dark edge stays inside
  // r; the frame above is given a rectangle one pixel smaller for the same reason.
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// Pen and brush share one colour so the outline merges with the fill. The save and restore pair
// leaves the caller's pen and brush as they were.
void FillTriangle(QPainter& p, QPoint a, QPoint b, QPoint c) {
  p.save();
  p.setPen(clBtnText());
  p.setBrush(clBtnText());
  p.drawPolygon(QPolygon({a, b, c}));
  p.restore();
}

// font, or a smaller size of it where the widest week number ("53") would not fit width
// with a pixel to spare: the numbers stay whole inside the strip left of the days, clear of
// the neighbouring month, however narrow the border.
QFont WeekNumbersFitting(const QFont& font, int width) {
  const QString widest = QStringLiteral("53");
  QFont fitted = font;
  // QFontInfo gives the pixel size actually in use, even for a font set in points, so the loop can
  // step down from it. A font that already fits comes back unchanged, and size 1 ends the loop
  // when the width is tiny or negative.
  int size = QFontInfo(font).pixelSize();
  while (size > 1 && QFontMetrics(fitted).horizontalAdvance(widest) > width - 1)
    fitted.setPixelSize(--size);
  return fitted;
}

// The side-arrow cursor of the week strip: an arrow pointing right.
const QCursor& SideArrowCursor() {
  // The cursor is built on the first call, not at program start, because a QPixmap needs a running
  // GUI application. The hot spot (15, 7) is the arrow's tip.
  static const QCursor cursor = [] {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(15, 7), QPoint(8, 1), QPoint(8, 5), QPoint(1, 5), QPoint(1, 9),
                            QPoint(8, 9), QPoint(8, 13)}));
    p.end();
    return QCursor(pm, 15, 7);
  }();
  return cursor;
}

}  // namespace

// ------------------------------------------------------------------ pick list

TKWCPopupListBox::TKWCPopupListBox(TKWCalendar* calendar)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      calendar_(calendar) {
  // The list opens while the left button is still held down on the calendar. Showing it without
  // activation leaves the calendar active, and the calendar passes the rest of that drag on
  // through TrackMouse and ReleaseAt.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  scroll_timer_.setInterval(kPopupScrollStartMilliseconds);
  connect(&scroll_timer_, &QTimer::timeout, this, [this] { ScrollTick(); });
  UpdateSize();
}

void TKWCPopupListBox::UpdateSize() {
  const int font_height = QFontInfo(calendar_->font()).pixelSize();
  // The minimum of 1 protects the divisions by item_height_ in TrackMouse and ReleaseAt. With a 13
  // pixel font and PopupListDays 3, a row is 17 high and the list is 17 * 7 + 2 = 121, the 2 being
  // the top and bottom border.
  item_height_ = std::max(1, font_height + 4);
  resize(font_height * 10, item_height_ * (2 * calendar_->PopupListDays() + 1) + 2);
}

// Fills 2 * days + 1 rows with BaseDate's month in the middle, so row k holds the month k - days
// away from it. ReleaseAt relies on this mapping. item_index_ is left alone, so the highlight
// stays on its row while the months scroll under it.
void TKWCPopupListBox::FillMonths() {
  const int days = calendar_->PopupListDays();
  int year, month, day;
  DecodeDate(BaseDate, year, month, day);
  const int base = MonthSerial(year, month);
  QStringList texts;
  for (int k = -days; k <= days; ++k) {
    const int serial = base + k;
    if (serial < kFirstSerial || serial > kLastSerial) {
      // The row is kept, though blank, so that the rows after it still match their month offsets;
      // ReleaseAt ignores a release on it.
      texts << QString();  // no month outside years 1..9999
      continue;
    }
    int y, m;
    MonthFromSerial(serial, y, m);
    texts << QString::fromStdString(
        FormatDateTime(LongMonthYearFormat(calendar_->FormatSettings()), EncodeDate(y, m, 1),
                       calendar_->FormatSettings()));
  }
  if (items_.isEmpty()) {
    items_ = texts;
  } else {
    for (int k = 0; k < texts.size() && k < items_.size(); ++k) items_[k] = texts[k];
    while (items_.size() < texts.size()) items_ << texts[items_.size()];
    while (items_.size() > texts.size()) items_.removeLast();
  }
  update();
}

// Takes a global point because the drag may be reported by the calendar or by the list itself.
// Inside the list it moves the highlight and stops scrolling; above or below, it picks a direction
// and a speed for ScrollTick.
void TKWCPopupListBox::TrackMouse(const QPoint& global) {
  const QPoint local = mapFromGlobal(global);
  const int y = local.y() - 1;  // inside the border
  const int inner = height() - 2;
  int interval = 0;
  if (y < 0) {
    scroll_up_ = true;
    scroll_down_ = false;
    // The further the pointer is from the list, the faster it scrolls. With 17 pixel rows, 5
    // pixels above gives 600 ms, 20 pixels gives 400, 40 gives 200, and 51 or more falls to zero
    // or below and is replaced by 50.
    interval = 600 - (-y / item_height_) * 200;
  } else if (y > inner) {
    scroll_down_ = true;
    scroll_up_ = false;
    interval = 600 - ((y - inner) / item_height_) * 200;
  } else {
    scroll_up_ = scroll_down_ = false;
    scroll_timer_.stop();
    // The clamp matters at the lower edge: with 7 rows of 17, y = 119 still counts as inside but
    // divides to 7, one past the last row, and is pulled back to 6.
    const int index = std::clamp(y / item_height_, 0, static_cast<int>(items_.size()) - 1);
    if (index != item_index_) {
      item_index_ = index;
      update();
    }
    return;
  }
  if (interval <= 0) interval = 50;
  // The timer is restarted only when the speed changes. Restarting it on each mouse move would
  // keep postponing the tick, and the list would stand still while the pointer moved.
  if (!scroll_timer_.isActive() || scroll_timer_.interval() != interval) scroll_timer_.start(interval);
}

void TKWCPopupListBox::ScrollTick() {
  if (!scroll_up_ && !scroll_down_) return;
  int year, month, day;
  DecodeDate(BaseDate, year, month, day);
  const int days = calendar_->PopupListDays();
  const int serial = MonthSerial(year, month);
  const int next = serial + (scroll_down_ ? 1 : -1);
  // The list never scrolls a month outside years 1..9999 into view.
  if (next - days < kFirstSerial && next < serial) return;
  // Both limits also look at the direction, so a list opened near an end, with blank rows showing,
  // can still scroll away from it. Opened on January of year 1, it refuses to go up but goes down
  // freely.
  if (next + days > kLastSerial && next > serial) return;
  MonthFromSerial(next, year, month);
  BaseDate = EncodeDate(year, month, 1);
  FillMonths();
}

// Ends the drag in the list: scrolling stops and the list hides wherever the button was released,
// but the calendar moves only for a release on a row that holds a month.
void TKWCPopupListBox::ReleaseAt(const QPoint& global) {
  scroll_timer_.stop();
  scroll_up_ = scroll_down_ = false;
  hide();
  const QPoint local = mapFromGlobal(global);
  if (!rect().adjusted(1, 1, -1, -1).contains(local)) return;
  const int index = std::clamp((local.y() - 1) / item_height_, 0,
                               static_cast<int>(items_.size()) - 1);
  item_index_ = index;
  if (items_.isEmpty() || items_[index].isEmpty()) return;
  int year, month, day;
  DecodeDate(BaseDate, year, month, day);
  // BaseDate + index - PopupListDays is the chosen month; taking off MonthIndex puts it in the box
  // whose caption was pressed. With BaseDate May 2026, 3 list days, row 5 and box 1, the choice is
  // July, so June becomes the first month and July lands in box 1. MoveFirstMonth clamps the
  // result at the ends.
  calendar_->MoveFirstMonth(MonthSerial(year, month) + index - calendar_->MonthIndex() -
                            calendar_->PopupListDays());
}

void TKWCPopupListBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setFont(calendar_->font());
  for (int k = 0; k < items_.size(); ++k) {
    const QRect r(1, 1 + k * item_height_, width() - 2, item_height_);
    const bool selected = k == item_index_;
    p.fillRect(r, selected ? Qt::black : Qt::white);
    p.setPen(selected ? Qt::white : Qt::black);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, items_[k]);
  }
  p.setPen(cl3DDkShadow());
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// These two handlers serve events that reach the list itself; a drag begun on a calendar caption
// arrives through the calendar's own handlers and ends in the same two methods.
void TKWCPopupListBox::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) TrackMouse(event->globalPosition().toPoint());
}

void TKWCPopupListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ReleaseAt(event->globalPosition().toPoint());
}

// ------------------------------------------------------------------ calendar: set-up

TKWCalendar::TKWCalendar(QWidget* parent)
    : QFrame(parent), now_(&::Now), format_settings_(DefaultFormatSettings()) {
  // Without tracking, move events would come only while a button is down, and the cursor could not
  // change as the pointer hovers over the week strip.
  setMouseTracking(true);
  selection_color_ = palette().color(QPalette::Highlight);
  selection_text_color_ = palette().color(QPalette::HighlightedText);
  // The cursor is remembered because mouseMoveEvent swaps it for the side arrow and has to put it
  // back.
  cursor_ = QWidget::cursor();
  const TDateTime today = Today();
  year_ = YearOf(today);
  month_ = MonthOf(today);
  month_timer_.setSingleShot(false);
  connect(&month_timer_, &QTimer::timeout, this, [this] { MonthTimerTick(); });
  // The list is created without a Qt parent, so popup_ is what owns and deletes it. Its
  // constructor reads the calendar's font and PopupListDays.
  popup_ = std::make_unique<TKWCPopupListBox>(this);
  UpdateFrame();
  BuildMonths(false);
}

TKWCalendar::~TKWCalendar() = default;

void TKWCalendar::SetNowFunction(TNowFunction now) {
  // An empty function falls back to the system clock. The months are rebuilt because the mark for
  // today is stored in the day cells and not worked out while painting.
  now_ = now ? std::move(now) : TNowFunction(&::Now);
  BuildMonths(false);
  update();
}

void TKWCalendar::SetFormatSettings(const TFormatSettings& settings) {
  // A repaint is enough here, since month names, day names and the caption format are read at
  // paint time.
  format_settings_ = settings;
  update();
}

// A TDateTime counts days, with the time of day as its fraction, so truncating 46000.75 gives the
// date 46000.
TDateTime TKWCalendar::Today() const { return std::trunc(now_()); }

void TKWCalendar::UpdateFrame() {
  // The settings are ranked: a flat border wins over the border style, and bsNone wins over
  // ctl3d_.
  if (flat_border_) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
  } else if (border_style_ == TBorderStyle::bsNone) {
    setFrameStyle(QFrame::NoFrame);
  } else if (ctl3d_) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  } else {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  }
  // The frame's thickness changes the contents rectangle, so the boxes have to be measured again
  // after the style is set.
  UpdateSize();
  update();
}

// ------------------------------------------------------------------ properties

void TKWCalendar::ClampShownMonths() {
  // Pulls the first month back so that the last shown one is no later than December 9999: with 12
  // months shown, the latest start is January 9999. It changes only year_ and month_, so callers
  // must rebuild the months afterwards.
  const int shown = months_in_width_ * months_in_height_;
  const int serial =
      std::clamp(MonthSerial(year_, month_), kFirstSerial, kLastSerial - (shown - 1));
  MonthFromSerial(serial, year_, month_);
}

void TKWCalendar::MoveFirstMonth(int serial) {
  const int shown = months_in_width_ * months_in_height_;
  serial = std::clamp(serial, kFirstSerial, kLastSerial - (shown - 1));
  // A move that the clamp cancels, such as going back from January of year 1, ends here without a
  // rebuild or an OnDatesChanged signal.
  if (serial == MonthSerial(year_, month_)) return;
  MonthFromSerial(serial, year_, month_);
  BuildMonths(true);
  update();
}

void TKWCalendar::SetYear(int year) {
  year = std::clamp(year, 1, 9999);
  if (year == year_) return;
  year_ = year;
  // The year alone may be valid while the block is not: with December as the first month and 12
  // months shown, year 9999 is brought back to January 9999.
  ClampShownMonths();
  BuildMonths(true);
  update();
}

void TKWCalendar::SetMonth(int month) {
  // Out-of-range months stop at the ends and do not roll into another year: 13 becomes 12.
  month = std::clamp(month, 1, 12);
  if (month == month_) return;
  month_ = month;
  ClampShownMonths();
  BuildMonths(true);
  update();
}

void TKWCalendar::SetRebuild(int& field, int value, bool fire) {
  // The new value must be stored first, because ClampShownMonths, UpdateSize and BuildMonths all
  // read the months-in-width and months-in-height fields. Enlarging the block close to December
  // 9999 can therefore also move the first month back.
  if (!StoreChanged(field, value)) return;
  ClampShownMonths();
  UpdateSize();
  BuildMonths(fire);
  update();
}

void TKWCalendar::SetMonthsInWidth(int value) {
  // The limit keeps the column index of months_[a][c] within 0..9; SetMonthsInHeight does the same
  // for the row index.
  SetRebuild(months_in_width_, std::clamp(value, 1, 10), true);
}

void TKWCalendar::SetMonthsInHeight(int value) {
  SetRebuild(months_in_height_, std::clamp(value, 1, 10), true);
}

void TKWCalendar::SetFirstWeekDay(TKWCFirstWeekDay value) {
  if (!StoreChanged(first_week_day_, value)) return;
  BuildMonths(true);
  update();
}

void TKWCalendar::SetFixedSize(bool value) { SetResize(fixed_size_, value); }

void TKWCalendar::SetDayWidth(int value) { SetResize(day_width_, value); }

void TKWCalendar::SetDayHeight(int value) { SetResize(day_height_, value); }

void TKWCalendar::SetBorderWidth(int value) {
  if (!StoreChanged(border_width_, value)) return;
  UpdateSize();
  update();
}

void TKWCalendar::SetCaptionHeight(int value) { SetResize(caption_height_, value); }

void TKWCalendar::SetTitlesHeight(int value) { SetResize(titles_height_, value); }

void TKWCalendar::SetShowPrevMonth(bool value) {
  if (!StoreChanged(show_prev_month_, value)) return;
  // The neighbouring month's days are cells made by BuildMonth, so a repaint alone would not show
  // or hide them. The range of shown months stays the same, hence no signal.
  BuildMonths(false);
  update();
}

void TKWCalendar::SetShowNextMonth(bool value) {
  if (!StoreChanged(show_next_month_, value)) return;
  BuildMonths(false);
  update();
}

void TKWCalendar::SetDayAlignment(Qt::Alignment value) {
  // Only the horizontal part is kept because painting adds its own vertical centring.
  value &= Qt::AlignHorizontal_Mask;
  SetRepaint(day_alignment_, value);
}

void TKWCalendar::SetWeekNumbersFont(const QFont& font) {
  if (&font == &week_numbers_font_) return;
  week_numbers_font_ = font;
  update();
}

void TKWCalendar::SetBorderStyle(TBorderStyle value) {
  if (StoreChanged(border_style_, value)) UpdateFrame();
}

void TKWCalendar::SetFlatBorder(bool value) {
  if (!StoreChanged(flat_border_, value)) return;
  // Turning the flat border on overwrites the two other border settings. Turning it off does not
  // bring them back, so the control then shows the plain single box until they are set again.
  if (value) {
    ctl3d_ = false;
    border_style_ = TBorderStyle::bsSingle;
  }
  UpdateFrame();
}

void TKWCalendar::SetCtl3D(bool value) {
  if (StoreChanged(ctl3d_, value)) UpdateFrame();
}

void TKWCalendar::SetCursor(const QCursor& cursor) {
  cursor_ = cursor;
  setCursor(cursor);
}

void TKWCalendar::SetPopupListDays(int value) {
  // Zero still leaves one row, because the list has 2 * value + 1 of them.
  value = std::max(value, 0);
  if (StoreChanged(popup_list_days_, value)) popup_->UpdateSize();
}

// ------------------------------------------------------------------ months and size

void TKWCalendar::BuildMonths(bool FireEvent) {
  // With November 2026 first and a 2 by 2 block, the last serial is three months on, February
  // 2027, so the shown range runs from 1 November 2026 to 28 February 2027.
  const int last = MonthSerial(year_, month_) + months_in_width_ * months_in_height_ - 1;
  int last_year, last_month;
  MonthFromSerial(last, last_year, last_month);
  first_shown_ = EncodeDate(year_, month_, 1);
  last_shown_ = EncodeDate(last_year, last_month, DaysInMonth(last_year, last_month));
  // The signal goes out before the OnMark questions below, so a directly connected handler can get
  // its data for the new range ready first. The boxes still hold their previous cells at this
  // moment.
  if (FireEvent) emit OnDatesChanged(first_shown_, last_shown_);

  TKWMonthOptions options;
  options.FirstWeekDay = first_week_day_;
  options.Today = Today();
  // The callback is set only when somebody listens to OnMark. The answer is read from a local
  // variable right after the emit, so the receiver must be connected directly: a queued one would
  // write to it too late.
  if (isSignalConnected(QMetaMethod::fromSignal(&TKWCalendar::OnMark))) {
    options.Mark = [this](TDate day) {
      bool mark = false;
      emit OnMark(day, &mark);
      return mark;
    };
  }
  // Months run along each row and then down, the same order as the box index c * months_in_width_
  // + a in OpenPopup. Only the first box can show days of the previous month, and only the last
  // box those of the next.
  int serial = MonthSerial(year_, month_);
  for (int c = 0; c < months_in_height_; ++c) {
    for (int a = 0; a < months_in_width_; ++a) {
      options.ShowPrev = a == 0 && c == 0 && show_prev_month_;
      options.ShowNext = a == months_in_width_ - 1 && c == months_in_height_ - 1 && show_next_month_;
      int y, m;
      MonthFromSerial(serial++, y, m);
      BuildMonth(months_[a][c], y, m, options);
    }
  }
}

void TKWCalendar::UpdateMarks() {
  BuildMonths(false);
  update();
}

void TKWCalendar::connectNotify(const QMetaMethod& signal) {
  QFrame::connectNotify(signal);
  // Marks are collected while the months are built, so a handler connected later would not be
  // asked until the next rebuild without this call.
  if (signal == QMetaMethod::fromSignal(&TKWCalendar::OnMark)) UpdateMarks();
}

void TKWCalendar::UpdateSize() {
  const QRect client = contentsRect();
  // Without a fixed size, the cells follow the control and any day width or height held before is
  // replaced. For 460 pixels, 3 months and a border of 20, a cell is (460 - 120) / 21 = 16 wide, a
  // box 7 * 16 + 40 = 152, and the contents shrink to 456 so that no leftover strip remains.
  if (!fixed_size_) {
    day_width_ = (client.width() - 2 * border_width_ * months_in_width_) / (7 * months_in_width_);
    day_height_ = (client.height() - (caption_height_ + titles_height_ + 3) * months_in_height_) /
                  (6 * months_in_height_);
  }
  box_width_ = 7 * day_width_ + 2 * border_width_;
  // The 3 extra pixels are one above the day rows and two below them; HitTest and PaintBox use the
  // same layout.
  box_height_ = 6 * day_height_ + caption_height_ + titles_height_ + 3;
  // resize() can deliver resizeEvent before it returns, and that handler calls UpdateSize. The
  // flag keeps the two from calling each other.
  if (sizing_) return;
  sizing_ = true;
  resize(months_in_width_ * box_width_ + (width() - client.width()),
         months_in_height_ * box_height_ + (height() - client.height()));
  sizing_ = false;
}

void TKWCalendar::resizeEvent(QResizeEvent* event) {
  if (!sizing_) UpdateSize();
  QFrame::resizeEvent(event);
}

void TKWCalendar::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // No box measure here depends on the font, so a new one needs only a repaint.
  if (event->type() == QEvent::FontChange) update();
}

// ------------------------------------------------------------------ selection

bool TKWCalendar::CanSelectDay(TDate Day) {
  // A day is selectable unless a handler says otherwise. The flag is read straight after the emit,
  // so handlers must be connected directly.
  bool can_select = true;
  emit OnCanSelect(Day, &can_select);
  return can_select;
}

// The binary search needs selections_ sorted by date, which AddDates maintains, and a whole day
// number, because the stored dates have no time part.
bool TKWCalendar::InList(TDateTime day) const {
  return std::binary_search(
      selections_.begin(), selections_.end(), TKWCSelection{day},
      [](const TKWCSelection& x, const TKWCSelection& y) { return x.Date < y.Date; });
}

bool TKWCalendar::IsDateSelected(TDate Day) const {
  const TDateTime day = std::trunc(Day);
  if (multi_select_) return InList(day);
  return sel_start_ != 0 && sel_start_ <= day && day <= sel_end_;
}

// Stores the range in date order and returns true only when it changed. It emits nothing itself:
// SelectDates signals at once, and a mouse drag signals when it ends.
bool TKWCalendar::SetSelectionRange(TDate A, TDate B) {
  TDateTime low = std::trunc(std::min(A, B));
  TDateTime high = std::trunc(std::max(A, B));
  // A zero on either side stands for no date and clears the whole range.
  if (A == 0 || B == 0) low = high = 0;
  if (low == sel_start_ && high == sel_end_) return false;
  // Both ends count: with a limit of 7, days 10 to 16 pass and 10 to 17 are refused, leaving the
  // earlier range in place. A cleared range counts as 1 and so passes any limit.
  if (max_selections_ > 0 && high - low + 1 > max_selections_) return false;
  sel_start_ = low;
  sel_end_ = high;
  update();
  return true;
}

void TKWCalendar::SelectDates(TDate A, TDate B) {
  if (SetSelectionRange(A, B)) emit OnSelectionChange();
}

void TKWCalendar::GoToToday() {
  const TDateTime today = Today();
  // The view moves only when today is not on show already, so the user's position is kept where
  // possible.
  if (today < first_shown_ || today > last_shown_)
    MoveFirstMonth(MonthSerial(YearOf(today), MonthOf(today)));
  SelectDates(today, today);
}

bool TKWCalendar::GetSelectedDate(TDateTime& Date) const {
  if (multi_select_) {
    if (selections_.empty()) return false;
    // The list is sorted, so its front is the earliest selected day. When nothing is selected,
    // Date is left untouched.
    Date = selections_.front().Date;
    return true;
  }
  if (sel_start_ == 0 || sel_end_ == 0) return false;
  Date = sel_start_;
  return true;
}

bool TKWCalendar::AddDates(TDate A, TDate B) {
  if (A == 0 || B == 0) return false;  // a zero date stands for no date
  const TDateTime low = std::trunc(std::min(A, B));
  const TDateTime high = std::trunc(std::max(A, B));
  if (max_selections_ > 0) {
    long fresh = 0;
    // Only days not yet in the list count against the limit. With a limit of 5, four days selected
    // and a request for three of which two are already in, fresh is 1 and the request passes.
    // Beyond the limit, the whole request is refused.
    for (TDateTime day = low; day <= high; day += 1) fresh += !InList(day);
    if (fresh + static_cast<long>(selections_.size()) > max_selections_) return false;
  }
  bool added = false;
  for (TDateTime day = low; day <= high; day += 1) {
    if (InList(day)) continue;
    if (max_selections_ > 0 && static_cast<int>(selections_.size()) >= max_selections_) continue;
    if (!CanSelectDay(day)) continue;
    // The position is looked up after CanSelectDay, whose handlers may run arbitrary code, and
    // keeps the list sorted for InList. The InList test above keeps duplicates out.
    const auto at = std::lower_bound(selections_.begin(), selections_.end(), day,
                          [](const TKWCSelection& x, TDateTime d) { return x.Date < d; });
    selections_.insert(at, TKWCSelection{day});
    added = true;
  }
  if (added) update();
  return added;
}

bool TKWCalendar::RemoveDates(TDate A, TDate B) {
  const TDateTime low = std::trunc(std::min(A, B));
  const TDateTime high = std::trunc(std::max(A, B));
  const auto before = selections_.size();
  selections_.erase(std::remove_if(selections_.begin(), selections_.end(),
                                   [&](const TKWCSelection& s) {
                                     return s.Date >= low && s.Date <= high;
                                   }),
                    selections_.end());
  if (selections_.size() == before) return false;
  update();
  return true;
}

bool TKWCalendar::ReplaceDates(TDate A, TDate B) {
  // The limit is checked before clearing, so a range that is too long leaves the old selection
  // intact. Later a false result can also mean that the list was emptied and no day of the range
  // was accepted.
  if (max_selections_ > 0 && std::fabs(std::trunc(B) - std::trunc(A)) + 1 > max_selections_)
    return false;
  ClearSelections();
  return AddDates(A, B);
}

void TKWCalendar::ClearSelections() {
  selections_.clear();
  update();
}

void TKWCalendar::MonthBack() { MoveFirstMonth(MonthSerial(year_, month_) - 1); }

void TKWCalendar::MonthForward() { MoveFirstMonth(MonthSerial(year_, month_) + 1); }

void TKWCalendar::GoToMonth(TDate Date) {
  int y, m, d;
  if (!DecodeDate(Date, y, m, d)) return;
  MoveFirstMonth(MonthSerial(y, m));
}

// ------------------------------------------------------------------ mouse

QPoint TKWCalendar::ClientPoint(const QPointF& widget_pos) const {
  // Removes the frame's offset, giving the same origin that paintEvent translates to, so hit
  // testing and painting share coordinates.
  return widget_pos.toPoint() - contentsRect().topLeft();
}

// The reverse of HitTest: gives the middle of a day cell in widget coordinates, frame included.
QPoint TKWCalendar::CellCentre(int box_col, int box_row, int col, int row) const {
  return contentsRect().topLeft() +
         QPoint(box_col * box_width_ + border_width_ + col * day_width_ + day_width_ / 2,
                box_row * box_height_ + caption_height_ + titles_height_ + 1 + row * day_height_ +
                    day_height_ / 2);
}

// Splits a contents point into box column and row (a, c), the place within that box (x, y) and, in
// the day area only, the day column i and week row u. Callers must check in_days before they use i
// or u.
bool TKWCalendar::HitTest(QPoint client, THit& hit) const {
  if (box_width_ <= 0 || box_height_ <= 0 || client.x() < 0 || client.y() < 0) return false;
  hit.a = client.x() / box_width_;
  hit.c = client.y() / box_height_;
  if (hit.a >= months_in_width_ || hit.c >= months_in_height_) return false;
  hit.x = client.x() - hit.a * box_width_;
  hit.y = client.y() - hit.c * box_height_;
  const int top = caption_height_ + titles_height_ + 1;
  hit.in_days = day_width_ > 0 && day_height_ > 0 && hit.y >= top && hit.y < box_height_ - 2;
  if (hit.in_days) {
    hit.u = std::min((hit.y - top) / day_height_, 5);
    // Integer division rounds toward zero, so a point in the left strip can also give column 0:
    // with a border of 20 and 16 pixel days, x = 10 gives -10 / 16 = 0. Callers therefore test the
    // strip before trusting i. On the right, i can reach 7 or more.
    hit.i = (hit.x - border_width_) / day_width_;
  }
  return true;
}

void TKWCalendar::ApplyRange(TDate low, TDate high, bool ctrl) {
  // With Ctrl, the direction fixed at the press holds for the whole drag, so passing over days of
  // mixed state does not flip them one by one.
  if (multi_select_ && ctrl) {
    if (adding_)
      AddDates(low, high);
    else
      RemoveDates(low, high);
  } else if (multi_select_) {
    ReplaceDates(low, high);
  } else {
    SetSelectionRange(low, high);
  }
}

void TKWCalendar::mousePressEvent(QMouseEvent* event) {
  const QPoint client = ClientPoint(event->position());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const int client_width = contentsRect().width();
  // Each path through this handler ends by calling this, so an OnMouseDown handler sees the
  // selection or the month already changed.
  auto standard = [&] {
    emit OnMouseDown(event->button(), event->modifiers(), event->position().toPoint().x(),
                     event->position().toPoint().y());
  };
  if (event->button() != Qt::LeftButton) return standard();

  // The month buttons lie over the corner captions, so they are tested before the caption can open
  // the pick list.
  if (prev_month_button_ && QRect(0, 0, caption_height_, caption_height_).contains(client)) {
    back_repeating_ = true;
    MonthBack();
    // The first step is taken at once; the next waits 500 ms, and MonthTimerTick then switches to
    // the shorter interval.
    month_timer_.start(kFirstRepeatMilliseconds);
    return standard();
  }
  if (next_month_button_ &&
      QRect(client_width - caption_height_, 0, caption_height_, caption_height_).contains(client)) {
    forward_repeating_ = true;
    MonthForward();
    month_timer_.start(kFirstRepeatMilliseconds);
    return standard();
  }
  THit hit;
  if (!HitTest(client, hit)) return standard();
  if (enable_caption_popup_ && hit.y < caption_height_) {
    OpenPopup(hit.a, hit.c, event->globalPosition().toPoint());
    return standard();
  }
  if (selection_kind_ == skNone || !hit.in_days) return standard();
  const TKWMonthData& box = months_[hit.a][hit.c];
  week_drag_ = false;
  // In skWeek a press anywhere in a day row takes the whole week; in the other kinds only the left
  // strip does, and only with side_week_select_ on. A week is its start date plus 6.
  if ((hit.x >= 0 && hit.x <= border_width_) || selection_kind_ == skWeek) {
    if (side_week_select_ || selection_kind_ == skWeek) {
      week_drag_ = true;
      anchor_ = box.WeekStart[hit.u];
      current_ = anchor_ + 6;
      if (multi_select_ && ctrl)
        AddDates(anchor_, current_);
      else if (multi_select_)
        ReplaceDates(anchor_, current_);
      else
        SetSelectionRange(anchor_, current_);
      selecting_ = true;
    }
    return standard();
  }
  if (hit.x >= box_width_ - border_width_ || hit.i < 0 || hit.i > 6) return standard();
  const TKWDayCell& cell = box.Days[hit.i][hit.u];
  // OnCanSelect is asked here about the pressed day, and a refused or blank cell starts no drag at
  // all.
  if (!(cell.Flags & kDayPresent) || !CanSelectDay(cell.Date)) return standard();
  selecting_ = true;
  anchor_ = current_ = cell.Date;
  if (multi_select_ && ctrl) {
    // The state of the pressed day decides what the Ctrl drag does: starting on a selected day
    // removes days, starting on an unselected one adds them.
    adding_ = !IsDateSelected(cell.Date);
    if (adding_)
      AddDates(cell.Date, cell.Date);
    else
      RemoveDates(cell.Date, cell.Date);
  } else if (multi_select_) {
    ReplaceDates(cell.Date, cell.Date);
  } else {
    SetSelectionRange(cell.Date, cell.Date);
  }
  standard();
}

void TKWCalendar::mouseMoveEvent(QMouseEvent* event) {
  emit OnMouseMove(event->modifiers(), event->position().toPoint().x(),
                   event->position().toPoint().y());
  // While the pick list is open, the calendar still receives the drag that opened it and only
  // passes the pointer on.
  if (popup_tracking_) {
    popup_->TrackMouse(event->globalPosition().toPoint());
    return;
  }
  const QPoint client = ClientPoint(event->position());
  if (!QRect(QPoint(0, 0), contentsRect().size()).contains(client)) return;
  THit hit;
  if (!HitTest(client, hit)) return;
  const bool in_strip = hit.x >= 0 && hit.x <= border_width_;
  // This comes before the test for a running selection, so the cursor also changes while the
  // pointer merely hovers.
  setCursor(in_strip && hit.y > caption_height_ + titles_height_ && side_week_select_
                ? SideArrowCursor()
                : cursor_);
  // In the other selection kinds, the selection made by the press stays as it is however far the
  // pointer moves.
  if (!selecting_ || !hit.in_days ||
      (selection_kind_ != skProgressive && selection_kind_ != skFree))
    return;
  const TKWMonthData& box = months_[hit.a][hit.c];
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if ((hit.x >= 0 && hit.x < border_width_) || week_drag_) {
    current_ = box.WeekStart[hit.u];
    // The range covers the anchor's week and the pointer's week in full, in either direction: from
    // a week starting on the 5th to one starting on the 19th, both orders give the 5th to the
    // 25th.
    if (current_ >= anchor_) {
      if (multi_select_) ReplaceDates(anchor_, current_ + 6); else SetSelectionRange(anchor_, current_ + 6);
    } else {
      if (multi_select_) ReplaceDates(current_, anchor_ + 6); else SetSelectionRange(current_, anchor_ + 6);
    }
    return;
  }
  if (hit.x >= box_width_ - border_width_ || hit.i < 0 || hit.i > 6) return;
  const TKWDayCell& cell = box.Days[hit.i][hit.u];
  if (!(cell.Flags & kDayPresent)) return;
  current_ = cell.Date;
  // Month and year are both compared, since December 2026 and December 2027 share a month number.
  if (!can_select_another_ &&
      (MonthOf(cell.Date) != MonthOf(anchor_) || YearOf(cell.Date) != YearOf(anchor_)))
    return;
  // A progressive drag grows by days up to six away from the anchor and then jumps to the full
  // month under the pointer: from the 10th, the 16th gives 10 to 16, and the 17th gives the whole
  // month.
  if (selection_kind_ == skProgressive && std::fabs(cell.Date - anchor_) >= 7)
    ApplyRange(box.FirstDate, box.LastDate, ctrl);
  else
    ApplyRange(anchor_, cell.Date, ctrl);
}

void TKWCalendar::mouseReleaseEvent(QMouseEvent* event) {
  emit OnMouseUp(event->button(), event->modifiers(), event->position().toPoint().x(),
                 event->position().toPoint().y());
  if (event->button() != Qt::LeftButton) return;
  if (popup_tracking_) {
    // Tracking ends before ReleaseAt, which may move the months and emit signals.
    popup_tracking_ = false;
    popup_->ReleaseAt(event->globalPosition().toPoint());
  }
  EndMouseSelection();
}

bool TKWCalendar::event(QEvent* event) {
  const bool result = QFrame::event(event);
  // Losing the mouse grab also ends the drag, so the month timer does not run on without a
  // release. After an ordinary release this second call finds selecting_ already false and emits
  // nothing.
  if (event->type() == QEvent::UngrabMouse) EndMouseSelection();
  return result;
}

void TKWCalendar::EndMouseSelection() {
  if (back_repeating_ || forward_repeating_ || month_timer_.isActive()) {
    month_timer_.stop();
    back_repeating_ = forward_repeating_ = false;
  }
  if (!selecting_) return;
  // The flag is cleared before the signal, so a handler that leads back here does not cause a
  // second OnSelectionChange.
  selecting_ = false;
  emit OnSelectionChange();
  TDateTime early, late;
  // A multi-date list may hold days from earlier drags, so only the ends of this drag count; a
  // range is itself the result of the drag.
  if (multi_select_) {
    early = std::min(anchor_, current_);
    late = std::max(anchor_, current_);
  } else {
    early = sel_start_;
    late = sel_end_;
  }
  if (late == 0 && early == 0) return;  // the drag left nothing selected
  // Follows a selection that lies wholly outside the shown months: with May 2026 shown alone, a
  // click on the leading cell of 30 April steps one month back.
  if (late < first_shown_)
    MonthBack();
  else if (early > last_shown_)
    MonthForward();
}

void TKWCalendar::MonthTimerTick() {
  if (!back_repeating_ && !forward_repeating_) {
    month_timer_.stop();
    return;
  }
  // Replaces the longer first wait; starting a running QTimer again with a new interval resets it.
  month_timer_.start(kRepeatMilliseconds);
  if (back_repeating_)
    MonthBack();
  else
    MonthForward();
}

void TKWCalendar::OpenPopup(int a, int c, const QPoint& global) {
  // ReleaseAt uses this index to put the chosen month back into the box that was pressed. In a
  // block 3 wide, a = 1 and c = 1 give box 4.
  month_index_ = c * months_in_width_ + a;
  int y, m;
  MonthFromSerial(MonthSerial(year_, month_) + month_index_, y, m);
  popup_->BaseDate = EncodeDate(y, m, 1);
  popup_->setFont(font());
  // The size must be known before the placing below, and the rows must be filled before TrackMouse
  // turns the pointer's place into a row index.
  popup_->UpdateSize();
  popup_->FillMonths();
  const QScreen* screen = this->screen();
  const int screen_height = screen ? screen->geometry().height() : 0;
  const int list_height = popup_->height();
  const int top = global.y() + list_height > screen_height ? screen_height - list_height : global.y();
  // Centres the list on the pointer, so the middle row, the pressed month, lies under it. A list
  // of 121 pixels opened at y = 500 starts at 440; at y = 1000 on a screen 1080 high, top becomes
  // 959 and the list starts at 899.
  popup_->move(global.x() - popup_->width() / 2, top - list_height / 2);
  popup_->show();
  popup_tracking_ = true;
  popup_->TrackMouse(global);
}

// ------------------------------------------------------------------ painting

void TKWCalendar::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before QFrame::paintEvent opens its own, since a widget
    // can have only one active painter at a time.
    QPainter p(this);
    const QRect client = contentsRect();
    p.fillRect(client, color_);
    p.setClipRect(client);
    p.translate(client.topLeft());
    for (int c = 0; c < months_in_height_; ++c)
      for (int a = 0; a < months_in_width_; ++a) PaintBox(p, a, c);
    // The buttons are drawn after all the boxes so that no caption covers them.
    PaintMonthButtons(p);
  }
  QFrame::paintEvent(event);
}

// Paints one month in layers: caption, weekday titles, days, week numbers, divider. Its offsets
// must agree with those in HitTest, or a press would land on another day than the one seen.
void TKWCalendar::PaintBox(QPainter& p, int a, int c) {
  const TKWMonthData& box = months_[a][c];
  const int w = box_width_, h = box_height_;
  const int x0 = a * w, y0 = c * h;
  const int ch = caption_height_, th = titles_height_;
  const int bw = border_width_;

  // Caption.
  if (custom_captions_draw_ && isSignalConnected(QMetaMethod::fromSignal(&TKWCalendar::OnCaptionDraw))) {
    emit OnCaptionDraw(box.Month, box.Year, &p, Ltrb(x0, y0, x0 + w, y0 + ch));
  } else {
    QRect r;
    if (flat_look_) {
      r = Ltrb(x0, y0, x0 + w, y0 + ch);
      // With kestrum_special_ set, the flat caption gets no face or frame, and its text below is
      // the month name without the year.
      if (!kestrum_special_) {
        p.fillRect(r, clBtnFace());
        DrawFrame(p, r.adjusted(0, 0, -1, -1), clBtnHighlight(), clBtnShadow());
        p.setPen(cl3DDkShadow());
        p.drawLine(r.left(), r.top() - 1, r.right(), r.top() - 1);
      }
    } else {
      // A raised caption reaches one pixel into the next box so that neighbours join, except in
      // the last column. The corner captions then make room for the buttons: for one box 152 wide
      // with a 20 pixel caption and a next button, right goes 153, 152, 133, while the button
      // starts at 132.
      int left = x0, right = x0 + w + 1;
      p.setPen(cl3DDkShadow());
      p.drawLine(left, y0 - 1, right, y0 - 1);
      if (a == months_in_width_ - 1) right -= 1;
      if (a == 0 && c == 0 && prev_month_button_) left += ch;
      if (c == 0 && a == months_in_width_ - 1 && next_month_button_) right -= ch - 1;
      r = Ltrb(left, y0, right, y0 + ch);
      DrawPushButton(p, r);
      r.adjust(2, 2, -2, -2);
    }
    // The month with its year as the long date form orders them ("December 2026",
    // "2026年12月"), or alone.
    const QString text = QString::fromStdString(
        kestrum_special_ ? format_settings_.LongMonthNames[box.Month - 1]
                         : FormatDateTime(LongMonthYearFormat(format_settings_),
                                          EncodeDate(box.Year, box.Month, 1), format_settings_));
    p.setFont(font());
    p.setPen(captions_color_);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(font()).elidedText(text, Qt::ElideRight, std::max(r.width(), 0)));
  }

  // Weekday titles.
  const bool custom_titles =
      custom_titles_draw_ && isSignalConnected(QMetaMethod::fromSignal(&TKWCalendar::OnTitleDraw));
  p.setFont(font());
  for (int i = 0; i < 7; ++i) {
    const QRect r(x0 + bw + i * day_width_, y0 + ch, day_width_, th);
    // Rotates the names so that column 0 is the chosen first day: with first_week_day_ equal to 1,
    // the columns use indexes 1 to 6 and then 0. OnTitleDraw gets the number counted from 1.
    const int weekday = (i + first_week_day_) % 7;
    if (custom_titles) {
      emit OnTitleDraw(box.Month, box.Year, weekday + 1, &p, r);
      continue;
    }
    p.setPen(titles_color_);
    // The name becomes a QString before it is cut, so the first letter stays whole even where it
    // takes several bytes.
    p.drawText(r, day_alignment_ | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(format_settings_.ShortDayNames[weekday]).left(1));
  }
  if (show_lines_) {
    p.setPen(lines_color_);
    p.drawLine(x0 + bw - 1, y0 + ch + th - 1, x0 + w - bw, y0 + ch + th - 1);
  }

  // Days.
  const bool custom_cells =
      custom_cells_draw_ && isSignalConnected(QMetaMethod::fromSignal(&TKWCalendar::OnCellDraw));
  QFont day_font = font();
  for (int u = 0; u < 6; ++u) {
    for (int i = 0; i < 7; ++i) {
      const TKWDayCell& cell = box.Days[i][u];
      if (!(cell.Flags & kDayPresent)) continue;
      const QRect r(x0 + bw + i * day_width_, y0 + ch + th + 1 + u * day_height_, day_width_,
                    day_height_);
      const bool marked = cell.Flags & kDayMarked;
      day_font.setBold(marked);
      p.setFont(day_font);
      const bool selected = IsDateSelected(cell.Date);
      QColor text_color = selected ? selection_text_color_ : font_color_;
      bool in_month = true;
      // A neighbouring month's colour takes precedence over the selection's text colour, though a
      // selected cell there still gets the selection background.
      if (cell.Flags & kDayPrevMonth) {
        text_color = prev_month_color_;
        in_month = false;
      } else if (cell.Flags & kDayNextMonth) {
        text_color = next_month_color_;
        in_month = false;
      }
      p.setPen(text_color);
      // The owner draws the whole cell, so background, text and today's frame are skipped; font
      // and pen are already set for it.
      if (custom_cells) {
        emit OnCellDraw(cell.Date, selected, marked, in_month, &p, r);
        continue;
      }
      if (selected) p.fillRect(r, selection_color_);
      // Placed in the cell less 2 pixels a side, kept to the cell: a glyph reaching past
      // the inner rectangle (a bold digit's edge) still shows whole.
      p.save();
      // Intersecting keeps the clip to the contents area in force as well. It is undone after the
      // text, so it does not narrow the cells that follow.
      p.setClipRect(r, Qt::IntersectClip);
      p.drawText(r.adjusted(2, 2, -2, -2),
                 day_alignment_ | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                 QString::fromStdString(cell.Text));
      p.restore();
      if ((cell.Flags & kDayToday) && show_today_) {
        p.setPen(today_color_);
        p.setBrush(Qt::NoBrush);
        // An outline drawn by drawRect reaches one pixel beyond the rectangle's size, so it is
        // shrunk to stay within the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
      }
    }
  }

  // Week numbers, each kept inside its area: fitted to its width, clipped to its height.
  if (show_week_numbers_) {
    p.setFont(WeekNumbersFitting(week_numbers_font_, bw - 3));
    p.setPen(font_color_);
    for (int u = 0; u < 6; ++u) {
      // The day rows start one pixel below the titles; the number starts 2 pixels further down and
      // is 4 less high than the row, leaving 2 pixels free above and below.
      const int top = y0 + ch + th + 3 + u * day_height_;
      p.drawText(Ltrb(x0, top, x0 + bw - 3, top + day_height_ - 4),
                 Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromStdString(box.WeekNumber[u]));
    }
    if (show_lines_) {
      p.setPen(lines_color_);
      p.drawLine(x0 + bw - 2, y0 + ch + th - 1, x0 + bw - 2, y0 + h - 1);
    }
  }

  if (show_dividers_) {
    p.setPen(dividers_color_);
    // The divider lies on the first pixel column of the next box and starts below the caption, so
    // the next caption does not cover it. After the last box, it falls beyond the boxes' right
    // side.
    p.drawLine(x0 + w, y0 + ch, x0 + w, y0 + h);
  }
}

void TKWCalendar::PaintMonthButtons(QPainter& p) {
  const int ch = caption_height_;
  const int cw = contentsRect().width();
  if (prev_month_button_) {
    if (flat_look_) {
      // QRect's right() and bottom() name the last pixel, hence the + 1 when measuring. With a
      // caption of 20, the square runs from 2 to 16, w is 14 / 4 = 3, and the triangle has its tip
      // at x = 5 and its base at x = 11.
      const QRect r = Ltrb(2, 2, ch - 4, ch - 4);
      const int w = (r.right() + 1 - r.left()) / 4;
      const int h = r.bottom() + 1 - r.top();
      const int right = r.right() + 1, bottom = r.bottom() + 1;
      FillTriangle(p, QPoint(r.left() + w, (r.top() + bottom) / 2),
                   QPoint(right - w - 2, r.top() + h / 8), QPoint(right - w - 2, bottom - h / 8));
    } else {
      // The face starts one pixel outside the contents area, where the clip cuts it off. The press
      // area in mousePressEvent is the square of side caption_height_ at the same corner.
      const QRect r = Ltrb(-1, -1, ch, ch);
      DrawPushButton(p, r);
      const QPoint mid = r.center();
      FillTriangle(p, mid + QPoint(-3, 0), mid + QPoint(1, -4), mid + QPoint(1, 4));
    }
  }
  if (next_month_button_) {
    if (flat_look_) {
      // The mirror image of the previous-month button, measured from the right edge of the
      // contents, as its press area is.
      const QRect r = Ltrb(cw - ch + 2, 2, cw - 4, ch - 4);
      const int w = (r.right() + 1 - r.left()) / 4;
      const int h = r.bottom() + 1 - r.top();
      const int right = r.right() + 1, bottom = r.bottom() + 1;
      FillTriangle(p, QPoint(right - w, (r.top() + bottom) / 2),
                   QPoint(r.left() + w + 2, r.top() + h / 8),
                   QPoint(r.left() + w + 2, bottom - h / 8));
    } else {
      const QRect r = Ltrb(cw - ch, -1, cw, ch);
      DrawPushButton(p, r);
      const QPoint mid = r.center();
      FillTriangle(p, mid + QPoint(3, 0), mid + QPoint(-1, -4), mid + QPoint(-1, 4));
    }
  }
}
