// The task dialog.
#include "organizer/areas/tasks/task_form.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "organizer/areas/alarms/item_alarm.h"
#include "organizer/shell/core/alarm_button.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/qt_dates.h"

namespace {

// The range goes in before the value because a spin box clamps what it is given to its current
// range, and Qt starts it at 0 to 99.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

// A date field with its "Select date" button, in one row.
QHBoxLayout* DateRow(QDateEdit* field, QToolButton* button) {
  // The row is created without a parent; adding it to the grid hands over its ownership. The
  // trailing stretch takes the spare width, so the button stays beside its field.
  auto* row = new QHBoxLayout;
  row->addWidget(field);
  row->addWidget(button);
  row->addStretch(1);
  return row;
}

}  // namespace

// The widgets come first, then the layouts that place them, then the signal connections, and
// FormCreate last, because it works on finished fields. The widgets are children of the dialog and
// are deleted with it.
TfrmTasks::TfrmTasks(QWidget* parent) : QDialog(parent) {
  setWindowTitle("New Task");
  auto* lblDescription = new QLabel("Description:", this);
  txtDescription = new QLineEdit(this);
  txtDescription->setObjectName("txtDescription");
  // The limit holds for setText as well as for typing, so SetValues shows at most the first 255
  // characters of a description, and Values returns that shortened text.
  txtDescription->setMaxLength(255);
  auto* lblDateStart = new QLabel("Start Date:", this);
  cmbDateStart = DateField(this, "cmbDateStart");
  imgDateStart = SelectDateButton(this, "imgDateStart");
  auto* lblDateDue = new QLabel("Due Date:", this);
  cmbDateDue = DateField(this, "cmbDateDue");
  imgDateDue = SelectDateButton(this, "imgDateDue");
  lblDateComplete = new QLabel("Complete Date:", this);
  cmbDateComplete = DateField(this, "cmbDateComplete");
  imgDateComplete = SelectDateButton(this, "imgDateComplete");
  auto* lblPercent = new QLabel("% Complete:", this);
  spinPercent = SpinEdit(this, "spinPercent", 0, 100, 0);
  auto* lblPriority = new QLabel("Priority:", this);
  spinPriority = SpinEdit(this, "spinPriority", 1, 10, 5);
  auto* lblNotes = new QLabel("Notes:", this);
  memNotes = new QPlainTextEdit(this);
  memNotes->setObjectName("memNotes");
  auto* lblCategories = new QLabel("Categories:", this);
  // This helper and the next one set the member pointers they are handed, so both must run before
  // the layouts and FormCreate use those widgets.
  CreateCategoryFields(this, txtCategories, btnCategories);
  CreateAlarmFields(this, btnAlarm, imgAlarmOn, imgAlarmOff);
  btnAlarm->setToolTip("Manage alarms for this record");
  btnOK = new QPushButton("OK", this);
  // Enter in a one-line field presses the default button; keyPressEvent leaves that key to QDialog
  // for this reason.
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  for (QLabel* label : {lblDescription, lblDateStart, lblDateDue, lblDateComplete, lblPercent,
                        lblPriority, lblNotes, lblCategories})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The grid has four columns: label, field, label, field. Description, notes and categories span
  // columns 1 to 3, while the percentage and priority share their rows with a date.
  auto* grid = new QGridLayout;
  grid->addWidget(lblDescription, 0, 0);
  grid->addWidget(txtDescription, 0, 1, 1, 3);
  grid->addWidget(lblDateStart, 1, 0);
  grid->addLayout(DateRow(cmbDateStart, imgDateStart), 1, 1);
  grid->addWidget(lblPercent, 1, 2);
  grid->addWidget(spinPercent, 1, 3);
  grid->addWidget(lblDateDue, 2, 0);
  grid->addLayout(DateRow(cmbDateDue, imgDateDue), 2, 1);
  grid->addWidget(lblPriority, 2, 2);
  grid->addWidget(spinPriority, 2, 3);
  grid->addWidget(lblDateComplete, 3, 0);
  grid->addLayout(DateRow(cmbDateComplete, imgDateComplete), 3, 1);
  grid->addWidget(lblNotes, 4, 0, Qt::AlignTop | Qt::AlignRight);
  grid->addWidget(memNotes, 4, 1, 1, 3);
  grid->addWidget(lblCategories, 5, 0);
  auto* categories = new QHBoxLayout;
  categories->addWidget(txtCategories, 1);
  categories->addWidget(btnCategories);
  grid->addLayout(categories, 5, 1, 1, 3);
  // Spare width goes to column 1 and spare height to row 4, the notes, so the other rows keep
  // their height when the dialog grows.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAlarm);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  // Passing the dialog installs this as its top layout; the nested layouts and their widgets come
  // under it from here.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
  resize(470, 360);

  connect(imgDateStart, &QToolButton::clicked, this, [this] { imgDateStartClick(); });
  connect(imgDateDue, &QToolButton::clicked, this, [this] { imgDateDueClick(); });
  connect(imgDateComplete, &QToolButton::clicked, this, [this] { imgDateCompleteClick(); });
  // valueChanged fires only when the number really changes, so FormCreate and SetValues also call
  // the handler themselves.
  connect(spinPercent, &QSpinBox::valueChanged, this, [this] { spinPercentChange(); });
  connect(btnAlarm, &QPushButton::clicked, this, [this] { btnAlarmClick(); });
  // OK and Cancel only end the dialog with a result. Nothing is written to the task's row here;
  // the fields stay readable through Values after the dialog closes.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

// The scratch alarm is dropped for each new dialog, so one left pending by an earlier dialog
// cannot end up on this task. The picture starts as off; whoever opens a task that has an alarm
// must call SetAlarmGlyph(true) afterwards.
void TfrmTasks::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  AttachEditPopup(txtDescription);
  AttachEditPopup(memNotes);
  DeleteAlarmTemp();
  SetAlarmGlyph(false);
  spinPercentChange();
}

