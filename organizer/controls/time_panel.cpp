// The time panel widget: keeps its five time boxes in the minutes model of
// time_panel_rules.h, lays the boxes out on the time line, paints the line, the hour labels,
// the connector, the boxes and the scroll arrows, and turns mouse drags, arrow presses and
// Page Up / Page Down into box moves and scrolling. Scrolling runs from a timer.
#include "organizer/controls/time_panel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/property.h"

// An invisible control laid over a box: it catches the mouse for the box and hands its
// moves to the panel.
class TTimeBoxProxy : public QWidget {
 public:
  TTimeBoxProxy(TCustomTimePanel* panel, TTimeBoxKind kind) : QWidget(panel), panel_(panel), kind_(kind) {
    // With no background erased and an empty paintEvent, the box that the panel painted underneath
    // stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}
  // Accepting ends the press here; otherwise Qt would pass it on to the panel, whose handler
  // starts or stops arrow scrolling. While the button is held Qt keeps sending the moves to this
  // widget, even from outside its area, and dragging depends on that.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  // A drag past the panel's edge starts scrolling, and the release arrives here rather than at the
  // panel, so it has to be ended from here.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) panel_->StopScrolling();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The position is relative to the box. Rounding down turns -0.5 into -1, so a pointer just
    // above the box counts as outside; a plain cast would give 0.
    const int y = static_cast<int>(std::floor(event->position().y()));
    switch (kind_) {
      case tbDuration: panel_->DurationMouseMove(event->buttons(), y); break;
      case tbFinish: panel_->FinishMouseMove(event->buttons(), y); break;
      case tbPause: panel_->PauseMouseMove(event->buttons(), y); break;
      case tbSimple: panel_->SimpleMouseMove(event->buttons(), y); break;
      case tbStart: panel_->StartMouseMove(event->buttons(), y); break;
    }
  }

 private:
  TCustomTimePanel* panel_;  // the parent
  TTimeBoxKind kind_;
};

namespace {

// Minutes of one box in the model (days included for Finish).
int BoxMinutes(const TTimeMinutes& m, TTimeBoxKind kind) {
  switch (kind) {
    case tbStart: return m.s;
    case tbFinish: return m.f;
    case tbPause: return m.p;
    // The Duration has no minutes of its own in the model; it is worked out from the other boxes.
    case tbDuration: return DurationOf(m);
    case tbSimple: return m.x;
  }
  return 0;
}

// Gives one box new minutes; the Duration's minutes move the finish.
void SetBoxMinutes(TTimeMinutes& m, TTimeBoxKind kind, int minutes) {
  switch (kind) {
    case tbStart: m.s = minutes; break;
    case tbFinish: m.f = minutes; break;
    case tbPause: m.p = minutes; break;
    // With start 540 (9:00), pause 30 and a new duration of 120, the finish becomes 690, which is
    // 11:30.
    case tbDuration: m.f = m.s + m.p + minutes; break;
    case tbSimple: m.x = minutes; break;
  }
}

}  // namespace

// ---- boxes ----

void TTimeBox::SetColor(const QColor& Value) {
  if (StoreChanged(color_, Value)) panel_->Invalidate();
}

// The format changes the text and so the width of the box, which is why Invalidate, with its new
// layout, is needed and not just a repaint.
void TTimeBox::SetDisplayFormat(const std::string& Value) {
  if (StoreChanged(display_format_, Value)) panel_->Invalidate();
}

// The Duration is worked out from the panel on each call, so its own hours_ and mins_ are not
// read; the other kinds return what Apply stored.
uint8_t TTimeBox::GetHours() const {
  if (kind_ == tbDuration) return static_cast<uint8_t>(DurationOf(panel_->Minutes()) / 60);
  return hours_;
}

uint8_t TTimeBox::GetMins() const {
  if (kind_ == tbDuration) return static_cast<uint8_t>(DurationOf(panel_->Minutes()) % 60);
  return mins_;
}

// Changes the hour and keeps the day and the minutes. Hours above 23 are cut to 23, and CanChange
// is asked only when the value really differs. A Finish on day 2 at 11:30 set to 14 gives 1440 +
// 840 + 30 = 2310 minutes. For the Duration this moves the finish.
void TTimeBox::SetHours(uint8_t Value) {
  Value = std::min<uint8_t>(Value, 23);
  if (Value == GetHours() || !panel_->CanChange(kind_)) return;
  TTimeMinutes before = panel_->Minutes();
  TTimeMinutes after = before;
  SetBoxMinutes(after, kind_, (Day() - 1) * kMinutesPerDay + Value * 60 + GetMins());
  panel_->Apply(before, after);
}

