// Installing the alarms area.
#include "organizer/areas/alarms/alarms_area.h"

#include "organizer/areas/alarms/alarm_list.h"
#include "organizer/areas/alarms/alarm_mail.h"
#include "organizer/areas/alarms/alarm_message.h"
#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/fire_alarm.h"
#include "organizer/areas/alarms/quick_reminder.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"

// Connects the shell to the alarm code by storing functions and small lambdas in the shell's
// global tables, where each command builds its dialog on the stack, runs it modally and destroys
// it on return.
void InstallAlarmsArea() {
  AreaLinks.FireAlarm = FireAlarm;
  AreaLinks.RebuildAlarmQueue = ReloadAlarmQueueAt;
  CommandTargets.ReloadAlarmQueue = ReloadAlarmQueue;
  CommandTargets.RunQuickReminder = [] {
    TfrmQuickReminder reminder(Globals.MainWindowHandle);
    return reminder.exec() == QDialog::Accepted;
  };
  CommandTargets.ShowAlarms = [] {
    TfrmAlarms alarms(Globals.MainWindowHandle);
    // The list is filled first because exec does not return until the window is closed.
    alarms.LoadAlarmList();
    alarms.exec();
  };
  AlarmActions().ShowMessage = ShowAlarmMessage;
}

void FinishAlarmsArea() { AlarmMailer().Finish(); }
