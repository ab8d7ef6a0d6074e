// The cells a table command works on: the cells of the selection, or the cell at the caret;
// selecting cells, rows, columns or the whole table; and the vertical alignment of cells'
// contents.
#pragma once

#include <QTextCharFormat>
#include <QList>
#include <QRectF>
#include <QTextCursor>

#include <array>
#include <functional>

class QTextTable;

// A block of cells: its first row and column and how many of each.
struct TCellRange {
  int Row = 0, Rows = 0, Column = 0, Columns = 0;
};

// The cells of cursor's selection, or the cell at the caret; Rows is 0 outside a table.
TCellRange SelectedCells(const QTextCursor& cursor);

// A cursor that selects the cells of range in table.
QTextCursor SelectCells(QTextTable& table, const TCellRange& range);

// Moves cursor to the start of the next cell of its table in reading order (the previous one
// when backwards), as Tab and Shift+Tab do: merged cells are one cell; past the last cell a
// row is added (one undo step) and the cursor goes to its first cell; before the first cell
// it stays. False when cursor is in no table.
bool MoveToNextCell(QTextCursor& cursor, bool backwards);

// Deletes table as one undo step and returns the position of the paragraph that followed it,
// where the caret belongs now. The paragraph before the table stays a paragraph of its own
// (taking the frame out alone would join it to the one after), unless it is the empty one a
// table at the start of the document, of a cell or just after another table stands on.
int DeleteTable(QTextTable& table);

// Changes the format of each cell of cursor's selection (or of the caret's cell) as one undo
// step; false outside a table.
bool ChangeCellFormats(QTextCursor& cursor, const std::function<void(QTextCharFormat&)>& change);

// Sets the cells of cursor's selection (or the caret's cell) to show their contents at the
// top, middle or bottom; nothing outside a table.
void SetCellAlignment(QTextCursor& cursor, QTextCharFormat::VerticalAlignment alignment);

// The edges of a block of cells that a cell border command draws or takes away.
enum class TCellEdges { All, Outside, Inside, Top, Bottom, Left, Right, InsideHorizontal, InsideVertical, None };

// Whether a line is drawn on each of the edges (None: on none of them) of the cells of
// cursor's selection (or the caret's cell); false outside a table.
bool CellEdgesShown(const QTextCursor& cursor, TCellEdges edges);

// Draws the edges of the selected cells (or the caret's) with the table's line (a thin one
// when the table has no border), or takes the line away when every one of them has one
// already; None takes every line of the cells away. A line between two cells belongs to both.
// One undo step; false outside a table.
bool ToggleCellEdges(QTextCursor& cursor, TCellEdges edges);

// A cell of a table as laid out (document coordinates) and, by side (top, bottom, left,
// right), whether it draws a line there.
struct TGridCell {
  QRectF Rect;
  std::array<bool, 4> Lined;
};

// The cells of the document's tables that draw no line on some side, for the editor's grid
// lines.
QList<TGridCell> GridCells(QTextDocument& document);
