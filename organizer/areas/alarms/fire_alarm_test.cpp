// Tests of FireAlarm: each action of an alarm, snoozed firings and quick reminders, a real
// helper program and an e-mail to a fake server on 127.0.0.1.
#include "organizer/areas/alarms/fire_alarm.h"

#include <QCoreApplication>
#include <QUrl>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "organizer/areas/alarms/alarms_test_support.h"
#include "organizer/areas/alarms/email_password.h"
#include "platform/core/smtp_test_support.h"

namespace {

using namespace alarms_test;

// Records what the actions were asked to do, for the length of a test.
class FireAlarmTest : public AlarmsDatabaseTest {
 protected:
  // AlarmActions() hands out one shared table by reference, so its old contents are copied into
  // saved_ before any entry is replaced. Each replacement writes a line to log in a fixed text
  // form, which lets a test compare both what ran and in which order.
  FireAlarmTest() : saved_(AlarmActions()) {
    TAlarmActions& a = AlarmActions();
    // The first number is the ID of the snooze row, or -1 for a firing that is not a snoozed one.
    // The second is the ID of the alarm or quick reminder.
    a.ShowMessage = [this](int snooze, int alarm, const std::string& text) {
      log.push_back("window " + std::to_string(snooze) + " " + std::to_string(alarm) + " " + text);
    };
    a.ShowBalloon = [this](const std::string& title, const std::string& text, int timeout) {
      log.push_back("balloon " + title + ": " + text + " " + std::to_string(timeout));
    };
    a.PlaySound = [this](const std::string& file) { log.push_back("sound " + file); };
    // Returns true as if the desktop had opened the address; the table of cases further down
    // relies on that for its expected results.
    a.OpenDocument = [this](const QUrl& url) {
      log.push_back("open " + url.toString().toStdString());
      return true;
    };
    // The log gets only subject and address. The whole mail is kept in mails for the tests that
    // check its server settings.
    a.SendMail = [this](const TAlarmMail& mail) {
      log.push_back("mail " + mail.Subject + " to " + mail.Address);
      mails.push_back(mail);
    };
    // Password entries written by a test land in the test's own folder rather than in the user's
    // real file.
    SetEmailPasswordFile(db.folder.File("config/smtp-passwords"));
  }
  // The replaced actions hold this, so they must leave the shared table before the fixture is
  // gone; a later call would otherwise write into a destroyed log.
  ~FireAlarmTest() override {
    AlarmActions() = saved_;
    SetEmailPasswordFile("");
  }

  // Adds the user's mail settings row. The port is left to the caller: an arbitrary one when the
  // mail is merely recorded, the fake server's when it is really sent.
  void AddEmailSettings(int port) {
    shell_test::AddRow(Module().tblAlarmsMRU,
                       {{"ResourceID", Variant(kUser)}, {"EmailHost", Variant("127.0.0.1")},
                        {"EmailPort", Variant(port)}, {"EmailUsername", Variant("ann")},
                        {"EmailPassword", Variant("")}, {"EmailFromName", Variant("Kestrum")},
                        {"EmailFromAddress", Variant("alarms@example.test")}});
  }

  std::vector<std::string> log;
  std::vector<TAlarmMail> mails;

 private:
  TAlarmActions saved_;
};

// Switches on all the actions at once and compares the complete log, so a missing, extra or
// misplaced action fails the test. The internal message leaves no log line; it is checked through
// its table row instead.
TEST_F(FireAlarmTest, EveryActionRunsInItsOrder) {
  AddEmailSettings(2525);
  TAlarmSpec a;
  a.Message = a.MessageBox = a.Balloon = true;
  a.MessageText = "Dentist at 10:30";
  a.Kestrum = true;
  a.KestrumTitle = "Dentist";
  a.KestrumText = "Bring the card";
  a.Sound = true;
  a.SoundFile = "/sounds/bell.wav";
  a.Program = true;
  a.Application = "https://example.test/agenda";
  a.Email = true;
  a.EmailName = "Dentist";
  a.EmailAddress = "ann@example.test";
  const int id = AddAlarm(a);
  FireAlarm(id, false, false);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "window -1 " + std::to_string(id) + " Dentist at 10:30",
                     "balloon Kestrum Alarm: Dentist at 10:30 60000",
                     "sound /sounds/bell.wav",
                     "open https://example.test/agenda",
                     "mail Dentist to ann@example.test"}));
  ASSERT_EQ(mails.size(), 1u);
  // Port and sender come from the settings row, not from the alarm, which shows that the mail
  // carries its server settings with it.
  EXPECT_EQ(mails[0].Smtp.Port, 2525);
  EXPECT_EQ(mails[0].Smtp.FromAddress, "alarms@example.test");

  // The internal message: one Messages row to the user himself.
  const auto rows = Rows(Module().tblMessages, {"ResourceIDFrom", "ResourceIDTo", "Title", "Notes",
                                                "Priority", "IsNew", "IsRead", "ActivationDateTime",
                                                "DateTimeCreated"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "7");
  EXPECT_EQ(rows[0][1], "7");
  EXPECT_EQ(rows[0][2], "Dentist");
  EXPECT_EQ(rows[0][3], "Bring the card");
  EXPECT_EQ(rows[0][4], "2");
  EXPECT_EQ(rows[0][5], "True");
  EXPECT_EQ(rows[0][6], "False");
  // The two times are read through the fields of the opened table, to compare them with now as
  // date values instead of as formatted text.
  Module().tblMessages.Open();
  EXPECT_EQ(Module().tblMessages.FieldByName("ActivationDateTime").AsDateTime(), now);
  EXPECT_EQ(Module().tblMessages.FieldByName("DateTimeCreated").AsDateTime(), now);
  Module().tblMessages.Close();
}

