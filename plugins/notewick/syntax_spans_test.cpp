// What the URL and the numeric highlighters mark.
#include "plugins/notewick/syntax_spans.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The marked texts of spans in text.
std::vector<std::string> Marked(std::string_view text, const std::vector<TTextSpan>& spans) {
  std::vector<std::string> marked;
  // emplace_back is needed here: the string constructor from a view is explicit, so push_back
  // would not compile.
  for (const TTextSpan& span : spans) marked.emplace_back(text.substr(span.Start, span.Length));
  return marked;
}

struct TSpanCase {
  const char* text;
  std::vector<std::string> marked;
};

TEST(SyntaxSpansTest, UrlsAreAddressesAtWordStarts) {
  // Besides trimmed punctuation, the rows cover a start inside a word ("nohttp"), a start with
  // nothing after it, and schemes that are not in the list; these last three expect no span.
  const TSpanCase cases[] = {
      {"see http://example.org/a?b=1.", {"http://example.org/a?b=1"}},
      {"(www.example.org), HTTPS://x.y/z!", {"www.example.org", "HTTPS://x.y/z"}},
      {"mail mailto:me@example.org or ftp://files.example.org/pub",
       {"mailto:me@example.org", "ftp://files.example.org/pub"}},
      {"<a href=\"http://q.example/\">", {"http://q.example/"}},
      {"nohttp://x.y and http:// alone", {}},
      {"javascript:alert(1) file:///etc/passwd", {}},
  };
  for (const TSpanCase& c : cases) {
    // Names the row in a failure message, since the rows share one check.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Marked(c.text, FindUrls(c.text)), c.marked);
  }
  EXPECT_EQ(UrlScheme("www.example.org"), "http://");
  EXPECT_EQ(UrlScheme("ftp://x"), "");
}

TEST(SyntaxSpansTest, NumbersStandOutsideWords) {
  // "7e" and "12abc" fail as a whole because a letter touches the digits, while a point is no word
  // character, so "end.5" still yields "5".
  const TSpanCase cases[] = {
      {"x := 42 + 3.14;", {"42", "3.14"}},
      {"1e10 2.5E-3 7e", {"1e10", "2.5E-3"}},
      {"$1F and 0xff, not $G or x0x1", {"$1F", "0xff"}},
      {"abc123 12abc a_1 _2", {}},
      {"end.5 5.", {"5", "5"}},
  };
  for (const TSpanCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Marked(c.text, FindNumbers(c.text)), c.marked);
  }
}

}  // namespace
