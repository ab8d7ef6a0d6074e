// The big clock control: its counting, the analog face and the LED display.
#include "platform/gui/ovc_clock.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "platform/core/tick.h"
#include "platform/gui/analog_clock.h"

namespace {

// The shown seconds are computed from the time sources, not by counting timeouts, so a late or
// skipped timeout loses no time. Five readings a second keep the display close behind each change.
constexpr int kTickInterval = 200;  // ms between two readings of the time while running

// The % operator keeps the sign of its left operand, so a day is added before the second %: -3600
// becomes 82800, which is 23:00.
int Wrapped(int seconds) { return ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay; }

// Dot pictures of the display's characters, 5 columns by 7 rows, the highest bit leftmost.
struct TGlyph {
  char Char;
  uint8_t Rows[7];
};
// The blank must stay the last entry, because GlyphOf falls back on it for a character that is not
// in the table.
constexpr TGlyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const TGlyph& GlyphOf(QChar c) {
  for (const TGlyph& g : kGlyphs)
    if (c == QLatin1Char(g.Char)) return g;
  return kGlyphs[std::size(kGlyphs) - 1];
}

}  // namespace

// ---- TClockCounter

TClockCounter::TClockCounter(TNowFunction now, TTickFunction tick) {
  // mode_ already holds its default cmClock here, so this call also reads the time and a new
  // counter shows it before Start.
  SetTimeSources(std::move(now), std::move(tick));
}

void TClockCounter::SetTimeSources(TNowFunction now, TTickFunction tick) {
  // Calling an empty std::function throws, so a missing source is replaced here and the other
  // methods can call now_ and tick_ unchecked.
  now_ = now ? std::move(now) : TNowFunction([] { return Now(); });
  tick_ = tick ? std::move(tick) : TTickFunction([] { return MonotonicMilliseconds(); });
  if (mode_ == TOvcClockMode::cmClock) shown_ = TimeOfDay();
}

void TClockCounter::SetMode(TOvcClockMode mode) {
  Stop();
  mode_ = mode;
  shown_ = mode_ == TOvcClockMode::cmClock ? TimeOfDay() : 0;
}

void TClockCounter::SetOffsets(int hours, int minutes, int seconds) {
  hour_offset_ = hours;
  minute_offset_ = minutes;
  second_offset_ = seconds;
  // In the timer modes shown_ is left alone. A running countdown takes up new offsets at its next
  // Update, which computes from OffsetSeconds() afresh.
  if (mode_ == TOvcClockMode::cmClock) shown_ = TimeOfDay();
}

int TClockCounter::OffsetSeconds() const {
  return hour_offset_ * 3600 + minute_offset_ * 60 + second_offset_;
}

int TClockCounter::TimeOfDay() const {
  int h = 0, m = 0, s = 0, ms = 0;
  const TDateTime now = now_();
  // Subtracting the floor removes the date and leaves the fraction of the day; milliseconds are
  // dropped.
  DecodeTime(now - std::floor(now), h, m, s, ms);
  // At 00:10 with an offset of -1 hour the sum is 600 - 3600 = -3000, which wraps to 83400, or
  // 23:10.
  return Wrapped(h * 3600 + m * 60 + s + OffsetSeconds());
}

int TClockCounter::Elapsed() const {
  const uint64_t now = tick_();
  // The comparison keeps the unsigned subtraction from wrapping, and the cap keeps the cast within
  // int. Division rounds down, so 61999 ms count as 61 seconds.
  return now > started_ ? static_cast<int>(std::min<uint64_t>((now - started_) / 1000, INT32_MAX))
                        : 0;
}

void TClockCounter::Start() {
  active_ = true;
  // Taking the tick anew makes a Start during a running count begin again.
  started_ = tick_();
  switch (mode_) {
    case TOvcClockMode::cmClock: shown_ = TimeOfDay(); break;
    case TOvcClockMode::cmTimer: shown_ = 0; break;
    // Only the display wraps: a countdown of 25 hours first shows 3600, one hour, while Update
    // still counts all 90000 seconds.
    case TOvcClockMode::cmCountdownTimer: shown_ = Wrapped(std::max(0, OffsetSeconds())); break;
  }
}

