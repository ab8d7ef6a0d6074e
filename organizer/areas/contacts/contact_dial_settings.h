// TfrmContactDialSettings, "Connection Settings": how the phone dialer dials, through the
// desktop's telephony (a tel: link the desktop hands to its phone program) or straight
// through a modem on a serial port with an init string. Kept per user in the settings
// file's "ConnectionSettings" section.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmContactDialSettings : public QDialog {
 public:
  // Builds the dialog and fills it from Globals.PhoneDialer (FormCreate).
  explicit TfrmContactDialSettings(QWidget* parent = nullptr);

  // Ticks the radio buttons, picks the port and the init string from Globals.PhoneDialer;
  // OK is enabled only when a connection type was configured.
  void FormCreate();
  // Centres the dialog over the window that opened it.
  void FormShow();
  // Esc cancels, except while the port list is dropped down.
  void FormKeyDown(QKeyEvent* event);
  // Shows the telephony picture and enables its label when tapi; shows the modem picture
  // and enables the port and init string controls when modem.
  void EnableDisableControls(bool tapi, bool modem);
  // Either radio button was clicked.
  void rbTapiClick();
  // Saves the dialog's values as the user's connection settings and closes with OK.
  void btnOKClick();

  // Children, owned by the dialog through Qt's parent chain.
  QRadioButton* rbTapi;
  QRadioButton* rbModem;
  QLabel* lblTapi;
  QLabel* imgTapi;
  QLabel* lblCom;
  QComboBox* cmbCom;
  QLabel* lblInit;
  QLineEdit* txtInit;
  QLabel* imgModem;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Opens the settings dialog modally over parent; on OK reloads the connection settings into
// Globals.PhoneDialer. True when the dialog was closed with OK.
bool ShowConnectionSettings(QWidget* parent);
