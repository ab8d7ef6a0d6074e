// Searching the editor's text as its Find dialog asks: from the caret down to the end or up
// to the start, with or without regard to letter case, and for whole words only, where a word
// ends at the text's ends or at a word separator (tab, line feed, carriage return and
// " $%&,./:;<=>").
#pragma once

#include <cstddef>
#include <string>

struct TSearchOptions {
  bool Down = true;        // towards the end of the text
  bool WholeWord = false;  // the match neither starts nor ends inside a word
  bool MatchCase = false;  // letter case must agree
};

// A found text, in bytes of the UTF-8 text searched.
struct TTextMatch {
  size_t Start = std::string::npos;
  size_t Length = 0;
  bool Found() const { return Start != std::string::npos; }
};

// The editor's word separators besides tab, line feed and carriage return.
inline constexpr char kWordSeparators[] = " $%&,./:;<=>";
bool IsWordSeparator(char32_t ch);

// Finds what in text (both UTF-8). Down: the first match that starts at or after
// selection_end (the caret). Up: the last match that ends at or before selection_start, so
// that a found and selected text is not found again. Nothing for an empty what.
TTextMatch FindInText(const std::string& text, const std::string& what, size_t selection_start,
                      size_t selection_end, const TSearchOptions& options);
