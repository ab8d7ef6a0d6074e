// The Hyperlink and Symbol dialogs.
#include "designer/insert_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The ranges of characters the Symbol dialog offers, by name.
const struct {
  const char* name;
  // Both ends belong to the range. The ranges do not overlap, so a character is found in one
  // subset at most, which Choose relies on.
  char16_t first, last;
} kSubsets[] = {
    {"Latin-1", 0x0020, 0x00FF},
    {"General Punctuation", 0x2010, 0x205F},
    {"Currency Symbols", 0x20A0, 0x20BF},
    {"Letterlike Symbols", 0x2100, 0x214F},
    {"Arrows", 0x2190, 0x21FF},
    {"Mathematical Operators", 0x2200, 0x22FF},
    {"Geometric Shapes", 0x25A0, 0x25FF},
    {"Miscellaneous Symbols", 0x2600, 0x26FF},
};
constexpr int kColumns = 16;

}  // namespace

// The button box is a child of dialog, which deletes it; the caller still has to put it into a
// layout.
QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// An invalid color shows the text none and clears the style sheet, so no earlier colour stays on
// the button.
void ShowColorOn(QPushButton* button, const QColor& color, const QString& none) {
  button->setText(color.isValid() ? color.name().toUpper() : none);
  button->setStyleSheet(color.isValid() ? QStringLiteral("background-color: %1; color: %2")
                                              .arg(color.name(), qGray(color.rgb()) < 128 ? "white" : "black")
                                        : QString());
}

