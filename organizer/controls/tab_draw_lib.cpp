// Pixel-level drawing of the tab controls. Every routine works on a device image held by the
// caller (an off-screen picture of a control) and clips each access to it, so no setting can
// make it read or write outside. Shading reads a pixel, shifts its channels and writes it
// back; work pictures for tabs and bars are made per call and dropped on return. Used by the
// notebook renderer, the letter index strip and the side tab strip.
#include "organizer/controls/tab_draw_lib.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

#include "platform/core/exception.h"

namespace {

// Largest work picture a routine makes; beyond it a size counts as degenerate.
constexpr int kMaxWorkSize = 16384;

// PixelAt treats a scan line as an array of QRgb, which holds only for formats with four bytes to
// the pixel.
bool Is32Bit(const QImage& Image) {
  switch (Image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return true;
    default:
      return false;
  }
}

// A null image passes, because the drawing routines return without touching it; a picture with
// another pixel layout does not.
void RequireDevice(const QImage& DC) {
  Assert(DC.isNull() || Is32Bit(DC), "Tab drawing needs a 32-bit device image", "tab_draw_lib");
}

// Address of pixel (x, y), nullptr when outside the image.
QRgb* PixelAt(QImage& Image, int64_t x, int64_t y) {
  // The bounds are checked in 64 bits before y is narrowed, so a coordinate far outside cannot
  // wrap round to a valid pixel. scanLine() on a non-const image detaches shared data, so a write
  // does not show up in other copies of the picture.
  if (x < 0 || y < 0 || x >= Image.width() || y >= Image.height()) return nullptr;
  return reinterpret_cast<QRgb*>(Image.scanLine(static_cast<int>(y))) + x;
}

// The const form goes through constScanLine(), which does not copy shared pixel data just for a
// read.
const QRgb* PixelAt(const QImage& Image, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= Image.width() || y >= Image.height()) return nullptr;
  return reinterpret_cast<const QRgb*>(Image.constScanLine(static_cast<int>(y))) + x;
}

// Channels span 0 to 255, so 1024 either way already saturates them, and the sum in ShadeColor
// stays well within int.
int ClampDelta(int64_t Delta) { return static_cast<int>(std::clamp<int64_t>(Delta, -1024, 1024)); }

// Shades device pixel (x, y) by Delta under Mode.
void ShadePixel(QImage& DC, int64_t x, int64_t y, int Delta, TPixelMode Mode) {
  // The checker pattern depends on the lowest bit of each coordinate, and the mask keeps that bit,
  // also for negative values. Device coordinates are used, so bands shaded side by side continue
  // one pattern.
  if (!PixelTouched(static_cast<int>(x & 0xffff), static_cast<int>(y & 0xffff), Mode)) return;
  if (QRgb* p = PixelAt(DC, x, y)) *p = ShadeColor(*p, Delta);
}

// Writes Color at device pixel (x, y) when inside.
void PutPixel(QImage& DC, int64_t x, int64_t y, QRgb Color) {
  if (QRgb* p = PixelAt(DC, x, y)) *p = Color;
}

// ShadeBand on 64-bit coordinates, so sums of user settings cannot overflow.
void ShadeBand64(QImage& DC, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int64_t DeltaStart,
                 int64_t DeltaStep, int64_t InsetStep, uint8_t Direction, TPixelMode Mode) {
  // Both ends are inclusive, so X1 == X2 still shades one column, while a reversed range shades
  // nothing.
  if (DC.isNull() || X2 < X1 || Y2 < Y1 || Mode > 1) return;
  const bool rows = Direction == 1;
  const int64_t lineFrom = rows ? Y1 : X1, lineTo = rows ? Y2 : X2;
  const int64_t spanFrom = rows ? X1 : Y1, spanTo = rows ? X2 : Y2;
  const int64_t lineLimit = rows ? DC.height() : DC.width();
  const int64_t spanLimit = rows ? DC.width() : DC.height();
  // With InsetStep -1 the first line gets the largest inset and the last one none: three lines
  // take 2, 1, 0. With +1 they take 0, 1, 2.
  const int64_t g0 = InsetStep == -1 ? lineTo - lineFrom : 0;
  // A positive DeltaStep strengthens the shade whichever sign it starts with. The first line
  // already carries one step: start 30 with step -5 gives 25, 20, 15, and start -30 gives -25,
  // -20, -15.
  const int64_t step = DeltaStart > 0 ? DeltaStep : -DeltaStep;
  // Only the lines inside the image are walked; delta and inset follow from the line number.
  const int64_t first = std::max<int64_t>(lineFrom, 0);
  const int64_t last = std::min<int64_t>(lineTo, lineLimit - 1);
  for (int64_t line = first; line <= last; ++line) {
    // Counted from the band's own start, not from the clipped one: a band beginning at -3 enters
    // the picture at n = 3, with the delta and inset that belong to that line.
    const int64_t n = line - lineFrom;  // lines before this one
    const int delta = ClampDelta(DeltaStart + std::clamp<int64_t>((n + 1) * step, -4096, 4096));
    const int64_t g = g0 + n * InsetStep;
    const int64_t a = spanFrom + g;
    // Once the insets from both sides cross, the line shrinks to the single pixel at a: span 0 to
    // 4 with inset 3 gives a = 3 and b = 3 instead of 1.
    const int64_t b = std::max(a, spanTo - g);
    const int64_t from = std::max<int64_t>(a, 0), to = std::min<int64_t>(b, spanLimit - 1);
    for (int64_t s = from; s <= to; ++s) {
      if (rows) ShadePixel(DC, s, line, delta, Mode);
      else ShadePixel(DC, line, s, delta, Mode);
    }
  }
}

