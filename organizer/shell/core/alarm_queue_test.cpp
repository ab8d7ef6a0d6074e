// Tests of the alarm queue: its rebuild from candidate firings and its tick.
#include "organizer/shell/core/alarm_queue.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Fired = std::tuple<int, bool, bool>;

const TDateTime kDay = EncodeDate(2025, 6, 2);

TDateTime At(int hour, int minute, int second = 0) { return kDay + EncodeTime(hour, minute, second, 0); }
// A TDateTime counts days, so one minute is 1/1440.
TDateTime Minutes(int m) { return m / (24.0 * 60); }

// Reads slots 1 to Count, as slot 0 holds no entry.
std::vector<int> QueuedIDs(const TAlarmQueue& queue) {
  std::vector<int> ids;
  for (int i = 1; i <= queue.Count; ++i) ids.push_back(queue.ID[i]);
  return ids;
}

struct Recorder {
  std::vector<Fired> fired;
  TFireAlarm Fire() {
    // The callback captures this, so the recorder must outlive every use of it.
    return [this](int id, bool quick, bool snooze) { fired.emplace_back(id, quick, snooze); };
  }
};

TEST(AlarmQueueTest, AnAlarmDueAtTenFiresOnceAtTheFirstTickAtOrAfterTen) {
  TAlarmQueue queue;
  ASSERT_TRUE(queue.Append(41, At(10, 0)));
  Recorder r;
  FireDueAlarms(queue, At(9, 59, 30), r.Fire());
  EXPECT_TRUE(r.fired.empty());
  // This is the first tick past 10:00. It moves the entry's time to the year 3000, which is why
  // the two later ticks find nothing due.
  FireDueAlarms(queue, At(10, 0, 30), r.Fire());
  FireDueAlarms(queue, At(10, 1, 30), r.Fire());
  FireDueAlarms(queue, At(23, 0), r.Fire());
  EXPECT_EQ(r.fired, (std::vector<Fired>{{41, false, false}}));
  EXPECT_EQ(queue.FireTime[1], FiredAlarmTime());
}

TEST(AlarmQueueTest, DueEntriesFireInQueueOrderWithTheirFlags) {
  // Noon; 0.1 day is 2 hours 24 minutes. Entry 7 was due at 9:36, entry 8 is due at 14:24 and
  // entry 9 exactly now, which counts as due.
  const TDateTime now = kDay + 0.5;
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
  // Three entries plus the two appended by the two firings. Those are dated before now, yet do not
  // fire here because the due list was complete before the first call.
  EXPECT_EQ(queue.Count, 5);
}

TEST(AlarmQueueTest, TheQueueHoldsAtMost150Entries) {
  TAlarmQueue queue;
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(queue.Append(i, 1.0));
  // The refused entry must leave Count alone, as Count is also the index of the last slot in use.
  EXPECT_FALSE(queue.Append(150, 1.0, true));
  EXPECT_EQ(queue.Count, 150);
}

TEST(AlarmQueueTest, FirstRebuildKeepsTheSevenDaysFromNowEarliestFirst) {
  const TDateTime now = At(12, 0);
  TAlarmQueue queue;
  // With no handled moment yet the window starts at now. Firings 3 and 1 lie exactly on its two
  // edges and stay; 2 and 4 miss it by a minute each and are dropped.
  RebuildAlarmQueue(queue,
                    {{1, false, false, now + 7},
                     {2, false, false, now - Minutes(1)},
                     {3, true, false, now},
                     {4, false, true, now + 7 + Minutes(1)},
                     {5, false, false, now + 2}},
                    now);
  EXPECT_EQ(QueuedIDs(queue), (std::vector<int>{3, 5, 1}));
  EXPECT_TRUE(queue.IsQuickReminder[1]);
  EXPECT_EQ(queue.FireTime[3], now + 7);
  EXPECT_EQ(queue.LastRebuild, now);
}

