// TfrmWelcome, "Welcome to Kestrum": the first-run window before the login. It tells the user
// the default account's user id and password (from the account settings) and offers not to
// show itself again; the start-up keeps that choice.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmWelcome : public QDialog {
 public:
  explicit TfrmWelcome(QWidget* parent = nullptr);

  // Opens the help file "kestrum.chm" of the program folder with the desktop's default
  // program for it.
  void btnHelpClick();

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblWelcome;
  QLabel* lblInstructions;
  QLabel* lblUserid;
  QLabel* lblPassword;
  QLabel* lblNote;
  QCheckBox* chkShow;  // "Don't show this screen next time"
  QPushButton* btnOK;
  QPushButton* btnHelp;
};
