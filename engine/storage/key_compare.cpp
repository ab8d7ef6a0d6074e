// Key comparison for indexes and datasets. The soANSI collation is built in: a three-level
// comparison (base letter, accent, case) over Unicode code points with fixed tables for the
// Latin, Greek and Cyrillic letters, so it gives the same order on every machine whatever
// its locale. soASCII is byte order. Part of the engine's bottom layer; the key and index
// code above picks the collation of a database.
#include "engine/storage/key_compare.h"

#include <algorithm>
#include <cstdint>

#include "engine/storage/utf8_decode.h"

namespace {

// Reads UTF-8 code points up to the end or the first zero byte.
class Utf8Reader {
 public:
  Utf8Reader(const void* text, int length)
      : p_(static_cast<const uint8_t*>(text)), end_(p_ + std::max(length, 0)) {}

  bool Next(char32_t& c) {
    if (p_ >= end_ || *p_ == 0) return false;
    p_ += DecodeUtf8Char(p_, static_cast<size_t>(end_ - p_), &c);
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Reads UTF-16LE code points up to the end or the first zero character.
class Utf16Reader {
 public:
  Utf16Reader(const void* text, int byte_length)
      : p_(static_cast<const uint8_t*>(text)), end_(p_ + std::max(byte_length, 0) / 2 * 2) {}

  bool Next(char32_t& c) {
    if (end_ - p_ < 2) return false;
    const char32_t unit = Unit(p_);
    if (unit == 0) return false;
    p_ += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 2) {
      const char32_t low = Unit(p_);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p_ += 2;
        c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        return true;
      }
    }
    c = unit;
    return true;
  }

 private:
  static char32_t Unit(const uint8_t* at) { return at[0] | (static_cast<char32_t>(at[1]) << 8); }
  const uint8_t* p_;
  const uint8_t* end_;
};

// Base letters of U+00E0..U+00FF and U+0100..U+017F; '-' keeps the letter as it is.
const char kLatin1Base[] = "aaaaaa-ceeeeiiii-nooooo-ouuuuy-y";
const char kLatinExtendedABase[] =
    "aaaaaaccccccccdd" "ddeeeeeeeeeegggg" "gggghhhhiiiiiiii" "ii--jjkk-lllllll"
    "lllnnnnnnn--oooo" "oo--rrrrrrssssss" "ssttttttuuuuuuuu" "uuuuwwyyyzzzzzzs";

// The lower-case form of c for the letters of the Latin, Greek and Cyrillic blocks.
char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    const bool even_upper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (even_upper && c % 2 == 0) return c + 1;
    if (odd_upper && c % 2 == 1) return c + 1;
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Level 1: the folded letter without its accent.
uint32_t BaseWeight(char32_t c) {
  const char32_t folded = FoldCase(c);
  char base = '-';
  if (folded >= 0xE0 && folded <= 0xFF) base = kLatin1Base[folded - 0xE0];
  if (folded >= 0x100 && folded <= 0x17F) base = kLatinExtendedABase[folded - 0x100];
  return base == '-' ? folded : static_cast<uint32_t>(base);
}

// Level 2: the folded letter with its accent.
uint32_t AccentWeight(char32_t c) { return FoldCase(c); }

// Level 3: lower case before upper case.
uint32_t CaseWeight(char32_t c) { return FoldCase(c) != c ? 1 : 0; }

// Compares two texts by one weight per character; a prefix sorts first.
template <class Reader, class Weight>
int CompareLevel(Reader a, Reader b, Weight weight) {
  char32_t x = 0;
  char32_t y = 0;
  for (;;) {
    const bool has_a = a.Next(x);
    const bool has_b = b.Next(y);
    if (!has_a || !has_b) return static_cast<int>(has_a) - static_cast<int>(has_b);
    const uint32_t wx = weight(x);
    const uint32_t wy = weight(y);
    if (wx != wy) return wx < wy ? -1 : 1;
  }
}

template <class Reader>
int Collate(const Reader& a, const Reader& b, bool case_insensitive) {
  int result = CompareLevel(a, b, BaseWeight);
  if (result == 0) result = CompareLevel(a, b, AccentWeight);
  if (result == 0 && !case_insensitive) result = CompareLevel(a, b, CaseWeight);
  return result;
}

}  // namespace

int CompareAnsiKeyText(const void* first, const void* second, int length1, int length2,
                       bool case_insensitive, bool partial) {
  const int result = Collate(Utf8Reader(first, length1), Utf8Reader(second, length2), case_insensitive);
  if (result != 0 || partial) return result;
  return length1 - length2;
}

int CompareAsciiKeyText(const void* first, const void* second, int length1, int length2,
                        bool case_insensitive, bool partial) {
  const uint8_t* a = static_cast<const uint8_t*>(first);
  const uint8_t* b = static_cast<const uint8_t*>(second);
  const int common = std::max(0, std::min(length1, length2));
  for (int i = 0; i < common; ++i) {
    int x = a[i];
    int y = b[i];
    if (case_insensitive) {
      if (x >= 'a' && x <= 'z') x -= 0x20;
      if (y >= 'a' && y <= 'z') y -= 0x20;
    }
    if (x != y) return x - y;
  }
  return partial ? 0 : length1 - length2;
}

int CompareWideKeyText(const void* first, const void* second, int length1, int length2,
                       bool case_insensitive, bool partial) {
  if (partial) length1 = length2 = std::min(length1, length2);
  return Collate(Utf16Reader(first, length1), Utf16Reader(second, length2), case_insensitive);
}

int CompareFloatValues(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}
