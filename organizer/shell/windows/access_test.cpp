// The login, password change, welcome, lock help and unlock dialogs on a real secured
// database made by the database builder.
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/engine_errors.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/user_password.h"
#include "organizer/shell/windows/access_test_support.h"
#include "organizer/shell/windows/lock_help.h"
#include "organizer/shell/windows/login.h"
#include "organizer/shell/windows/password_change.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/unlock.h"
#include "organizer/shell/windows/welcome.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using shell_test::kOtherPassword;
using shell_test::kOtherUser;

// Writes a picture of dialog as name and checks that the control shown holds something drawn.
void ShootDialog(QWidget& dialog, const char* name, const QWidget& shown) {
  // The picture covers the whole dialog, but the check looks just at the rectangle of shown within
  // it, so a dialog whose frame is drawn while that control stays blank still fails.
  const QImage shot = TShotFolder().Shoot(dialog, name);
  EXPECT_TRUE(DrawnIn(shot, AreaOf(dialog, shown))) << name;
}

// googletest makes a new fixture for each test, so each one gets its own folder and freshly built
// database and can change users or passwords freely. The module is aimed at the database but not
// open when a test starts, unless a derived fixture logs on in its constructor.
class AccessTest : public ::testing::Test {
 protected:
  // A login dialog on screen with user and password typed in.
  std::unique_ptr<TfrmLogin> LoginWith(const std::string& user, const std::string& password) {
    // The dialog is shown, not run with exec(), so control comes back to the test. Each click or
    // key then runs the dialog's handlers before the next line, and the result can be read
    // afterwards. The dialog belongs to the caller.
    auto dialog = std::make_unique<TfrmLogin>();
    dialog->show();
    QTest::keyClicks(dialog->txtUserid, QString::fromStdString(user));
    QTest::keyClicks(dialog->txtPassword, QString::fromStdString(password));
    return dialog;
  }

  bool Connected() const { return organizer.module.dbMain.Connected(); }

  // The user's password is password for both the engine and the users table.
  void ExpectPasswordIs(const std::string& user, int resource_id, const std::string& password,
                        const std::string& not_password) {
    // The connection left by the test is closed first, because LogOn sets the key and the
    // exclusive mode before it opens. The engine's password is proved by a new logon. The users
    // table is checked through the digest stored for resource_id, which has to be read while that
    // logon is open. Last, the engine must refuse not_password with error 10036. The database is
    // closed on return, so calls can follow one another.
    organizer.module.dbMain.Close();
    EXPECT_NO_THROW(shell_test::LogOn(organizer, user, password));
    Globals.ResourceID = resource_id;
    std::string stored;
    GetUserPassword(stored);
    EXPECT_TRUE(UserPasswordMatches(password, stored));
    EXPECT_FALSE(UserPasswordMatches(not_password, stored));
    organizer.module.dbMain.Close();
    EXPECT_EQ(10036, dataset_test::ErrorCodeOf([&] { shell_test::LogOn(organizer, user, not_password); }));
    organizer.module.dbMain.Close();
  }

  // A base class member, so it exists before a derived fixture's constructor logs on, and it
  // outlives the windows that a derived fixture holds.
  shell_test::TSecuredOrganizer organizer;
};

// ---- login

TEST_F(AccessTest, TwoWrongPasswordsThenTheRightOneLogIn) {
  MessageCatcher messages;
  auto dialog = LoginWith(kOtherUser, "wrong");
  dialog->btnOK->click();
  // Nothing clears the field here: a refused attempt empties it, so the new text stands alone.
  // Without that the right password typed below would be appended to the wrong ones and refused.
  QTest::keyClicks(dialog->txtPassword, "also wrong");
  dialog->btnOK->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->txtPassword->text().isEmpty());
  EXPECT_FALSE(Connected());
  QTest::keyClicks(dialog->txtPassword, kOtherPassword);
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Accepted, dialog->result());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(Connected());
  // An ordinary user opens the file shared; the exclusive mode is for the default account.
  EXPECT_FALSE(organizer.module.dbMain.Exclusive());
  EXPECT_EQ(kOtherUser, dialog->UserId());
  // Two refusals give two messages, and the successful third attempt adds none.
  EXPECT_EQ(std::vector<std::string>(2, "Invalid Userid or Password"), messages.Shown());
  EXPECT_EQ(TMsgDlgType::mtError, messages.Types()[0]);
}

