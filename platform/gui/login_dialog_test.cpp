/*
 * Tests the login dialog both as a form and as a modal call. The form tests fill a local dialog
 * with Prepare and read geometry, focus, tab order and rendered pixels back from its public
 * children. The modal tests first queue an action with WhenDialogShows and then call
 * ExecutePasswordDialog, which blocks until that action closes the dialog, so the two calls must
 * come in this order.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gui/login_dialog.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Runs action on the modal dialog once it is shown.
void WhenDialogShows(std::function<void(TQvoPasswordDialog&)> action) {
  // A zero timeout fires only once an event loop runs, here the one that the modal dialog starts.
  // The action is captured by copy because this function has returned by then.
  QTimer::singleShot(0, [action] {
    auto* dialog = dynamic_cast<TQvoPasswordDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    action(*dialog);
  });
}

TEST(LoginDialogTest, LayoutCaptionsAndMaskedEdits) {
  TQvoPasswordDialog dialog;
  dialog.Prepare("/data/folder/organizer.qvo", 3, "key", "bob", "pw");
  EXPECT_EQ(dialog.size(), QSize(329, 159));
  EXPECT_EQ(dialog.windowTitle(), "Database Login - organizer.qvo");
  EXPECT_EQ(dialog.lblMasterKey->text(), "Database Password:");
  EXPECT_EQ(dialog.lblUsername->text(), "User name:");
  EXPECT_EQ(dialog.lblPassword->text(), "User Password:");
  EXPECT_EQ(dialog.ebMasterKey->geometry(), QRect(120, 16, 200, 21));
  EXPECT_EQ(dialog.ebUsername->geometry(), QRect(120, 48, 200, 21));
  EXPECT_EQ(dialog.ebPassword->geometry(), QRect(120, 88, 200, 21));
  EXPECT_EQ(dialog.OKButton->geometry(), QRect(109, 122, 75, 25));
  EXPECT_EQ(dialog.CancelButton->geometry(), QRect(190, 122, 75, 25));
  EXPECT_EQ(dialog.ebMasterKey->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.ebUsername->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(dialog.ebPassword->echoMode(), QLineEdit::Password);
  for (QLineEdit* edit : {dialog.ebMasterKey, dialog.ebUsername, dialog.ebPassword})
    EXPECT_EQ(edit->maxLength(), 40) << edit->objectName().toStdString();
  EXPECT_TRUE(dialog.OKButton->isDefault());
  EXPECT_EQ(dialog.OKButton->text(), "&OK");
  // right() is the last pixel inside the label, so a label ending at x 119 still passes against an
  // edit starting at 120.
  for (QLabel* label : {dialog.lblMasterKey, dialog.lblUsername, dialog.lblPassword})
    EXPECT_LT(label->geometry().right(), dialog.ebMasterKey->x()) << "caption runs under its edit";
  dialog.show();
  const QImage shot = TShotFolder().Shoot(dialog, "login_dialog_mode3");
  // Each caption is written whole within its label, left of the edits.
  const QColor face = dialog.palette().color(QPalette::Window);
  for (QLabel* label : {dialog.lblMasterKey, dialog.lblUsername, dialog.lblPassword}) {
    // The searched area reaches 4 pixels past the label on each side; limited to the label itself,
    // the containment check below could not fail.
    const QRect ink = InkBounds(shot, label->geometry().adjusted(-4, -4, 4, 4), face);
    EXPECT_FALSE(ink.isEmpty()) << label->text().toStdString();
    EXPECT_TRUE(label->geometry().contains(ink)) << label->text().toStdString();
    // More than 4 pixels of width per character catches a caption that is cut short: "User name:"
    // has 10 characters and must span over 40 pixels.
    EXPECT_GT(ink.width(), 4 * label->text().size()) << label->text().toStdString();
  }
  // Every edit shows its text (the passwords as mask characters).
  auto edit_ink = [&](QLineEdit* edit) {
    // Shrinking by 3 pixels leaves out the frame, which would otherwise count as ink. The
    // background colour is sampled near the right end at mid-height, away from these short texts.
    const QRect inside = edit->geometry().adjusted(3, 3, -3, -3);
    return InkBounds(shot, inside, shot.pixelColor(inside.right() - 1, inside.center().y()));
  };
  EXPECT_FALSE(edit_ink(dialog.ebUsername).isEmpty());
  EXPECT_FALSE(edit_ink(dialog.ebPassword).isEmpty());
  EXPECT_FALSE(edit_ink(dialog.ebMasterKey).isEmpty());
}

TEST(LoginDialogTest, TabOrderRunsOkCancelKeyUserPassword) {
  TQvoPasswordDialog dialog;
  dialog.Prepare("db.qvo", 3, "", "", "");
  // OK stands at both ends, so the five steps also check that the order wraps around.
  QWidget* expected[] = {dialog.OKButton, dialog.CancelButton, dialog.ebMasterKey,
                         dialog.ebUsername, dialog.ebPassword, dialog.OKButton};
  // The widget Tab reaches next: the next one in the focus chain that takes Tab focus.
  auto next_tab_stop = [](QWidget* from) {
    // The focus chain is a ring that also holds widgets Tab skips, such as labels. Coming back to
    // the start ends the search, so it cannot loop forever.
    QWidget* w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    return w;
  };
  for (int i = 0; i + 1 < 6; ++i)
    EXPECT_EQ(next_tab_stop(expected[i]), expected[i + 1]) << "step " << i;
}

TEST(LoginDialogTest, ModeEnablesEditsAndPlacesTheFocus) {
  // The mode is a set of bits: 3 enables both groups and the key edit takes the focus, while 2
  // puts it in the password edit although the user name is enabled too.
  const struct {
    int mode;
    bool key, user;
    const char* focus;
  } cases[] = {
      {1, true, false, "ebMasterKey"},
      {2, false, true, "ebPassword"},
      {3, true, true, "ebMasterKey"},
  };
  for (const auto& c : cases) {
    TQvoPasswordDialog dialog;
    dialog.Prepare("db.qvo", c.mode, "secret-key", "bob", "");
    EXPECT_EQ(dialog.ebMasterKey->isEnabled(), c.key) << "mode " << c.mode;
    EXPECT_EQ(dialog.ebUsername->isEnabled(), c.user) << "mode " << c.mode;
    EXPECT_EQ(dialog.ebPassword->isEnabled(), c.user) << "mode " << c.mode;
    EXPECT_EQ(dialog.ebMasterKey->text(), "secret-key") << "disabled edits still show text";
    // focusWidget() names the child chosen for the focus even while the dialog is hidden, so no
    // window has to be shown or activated for this check.
    ASSERT_NE(dialog.focusWidget(), nullptr) << "mode " << c.mode;
    EXPECT_EQ(dialog.focusWidget()->objectName(), c.focus) << "mode " << c.mode;
    if (c.mode == 2) {
      // The disabled key edit looks different from the enabled user name edit.
      dialog.show();
      const QImage shot = TShotFolder().Shoot(dialog, "login_dialog_mode2");
      auto background = [&](QLineEdit* edit) {
        const QRect r = edit->geometry();
        return shot.pixelColor(r.right() - 4, r.center().y());
      };
      EXPECT_NE(background(dialog.ebMasterKey), background(dialog.ebUsername));
      EXPECT_EQ(background(dialog.ebUsername), background(dialog.ebPassword));
    }
  }
}

TEST(LoginDialogTest, OkHandsBackAllThreeTexts) {
  WhenDialogShows([](TQvoPasswordDialog& dialog) {
    dialog.ebPassword->setText("typed-password");
    dialog.ebUsername->setText("changed even though enabled");
    dialog.OKButton->click();
  });
  std::string key = "master", user = "bob", password;
  ASSERT_TRUE(ExecutePasswordDialog("db.qvo", 2, key, user, password));
  // The key comes back from an edit that mode 2 disables; it is unchanged because the action did
  // not touch that edit.
  EXPECT_EQ(key, "master");
  EXPECT_EQ(user, "changed even though enabled");
  EXPECT_EQ(password, "typed-password");
}

TEST(LoginDialogTest, CancelAndEscapeLeaveTheCallersTexts) {
  // One round clicks Cancel, the other calls reject(), which is what QDialog does on the Escape
  // key.
  for (bool escape : {false, true}) {
    WhenDialogShows([escape](TQvoPasswordDialog& dialog) {
      // The edit must differ from the caller's "k", or a text wrongly copied back would go
      // unnoticed.
      dialog.ebMasterKey->setText("typed");
      if (escape)
        dialog.reject();
      else
        dialog.CancelButton->click();
    });
    std::string key = "k", user = "u", password = "p";
    EXPECT_FALSE(ExecutePasswordDialog("db.qvo", 3, key, user, password)) << "escape " << escape;
    EXPECT_EQ(key, "k");
    EXPECT_EQ(user, "u");
    EXPECT_EQ(password, "p");
  }
}

}  // namespace
