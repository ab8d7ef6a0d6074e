// The cells of a document's table and the borders of its paragraphs, for tests of merged,
// coloured and bordered cells and bordered paragraphs.
#pragma once

#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextTable>

#include <cctype>
#include <cmath>
#include <string>

#include "platform/gui/rich_text_objects.h"
#include "platform/gui/text_borders.h"

// The document's table number index (0 the first), null when it has fewer.
inline QTextTable* TableOf(const QTextDocument& document, int index = 0) {
  for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()); table != nullptr && index-- == 0) return table;
  return nullptr;
}

// A table's cells row by row (the first table unless index says another): "text" for a
// cell, "text(rows x columns)" for a merged one, followed by its background colour and its
// contents' alignment ("@middle") when it has them; "-" where a merged cell covers the
// position.
inline std::string TableCells(const QTextDocument& document, int index = 0) {
  QTextTable* table = TableOf(document, index);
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

// A table's column widths in twips, "2834 1417 ...".
inline std::string ColumnWidths(const QTextDocument& document, int index = 0) {
  QTextTable* table = TableOf(document, index);
  if (table == nullptr) return "no table";
  std::string out;
  for (const QTextLength& width : table->format().columnWidthConstraints())
    out += (out.empty() ? "" : " ") + std::to_string(std::lround(width.rawValue() * 15));
  return out;
}

// A border line as "style width colour +spacing" (width and spacing in twips), "-" for none.
inline std::string BorderLineText(const TBorderLine& line) {
  if (!line.Shown()) return "-";
  static const char* const styles[] = {"none", "single", "double", "thick", "dotted", "dashed"};
  std::string text = std::string(styles[static_cast<int>(line.Style)]) + " " +
                     std::to_string(std::lround(line.Width * 15));
  if (line.Color.isValid()) text += " " + line.Color.name().toStdString();
  if (line.Spacing > 0) text += " +" + std::to_string(std::lround(line.Spacing * 15));
  return text;
}

// The first table's border and, cell by cell, the sides each draws: "t", "b", "l", "r" for a
// side drawn as the table's border, upper case for one the cell sets itself.
inline std::string CellSides(const QTextDocument& document) {
  QTextTable* table = nullptr;
  for (auto it = document.rootFrame()->begin(); !it.atEnd() && table == nullptr; ++it)
    table = qobject_cast<QTextTable*>(it.currentFrame());
  if (table == nullptr) return "no table";
  std::string out = "table " + BorderLineText(TableBorder(table->format())) + "\n";
  for (int r = 0; r < table->rows(); ++r) {
    for (int c = 0; c < table->columns(); ++c) {
      const QTextCharFormat cell = table->cellAt(r, c).format();
      for (const auto& [side, letter] : {std::pair{bsTop, 't'}, {bsBottom, 'b'}, {bsLeft, 'l'}, {bsRight, 'r'}}) {
        if (!CellBorder(cell, side, table->format()).Shown()) continue;
        out += HasOwnCellBorder(cell, side) ? static_cast<char>(std::toupper(letter)) : letter;
      }
      out += "|";
    }
    out += "\n";
  }
  return out;
}

// Each paragraph's borders as "top|bottom|left|right", or "line" for a horizontal line, one
// paragraph a line.
inline std::string ParagraphBorderLines(const QTextDocument& document) {
  std::string out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (IsHorizontalLine(block.blockFormat())) {
      out += "line\n";
      continue;
    }
    const TBorderLines lines = ParagraphBorders(block.blockFormat());
    out += BorderLineText(lines[bsTop]) + "|" + BorderLineText(lines[bsBottom]) + "|" + BorderLineText(lines[bsLeft]) + "|" +
           BorderLineText(lines[bsRight]) + "\n";
  }
  return out;
}
