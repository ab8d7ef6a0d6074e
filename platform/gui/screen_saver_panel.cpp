// The screen-saver panel.
#include "platform/gui/screen_saver_panel.h"

#include <QPainter>

#include <cmath>

#include "platform/core/date_time.h"

// A 100 ms timer drives a drifting clock: each tick advances step_ and requests a repaint, and
// paintEvent derives the position from step_. The running timer is itself the active flag, so
// stopping it leaves plain black and keeps step_ for the next start.
TScreenSaverPanel::TScreenSaverPanel(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] {
    ++step_;
    update();
  });
}

void TScreenSaverPanel::SetActive(bool Active) {
  if (Active)
    timer_.start();
  else
    timer_.stop();
  update();
}

void TScreenSaverPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!Active()) return;
  QFont f = font();
  f.setPointSize(28);
  p.setFont(f);
  const QString text = QString::fromStdString(FormatDateTime("t", Now()));
  const QSize size = p.fontMetrics().size(0, text);
  const double t = step_ / 40.0;
  // The factor stays between 0.05 and 0.95, so text smaller than the panel never leaves it.
  const int x = static_cast<int>((width() - size.width()) * (0.5 + 0.45 * std::sin(t * 0.7)));
  const int y = static_cast<int>((height() - size.height()) * (0.5 + 0.45 * std::sin(t * 1.1 + 1)));
  p.setPen(QColor(90, 110, 150));
  p.drawText(QRect(QPoint(x, y), size), Qt::AlignCenter, text);
}
