// The anniversary filter dialog.
#include "organizer/areas/anniversaries/anniversary_filter.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_dialog_layout.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"

TfrmAnniversaryFilter::TfrmAnniversaryFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Anniversary Filter");
  chkDisplayAllAnniversaries = new QCheckBox("Display all anniversaries", this);
  chkDisplayAllAnniversaries->setObjectName("chkDisplayAllAnniversaries");
  Panel1 = NewFilterPanel(*this);
  lblCategories = new QLabel("Categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  NewOKCancel(this, btnOK, btnCancel);
  LayOutFilterDialog(*this, chkDisplayAllAnniversaries, Panel1,
                     {CategoriesLine(lblCategories, txtCategories, btnCategories, true)}, btnOK, btnCancel);
  resize(340, 170);

  connect(chkDisplayAllAnniversaries, &QCheckBox::clicked, this, [this] { chkDisplayAllAnniversariesClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmAnniversaryFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  std::string categories;
  chkDisplayAllAnniversaries->setChecked(!GetAnniversaryFilter(categories));
  LoadFilterCategories(dbMod->tblAnniversaryFilter);
  EnableControls(!chkDisplayAllAnniversaries->isChecked());
}

void TfrmAnniversaryFilter::EnableControls(bool enabled) {
  for (QWidget* w : {Panel1, static_cast<QWidget*>(lblCategories), static_cast<QWidget*>(txtCategories),
                     static_cast<QWidget*>(btnCategories)})
    w->setEnabled(enabled);
}

void TfrmAnniversaryFilter::chkDisplayAllAnniversariesClick() {
  EnableControls(!chkDisplayAllAnniversaries->isChecked());
}

void TfrmAnniversaryFilter::btnOKClick() {
  SaveAnniversaryFilter(!chkDisplayAllAnniversaries->isChecked(), CheckedCategoryList());
  accept();
}

void TfrmAnniversaryFilter::FormShow() {
  CentreOverOwner(*this, FromReporting ? ReportingWindow : Globals.MainWindowHandle);
}

void TfrmAnniversaryFilter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAnniversaryFilter::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
}

void TfrmAnniversaryFilter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}
