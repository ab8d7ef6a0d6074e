// The anniversary dialog.
#include "organizer/areas/anniversaries/anniversary_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/core/user_images.h"
#include "platform/core/string_list.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/qt_dates.h"

// Shows the fields of a new or existing anniversary and stores them on OK. EditMode, MasterID and
// the proposed date have to be set between construction and the first show: FormCreate clears the
// proposed date at the end of construction, and the first show runs LoadFields, which reads them.
// On OK, Values gathers the fields and btnOKClick either stores them straight away or, when
// LoadFields took a snapshot of the master row, saves through SaveEditedRow. Categories and the
// alarm are not part of TAnniversaryValues; the shared category and alarm helpers carry them.
TfrmAnniversary::TfrmAnniversary(QWidget* parent) : QDialog(parent) {
  setWindowTitle("New Anniversary");
  auto* lblTitle = new QLabel("Title:", this);
  txtTitle = new QLineEdit(this);
  txtTitle->setObjectName("txtTitle");
  txtTitle->setMaxLength(255);
  auto* lblNotes = new QLabel("Notes:", this);
  memNotes = new QPlainTextEdit(this);
  memNotes->setObjectName("memNotes");
  auto* lblIcon = new QLabel("Icon:", this);
  ImagePicker1 = new QComboBox(this);
  ImagePicker1->setObjectName("ImagePicker1");
  chkCalculateAge = new QCheckBox("Calculate Age", this);
  chkCalculateAge->setObjectName("chkCalculateAge");
  auto* lblCategories = new QLabel("Categories:", this);
  CreateCategoryFields(this, txtCategories, btnCategories);

  auto* duration = new QGroupBox("Duration:", this);
  duration->setObjectName("grpDuration");
  auto* lblFrom = new QLabel("From:", duration);
  cmbDurationDateFrom = DateField(duration, "cmbDurationDateFrom");
  imgDurationDateFrom = SelectDateButton(duration, "imgDurationDateFrom");
  rbDurationNoEnd = new QRadioButton("No end date", duration);
  rbDurationNoEnd->setObjectName("rbDurationNoEnd");
  // The three radio buttons share the group box as parent, so Qt keeps them mutually exclusive
  // without a button group.
  rbDurationNoEnd->setChecked(true);
  rbDurationEndAfter = new QRadioButton("End after", duration);
  rbDurationEndAfter->setObjectName("rbDurationEndAfter");
  spinDurationOccurence = new QSpinBox(duration);
  spinDurationOccurence->setObjectName("spinDurationOccurence");
  // setValue clamps to this range, so a stored count of 0 shows as 1 and is written back as 1 on
  // OK.
  spinDurationOccurence->setRange(1, 9999);
  lblDurationOccurence = new QLabel("occurence(s)", duration);
  rbDurationUntil = new QRadioButton("Until", duration);
  rbDurationUntil->setObjectName("rbDurationUntil");
  cmbDurationDateTo = DateField(duration, "cmbDurationDateTo");
  imgDurationDateTo = SelectDateButton(duration, "imgDurationDateTo");
  // A remembered day may lie far back (a grandparent's birthday, a historic date): as far as
  // a date field reaches.
  for (QDateEdit* field : {cmbDurationDateFrom, cmbDurationDateTo}) field->setMinimumDate(FirstFieldDate());

  // Has to come before FormCreate, whose SetAlarmGlyph dereferences the button and both pictures.
  CreateAlarmFields(this, btnAlarm, imgAlarmOn, imgAlarmOff);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  // Enter in a single-line field presses OK; in the notes it starts a new line.
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  for (QLabel* label : {lblTitle, lblNotes, lblIcon, lblCategories})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* grid = new QGridLayout;
  grid->addWidget(lblTitle, 0, 0);
  grid->addWidget(txtTitle, 0, 1);
  grid->addWidget(lblNotes, 1, 0, Qt::AlignTop | Qt::AlignRight);
  grid->addWidget(memNotes, 1, 1);
  grid->addWidget(lblIcon, 2, 0);
  auto* icon = new QHBoxLayout;
  icon->addWidget(ImagePicker1);
  icon->addSpacing(12);
  icon->addWidget(chkCalculateAge);
  icon->addStretch(1);
  grid->addLayout(icon, 2, 1);
  grid->addWidget(lblCategories, 3, 0);
  auto* categories = new QHBoxLayout;
  categories->addWidget(txtCategories, 1);
  categories->addWidget(btnCategories);
  grid->addLayout(categories, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);

  auto* durationGrid = new QGridLayout(duration);
  durationGrid->addWidget(lblFrom, 0, 0);
  auto* from = new QHBoxLayout;
  from->addWidget(cmbDurationDateFrom);
  from->addWidget(imgDurationDateFrom);
  from->addStretch(1);
  durationGrid->addLayout(from, 0, 1);
  durationGrid->addWidget(rbDurationNoEnd, 1, 1);
  auto* after = new QHBoxLayout;
  after->addWidget(rbDurationEndAfter);
  after->addWidget(spinDurationOccurence);
  after->addWidget(lblDurationOccurence);
  after->addStretch(1);
  durationGrid->addLayout(after, 2, 1);
  auto* until = new QHBoxLayout;
  until->addWidget(rbDurationUntil);
  until->addWidget(cmbDurationDateTo);
  until->addWidget(imgDurationDateTo);
  until->addStretch(1);
  durationGrid->addLayout(until, 3, 1);
  durationGrid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAlarm);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(duration);
  layout->addLayout(buttons);
  resize(440, 430);

  // clicked comes from the user's action, not from setChecked, so code that sets a radio button
  // has to call rbDurationClick itself.
  for (QRadioButton* radio : {rbDurationNoEnd, rbDurationEndAfter, rbDurationUntil})
    connect(radio, &QRadioButton::clicked, this, [this] { rbDurationClick(); });
  connect(imgDurationDateFrom, &QToolButton::clicked, this, [this] { ShowDatePicker(*cmbDurationDateFrom); });
  connect(imgDurationDateTo, &QToolButton::clicked, this, [this] { ShowDatePicker(*cmbDurationDateTo); });
  connect(btnAlarm, &QPushButton::clicked, this, [this] { btnAlarmClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Stays last, because FormCreate works on the widgets made above.
  FormCreate();
}

// Defined here rather than in the header, because destroying row_ needs the complete TRowSnapshot,
// which the header only declares.
TfrmAnniversary::~TfrmAnniversary() = default;

void TfrmAnniversary::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  AttachEditPopup(txtTitle);
  AttachEditPopup(memNotes);
  // A new master row takes over the user's scratch alarm, so one left from an earlier dialog would
  // end up on the next new anniversary.
  DeleteAlarmTemp();
  ProposedDay = ProposedMonth = ProposedYear = 0;
  // "None" takes index 0, which makes the picker's index equal to IconIndex: the image with i = 2
  // lands at index 3, and the month lists turn 3 back into image 2.
  ImagePicker1->addItem("None");
  const TImageList& images = ImagesUser();
  // Images and names are read by the same index, so ImagesUserNames must hold at least
  // images.Count() entries.
  for (int i = 0; i < images.Count(); ++i)
    ImagePicker1->addItem(images.Icon(i), QString::fromStdString(ImagesUserNames()[i]));
  ImagePicker1->setCurrentIndex(0);
  SetAlarmGlyph(false);
  rbDurationClick();
}

