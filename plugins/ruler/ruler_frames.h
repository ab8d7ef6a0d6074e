// The rules of the screen ruler windows, without a window: where a drag moves or sizes a
// window, what the arrow keys do, the length texts, the ruler colours and the colour kept per
// user.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/ruler/ruler_scale.h"

class TIniFile;

// The four ruler windows: a straight ruler; an L with rulers on the left and at the bottom
// (TfrmCorner1); an L with rulers at the top and on the left (TfrmCorner2); a square frame.
enum class TRulerKind { rkStraight, rkCorner1, rkCorner2, rkSquare };

// What a mouse press at a point of a ruler window's client area grabs.
enum class THitArea { haCaption, haRightEdge, haBottomEdge, haTopEdge };

// vertical applies to the straight ruler only.
THitArea RulerHitTest(TRulerKind kind, bool vertical, int client_width, int client_height, int x,
                      int y);

enum class TArrowKey { akLeft, akRight, akUp, akDown };

// What an arrow key does to a ruler window: a move (dx, dy) or a change of client size
// (dw, dh); all zero for nothing.
struct TKeyStep {
  int dx = 0, dy = 0, dw = 0, dh = 0;
  bool operator==(const TKeyStep&) const = default;
};
// Shift moves 1 pixel, Ctrl 15; no modifier sizes by 1, Shift+Ctrl by 15 (the straight ruler
// only along its length). Any other modifier does nothing.
TKeyStep RulerKeyStep(TRulerKind kind, bool vertical, TArrowKey key, bool shift, bool ctrl,
                      bool other_modifier);

// The straight ruler's length text: "%.3f", whole pixels "%.0f".
std::string StraightLengthText(double length, TRulerUnit unit);
// The frames' width and height: "%.3f : %.3f", whole pixels "%.0f, %.0f".
std::string FrameLengthText(double width, double height, TRulerUnit unit);

// The colour of the number band for a ruler colour ($00BBGGRR): each of red, green and blue
// lowered by 51, not below 0.
uint32_t ScaleColorOf(uint32_t color);

// The entries of the "Ruler Color" menu.
struct TRulerColorEntry {
  const char* Caption;
  uint32_t Color;  // $00BBGGRR
};
constexpr int kRulerColorCount = 23;
extern const TRulerColorEntry kRulerColors[kRulerColorCount];

constexpr uint32_t kDefaultRulerColor = 0xB3DEF5;  // "Wheat"

// The user's ruler colour ("RulerColor" in section), the default for none or no colour.
uint32_t ReadRulerColor(const TIniFile& ini, const std::string& section);
void WriteRulerColor(TIniFile& ini, const std::string& section, uint32_t color);
