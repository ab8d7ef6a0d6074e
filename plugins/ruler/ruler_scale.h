// The arithmetic of a measuring scale, without a window: how many screen pixels one step of
// the scale takes at a zoom factor, which ticks and numbers stand where, what a distance in
// pixels measures, and an offset carried from one unit into another.
#pragma once

#include <string>
#include <vector>

enum class TRulerUnit { ruCenti, ruMilli, ruInch, ruPixel, ruNone };

// The unit's value of the given number of millimetres' worth: units per millimetre
// (pixels: pixels_per_inch / 25.4).
double UnitsPerMillimetre(TRulerUnit unit, double pixels_per_inch);

// The offset expressed in new_unit.
double ConvertOffset(double offset, TRulerUnit old_unit, TRulerUnit new_unit,
                     double pixels_per_inch);

// How many scale steps one number step spans at scale (percent): 100 at 1 down to 0.1 at 501
// to 1000; previous for any other scale.
double UnitMultiplierFor(int scale, double previous);

// Screen pixels between two scale steps: a tenth of an inch (a millimetre for the metric
// units and none; five pixels for pixels) at scale percent, times the multiplier.
double StepPixelsFor(TRulerUnit unit, int scale, double multiplier, double pixels_per_inch);

// What a distance of pixels measures in unit at scale and offset.
double PixelToUnit(double pixels, TRulerUnit unit, int scale, double offset,
                   double pixels_per_inch);

// One mark of the scale, at a pixel position along the ruler.
struct TScaleMark {
  int Position;      // pixels from the ruler's start
  bool Long = false; // ticks: a long tick
  std::string Text;  // numbers: the text shown
  bool Number = false;  // numbers: a number (else the short middle mark)
};

// The ticks along a ruler of length pixels: every two steps, every fifth one long.
std::vector<TScaleMark> ScaleTicks(double step_pixels, int length);
// The numbers (every ten steps) and middle marks (every five steps between them) along a
// ruler of length pixels; the start carries none.
std::vector<TScaleMark> ScaleNumbers(TRulerUnit unit, double step_pixels, double multiplier,
                                     double offset, bool show_minus, int length);

// A value as the scale writes it: at most two decimals, no trailing zeros ("1", "0.25", "-2").
std::string ScaleNumberText(double value);
