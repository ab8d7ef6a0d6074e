// Borders of paragraphs and table cells in a rich-text document, as the RTF reader and writer
// keep them and the template designer edits and draws them.
//
// A paragraph's borders live in its block format as properties of our own (the text layout
// draws none): each side's line and its distance from the text. The room a side's line and
// spacing take is added to the paragraph's margin on that side, so the layout keeps the text
// clear of the line; the paragraph's own margins are the margins less that room. A table
// cell's sides use the
// layout's own cell border properties, so the table draws them; a side a cell does not set
// is drawn as the table's border.
#pragma once

#include <QColor>

#include <array>

class QPainter;
class QPointF;
class QRectF;
class QTextBlockFormat;
class QTextCharFormat;
class QTextDocument;
class QTextTableFormat;

enum class TBorderLineStyle { None, Single, Double, Thick, Dotted, Dashed };

// One side's line. Width is one stroke's width in pixels (a double line has two strokes with
// a gap of the same width between them; a thick line is drawn twice as wide); Spacing is the
// distance from the text in pixels; an invalid Color is the automatic one (black).
struct TBorderLine {
  TBorderLineStyle Style = TBorderLineStyle::None;
  double Width = 1;
  QColor Color;
  double Spacing = 0;

  bool Shown() const { return Style != TBorderLineStyle::None && Width > 0; }
  // The width the line takes on the page.
  double Extent() const;
  bool operator==(const TBorderLine& other) const;
};

enum TBorderSide { bsTop, bsBottom, bsLeft, bsRight };

// The four sides, indexed by TBorderSide.
using TBorderLines = std::array<TBorderLine, 4>;

// Whether a line shows on any of the sides.
bool AnyLineShown(const TBorderLines& lines);

// The paragraph's borders; every side None when it has none.
TBorderLines ParagraphBorders(const QTextBlockFormat& format);
// Gives format the borders and the room they take beside its own margins.
void SetParagraphBorders(QTextBlockFormat& format, const TBorderLines& borders);
bool HasParagraphBorders(const QTextBlockFormat& format);
// format with its own margins, without the borders' room: as the user set them and as files
// keep them.
QTextBlockFormat OwnMargins(QTextBlockFormat format);
// Adds the borders' room to margins that are the paragraph's own.
void AddBorderRoom(QTextBlockFormat& format);
// The room the paragraph's line on side takes beside its text; 0 without one.
double BorderRoom(const QTextBlockFormat& format, TBorderSide side);

// The line a table cell draws on side: its own, or the table's border.
TBorderLine CellBorder(const QTextCharFormat& cell, TBorderSide side, const QTextTableFormat& table);
// Whether the cell sets side itself.
bool HasOwnCellBorder(const QTextCharFormat& cell, TBorderSide side);
// Makes line the cell's own on side.
void SetCellBorder(QTextCharFormat& cell, TBorderSide side, const TBorderLine& line);
// The line of the table's border, which cells draw on the sides they do not set.
TBorderLine TableBorder(const QTextTableFormat& table);
void SetTableBorder(QTextTableFormat& table, const TBorderLine& line);

// Draws the borders of the document's paragraphs that are laid out within clip (document
// coordinates), shifted by offset. Neighbouring paragraphs with the same borders and indents
// share one box, as in word processors. scale is the device's dots per screen pixel, for a
// document laid out for a printer.
void DrawParagraphBorders(QPainter& painter, QTextDocument& document, const QPointF& offset,
                          const QRectF& clip, double scale = 1);
