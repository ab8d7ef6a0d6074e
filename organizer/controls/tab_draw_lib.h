// Drawing routines of the tab controls: per-pixel shading (bands, frames, drop shadows),
// tiling, transparent bitmaps, the notebook's spine bar and binder rings, page tabs and letter
// tabs. The routines keep no state: each draws into a device image (usually an off-screen
// image of a control) with the look values it is given, and borrows the bitmaps it is passed.
//
// Coordinates are pixels of the device image; ranges written X1..X2 include X2. Pixels outside
// the device image are never read or written, and degenerate sizes (an empty range, a bar too
// small to shade) draw nothing. Device images must have a 32-bit format
// (QImage::Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied).
//
// The geometry behind the tabs (outlines, caption fitting) is exposed separately so that it
// can be checked without drawing.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>

#include "organizer/controls/tab_types.h"

// ---- Colour and pixel arithmetic ---------------------------------------------------------

// Color with Delta added to each RGB channel. A positive Delta clamps a channel above 255 to
// 254; a Delta <= 0 clamps a channel below 0 to 1. Alpha is kept.
QRgb ShadeColor(QRgb Color, int Delta);

// True when pixel (X, Y) is touched under Mode (see TPixelMode).
bool PixelTouched(int X, int Y, TPixelMode Mode);

// ---- Shading ------------------------------------------------------------------------------

// Shades a band line by line. Direction 1 walks rows Y1..Y2 (each row X1+g..X2-g), 0 walks
// columns X1..X2 (each column Y1+g..Y2-g). The running delta starts at DeltaStart and moves by
// DeltaStep before every line (up when DeltaStart > 0, down otherwise); the inset g starts at
// 0 (or at the band's length across the lines when InsetStep is -1) and grows by InsetStep
// after every line. A line whose inset leaves it empty still shades its first pixel.
void ShadeBand(QImage& DC, int X1, int Y1, int X2, int Y2, int DeltaStart, int DeltaStep,
               int InsetStep, uint8_t Direction, TPixelMode Mode);

// A 3-D frame of four bands of Thickness + 1 lines: top and left lightened with DeltaStart,
// bottom and right darkened with -DeltaStart; InsetStep 1 mitres the corners.
void ShadeFrame(QImage& DC, int X1, int Y1, int X2, int Y2, int Thickness, int DeltaStart,
                int DeltaStep, int InsetStep, TPixelMode Mode);

// A shadow Width pixels wide outside the rectangle, darkened by Intensity. Corner 3 casts it to
// the lower right, Corner 0 to the upper left; any other Corner draws nothing.
void DropShadow(QImage& DC, int X1, int Y1, int X2, int Y2, int Width, int Intensity,
                uint8_t Corner, TPixelMode Mode);

// Every pixel of the rectangle shaded by Delta.
void ShadeRect(QImage& DC, int X1, int Y1, int X2, int Y2, int Delta, TPixelMode Mode);

// ---- Bitmaps ------------------------------------------------------------------------------

// Fills Width x Height at (X, Y) with copies of Bitmap, the first at (X, Y). An empty Bitmap or
// area draws nothing.
void TileBitmap(QImage& DC, int X, int Y, int Width, int Height, const QImage& Bitmap);

// Draws Bitmap at (X, Y), skipping the pixels equal to TransparentColor (compared without
// alpha) when one is given, each drawn pixel shaded by Delta when Delta is not 0.
void DrawTransparentBitmap(QImage& DC, int X, int Y, const QImage& Bitmap,
                           std::optional<QRgb> TransparentColor, int Delta);

// A line from (X1, Y1) to (X2, Y2), the end point excluded, Width pixels wide.
void DrawLine(QImage& DC, int X1, int Y1, int X2, int Y2, const QColor& Color, int Width);

// ---- Notebook parts -------------------------------------------------------------------------

// The notebook's spine bar: a vertical rod with rounded ends (corner ellipses 40 x 40) over
// X1..X2+1 by Y1..Y2-1, in Color or tiled with Bitmap (BmpMode, unless SpeedMode), lit in
// the middle and, unless SpeedMode, shaded at both ends. A bar less than 4 pixels wide or high
// (X2 - X1 < 4 or Y2 - Y1 < 4) draws nothing.
void DrawBar(QImage& DC, int X1, int Y1, int X2, int Y2, const QColor& Color,
             const QImage& Bitmap, bool BmpMode, bool SpeedMode);

