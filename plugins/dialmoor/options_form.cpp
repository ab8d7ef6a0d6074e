// The big clock's options dialog: its controls, the live preview and OK.
#include "plugins/dialmoor/options_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/button_row.h"
#include "platform/gui/color_picker_button.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/file_dialogs.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/dialmoor/clock_settings.h"
#include "plugins/dialmoor/main_form.h"

namespace dialmoor {

namespace {

// Made without a parent; the layout it is put in hands it to its group box, which then owns it.
// Both typing and setValue are held to low..high, so 150 in a box of 0 to 100 becomes 100.
QSpinBox* Spin(const char* name, int low, int high) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  spin->setRange(low, high);
  return spin;
}

QCheckBox* Check(const char* name, const char* caption) {
  auto* check = new QCheckBox(caption);
  check->setObjectName(name);
  return check;
}

TColorPickerButton* ColorButton(const char* name) {
  auto* button = new TColorPickerButton;
  button->setObjectName(name);
  return button;
}

// Adds a caption and its control as a row of grid.
void Row(QGridLayout* grid, int row, int column, const char* caption, QWidget* control) {
  // A pair takes two columns, the caption in column and the control right of it. Callers therefore
  // place pairs side by side at columns 0, 2 and 4.
  grid->addWidget(new QLabel(caption), row, column);
  grid->addWidget(control, row, column + 1);
}

}  // namespace

