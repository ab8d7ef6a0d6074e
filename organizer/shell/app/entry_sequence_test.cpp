// The organizer's run from start to end on a real database, with a script in place of the
// user: the welcome window, the login, the main window, the close question and the shutdown.
#include "organizer/shell/app/entry_sequence.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>

#include "organizer/shell/app/ui_script.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/access_test_support.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/login.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/password_change.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/welcome.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using shell_test::kOtherPassword;
using shell_test::kOtherUser;

// Tests lay out Settings.ini and the database first, queue the script's steps, put a
// MessageCatcher in place of the message boxes and then call Run, which does not return until the
// program has ended. Whatever concerns a live window or the open database is therefore read inside
// a script step and kept in a local, which the test compares after Run. The run and the checks
// share the settings file, the database file and the globals dbMod, Globals and frmMain, so
// anything a test needs from the fixture's own connection is done before the run and closed again,
// or done after it.
constexpr const char kCloseQuestion[] = "Close Kestrum, are you sure?";

class EntrySequenceTest : public ::testing::Test {
 protected:
  // Puts default seams back before the members are destroyed, so a replacement made during one
  // test cannot reach the next.
  ~EntrySequenceTest() override { ShellSeams() = TShellSeams(); }

  // The run frees the objects it created, so the global is pointed back at the fixture's module
  // before anything else goes through it.
  int Run() {
    const int status = RunKestrum(organizer.folder.Path());
    dbMod = &organizer.module;
    return status;
  }
  // Makes a new object over the same file on each call, so a check after the run does not rest on
  // one made before it.
  TIniFile Settings() const { return TIniFile(organizer.folder.File("Settings.ini")); }

  // Types user and password into the login dialog and presses OK, with the password change
  // asked for when change is set.
  void LogInWith(const std::string& user, const std::string& password, bool change = false) {
    // The values are captured by copy because the step runs later, inside Run, when this method's
    // parameters no longer exist.
    script.OnModal<TfrmLogin>([user, password, change](TfrmLogin& login) {
      QTest::keyClicks(login.txtUserid, QString::fromStdString(user));
      QTest::keyClicks(login.txtPassword, QString::fromStdString(password));
      login.chkPassword->setChecked(change);
      login.btnOK->click();
    });
  }
  void SkipWelcome() {
    script.OnModal<TfrmWelcome>([](TfrmWelcome& welcome) { welcome.btnOK->click(); });
  }
  // Once the main window is on screen: runs check, then closes the window.
  void CloseMainWindowWhenShown(std::function<void()> check = nullptr) {
    // The condition can be tested before the main window exists, so the null check has to come
    // first.
    script.When([] { return frmMain != nullptr && frmMain->isVisible(); },
                [check] {
                  // The check runs ahead of the close, while the window and the database
                  // connection can still be examined.
                  if (check) check();
                  frmMain->close();
                });
  }
  // The user's connected flag, read as the default account.
  bool ConnectedFlag(int resource_id) {
    // Meant for after Run: it opens the database through the fixture's module, and closes it again
    // so that the file is free for whoever comes next.
    shell_test::LogOn(organizer, organizer.account.DefaultUser, organizer.account.DefaultPassword);
    const bool connected = IsUserConnected(resource_id);
    organizer.module.dbMain.Close();
    return connected;
  }

  // Declared before the script and so destroyed after it: steps that refer to the organizer never
  // outlive it.
  shell_test::TSecuredOrganizer organizer;
  app_test::TUiScript script;
};

TEST_F(EntrySequenceTest, MissingDatabaseIsReportedWithItsPathAndNothingElse) {
  Settings().WriteString("Settings", "DatabasePath", organizer.folder.File("Elsewhere"));
  MessageCatcher messages;
  EXPECT_EQ(1, Run());
  EXPECT_EQ(std::vector<std::string>{"Cannot find Kestrum database\n\n" +
                                     organizer.folder.File("Elsewhere/Kestrum.qvo")},
            messages.Shown());
  EXPECT_EQ(TMsgDlgType::mtError, messages.Types()[0]);
  // The run stopped before anything stored the welcome window's setting, which the full start
  // below does leave behind.
  EXPECT_FALSE(Settings().ValueExists("Settings", "ShowWelcomeScreen"));
  EXPECT_EQ(0, script.Done());
}

