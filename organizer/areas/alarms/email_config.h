// TfrmEmailSettings, "Email Configuration": the user's SMTP server, port, login and sender for
// the alarms' e-mail, kept in the user's AlarmsMRU row, except the password, which goes to the
// user's own password file (email_password.h) and shows as "#" characters. "Test
// Configuration" tries a connection with the typed server and login without the window
// waiting for it, and says "Connection successful" or "Connection failed" when it is done.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "organizer/areas/alarms/alarm_mail.h"

class QLineEdit;
class QPushButton;

class TfrmEmailSettings : public QDialog {
 public:
  // FormCreate: the six edits from the user's AlarmsMRU row and password file.
  explicit TfrmEmailSettings(QWidget* parent = nullptr);
  ~TfrmEmailSettings() override;

  // The settings the edits show (port 0 when its text is not a number).
  TSmtpSettings Typed() const;

  // Handlers.
  void FormShow();
  // Saves the settings (the password to the password file, EmailPassword left empty) and
  // closes with OK.
  void btnOKClick();
  // Starts the connection test; its answer comes when it is done.
  void btnTestClick();

  // Where the test goes; by default the organizer's mailer. Tests replace it.
  std::function<void(const TSmtpSettings&, std::function<void(bool connected)>)> TestConnection;

  QLineEdit* txtPort;
  QLineEdit* txtUsername;
  QLineEdit* txtPassword;
  QLineEdit* txtHost;
  QLineEdit* txtFromName;
  QLineEdit* txtFromAddress;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnTest;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The port text as a number: 0 when it is not a whole number (blanks around it allowed).
int EmailPortOf(const std::string& text);