// One binder ring Width pixels long and 8 high below Y, with its punched holes (LeftHole,
// RightHole) and, when Shadow is set, a shadow 3 pixels right and down. SpeedMode skips the
// lengthwise shading and the bitmap.
void DrawRing(QImage& DC, int X, int Y, int Width, int ShadowIntensity, bool Shadow,
              bool LeftHole, bool RightHole, const QColor& Color, const QImage& Bitmap,
              bool BmpMode, bool SpeedMode);

// ---- Tabs ---------------------------------------------------------------------------------

// Outline of a page tab in its own W x H picture, by Style and Position. Box holds the
// corners of a rect or round rect as (x1, y1, x2, y2) with x2 and y2 excluded (QRect's
// left/top/width/height); a round rect has 15 x 15 corner ellipses; Points is the five-point
// polygon of taCut, filled with the winding rule.
struct TTabShape {
  enum class TKind : uint8_t { Rect, RoundRect, Polygon };
  TKind Kind = TKind::Rect;
  QRect Box;        // Rect and RoundRect
  QPolygon Points;  // Polygon
};
TTabShape TabShape(TTabStyle Style, TTabPosition Position, int W, int H);

// The five-point outline of a letter tab W x H, one free corner cut off by a third of the
// width and height.
QPolygon AlphaTabPolygon(TTabPosition Position, int W, int H);

// Size of text in the font a tab caption is drawn with. Injected so that caption fitting can
// be checked without fonts.
class TTextMeasure {
 public:
  virtual ~TTextMeasure() = default;
  virtual int TextWidth(const std::string& Text) const = 0;   // along the writing direction
  virtual int TextHeight(const std::string& Text) const = 0;  // across it (the cell height)
};

// A tab caption made to fit: Text empty when it could not.
struct TFittedCaption {
  std::string Text;
  int TextHeight = 0;  // height of the caption as measured
};

// Fits Caption into a W x H tab (sizes as drawn, after clamping). Across the tab (H for
// taTop/taBottom, W for the turned captions of taLeft/taRight) a taller text is dropped; along
// it, a wider text loses characters from its end until it is at most the extent less 10.
TFittedCaption FitTabCaption(const std::string& Caption, int W, int H, TTabPosition Position,
                             const TTextMeasure& Measure);

// Smallest size and shadow range of DrawTab.
constexpr int kMinTabSize = 10;
constexpr int kMaxTabShadowWidth = 5;

// One page tab of the notebook or the side strip at (X, Y), W x H (each at least 10), in Color
// or tiled with Bitmap (BmpMode, unless SpeedMode), outlined by Style, attached on the side
// Position. Shadow casts a shadow ShadowWidth (0..5) right and down, darkened by
// ShadowIntensity, unless SpeedMode. The caption is drawn in FontName at cell height FontSize
// pixels, in TextColor: upright on taTop/taBottom tabs, reading down on taLeft and up on
// taRight, centred. Quality is the pixel Mode of the shadow. CaptionInset is what neighbouring
// tabs may cover at each end along the tab: the caption fits between.
void DrawTab(QImage& DC, int X, int Y, int W, int H, const std::string& Caption,
             const std::string& FontName, int FontSize, const QColor& TextColor,
             const QColor& Color, const QImage& Bitmap, bool BmpMode, TTabStyle Style,
             TTabPosition Position, bool Shadow, int ShadowWidth, int ShadowIntensity,
             bool SpeedMode, TPixelMode Quality, int CaptionInset = 0);

// The font of a tab caption: FontName with a cell (ascent and descent together) of
// CellHeight pixels, as a font mapper takes a positive height, so that every face fits the
// same tab; a negative height is the height of the characters themselves; 0 the face's own.
QFont TabFont(const std::string& FontName, int CellHeight);

// One letter tab of the index strip at (X, Y), W x H, attached on the side Position, in Color
// or tiled with Bitmap (BmpMode). Shadow casts a shadow ShadowWidth right and down and, on an
// unselected taLeft/taTop tab, lays the page's shadow over its attached edge. Border outlines
// it in BorderColor, leaving the attached side open when Selected. The caption is word-wrapped
// and centred in FontName, FontSize points, FontColor.
void DrawAlphaTab(QImage& DC, int X, int Y, int W, int H, const std::string& Caption,
                  const std::string& FontName, int FontSize, const QColor& FontColor,
                  const QColor& Color, const QImage& Bitmap, bool BmpMode,
                  TTabPosition Position, bool Shadow, int ShadowWidth, int ShadowIntensity,
                  bool Border, const QColor& BorderColor, bool Selected);
