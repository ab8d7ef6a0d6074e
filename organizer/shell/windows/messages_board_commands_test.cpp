// The My Messages and Where Am I windows in the running shell: the command window's actions
// (as the post-start steps and the unread-messages question run them by caption) open the one
// window of each, and both go with the main window.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "organizer/shell/core/area_links.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/messages_board_test_support.h"
#include "organizer/shell/windows/mymessages.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/whereami.h"

namespace {

using namespace board_test;

TEST(MessagesBoardCommandsTest, TheCommandWindowOpensTheWindowsAndTheyGoWithTheMainWindow) {
  shell_test::TOrganizerDatabase db{kAnn};
  AddUsers(db.module);
  AddMessage(db.module, kBob, kAnn, "Welcome", Now() - 1);
  AddEntry(db.module, kBob, "Working from home", Now() - 1, Now() + 1);
  MessageCatcher messages;
  const TShellSeams saved_seams = ShellSeams();
  Globals.DayViewInterval = 30;
  Globals.WorkWeekViewInterval = 30;
  Globals.WorkingHoursFrom = 9;
  Globals.WorkingHoursTo = 17;
  auto main = std::make_unique<TfrmMain>(db.module);
  InstallCommandWindowSeams();
  ShellSeams().CreateCommandWindow();
  ASSERT_NE(frmFloater, nullptr);

  frmFloater->Action("acViewMyMessages")->trigger();
  ASSERT_NE(MyMessagesWindow(), nullptr);
  EXPECT_EQ(ShellSeams().MyMessagesWindow(), MyMessagesWindow());
  EXPECT_TRUE(MyMessagesWindow()->isVisible());
  EXPECT_EQ(Rows(*MyMessagesWindow()->lvMain), (std::vector<std::string>{"Ray, Bob | Welcome | Normal"}));
  MyMessagesWindow()->close();
  ShellSeams().RunAction("My Messages...");
  EXPECT_TRUE(MyMessagesWindow()->isVisible());

  ShellSeams().RunAction("Where Am I...");
  ASSERT_NE(WhereAmIWindow(), nullptr);
  EXPECT_EQ(ShellSeams().WhereAmIWindow(), WhereAmIWindow());
  EXPECT_EQ(Rows(*WhereAmIWindow()->lvMain).size(), 1u);
  EXPECT_TRUE(messages.Shown().empty()) << "no command says it is not available";

  main.reset();
  EXPECT_EQ(MyMessagesWindow(), nullptr);
  EXPECT_EQ(WhereAmIWindow(), nullptr);
  AreaLinks = TAreaLinks();
  ShellSeams() = saved_seams;
}

}  // namespace