TEST_F(FireAlarmTest, OnlyTheEnabledActionsRunAndAMissingRowDoesNothing) {
  TAlarmSpec a;
  a.Message = true;  // neither box nor balloon ticked
  a.MessageText = "Unseen";
  // The sound file is named but the action is off: the flag decides, not the presence of a file.
  a.Sound = false;
  a.SoundFile = "/sounds/bell.wav";
  a.Email = true;  // e-mail settings incomplete: nothing is sent
  a.EmailName = "x";
  a.EmailAddress = "ann@example.test";
  const int id = AddAlarm(a);
  FireAlarm(id, false, false);
  // Three firings without a row, one for each kind: an alarm, a quick reminder (second argument
  // true) and a snoozed alarm (third argument true).
  FireAlarm(id + 100, false, false);
  FireAlarm(55, true, false);
  FireAlarm(56, false, true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Count(Module().tblMessages), 0);
}

// The two kinds fill the window's numbers differently. A snoozed firing passes its own row's ID
// and then the ID of the alarm it came from, here 31; a quick reminder passes -1 and its own ID.
TEST_F(FireAlarmTest, SnoozesAndQuickRemindersShowTheirMessageWindow) {
  const int snooze = AddSnooze(now, "Snoozed text", 31);
  const int reminder = AddQuickReminder(now, "Call Ann");
  FireAlarm(snooze, false, true);
  FireAlarm(reminder, true, false);
  EXPECT_EQ(log, (std::vector<std::string>{"window " + std::to_string(snooze) + " 31 Snoozed text",
                                           "window -1 " + std::to_string(reminder) + " Call Ann"}));
}

TEST_F(FireAlarmTest, NothingStartsOnceTheShutdownHasBegun) {
  TAlarmSpec a;
  a.Message = a.MessageBox = a.Sound = true;
  const int id = AddAlarm(a);
  const int reminder = AddQuickReminder(now, "Late");
  // With the flag set beforehand, neither an alarm nor a quick reminder may get as far as its
  // first action.
  Globals.ShuttingDown = true;
  FireAlarm(id, false, false);
  FireAlarm(reminder, true, false);
  EXPECT_TRUE(log.empty());
  // A shutdown that begins while the first action runs stops the rest.
  Globals.ShuttingDown = false;
  // Replaces the fixture's recorder with one that raises the flag from inside the first action.
  // The sound is enabled too, so the flag has to be looked at again between actions for the log to
  // end after the window.
  AlarmActions().ShowMessage = [this](int, int, const std::string&) {
    log.push_back("window");
    Globals.ShuttingDown = true;
  };
  FireAlarm(id, false, false);
  EXPECT_EQ(log, std::vector<std::string>{"window"});
}

// Waits (at most about five seconds) for a file to hold a complete line count.
std::vector<std::string> ReadWhenComplete(const std::string& path, size_t lines) {
  std::vector<std::string> read;
  // 250 tries with a pause of 20 ms make the five seconds.
  for (int i = 0; i < 250; ++i) {
    // Each try reads the file from its start, since the one before may have caught it half
    // written.
    read.clear();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) read.push_back(line);
    // The closing "end" comes on top of the counted lines, hence lines + 1. When time runs out the
    // function returns what it has read, and the caller's comparison then shows it.
    if (read.size() >= lines + 1 && read.back() == "end") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return read;
}

