// The Background and Picture Properties dialogs.
#include "designer/format_dialogs.h"

#include "designer/insert_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

// Three modal-style dialogs that edit values of their own and never touch a document; the caller
// reads the result from them afterwards. The background dialog keeps its state in background_: a
// handler changes that and then calls Show, which brings the controls into line. The picture size
// dialog keeps its state in the two spin boxes, which follow each other through a ratio while
// adjusting_ stops the echo. The table dialog is just two bounded spin boxes. Cancel does not roll
// the values back, so the caller has to look at the dialog's result before using them.
TfrmBackground::TfrmBackground(const TBackground& background, std::function<QString()> open_picture,
                               std::function<QColor(const QColor&)> pick_color, QWidget* parent)
    : QDialog(parent),
      background_(background),
      last_color_(background.Color.isValid() ? background.Color : QColor(Qt::white)),
      open_picture_(std::move(open_picture)),
      pick_color_(std::move(pick_color)) {
  setObjectName(QStringLiteral("frmBackground"));
  setWindowTitle(tr("Background"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  chkColor = new QCheckBox(tr("&Color:"), this);
  btnColor = new QPushButton(this);
  btnColor->setMinimumWidth(120);
  grid->addWidget(chkColor, 0, 0);
  grid->addWidget(btnColor, 0, 1, 1, 2);
  grid->addWidget(new QLabel(tr("Picture:"), this), 1, 0);
  lblPicture = new QLabel(this);
  grid->addWidget(lblPicture, 1, 1, 1, 2);
  btnPicture = new QPushButton(tr("C&hoose..."), this);
  btnRemovePicture = new QPushButton(tr("&Remove"), this);
  grid->addWidget(btnPicture, 2, 1);
  grid->addWidget(btnRemovePicture, 2, 2);
  layout->addLayout(grid);
  layout->addWidget(OkCancelButtons(this));

  // Switching off drops only background_.Color; last_color_ stays, so switching on again brings
  // the same colour back.
  connect(chkColor, &QCheckBox::toggled, this, [this](bool on) {
    background_.Color = on ? last_color_ : QColor();
    Show();
  });
  connect(btnColor, &QPushButton::clicked, this, [this] {
    const QColor picked = pick_color_(last_color_);
    if (!picked.isValid()) return;
    // Both are set, so the picked colour also survives switching the colour off and on.
    last_color_ = background_.Color = picked;
    Show();
  });
  connect(btnPicture, &QPushButton::clicked, this, [this] {
    const QString path = open_picture_();
    if (path.isEmpty()) return;
    QFile file(path);
    QImage check;
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty, which fails the decoding below and ends in
    // the same warning.
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!check.loadFromData(bytes)) {
      QMessageBox::warning(this, windowTitle(),
                           tr("%1 is not a picture the designer can show.").arg(path));
      return;
    }
    // The file's own bytes are kept, not the decoded image, so the picture is not encoded anew;
    // check served only to prove it readable.
    background_.Picture = bytes;
    Show();
  });
  connect(btnRemovePicture, &QPushButton::clicked, this, [this] {
    background_.Picture.clear();
    Show();
  });
  // Has to come after all the controls exist, since Show touches them.
  Show();
}

void TfrmBackground::Show() {
  // Without the blocker, setChecked could fire toggled, whose handler changes background_ and
  // calls Show again from within Show.
  const QSignalBlocker block(chkColor);
  chkColor->setChecked(background_.Color.isValid());
  btnColor->setEnabled(background_.Color.isValid());
  // While the colour is off, the disabled button still shows the one that would come back.
  const QColor shown = background_.Color.isValid() ? background_.Color : last_color_;
  btnColor->setText(shown.name().toUpper());
  // Dark colours get white text: #0A141E has a qGray of 18, below 128, while white has 255 and
  // gets black.
  btnColor->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                              .arg(shown.name(), qGray(shown.rgb()) < 128 ? "white" : "black"));
  // Empty bytes decode to a null image, which gives "(none)" and disables Remove.
  QImage picture;
  picture.loadFromData(background_.Picture);
  lblPicture->setText(picture.isNull() ? tr("(none)")
                                       : tr("%1 x %2 pixels, repeated over the page")
                                             .arg(picture.width())
                                             .arg(picture.height()));
  btnRemovePicture->setEnabled(!picture.isNull());
}

