// The alarm queue's rebuild from the database.
#include "organizer/areas/alarms/alarm_queue_reload.h"

#include <QGuiApplication>

#include <memory>

#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/alarm_sql.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/cursors.h"

namespace {

// Holds the one clock that AlarmNow reads and SetAlarmClock replaces. Being local, it is
// constructed on first use, whatever runs first; while it is empty, AlarmNow falls back to Now().
TNowFunction& Clock() {
  static TNowFunction clock;
  return clock;
}

}  // namespace

TDateTime AlarmNow() { return Clock() ? Clock()() : Now(); }

TNowFunction SetAlarmClock(TNowFunction clock) {
  // Handed back so that a caller can reinstall it later.
  TNowFunction previous = std::move(Clock());
  Clock() = std::move(clock);
  return previous;
}

std::vector<TAlarmFiring> CollectAlarmFirings(TDateTime from, TDateTime to) {
  std::vector<TAlarmFiring> firings;
  // Both ends count, so a firing due exactly at from or to is taken.
  auto within = [&](TDateTime t) { return t >= from && t <= to; };
  // The user's alarms once for every kind.
  const TAlarmOffsets offsets = UserAlarmOffsets();
  for (int type : kAlarmEntityTypes) {
    ForEachAlarmRow(type, [&](const TAlarmRow& row) {
      if (!row.AlarmEnabled) return;
      const std::optional<TDateTime> fire =
          AlarmFireTime(row.AlarmDate, row.CountOffset, row.PeriodOffset, row.ActivationTime);
      // The two flags are quick reminder, then snooze; an alarm's occurrence has neither. An alarm
      // without a fire time is skipped.
      if (fire && within(*fire)) firings.push_back({row.ID, false, false, *fire});
    }, TFireRange{from, to, &offsets});
  }
  ForEachSnoozeRow([&](const TReminderRow& row) {
    if (within(row.ActivationDateTime)) firings.push_back({row.ID, false, true, row.ActivationDateTime});
  });
  ForEachQuickReminderRow([&](const TReminderRow& row) {
    if (within(row.ActivationDateTime)) firings.push_back({row.ID, true, false, row.ActivationDateTime});
  });
  return firings;
}

void ReloadAlarmQueueAt(TDateTime now) {
  auto timer = [](bool on) {
    // The link may be empty, and then there is no timer to switch.
    if (AlarmWindowLinks.SetAlarmTimer) AlarmWindowLinks.SetAlarmTimer(on);
  };
  if (!Globals.EnableAlarms) {
    AlarmQueue.SwitchOff();
    timer(false);
    return;
  }
  // The window's start is worked out from the old queue before the rebuild replaces it, so an
  // entry that came due since the last tick is still collected.
  RebuildAlarmQueue(AlarmQueue,
                    CollectAlarmFirings(AlarmWindowStart(AlarmQueue, now), now + kAlarmWindowDays),
                    now);
  timer(true);
}

void ReloadAlarmQueue() {
  // Made only under a GUI application, as there is no cursor without one; the pointer keeps it
  // until the function returns.
  std::unique_ptr<TWaitCursor> wait;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) wait = std::make_unique<TWaitCursor>();
  ReloadAlarmQueueAt(AlarmNow());
}
