// UTF-8 decoding of one character at a time, strict about overlong forms, surrogates and
// the Unicode range; used by the engine's bottom-layer text routines.
#include "engine/storage/utf8_decode.h"

int DecodeUtf8Char(const uint8_t* text, size_t available, char32_t* code_point) {
  const uint8_t lead = text[0];
  const int extra = lead < 0x80   ? 0
                    : lead < 0xC2 ? -1
                    : lead < 0xE0 ? 1
                    : lead < 0xF0 ? 2
                    : lead < 0xF5 ? 3
                                  : -1;
  if (extra == 0) {
    *code_point = lead;
    return 1;
  }
  if (extra > 0 && available > static_cast<size_t>(extra)) {
    char32_t value = lead & (0x3F >> extra);
    bool ok = true;
    for (int i = 1; i <= extra && ok; ++i) {
      ok = (text[i] & 0xC0) == 0x80;
      value = (value << 6) | (text[i] & 0x3F);
    }
    const char32_t lowest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (ok && value >= lowest && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
      *code_point = value;
      return extra + 1;
    }
  }
  *code_point = kStrayUtf8Byte + lead;
  return 1;
}