// A filled-area test for a shape rasterised into its own picture; points outside the picture
// are outside the shape.
class TRegionMask {
 public:
  // QPainter cannot draw on a null image, so each side is at least one pixel.
  TRegionMask(int W, int H) : mask_(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32) {
    mask_.fill(Qt::transparent);
  }

  void FillShape(const TTabShape& Shape) {
    QPainter p(&mask_);
    // Without antialiasing a pixel is either filled or clear, and without a pen no outline widens
    // the shape. Parts beyond the mask are clipped, which TabShape relies on for its oversized
    // boxes.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    switch (Shape.Kind) {
      case TTabShape::TKind::Rect: p.drawRect(Shape.Box); break;
      case TTabShape::TKind::RoundRect: p.drawRoundedRect(Shape.Box, 7.5, 7.5); break;
      case TTabShape::TKind::Polygon: p.drawPolygon(Shape.Points, Qt::WindingFill); break;
    }
  }

  void FillRoundRect(const QRect& Box, double Radius) {
    QPainter p(&mask_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(Box, Radius, Radius);
  }

  bool Contains(int64_t x, int64_t y) const {
    const QRgb* p = PixelAt(mask_, x, y);
    return p != nullptr && qAlpha(*p) != 0;
  }

 private:
  QImage mask_;  // opaque where the shape is
};

// A work picture W x H in Color, tiled with Bitmap when UseBitmap (over TileW x TileH).
QImage WorkImage(int W, int H, const QColor& Color, const QImage& Bitmap, bool UseBitmap,
                 int TileW, int TileH) {
  QImage work(W, H, QImage::Format_RGB32);
  // The colour goes down first, so it shows wherever the tiles do not reach and when Bitmap is
  // null.
  work.fill(Color.rgb());
  if (UseBitmap) TileBitmap(work, 0, 0, TileW, TileH, Bitmap);
  return work;
}

bool Degenerate(int64_t W, int64_t H) { return W <= 0 || H <= 0 || W > kMaxWorkSize || H > kMaxWorkSize; }

// Copies work pixel (x, y) to device (X + x, Y + y).
void CopyWorkPixel(QImage& DC, const QImage& Work, int64_t X, int64_t Y, int64_t x, int64_t y) {
  if (const QRgb* w = PixelAt(Work, x, y)) PutPixel(DC, X + x, Y + y, *w);
}

// Draws Text centred along the writing direction, its top edge through (RefX, RefY), turned by
// Angle degrees (clockwise on screen).
void DrawCentredText(QImage& DC, const QString& Text, const QFont& Font, const QColor& Color,
                     int RefX, int RefY, int Angle, int TextHeight) {
  QPainter p(&DC);
  p.setFont(Font);
  p.setPen(Color);
  // Translating before rotating makes the turn pivot on (RefX, RefY). The text rectangle runs from
  // -reach to reach, so horizontal centring puts the middle of the text on that point at each
  // angle.
  p.translate(RefX, RefY);
  p.rotate(Angle);
  const int reach = 4 * kMaxWorkSize;
  p.drawText(QRect(-reach, 0, 2 * reach, std::max(TextHeight, 1) + 4),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, Text);
}

// Measures text in a Qt font.
class TFontMeasure : public TTextMeasure {
 public:
  explicit TFontMeasure(const QFont& Font) : metrics_(Font) {}
  int TextWidth(const std::string& Text) const override {
    return metrics_.horizontalAdvance(QString::fromStdString(Text));
  }
  int TextHeight(const std::string& /*Text*/) const override { return metrics_.height(); }

 private:
  QFontMetrics metrics_;
};

// Removes the last UTF-8 character of Text.
void DropLastCharacter(std::string& Text) {
  if (Text.empty()) return;
  // UTF-8 continuation bytes have the form 10xxxxxx. Stepping back over them finds the lead byte,
  // so a two-byte letter goes as a whole and no half character is left behind.
  size_t end = Text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) --end;
  Text.erase(end);
}

}  // namespace

