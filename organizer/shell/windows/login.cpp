// The login dialog: one attempt per OK, the default account's exclusive open, the refusal
// of inactive and already connected users, and the messages of a failed logon.
#include "organizer/shell/windows/login.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/storage/engine_errors.h"
#include "organizer/shell/core/account_settings.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/date_time.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/password_char.h"

namespace {

// Engine errors the login explains to the user.
constexpr int kFileCannotBeOpened = 8449;    // an exclusive open meets another user
// The same message answers this code and a name that ResourceIDOfLogin does not find, so the user
// cannot tell which of the two was wrong.
constexpr int kBadUserNameOrPassword = 10036;

}  // namespace

// Builds the controls, wires them, registers the credentials callback with the data module and
// only then runs FormCreate, which reads the stored mask setting into controls that must exist by
// that time.
TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Kestrum Login");
  // CustomizeWindowHint drops the default title bar buttons, so the title bar offers no close
  // button and the user leaves through OK, Cancel or the Escape key.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  lblUserid = new QLabel("Userid:", this);
  lblPassword = new QLabel("Password:", this);
  txtUserid = new QLineEdit(this);
  txtUserid->setObjectName("txtUserid");
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  lblUserid->setBuddy(txtUserid);
  lblPassword->setBuddy(txtPassword);
  chkMaskPassword = new QCheckBox("Mask password", this);
  chkPassword = new QCheckBox("Change password after login", this);
  lblDateTime = new QLabel(this);
  lblDateTime->setObjectName("lblDateTime");
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  tmrMain = new QTimer(this);
  tmrMain->setInterval(1000);

  auto* fields = new QGridLayout;
  fields->addWidget(lblUserid, 0, 0);
  fields->addWidget(txtUserid, 0, 1);
  fields->addWidget(lblPassword, 1, 0);
  fields->addWidget(txtPassword, 1, 1);
  fields->addWidget(chkMaskPassword, 2, 1);
  fields->addWidget(chkPassword, 3, 1);
  fields->setColumnMinimumWidth(1, 220);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addSpacing(6);
  layout->addWidget(lblDateTime);
  // Enter anywhere presses OK once.
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));
  // The layout fixes the dialog at its preferred size; the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(tmrMain, &QTimer::timeout, this, [this] { tmrMainTimer(); });
  connect(chkMaskPassword, &QCheckBox::clicked, this, [this] { chkMaskPasswordClick(); });
  connect(chkPassword, &QCheckBox::clicked, this, [this] { chkMaskPasswordClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

  if (dbMod != nullptr)
    dbMod->LoginCredentials = [this](std::string& user_id, std::string& password) {
      user_id = UserId();
      password = txtPassword->text().toStdString();
    };
  FormCreate();
  CentreOverOwner(*this, nullptr);
}

TfrmLogin::~TfrmLogin() {
  // Without this the data module would keep a callback into a destroyed dialog.
  if (dbMod != nullptr) dbMod->LoginCredentials = nullptr;
}

void TfrmLogin::FormCreate() {
  Tag = 1;
  const TIniFile ini(Globals.SettingsFile);
  chkMaskPassword->setChecked(ini.ReadBool(kGlobalSettingsSection, "MaskPassword", false));
  // setChecked does not emit clicked, so the stored setting is applied to the password field by
  // hand.
  chkMaskPasswordClick();
  // The timer first fires after a full second; this call fills the label until then.
  tmrMainTimer();
  tmrMain->start();
}

void TfrmLogin::tmrMainTimer() {
  lblDateTime->setText(
      QString::fromStdString(FormatDateTime("dddddd - tt", Now())));
}

void TfrmLogin::chkMaskPasswordClick() {
  SetPasswordChar(*txtPassword, chkMaskPassword->isChecked() ? '#' : 0);
}

// Only the user id is trimmed. The password is passed on exactly as typed, blanks included.
std::string TfrmLogin::UserId() const { return Trim(txtUserid->text().toStdString()); }

bool TfrmLogin::ChangePasswordAfterLogin() const { return chkPassword->isChecked(); }

void TfrmLogin::btnOKClick() {
  // Counted before anything can fail, so a refusal by the engine and an unknown organizer user
  // both use up one attempt.
  ++Tag;
  TQvoDataBase& database = dbMod->dbMain;
  const TAccountSettings account = ReadAccountSettings(TIniFile(Globals.SettingsFile));
  const std::string user_id = UserId();
  try {
    // Key and open mode have to be set before Open, because they decide how the file is opened.
    // The account settings are read afresh for each attempt.
    database.SetMasterKey(account.MasterKey);
    database.SetExclusive(user_id == account.DefaultUser);
    database.Open();
    const int user = ResourceIDOfLogin(user_id);
    if (user == -1) {
      // The engine knows the name, the organizer has no user of it: as a wrong password.
      database.Close();
      MessageDlg("Invalid Userid or Password", TMsgDlgType::mtError, mbOK, this);
      AttemptFailed();
      return;
    }
    std::string login_name;
    LoginNameOfUser(user, login_name);
    // Exclusive is set for the default account only, so other users skip the connection test.
    if (database.Exclusive() && IsUserConnected(user)) {
      database.Close();
      MessageDlg("User is already connected - " + login_name + "\n\n" +
                     "Only one user with the same userid can be connected at any one time. "
                     "Either disconnect the other user, or login with a different userid.",
                 TMsgDlgType::mtError, mbOK, this);
      // A refusal ends the dialog directly, whatever the count of attempts, while a wrong password
      // goes through AttemptFailed and may be tried again.
      reject();
      return;
    }
    if (!IsUserActive(user)) {
      database.Close();
      MessageDlg("User is configured as inactive - " + login_name + "\n\n" +
                     "This userid is valid but has been configured as inactive by the "
                     "administrator. Refer to your administrator, or set the userid to "
                     "\"active\" via the User Administration utility.",
                 TMsgDlgType::mtError, mbOK, this);
      reject();
      return;
    }
  } catch (const EQvoDatabaseError& error) {
    // The file is closed again on each path that does not accept, so the next attempt starts from
    // a closed database with its own key and open mode.
    database.Close();
    if (error.ErrorCode() == kFileCannotBeOpened)
      MessageDlg("The \"" + account.DefaultUser + "\" userid must be the only account logged on. " +
                     "Please ensure no-one else is connected when logging on with a userid of \"" +
                     account.DefaultUser + "\".",
                 TMsgDlgType::mtError, mbOK, this);
    else if (error.ErrorCode() == kBadUserNameOrPassword)
      MessageDlg("Invalid Userid or Password", TMsgDlgType::mtError, mbOK, this);
    AttemptFailed();
    return;
  }
  accept();
}

void TfrmLogin::AttemptFailed() {
  txtPassword->clear();
  txtUserid->setFocus();
  // Tag starts at 1 and btnOKClick has already raised it: it is 2 after the first failure, 3 after
  // the second and 4 after the third, which closes the dialog.
  if (Tag >= 4) reject();
}

void TfrmLogin::FormCloseQuery() {
  tmrMain->stop();
  TIniFile(Globals.SettingsFile)
      .WriteBool(kGlobalSettingsSection, "MaskPassword", chkMaskPassword->isChecked());
}

void TfrmLogin::done(int result) {
  // accept and reject both end here, so the clock stops and the mask setting is stored after a
  // login as well as after a cancel.
  FormCloseQuery();
  QDialog::done(result);
}
