// Cell ranges of the editor's tables.
#include "designer/table_cells.h"

#include <QAbstractTextDocumentLayout>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <vector>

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

QList<QRectF> BorderlessCellRects(QTextDocument& document) {
  QList<QRectF> rects;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
      auto* table = qobject_cast<QTextTable*>(child);
      if (table != nullptr && table->format().border() <= 0) {
        // A cell reaches from its paragraphs out by the padding, and over the whole height of
        // the rows it spans.
        const double padding = table->format().cellPadding();
        std::vector<double> tops(table->rows(), 1e300), bottoms(table->rows(), -1e300);
        std::vector<std::pair<QTextTableCell, QRectF>> cells;
        for (int r = 0; r < table->rows(); ++r) {
          for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) continue;  // covered by a merged cell
            QRectF area;
            for (auto it = cell.begin(); !it.atEnd(); ++it)
              if (it.currentBlock().isValid()) area |= layout->blockBoundingRect(it.currentBlock());
            area.adjust(-padding, -padding, padding, padding);
            tops[r] = std::min(tops[r], area.top());
            const int last = r + cell.rowSpan() - 1;
            bottoms[last] = std::max(bottoms[last], area.bottom());
            cells.emplace_back(cell, area);
          }
        }
        for (auto& [cell, area] : cells) {
          area.setTop(tops[cell.row()]);
          area.setBottom(bottoms[cell.row() + cell.rowSpan() - 1]);
          rects << area;
        }
      }
      walk(child);
    }
  };
  walk(document.rootFrame());
  return rects;
}
