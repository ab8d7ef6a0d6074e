/*
 * Runs the four key comparisons on small hand-picked inputs and checks the sign of what they
 * return. The helpers Ansi, Ascii and Wide turn strings into pointers and byte lengths and reduce
 * the result through Sign; Wide first converts its texts through Utf16. Tables of TextCase hold
 * pairs for the two byte-text comparisons, while separate tests cover embedded zero bytes, long
 * keys, the locale and random texts. The locale test changes process-wide state and puts it back
 * at its end.
 */
#include "engine/storage/key_compare.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace {

// The comparisons may return byte or length differences, not just -1 and 1: "B" against "a" in
// byte order gives 0x42 - 0x61 = -31, which becomes -1 here.
int Sign(int value) { return (value > 0) - (value < 0); }

int Ansi(const std::string& a, const std::string& b, bool ci, bool partial = false) {
  return Sign(CompareAnsiKeyText(a.data(), b.data(), static_cast<int>(a.size()),
                                 static_cast<int>(b.size()), ci, partial));
}

int Ascii(const std::string& a, const std::string& b, bool ci, bool partial = false) {
  return Sign(CompareAsciiKeyText(a.data(), b.data(), static_cast<int>(a.size()),
                                  static_cast<int>(b.size()), ci, partial));
}

// UTF-16LE bytes of UTF-8 text (BMP characters only, enough for these tests).
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    // Low byte first, the order in which the wide comparison reads a unit: U+00E9 becomes the
    // bytes E9 00.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

int Wide(const std::u16string& a, const std::u16string& b, bool ci, bool partial = false) {
  // The lengths passed on count bytes, not characters, so u"abc" is passed as 6.
  const std::string x = Utf16(a);
  const std::string y = Utf16(b);
  return Sign(CompareWideKeyText(x.data(), y.data(), static_cast<int>(x.size()),
                                 static_cast<int>(y.size()), ci, partial));
}

// Two texts, the flags, and the expected sign of the comparison.
struct TextCase {
  // A literal becomes a std::string up to its first zero byte, so a text with a zero inside needs
  // a test of its own.
  const char* a;
  const char* b;
  bool ci;
  bool partial;
  int sign;
};

