// The expense dialog.
#include "organizer/areas/expenses/expense_form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "organizer/areas/alarms/item_alarm.h"
#include "organizer/areas/recurrence/item_dialog_layout.h"
#include "organizer/areas/recurrence/item_recurrence.h"
#include "organizer/shell/core/alarm_button.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/qt_dates.h"

namespace {

// Runs the dialog in which one expense is entered or changed, without storing the expense itself.
// The plain fields travel as one TExpenseValues through SetValues and Values, while the repeat
// rule goes through the TItemRecurrence object and the alarm through AlarmButtonClick. The
// constructor builds all widgets before FormCreate puts them in the state of a new expense. For an
// existing one, EditMode and MasterID have to be set before the Alarm button is used, since its
// handler reads them at the click.
QString QText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The widgets are children of the dialog and are deleted by Qt with it, while recurrence_ belongs
// to the unique_ptr; recur_owner is passed on to it and plays no other part here.
TfrmExpenses::TfrmExpenses(QWidget* parent, QWidget* recur_owner)
    : QDialog(parent), recurrence_(std::make_unique<TItemRecurrence>(recur_owner)) {
  setWindowTitle("New Expense");
  auto* lblDate = new QLabel("Date:", this);
  cmbDate = DateField(this, "cmbDate");
  imgDate = SelectDateButton(this, "imgDate");
  auto* lblDescription = new QLabel("Description:", this);
  txtDescription = new QLineEdit(this);
  txtDescription->setObjectName("txtDescription");
  txtDescription->setMaxLength(255);
  auto* lblVendor = new QLabel("Vendor:", this);
  cmbVendor = new QComboBox(this);
  cmbVendor->setObjectName("cmbVendor");
  cmbVendor->setEditable(true);
  // Pressing Enter must not add the typed text to the choices, which come from SetVendors alone.
  cmbVendor->setInsertPolicy(QComboBox::NoInsert);
  cmbVendor->setMaxVisibleItems(20);
  // The length limit sits on the inner line edit, which exists only after setEditable(true).
  cmbVendor->lineEdit()->setMaxLength(255);
  auto* lblAmount = new QLabel("Amount:", this);
  floatAmount = new QDoubleSpinBox(this);
  floatAmount->setObjectName("floatAmount");
  floatAmount->setDecimals(2);
  // Qt's default range ends at 99.99 and setValue clamps to the range, so without this line an
  // amount of 1,250.00 would turn into 99.99. Negative amounts are allowed.
  floatAmount->setRange(-999999999, 999999999);
  floatAmount->setGroupSeparatorShown(true);
  floatAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);
  floatAmount->setAlignment(Qt::AlignRight);
  floatAmount->setMinimumWidth(130);
  auto* lblReference = new QLabel("Reference #:", this);
  txtReference = new QLineEdit(this);
  txtReference->setObjectName("txtReference");
  txtReference->setMaxLength(255);
  auto* lblNotes = new QLabel("Notes:", this);
  memNotes = new QPlainTextEdit(this);
  memNotes->setObjectName("memNotes");
  auto* lblCategories = new QLabel("Categories:", this);
  CreateCategoryFields(this, txtCategories, btnCategories);
  lblRepeating = NewRepeatingMark(this);
  btnRepeat = NewRepeatButton(this);
  CreateAlarmFields(this, btnAlarm, imgAlarmOn, imgAlarmOff);
  NewOKCancel(this, btnOK, btnCancel);
  for (QLabel* label :
       {lblDate, lblDescription, lblVendor, lblAmount, lblReference, lblNotes, lblCategories})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* grid = new QGridLayout;
  grid->addWidget(lblDate, 0, 0);
  auto* date = new QHBoxLayout;
  date->addWidget(cmbDate);
  date->addWidget(imgDate);
  date->addStretch(1);
  date->addWidget(lblRepeating);
  grid->addLayout(date, 0, 1);
  grid->addWidget(lblDescription, 1, 0);
  grid->addWidget(txtDescription, 1, 1);
  grid->addWidget(lblVendor, 2, 0);
  grid->addWidget(cmbVendor, 2, 1);
  grid->addWidget(lblAmount, 3, 0);
  auto* amount = new QHBoxLayout;
  amount->addWidget(floatAmount);
  amount->addSpacing(12);
  amount->addWidget(lblReference);
  amount->addWidget(txtReference, 1);
  grid->addLayout(amount, 3, 1);
  LayOutItemDialog(*this, grid, 4, lblNotes, memNotes, lblCategories, txtCategories, btnCategories,
                   btnRepeat, btnAlarm, btnOK, btnCancel);
  resize(470, 360);

