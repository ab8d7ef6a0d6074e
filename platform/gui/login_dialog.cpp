// Login dialog of the database engine. The form is laid out at fixed pixel positions like
// the engine's other classic forms; the database component calls it through a hook only
// when the application has no BeforeLogin handler of its own.
#include "platform/gui/login_dialog.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

#include "platform/gui/colors.h"

namespace {

constexpr int kEditMaxLength = 40;

QString ToQ(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<int>(text.size())); }
std::string FromQ(const QString& text) { return text.toUtf8().toStdString(); }

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, bool masked) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(left, top, 200, 21);
  edit->setMaxLength(kEditMaxLength);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Disabled edits take the menu colour of the classic scheme (the face colour).
void SetEditEnabled(QLineEdit* edit, bool enabled) {
  edit->setEnabled(enabled);
  if (enabled) return;
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Disabled, QPalette::Base, clBtnFace());
  edit->setPalette(palette);
}

// The labels share a 112-pixel column left of the edits; a large desktop font is scaled down
// until the longest caption fits, so no caption runs under its edit.
void FitFontToLabelColumn(QWidget* dialog) {
  QFont font = dialog->font();
  const QString longest = QStringLiteral("Database Password:");
  qreal size = font.pointSizeF();
  if (size <= 0) return;
  while (size > 6 && QFontMetrics(font).horizontalAdvance(longest) > 108) {
    size -= 0.5;
    font.setPointSizeF(size);
  }
  dialog->setFont(font);
}

}  // namespace

TQvoPasswordDialog::TQvoPasswordDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("QvoPasswordDialog");
  setWindowTitle("Enter password");
  setFixedSize(329, 159);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, clBtnFace());
  setPalette(palette);
  setAutoFillBackground(true);
  FitFontToLabelColumn(this);

  lblMasterKey = MakeLabel(this, "lblMasterKey", 8, 20, "Database Password:");
  lblUsername = MakeLabel(this, "lblUsername", 8, 52, "User name:");
  lblPassword = MakeLabel(this, "lblPassword", 8, 92, "User Password:");
  ebMasterKey = MakeEdit(this, "ebMasterKey", 120, 16, true);
  ebUsername = MakeEdit(this, "ebUsername", 120, 48, false);
  ebPassword = MakeEdit(this, "ebPassword", 120, 88, true);

  OKButton = new QPushButton("&OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(109, 122, 75, 25);
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // Esc closes through QDialog::reject, as the cancel button does.
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  CancelButton->setGeometry(190, 122, 75, 25);
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // Tab order: OK, Cancel, master key, user name, password.
  setTabOrder(OKButton, CancelButton);
  setTabOrder(CancelButton, ebMasterKey);
  setTabOrder(ebMasterKey, ebUsername);
  setTabOrder(ebUsername, ebPassword);
}

void TQvoPasswordDialog::Prepare(const std::string& database_name, int mode,
                                 const std::string& master_key, const std::string& user_name,
                                 const std::string& password) {
  const bool key_enabled = (mode & kLoginModeMasterKey) != 0;
  const bool user_enabled = (mode & kLoginModeUser) != 0;
  ebMasterKey->setText(ToQ(master_key));
  ebUsername->setText(ToQ(user_name));
  ebPassword->setText(ToQ(password));
  SetEditEnabled(ebMasterKey, key_enabled);
  SetEditEnabled(ebUsername, user_enabled);
  SetEditEnabled(ebPassword, user_enabled);
  setWindowTitle("Database Login - " + QFileInfo(ToQ(database_name)).fileName());
  QLineEdit* first = key_enabled ? ebMasterKey : ebPassword;
  first->setFocus();
}

bool ExecutePasswordDialog(const std::string& database_name, int mode, std::string& master_key,
                           std::string& user_name, std::string& password) {
  TQvoPasswordDialog dialog;
  dialog.Prepare(database_name, mode, master_key, user_name, password);
  if (dialog.exec() != QDialog::Accepted) return false;
  user_name = FromQ(dialog.ebUsername->text());
  password = FromQ(dialog.ebPassword->text());
  master_key = FromQ(dialog.ebMasterKey->text());
  return true;
}

void ShowLoginErrorMessage(const std::string& message) {
  QMessageBox::critical(nullptr, QString(), ToQ(message), QMessageBox::Ok);
}
