// TfrmExpenseFilter, "Expense Filter": whether the expense list shows all of the user's
// expenses or only those within two dates, with an amount bound and of the ticked
// categories, kept in the user's ExpenseFilter row.
#pragma once

#include "organizer/shell/core/area_filter_dialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TDropDownButton;

class TfrmExpenseFilter : public TAreaFilterDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmExpenseFilter(QWidget* parent = nullptr);

  // Handlers and methods.
  void FormCreate();
  void imgDateFromClick();
  void imgDateToClick();
  void chkDisplayAllExpensesClick();
  void btnOKClick();
  void EnableControls(bool enabled);
  void LoadExpenseFilterData();
  void SaveExpenseFilterData();

  QCheckBox* chkDisplayAllExpenses;
  QWidget* Panel1;
  QLabel* lblFrom;
  QDateEdit* dtFrom;
  QToolButton* imgDateFrom;
  QLabel* lblTo;
  QDateEdit* dtTo;
  QToolButton* imgDateTo;
  QLabel* lblAmount;
  QComboBox* cmbAmount;  // "Greater than or equal", "Less than or equal", "Equal"
  QDoubleSpinBox* floatAmount;
  QLabel* lblCategories;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
