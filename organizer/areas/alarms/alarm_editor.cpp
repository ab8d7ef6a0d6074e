// The alarm editor.
#include "organizer/areas/alarms/alarm_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/email_config.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/locale_forms.h"

namespace {

// The values double as tab positions and as indexes into kPageCaptions, kPageHelp, kEnableColumns,
// the colours in PagePicture and the array in EnableBox. Reordering or adding a page means
// changing all of these together.
enum TPage { pgMessage = 0, pgKestrum = 1, pgSound = 2, pgProgram = 3, pgEmail = 4 };

// Controls that EnablePageControls leaves alone: the Enable boxes and the e-mail settings
// button.
constexpr int kKeepEnabled = 99;

// Besides labelling the tabs, these captions form the object names ("tabMessage" and so on) and
// the heading of the error text built by Refuse.
const char* const kPageCaptions[] = {"Message", "Kestrum", "Sound", "Program", "Email"};

const char* const kPageHelp[] = {
    "The \"Message\" option displays a popup Windows message and/or a task tray balloon hint",
    "The \"Kestrum\" option sends a message to you through the Kestrum messaging system, which "
    "you reach from the \"View\" menu",
    "The \"Sound\" option will play a standard wav file of your choice. Record your own for some "
    "great alarm effects.",
    "The \"Program\" option will run any application, including batch files and scripts, making "
    "it the most powerful notifictation option.",
    "The \"Email\" option will send an email message to the specified address. Ensure your email "
    "is configured first via the \"Configure\" button.",
};

// Both directions treat the std::string as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The picture of page k, grey when off: speech balloon, letter with a star, loudspeaker,
// gear wheel, envelope.
QPixmap PagePicture(int page, bool on) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Indexed by TPage, so the order must follow the enum. An off page ignores this table and gets
  // the shared grey.
  const QColor colours[] = {QColor(250, 200, 40), QColor(70, 150, 70), QColor(60, 110, 200),
                            QColor(150, 90, 40), QColor(200, 60, 60)};
  const QColor fill = on ? colours[page] : QColor(200, 200, 200);
  const QColor ink = on ? QColor(40, 40, 40) : QColor(150, 150, 150);
  p.setPen(ink);
  p.setBrush(fill);
  switch (page) {
    case pgMessage: {
      QPainterPath balloon;
      balloon.addRoundedRect(QRectF(1.5, 1.5, 13, 9), 3, 3);
      balloon.moveTo(4, 10.5);
      balloon.lineTo(3, 14.5);
      balloon.lineTo(8, 10.5);
      // simplified() merges the rounded body and the tail into one outline; otherwise the line
      // between them would be drawn across the balloon.
      p.drawPath(balloon.simplified());
      break;
    }
    case pgKestrum:
      p.drawRect(QRectF(1.5, 3.5, 13, 10));
      p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
      p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
      p.setBrush(on ? QColor(250, 200, 40) : QColor(230, 230, 230));
      p.drawEllipse(QPointF(12.5, 3.5), 2.5, 2.5);
      break;
    case pgSound:
      p.drawPolygon(QPolygonF() << QPointF(2, 6) << QPointF(5, 6) << QPointF(9, 2.5)
                                << QPointF(9, 13.5) << QPointF(5, 10) << QPointF(2, 10));
      p.setBrush(Qt::NoBrush);
      // Qt measures arc angles in sixteenths of a degree, so both arcs run from -60 to +60 degrees
      // and open towards the right of the loudspeaker.
      p.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
      p.drawArc(QRectF(7, 2, 8.5, 12), -60 * 16, 120 * 16);
      break;
    case pgProgram:
      // Eight square teeth stand 45 degrees apart on a circle of radius 5.5 around (8, 8); the
      // first is centred at (13.5, 8). The disc is drawn afterwards so that it covers their inner
      // halves.
      for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawRect(QRectF(8 + 5.5 * std::cos(a) - 1.2, 8 + 5.5 * std::sin(a) - 1.2, 2.4, 2.4));
      }
      p.drawEllipse(QPointF(8, 8), 5, 5);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
      break;
    case pgEmail: {
      p.drawRect(QRectF(1.5, 3.5, 13, 10));
      p.setBrush(Qt::NoBrush);
      QFont font("Liberation Sans");
      font.setPixelSize(9);
      font.setBold(true);
      p.setFont(font);
      p.setPen(on ? Qt::white : ink);
      p.drawText(QRectF(1.5, 3.5, 13, 10), Qt::AlignCenter, "@");
      break;
    }
  }
  return pixmap;
}

