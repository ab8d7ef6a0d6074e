// Backgrounds, fill colours and picture sizes.
#include "designer/format_commands.h"

#include "designer/table_cells.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

// Inside a table only the cell's own background counts; that of a paragraph in the cell isn't
// looked at. An invalid colour means there is no fill, which SetFillColor accepts as well.
QColor FillColor(const QTextCursor& cursor) {
  if (QTextTable* table = cursor.currentTable()) {
    const QTextCharFormat cell = table->cellAt(cursor).format();
    return cell.hasProperty(QTextFormat::BackgroundBrush) ? cell.background().color() : QColor();
  }
  const QTextBlockFormat block = cursor.blockFormat();
  return block.hasProperty(QTextFormat::BackgroundBrush) ? block.background().color() : QColor();
}

void SetFillColor(QTextCursor& cursor, const QColor& color) {
  const auto fill = [&color](auto& format) {
    // Generic, so the same change serves both cell and paragraph formats. Clearing removes the
    // property, which is what FillColor tests for.
    if (color.isValid()) format.setBackground(color); else format.clearBackground();
  };
  // A true result means the cells took the fill; otherwise it goes to the paragraphs.
  if (ChangeCellFormats(cursor, fill)) return;
  ChangeParagraphFormats(cursor, fill);
}

// The edit block makes all the paragraphs one undo step. Without a selection both ends are the
// caret, so just its paragraph changes.
void ChangeParagraphFormats(QTextCursor& cursor, const std::function<void(QTextBlockFormat&)>& change) {
  cursor.beginEditBlock();
  QTextDocument* document = cursor.document();
  const QTextBlock last = document->findBlock(cursor.selectionEnd());
  for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
       block = block.next()) {
    QTextCursor at(block);
    // setBlockFormat replaces the whole format, so the change starts from the existing one to keep
    // alignment, margins and the rest.
    QTextBlockFormat format = at.blockFormat();
    change(format);
    at.setBlockFormat(format);
    if (block == last) break;
  }
  cursor.endEditBlock();
}

QTextCursor PictureAt(const QTextCursor& cursor) {
  QTextDocument* document = cursor.document();
  const auto picture_at = [document](int position) {
    // The count includes the final paragraph mark: a document with one picture has 2 characters,
    // so position 0 passes and 1 is refused.
    if (position < 0 || position + 1 >= document->characterCount()) return QTextCursor();
    QTextCursor picture(document);
    picture.setPosition(position);
    picture.setPosition(position + 1, QTextCursor::KeepAnchor);
    return picture.charFormat().isImageFormat() ? picture : QTextCursor();
  };
  if (cursor.hasSelection()) {
    return cursor.selectionEnd() - cursor.selectionStart() == 1 ? picture_at(cursor.selectionStart())
                                                                : QTextCursor();
  }
  // Between two pictures the one after the caret wins.
  QTextCursor after = picture_at(cursor.position());
  return after.isNull() ? picture_at(cursor.position() - 1) : after;
}

QSizeF PictureSize(const QTextCursor& picture) {
  const QTextImageFormat format = picture.charFormat().toImageFormat();
  return QSizeF(format.width(), format.height());
}

void SetPictureSize(QTextCursor& picture, const QSizeF& size) {
  // Starts from the existing format because setCharFormat replaces it whole, and the picture's
  // name has to survive.
  QTextImageFormat format = picture.charFormat().toImageFormat();
  format.setWidth(size.width());
  format.setHeight(size.height());
  picture.setCharFormat(format);
}
