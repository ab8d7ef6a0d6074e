// The alarms area's part in the running organizer: InstallAlarmsArea fills the links through
// which the shell reaches it (the firing and the rebuild of the alarm queue for the main
// window's timer; the Quick Reminder, Alarms and alarm-queue reload commands; the message
// window of a firing), FinishAlarmsArea ends its e-mail work at the shutdown.
#pragma once

// Fills AreaLinks.FireAlarm and RebuildAlarmQueue, CommandTargets.RunQuickReminder,
// ReloadAlarmQueue and ShowAlarms, and the message window of AlarmActions. Call it before
// the main window is created.
void InstallAlarmsArea();

// Waits for e-mail still being sent, at most 20 seconds; later alarms send none. Part of the
// shutdown.
void FinishAlarmsArea();