void TTimeBox::SetMins(uint8_t Value) {
  Value = std::min<uint8_t>(Value, 59);
  if (Value == GetMins() || !panel_->CanChange(kind_)) return;
  TTimeMinutes before = panel_->Minutes();
  TTimeMinutes after = before;
  // The same sum as in SetHours, with the hour kept and the minutes replaced.
  SetBoxMinutes(after, kind_, (Day() - 1) * kMinutesPerDay + GetHours() * 60 + Value);
  panel_->Apply(before, after);
}

// Returns the time as a fraction of a day: 9:30 is 570 / 1440. The hours are cut to 23 so that the
// result stays below 1; a Duration of 30 hours 15 minutes would read as 23:15.
TDateTime TTimeBox::GetTime() const {
  return (std::min<int>(GetHours(), 23) * 60 + GetMins()) / static_cast<double>(kMinutesPerDay);
}

// Takes hour and minute over in a single Apply, so there is at most one OnChange and no
// half-changed time is normalized in between. Seconds and milliseconds are dropped, and the box
// stays on its own day.
void TTimeBox::SetTime(TDateTime Value) {
  int hour = 0, min = 0, sec = 0, msec = 0;
  DecodeTime(Value, hour, min, sec, msec);
  if (hour == GetHours() && min == GetMins()) return;
  if (!panel_->CanChange(kind_)) return;
  TTimeMinutes before = panel_->Minutes();
  TTimeMinutes after = before;
  SetBoxMinutes(after, kind_, (Day() - 1) * kMinutesPerDay + hour * 60 + min);
  panel_->Apply(before, after);
}

// Moves a box by a signed amount. Unlike SetHours, which changes the length of a Duration, this
// shifts start and finish together and so needs permission for both. The other boxes move alone; a
// Finish counts its days in, so the sum may pass midnight before Apply normalizes it.
void TTimeBox::IncTime(int Hours, int Mins) {
  const int delta = Hours * 60 + Mins;
  TTimeMinutes before = panel_->Minutes();
  TTimeMinutes after = before;
  if (kind_ == tbDuration) {
    if (!panel_->CanChange(tbStart) || !panel_->CanChange(tbFinish)) return;
    after.s += delta;
    after.f += delta;
  } else {
    if (!panel_->CanChange(kind_)) return;
    SetBoxMinutes(after, kind_, BoxMinutes(before, kind_) + delta);
  }
  panel_->Apply(before, after);
}

void TTimeBox::DecTime(int Hours, int Mins) { IncTime(-Hours, -Mins); }

// Duration and Pause are lengths and use printf-style formats, such as the default "P %2dh %.2dm";
// the others are clock times with date formats. A length is not cut to 23 hours here, as it would
// be through GetTime.
std::string TTimeBox::Text() const {
  if (kind_ == tbDuration || kind_ == tbPause)
    return FormatHoursMins(display_format_, GetHours(), GetMins());
  return FormatDateTime(display_format_, GetTime());
}

void TPDTimeBox::SetVisible(bool Value) {
  if (StoreChanged(visible_, Value)) panel_->Invalidate();
}

// Moves the finish to another day at the same clock time: 11:30 on day 2 is 1440 + 690 = 2130
// minutes. Days outside 1 to ShowDays are ignored, not clamped.
void TFTimeBox::SetDay(int Value) {
  if (kind_ != tbFinish) return;
  if (Value == day_ || Value < 1 || Value > panel_->ShowDays() || !panel_->CanChange(tbFinish)) return;
  TTimeMinutes before = panel_->Minutes();
  TTimeMinutes after = before;
  after.f = (Value - 1) * kMinutesPerDay + hours_ * 60 + mins_;
  panel_->Apply(before, after);
}

// ---- connector ----

void TTimeBoxConnect::SetWidth(int Value) {
  if (Value == width_) return;
  // A negative width becomes 0, at which paintEvent draws no connector.
  width_ = std::max(Value, 0);
  panel_->Invalidate();
}

