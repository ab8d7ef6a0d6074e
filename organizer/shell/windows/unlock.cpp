// The unlock dialog.
#include "organizer/shell/windows/unlock.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/password_char.h"

namespace {

// Holds the user at a password prompt: showing the dialog hides other windows and notes which were
// visible, and the right password brings those back. OK and Shutdown both set may_close_ before
// they end the dialog, and done refuses every result until then, so Esc has no effect. The other
// windows are reached through functions that may be unset or return null; this helper turns both
// cases into nullptr.
QWidget* SeamWindow(const std::function<QWidget*()>& seam) { return seam ? seam() : nullptr; }

// Hides window when it exists and is visible; true when it was hidden.
bool HideVisible(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return false;
  window->hide();
  return true;
}

}  // namespace

TfrmUnlock::TfrmUnlock(bool screen_saver_runs, QWidget* parent)
    : QDialog(parent), screen_saver_runs_(screen_saver_runs) {
  setWindowTitle("Unlock Kestrum");
  // CustomizeWindowHint with only the title hint leaves a title bar without a close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* prompt = new QLabel("Kestrum is locked. Enter your password to unlock it.", this);
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setMinimumWidth(220);
  SetPasswordChar(*txtPassword, '#');
  btnOK = new QPushButton("OK", this);
  btnOK->setToolTip("Enter password and click OK to unlock");
  btnCancel = new QPushButton("Shutdown", this);
  btnCancel->setToolTip("Shutdown Kestrum without unlock");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(txtPassword);
  // Enter never shuts down.
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmUnlock::FormShow() {
  const TShellSeams& seams = ShellSeams();
  messages_visible_ = HideVisible(SeamWindow(seams.MyMessagesWindow));
  where_am_i_visible_ = HideVisible(SeamWindow(seams.WhereAmIWindow));
  QWidget* clock = SeamWindow(seams.ClockToolbar);
  // The state has to be read before hide, or it would come out false.
  clock_visible_ = clock != nullptr && clock->isVisible();
  if (clock != nullptr) clock->hide();

  const QWidget* main = Globals.MainWindowHandle;
  CentreOverOwner(*this, main);
  // Only the height changes; the horizontal centring stays. A main window frame with top 100 and
  // height 560 has its centre at 379, so the dialog's top goes to 399.
  if (main != nullptr && main->isVisible() && !screen_saver_runs_)
    move(x(), main->frameGeometry().center().y() + 20);
}

void TfrmUnlock::btnOKClick() {
  if (!CheckUserPassword(txtPassword->text().toStdString())) {
    txtPassword->clear();
    txtPassword->setFocus();
    return;
  }
  const TShellSeams& seams = ShellSeams();
  // The window is asked for again instead of being kept from FormShow, and it is shown only if it
  // was visible then.
  if (QWidget* window = SeamWindow(seams.MyMessagesWindow); window && messages_visible_) window->show();
  if (QWidget* window = SeamWindow(seams.WhereAmIWindow); window && where_am_i_visible_) window->show();
  if (QWidget* clock = SeamWindow(seams.ClockToolbar)) clock->setVisible(clock_visible_);
  // Must precede accept, which ends in done and would be ignored while the flag is false.
  may_close_ = true;
  accept();
}

void TfrmUnlock::btnCancelClick() {
  QWidget* main = Globals.MainWindowHandle;
  // close returns false when the main window refuses to close; the dialog then stays up and
  // locked.
  if (main == nullptr || !main->close()) return;
  may_close_ = true;
  reject();
}

void TfrmUnlock::done(int result) {
  // accept and reject both arrive here, so this one test covers every way of ending the dialog.
  if (FormCloseQuery()) QDialog::done(result);
}

void TfrmUnlock::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}
