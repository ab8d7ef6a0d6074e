// The time panel's arithmetic, free of windows: the minutes model of its boxes and the rule
// that keeps them consistent, the scrolling of the time line, the conversion of a drag
// distance into minutes, the vertical place of a time, and the texts of its boxes.
#pragma once

#include <string>

// The panel's times in minutes from midnight of the first day.
struct TTimeMinutes {
  int s = 0;  // start, always on day 1
  int f = 0;  // finish, on day 1 or 2
  int x = 0;  // the simple mode's single time
  int p = 0;  // pause inside the start..finish span
  bool operator==(const TTimeMinutes&) const = default;
};

constexpr int kMinutesPerDay = 1440;

// Makes the model consistent. Simple mode: x is clamped into day 1. Otherwise: finish stays
// within the days shown (1 or 2), no time is negative, start stays on day 1, the span from
// start to finish is at most 23 h 59 min, finish never precedes start (the pause then
// vanishes) and the pause fits into the span.
void Normalize(TTimeMinutes& m, bool simple, int showDays);

// Duration of the model: finish less start less pause.
inline int DurationOf(const TTimeMinutes& m) { return m.f - m.s - m.p; }

// The time at the top of the line after scrolling `minutes` down (or up) from `top`,
// clamped into the days shown.
int ScrollTarget(int top, bool down, int minutes, int showDays);

// Minutes a box moves for a drag of `distance` pixels on a line of `hourHeight` pixels per
// hour: the whole steps of `timeShift` minutes covered. REQUIRES: hourHeight > 0, timeShift > 0.
int DragMinutes(int distance, int hourHeight, int timeShift);

// Vertical place of the time `minutes` (days included) on a line whose top shows hour
// `firstHour` (days included) and `topMin` minutes; `offset` is added.
int TimeY(int minutes, int firstHour, int topMin, int hourHeight, int offset);

// A duration or pause text: `format` with the printf-style integer directives (%d, %2d,
// %.2d, %x ...) filled with hours and then minutes. Any other directive, and a directive
// beyond the second, is copied as it stands; "%%" gives "%".
std::string FormatHoursMins(const std::string& format, int hours, int mins);
