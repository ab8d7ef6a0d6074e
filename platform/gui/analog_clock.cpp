// The analog clock: the face, the hands and the once-a-second tick.
#include "platform/gui/analog_clock.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// Keeps one stored time that the timer refreshes and the painting reads, so a repaint between two
// ticks shows the last time read and does not ask the clock again. HandAngles turns that time into
// degrees, and paintEvent draws it in units scaled to the widget. The time is read once before the
// timer starts, so the first paint needs no tick.
TAnalogClock::TAnalogClock(QWidget* parent) : QWidget(parent), now_([] { return Now(); }) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TAnalogClock::Tick);
  time_ = now_();
  timer_.start();
}

void TAnalogClock::SetNowFunction(TNowFunction now) {
  // An empty function falls back to Now, so Tick can call now_ without a check.
  now_ = now ? std::move(now) : TNowFunction([] { return Now(); });
  time_ = now_();
  update();
}

void TAnalogClock::SetActive(bool active) {
  if (active)
    timer_.start();
  else
    timer_.stop();
}

void TAnalogClock::Tick() {
  time_ = now_();
  update();
  emit OnSecond(time_);
}

void TAnalogClock::HandAngles(TDateTime time, double& hour, double& minute, double& second) {
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(time - std::floor(time), h, m, s, ms);
  second = s * 6.0;
  minute = m * 6.0 + s * 0.1;
  // The hour hand moves with the minutes but not the seconds: 23:59:59 gives 11 * 30 + 59 * 0.5 =
  // 359.5.
  hour = (h % 12) * 30.0 + m * 0.5;
}

void TAnalogClock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height());
  p.translate(width() / 2.0, height() / 2.0);
  p.scale(side / 200.0, side / 200.0);

  p.setPen(QPen(HandsColor, 3));
  p.setBrush(FaceColor);
  p.drawEllipse(QPointF(0, 0), 94, 94);
  for (int i = 0; i < 60; ++i) {
    p.setPen(QPen(HandsColor, i % 5 == 0 ? 4 : 1.5));
    p.drawLine(QPointF(0, i % 5 == 0 ? -76 : -84), QPointF(0, -88));
    // Sixty turns of 6 degrees make a full circle, so the hands start from an upright painter.
    p.rotate(6.0);
  }

  double hour = 0, minute = 0, second = 0;
  HandAngles(time_, hour, minute, second);
  auto hand = [&p](double angle, double length, double width, const QColor& color) {
    p.save();
    p.rotate(angle);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 12), QPointF(0, -length));
    p.restore();
  };
  hand(hour, 48, 8, HandsColor);
  hand(minute, 72, 5, HandsColor);
  if (ShowSeconds) hand(second, 80, 2, SecondsHandColor);
  p.setPen(Qt::NoPen);
  p.setBrush(ShowSeconds ? SecondsHandColor : HandsColor);
  p.drawEllipse(QPointF(0, 0), 5, 5);
}

void TAnalogClock::mouseDoubleClickEvent(QMouseEvent* event) {
  emit OnDblClick();
  event->accept();
}