void TClockCounter::Stop() {
  active_ = false;
  if (mode_ != TOvcClockMode::cmClock) shown_ = 0;
}

bool TClockCounter::Update() {
  if (!active_) return false;
  switch (mode_) {
    case TOvcClockMode::cmClock: shown_ = TimeOfDay(); return false;
    case TOvcClockMode::cmTimer: shown_ = Wrapped(Elapsed()); return false;
    case TOvcClockMode::cmCountdownTimer: {
      // The subtraction is done in 64 bits because a negative offset less a long elapsed time can
      // leave the range of int. With 60 seconds set, 59999 ms leave 1 and 60000 ms leave 0.
      const int64_t left = static_cast<int64_t>(OffsetSeconds()) - Elapsed();
      if (left > 0) {
        shown_ = Wrapped(static_cast<int>(left));
        return false;
      }
      // Stop clears active_, so the next Update returns false at its top and the end is reported
      // once per Start.
      Stop();
      return true;
    }
  }
  return false;
}

// ---- TOvcClock

TOvcClock::TOvcClock(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kTickInterval);
  connect(&timer_, &QTimer::timeout, this, &TOvcClock::Tick);
  resize(136, 136);
}

void TOvcClock::SetTimeSources(TNowFunction now, TClockCounter::TTickFunction tick) {
  counter_.SetTimeSources(std::move(now), std::move(tick));
  update();
}

void TOvcClock::SetClockMode(TOvcClockMode mode) {
  counter_.SetMode(mode);
  // SetMode has stopped the counter, and the timer must stop with it.
  timer_.stop();
  update();
}

void TOvcClock::SetDisplayMode(TOvcClockDisplayMode mode) {
  display_mode_ = mode;
  update();
}

void TOvcClock::SetActive(bool active) {
  // Without this return, a repeated SetActive(true) would reach Start and throw a running count
  // back to zero.
  if (active == counter_.Active()) return;
  if (active) {
    counter_.Start();
    timer_.start();
  } else {
    counter_.Stop();
    timer_.stop();
  }
  update();
}

void TOvcClock::SetOffsets(int hours, int minutes, int seconds) {
  counter_.SetOffsets(hours, minutes, seconds);
  update();
}

void TOvcClock::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void TOvcClock::SetAnalogOptions(const TOvcAnalogOptions& options) {
  analog_ = options;
  update();
}

void TOvcClock::SetDigitalOptions(const TOvcDigitalOptions& options) {
  digital_ = options;
  update();
}

void TOvcClock::Tick() {
  const bool done = counter_.Update();
  if (!counter_.Active()) timer_.stop();
  update();
  // Emitted last, so a slot may call SetActive(true) for a new countdown without this step
  // stopping its timer afterwards.
  if (done) emit OnCountdownDone();
}

QString TOvcClock::DigitalText() const {
  const int shown = counter_.Shown();
  int h = shown / 3600;
  // For 47109 seconds the parts are 13, 5 and 9.
  const int m = shown / 60 % 60, s = shown % 60;
  QString suffix;
  // Twelve-hour times only for the time of day: a timer counts hours, not the time.
  if (!digital_.MilitaryTime && counter_.Mode() == TOvcClockMode::cmClock) {
    suffix = h < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM");
    // Hours 0 and 12 both become 12, and 13 becomes 1. The suffix is chosen first because it needs
    // the 24-hour value.
    h = h % 12 == 0 ? 12 : h % 12;
  }
  QString text = digital_.ShowSeconds ? QString::asprintf("%02d:%02d:%02d", h, m, s)
                                      : QString::asprintf("%02d:%02d", h, m);
  // The zero is replaced, not removed, so the text keeps its length and the centred display does
  // not shift between 9 and 10 o'clock.
  if (!suffix.isEmpty() && text.startsWith('0')) text[0] = ' ';
  return text + suffix;
}

void TOvcClock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (display_mode_ == TOvcClockDisplayMode::dmAnalog)
    PaintAnalog(p);
  else
    PaintDigital(p);
}

