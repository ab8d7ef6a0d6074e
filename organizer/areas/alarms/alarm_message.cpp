// The alarm message window.
#include "organizer/areas/alarms/alarm_message.h"

#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/areas/alarms/fire_alarm.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/qt_dates.h"

namespace {

// Splits value into its whole days, which give the date, and its day fraction, which gives the
// time. A fraction of 0.4375 is 10.5 hours and comes out as 10:30. fabs is needed because trunc
// rounds towards zero: a value before day zero leaves a negative remainder, while the time of day
// is its size.
QDateTime ToQDateTime(TDateTime value) {
  int h, m, s, ms;
  DecodeTime(std::fabs(value - std::trunc(value)), h, m, s, ms);
  return QDateTime(ToQDate(value), QTime(h, m, s, ms));
}

}  // namespace

TfrmAlarmMessage::TfrmAlarmMessage(int snooze_id, int alarm_id, const std::string& message)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), snooze_id_(snooze_id), alarm_id_(alarm_id) {
  setObjectName("frmAlarmMessage");
  // close() therefore ends the object's life, though only once the event loop runs. A window of
  // this class must be created with new, and nobody may delete it a second time.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Alarm");
  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* bell = new QLabel(this);
  bell->setPixmap(ImageList1().Pixmap(TImageIndex::Alarms).scaled(32, 32));
  head->addWidget(bell);
  auto* titles = new QVBoxLayout;
  lblHeading = new QLabel("Kestrum Alarm", this);
  lblHeading->setObjectName("lblHeading");
  QFont heading = lblHeading->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.5);
  lblHeading->setFont(heading);
  titles->addWidget(lblHeading);
  lblDateTime = new QLabel(this);
  lblDateTime->setObjectName("lblDateTime");
  // Read once, so that the date and the time shown belong to the same moment even around midnight.
  const TDateTime now = AlarmNow();
  lblDateTime->setText(QString::fromStdString(FormatDateTime("ddddd", now) + " " + FormatDateTime("t", now)));
  titles->addWidget(lblDateTime);
  head->addLayout(titles, 1);
  layout->addLayout(head);
  memMessage = new QPlainTextEdit(this);
  memMessage->setObjectName("memMessage");
  memMessage->setReadOnly(true);
  memMessage->setPlainText(QString::fromStdString(message));
  layout->addWidget(memMessage, 1);

  popupSnooze = new QMenu(this);
  popupSnooze->setObjectName("popupSnooze");
  mnuSameTime = popupSnooze->addAction("Same Time on...");
  mnuSameTime->setObjectName("mnuSameTime");
  mnuTomorrow = popupSnooze->addAction("Same Time Tomorrow");
  mnuTomorrow->setObjectName("mnuTomorrow");
  mnuNextWeek = popupSnooze->addAction("Same Time Next Week");
  mnuNextWeek->setObjectName("mnuNextWeek");
  connect(mnuSameTime, &QAction::triggered, this, [this] { mnuSameTimeClick(); });
  // Tomorrow and next week share one handler and differ only in the days passed, 1 or 7.
  connect(mnuTomorrow, &QAction::triggered, this, [this] { mnuTomorrowClick(1); });
  connect(mnuNextWeek, &QAction::triggered, this, [this] { mnuTomorrowClick(7); });
  popupSnooze->addSeparator();
  struct TMinutesItem {
    const char* Name;
    const char* Caption;
    int Minutes;
  };
  // Minutes drives the snooze itself, the item's data and the place of the separator below; Name
  // is the object name by which the tests find the item.
  const TMinutesItem minutes[] = {{"mnu5mins", "5 Minutes", 5},    {"mnu15mins", "15 Minutes", 15},
                                  {"mnu30mins", "30 Minutes", 30}, {"mnu45mins", "45 Minutes", 45},
                                  {"mnu1hour", "1 Hour", 60},      {"mnu2hours", "2 Hours", 120},
                                  {"mnu4hours", "4 Hours", 240},   {"mnu8hours", "8 Hours", 480}};
  for (const TMinutesItem& item : minutes) {
    // The hour items start at 60, so this puts one line between "45 Minutes" and "1 Hour".
    if (item.Minutes == 60) popupSnooze->addSeparator();
    QAction* action = popupSnooze->addAction(item.Caption);
    action->setObjectName(item.Name);
    action->setData(item.Minutes);
    // Copied for the lambda, which runs long after the loop and its local table are gone.
    const int tag = item.Minutes;
    connect(action, &QAction::triggered, this, [this, tag] { mnu5minsClick(tag); });
  }
  popupSnooze->addSeparator();
  // "Custom Days:" with its edit inside the menu; Return accepts the text.
  auto* custom = new QWidget(popupSnooze);
  auto* row = new QHBoxLayout(custom);
  row->setContentsMargins(24, 2, 8, 2);
  row->addWidget(new QLabel("Custom Days:", custom));
  txtCustomDays = new QLineEdit(custom);
  txtCustomDays->setObjectName("txtCustomDays");
  txtCustomDays->setMaximumWidth(60);
  row->addWidget(txtCustomDays);
  // A plain menu item cannot hold an edit; the widget action embeds custom in the menu and takes
  // ownership of it.
  auto* custom_action = new QWidgetAction(popupSnooze);
  custom_action->setObjectName("mnuCustomDays");
  custom_action->setDefaultWidget(custom);
  popupSnooze->addAction(custom_action);
  mnuCustomDays = custom_action;
  connect(txtCustomDays, &QLineEdit::returnPressed, this, [this] { mnuCustomDaysAcceptText(); });

  // Stays hidden: it only carries the date into the date picker and back out in mnuSameTimeClick.
  cmbDate = new QDateTimeEdit(this);
  cmbDate->setObjectName("cmbDate");
  cmbDate->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSnooze = new QToolButton(this);
  btnSnooze->setObjectName("btnSnooze");
  btnSnooze->setText("Snooze 10 Minutes");
  // Splits the button: its face emits clicked and snoozes for ten minutes, its arrow opens
  // popupSnooze.
  btnSnooze->setPopupMode(QToolButton::MenuButtonPopup);
  btnSnooze->setMenu(popupSnooze);
  btnSnooze->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnDismiss = new QPushButton("Dismiss", this);
  btnDismiss->setObjectName("btnDismiss");
  btnDismiss->setDefault(true);
  buttons->addWidget(btnSnooze);
  buttons->addWidget(btnDismiss);
  layout->addLayout(buttons);
  connect(btnSnooze, &QToolButton::clicked, this, [this] { btnSnoozeClick(); });
  connect(btnDismiss, &QPushButton::clicked, this, [this] { btnDismissClick(); });

  resize(360, 240);
  // Without a screen the window stays where the platform puts it. The size must be set before
  // this, as rect() enters the sum: at 360 by 240 on a free area of 1920 by 1080 the corner is
  // (959 - 179, 539 - 119), that is (780, 420).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TfrmAlarmMessage::~TfrmAlarmMessage() = default;

