// The Find dialog's search over the editor's text.
#include "plugins/notewick/text_search.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Index in text (UTF-16) of the UTF-8 byte offset.
qsizetype UnitIndex(const std::string& utf8, size_t offset) {
  // Decodes only the bytes before the offset and counts their UTF-16 units, so "ü" (2 bytes)
  // counts as 1; an offset past the end means the end.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(std::min(offset, utf8.size()))).size();
}

size_t ByteOffset(const QString& text, qsizetype index) {
  return static_cast<size_t>(text.left(index).toUtf8().size());
}

bool IsWordBoundary(const QString& text, qsizetype index) {
  return index < 0 || index >= text.size() || IsWordSeparator(text[index].unicode());
}

}  // namespace

bool IsWordSeparator(char32_t ch) {
  if (ch == '\t' || ch == '\n' || ch == '\r') return true;
  // strchr also finds the terminating null, hence the test for 0. It converts its argument to
  // char, so without the limit U+0120 would pass for a space.
  return ch < 0x80 && ch != 0 && std::strchr(kWordSeparators, static_cast<int>(ch)) != nullptr;
}

TTextMatch FindInText(const std::string& text, const std::string& what, size_t selection_start,
                      size_t selection_end, const TSearchOptions& options) {
  TTextMatch match;
  if (what.empty()) return match;
  const QString haystack = QString::fromStdString(text);
  const QString needle = QString::fromStdString(what);
  const Qt::CaseSensitivity cs = options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const qsizetype length = needle.size();
  const auto whole = [&](qsizetype at) {
    return !options.WholeWord || (IsWordBoundary(haystack, at - 1) && IsWordBoundary(haystack, at + length));
  };
  qsizetype at = -1;
  if (options.Down) {
    at = haystack.indexOf(needle, UnitIndex(text, selection_end), cs);
    while (at >= 0 && !whole(at)) at = haystack.indexOf(needle, at + 1, cs);
  } else {
    // The last start whose match still ends by selection_start: in "cat catalog cat" 12 - 3 = 9,
    // which leads to the match at 4.
    const qsizetype last = UnitIndex(text, selection_start) - length;
    // Qt counts a negative start from the end of the text, so none may reach lastIndexOf, here or
    // in the loop.
    at = last < 0 ? -1 : haystack.lastIndexOf(needle, last, cs);
    while (at >= 0 && !whole(at)) at = at == 0 ? -1 : haystack.lastIndexOf(needle, at - 1, cs);
  }
  if (at < 0) return match;
  match.Start = ByteOffset(haystack, at);
  // Measured on the matched text, not on what, since letters that differ only in case can differ
  // in UTF-8 length.
  match.Length = ByteOffset(haystack, at + length) - match.Start;
  return match;
}
