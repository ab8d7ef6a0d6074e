// TfrmUnlock, "Unlock Kestrum": the modal dialog over the locked main window. Only the
// logged-in user's password (letter case counts) closes it; "Shutdown" closes the main window
// instead, which ends the program. While it is open the My Messages and Where Am I windows
// and the "Calendar / Clock" toolbar are hidden; the right password shows them again.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmUnlock : public QDialog {
 public:
  // screen_saver_runs: the lock panel runs a screen saver, so the dialog sits in the middle
  // of the main window instead of under the lock picture.
  explicit TfrmUnlock(bool screen_saver_runs = false, QWidget* parent = nullptr);

  // Hides the modeless windows and the clock toolbar (remembering which were visible) and
  // places the dialog over the main window.
  void FormShow();
  // Unlocks when the typed password is the user's: shows the hidden windows again and
  // closes. Otherwise clears the password and keeps the focus there.
  void btnOKClick();
  // The dialog may close only after the right password.
  bool FormCloseQuery() const { return may_close_; }
  // "Shutdown": closes the main window (the shutdown runs); the dialog ends with it.
  void btnCancelClick();

  // Children, owned by the dialog through Qt's parent chain.
  QLineEdit* txtPassword;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool screen_saver_runs_;
  bool messages_visible_ = false;    // My Messages was visible and is hidden
  bool where_am_i_visible_ = false;  // Where Am I was visible and is hidden
  bool clock_visible_ = false;       // the clock toolbar was visible
  bool may_close_ = false;           // the right password was typed
};
