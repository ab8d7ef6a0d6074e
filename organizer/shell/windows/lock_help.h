// TfrmLockhelp, "Lock Kestrum": explains the program lock before its first use and tells the
// default password (from the account settings). Its caller reads chkShow.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmLockhelp : public QDialog {
 public:
  explicit TfrmLockhelp(QWidget* parent = nullptr);

  // Centres the window over the main window.
  void FormShow();

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblAbout;
  QLabel* lblFirstTime;
  QLabel* lblDefault;
  QLabel* lblPassword;
  QCheckBox* chkShow;  // "Don't show this screen next time"
  QPushButton* btnOK;

 protected:
  void showEvent(QShowEvent* event) override;
};
