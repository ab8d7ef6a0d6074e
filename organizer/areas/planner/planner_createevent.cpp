// The planner event dialog.
#include "organizer/areas/planner/planner_createevent.h"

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
#include "organizer/areas/planner/planner_legend_list.h"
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

// Builds the event dialog, wires its buttons and date fields to handlers, and keeps the first day,
// the last day and the number of days in step. The caller fills it through SetValues, sets
// EditMode and MasterID before showing it, and reads Values after it closes with OK; the dialog
// itself does not store the event. Changing a date recalculates the count and changing the count
// moves the last day, with syncing_ stopping the two from answering each other. OK closes only
// after the type and date checks pass, while Cancel and Esc reject.
TfrmCreatePlannerEvent::TfrmCreatePlannerEvent(QWidget* parent, QWidget* recur_owner)
    : QDialog(parent), recurrence_(std::make_unique<TItemRecurrence>(recur_owner)) {
  setWindowTitle("New Event");
  auto* lblType = new QLabel("Event:", this);
  cmbType = new TPlannerLegendCombo(false, 18, this);
  cmbType->setObjectName("cmbType");
  cmbType->setMinimumWidth(180);
  auto* lblFrom = new QLabel("From:", this);
  dtFrom = DateField(this, "dtFrom");
  imgFrom = SelectDateButton(this, "imgFrom");
  auto* lblTo = new QLabel("To:", this);
  dtTo = DateField(this, "dtTo");
  imgTo = SelectDateButton(this, "imgTo");
  auto* lblDays = new QLabel("Days after From:", this);
  spinDays = new QSpinBox(this);
  spinDays->setObjectName("spinDays");
  // Negative counts are allowed so that a last day before the first can be shown while the user is
  // still editing; btnOKClick refuses it later.
  spinDays->setRange(-9999, 9999);
  auto* lblNotes = new QLabel("Notes:", this);
  memNotes = new QPlainTextEdit(this);
  memNotes->setObjectName("memNotes");
  auto* lblCategories = new QLabel("Categories:", this);
  CreateCategoryFields(this, txtCategories, btnCategories);
  lblRepeating = NewRepeatingMark(this);
  btnRepeat = NewRepeatButton(this);
  CreateAlarmFields(this, btnAlarm, imgAlarmOn, imgAlarmOff);
  NewOKCancel(this, btnOK, btnCancel);
  for (QLabel* label : {lblType, lblFrom, lblNotes, lblCategories})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* grid = new QGridLayout;
  grid->addWidget(lblType, 0, 0);
  auto* type = new QHBoxLayout;
  type->addWidget(cmbType);
  type->addStretch(1);
  type->addWidget(lblRepeating);
  grid->addLayout(type, 0, 1);
  grid->addWidget(lblFrom, 1, 0);
  auto* dates = new QHBoxLayout;
  dates->addWidget(dtFrom);
  dates->addWidget(imgFrom);
  dates->addSpacing(8);
  dates->addWidget(lblTo);
  dates->addWidget(dtTo);
  dates->addWidget(imgTo);
  dates->addStretch(1);
  grid->addLayout(dates, 1, 1);
  auto* days = new QHBoxLayout;
  days->addWidget(lblDays);
  days->addWidget(spinDays);
  days->addStretch(1);
  grid->addLayout(days, 2, 1);
  LayOutItemDialog(*this, grid, 3, lblNotes, memNotes, lblCategories, txtCategories, btnCategories,
                   btnRepeat, btnAlarm, btnOK, btnCancel);
  resize(440, 320);

  connect(dtFrom, &QDateEdit::dateChanged, this, [this] { dtFromChange(); });
  connect(dtTo, &QDateEdit::dateChanged, this, [this] { dtToChange(); });
  connect(spinDays, &QSpinBox::valueChanged, this, [this] { spinDaysChange(); });
  connect(imgFrom, &QToolButton::clicked, this, [this] { imgFromClick(); });
  connect(imgTo, &QToolButton::clicked, this, [this] { imgToClick(); });
  connect(btnRepeat, &QPushButton::clicked, this, [this] { btnRepeatClick(); });
  connect(btnAlarm, &QPushButton::clicked, this, [this] { btnAlarmClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Runs last because it uses the category fields, the notes, the repeat mark and the alarm button
  // made above.
  FormCreate();
}

TfrmCreatePlannerEvent::~TfrmCreatePlannerEvent() = default;

void TfrmCreatePlannerEvent::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  AttachEditPopup(memNotes);
  DeleteAlarmTemp();
  lblRepeating->hide();
  SetAlarmGlyph(false);
}

// Reads the fields as they stand and checks nothing, so To may lie before From unless btnOKClick
// has accepted the dialog.
TPlannerEventValues TfrmCreatePlannerEvent::Values() const {
  TPlannerEventValues values;
  values.From = FromQDate(dtFrom->date());
  values.To = FromQDate(dtTo->date());
  values.LegendID = cmbType->Legend();
  values.Notes = memNotes->toPlainText().toStdString();
  return values;
}

void TfrmCreatePlannerEvent::SetValues(const TPlannerEventValues& values) {
  cmbType->SetLegend(values.LegendID);
  dtFrom->setDate(ToQDate(values.From));
  dtTo->setDate(ToQDate(values.To));
  // setDate signals only when the date really changes, so the count is also worked out here; 12
  // May to 12 May gives 0.
  dtToChange();
  memNotes->setPlainText(QString::fromStdString(values.Notes));
}

// Keeps the state in alarm_on_ beside the picture, so AlarmGlyphOn need not inspect the button.
void TfrmCreatePlannerEvent::SetAlarmGlyph(bool on) {
  alarm_on_ = on;
  SetAlarmButtonGlyph(*btnAlarm, on ? *imgAlarmOn : *imgAlarmOff);
}

void TfrmCreatePlannerEvent::FormShow() {
  CentreOverOwner(*this, Globals.MainWindowHandle);
  // This runs on showing, after SetValues, so a filtered type replaces the one filled in. For a
  // new event the list is then locked to that type.
  const int filtered = PlannerFilterLegendID();
  if (filtered > 0) {
    cmbType->SetLegend(filtered);
    cmbType->setEnabled(EditMode);
  }
}

void TfrmCreatePlannerEvent::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmCreatePlannerEvent::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !IsComboDroppedDown(*cmbType)) reject();
}