// The window hints leave a title bar without a close button, so the dialog is left through OK,
// Cancel or the Esc key. main_ is a reference to the owner, whose clock the handlers below change
// directly; the owner has to outlive the dialog.
TfrmOptions::TfrmOptions(TfrmMain& main)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), main_(main) {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  setModal(true);

  colHourhand = ColorButton("colHourhand");
  colMinhand = ColorButton("colMinhand");
  colSechand = ColorButton("colSechand");
  // The hour hand's length may go up to 200, the other lengths and the widths only to 100.
  spinHourLength = Spin("spinHourLength", 0, 200);
  spinMinLength = Spin("spinMinLength", 0, 100);
  spinSecLength = Spin("spinSecLength", 0, 100);
  spinHourWidth = Spin("spinHourWidth", 0, 100);
  spinMinWidth = Spin("spinMinWidth", 0, 100);
  spinSecWidth = Spin("spinSecWidth", 0, 100);
  chkShowSecondHand = Check("chkShowSecondHand", "Show second hand");
  chkSolidHands = Check("chkSolidHands", "Solid hands");
  chkDrawMarks = Check("chkDrawMarks", "Draw Marks");
  txtBitmap = new QLineEdit;
  txtBitmap->setObjectName("txtBitmap");
  btnSelectBitmap = new QToolButton;
  btnSelectBitmap->setObjectName("btnSelectBitmap");
  btnSelectBitmap->setText("...");
  btnSelectBitmap->setToolTip("Select bitmap file");

  auto* analog = new QGroupBox("Analog Options:");
  auto* a = new QGridLayout(analog);
  Row(a, 0, 0, "Hour hand color:", colHourhand);
  Row(a, 1, 0, "Min hand color:", colMinhand);
  Row(a, 2, 0, "Sec hand color:", colSechand);
  Row(a, 0, 2, "Hour hand length %:", spinHourLength);
  Row(a, 1, 2, "Min hand length %:", spinMinLength);
  Row(a, 2, 2, "Sec hand length %:", spinSecLength);
  Row(a, 0, 4, "Hour hand width:", spinHourWidth);
  Row(a, 1, 4, "Min hand width:", spinMinWidth);
  Row(a, 2, 4, "Sec hand width:", spinSecWidth);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* check : {chkShowSecondHand, chkSolidHands, chkDrawMarks}) checks->addWidget(check);
  // Spans all six columns, that is the three caption and control pairs of the rows above.
  a->addLayout(checks, 3, 0, 1, 6);
  auto* bitmap = new QHBoxLayout;
  bitmap->addWidget(new QLabel("Clock face bitmap:"));
  bitmap->addWidget(txtBitmap, 1);
  bitmap->addWidget(btnSelectBitmap);
  a->addLayout(bitmap, 4, 0, 1, 6);

  // Offsets may be negative. Each range stops one short of the next larger unit: 24 hours, 60
  // minutes, 60 seconds.
  spinOffsetHour = Spin("spinOffsetHour", -23, 23);
  spinOffsetMin = Spin("spinOffsetMin", -59, 59);
  spinOffsetSec = Spin("spinOffsetSec", -59, 59);
  btnZeroOffsets = new QToolButton;
  btnZeroOffsets->setObjectName("btnZeroOffsets");
  btnZeroOffsets->setText("0");
  btnZeroOffsets->setToolTip("Reset all offsets to zero");
  cmbMessage = new QComboBox;
  cmbMessage->setObjectName("cmbMessage");
  cmbMessage->setEditable(true);
  // Pressing Enter in the field must not add the text to the list. The list changes only in
  // btnOKClick, which trims the text first.
  cmbMessage->setInsertPolicy(QComboBox::NoInsert);
  cmbMessage->setToolTip("Enter or select a message for the countdown timer");
  auto* offsets = new QGroupBox("Offset and Countdown Message:");
  auto* o = new QGridLayout(offsets);
  Row(o, 0, 0, "Hour offset:", spinOffsetHour);
  Row(o, 0, 2, "Min offset:", spinOffsetMin);
  Row(o, 0, 4, "Sec offset:", spinOffsetSec);
  o->addWidget(btnZeroOffsets, 0, 6);
  o->addWidget(new QLabel("Countdown Message:"), 1, 0);
  o->addWidget(cmbMessage, 1, 1, 1, 6);

  colFace = ColorButton("colFace");
  rbAnalog = new QRadioButton("Analog");
  rbAnalog->setObjectName("rbAnalog");
  rbDigital = new QRadioButton("Digital");
  rbDigital->setObjectName("rbDigital");
  auto* display = new QGroupBox("Main Display:");
  auto* m = new QGridLayout(display);
  Row(m, 0, 0, "Window Color:", colFace);
  m->addWidget(rbAnalog, 1, 0);
  m->addWidget(rbDigital, 1, 1);

  colDigitalOff = ColorButton("colDigitalOff");
  colDigitalOn = ColorButton("colDigitalOn");
  spinSize = Spin("spinSize", 0, 100);
  chkMilitary = Check("chkMilitary", "Military Time");
  chkShowSeconds = Check("chkShowSeconds", "Show Seconds");
  auto* digital = new QGroupBox("Digital Options:");
  auto* d = new QGridLayout(digital);
  Row(d, 0, 0, "Off color:", colDigitalOff);
  Row(d, 1, 0, "On color:", colDigitalOn);
  Row(d, 0, 2, "LED matrix size:", spinSize);
  d->addWidget(chkMilitary, 1, 2);
  d->addWidget(chkShowSeconds, 1, 3);

  btnOK = new QPushButton("OK");
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(analog);
  layout->addWidget(offsets);
  auto* lower = new QHBoxLayout;
  lower->addWidget(display);
  lower->addWidget(digital, 1);
  layout->addLayout(lower);
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));

  // These signals also fire when code sets a value, not only on user input. FormShow therefore
  // switches the handlers off through preview_ while it fills the controls.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  // Cancel writes nothing, but by then the preview has already changed the clock. No handler here
  // undoes that; the saved look is put back outside the dialog.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSelectBitmap, &QToolButton::clicked, this, [this] { btnSelectBitmapClick(); });
  connect(btnZeroOffsets, &QToolButton::clicked, this, [this] { btnZeroOffsetsClick(); });
  for (TColorPickerButton* c : {colHourhand, colMinhand, colSechand})
    connect(c, &TColorPickerButton::OnChange, this, [this] { colHourhandChange(); });
  for (QSpinBox* s : {spinHourLength, spinMinLength, spinSecLength, spinHourWidth, spinMinWidth,
                      spinSecWidth})
    connect(s, &QSpinBox::valueChanged, this, [this] { spinHourLengthChange(); });
  for (QSpinBox* s : {spinOffsetHour, spinOffsetMin, spinOffsetSec})
    connect(s, &QSpinBox::valueChanged, this, [this] { spinOffsetHourChange(); });
  for (QCheckBox* c : {chkShowSecondHand, chkSolidHands})
    connect(c, &QCheckBox::toggled, this, [this] { chkShowSecondHandClick(); });
  connect(chkDrawMarks, &QCheckBox::toggled, this, [this] { chkDrawMarksClick(); });
  connect(colFace, &TColorPickerButton::OnChange, this, [this] { colFaceChange(); });
  // textChanged also reports setText, so a file picked with the button is previewed like a typed
  // one.
  connect(txtBitmap, &QLineEdit::textChanged, this, [this] { txtBitmapChange(); });
  // Switching the display toggles both buttons, so the handler runs twice. It looks only at
  // rbAnalog, which already has its new state both times, so the second run repeats the first.
  for (QRadioButton* r : {rbAnalog, rbDigital})
    connect(r, &QRadioButton::toggled, this, [this] { rbAnalogClick(); });
  connect(spinSize, &QSpinBox::valueChanged, this, [this] { spinSizeChange(); });
  for (TColorPickerButton* c : {colDigitalOff, colDigitalOn})
    connect(c, &TColorPickerButton::OnChange, this, [this] { colDigitalBackChange(); });
  for (QCheckBox* c : {chkMilitary, chkShowSeconds})
    connect(c, &QCheckBox::toggled, this, [this] { chkMilitaryClick(); });
}

