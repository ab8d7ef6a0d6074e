// Firing an alarm queue entry.
#include "organizer/areas/alarms/fire_alarm.h"

#include <QUrl>

#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/gui/shell_open.h"

namespace {

// Turns a queue entry's id into visible effects. FireAlarm looks the id up in the table its flags
// select: snoozes and quick reminders go to FireReminder, and other ids have their settings copied
// by ReadAlarm and their actions run one by one. Most effects go through the shared TAlarmActions,
// whose defaults are built here on first use, while the internal message is written straight to
// the database. Globals.ShuttingDown is checked on entry and again between actions.
TAlarmActions DefaultActions() {
  TAlarmActions actions;
  actions.ShowBalloon = [](const std::string& title, const std::string& text, int timeout) {
    // The link is looked up when a balloon is due, not when the actions are built, so it may be
    // set or cleared at any time in between.
    if (AlarmWindowLinks.ShowBalloon) AlarmWindowLinks.ShowBalloon(title, text, timeout);
  };
  actions.PlaySound = [](const std::string& file) { PlaySoundFile(file); };
  actions.OpenDocument = DesktopOpener();
  actions.SendMail = [](const TAlarmMail& mail) { AlarmMailer().Send(mail); };
  return actions;
}

// A snoozed firing or a quick reminder: its message window when the row is still there.
void FireReminder(TDataSet& table, int id, bool is_snooze) {
  std::string message;
  int alarm_id = id;
  {
    // The inner block finishes with the table before the message window is shown.
    TTableUse rows(table);
    if (!rows.Find("ID", Variant(id))) return;
    message = rows->FieldByName("Message").AsString();
    if (is_snooze) alarm_id = rows->FieldByName("AlarmID").AsInteger();
  }
  // Snooze row 12 of alarm 5 calls ShowMessage(12, 5, text); quick reminder 3 calls
  // ShowMessage(-1, 3, text), its own id standing in the alarm's place.
  if (AlarmActions().ShowMessage) AlarmActions().ShowMessage(is_snooze ? id : -1, alarm_id, message);
}

void AddInternalMessage(const std::string& title, const std::string& notes) {
  TTableUse messages(DataModule().tblAlarms_Messages);
  // One reading of the clock, so the activation and creation times are identical.
  const TDateTime now = AlarmNow();
  messages->Append();
  messages->FieldByName("ResourceIDFrom").SetAsInteger(Globals.ResourceID);
  messages->FieldByName("ResourceIDTo").SetAsInteger(Globals.ResourceID);
  messages->FieldByName("Title").SetAsString(title);
  messages->FieldByName("Notes").SetAsString(notes);
  messages->FieldByName("ActivationDateTime").SetAsDateTime(now);
  messages->FieldByName("Priority").SetAsInteger(2);
  messages->FieldByName("IsNew").SetAsBoolean(true);
  messages->FieldByName("DateTimeCreated").SetAsDateTime(now);
  messages->FieldByName("IsRead").SetAsBoolean(false);
  messages->Post();
}

// The alarm's settings, read before any action runs (an action may let other work touch
// the table).
struct TAlarmSettings {
  // ReadAlarm fills this struct by position: seven flags, then nine strings. A field added or
  // moved here must be moved there too, since a swap of two strings would still compile.
  bool Message, MessageBox, Balloon, Kestrum, Sound, Program, Email;
  std::string MessageText, KestrumTitle, KestrumText, SoundFile, Application, Workdir,
      Parameters, EmailName, EmailAddress;
};

bool ReadAlarm(int id, TAlarmSettings& a) {
  TTableUse alarms(DataModule().tblAlarms_Alarms);
  // A missing row leaves the caller's struct untouched, so its fields must not be read after
  // false.
  if (!alarms.Find("ID", Variant(id))) return false;
  auto flag = [&](const char* name) { return alarms->FieldByName(name).AsBoolean(); };
  auto text = [&](const char* name) { return alarms->FieldByName(name).AsString(); };
  a = {flag("TypeMessageEnabled"),  flag("TypeMessageBox"),      flag("TypeMessageBalloon"),
       flag("TypeKestrumEnabled"),  flag("TypeSoundEnabled"),    flag("TypeProgramEnabled"),
       flag("TypeEmailEnabled"),    text("TypeMessageMessage"),  text("TypeKestrumTitle"),
       text("TypeKestrumMessage"),  text("TypeSoundFilename"),   text("TypeProgramApplication"),
       text("TypeProgramWorkdir"),  text("TypeProgramParameters"), text("TypeEmailName"),
       text("TypeEmailAddress")};
  return true;
}

}  // namespace

TAlarmActions& AlarmActions() {
  // Built on the first call and shared from then on. The returned reference lets the area's
  // installation fill ShowMessage, which the defaults leave empty.
  static TAlarmActions actions = DefaultActions();
  return actions;
}

void FireAlarm(int id, bool is_quick_reminder, bool is_snooze) {
  if (Globals.ShuttingDown) return;
  // The snooze flag is tested first, so it wins if both flags are set.
  if (is_snooze) return FireReminder(DataModule().tblAlarms_AlarmSnooze, id, true);
  if (is_quick_reminder) return FireReminder(DataModule().tblAlarms_QuickReminder, id, false);

  TAlarmSettings a;
  // The alarm may have been deleted after it was queued; nothing happens then.
  if (!ReadAlarm(id, a)) return;
  const TAlarmActions& act = AlarmActions();
  // Evaluated afresh after each action, because an action may process events during which the
  // shutdown begins.
  auto stopped = [] { return Globals.ShuttingDown; };
  // Message is the master switch for the window and the balloon: each needs it as well as its own
  // flag, and both can appear for one firing.
  if (a.Message && a.MessageBox && act.ShowMessage) act.ShowMessage(-1, id, a.MessageText);
  if (stopped()) return;
  if (a.Message && a.Balloon && act.ShowBalloon) act.ShowBalloon("Kestrum Alarm", a.MessageText, 60000);
  if (stopped()) return;
  if (a.Kestrum) AddInternalMessage(a.KestrumTitle, a.KestrumText);
  if (stopped()) return;
  if (a.Sound && act.PlaySound) act.PlaySound(a.SoundFile);
  if (stopped()) return;
  // The result is not used, so a program that fails to start does not hold back the e-mail.
  if (a.Program) StartAlarmProgram(a.Application, a.Parameters, a.Workdir, act.OpenDocument);
  if (stopped()) return;
  // With incomplete settings the e-mail is skipped silently. The server settings are read at each
  // firing, so a change in the dialog applies from the next mail on.
  if (a.Email && EmailSettingsComplete() && act.SendMail) {
    TAlarmMail mail;
    ApplySmtpSettings(mail.Smtp);
    // The alarm's EmailName column supplies the subject line.
    mail.Subject = a.EmailName;
    mail.Address = a.EmailAddress;
    act.SendMail(mail);
  }
}

bool StartAlarmProgram(const std::string& application, const std::string& parameters,
                       const std::string& working_folder,
                       const std::function<bool(const QUrl&)>& open_document) {
  return ShellOpen(application, parameters, working_folder, open_document);
}

void DeleteSnoozedAlarm(int snooze_id) {
  TTableUse snoozes(DataModule().tblAlarmSnooze);
  // An id with no row is ignored, so deleting the same snooze twice does nothing the second time.
  if (snoozes.Find("ID", Variant(snooze_id))) snoozes->Delete();
}
