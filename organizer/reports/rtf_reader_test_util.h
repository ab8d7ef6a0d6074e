// Test support: reads a finished report document the way a word processor shows it, so that
// tests can compare what a reader sees instead of the RTF bytes. The reader checks the
// document's structure (one group, opened by "{\rtf", its braces balanced, nothing after it)
// and returns its visible text in UTF-8: paragraph and line marks as "\n", a page break as
// "\f", a tab as "\t", every table cell ended by "|" and every table row by "\n". The header
// tables, the information group, pictures and every group marked "\*" (a field's instruction
// among them) are not text; a field shows its result. Pictures and the fonts and colours of the
// header tables are counted.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "organizer/reports/rtf_text.h"
#include "platform/core/utf8_text.h"

struct TRtfReading {
  std::string Error;  // empty when the document is sound
  std::string Text;   // what a reader sees
  int Pictures = 0;   // \pict groups
  int Fonts = 0;      // entries of the font table
  int Colors = 0;     // entries of the colour table, the automatic one included
};

namespace rtf_reader_detail {

// The groups whose content is not text.
inline bool IsHiddenDestination(std::string_view word) {
  for (const char* name : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                           "footer", "headerl", "headerr", "footerl", "footerr", "object",
                           "nonshppict", "listtable", "listoverridetable"})
    if (word == name) return true;
  return false;
}

}  // namespace rtf_reader_detail

inline TRtfReading ReadRtf(std::string_view rtf) {
  using namespace rtf_reader_detail;
  TRtfReading reading;
  if (rtf.substr(0, 5) != "{\\rtf") {
    reading.Error = "the document does not begin with {\\rtf";
    return reading;
  }
  struct TGroup {
    bool hidden;
    bool first_word;  // nothing but the group's opening has been read
    std::string destination;
  };
  std::vector<TGroup> groups;
  int skip_after_unicode = 1;  // \ucN
  size_t i = 0;
  const auto hidden = [&] { return !groups.empty() && groups.back().hidden; };
  const auto put_text = [&](const std::string& text) {
    if (!hidden()) reading.Text += text;
  };
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      groups.push_back({hidden(), true, groups.empty() ? "" : groups.back().destination});
      ++i;
      continue;
    }
    if (c == '}') {
      if (groups.empty()) {
        reading.Error = "a } closes no group at byte " + std::to_string(i);
        return reading;
      }
      groups.pop_back();
      ++i;
      if (groups.empty() && i < rtf.size()) {
        reading.Error = "bytes after the document's closing brace at byte " + std::to_string(i);
        return reading;
      }
      continue;
    }
    if (groups.empty()) {
      reading.Error = "text outside the document's group at byte " + std::to_string(i);
      return reading;
    }
    TGroup& group = groups.back();
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      group.first_word = false;
      put_text(std::string(1, c));
      // Text in a table of the header counts its entries.
      if (c == ';' && group.destination == "fonttbl") ++reading.Fonts;
      if (c == ';' && group.destination == "colortbl") ++reading.Colors;
      ++i;
      continue;
    }
    // A backslash: a control symbol, an escape or a control word.
    if (i + 1 >= rtf.size()) {
      reading.Error = "a backslash ends the document";
      return reading;
    }
    const char next = rtf[i + 1];
    if (next == '*') {
      group.hidden = true;
      i += 2;
      continue;
    }
    if (next == '\\' || next == '{' || next == '}') {
      group.first_word = false;
      put_text(std::string(1, next));
      i += 2;
      continue;
    }
    if (next == '~') {
      put_text(" ");
      i += 2;
      continue;
    }
    if (next == '-' || next == '_') {
      if (next == '_') put_text("-");
      i += 2;
      continue;
    }
    if (next == '\'') {
      if (i + 3 >= rtf.size() || !std::isxdigit(static_cast<unsigned char>(rtf[i + 2])) ||
          !std::isxdigit(static_cast<unsigned char>(rtf[i + 3]))) {
        reading.Error = "a \\' escape without two hexadecimal digits at byte " + std::to_string(i);
        return reading;
      }
      const char byte =
          static_cast<char>(std::strtol(std::string(rtf.substr(i + 2, 2)).c_str(), nullptr, 16));
      put_text(Windows1252ToUtf8(std::string(1, byte)));
      group.first_word = false;
      i += 4;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      reading.Error = "an unknown control symbol \\" + std::string(1, next) + " at byte " +
                      std::to_string(i);
      return reading;
    }
    size_t end = i + 1;
    while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
    const std::string word(rtf.substr(i + 1, end - i - 1));
    size_t digits = end;
    if (digits < rtf.size() && rtf[digits] == '-') ++digits;
    while (digits < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[digits]))) ++digits;
    const std::string parameter(rtf.substr(end, digits - end));
    i = digits;
    if (i < rtf.size() && rtf[i] == ' ') ++i;
    const bool first = group.first_word;
    group.first_word = false;
    if (first && IsHiddenDestination(word)) {
      group.hidden = true;
      group.destination = word;
      if (word == "pict") ++reading.Pictures;
      continue;
    }
    if (word == "bin") {
      i += static_cast<size_t>(std::atol(parameter.c_str()));
      continue;
    }
    if (word == "par" || word == "line" || word == "sect") put_text("\n");
    else if (word == "page") put_text("\f");
    else if (word == "tab") put_text("\t");
    else if (word == "cell") put_text("|");
    else if (word == "row") put_text("\n");
    else if (word == "uc") skip_after_unicode = std::atoi(parameter.c_str());
    else if (word == "u") {
      long code = std::atol(parameter.c_str());
      if (code < 0) code += 65536;
      if (!hidden()) AppendUtf8(reading.Text, static_cast<char32_t>(code));
      for (int k = 0; k < skip_after_unicode && i < rtf.size(); ++k) {
        if (rtf[i] == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\'') i += 4;
        else ++i;
      }
    }
  }
  if (!groups.empty()) reading.Error = std::to_string(groups.size()) + " groups are left open";
  return reading;
}
