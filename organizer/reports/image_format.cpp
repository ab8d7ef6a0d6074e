// The placing of one picture.
#include "organizer/reports/image_format.h"

#include <algorithm>
#include <cmath>

void TVqImageFormat::SetBorder(uint8_t Style, float Width, uint16_t Color) {
  BorderStyle = Style;
  BorderWidth = std::clamp(Width, 0.0f, 3.5f);
  BorderTwips = static_cast<uint8_t>(std::min(75L, std::lround(BorderWidth * 20)));
  if (BorderTwips == 0) BorderStyle = 0;
  BorderColor = Color;
}
