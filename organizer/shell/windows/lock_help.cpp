// The lock help window.
#include "organizer/shell/windows/lock_help.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/shell/core/account_settings.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"

// Builds a fixed-width notice about locking that shows the default password from the settings file
// and offers a box to skip the notice next time. The constructor makes and lays out all the
// controls; each show then centres the window over the main one. The tick is only held in chkShow
// here, not written to the settings.
TfrmLockhelp::TfrmLockhelp(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Lock Kestrum");
  // Read once, at construction: a window already built keeps showing the password it started with.
  const TAccountSettings account = ReadAccountSettings(TIniFile(Globals.SettingsFile));
  lblAbout = new QLabel(
      "The facility to lock Kestrum is useful when you quickly want to secure your organizer, "
      "when leaving your machine, or for privacy. Please see the help file for more deailed "
      "information regarding this feature.",
      this);
  lblFirstTime = new QLabel(
      "Your are about to lock Kestrum for the first time. After you close this window, Kestrum "
      "will be locked and will require a password to unlock it. The password required is the "
      "same password used when you logged in to Kestrum.",
      this);
  lblDefault = new QLabel("Unless you have changed it, the default password is:", this);
  lblPassword = new QLabel(QString::fromStdString(account.DefaultPassword), this);
  lblPassword->setObjectName("lblPassword");
  lblPassword->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = lblPassword->font();
  bold.setBold(true);
  lblPassword->setFont(bold);
  // Only the two long texts wrap; the short label stays on one line beside the password.
  for (QLabel* label : {lblAbout, lblFirstTime}) label->setWordWrap(true);
  chkShow = new QCheckBox("Don't show this screen next time", this);
  btnOK = new QPushButton("Close", this);

  auto* password = new QHBoxLayout;
  password->addWidget(lblDefault);
  password->addWidget(lblPassword);
  // Takes up the spare width, so the password stays next to its label.
  password->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblAbout);
  layout->addSpacing(6);
  layout->addWidget(lblFirstTime);
  layout->addSpacing(6);
  layout->addLayout(password);
  layout->addSpacing(8);
  layout->addLayout(ButtonRow({chkShow}, {btnOK}, btnOK));
  setFixedWidth(440);
  // Close ends the dialog as accepted, while Esc takes QDialog's default and rejects it.
  connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
  // With the width already fixed at 440, this settles the height the wrapped texts need.
  adjustSize();
}

void TfrmLockhelp::FormShow() { CentreOverOwner(*this, Globals.MainWindowHandle); }

void TfrmLockhelp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Unlike a call in the constructor, this uses the main window's position at the time of showing.
  FormShow();
}
