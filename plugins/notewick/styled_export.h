// Export of the editor's text with its highlighting: as an HTML 3.2 page (the text in one
// preformatted block, each coloured stretch in its own font tags) or as an RTF document (one
// font, a colour table, each stretch in a group of its own). The text is given with the style
// of each stretch, as the editor's highlighter styled it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TTextStyle {
  uint32_t Color = 0;  // 0xRRGGBB
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const TTextStyle&) const = default;
};

// A stretch of the text in one style, in bytes of the UTF-8 text.
struct TStyledRun {
  size_t Start = 0;
  size_t Length = 0;
  TTextStyle Style;
};

struct TStyledText {
  std::string Text;              // UTF-8; CR LF, CR and LF all end a line
  std::vector<TStyledRun> Runs;  // in order; text outside every run has the default style
  std::string FontName = "Courier New";
  int FontSize = 10;                // points
  uint32_t Background = 0xFFFFFF;   // 0xRRGGBB
};

// Adds a stretch, joined to the last one when it follows it in the same style.
void AppendRun(TStyledText& text, size_t start, size_t length, const TTextStyle& style);

// The HTML page titled "PlusToHtml view" with the document type
// "-//W3C//DTD HTML 3.2 Final//EN", in UTF-8.
std::string ExportHtml(const TStyledText& text);
// The RTF document; characters beyond ASCII as \u escapes.
std::string ExportRtf(const TStyledText& text);