TEST_F(EntrySequenceTest, StartToShutdownWithAFreshDatabase) {
  // The path without its trailing separator finds the file all the same.
  Settings().WriteString("Settings", "DatabasePath", organizer.folder.File("Data"));
  // The click on the check box turns off the welcome window for later starts; the stored false is
  // checked at the end.
  script.OnModal<TfrmWelcome>([](TfrmWelcome& welcome) {
    gui_test::ClickIndicator(welcome.chkShow);
    welcome.btnOK->click();
  });
  LogInWith(organizer.account.DefaultUser, organizer.account.DefaultPassword);
  // The locals start with values that differ from the expected ones, so a step that never ran
  // makes the test fail.
  bool exclusive = false;
  int resource_id = 0;
  CloseMainWindowWhenShown([&] {
    exclusive = dbMod->dbMain.Exclusive();
    resource_id = Globals.ResourceID;
    const QImage shot = TShotFolder().Shoot(*frmMain, "started");
    EXPECT_TRUE(DrawnIn(shot, AreaOf(*frmMain, *frmMain->nbMain))) << "the area pages are painted";
  });
  MessageCatcher messages(mrYes);
  EXPECT_EQ(0, Run());
  // Three steps were queued and all ran: the welcome window, the login and the closing of the main
  // window.
  EXPECT_EQ(3, script.Done());
  EXPECT_TRUE(exclusive);
  EXPECT_EQ(1, resource_id);
  EXPECT_EQ(std::vector<std::string>{kCloseQuestion}, messages.Shown());
  EXPECT_EQ(TMsgDlgType::mtConfirmation, messages.Types()[0]);
  EXPECT_TRUE(Globals.ShuttingDown);
  EXPECT_FALSE(organizer.module.dbMain.Connected());

  const TIniFile settings = Settings();
  // The default of true makes a missing value fail; a stored false is needed to pass.
  EXPECT_FALSE(settings.ReadBool("Settings", "ShowWelcomeScreen", true));
  EXPECT_TRUE(settings.ValueExists("Settings", "MaskPassword"));
  // A user's sections begin with the ResourceID, so user 1 has "1 - Settings", apart from the
  // program-wide "Settings".
  EXPECT_TRUE(settings.ValueExists("1 - Settings", "Magnetic"));
  EXPECT_TRUE(settings.ValueExists("1 - Settings", "ContactsSortOrder"));
  EXPECT_FALSE(ConnectedFlag(1));
}

