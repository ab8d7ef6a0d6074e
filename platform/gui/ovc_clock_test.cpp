// The big clock control: what it shows as a clock, a timer and a countdown timer with the
// time sources in the test's hands, its digital text, and its two looks.
#include "platform/gui/ovc_clock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/gui/screenshot_test_util.h"

namespace {

// A wall clock and a monotonic tick that only the test moves.
struct TTestTime {
  TDateTime now = EncodeDate(2026, 12, 14) + EncodeTime(10, 8, 30, 0);
  uint64_t tick = 5'000'000;
  TNowFunction Now() {
    return [this] { return now; };
  }
  TClockCounter::TTickFunction Tick() {
    return [this] { return tick; };
  }
  void Pass(int milliseconds) {
    tick += milliseconds;
    now += milliseconds / 86'400'000.0;
  }
};

int Hms(int h, int m, int s) { return h * 3600 + m * 60 + s; }

TEST(ClockCounterTest, ClockShowsTheTimeOfDayShiftedByTheOffsetsAroundMidnight) {
  const struct {
    int h, m, s;            // time of day
    int dh, dm, ds;         // offsets
    int shown;
  } cases[] = {
      {10, 8, 30, 0, 0, 0, Hms(10, 8, 30)},   {10, 8, 30, 2, -10, 5, Hms(11, 58, 35)},
      {23, 30, 0, 1, 0, 0, Hms(0, 30, 0)},    {0, 10, 0, -1, 0, 0, Hms(23, 10, 0)},
      {12, 0, 0, 23, 59, 59, Hms(11, 59, 59)},
  };
  for (const auto& c : cases) {
    TTestTime time;
    time.now = EncodeDate(2026, 12, 14) + EncodeTime(c.h, c.m, c.s, 0);
    TClockCounter counter(time.Now(), time.Tick());
    counter.SetOffsets(c.dh, c.dm, c.ds);
    counter.Start();
    EXPECT_EQ(counter.Shown(), c.shown) << c.h << ":" << c.m << " +" << c.dh << ":" << c.dm;
    time.Pass(2000);
    EXPECT_FALSE(counter.Update());
    EXPECT_EQ(counter.Shown(), (c.shown + 2) % kSecondsPerDay);
  }
}

TEST(ClockCounterTest, TimerCountsUpFromZeroByTheTickAndStopsAtZero) {
  TTestTime time;
  TClockCounter counter(time.Now(), time.Tick());
  counter.SetOffsets(1, 2, 3);  // the timer ignores them
  counter.SetMode(TOvcClockMode::cmTimer);
  EXPECT_FALSE(counter.Active());
  EXPECT_EQ(counter.Shown(), 0);
  counter.Start();
  time.Pass(61'999);
  time.now -= 1.0 / 24;  // the wall clock turned back an hour: the timer does not care
  counter.Update();
  EXPECT_EQ(counter.Shown(), 61);
  time.Pass(1);
  counter.Update();
  EXPECT_EQ(counter.Shown(), 62);
  counter.Stop();
  EXPECT_EQ(counter.Shown(), 0);
  time.Pass(10'000);
  EXPECT_FALSE(counter.Update());
  EXPECT_EQ(counter.Shown(), 0);
  counter.Start();  // a new count from zero
  time.Pass(3'000);
  counter.Update();
  EXPECT_EQ(counter.Shown(), 3);
}

TEST(ClockCounterTest, CountdownRunsFromTheOffsetsAndIsDoneOnceAtZero) {
  TTestTime time;
  TClockCounter counter(time.Now(), time.Tick());
  counter.SetMode(TOvcClockMode::cmCountdownTimer);
  counter.SetOffsets(0, 1, 0);
  counter.Start();
  EXPECT_EQ(counter.Shown(), 60);
  time.Pass(59'999);
  EXPECT_FALSE(counter.Update());
  EXPECT_EQ(counter.Shown(), 1);
  time.Pass(1);
  EXPECT_TRUE(counter.Update());
  EXPECT_FALSE(counter.Active());
  EXPECT_EQ(counter.Shown(), 0);
  time.Pass(5'000);
  EXPECT_FALSE(counter.Update());  // reported once only

  // Offsets adding up to zero or less: the countdown is over at once.
  counter.SetOffsets(0, 1, -70);
  counter.Start();
  EXPECT_TRUE(counter.Update());
  EXPECT_FALSE(counter.Active());

  // Stopped early: no report, zero shown.
  counter.SetOffsets(1, 0, 0);
  counter.Start();
  time.Pass(1'000);
  counter.Update();
  EXPECT_EQ(counter.Shown(), Hms(0, 59, 59));
  counter.Stop();
  EXPECT_EQ(counter.Shown(), 0);
  time.Pass(3'600'000);
  EXPECT_FALSE(counter.Update());
}

TEST(OvcClockTest, DigitalTextFollowsTwelveOrTwentyFourHoursAndSeconds) {
  const struct {
    int h, m, s;
    bool military, seconds;
    const char* text;
  } cases[] = {
      {13, 5, 9, true, true, "13:05:09"},     {13, 5, 9, true, false, "13:05"},
      {13, 5, 9, false, true, " 1:05:09 PM"}, {0, 5, 0, false, false, "12:05 AM"},
      {12, 0, 0, false, true, "12:00:00 PM"}, {11, 59, 59, false, true, "11:59:59 AM"},
  };
  for (const auto& c : cases) {
    TTestTime time;
    time.now = EncodeDate(2026, 12, 14) + EncodeTime(c.h, c.m, c.s, 0);
    TOvcClock clock;
    clock.SetTimeSources(time.Now(), time.Tick());
    TOvcDigitalOptions digital;
    digital.MilitaryTime = c.military;
    digital.ShowSeconds = c.seconds;
    clock.SetDigitalOptions(digital);
    EXPECT_EQ(clock.DigitalText().toStdString(), c.text);
  }
  // A timer counts hours: no AM or PM.
  TTestTime time;
  TOvcClock clock;
  clock.SetTimeSources(time.Now(), time.Tick());
  TOvcDigitalOptions digital;
  digital.MilitaryTime = false;
  clock.SetDigitalOptions(digital);
  clock.SetClockMode(TOvcClockMode::cmTimer);
  clock.SetActive(true);
  time.Pass(Hms(13, 0, 2) * 1000);
  clock.Tick();
  EXPECT_EQ(clock.DigitalText().toStdString(), "13:00:02");
}

TEST(OvcClockTest, TickReportsTheEndOfACountdownOnceAndStopsRunning) {
  TTestTime time;
  TOvcClock clock;
  clock.SetTimeSources(time.Now(), time.Tick());
  clock.SetClockMode(TOvcClockMode::cmCountdownTimer);
  clock.SetOffsets(0, 0, 2);
  QSignalSpy done(&clock, &TOvcClock::OnCountdownDone);
  clock.SetActive(true);
  time.Pass(1'000);
  clock.Tick();
  EXPECT_EQ(done.count(), 0);
  time.Pass(1'000);
  clock.Tick();
  clock.Tick();
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(clock.Active());
}

TEST(OvcClockTest, AnalogFaceAndLedDisplayShowTheTime) {
  TTestTime time;  // 10:08:30
  TOvcClock clock;
  clock.SetTimeSources(time.Now(), time.Tick());
  clock.resize(200, 200);
  TOvcAnalogOptions analog;
  analog.HourHandColor = analog.MinHandColor = Qt::yellow;
  analog.SecHandColor = Qt::red;
  clock.SetAnalogOptions(analog);
  TShotFolder shots;
  QImage image = shots.Shoot(clock, "ovc_clock_analog");
  // The second hand at 30 s points straight down: red below the centre; the face is black.
  int red = 0;
  for (int y = 130; y < 180; ++y)
    for (int x = 97; x <= 103; ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() > 100 && c.green() < 60;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(image.pixelColor(60, 100), QColor(Qt::black));

  clock.SetDisplayMode(TOvcClockDisplayMode::dmDigital);
  clock.resize(320, 120);
  image = shots.Shoot(clock, "ovc_clock_digital");
  const QRect lit = InkBounds(image, image.rect(), QColor(Qt::black));
  EXPECT_TRUE(lit.isValid());
  // Lit dots in yellow, unlit in the dim colour, both present.
  int on = 0, off = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      on += c == QColor(Qt::yellow);
      off += c == QColor(74, 78, 16);
    }
  EXPECT_GT(on, 100);
  EXPECT_GT(off, 100);
}

}  // namespace
