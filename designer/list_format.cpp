// Bullets and numbering of paragraphs.
#include "designer/list_format.h"

#include "designer/insert_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

namespace {

// The looks the dialog offers, in its order.
const struct {
  // SetFormat searches for this value, and the index of the entry is also the row in lstStyles, so
  // the list has to be filled in the order of this table.
  QTextListFormat::Style style;
  // UTF-8, with the bullet characters written as bytes, so it has to be read with
  // QString::fromUtf8.
  const char* caption;
} kStyles[] = {
    {QTextListFormat::ListStyleUndefined, "None"},
    {QTextListFormat::ListDisc, "\xE2\x80\xA2  Bullet"},
    {QTextListFormat::ListCircle, "\xE2\x97\xA6  Circle"},
    {QTextListFormat::ListSquare, "\xE2\x96\xAA  Square"},
    {QTextListFormat::ListDecimal, "1. 2. 3."},
    {QTextListFormat::ListLowerAlpha, "a. b. c."},
    {QTextListFormat::ListUpperAlpha, "A. B. C."},
    {QTextListFormat::ListLowerRoman, "i. ii. iii."},
    {QTextListFormat::ListUpperRoman, "I. II. III."},
};

// The paragraphs cursor's selection touches, first to last.
QList<QTextBlock> SelectedBlocks(const QTextCursor& cursor) {
  QList<QTextBlock> blocks;
  const QTextDocument* document = cursor.document();
  QTextBlock block = document->findBlock(cursor.selectionStart());
  // Without a selection both ends are the caret, which gives just its paragraph. A selection that
  // ends at the very start of a paragraph includes that paragraph too.
  const QTextBlock last = document->findBlock(cursor.selectionEnd());
  for (; block.isValid(); block = block.next()) {
    blocks << block;
    if (block == last) break;
  }
  return blocks;
}

// Collects the paragraphs first and then changes only their formats, so the blocks stay valid
// through the loop. Paragraphs outside a list keep their indent.
void RemoveFromLists(QTextCursor& cursor) {
  for (const QTextBlock& block : SelectedBlocks(cursor)) {
    if (QTextList* list = block.textList()) {
      list->remove(block);
      QTextCursor at(block);
      QTextBlockFormat format = at.blockFormat();
      // QTextList::remove hands the list's indent on to the paragraph; without this the text would
      // stay shifted to the right.
      format.setIndent(0);
      at.setBlockFormat(format);
    }
  }
}

}  // namespace

QTextListFormat CurrentListFormat(const QTextCursor& cursor) {
  if (QTextList* list = cursor.currentList()) return list->format();
  QTextListFormat none;
  none.setStyle(QTextListFormat::ListStyleUndefined);
  return none;
}

// Changing from one style to another starts from the current list's format, so its level is kept:
// ListDisc on a ListDecimal list with indent 2 gives bullets with indent 2, and ListDisc once more
// ends the list.
void ToggleList(QTextCursor& cursor, QTextListFormat::Style style) {
  const QTextListFormat current = CurrentListFormat(cursor);
  QTextListFormat format;
  if (current.style() != style) {
    format = current.style() == QTextListFormat::ListStyleUndefined ? QTextListFormat() : current;
    if (format.indent() < 1) format.setIndent(1);
  }
  format.setStyle(current.style() == style ? QTextListFormat::ListStyleUndefined : style);
  ApplyListFormat(cursor, format);
}

void ApplyListFormat(QTextCursor& cursor, const QTextListFormat& format) {
  // Leaving the old lists and making the new one become a single undo step.
  cursor.beginEditBlock();
  if (format.style() == QTextListFormat::ListStyleUndefined) {
    RemoveFromLists(cursor);
  } else if (QTextList* list = cursor.currentList();
             list != nullptr && SelectedBlocks(cursor).size() == 1) {
    list->setFormat(format);  // the whole list takes the new look
  } else {
    RemoveFromLists(cursor);
    // One new list takes in the whole selection, even when its paragraphs came from different
    // lists.
    cursor.createList(format);
  }
  cursor.endEditBlock();
}

TfrmListFormat::TfrmListFormat(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmListFormat"));
  setWindowTitle(tr("Bullets and Numbering"));
  auto* layout = new QVBoxLayout(this);
  lstStyles = new QListWidget(this);
  lstStyles->setObjectName(QStringLiteral("lstStyles"));
  for (const auto& entry : kStyles) lstStyles->addItem(QString::fromUtf8(entry.caption));
  layout->addWidget(lstStyles);
  auto* form = new QFormLayout;
  spnLevel = new QSpinBox(this);
  spnLevel->setRange(1, 9);
  form->addRow(tr("&Level:"), spnLevel);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(this));
  connect(lstStyles, &QListWidget::currentRowChanged, this, &TfrmListFormat::UpdateControls);
  connect(lstStyles, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  SetFormat(QTextListFormat());
}

void TfrmListFormat::SetFormat(const QTextListFormat& format) {
  // Row 0 is "None", which is also where a style missing from the table ends up.
  int row = 0;
  for (int i = 0; i < static_cast<int>(std::size(kStyles)); ++i)
    if (kStyles[i].style == format.style()) row = i;
  lstStyles->setCurrentRow(row);
  spnLevel->setValue(std::max(1, format.indent()));
  // setCurrentRow signals only when the row changes, so the level box is brought up to date here
  // in any case.
  UpdateControls();
}

QTextListFormat TfrmListFormat::Format() const {
  QTextListFormat format;
  // The row is -1 when none is current; that is read as "None".
  const int row = std::max(0, lstStyles->currentRow());
  format.setStyle(kStyles[row].style);
  if (kStyles[row].style == QTextListFormat::ListStyleUndefined) return format;
  format.setIndent(spnLevel->value());
  return format;
}

void TfrmListFormat::UpdateControls() {
  const QTextListFormat::Style style = kStyles[std::max(0, lstStyles->currentRow())].style;
  spnLevel->setEnabled(style != QTextListFormat::ListStyleUndefined);
}
