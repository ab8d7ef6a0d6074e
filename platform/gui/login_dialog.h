// The engine's own login dialog: asks for the database password (master key), the user name
// and the user password of a database being connected. A database component reaches it
// through its LoginDialog hook, so the engine itself never depends on widgets.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// Bits of the dialog's mode.
inline constexpr int kLoginModeMasterKey = 1;  // the master key can be typed
inline constexpr int kLoginModeUser = 2;       // user name and password can be typed

// Modal form with three edits and OK/Cancel at fixed places (client area 329 x 159).
// Only the edits the mode enables take input; disabled edits keep their text visible.
class TQvoPasswordDialog : public QDialog {
 public:
  explicit TQvoPasswordDialog(QWidget* parent = nullptr);

  // Fills the edits, enables them by mode, sets the caption from the file-name part of
  // database_name and puts the focus where typing starts (master key, else password).
  void Prepare(const std::string& database_name, int mode, const std::string& master_key,
               const std::string& user_name, const std::string& password);

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblMasterKey;
  QLabel* lblUsername;
  QLabel* lblPassword;
  QLineEdit* ebMasterKey;
  QLineEdit* ebUsername;
  QLineEdit* ebPassword;
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// Shows the dialog modally. True when it was closed with OK; only then are master_key,
// user_name and password replaced by the three edits' texts. Matches the database
// component's LoginDialog hook.
bool ExecutePasswordDialog(const std::string& database_name, int mode, std::string& master_key,
                           std::string& user_name, std::string& password);

// Shows a failed logon's message in an error message box with an OK button. Matches the
// database component's ShowLoginError hook.
void ShowLoginErrorMessage(const std::string& message);