// The button takes no focus, so clicking it does not move the focus out of the edit beside it.
// Handlers that want the focus in the edit set it themselves.
QToolButton* SmallButton(QWidget* parent, const char* name, const QIcon& icon, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QIcon FolderIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(120, 90, 20));
  p.setBrush(QColor(240, 200, 90));
  p.drawPolygon(QPolygonF() << QPointF(1.5, 3.5) << QPointF(6, 3.5) << QPointF(7.5, 5)
                            << QPointF(14.5, 5) << QPointF(14.5, 13.5) << QPointF(1.5, 13.5));
  return QIcon(pixmap);
}

QIcon PlayIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 140, 60));
  p.drawPolygon(QPolygonF() << QPointF(4, 2.5) << QPointF(13, 8) << QPointF(4, 13.5));
  return QIcon(pixmap);
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // The limit also applies to text set by code: setText cuts a longer value from a table row or a
  // file dialog to 255 characters.
  edit->setMaxLength(255);
  AttachEditPopup(edit);
  return edit;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  // Tab moves on to the next control instead of inserting a tab character, as in the single-line
  // edits.
  memo->setTabChangesFocus(true);
  AttachEditPopup(memo);
  return memo;
}

// The tag is stored as the dynamic property "Tag", which EnablePageControls reads; with the
// default 0 the box is greyed together with its page.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption, int tag = 0) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setProperty("Tag", tag);
  return box;
}

QLabel* Label(QWidget* parent, const char* caption) { return new QLabel(caption, parent); }

std::string Text(const QLineEdit* edit) { return S(edit->text()); }
// Used both for the checks in btnOKClick and for the row written by SaveToAlarmTemp, so a field of
// blanks counts as empty and the value checked is the value stored.
std::string Trimmed(const QLineEdit* edit) { return Trim(Text(edit)); }

}  // namespace

