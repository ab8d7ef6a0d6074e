// The post-start steps, the unread-messages question and the shutdown, with the seams of the
// units they call recording what they were asked.
#include "organizer/shell/app/session.h"

#include <QPointer>
#include <gtest/gtest.h>

#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/access_test_support.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/message_catcher.h"

namespace {

using shell_test::kOtherPassword;
using shell_test::kOtherUser;

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    shell_test::LogOn(organizer, kOtherUser, kOtherPassword);
    TShellSeams& seams = ShellSeams();
    seams.RunAction = [this](const std::string& action) { Record("action " + action); };
    seams.ShowAreaMenu = [this](int page) { Record("menu " + std::to_string(page)); };
    CommandTargets.LoadPlugin = [this](const std::string& library) { Record("load " + library); };
    CommandTargets.BuildPluginMenus = [this] { Record("plug-in menus"); };
    CommandTargets.UnloadAllPlugins = [this] { Record("unload plug-ins"); };
    CommandTargets.BuildQuickTextMenu = [this] { Record("quick texts"); };
    seams.UnregisterHotKeys = [this] { Record("unregister hot keys"); };
    seams.RegisterHideShowHotKey = [this] { Record("register hot key"); };
    seams.EnableCaptionClock = [this](bool on) { Record(on ? "clock on" : "clock off"); };
    seams.SnapCommandWindow = [this] { Record("snap"); };
    seams.MyMessagesWindow = [this] { return &messages_window; };
    messages_window.show();
  }
  ~SessionTest() override {
    ShellSeams() = TShellSeams();
    CommandTargets = TCommandTargets();
  }

  void Record(const std::string& call) { calls.push_back(call); }
  std::string Section(const std::string& own) const {
    return std::to_string(organizer.other_id) + " - " + own;
  }
  TIniFile Settings() const { return TIniFile(Globals.SettingsFile); }

  // A message for the user (or another), read or not, due a day ago or tomorrow.
  void AddMessage(int to, bool read, double days_from_now) {
    shell_test::AddRow(organizer.module.tblMessages,
                       {{"ResourceIDTo", Variant(to)}, {"ResourceIDFrom", Variant(1)},
                        {"IsRead", Variant(read)}, {"Title", Variant("Lunch")},
                        {"ActivationDateTime", Variant::FromDateTime(Now() + days_from_now)}});
  }

  shell_test::TSecuredOrganizer organizer;
  QWidget messages_window;
  std::vector<std::string> calls;
};

TEST_F(SessionTest, UnreadDueMessageOfTheUserIsOffered) {
  struct Case {
    int to;
    bool read;
    double days;
    bool offered;
  };
  const int me = organizer.other_id;
  for (const Case& c : {Case{me, false, -1, true}, Case{me, true, -1, false},
                        Case{me, false, 1, false}, Case{1, false, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.to) + (c.read ? " read " : " unread ") + std::to_string(c.days));
    {
      TTableUse rows(organizer.module.tblMessages);
      while (!rows->Eof()) rows->Delete();
    }
    AddMessage(c.to, c.read, c.days);
    calls.clear();
    MessageCatcher messages(mrYes);
    PromptUnreadMessages();
    EXPECT_EQ(c.offered ? std::vector<std::string>{"You have unread messages, view them now?"}
                        : std::vector<std::string>{},
              messages.Shown());
    EXPECT_EQ(c.offered ? std::vector<std::string>{"action My Messages..."}
                        : std::vector<std::string>{},
              calls);
  }
  calls.clear();
  MessageCatcher declined(mrNo);
  AddMessage(me, false, -1);
  PromptUnreadMessages();
  EXPECT_EQ(1u, declined.Shown().size());
  EXPECT_TRUE(calls.empty());
}

TEST_F(SessionTest, AutoloadedPlugInsLoadInKeyOrderAndTheMenusFollow) {
  const std::string section = Section("AutoLoadPlugins");
  Settings().WriteBool(section, "ruler.so", true);
  Settings().WriteBool(section, "gomoku.so", false);
  Settings().WriteBool(section, "clock.so", true);
  Globals.ResourceID = organizer.other_id;
  TfrmMain main(organizer.module);
  FinishStartup(nullptr);
  std::vector<std::string> plugin_calls;
  for (const std::string& call : calls)
    if (call.find("plug-in") != std::string::npos || call.rfind("load", 0) == 0)
      plugin_calls.push_back(call);
  EXPECT_EQ((std::vector<std::string>{"load ruler.so", "load clock.so", "plug-in menus"}),
            plugin_calls);
  EXPECT_TRUE(main.isVisible());
}

TEST_F(SessionTest, PostStartStepsArmTheCommandWindowAndCloseTheSplash) {
  Globals.ResourceID = organizer.other_id;
  Globals.Magnetic = true;
  Globals.ShowDateTimeInCaption = true;
  Globals.ShowMessagesOnStart = true;
  TfrmMain main(organizer.module);
  auto splash = std::make_unique<QWidget>();
  QPointer<QWidget> watch(splash.get());
  splash->show();
  FinishStartup(std::move(splash));
  EXPECT_TRUE(watch.isNull());
  // Turning to the calendar page shows its menu too.
  EXPECT_EQ((std::vector<std::string>{"action Day View", "menu 2", "menu 2", "quick texts",
                                      "action My Messages...", "snap", "clock on",
                                      "register hot key"}),
            calls);
}

