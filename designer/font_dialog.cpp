// The advanced Font dialog.
#include "designer/font_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "designer/insert_dialogs.h"

// A face joins the list only when the platform has substitutes registered for it and no installed
// family has that name in any letter case, so none of the five appears twice. Sorting comes last
// because they are appended at the end.
QStringList DesignerFontFamilies() {
  QStringList families = QFontDatabase::families();
  for (const char* face : {"Arial", "Courier New", "MS Sans Serif", "Tahoma", "Times New Roman"}) {
    const QString served = QString::fromLatin1(face);
    if (!QFont::substitutes(served).isEmpty() && !families.contains(served, Qt::CaseInsensitive))
      families << served;
  }
  families.sort(Qt::CaseInsensitive);
  return families;
}

// If the text is in Arial and the dialog returns one of Arial's registered substitutes, the result
// is Arial; an unrelated choice such as Tahoma is returned as it is. With no substitutes
// registered, the result is chosen.
QString KeptFamily(const QString& family, const QString& chosen) {
  return QFont::substitutes(family).contains(chosen, Qt::CaseInsensitive) ? family : chosen;
}

TfrmFont::TfrmFont(const QTextCharFormat& format, std::function<QColor(const QColor&)> pick_color,
                   QWidget* parent)
    : QDialog(parent), pick_color_(std::move(pick_color)) {
  setObjectName(QStringLiteral("frmFont"));
  setWindowTitle(tr("Font"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cmbFont = new QComboBox(this);
  cmbFont->addItems(DesignerFontFamilies());
  const QStringList families = format.fontFamilies().toStringList();
  // The lookup ignores letter case. A family that isn't listed gives -1, which max turns into 0,
  // so the first family is selected instead of none.
  cmbFont->setCurrentIndex(std::max(0, cmbFont->findText(families.isEmpty() ? QStringLiteral("Arial")
                                                                             : families.first(),
                                                         Qt::MatchFixedString)));
  spnSize = new QSpinBox(this);
  spnSize->setRange(1, 1638);
  // An unset size reads as 0 and falls back to 8. The box holds whole points, so 10.5 is shown as
  // 11.
  spnSize->setValue(format.fontPointSize() > 0 ? static_cast<int>(std::lround(format.fontPointSize())) : 8);
  form->addRow(tr("&Font:"), cmbFont);
  form->addRow(tr("&Size:"), spnSize);
  layout->addLayout(form);
  auto* styles = new QGridLayout;
  chkBold = new QCheckBox(tr("&Bold"), this);
  chkItalic = new QCheckBox(tr("&Italic"), this);
  chkUnderline = new QCheckBox(tr("&Underline"), this);
  chkStrikeout = new QCheckBox(tr("Stri&keout"), this);
  chkAllCaps = new QCheckBox(tr("&All Capitals"), this);
  chkOverline = new QCheckBox(tr("&Overline"), this);
  chkOverline->setChecked(format.fontOverline());
  chkBold->setChecked(format.fontWeight() >= QFont::Bold);
  chkItalic->setChecked(format.fontItalic());
  chkUnderline->setChecked(format.fontUnderline());
  chkStrikeout->setChecked(format.fontStrikeOut());
  chkAllCaps->setChecked(format.fontCapitalization() == QFont::AllUppercase);
  styles->addWidget(chkBold, 0, 0);
  styles->addWidget(chkItalic, 0, 1);
  styles->addWidget(chkUnderline, 1, 0);
  styles->addWidget(chkStrikeout, 1, 1);
  styles->addWidget(chkAllCaps, 2, 0);
  styles->addWidget(chkOverline, 2, 1);
  layout->addLayout(styles);
  auto* colors = new QFormLayout;
  btnColor = new QPushButton(this);
  btnBackColor = new QPushButton(this);
  colors->addRow(tr("Text &color:"), btnColor);
  colors->addRow(tr("&Background:"), btnBackColor);
  layout->addLayout(colors);
  layout->addWidget(OkCancelButtons(this));
  // The property is tested first because an unset brush still reports a valid black, which would
  // be shown and written back as a chosen colour.
  if (format.hasProperty(QTextFormat::ForegroundBrush)) color_ = format.foreground().color();
  if (format.hasProperty(QTextFormat::BackgroundBrush)) back_color_ = format.background().color();
  connect(btnColor, &QPushButton::clicked, this, [this] {
    // Black is only the picker's starting point when no colour is set; it isn't stored. A
    // cancelled pick comes back invalid and leaves the colour as it was.
    const QColor picked = pick_color_(color_.isValid() ? color_ : QColor(Qt::black));
    if (picked.isValid()) color_ = picked;
    ShowColors();
  });
  connect(btnBackColor, &QPushButton::clicked, this, [this] {
    const QColor picked = pick_color_(back_color_.isValid() ? back_color_ : QColor(Qt::white));
    if (picked.isValid()) back_color_ = picked;
    ShowColors();
  });
  // Needed once here, after the colours have been read, since the buttons are created without
  // text.
  ShowColors();
}

void TfrmFont::ShowColors() {
  ShowColorOn(btnColor, color_, tr("Automatic"));
  ShowColorOn(btnBackColor, back_color_, tr("None"));
}

// Font, size and styles are always written, so an unticked box turns its style off when the result
// is merged. Colours are written only when valid, so "Automatic" and "None" leave the selection's
// own colours untouched.
QTextCharFormat TfrmFont::Format() const {
  QTextCharFormat format;
  format.setFontFamilies({cmbFont->currentText()});
  format.setFontPointSize(spnSize->value());
  format.setFontWeight(chkBold->isChecked() ? QFont::Bold : QFont::Normal);
  format.setFontItalic(chkItalic->isChecked());
  format.setFontUnderline(chkUnderline->isChecked());
  format.setFontStrikeOut(chkStrikeout->isChecked());
  format.setFontCapitalization(chkAllCaps->isChecked() ? QFont::AllUppercase : QFont::MixedCase);
  format.setFontOverline(chkOverline->isChecked());
  if (color_.isValid()) format.setForeground(color_);
  if (back_color_.isValid()) format.setBackground(back_color_);
  return format;
}
