// TfrmPasswordChange, "Password Change": the logged-in user types a new password twice; the
// engine's password of his login and the digest kept in his KestrumUsers row change together
// inside one transaction of the database, or neither changes.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPasswordChange : public QDialog {
 public:
  // Builds the dialog and runs FormCreate.
  explicit TfrmPasswordChange(QWidget* parent = nullptr);

  // Applies the mask and shows the user's login name and full name.
  void FormCreate();
  // Masks both new-password edits with "*" when chkMaskPassword is ticked.
  void chkMaskPasswordClick();
  void SetPasswordMask();
  // Checks the two entries, asks for confirmation and changes the password. Closes with OK
  // after a change, with Cancel when it failed (nothing changed); stays open after a refused
  // entry or a declined confirmation.
  void btnOKClick();

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblUserid;
  QLabel* lblName;
  QLineEdit* txtNew1;
  QLineEdit* txtNew2;
  QCheckBox* chkMaskPassword;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
