// Arithmetic of the time panel (time_panel.h): the minutes model and its normalising, the
// scrolling and drag rules and the box texts. Used by the panel widget; no Qt here.
#include "organizer/controls/time_panel_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Keeps the minutes model consistent, clamps scrolling, converts between pixels and minutes, and
// fills the hours and minutes texts. The functions share no state: each works from its arguments
// alone, and Normalize edits the caller's model in place. Its clamps run in a fixed order, since
// the span and pause checks rely on start and finish already being in range.
void Normalize(TTimeMinutes& m, bool simple, int showDays) {
  if (simple) {
    m.x = std::clamp(m.x, 0, kMinutesPerDay - 1);
    return;
  }
  m.f = std::min(m.f, (showDays == 1 ? 1 : 2) * kMinutesPerDay - 1);
  m.s = std::clamp(m.s, 0, kMinutesPerDay - 1);
  m.f = std::max(m.f, 0);
  m.p = std::max(m.p, 0);
  // Start 1439 and finish 3000 on two days: finish was first cut to 2879, a span of 1440, so it
  // ends at 2878.
  if (m.f - m.s >= kMinutesPerDay) m.f = m.s + kMinutesPerDay - 1;
  if (m.f < m.s) {
    m.f = m.s;
    m.p = 0;
  } else if (m.f < m.s + m.p) {
    m.p = m.f - m.s;
  }
}

int ScrollTarget(int top, bool down, int minutes, int showDays) {
  if (down) return std::min(top + minutes, (showDays == 1 ? 1 : 2) * kMinutesPerDay - 1);
  return std::max(top - minutes, 0);
}

int DragMinutes(int distance, int hourHeight, int timeShift) {
  // Multiplying before dividing keeps parts of an hour: 13 pixels at 26 per hour give 30 minutes.
  long minutes = static_cast<long>(distance) * 60 / hourHeight;
  return static_cast<int>(minutes / timeShift * timeShift);
}

int TimeY(int minutes, int firstHour, int topMin, int hourHeight, int offset) {
  return (minutes / 60 - firstHour) * hourHeight + hourHeight * (minutes % 60) / 60 -
         hourHeight * topMin / 60 + offset;
}

std::string FormatHoursMins(const std::string& format, int hours, int mins) {
  const int values[2] = {hours, mins};
  int used = 0;
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[flags][width][.precision]conversion, with small numbers only.
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ 0#", format[j]) != nullptr) ++j;
    // Two digits at most keep the width and precision under 100, so a filled directive fits the
    // buffer below.
    size_t digits = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && digits < 2) ++j, ++digits;
    if (j < format.size() && format[j] == '.') {
      ++j;
      digits = 0;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && digits < 2) ++j, ++digits;
    }
    if (j < format.size() && std::strchr("diuxX", format[j]) != nullptr && used < 2) {
      // The values are signed ints, so i and u are both printed as d.
      std::string spec = format.substr(i, j - i) + (format[j] == 'i' || format[j] == 'u' ? 'd' : format[j]);
      char buffer[128];
      std::snprintf(buffer, sizeof buffer, spec.c_str(), values[used++]);
      out += buffer;
      i = j + 1;
    } else {
      out += format.substr(i, j - i);  // not a directive we fill: copied as it stands
      i = j;
    }
  }
  return out;
}