// QDialog would reject on Esc at once, so Esc goes to FormKeyDown, which first looks at the type
// list. Other keys keep QDialog's handling.
void TfrmCreatePlannerEvent::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}

void TfrmCreatePlannerEvent::dtFromChange() {
  if (syncing_) return;
  syncing_ = true;
  // The spin box limits the value to its range: a span of 12000 days shows as 9999. Without
  // syncing_ its change signal would then move the last day to match the limited number.
  spinDays->setValue(static_cast<int>(dtFrom->date().daysTo(dtTo->date())));
  syncing_ = false;
}

void TfrmCreatePlannerEvent::dtToChange() { dtFromChange(); }

void TfrmCreatePlannerEvent::spinDaysChange() {
  if (syncing_) return;
  syncing_ = true;
  // The first day stays put: 12 May with a count of 4 gives 16 May, and with -1 gives 11 May.
  dtTo->setDate(dtFrom->date().addDays(spinDays->value()));
  syncing_ = false;
}

void TfrmCreatePlannerEvent::imgFromClick() {
  ShowDatePicker(*dtFrom);
  // Harmless when dateChanged has already updated the count, since the same two dates give the
  // same number.
  dtFromChange();
}

void TfrmCreatePlannerEvent::imgToClick() {
  ShowDatePicker(*dtTo);
  dtToChange();
}

void TfrmCreatePlannerEvent::btnOKClick() {
  if (cmbType->currentIndex() < 0) {
    MessageDlg("Please select an event type", TMsgDlgType::mtError, mbOK);
    cmbType->setFocus();
    return;
  }
  // Equal dates pass, which makes a one-day event.
  if (dtTo->date() < dtFrom->date()) {
    MessageDlg("\"From Date\" must be before \"To Date\"", TMsgDlgType::mtError, mbOK);
    dtFrom->setFocus();
    return;
  }
  accept();
}

void TfrmCreatePlannerEvent::btnRepeatClick() {
  // Hands over the From date shown at the moment of the click, not the one the dialog opened with.
  recurrence_->RepeatClick(*this, *lblRepeating, FromQDate(dtFrom->date()));
}

void TfrmCreatePlannerEvent::btnAlarmClick() {
  // A new event has no master row yet, so -1 is passed in place of its id.
  switch (AlarmButtonClick(*this, EncodeTime(9, 0, 0, 0), dbMod->tblPlannerMaster, etPlannerEvent,
                           EditMode ? MasterID : -1)) {
    case kAlarmSet: SetAlarmGlyph(true); break;
    case kAlarmDeleted: SetAlarmGlyph(false); break;
    case kAlarmUnchanged: break;
  }
}