void TTimeBoxConnect::SetTopColor(const QColor& Value) {
  if (StoreChanged(top_color_, Value)) panel_->Invalidate();
}

void TTimeBoxConnect::SetBottomColor(const QColor& Value) {
  if (StoreChanged(bottom_color_, Value)) panel_->Invalidate();
}

void TTimeBoxConnect::SetVisible(bool Value) {
  if (StoreChanged(visible_, Value)) panel_->Invalidate();
}

// ---- panel ----

TCustomTimePanel::TCustomTimePanel(QWidget* parent) : QWidget(parent) {
  // Builds a box of whatever type the pointer holds, then its proxy, which Qt deletes with the
  // panel. The fields are written directly because the setters call Invalidate, and the layout
  // reads all five boxes, which do not exist yet.
  auto makeBox = [this](auto& box, TTimeBoxKind kind, QColor color, const char* format, int hours, int mins) {
    box = std::make_unique<typename std::remove_reference_t<decltype(box)>::element_type>(this, kind);
    box->color_ = color;
    box->display_format_ = format;
    box->hours_ = static_cast<uint8_t>(hours);
    box->mins_ = static_cast<uint8_t>(mins);
    proxies_[kind] = new TTimeBoxProxy(this, kind);
  };
  makeBox(simple_, tbSimple, clAqua(), "HH:mm", 9, 30);
  // The zeros are placeholders: the Duration shows what remains between the end of the pause,
  // 9:30, and the finish at 11:30.
  makeBox(duration_, tbDuration, clYellow(), "D %2dh %.2dm", 0, 0);
  makeBox(pause_, tbPause, clAqua(), "P %2dh %.2dm", 0, 30);
  makeBox(start_, tbStart, clLime(), "HH:mm", 9, 0);
  makeBox(finish_, tbFinish, clRed(), "HH:mm", 11, 30);

  color_ = palette().color(QPalette::Active, QPalette::Button);
  margin_color_ = color_;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  // Setting the font can send a FontChange event, which changeEvent answers with a layout, so the
  // boxes must have been made before this.
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves would arrive only while a button is held and the arrows could not
  // light up under the pointer.
  setMouseTracking(true);
  resize(128, 200);
  scroll_timer_.setInterval(kScrollInterval);
  connect(&scroll_timer_, &QTimer::timeout, this, &TCustomTimePanel::ScrollStep);
  LayOut();
}

TCustomTimePanel::~TCustomTimePanel() = default;

// This is also the painting order, from back to front. The simple box comes last but never
// overlaps the others, as it is laid out alone.
std::array<TTimeBox*, 5> TCustomTimePanel::Boxes() const {
  return {duration_.get(), pause_.get(), start_.get(), finish_.get(), simple_.get()};
}

// Gathers the stored hours and minutes into the model. Only the finish carries a day, so 11:30 is
// 690 on day 1 and 2130 on day 2. With the constructor's values s is 540, p 30, f 690 and x 570.
TTimeMinutes TCustomTimePanel::Minutes() const {
  TTimeMinutes m;
  m.s = start_->hours_ * 60 + start_->mins_;
  m.p = pause_->hours_ * 60 + pause_->mins_;
  m.f = (finish_->day_ - 1) * kMinutesPerDay + finish_->hours_ * 60 + finish_->mins_;
  m.x = simple_->hours_ * 60 + simple_->mins_;
  return m;
}

// Writes a changed model back to the boxes. Normalize may adjust more than the box that was
// edited, so all stored boxes are written, and the comparison with before uses the adjusted
// values: an edit that Normalize undoes causes no repaint and no OnChange.
void TCustomTimePanel::Apply(const TTimeMinutes& before, TTimeMinutes after) {
  Normalize(after, simple_panel_, show_days_);
  auto put = [](TCustomTimeBox& box, int minutes) {
    // The day is dropped here and kept separately for the finish: 1450 minutes become 0:10, and
    // 1450 / 1440 + 1 gives day 2.
    box.hours_ = static_cast<uint8_t>(minutes / 60 % 24);
    box.mins_ = static_cast<uint8_t>(minutes % 60);
  };
  put(*simple_, after.x);
  put(*start_, after.s);
  put(*pause_, after.p);
  put(*finish_, after.f);
  finish_->day_ = static_cast<uint8_t>(after.f / kMinutesPerDay + 1);
  if (after == before) return;
  // The layout is renewed before the signal, so a handler finds times and box places that agree.
  Invalidate();
  Change();
}

