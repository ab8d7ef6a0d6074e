// TfrmLogin, "Kestrum Login": asks for a user id and password and opens the organizer's
// database in that user's name. The default account opens the file exclusively, every other
// user shares it. A user has three attempts; a refused user (inactive, or the default account
// already connected) ends the dialog at once. The dialog is shown while the data module
// (dbMod) exists and supplies the data module's login credentials while it lives.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmLogin : public QDialog {
 public:
  // Builds the dialog and runs FormCreate.
  explicit TfrmLogin(QWidget* parent = nullptr);
  ~TfrmLogin() override;

  // Reads the mask setting, applies it, shows the clock and starts it.
  void FormCreate();
  // Shows the current date and time in lblDateTime.
  void tmrMainTimer();
  // Masks the password with "#" when chkMaskPassword is ticked.
  void chkMaskPasswordClick();
  // One login attempt with the typed user id and password. The dialog closes with OK when
  // the database is open; with Cancel after the third failed attempt or when the user is
  // refused; otherwise it stays open for the next attempt, its password cleared. The user is
  // found as the engine finds it, whatever the letter case (ResourceIDOfLogin); a name the
  // engine takes but that names no organizer user fails as a wrong password does.
  void btnOKClick();
  // Stops the clock and keeps the mask setting ("Settings"/"MaskPassword").
  void FormCloseQuery();

  // The user id as typed, without the blanks around it: the name every step of the login
  // and the start-up after it uses.
  std::string UserId() const;
  // "Change password after login" is ticked.
  bool ChangePasswordAfterLogin() const;

  // Counts the attempts: 1 before the first, 4 after the third.
  int Tag = 1;

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblUserid;
  QLabel* lblPassword;
  QLineEdit* txtUserid;
  QLineEdit* txtPassword;
  QCheckBox* chkMaskPassword;
  QCheckBox* chkPassword;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* lblDateTime;
  QTimer* tmrMain;

  // Every way of closing the dialog passes through FormCloseQuery.
  void done(int result) override;

 private:
  // After a failed attempt: the password cleared and the user id focused for the next one;
  // after the third the dialog ends with Cancel.
  void AttemptFailed();
};
