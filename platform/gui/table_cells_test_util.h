// The cells of a document's table, for tests of merged and coloured cells.
#pragma once

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <string>

// The first table's cells row by row: "text" for a cell, "text(rows x columns)" for a merged
// one, followed by its background colour and its contents' alignment ("@middle") when it has
// them; "-" where a merged cell covers the position.
inline std::string TableCells(const QTextDocument& document) {
  QTextTable* table = nullptr;
  for (auto it = document.rootFrame()->begin(); !it.atEnd() && table == nullptr; ++it)
    table = qobject_cast<QTextTable*>(it.currentFrame());
  if (table == nullptr) return "no table";
  std::string out;
  for (int r = 0; r < table->rows(); ++r) {
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      if (cell.row() != r || cell.column() != c) {
        out += "-|";
        continue;
      }
      QTextCursor cursor = cell.firstCursorPosition();
      cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
      out += cursor.selectedText().replace(QChar::ParagraphSeparator, '/').toStdString();
      if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
        out += "(" + std::to_string(cell.rowSpan()) + "x" + std::to_string(cell.columnSpan()) + ")";
      if (cell.format().hasProperty(QTextFormat::BackgroundBrush))
        out += cell.format().background().color().name().toStdString();
      switch (cell.format().verticalAlignment()) {
        case QTextCharFormat::AlignTop: out += "@top"; break;
        case QTextCharFormat::AlignMiddle: out += "@middle"; break;
        case QTextCharFormat::AlignBottom: out += "@bottom"; break;
        default: break;
      }
      out += "|";
    }
    out += "\n";
  }
  return out;
}
