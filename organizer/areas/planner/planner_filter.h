// TfrmPlannerFilter, "Planner Filter": whether the planner shows all events or only those of
// one type and/or carrying one of the ticked categories, kept in the user's PlannerFilter row.
#pragma once

#include "organizer/shell/core/area_filter_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDropDownButton;
class TPlannerLegendCombo;

class TfrmPlannerFilter : public TAreaFilterDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmPlannerFilter(QWidget* parent = nullptr);

  // Handlers and methods.
  void FormCreate();
  void chkDisplayAllPlannersClick();
  // Stores the choice in the user's row and closes with OK.
  void btnOKClick();
  // The panel, its labels, the categories and the type list are enabled exactly when the
  // filter is on ("Display all events" not ticked).
  void EnableControls();

  QCheckBox* chkDisplayAllPlanners;
  QWidget* Panel1;
  QLabel* lblCategories;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QLabel* lblEvent;
  TPlannerLegendCombo* cmbPlannerTaskFilter;  // "All" and the fifteen types
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
