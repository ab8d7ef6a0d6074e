// The event filter dialog.
#include "organizer/areas/calendar/event_filter.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_dialog_layout.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"

TfrmEventFilter::TfrmEventFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Event Filter");
  chkDisplayAllEvents = new QCheckBox("Display all events", this);
  Panel1 = NewFilterPanel(*this);
  lblCategories = new QLabel("Show only events of these categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  NewOKCancel(this, btnOK, btnCancel);
  LayOutFilterDialog(*this, chkDisplayAllEvents, Panel1,
                     {CategoriesLine(lblCategories, txtCategories, btnCategories, true)}, btnOK, btnCancel);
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