TEST_F(AccessTest, ThreeWrongPasswordsEndTheDialogWithCancel) {
  MessageCatcher messages;
  auto dialog = LoginWith(kOtherUser, "wrong");
  // LoginWith has already typed "wrong", so the first attempt sends "wrongwrong". The field is
  // emptied after each refusal, so the next two send "wrong". The check at the top of each round
  // shows that the dialog survives the first two refusals.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    EXPECT_TRUE(dialog->isVisible()) << attempt;
    QTest::keyClicks(dialog->txtPassword, "wrong");
    dialog->btnOK->click();
  }
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(QDialog::Rejected, dialog->result());
  // Tag goes up by one with each attempt and stands at 2 after the first, so three attempts leave
  // 4.
  EXPECT_EQ(4, dialog->Tag);
  EXPECT_FALSE(Connected());
  EXPECT_EQ(3u, messages.Shown().size());
}

TEST_F(AccessTest, EnterMakesExactlyOneLoginAttempt) {
  MessageCatcher messages;
  auto dialog = LoginWith(kOtherUser, "wrong");
  // Return could reach both the field and the dialog's default button. If both acted on it, Tag
  // would be 3 here and there would be two messages.
  QTest::keyClick(dialog->txtPassword, Qt::Key_Return);
  EXPECT_EQ(2, dialog->Tag);
  EXPECT_EQ(1u, messages.Shown().size());
  QTest::keyClicks(dialog->txtPassword, kOtherPassword);
  // The keypad's Enter has a key code of its own, and here it is pressed in the user field, not
  // the password field. Tag going from 2 to 3 shows a single attempt again.
  QTest::keyClick(dialog->txtUserid, Qt::Key_Enter);
  EXPECT_EQ(3, dialog->Tag);
  EXPECT_EQ(QDialog::Accepted, dialog->result());
  EXPECT_EQ(1u, messages.Shown().size());
}

TEST_F(AccessTest, UserIdWithBlanksAroundIsTrimmedForEveryStep) {
  MessageCatcher messages;
  // "  alice " must become "alice" before the engine logon, in UserId() and in the lookup of the
  // ResourceID. A step that kept the blanks would fail one of the checks below.
  auto dialog = LoginWith("  " + std::string(kOtherUser) + " ", kOtherPassword);
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Accepted, dialog->result());
  EXPECT_EQ(kOtherUser, dialog->UserId());
  EXPECT_EQ(organizer.other_id, ResourceIDOfLogin(dialog->UserId()));
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(AccessTest, OnlyTheDefaultAccountInItsExactLetterCaseOpensExclusively) {
  const std::string name = organizer.account.DefaultUser;
  std::string lower = name, upper = name;
  // The cast to unsigned char is needed because std::tolower and std::toupper are undefined for
  // negative values, which a plain char can hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The account name needs at least one capital. Otherwise lower would equal name, and the table
  // below would expect both true and false for the same text.
  ASSERT_NE(lower, name);
  struct Case {
    std::string user;
    bool exclusive;
  };
  // The name with a blank before it still opens exclusively, so trimming comes before the
  // comparison with the default account. The comparison itself respects letter case.
  for (const Case& c : {Case{name, true}, Case{" " + name, true}, Case{lower, false},
                        Case{upper, false}}) {
    SCOPED_TRACE(c.user);
    MessageCatcher messages;
    bool exclusive_at_open = false;
    // The mode is noted at the moment of connecting, so the check concerns how the file was opened
    // and not what the property says after the login. The handler refers to a variable of this
    // round of the loop, so it has to be removed before the round ends.
    organizer.module.dbMain.AfterConnect = [&](TCustomConnection&) { exclusive_at_open = organizer.module.dbMain.Exclusive(); };
    auto dialog = LoginWith(c.user, organizer.account.DefaultPassword);
    dialog->btnOK->click();
    EXPECT_EQ(c.exclusive, exclusive_at_open);
    // The engine knows the account in any letter case, and so does the organizer: the login
    // goes ahead, shared unless the name is typed exactly.
    EXPECT_EQ(QDialog::Accepted, dialog->result());
    EXPECT_TRUE(messages.Shown().empty());
    // Closed before the next round, whose dialog must open the database itself in its own mode.
    organizer.module.dbMain.Close();
    organizer.module.dbMain.AfterConnect = nullptr;
  }
}