void TCustomTimePanel::Change() { emit OnChange(); }

// ---- property writers ----

void TCustomTimePanel::SetTimeColor(const QColor& Value) { if (StoreChanged(time_color_, Value)) Invalidate(); }
void TCustomTimePanel::SetWorkTimeColor(const QColor& Value) { if (StoreChanged(work_time_color_, Value)) Invalidate(); }
void TCustomTimePanel::SetSelColor(const QColor& Value) { if (StoreChanged(sel_color_, Value)) Invalidate(); }
void TCustomTimePanel::SetMarginColor(const QColor& Value) { if (StoreChanged(margin_color_, Value)) Invalidate(); }
void TCustomTimePanel::SetColor(const QColor& Value) { if (StoreChanged(color_, Value)) Invalidate(); }
void TCustomTimePanel::SetShowMargin(bool Value) { if (StoreChanged(show_margin_, Value)) Invalidate(); }
void TCustomTimePanel::SetShowFocus(bool Value) { if (StoreChanged(show_focus_, Value)) Invalidate(); }
void TCustomTimePanel::SetAlignment(Qt::Alignment Value) { if (StoreChanged(alignment_, Value)) Invalidate(); }
void TCustomTimePanel::SetBevelInner(TPanelBevel Value) { if (StoreChanged(bevel_inner_, Value)) Invalidate(); }
void TCustomTimePanel::SetBevelOuter(TPanelBevel Value) { if (StoreChanged(bevel_outer_, Value)) Invalidate(); }
void TCustomTimePanel::SetBorderStyle(TBorderStyle Value) { if (StoreChanged(border_style_, Value)) Invalidate(); }
void TCustomTimePanel::SetTopHour(int Value) { if (StoreChanged(top_hour_, std::clamp(Value, 0, 23))) Invalidate(); }
void TCustomTimePanel::SetTopMin(int Value) { if (StoreChanged(top_min_, std::clamp(Value, 0, 59))) Invalidate(); }
// No repaint: the step is used only while dragging.
void TCustomTimePanel::SetTimeShift(int Value) { StoreChanged(time_shift_, std::clamp(Value, 2, 15)); }

// A day outside the shown range is ignored, unlike the hour and minute, which are clamped.
void TCustomTimePanel::SetTopDay(int Value) {
  if (Value < 1 || Value > show_days_) return;
  if (StoreChanged(top_day_, Value)) Invalidate();
}

void TCustomTimePanel::SetShowDays(int Value) {
  // StoreChanged stands last so that a refused value is not stored. The new day count must be in
  // place before Apply, which passes it to Normalize.
  if (simple_panel_ || Value < 1 || Value > 2 || !StoreChanged(show_days_, Value)) return;
  top_day_ = std::min(top_day_, show_days_);
  TTimeMinutes before = Minutes();
  TTimeMinutes after = before;
  // Going back to one day keeps the clock time of the finish: 2130 becomes 690.
  if (show_days_ == 1 && after.f >= kMinutesPerDay) after.f -= kMinutesPerDay;
  Apply(before, after);
  // Apply skips the repaint when no time changed, yet the last hour shown depends on the day
  // count, so the panel is laid out again here.
  Invalidate();
}

void TCustomTimePanel::SetSimplePanel(bool Value) {
  if (!StoreChanged(simple_panel_, Value)) return;
  if (simple_panel_) {
    // Set directly, since SetShowDays refuses changes once the simple mode is on.
    show_days_ = 1;
    top_day_ = 1;
  }
  Invalidate();
}

void TCustomTimePanel::SetWorkStart(int Value) {
  // The start cannot pass the finish: with a finish of 17, asking for 20 stores 17. To move both
  // hours later, set the finish first; to move both earlier, set the start first.
  if (!StoreChanged(work_start_, std::clamp(std::min(Value, work_finish_), 0, 23))) return;
  Invalidate();
  Change();
}

void TCustomTimePanel::SetWorkFinish(int Value) {
  if (!StoreChanged(work_finish_, std::clamp(std::max(Value, work_start_), 0, 23))) return;
  Invalidate();
  Change();
}

// ---- layout ----