// The completion date is read even while its field is disabled, so it means something only
// together with a percentage of kTaskCompleted; WriteValues in task_records.cpp stores it only
// then. Categories and the alarm are not copied here.
TTaskValues TfrmTasks::Values() const {
  TTaskValues values;
  values.StartDate = FromQDate(cmbDateStart->date());
  values.DueDate = FromQDate(cmbDateDue->date());
  values.CompleteDate = FromQDate(cmbDateComplete->date());
  values.PercentComplete = spinPercent->value();
  values.Priority = spinPriority->value();
  values.Description = txtDescription->text().toStdString();
  values.Notes = memNotes->toPlainText().toStdString();
  return values;
}

// The spin boxes clamp what they are given: a stored priority of 0 shows as 1, and Values would
// then return 1. Categories and the alarm picture have to be set separately.
void TfrmTasks::SetValues(const TTaskValues& values) {
  cmbDateStart->setDate(ToQDate(values.StartDate));
  cmbDateDue->setDate(ToQDate(values.DueDate));
  cmbDateComplete->setDate(ToQDate(values.CompleteDate));
  spinPercent->setValue(values.PercentComplete);
  spinPriority->setValue(values.Priority);
  txtDescription->setText(QString::fromStdString(values.Description));
  memNotes->setPlainText(QString::fromStdString(values.Notes));
  // When the percentage equals the one already shown, setValue sends no signal, so the completion
  // fields are brought into line explicitly.
  spinPercentChange();
}

// The flag is kept beside the picture because AlarmGlyphOn answers from it; change the picture
// only through here, or the two drift apart.
void TfrmTasks::SetAlarmGlyph(bool on) {
  alarm_on_ = on;
  SetAlarmButtonGlyph(*btnAlarm, on ? *imgAlarmOn : *imgAlarmOff);
}

void TfrmTasks::FormShow() { CentreOverOwner(*this, Globals.MainWindowHandle); }

// The base class handles the event first. Centring is repeated at each show event, so a dialog
// that is shown again returns to the middle of its owner.
void TfrmTasks::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmTasks::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
}

// Escape ends here with the same result as Cancel and is not passed on; other keys keep QDialog's
// own handling.
void TfrmTasks::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}

// Going from 99 to 100 enables the label and date and shows the picker button; going back greys
// the first two and hides the button. The date itself is not cleared, so it reappears if the
// percentage returns to 100.
void TfrmTasks::spinPercentChange() {
  const bool completed = spinPercent->value() == kTaskCompleted;
  lblDateComplete->setEnabled(completed);
  cmbDateComplete->setEnabled(completed);
  imgDateComplete->setVisible(completed);
}

// A new task has no row yet, so -1 is passed in place of TaskID unless EditMode is set. EditMode
// and TaskID must therefore be set before the button can be used on an existing task.
void TfrmTasks::btnAlarmClick() {
  // A task's alarm is proposed for 09:00; the editor's OK leaves it in the scratch alarm, which
  // the task's row takes when the dialog's OK stores it.
  switch (AlarmButtonClick(*this, EncodeTime(9, 0, 0, 0), dbMod->tblTasks, etTask,
                           EditMode ? TaskID : -1)) {
    case kAlarmSet:
      SetAlarmGlyph(true);
      break;
    case kAlarmDeleted:
      SetAlarmGlyph(false);
      break;
    case kAlarmUnchanged:
      break;
  }
}

void TfrmTasks::imgDateStartClick() { ShowDatePicker(*cmbDateStart); }

void TfrmTasks::imgDateDueClick() { ShowDatePicker(*cmbDateDue); }

// The button for this handler is hidden below 100 percent, so a click reaches it only for a
// completed task.
void TfrmTasks::imgDateCompleteClick() { ShowDatePicker(*cmbDateComplete); }
