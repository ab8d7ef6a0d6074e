// The appointment dialog.
#include "organizer/areas/calendar/appointment_form.h"

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/areas/alarms/item_alarm.h"
#include "organizer/areas/calendar/time_panel_form.h"
#include "organizer/areas/recurrence/item_dialog_layout.h"
#include "organizer/areas/recurrence/item_recurrence.h"
#include "organizer/controls/time_panel.h"
#include "organizer/shell/core/alarm_button.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/qt_dates.h"
#include "platform/gui/locale_forms.h"

namespace {

// A clock face; with Now a red hand at the present, with Panel a small bar beside it.
QIcon ClockPicture(bool now, bool panel) {
  // The hands stay at least 2.5 pixels inside the rim: they are 4 pixels long on the full 13-pixel
  // face and 3 pixels on the 11-pixel one.
  QPixmap picture(16, 16);
  // A new QPixmap holds undefined pixels, so without this fill garbage would show around the round
  // face.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  p.setBrush(Qt::white);
  // With the bar, the face shrinks to 11 pixels and ends at x = 12, which leaves room for the bar
  // from 13 to 15.5.
  const QRectF face = panel ? QRectF(1, 2, 11, 11) : QRectF(1.5, 1.5, 13, 13);
  p.drawEllipse(face);
  const QPointF centre = face.center();
  p.drawLine(centre, centre + QPointF(0, -face.height() / 2 + 2.5));
  p.setPen(QPen(now ? QColor(200, 30, 30) : QColor(60, 60, 60), 1.2));
  p.drawLine(centre, centre + QPointF(face.width() / 2 - 2.5, 0));
  if (panel) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 128));
    p.drawRect(QRectF(13, 1, 2.5, 14));
  }
  return QIcon(picture);
}

// The button takes no keyboard focus, so a click on it leaves the cursor in the field being edited
// and Tab skips it.
QToolButton* ImageButton(QWidget* parent, const char* name, const QIcon& icon, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Seconds and milliseconds are dropped, since the dialog works in whole minutes: 14:35:40 becomes
// 14:35.
QTime ToQTime(TDateTime value) {
  int hour, minute, second, msec;
  DecodeTime(value, hour, minute, second, msec);
  return QTime(hour, minute);
}

// Gives a time of day as a fraction of a day with no date part: 14:35 is 875 of 1440 minutes,
// about 0.608.
TDateTime FromQTime(const QTime& time) { return EncodeTime(time.hour(), time.minute(), 0, 0); }

}  // namespace

