// HTML and RTF export of styled text.
#include "plugins/notewick/styled_export.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Turns text plus a list of styled runs into one markup string. ForEachStretch is the shared walk:
// both exporters hand it a callback that wraps a stretch in tags or a group and escapes its
// contents. The escapers take an after_cr flag by reference, so the caller must keep one flag
// alive over the whole walk. ExportRtf walks twice, first to gather colours and then to write text
// that refers to them by number.
std::string Hex(uint32_t rgb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFFu);
  return buffer;
}

// Calls piece for every stretch of text in order, the gaps between runs in the default style.
void ForEachStretch(const TStyledText& text,
                    const std::function<void(const std::string&, const TTextStyle&)>& piece) {
  // at is the end of what has been passed on. Clamping to it keeps bytes from being given out
  // twice when runs overlap, and clamping to size cuts runs that reach past the text: in 6 bytes,
  // runs at 0 and 2 of length 3 each give 0-3, 3-5 and a default stretch 5-6.
  size_t at = 0;
  const size_t size = text.Text.size();
  for (const TStyledRun& run : text.Runs) {
    const size_t start = std::clamp(run.Start, at, size);
    const size_t end = std::clamp(run.Start + run.Length, start, size);
    if (start > at) piece(text.Text.substr(at, start - at), TTextStyle());
    if (end > start) piece(text.Text.substr(start, end - start), run.Style);
    at = end;
  }
  if (at < size) piece(text.Text.substr(at), TTextStyle());
}

std::string HtmlEscaped(const std::string& text, bool& after_cr) {
  std::string out;
  for (const char c : text) {
    // A CR has already produced the line break, so the LF of a CR LF pair is dropped, even when
    // the pair is split between two pieces.
    const bool lf_after_cr = c == '\n' && after_cr;
    after_cr = c == '\r';
    if (lf_after_cr) continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += '\n'; break;
      default: out += c;
    }
  }
  return out;
}

std::string RtfEscaped(const std::string& text, bool& after_cr) {
  std::string out;
  const QString unicode = QString::fromStdString(text);
  for (const QChar ch : unicode) {
    // The loop works in UTF-16 units, so a character beyond the basic plane comes out as two
    // escapes. A unit of 0x8000 or more turns negative: 0xFF01 becomes -255.
    const char16_t c = ch.unicode();
    const bool lf_after_cr = c == '\n' && after_cr;
    after_cr = c == '\r';
    if (lf_after_cr) continue;
    if (c == '\r' || c == '\n') {
      out += "\\par\n";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Signed 16-bit code units, each followed by "?" for readers without Unicode.
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
  return out;
}

}  // namespace

void AppendRun(TStyledText& text, size_t start, size_t length, const TTextStyle& style) {
  if (length == 0) return;
  if (!text.Runs.empty()) {
    TStyledRun& last = text.Runs.back();
    if (last.Style == style && last.Start + last.Length == start) {
      last.Length += length;
      return;
    }
  }
  text.Runs.push_back({start, length, style});
}

std::string ExportHtml(const TStyledText& text) {
  std::string out =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
      "<HTML>\n<HEAD>\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
      "<TITLE>PlusToHtml view</TITLE>\n</HEAD>\n";
  bool after_cr = false;
  out += "<BODY BGCOLOR=\"" + Hex(text.Background) + "\">\n<PRE><FONT FACE=\"" +
         HtmlEscaped(text.FontName, after_cr) + "\">";
  ForEachStretch(text, [&](const std::string& piece, const TTextStyle& style) {
    std::string open = "<FONT COLOR=\"" + Hex(style.Color) + "\">", close = "</FONT>";
    // Each closing tag goes in front of the earlier ones, so that the tags close in the reverse of
    // the order they opened.
    if (style.Bold) open += "<B>", close = "</B>" + close;
    if (style.Italic) open += "<I>", close = "</I>" + close;
    if (style.Underline) open += "<U>", close = "</U>" + close;
    out += open + HtmlEscaped(piece, after_cr) + close;
  });
  out += "</FONT></PRE>\n</BODY>\n</HTML>\n";
  return out;
}

std::string ExportRtf(const TStyledText& text) {
  // The colour table: every colour once, in order of first use; \cfN counts from 1.
  std::vector<uint32_t> colors;
  ForEachStretch(text, [&](const std::string&, const TTextStyle& style) {
    if (std::find(colors.begin(), colors.end(), style.Color) == colors.end())
      colors.push_back(style.Color);
  });
  bool after_cr = false;
  std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern " +
                    RtfEscaped(text.FontName, after_cr) + ";}}\n{\\colortbl;";
  for (const uint32_t rgb : colors)
    out += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" +
           std::to_string((rgb >> 8) & 0xFF) + "\\blue" + std::to_string(rgb & 0xFF) + ";";
  // \fs counts half points: size 11 gives 22.
  out += "}\n\\f0\\fs" + std::to_string(text.FontSize * 2) + "\n";
  after_cr = false;
  ForEachStretch(text, [&](const std::string& piece, const TTextStyle& style) {
    // The first pass saw the same stretches, so the search finds the colour. The 1 is added
    // because the lone semicolon after \colortbl is entry 0, the reader's default colour.
    const size_t color = std::find(colors.begin(), colors.end(), style.Color) - colors.begin() + 1;
    out += "{\\cf" + std::to_string(color);
    if (style.Bold) out += "\\b";
    if (style.Italic) out += "\\i";
    if (style.Underline) out += "\\ul";
    out += " " + RtfEscaped(piece, after_cr) + "}";
  });
  out += "\n}\n";
  return out;
}
