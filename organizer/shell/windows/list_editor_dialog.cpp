// The shared part of the list editors.
#include "organizer/shell/windows/list_editor_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>

#include "platform/gui/edit_list_box.h"

// Turns key presses anywhere in the window into calls of the derived editor's handlers, through an
// event filter on the whole application, and ties FormShow and FormClose to showing and finishing
// the dialog.
TListEditorDialog::TListEditorDialog(QWidget* parent) : QDialog(parent) {
  qApp->installEventFilter(this);
}

void TListEditorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore after minimizing, and must
  // not run FormShow again.
  if (!event->spontaneous()) FormShow();
}

void TListEditorDialog::done(int result) {
  if (list_) list_->EndEdit();
  // Set before the call, so a done() reached from inside FormClose cannot run it twice.
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  QDialog::done(result);
}

bool TListEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != this || !isVisible())
    return QDialog::eventFilter(watched, event);
  if (list_ && list_->Editing()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Keypad keys carry an extra modifier; without dropping it, Shift with the keypad's Insert would
  // not equal ShiftModifier.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() == Qt::Key_Insert) {
    if (mods == Qt::ShiftModifier)
      btnNewAlternateClick();
    else
      btnNewClick();
  } else if (key->key() == Qt::Key_F2 && mods == Qt::NoModifier) {
    btnEditClick();
  } else if (key->key() == Qt::Key_D && mods == Qt::ShiftModifier) {
    btnDeleteClick();
  } else if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
    reject();
  } else {
    return false;
  }
  return true;
}
