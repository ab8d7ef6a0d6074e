// The phone dialer dialog.
#include "organizer/areas/contacts/contact_dial.h"

#include <QDesktopServices>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "organizer/areas/contacts/contact_dial_settings.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_popups.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"

// Runs the phone dialer dialog. The constructor builds the controls and loads the connection
// settings into Globals.PhoneDialer, which is read again at each click, so settings changed while
// the dialog is open count from the next dial. Dial reduces the typed text to dialling characters
// and hands it either to the desktop as a link or to modem1. Dialling by modem and hanging up both
// go through PrepareModem first, because modem1 keeps its port, command and number between calls.
TfrmContactDial::TfrmContactDial(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Phone Dialer");
  lblName = new QLabel(this);
  QFont bold = lblName->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  lblName->setFont(bold);
  lblNumber = new QLabel("Number:", this);
  txtNumber = new QLineEdit(this);
  txtNumber->setObjectName("txtNumber");
  AttachEditPopup(txtNumber);
  lblNumber->setBuddy(txtNumber);
  btnDial = new QPushButton("Dial", this);
  btnDial->setDefault(true);
  btnHangup = new QPushButton("Hangup", this);
  btnClose = new QPushButton("Close", this);
  btnConnectionSettings = new QPushButton("Connection Settings", this);
  btnConnectionSettings->setToolTip("Configure the connection settings");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblName);
  auto* number = new QHBoxLayout;
  number->addWidget(lblNumber);
  number->addWidget(txtNumber, 1);
  layout->addLayout(number);
  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDial);
  buttons->addWidget(btnHangup);
  buttons->addWidget(btnConnectionSettings);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);

  connect(btnDial, &QPushButton::clicked, this, [this] { btnDialClick(); });
  connect(btnHangup, &QPushButton::clicked, this, [this] { btnHangupClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnConnectionSettings, &QPushButton::clicked, this,
          [this] { btnConnectionSettingsClick(); });
  // Starting values only: PrepareModem sets the port and mode again before each dial or hang-up.
  // The language is set here alone.
  modem1.SetComPort(dpCOM1);
  modem1.SetLanguage(dlEnglish);
  modem1.SetMode(mDirect);
  setMinimumWidth(420);
  FormCreate();
}

void TfrmContactDial::FormCreate() { LoadConnectionSettings(); }

void TfrmContactDial::FormShow() { CentreOverOwner(*this, Globals.MainWindowHandle); }

// Keys other than Esc must go to the base class by its qualified name; a plain keyPressEvent call
// would come straight back here without end.
void TfrmContactDial::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmContactDial::btnDialClick() {
  // The length is checked after the reduction, so characters that are dropped don't count: 80
  // remaining characters are dialled, 81 are refused.
  const std::string number = DialableNumber(Trim(txtNumber->text().toStdString()));
  if (number.empty() || number.size() > kMaxDialNumberLength) {
    MessageDlg(number.empty() ? "Please enter a number to dial"
                              : Format("The number to dial may have at most %d characters",
                                       static_cast<int>(kMaxDialNumberLength)),
               TMsgDlgType::mtError, mbOK, this);
    txtNumber->setFocus();
    return;
  }
  const TPhoneDialer& settings = Globals.PhoneDialer;
  if (settings.UseDialer) {
    if (settings.ConnectModem) DialNumberModem(number);
    else DialNumberTapi(number);
    return;
  }
  // Saying Yes opens the settings but does not dial; the user presses Dial again, and the reloaded
  // settings then choose the way.
  if (MessageDlg("Connection Settings have not been configured\r\n\r\n"
                 "Would you like to configure these settings now?",
                 TMsgDlgType::mtError, mbYes | mbNo, this) == mrYes)
    ShowConnectionSettings(this);
}

void TfrmContactDial::btnHangupClick() {
  if (!Globals.PhoneDialer.ConnectModem) return;
  PrepareModem("ATZ", "");
  // No pick-up message may appear while hanging up, so the handler is cleared before the modem
  // runs.
  modem1.OnDialed = nullptr;
  std::string result;
  modem1.Dial(result);
}

void TfrmContactDial::btnConnectionSettingsClick() { ShowConnectionSettings(this); }

void TfrmContactDial::DialNumberModem(const std::string& number) {
  PrepareModem(Globals.PhoneDialer.ModemInitString, number);
  // The message box is modal, so the hang-up command that follows the dial waits until the user
  // has closed it.
  modem1.OnDialed = [this] {
    MessageDlg(modem1.PickUpMessage(), TMsgDlgType::mtInformation, mbOK, this);
  };
  std::string result;
  modem1.Dial(result);
  // The handler holds this dialog and belongs to this one call, so it is removed once the dial
  // returns.
  modem1.OnDialed = nullptr;
}

void TfrmContactDial::DialNumberTapi(const std::string& number) {
  // The number holds dialling characters only; "#" must be escaped in a link.
  std::string link = "tel:";
  // A bare "#" would start the link's fragment and cut the number short. For example, 12#3 becomes
  // tel:12%233. The number is reduced again here because this method can be called without
  // btnDialClick.
  for (char c : DialableNumber(number)) link += c == '#' ? std::string("%23") : std::string(1, c);
  // fromEncoded takes the text as already escaped, so the %23 stays as written.
  if (!QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(link))))
    MessageDlg("Cannot connect to TAPI. Please ensure TAPI is installed and configured "
               "correctly on this machine.",
               TMsgDlgType::mtError, mbOK, this);
}

void TfrmContactDial::PrepareModem(const std::string& command, const std::string& number) {
  const TPhoneDialer& settings = Globals.PhoneDialer;
  modem1.SetMode(mDirect);
  modem1.SetComPort(static_cast<TComPort>(settings.ModemPort));
  // The user may name other devices for the ports ("COM1=/dev/ttyUSB0").
  const TIniFile ini(Globals.SettingsFile);
  // The device names are read at each call, from the section of the current user, so an edit to
  // the settings file counts at the next dial.
  const std::string section = UserSectionName("ConnectionSettings");
  // The key number is the port's value plus one, so value 0 reads "COM1". A port without an entry
  // gets an empty path.
  for (int port = dpCOM1; port <= dpCOM4; ++port)
    modem1.SetDevicePath(static_cast<TComPort>(port),
                         ini.ReadString(section, Format("COM%d", port + 1), ""));
  // The command may be the user's own init string; a carriage return inside it would end the modem
  // command early.
  modem1.SetDialCommand(WithoutControlCharacters(command));
  modem1.SetNumberToDial(number);
}

void TfrmContactDial::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmContactDial::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

void ShowPhoneDialer(const std::string& name, const std::string& number) {
  // The dialog lives on the stack, so it and its children are gone when exec returns. The number
  // is only a suggestion: Dial reads whatever the edit holds then.
  TfrmContactDial dialog(Globals.MainWindowHandle);
  dialog.lblName->setText(QString::fromStdString(name));
  dialog.txtNumber->setText(QString::fromStdString(number));
  dialog.exec();
}
