// Backgrounds, fill colours and picture sizes.
#include "designer/format_commands.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

QColor FillColor(const QTextCursor& cursor) {
  if (QTextTable* table = cursor.currentTable()) {
    const QTextCharFormat cell = table->cellAt(cursor).format();
    return cell.hasProperty(QTextFormat::BackgroundBrush) ? cell.background().color() : QColor();
  }
  const QTextBlockFormat block = cursor.blockFormat();
  return block.hasProperty(QTextFormat::BackgroundBrush) ? block.background().color() : QColor();
}

void SetFillColor(QTextCursor& cursor, const QColor& color) {
  cursor.beginEditBlock();
  if (QTextTable* table = cursor.currentTable()) {
    int first_row = -1, rows = 1, first_column = -1, columns = 1;
    cursor.selectedTableCells(&first_row, &rows, &first_column, &columns);
    if (first_row < 0) {
      const QTextTableCell cell = table->cellAt(cursor);
      first_row = cell.row();
      first_column = cell.column();
      rows = columns = 1;
    }
    for (int r = first_row; r < first_row + rows; ++r) {
      for (int c = first_column; c < first_column + columns; ++c) {
        QTextTableCell cell = table->cellAt(r, c);
        QTextCharFormat format = cell.format();
        if (color.isValid()) format.setBackground(color); else format.clearBackground();
        cell.setFormat(format);
      }
    }
  } else {
    QTextDocument* document = cursor.document();
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
      QTextCursor at(block);
      QTextBlockFormat format = at.blockFormat();
      if (color.isValid()) format.setBackground(color); else format.clearBackground();
      at.setBlockFormat(format);
      if (block == last) break;
    }
  }
  cursor.endEditBlock();
}

QTextCursor PictureAt(const QTextCursor& cursor) {
  QTextDocument* document = cursor.document();
  const auto picture_at = [document](int position) {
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
  QTextCursor after = picture_at(cursor.position());
  return after.isNull() ? picture_at(cursor.position() - 1) : after;
}

QSizeF PictureSize(const QTextCursor& picture) {
  const QTextImageFormat format = picture.charFormat().toImageFormat();
  return QSizeF(format.width(), format.height());
}

void SetPictureSize(QTextCursor& picture, const QSizeF& size) {
  QTextImageFormat format = picture.charFormat().toImageFormat();
  format.setWidth(size.width());
  format.setHeight(size.height());
  picture.setCharFormat(format);
}
