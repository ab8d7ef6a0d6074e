// The connection settings dialog of the phone dialer.
#include "organizer/areas/contacts/contact_dial_settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/shell_popups.h"
#include "platform/core/exception.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Lets the user choose between telephony and a modem for the phone dialer. The two pictures are
// painted in code, and the dialog is filled from Globals.PhoneDialer. Clicking a radio button
// switches the controls that belong to it and enables OK. OK writes the values to the user's
// settings but leaves Globals.PhoneDialer alone; ShowConnectionSettings reloads it after the
// dialog was accepted, so callers should open the dialog through that function.
constexpr int kPictureSize = 48;

// A transparent square picture drawn by paint with smooth, dark outlines.
template <typename Paint>
QPixmap Picture(Paint paint) {
  QPixmap picture(kPictureSize, kPictureSize);
  // A new pixmap's content is undefined, so it is cleared before anything is drawn.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  paint(p);
  return picture;
}

// A desk telephone: body with a key pad, the handset lying on top.
QPixmap TelephonePicture() {
  return Picture([](QPainter& p) {
    p.setBrush(QColor(70, 110, 170));
    QPainterPath body;
    body.moveTo(10, 44);
    body.lineTo(14, 22);
    body.lineTo(34, 22);
    body.lineTo(38, 44);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(50, 85, 140));
    p.drawRoundedRect(QRectF(4, 8, 40, 10), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Nine keys, three by three: the centres lie at x 18.5, 24 and 29.5 and at y 27.5, 32.5 and
    // 37.5, inside the body's outline.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        p.drawEllipse(QPointF(18.5 + col * 5.5, 27.5 + row * 5), 1.6, 1.6);
  });
}

// A modem: a flat box with its lights, a cable to the wall.
QPixmap ModemPicture() {
  return Picture([](QPainter& p) {
    p.setBrush(QColor(190, 190, 196));
    p.drawRoundedRect(QRectF(3, 20, 42, 16), 3, 3);
    p.setBrush(QColor(120, 120, 128));
    p.drawRect(QRectF(6, 36, 36, 3));
    const QColor lights[] = {QColor(40, 200, 60), QColor(40, 200, 60), QColor(240, 170, 30),
                             QColor(220, 50, 40)};
    p.setPen(Qt::NoPen);
    // The lights sit at x 10, 16, 22 and 28, on the box's middle line: top 20 plus half of its
    // height 16 gives y 28.
    for (int i = 0; i < 4; ++i) {
      p.setBrush(lights[i]);
      p.drawEllipse(QPointF(10 + i * 6, 28), 1.8, 1.8);
    }
    // The lights were drawn without a pen, so the cable needs one again. The brush is switched off
    // because a filled path is closed implicitly, which would turn the curve into a solid shape.
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(42, 24);
    cable.cubicTo(48, 16, 36, 8, 44, 4);
    p.drawPath(cable);
  });
}

// The label belongs to parent, which deletes it.
QLabel* PictureLabel(const QPixmap& picture, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(picture);
  label->setFixedSize(kPictureSize, kPictureSize);
  QSizePolicy policy = label->sizePolicy();
  policy.setRetainSizeWhenHidden(true);  // the layout keeps its place when it is hidden
  label->setSizePolicy(policy);
  return label;
}

}  // namespace