TfrmHyperlink::TfrmHyperlink(const QString& text, bool text_fixed, const QString& target,
                             QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmHyperlink"));
  setWindowTitle(tr("Hyperlink"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtText = new QLineEdit(text, this);
  // Read-only also marks that the text came from a selection; the OK rule below reads it back.
  edtText->setReadOnly(text_fixed);
  edtTarget = new QLineEdit(target, this);
  edtTarget->setMinimumWidth(280);
  edtTarget->setPlaceholderText(QStringLiteral("https://"));
  form->addRow(tr("&Text:"), edtText);
  form->addRow(tr("&Target:"), edtTarget);
  layout->addLayout(form);
  QDialogButtonBox* buttons = OkCancelButtons(this);
  layout->addWidget(buttons);
  const auto update = [this, buttons] {
    // A target of spaces alone counts as empty. It is allowed when the text is fixed, since an
    // empty target then takes the link away.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!edtTarget->text().trimmed().isEmpty() ||
                                                      edtText->isReadOnly());
  };
  connect(edtTarget, &QLineEdit::textChanged, this, update);
  // The signal fires only on a change, so the first state of OK has to be set by hand.
  update();
  edtTarget->setFocus();
}

TfrmSymbol::TfrmSymbol(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSymbol"));
  setWindowTitle(tr("Symbol"));
  auto* layout = new QVBoxLayout(this);
  auto* choice = new QHBoxLayout;
  cmbFont = new QFontComboBox(this);
  cmbSubset = new QComboBox(this);
  // Added in the order of kSubsets, because FillGrid and Choose use the combo box's index as an
  // index into that table.
  for (const auto& subset : kSubsets) cmbSubset->addItem(QString::fromLatin1(subset.name));
  auto* font_label = new QLabel(tr("&Font:"), this);
  font_label->setBuddy(cmbFont);
  auto* subset_label = new QLabel(tr("&Subset:"), this);
  subset_label->setBuddy(cmbSubset);
  choice->addWidget(font_label);
  choice->addWidget(cmbFont, 1);
  choice->addWidget(subset_label);
  choice->addWidget(cmbSubset, 1);
  layout->addLayout(choice);
  grdSymbols = new QTableWidget(this);
  grdSymbols->setColumnCount(kColumns);
  grdSymbols->horizontalHeader()->hide();
  grdSymbols->verticalHeader()->hide();
  grdSymbols->horizontalHeader()->setDefaultSectionSize(26);
  grdSymbols->verticalHeader()->setDefaultSectionSize(26);
  grdSymbols->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdSymbols->setSelectionMode(QAbstractItemView::SingleSelection);
  grdSymbols->setMinimumSize(26 * kColumns + 24, 26 * 7);
  layout->addWidget(grdSymbols, 1);
  lblCode = new QLabel(this);
  layout->addWidget(lblCode);
  layout->addWidget(OkCancelButtons(this));

  // Connected only now that the grid exists: adding the first subset already changes the current
  // index, and FillGrid would use grdSymbols too early.
  connect(cmbFont, &QFontComboBox::currentFontChanged, this, &TfrmSymbol::FillGrid);
  connect(cmbSubset, &QComboBox::currentIndexChanged, this, &TfrmSymbol::FillGrid);
  connect(grdSymbols, &QTableWidget::currentItemChanged, this, [this] {
    const QChar symbol = Symbol();
    // The code is padded to four digits, so 0xA9 reads U+00A9; with no symbol the label is empty.
    lblCode->setText(symbol.isNull()
                         ? QString()
                         : QStringLiteral("Character code: U+%1")
                               .arg(QString::number(symbol.unicode(), 16).toUpper().rightJustified(4, '0')));
  });
  connect(grdSymbols, &QTableWidget::itemDoubleClicked, this, &QDialog::accept);
  cmbFont->setCurrentFont(QFont(QStringLiteral("Arial")));
  // Setting the font fills the grid only if it changes the current one, so the first fill is asked
  // for here.
  FillGrid();
}

void TfrmSymbol::FillGrid() {
  // The index is -1 when nothing is chosen in the combo box; the first subset is taken then.
  const auto& subset = kSubsets[std::max(0, cmbSubset->currentIndex())];
  QList<QChar> symbols;  // the printable characters of the subset
  // Characters that are not printable are skipped, such as the controls 0x7F to 0x9F in Latin-1,
  // so a cell's place cannot be worked out from its code.
  for (char16_t c = subset.first; c <= subset.last; ++c)
    if (QChar(c).isPrint()) symbols << QChar(c);
  grdSymbols->clear();
  // Rounds up to whole rows: the 112 arrows need (112 + 15) / 16 = 7 rows, and one character more
  // would need 8.
  grdSymbols->setRowCount((static_cast<int>(symbols.size()) + kColumns - 1) / kColumns);
  QFont font = cmbFont->currentFont();
  font.setPointSize(12);
  for (int i = 0; i < symbols.size(); ++i) {
    auto* item = new QTableWidgetItem(QString(symbols[i]));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFont(font);
    // Filled row by row: item 20 goes to row 1, column 4. The grid owns the item from here on.
    grdSymbols->setItem(i / kColumns, i % kColumns, item);
  }
}

void TfrmSymbol::Choose(const QString& family, QChar symbol) {
  // The font comes first, then the subset and last the cell, because a change of either of the
  // first two refills the grid and would lose the chosen cell.
  if (!family.isEmpty()) cmbFont->setCurrentFont(QFont(family));
  for (int s = 0; s < static_cast<int>(std::size(kSubsets)); ++s) {
    // A symbol outside all the subsets, such as a null one, changes nothing but the font.
    if (symbol.unicode() < kSubsets[s].first || symbol.unicode() > kSubsets[s].last) continue;
    cmbSubset->setCurrentIndex(s);
    const QList<QTableWidgetItem*> found = grdSymbols->findItems(QString(symbol), Qt::MatchExactly);
    if (!found.isEmpty()) grdSymbols->setCurrentItem(found.first());
  }
}

QString TfrmSymbol::Family() const { return cmbFont->currentFont().family(); }

QChar TfrmSymbol::Symbol() const {
  const QTableWidgetItem* item = grdSymbols->currentItem();
  // Null while no cell is current, or when the current one is an unused cell at the end of the
  // last row.
  return item == nullptr || item->text().isEmpty() ? QChar() : item->text().at(0);
}
