// Tests of the alarm queue's tick.
#include "organizer/shell/core/alarm_queue.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Fired = std::tuple<int, bool, bool>;

TEST(AlarmQueueTest, AnAlarmDueAtTenFiresOnceAtTheFirstTickAtOrAfterTen) {
  const TDateTime day = EncodeDate(2025, 6, 2);
  TAlarmQueue queue;
  ASSERT_TRUE(queue.Append(41, day + EncodeTime(10, 0, 0, 0)));
  std::vector<Fired> fired;
  auto fire = [&](int id, bool quick, bool snooze) { fired.emplace_back(id, quick, snooze); };
  FireDueAlarms(queue, day + EncodeTime(9, 59, 30, 0), fire);
  EXPECT_TRUE(fired.empty());
  FireDueAlarms(queue, day + EncodeTime(10, 0, 30, 0), fire);
  FireDueAlarms(queue, day + EncodeTime(10, 1, 30, 0), fire);
  FireDueAlarms(queue, day + EncodeTime(23, 0, 0, 0), fire);
  EXPECT_EQ(fired, (std::vector<Fired>{{41, false, false}}));
  EXPECT_EQ(queue.FireTime[1], FiredAlarmTime());
}

TEST(AlarmQueueTest, DueEntriesFireInQueueOrderWithTheirFlags) {
  const TDateTime now = EncodeDate(2025, 6, 2) + 0.5;
  TAlarmQueue queue;
  queue.Append(7, now - 0.1, false, true);
  queue.Append(8, now + 0.1);
  queue.Append(9, now, true, false);
  std::vector<Fired> fired;
  FireDueAlarms(queue, now, [&](int id, bool quick, bool snooze) {
    fired.emplace_back(id, quick, snooze);
    queue.Append(100 + id, now - 1);  // entries added while firing wait for the next tick
  });
  EXPECT_EQ(fired, (std::vector<Fired>{{7, false, true}, {9, true, false}}));
  EXPECT_EQ(queue.Count, 5);
}

TEST(AlarmQueueTest, TheQueueHoldsAtMost150Entries) {
  TAlarmQueue queue;
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(queue.Append(i, 1.0));
  EXPECT_FALSE(queue.Append(150, 1.0, true));
  EXPECT_EQ(queue.Count, 150);
}

}  // namespace
