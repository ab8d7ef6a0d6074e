// TfrmTaskFilter, "Task Filter": whether the active-task list shows every active task or only
// those due in a range of days, at a percentage complete (at least, at most or exactly), of
// one priority (0 all) and carrying one of the ticked categories; kept in the user's
// TaskFilter row. The completed list is never filtered.
#pragma once

#include "organizer/shell/core/area_filter_dialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;
class TDropDownButton;

class TfrmTaskFilter : public TAreaFilterDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmTaskFilter(QWidget* parent = nullptr);

  // Handlers and methods.
  void FormCreate();
  void chkDisplayAllTasksClick();
  // The criteria can be changed only when On (the box "Display all active tasks" unticked).
  void EnableControls(bool On);
  // Fills the fields from the user's row; without one: every active task, due from today to
  // tomorrow, "Greater than or equal" 0 %, priority 0.
  void LoadTodoFilterData();
  void SaveTaskFilterData();
  void btnOKClick();
  void imgDateFromClick();
  void imgDateToClick();

  QCheckBox* chkDisplayAllTasks;
  QWidget* Panel1;  // the criteria
  QLabel* lblFrom;
  QDateEdit* dtFrom;
  QToolButton* imgDateFrom;
  QLabel* lblTo;
  QDateEdit* dtTo;
  QToolButton* imgDateTo;
  QLabel* lblPercent;
  QComboBox* cmbPercent;  // "Greater than or equal", "Less than or equal", "Equal"
  QSpinBox* spinPercent;  // 0..100
  QLabel* lblPriority;
  QSpinBox* spinPriority;  // 0..10
  QLabel* lblPriorityNote;
  QLabel* lblCategories;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
