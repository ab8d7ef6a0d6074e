// The program lock over a real main window, with the unlock dialog scripted.
#include "organizer/shell/windows/program_lock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "organizer/shell/windows/access_test_support.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/unlock.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screen_saver_panel.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using shell_test::kOtherPassword;
using shell_test::kOtherUser;

// Runs SetLocked on a shown main window of a logged-on user and lets a script play the user in the
// unlock dialog. SetLocked(true) returns after that dialog has ended, so a test registers its
// script with OnNextModal first, records from inside the script what is visible, and checks the
// record afterwards. The ShowLockState hook collects the lock changes in lock_states.
class ProgramLockTest : public ::testing::Test {
 protected:
  ProgramLockTest() : main(organizer.module) {
    shell_test::LogOn(organizer, kOtherUser, kOtherPassword);
    ShellSeams().ShowLockState = [this](bool locked) { lock_states.push_back(locked); };
    main.show();
  }
  // The hook captures this and ShellSeams() outlives the fixture, so it must be replaced before
  // lock_states is destroyed.
  ~ProgramLockTest() override { ShellSeams() = TShellSeams(); }

  // What the main window shows while the unlock dialog is up.
  struct TLockedView {
    // The defaults are the reverse of what the picture test expects, so a script that did not run
    // makes its checks fail.
    bool lock_panel = false, content = true, picture = false, saver = true;
    QRect lock_area, content_area;
  };
  TLockedView Seen() const {
    return {main.pnlLock->isVisible(), main.pnlMain->isVisible(), main.imgLocked->isVisible(),
            main.saver1->isVisible(), main.pnlLock->geometry(), main.pnlMain->geometry()};
  }

  // Declared before main, which is built from organizer.module and must be destroyed first.
  shell_test::TSecuredOrganizer organizer;
  TfrmMain main;
  std::vector<bool> lock_states;
};

TEST_F(ProgramLockTest, LockPanelCoversTheContentUntilTheRightPassword) {
  TLockedView seen;
  int wrong_kept_locked = 0;
  gui_test::OnNextModal<TfrmUnlock>([&](TfrmUnlock& unlock) {
    seen = Seen();
    // The window and the dialog over it, as the user sees them.
    QImage shot = main.grab().toImage();
    QPainter painter(&shot);
    painter.drawPixmap(unlock.frameGeometry().topLeft() - main.frameGeometry().topLeft(), unlock.grab());
    painter.end();
    TShotFolder().Save(shot, "locked");
    EXPECT_TRUE(DrawnIn(shot, AreaOf(main, *main.imgLocked))) << "the lock picture is painted";
    // The field is not cleared here between attempts, so the right password typed below works only
    // if the dialog drops the refused text itself.
    for (const char* typed : {"wrong", "WONDER LAND 7"}) {
      QTest::keyClicks(unlock.txtPassword, typed);
      unlock.btnOK->click();
      if (unlock.isVisible() && main.pnlLock->isVisible()) ++wrong_kept_locked;
    }
    QTest::keyClicks(unlock.txtPassword, kOtherPassword);
    unlock.btnOK->click();
  });
  SetLocked(true);
  EXPECT_TRUE(seen.lock_panel);
  EXPECT_FALSE(seen.content);
  EXPECT_TRUE(seen.picture);
  EXPECT_FALSE(seen.saver);
  EXPECT_EQ(seen.content_area, seen.lock_area);
  EXPECT_EQ(2, wrong_kept_locked);
  // One call reports twice: SetLocked(true) reports true, then calls SetLocked(false) once the
  // dialog has ended.
  EXPECT_EQ((std::vector<bool>{true, false}), lock_states);
  EXPECT_FALSE(main.pnlLock->isVisible());
  EXPECT_TRUE(main.pnlMain->isVisible());
  EXPECT_FALSE(main.imgLocked->isVisible());
}

TEST_F(ProgramLockTest, WithUseScreenSaverTheLockRunsTheSaverInPlaceOfThePicture) {
  Globals.UseScreenSaver = true;
  TLockedView seen;
  bool running = false, dialog_in_the_middle = false;
  gui_test::OnNextModal<TfrmUnlock>([&](TfrmUnlock& unlock) {
    seen = Seen();
    running = main.saver1->Active();
    // One pixel of difference is allowed because the centres are whole numbers, rounded when a
    // height is even.
    dialog_in_the_middle =
        std::abs(unlock.frameGeometry().center().y() - main.frameGeometry().center().y()) <= 1;
    QImage shot = main.grab().toImage();
    QPainter painter(&shot);
    painter.drawPixmap(unlock.frameGeometry().topLeft() - main.frameGeometry().topLeft(), unlock.grab());
    painter.end();
    TShotFolder().Save(shot, "locked_saver");
    QTest::keyClicks(unlock.txtPassword, kOtherPassword);
    unlock.btnOK->click();
  });
  SetLocked(true);
  EXPECT_TRUE(seen.saver);
  EXPECT_FALSE(seen.picture);
  EXPECT_TRUE(running);
  EXPECT_TRUE(dialog_in_the_middle);
  // Unlocking stops the saver although UseScreenSaver is still set, since it runs only while
  // locked.
  EXPECT_FALSE(main.saver1->Active());
  EXPECT_FALSE(main.saver1->isVisible());
}

TEST_F(ProgramLockTest, ShutdownFromTheLockClosesTheMainWindow) {
  gui_test::OnNextModal<TfrmUnlock>([](TfrmUnlock& unlock) { unlock.btnCancel->click(); });
  SetLocked(true);
  EXPECT_FALSE(main.isVisible());
  // The unlocking step still runs after the window has closed, so the state does not stay at
  // locked.
  EXPECT_EQ((std::vector<bool>{true, false}), lock_states);
}

}  // namespace