TEST_F(EntrySequenceTest, AnAutoloadedPlugInOpensWithTheProgramAndGoesWhenItEnds) {
  const std::string user = std::to_string(organizer.other_id);
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  Settings().WriteBool(user + " - General", "PromptOnExit", false);
  // The key is the library's file name within Plugins, and it stands in the section of the user
  // who will log in.
  Settings().WriteBool(user + " - AutoLoadPlugins", "Probe.so", true);
  const std::string library = organizer.folder.File("Plugins/Probe.so");
  std::filesystem::create_directories(organizer.folder.File("Plugins"));
  std::filesystem::copy_file(plugin_test::BuiltLibrary("Probe.so"), library);
  LogInWith(kOtherUser, kOtherPassword);
  std::string last_page;
  bool loaded = false;
  CloseMainWindowWhenShown([&] {
    TTabNoteBook& pages = *frmMain->nbMain;
    // The plug-in's page is expected behind the others: with seven pages, the index looked at is
    // 6.
    last_page = pages.GetPageTabData(pages.PageCount() - 1).TabHint;
    loaded = plugin_test::ModuleLoaded(library);
  });
  MessageCatcher messages;
  EXPECT_EQ(0, Run());
  EXPECT_EQ(last_page, "Probe.so");
  EXPECT_TRUE(loaded);
  // Closed at the shutdown, where it saved its settings, and unloaded when the program ended.
  const TIniFile own(organizer.folder.File("Data/Probe.ini"));
  // Exactly one show and one close are expected; the default of 0 makes a missing file or value
  // fail.
  EXPECT_EQ(own.ReadInteger(user + " - Settings", "Shows", 0), 1);
  EXPECT_EQ(own.ReadInteger(user + " - Settings", "Closes", 0), 1);
  EXPECT_FALSE(plugin_test::ModuleLoaded(library));
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(EntrySequenceTest, ThreeFailedLoginsEndTheProgram) {
  SkipWelcome();
  script.OnModal<TfrmLogin>([](TfrmLogin& login) {
    QTest::keyClicks(login.txtUserid, kOtherUser);
    // All three attempts happen in one step, since the dialog stays open after the first two
    // refusals.
    for (int attempt = 0; attempt < 3; ++attempt) {
      QTest::keyClicks(login.txtPassword, "wrong");
      login.btnOK->click();
    }
  });
  MessageCatcher messages;
  EXPECT_EQ(1, Run());
  // Four boxes in this order: one refusal for each attempt, then the notice that the login failed.
  std::vector<std::string> expected(3, "Invalid Userid or Password");
  expected.push_back("Kestrum login failed");
  EXPECT_EQ(expected, messages.Shown());
  EXPECT_EQ(TMsgDlgType::mtInformation, messages.Types().back());
  EXPECT_EQ(nullptr, frmMain);
}

TEST_F(EntrySequenceTest, TwoFailedLoginsThenTheRightPasswordStartTheProgram) {
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  script.OnModal<TfrmLogin>([](TfrmLogin& login) {
    QTest::keyClicks(login.txtUserid, kOtherUser);
    // Typing adds to what a field holds, so the third password can match only if the dialog
    // empties the field after each refusal.
    for (const char* password : {"wrong", "Wonder land 7", kOtherPassword}) {
      QTest::keyClicks(login.txtPassword, password);
      login.btnOK->click();
    }
  });
  bool shown = false;
  CloseMainWindowWhenShown([&] { shown = true; });
  MessageCatcher messages(mrYes);
  EXPECT_EQ(0, Run());
  EXPECT_TRUE(shown);
  // Two refusals and the close question, which is answered with Yes, make three.
  EXPECT_EQ(3u, messages.Shown().size());
}

TEST_F(EntrySequenceTest, SharedLoginIsMarkedConnectedUntilTheShutdown) {
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  Settings().WriteBool(std::to_string(organizer.other_id) + " - General", "PromptOnExit", false);
  LogInWith(kOtherUser, kOtherPassword, true);
  bool change_offered = false;
  script.OnModal<TfrmPasswordChange>([&](TfrmPasswordChange& change) {
    change_offered = true;
    // Cancelling the password change does not cancel the login: the run goes on to the main
    // window.
    change.btnCancel->click();
  });
  bool connected = false, exclusive = true;
  CloseMainWindowWhenShown([&] {
    // Read during the run, while the user is still logged in; ConnectedFlag reads it again after
    // the shutdown, when it must be down.
    connected = IsUserConnected(organizer.other_id);
    exclusive = dbMod->dbMain.Exclusive();
  });
  MessageCatcher messages;
  EXPECT_EQ(0, Run());
  EXPECT_TRUE(change_offered);
  EXPECT_TRUE(connected);
  EXPECT_FALSE(exclusive);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_FALSE(ConnectedFlag(organizer.other_id));
}

TEST_F(EntrySequenceTest, RefusedCloseKeepsTheMainWindowOpen) {
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  LogInWith(organizer.account.DefaultUser, organizer.account.DefaultPassword);
  int asked = 0;
  bool open_after_no = false;
  // The counter rises before the comparison: the first question makes it 1 and gets No, the second
  // makes it 2 and gets Yes.
  MessageCatcher messages([&](const std::string&, TMsgDlgType, int) { return ++asked == 1 ? mrNo : mrYes; });
  CloseMainWindowWhenShown([&] {
    // This close is the refused one; the step's own close follows the check and is accepted, hence
    // two questions.
    frmMain->close();
    open_after_no = frmMain->isVisible() && dbMod->dbMain.Connected();
  });
  EXPECT_EQ(0, Run());
  EXPECT_TRUE(open_after_no);
  EXPECT_EQ(2, asked);
}

TEST_F(EntrySequenceTest, MainWindowClosedWhileThePostStartStepsRunEndsTheProgram) {
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  Settings().WriteBool("1 - General", "PromptOnExit", false);
  Settings().WriteBool("1 - General", "UnreadMessagesPrompt", true);
  shell_test::LogOn(organizer, organizer.account.DefaultUser, organizer.account.DefaultPassword);
  // An unread message to user 1 that became active in the past is what brings up the question at
  // the start.
  shell_test::AddRow(organizer.module.tblMessages,
                     {{"ResourceIDTo", Variant(1)}, {"IsRead", Variant(false)},
                      {"ActivationDateTime", Variant::FromDateTime(Now() - 1)}});
  // The run opens the database itself, for this account exclusively, so the fixture must let go of
  // it first.
  organizer.module.dbMain.Close();
  LogInWith(organizer.account.DefaultUser, organizer.account.DefaultPassword);
  // The user closes the main window instead of answering the last question of the start,
  // before the message loop runs.
  MessageCatcher messages([](const std::string&, TMsgDlgType, int) {
    // With PromptOnExit off, this close asks nothing, so the unread-messages question stays the
    // single box.
    frmMain->close();
    return mrNo;
  });
  // Qt ignores a quit requested before its message loop starts, so a run that entered the loop
  // regardless would not return here.
  EXPECT_EQ(0, Run());
  EXPECT_EQ(std::vector<std::string>{"You have unread messages, view them now?"}, messages.Shown());
  EXPECT_TRUE(Globals.ShuttingDown);
  EXPECT_FALSE(organizer.module.dbMain.Connected());
}

TEST_F(EntrySequenceTest, ClosingTheMainWindowFromTheMessageLoopEndsTheProgramWithTheCommandWindowShown) {
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  Settings().WriteBool("1 - General", "PromptOnExit", false);
  LogInWith(organizer.account.DefaultUser, organizer.account.DefaultPassword);
  bool command_window_shown = false;
  // A dialog shown before the message loop also runs at level 1, so the level alone is not enough:
  // both windows must exist and the main one be visible. A dialog opened from within the loop
  // would give level 2.
  script.When(
      [] {
        return frmMain != nullptr && frmMain->isVisible() && frmFloater != nullptr &&
               QThread::currentThread()->loopLevel() == 1;  // the program's own message loop
      },
      [&] {
        command_window_shown = frmFloater->isVisible();
        frmMain->close();
      });
  // Set up before the run, so that a loop that fails to end shows up as a fired guard.
  app_test::TLoopGuard guard;
  MessageCatcher messages;
  EXPECT_EQ(0, Run());
  EXPECT_FALSE(guard.Fired()) << "the program ended by itself";
  EXPECT_TRUE(command_window_shown);
  EXPECT_TRUE(Globals.ShuttingDown);
  EXPECT_FALSE(organizer.module.dbMain.Connected());
}

TEST_F(EntrySequenceTest, AUserIdInAnotherLetterCaseLogsInAsThatUser) {
  // The engine takes a user name in any letter case; the organizer finds the same user. Only
  // the default account typed exactly opens the file for itself.
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  std::string default_upper = organizer.account.DefaultUser;
  // The cast to unsigned char matters because toupper is undefined for negative char values.
  for (char& c : default_upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string typed, password;
    int user;
    bool exclusive;
  } cases[] = {{"ALICE", kOtherPassword, organizer.other_id, false},
               {default_upper, organizer.account.DefaultPassword, 1, false}};
  // Each pass is a full run on the same database, so the login and closing steps are queued anew.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The prompt is turned off for the expected user alone; a login as someone else would bring up
    // the close question and fail the check on messages.
    Settings().WriteBool(std::to_string(c.user) + " - General", "PromptOnExit", false);
    LogInWith(c.typed, c.password);
    int user = 0;
    bool exclusive = true;
    CloseMainWindowWhenShown([&] {
      user = Globals.ResourceID;
      exclusive = dbMod->dbMain.Exclusive();
    });
    MessageCatcher messages;
    EXPECT_EQ(0, Run());
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(exclusive, c.exclusive);
    EXPECT_TRUE(messages.Shown().empty());
  }
}

