// The e-mail settings dialog.
#include "organizer/areas/alarms/email_config.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/email_password.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/password_char.h"

namespace {

// Shows the stored SMTP settings in six edits and either saves them or tries them out. The
// constructor builds the controls and fills them from ApplySmtpSettings; Typed later gathers them
// into one TSmtpSettings, which both buttons use. OK splits that value between the user's database
// row and the password file. The test hands it to a replaceable function and returns at once, with
// the outcome arriving later through a callback.
QLineEdit* Edit(QWidget* parent, const char* name, int length) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(length);
  return edit;
}

std::string S(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

// Trims the text, then requires the number to use up all of it. " 587 " gives 587, while "25x"
// stops at the x and gives 0; empty text and a number too large for an int also give 0.
int EmailPortOf(const std::string& text) {
  const std::string number = Trim(text);
  int port = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), port);
  return error == std::errc() && end == number.data() + number.size() && !number.empty() ? port : 0;
}

TfrmEmailSettings::TfrmEmailSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmEmailSettings");
  setWindowTitle("Email Configuration");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  txtHost = Edit(this, "txtHost", 255);
  txtPort = Edit(this, "txtPort", 5);
  txtUsername = Edit(this, "txtUsername", 100);
  txtPassword = Edit(this, "txtPassword", 100);
  SetPasswordChar(*txtPassword, '#');
  txtFromName = Edit(this, "txtFromName", 100);
  txtFromAddress = Edit(this, "txtFromAddress", 100);
  // Every field but the password offers the shared edit menu (a password never goes into
  // the user's quick texts).
  for (QLineEdit* edit : {txtHost, txtPort, txtUsername, txtFromName, txtFromAddress})
    AttachEditPopup(edit);
  form->addRow("SMTP Host:", txtHost);
  form->addRow("Port:", txtPort);
  form->addRow("Username:", txtUsername);
  form->addRow("Password:", txtPassword);
  form->addRow("From Name:", txtFromName);
  form->addRow("From Address:", txtFromAddress);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btnTest = new QPushButton("Test Configuration", this);
  btnTest->setObjectName("btnTest");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnTest);
  buttons->addStretch();
  // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press
  // whichever one has the focus. With this off, Enter goes to OK.
  for (QPushButton* button : {btnTest, btnOK, btnCancel}) button->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  btnOK->setDefault(true);
  layout->addLayout(buttons);
  resize(360, sizeHint().height());

  TestConnection = [](const TSmtpSettings& settings, std::function<void(bool)> done) {
    AlarmMailer().TestConnection(settings, std::move(done));
  };
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });

  // FormCreate.
  TSmtpSettings stored;
  // When there is nothing to apply, the edits simply stay empty.
  if (ApplySmtpSettings(stored)) {
    txtPort->setText(QString::number(stored.Port));
    txtUsername->setText(QString::fromStdString(stored.UserID));
    txtPassword->setText(QString::fromStdString(stored.Password));
    txtHost->setText(QString::fromStdString(stored.Host));
    txtFromName->setText(QString::fromStdString(stored.FromName));
    txtFromAddress->setText(QString::fromStdString(stored.FromAddress));
  }
}

TfrmEmailSettings::~TfrmEmailSettings() = default;

TSmtpSettings TfrmEmailSettings::Typed() const {
  // The values are matched to the fields of TSmtpSettings by position, so this order must follow
  // the struct's declaration. Several neighbours are strings, and swapping them would still
  // compile.
  return {S(txtHost), EmailPortOf(S(txtPort)), S(txtUsername), S(txtPassword), S(txtFromName),
          S(txtFromAddress)};
}

void TfrmEmailSettings::FormShow() { CentreOverOwner(*this, parentWidget()); }

void TfrmEmailSettings::btnOKClick() {
  // Taken once, so the database row and the password file are written from the same values.
  const TSmtpSettings typed = Typed();
  {
    // The inner block ends the use of the table before a message box can appear and run its own
    // event loop.
    TTableUse mru(DataModule().tblAlarmsMRU);
    // The row has to be in edit mode before the fields are set; Post below completes that edit.
    EditUserRow(*mru);
    TDataSet& t = *mru;
    t.FieldByName("EmailPort").SetAsInteger(typed.Port);
    t.FieldByName("EmailUsername").SetAsString(typed.UserID);
    // Also clears a password the column may still hold.
    t.FieldByName("EmailPassword").SetAsString("");
    t.FieldByName("EmailHost").SetAsString(typed.Host);
    t.FieldByName("EmailFromName").SetAsString(typed.FromName);
    t.FieldByName("EmailFromAddress").SetAsString(typed.FromAddress);
    t.Post();
  }
  // By now the other settings are posted, so a failure here is reported and the dialog still
  // closes with OK.
  if (!SaveEmailPassword(typed.Password))
    MessageDlg("The email password could not be saved in " + EmailPasswordFile(),
               TMsgDlgType::mtError, mbOK, this);
  accept();
}

void TfrmEmailSettings::btnTestClick() {
  // Stays disabled until the answer comes, which keeps a second test from starting meanwhile.
  btnTest->setEnabled(false);
  setCursor(Qt::WaitCursor);
  // The user can close the dialog while the test runs. QPointer turns null when the dialog is
  // destroyed, and the callback then drops the answer instead of touching a dead object.
  QPointer<TfrmEmailSettings> self(this);
  TestConnection(Typed(), [self](bool connected) {
    if (!self) return;
    // The cursor and the button are restored before the message box, which blocks until it is
    // dismissed.
    self->unsetCursor();
    self->btnTest->setEnabled(true);
    if (connected)
      MessageDlg("Connection successful", TMsgDlgType::mtInformation, mbOK, self);
    else
      MessageDlg("Connection failed", TMsgDlgType::mtError, mbOK, self);
  });
}

void TfrmEmailSettings::showEvent(QShowEvent* event) {
  // The base class handles the event first; the centring then runs each time the dialog is shown.
  QDialog::showEvent(event);
  FormShow();
}