TEST_F(AccessTest, InactiveUserIsRefusedAtOnce) {
  // The user is made inactive in the database files while the module is not yet connected, so the
  // dialog meets the changed row at its first logon.
  TDatabaseBuilder(organizer.DataDir(), "Kestrum.qvo", organizer.account)
      .DeactivateUser(organizer.account.DefaultPassword, kOtherUser);
  MessageCatcher messages;
  auto dialog = LoginWith(kOtherUser, kOtherPassword);
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Rejected, dialog->result());
  // One attempt has been counted and the dialog has already ended. A wrong password would have
  // left two more tries, but another try cannot help an inactive user.
  EXPECT_EQ(2, dialog->Tag);
  // The password was right for the engine, yet the refusal must not leave the database open.
  EXPECT_FALSE(Connected());
  ASSERT_EQ(1u, messages.Shown().size());
  EXPECT_EQ("User is configured as inactive - alice\n\nThis userid is valid but has been "
            "configured as inactive by the administrator. Refer to your administrator, or set "
            "the userid to \"active\" via the User Administration utility.",
            messages.Shown()[0]);
}

TEST_F(AccessTest, ConnectedDefaultAccountIsRefused) {
  // Setting the connected mark needs an open database, so the test logs on, marks ResourceID 1,
  // the default account, and closes again. The mark is kept in the database, so the dialog's own
  // logon finds it.
  shell_test::LogOn(organizer, organizer.account.DefaultUser, organizer.account.DefaultPassword);
  SetUserConnected(1, true);
  organizer.module.dbMain.Close();
  MessageCatcher messages;
  auto dialog = LoginWith(organizer.account.DefaultUser, organizer.account.DefaultPassword);
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Rejected, dialog->result());
  EXPECT_FALSE(Connected());
  ASSERT_EQ(1u, messages.Shown().size());
  EXPECT_EQ("User is already connected - " + organizer.account.DefaultUser +
                "\n\nOnly one user with the same userid can be connected at any one time. "
                "Either disconnect the other user, or login with a different userid.",
            messages.Shown()[0]);
}

TEST_F(AccessTest, DefaultAccountWhileAnotherUserHasTheFileOpenMayTryAgain) {
  TQvoDataBase other;
  shell_test::AttachModule(organizer.module, organizer.DataDir(), "Kestrum.qvo");
  other.SetDirectory(organizer.DataDir());
  other.SetDataBaseName("Kestrum.qvo");
  other.SetMasterKey(organizer.account.MasterKey);
  // The second connection is given its credentials through the reference parameters of this
  // handler, so no login dialog is involved. It is opened shared as alice, which is enough to stop
  // the default account from opening the file exclusively.
  other.BeforeLogin = [](TQvoDataBase&, std::string& u, std::string& p, std::string&) {
    u = kOtherUser;
    p = kOtherPassword;
  };
  other.Open();
  MessageCatcher messages;
  auto dialog = LoginWith(organizer.account.DefaultUser, organizer.account.DefaultPassword);
  dialog->btnOK->click();
  // This refusal keeps the dialog open, unlike those for an inactive or a connected user, because
  // the obstacle can go away while the dialog waits.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(Connected());
  const std::string& name = organizer.account.DefaultUser;
  ASSERT_EQ(1u, messages.Shown().size());
  EXPECT_EQ("The \"" + name + "\" userid must be the only account logged on. Please ensure "
            "no-one else is connected when logging on with a userid of \"" + name + "\".",
            messages.Shown()[0]);
  // Once the other connection is closed the same dialog can succeed. The password is typed again
  // because the refusal emptied the field.
  other.Close();
  QTest::keyClicks(dialog->txtPassword, QString::fromStdString(organizer.account.DefaultPassword));
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Accepted, dialog->result());
}

