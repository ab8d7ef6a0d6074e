// The welcome window.
#include "organizer/shell/windows/welcome.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "organizer/shell/core/account_settings.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Builds a fixed-width dialog that reads the account settings once, at construction, and shows the
// default user id and password as bold, selectable text between wrapped instructions. The
// constructor creates the children, arranges them in layouts, connects the two buttons and centres
// the result. OK accepts the dialog, while the help button opens a local file and leaves the
// dialog open. The check box is connected to nothing here, so its state is read from chkShow while
// the dialog still exists.
QLabel* WrappedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// A label whose text the user can select and copy (the account's words).
QLabel* ValueLabel(const std::string& text, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The label's font is copied, made bold and set back, so family and size stay those of the
  // desktop.
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

TfrmWelcome::TfrmWelcome(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Welcome to Kestrum");
  const TAccountSettings account = ReadAccountSettings(TIniFile(Globals.SettingsFile));

  lblWelcome = WrappedLabel(
      "Welcome to Kestrum, your personal organizer for appointments, tasks, contacts, "
      "anniversaries, expenses and the year ahead.",
      this);
  // The heading is scaled from the label's own font and so follows the desktop's size: 10 points
  // become 11.5.
  QFont heading = lblWelcome->font();
  heading.setPointSizeF(heading.pointSizeF() * 1.15);
  heading.setBold(true);
  lblWelcome->setFont(heading);
  lblInstructions = WrappedLabel(
      "When you close this window you will see a login dialog box asking for a Userid and "
      "Password. Please enter the following:",
      this);
  lblUserid = ValueLabel(account.DefaultUser, this);
  lblUserid->setObjectName("lblUserid");
  lblPassword = ValueLabel(account.DefaultPassword, this);
  lblPassword->setObjectName("lblPassword");
  lblNote = WrappedLabel(
      "Please note the above is case sensitive so enter the login details exactly as above. "
      "Once you have logged in, we strongly suggest you create a new Userid and Password via "
      "the User Management facility. Please see the help file for more information.",
      this);
  chkShow = new QCheckBox("Don't show this screen next time", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setToolTip("Close this window and continue to login screen");
  btnHelp = new QPushButton("Show Help", this);
  btnHelp->setToolTip("Launch Kestrum help file");

  // The form layout is created without a parent; addLayout below hands it to the dialog's layout,
  // which then owns it.
  auto* account_rows = new QFormLayout;
  account_rows->addRow("Userid:", lblUserid);
  account_rows->addRow("Password:", lblPassword);
  account_rows->setContentsMargins(24, 0, 0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblWelcome);
  layout->addSpacing(8);
  layout->addWidget(lblInstructions);
  layout->addLayout(account_rows);
  layout->addWidget(lblNote);
  layout->addSpacing(8);
  layout->addLayout(ButtonRow({chkShow}, {btnHelp, btnOK}, btnOK));
  setFixedWidth(460);

  connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
  // The height of wrapped labels depends on the width, so the size is settled only after the width
  // is fixed and the layout filled. Centring comes last because it needs the final size.
  adjustSize();
  CentreOverOwner(*this, nullptr);
}

void TfrmWelcome::btnHelpClick() {
  // The file name is appended without a separator, so AppDir must already end in one.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Globals.AppDir + "kestrum.chm")));
}
