// Paragraph and cell borders: the formats' properties and the paragraphs' drawing.
#include "platform/gui/text_borders.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace {

// A paragraph side's properties: style, width, colour, spacing, four per side from here.
constexpr int kParagraphBorder = QTextFormat::UserProperty + 0x100;

// Sides fill offsets 0 to 15, so the room properties can start at 16. The left side's spacing, for
// instance, is side 2 and what 3, at offset 2 * 4 + 3 = 11.
int ParagraphProperty(int side, int what) { return kParagraphBorder + side * 4 + what; }

// The room a side's line takes in the paragraph's margin on that side.
int RoomProperty(int side) { return kParagraphBorder + 16 + side; }

double Margin(const QTextBlockFormat& format, int side) {
  switch (side) {
    case bsTop: return format.topMargin();
    case bsBottom: return format.bottomMargin();
    case bsLeft: return format.leftMargin();
    default: return format.rightMargin();
  }
}

void SetMargin(QTextBlockFormat& format, int side, double margin) {
  switch (side) {
    case bsTop: format.setTopMargin(margin); break;
    case bsBottom: format.setBottomMargin(margin); break;
    case bsLeft: format.setLeftMargin(margin); break;
    default: format.setRightMargin(margin); break;
  }
}

// These three tables are indexed by TBorderSide, so their order has to stay top, bottom, left,
// right like the enum's.
constexpr int kCellWidth[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellBottomBorder,
                               QTextFormat::TableCellLeftBorder, QTextFormat::TableCellRightBorder};
constexpr int kCellStyle[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellBottomBorderStyle,
                               QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellRightBorderStyle};
constexpr int kCellBrush[4] = {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush,
                               QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush};

// Our line as the text layout's border style and width; the layout draws a double line as
// two strokes of a third of the width.
std::pair<QTextFrameFormat::BorderStyle, double> LayoutLine(const TBorderLine& line) {
  // The width handed over is the whole line's, not one stroke's: with Width 2 a double line
  // becomes 6 and a thick one a solid 4, the same figures Extent gives.
  switch (line.Style) {
    case TBorderLineStyle::None: return {QTextFrameFormat::BorderStyle_None, 0};
    case TBorderLineStyle::Double: return {QTextFrameFormat::BorderStyle_Double, line.Width * 3};
    case TBorderLineStyle::Thick: return {QTextFrameFormat::BorderStyle_Solid, line.Width * 2};
    case TBorderLineStyle::Dotted: return {QTextFrameFormat::BorderStyle_Dotted, line.Width};
    case TBorderLineStyle::Dashed: return {QTextFrameFormat::BorderStyle_Dashed, line.Width};
    default: return {QTextFrameFormat::BorderStyle_Solid, line.Width};
  }
}

// Reverses LayoutLine except for Thick, which the layout knows only as a wide solid line: a thick
// line of width 2 is stored as solid 4 and comes back as Single of width 4. Other layout styles
// without a case here also read as Single.
TBorderLine FromLayout(QTextFrameFormat::BorderStyle style, double width, const QBrush& brush) {
  TBorderLine line;
  line.Width = width;
  // Without a brush the colour stays invalid, which means automatic.
  if (brush.style() != Qt::NoBrush) line.Color = brush.color();
  switch (style) {
    case QTextFrameFormat::BorderStyle_None: line.Style = TBorderLineStyle::None; break;
    case QTextFrameFormat::BorderStyle_Double:
      line.Style = TBorderLineStyle::Double;
      line.Width = width / 3;
      break;
    case QTextFrameFormat::BorderStyle_Dotted: line.Style = TBorderLineStyle::Dotted; break;
    case QTextFrameFormat::BorderStyle_Dashed: line.Style = TBorderLineStyle::Dashed; break;
    default: line.Style = TBorderLineStyle::Single; break;
  }
  // Width decides last, whatever the style says; SetTableBorder relies on this, as it stores a
  // hidden border as a solid one of width 0.
  if (width <= 0) line.Style = TBorderLineStyle::None;
  return line;
}

