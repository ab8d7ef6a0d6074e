// Cell ranges of the editor's tables.
#include "designer/table_cells.h"

#include <QAbstractTextDocumentLayout>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/gui/text_borders.h"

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

bool MoveToNextCell(QTextCursor& cursor, bool backwards) {
  QTextTable* table = cursor.currentTable();
  if (table == nullptr) return false;
  const QTextTableCell here = table->cellAt(cursor.position());
  const int columns = table->columns();
  const int last = table->rows() * columns;
  // Positions in reading order; a cell is met at the position where it begins.
  for (int at = here.row() * columns + here.column() + (backwards ? -1 : 1); at >= 0 && at < last;
       at += backwards ? -1 : 1) {
    const QTextTableCell cell = table->cellAt(at / columns, at % columns);
    if (cell.row() * columns + cell.column() != at) continue;
    cursor = cell.firstCursorPosition();
    return true;
  }
  if (backwards) {
    cursor.setPosition(here.firstCursorPosition().position());
    return true;
  }
  table->appendRows(1);
  cursor = table->cellAt(table->rows() - 1, 0).firstCursorPosition();
  return true;
}

int DeleteTable(QTextTable& table) {
  QTextCursor cursor(table.document());
  cursor.beginEditBlock();
  cursor.setPosition(table.firstPosition() - 1);  // the table's opening mark ends the paragraph before
  const QTextBlock before = cursor.block();
  // The marks in the document's text that begin a frame or one of a table's cells, and end a frame.
  constexpr char16_t kFrameBegins = 0xfdd0, kFrameEnds = 0xfdd1;
  const char16_t above = before.position() > 0 ? table.document()->characterAt(before.position() - 1).unicode() : 0;
  const bool stands_on = before.length() == 1 && (above == 0 || above == kFrameBegins || above == kFrameEnds);
  if (!stands_on) cursor.insertBlock();  // the paragraph the table's place becomes
  const int place = cursor.position();
  table.removeRows(0, table.rows());
  cursor.endEditBlock();
  return place;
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

namespace {

// One side of one cell: the cell's row and column in the table's grid and the side.
struct TCellSide {
  int Row, Column;
  TBorderSide Side;
};

// An edge in the table's grid: the side of the cell on each side of it (one at the table's
// outline).
using TEdge = std::vector<TCellSide>;

// The edges of range that edges names; none inside a merged cell.
std::vector<TEdge> EdgesOf(const QTextTable& table, const TCellRange& range, TCellEdges edges) {
  std::vector<TEdge> found;
  const int last_row = range.Row + range.Rows, last_column = range.Column + range.Columns;
  // The edge above grid row y (y == rows: below the last one), at column c.
  const auto horizontal = [&](int y, int c) {
    if (y > 0 && y < table.rows() && table.cellAt(y - 1, c) == table.cellAt(y, c)) return;
    TEdge edge;
    if (y > 0) edge.push_back({y - 1, c, bsBottom});
    if (y < table.rows()) edge.push_back({y, c, bsTop});
    found.push_back(edge);
  };
  // The edge left of grid column x at row r.
  const auto vertical = [&](int r, int x) {
    if (x > 0 && x < table.columns() && table.cellAt(r, x - 1) == table.cellAt(r, x)) return;
    TEdge edge;
    if (x > 0) edge.push_back({r, x - 1, bsRight});
    if (x < table.columns()) edge.push_back({r, x, bsLeft});
    found.push_back(edge);
  };
  const auto rows_at = [&](int y) { for (int c = range.Column; c < last_column; ++c) horizontal(y, c); };
  const auto columns_at = [&](int x) { for (int r = range.Row; r < last_row; ++r) vertical(r, x); };
  const bool all = edges == TCellEdges::All || edges == TCellEdges::None;
  const bool outside = all || edges == TCellEdges::Outside;
  const bool inside = all || edges == TCellEdges::Inside;
  if (outside || edges == TCellEdges::Top) rows_at(range.Row);
  if (outside || edges == TCellEdges::Bottom) rows_at(last_row);
  if (outside || edges == TCellEdges::Left) columns_at(range.Column);
  if (outside || edges == TCellEdges::Right) columns_at(last_column);
  if (inside || edges == TCellEdges::InsideHorizontal)
    for (int y = range.Row + 1; y < last_row; ++y) rows_at(y);
  if (inside || edges == TCellEdges::InsideVertical)
    for (int x = range.Column + 1; x < last_column; ++x) columns_at(x);
  return found;
}

// Whether a line shows on edge: a cell on either side of it draws one.
bool EdgeShown(const QTextTable& table, const TEdge& edge) {
  return std::any_of(edge.begin(), edge.end(), [&table](const TCellSide& side) {
    return CellBorder(table.cellAt(side.Row, side.Column).format(), side.Side, table.format()).Shown();
  });
}

}  // namespace

bool CellEdgesShown(const QTextCursor& cursor, TCellEdges edges) {
  QTextTable* table = cursor.currentTable();
  const TCellRange range = SelectedCells(cursor);
  if (table == nullptr || range.Rows == 0) return false;
  const std::vector<TEdge> found = EdgesOf(*table, range, edges);
  const auto shown = [table](const TEdge& edge) { return EdgeShown(*table, edge); };
  if (edges == TCellEdges::None) return std::none_of(found.begin(), found.end(), shown);
  return !found.empty() && std::all_of(found.begin(), found.end(), shown);
}

bool ToggleCellEdges(QTextCursor& cursor, TCellEdges edges) {
  QTextTable* table = cursor.currentTable();
  const TCellRange range = SelectedCells(cursor);
  if (table == nullptr || range.Rows == 0) return false;
  TBorderLine line = TableBorder(table->format());
  if (!line.Shown()) line = TBorderLine{TBorderLineStyle::Single, 1, QColor(), 0};
  if (edges == TCellEdges::None || CellEdgesShown(cursor, edges)) line.Style = TBorderLineStyle::None;
  // Each cell's format is changed once, however many of its grid places the edges pass.
  std::map<std::pair<int, int>, QTextCharFormat> formats;
  for (const TEdge& edge : EdgesOf(*table, range, edges)) {
    for (const TCellSide& side : edge) {
      const QTextTableCell cell = table->cellAt(side.Row, side.Column);
      auto it = formats.try_emplace({cell.row(), cell.column()}, cell.format()).first;
      SetCellBorder(it->second, side.Side, line);
    }
  }
  cursor.beginEditBlock();
  for (const auto& [at, format] : formats) table->cellAt(at.first, at.second).setFormat(format);
  cursor.endEditBlock();
  return true;
}

QList<TGridCell> GridCells(QTextDocument& document) {
  QList<TGridCell> grid;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
      auto* table = qobject_cast<QTextTable*>(child);
      if (table != nullptr) {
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
          TGridCell outline{area, {}};
          for (int side = 0; side < 4; ++side)
            outline.Lined[side] = CellBorder(cell.format(), static_cast<TBorderSide>(side), table->format()).Shown();
          if (!std::all_of(outline.Lined.begin(), outline.Lined.end(), [](bool lined) { return lined; }))
            grid << outline;
        }
      }
      walk(child);
    }
  };
  walk(document.rootFrame());
  return grid;
}
