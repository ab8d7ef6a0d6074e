// TfrmContactDial, "Phone Dialer": dials a contact's number through the way the user chose
// in the connection settings, the desktop's telephony (a tel: link handed to the desktop)
// or a modem on a serial port, and hangs the modem up on request.
#pragma once

#include <QDialog>

#include <string>

#include "organizer/areas/contacts/dialer.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The longest number the dialer dials.
inline constexpr size_t kMaxDialNumberLength = 80;

class TfrmContactDial : public QDialog {
 public:
  // Builds the dialog and loads the connection settings (FormCreate).
  explicit TfrmContactDial(QWidget* parent = nullptr);

  // Loads the user's connection settings into Globals.PhoneDialer.
  void FormCreate();
  // Centres the dialog over the main window.
  void FormShow();
  // Esc closes the dialog with Cancel.
  void FormKeyDown(QKeyEvent* event);
  // Dials the edit's number the configured way. The number keeps only its dialling
  // characters; without any, or with more than kMaxDialNumberLength, nothing is dialled.
  // Before any configuration it offers to open the connection settings.
  void btnDialClick();
  // With a modem: sends "ATZ", then "ATH". With telephony: nothing.
  void btnHangupClick();
  void btnConnectionSettingsClick();
  // Dials number through the modem; between the dial and the hang-up command the user is
  // told to pick up the phone.
  void DialNumberModem(const std::string& number);
  // Hands number to the desktop as a tel: link.
  void DialNumberTapi(const std::string& number);

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblName;
  QLabel* lblNumber;
  QLineEdit* txtNumber;
  QPushButton* btnDial;
  QPushButton* btnHangup;
  QPushButton* btnClose;
  QPushButton* btnConnectionSettings;
  TDialer modem1;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Points modem1 at the configured port with command and number.
  void PrepareModem(const std::string& command, const std::string& number);
};

// Opens the phone dialer modally over the main window with the contact's name and number
// filled in (both may be empty).
void ShowPhoneDialer(const std::string& name, const std::string& number);