int TCustomTimePanel::MarginWidth() const { return fontMetrics().horizontalAdvance(QStringLiteral("88:88")); }

// Every change that affects the look goes through here or through update(). The layout must come
// first, since painting uses its rectangles and the proxies have to stay over their boxes.
void TCustomTimePanel::Invalidate() {
  LayOut();
  update();
}

void TCustomTimePanel::LayOut() {
  const QFontMetrics metrics = fontMetrics();
  // At least 1, because the height is divided by it below.
  hour_height_ = std::max(2 * metrics.height(), 1);
  // Hours are counted through both days, so 7:00 on day 2 is hour 31.
  const int first = (top_day_ - 1) * 24 + top_hour_;
  // The last label that can show. With a height of 200, no border, hours 26 pixels high and a
  // first hour of 8, this is 176 / 26 + 8 + 1 = 15. It is then limited to 23, or to 47 with two
  // days.
  const int n = (height() - (border_style_ == TBorderStyle::bsSingle ? 29 : 24)) / hour_height_ + first + 1;
  last_hour_ = std::min(n, 24 * show_days_ - 1);
  const int b = BottomBorder();
  up_arrow_ = QRect(QPoint(2, 2), QPoint(14, 8));
  down_arrow_ = QRect(QPoint(2, height() - b - 8), QPoint(14, height() - b - 2));

  const TTimeMinutes m = Minutes();
  auto hide = [this](TTimeBox& box) {
    box.shown_ = false;
    proxies_[box.kind_]->hide();
  };
  // All boxes are hidden first and only those that belong to the current mode come back, so
  // changing the mode or a Visible flag leaves no old proxy to catch the mouse.
  for (TTimeBox* box : Boxes()) hide(*box);
  if (simple_panel_) {
    LayOutBox(*simple_, m.x, proxies_[tbSimple]);
    return;
  }
  const int pauseEnd = m.s + m.p;
  // The Duration sits halfway between the end of the pause and the finish: for 570 and 690 that is
  // 630, or 10:30.
  if (duration_->Visible()) LayOutBox(*duration_, pauseEnd + (m.f - pauseEnd) / 2, proxies_[tbDuration]);
  if (pause_->Visible()) LayOutBox(*pause_, pauseEnd, proxies_[tbPause]);
  // Start and finish come last because LayOutBox raises each proxy; where boxes overlap, the mouse
  // then reaches the one painted on top.
  LayOutBox(*start_, m.s, proxies_[tbStart]);
  LayOutBox(*finish_, m.f, proxies_[tbFinish]);
}

void TCustomTimePanel::LayOutBox(TTimeBox& box, int minutes, TTimeBoxProxy* proxy) {
  const QFontMetrics metrics = fontMetrics();
  const int textWidth = metrics.horizontalAdvance(QString::fromStdString(box.Text()));
  const int mw = MarginWidth();
  // Centres the box between the margin and the right edge; 16 is the 8 pixels of space on each
  // side of the text. With a margin of 30, width 128 and text 30, the left edge is 56 and the
  // middle 79.
  int e = (mw + width() - textWidth - 16) / 2;
  if (alignment_ & Qt::AlignLeft) e = mw + 18;
  if (alignment_ & Qt::AlignRight) e = width() - 18 - textWidth - 16;
  const int first = (top_day_ - 1) * 24 + top_hour_;
  const int y1 = TimeY(minutes, first, top_min_, hour_height_, 10);
  box.rect_ = QRect(e, y1, textWidth + 16, metrics.height() + 2);
  // A box wholly above or below the panel is not painted. Its proxy still gets the true place,
  // which DragBox reads to see that the box has left the panel.
  box.shown_ = box.rect_.bottom() >= 0 && box.rect_.top() < height();
  proxy->setGeometry(box.rect_);
  proxy->show();
  proxy->raise();
}

void TCustomTimePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TCustomTimePanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The font sets the hour height and the text widths, so a new layout is needed; being enabled or
  // not changes only colours.
  if (event->type() == QEvent::FontChange) Invalidate();
  if (event->type() == QEvent::EnabledChange) update();
}

// ---- painting ----