// Draws line from a to b (a horizontal or vertical segment on the line's middle).
void DrawLine(QPainter& painter, const TBorderLine& line, const QPointF& a, const QPointF& b) {
  QPen pen(line.Color.isValid() ? line.Color : QColor(Qt::black));
  // Flat caps end a stroke exactly at a and b, so the caller has to lengthen lines that should
  // fill the box's corners.
  pen.setCapStyle(Qt::FlatCap);
  const bool horizontal = a.y() == b.y();
  // The pen is captured by reference, so a dot or dash style set in the switch below still reaches
  // the stroke.
  const auto stroke = [&](double width, double shift) {
    pen.setWidthF(width);
    painter.setPen(pen);
    const QPointF d = horizontal ? QPointF(0, shift) : QPointF(shift, 0);
    painter.drawLine(a + d, b + d);
  };
  switch (line.Style) {
    case TBorderLineStyle::Double:
      // With Width 2 the strokes are centred at -2 and +2 and cover -3 to -1 and 1 to 3, leaving a
      // gap of 2 and taking 6 in all.
      stroke(line.Width, -line.Width);
      stroke(line.Width, line.Width);
      return;
    case TBorderLineStyle::Thick: stroke(line.Width * 2, 0); return;
    case TBorderLineStyle::Dotted: pen.setStyle(Qt::DotLine); break;
    case TBorderLineStyle::Dashed: pen.setStyle(Qt::DashLine); break;
    default: break;
  }
  stroke(line.Width, 0);
}

// Where a paragraph's text lies in the document: from its left indent (or the first line's,
// when it hangs out) to its right one, from its first line's top to its last line's bottom.
QRectF TextArea(const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  // A block without laid-out lines yields a null rectangle, which DrawParagraphBorders takes as
  // nothing to frame.
  if (layout == nullptr || layout->lineCount() == 0) return QRectF();
  const QPointF at = layout->position();
  const double indent = block.blockFormat().textIndent();
  // Taking the indent off the first line's x gives the other lines' left edge; only a negative
  // indent is then put back. A first line at 30 with indent 20 gives 10, and one at 10 with indent
  // -20 gives 30 - 20 = 10.
  const double left = layout->lineAt(0).x() - indent + std::min(0.0, indent);
  double right = 0;
  for (int i = 0; i < layout->lineCount(); ++i)
    right = std::max(right, layout->lineAt(i).rect().right());
  return QRectF(at.x() + left, at.y(), right - left, layout->boundingRect().height());
}

}  // namespace

double TBorderLine::Extent() const {
  if (!Shown()) return 0;
  if (Style == TBorderLineStyle::Double) return Width * 3;
  if (Style == TBorderLineStyle::Thick) return Width * 2;
  return Width;
}

bool TBorderLine::operator==(const TBorderLine& other) const {
  // Hidden lines are equal whatever width, colour or spacing they carry, so leftovers on an unused
  // side do not split a shared box. For shown lines, automatic colour differs from explicit black.
  if (!Shown() && !other.Shown()) return true;
  return Style == other.Style && Width == other.Width && Spacing == other.Spacing &&
         Color.isValid() == other.Color.isValid() && (!Color.isValid() || Color.rgb() == other.Color.rgb());
}

TBorderLines ParagraphBorders(const QTextBlockFormat& format) {
  TBorderLines lines;
  for (int side = 0; side < 4; ++side) {
    TBorderLine& line = lines[side];
    const int style = format.intProperty(ParagraphProperty(side, 0));
    // A missing property reads as 0 and leaves the side at its default, None; the upper bound
    // keeps the cast within the enum.
    if (style <= 0 || style > static_cast<int>(TBorderLineStyle::Dashed)) continue;
    line.Style = static_cast<TBorderLineStyle>(style);
    line.Width = format.doubleProperty(ParagraphProperty(side, 1));
    if (format.hasProperty(ParagraphProperty(side, 2))) line.Color = format.colorProperty(ParagraphProperty(side, 2));
    line.Spacing = format.doubleProperty(ParagraphProperty(side, 3));
  }
  return lines;
}

