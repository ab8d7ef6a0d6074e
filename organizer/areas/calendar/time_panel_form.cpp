// The time panel pop-up of the appointment dialog.
#include "organizer/areas/calendar/time_panel_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "organizer/controls/time_panel.h"

// Builds a frameless pop-up with the time panel above a row of two buttons, which close it through
// accept and reject. The widgets are children of the dialog, so Qt deletes them with it. The
// caller reads the chosen times from pnlTime.
TfrmTimePanel::TfrmTimePanel(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
  pnlTime = new TTimePanel(this);
  pnlTime->setObjectName("pnlTime");
  pnlTime->SetShowDays(1);
  pnlTime->SetTimeShift(15);
  pnlTime->SetTopHour(6);
  pnlTime->SetTopMin(0);
  pnlTime->SetWorkStart(9);
  pnlTime->SetWorkFinish(17);
  pnlTime->SetBorderStyle(TBorderStyle::bsSingle);
  btnOK = new QToolButton(this);
  btnOK->setText("OK");
  btnCancel = new QToolButton(this);
  btnCancel->setText("Cancel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  // The stretch factor gives the panel all the height the buttons leave over.
  layout->addWidget(pnlTime, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  resize(170, 300);
  connect(btnOK, &QToolButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmTimePanel::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
}

void TfrmTimePanel::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(event);
  // Key events arrive accepted, so an Escape handled above stops here and is not rejected a second
  // time by QDialog. Other keys keep their usual dialog handling.
  if (!event->isAccepted() || event->key() != Qt::Key_Escape) QDialog::keyPressEvent(event);
}
