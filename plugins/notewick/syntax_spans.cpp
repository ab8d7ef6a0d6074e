// Finding addresses and numbers for the URL and numeric highlighters.
#include "plugins/notewick/syntax_spans.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Scans text byte by byte for addresses and for numbers and returns their positions in ascending
// order without overlap. Both finders look at the preceding byte to decide whether a candidate may
// begin, then extend it and check or trim its end before storing it. Bytes from 0x80 up count as
// word characters, so a letter beyond ASCII in front of a digit blocks it just as an ASCII letter
// does.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// prefix must be in lower case, as only text is folded, and at must not exceed text.size(), or the
// subtraction wraps.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  return true;
}

constexpr std::string_view kUrlStarts[] = {"http://", "https://", "ftp://", "mailto:", "www."};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<TTextSpan> FindUrls(std::string_view text) {
  std::vector<TTextSpan> spans;
  size_t i = 0;
  while (i < text.size()) {
    std::string_view start;
    if (i == 0 || !IsWordChar(text[i - 1]))
      for (std::string_view s : kUrlStarts)
        if (StartsWithNoCase(text, i, s)) start = s;
    if (start.empty()) {
      ++i;
      continue;
    }
    // A zero byte also ends the address, because strchr matches the terminator of its list.
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           std::strchr("\"'<>", text[end]) == nullptr)
      ++end;
    while (end > i && std::strchr(".,;:!?)]", text[end - 1]) != nullptr) --end;
    if (end > i + start.size()) spans.push_back({i, end - i});
    i = std::max(end, i + 1);
  }
  return spans;
}

std::string_view UrlScheme(std::string_view url) {
  return StartsWithNoCase(url, 0, "www.") ? "http://" : "";
}

std::vector<TTextSpan> FindNumbers(std::string_view text) {
  std::vector<TTextSpan> spans;
  size_t i = 0;
  while (i < text.size()) {
    const bool at_word_start = i == 0 || !IsWordChar(text[i - 1]);
    size_t end = i;
    if (at_word_start && text[i] == '$' && i + 1 < text.size() && IsHexDigit(text[i + 1])) {
      end = i + 1;
      while (end < text.size() && IsHexDigit(text[end])) ++end;
    } else if (at_word_start && StartsWithNoCase(text, i, "0x") && i + 2 < text.size() &&
               IsHexDigit(text[i + 2])) {
      end = i + 2;
      while (end < text.size() && IsHexDigit(text[end])) ++end;
    } else if (at_word_start && IsDigit(text[i])) {
      while (end < text.size() && IsDigit(text[end])) ++end;
      // The point counts only with a digit after it, so "5." gives "5".
      if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1])) {
        ++end;
        while (end < text.size() && IsDigit(text[end])) ++end;
      }
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        // end moves only once a digit is found, so "7e" stops after the 7, and the check below
        // then rejects it because of the e.
        size_t exp = end + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        if (exp < text.size() && IsDigit(text[exp])) {
          end = exp;
          while (end < text.size() && IsDigit(text[end])) ++end;
        }
      }
    }
    if (end > i && (end == text.size() || !IsWordChar(text[end]))) {
      spans.push_back({i, end - i});
      i = end;
    } else {
      // Inside a word: skip the rest of it.
      ++i;
      while (i < text.size() && IsWordChar(text[i]) && IsWordChar(text[i - 1])) ++i;
    }
  }
  return spans;
}