void SetParagraphBorders(QTextBlockFormat& format, const TBorderLines& borders) {
  // The old room has to come off while its properties still hold the old values, or each call
  // would widen the margins further. A margin of 13 with room 3 goes back to 10, and a new room of
  // 5 makes it 15.
  format = OwnMargins(format);
  for (int side = 0; side < 4; ++side) {
    const TBorderLine& line = borders[side];
    // A double line of Width 1 with Spacing 4 needs 4 + 3 = 7. A hidden side has its room property
    // removed, so the margin functions pass over it.
    if (line.Shown()) format.setProperty(RoomProperty(side), line.Spacing + line.Extent());
    else format.clearProperty(RoomProperty(side));
    format.setProperty(ParagraphProperty(side, 0), static_cast<int>(line.Shown() ? line.Style : TBorderLineStyle::None));
    format.setProperty(ParagraphProperty(side, 1), line.Width);
    if (line.Color.isValid()) format.setProperty(ParagraphProperty(side, 2), line.Color);
    else format.clearProperty(ParagraphProperty(side, 2));
    format.setProperty(ParagraphProperty(side, 3), line.Spacing);
  }
  // Comes after the loop because it reads the room properties written there.
  AddBorderRoom(format);
}

// Works on a copy and leaves the room properties in it, so AddBorderRoom can restore the full
// margins later. Applying it to its own result would subtract the room twice.
QTextBlockFormat OwnMargins(QTextBlockFormat format) {
  for (int side = 0; side < 4; ++side) {
    if (!format.hasProperty(RoomProperty(side))) continue;
    SetMargin(format, side, Margin(format, side) - format.doubleProperty(RoomProperty(side)));
  }
  return format;
}

double BorderRoom(const QTextBlockFormat& format, TBorderSide side) {
  return format.doubleProperty(RoomProperty(side));
}

// Keeps no mark that the room has been added: a second call on the same format adds it again.
void AddBorderRoom(QTextBlockFormat& format) {
  for (int side = 0; side < 4; ++side) {
    if (!format.hasProperty(RoomProperty(side))) continue;
    SetMargin(format, side, Margin(format, side) + format.doubleProperty(RoomProperty(side)));
  }
}

bool AnyLineShown(const TBorderLines& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const TBorderLine& line) { return line.Shown(); });
}

bool HasParagraphBorders(const QTextBlockFormat& format) { return AnyLineShown(ParagraphBorders(format)); }

TBorderLine TableBorder(const QTextTableFormat& table) {
  return FromLayout(table.borderStyle(), table.border(), table.borderBrush());
}

void SetTableBorder(QTextTableFormat& table, const TBorderLine& line) {
  const auto [style, width] = LayoutLine(line);
  table.setBorder(width);
  // A hidden border keeps the solid style because CellBorder lends the table's style to a cell
  // that sets only a width; with None that cell's line would vanish.
  table.setBorderStyle(line.Shown() ? style : QTextFrameFormat::BorderStyle_Solid);
  // Clearing the brush lets TableBorder read the colour back as automatic.
  if (line.Color.isValid()) table.setBorderBrush(line.Color); else table.clearProperty(QTextFormat::FrameBorderBrush);
}

bool HasOwnCellBorder(const QTextCharFormat& cell, TBorderSide side) {
  // A brush alone does not count: a cell with only a border colour still draws the table's border.
  return cell.hasProperty(kCellWidth[side]) || cell.hasProperty(kCellStyle[side]);
}

TBorderLine CellBorder(const QTextCharFormat& cell, TBorderSide side, const QTextTableFormat& table) {
  if (!HasOwnCellBorder(cell, side)) return TableBorder(table);
  // Style, width and brush each fall back to the table separately: a cell that sets only a dashed
  // style in a table with border 2 gets a dashed line of width 2.
  const auto style = cell.hasProperty(kCellStyle[side])
                         ? static_cast<QTextFrameFormat::BorderStyle>(cell.intProperty(kCellStyle[side]))
                         : table.borderStyle();
  const double width = cell.hasProperty(kCellWidth[side]) ? cell.doubleProperty(kCellWidth[side]) : table.border();
  const QBrush brush = cell.hasProperty(kCellBrush[side]) ? cell.brushProperty(kCellBrush[side]) : table.borderBrush();
  return FromLayout(style, width, brush);
}

