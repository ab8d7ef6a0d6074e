// The scale arithmetic of the ruler controls.
#include "plugins/ruler/ruler_scale.h"

#include <cmath>
#include <cstdio>

// Turns a unit, a zoom in percent and a screen density into the pixel positions and texts of a
// scale. The multiplier from UnitMultiplierFor goes into StepPixelsFor, and the resulting step
// drives ScaleTicks and ScaleNumbers, which place marks at its multiples. PixelToUnit works the
// other way, from a distance on screen to a value. The functions keep no state; a caller holds the
// previous multiplier and passes it in.
double UnitsPerMillimetre(TRulerUnit unit, double pixels_per_inch) {
  switch (unit) {
    case TRulerUnit::ruPixel: return pixels_per_inch / 25.4;
    case TRulerUnit::ruInch: return 0.03937007874015748;
    case TRulerUnit::ruMilli: return 1;
    case TRulerUnit::ruCenti: return 0.1;
    case TRulerUnit::ruNone: return 1;
  }
  return 1;
}

double ConvertOffset(double offset, TRulerUnit old_unit, TRulerUnit new_unit,
                     double pixels_per_inch) {
  // Goes through millimetres: 1 inch / 0.03937 is 25.4 mm, and times 96 / 25.4 that is 96 pixels.
  return offset / UnitsPerMillimetre(old_unit, pixels_per_inch) *
         UnitsPerMillimetre(new_unit, pixels_per_inch);
}

double UnitMultiplierFor(int scale, double previous) {
  struct TBand {
    int Highest;
    double Multiplier;
  };
  // Ascending upper bounds, first match wins: 13 passes 12 and takes 5 from the band up to 25. The
  // order must stay ascending.
  static constexpr TBand kBands[] = {{1, 100},  {2, 50},    {5, 25},    {8, 20},   {12, 10},
                                     {25, 5},   {35, 4},    {50, 2},    {125, 1},  {300, 0.5},
                                     {400, 0.25}, {500, 0.2}, {1000, 0.1}};
  // Without this, zero and negative scales would match the first band and get 100.
  if (scale < 1) return previous;
  for (const TBand& band : kBands)
    if (scale <= band.Highest) return band.Multiplier;
  return previous;
}

double StepPixelsFor(TRulerUnit unit, int scale, double multiplier, double pixels_per_inch) {
  double p = pixels_per_inch / 10 * scale / 100;
  if (unit != TRulerUnit::ruInch) p /= 2.54;
  // Pixels ignore the density, so the value worked out above is replaced; 100.0 keeps the division
  // from dropping fractions.
  if (unit == TRulerUnit::ruPixel) p = scale * 5 / 100.0;
  return p * multiplier;
}

double PixelToUnit(double pixels, TRulerUnit unit, int scale, double offset,
                   double pixels_per_inch) {
  const double unscaled = pixels / scale * 100;
  const double inches = unscaled / pixels_per_inch;
  switch (unit) {
    // Each part is cut on its own: offset 2.7 and 48.5 pixels give 2 + 48 = 50, not 51.
    case TRulerUnit::ruPixel: return std::trunc(offset) + std::trunc(unscaled);
    case TRulerUnit::ruInch: return inches + offset;
    case TRulerUnit::ruCenti: return inches * 2.54 + offset;
    case TRulerUnit::ruMilli: return inches * 25.4 + offset;
    case TRulerUnit::ruNone: return offset;
  }
  return offset;
}

std::vector<TScaleMark> ScaleTicks(double step_pixels, int length) {
  std::vector<TScaleMark> ticks;
  // A step of zero or less would never reach a positive length, and the loop would not end.
  if (step_pixels <= 0) return ticks;
  for (int i = 0;; ++i) {
    // Multiplied afresh from i, so rounding errors do not add up along the ruler.
    const double at = i * 2 * step_pixels;
    if (at >= length) break;
    ticks.push_back({static_cast<int>(at), i % 5 == 0});
  }
  return ticks;
}

std::string ScaleNumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // Tiny negatives print as -0.00, which the stripping leaves as -0.
  if (s == "-0") s = "0";
  return s;
}

std::vector<TScaleMark> ScaleNumbers(TRulerUnit unit, double step_pixels, double multiplier,
                                     double offset, bool show_minus, int length) {
  std::vector<TScaleMark> marks;
  if (step_pixels <= 0) return marks;
  for (int i = 1;; ++i) {
    const double at = i * step_pixels;
    if (at >= length) break;
    if (i % 5 != 0) continue;
    TScaleMark mark{static_cast<int>(at)};
    if (i % 10 == 0) {
      // Ten steps make one multiplier's worth: i = 10 at multiplier 0.5 is 0.5 inch, 5 mm or 25
      // pixels before the offset.
      double value = i * multiplier / 10;
      if (unit == TRulerUnit::ruMilli) value *= 10;
      if (unit == TRulerUnit::ruPixel) value *= 50;
      value += offset;
      if (unit == TRulerUnit::ruPixel) value = std::round(value);
      if (unit == TRulerUnit::ruInch) value = std::round(value * 100) / 100;
      if (!show_minus) value = std::fabs(value);
      mark.Text = ScaleNumberText(value);
      mark.Number = true;
    }
    marks.push_back(mark);
  }
  return marks;
}
