/*
 * Runs the search functions over short documents whose character positions can be counted by hand,
 * with no dialog involved. Matches calls FindText repeatedly, handing each result back as the next
 * starting point, so one table covers the options and both directions. IsMatch is tried on
 * selections set by position, and ReplaceAll is judged by the text it leaves, its count and a
 * single undo.
 */
#include "designer/text_search.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Where each successive search of options starts and ends, from the start (or the end).
std::vector<std::pair<int, int>> Matches(const QTextDocument& document, TSearchOptions options) {
  std::vector<std::pair<int, int>> found;
  // QTextCursor takes a non-const document, but the cursor is only moved here and edits nothing.
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  // A new cursor stands at position 0, where a backward search would find nothing before it.
  if (options.Backward) cursor.movePosition(QTextCursor::End);
  for (;;) {
    // The match found becomes the selection that the next search starts beyond. The loop ends
    // because the search does not wrap around.
    cursor = FindText(document, cursor, options);
    if (cursor.isNull()) break;
    found.emplace_back(cursor.selectionStart(), cursor.selectionEnd());
  }
  return found;
}

}  // namespace

TEST(TextSearch, OptionsDecideWhichOccurrencesAreFoundAndInWhatOrder) {
  QTextDocument document;
  //                   0         1         2         3
  //                   0123456789012345678901234567890123456
  document.setPlainText(QStringLiteral("Dear \\CO:Name\\ dear DEAR dearest"));
  // The expected pairs are in the order found, so the backward case lists the last match first.
  // The pair 25 to 29 is the front of "dearest" and drops out when whole words are asked for.
  const struct {
    const char* text;
    bool match_case, whole_word, backward;
    std::vector<std::pair<int, int>> expected;
  } cases[] = {
      {"dear", false, false, false, {{0, 4}, {15, 19}, {20, 24}, {25, 29}}},
      {"dear", true, false, false, {{15, 19}, {25, 29}}},
      {"dear", false, true, false, {{0, 4}, {15, 19}, {20, 24}}},
      {"dear", false, true, true, {{20, 24}, {15, 19}, {0, 4}}},
      {"\\CO:Name\\", false, false, false, {{5, 14}}},
      {"absent", false, false, false, {}},
  };
  for (const auto& c : cases) {
    TSearchOptions options;
    options.Text = QString::fromLatin1(c.text);
    options.MatchCase = c.match_case;
    options.WholeWord = c.whole_word;
    options.Backward = c.backward;
    // All cases share this one check, so the message names the options of the case that failed.
    EXPECT_EQ(Matches(document, options), c.expected)
        << c.text << " case " << c.match_case << " word " << c.whole_word << " back " << c.backward;
  }
}

TEST(TextSearch, IsMatchAcceptsOnlyASelectionThatIsExactlyAnOccurrence) {
  QTextDocument document;
  document.setPlainText(QStringLiteral("Dear dearest"));
  TSearchOptions options;
  options.Text = QStringLiteral("dear");
  options.WholeWord = true;
  QTextCursor cursor(&document);
  EXPECT_FALSE(IsMatch(cursor, options));  // no selection
  cursor.setPosition(0);
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  EXPECT_TRUE(IsMatch(cursor, options));
  cursor.setPosition(5);
  cursor.setPosition(9, QTextCursor::KeepAnchor);
  EXPECT_FALSE(IsMatch(cursor, options));  // part of a longer word
  // The same selection, "Dear" at 0 to 4, passed above; its capital letter now rules it out.
  options.MatchCase = true;
  cursor.setPosition(0);
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  EXPECT_FALSE(IsMatch(cursor, options));
}

TEST(TextSearch, ReplacementHoldingTheSearchTextIsNotReplacedAgainAndUndoesInOneStep) {
  QTextDocument document;
  // The second field is in lower case and is still replaced, because MatchCase is off. The last
  // "phone" has no "1" and stays.
  document.setPlainText(QStringLiteral("\\CO:Phone1\\ and \\co:phone1\\\nno phone"));
  TSearchOptions options;
  options.Text = QStringLiteral("Phone1");
  // The first match is at 4 to 10 and its replacement is 16 characters long, so the next search
  // starts at 20. Searching from 4 again would find the inserted "Phone1" without end.
  EXPECT_EQ(ReplaceAll(document, options, QStringLiteral("Phone1 or Phone2")), 2);
  EXPECT_EQ(document.toPlainText(),
            QStringLiteral("\\CO:Phone1 or Phone2\\ and \\co:Phone1 or Phone2\\\nno phone"));
  // One undo has to bring back both fields, including the lower-case spelling of the second.
  document.undo();
  EXPECT_EQ(document.toPlainText(), QStringLiteral("\\CO:Phone1\\ and \\co:phone1\\\nno phone"));
  options.Text.clear();
  // An empty search text returns 0 before the document is touched.
  EXPECT_EQ(ReplaceAll(document, options, QStringLiteral("x")), 0);
}
