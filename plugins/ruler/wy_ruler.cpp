// The ruler controls' properties and drawing.
#include "plugins/ruler/wy_ruler.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/gui/colors.h"

namespace {

// A rectangle given, as the windowing system fills it, by its top left corner and the corner
// just outside it at the bottom right.
QRect Span(int left, int top, int right, int bottom) {
  // QRect's two-point constructor takes both corners as inside the rectangle, hence the
  // subtractions: Span(2, 8, 198, 20) covers columns 2 to 197 and rows 8 to 19. Equal left and
  // right values give an empty rectangle.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

// ---- TWyBaseRuler

TWyBaseRuler::TWyBaseRuler(QWidget* parent)
    : QWidget(parent),
      color_(clBtnFace()),
      scale_color_(clWhite()),
      tick_color_(clBlack()),
      pixels_per_inch_(logicalDpiX()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TWyBaseRuler::SetUnits(TRulerUnit units) {
  if (units == units_) return;
  units_ = units;
  update();
}

void TWyBaseRuler::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  update();
}

void TWyBaseRuler::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void TWyBaseRuler::SetScaleColor(const QColor& color) {
  if (color == scale_color_) return;
  scale_color_ = color;
  update();
}

void TWyBaseRuler::SetTickColor(const QColor& color) {
  if (color == tick_color_) return;
  tick_color_ = color;
  update();
}

void TWyBaseRuler::SetPixelsPerInch(double pixels_per_inch) {
  // A density of zero or less is dropped without an error and the former one stays in use.
  if (pixels_per_inch <= 0 || pixels_per_inch == pixels_per_inch_) return;
  pixels_per_inch_ = pixels_per_inch;
  update();
}

// This is the font's line height, ascent plus descent. The number bands, the texts and the corner
// pieces are all placed from it, so a larger font makes the bands thicker, growing away from the
// tick edge.
int TWyBaseRuler::DigitHeight() const { return QFontMetrics(font()).height(); }

void TWyBaseRuler::PaintBase(QPainter& p) {
  p.fillRect(rect(), color_);
  if (flat_) return;
  const int r = width() - 1, b = height() - 1;
  p.setPen(clBtnHighlight());
  p.drawLine(0, 0, r, 0);
  p.drawLine(0, 0, 0, b);
  // The shadow lines come after the highlight ones and so own the two shared corners, top right
  // and bottom left.
  p.setPen(clBtnShadow());
  p.drawLine(0, b, r, b);
  p.drawLine(r, 0, r, b);
}

// ---- TWyRuler

TWyRuler::TWyRuler(QWidget* parent) : TWyBaseRuler(parent) {
  resize(200, 33);
  // The current multiplier is passed along as the value to keep when the scale lies beyond the
  // table.
  unit_multiplier_ = UnitMultiplierFor(scale_, unit_multiplier_);
}

void TWyRuler::SetDirection(TRulerDir direction) {
  if (direction == direction_) return;
  // This must run while direction_ still holds the old side. Turning from rdTop to rdLeft makes
  // 200 x 33 into 33 x 200; from rdTop to rdBottom the size stays.
  if (IsHorizontal(direction) != IsHorizontal(direction_)) resize(height(), width());
  direction_ = direction;
  update();
}

void TWyRuler::SetUnits(TRulerUnit units) {
  if (units == units_) return;
  // ConvertOffset reads units_ as the old unit, so it has to run before the base setter replaces
  // it. An offset of 2 in centimetres becomes 20 in millimetres.
  offset_ = ConvertOffset(units);
  TWyBaseRuler::SetUnits(units);
}

void TWyRuler::SetScale(int scale) {
  if (scale <= 0 || scale == scale_) return;
  scale_ = scale;
  // A scale of 300 gives a multiplier of 0.5, while 2000 is beyond the table and leaves the
  // multiplier as it was, so the result can depend on the scale set before.
  unit_multiplier_ = UnitMultiplierFor(scale_, unit_multiplier_);
  update();
}

void TWyRuler::SetHairLine(bool on) {
  if (on == hair_line_) return;
  hair_line_ = on;
  update();
}

void TWyRuler::SetHairLinePos(int pos) {
  if (pos == hair_line_pos_) return;
  hair_line_pos_ = pos;
  update();
}

void TWyRuler::SetHairLineStyle(THairLineStyle style) {
  if (style == hair_line_style_) return;
  hair_line_style_ = style;
  update();
}

void TWyRuler::SetOffset(double offset) {
  if (offset == offset_) return;
  offset_ = offset;
  update();
}

void TWyRuler::SetShowMinus(bool show) {
  if (show == show_minus_) return;
  show_minus_ = show;
  update();
}

double TWyRuler::StepPixels() const {
  return StepPixelsFor(units_, scale_, unit_multiplier_, PixelsPerInch());
}

double TWyRuler::PixelToUnit(double pixels) const {
  // The leading colons pick the free function of the same name, which the member would otherwise
  // hide. At 100 percent, offset 0 and 96 pixels per inch, 96 pixels give 2.54 in centimetres.
  return ::PixelToUnit(pixels, units_, scale_, offset_, PixelsPerInch());
}

double TWyRuler::ConvertOffset(TRulerUnit new_unit) const {
  return ::ConvertOffset(offset_, units_, new_unit, PixelsPerInch());
}

QRect TWyRuler::NumberBand() const {
  const int h = DigitHeight(), e = EdgeWidth(), w = width(), H = height();
  // The band keeps clear of the ticks, which reach 7 pixels in from the edge. For rdTop at height
  // 40 the ticks end at row 33, row 32 stays free and the band's last row is 31.
  switch (direction_) {
    case TRulerDir::rdTop: return Span(e, H - h - 7, w - e, H - 8);
    case TRulerDir::rdBottom: return Span(e, 8, w - e, h + 7);
    case TRulerDir::rdLeft: return Span(w - h - 6, e, w - 8, H - e);
    case TRulerDir::rdRight: return Span(8, e, h + 6, H - e);
  }
  return {};
}

QRect TWyRuler::HairLineRect() const {
  if (!hair_line_ || hair_line_pos_ == -1) return {};
  const int h = DigitHeight(), w = width(), H = height(), pos = hair_line_pos_;
  // The rectangle style runs from pixel 1 up to the position, the line style is the single pixel
  // before it: position 100 gives 1 to 99 or just 99.
  const int from = hair_line_style_ == THairLineStyle::hlsRect ? 1 : pos - 1;
  switch (direction_) {
    case TRulerDir::rdTop: return Span(from, H - h - 7, pos, H - 8);
    case TRulerDir::rdBottom:
      return Span(from, 8, pos, hair_line_style_ == THairLineStyle::hlsRect ? h + 7 : h + 6);
    case TRulerDir::rdLeft: return Span(w - h - 6, from, w - 8, pos);
    case TRulerDir::rdRight: return Span(8, from, h + 6, pos);
  }
  return {};
}

void TWyRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBase(p);
  const int h = DigitHeight(), w = width(), H = height();
  p.fillRect(NumberBand(), ScaleColor());

  const double step = StepPixels();
  p.setPen(TickColor());
  for (const TScaleMark& tick : ScaleTicks(step, Length())) {
    const int at = tick.Position;
    // drawLine includes both end points, so a long tick from H - 1 to H - 7 is seven pixels, rows
    // 39 to 33 at height 40.
    const int reach = tick.Long ? 7 : 5;  // pixels, from the edge inwards
    switch (direction_) {
      case TRulerDir::rdTop: p.drawLine(at, H - 1, at, H - reach); break;
      case TRulerDir::rdBottom: p.drawLine(at, 0, at, reach - 1); break;
      case TRulerDir::rdLeft: p.drawLine(w - 1, at, w - reach, at); break;
      case TRulerDir::rdRight: p.drawLine(0, at, reach - 1, at); break;
    }
  }

  const QFontMetrics metrics(font());
  // Distance from the tick edge to the middle of the number band. With h = 13 it is 13, the centre
  // of rows 8 to 18 in an rdBottom ruler. Marks without a number become a three-pixel dash there.
  const int middle = (h + 14) / 2;
  for (const TScaleMark& mark : ScaleNumbers(units_, step, unit_multiplier_, offset_,
                                             show_minus_, Length())) {
    const int at = mark.Position;
    if (!mark.Number) {
      p.setPen(TickColor());
      switch (direction_) {
        case TRulerDir::rdTop: p.drawLine(at, H - middle - 1, at, H - middle + 1); break;
        case TRulerDir::rdBottom: p.drawLine(at, middle - 1, at, middle + 1); break;
        case TRulerDir::rdLeft: p.drawLine(w - middle - 1, at, w - middle + 1, at); break;
        case TRulerDir::rdRight: p.drawLine(middle - 1, at, middle + 1, at); break;
      }
      continue;
    }
    const QString text = QString::fromStdString(mark.Text);
    const int tw = metrics.horizontalAdvance(text);
    p.setPen(clBlack());
    // Each number moves and turns the painter for itself; without the save and restore the shifts
    // would add up from mark to mark.
    p.save();
    // The origin goes to the mark, on the side that becomes the top of the text. After the turn by
    // -90 degrees the text's downward direction points right on the screen, after 90 degrees it
    // points left, so the left ruler starts at w - h - 7 and the right one at h + 7.
    switch (direction_) {
      case TRulerDir::rdTop: p.translate(at, H - h - 8); break;
      case TRulerDir::rdBottom: p.translate(at, 8); break;
      case TRulerDir::rdLeft:  // read from bottom to top
        p.translate(w - h - 7, at);
        p.rotate(-90);
        break;
      case TRulerDir::rdRight:  // read from top to bottom
        p.translate(h + 7, at);
        p.rotate(90);
        break;
    }
    // The rectangle is centred on the mark and leaves a pixel spare at either end: a text 14 wide
    // gets -8 to 7.
    p.drawText(QRect(-tw / 2 - 1, 0, tw + 2, h), Qt::AlignCenter, text);
    p.restore();
  }

  const QRect hair = HairLineRect();
  if (!hair.isEmpty()) {
    // Exclusive-or with white turns each channel c into 255 - c, so a band of 194, 171, 128 shows
    // as 61, 84, 127. It comes last so that the numbers under the hair line are inverted too and
    // stay readable.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(hair, Qt::white);
  }
}

// ---- TWyRulerCorner

TWyRulerCorner::TWyRulerCorner(QWidget* parent) : TWyBaseRuler(parent) {
  resize(24, 24);
  // The constructor does not go through SetUnits, so this hint has to agree with the initial unit
  // and unit text set in the header.
  setToolTip("centimeter");
}

void TWyRulerCorner::SetPosition(TCornerPos position) {
  if (position == position_) return;
  position_ = position;
  update();
}

void TWyRulerCorner::SetUnits(TRulerUnit units) {
  struct TName {
    TRulerUnit Unit;
    const char* Text;
    const char* Hint;
  };
  static constexpr TName kNames[] = {{TRulerUnit::ruCenti, "cm", "centimeter"},
                                     {TRulerUnit::ruMilli, "mm", "millimeter"},
                                     {TRulerUnit::ruInch, "in", "inch"},
                                     {TRulerUnit::ruPixel, "px", "pixel"},
                                     {TRulerUnit::ruNone, "", ""}};
  for (const TName& name : kNames)
    if (name.Unit == units) {
      unit_text_ = name.Text;
      setToolTip(name.Hint);
    }
  TWyBaseRuler::SetUnits(units);
  // The base setter returns early for an unchanged unit, so the repaint is requested here as well;
  // Qt merges repeated requests into one paint event.
  update();
}

void TWyRulerCorner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBase(p);
  const QFontMetrics metrics(font());
  const QString text = QString::fromStdString(unit_text_);
  const int h = DigitHeight(), w = metrics.horizontalAdvance(text), e = EdgeWidth();
  // Two overlapping rectangles continue the bands of the neighbouring rulers: first has the rows
  // of the horizontal ruler's band, second the columns of the vertical one's, each running on to
  // the edge where that ruler joins. This lines up while the fonts agree, since b comes from the
  // digit height.
  const int b = h + 6, W = width(), H = height();
  QRect first, second;
  QPoint at;
  switch (position_) {
    case TCornerPos::cpLeftTop:
      first = Span(W - b, H - b - 1, W - e, H - 8);
      second = Span(W - b, H - b, W - 8, H - e);
      // Half the text width is taken off the start, so "cm" and "in" stay centred on the same
      // point, give or take a rounding pixel.
      at = QPoint(W + (h - w + 4) / 2 - b + 1, H - b - 1);
      break;
    case TCornerPos::cpRightTop:
      first = Span(e, H - b - 1, b, H - 8);
      second = Span(8, H - b, b, H - e);
      at = QPoint((b - w) / 2 + 2, H - b);
      break;
    case TCornerPos::cpLeftBottom:
      first = Span(W - b, 8, W - e, h + 7);
      second = Span(W - b, e, W - 8, b);
      at = QPoint(W + (h - w + 4) / 2 - b + 1, 8);
      break;
    case TCornerPos::cpRightBottom:
      first = Span(e, 8, b, h + 7);
      second = Span(8, e, b, b);
      at = QPoint((b - w) / 2 + 2, 8);
      break;
  }
  p.fillRect(first, ScaleColor());
  p.fillRect(second, ScaleColor());
  p.setPen(clBlack());
  p.drawText(QRect(at, QSize(w + 2, h)), Qt::AlignLeft | Qt::AlignTop, text);
}
