// The event filter dialog.
#include "organizer/areas/calendar/event_filter.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"

TfrmEventFilter::TfrmEventFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Event Filter");
  chkDisplayAllEvents = new QCheckBox("Display all events", this);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  static_cast<QFrame*>(Panel1)->setFrameShape(QFrame::StyledPanel);
  lblCategories = new QLabel("Show only events of these categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);

  auto* panel = new QVBoxLayout(Panel1);
  panel->addWidget(lblCategories);
  auto* categories = new QHBoxLayout;
  categories->addWidget(txtCategories, 1);
  categories->addWidget(btnCategories);
  panel->addLayout(categories);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkDisplayAllEvents);
  layout->addWidget(Panel1);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(340, 170);

  connect(chkDisplayAllEvents, &QCheckBox::clicked, this, [this] { chkDisplayAllEventsClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmEventFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  LoadEventFilterData();
}

void TfrmEventFilter::LoadEventFilterData() {
  std::string categories;
  const bool filtered = GetEventFilter(categories);
  chkDisplayAllEvents->setChecked(!filtered);
  LoadFilterCategories(dbMod->tblEventFilter);
  EnableControls(!chkDisplayAllEvents->isChecked());
}

void TfrmEventFilter::SaveEventFilterData() {
  SaveEventFilter(!chkDisplayAllEvents->isChecked(), CheckedCategoryList());
}

void TfrmEventFilter::EnableControls(bool enabled) {
  for (QWidget* w : {Panel1, static_cast<QWidget*>(lblCategories),
                     static_cast<QWidget*>(txtCategories), static_cast<QWidget*>(btnCategories)})
    w->setEnabled(enabled);
}

void TfrmEventFilter::chkDisplayAllEventsClick() { EnableControls(!chkDisplayAllEvents->isChecked()); }

void TfrmEventFilter::btnOKClick() {
  SaveEventFilterData();
  accept();
}

void TfrmEventFilter::FormShow() {
  CentreOverOwner(*this, FromReporting ? ReportingWindow : Globals.MainWindowHandle);
}

void TfrmEventFilter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmEventFilter::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
}

void TfrmEventFilter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}