TEST_F(AccessTest, MaskSettingIsKeptAndTheClockShowsTheDate) {
  {
    // The inner block destroys the first dialog before the second is made, so the ticked box
    // further down must come from the saved setting and not from a dialog still alive.
    auto dialog = LoginWith(kOtherUser, "abc");
    EXPECT_FALSE(dialog->chkMaskPassword->isChecked());
    EXPECT_EQ(QString("abc"), dialog->txtPassword->displayText());
    gui_test::ClickIndicator(dialog->chkMaskPassword);
    EXPECT_EQ(QString("###"), dialog->txtPassword->displayText());
    // A text such as "Monday, 9 March 2026 - 08:05:09" matches: English names, a day of one or two
    // digits, and a time with two digits in each part.
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]+day, \\d\\d? [A-Z][a-z]+ \\d{4} - \\d\\d:\\d\\d:\\d\\d$")
                    .match(dialog->lblDateTime->text())
                    .hasMatch())
        << dialog->lblDateTime->text().toStdString();
    EXPECT_TRUE(dialog->tmrMain->isActive());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(QDialog::Rejected, dialog->result());
    // Closing must also stop the clock's timer, or it would go on firing for a hidden dialog.
    EXPECT_FALSE(dialog->tmrMain->isActive());
  }
  EXPECT_TRUE(TIniFile(Globals.SettingsFile).ReadBool("Settings", "MaskPassword", false));
  auto dialog = LoginWith(kOtherUser, "abc");
  EXPECT_TRUE(dialog->chkMaskPassword->isChecked());
  EXPECT_EQ(QString("###"), dialog->txtPassword->displayText());
  ShootDialog(*dialog, "login", *dialog->txtPassword);
}

// ---- password change

class PasswordChangeTest : public AccessTest {
 protected:
  // The dialog changes the password of the logged-in user, so alice is logged on, and
  // Globals.ResourceID set to hers, before a test makes the dialog.
  PasswordChangeTest() { shell_test::LogOn(organizer, kOtherUser, kOtherPassword); }

  std::unique_ptr<TfrmPasswordChange> ChangeTo(const std::string& new1, const std::string& new2) {
    auto dialog = std::make_unique<TfrmPasswordChange>();
    dialog->show();
    QTest::keyClicks(dialog->txtNew1, QString::fromStdString(new1));
    QTest::keyClicks(dialog->txtNew2, QString::fromStdString(new2));
    return dialog;
  }
};

TEST_F(PasswordChangeTest, ShowsTheUserAndMasksByDefault) {
  auto dialog = ChangeTo("new one", "new one");
  EXPECT_EQ(QString(kOtherUser), dialog->lblUserid->text());
  EXPECT_EQ(QString("Alice Liddell"), dialog->lblName->text());
  // "new one" has seven characters, the blank included, hence seven asterisks. The mask is on from
  // the start here, while the login dialog starts without it.
  EXPECT_EQ(QString("*******"), dialog->txtNew1->displayText());
  ShootDialog(*dialog, "password_change", *dialog->txtNew1);
  gui_test::ClickIndicator(dialog->chkMaskPassword);
  EXPECT_EQ(QString("new one"), dialog->txtNew2->displayText());
}

