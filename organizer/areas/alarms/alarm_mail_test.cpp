// Tests of the alarm e-mail: what may be sent, the mailer's worker thread against fake
// servers on 127.0.0.1, and the per-user password file.
#include "organizer/areas/alarms/alarm_mail.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/stat.h>

#include "organizer/areas/alarms/alarms_test_support.h"
#include "organizer/areas/alarms/email_password.h"
#include "platform/core/smtp_test_support.h"

namespace {

using namespace alarms_test;

// A mail to ann from the alarms' sender through a server on 127.0.0.1 at port.
TAlarmMail MailTo(int port, const std::string& subject) {
  TAlarmMail mail;
  // No user, so no login. A test that wants one fills in UserID and Password itself.
  mail.Smtp = {"127.0.0.1", port, "", "", "Kestrum", "alarms@example.test"};
  mail.Subject = subject;
  mail.Address = "ann@example.test";
  return mail;
}

// A password file in the test's folder for the length of a scope.
class TPasswordFileScope {
 public:
  // The path is set by a free function and outlives this object, so the destructor has to set it
  // again.
  explicit TPasswordFileScope(const std::string& path) { SetEmailPasswordFile(path); }
  ~TPasswordFileScope() { SetEmailPasswordFile(""); }
};

TEST(AlarmMailTest, OnlyOneAddressAndTextsWithoutLineBreaksGoOut) {
  struct Case {
    const char* subject;
    const char* address;
    bool sendable;
  } cases[] = {
      {"Dentist", "ann@example.test", true},
      {"", "ann@example.test", true},
      {"Dentist\r\nBcc: eve@example.test", "ann@example.test", false},
      {"Dentist\n", "ann@example.test", false},
      {"Dentist", "ann@example.test\r\nRCPT TO:<eve@example.test>", false},
      {"Dentist", "ann@example.test, eve@example.test", false},
      {"Dentist", "ann@example.test;eve@example.test", false},
      {"Dentist", "ann", false},
      {"Dentist", "", false},
  };
  for (const Case& c : cases) {
    TAlarmMail mail;
    mail.Subject = c.subject;
    mail.Address = c.address;
    EXPECT_EQ(AlarmMailSendable(mail), c.sendable) << c.subject << " / " << c.address;
  }
}

TEST(AlarmMailTest, AMailReachesTheServerAndTheResultComesBackOnTheCallersThread) {
  TFakeSmtpServer server;
  TAlarmMailer mailer;
  TAlarmMail mail = MailTo(server.Port(), "Dentist at 10:30");
  mail.Smtp.UserID = "ann";
  mail.Smtp.Password = "pw";
  std::optional<bool> sent;
  std::thread::id result_thread;
  // done writes to locals of the test through references, so the test has to wait for the call
  // before it ends.
  mailer.Send(mail, [&](bool ok) {
    sent = ok;
    result_thread = std::this_thread::get_id();
  });
  // The result comes as an event of this thread, so it arrives only while events are processed.
  // Blocking here instead would keep it from ever being delivered.
  ASSERT_TRUE(ProcessUntil([&] { return sent.has_value(); }));
  EXPECT_TRUE(*sent);
  EXPECT_EQ(result_thread, std::this_thread::get_id());
  ASSERT_EQ(server.Messages().size(), 1u);
  // The line break is part of the search, so nothing may follow the subject on its line.
  EXPECT_NE(server.Messages()[0].find("Subject: Dentist at 10:30\r\n"), std::string::npos);
  EXPECT_NE(server.Messages()[0].find("To: <ann@example.test>"), std::string::npos)
      << server.Messages()[0];

  // A mail with a line break in its subject is refused without a word to the server.
  mail.Subject = "Hello\r\nBcc: eve@example.test";
  // Emptied, or the wait below would end at once on the first result.
  sent.reset();
  mailer.Send(mail, [&](bool ok) { sent = ok; });
  ASSERT_TRUE(ProcessUntil([&] { return sent.has_value(); }));
  EXPECT_FALSE(*sent);
  // Still the one session of the first mail: the refused one didn't even open a connection.
  EXPECT_EQ(server.Sessions(), 1);
}

TEST(AlarmMailTest, TheConnectionTestSaysWhetherTheServerAnswered) {
  TAlarmMailer mailer;
  std::vector<bool> results;
  {
    TFakeSmtpServer server;
    mailer.TestConnection({"127.0.0.1", server.Port(), "ann", "pw", "", ""},
                          [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(ProcessUntil([&] { return results.size() == 1; }));
  }
  // There is no host to connect to, so the test reports false, and it does so through done like a
  // success.
  mailer.TestConnection({"", 25, "", "", "", ""}, [&](bool ok) { results.push_back(ok); });
  ASSERT_TRUE(ProcessUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

// A server that accepts a connection and says nothing until released.
class TStallingServer {
 public:
  TStallingServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system pick a free one. getsockname
    // reads it back for Port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is listening and the port is known.
    thread_ = std::thread([this] {
      pollfd p{listen_, POLLIN, 0};
      // Waits for a client in steps of 50 ms, at most 100 of them or about 5 seconds, so that a
      // release is noticed soon.
      for (int i = 0; i < 100 && !released_ && ::poll(&p, 1, 50) <= 0; ++i) {
      }
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK);
      if (fd >= 0) accepted_ = true;
      // Holds the silent connection for up to 200 steps of 25 ms, 5 seconds, or until released.
      // Closing it then ends the client's wait for the greeting.
      for (int i = 0; i < 200 && !released_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      if (fd >= 0) ::close(fd);
    });
  }
  ~TStallingServer() {
    // Release, join, close: the thread ends early only when released, and it uses the listening
    // socket until it has ended.
    released_ = true;
    thread_.join();
    ::close(listen_);
  }
  int Port() const { return port_; }
  bool Accepted() const { return accepted_; }
  void Release() { released_ = true; }

 private:
  int listen_ = -1;
  int port_ = 0;
  // Written on one thread and read on the other, hence atomic.
  std::atomic<bool> accepted_{false}, released_{false};
  std::thread thread_;
};

TEST(AlarmMailTest, TheGuiThreadKeepsTickingWhileTheServerStalls) {
  TStallingServer server;
  TAlarmMailer mailer;
  // Longer than the 5 seconds the server holds a connection, so the exchange ends by the closed
  // connection and not by the timeout. It is set before the first mail, as the worker reads it for
  // each job.
  mailer.Timeout = 10;
  const TAlarmMail mail = MailTo(server.Port(), "Stalled");
  std::optional<bool> sent;
  mailer.Send(mail, [&](bool ok) { sent = ok; });
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  // Ten ticks of a GUI-thread timer while the exchange hangs on the server's silence.
  ASSERT_TRUE(ProcessUntil([&] { return server.Accepted() && ticks >= 10; }));
  // The ticks were counted while the exchange was still open, which is what shows that this thread
  // didn't wait for it.
  EXPECT_FALSE(sent.has_value());
  server.Release();
  ASSERT_TRUE(ProcessUntil([&] { return sent.has_value(); }));
  // The server closed without a greeting, so the mail counts as not sent.
  EXPECT_FALSE(*sent);
}

TEST(AlarmMailTest, FinishDropsWorkThatCannotStartInTime) {
  TStallingServer server;
  TAlarmMailer mailer;
  const TAlarmMail mail = MailTo(server.Port(), "One");
  int results = 0;
  mailer.Send(mail, [&](bool) { ++results; });
  // Stays in the queue, because the one worker is held by the first mail.
  mailer.Send(mail, [&](bool) { ++results; });
  // Makes sure that Finish meets a running job. Otherwise the first mail could be the one that is
  // dropped.
  ASSERT_TRUE(ProcessUntil([&] { return server.Accepted(); }));
  // The first exchange hangs past the shutdown's limit: the second one never starts.
  mailer.Finish(std::chrono::milliseconds(200));
  // Finish has given up waiting but can't break off the running exchange. The closed connection
  // ends it.
  server.Release();
  EXPECT_TRUE(mailer.WaitUntilIdle(std::chrono::seconds(30)));
  mailer.Send(mail, [&](bool) { ++results; });  // after Finish: nothing queued
  ProcessUntil([&] { return results >= 1; });
  // One more round of events, so that a result too many would be counted as well.
  QCoreApplication::processEvents();
  // Only the first mail reports. The second was dropped from the queue and the third never entered
  // it, and neither calls done.
  EXPECT_EQ(results, 1);
}

// Gives the password tests a file inside the folder of the test database and a database path and
// name, which are part of what a password is kept under. The folder belongs to the base class and
// so exists before files_ is built from it.
class EmailPasswordTest : public AlarmsDatabaseTest {
 protected:
  EmailPasswordTest() : files_(db.folder.File("config/kestrum/smtp-passwords")) {
    Globals.DatabasePath = db.folder.Path() + "/";
    Globals.DatabaseName = "Kestrum.qvo";
  }
  TPasswordFileScope files_;
};

TEST_F(EmailPasswordTest, ThePasswordIsKeptPerDatabaseAndUserForTheOwnerAlone) {
  EXPECT_EQ(LoadEmailPassword(), "");
  // Tab, equals sign, percent sign and line break could clash with the layout of a text file, so
  // they have to come back unchanged.
  ASSERT_TRUE(SaveEmailPassword("s3cret\t=%\n"));
  EXPECT_EQ(LoadEmailPassword(), "s3cret\t=%\n");
  struct stat file {}, folder {};
  ASSERT_EQ(::stat(EmailPasswordFile().c_str(), &file), 0);
  ASSERT_EQ(::stat(db.folder.File("config/kestrum").c_str(), &folder), 0);
  // Only the permission bits are compared: the file can be read and written by its owner alone,
  // and the folder entered by its owner alone.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  // Another user of the same database finds no password, and below, the same user finds none in
  // another database.
  Globals.ResourceID = 8;
  EXPECT_EQ(LoadEmailPassword(), "");
  ASSERT_TRUE(SaveEmailPassword("other"));
  Globals.DatabaseName = "Other.qvo";
  EXPECT_EQ(LoadEmailPassword(), "");
  Globals.DatabaseName = "Kestrum.qvo";
  EXPECT_EQ(LoadEmailPassword(), "other");
  Globals.ResourceID = kUser;
  EXPECT_EQ(LoadEmailPassword(), "s3cret\t=%\n");
  // Storing an empty password clears the entry of this user and leaves that of user 8 alone.
  ASSERT_TRUE(SaveEmailPassword(""));
  EXPECT_EQ(LoadEmailPassword(), "");
  Globals.ResourceID = 8;
  EXPECT_EQ(LoadEmailPassword(), "other");
}

TEST_F(EmailPasswordTest, SmtpSettingsTakeThePasswordFromTheFileAndTheDatabaseOnlyWithoutOne) {
  TSmtpSettings settings;
  // The user has no AlarmsMRU row yet, so there is nothing to take over.
  EXPECT_FALSE(ApplySmtpSettings(settings));
  shell_test::AddRow(Module().tblAlarmsMRU,
                     {{"ResourceID", Variant(kUser)}, {"EmailHost", Variant("mail.example.test")},
                      {"EmailPort", Variant(587)}, {"EmailUsername", Variant("ann")},
                      {"EmailPassword", Variant("from-an-older-version")},
                      {"EmailFromName", Variant("Ann")}, {"EmailFromAddress", Variant("ann@example.test")}});
  ASSERT_TRUE(ApplySmtpSettings(settings));
  EXPECT_EQ(settings.Host, "mail.example.test");
  EXPECT_EQ(settings.Port, 587);
  EXPECT_EQ(settings.UserID, "ann");
  EXPECT_EQ(settings.Password, "from-an-older-version");
  EXPECT_EQ(settings.FromName, "Ann");
  EXPECT_EQ(settings.FromAddress, "ann@example.test");
  // From now on the file holds a password, and it wins over the one still standing in the row.
  SaveEmailPassword("from-the-file");
  ASSERT_TRUE(ApplySmtpSettings(settings));
  EXPECT_EQ(settings.Password, "from-the-file");
}

}  // namespace