// The controls are filled again when the dialog is shown, so they start from the clock as it is
// then and not as it was when the dialog was built.
void TfrmOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOverOwner(*this, &main_);
  FormShow();
}

void TfrmOptions::FormShow() {
  // Without this, filling the first control would already write to the clock. Setting
  // spinHourLength would run spinHourLengthChange, which stores all six spin boxes, and the five
  // not yet filled would give the clock a 0.
  preview_ = false;
  const TIniFile ini(PluginGlobals.PluginSettingsFile);
  txtBitmap->setText(QString::fromStdString(main_.ClockFaceFile));
  // Kept in the member as well, because btnOKClick adds the new message to this list.
  RecentMessages = ReadRecentMessages(ini, UserSectionName("Messages"));
  // A second showing would otherwise list the messages twice.
  cmbMessage->clear();
  for (const std::string& text : RecentMessages) cmbMessage->addItem(QString::fromStdString(text));
  // Has to follow the loop: the first item added to an empty combo box becomes the current one and
  // fills the edit field. With the message switched off, the field would then show the newest
  // message instead of staying empty.
  cmbMessage->setEditText(QString::fromStdString(main_.GetActiveMessage()));

  const TOvcClock& clock = *main_.clock1;
  const TOvcAnalogOptions& analog = clock.AnalogOptions();
  colHourhand->SetSelectionColor(analog.HourHandColor);
  colMinhand->SetSelectionColor(analog.MinHandColor);
  colSechand->SetSelectionColor(analog.SecHandColor);
  spinHourLength->setValue(analog.HourHandLength);
  spinMinLength->setValue(analog.MinHandLength);
  spinSecLength->setValue(analog.SecHandLength);
  spinHourWidth->setValue(analog.HourHandWidth);
  spinMinWidth->setValue(analog.MinHandWidth);
  spinSecWidth->setValue(analog.SecHandWidth);
  chkShowSecondHand->setChecked(analog.ShowSecondHand);
  chkSolidHands->setChecked(analog.SolidHands);
  chkDrawMarks->setChecked(analog.DrawMarks);
  spinOffsetHour->setValue(clock.HourOffset());
  spinOffsetMin->setValue(clock.MinuteOffset());
  spinOffsetSec->setValue(clock.SecondOffset());
  colFace->SetSelectionColor(clock.Color());
  // The two buttons exclude each other within their group box, so the one set to true clears the
  // other. Both are set because either may be the one to check.
  rbAnalog->setChecked(clock.DisplayMode() == TOvcClockDisplayMode::dmAnalog);
  rbDigital->setChecked(clock.DisplayMode() == TOvcClockDisplayMode::dmDigital);
  const TOvcDigitalOptions& digital = clock.DigitalOptions();
  colDigitalOff->SetSelectionColor(digital.OffColor);
  colDigitalOn->SetSelectionColor(digital.OnColor);
  spinSize->setValue(digital.Size);
  chkMilitary->setChecked(digital.MilitaryTime);
  chkShowSeconds->setChecked(digital.ShowSeconds);
  // Only now do all controls match the clock, so a handler that stores several of them at once
  // changes just what the user touched.
  preview_ = true;
}