TfrmContactDialSettings::TfrmContactDialSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Connection Settings");
  rbTapi = new QRadioButton("Windows Telephony Facilities (TAPI)", this);
  rbModem = new QRadioButton("Direct Modem Access", this);
  lblTapi = new QLabel("TAPI will dial the phone", this);
  imgTapi = PictureLabel(TelephonePicture(), this);
  lblCom = new QLabel("COM Port:", this);
  cmbCom = new QComboBox(this);
  // The order matters: an entry's index is what is stored as ModemPort, and the dialer casts that
  // to its port type. Index 0 is COM1, index 3 is COM4.
  cmbCom->addItems({"COM1", "COM2", "COM3", "COM4"});
  lblCom->setBuddy(cmbCom);
  lblInit = new QLabel("Init String:", this);
  txtInit = new QLineEdit(this);
  txtInit->setObjectName("txtInit");
  AttachEditPopup(txtInit);
  lblInit->setBuddy(txtInit);
  imgModem = PictureLabel(ModemPicture(), this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rbTapi);
  auto* tapi = new QHBoxLayout;
  tapi->addSpacing(20);
  tapi->addWidget(imgTapi);
  tapi->addWidget(lblTapi, 1);
  layout->addLayout(tapi);
  layout->addSpacing(6);
  layout->addWidget(rbModem);
  auto* modem = new QHBoxLayout;
  modem->addSpacing(20);
  modem->addWidget(imgModem, 0, Qt::AlignTop);
  auto* fields = new QGridLayout;
  fields->addWidget(lblCom, 0, 0);
  fields->addWidget(cmbCom, 0, 1);
  fields->addWidget(lblInit, 1, 0);
  fields->addWidget(txtInit, 1, 1);
  fields->setColumnStretch(1, 1);
  modem->addLayout(fields, 1);
  layout->addLayout(modem);
  layout->addSpacing(10);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // Both buttons share one handler, which reads the ticks itself. The clicked signal comes from
  // the user's action and not from setChecked, so filling the dialog in FormCreate does not enable
  // OK.
  connect(rbTapi, &QRadioButton::clicked, this, [this] { rbTapiClick(); });
  connect(rbModem, &QRadioButton::clicked, this, [this] { rbTapiClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  // The size is fixed after the dialog is filled. The hidden picture keeps its place in the
  // layout, so the size suits either choice; the width is at least 340 and the height is what the
  // layout asks for.
  setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TfrmContactDialSettings::FormCreate() {
  const TPhoneDialer& settings = Globals.PhoneDialer;
  rbTapi->setChecked(settings.ConnectTapi);
  rbModem->setChecked(settings.ConnectModem);
  // A stored port outside the list leaves the box without a choice instead of showing a wrong one.
  // With four entries, 0 to 3 are selected, while 4 or -1 give no selection.
  cmbCom->setCurrentIndex(settings.ModemPort >= 0 && settings.ModemPort < cmbCom->count()
                              ? settings.ModemPort
                              : -1);
  txtInit->setText(QString::fromStdString(settings.ModemInitString));
  btnOK->setEnabled(settings.UseDialer);
  // Both flags are passed separately because neither button may be ticked before the first
  // configuration; both groups are then disabled.
  EnableDisableControls(rbTapi->isChecked(), rbModem->isChecked());
}

// Centres over the parent, here the phone dialer, and not over the main window as the dialer
// itself does.
void TfrmContactDialSettings::FormShow() { CentreOverOwner(*this, parentWidget()); }

void TfrmContactDialSettings::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !IsComboDroppedDown(*cmbCom)) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmContactDialSettings::EnableDisableControls(bool tapi, bool modem) {
  imgTapi->setVisible(tapi);
  lblTapi->setEnabled(tapi);
  imgModem->setVisible(modem);
  lblCom->setEnabled(modem);
  cmbCom->setEnabled(modem);
  lblInit->setEnabled(modem);
  txtInit->setEnabled(modem);
}

void TfrmContactDialSettings::rbTapiClick() {
  // After a click one of the two buttons is ticked, so the modem's state is simply the opposite of
  // the telephony button's.
  EnableDisableControls(rbTapi->isChecked(), !rbTapi->isChecked());
  btnOK->setEnabled(true);
}

void TfrmContactDialSettings::btnOKClick() {
  try {
    // A stored port the list does not hold stays as it was until the user picks one.
    const int port = cmbCom->currentIndex() >= 0 ? cmbCom->currentIndex() : Globals.PhoneDialer.ModemPort;
    // Both ticks are saved along with the port and the init string, even when telephony is chosen,
    // so the modem values are still passed on for a later switch back.
    SaveConnectionSettings(rbTapi->isChecked(), rbModem->isChecked(), port, txtInit->text().toStdString());
  } catch (const Exception& error) {  // the settings file cannot be written: stay open
    MessageDlg(error.Message(), TMsgDlgType::mtError, mbOK, this);
    return;
  }
  // Reached only when saving succeeded; a failed save returns above with the user's entries still
  // in the dialog.
  accept();
}

void TfrmContactDialSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmContactDialSettings::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

bool ShowConnectionSettings(QWidget* parent) {
  TfrmContactDialSettings dialog(parent);
  // After Cancel or Esc nothing was saved, so Globals.PhoneDialer keeps its values and no reload
  // is needed.
  if (dialog.exec() != QDialog::Accepted) return false;
  LoadConnectionSettings();
  return true;
}
