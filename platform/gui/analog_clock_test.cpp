// The analog clock: hand angles, the tick with an injected clock, double clicks, its look.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/gui/analog_clock.h"
#include "platform/gui/screenshot_test_util.h"

// Checks the clock at three levels: the angles as plain numbers, the tick with a clock the test
// moves by hand, and the painted face by counting red pixels. No test waits for the real timer,
// since the time is injected and Tick is called directly.
TEST(AnalogClock, HandAnglesFollowTheTimeOfDay) {
  struct Case {
    int h, m, s;
    double hour, minute, second;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},       {3, 0, 0, 90, 0, 0},          {12, 30, 15, 15, 181.5, 90},
      {15, 0, 0, 90, 0, 0},     {23, 59, 59, 359.5, 359.9, 354},
  };
  for (const auto& c : cases) {
    double hour = -1, minute = -1, second = -1;
    // A real date is added so that the angles must come from the time of day alone.
    TAnalogClock::HandAngles(EncodeDate(2026, 12, 14) + EncodeTime(c.h, c.m, c.s, 0), hour,
                             minute, second);
    EXPECT_NEAR(hour, c.hour, 1e-9) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_NEAR(minute, c.minute, 1e-9) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_NEAR(second, c.second, 1e-9) << c.h << ":" << c.m << ":" << c.s;
  }
}

TEST(AnalogClock, EachTickReadsTheClockAndReportsIt) {
  TAnalogClock clock;
  TDateTime now = EncodeDate(2026, 12, 14) + EncodeTime(10, 8, 30, 0);
  // The lambda reads the local variable by reference, so moving it on changes what the next Tick
  // sees.
  clock.SetNowFunction([&] { return now; });
  QSignalSpy seconds(&clock, &TAnalogClock::OnSecond);
  now += EncodeTime(0, 0, 1, 0);
  clock.Tick();
  ASSERT_EQ(seconds.count(), 1);
  EXPECT_DOUBLE_EQ(seconds.at(0).at(0).toDouble(), now);
  EXPECT_DOUBLE_EQ(clock.Time(), now);
  EXPECT_TRUE(clock.Active());
  clock.SetActive(false);
  EXPECT_FALSE(clock.Active());
}

TEST(AnalogClock, DoubleClickIsReportedAndTheFaceShowsTheHands) {
  TAnalogClock clock;
  clock.SetNowFunction([] { return EncodeDate(2026, 12, 14) + EncodeTime(10, 8, 30, 0); });
  clock.resize(120, 120);
  QSignalSpy clicks(&clock, &TAnalogClock::OnDblClick);
  QTest::mouseDClick(&clock, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  const QImage image = TShotFolder().Shoot(clock, "analog_clock");
  // The seconds hand at 30 s points straight down: red below the centre.
  int red = 0;
  // At 120 pixels the scale is 0.6: the centre is at 60, the hub ends near 63 and the seconds hand
  // near 108. Rows 75 to 104 therefore see the hand without the hub.
  for (int y = 75; y < 105; ++y)
    for (int x = 57; x <= 63; ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++red;
    }
  EXPECT_GT(red, 15);
}