TEST(AlarmQueueTest, AFullQueueKeepsThe150EarliestOfAllKinds) {
  const TDateTime now = At(8, 0);
  std::vector<TAlarmFiring> candidates;
  // 160 firings, one every hour, handed in by kind (alarms latest first, then snoozes and
  // quick reminders): the rebuild keeps the first 150 hours whatever their kind.
  for (int i = 0; i < 160; ++i)
    candidates.push_back({i, i % 3 == 1, i % 3 == 2, now + (159 - i) / 24.0});
  TAlarmQueue queue;
  RebuildAlarmQueue(queue, candidates, now);
  ASSERT_EQ(queue.Count, 150);
  for (int i = 1; i <= 150; ++i) {
    // Firing 159 is due now and firing 0 comes 159 hours later, still within seven days, so only
    // the capacity cuts. Slot i is due i - 1 hours from now and holds ID 160 - i: slot 1 has 159,
    // slot 150 has 10, and IDs 9 to 0 are left out.
    EXPECT_EQ(queue.ID[i], 160 - i);
    EXPECT_EQ(queue.IsQuickReminder[i], (160 - i) % 3 == 1);
    EXPECT_EQ(queue.IsSnooze[i], (160 - i) % 3 == 2);
  }
}

TEST(AlarmQueueTest, EqualFireTimesKeepTheOrderTheyWereGivenIn) {
  const TDateTime now = At(8, 0);
  TAlarmQueue queue;
  // The IDs are deliberately out of order: ordering by TAlarmFiring's operator< would give 3, 5, 9
  // instead.
  RebuildAlarmQueue(queue, {{9, false, false, now + 1}, {3, false, true, now + 1}, {5, true, false, now + 1}},
                    now);
  EXPECT_EQ(QueuedIDs(queue), (std::vector<int>{9, 3, 5}));
}

TEST(AlarmQueueTest, AnEntryDueBeforeATickSurvivesARebuildAndFiresOnce) {
  TAlarmQueue queue;
  Recorder r;
  const std::vector<TAlarmFiring> rows = {{12, false, false, At(10, 0, 30)}, {13, false, false, At(11, 0)}};
  RebuildAlarmQueue(queue, rows, At(9, 0));
  FireDueAlarms(queue, At(10, 0), r.Fire());   // 30 s early
  // The last tick set the handled mark to 10:00, so the window begins there and still holds the
  // firing of 10:00:30, although that is 15 seconds in the past.
  RebuildAlarmQueue(queue, rows, At(10, 0, 45));  // the entry is due, its tick not yet come
  EXPECT_EQ(QueuedIDs(queue), (std::vector<int>{12, 13}));
  FireDueAlarms(queue, At(10, 1), r.Fire());
  EXPECT_EQ(r.fired, (std::vector<Fired>{{12, false, false}}));
  // The mark is now 10:01, so row 12 lies before the window and drops out by its time alone.
  RebuildAlarmQueue(queue, rows, At(10, 1, 10));
  EXPECT_EQ(QueuedIDs(queue), (std::vector<int>{13}));
  FireDueAlarms(queue, At(10, 2), r.Fire());
  EXPECT_EQ(r.fired.size(), 1u);
}

TEST(AlarmQueueTest, AFiringNeverFiresTwiceEvenWhenTheClockGoesBack) {
  TAlarmQueue queue;
  Recorder r;
  const std::vector<TAlarmFiring> rows = {{4, false, false, At(10, 0)}, {5, false, false, At(10, 2)}};
  RebuildAlarmQueue(queue, rows, At(9, 58));
  FireDueAlarms(queue, At(10, 1), r.Fire());
  ASSERT_EQ(r.fired.size(), 1u);
  // The system clock is set back five minutes: the same firing is offered again.
  RebuildAlarmQueue(queue, rows, At(9, 56));
  // The window starts at 9:56 here, since the mark of 10:01 lies ahead of the clock. The firing of
  // 10:00 is therefore inside it again, and only the Fired set keeps it out.
  EXPECT_EQ(QueuedIDs(queue), (std::vector<int>{5}));
  FireDueAlarms(queue, At(10, 3), r.Fire());
  EXPECT_EQ(r.fired, (std::vector<Fired>{{4, false, false}, {5, false, false}}));
}