// Builds the fields, lays them out, connects the handlers and runs FormCreate last. The recurrence
// object is made before the body, with its own owner widget, which need not be the dialog's
// parent.
TfrmAppointment::TfrmAppointment(QWidget* parent, QWidget* recur_owner)
    : QDialog(parent), recurrence_(std::make_unique<TItemRecurrence>(recur_owner)) {
  setWindowTitle("New Appointment");
  auto* lblDate = new QLabel("Date:", this);
  cmbDate = DateField(this, "cmbDate");
  imgDate = SelectDateButton(this, "imgDate");
  auto* lblFrom = new QLabel("Start:", this);
  tmFrom = new QTimeEdit(this);
  tmFrom->setObjectName("tmFrom");
  ShowLocaleTimes(*tmFrom);
  imgTimeFrom2 = ImageButton(this, "imgTimeFrom2", ClockPicture(false, false), "Select time");
  imgTimeNow = ImageButton(this, "imgTimeNow", ClockPicture(true, false),
                           "Set time to now (nearest 5 minutes)");
  imgTimeFrom = ImageButton(this, "imgTimeFrom", ClockPicture(false, true),
                            "Select time and duration");
  auto* lblDuration = new QLabel("Duration:", this);
  spinDuration = new QDoubleSpinBox(this);
  spinDuration->setObjectName("spinDuration");
  spinDuration->setDecimals(2);
  spinDuration->setSingleStep(0.25);
  // The spin box forces values set by code into this range too: a panel duration of 10 minutes
  // becomes 0.25. It also rounds to two decimals, so 1 hour 20 minutes shows as 1.33.
  spinDuration->setRange(0.25, 24);
  spinDuration->setValue(1);
  lblHours = new QLabel("hour", this);
  auto* lblDescription = new QLabel("Description:", this);
  txtDescription = new QLineEdit(this);
  txtDescription->setObjectName("txtDescription");
  // The limit holds for setText as well, so a longer description passed to SetValues is cut to 255
  // characters.
  txtDescription->setMaxLength(255);
  auto* lblNotes = new QLabel("Notes:", this);
  memNotes = new QPlainTextEdit(this);
  memNotes->setObjectName("memNotes");
  auto* lblCategories = new QLabel("Categories:", this);
  // The two members are filled by the helper and hold no usable pointer before this call; the
  // layout and FormCreate below rely on them.
  CreateCategoryFields(this, txtCategories, btnCategories);
  lblRepeating = NewRepeatingMark(this);
  btnRepeat = NewRepeatButton(this);
  CreateAlarmFields(this, btnAlarm, imgAlarmOn, imgAlarmOff);
  NewOKCancel(this, btnOK, btnCancel);
  for (QLabel* label : {lblDate, lblFrom, lblDuration, lblDescription, lblNotes, lblCategories})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* grid = new QGridLayout;
  grid->addWidget(lblDate, 0, 0);
  auto* date = new QHBoxLayout;
  date->addWidget(cmbDate);
  date->addWidget(imgDate);
  // The stretch pushes the repeating mark to the right edge, away from the date field.
  date->addStretch(1);
  date->addWidget(lblRepeating);
  grid->addLayout(date, 0, 1);
  grid->addWidget(lblFrom, 1, 0);
  auto* time = new QHBoxLayout;
  time->addWidget(tmFrom);
  time->addWidget(imgTimeFrom2);
  time->addWidget(imgTimeNow);
  time->addWidget(imgTimeFrom);
  time->addSpacing(12);
  time->addWidget(lblDuration);
  time->addWidget(spinDuration);
  time->addWidget(lblHours);
  time->addStretch(1);
  grid->addLayout(time, 1, 1);
  grid->addWidget(lblDescription, 2, 0);
  grid->addWidget(txtDescription, 2, 1);
  // Rows 0 to 2 of the grid are taken above, so the shared layout is told to go on at row 3.
  LayOutItemDialog(*this, grid, 3, lblNotes, memNotes, lblCategories, txtCategories, btnCategories,
                   btnRepeat, btnAlarm, btnOK, btnCancel);
  resize(470, 340);

  connect(imgDate, &QToolButton::clicked, this, [this] { imgDateClick(); });
  // The time menu opens on the press, not on the release, which is why its handler has to raise
  // the button itself.
  connect(imgTimeFrom2, &QToolButton::pressed, this, [this] { imgTimeFrom2MouseDown(); });
  connect(imgTimeNow, &QToolButton::clicked, this, [this] { imgTimeNowClick(); });
  connect(imgTimeFrom, &QToolButton::clicked, this, [this] { imgTimeFromClick(); });
  connect(spinDuration, &QDoubleSpinBox::valueChanged, this, [this] { spinDurationChange(); });
  connect(btnRepeat, &QPushButton::clicked, this, [this] { btnRepeatClick(); });
  connect(btnAlarm, &QPushButton::clicked, this, [this] { btnAlarmClick(); });
  // OK merely closes the dialog with Accepted; nothing is checked or stored here, so the caller
  // must read Values afterwards.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Has to come after the fields exist, because it dereferences them.
  FormCreate();
}

// Defined here and not in the header, where TItemRecurrence is just declared: unique_ptr needs the
// complete type to delete it.
TfrmAppointment::~TfrmAppointment() = default;

void TfrmAppointment::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  AttachEditPopup(txtDescription);
  AttachEditPopup(memNotes);
  // Drops a scratch alarm left by an earlier dialog; otherwise storing this appointment would give
  // it that alarm.
  DeleteAlarmTemp();
  lblRepeating->hide();
  SetAlarmGlyph(false);
  // The initial duration was set before valueChanged was connected, so the unit label is brought
  // in line by hand.
  spinDurationChange();
}

// Categories, repeat rule and alarm are not part of the result; they are kept outside
// TAppointmentValues.
TAppointmentValues TfrmAppointment::Values() const {
  TAppointmentValues values;
  values.Date = FromQDate(cmbDate->date());
  values.StartTime = FromQTime(tmFrom->time());
  values.Hours = spinDuration->value();
  values.Description = txtDescription->text().toStdString();
  values.Notes = memNotes->toPlainText().toStdString();
  return values;
}

