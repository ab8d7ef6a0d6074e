// The Find dialog's search: direction from the caret, letter case, whole words.
#include "plugins/notewick/text_search.h"

#include <gtest/gtest.h>

namespace {

// Runs FindInText over a table of cases, each with a text, a search text, a selection, options and
// the expected match. One loop makes the calls and compares the results, so a new case needs only
// a new row. Offsets and lengths are bytes of the UTF-8 text, and a caret without a selection has
// equal start and end.
struct TSearchCase {
  const char* name;
  std::string text;
  std::string what;
  size_t selection_start, selection_end;
  TSearchOptions options;
  size_t start;   // npos: not found
  size_t length;
};

TEST(TextSearchTest, FindsFromTheCaretAsTheDialogAsks) {
  constexpr size_t npos = std::string::npos;
  const TSearchOptions down;  // down, any case, parts of words too
  // The fields are, in order, Down, WholeWord and MatchCase.
  const TSearchOptions up{false, false, false};
  const TSearchOptions whole{true, true, false};
  const TSearchOptions whole_up{false, true, false};
  const TSearchOptions exact{true, false, true};
  // In the row "caret behind UTF-8 letters" byte 3 is UTF-16 index 2; the next "a" has index 3,
  // which is byte 5 again.
  const TSearchCase cases[] = {
      {"down from the start", "cat catalog cat", "cat", 0, 0, down, 0, 3},
      {"down from the caret", "cat catalog cat", "cat", 1, 1, down, 4, 3},
      {"down past a selected match", "cat catalog cat", "cat", 4, 7, down, 12, 3},
      {"down, nothing after the caret", "cat catalog cat", "cat", 13, 13, down, npos, 0},
      {"letter case ignored", "Cat CAT", "cAt", 0, 0, down, 0, 3},
      {"letter case kept", "Cat CAT cat", "cat", 0, 0, exact, 8, 3},
      {"whole word skips parts of words", "catalog cat", "cat", 0, 0, whole, 8, 3},
      {"separators end words", "x=cat;", "cat", 0, 0, whole, 2, 3},
      {"a bracket is no separator", "(cat)", "cat", 0, 0, whole, npos, 0},
      {"up before a selected match", "cat catalog cat", "cat", 12, 15, up, 4, 3},
      {"up, whole word", "cat catalog cat", "cat", 12, 15, whole_up, 0, 3},
      {"up from the start", "cat", "cat", 0, 0, up, npos, 0},
      {"byte positions in UTF-8", "\xC3\xBC\xC3\xBC cat", "cat", 0, 0, down, 5, 3},
      {"case of non-ASCII letters", "x \xC3\x9C" "ber", "\xC3\xBC" "BER", 0, 0, down, 2, 5},
      {"caret behind UTF-8 letters", "\xC3\xBC" "a\xC3\xBC" "a", "a", 3, 3, down, 5, 1},
      {"empty search text", "abc", "", 0, 0, down, npos, 0},
  };
  for (const TSearchCase& c : cases) {
    // Adds the row's name to a failure message, as the rows share the checks below.
    SCOPED_TRACE(c.name);
    const TTextMatch match =
        FindInText(c.text, c.what, c.selection_start, c.selection_end, c.options);
    EXPECT_EQ(match.Start, c.start);
    // Start alone tells that nothing was found, so the length is compared for matches only.
    if (c.start != npos) {
      EXPECT_EQ(match.Length, c.length);
    }
  }
}

}  // namespace
