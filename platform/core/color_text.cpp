// Colour names and colour texts.
#include "platform/core/color_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

struct TColorName {
  uint32_t Value;
  const char* Name;
};

// The named colours of the class library, in $00BBGGRR.
constexpr TColorName kColorNames[] = {
    {0x000000, "clBlack"},  {0x000080, "clMaroon"},     {0x008000, "clGreen"},
    {0x008080, "clOlive"},  {0x800000, "clNavy"},       {0x800080, "clPurple"},
    {0x808000, "clTeal"},   {0x808080, "clGray"},       {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},    {0x00FF00, "clLime"},       {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},   {0xFF00FF, "clFuchsia"},    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},  {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},  {0xA4A0A0, "clMedGray"},
};

constexpr uint32_t kLargestColor = 0xFFFFFF;

}  // namespace

std::string ColorToString(uint32_t color) {
  // The comparison covers all 32 bits, so a value with a non-zero top byte matches no name and is
  // written as digits. 0x104E4A has no name either and becomes "$00104E4A".
  for (const TColorName& c : kColorNames)
    if (c.Value == color) return c.Name;
  char text[16];
  std::snprintf(text, sizeof text, "$%.8X", static_cast<unsigned>(color));
  return text;
}

bool StringToColor(const std::string& text, uint32_t& color) {
  for (const TColorName& c : kColorNames)
    if (strcasecmp(text.c_str(), c.Name) == 0) {
      color = c.Value;
      return true;
    }
  if (text.empty()) return false;
  const bool hex = text[0] == '$';
  const char* digits = text.c_str() + (hex ? 1 : 0);
  // strtoull would accept a leading sign or space itself and turn "-5" into a huge unsigned
  // number, so these are refused up front, as is a "$" with nothing after it.
  if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
  // Three separate failures: errno reports a number beyond 64 bits, a leftover character such as
  // the "a" in "12abc" stops short of the terminator, and "$1000000" is one above the limit. color
  // is assigned only after all three pass.
  if (errno != 0 || *end != '\0' || value > kLargestColor) return false;
  color = static_cast<uint32_t>(value);
  return true;
}

uint32_t StringToColorDef(const std::string& text, uint32_t default_color) {
  uint32_t color = default_color;
  return StringToColor(text, color) ? color : default_color;
}