TEST_F(EntrySequenceTest, AUserIdThatNamesNoOrganizerUserIsAnOrdinaryFailedAttempt) {
  // An engine user without a row in the organizer's users table.
  shell_test::LogOn(organizer, organizer.account.DefaultUser, organizer.account.DefaultPassword);
  // The engine still knows this user and the password is right, so the refusal can come only from
  // the missing organizer row.
  DeleteRowsWhere(organizer.module.tblKestrumUsers, "ResourceID", organizer.other_id);
  organizer.module.dbMain.Close();
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  Settings().WriteBool("1 - General", "PromptOnExit", false);
  bool stayed_open = false;
  const TAccountSettings account = organizer.account;
  script.OnModal<TfrmLogin>([&, account](TfrmLogin& login) {
    QTest::keyClicks(login.txtUserid, kOtherUser);
    QTest::keyClicks(login.txtPassword, kOtherPassword);
    login.btnOK->click();
    stayed_open = login.isVisible() && login.txtPassword->text().isEmpty();
    // A refusal leaves the user id in place, so without this the second name would be added to the
    // first.
    login.txtUserid->clear();
    QTest::keyClicks(login.txtUserid, QString::fromStdString(account.DefaultUser));
    QTest::keyClicks(login.txtPassword, QString::fromStdString(account.DefaultPassword));
    login.btnOK->click();
  });
  int user = 0;
  CloseMainWindowWhenShown([&] { user = Globals.ResourceID; });
  MessageCatcher messages;
  EXPECT_EQ(0, Run());
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(user, 1);
  // The box is the same as for a wrong password, and it appears once: the second attempt succeeds.
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Invalid Userid or Password"});
}

}  // namespace
