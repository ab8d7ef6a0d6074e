#include "platform/core/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Utf8TextTest, DecodesCharactersAndKeepsStrayBytes) {
  struct Case {
    std::string text;
    std::u32string chars;
  };
  const std::vector<Case> cases = {
      {"K\xC3\xB6ln", {U'K', 0xF6, U'l', U'n'}},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", {0x20AC, 0x1F600}},
      // a Windows-1252 byte, an overlong slash, a cut sequence, an encoded surrogate
      {"\xE9t\xC0\xAF", {kStrayUtf8Byte + 0xE9, U't', kStrayUtf8Byte + 0xC0, kStrayUtf8Byte + 0xAF}},
      {"\xE2\x82", {kStrayUtf8Byte + 0xE2, kStrayUtf8Byte + 0x82}},
      {"\xED\xA0\x80", {kStrayUtf8Byte + 0xED, kStrayUtf8Byte + 0xA0, kStrayUtf8Byte + 0x80}},
      {std::string("a\0b", 3), {U'a', 0, U'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8ToChars(c.text), c.chars);
    EXPECT_EQ(Utf8Length(c.text), c.chars.size());
    EXPECT_EQ(CharsToUtf8(c.chars), c.text);  // stray bytes come back as they were
  }
}

TEST(Utf8TextTest, ChangesTheCaseOfEveryLetter) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"j\xC3\xBCrgen \xC3\xB1\xC3\xBA\xC3\xB1" "ez", "J\xC3\x9CRGEN \xC3\x91\xC3\x9A\xC3\x91" "EZ"},
      {"m\xC3\xBCller & s\xC3\xB6hne", "M\xC3\x9CLLER & S\xC3\x96HNE"},
      {"\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "\xC5\xBB\xC3\x93\xC5\x81\xC4\x86"},  // żółć
      {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"},                  // αβγ
      {"\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\x90"},                                  // да
      {"12 \xE2\x82\xAC!", "12 \xE2\x82\xAC!"},
  };
  for (const auto& [lower, upper] : pairs) {
    EXPECT_EQ(Utf8UpperCase(lower), upper);
    EXPECT_EQ(Utf8LowerCase(upper), lower);
  }
  // One character stays one character; stray bytes stay as they are.
  EXPECT_EQ(Utf8UpperCase("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");
  EXPECT_EQ(Utf8UpperCase("caf\xE9"), "CAF\xE9");
}

TEST(Utf8TextTest, LatinBaseLetters) {
  const std::vector<std::pair<char32_t, char32_t>> cases = {
      {U'N', U'N'}, {U'q', U'q'}, {0xD1, U'N'} /* Ñ */, {0xF1, U'n'}, {0xD6, U'O'} /* Ö */,
      {0x141, U'L'} /* Ł */, {0x17B, U'Z'} /* Ż */, {0xD8, U'O'} /* Ø */, {0xC6, U'A'} /* Æ */,
      {0x152, U'O'} /* Œ */, {0xDF, U's'} /* ß */, {0x110, U'D'} /* Đ */, {0x1EA0, U'A'} /* Ạ */,
      {0x1EF9, U'y'} /* ỹ */, {0xDE, 0} /* Þ */, {0xD7, 0} /* × */, {U'1', 0}, {U' ', 0},
      {0x416, 0} /* Ж */, {0x3A9, 0} /* Ω */, {0x4E2D, 0}, {kStrayUtf8Byte + 0xD1, 0},
  };
  for (const auto& [c, base] : cases) EXPECT_EQ(static_cast<uint32_t>(LatinBaseLetter(c)), static_cast<uint32_t>(base)) << std::hex << static_cast<uint32_t>(c);
}

// Names filed by their initial's plain letter: an accented initial stands among its letter's
// names, not after Z; equal filing texts fall back to the bytes.
TEST(Utf8TextTest, FilingOrderPutsAccentedInitialsAmongTheirLetters) {
  std::vector<std::string> names = {"Tomasz", "\xC5\x81ukasz" /* Łukasz */, "Eva",
                                    "\xC3\x89mile" /* Émile */, "Lena", "Emil", "Zo\xC3\xAB"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareFilingTexts(a, b) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"Emil", "\xC3\x89mile", "Eva", "Lena", "\xC5\x81ukasz",
                                             "Tomasz", "Zo\xC3\xAB"}));
  EXPECT_LT(CompareFilingTexts("Emile", "\xC3\x89mile"), 0);  // the plain letter first
  EXPECT_EQ(CompareFilingTexts("Eva", "Eva"), 0);
}

}  // namespace