// A negative CellHeight is the character size in pixels, a positive one the height of the whole
// line cell, and 0 keeps the font's default size.
QFont TabFont(const std::string& FontName, int CellHeight) {
  QFont font(QString::fromStdString(FontName));
  if (CellHeight == 0) return font;
  const int height = std::clamp(std::abs(CellHeight), 1, 1000);
  font.setPixelSize(height);
  if (CellHeight < 0) return font;
  // The characters are smaller than the cell by the face's ascent and descent beyond its em.
  const QFontMetricsF metrics(font);
  const double cell = metrics.ascent() + metrics.descent();
  // Scales the size down in proportion: a wanted height of 20 against a measured cell of 24 gives
  // 400 / 24 = 16.
  int size = cell > height ? std::max(1, static_cast<int>(height * height / cell)) : height;
  // Rounding to whole pixels can still leave the line too high, so the loop lowers the size until
  // it fits or reaches 1.
  font.setPixelSize(size);
  while (size > 1 && QFontMetrics(font).height() > height) font.setPixelSize(--size);
  return font;
}

// A channel pushed out of range lands just inside it: 250 + 10 gives 254 and 5 - 10 gives 1, while
// a sum of exactly 255 or 0 is kept. Alpha passes through unchanged.
QRgb ShadeColor(QRgb Color, int Delta) {
  auto shift = [Delta](int channel) {
    const int sum = channel + Delta;
    if (Delta > 0) return sum > 255 ? 254 : sum;
    return sum < 0 ? 1 : sum;
  };
  return qRgba(shift(qRed(Color)), shift(qGreen(Color)), shift(qBlue(Color)), qAlpha(Color));
}

bool PixelTouched(int X, int Y, TPixelMode Mode) {
  if (Mode == 0) return true;
  // A checkerboard: (2, 4) is touched, (2, 5) is not.
  if (Mode == 1) return ((X ^ Y) & 1) == 0;
  return false;
}

void ShadeBand(QImage& DC, int X1, int Y1, int X2, int Y2, int DeltaStart, int DeltaStep,
               int InsetStep, uint8_t Direction, TPixelMode Mode) {
  RequireDevice(DC);
  ShadeBand64(DC, X1, Y1, X2, Y2, DeltaStart, DeltaStep, InsetStep, Direction, Mode);
}

void ShadeFrame(QImage& DC, int X1, int Y1, int X2, int Y2, int Thickness, int DeltaStart,
                int DeltaStep, int InsetStep, TPixelMode Mode) {
  RequireDevice(DC);
  const int64_t t = Thickness;
  // The end line is inclusive, so each band is Thickness + 1 lines deep.
  ShadeBand64(DC, X1, Y1, X2, Y1 + t, DeltaStart, DeltaStep, InsetStep, 1, Mode);
  ShadeBand64(DC, X1, Y1, X1 + t, Y2, DeltaStart, DeltaStep, InsetStep, 0, Mode);
  // Bottom and right take the opposite shade, which gives the raised or sunken look. Their inset
  // is negated too, so they widen outwards and meet the other two in mitred corners. DeltaStep
  // stays as it is, because ShadeBand64 already turns it with the sign of the start.
  ShadeBand64(DC, X1, Y2 - t, X2, Y2, -int64_t{DeltaStart}, DeltaStep, -int64_t{InsetStep}, 1, Mode);
  ShadeBand64(DC, X2 - t, Y1, X2, Y2, -int64_t{DeltaStart}, DeltaStep, -int64_t{InsetStep}, 0, Mode);
}

void DropShadow(QImage& DC, int X1, int Y1, int X2, int Y2, int Width, int Intensity,
                uint8_t Corner, TPixelMode Mode) {
  RequireDevice(DC);
  const int64_t w = Width, d = -int64_t{Intensity};
  if (Corner == 3) {
    // The two strips share no pixel, as an overlap would be darkened twice. For a rectangle 0,0 to
    // 10,10 with Width 3 the right strip takes x 11 to 13 and y 3 to 13, the lower one x 3 to 10
    // and y 11 to 13.
    ShadeBand64(DC, X2 + int64_t{1}, Y1 + w, X2 + w, Y2 + w, d, 0, 0, 0, Mode);
    ShadeBand64(DC, X1 + w, Y2 + int64_t{1}, X2, Y2 + w, d, 0, 0, 1, Mode);
  } else if (Corner == 0) {
    ShadeBand64(DC, X1 - w, Y1 - w, X1 - int64_t{1}, Y2 - w, d, 0, 0, 0, Mode);
    ShadeBand64(DC, X1 + int64_t{1}, Y1 - w, X2 - w, Y1 - int64_t{1}, d, 0, 0, 1, Mode);
  }
}

void ShadeRect(QImage& DC, int X1, int Y1, int X2, int Y2, int Delta, TPixelMode Mode) {
  RequireDevice(DC);
  ShadeBand64(DC, X1, Y1, X2, Y2, Delta, 0, 0, 1, Mode);
}