// Count and UntilDate are taken whichever duration is chosen, so the settings that are greyed out
// are stored too. The title is passed on as typed; trimming happens when the row is written.
TAnniversaryValues TfrmAnniversary::Values() const {
  TAnniversaryValues values;
  values.Title = txtTitle->text().toStdString();
  values.Notes = memNotes->toPlainText().toStdString();
  values.IconIndex = ImagePicker1->currentIndex();
  values.CalculateAge = chkCalculateAge->isChecked();
  values.StartDate = FromQDate(cmbDurationDateFrom->date());
  values.Duration = rbDurationEndAfter->isChecked() ? TAnniversaryDuration::EndAfter
                    : rbDurationUntil->isChecked()  ? TAnniversaryDuration::Until
                                                    : TAnniversaryDuration::NoEnd;
  values.Count = spinDurationOccurence->value();
  values.UntilDate = FromQDate(cmbDurationDateTo->date());
  return values;
}

void TfrmAnniversary::SetValues(const TAnniversaryValues& values) {
  txtTitle->setText(QString::fromStdString(values.Title));
  memNotes->setPlainText(QString::fromStdString(values.Notes));
  // An index the picker does not have falls back to "None": with 5 user images the picker has 6
  // entries, so 5 is accepted and 6 becomes 0. OK then stores that 0.
  ImagePicker1->setCurrentIndex(values.IconIndex >= 0 && values.IconIndex < ImagePicker1->count() ? values.IconIndex : 0);
  chkCalculateAge->setChecked(values.CalculateAge);
  cmbDurationDateFrom->setDate(ToQDate(values.StartDate));
  // The order of these three calls does not matter: Qt ignores unchecking the checked button of an
  // exclusive set, and checking another one releases it.
  rbDurationNoEnd->setChecked(values.Duration == TAnniversaryDuration::NoEnd);
  rbDurationEndAfter->setChecked(values.Duration == TAnniversaryDuration::EndAfter);
  rbDurationUntil->setChecked(values.Duration == TAnniversaryDuration::Until);
  spinDurationOccurence->setValue(values.Count);
  cmbDurationDateTo->setDate(ToQDate(values.UntilDate));
  rbDurationClick();
}

// alarm_on_ remembers the state, so AlarmGlyphOn need not look at the picture.
void TfrmAnniversary::SetAlarmGlyph(bool on) {
  alarm_on_ = on;
  SetAlarmButtonGlyph(*btnAlarm, on ? *imgAlarmOn : *imgAlarmOff);
}

