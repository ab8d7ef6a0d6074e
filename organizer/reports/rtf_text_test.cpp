// Escaping values into RTF text, and the escape rules of raw RTF bytes.
#include "organizer/reports/rtf_text.h"

#include <gtest/gtest.h>

#include <string>

#include "organizer/reports/rtf_syntax.h"

namespace {

TEST(EncodeRtfText, EscapesAndCodePage) {
  const struct {
    std::string text;
    std::string rtf;
  } cases[] = {
      {"a{b}\\c", "a\\{b\\}\\\\c"},
      {"Caf\xC3\xA9", "Caf\\'E9"},  // é
      {"\xE2\x82\xAC", "\\'80"},    // €
      {"\xCE\xA9", "\\u937?"},      // Ω
      {"\xEF\xBF\xBD", "\\u-3?"},   // U+FFFD: the code unit as a signed 16-bit number
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600 as two UTF-16 units
      {"\xC2\x81", "\\u129?"},                      // a C1 control has no Windows-1252 byte
      {"\xE2\x80\x9C"
       "x"
       "\xE2\x80\x9D",
       "\\'93x\\'94"},  // typographic quotes
      {"\xC3\xBF", "\\'FF"},
      {"a\tb\x0B"
       "c\x0C"
       "d\re\nf",
       "a\\tab b\\line c\\page d\\par e\\par f"},
      // the organizer's notes have line feeds only; with CR LF the feed stays as it is
      {"one\ntwo\r\nthree\n\nfour\n", "one\\par two\\par \nthree\\par \\par four\\par "},
      {"\xE9t\xE9", "\\'E9t\\'E9"},  // bytes that are no UTF-8 count as Windows-1252
      {"\xC3", "\\'C3"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeRtfText(c.text), c.rtf) << c.text;
}

TEST(EncodeRtfText, ByteValuesAreUpperCaseHex) {
  // The Windows-1252 byte of each character from 0xA0 to 0xFF is the code point itself.
  for (char32_t cp = 0xA0; cp <= 0xFF; ++cp) {
    const std::string utf8 = {static_cast<char>(0xC0 | (cp >> 6)),
                              static_cast<char>(0x80 | (cp & 0x3F))};
    char expected[8];
    std::snprintf(expected, sizeof expected, "\\'%02X", static_cast<unsigned>(cp));
    EXPECT_EQ(EncodeRtfText(utf8), expected);
  }
  EXPECT_EQ(Windows1252Byte(0x2122), 0x99);
  EXPECT_EQ(Windows1252Byte(0x0178), 0x9F);
  EXPECT_EQ(Windows1252Byte(0x81), -1);
}

TEST(RtfSyntax, EscapesFollowBackslashRuns) {
  const std::string text = "a\\}b\\\\}c\\\\\\}";
  EXPECT_FALSE(RtfEscapedAt(text, 0));
  EXPECT_TRUE(RtfEscapedAt(text, 2));   // \}
  EXPECT_FALSE(RtfEscapedAt(text, 6));  // \\ then }
  EXPECT_TRUE(RtfEscapedAt(text, 11));  // \\\}
}

TEST(RtfSyntax, GroupEndsCountOnlyRealBraces) {
  const struct {
    std::string rtf;
    size_t end;
  } cases[] = {
      {"{a{b}c}d", 7},
      {"{a\\}b}x", 6},
      {"{a\\\\}b}", 5},
      {"{\\pict\\bin2 }}}x", 15},  // the payload holds the two braces
      {"{\\pict\\bin2}}}}x", 14},  // without a space the payload starts at once
      {"{\\bin9999 }", std::string::npos},
      {"{\\binx}", 7},
      {"{open", std::string::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfGroupEnd(c.rtf, 0, 0), c.end) << c.rtf;
  EXPECT_EQ(RtfGroupEnd("a}b", 0, 1), 2u);
  EXPECT_EQ(RtfSkipBackslash("\\", 0), 1u);
}

}  // namespace

TEST(Windows1252ToUtf8, EveryByteRoundTripsThroughEncodeRtfText) {
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80 \x93x\x94"), "Café € “x”");
  // Every byte 128-255 comes back as its own escape; the undefined five as \u of their value.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string utf8 = Windows1252ToUtf8(std::string(1, static_cast<char>(byte)));
    char expected[16];
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
      std::snprintf(expected, sizeof expected, "\\u%d?", byte);
    else
      std::snprintf(expected, sizeof expected, "\\'%02X", static_cast<unsigned>(byte));
    EXPECT_EQ(EncodeRtfText(utf8), expected) << byte;
  }
}
