// The alarm queue: the firings due within the next seven days, at most 150 of them and the
// earliest of all kinds, which the alarms area builds and the main window's one-minute timer
// fires. An entry that has fired gets the fire time 1 January 3000.
//
// The queue is built anew after every change and by the tick itself once an hour and when the
// date changes. So that a rebuild neither loses nor repeats a firing, the queue remembers the
// moment up to which every due firing has had its tick (a rebuild keeps the firings due since
// then) and the firings that have fired (they are never queued again).
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/date_time.h"

// One firing: an Alarms row's occurrence, a snoozed firing (AlarmSnooze) or a quick reminder.
struct TAlarmFiring {
  int ID = 0;  // the Alarms, AlarmSnooze or QuickReminder row, after the two flags
  bool IsQuickReminder = false;
  bool IsSnooze = false;
  TDateTime FireTime = 0;

  bool operator<(const TAlarmFiring& other) const {
    return std::tie(FireTime, ID, IsQuickReminder, IsSnooze) <
           std::tie(other.FireTime, other.ID, other.IsQuickReminder, other.IsSnooze);
  }
  bool operator==(const TAlarmFiring& other) const = default;
};

struct TAlarmQueue {
  static constexpr int Capacity = 150;
  int Count = 0;                                     // entries in use, 1 .. Count
  std::array<bool, Capacity + 1> IsQuickReminder{};  // index 1 .. Capacity
  std::array<bool, Capacity + 1> IsSnooze{};
  std::array<int, Capacity + 1> ID{};                // the Alarms, AlarmSnooze or QuickReminder row
  std::array<TDateTime, Capacity + 1> FireTime{};

  TDateTime HandledUntil = 0;    // every firing due before this has had its tick; 0: not yet known
  TDateTime LastRebuild = 0;     // when the queue was last built; 0: never
  std::set<TAlarmFiring> Fired;  // firings done that a rebuild could still offer
  unsigned Renewals = 0;         // rebuilds and switch-offs so far: a caller sees whether one ran

  // Appends an entry; false (and nothing stored) when the queue is full.
  bool Append(int ID, TDateTime FireTime, bool IsQuickReminder = false, bool IsSnooze = false);
  // Empties the queue for alarms switched off: the next rebuild starts from its own moment,
  // so that nothing due while they were off fires afterwards.
  void SwitchOff();
};

// How far ahead the queue looks: seven days.
constexpr double kAlarmWindowDays = 7.0;

// The fire time of an entry that has fired: 1 January 3000, 00:00.
TDateTime FiredAlarmTime();

// The earliest fire time a rebuild at Now keeps: the moment up to which firings have had
// their tick when that lies before Now, else Now.
TDateTime AlarmWindowStart(const TAlarmQueue& Queue, TDateTime Now);

// Fills the queue anew at Now from the candidate firings (in any order): those due from
// AlarmWindowStart to Now + seven days that have not fired, the Capacity earliest, earliest
// first; firings due at the same moment keep the order of Candidates.
void RebuildAlarmQueue(TAlarmQueue& Queue, std::vector<TAlarmFiring> Candidates, TDateTime Now);

// The tick at Now rebuilds first: the queue was never built, was built an hour or more
// before, on another date, or the clock has gone back since.
bool AlarmRebuildDue(const TAlarmQueue& Queue, TDateTime Now);

using TFireAlarm = std::function<void(int ID, bool IsQuickReminder, bool IsSnooze)>;

// Fires what is due at Now: entries 1 to Count, in queue order, whose fire time is not later
// than Now get FiredAlarmTime() and are remembered as fired; then each goes to Fire with its
// id and flags. Every firing due up to Now counts as handled afterwards.
void FireDueAlarms(TAlarmQueue& Queue, TDateTime Now, const TFireAlarm& Fire);

// One tick of the alarm timer: Rebuild(Now) when AlarmRebuildDue (and Rebuild is set), then
// FireDueAlarms.
void AlarmTimerTick(TAlarmQueue& Queue, TDateTime Now,
                    const std::function<void(TDateTime Now)>& Rebuild, const TFireAlarm& Fire);

// The one queue of the running organizer.
extern TAlarmQueue AlarmQueue;

// What the alarms reach of the main window, which fills these in when it is created and
// empties them when it goes. Empty entries do nothing.
struct TAlarmWindowLinks {
  // Switches the one-minute alarm timer on (a running timer keeps its rhythm) or off.
  std::function<void(bool Active)> SetAlarmTimer;
  // A balloon over the notification-area icon, with the information icon.
  std::function<void(const std::string& Title, const std::string& Text, int TimeoutMs)>
      ShowBalloon;
};

extern TAlarmWindowLinks AlarmWindowLinks;