// Builds the controls first, then connects the signals, then sets the starting state. LoadLastUsed
// comes last and fills in texts and message types but none of the Enable boxes, so a new alarm
// opens with earlier texts on disabled pages. LoadFromRow can replace this state afterwards.
TfrmAlarm::TfrmAlarm(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAlarm");
  setWindowTitle("Alarm");
  auto* layout = new QVBoxLayout(this);

  // "Activate:" time, count and unit "before".
  auto* top = new QHBoxLayout;
  top->addWidget(Label(this, "Activate:"));
  tmAlarm = new QTimeEdit(this);
  tmAlarm->setObjectName("tmAlarm");
  ShowLocaleTimes(*tmAlarm);
  top->addWidget(tmAlarm);
  imgTimeAlarm = SmallButton(this, "imgTimeAlarm", ImageList1().Icon(TImageIndex::Alarms), "Select time");
  top->addWidget(imgTimeAlarm);
  spinCountOffset = new QSpinBox(this);
  spinCountOffset->setObjectName("spinCountOffset");
  // The spin box clamps what LoadFromRow gives it to this range.
  spinCountOffset->setRange(-9999, 9999);
  top->addWidget(spinCountOffset);
  cmbPeriodOffset = new QComboBox(this);
  cmbPeriodOffset->setObjectName("cmbPeriodOffset");
  // The position in this list is the number stored in ActivationPeriodOffset (Days 0 to Years 3),
  // so existing rows depend on the order.
  cmbPeriodOffset->addItems({"Days", "Weeks", "Months", "Years"});
  top->addWidget(cmbPeriodOffset);
  top->addWidget(Label(this, "before"));
  top->addStretch();
  layout->addLayout(top);

  pageMain = new QTabWidget(this);
  pageMain->setObjectName("pageMain");
  std::array<QWidget*, 5> pages{};
  std::array<QGridLayout*, 5> grids{};
  for (int k = 0; k < 5; ++k) {
    pages[k] = new QWidget(pageMain);
    pages[k]->setObjectName(QString("tab") + kPageCaptions[k]);
    grids[k] = new QGridLayout(pages[k]);
    pageMain->addTab(pages[k], kPageCaptions[k]);
  }
  // Message.
  QWidget* page = pages[pgMessage];
  QGridLayout* grid = grids[pgMessage];
  chkEnableMessage = Check(page, "chkEnableMessage", "Enable", kKeepEnabled);
  memMessage = Memo(page, "memMessage");
  chkMessageBox = Check(page, "chkMessageBox", "Message Box");
  chkMessageBalloon = Check(page, "chkMessageBalloon", "Task tray balloon ( ME, 2000, XP only )");
  grid->addWidget(chkEnableMessage, 0, 0, 1, 2);
  grid->addWidget(Label(page, "Message:"), 1, 0, Qt::AlignTop);
  grid->addWidget(memMessage, 1, 1);
  grid->addWidget(chkMessageBox, 2, 1);
  grid->addWidget(chkMessageBalloon, 3, 1);
  // Kestrum.
  page = pages[pgKestrum];
  grid = grids[pgKestrum];
  chkEnableKestrum = Check(page, "chkEnableKestrum", "Enable", kKeepEnabled);
  txtKestrum = Edit(page, "txtKestrum");
  memKestrum = Memo(page, "memKestrum");
  grid->addWidget(chkEnableKestrum, 0, 0, 1, 2);
  grid->addWidget(Label(page, "Title:"), 1, 0);
  grid->addWidget(txtKestrum, 1, 1);
  grid->addWidget(Label(page, "Message:"), 2, 0, Qt::AlignTop);
  grid->addWidget(memKestrum, 2, 1);
  // Sound.
  page = pages[pgSound];
  grid = grids[pgSound];
  chkEnableSound = Check(page, "chkEnableSound", "Enable", kKeepEnabled);
  txtSound = Edit(page, "txtSound");
  btnSound = SmallButton(page, "btnSound", FolderIcon(), "Select WAV File");
  btnSoundPlay = SmallButton(page, "btnSoundPlay", PlayIcon(), "Play");
  grid->addWidget(chkEnableSound, 0, 0, 1, 4);
  grid->addWidget(Label(page, "Filename:"), 1, 0);
  grid->addWidget(txtSound, 1, 1);
  grid->addWidget(btnSound, 1, 2);
  grid->addWidget(btnSoundPlay, 1, 3);
  // The empty row below takes the spare height and keeps the controls together at the top of the
  // page.
  grid->setRowStretch(2, 1);
  // Program.
  page = pages[pgProgram];
  grid = grids[pgProgram];
  chkEnableProgram = Check(page, "chkEnableProgram", "Enable", kKeepEnabled);
  txtProgramApplication = Edit(page, "txtProgramApplication");
  txtProgramWork = Edit(page, "txtProgramWork");
  txtProgramParameters = Edit(page, "txtProgramParameters");
  btnProgramApplication = SmallButton(page, "btnProgramApplication", FolderIcon(), "Select Application");
  btnProgramWork = SmallButton(page, "btnProgramWork", FolderIcon(), "Select Working Directory");
  grid->addWidget(chkEnableProgram, 0, 0, 1, 3);
  grid->addWidget(Label(page, "Application:"), 1, 0);
  grid->addWidget(txtProgramApplication, 1, 1);
  grid->addWidget(btnProgramApplication, 1, 2);
  grid->addWidget(Label(page, "Working Directory:"), 2, 0);
  grid->addWidget(txtProgramWork, 2, 1);
  grid->addWidget(btnProgramWork, 2, 2);
  grid->addWidget(Label(page, "Parameters:"), 3, 0);
  grid->addWidget(txtProgramParameters, 3, 1);
  grid->setRowStretch(4, 1);
  // Email.
  page = pages[pgEmail];
  grid = grids[pgEmail];
  chkEnableEmail = Check(page, "chkEnableEmail", "Enable", kKeepEnabled);
  txtEmailEmail = Edit(page, "txtEmailEmail");
  txtEmailName = Edit(page, "txtEmailName");
  btnConfigureEmail = new QPushButton("Configure Email Settings", page);
  btnConfigureEmail->setObjectName("btnConfigureEmail");
  // Stays usable while the page is off, so the settings can be completed before e-mail alarms are
  // enabled.
  btnConfigureEmail->setProperty("Tag", kKeepEnabled);
  grid->addWidget(chkEnableEmail, 0, 0, 1, 2);
  grid->addWidget(Label(page, "Email To:"), 1, 0);
  grid->addWidget(txtEmailEmail, 1, 1);
  grid->addWidget(Label(page, "Subject:"), 2, 0);
  grid->addWidget(txtEmailName, 2, 1);
  grid->addWidget(btnConfigureEmail, 3, 1, Qt::AlignLeft);
  grid->setRowStretch(4, 1);
  layout->addWidget(pageMain, 1);

  lblHelp = new QLabel(this);
  lblHelp->setObjectName("lblHelp");
  lblHelp->setWordWrap(true);
  // Reserves three lines of text, so that switching between help texts of different length
  // disturbs the layout less.
  lblHelp->setMinimumHeight(3 * fontMetrics().height());
  lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(lblHelp);

  auto* bottom = new QHBoxLayout;
  chkEnableAlarm = Check(this, "chkEnableAlarm", "Enable this alarm");
  chkEnableAlarm->setChecked(true);
  bottom->addWidget(chkEnableAlarm);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  bottom->addWidget(lblStatus);
  bottom->addStretch();
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setObjectName("btnDelete");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  for (QPushButton* button : {btnDelete, btnOK, btnCancel}) {
    // Inside a dialog push buttons are auto-default, and a focused Delete or Cancel would then
    // take the Enter key from OK.
    button->setAutoDefault(false);
    bottom->addWidget(button);
  }
  btnOK->setDefault(true);
  layout->addLayout(bottom);
  resize(460, 360);

  // The click handlers reach the file and folder dialogs through these two function members. Both
  // return an empty string when the user cancels, which the handlers take as "leave the field
  // alone".
  OpenFileDialog = [this](const std::string& title, const std::string& filter) {
    return S(QFileDialog::getOpenFileName(this, Q(title), QString(), Q(filter)));
  };
  BrowseFolder = [this](const std::string& title) {
    return S(QFileDialog::getExistingDirectory(this, Q(title)));
  };

  // Connected after the tabs are added because adding the first tab already emits currentChanged,
  // and pageMainChange writes to lblHelp, which does not exist at that point.
  connect(pageMain, &QTabWidget::currentChanged, this, [this] { pageMainChange(); });
  // clicked reports user clicks but not setChecked, so loading a row does not run the handler;
  // LoadFromRow therefore updates the controls and tab pictures itself.
  for (QCheckBox* box : {chkEnableMessage, chkEnableKestrum, chkEnableSound, chkEnableProgram, chkEnableEmail})
    connect(box, &QCheckBox::clicked, this, [this, box] { chkEnableMessageClick(box); });
  // Reacts to the press rather than the full click, so the time popup opens as soon as the mouse
  // button goes down.
  connect(imgTimeAlarm, &QToolButton::pressed, this, [this] { imgTimeAlarmMouseDown(); });
  connect(btnSound, &QToolButton::clicked, this, [this] { btnSoundClick(); });
  connect(btnSoundPlay, &QToolButton::clicked, this, [this] { btnSoundPlayClick(); });
  connect(btnProgramApplication, &QToolButton::clicked, this, [this] { btnProgramApplicationClick(); });
  connect(btnProgramWork, &QToolButton::clicked, this, [this] { btnProgramWorkClick(); });
  connect(txtProgramApplication, &QLineEdit::editingFinished, this, [this] { txtProgramApplicationExit(); });
  connect(btnConfigureEmail, &QPushButton::clicked, this, [this] { btnConfigureEmailClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

  // FormCreate.
  for (int k = 0; k < 5; ++k) EnablePageControls(k, false);
  spinCountOffset->setValue(0);
  cmbPeriodOffset->setCurrentIndex(0);
  // The global switch is read once here; the label does not follow later changes while the editor
  // is open.
  lblStatus->setText(QString("Global Alarms ") + (Globals.EnableAlarms ? "Enabled" : "Disabled"));
  UpdatePageImages();
  LoadLastUsed();
}

TfrmAlarm::~TfrmAlarm() = default;

// Maps a page number to its Enable box. at() throws std::out_of_range for a page outside 0 to 4.
QCheckBox* TfrmAlarm::EnableBox(int page) const {
  const std::array<QCheckBox*, 5> boxes = {chkEnableMessage, chkEnableKestrum, chkEnableSound,
                                           chkEnableProgram, chkEnableEmail};
  return boxes.at(page);
}

// Greys or enables the labels and fields of one page. Only direct children are visited, so the
// inner parts of a memo are left to follow their parent. A control without a "Tag" property reads
// as 0 and is switched; those tagged kKeepEnabled are skipped, or the user could not turn the page
// on again.
void TfrmAlarm::EnablePageControls(int page, bool enabled) {
  for (QWidget* control : pageMain->widget(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control->property("Tag").toInt() != kKeepEnabled) control->setEnabled(enabled);
}

void TfrmAlarm::UpdatePageImages() {
  for (int k = 0; k < 5; ++k) {
    const bool on = EnableBox(k)->isChecked();
    // Each page owns two consecutive numbers, off then on: Sound (page 2) gives 4 when off and 5
    // when on.
    page_images_[k] = 2 * k + (on ? 1 : 0);
    pageMain->setTabIcon(k, QIcon(PagePicture(k, on)));
  }
}

std::string TfrmAlarm::HelpText() const { return S(lblHelp->text()); }

// The eleven values an alarm shares with the user's last-used row, in one place: the texts
// (edits and memos) and the two message-type boxes.
struct TfrmAlarm::TLastUsedValues {
  // Each pair joins a column name to the control that shows it.
  std::vector<std::pair<const char*, QLineEdit*>> Edits;
  std::vector<std::pair<const char*, QPlainTextEdit*>> Memos;
  std::vector<std::pair<const char*, QCheckBox*>> Boxes;
};

// The single list behind both reading and writing. It is applied to rows of tblAlarms,
// tblAlarmTemp and tblAlarmsMRU, so a column added here must exist in all three.
TfrmAlarm::TLastUsedValues TfrmAlarm::LastUsedValues() const {
  return {{{"TypeKestrumTitle", txtKestrum},
           {"TypeSoundFilename", txtSound},
           {"TypeProgramApplication", txtProgramApplication},
           {"TypeProgramWorkdir", txtProgramWork},
           {"TypeProgramParameters", txtProgramParameters},
           {"TypeEmailName", txtEmailName},
           {"TypeEmailAddress", txtEmailEmail}},
          {{"TypeMessageMessage", memMessage}, {"TypeKestrumMessage", memKestrum}},
          {{"TypeMessageBox", chkMessageBox}, {"TypeMessageBalloon", chkMessageBalloon}}};
}

// Setting the controls from code emits neither clicked nor editingFinished, so no handler runs
// here; in particular, an empty working directory is not filled in from the application path.
void TfrmAlarm::ReadLastUsedValues(TDataSet& row) {
  const TLastUsedValues values = LastUsedValues();
  for (const auto& [column, edit] : values.Edits) edit->setText(Q(row.FieldByName(column).AsString()));
  for (const auto& [column, memo] : values.Memos) memo->setPlainText(Q(row.FieldByName(column).AsString()));
  for (const auto& [column, box] : values.Boxes) box->setChecked(row.FieldByName(column).AsBoolean());
}

// The trimmed flag affects the single-line edits alone; memo text is stored as typed. The alarm
// row is written trimmed, the last-used row untrimmed.
void TfrmAlarm::WriteLastUsedValues(TDataSet& row, bool trimmed) const {
  const TLastUsedValues values = LastUsedValues();
  for (const auto& [column, edit] : values.Edits)
    row.FieldByName(column).SetAsString(trimmed ? Trimmed(edit) : Text(edit));
  for (const auto& [column, memo] : values.Memos) row.FieldByName(column).SetAsString(S(memo->toPlainText()));
  for (const auto& [column, box] : values.Boxes) row.FieldByName(column).SetAsBoolean(box->isChecked());
}

namespace {

// Indexed by TPage. These columns are kept out of LastUsedValues, so which alarm types were on is
// not carried over to the next new alarm.
const char* const kEnableColumns[] = {"TypeMessageEnabled", "TypeKestrumEnabled", "TypeSoundEnabled",
                                      "TypeProgramEnabled", "TypeEmailEnabled"};

}  // namespace

// Fills the whole editor from an alarm row, whether it comes from tblAlarms or tblAlarmTemp. The
// row must have the activation and enable columns as well as those of LastUsedValues.
void TfrmAlarm::LoadFromRow(TDataSet& row) {
  const TDateTime time = row.FieldByName("ActivationTime").AsDateTime();
  int h, m, s, ms;
  // Drops the day part and keeps the time as a positive fraction of a day: 36526.75 leaves 0.75,
  // which is 18:00. fabs covers negative date values, where -1.25 leaves 0.25, or 06:00.
  DecodeTime(std::fabs(time - std::trunc(time)), h, m, s, ms);
  tmAlarm->setTime(QTime(h, m, s));
  spinCountOffset->setValue(row.FieldByName("ActivationCountOffset").AsInteger());
  // A stored number outside the list is pulled to the nearest end, 7 to Years and -1 to Days;
  // passed on unchanged it would leave the box without a selection.
  cmbPeriodOffset->setCurrentIndex(std::clamp(row.FieldByName("ActivationPeriodOffset").AsInteger(), 0, 3));
  chkEnableAlarm->setChecked(row.FieldByName("AlarmEnabled").AsBoolean());
  ReadLastUsedValues(row);
  for (int k = 0; k < 5; ++k) {
    EnableBox(k)->setChecked(row.FieldByName(kEnableColumns[k]).AsBoolean());
    // Has to follow setChecked, since the page is greyed according to the box's new state.
    EnablePageControls(k, EnableBox(k)->isChecked());
  }
  UpdatePageImages();
}

// Writes the editor's state to the current user's row of tblAlarmTemp, the counterpart of
// LoadFromRow. It does no checking itself: btnOKClick checks first, while LoadAlarmEditorFromAlarm
// copies an alarm through it directly.
void TfrmAlarm::SaveToAlarmTemp() {
  TTableUse temp(DataModule().tblAlarmTemp);
  EditUserRow(*temp);
  TDataSet& t = *temp;
  const QTime time = tmAlarm->time();
  // Stores a time of day without a date and with zero milliseconds.
  t.FieldByName("ActivationTime").SetAsDateTime(EncodeTime(time.hour(), time.minute(), time.second(), 0));
  t.FieldByName("ActivationCountOffset").SetAsInteger(spinCountOffset->value());
  t.FieldByName("ActivationPeriodOffset").SetAsInteger(cmbPeriodOffset->currentIndex());
  t.FieldByName("AlarmEnabled").SetAsBoolean(chkEnableAlarm->isChecked());
  for (int k = 0; k < 5; ++k) t.FieldByName(kEnableColumns[k]).SetAsBoolean(EnableBox(k)->isChecked());
  WriteLastUsedValues(t, true);
  t.Post();
}

// Without a row for this user the controls keep the state the constructor gave them.
void TfrmAlarm::LoadLastUsed() {
  TTableUse mru(DataModule().tblAlarmsMRU);
  if (mru.Find("ResourceID", Variant(Globals.ResourceID))) ReadLastUsedValues(*mru);
}

// Called from done, so the texts are remembered however the dialog is closed, including by Cancel.
// They are kept exactly as typed, even if they would not pass CheckAlarmEditor.
void TfrmAlarm::SaveLastUsed() {
  TTableUse mru(DataModule().tblAlarmsMRU);
  EditUserRow(*mru);
  WriteLastUsedValues(*mru, false);
  mru->Post();
}

void TfrmAlarm::FormShow() {
  CentreOverOwner(*this, OwnerForm);
  // From here on chkEnableMessageClick reacts to clicks.
  shown_ = true;
  // Delete is offered only if the temporary alarm row already has an action, so it stays grey for
  // an alarm that has none yet.
  btnDelete->setEnabled(AlarmTempHasAction());
  // Sets the first help text; the currentChanged signal covers later page changes.
  pageMainChange();
}

void TfrmAlarm::pageMainChange() {
  // currentIndex is -1 for a tab widget without a current page, which must not be used as an index
  // into kPageHelp.
  const int page = std::max(0, pageMain->currentIndex());
  lblHelp->setText(QString("Use the various options to configure the required alarm settings. ") +
                   "An alarm may include one or many different notification methods. " +
                   kPageHelp[page]);
}

// Shared by all five Enable boxes. It switches the page currently in front, relying on the clicked
// box being on that page, as it is when the user clicks it.
void TfrmAlarm::chkEnableMessageClick(QCheckBox* box) {
  if (!shown_) return;
  UpdatePageImages();
  EnablePageControls(pageMain->currentIndex(), box->isChecked());
}

void TfrmAlarm::imgTimeAlarmMouseDown() {
  int hour = -1, minute = -1;
  const bool picked = PickTime(imgTimeAlarm->mapToGlobal(QPoint(0, imgTimeAlarm->height())), hour, minute);
  // The popup can swallow the mouse release that follows the press, so the button is raised by
  // hand; it would otherwise keep looking pressed.
  imgTimeAlarm->setDown(false);
  // A minute of -1 means that no full time was chosen, and the old time stays. A chosen time is
  // set with zero seconds.
  if (picked && minute != -1) tmAlarm->setTime(QTime(hour, minute, 0));
}

void TfrmAlarm::btnSoundClick() {
  txtSound->setFocus();
  const std::string file = OpenFileDialog("Select WAV File", "WAV files (*.wav);;All files (*)");
  if (!file.empty()) txtSound->setText(Q(file));
}

void TfrmAlarm::btnSoundPlayClick() { PlaySoundFile(Text(txtSound)); }

void TfrmAlarm::btnProgramApplicationClick() {
  txtProgramApplication->setFocus();
  const std::string file = OpenFileDialog("Select Application", "Programs files (*.exe);;All files (*)");
  if (file.empty()) return;
  txtProgramApplication->setText(Q(file));
  // setText does not emit editingFinished, so the working directory is derived by calling the exit
  // handler directly.
  txtProgramApplicationExit();
}

void TfrmAlarm::btnProgramWorkClick() {
  const std::string folder = BrowseFolder("Select Working Directory");
  if (!folder.empty()) txtProgramWork->setText(Q(folder));
}

// Suggests the application's folder as working directory, but never replaces one already entered.
// "/opt/tools/run.sh" gives "/opt/tools/" with the final slash kept; a bare "run.sh" has no folder
// and changes nothing.
void TfrmAlarm::txtProgramApplicationExit() {
  const std::string application = Trimmed(txtProgramApplication);
  if (application.empty() || !Trimmed(txtProgramWork).empty()) return;
  const size_t slash = application.find_last_of('/');
  if (slash != std::string::npos) txtProgramWork->setText(Q(application.substr(0, slash + 1)));
}

// Runs modally. btnOKClick asks EmailSettingsComplete afresh, so settings completed here count at
// the next press of OK.
void TfrmAlarm::btnConfigureEmailClick() {
  TfrmEmailSettings settings(this);
  settings.exec();
}

void TfrmAlarm::btnDeleteClick() {
  if (MessageDlg("Delete this alarm?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, this) != mrCancel)
    done(mrAbort);
}

// Shows why OK was turned down and leaves the editor open. With a page number it brings that page
// to the front first and heads the text with its caption, for example "Sound" Page: followed by
// the message; -1 stands for a complaint about no particular page.
void TfrmAlarm::Refuse(int page, const std::string& message) {
  std::string text = message;
  if (page >= 0) {
    text = std::string("\"") + kPageCaptions[page] + "\" Page:\r\n\r\n" + message;
    pageMain->setCurrentIndex(page);
  }
  MessageDlg(text, TMsgDlgType::mtError, mbOK, this);
}

void TfrmAlarm::btnOKClick() {
  TAlarmEditorState state;
  state.Message = chkEnableMessage->isChecked();
  // The memo is not trimmed, so spaces or line breaks alone count as a message.
  state.MessageHasText = !memMessage->toPlainText().isEmpty();
  state.MessageBox = chkMessageBox->isChecked();
  state.Balloon = chkMessageBalloon->isChecked();
  state.Kestrum = chkEnableKestrum->isChecked();
  state.KestrumTitle = Trimmed(txtKestrum);
  state.Sound = chkEnableSound->isChecked();
  state.SoundFile = Trimmed(txtSound);
  state.Program = chkEnableProgram->isChecked();
  state.Application = Trimmed(txtProgramApplication);
  state.Email = chkEnableEmail->isChecked();
  // The settings are looked up only when e-mail is enabled; CheckAlarmEditor ignores the value
  // otherwise.
  state.EmailSettingsComplete = state.Email && EmailSettingsComplete();
  state.EmailName = Trimmed(txtEmailName);
  state.EmailAddress = Trimmed(txtEmailEmail);
  const TAlarmCheck check = CheckAlarmEditor(state);
  if (!check.Message.empty()) return Refuse(check.Page, check.Message);
  // The row must be written before accept, because accept ends the dialog and the caller may then
  // read it.
  SaveToAlarmTemp();
  accept();
}

// QDialog's accept and reject both end here, as does the direct call in btnDeleteClick, which
// makes this the one place needed for saving the last-used values.
void TfrmAlarm::done(int result) {
  SaveLastUsed();
  QDialog::done(result);
}

void TfrmAlarm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAlarm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // While the period list is open, Escape is meant for the list and must not close the dialog.
    // The return below keeps the key from QDialog, which would reject on Escape.
    if (!IsComboDroppedDown(*cmbPeriodOffset)) reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Reopens the alarm being edited. If the user has no temporary row, the editor keeps its starting
// state.
void LoadAlarmEditorFromTemp(TfrmAlarm& editor) {
  TTableUse temp(DataModule().tblAlarmTemp);
  if (temp.Find("ResourceID", Variant(Globals.ResourceID))) editor.LoadFromRow(*temp);
}

// Loads a stored alarm and copies it at once to the temporary row, so both agree before the user
// changes anything. If the id is not found, the editor's present values are copied instead. The
// inner block ends the use of tblAlarms before tblAlarmTemp is taken.
void LoadAlarmEditorFromAlarm(TfrmAlarm& editor, int alarm_id) {
  {
    TTableUse alarms(DataModule().tblAlarms);
    if (alarms.Find("ID", Variant(alarm_id))) editor.LoadFromRow(*alarms);
  }
  editor.SaveToAlarmTemp();
}

// Works on plain values without touching a control. The first failing rule wins, in tab order:
// with an empty message and an empty sound file both enabled, only the message is reported. Fields
// of a type that is off are not looked at, and the Kestrum message text may be empty.
TAlarmCheck CheckAlarmEditor(const TAlarmEditorState& s) {
  if (s.Message && !s.MessageHasText) return {pgMessage, "Please enter a message"};
  if (s.Message && !s.MessageBox && !s.Balloon) return {pgMessage, "Please select at least one message type"};
  if (s.Kestrum && s.KestrumTitle.empty()) return {pgKestrum, "Please enter a title"};
  if (s.Sound && s.SoundFile.empty()) return {pgSound, "Please enter a filename"};
  if (s.Program && s.Application.empty()) return {pgProgram, "Please enter an application filename"};
  if (s.Email && !s.EmailSettingsComplete) return {pgEmail, "Please configure your email settings"};
  if (s.Email && s.EmailName.empty()) return {pgEmail, "Please enter an email name"};
  if (s.Email && s.EmailAddress.empty()) return {pgEmail, "Please enter an email address"};
  // Needs no page of its own, hence -1, which Refuse shows without switching tabs.
  if (!s.Message && !s.Kestrum && !s.Sound && !s.Program && !s.Email)
    return {-1, "Please enable at least one alarm type"};
  // An empty Message is how btnOKClick recognises that everything passed.
  return {};
}