void TileBitmap(QImage& DC, int X, int Y, int Width, int Height, const QImage& Bitmap) {
  RequireDevice(DC);
  if (DC.isNull() || Width <= 0 || Height <= 0 || Bitmap.isNull()) return;
  const int64_t bw = Bitmap.width(), bh = Bitmap.height();
  if (bw <= 0 || bh <= 0) return;
  // Only the tiles that meet the device image are drawn.
  const QRect area = QRect(X, Y, Width, Height).intersected(DC.rect());
  if (area.isEmpty()) return;
  // The area starts at or after X and Y, so the differences are not negative and the division
  // rounds down to the right tile. With X = -50 and tiles 20 wide, device column 0 falls in tile
  // 2, which starts at -10.
  const int64_t c0 = (area.left() - int64_t{X}) / bw, c1 = (area.right() - int64_t{X}) / bw;
  const int64_t r0 = (area.top() - int64_t{Y}) / bh, r1 = (area.bottom() - int64_t{Y}) / bh;
  QPainter p(&DC);
  p.setClipRect(area);
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c)
      p.drawImage(QPoint(static_cast<int>(X + c * bw), static_cast<int>(Y + r * bh)), Bitmap);
}

void DrawTransparentBitmap(QImage& DC, int X, int Y, const QImage& Bitmap,
                           std::optional<QRgb> TransparentColor, int Delta) {
  RequireDevice(DC);
  if (DC.isNull() || Bitmap.isNull()) return;
  // RGB32 lets PixelAt read the bitmap whatever its own format. The comparison below rebuilds both
  // colours without alpha, so the alpha of TransparentColor plays no part.
  const QImage source = Bitmap.convertToFormat(QImage::Format_RGB32);
  for (int r = 0; r < source.height(); ++r) {
    for (int c = 0; c < source.width(); ++c) {
      const QRgb p = *PixelAt(source, c, r);
      if (TransparentColor && qRgb(qRed(p), qGreen(p), qBlue(p)) ==
                                  qRgb(qRed(*TransparentColor), qGreen(*TransparentColor),
                                       qBlue(*TransparentColor)))
        continue;
      PutPixel(DC, int64_t{X} + c, int64_t{Y} + r, Delta != 0 ? ShadeColor(p, Delta) : p);
    }
  }
}