// Stores when in this window's own snooze row, then rebuilds the queue from the tables. Owner,
// alarm and message are written only to a new row; an existing one keeps them and just moves in
// time.
void TfrmAlarmMessage::UpdateSnooze(TDateTime when) {
  Assert(dbMod != nullptr, "The data module does not exist", "alarm_message");
  {
    // The block ends the use of the table before ReloadAlarmQueue reads the snooze rows again.
    TTableUse snoozes(dbMod->tblAlarmSnooze);
    // A first firing carries -1, finds no row and appends one; so does a window whose row has been
    // deleted in the meantime.
    if (snoozes.Find("ID", Variant(snooze_id_))) {
      snoozes->Edit();
    } else {
      snoozes->Append();
      snoozes->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
      snoozes->FieldByName("AlarmID").SetAsInteger(alarm_id_);
      snoozes->FieldByName("Message").SetAsString(memMessage->toPlainText().toStdString());
    }
    snoozes->FieldByName("ActivationDateTime").SetAsDateTime(when);
    snoozes->Post();
    // Taken after Post, so that a further call from this window edits the row just appended
    // instead of adding a second.
    snooze_id_ = snoozes->FieldByName("ID").AsInteger();
  }
  // Comes after Post, since the rebuild takes in only what the table holds by then.
  ReloadAlarmQueue();
}

void TfrmAlarmMessage::btnDismissClick() {
  // A first firing that was never snoozed has no row to delete.
  if (snooze_id_ != -1) DeleteSnoozedAlarm(snooze_id_);
  close();
}

void TfrmAlarmMessage::btnSnoozeClick() {
  // Counted from the click, not from the firing: a 10:30 alarm snoozed at 10:42 returns at 10:52.
  UpdateSnooze(SnoozeMinutes(AlarmNow(), 10));
  close();
}

void TfrmAlarmMessage::mnuTomorrowClick(int days) {
  UpdateSnooze(SnoozeDays(AlarmNow(), days));
  close();
}

void TfrmAlarmMessage::mnu5minsClick(int minutes) {
  UpdateSnooze(SnoozeMinutes(AlarmNow(), minutes));
  close();
}

// Presets the picker with today and reads the chosen date back from cmbDate. Picking 20 June at
// 16:20 on 2 June stores 20 June 16:20.
void TfrmAlarmMessage::mnuSameTimeClick() {
  const TDateTime now = AlarmNow();
  const QDateTime preset = ToQDateTime(now);
  cmbDate->setDateTime(preset);
  ShowDatePicker(*cmbDate);
  // An unchanged date counts as no choice, so the window stays open and no row is written.
  if (cmbDate->date() == preset.date()) return;
  // Uses the moment read before the picker opened; time spent choosing a date does not shift the
  // snooze.
  UpdateSnooze(FromQDate(cmbDate->date()) + std::fabs(now - std::trunc(now)));
  close();
}

void TfrmAlarmMessage::mnuCustomDaysAcceptText() {
  const std::optional<TDateTime> when = CustomDaysSnooze(txtCustomDays->text().toStdString(), AlarmNow());
  // No value means the text was refused, as "abc", "0" and "-2" are. The window stays open for
  // another try.
  if (!when) {
    txtCustomDays->clear();
    MessageDlg("Please enter a numeric value for Custom Days", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  // Return in the embedded edit triggers no menu item, so the menu has to be closed by hand.
  popupSnooze->hide();
  UpdateSnooze(*when);
  close();
}

void TfrmAlarmMessage::keyPressEvent(QKeyEvent* event) {
  // A plain QWidget does not close on Esc by itself as a QDialog does. The snooze row is left
  // untouched.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Returns at once, without waiting for an answer. No pointer is kept, because the window deletes
// itself on closing.
void ShowAlarmMessage(int snooze_id, int alarm_id, const std::string& message) {
  auto* window = new TfrmAlarmMessage(snooze_id, alarm_id, message);
  window->show();
  window->raise();
}
