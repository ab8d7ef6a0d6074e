// The alarm queue: the firings due within the next days, at most 150 of them, which the
// alarms area builds and the main window's one-minute timer fires. An entry that has fired
// gets the fire time 1 January 3000, so that it does not fire again until the queue is built
// anew.
#pragma once

#include <array>
#include <functional>

#include "platform/core/date_time.h"

struct TAlarmQueue {
  static constexpr int Capacity = 150;
  int Count = 0;                                  // entries in use, 1 .. Count
  std::array<bool, Capacity + 1> IsQuickReminder{};  // index 1 .. Capacity
  std::array<bool, Capacity + 1> IsSnooze{};
  std::array<int, Capacity + 1> ID{};             // the Alarms, AlarmSnooze or QuickReminder row
  std::array<TDateTime, Capacity + 1> FireTime{};

  // Appends an entry; false (and nothing stored) when the queue is full.
  bool Append(int ID, TDateTime FireTime, bool IsQuickReminder = false, bool IsSnooze = false);
};

// The fire time of an entry that has fired: 1 January 3000, 00:00.
TDateTime FiredAlarmTime();

// One tick of the alarm timer: for entries 1 to the Count at the start, in queue order, each
// entry whose fire time is not later than Now gets FiredAlarmTime() and then goes to Fire
// with its id and flags.
void FireDueAlarms(TAlarmQueue& Queue, TDateTime Now,
                   const std::function<void(int ID, bool IsQuickReminder, bool IsSnooze)>& Fire);

// The one queue of the running organizer.
extern TAlarmQueue AlarmQueue;
