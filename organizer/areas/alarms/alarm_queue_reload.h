// ReloadAlarmQueue: builds the organizer's alarm queue anew from the logged-in user's alarms,
// snoozed firings and quick reminders, and switches the main window's alarm timer on; with
// alarms switched off (TGlobals::EnableAlarms) it empties the queue and switches the timer
// off. The alarms area's clock, which tests replace, lives here too.
#pragma once

#include <vector>

#include "organizer/shell/core/alarm_queue.h"
#include "platform/core/date_time.h"

// The current moment as the alarms area sees it.
TDateTime AlarmNow();
// Installs the clock of the alarms area (empty: the system clock); returns the one replaced.
TNowFunction SetAlarmClock(TNowFunction clock);

// Every firing of the user due from from to to: the enabled alarms' occurrences, in the
// order anniversaries, expenses, tasks, appointments, planner events, then the snoozed
// firings, then the quick reminders. A fire time outside years 1..9999 is left out.
std::vector<TAlarmFiring> CollectAlarmFirings(TDateTime from, TDateTime to);

// Rebuilds AlarmQueue at now (RebuildAlarmQueue from CollectAlarmFirings).
void ReloadAlarmQueueAt(TDateTime now);
// ReloadAlarmQueueAt(AlarmNow()) under the hourglass cursor.
void ReloadAlarmQueue();
