// Message boxes and dialog placing on Qt widgets.
#include "platform/gui/dialog_basics.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace {

// The function-local static is built on first use, so a handler can be installed even while other
// files' globals are still being initialized. It is returned by reference because
// SetMessageDlgHandler swaps the very object MessageDlg reads.
TMessageDlgHandler& Handler() {
  static TMessageDlgHandler handler;
  return handler;
}

}  // namespace

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, QWidget* parent) {
  // Done before the handler is asked, so a handler also receives mbOK rather than 0.
  if (buttons == 0) buttons = mbOK;
  if (Handler()) return Handler()(text, type, buttons);

  QMessageBox box(parent);
  switch (type) {
    case TMsgDlgType::mtWarning:
      box.setIcon(QMessageBox::Warning);
      box.setWindowTitle("Warning");
      break;
    case TMsgDlgType::mtError:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle("Error");
      break;
    case TMsgDlgType::mtInformation:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle("Information");
      break;
    case TMsgDlgType::mtConfirmation:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle("Confirm");
      break;
  }
  box.setText(QString::fromStdString(text));
  struct Choice {
    int button;
    QMessageBox::StandardButton standard;
    int result;
  };
  const Choice choices[] = {{mbYes, QMessageBox::Yes, mrYes},
                            {mbNo, QMessageBox::No, mrNo},
                            {mbOK, QMessageBox::Ok, mrOk},
                            {mbCancel, QMessageBox::Cancel, mrCancel}};
  for (const Choice& choice : choices)
    if (buttons & choice.button) box.addButton(choice.standard);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // button() gives null for a standard button that was not added, so without the null check a box
  // closed with no button reported would match the first absent choice.
  for (const Choice& choice : choices)
    if (clicked != nullptr && clicked == box.button(choice.standard)) return choice.result;
  // Reached when no button was reported. With mbYes | mbNo (3) there is no Cancel bit but a No
  // bit, giving mrNo; with mbOK (4) neither is set, giving mrCancel.
  return (buttons & mbCancel) || !(buttons & mbNo) ? mrCancel : mrNo;
}

QPoint WindowPlace(const QWidget& window) { return window.geometry().topLeft(); }

void PlaceWindowAt(QWidget& window, const QPoint& place) { window.setGeometry(QRect(place, window.size())); }

void CentreOverOwner(QWidget& window, const QWidget* owner) {
  // A window that was never shown has no size of its own yet: it gets the one showing it
  // would give it.
  if (!window.isVisible()) {
    // The style comes first and the layout second, since both feed the size hint adjustSize uses.
    // WA_Resized marks a window given an explicit size, which is kept.
    window.ensurePolished();
    if (QLayout* layout = window.layout()) layout->activate();
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
  }
  const QSize size = window.frameGeometry().size();
  QPoint centre;
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  // An owner inside another window (a plug-in's page) is taken where it is on the screen.
  if (owner != nullptr && owner->isVisible())
    centre = owner->isWindow() ? owner->frameGeometry().center()
                               : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()).center();
  else if (screen != nullptr)
    centre = screen->availableGeometry().center();
  QPoint top_left(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    // right() is left + width - 1, hence the + 1: in an area from 0 to 999 a window 200 wide
    // starts at 800 at most. The outer max wins for a window wider than the area, keeping its left
    // edge on the screen.
    top_left.setX(std::max(area.left(), std::min(top_left.x(), area.right() - size.width() + 1)));
    top_left.setY(std::max(area.top(), std::min(top_left.y(), area.bottom() - size.height() + 1)));
  }
  window.move(top_left);
}