// ---- live preview

void TfrmOptions::colHourhandChange() {
  if (!preview_) return;
  // The handlers work on a copy of the whole option set and hand it back. Fields that belong to
  // other handlers, such as lengths and marks, return unchanged.
  TOvcAnalogOptions analog = main_.clock1->AnalogOptions();
  analog.HourHandColor = colHourhand->SelectionColor();
  analog.MinHandColor = colMinhand->SelectionColor();
  analog.SecHandColor = colSechand->SelectionColor();
  main_.clock1->SetAnalogOptions(analog);
}

// Shared by the lengths and widths of all three hands; whichever box changed, all six values are
// stored. It runs for each value on the way, so typing 50 previews 5 first.
void TfrmOptions::spinHourLengthChange() {
  if (!preview_) return;
  TOvcAnalogOptions analog = main_.clock1->AnalogOptions();
  analog.HourHandLength = spinHourLength->value();
  analog.MinHandLength = spinMinLength->value();
  analog.SecHandLength = spinSecLength->value();
  analog.HourHandWidth = spinHourWidth->value();
  analog.MinHandWidth = spinMinWidth->value();
  analog.SecHandWidth = spinSecWidth->value();
  main_.clock1->SetAnalogOptions(analog);
}

// SetOffsets takes the three together, so the two unchanged boxes are read as well.
void TfrmOptions::spinOffsetHourChange() {
  if (!preview_) return;
  main_.clock1->SetOffsets(spinOffsetHour->value(), spinOffsetMin->value(),
                           spinOffsetSec->value());
}

void TfrmOptions::chkShowSecondHandClick() {
  if (!preview_) return;
  TOvcAnalogOptions analog = main_.clock1->AnalogOptions();
  analog.ShowSecondHand = chkShowSecondHand->isChecked();
  analog.SolidHands = chkSolidHands->isChecked();
  main_.clock1->SetAnalogOptions(analog);
}

void TfrmOptions::chkDrawMarksClick() {
  if (!preview_) return;
  TOvcAnalogOptions analog = main_.clock1->AnalogOptions();
  analog.DrawMarks = chkDrawMarks->isChecked();
  main_.clock1->SetAnalogOptions(analog);
}

void TfrmOptions::colFaceChange() {
  // Goes through the main window and not the clock alone, because the panel around the clock has
  // to take the same colour.
  if (preview_) main_.SetWindowColor(colFace->SelectionColor());
}

void TfrmOptions::txtBitmapChange() {
  if (!preview_) return;
  // Runs at each change of the text. A half-typed name is usually a missing file, which just
  // empties the face without a message; an error appears only for an existing file that is no
  // picture. The name is kept in the main window even when nothing could be loaded.
  main_.ClockFaceFile = Trim(txtBitmap->text().toStdString());
  // An empty name changes nothing here, so after the field is cleared the last face stays in the
  // preview. ClockFaceFile is empty all the same.
  main_.ShowClockFace(main_.ClockFaceFile);
}

