// The password change: checks of the two entries, the confirmation, and the change of both
// stored forms of the password in one transaction.
#include "organizer/shell/windows/password_change.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/storage/security_manager.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/user_password.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/password_char.h"

namespace {

// Takes a new password typed twice and stores it in two places, the engine's account and the
// user's table row. btnOKClick leads the way: it checks the entries, asks for confirmation, looks
// up the login name and calls ChangeUserPassword, which makes both writes in one transaction and
// throws on failure. Globals.ResourceID selects the user throughout, for the names shown, the
// login and the row. The dialog is accepted only after the commit.
constexpr const char kChangeFailed[] = "Unspecified error has occurred, change of password failed";

// Changes the engine password of login and the digest in the user's row, all or nothing.
void ChangeUserPassword(const std::string& login, const std::string& password) {
  TQvoDataBase& database = dbMod->dbMain;
  database.StartTransaction();
  try {
    // Done inside the transaction, so that a failure in any later step, a missing row included,
    // takes this change back too.
    database.SecurityManager().ChangePassword(login, password);
    // Declared inside the try block, so on an exception it is destroyed before the rollback runs;
    // on success it lives until after the commit.
    TTableUse users(dbMod->tblKestrumUsers);
    // Without the user's own row no other row may take the new password.
    if (!users.Find("ResourceID", Variant(Globals.ResourceID)))
      throw Exception("The users table has no row for the logged-in user");
    users->Edit();
    users->FieldByName("Data1").SetAsString(HashUserPassword(password));
    users->Post();
    database.Commit();
  } catch (...) {
    database.Rollback();
    // Rethrown unchanged: btnOKClick learns of the failure only through the exception.
    throw;
  }
}

}  // namespace

TfrmPasswordChange::TfrmPasswordChange(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Password Change");
  lblUserid = new QLabel(this);
  lblUserid->setObjectName("lblUserid");
  lblName = new QLabel(this);
  lblName->setObjectName("lblName");
  txtNew1 = new QLineEdit(this);
  txtNew1->setObjectName("txtNew1");
  txtNew2 = new QLineEdit(this);
  txtNew2->setObjectName("txtNew2");
  chkMaskPassword = new QCheckBox("Mask Password", this);
  chkMaskPassword->setChecked(true);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);

  auto* fields = new QFormLayout;
  fields->addRow("Userid:", lblUserid);
  fields->addRow("Name:", lblName);
  fields->addRow("New Password:", txtNew1);
  fields->addRow("New Password Again:", txtNew2);
  fields->addRow("", chkMaskPassword);
  txtNew1->setMinimumWidth(200);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));
  // Ties the dialog to its layout's preferred size, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(chkMaskPassword, &QCheckBox::clicked, this, [this] { chkMaskPasswordClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Comes last because it fills and masks the widgets created above. It also applies the first
  // mask, since setChecked does not emit clicked.
  FormCreate();
}

void TfrmPasswordChange::FormCreate() {
  SetPasswordMask();
  std::string login, last_name, first_name;
  LoginNameOfUser(Globals.ResourceID, login);
  GetUserNames(Globals.ResourceID, last_name, first_name);
  lblUserid->setText(QString::fromStdString(login));
  lblName->setText(QString::fromStdString(first_name + " " + last_name));
}

void TfrmPasswordChange::chkMaskPasswordClick() { SetPasswordMask(); }

void TfrmPasswordChange::SetPasswordMask() {
  // Zero stands for no mask character, which leaves the entries readable.
  const char mask = chkMaskPassword->isChecked() ? '*' : 0;
  SetPasswordChar(*txtNew1, mask);
  SetPasswordChar(*txtNew2, mask);
}

void TfrmPasswordChange::btnOKClick() {
  // Surrounding blanks never become part of the password: " abc " is stored as "abc", and an entry
  // of blanks alone counts as empty.
  const std::string new1 = Trim(txtNew1->text().toStdString());
  const std::string new2 = Trim(txtNew2->text().toStdString());
  // Only two empty entries stop here. A single empty one fails the comparison below, so past both
  // checks new1 is not empty and equals new2.
  if (new1.empty() && new2.empty()) {
    MessageDlg("Please enter a new password first.", TMsgDlgType::mtError, mbOK, this);
    txtNew1->setFocus();
    return;
  }
  if (new1 != new2) {
    MessageDlg("Passwords do not match, please enter the same new password twice.",
               TMsgDlgType::mtError, mbOK, this);
    txtNew1->setFocus();
    return;
  }
  // Any answer but OK returns with the dialog open and the entries kept.
  if (MessageDlg("Your password is about to be changed.\n\n"
                 "Please take careful note of your new password. "
                 "If you lose or forget your new password you WILL NOT be able to login to Kestrum "
                 "nor will you be able to access your data.\n\n"
                 "Continue with password change?",
                 TMsgDlgType::mtWarning, mbOK | mbCancel, this) != mrOk)
    return;
  std::string login;
  LoginNameOfUser(Globals.ResourceID, login);
  // The login starts out empty, so an empty name here means that the lookup found none; the engine
  // is then not called at all.
  if (login.empty()) {
    MessageDlg(kChangeFailed, TMsgDlgType::mtError, mbOK, this);
    reject();
    return;
  }
  try {
    ChangeUserPassword(login, new1);
  } catch (const std::exception&) {
    // The cause is not shown: the user gets the same text as for a missing login, and the dialog
    // closes as cancelled.
    MessageDlg(kChangeFailed, TMsgDlgType::mtError, mbOK, this);
    reject();
    return;
  }
  MessageDlg("Your password has been successfully changed. "
             "Remember to use your new password next time you login.",
             TMsgDlgType::mtInformation, mbOK, this);
  accept();
}
