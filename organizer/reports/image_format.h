// TVqImageFormat: how one picture is placed in a report document: its size, scaling and
// border. The report creates one per picture from the picture's pixel size and lets its host
// change it (TVqRTF::OnImageFormat) before the picture is written.
#pragma once

#include <cstdint>
#include <functional>

class TVqImageFormat {
 public:
  // The size of a pixel at 96 pixels per inch, in millimetres.
  static constexpr double kMillimetresPerPixel = 0.264596930676;

  // The size in millimetres is that of the pixels at 96 pixels per inch; scaling 100 %, no
  // border.
  TVqImageFormat(uint16_t width_px, uint16_t height_px)
      : WidthMM(width_px * kMillimetresPerPixel),
        HeightMM(height_px * kMillimetresPerPixel),
        WidthPx(width_px),
        HeightPx(height_px) {}

  double WidthMM;
  double HeightMM;
  uint16_t WidthPx;
  uint16_t HeightPx;
  int16_t ScaleX = 100;  // per cent
  int16_t ScaleY = 100;
  // 0 none, 1 single, 2 double, 3 thick, 4 shadowed, 5 dotted, 6 hairline.
  uint8_t BorderStyle = 0;
  float BorderWidth = 0;     // points
  uint16_t BorderColor = 0;  // index into the report's Palette
  uint8_t BorderTwips = 0;   // the width written into the document

  // Style and colour as given; the width is limited to 3.5 points and written as twips (at
  // most 75); a width of 0 twips means no border.
  void SetBorder(uint8_t Style, float Width, uint16_t Color);
};

// Called for every picture with the format index the template gave (the number in
// FIMG(value, n)) and the picture's format, which the handler may change.
using TVqOnImageFormat = std::function<void(int FormatIndex, TVqImageFormat& ImageFormat)>;
