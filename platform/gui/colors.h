// Colour names the controls use for their default looks: the class library's named colours
// and the system colours of the classic grey look in which the controls draw their own
// buttons, frames and hint boxes. Fixed values, not the desktop palette, so a control looks
// the same under every theme and its pictures stay comparable.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Named colours.
inline QColor clBlack() { return QColor(0, 0, 0); }
inline QColor clMaroon() { return QColor(128, 0, 0); }
inline QColor clNavy() { return QColor(0, 0, 128); }
inline QColor clTeal() { return QColor(0, 128, 128); }
inline QColor clGray() { return QColor(128, 128, 128); }
inline QColor clSilver() { return QColor(192, 192, 192); }
inline QColor clRed() { return QColor(255, 0, 0); }
inline QColor clLime() { return QColor(0, 255, 0); }
inline QColor clYellow() { return QColor(255, 255, 0); }
inline QColor clAqua() { return QColor(0, 255, 255); }
inline QColor clWhite() { return QColor(255, 255, 255); }

// System colours of the classic look.
inline QColor clBtnFace() { return QColor(212, 208, 200); }       // button and panel face
inline QColor clBtnHighlight() { return QColor(255, 255, 255); }  // lit edge of a raised face
inline QColor clBtnShadow() { return QColor(128, 128, 128); }     // shaded edge of a raised face
inline QColor cl3DDkShadow() { return QColor(64, 64, 64); }       // outer shaded edge
inline QColor cl3DLight() { return QColor(223, 223, 223); }       // inner lit edge
inline QColor clBtnText() { return QColor(0, 0, 0); }             // glyphs and text on a face

// A colour as the organizer stores it ($00BBGGRR) and back.
inline QColor ColorFromValue(uint32_t value) {
  return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}
inline uint32_t ValueFromColor(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
         static_cast<uint32_t>(color.blue()) << 16;
}

// How well two colours read on each other: the ratio of their relative luminances (each plus
// 0.05), from 1 (the same) to 21 (black on white). Text wants 4.5 or more.
inline double ContrastRatio(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