void TfrmOptions::rbAnalogClick() {
  if (!preview_) return;
  main_.clock1->SetDisplayMode(rbAnalog->isChecked() ? TOvcClockDisplayMode::dmAnalog
                                                     : TOvcClockDisplayMode::dmDigital);
  // The layout is redone after a change of display mode, LED size or displayed digits. The colour
  // handlers leave it alone.
  main_.DoClockResize();
}

void TfrmOptions::spinSizeChange() {
  if (!preview_) return;
  // A copy again, so the colours and the time format stay as they are when the set is handed back.
  TOvcDigitalOptions digital = main_.clock1->DigitalOptions();
  digital.Size = spinSize->value();
  main_.clock1->SetDigitalOptions(digital);
  main_.DoClockResize();
}

void TfrmOptions::colDigitalBackChange() {
  if (!preview_) return;
  TOvcDigitalOptions digital = main_.clock1->DigitalOptions();
  digital.OffColor = colDigitalOff->SelectionColor();
  digital.OnColor = colDigitalOn->SelectionColor();
  main_.clock1->SetDigitalOptions(digital);
}

void TfrmOptions::chkMilitaryClick() {
  if (!preview_) return;
  // Both boxes share this handler and are stored together; the digital colours and the size pass
  // through unchanged.
  TOvcDigitalOptions digital = main_.clock1->DigitalOptions();
  digital.MilitaryTime = chkMilitary->isChecked();
  digital.ShowSeconds = chkShowSeconds->isChecked();
  main_.clock1->SetDigitalOptions(digital);
  main_.DoClockResize();
}

// ---- buttons

void TfrmOptions::btnSelectBitmapClick() {
  TFileDialogOptions options;
  options.Title = "Select bitmap file";
  options.Filter = "Bitmaps (*.bmp)|*.bmp";
  options.DefaultExt = "bmp";
  options.FileMustExist = true;
  // The file dialog starts from the name in the field, trimmed in the same way as for the preview.
  options.FileName = Trim(txtBitmap->text().toStdString());
  std::string file_name;
  // When no file is chosen the field stays as it is. Otherwise setText triggers txtBitmapChange,
  // which shows the picture, so nothing more is needed here.
  if (RunFileDialog(options, file_name, this)) txtBitmap->setText(QString::fromStdString(file_name));
}

void TfrmOptions::btnZeroOffsetsClick() {
  // A spin box reports only a real change. Offsets of 1, 0 and 30 preview twice, first as 0, 0, 30
  // and then as 0, 0, 0; boxes already at zero do nothing.
  for (QSpinBox* spin : {spinOffsetHour, spinOffsetMin, spinOffsetSec}) spin->setValue(0);
}

// Writes only the countdown message. The look is already on the clock through the preview, so this
// handler has no need to read the other controls.
void TfrmOptions::btnOKClick() {
  TIniFile ini(PluginGlobals.PluginSettingsFile);
  const std::string message = Trim(cmbMessage->currentText().toStdString());
  try {
    if (!message.empty()) {
      // The countdown shows the most recent message, so the text is added even when it was picked
      // from the list and not typed. An empty text skips this step and leaves the stored list
      // alone.
      RecentMessages = AddRecentMessage(RecentMessages, message);
      WriteRecentMessages(ini, UserSectionName("Messages"), RecentMessages);
    }
    // Written in either case, since clearing the field has to switch an earlier message off. It
    // comes after the list, so a failure there leaves the switch untouched.
    WriteActiveMessage(ini, UserSectionName("Settings"), !message.empty());
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK, this);
    // Returning without accept keeps the dialog open with all its entries, so the user can try
    // again or cancel.
    return;
  }
  accept();
}

}  // namespace dialmoor