// Setting the duration also corrects the "hour"/"hours" label through valueChanged; when the value
// stays the same no signal comes, but the label already fits. Categories and the alarm picture
// have to be set separately.
void TfrmAppointment::SetValues(const TAppointmentValues& values) {
  cmbDate->setDate(ToQDate(values.Date));
  tmFrom->setTime(ToQTime(values.StartTime));
  spinDuration->setValue(values.Hours);
  txtDescription->setText(QString::fromStdString(values.Description));
  memNotes->setPlainText(QString::fromStdString(values.Notes));
}

// Changes the picture and the remembered state, not the alarm itself. The flag is kept because
// AlarmGlyphOn answers from it.
void TfrmAppointment::SetAlarmGlyph(bool on) {
  alarm_on_ = on;
  SetAlarmButtonGlyph(*btnAlarm, on ? *imgAlarmOn : *imgAlarmOff);
}

void TfrmAppointment::FormShow() { CentreOverOwner(*this, Globals.MainWindowHandle); }

// Centring waits for the show event and is repeated whenever the dialog is shown again.
void TfrmAppointment::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAppointment::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
}

// Escape is handled here and not passed on, so reject runs once; other keys go to QDialog, which
// presses the default button on Enter.
void TfrmAppointment::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    FormKeyDown(event);
  else
    QDialog::keyPressEvent(event);
}

void TfrmAppointment::imgDateClick() { ShowDatePicker(*cmbDate); }

void TfrmAppointment::btnRepeatClick() {
  // The date is read at the moment of the click, so a rule set up after the user changed the date
  // starts on the new one.
  recurrence_->RepeatClick(*this, *lblRepeating, FromQDate(cmbDate->date()));
}

void TfrmAppointment::spinDurationChange() {
  // Comparing for equality works because the spin box rounds to two decimals and 1 is exact in a
  // double; 0.25 reads "hours".
  lblHours->setText(spinDuration->value() == 1 ? "hour" : "hours");
}

// The moment comes from the area's clock, which can be replaced: 13:57 gives 13:55 and 13:58 gives
// 14:00.
void TfrmAppointment::imgTimeNowClick() { tmFrom->setTime(ToQTime(NearestFiveMinutes(CalendarNow()))); }

void TfrmAppointment::imgTimeFrom2MouseDown() {
  int hour = -1, minute = -1;
  // The menu is placed at the button's lower left corner, in screen coordinates.
  const QPoint at = imgTimeFrom2->mapToGlobal(QPoint(0, imgTimeFrom2->height()));
  // The button is still held down here, since this runs on the press; without this it could stay
  // drawn as pressed after the menu.
  imgTimeFrom2->setDown(false);
  // A minute still at -1 means no full time was chosen, and the start stays as it was.
  if (PickTime(at, hour, minute) && minute != -1) tmFrom->setTime(QTime(hour, minute));
}

void TfrmAppointment::imgTimeFromClick() {
  TfrmTimePanel panel(Globals.MainWindowHandle);
  const QPoint image = imgTimeFrom->mapToGlobal(QPoint(0, 0));
  panel.move(image.x() + 24, image.y() + 24);
  const TDateTime start = FromQTime(tmFrom->time());
  panel.pnlTime->Start().SetTime(start);
  // Hours become a fraction of a day: a start of 16:45 and a duration of 1 puts the finish at
  // 17:45.
  panel.pnlTime->Finish().SetTime(start + spinDuration->value() / 24.0);
  // Leaving the panel without accepting changes neither the start nor the duration.
  if (panel.exec() != QDialog::Accepted) return;
  tmFrom->setTime(ToQTime(panel.pnlTime->Start().GetTime()));
  TTimeBox& duration = panel.pnlTime->Duration();
  // 2 hours and 30 minutes become 2.5.
  spinDuration->setValue(duration.GetHours() + duration.GetMins() / 60.0);
}

// The start time in the field goes along for the alarm editor to propose. A new appointment has no
// row yet, so -1 is passed for its ID, and its alarm stays a scratch alarm until the row is
// stored.
void TfrmAppointment::btnAlarmClick() {
  switch (AlarmButtonClick(*this, FromQTime(tmFrom->time()), dbMod->tblEventMaster, etAppointment,
                           EditMode ? MasterID : -1)) {
    case kAlarmSet: SetAlarmGlyph(true); break;
    case kAlarmDeleted: SetAlarmGlyph(false); break;
    case kAlarmUnchanged: break;
  }
}