TEST(CompareAsciiKeyText, ByteOrderWithOptionalLetterFolding) {
  const TextCase cases[] = {
      {"ab", "abc", false, false, -1},
      {"ab", "abc", false, true, 0},
      {"abc", "ABC", true, false, 0},
      {"abc", "ABC", false, false, 1},
      {"B", "a", false, false, -1},  // byte order: upper case first
      {"B", "a", true, false, 1},
      {"[", "a", true, false, 1},  // 'a' folds to 'A', below '['
      {"\xC3\xA9", "f", false, false, 1},
      {"", "", false, false, 0},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(c.sign, Ascii(c.a, c.b, c.ci, c.partial)) << c.a << " ~ " << c.b;
}

// Each level runs over the whole text before the next begins. "éa" against "eb" ties on the base
// letter e and is decided by a < b before accents count; æ has no base letter and weighs its own
// code 0xE6, above z at 0x7A.
TEST(CompareAnsiKeyText, CollationCases) {
  const TextCase cases[] = {
      {"ab", "abc", false, false, -1},
      {"ab", "abc", false, true, -1},  // the shorter text's end takes part
      {"abc", "abc", false, true, 0},
      {"abc", "ABC", true, false, 0},
      {"abc", "ABC", false, false, -1},  // lower case first
      {"a", "B", false, false, -1},      // letters before case
      {"B", "a", true, false, 1},
      {"e", "\xC3\xA9", false, false, -1},         // e < é
      {"\xC3\xA9", "f", false, false, -1},         // é < f
      {"\xC3\xA9" "a", "eb", false, false, -1},    // base letters decide before accents
      {"\xC3\x89", "\xC3\xA9", true, false, 0},    // É = é ignoring case
      {"\xC3\x89", "\xC3\xA9", false, false, 1},
      {"\xC3\x84", "a", true, false, 1},           // Ä is not a
      {"\xC5\x81" "ad", "Lac", true, false, 1},    // Ład after Lac
      {"\xD0\x91", "\xD0\xB1", true, false, 0},    // Cyrillic Б = б
      {"\xCE\xA9", "\xCF\x89", true, false, 0},    // Greek Ω = ω
      {"Z", "\xC3\xA6", false, false, -1},         // æ after the base letters
      {"", "", false, false, 0},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(c.sign, Ansi(c.a, c.b, c.ci, c.partial)) << c.a << " ~ " << c.b << " ci " << c.ci;
}

TEST(CompareAnsiKeyText, EqualTextsOfUnequalLengthFallBackToLength) {
  // A zero byte ends the text, so these collate equal.
  const std::string a("ab\0x", 4);
  // Both texts end after "ab", so without partial the lengths decide, 4 - 2 being positive; with
  // partial the tie stays 0.
  const std::string b("ab", 2);
  EXPECT_EQ(1, Ansi(a, b, false, false));
  EXPECT_EQ(0, Ansi(a, b, false, true));
}

TEST(CompareAnsiKeyText, LongestKeysCompareBeyond255Bytes) {
  std::string a(400, 'k');
  std::string b = a;
  // The difference lies past position 255, so a length or position kept in one byte would miss it.
  b[350] = 'm';
  EXPECT_EQ(-1, Ansi(a, b, false));
  EXPECT_EQ(1, Ansi(b, a, true));
  EXPECT_EQ(-1, Ascii(a, b, false));
}

TEST(CompareAnsiKeyText, OrderDoesNotDependOnTheLocale) {
  const std::vector<std::string> texts = {"apple", "Apple", "\xC3\xA4pfel", "Zebra", "zoo", "\xC3\x9F", "_x"};
  std::vector<int> before;
  for (const auto& a : texts)
    for (const auto& b : texts) before.push_back(Ansi(a, b, false));
  // Copied into a string because later setlocale calls may overwrite the buffer the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "C"}) {
    // A locale that is not installed makes setlocale return null and is skipped.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    size_t i = 0;
    for (const auto& a : texts)
      for (const auto& b : texts) EXPECT_EQ(before[i++], Ansi(a, b, false)) << locale;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

// Antisymmetry and transitivity on random texts: an index needs a consistent order.
TEST(CompareAnsiKeyText, IsAConsistentOrderOnRandomTexts) {
  const uint64_t seed = 4242;
  RandomSource random(seed);
  // Few, short pieces make ties and shared prefixes frequent; "\xFF" is not valid UTF-8, so
  // malformed text takes part as well.
  const std::vector<std::string> pieces = {"a", "A", "b", "B", "\xC3\xA4", "\xC3\x84", "e",
                                           "\xC3\xA9", "\xC3\x89", "1", " ", "\xFF"};
  auto text = [&] {
    std::string t;
    for (uint32_t n = random.Below(4); n > 0; --n) t += pieces[random.Below(static_cast<uint32_t>(pieces.size()))];
    return t;
  };
  for (bool ci : {false, true}) {
    for (int round = 0; round < 3000; ++round) {
      const std::string a = text(), b = text(), c = text();
      ASSERT_EQ(Ansi(a, b, ci), -Ansi(b, a, ci)) << "seed " << seed;
      // Using <= lets ties take part, so texts that compare equal must also agree about a third
      // one.
      if (Ansi(a, b, ci) <= 0 && Ansi(b, c, ci) <= 0) {
        ASSERT_LE(Ansi(a, c, ci), 0) << "seed " << seed;
      }
    }
  }
}

TEST(CompareWideKeyText, UsesTheSameCollation) {
  EXPECT_EQ(-1, Wide(u"ab", u"abc", false));
  EXPECT_EQ(0, Wide(u"ab", u"abc", false, true));  // partial: cut to the shorter length
  EXPECT_EQ(0, Wide(u"ABC", u"abc", true));
  EXPECT_EQ(-1, Wide(u"abc", u"ABC", false));
  EXPECT_EQ(-1, Wide(u"e", u"\u00e9", false));
  EXPECT_EQ(-1, Wide(u"\u00e9", u"f", false));
  EXPECT_EQ(Ansi("\xC3\xA9" "a", "eb", false), Wide(u"\u00e9a", u"eb", false));
}

TEST(CompareFloatValues, Cases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(-1, CompareFloatValues(1.0, 2.0));
  EXPECT_EQ(1, CompareFloatValues(2.0, 1.0));
  EXPECT_EQ(0, CompareFloatValues(-0.0, 0.0));
  // A NaN is neither less nor greater than 1.0, so both tests fail and the result is 0.
  EXPECT_EQ(0, CompareFloatValues(nan, 1.0));
  EXPECT_EQ(-1, CompareFloatValues(-std::numeric_limits<double>::infinity(), -1e308));
}

}  // namespace
