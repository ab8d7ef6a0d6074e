// TAnalogClock: a round clock face with hour, minute and seconds hands. A timer moves it once
// a second and reports the new time (OnSecond); a double click is reported too. The clock it
// reads is injected, so tests can fix the time it shows.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "platform/core/date_time.h"

class TAnalogClock : public QWidget {
  Q_OBJECT

 public:
  explicit TAnalogClock(QWidget* parent = nullptr);

  // The clock the hands follow (default: the system's local time).
  void SetNowFunction(TNowFunction now);
  // Starts or stops the once-a-second timer (on by default).
  bool Active() const { return timer_.isActive(); }
  void SetActive(bool active);
  // The time the hands show, as of the last tick.
  TDateTime Time() const { return time_; }

  QColor SecondsHandColor = Qt::red;
  QColor HandsColor = Qt::black;
  QColor FaceColor = Qt::white;
  bool ShowSeconds = true;

  // One tick: reads the clock, repaints and reports OnSecond.
  void Tick();

  // Angles of the three hands in degrees, clockwise from twelve o'clock, for a time of day.
  static void HandAngles(TDateTime time, double& hour, double& minute, double& second);

  QSize sizeHint() const override { return {80, 80}; }

 signals:
  void OnSecond(TDateTime now);
  void OnDblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TNowFunction now_;
  TDateTime time_ = 0;
  QTimer timer_;
};
