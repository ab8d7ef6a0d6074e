// The Paragraph dialog.
#include "designer/paragraph_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <cmath>

#include "designer/insert_dialogs.h"

namespace {

// Pixels at 96 dots per inch in one point.
constexpr double kParagraphPixelsPerPoint = 96.0 / 72.0;

// The constructor fills the combo box in this order and Format() looks the choice up by its index,
// so an entry's place here is its index there.
const std::pair<const char*, Qt::Alignment> kAlignments[] = {
    {"Left", Qt::AlignLeft}, {"Center", Qt::AlignHCenter}, {"Right", Qt::AlignRight},
    {"Justify", Qt::AlignJustify}};
// Percentages of the normal line height, matched to the combo box by index like the alignments.
const std::pair<const char*, int> kLineSpacings[] = {{"Single", 100}, {"1.5 lines", 150}, {"Double", 200}};

// Makes a box owned by parent that shows pixels as points, rounded to the one decimal it displays:
// 48 pixels become 36.0. A size such as 5 pixels is 3.75 pt, which one decimal can't hold, so it
// comes back slightly changed.
QDoubleSpinBox* PointsBox(QWidget* parent, double pixels, double lowest) {
  auto* box = new QDoubleSpinBox(parent);
  // Must come before setValue, which clamps to the current range; the default one would cut off
  // negative indents and anything from 100 pt up.
  box->setRange(lowest, 1584);
  box->setDecimals(1);
  box->setSuffix(QStringLiteral(" pt"));
  box->setValue(std::round(pixels / kParagraphPixelsPerPoint * 10) / 10);
  return box;
}

}  // namespace

TfrmParagraph::TfrmParagraph(const QTextBlockFormat& format, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmParagraph"));
  setWindowTitle(tr("Paragraph"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  cmbAlignment = new QComboBox(this);
  for (const auto& [caption, alignment] : kAlignments) {
    cmbAlignment->addItem(tr(caption));
    // If nothing matches, the first entry stays current, because a combo box selects the first
    // item added to it.
    if (format.alignment() & alignment & Qt::AlignHorizontal_Mask) cmbAlignment->setCurrentIndex(cmbAlignment->count() - 1);
  }
  top->addRow(tr("&Alignment:"), cmbAlignment);
  layout->addLayout(top);

  auto* indents = new QGroupBox(tr("Indents"), this);
  auto* indent_form = new QFormLayout(indents);
  spnLeft = PointsBox(indents, format.leftMargin(), 0);
  spnRight = PointsBox(indents, format.rightMargin(), 0);
  // The only size that may be negative, for a hanging first line.
  spnFirstLine = PointsBox(indents, format.textIndent(), -1584);
  indent_form->addRow(tr("&Left:"), spnLeft);
  indent_form->addRow(tr("&Right:"), spnRight);
  indent_form->addRow(tr("&First line:"), spnFirstLine);
  layout->addWidget(indents);

  auto* spacing = new QGroupBox(tr("Spacing"), this);
  auto* spacing_form = new QFormLayout(spacing);
  spnBefore = PointsBox(spacing, format.topMargin(), 0);
  spnAfter = PointsBox(spacing, format.bottomMargin(), 0);
  cmbLineSpacing = new QComboBox(spacing);
  for (const auto& [caption, percent] : kLineSpacings) {
    cmbLineSpacing->addItem(tr(caption));
    // The type is checked too, as a fixed height of 150 is not 1.5 lines. A spacing outside the
    // table, say 120 percent, shows as Single and is given back as 100.
    if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
        std::lround(format.lineHeight()) == percent)
      cmbLineSpacing->setCurrentIndex(cmbLineSpacing->count() - 1);
  }
  spacing_form->addRow(tr("&Before:"), spnBefore);
  spacing_form->addRow(tr("A&fter:"), spnAfter);
  spacing_form->addRow(tr("Line &spacing:"), cmbLineSpacing);
  layout->addWidget(spacing);
  layout->addWidget(OkCancelButtons(this));
}

// Starts from an empty format and sets just what the dialog shows, so merging the result leaves a
// paragraph's other properties alone.
QTextBlockFormat TfrmParagraph::Format() const {
  QTextBlockFormat format;
  // currentIndex() is -1 when nothing is chosen; max turns that into the first entry.
  format.setAlignment(kAlignments[std::max(0, cmbAlignment->currentIndex())].second);
  const auto pixels = [](const QDoubleSpinBox* box) { return box->value() * kParagraphPixelsPerPoint; };
  format.setLeftMargin(pixels(spnLeft));
  format.setRightMargin(pixels(spnRight));
  format.setTextIndent(pixels(spnFirstLine));
  format.setTopMargin(pixels(spnBefore));
  format.setBottomMargin(pixels(spnAfter));
  format.setLineHeight(kLineSpacings[std::max(0, cmbLineSpacing->currentIndex())].second,
                       QTextBlockFormat::ProportionalHeight);
  return format;
}
