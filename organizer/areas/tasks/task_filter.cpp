// The task filter dialog.
#include "organizer/areas/tasks/task_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/tasks/task_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_dialog_layout.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/qt_dates.h"

// Lets the user edit the stored filter of the active-task list. The constructor builds the fields,
// connects them and ends with FormCreate, which attaches the category chooser and then loads the
// stored row into the fields. The box "Display all active tasks" is the inverse of the stored
// Filtered flag and decides through EnableControls whether the criteria can be used. OK writes all
// fields back and closes the dialog as accepted; Cancel closes it without writing. The ticked
// categories live in the shared chooser, so it must be attached before they are loaded.
TfrmTaskFilter::TfrmTaskFilter(QWidget* parent) : TAreaFilterDialog(parent) {
  setWindowTitle("Task Filter");
  chkDisplayAllTasks = new QCheckBox("Display all active tasks", this);
  chkDisplayAllTasks->setObjectName("chkDisplayAllTasks");
  Panel1 = NewFilterPanel(*this);
  lblFrom = new QLabel("Due From:", Panel1);
  dtFrom = DateField(Panel1, "dtFrom");
  imgDateFrom = SelectDateButton(Panel1, "imgDateFrom");
  lblTo = new QLabel("Due To:", Panel1);
  dtTo = DateField(Panel1, "dtTo");
  imgDateTo = SelectDateButton(Panel1, "imgDateTo");
  lblPercent = new QLabel("Percent:", Panel1);
  cmbPercent = new QComboBox(Panel1);
  cmbPercent->setObjectName("cmbPercent");
  // The index in this list is what the filter row stores as PercentType (0, 1, 2), so a new order
  // would change the meaning of rows already saved.
  cmbPercent->addItems({"Greater than or equal", "Less than or equal", "Equal"});
  spinPercent = new QSpinBox(Panel1);
  spinPercent->setObjectName("spinPercent");
  spinPercent->setRange(0, 100);
  lblPriority = new QLabel("Priority:", Panel1);
  spinPriority = new QSpinBox(Panel1);
  spinPriority->setObjectName("spinPriority");
  spinPriority->setRange(0, 10);
  lblPriorityNote = new QLabel("( 0 displays all priorities )", Panel1);
  lblCategories = new QLabel("Categories:", Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  NewOKCancel(this, btnOK, btnCancel);
  LayOutFilterDialog(*this, chkDisplayAllTasks, Panel1,
                     {{lblFrom, {dtFrom, imgDateFrom}},
                      {lblTo, {dtTo, imgDateTo}},
                      {lblPercent, {cmbPercent, spinPercent}},
                      {lblPriority, {spinPriority, lblPriorityNote}},
                      CategoriesLine(lblCategories, txtCategories, btnCategories)},
                     btnOK, btnCancel);
  resize(400, 250);

  // The clicked signal comes only from the user, not from setChecked, which is why
  // LoadTodoFilterData calls EnableControls itself.
  connect(chkDisplayAllTasks, &QCheckBox::clicked, this, [this] { chkDisplayAllTasksClick(); });
  connect(imgDateFrom, &QToolButton::clicked, this, [this] { imgDateFromClick(); });
  connect(imgDateTo, &QToolButton::clicked, this, [this] { imgDateToClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // While this list is open, Esc must not cancel the whole dialog.
  SetEscapeList(cmbPercent);
  // Has to come last, as it fills the fields created above.
  FormCreate();
}

void TfrmTaskFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  LoadTodoFilterData();
}

void TfrmTaskFilter::LoadTodoFilterData() {
  const TDateTime today = DateOf(CalendarNow());
  TTaskFilter filter;
  // These are the values shown when the user has no row; ReadTaskFilter gets the same struct to
  // fill.
  filter.FromDate = today;
  filter.ToDate = today + 1;
  const bool found = ReadTaskFilter(filter);
  // Ticked without a row or with a row whose filter is off; unticked only for a row with Filtered
  // set.
  chkDisplayAllTasks->setChecked(!found || !filter.Filtered);
  dtFrom->setDate(ToQDate(filter.FromDate));
  dtTo->setDate(ToQDate(filter.ToDate));
  // A stored type outside the list falls back to the first entry: with three entries 2 selects
  // "Equal", while 3 or -1 selects "Greater than or equal".
  const bool known_type = filter.PercentType >= 0 && filter.PercentType < cmbPercent->count();
  cmbPercent->setCurrentIndex(known_type ? filter.PercentType : 0);
  spinPercent->setValue(filter.Percent);
  spinPriority->setValue(filter.Priority);
  LoadFilterCategories(dbMod->tblTaskFilter);
  EnableControls(!chkDisplayAllTasks->isChecked());
}

void TfrmTaskFilter::SaveTaskFilterData() {
  TTaskFilter filter;
  // The criteria below are stored even when the filter is off, so they are back in the fields the
  // next time the dialog opens.
  filter.Filtered = !chkDisplayAllTasks->isChecked();
  filter.FromDate = FromQDate(dtFrom->date());
  filter.ToDate = FromQDate(dtTo->date());
  filter.PercentType = cmbPercent->currentIndex();
  filter.Percent = spinPercent->value();
  filter.Priority = spinPriority->value();
  filter.Categories = CheckedCategoryList();
  SaveTaskFilter(filter);
}

void TfrmTaskFilter::EnableControls(bool On) {
  // The box itself, OK and Cancel are left out, because they must stay usable while the filter is
  // off.
  for (QWidget* w : std::initializer_list<QWidget*>{
           Panel1, lblFrom, lblTo, lblPercent, lblPriority, lblCategories, lblPriorityNote, dtFrom,
           dtTo, cmbPercent, spinPercent, spinPriority, txtCategories, btnCategories})
    w->setEnabled(On);
  // The date buttons are hidden instead of greyed.
  imgDateFrom->setVisible(On);
  imgDateTo->setVisible(On);
}

void TfrmTaskFilter::chkDisplayAllTasksClick() { EnableControls(!chkDisplayAllTasks->isChecked()); }

void TfrmTaskFilter::btnOKClick() {
  // Stored before accept, because ShowTaskFilter reads the filter table for the button and the
  // list as soon as exec returns.
  SaveTaskFilterData();
  accept();
}

void TfrmTaskFilter::imgDateFromClick() { ShowDatePicker(*dtFrom); }

void TfrmTaskFilter::imgDateToClick() { ShowDatePicker(*dtTo); }