TfrmPictureSize::TfrmPictureSize(const QSizeF& size, const QSizeF& natural, QWidget* parent)
    : QDialog(parent), natural_(natural) {
  setObjectName(QStringLiteral("frmPictureSize"));
  setWindowTitle(tr("Picture Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  spnWidth = new QSpinBox(this);
  spnHeight = new QSpinBox(this);
  for (QSpinBox* spin : {spnWidth, spnHeight}) {
    // The range is set before the values, because a spin box starts with 0 to 99 and would cut
    // larger sizes down.
    spin->setRange(1, 10000);
    spin->setSuffix(tr(" pixels"));
  }
  // Set before the signals are connected, so a picture already shown out of proportion opens with
  // its real size.
  spnWidth->setValue(static_cast<int>(std::lround(size.width())));
  spnHeight->setValue(static_cast<int>(std::lround(size.height())));
  chkKeepRatio = new QCheckBox(tr("&Keep the proportions"), this);
  chkKeepRatio->setChecked(true);
  btnOriginal = new QPushButton(tr("&Original Size"), this);
  form->addRow(tr("&Width:"), spnWidth);
  form->addRow(tr("&Height:"), spnHeight);
  form->addRow(chkKeepRatio);
  form->addRow(btnOriginal);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(this));

  const auto follow = [this](QSpinBox* changed, QSpinBox* other, double ratio) {
    if (adjusting_ || !chkKeepRatio->isChecked() || ratio <= 0) return;
    // Without the flag the other box would answer back: at half height, width 7 gives height 3.5,
    // rounded to 4, which would turn the width into 8.
    adjusting_ = true;
    other->setValue(static_cast<int>(std::lround(changed->value() * ratio)));
    adjusting_ = false;
  };
  // The ratio comes from the natural size, not the shown one, so a distorted picture returns to
  // its own proportions at the next change. A zero side gives ratio 0, which follow ignores.
  const double height_per_width = natural.width() > 0 ? natural.height() / natural.width() : 0;
  const double width_per_height = natural.height() > 0 ? natural.width() / natural.height() : 0;
  connect(spnWidth, &QSpinBox::valueChanged, this,
          [=] { follow(spnWidth, spnHeight, height_per_width); });
  connect(spnHeight, &QSpinBox::valueChanged, this,
          [=] { follow(spnHeight, spnWidth, width_per_height); });
  connect(btnOriginal, &QPushButton::clicked, this, [this] {
    // Holds follow off so that both boxes take the natural size exactly, without one recomputing
    // the other.
    adjusting_ = true;
    spnWidth->setValue(static_cast<int>(std::lround(natural_.width())));
    spnHeight->setValue(static_cast<int>(std::lround(natural_.height())));
    adjusting_ = false;
  });
}

QSizeF TfrmPictureSize::Size() const { return QSizeF(spnWidth->value(), spnHeight->value()); }

TfrmTableProperties::TfrmTableProperties(int border, int padding, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTableProperties"));
  setWindowTitle(tr("Table Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  spnBorder = new QSpinBox(this);
  spnBorder->setRange(0, 10);
  // Shown in place of the number at the minimum, so 0 reads "None", without the suffix.
  spnBorder->setSpecialValueText(tr("None"));
  // A value outside the range is clamped: a border of 12 would open, and be read back, as 10.
  spnBorder->setValue(border);
  spnPadding = new QSpinBox(this);
  spnPadding->setRange(0, 20);
  spnPadding->setValue(padding);
  for (QSpinBox* spin : {spnBorder, spnPadding}) spin->setSuffix(tr(" pixels"));
  form->addRow(tr("&Borders:"), spnBorder);
  form->addRow(tr("Cell &padding:"), spnPadding);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(this));
}
