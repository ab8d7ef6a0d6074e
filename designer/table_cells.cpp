// Cell ranges of the editor's tables.
#include "designer/table_cells.h"

#include <QTextTable>

TCellRange SelectedCells(const QTextCursor& cursor) {
  TCellRange range;
  QTextTable* table = cursor.currentTable();
  if (table == nullptr) return range;
  int row = -1, rows = 0, column = -1, columns = 0;
  cursor.selectedTableCells(&row, &rows, &column, &columns);
  if (row >= 0) return {row, rows, column, columns};
  const QTextTableCell cell = table->cellAt(cursor);
  return {cell.row(), cell.rowSpan(), cell.column(), cell.columnSpan()};
}

QTextCursor SelectCells(QTextTable& table, const TCellRange& range) {
  QTextCursor cursor = table.cellAt(range.Row, range.Column).firstCursorPosition();
  cursor.setPosition(table.cellAt(range.Row + range.Rows - 1, range.Column + range.Columns - 1)
                         .lastCursorPosition()
                         .position(),
                     QTextCursor::KeepAnchor);
  return cursor;
}

bool ChangeCellFormats(QTextCursor& cursor, const std::function<void(QTextCharFormat&)>& change) {
  QTextTable* table = cursor.currentTable();
  const TCellRange range = SelectedCells(cursor);
  if (table == nullptr || range.Rows == 0) return false;
  cursor.beginEditBlock();
  for (int r = range.Row; r < range.Row + range.Rows; ++r) {
    for (int c = range.Column; c < range.Column + range.Columns; ++c) {
      QTextTableCell cell = table->cellAt(r, c);
      QTextCharFormat format = cell.format();
      change(format);
      cell.setFormat(format);
    }
  }
  cursor.endEditBlock();
  return true;
}

void SetCellAlignment(QTextCursor& cursor, QTextCharFormat::VerticalAlignment alignment) {
  ChangeCellFormats(cursor, [alignment](QTextCharFormat& format) { format.setVerticalAlignment(alignment); });
}
