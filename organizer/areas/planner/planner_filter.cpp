// The planner filter dialog.
#include "organizer/areas/planner/planner_filter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "organizer/areas/planner/planner_legend_list.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_dialog_layout.h"
#include "platform/gui/drop_down_button.h"

// Builds the widgets, connects them and then lets FormCreate fill them from the user's stored
// filter. From there the "Display all events" box drives EnableControls, and OK hands the whole
// choice to SavePlannerFilter. FormCreate has to run last, as it writes to widgets made before it.
TfrmPlannerFilter::TfrmPlannerFilter(QWidget* parent) : TAreaFilterDialog(parent) {
  setWindowTitle("Planner Filter");
  chkDisplayAllPlanners = new QCheckBox("Display all events", this);
  chkDisplayAllPlanners->setObjectName("chkDisplayAllPlanners");
  Panel1 = NewFilterPanel(*this);
  lblCategories = new QLabel("Categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  lblEvent = new QLabel("Event:", Panel1);
  cmbPlannerTaskFilter = new TPlannerLegendCombo(true, 18, Panel1);
  cmbPlannerTaskFilter->setObjectName("cmbPlannerTaskFilter");
  NewOKCancel(this, btnOK, btnCancel);
  LayOutFilterDialog(*this, chkDisplayAllPlanners, Panel1,
                     {CategoriesLine(lblCategories, txtCategories, btnCategories),
                      {lblEvent, {cmbPlannerTaskFilter}, true}},
                     btnOK, btnCancel);
  resize(340, 190);

  connect(chkDisplayAllPlanners, &QCheckBox::clicked, this, [this] { chkDisplayAllPlannersClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetEscapeList(cmbPlannerTaskFilter);
  FormCreate();
}

void TfrmPlannerFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  // Preset to 0, the value for all types, and an empty category list.
  int event_type = 0;
  std::string categories;
  const bool filtered = GetPlannerFilter(event_type, categories);
  chkDisplayAllPlanners->setChecked(!filtered);
  cmbPlannerTaskFilter->SetLegend(event_type);
  // A stored type missing from the list leaves no entry selected; the first entry is taken then,
  // so that OK has one to read.
  if (cmbPlannerTaskFilter->currentIndex() < 0) cmbPlannerTaskFilter->setCurrentIndex(0);
  LoadFilterCategories(dbMod->tblPlannerFilter);
  // Called directly because setChecked does not emit clicked, the signal the box is connected to.
  EnableControls();
}

void TfrmPlannerFilter::EnableControls() {
  const bool enabled = !chkDisplayAllPlanners->isChecked();
  // The casts give the braced list one element type, without which the loop would not compile.
  for (QWidget* w : {Panel1, static_cast<QWidget*>(lblCategories),
                     static_cast<QWidget*>(txtCategories), static_cast<QWidget*>(btnCategories),
                     static_cast<QWidget*>(lblEvent), static_cast<QWidget*>(cmbPlannerTaskFilter)})
    w->setEnabled(enabled);
}

void TfrmPlannerFilter::chkDisplayAllPlannersClick() { EnableControls(); }

void TfrmPlannerFilter::btnOKClick() {
  // Type and categories are passed on even when the filter is being switched off.
  SavePlannerFilter(!chkDisplayAllPlanners->isChecked(), cmbPlannerTaskFilter->Legend(),
                    CheckedCategoryList());
  accept();
}