void DrawLine(QImage& DC, int X1, int Y1, int X2, int Y2, const QColor& Color, int Width) {
  RequireDevice(DC);
  if (DC.isNull()) return;
  if (Width > 1) {
    QPainter p(&DC);
    p.setPen(QPen(Color, Width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(X1, Y1, X2, Y2);
    return;
  }
  // Bresenham, stopping before the end point.
  const QRgb color = Color.rgb();
  int64_t x = X1, y = Y1;
  const int64_t dx = std::abs(int64_t{X2} - X1), dy = -std::abs(int64_t{Y2} - Y1);
  const int sx = X1 < X2 ? 1 : -1, sy = Y1 < Y2 ? 1 : -1;
  int64_t err = dx + dy;
  // From (0, 0) to (3, 1) this paints (0, 0), (1, 0) and (2, 1). A line whose ends coincide paints
  // nothing.
  while (x != X2 || y != Y2) {
    PutPixel(DC, x, y, color);
    const int64_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

void DrawBar(QImage& DC, int X1, int Y1, int X2, int Y2, const QColor& Color,
             const QImage& Bitmap, bool BmpMode, bool SpeedMode) {
  RequireDevice(DC);
  const int64_t spanX = int64_t{X2} - X1, spanY = int64_t{Y2} - Y1;
  // Spans of at least 4 keep the quarters q and q2 from becoming zero; both are divisors below.
  if (DC.isNull() || spanX < 4 || spanY < 4 || Degenerate(spanX + 1, spanY)) return;
  const int w = static_cast<int>(spanX + 1), h = static_cast<int>(spanY);
  const QImage work = WorkImage(w, h, Color, Bitmap, BmpMode && !SpeedMode, w - 1, h);
  TRegionMask region(w, h);
  region.FillRoundRect(QRect(0, 0, w, h), 20);

  // Across: lit towards the middle, falling off on the far side.
  const int q = static_cast<int>(spanX / 4);
  // For spanX = 40, q is 10 and stepSize 7: d climbs from -53 to 45 in the fifteenth column, holds
  // there and falls again from just past the middle.
  const int stepSize = 60 / q + 1;
  int d = -60, step = stepSize;
  for (int64_t x = X1; x <= int64_t{X2} + 1; ++x) {
    d += step;
    if (d > 40) step = 0;
    // This test has to follow the one above: with d still over 40 the step would otherwise be set
    // back to 0 and the far side would stay light.
    if (x > X1 + 2 * int64_t{q}) step = -stepSize;
    for (int64_t y = Y1; y <= Y2; ++y) {
      // The region and the work picture have the same size, so a point inside the region is a
      // valid work pixel. The loops run one column and one row past both, and those points fail
      // the test.
      if (region.Contains(x - X1, y - Y1))
        PutPixel(DC, x, y, ShadeColor(*PixelAt(work, x - X1, y - Y1), d));
    }
  }
  if (SpeedMode) return;

  // Along: the two rounded ends.
  const int q2 = static_cast<int>(spanY / 4);
  const int s = 40 / q2 + 1;
  // Shades what is already in DC, so the ends add to the shading across the bar.
  auto shadeRow = [&](int64_t y, int delta) {
    for (int64_t x = X1; x <= X2; ++x)
      if (region.Contains(x - X1, y - Y1)) ShadePixel(DC, x, y, delta, 0);
  };
  // For spanY = 40, q2 is 10 and s is 5: the upper rows go from 25 down to -25, the lower ones
  // start at -5 and darken towards the end.
  d = 30;
  for (int64_t y = Y1; y <= Y1 + int64_t{q2}; ++y) shadeRow(y, d -= s);
  d = 0;
  for (int64_t y = Y2 - int64_t{q2}; y <= Y2; ++y) shadeRow(y, d -= s);
}

void DrawRing(QImage& DC, int X, int Y, int Width, int ShadowIntensity, bool Shadow,
              bool LeftHole, bool RightHole, const QColor& Color, const QImage& Bitmap,
              bool BmpMode, bool SpeedMode) {
  RequireDevice(DC);
  if (DC.isNull() || Degenerate(Width, 9)) return;
  const QImage work = WorkImage(Width, 9, Color, Bitmap, BmpMode && !SpeedMode, Width, 9);
  {
    // The block ends the painter before the pixels of the same image are written directly. The
    // holes go down first, so the ring covers them where they overlap.
    QPainter p(&DC);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    if (LeftHole) p.drawEllipse(QRect(QPoint(X + 2, Y - 1), QPoint(X + 14, Y + 10)));
    if (RightHole) p.drawEllipse(QRect(QPoint(X + Width - 14, Y - 1), QPoint(X + Width - 2, Y + 10)));
  }
  static constexpr std::array<int, 8> kRowDelta = {-30, -15, 0, -20, -40, -60, -80, -100};
  static constexpr std::array<int, 8> kRowInset = {7, 6, 5, 5, 5, 5, 6, 7};
  // Rows run from top to bottom so that the shadow, three pixels lower, is laid before the ring
  // row that covers part of it. The insets 7, 6, 5 round off the ring's ends.
  for (int i = 1; i <= 8; ++i) {
    const int d = kRowDelta[i - 1], m = kRowInset[i - 1];
    for (int x = m; x <= Width - m; ++x) {
      if (Shadow) ShadePixel(DC, int64_t{X} + x + 3, int64_t{Y} + i + 3, -ShadowIntensity, 0);
      PutPixel(DC, int64_t{X} + x, int64_t{Y} + i, ShadeColor(*PixelAt(work, x, i), d));
    }
  }
  if (SpeedMode) return;
  // With Width 60, d rises from -18 to 22 at column 21 and then falls by 2 a column, on top of the
  // row shades already drawn.
  int d = -20, step = 2;
  for (int j = 1; j <= Width - 5; ++j) {
    d += step;
    if (j > Width / 3) step = -2;
    for (int i = 1; i <= 8; ++i) ShadePixel(DC, int64_t{X} + j, int64_t{Y} + i, d, 0);
  }
}

TTabShape TabShape(TTabStyle Style, TTabPosition Position, int W, int H) {
  TTabShape shape;
  // QRect takes a size, so x2 and y2 are exclusive here.
  auto box = [](int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1, y2 - y1); };
  switch (Style) {
    case TTabStyle::taRect:
      shape.Kind = TTabShape::TKind::Rect;
      shape.Box = box(0, 0, W, H);
      break;
    case TTabStyle::taRound:
      shape.Kind = TTabShape::TKind::RoundRect;
      switch (Position) {
        // The overhang of ten pixels puts the rounded corners of the attached side, radius 7.5,
        // outside the mask, so only the free corners come out round. The 3 pixels left at the near
        // end make room for the flare that DrawTab adds.
        case TTabPosition::taLeft: shape.Box = box(-10, 3, W + 1, H - 2); break;
        case TTabPosition::taRight: shape.Box = box(0, 3, W + 11, H - 2); break;
        case TTabPosition::taTop: shape.Box = box(3, -10, W - 2, H + 1); break;
        case TTabPosition::taBottom: shape.Box = box(3, 0, W - 2, H + 10); break;
      }
      break;
    case TTabStyle::taRoundRect:
      shape.Kind = TTabShape::TKind::RoundRect;
      switch (Position) {
        case TTabPosition::taLeft: shape.Box = box(-10, 0, W + 1, H + 1); break;
        case TTabPosition::taRight: shape.Box = box(0, 0, W + 11, H + 1); break;
        case TTabPosition::taTop: shape.Box = box(0, -10, W + 1, H + 1); break;
        case TTabPosition::taBottom: shape.Box = box(0, 0, W + 1, H + 10); break;
      }
      break;
    case TTabStyle::taCut:
      shape.Kind = TTabShape::TKind::Polygon;
      switch (Position) {
        case TTabPosition::taLeft:
          // Only the corner at (W, H) is cut, 10 pixels along each side.
          shape.Points << QPoint(0, 0) << QPoint(W, 0) << QPoint(W, H - 10) << QPoint(W - 10, H) << QPoint(0, H);
          break;
        case TTabPosition::taRight:
          shape.Points << QPoint(0, 0) << QPoint(0, H - 10) << QPoint(10, H) << QPoint(W, H) << QPoint(W, 0);
          break;
        case TTabPosition::taTop:
          shape.Points << QPoint(0, 0) << QPoint(0, H) << QPoint(W - 10, H) << QPoint(W, H - 10) << QPoint(W, 0);
          break;
        case TTabPosition::taBottom:
          shape.Points << QPoint(0, 0) << QPoint(0, H) << QPoint(W, H) << QPoint(W, 10) << QPoint(W - 10, 0);
          break;
      }
      break;
  }
  return shape;
}

// The order of the points matters: DrawAlphaTab draws the border by index and skips the attached
// edge of a selected tab, 3 to 4 for taRight and taBottom, 4 to 0 for the other two. The cut takes
// a third of each side: a 30 x 24 tab loses 10 across and 8 down.
QPolygon AlphaTabPolygon(TTabPosition Position, int W, int H) {
  const int a = W / 3, b = H / 3;
  QPolygon points;
  switch (Position) {
    case TTabPosition::taLeft:
      points << QPoint(0, 0) << QPoint(W, 0) << QPoint(W, H - b) << QPoint(W - a, H) << QPoint(0, H);
      break;
    case TTabPosition::taRight:
      points << QPoint(0, 0) << QPoint(0, H - b) << QPoint(a, H) << QPoint(W, H) << QPoint(W, 0);
      break;
    case TTabPosition::taTop:
      points << QPoint(0, 0) << QPoint(0, H) << QPoint(W - a, H) << QPoint(W, H - b) << QPoint(W, 0);
      break;
    case TTabPosition::taBottom:
      points << QPoint(0, 0) << QPoint(W - a, 0) << QPoint(W, b) << QPoint(W, H) << QPoint(0, H);
      break;
  }
  return points;
}

TFittedCaption FitTabCaption(const std::string& Caption, int W, int H, TTabPosition Position,
                             const TTextMeasure& Measure) {
  // The text runs along the width on top and bottom tabs and along the height on side tabs, so the
  // limits for its height and length swap.
  const bool upright = Position == TTabPosition::taTop || Position == TTabPosition::taBottom;
  const int across = upright ? H : W;
  const int along = upright ? W : H;
  TFittedCaption fitted{Caption, Measure.TextHeight(Caption)};
  if (fitted.TextHeight > across) {
    fitted.Text.clear();
    return fitted;
  }
  if (Measure.TextWidth(fitted.Text) > along) {
    // Trimming starts only when the text is longer than the tab, but then goes on to 10 pixels
    // less: with 60 available, a width of 58 stays whole and one of 64 is cut to 50 or below. With
    // fewer than 10 pixels the limit is negative and the text ends up empty, which stops the loop.
    while (!fitted.Text.empty() && Measure.TextWidth(fitted.Text) > along - 10)
      DropLastCharacter(fitted.Text);
  }
  return fitted;
}

void DrawTab(QImage& DC, int X, int Y, int W, int H, const std::string& Caption,
             const std::string& FontName, int FontSize, const QColor& TextColor,
             const QColor& Color, const QImage& Bitmap, bool BmpMode, TTabStyle Style,
             TTabPosition Position, bool Shadow, int ShadowWidth, int ShadowIntensity,
             bool SpeedMode, TPixelMode Quality, int CaptionInset) {
  RequireDevice(DC);
  W = std::max(W, kMinTabSize);
  H = std::max(H, kMinTabSize);
  if (DC.isNull() || Degenerate(W, H)) return;
  const int64_t sw = std::clamp(ShadowWidth, 0, kMaxTabShadowWidth);
  const bool shadow = Shadow && !SpeedMode;
  const int darken = -ShadowIntensity;
  const int64_t x0 = X, y0 = Y;

  const QImage work = WorkImage(W, H, Color, Bitmap, BmpMode && !SpeedMode, W, H);
  TRegionMask region(W, H);
  region.FillShape(TabShape(Style, Position, W, H));

  // Shadow, cast before the tab so that the tab covers its own part of it.
  if (shadow) {
    switch (Position) {
      case TTabPosition::taLeft:
        for (int k = 0; k <= 15; ++k) {
          for (int x = 0; x <= W; ++x) {
            if (region.Contains(x, k)) ShadePixel(DC, x0 + x + sw, y0 + k + sw, darken, Quality);
            if (region.Contains(x, H - k)) ShadePixel(DC, x0 + x + sw, y0 + H - k + sw, darken, Quality);
          }
        }
        // The band takes over where the end rows stop. With H = 100 and sw = 4 the upper end
        // shades rows 4 to 19, the band 20 to 88 and the lower end 89 to 104, so no row is
        // darkened twice.
        ShadeBand64(DC, x0 + W, y0 + sw + 16, x0 + W + sw - 1, y0 + H + sw - 16, darken, 0, 0, 0, Quality);
        break;
      case TTabPosition::taRight:
        // Only the lower end casts a visible shadow here, and x stops at W - sw - 1 so that the
        // shifted pixel stays left of the attached side at W.
        for (int k = 0; k <= 15; ++k)
          for (int x = 0; x <= W - sw - 1; ++x)
            if (region.Contains(x, H - k)) ShadePixel(DC, x0 + x + sw, y0 + H - k + sw, darken, Quality);
        break;
      case TTabPosition::taTop:
        for (int k = 0; k <= 15; ++k) {
          for (int y = 0; y <= H; ++y) {
            if (region.Contains(k, y)) ShadePixel(DC, x0 + k + sw, y0 + y + sw, darken, Quality);
            if (region.Contains(W - k, y)) ShadePixel(DC, x0 + W - k + sw, y0 + y + sw, darken, Quality);
          }
        }
        ShadeBand64(DC, x0 + sw + 16, y0 + H, x0 + W + sw - 16, y0 + H + sw - 1, darken, 0, 0, 1, Quality);
        break;
      case TTabPosition::taBottom:
        for (int k = 0; k <= 15; ++k)
          for (int y = 0; y <= H - sw - 1; ++y)
            if (region.Contains(W - k, y)) ShadePixel(DC, x0 + W - k + sw, y0 + y + sw, darken, Quality);
        break;
    }
  }

  // The tab itself: the straight middle whole, the two ends where the outline holds.
  const bool vertical = Position == TTabPosition::taLeft || Position == TTabPosition::taRight;
  const int length = vertical ? H : W;
  const int depth = vertical ? W : H;
  for (int along = 0; along < length; ++along) {
    // The cuts and roundings fit into the first and last 15 lines, so the lines between need no
    // outline test: for length 100 those are 15 to 84.
    const bool middle = along >= 15 && along <= length - 16;
    for (int across = 0; across < depth; ++across) {
      const int x = vertical ? across : along;
      const int y = vertical ? along : across;
      if (middle || region.Contains(x, y)) CopyWorkPixel(DC, work, x0, y0, x, y);
    }
  }

  // A round tab flares into its page at the attached corners.
  if (Style == TTabStyle::taRound) {
    // The last offset to fill in each of the four outermost lines, counted from the attached side.
    // The first line gets 2 pixels, the next 4, then 7, which widens the tab smoothly into its
    // body.
    static constexpr std::array<int, 4> kFlare = {1, 3, 6, 6};
    for (int k = 1; k <= 4; ++k) {
      const int n = kFlare[k - 1];
      for (int i = 0; i <= n; ++i) {
        switch (Position) {
          case TTabPosition::taLeft:
            CopyWorkPixel(DC, work, x0, y0, i, k - 1);
            if (k < 4 && shadow) ShadePixel(DC, x0 + i + sw, y0 + H - k + sw, darken, Quality);
            CopyWorkPixel(DC, work, x0, y0, i, H - k);
            break;
          case TTabPosition::taRight:
            CopyWorkPixel(DC, work, x0, y0, W - 1 - i, k - 1);
            CopyWorkPixel(DC, work, x0, y0, W - 1 - i, H - k);
            break;
          case TTabPosition::taTop:
            CopyWorkPixel(DC, work, x0, y0, k - 1, i);
            if (k < 4 && shadow) ShadePixel(DC, x0 + W - k + sw, y0 + i + sw, darken, Quality);
            CopyWorkPixel(DC, work, x0, y0, W - k, i);
            break;
          case TTabPosition::taBottom:
            CopyWorkPixel(DC, work, x0, y0, k - 1, H - 1 - i);
            CopyWorkPixel(DC, work, x0, y0, W - k, H - 1 - i);
            break;
        }
      }
    }
  }

  // Caption.
  const QFont font = TabFont(FontName, FontSize);
  // The caption keeps clear of the ends that neighbouring tabs may cover.
  const int inset = std::clamp(CaptionInset, 0, (vertical ? H : W) / 4);
  // The inset is taken off both ends, so the caption stays centred, and its limit of a quarter
  // leaves at least half the length: H = 80 with CaptionInset 30 gives an inset of 20 and 40
  // pixels for the text.
  const TFittedCaption caption = FitTabCaption(Caption, vertical ? W : W - 2 * inset,
                                               vertical ? H - 2 * inset : H, Position, TFontMeasure(font));
  if (caption.Text.empty()) return;
  const int th = caption.TextHeight;
  const QString text = QString::fromStdString(caption.Text);
  switch (Position) {
    case TTabPosition::taLeft:
      // Turned by 90 degrees the top of the text faces right, so the reference point lies half a
      // text height right of the middle: W = 30 and th = 14 put it at X + 22, and the text reaches
      // back to X + 8. The right tab mirrors this.
      DrawCentredText(DC, text, font, TextColor, X + W / 2 + th / 2, Y + H / 2, 90, th);
      break;
    case TTabPosition::taRight:
      DrawCentredText(DC, text, font, TextColor, X + W / 2 - th / 2, Y + H / 2, -90, th);
      break;
    case TTabPosition::taTop:
    case TTabPosition::taBottom:
      DrawCentredText(DC, text, font, TextColor, X + W / 2, Y + H / 2 - th / 2, 0, th);
      break;
  }
}

void DrawAlphaTab(QImage& DC, int X, int Y, int W, int H, const std::string& Caption,
                  const std::string& FontName, int FontSize, const QColor& FontColor,
                  const QColor& Color, const QImage& Bitmap, bool BmpMode,
                  TTabPosition Position, bool Shadow, int ShadowWidth, int ShadowIntensity,
                  bool Border, const QColor& BorderColor, bool Selected) {
  RequireDevice(DC);
  const int sw = Shadow ? std::clamp(ShadowWidth, 0, kMaxWorkSize) : 0;
  if (DC.isNull() || W <= 0 || H <= 0 || Degenerate(int64_t{W} + sw, int64_t{H} + sw)) return;
  const int64_t x0 = X, y0 = Y;
  const int darken = -ShadowIntensity;
  // The picture includes the shadow margin, but the tiles cover only the tab itself.
  const QImage work = WorkImage(W + sw, H + sw, Color, Bitmap, BmpMode, W, H);
  const QPolygon points = AlphaTabPolygon(Position, W, H);
  TRegionMask region(W + sw, H + sw);
  TTabShape shape;
  shape.Kind = TTabShape::TKind::Polygon;
  shape.Points = points;
  region.FillShape(shape);

  if (Shadow) {
    // Each outline pixel darkens the one sw further right and down. The tab is copied afterwards
    // and hides the part that falls under it, so this order must stay.
    auto darkenBehind = [&](int x, int y) {
      if (region.Contains(x, y)) ShadePixel(DC, x0 + x + sw, y0 + y + sw, darken, 0);
    };
    switch (Position) {
      case TTabPosition::taLeft:
      case TTabPosition::taTop:
        for (int y = 1; y <= H; ++y) for (int x = 0; x <= W; ++x) darkenBehind(x, y);
        break;
      case TTabPosition::taRight:
        // Only rows from H - sw on throw a shadow that lands at H or lower; taBottom does the same
        // with its last columns.
        for (int y = H - sw; y <= H; ++y) for (int x = 0; x <= W; ++x) darkenBehind(x, y);
        break;
      case TTabPosition::taBottom:
        for (int y = 0; y <= H; ++y) for (int x = W - sw; x <= W; ++x) darkenBehind(x, y);
        break;
    }
  }

  for (int y = 0; y < H + sw; ++y)
    for (int x = 0; x < W + sw; ++x)
      if (region.Contains(x, y)) CopyWorkPixel(DC, work, x0, y0, x, y);

  // An unselected left or top tab is darkened along its x = 0 or y = 0 side. The shading changes
  // pixels already in DC, so it has to come after the tab is copied.
  if (Shadow && !Selected) {
    if (Position == TTabPosition::taLeft)
      ShadeBand64(DC, x0, y0, x0 + sw - 1, y0 + H - 1, darken, 0, 0, 1, 0);
    else if (Position == TTabPosition::taTop)
      ShadeBand64(DC, x0, y0, x0 + W - 1, y0 + sw, darken, 0, 0, 1, 0);
  }

  if (Border) {
    // Points at W or H lie one pixel beyond the painted tab, which ends at W - 1 and H - 1; the
    // offsets pull some edges back onto it.
    auto at = [&](int i, int dx = 0, int dy = 0) { return QPoint(X + points[i].x() + dx, Y + points[i].y() + dy); };
    auto line = [&](QPoint a, QPoint b) { DrawLine(DC, a.x(), a.y(), b.x(), b.y(), BorderColor, 1); };
    switch (Position) {
      case TTabPosition::taLeft:
        line(at(0), at(1));
        // DrawLine leaves out its end point, so the extra 1 downwards makes this edge reach the
        // pixel where the cut begins.
        line(at(1, -1), at(2, -1, 1));
        line(at(2, -1), at(3, -1));
        line(at(3), at(4));
        if (!Selected) line(at(4), at(0));
        break;
      case TTabPosition::taRight:
        line(at(0), at(1));
        line(at(1), at(2));
        line(at(2), at(3));
        if (!Selected) line(at(3, -1), at(4, -1));
        line(at(4), at(0));
        break;
      case TTabPosition::taTop:
        line(at(0), at(1));
        line(at(1), at(2));
        line(at(2), at(3));
        line(at(3), at(4));
        if (!Selected) line(at(4), at(0));
        break;
      case TTabPosition::taBottom:
        line(at(0), at(1));
        line(at(1), at(2));
        line(at(2), at(3));
        if (!Selected) line(at(3, 0, -1), at(4, 0, -1));
        line(at(4), at(0));
        break;
    }
  }

  if (Caption.empty()) return;
  QFont font(QString::fromStdString(FontName));
  // A size in points, unlike the pixel heights of TabFont; the lower limit is needed because Qt
  // rejects a point size of 0 or less.
  font.setPointSize(std::clamp(FontSize, 1, 1000));
  QPainter p(&DC);
  p.setFont(font);
  p.setPen(FontColor);
  const int left = Position == TTabPosition::taLeft ? X : X + 2;
  // QRect built from two points includes both, so the text area ends at X + W - 3. Longer captions
  // wrap at words instead of being trimmed as in DrawTab.
  p.drawText(QRect(QPoint(left, Y), QPoint(X + W - 2 - 1, Y + H - 1)),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(Caption));
}