TEST(AlarmQueueTest, AChangedFireTimeIsANewFiring) {
  TAlarmQueue queue;
  Recorder r;
  RebuildAlarmQueue(queue, {{6, false, true, At(10, 0)}}, At(9, 59));
  FireDueAlarms(queue, At(10, 0), r.Fire());
  // Snoozed for ten minutes: the same row with a later time.
  RebuildAlarmQueue(queue, {{6, false, true, At(10, 10)}}, At(10, 0, 20));
  FireDueAlarms(queue, At(10, 11), r.Fire());
  EXPECT_EQ(r.fired, (std::vector<Fired>{{6, false, true}, {6, false, true}}));
}

TEST(AlarmQueueTest, SwitchedOffNothingDueMeanwhileFiresLater) {
  TAlarmQueue queue;
  Recorder r;
  RebuildAlarmQueue(queue, {{1, false, false, At(10, 0)}}, At(9, 0));
  FireDueAlarms(queue, At(9, 30), r.Fire());
  // Without the reset the window at 11:00 would reach back to the tick of 9:30 and queue the alarm
  // of 10:00.
  queue.SwitchOff();
  EXPECT_EQ(queue.Count, 0);
  RebuildAlarmQueue(queue, {{1, false, false, At(10, 0)}, {2, false, false, At(12, 0)}}, At(11, 0));
  EXPECT_EQ(QueuedIDs(queue), (std::vector<int>{2}));
}

TEST(AlarmQueueTest, TheTickRebuildsHourlyAndAtADateChange) {
  struct Case {
    TDateTime last, now;
    bool due;
  } cases[] = {
      {0, At(10, 0), true},                        // never built
      {At(10, 0), At(10, 59), false},
      {At(10, 0), At(11, 0), true},                // an hour later
      {At(23, 30), kDay + 1 + Minutes(1), true},   // past midnight
      {At(10, 0), At(9, 0), true},                 // the clock went back
  };
  // The cases cover each condition on its own: 59 minutes is too short, while 23:30 to 00:01 is
  // only 31 minutes but crosses a date.
  for (const Case& c : cases) {
    TAlarmQueue queue;
    queue.LastRebuild = c.last;
    EXPECT_EQ(AlarmRebuildDue(queue, c.now), c.due) << FormatDateTime("yyyy-mm-dd hh:nn", c.now);
  }
}

TEST(AlarmQueueTest, TheTickRebuildsBeforeItFires) {
  TAlarmQueue queue;
  Recorder r;
  std::vector<TDateTime> rebuilds;
  auto rebuild = [&](TDateTime now) {
    rebuilds.push_back(now);
    RebuildAlarmQueue(queue, {{8, false, false, At(10, 30)}, {9, false, false, At(11, 0, 20)}}, now);
  };
  AlarmTimerTick(queue, At(10, 0), rebuild, r.Fire());
  AlarmTimerTick(queue, At(10, 31), rebuild, r.Fire());
  // An hour after the first build this tick rebuilds. Firing 8 lies before the mark of 10:31 and
  // is not queued again; firing 9 is due 20 seconds later and waits for 11:01.
  AlarmTimerTick(queue, At(11, 0), rebuild, r.Fire());
  AlarmTimerTick(queue, At(11, 1), rebuild, r.Fire());
  EXPECT_EQ(rebuilds, (std::vector<TDateTime>{At(10, 0), At(11, 0)}));
  EXPECT_EQ(r.fired, (std::vector<Fired>{{8, false, false}, {9, false, false}}));
}

TEST(AlarmQueueTest, ARebuildStartedByAFiringDoesNotRepeatIt) {
  TAlarmQueue queue;
  const std::vector<TAlarmFiring> rows = {{1, false, false, At(10, 0)}, {2, false, false, At(10, 0)}};
  RebuildAlarmQueue(queue, rows, At(9, 0));
  std::vector<int> fired;
  FireDueAlarms(queue, At(10, 0), [&](int id, bool, bool) {
    fired.push_back(id);
    // This runs while firing 2 is still waiting for its call. Both rows are due exactly at the
    // window's start, so they stay out only because they were marked as fired before the first
    // call; otherwise the inner tick would add 101 or 102.
    RebuildAlarmQueue(queue, rows, At(10, 0));  // a snooze chosen while firing
    FireDueAlarms(queue, At(10, 0), [&](int again, bool, bool) { fired.push_back(100 + again); });
  });
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

}  // namespace
