// The planner filter dialog.
#include "organizer/areas/planner/planner_filter.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "organizer/areas/planner/planner_legend_list.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_routines.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"

TfrmPlannerFilter::TfrmPlannerFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Planner Filter");
  chkDisplayAllPlanners = new QCheckBox("Display all events", this);
  chkDisplayAllPlanners->setObjectName("chkDisplayAllPlanners");
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  Panel1 = frame;
  Panel1->setObjectName("Panel1");
  lblCategories = new QLabel("Categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  lblEvent = new QLabel("Event:", Panel1);
  cmbPlannerTaskFilter = new TPlannerLegendCombo(true, 18, Panel1);
  cmbPlannerTaskFilter->setObjectName("cmbPlannerTaskFilter");
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);

  auto* panel = new QGridLayout(Panel1);
  panel->addWidget(lblCategories, 0, 0);
  auto* categories = new QHBoxLayout;
  categories->addWidget(txtCategories, 1);
  categories->addWidget(btnCategories);
  panel->addLayout(categories, 0, 1);
  panel->addWidget(lblEvent, 1, 0);
  panel->addWidget(cmbPlannerTaskFilter, 1, 1);
  panel->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkDisplayAllPlanners);
  layout->addWidget(Panel1);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(340, 190);

  connect(chkDisplayAllPlanners, &QCheckBox::clicked, this, [this] { chkDisplayAllPlannersClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmPlannerFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  int event_type = 0;
  std::string categories;
  const bool filtered = GetPlannerFilter(event_type, categories);
  chkDisplayAllPlanners->setChecked(!filtered);
  cmbPlannerTaskFilter->SetLegend(event_type);
  if (cmbPlannerTaskFilter->currentIndex() < 0) cmbPlannerTaskFilter->setCurrentIndex(0);
  LoadFilterCategories(dbMod->tblPlannerFilter);
  EnableControls();
}

void TfrmPlannerFilter::EnableControls() {
  const bool enabled = !chkDisplayAllPlanners->isChecked();
  for (QWidget* w : {Panel1, static_cast<QWidget*>(lblCategories),
                     static_cast<QWidget*>(txtCategories), static_cast<QWidget*>(btnCategories),
                     static_cast<QWidget*>(lblEvent), static_cast<QWidget*>(cmbPlannerTaskFilter)})
    w->setEnabled(enabled);
}

void TfrmPlannerFilter::chkDisplayAllPlannersClick() { EnableControls(); }

void TfrmPlannerFilter::btnOKClick() {
  SavePlannerFilter(!chkDisplayAllPlanners->isChecked(), cmbPlannerTaskFilter->Legend(),
                    CheckedCategoryList());
  accept();
}

void TfrmPlannerFilter::FormShow() {
  CentreOverOwner(*this, FromReporting ? ReportingWindow : Globals.MainWindowHandle);
}

void TfrmPlannerFilter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmPlannerFilter::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !IsComboDroppedDown(*cmbPlannerTaskFilter)) reject();
}

void TfrmPlannerFilter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}
