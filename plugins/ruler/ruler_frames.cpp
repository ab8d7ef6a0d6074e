// The screen ruler windows' rules.
#include "plugins/ruler/ruler_frames.h"

#include <algorithm>

#include "platform/core/color_text.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"

namespace {

// Holds the decisions behind the ruler windows as functions of plain values, so that they can be
// used without a window. Presses and arrow keys are turned into a grabbed area or a step, which
// the caller has to apply. Lengths become label texts according to the unit. Colours are numbers
// with red in the lowest byte, the form shared by the table, the band colour and the settings
// file.
constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b) << 16;
}

constexpr int kGrip = 10;  // pixels at an edge that size the window

}  // namespace

// The order is that of the menu, and callers pick entries by index. The count is fixed in the
// header: with fewer entries than that, the rest would have a null Caption.
const TRulerColorEntry kRulerColors[kRulerColorCount] = {
    {"Aqua Marine", Rgb(127, 255, 212)},    {"Bisque", Rgb(255, 228, 196)},
    {"Cream", Rgb(255, 251, 240)},          {"Gainsborough", Rgb(220, 220, 220)},
    {"Green", Rgb(192, 255, 192)},          {"Honey Dew", Rgb(240, 255, 240)},
    {"Lavender Pink", Rgb(255, 240, 245)},  {"Light Steel Blue", Rgb(176, 196, 222)},
    {"Light Yellow", Rgb(255, 255, 204)},   {"Mint Cream", Rgb(245, 255, 250)},
    {"Money Green", Rgb(192, 220, 192)},    {"Pale Gold", Rgb(238, 232, 170)},
    {"Pale Rose", Rgb(255, 204, 204)},      {"Pale Turquoise", Rgb(175, 238, 238)},
    {"Pink", Rgb(255, 192, 192)},           {"Powder Blue", Rgb(176, 224, 230)},
    {"Salmon", Rgb(250, 128, 114)},         {"Sky Blue", Rgb(166, 202, 240)},
    {"Thistle", Rgb(216, 191, 216)},        {"Wheat", Rgb(245, 222, 179)},
    {"White", Rgb(255, 255, 255)},          {"White Smoke", Rgb(245, 245, 245)},
    {"Yellow", Rgb(255, 255, 192)},
};

THitArea RulerHitTest(TRulerKind kind, bool vertical, int client_width, int client_height, int x,
                      int y) {
  // With a client width of 500 this holds from x = 491 on.
  const bool right = x > client_width - kGrip;
  const bool bottom = y > client_height - kGrip;
  switch (kind) {
    case TRulerKind::rkStraight:
      if (!vertical && right) return THitArea::haRightEdge;
      if (vertical && bottom) return THitArea::haBottomEdge;
      break;
    case TRulerKind::rkCorner1:
      // Tested first, so where two grips meet the right edge wins and only the width changes.
      if (right) return THitArea::haRightEdge;
      // This L has its second ruler at the bottom, so its left ruler grows at the top end.
      if (y <= kGrip - 1) return THitArea::haTopEdge;
      break;
    case TRulerKind::rkCorner2:
    case TRulerKind::rkSquare:
      if (right) return THitArea::haRightEdge;
      if (bottom) return THitArea::haBottomEdge;
      break;
  }
  return THitArea::haCaption;
}

TKeyStep RulerKeyStep(TRulerKind kind, bool vertical, TArrowKey key, bool shift, bool ctrl,
                      bool other_modifier) {
  TKeyStep step;
  if (other_modifier) return step;
  int dx = 0, dy = 0;
  switch (key) {
    case TArrowKey::akLeft: dx = -1; break;
    case TArrowKey::akRight: dx = 1; break;
    case TArrowKey::akUp: dy = -1; break;
    case TArrowKey::akDown: dy = 1; break;
  }
  // Equal modifiers size, by 15 with both and 1 with neither; a single one moves, by 15 for Ctrl
  // and 1 for Shift.
  const int amount = shift == ctrl ? (shift ? 15 : 1) : (ctrl ? 15 : 1);
  if (shift != ctrl) {  // a move
    step.dx = dx * amount;
    step.dy = dy * amount;
    return step;
  }
  // The step across the ruler is dropped, so its thickness stays as it is.
  if (kind == TRulerKind::rkStraight) {  // only along the ruler's length
    if (vertical) dx = 0;
    else dy = 0;
  }
  step.dw = dx * amount;
  step.dh = dy * amount;
  return step;
}

std::string StraightLengthText(double length, TRulerUnit unit) {
  return unit == TRulerUnit::ruPixel ? Format("%.0f", length) : Format("%.3f", length);
}

std::string FrameLengthText(double width, double height, TRulerUnit unit) {
  return unit == TRulerUnit::ruPixel ? Format("%.0f, %.0f", width, height)
                                     : Format("%.3f : %.3f", width, height);
}

uint32_t ScaleColorOf(uint32_t color) {
  uint32_t darker = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int channel = static_cast<int>((color >> shift) & 0xFF);
    // Each channel is lowered by itself and stopped at 0, as a negative value would spill into the
    // other channels. $B3DEF5 gives $80ABC2; bits above the lowest 24 are dropped.
    darker |= static_cast<uint32_t>(std::max(0, channel - 51)) << shift;
  }
  return darker;
}

uint32_t ReadRulerColor(const TIniFile& ini, const std::string& section) {
  // There are two fallbacks to the same colour: the text for a missing entry, the number for a
  // text that is no colour. Change them together.
  return StringToColorDef(ini.ReadString(section, "RulerColor", "$B3DEF5"), kDefaultRulerColor);
}

void WriteRulerColor(TIniFile& ini, const std::string& section, uint32_t color) {
  ini.WriteString(section, "RulerColor", ColorToString(color));
}
