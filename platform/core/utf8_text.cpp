// UTF-8 decoding and encoding, letter case and plain Latin letters.
//
// Letter case comes from the C library's UTF-8 character classes (the "C.UTF-8" locale, which
// every system of ours has, asked for explicitly so that the user's own locale plays no part);
// without it only the letters of Latin-1 change case.
#include "platform/core/utf8_text.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace {

// The function-local static runs newlocale once, on first use, and keeps the handle for the rest
// of the process. A failed attempt is kept as well, so callers must test for the zero handle each
// time.
locale_t Utf8CharacterClasses() {
  static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return classes;
}

// Small letters 0xE0..0xFE stand 0x20 above their capitals: 0xE9 (é) gives 0xC9 (É). 0xF7 is the
// division sign, not a letter, and the capital of 0xFF (ÿ) lies outside Latin-1, at U+0178.
char32_t Latin1Upper(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  return c == 0xFF ? 0x178 : c;
}

// The mirror of Latin1Upper: 0xD7 is the multiplication sign and stays, and U+0178 comes back to
// 0xFF.
char32_t Latin1Lower(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c == 0x178 ? 0xFF : c;
}

// Plain letters of U+00C0..U+024F and U+1E00..U+1EFF, one per code point; '.' for none.
constexpr std::string_view kLatinBases1 =
    "AAAAAAACEEEEIIIIDNOOOOO.OUUUUY.saaaaaaaceeeeiiiidnooooo.ouuuuy.y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKk.LlLlLlL"
    "lLlNnNnNn.NnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz."
    "bBBb...Cc.DDd....FfG...IKkl..NnOOo..Pp.....tTtTUu.VYyZz........."
    "....DDdLLlNNnAaIiOoUuUuUuUuUu.AaAaAaGgGgKkOoOo..jDDdGg..NnAaAaOo"
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt..HhNd..ZzAaEeOoOoOoOoYylntj..ACcLTs"
    "z..B..EeJj.qRrYy";
constexpr std::string_view kLatinBases2 =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
    "WwWwWwWwWwXxXxYyZzZzZzhtwya...S.AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy....Yy";

// The index is the distance from first, so the tables must keep exactly one character per code
// point: for Ñ, 0xD1 - 0xC0 = 17, and entry 17 is 'N'. The c < first test must come first, because
// the unsigned subtraction would wrap.
char32_t BaseFromTable(std::string_view table, char32_t first, char32_t c) {
  if (c < first || c - first >= table.size()) return 0;
  const char base = table[c - first];
  return base == '.' ? 0 : static_cast<char32_t>(base);
}

// Each decoding step consumes at least one byte, so the loop ends on malformed text too. A mapped
// character may need another number of bytes, so the reserved size is only an estimate.
template <typename Map>
std::string MapChars(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += DecodeUtf8Char(text, i, c);
    AppendUtf8(out, map(c));
  }
  return out;
}

}  // namespace

size_t DecodeUtf8Char(std::string_view text, size_t at, char32_t& code_point) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(at);
  // The stray result is set in advance; every early "return 1" below relies on it, and only a
  // fully checked sequence overwrites it.
  code_point = kStrayUtf8Byte + lead;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms; 0x80..0xBF are
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 1;
  }
  // A sequence cut off by the end consumes only its lead byte; the bytes after it are decoded in
  // their own right, so E2 82 becomes two stray characters.
  if (at + length > text.size()) return 1;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 1;
    value = (value << 6) | (byte(at + k) & 0x3F);
  }
  // The minimum catches overlong forms: E0 80 AF yields 0x2F, below 0x800. ED A0 80 yields 0xD800,
  // a surrogate.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  code_point = value;
  return length;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point >= kStrayUtf8Byte) {
    // This test must precede the length branches, or a stray byte would be written as a four-byte
    // sequence.
    out += static_cast<char>(code_point - kStrayUtf8Byte);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // For U+20AC the three bytes are E0|2, 80|02 and 80|2C, that is E2 82 AC.
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::u32string Utf8ToChars(std::string_view text) {
  std::u32string chars;
  // No character takes less than one byte, so this capacity is always enough.
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += DecodeUtf8Char(text, i, c);
    chars += c;
  }
  return chars;
}

std::string CharsToUtf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) AppendUtf8(out, c);
  return out;
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    char32_t c = 0;
    i += DecodeUtf8Char(text, i, c);
  }
  return count;
}

char32_t UpperChar(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  // Stray bytes are not characters and must not reach the C library's case function.
  if (c >= kStrayUtf8Byte) return c;
  const locale_t classes = Utf8CharacterClasses();
  if (classes == static_cast<locale_t>(0)) return Latin1Upper(c);
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), classes));
}

char32_t LowerChar(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  if (c >= kStrayUtf8Byte) return c;
  const locale_t classes = Utf8CharacterClasses();
  if (classes == static_cast<locale_t>(0)) return Latin1Lower(c);
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), classes));
}

std::string Utf8UpperCase(std::string_view text) { return MapChars(text, UpperChar); }
std::string Utf8LowerCase(std::string_view text) { return MapChars(text, LowerChar); }

char32_t LatinBaseLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c;
  // Code points below 0xC0 and from U+0250 up to U+1DFF fall outside the first table and give 0.
  if (c < 0x1E00) return BaseFromTable(kLatinBases1, 0xC0, c);
  return BaseFromTable(kLatinBases2, 0x1E00, c);
}

std::string FilingText(std::string_view text) {
  if (text.empty()) return std::string();
  char32_t first = 0;
  const size_t length = DecodeUtf8Char(text, 0, first);
  const char32_t base = LatinBaseLetter(first);
  if (base == 0) return std::string(text);
  // The base letter is ASCII, so one char holds it; length skips all bytes of the replaced
  // character.
  return static_cast<char>(base) + std::string(text.substr(length));
}

int CompareFilingTexts(std::string_view a, std::string_view b) {
  const int filed = FilingText(a).compare(FilingText(b));
  // The byte comparison makes the order total: 0 comes back only for identical texts.
  return filed != 0 ? filed : a.compare(b);
}