TEST_F(PasswordChangeTest, RefusedEntriesKeepTheDialogOpen) {
  struct Case {
    const char* new1;
    const char* new2;
    const char* message;
  };
  // The second row shows that entries of blanks count as empty, even when their lengths differ.
  // The third shows that letter case matters when the two are compared, and the last that one
  // filled field is reported as a mismatch and not as missing.
  const Case cases[] = {
      {"", "", "Please enter a new password first."},
      {"   ", " ", "Please enter a new password first."},
      {"one", "One", "Passwords do not match, please enter the same new password twice."},
      {"one", "", "Passwords do not match, please enter the same new password twice."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new1);
    // A new catcher for each case, so the list compared below holds the messages of that case
    // alone.
    MessageCatcher messages;
    auto dialog = ChangeTo(c.new1, c.new2);
    dialog->btnOK->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(std::vector<std::string>{c.message}, messages.Shown());
  }
  // One check after all the cases is enough: had any of them changed the password, the old one
  // would no longer log on.
  ExpectPasswordIs(kOtherUser, organizer.other_id, kOtherPassword, "one");
}

TEST_F(PasswordChangeTest, DeclinedWarningChangesNothing) {
  // The catcher answers the warning with Cancel, so the change stops before anything is written
  // and the dialog stays open for another try.
  MessageCatcher messages(mrCancel);
  auto dialog = ChangeTo("new one", "new one");
  dialog->btnOK->click();
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(1u, messages.Shown().size());
  EXPECT_EQ(TMsgDlgType::mtWarning, messages.Types()[0]);
  // A position of 0 means that the message begins with this text; what follows it is left open.
  EXPECT_EQ(0u, messages.Shown()[0].find("Your password is about to be changed.\n\n"));
  ExpectPasswordIs(kOtherUser, organizer.other_id, kOtherPassword, "new one");
}

TEST_F(PasswordChangeTest, ChangeSetsTheEnginePasswordAndTheStoredDigestTogether) {
  MessageCatcher messages;
  // The entries differ in their outer blanks and still match, so both are trimmed before they are
  // compared. What gets stored is "Tea Party 9", with its inner blanks kept.
  auto dialog = ChangeTo("  Tea Party 9 ", "Tea Party 9");
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Accepted, dialog->result());
  // The warning comes first and the success message second, so index 1 is the success.
  ASSERT_EQ(2u, messages.Shown().size());
  EXPECT_EQ("Your password has been successfully changed. Remember to use your new password "
            "next time you login.",
            messages.Shown()[1]);
  ExpectPasswordIs(kOtherUser, organizer.other_id, "Tea Party 9", kOtherPassword);
  // The other user's password is untouched.
  ExpectPasswordIs(organizer.account.DefaultUser, 1, organizer.account.DefaultPassword, "Tea Party 9");
}

TEST_F(PasswordChangeTest, FailedChangeLeavesBothPasswordsAsTheyWere) {
  // Another program holds the user's row, so writing the digest fails after the engine
  // password has already changed inside the transaction.
  TQvoDataBase other;
  other.SetDirectory(organizer.DataDir());
  other.SetDataBaseName("Kestrum.qvo");
  other.SetMasterKey(organizer.account.MasterKey);
  // A single short lock retry keeps this connection from waiting long.
  other.SetLockRetryMaximum(1);
  other.SetLockRetryInterval(1);
  other.BeforeLogin = [](TQvoDataBase&, std::string& u, std::string& p, std::string&) {
    u = kOtherUser;
    p = kOtherPassword;
  };
  other.Open();
  TQvoTable users;
  users.SetDataBase(&other);
  users.SetTableName("KestrumUsers");
  users.Open();
  ASSERT_TRUE(users.Locate("LoginName", Variant(kOtherUser), 0));
  // Edit takes the lock on alice's row and nothing posts it, so the row stays locked during the
  // whole attempt made by the dialog below.
  users.Edit();

  MessageCatcher messages;
  auto dialog = ChangeTo("Tea Party 9", "Tea Party 9");
  dialog->btnOK->click();
  EXPECT_EQ(QDialog::Rejected, dialog->result());
  ASSERT_EQ(2u, messages.Shown().size());
  EXPECT_EQ("Unspecified error has occurred, change of password failed", messages.Shown()[1]);
  // The transaction has to be ended on the failing path too. An open one would keep the half-made
  // change pending on the module's connection.
  EXPECT_FALSE(organizer.module.dbMain.InTransaction());
  // Cancel drops the edit unwritten, so what ExpectPasswordIs reads from the row is what the
  // dialog left there.
  users.Cancel();
  users.Close();
  other.Close();
  ExpectPasswordIs(kOtherUser, organizer.other_id, kOtherPassword, "Tea Party 9");
}

