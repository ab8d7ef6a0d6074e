// The expense filter dialog.
#include "organizer/areas/expenses/expense_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "organizer/areas/expenses/expense_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_dialog_layout.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/qt_dates.h"

// Shows the user's saved expense filter for editing and writes it back on OK. The constructor
// builds and connects the fields, then FormCreate attaches the category chooser and loads the
// saved values, so the dialog is already filled when its creator gets it. Saving goes through
// SaveExpenseFilterData, which the OK handler calls before it closes the dialog; Cancel just
// closes. The check box holds the opposite of the stored Filtered flag and also decides, through
// EnableControls, whether the other fields can be used.
TfrmExpenseFilter::TfrmExpenseFilter(QWidget* parent) : TAreaFilterDialog(parent) {
  setWindowTitle("Expense Filter");
  chkDisplayAllExpenses = new QCheckBox("Display all expenses", this);
  chkDisplayAllExpenses->setObjectName("chkDisplayAllExpenses");
  Panel1 = NewFilterPanel(*this);
  lblFrom = new QLabel("From:", Panel1);
  dtFrom = DateField(Panel1, "dtFrom");
  imgDateFrom = SelectDateButton(Panel1, "imgDateFrom");
  lblTo = new QLabel("To:", Panel1);
  dtTo = DateField(Panel1, "dtTo");
  imgDateTo = SelectDateButton(Panel1, "imgDateTo");
  lblAmount = new QLabel("Amount:", Panel1);
  cmbAmount = new QComboBox(Panel1);
  cmbAmount->setObjectName("cmbAmount");
  // The position of an entry is what gets saved as AmountType and what ExpenseQueryBounds later
  // switches on, so the entries must keep the order of the at... constants.
  cmbAmount->addItems({"Greater than or equal", "Less than or equal", "Equal"});
  floatAmount = new QDoubleSpinBox(Panel1);
  floatAmount->setObjectName("floatAmount");
  floatAmount->setDecimals(2);
  floatAmount->setRange(-999999999, 999999999);
  floatAmount->setGroupSeparatorShown(true);
  floatAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);
  floatAmount->setAlignment(Qt::AlignRight);
  floatAmount->setMinimumWidth(120);
  lblCategories = new QLabel("Categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  NewOKCancel(this, btnOK, btnCancel);
  LayOutFilterDialog(*this, chkDisplayAllExpenses, Panel1,
                     {{lblFrom, {dtFrom, imgDateFrom}},
                      {lblTo, {dtTo, imgDateTo}},
                      {lblAmount, {cmbAmount, floatAmount}},
                      CategoriesLine(lblCategories, txtCategories, btnCategories)},
                     btnOK, btnCancel);
  resize(400, 250);

  // Qt emits clicked for the user's clicks but not for setChecked, so code that sets the box must
  // call EnableControls itself, as the load does.
  connect(chkDisplayAllExpenses, &QCheckBox::clicked, this, [this] { chkDisplayAllExpensesClick(); });
  connect(imgDateFrom, &QToolButton::clicked, this, [this] { imgDateFromClick(); });
  connect(imgDateTo, &QToolButton::clicked, this, [this] { imgDateToClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetEscapeList(cmbAmount);
  FormCreate();
}

void TfrmExpenseFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  LoadExpenseFilterData();
}

void TfrmExpenseFilter::LoadExpenseFilterData() {
  TExpenseFilterValues values;
  if (ReadExpenseFilter(values)) {
    chkDisplayAllExpenses->setChecked(!values.Filtered);
    dtFrom->setDate(ToQDate(values.FromDate));
    dtTo->setDate(ToQDate(values.ToDate));
    // A stored kind outside the three entries, say 5, falls back to atGreaterOrEqual; passed on as
    // it is, it would leave nothing selected and the next save would store -1.
    cmbAmount->setCurrentIndex(values.AmountType >= 0 && values.AmountType < cmbAmount->count()
                                   ? values.AmountType
                                   : atGreaterOrEqual);
    floatAmount->setValue(values.Amount);
  } else {
    // Without a saved filter the box is ticked and the dates are preset to today and tomorrow, for
    // example 14 and 15 May.
    const TDateTime today = DateOf(ExpensesNow());
    chkDisplayAllExpenses->setChecked(true);
    dtFrom->setDate(ToQDate(today));
    dtTo->setDate(ToQDate(today + 1));
    cmbAmount->setCurrentIndex(atGreaterOrEqual);
    floatAmount->setValue(0);
  }
  LoadFilterCategories(dbMod->tblExpenseFilter);
  EnableControls(!chkDisplayAllExpenses->isChecked());
}

// The fields are read even while "Display all expenses" is ticked, so the dates and amount survive
// switching the filter off.
void TfrmExpenseFilter::SaveExpenseFilterData() {
  TExpenseFilterValues values;
  values.Filtered = !chkDisplayAllExpenses->isChecked();
  values.FromDate = FromQDate(dtFrom->date());
  values.ToDate = FromQDate(dtTo->date());
  values.AmountType = cmbAmount->currentIndex();
  values.Amount = static_cast<float>(floatAmount->value());
  values.Categories = CheckedCategoryList();
  SaveExpenseFilter(values);
}

// Qt disables children along with Panel1, but a child disabled by its own call stays disabled when
// the panel is enabled again, so the same list has to serve both directions.
void TfrmExpenseFilter::EnableControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{Panel1, lblFrom, lblTo, lblAmount, lblCategories,
                                                    dtFrom, dtTo, cmbAmount, floatAmount,
                                                    txtCategories, btnCategories})
    w->setEnabled(enabled);
  imgDateFrom->setVisible(enabled);
  imgDateTo->setVisible(enabled);
}

void TfrmExpenseFilter::chkDisplayAllExpensesClick() {
  EnableControls(!chkDisplayAllExpenses->isChecked());
}

void TfrmExpenseFilter::imgDateFromClick() { ShowDatePicker(*dtFrom); }

void TfrmExpenseFilter::imgDateToClick() { ShowDatePicker(*dtTo); }

void TfrmExpenseFilter::btnOKClick() {
  // Saved before accept, because the caller refreshes the page from the stored filter once the
  // dialog has closed with OK.
  SaveExpenseFilterData();
  accept();
}
