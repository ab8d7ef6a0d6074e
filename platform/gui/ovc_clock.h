// TOvcClock: a large clock control, shown as an analog face with hands or as a digital
// display of LED dots, that runs as a clock (the time of day, shifted by its offsets), as a
// timer counting up from zero or as a countdown timer counting down from its offsets to zero,
// where it reports OnCountdownDone once.
//
// The counting is TClockCounter, a plain class: it reads an injected wall clock (for the time
// of day) and an injected monotonic millisecond tick (for the timers, which a change of the
// wall clock must not disturb), so tests drive it without waiting.
#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/core/date_time.h"

enum class TOvcClockMode { cmClock, cmTimer, cmCountdownTimer };
enum class TOvcClockDisplayMode { dmAnalog, dmDigital };

// Seconds of one day: what a clock face can show.
constexpr int kSecondsPerDay = 24 * 60 * 60;

class TClockCounter {
 public:
  using TTickFunction = std::function<uint64_t()>;

  // Null functions mean the system's local time and monotonic tick.
  explicit TClockCounter(TNowFunction now = {}, TTickFunction tick = {});
  void SetTimeSources(TNowFunction now, TTickFunction tick);

  TOvcClockMode Mode() const { return mode_; }
  // Stops the counter; the timer modes then show zero.
  void SetMode(TOvcClockMode mode);

  // The offsets, each added with its sign: shift the clock's time of day, and give the
  // countdown's starting time.
  int HourOffset() const { return hour_offset_; }
  int MinuteOffset() const { return minute_offset_; }
  int SecondOffset() const { return second_offset_; }
  void SetOffsets(int hours, int minutes, int seconds);
  int OffsetSeconds() const;

  bool Active() const { return active_; }
  // Clock: follows the time of day. Timer: counts from zero. Countdown: counts down from the
  // offsets; one from zero or less is done at the next Update.
  void Start();
  // Stops counting; the timer modes show zero, the clock keeps its last time.
  void Stop();

  // Reads the time sources while running. True once, when a running countdown has reached
  // zero: it then stops and shows zero.
  bool Update();

  // The seconds the clock shows, from 0 to kSecondsPerDay - 1: the shifted time of day, the
  // seconds counted (past a day it starts again) or the seconds left.
  int Shown() const { return shown_; }

 private:
  int TimeOfDay() const;
  int Elapsed() const;  // whole seconds since Start

  TNowFunction now_;
  TTickFunction tick_;
  TOvcClockMode mode_ = TOvcClockMode::cmClock;
  int hour_offset_ = 0, minute_offset_ = 0, second_offset_ = 0;
  bool active_ = false;
  uint64_t started_ = 0;  // tick at Start
  int shown_ = 0;
};

// The look of the analog face. Lengths are percent of the face's radius, widths pixels.
struct TOvcAnalogOptions {
  QColor HourHandColor = Qt::black;
  QColor MinHandColor = Qt::black;
  QColor SecHandColor = Qt::red;
  int HourHandLength = 60, MinHandLength = 80, SecHandLength = 90;
  int HourHandWidth = 4, MinHandWidth = 3, SecHandWidth = 1;
  bool ShowSecondHand = true;
  bool SolidHands = true;    // filled hands; otherwise outlines
  bool DrawMarks = true;     // the twelve hour marks
  QImage ClockFace;          // drawn as the face when not null
};

// The look of the digital display.
struct TOvcDigitalOptions {
  QColor BgColor = Qt::black;
  QColor OffColor = QColor(74, 78, 16);  // unlit dots
  QColor OnColor = Qt::yellow;           // lit dots
  bool MilitaryTime = true;              // 24 hours; otherwise 12 with AM or PM
  bool ShowSeconds = true;
  int Size = 2;                          // size of the LED dots, 0 the smallest
};

class TOvcClock : public QWidget {
  Q_OBJECT

 public:
  explicit TOvcClock(QWidget* parent = nullptr);

  // For tests: the wall clock and the monotonic tick the clock reads.
  void SetTimeSources(TNowFunction now, TClockCounter::TTickFunction tick);
  const TClockCounter& Counter() const { return counter_; }

  TOvcClockMode ClockMode() const { return counter_.Mode(); }
  void SetClockMode(TOvcClockMode mode);
  TOvcClockDisplayMode DisplayMode() const { return display_mode_; }
  void SetDisplayMode(TOvcClockDisplayMode mode);
  // Running: the clock follows the time, a timer counts.
  bool Active() const { return counter_.Active(); }
  void SetActive(bool active);

  int HourOffset() const { return counter_.HourOffset(); }
  int MinuteOffset() const { return counter_.MinuteOffset(); }
  int SecondOffset() const { return counter_.SecondOffset(); }
  void SetOffsets(int hours, int minutes, int seconds);

  // The face's colour (and the window's around it).
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  const TOvcAnalogOptions& AnalogOptions() const { return analog_; }
  void SetAnalogOptions(const TOvcAnalogOptions& options);
  const TOvcDigitalOptions& DigitalOptions() const { return digital_; }
  void SetDigitalOptions(const TOvcDigitalOptions& options);

  // The text of the digital display for the time shown ("13:05:09", " 1:05 PM").
  QString DigitalText() const;

  // One step of the running clock: reads the time, repaints, reports a finished countdown.
  void Tick();

 signals:
  void OnCountdownDone();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintAnalog(QPainter& p);
  void PaintDigital(QPainter& p);

  TClockCounter counter_;
  TOvcClockDisplayMode display_mode_ = TOvcClockDisplayMode::dmAnalog;
  QColor color_ = Qt::black;
  TOvcAnalogOptions analog_;
  TOvcDigitalOptions digital_;
  QTimer timer_;  // runs while Active
};