// ---- program lock dialogs

// A main window stand-in that may refuse to close.
class TMainStandIn : public QWidget {
 public:
  bool refuse = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // A close event is accepted unless told otherwise. Ignoring it makes close() fail and the
    // window stay visible; otherwise the window is hidden.
    if (refuse) event->ignore();
  }
};

class UnlockTest : public AccessTest {
 protected:
  UnlockTest() {
    shell_test::LogOn(organizer, kOtherUser, kOtherPassword);
    main.setGeometry(100, 100, 800, 600);
    main.show();
    // The unlock dialog finds the window to sit over, and to close on shutdown, through this
    // global, so it must be set before a dialog is made.
    Globals.MainWindowHandle = &main;
    for (QWidget* window : {&messages_window, &where_am_i, &clock}) window->show();
    TShellSeams& seams = ShellSeams();
    // The seams hand out the fixture's plain widgets in place of the real tool windows, so a test
    // can see which ones the lock hides and shows again.
    seams.MyMessagesWindow = [this] { return &messages_window; };
    seams.WhereAmIWindow = [this] { return &where_am_i; };
    seams.ClockToolbar = [this] { return &clock; };
  }
  // The seams' functions capture this fixture. They are replaced before its members are destroyed,
  // so none is left pointing at dead windows.
  ~UnlockTest() override { ShellSeams() = TShellSeams(); }

  TMainStandIn main;
  QWidget messages_window, where_am_i, clock;
};

