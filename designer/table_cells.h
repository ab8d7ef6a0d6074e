// The cells a table command works on: the cells of the selection, or the cell at the caret;
// selecting cells, rows, columns or the whole table; and the vertical alignment of cells'
// contents.
#pragma once

#include <QTextCharFormat>
#include <QList>
#include <QRectF>
#include <QTextCursor>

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

// Changes the format of each cell of cursor's selection (or of the caret's cell) as one undo
// step; false outside a table.
bool ChangeCellFormats(QTextCursor& cursor, const std::function<void(QTextCharFormat&)>& change);

// Sets the cells of cursor's selection (or the caret's cell) to show their contents at the
// top, middle or bottom; nothing outside a table.
void SetCellAlignment(QTextCursor& cursor, QTextCharFormat::VerticalAlignment alignment);

// The outline of every cell of the document's tables that draw no border, as laid out (document
// coordinates), for the editor's grid lines.
QList<QRectF> BorderlessCellRects(QTextDocument& document);