void TOvcClock::PaintAnalog(QPainter& p) {
  p.fillRect(rect(), color_);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  const double radius = side / 2.0 - 2;
  const QPointF centre(width() / 2.0, height() / 2.0);
  if (!analog_.ClockFace.isNull())
    p.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side),
                analog_.ClockFace);
  p.translate(centre);
  if (analog_.DrawMarks) {
    for (int i = 0; i < 12; ++i) {
      const double length = i % 3 == 0 ? radius * 0.14 : radius * 0.08;
      p.setPen(QPen(analog_.MinHandColor, std::max(1.0, radius / 40), Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(0, -radius), QPointF(0, -radius + length));
      // Twelve turns of 30 degrees make a full circle, leaving the painter upright for the hands.
      p.rotate(30.0);
    }
  }
  double hour = 0, minute = 0, second = 0;
  // The time is passed as a fraction of a day: 10:08:30 is 36510 seconds, about 0.4226.
  TAnalogClock::HandAngles(static_cast<double>(counter_.Shown()) / kSecondsPerDay, hour, minute,
                           second);
  // A hand: a slim diamond from just behind the centre to its tip, filled or outlined.
  const auto hand = [&](double angle, int length_percent, int width, const QColor& color) {
    // The origin is the centre and y grows downwards, so a tip at -length points to twelve before
    // the turn. A width of 4 gives half = 2 and a diamond reaching 3 pixels to each side.
    const double length = radius * length_percent / 100.0;
    const double half = std::max(0.5, width / 2.0);
    p.save();
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(0, length * 0.12);
    path.lineTo(half * 1.5, 0);
    path.lineTo(0, -length);
    path.lineTo(-half * 1.5, 0);
    path.closeSubpath();
    // Such a thin hand is a plain line, whatever SolidHands says.
    if (width <= 1) {
      p.setPen(QPen(color, 1));
      p.drawLine(QPointF(0, length * 0.12), QPointF(0, -length));
    } else {
      p.setPen(QPen(color, 1));
      p.setBrush(analog_.SolidHands ? QBrush(color) : QBrush(Qt::NoBrush));
      p.drawPath(path);
    }
    p.restore();
  };
  hand(hour, analog_.HourHandLength, analog_.HourHandWidth, analog_.HourHandColor);
  hand(minute, analog_.MinHandLength, analog_.MinHandWidth, analog_.MinHandColor);
  if (analog_.ShowSecondHand)
    hand(second, analog_.SecHandLength, analog_.SecHandWidth, analog_.SecHandColor);
  p.setPen(Qt::NoPen);
  // The hub is painted last so that it covers the crossing of the hands.
  p.setBrush(analog_.ShowSecondHand ? analog_.SecHandColor : analog_.HourHandColor);
  p.drawEllipse(QPointF(0, 0), std::max(2.0, radius / 30), std::max(2.0, radius / 30));
}

void TOvcClock::PaintDigital(QPainter& p) {
  p.fillRect(rect(), digital_.BgColor);
  const QString text = DigitalText();
  // Size 2 gives a pitch of 6, with dots of 5 and a gap of 1. Size 0 gives pitch 2 and dots of 2,
  // which touch.
  const int pitch = (std::clamp(digital_.Size, 0, 100) + 1) * 2;  // a dot and its gap
  const int dot = std::max(1, pitch - pitch / 4);
  // Five columns and an empty one; the last character needs no empty one, hence the pitch
  // subtracted below. Eight characters at pitch 6 take 8 * 36 - 6 = 282 pixels.
  const int char_width = 6 * pitch;
  const int total_width = static_cast<int>(text.size()) * char_width - pitch;
  const int left = (width() - total_width) / 2, top = (height() - 7 * pitch) / 2;
  for (int i = 0; i < text.size(); ++i) {
    const TGlyph& glyph = GlyphOf(text[i]);
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 5; ++column) {
        // Column 0 reads bit 4 and column 4 reads bit 0.
        const bool lit = (glyph.Rows[row] >> (4 - column)) & 1;
        p.fillRect(left + i * char_width + column * pitch, top + row * pitch, dot, dot,
                   lit ? digital_.OnColor : digital_.OffColor);
      }
  }
}