void TCustomTimePanel::DrawFrame(QPainter& canvas) {
  const QColor light = palette().color(QPalette::Active, QPalette::Light);
  const QColor dark = palette().color(QPalette::Active, QPalette::Dark);
  QRect r = rect();
  canvas.fillRect(r, color_);
  // Each bevel draws its frame and then shrinks the rectangle by one pixel, so the inner one falls
  // inside the outer one and the margin fill at the end covers neither.
  auto bevel = [&](TPanelBevel kind) {
    if (kind == bvNone) return;
    const QColor topLeft = kind == bvRaised ? light : dark;
    const QColor bottomRight = kind == bvRaised ? dark : light;
    ::DrawFrame(canvas, r, topLeft, bottomRight);
    r.adjust(1, 1, -1, -1);
  };
  if (border_style_ == TBorderStyle::bsSingle) {
    canvas.setPen(clBlack());
    canvas.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  bevel(bevel_outer_);
  bevel(bevel_inner_);
  canvas.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(MarginWidth() + 8 - 1, r.bottom())), margin_color_);
}

// An arrow is lit while it scrolls, whether by mouse, key or drag, and also while the pointer is
// over it.
QColor TCustomTimePanel::ArrowColor(bool down) const {
  const int state = down ? kScrollDown : kScrollUp;
  return scroll_state_ == state || hot_arrow_ == state ? sel_color_ : clBlack();
}

void TCustomTimePanel::DrawArrow(QPainter& canvas, bool down, const QColor& color) {
  // The corners match the arrow rectangles set in LayOut, which take the clicks; change both
  // together.
  const int b = BottomBorder();
  QPolygon triangle;
  if (down)
    triangle << QPoint(2, height() - b - 8) << QPoint(8, height() - b - 2) << QPoint(14, height() - b - 8);
  else
    triangle << QPoint(2, 8) << QPoint(8, 2) << QPoint(14, 8);
  canvas.setPen(color);
  canvas.setBrush(color);
  canvas.drawPolygon(triangle);
}

void TCustomTimePanel::DrawArrows(QPainter& canvas) {
  DrawArrow(canvas, false, ArrowColor(false));
  DrawArrow(canvas, true, ArrowColor(true));
}

