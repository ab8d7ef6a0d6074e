// Placement and the Esc key of the areas' filter dialogs.
#include "organizer/shell/core/area_filter_dialog.h"

#include <QKeyEvent>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_routines.h"
#include "platform/gui/dialog_basics.h"

TAreaFilterDialog::TAreaFilterDialog(QWidget* parent) : QDialog(parent) {}

void TAreaFilterDialog::FormShow() {
  CentreOverOwner(*this, FromReporting ? ReportingWindow : Globals.MainWindowHandle);
}

void TAreaFilterDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placed on every show event, after the base class has handled it, so a reopened dialog is
  // centred again.
  FormShow();
}

void TAreaFilterDialog::FormKeyDown(QKeyEvent* event) {
  // With no list set, Esc rejects at once.
  if (event->key() == Qt::Key_Escape && !(escape_list_ && IsComboDroppedDown(*escape_list_))) reject();
}

void TAreaFilterDialog::keyPressEvent(QKeyEvent* event) {
  // Esc is kept from QDialog, whose own handling would reject the dialog even while the list is
  // open.
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}
