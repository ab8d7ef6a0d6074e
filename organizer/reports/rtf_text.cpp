// UTF-8 text into escaped RTF text.
#include "organizer/reports/rtf_text.h"

#include <array>
#include <cstdint>

#include "platform/core/format.h"
#include "platform/core/utf8_text.h"

namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Takes a byte value from 0 to 255 and pads it to two hexadecimal digits; 0xE9 becomes \'E9.
void AppendHexByte(std::string& out, int byte) { out += Format("\\'%02X", byte); }

void AppendUnicode(std::string& out, char32_t code_point) {
  const auto unit = [&](uint32_t u) { out += Format("\\u%d?", static_cast<int16_t>(u)); };
  if (code_point < 0x10000) {
    unit(code_point);
  } else {
    // Surrogate pair: U+1F600 leaves v = 0xF600, whose upper bits give 0xD83D (-10179) and whose
    // lower ten bits give 0xDE00 (-8704).
    const char32_t v = code_point - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  }
}

}  // namespace

int Windows1252Byte(char32_t code_point) {
  // Outside 0x80 to 0x9F the code page and Unicode agree. Code points inside that range go through
  // the table, so 0x81 ends at -1.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
    return static_cast<int>(code_point);
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] != 0 && kHighControls[i] == code_point) return static_cast<int>(0x80 + i);
  return -1;
}

std::string Windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    char32_t code_point = c;
    // A zero entry leaves the byte's own number as code point: 0x80 becomes U+20AC, while 0x81
    // stays U+0081.
    if (c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] != 0) code_point = kHighControls[c - 0x80];
    AppendUtf8(out, code_point);
  }
  return out;
}

std::string EncodeRtfText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      switch (c) {
        // The space ends the control word and is swallowed by the reader; without it a following
        // "x" would make the word \tabx.
        case '\t': out += "\\tab "; break;
        case 11: out += "\\line "; break;
        case 12: out += "\\page "; break;
        case '\r': out += "\\par "; break;
        case '\n':
          // A line feed alone (the organizer's own notes) ends a line as CR LF does; after a
          // carriage return it stays as it is.
          out += i > 0 && text[i - 1] == '\r' ? "\n" : "\\par ";
          break;
        case '\\': out += "\\\\"; break;
        case '{': out += "\\{"; break;
        case '}': out += "\\}"; break;
        default: out += static_cast<char>(c); break;
      }
      ++i;
      continue;
    }
    char32_t code_point = 0;
    const size_t length = DecodeUtf8Char(text, i, code_point);
    // Steps over one byte rather than length, so that decoding resumes at the very next byte.
    if (code_point >= kStrayUtf8Byte) {
      AppendHexByte(out, c);
      ++i;
      continue;
    }
    const int byte = Windows1252Byte(code_point);
    if (byte >= 0)
      AppendHexByte(out, byte);
    else
      AppendUnicode(out, code_point);
    i += length;
  }
  return out;
}