  connect(imgDate, &QToolButton::clicked, this, [this] { imgDateClick(); });
  connect(btnRepeat, &QPushButton::clicked, this, [this] { btnRepeatClick(); });
  connect(btnAlarm, &QPushButton::clicked, this, [this] { btnAlarmClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

// Defined here because the header only forward-declares TItemRecurrence, and unique_ptr needs the
// complete type to delete it.
TfrmExpenses::~TfrmExpenses() = default;

void TfrmExpenses::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  AttachEditPopup(txtDescription);
  AttachEditPopup(txtReference);
  AttachEditPopup(memNotes);
  // Drops any scratch alarm left from before, so that it agrees with the alarm-off picture set
  // below.
  DeleteAlarmTemp();
  lblRepeating->hide();
  SetAlarmGlyph(false);
}

TExpenseValues TfrmExpenses::Values() const {
  TExpenseValues values;
  values.Date = FromQDate(cmbDate->date());
  values.Description = txtDescription->text().toStdString();
  values.Vendor = cmbVendor->currentText().toStdString();
  values.Amount = floatAmount->value();
  values.Reference = txtReference->text().toStdString();
  values.Notes = memNotes->toPlainText().toStdString();
  return values;
}

void TfrmExpenses::SetValues(const TExpenseValues& values) {
  cmbDate->setDate(ToQDate(values.Date));
  txtDescription->setText(QText(values.Description));
  cmbVendor->setEditText(QText(values.Vendor));
  // The spin box rounds to two decimals, so Values can return a slightly different amount than was
  // set: 10.126 comes back as 10.13.
  floatAmount->setValue(values.Amount);
  txtReference->setText(QText(values.Reference));
  memNotes->setPlainText(QText(values.Notes));
}

// Clearing the combo box also empties its edit field, and filling it selects the first entry. The
// text is therefore kept and put back, which lets SetVendors run before or after SetValues.
void TfrmExpenses::SetVendors(const std::vector<std::string>& vendors) {
  const QString typed = cmbVendor->currentText();
  QStringList items;
  for (const std::string& vendor : vendors) items << QText(vendor);
  items.sort(Qt::CaseInsensitive);
  cmbVendor->clear();
  cmbVendor->addItems(items);
  cmbVendor->setEditText(typed);
}

// The state is kept in alarm_on_ as well, so that AlarmGlyphOn can answer without looking at the
// picture.
void TfrmExpenses::SetAlarmGlyph(bool on) {
  alarm_on_ = on;
  SetAlarmButtonGlyph(*btnAlarm, on ? *imgAlarmOn : *imgAlarmOff);
}

void TfrmExpenses::FormShow() { CentreOverOwner(*this, Globals.MainWindowHandle); }

void TfrmExpenses::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// While the vendor list is open, Escape must not discard the whole dialog.
void TfrmExpenses::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !IsComboDroppedDown(*cmbVendor)) reject();
}

// Escape is kept from QDialog, which would reject at once without looking at the vendor list;
// other keys go to the base class, so Enter still works the default button.
void TfrmExpenses::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}

void TfrmExpenses::imgDateClick() { ShowDatePicker(*cmbDate); }

// Passes the date now in the field, which may differ from the stored one.
void TfrmExpenses::btnRepeatClick() {
  recurrence_->RepeatClick(*this, *lblRepeating, FromQDate(cmbDate->date()));
}

void TfrmExpenses::btnAlarmClick() {
  // A new expense has no master row yet, so -1 stands in for its id. An unchanged alarm leaves the
  // picture as it was.
  switch (AlarmButtonClick(*this, EncodeTime(9, 0, 0, 0), dbMod->tblExpenseMaster, etExpense,
                           EditMode ? MasterID : -1)) {
    case kAlarmSet: SetAlarmGlyph(true); break;
    case kAlarmDeleted: SetAlarmGlyph(false); break;
    case kAlarmUnchanged: break;
  }
}