TEST_F(UnlockTest, WrongPasswordOrOtherLetterCaseKeepsItLocked) {
  // Hidden before the lock, this window must still be hidden after unlocking: the dialog brings
  // back just those windows that were visible when it hid them.
  where_am_i.hide();
  TfrmUnlock dialog;
  dialog.show();
  EXPECT_FALSE(messages_window.isVisible());
  EXPECT_FALSE(clock.isVisible());
  std::string upper = kOtherPassword;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Here the password must match exactly. Unlike in the password change, a blank at the end is not
  // trimmed away, and neither another letter case nor an extra leading character is accepted.
  for (const std::string& typed : {std::string(), std::string("wrong"), upper,
                                   std::string(kOtherPassword) + " ", "x" + std::string(kOtherPassword)}) {
    SCOPED_TRACE(typed);
    QTest::keyClicks(dialog.txtPassword, QString::fromStdString(typed));
    QTest::keyClick(dialog.txtPassword, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
  }
  // Neither Esc nor closing the window unlocks.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(messages_window.isVisible());

  QTest::keyClicks(dialog.txtPassword, kOtherPassword);
  // "Wonder Land 7" has 13 characters, so 13 marks appear.
  EXPECT_EQ(QString("#############"), dialog.txtPassword->displayText());
  dialog.btnOK->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(QDialog::Accepted, dialog.result());
  EXPECT_TRUE(messages_window.isVisible());
  EXPECT_FALSE(where_am_i.isVisible());
  EXPECT_TRUE(clock.isVisible());
}

TEST_F(UnlockTest, SitsUnderTheMiddleOfTheMainWindowUnlessAScreenSaverRuns) {
  TfrmUnlock under;
  under.show();
  const QRect main_frame = main.frameGeometry();
  EXPECT_NEAR(main_frame.center().x(), under.frameGeometry().center().x(), 1);
  // With a main window that has no frame, at top 100 and 600 high, the centre is at y 399 and the
  // dialog's top at 419. The horizontal check allows one pixel because centres are rounded to
  // whole numbers.
  EXPECT_EQ(main_frame.center().y() + 20, under.frameGeometry().top());
  // With true the dialog is centred vertically as well, instead of starting below the middle.
  TfrmUnlock middle(true);
  middle.show();
  EXPECT_NEAR(main_frame.center().y(), middle.frameGeometry().center().y(), 1);
}

TEST_F(UnlockTest, ShutdownClosesTheMainWindowAndEndsTheDialog) {
  TfrmUnlock dialog;
  dialog.show();
  // The main window may refuse to close, for instance over unsaved work. The lock must then stay
  // up, or a refused shutdown would be a way past the password.
  main.refuse = true;
  dialog.btnCancel->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(main.isVisible());
  main.refuse = false;
  dialog.btnCancel->click();
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(QDialog::Rejected, dialog.result());
}

// Records the documents the desktop is asked to open.
class TOpenedFiles : public QObject {
  Q_OBJECT
 public:
  std::vector<QString> files;
 public slots:
  // QDesktopServices calls this by its name, given as a string, so it has to be a slot known to
  // Qt's meta-object system; hence Q_OBJECT here and the .moc include at the end.
  void Open(const QUrl& url) { files.push_back(url.toLocalFile()); }
};

TEST_F(AccessTest, WelcomeTellsTheAccountOfTheSettingsAndOpensTheHelpFile) {
  TIniFile ini(Globals.SettingsFile);
  ini.WriteString("Settings", "DefaultUser", "Admin");
  ini.WriteString("Settings", "DefaultPassword", "Open Sesame");
  // AppDir must end with a slash, because the help file's name is appended to it directly.
  Globals.AppDir = organizer.folder.Path() + "/";
  TfrmWelcome welcome;
  welcome.show();
  EXPECT_EQ(QString("Admin"), welcome.lblUserid->text());
  EXPECT_EQ(QString("Open Sesame"), welcome.lblPassword->text());
  EXPECT_FALSE(welcome.chkShow->isChecked());
  ShootDialog(welcome, "welcome", *welcome.lblPassword);
  TOpenedFiles opened;
  // While this handler is set, file addresses go to opened and not to a program on the desktop. It
  // is removed before opened is destroyed.
  QDesktopServices::setUrlHandler("file", &opened, "Open");
  welcome.btnHelp->click();
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(std::vector<QString>{QString::fromStdString(Globals.AppDir + "kestrum.chm")}, opened.files);
  QTest::keyClick(&welcome, Qt::Key_Escape);
  EXPECT_EQ(QDialog::Rejected, welcome.result());
}

TEST_F(UnlockTest, LockHelpTellsTheDefaultPasswordOverTheMainWindow) {
  TfrmLockhelp help;
  help.show();
  // The password shown is the default account's, although alice is the one logged on.
  EXPECT_EQ(QString::fromStdString(organizer.account.DefaultPassword), help.lblPassword->text());
  EXPECT_EQ(QString("Close"), help.btnOK->text());
  EXPECT_NEAR(main.frameGeometry().center().x(), help.frameGeometry().center().x(), 1);
  ShootDialog(help, "lock_help", *help.lblPassword);
  gui_test::ClickIndicator(help.chkShow);
  help.btnOK->click();
  EXPECT_EQ(QDialog::Accepted, help.result());
  // The tick can still be read after the dialog has closed, which lets a caller find out the
  // user's choice from it.
  EXPECT_TRUE(help.chkShow->isChecked());
}

}  // namespace

#include "access_test.moc"