void TCustomTimePanel::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const QFontMetrics metrics = fontMetrics();
  const int th = metrics.height();
  const int mw = MarginWidth();
  const int first = (top_day_ - 1) * 24 + top_hour_;
  const QColor light = palette().color(QPalette::Active, QPalette::Light);
  const QColor dark = palette().color(QPalette::Active, QPalette::Dark);
  const bool enabled = isEnabled();
  DrawFrame(canvas);

  // Hour labels in the margin column.
  canvas.save();
  const int labelsBottom = height() - (border_style_ == TBorderStyle::bsSingle ? 17 : 12);
  // Keeps partly scrolled labels out of the rows at the top and bottom where the arrows are.
  canvas.setClipRect(QRect(QPoint(0, 12), QPoint(mw + 8 - 1, labelsBottom - 1)));
  for (int hour = first; hour <= last_hour_; ++hour) {
    // The hour may run past 23 with two days shown: 31 is written as 07:00.
    const QString label = QString::asprintf("%.2d:00", hour % 24);
    const int y = TimeY(hour * 60, first, top_min_, hour_height_, 12);
    const QRect place(4, y, mw + 4, th);
    // A light copy one pixel down and right under the dark text gives the engraved look of a
    // disabled control.
    if (!enabled) {
      canvas.setPen(light);
      canvas.drawText(place.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, label);
      canvas.setPen(dark);
    } else {
      // Both ends count as working hours, so a work finish of 17 colours the 17:00 label too.
      const bool work = work_start_ <= hour % 24 && hour % 24 <= work_finish_;
      canvas.setPen(work ? work_time_color_ : time_color_);
    }
    canvas.drawText(place, Qt::AlignLeft | Qt::AlignTop, label);
  }
  // Ends the clipping; the connector and boxes lie outside the label column and would otherwise be
  // cut away.
  canvas.restore();
  if (show_margin_) {
    canvas.setPen(dark);
    canvas.drawLine(mw + 8, 0, mw + 8, height() - 1);
    canvas.setPen(light);
    canvas.drawLine(mw + 9, 0, mw + 9, height() - 1);
  }

  const TTimeMinutes m = Minutes();
  // The connector from start over the pause to the finish.
  if (!simple_panel_ && connect_.Visible() && connect_.Width() > 0) {
    const int w = connect_.Width();
    int x = (mw + width()) / 2;
    if (alignment_ & Qt::AlignLeft) x = mw + w / 2 + 18;
    if (alignment_ & Qt::AlignRight) x = width() - (w + 1) / 2 - 18;
    // Adding half the text height aims the ends at about the middle of the boxes rather than at
    // their top edges.
    auto y = [&](int minutes) { return TimeY(minutes, first, top_min_, hour_height_, 12) + th / 2; };
    // A flat cap ends the line exactly at the given time; the default square cap would run on by
    // half the pen width.
    QPen pen(connect_.TopColor(), w, Qt::SolidLine, Qt::FlatCap);
    canvas.setPen(pen);
    canvas.drawLine(x, y(m.s), x, y(m.s + m.p));
    pen.setColor(connect_.BottomColor());
    canvas.setPen(pen);
    canvas.drawLine(x, y(m.s + m.p), x, y(m.f));
  }

  // The boxes, the start and finish last so that they lie on top.
  for (TTimeBox* box : Boxes()) {
    if (!box->shown_) continue;
    const QRect r = box->rect_;
    if (enabled) {
      canvas.fillRect(r, box->color_);
      canvas.setPen(clBlack());
      canvas.setBrush(Qt::NoBrush);
      // A one-pixel outline reaches one pixel beyond the rectangle's size at the right and bottom,
      // so it is reduced to stay inside the filled area.
      canvas.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
      canvas.fillRect(r, palette().color(QPalette::Active, QPalette::Button));
      canvas.setBrush(Qt::NoBrush);
      canvas.setPen(light);
      canvas.drawRect(r.adjusted(1, 1, -1, -1));
      canvas.setPen(dark);
      canvas.drawRect(r.adjusted(0, 0, -2, -2));
    }
    canvas.setPen(clBlack());
    // The 8 pixels on the left are half of the 16 that LayOutBox adds to the text width.
    canvas.drawText(QRect(r.left() + 8, r.top() + 1, r.width() - 8, th), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(box->Text()));
  }

  // Drawn after the boxes, so that a box scrolled to the edge does not cover them.
  DrawArrows(canvas);
  if (show_focus_ && hasFocus()) {
    canvas.setPen(QPen(clBlack(), 1, Qt::DotLine));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(rect().adjusted(4, 4, -5, -5));
  }
}

// ---- scrolling ----

void TCustomTimePanel::ScrollBy(bool Down, int Hours, int Mins) {
  // Day, hour and minute of the top are joined into one count of minutes, moved within the limits
  // of ScrollTarget and split again: 1935 gives day 2, 8:15. Writing the three fields together
  // needs a single layout.
  const int top = (top_day_ - 1) * kMinutesPerDay + top_hour_ * 60 + top_min_;
  const int t = ScrollTarget(top, Down, Mins + Hours * 60, show_days_);
  top_day_ = t / kMinutesPerDay + 1;
  top_hour_ = t / 60 % 24;
  top_min_ = t % 60;
  Invalidate();
}

void TCustomTimePanel::StartScrolling(int state) {
  // A start from rest or in the other direction begins slowly; a repeated call for the running
  // direction keeps the speed, and the active timer is not restarted, so the next step is not put
  // off.
  if (scroll_state_ != state) speed_ = 1.0f;
  scroll_state_ = state;
  if (!scroll_timer_.isActive()) scroll_timer_.start();
  update();
}

void TCustomTimePanel::StopScrolling() {
  scroll_timer_.stop();
  if (scroll_state_ == kScrollIdle) return;
  // Going idle also resets the speed indirectly, because the next StartScrolling then sees a
  // different state.
  scroll_state_ = kScrollIdle;
  update();
}

void TCustomTimePanel::ScrollStep() {
  if (scroll_state_ == kScrollIdle) {
    scroll_timer_.stop();
    return;
  }
  // The fraction is cut off, so the steps are 1, 1, 2, 2, 3, 3 minutes and so on, up to 10 per
  // timer tick.
  ScrollBy(scroll_state_ == kScrollDown, 0, static_cast<int>(speed_));
  speed_ = std::min(speed_ + 0.5f, 10.0f);
}

// ---- input ----