void SetCellBorder(QTextCharFormat& cell, TBorderSide side, const TBorderLine& line) {
  const auto [style, width] = LayoutLine(line);
  // All three properties are written, so nothing falls back to the table. A line of style None is
  // stored too, as the cell's own line of width 0, and so hides the table's border on that side.
  cell.setProperty(kCellStyle[side], static_cast<int>(style));
  cell.setProperty(kCellWidth[side], width);
  // Automatic colour is stored as plain black, since a missing brush would take the table's
  // colour.
  cell.setProperty(kCellBrush[side], QBrush(line.Color.isValid() ? line.Color : QColor(Qt::black)));
}

void DrawParagraphBorders(QPainter& painter, QTextDocument& document, const QPointF& offset,
                          const QRectF& clip, double scale) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A box around each run of neighbouring paragraphs with the same borders and indents.
  struct Box {
    TBorderLines lines;
    QRectF area;
    double left_margin, right_margin;
  };
  const auto draw = [&](const Box& box) {
    // Scales a copy; Extent follows from the scaled width, while the area is already in the
    // document's laid-out units.
    TBorderLines l = box.lines;
    for (TBorderLine& line : l) {
      line.Width *= scale;
      line.Spacing *= scale;
    }
    // The rectangle runs along the middle of the lines: with Spacing 4 and a single line of width
    // 2 an edge lies 5 from the text, which leaves the full 4 clear.
    const QRectF r = box.area.adjusted(-l[bsLeft].Spacing - l[bsLeft].Extent() / 2,
                                       -l[bsTop].Spacing - l[bsTop].Extent() / 2,
                                       l[bsRight].Spacing + l[bsRight].Extent() / 2,
                                       l[bsBottom].Spacing + l[bsBottom].Extent() / 2)
                         .translated(offset);
    if (!r.intersects(clip.translated(offset))) return;
    // Top and bottom lines reach half a side line further at each end, closing the corners that
    // flat caps would leave notched.
    const double grow_l = l[bsLeft].Extent() / 2, grow_r = l[bsRight].Extent() / 2;
    if (l[bsTop].Shown()) DrawLine(painter, l[bsTop], QPointF(r.left() - grow_l, r.top()), QPointF(r.right() + grow_r, r.top()));
    if (l[bsBottom].Shown())
      DrawLine(painter, l[bsBottom], QPointF(r.left() - grow_l, r.bottom()), QPointF(r.right() + grow_r, r.bottom()));
    if (l[bsLeft].Shown()) DrawLine(painter, l[bsLeft], r.topLeft(), r.bottomLeft());
    if (l[bsRight].Shown()) DrawLine(painter, l[bsRight], r.topRight(), r.bottomRight());
  };
  // The run being collected; it is drawn only once a paragraph fails to join it.
  std::optional<Box> open;
  QTextBlock previous;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    const TBorderLines lines = ParagraphBorders(format);
    const bool shown = AnyLineShown(lines);
    const QRectF area = shown ? TextArea(block) : QRectF();
    // Top and bottom margins are not compared, so paragraphs spaced apart still share a box. The
    // frame test keeps a paragraph inside a table from joining one outside it.
    const bool joins = open && shown && !area.isNull() && open->lines == lines &&
                       open->left_margin == format.leftMargin() && open->right_margin == format.rightMargin() &&
                       previous.isValid() && previous.next() == block &&
                       QTextCursor(previous).currentFrame() == QTextCursor(block).currentFrame();
    if (joins) {
      // The union takes in the gap between paragraphs: areas from 10 to 30 and 40 to 60 become one
      // from 10 to 60.
      open->area |= area;
    } else {
      if (open) draw(*open);
      // Without this, a run ended by a paragraph without borders would stay open and be drawn
      // again.
      open.reset();
      if (shown && !area.isNull()) open = Box{lines, area, format.leftMargin(), format.rightMargin()};
    }
    previous = block;
  }
  // The last run has no following paragraph to close it.
  if (open) draw(*open);
  painter.restore();
}
