// Escapes, binary payloads and group ends in raw RTF bytes.
#include "organizer/reports/rtf_syntax.h"

#include <string_view>

// Scans raw RTF bytes for structure. An odd run of backslashes before a byte means it is escaped,
// and the group scan passes each backslash to RtfSkipBackslash, so escaped braces and \bin
// payloads do not change the depth.
bool RtfEscapedAt(std::string_view data, size_t pos) {
  size_t run = 0;
  while (pos > run && data[pos - run - 1] == '\\') ++run;
  return run % 2 == 1;
}

size_t RtfSkipBackslash(std::string_view data, size_t pos) {
  const size_t size = data.size();
  if (pos + 1 >= size) return size;
  const char next = data[pos + 1];
  if (next == '\\' || next == '{' || next == '}') return pos + 2;
  if (data.substr(pos + 1, 3) != "bin" || pos + 4 >= size || !IsRtfDigit(data[pos + 4]))
    return pos + 1;
  size_t i = pos + 4;
  size_t count = 0;
  // Growth stops once count exceeds size, so an overlong length cannot overflow and skips to the
  // end of data.
  for (; i < size && IsRtfDigit(data[i]); ++i)
    if (count <= size) count = count * 10 + static_cast<size_t>(data[i] - '0');
  if (i < size && data[i] == ' ') ++i;
  return count >= size - i ? size : i + count;
}

// Pass depth 0 to start on the opening brace, 1 to start inside the group; npos means it stays
// open.
size_t RtfGroupEnd(std::string_view data, size_t pos, int depth) {
  while (pos < data.size()) {
    const char c = data[pos];
    if (c == '\\') {
      pos = RtfSkipBackslash(data, pos);
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth <= 0) return pos + 1;
    ++pos;
  }
  return std::string_view::npos;
}

bool RtfEndsInOpenControlWord(std::string_view data) {
  size_t end = data.size();
  while (end > 0 && IsRtfDigit(data[end - 1])) --end;
  if (end > 0 && end < data.size() && data[end - 1] == '-') --end;
  size_t start = end;
  while (start > 0 && IsRtfLetter(data[start - 1])) --start;
  // True for \fs20, false for \\b, whose second backslash is escaped.
  return start < end && start > 0 && data[start - 1] == '\\' && !RtfEscapedAt(data, start - 1);
}

bool RtfWordTakes(char c) { return IsRtfLetter(c) || IsRtfDigit(c) || c == '-' || c == ' '; }
