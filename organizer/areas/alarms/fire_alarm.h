// FireAlarm: performs one due entry of the alarm queue. A snoozed firing or a quick reminder
// shows its message window; an alarm runs its actions in order: message window, balloon,
// internal message (a Messages row to the user), sound, program or document, e-mail. A row
// that has gone since it was queued does nothing, and nothing starts once the shutdown has
// begun. Where the actions go is TAlarmActions, which tests replace.
#pragma once

#include <functional>
#include <string>

#include "organizer/areas/alarms/alarm_mail.h"

class QUrl;

struct TAlarmActions {
  // Shows a message window (modeless): the snooze row it fires again (-1 for a first firing),
  // the alarm or quick reminder that fired, and the text. Empty: no window.
  std::function<void(int SnoozeID, int AlarmID, const std::string& Message)> ShowMessage;
  // A balloon over the notification-area icon; by default the main window's.
  std::function<void(const std::string& Title, const std::string& Text, int TimeoutMs)> ShowBalloon;
  // Plays a wave file without waiting; by default PlaySoundFile.
  std::function<void(const std::string& FileName)> PlaySound;
  // Opens a document, folder or web address with the desktop; by default QDesktopServices.
  std::function<bool(const QUrl& Url)> OpenDocument;
  // Sends an e-mail without waiting; by default through AlarmMailer().
  std::function<void(const TAlarmMail& Mail)> SendMail;
};

// The actions FireAlarm uses.
TAlarmActions& AlarmActions();

// Performs the queue entry: the AlarmSnooze row id when is_snooze, the QuickReminder row id
// when is_quick_reminder, else the Alarms row id.
void FireAlarm(int id, bool is_quick_reminder, bool is_snooze);

// The program action: ShellOpen (platform/gui/shell_open.h) of the application with its
// parameters in the working folder; documents, folders and addresses go to open_document,
// programs start detached, never through a shell. True when it started or opened.
bool StartAlarmProgram(const std::string& application, const std::string& parameters,
                       const std::string& working_folder,
                       const std::function<bool(const QUrl&)>& open_document);

// Deletes the AlarmSnooze row snooze_id when there is one.
void DeleteSnoozedAlarm(int snooze_id);