void TCustomTimePanel::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // Only the left button held alone counts. A press beside the arrows stops any scrolling,
  // including one begun from the keyboard.
  if (event->buttons() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (up_arrow_.contains(p))
    StartScrolling(kScrollUp);
  else if (down_arrow_.contains(p))
    StartScrolling(kScrollDown);
  else
    StopScrolling();
}

void TCustomTimePanel::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) StopScrolling();
}

void TCustomTimePanel::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint p = event->position().toPoint();
  const int hot = up_arrow_.contains(p) ? kScrollUp : down_arrow_.contains(p) ? kScrollDown : kScrollIdle;
  if (StoreChanged(hot_arrow_, hot)) update();
}

void TCustomTimePanel::keyPressEvent(QKeyEvent* event) {
  const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
  // A page key acts like a held arrow: the first press starts the scrolling and the timer carries
  // it on until the release.
  if (page && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat() && scroll_state_ == kScrollIdle) {
    StartScrolling(event->key() == Qt::Key_PageUp ? kScrollUp : kScrollDown);
    event->accept();
    return;
  }
  // Repeats of a held key are swallowed, as the timer already does the work; the base class would
  // let them go on to the parent.
  if (page && event->isAutoRepeat()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TCustomTimePanel::keyReleaseEvent(QKeyEvent* event) {
  const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
  // A held key may also report repeated releases, and these must not stop the scrolling; only the
  // real one does.
  if (page && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
    StopScrolling();
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void TCustomTimePanel::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (show_focus_) update();
}

void TCustomTimePanel::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (show_focus_) update();
}

// ---- dragging boxes ----

void TCustomTimePanel::DurationMouseMove(Qt::MouseButtons Buttons, int Y) { DragBox(*duration_, Buttons, Y); }
void TCustomTimePanel::FinishMouseMove(Qt::MouseButtons Buttons, int Y) { DragBox(*finish_, Buttons, Y); }
void TCustomTimePanel::PauseMouseMove(Qt::MouseButtons Buttons, int Y) { DragBox(*pause_, Buttons, Y); }
void TCustomTimePanel::SimpleMouseMove(Qt::MouseButtons Buttons, int Y) { DragBox(*simple_, Buttons, Y); }
void TCustomTimePanel::StartMouseMove(Qt::MouseButtons Buttons, int Y) { DragBox(*start_, Buttons, Y); }

// Moves a box towards the pointer. y is measured from the top of the proxy, so 0 to its height
// means the pointer is still on the box and nothing moves. As the proxy travels with the box, the
// next event is measured from the new place and no starting point has to be remembered.
void TCustomTimePanel::DragBox(TTimeBox& box, Qt::MouseButtons buttons, int y) {
  if (buttons != Qt::LeftButton) return;
  // In simple mode only the simple box can be dragged, and otherwise only the other four.
  if (simple_panel_ != (box.kind_ == tbSimple)) return;
  if ((box.kind_ == tbDuration || box.kind_ == tbPause) && !box.visible_) return;
  // Scrolling is decided afresh at the end from the new place of the box, so each drag move that
  // starts it again begins at the slowest speed.
  StopScrolling();
  const int h = proxies_[box.kind_]->height();
  const bool aligns = box.kind_ == tbStart || box.kind_ == tbFinish || box.kind_ == tbSimple;
  if (y < 0) {
    const int minutes = DragMinutes(-y, hour_height_, time_shift_);
    // Clock times also lose what is left over from the step. For 9:37 with a step of 15, a drag
    // worth 15 minutes goes back 15 + 7 and lands on 9:15.
    box.DecTime(0, minutes + (aligns ? box.GetMins() % time_shift_ : 0));
  } else if (y > h) {
    const int minutes = DragMinutes(y - h, hour_height_, time_shift_);
    // Downwards the rest up to the next step is added: 9:37 with 15 minutes goes on by 15 + 8 to
    // 10:00. A time already on a step gains a whole extra step, since the remainder is 0.
    box.IncTime(0, minutes + (aligns ? time_shift_ - box.GetMins() % time_shift_ : 0));
  }
  // Read only now, because a changed time has already moved the proxy through Apply and the
  // layout. A box that reaches past an edge makes the panel scroll after it.
  const QRect r = proxies_[box.kind_]->geometry();
  if (r.bottom() >= height())
    StartScrolling(kScrollDown);
  else if (r.top() < 0)
    StartScrolling(kScrollUp);
}