TEST_F(SessionTest, DefaultPageChoosesTheFirstPageViewAndAreaMenu) {
  struct Case {
    int setting;
    int page;
    std::vector<std::string> calls;  // view actions and area menus asked for
  };
  const Case cases[] = {
      {0, 2, {"action Day View", "menu 2"}},
      {1, 2, {"action Day View", "action Week View", "menu 2"}},
      {2, 2, {"action Day View", "action Work Week View", "menu 2"}},
      {3, 2, {"action Day View", "action Month View", "menu 2"}},
      {4, 2, {"action Day View", "action Year View", "menu 2"}},
      {5, 3, {"action Day View", "menu 3"}},
      {7, 5, {"action Day View", "menu 5"}},
      {9, 7, {"action Day View", "menu 7"}},
      {12, 2, {"action Day View"}},  // the calendar in day view; the menus stay as they were
  };
  Globals.ResourceID = organizer.other_id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Settings().WriteInteger(Section("General"), "DefaultPage", c.setting);
    TfrmMain main(organizer.module);
    // Only what the post-start steps ask, not the main window's own tab change handler.
    main.nbMain->OnTabChange = nullptr;
    calls.clear();
    FinishStartup(nullptr);
    EXPECT_EQ(c.page, main.nbMain->TabIndex());
    std::vector<std::string> asked;
    for (const std::string& call : calls)
      if (call.rfind("action", 0) == 0 || call.rfind("menu", 0) == 0) asked.push_back(call);
    EXPECT_EQ(c.calls, asked);
  }
}

TEST_F(SessionTest, SavedTabOrderIsRestoredAndUnknownPagesAreSkipped) {
  Globals.ResourceID = organizer.other_id;
  const std::string order = Section("TabOrder");
  const char* saved[] = {"EXPENSES", "CONTACTS", "Diary", "calendar", "TASKS", "PLANNER"};
  for (int k = 0; k < 6; ++k) Settings().WriteString(order, std::to_string(k + 1), saved[k]);
  Settings().WriteInteger(Section("General"), "DefaultPage", 6);  // Contacts
  TfrmMain main(organizer.module);
  FinishStartup(nullptr);
  std::vector<std::string> pages;
  for (int page = 2; page < main.nbMain->PageCount(); ++page)
    pages.push_back(main.nbMain->PagesTabsList().Strings(page));
  // Key k names the page for place k + 1; the unknown "Diary" leaves place 4 to the others.
  EXPECT_EQ((std::vector<std::string>{"Expenses", "Contacts", "Anniversary", "Calendar", "Tasks",
                                      "Planner"}),
            pages);
  // The page shown first stays the same page wherever it went.
  EXPECT_EQ("Contacts", main.nbMain->GetActiveTab());
}

TEST_F(SessionTest, ShutdownReleasesEverythingAndClosesTheDatabase) {
  Globals.ResourceID = organizer.other_id;
  SetUserConnected(organizer.other_id, true);
  TfrmMain main(organizer.module);
  main.show();
  main.tmrAlarms.start();
  EXPECT_TRUE(ShutdownSession());
  EXPECT_TRUE(Globals.ShuttingDown);
  EXPECT_FALSE(main.tmrAlarms.isActive());
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(messages_window.isVisible());
  EXPECT_FALSE(organizer.module.dbMain.Connected());
  EXPECT_EQ((std::vector<std::string>{"clock off", "unregister hot keys", "unload plug-ins"}), calls);
  EXPECT_TRUE(Settings().SectionExists(Section("Settings")));
  shell_test::LogOn(organizer, kOtherUser, kOtherPassword);
  EXPECT_FALSE(IsUserConnected(organizer.other_id));
}

TEST_F(SessionTest, WithoutPromptOnExitTheWindowClosesWithoutAQuestion) {
  Globals.ResourceID = organizer.other_id;
  Globals.PromptOnExit = false;
  TfrmMain main(organizer.module);
  MessageCatcher messages;
  bool can_close = false;
  MainFormCloseQuery(can_close);
  EXPECT_TRUE(can_close);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_FALSE(organizer.module.dbMain.Connected());
}

}  // namespace

namespace {

// "Backup when Kestrum closes": the close runs a backup while the database is still open, and
// none when the box is not ticked (or the key is missing).
TEST_F(SessionTest, CloseRunsTheBackupOnlyWhenBackupOnCloseIsSet) {
  struct Case {
    const char* stored;  // nullptr: no key
    bool backs_up;
  };
  for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.stored ? c.stored : "no key");
    if (!organizer.module.dbMain.Connected()) shell_test::LogOn(organizer, kOtherUser, kOtherPassword);
    Globals.ResourceID = organizer.other_id;
    Globals.ShuttingDown = false;
    Globals.PromptOnExit = false;
    TIniFile ini = Settings();
    ini.EraseSection(Section("Backups"));
    if (c.stored) ini.WriteString(Section("Backups"), "BackupOnClose", c.stored);
    std::vector<bool> open_at_backup;
    CommandTargets.BackupNow = [&] { open_at_backup.push_back(organizer.module.dbMain.Connected()); };
    TfrmMain main(organizer.module);
    bool can_close = false;
    MainFormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_EQ(c.backs_up ? std::vector<bool>{true} : std::vector<bool>{}, open_at_backup);
    EXPECT_FALSE(organizer.module.dbMain.Connected());
  }
}

}  // namespace
