// Parsing of category id lists.
#include "organizer/shell/core/category_ids.h"

#include <charconv>

#include "platform/core/string_list.h"

// Splits the list at commas and converts each trimmed entry, emptying ids again at the first
// failure, so that no caller gets a partial result.
bool ParseCategoryIDs(const std::string& list, std::vector<int>& ids) {
  ids.clear();
  if (Trim(list).empty()) return true;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string entry =
        Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    const char* first = entry.data();
    const char* last = first + entry.size();
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The conversion stops at the first character it cannot use: "1.5" yields 1 with end before
    // last, and is refused.
    if (entry.empty() || error != std::errc() || end != last) {
      ids.clear();
      return false;
    }
    ids.push_back(value);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}
