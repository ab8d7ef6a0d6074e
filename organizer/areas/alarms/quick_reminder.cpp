// The quick reminder dialog.
#include "organizer/areas/alarms/quick_reminder.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/qt_dates.h"
#include "platform/gui/locale_forms.h"

namespace {

// Makes a flat picture button. It takes no focus, so a click on it leaves the keyboard in the
// field being edited. The parent owns it.
QToolButton* ImageButton(QWidget* parent, const char* name, int image, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(ImageList1().Icon(image));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// Builds the controls and connects them, but fills in no date or time; FormShow does that when the
// dialog appears. All widgets have the dialog as parent and are deleted with it.
TfrmQuickReminder::TfrmQuickReminder(QWidget* parent) : QDialog(parent) {
  setObjectName("frmQuickReminder");
  setWindowTitle("Quick Reminder");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  dtDate = new QDateEdit(this);
  dtDate->setObjectName("dtDate");
  ShowLocaleDates(*dtDate);
  imgDateFrom = ImageButton(this, "imgDateFrom", TImageIndex::CustomDate, "Select date");
  tmTime = new QTimeEdit(this);
  tmTime->setObjectName("tmTime");
  ShowLocaleTimes(*tmTime);
  imgTimeFrom = ImageButton(this, "imgTimeFrom", TImageIndex::Alarms, "Select time");
  imgTimeNow = ImageButton(this, "imgTimeNow", TImageIndex::Today, "Set time to now (nearest 5 minutes)");
  grid->addWidget(new QLabel("Date:", this), 0, 0);
  grid->addWidget(dtDate, 0, 1);
  grid->addWidget(imgDateFrom, 0, 2);
  grid->addWidget(new QLabel("Time:", this), 1, 0);
  grid->addWidget(tmTime, 1, 1);
  grid->addWidget(imgTimeFrom, 1, 2);
  grid->addWidget(imgTimeNow, 1, 3);
  // The empty column 4 takes the spare width, which keeps the picture buttons next to their fields
  // when the dialog is widened.
  grid->setColumnStretch(4, 1);
  layout->addLayout(grid);
  layout->addWidget(new QLabel("Message:", this));
  memMessage = new QPlainTextEdit(this);
  memMessage->setObjectName("memMessage");
  // Tab moves on to the buttons instead of putting a tab character into the message.
  memMessage->setTabChangesFocus(true);
  AttachEditPopup(memMessage);
  layout->addWidget(memMessage, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  for (QPushButton* button : {btnOK, btnCancel}) {
    // An auto-default button would become the default as soon as it had the focus. With that off,
    // OK alone stays the default button for Enter.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  btnOK->setDefault(true);
  layout->addLayout(buttons);
  resize(340, 260);

  connect(imgDateFrom, &QToolButton::clicked, this, [this] { imgDateFromClick(); });
  // Connected to pressed, unlike the other buttons, so the time list opens as the mouse goes down.
  connect(imgTimeFrom, &QToolButton::pressed, this, [this] { imgTimeFromMouseDown(); });
  connect(imgTimeNow, &QToolButton::clicked, this, [this] { imgTimeNowClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfrmQuickReminder::~TfrmQuickReminder() = default;

void TfrmQuickReminder::FormShow() {
  CentreOverOwner(*this, Globals.MainWindowHandle);
  // The clock is read once for both fields, so date and time belong together even when midnight
  // passes in between.
  const TDateTime now = AlarmNow();
  int h, m, s, ms;
  // Taking off the whole days leaves the time of day: a value ending in .75 gives 18:00.
  DecodeTime(now - std::trunc(now), h, m, s, ms);
  dtDate->setDate(ToQDate(now));
  tmTime->setTime(QTime(h, m, s));
}

void TfrmQuickReminder::imgDateFromClick() { ShowDatePicker(*dtDate); }

void TfrmQuickReminder::imgTimeFromMouseDown() {
  int hour = -1, minute = -1;
  // The list opens at the button's lower left corner, converted to screen coordinates. hour and
  // minute start at -1 to tell whether the user chose them.
  const bool picked = PickTime(imgTimeFrom->mapToGlobal(QPoint(0, imgTimeFrom->height())), hour, minute);
  // The list can take the mouse release that the button is waiting for, so the button is brought
  // back up by hand.
  imgTimeFrom->setDown(false);
  // Only a pick that includes the minutes changes the field.
  if (picked && minute != -1) tmTime->setTime(QTime(hour, minute, 0));
}

void TfrmQuickReminder::imgTimeNowClick() {
  int h, m, s, ms;
  DecodeTime(NearestFiveMinutes(AlarmNow()), h, m, s, ms);
  // Seconds are set to 0, unlike in FormShow, which keeps those of the clock.
  tmTime->setTime(QTime(h, m, 0));
}

void TfrmQuickReminder::btnOKClick() {
  // An empty message is refused before anything is written; the dialog stays open with the cursor
  // in the message field.
  if (memMessage->toPlainText().isEmpty()) {
    MessageDlg("Please enter a message for this reminder", TMsgDlgType::mtError, mbOK, this);
    memMessage->setFocus();
    return;
  }
  Assert(dbMod != nullptr, "The data module does not exist", "quick_reminder");
  const QTime time = tmTime->time();
  {
    // The block ends the use of the table before accept() closes the dialog, so the row is stored
    // by the time the caller rebuilds the alarm queue.
    TTableUse reminders(dbMod->tblQuickReminder);
    reminders->Append();
    reminders->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
    // Date and time are added into one value: whole days from the date and a fraction from the
    // time, so 12:00 adds 0.5.
    reminders->FieldByName("ActivationDateTime")
        .SetAsDateTime(FromQDate(dtDate->date()) + EncodeTime(time.hour(), time.minute(), time.second(), 0));
    reminders->FieldByName("Message").SetAsString(memMessage->toPlainText().toStdString());
    reminders->Post();
  }
  accept();
}

// The proposal is made when the dialog is shown, not when it is built, so it reflects the clock at
// that moment.
void TfrmQuickReminder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}