void TfrmAnniversary::LoadFields() {
  if (EditMode) {
    // Kept until OK, where SaveEditedRow receives it; btnOKClick also takes its presence as the
    // sign that the edit path applies.
    row_ = std::make_unique<TRowSnapshot>(dbMod->tblAnniversaryMaster, MasterID, etAnniversary);
    TAnniversaryValues values;
    int alarm_id = -1;
    // When the row is not found, the fields keep the state the constructor gave them.
    if (ReadAnniversary(MasterID, values, alarm_id)) {
      SetAlarmGlyph(alarm_id != -1);
      SetValues(values);
    }
    LoadRecordCategories(etAnniversary, MasterID);
  } else {
    // Today stands unless all three proposed parts are set and form a real date; day 30 of month 2
    // fails in TryEncodeDate and leaves today.
    TDateTime from = DateOf(AnniversaryNow());
    TDateTime proposed = 0;
    if (ProposedDay != 0 && ProposedMonth != 0 && ProposedYear != 0 &&
        TryEncodeDate(ProposedYear, ProposedMonth, ProposedDay, proposed))
      from = proposed;
    cmbDurationDateFrom->setDate(ToQDate(from));
    // Proposes an end one year on, such as 15 March 2025 for 15 March 2024. The field is disabled
    // under "No end date", but its value is still stored.
    cmbDurationDateTo->setDate(ToQDate(IncMonth(from, 12)));
    rbDurationNoEnd->setChecked(true);
  }
  rbDurationClick();
}

// Runs at each show, but loads the fields only at the first, so showing the dialog again does not
// overwrite what has been typed.
void TfrmAnniversary::FormShow() {
  CentreOverOwner(*this, Globals.MainWindowHandle);
  if (!loaded_) {
    loaded_ = true;
    LoadFields();
  }
  txtTitle->setFocus();
}

void TfrmAnniversary::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAnniversary::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
}

// Escape goes to FormKeyDown; other keys must reach QDialog, which turns Enter into a press of the
// default button.
void TfrmAnniversary::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}

// Only enables or disables the fields and leaves their values alone, so switching between the
// durations loses neither the count nor the date.
void TfrmAnniversary::rbDurationClick() {
  const bool after = rbDurationEndAfter->isChecked();
  const bool until = rbDurationUntil->isChecked();
  spinDurationOccurence->setEnabled(after);
  lblDurationOccurence->setEnabled(after);
  cmbDurationDateTo->setEnabled(until);
  imgDurationDateTo->setEnabled(until);
}

// Each failed check returns before anything is written and leaves the dialog open with the focus
// on the field to correct.
void TfrmAnniversary::btnOKClick() {
  const TAnniversaryValues values = Values();
  if (Trim(values.Title).empty()) {
    MessageDlg("Please enter a title for this anniversary", TMsgDlgType::mtError, mbOK);
    txtTitle->setFocus();
    return;
  }
  // The until date matters only for this duration; a date equal to the start date is accepted.
  if (values.Duration == TAnniversaryDuration::Until && values.UntilDate < values.StartDate) {
    MessageDlg("\"From Date\" must be before \"Until Date\"", TMsgDlgType::mtError, mbOK);
    cmbDurationDateFrom->setFocus();
    return;
  }
  // A new anniversary, or an edit without a snapshot, is stored directly. MasterID then holds the
  // row's ID, also for a newly appended one.
  if (!EditMode || !row_) {
    TWaitCursor wait;
    MasterID = StoreAnniversary(values, EditMode, MasterID, AnniversaryNow());
    accept();
    return;
  }
  // Read once, so that both ways of saving work out the yearly dates from the same moment.
  const TDateTime today = AnniversaryNow();
  // The first action writes the values into the existing master row; the second stores them as a
  // new anniversary, complete with dates and links, and moves MasterID to it.
  const TEditSave outcome = SaveEditedRow(
      *row_, [&](TDataSet& row) { WriteAnniversaryRow(row, values); },
      [&] { MasterID = StoreAnniversary(values, false, -1, today); });
  // The dialog stays open with its entries and its snapshot, so OK can be pressed again.
  if (outcome == TEditSave::BackToEdit) return;
  // The in-place action wrote only the master row, so its links and yearly dates are replaced
  // here. The appending action has already stored its own through StoreAnniversary.
  if (WrittenInPlace(outcome)) {
    TWaitCursor wait;
    StoreAnniversaryBeside(values, MasterID, true, today);
  }
  accept();
}

// A new anniversary has no row yet, so -1 goes in place of an ID. The picture follows the result
// and stays as it is when the alarm is unchanged.
void TfrmAnniversary::btnAlarmClick() {
  switch (AlarmButtonClick(*this, EncodeTime(9, 0, 0, 0), dbMod->tblAnniversaryMaster, etAnniversary,
                           EditMode ? MasterID : -1)) {
    case kAlarmSet: SetAlarmGlyph(true); break;
    case kAlarmDeleted: SetAlarmGlyph(false); break;
    case kAlarmUnchanged: break;
  }
}