TEST_F(FireAlarmTest, AProgramReceivesItsParametersLiterallyInItsWorkingFolder) {
  // The helper writes each argument on a line of its own, and the folder it runs in.
  const std::string helper = db.folder.File("helper");
  {
    // The stream lives in a block of its own so that the script is flushed and closed before it is
    // started; Linux refuses to execute a file that is still open for writing.
    std::ofstream out(helper);
    // args.txt is a relative name, so it appears in the folder the helper was started in. "end" is
    // written last and tells the reader that nothing more will follow.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"
           "pwd >> args.txt\necho end >> args.txt\n";
  }
  ::chmod(helper.c_str(), 0700);
  const std::string work = db.folder.File("work");
  ::mkdir(work.c_str(), 0700);
  TAlarmSpec a;
  a.Program = true;
  a.Application = helper;
  // The quotes join a and b into one argument. The other four would each mean something to a
  // shell, which would end the command at the semicolon, run the substitutions and expand the
  // star; they must arrive unchanged.
  a.Parameters = "\"a b\" ; $(x) `id` *";
  a.Workdir = work;
  FireAlarm(AddAlarm(a), false, false);
  // Six lines are awaited: five arguments and the folder. The helper is a process of its own, so
  // its output has to be polled for.
  EXPECT_EQ(ReadWhenComplete(work + "/args.txt", 6),
            (std::vector<std::string>{"a b", ";", "$(x)", "`id`", "*", work, "end"}));
  // A program is started directly and does not pass through the OpenDocument action.
  EXPECT_TRUE(log.empty());
}

TEST_F(FireAlarmTest, DocumentsFoldersAndAddressesOpenWithTheDesktop) {
  const std::string document = db.folder.File("agenda.txt");
  // The temporary stream closes at the end of this statement, so the document exists before the
  // cases run.
  std::ofstream(document) << "agenda";
  struct Case {
    std::string application;
    std::string opened;
  } cases[] = {
      {document, "open file://" + document},
      {" " + db.folder.Path() + " ", "open file://" + db.folder.Path()},
      {"mailto:ann@example.test", "open mailto:ann@example.test"},
      {"  ", ""},
      {db.folder.File("no-such-program"), ""},  // started as a program, which fails
  };
  for (const Case& c : cases) {
    // Each case is judged by its own log alone.
    log.clear();
    // The result must be true exactly when something was opened. The folder is given with blanks
    // around it and still opens, while a name of blanks alone opens nothing. The parameter "x"
    // does not show up in any opened address.
    EXPECT_EQ(StartAlarmProgram(c.application, "x", "", AlarmActions().OpenDocument), !c.opened.empty())
        << c.application;
    EXPECT_EQ(log, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
  }
}

TEST_F(FireAlarmTest, AnEmailReachesTheServerWithThePasswordFromTheUsersFile) {
  TFakeSmtpServer server;
  AddEmailSettings(server.Port());
  Globals.DatabasePath = db.folder.Path() + "/";
  Globals.DatabaseName = "Kestrum.qvo";
  ASSERT_TRUE(SaveEmailPassword("pw-in-file"));
  // The mailer stands outside the action because the outcome arrives later through the callback;
  // it has to outlive the call of Send.
  TAlarmMailer mailer;
  // Empty until the callback has run, which keeps "no answer yet" apart from "failed".
  std::optional<bool> sent;
  AlarmActions().SendMail = [&](const TAlarmMail& mail) {
    mailer.Send(mail, [&](bool ok) { sent = ok; });
  };
  TAlarmSpec a;
  a.Email = true;
  a.EmailName = "Dentist at 10:30";
  a.EmailAddress = "ann@example.test";
  FireAlarm(AddAlarm(a), false, false);
  // Handles events until the callback has reported. This is an ASSERT because the next line
  // dereferences sent, which needs a value.
  ASSERT_TRUE(ProcessUntil([&] { return sent.has_value(); }));
  EXPECT_TRUE(*sent);
  ASSERT_EQ(server.Messages().size(), 1u);
  const std::string message = server.Messages()[0];
  EXPECT_NE(message.find("Subject: Dentist at 10:30\r\n"), std::string::npos) << message;
  EXPECT_NE(message.find("From: Kestrum <alarms@example.test>"), std::string::npos) << message;
  // The login's credentials follow the AUTH command on a line of their own.
  const std::string raw = server.Raw();
  const size_t auth = raw.find("AUTH PLAIN\r\n");
  ASSERT_NE(auth, std::string::npos) << raw;
  // "AUTH PLAIN" is 10 characters and the line end 2, so the encoded text starts 12 after the
  // match and runs up to the next line end.
  const size_t start = auth + 12;
  const std::string encoded = raw.substr(start, raw.find("\r\n", start) - start);
  // The length is given because the text begins with a zero byte, where a plain C string would
  // stop: 1 + 3 ("ann") + 1 + 10 ("pw-in-file") = 15.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(encoded)),
            QByteArray("\0ann\0pw-in-file", 15));
}

// The second call names an ID that has no row; it must pass quietly and leave the other snooze in
// place.
TEST_F(FireAlarmTest, DeleteSnoozedAlarmRemovesThatRowOnly) {
  const int first = AddSnooze(now, "one");
  const int second = AddSnooze(now, "two");
  DeleteSnoozedAlarm(first);
  DeleteSnoozedAlarm(999);
  EXPECT_EQ(Rows(Module().tblAlarmSnooze, {"ID"}), (std::vector<std::vector<std::string>>{{std::to_string(second)}}));
}

}  // namespace
