/*
 * Runs the TSGrep matcher through its public calls and checks offsets, matched texts, error
 * messages and the linked op list it builds. Tables of SearchCase go through ExpectSearches, which
 * gives each row a matcher of its own; other tests keep one matcher to check what carries over
 * between calls. SGrepProbe opens protected parsing and sorting steps so that damaged op lists can
 * be fed to them. BacktrackingSearch walks the same compiled ops in a plain way, and the random
 * test compares both evaluators. Offsets and positions count characters, not bytes, so expected
 * numbers must be worked out on the decoded text.
 */
#include "organizer/areas/contacts/sgrep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/utf8_text.h"

namespace {

// One search as the contact search runs it: both texts upper-cased unless the search is
// case-sensitive.
struct SearchCase {
  // A C string ends at its first NUL, so a pattern in these tables cannot hold one; the subject is
  // a std::string because some rows put a NUL in it.
  const char* pattern;
  std::string subject;
  bool case_sensitive;
  // Counted in characters: "l" in "K\xC3\xB6ln" is at 2, although it is the fourth byte.
  int64_t offset;  // -1: no match
  // Compared only when a match is expected. For a search that is not case-sensitive it must be
  // written in upper case, because the matcher sees the folded subject and returns text from that.
  std::string text;
};

// Folding covers the whole pattern, escapes and span letters included, so it can change the
// meaning: "x%ny" becomes "X%NY", which then finds "X12Y".
int64_t Search(TSGrep& grep, const SearchCase& c) {
  grep.SetPattern(c.case_sensitive ? c.pattern : Utf8UpperCase(c.pattern));
  return grep.MatchFirst(c.case_sensitive ? c.subject : Utf8UpperCase(c.subject));
}

// Each search finds its match (or none) without an error.
void ExpectSearches(const std::vector<SearchCase>& cases) {
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string("pattern ") + c.pattern + " on " + c.subject);
    TSGrep grep;
    std::vector<std::string> errors;
    grep.SetOnError([&](TSGrep&, const std::string& m) { errors.push_back(m); });
    EXPECT_EQ(Search(grep, c), c.offset);
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (c.offset >= 0) {
      EXPECT_EQ(grep.MatchText(), c.text);
    }
  }
}

TEST(SGrepTest, FindsTheLeftmostMatch) {
  // Repeats take as little as lets the rest match. "{1:2}ab" on "xaab" fails at 0; at 1 it takes
  // one a, finds a where b is needed, takes the second a and ends with "aab". In the last row the
  // subject has 40001 characters, and 40000 - 32767 = 7233 is the first start from which "*" can
  // reach the z.
  const std::vector<SearchCase> cases = {
      {"abc", "xxabcabc", true, 2, "abc"},
      {"abc", "ABC", true, -1, ""},
      {"abc", "xABC", false, 1, "ABC"},
      {"", "abc", true, 0, ""},
      {"a b", "xab", true, 1, "ab"},  // blanks between elements are skipped
      {"\"a b\"", "ab a b", true, 3, "a b"},
      {"a?c", "abc", true, 0, "abc"},
      {"a?", "a", true, -1, ""},
      // repeats are lazy
      {"ab*", "abc", true, 0, "ab"},
      {"a*c", "xabbc", true, 1, "abbc"},
      {"*", "abc", true, 0, ""},
      {"{2:}x", "x", true, -1, ""},
      {"{2:}x", "axxx", true, 1, "xx"},
      {"{3}x", "xxxxx", true, 0, "xxx"},
      {"{3}x", "xx", true, -1, ""},
      {"{:}x", "yx", true, 0, ""},
      {"{}x", "x", true, 0, ""},
      {"{1:2}ab", "xaab", true, 1, "aab"},
      {"{2:3}\"ab\"", "abaab", true, -1, ""},  // a failed repetition does not count
      {"{2:3}\"ab\"", "xabab", true, 1, "abab"},
      {"{2}ab", "aab", true, 0, "aab"},  // the repeat takes one element, b follows it
      {"%N", "x12y", true, 0, ""},
      {"x%Ny", "x12y", true, 0, "x12y"},
      {"x%ny", "x12y", true, -1, ""},
      {"x%ny", "x12y", false, 0, "X12Y"},  // upper-cased: %n becomes %N
      {"%a%n", "1b2", true, 1, "b2"},
      {"%x%x", "_a1", true, 1, "a1"},
      {"%-n", "12a", true, 2, "a"},
      {"a%wb", "a\tb", true, 0, "a\tb"},
      // alternatives and sequences join one element on each side, left to right
      {"a|b&c", "bc", true, 0, "bc"},
      {"a|b&c", "ac", true, 0, "ac"},
      {"a|b&c", "ab", true, -1, ""},
      {"ab|cd", "abd", true, 0, "abd"},
      {"ab|cd", "acd", true, 0, "acd"},
      {"ab|cd", "ad", true, -1, ""},
      {"(a|(ab))c", "abc", true, -1, ""},
      {"(a|ab)c", "abc", true, 0, "abc"},
      {"(ab)|(cd)", "xcd", true, 1, "cd"},
      {"()a", "a", true, 0, "a"},
      // positions
      {"@0abc", "abc", true, 0, "abc"},
      {"@0abc", "xabc", true, -1, ""},
      {"abc@-1", "xabc", true, 1, "abc"},
      {"abc@-1", "abcx", true, -1, ""},
      {"@3", "abcd", true, 3, ""},
      // sets
      {"[-0-9]", "12a", true, 2, "a"},
      {"[-0-9]", std::string("1\0", 2), true, -1, ""},
      {"[z-a]", "za", true, -1, ""},
      {"[a-c]x", "dbx", true, 1, "bx"},
      {"[-]", "a", true, 0, "a"},
      {"[\\]]", "a]", true, 1, "]"},
      // escapes
      {"\\x41", "xA", true, 1, "A"},
      {"\\65", "xA", true, 1, "A"},
      {"\\0101", "xA", true, 1, "A"},
      {"a\\nb", "a\nb", true, 0, "a\nb"},
      {"a\\nb", "anb", false, 0, "ANB"},  // upper-cased: \n becomes the letter N
      {"\\*", "a*", true, 1, "*"},
      {"\\0", std::string("a\0", 2), true, 1, std::string("\0", 1)},
      // output directives consume nothing
      {"a!Sb", "ab", true, 0, "ab"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true, 0, "\xC3\xA9t\xC3\xA9"},
      // repeat counts above 32767
      {"{40000}a", std::string(39999, 'a'), true, -1, ""},
      {"{40000}a", "b" + std::string(40001, 'a'), true, 1, std::string(40000, 'a')},
      {"{1:40000}ab", std::string(40000, 'a') + "b", true, 0, std::string(40000, 'a') + "b"},
      {"{40000:}ab", std::string(40000, 'a') + "b", true, 0, std::string(40000, 'a') + "b"},
      {"{99999999999999999999}a", "aaaa", true, -1, ""},
      // "*" spans at most 32767 characters, so the leftmost start is that far before the end
      {"*z", std::string(40000, 'a') + "z", true, 40000 - 32767, std::string(32767, 'a') + "z"},
  };
  ExpectSearches(cases);
}

TEST(SGrepTest, MatchNextStartsOnePastTheLastMatch) {
  TSGrep grep;
  grep.SetPattern("ab");
  EXPECT_EQ(grep.MatchFirst("ababxab"), 0);
  // The first match ends at 2 and the next search starts at 3, which passes over the "ab" at 2 and
  // finds the one at 5.
  EXPECT_EQ(grep.MatchNext(), 5);  // the "ab" at 2 begins right at the previous end
  EXPECT_EQ(grep.MatchText(), "ab");
  EXPECT_EQ(grep.MatchNext(), -1);
  EXPECT_EQ(grep.MatchText(), "");
  // A failed search stays failed: asking again neither wraps around nor finds an earlier match.
  EXPECT_EQ(grep.MatchNext(), -1);

  // Empty matches move on by one each time and stop at the end.
  grep.SetPattern("");
  EXPECT_EQ(grep.MatchFirst("ab"), 0);
  EXPECT_EQ(grep.MatchNext(), 1);
  // Offset 2 is the end of "ab" and still a valid start for an empty match; the following start,
  // 3, lies beyond the text.
  EXPECT_EQ(grep.MatchNext(), 2);
  EXPECT_EQ(grep.MatchNext(), -1);
}

TEST(SGrepTest, CompiledPatternIsReusedForLaterSubjects) {
  TSGrep grep;
  grep.SetPattern("b%N");
  EXPECT_EQ(grep.MatchFirst("ab12"), 1);
  // The count is taken after the first search has compiled the pattern. If a later subject
  // compiled it again on top of the old list, the count compared below would grow.
  const size_t ops = grep.Ops().size();
  EXPECT_TRUE(grep.Compiled());
  EXPECT_EQ(grep.MatchFirst("xxb7"), 2);
  EXPECT_EQ(grep.MatchText(), "b");  // lazy: no digit needed
  EXPECT_EQ(grep.Ops().size(), ops);
  grep.SetStart(3);
  grep.SetSubject("b1b2");
  // Setting a subject drops the start of 3 that was set for the one before, so the start is back
  // at 0.
  EXPECT_EQ(grep.MatchStart(), 0);
}

TEST(SGrepTest, ExecuteAndClear) {
  TSGrep grep;
  EXPECT_FALSE(grep.Valid());
  EXPECT_EQ(grep.MatchFirst("abc"), -1);  // no pattern was ever set
  EXPECT_TRUE(grep.Execute("b?", "abc"));
  EXPECT_EQ(grep.MatchStart(), 1);
  // MatchPos is the end of the match, one past its last character: "b?" takes b at 1 and c at 2.
  EXPECT_EQ(grep.MatchPos(), 3);
  EXPECT_EQ(grep.MatchText(), "bc");
  EXPECT_FALSE(grep.Execute("x", "abc"));
  int errors = 0;
  // The callback has to be set before Clear, since the test is about it outliving the reset of
  // pattern, ops and match state.
  grep.SetOnError([&](TSGrep&, const std::string&) { ++errors; });
  grep.Clear();
  EXPECT_TRUE(grep.Ops().empty());
  EXPECT_EQ(grep.Pattern(), "");
  EXPECT_FALSE(grep.Valid());
  EXPECT_FALSE(grep.Matched());
  EXPECT_FALSE(grep.Execute("\\", "x"));
  EXPECT_EQ(errors, 1);  // the callback survived Clear
}

TEST(SGrepTest, OutputDirectivesReportToOnOutput) {
  TSGrep grep;
  std::vector<std::string> out;
  grep.SetOnOutput([&](TSGrep&, const std::string& text) { out.push_back(text); });
  grep.SetPattern("b!A!Bc!S!T");
  // The match starts at 1, and the directives report in pattern order while it proceeds: "1" is
  // that start, "2" the position after b, "bc" the match up to the third directive, and "abc" the
  // subject from its beginning to the same place. The attempt at 0 fails on b before it reaches a
  // directive, so it adds nothing.
  EXPECT_EQ(grep.MatchFirst("abcd"), 1);
  EXPECT_EQ(out, (std::vector<std::string>{"1", "2", "bc", "abc"}));
}

// Each error reaches OnError once, the pattern then finds nothing, also for later subjects.
TEST(SGrepTest, ErrorsFromPatterns) {
  // The second string leaves out the "(error) " prefix, which is added in the comparison. Numbers
  // after "at" are op indexes with the list head at 0: in "a{2}" the a is 1, the repeat is 2, and
  // 3 is the list's end, where the element to repeat should be.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"!X", "Parse_Opcode: invalid output directive"},
      {"a!", "Parse_Opcode: invalid output directive"},
      {"@", "Parse_Number: number not found"},
      {"@-x", "Parse_Number: number not found"},
      {"\\x", "Parse_Number: number not found"},
      {"\"abc", "Parse_Quote: no close quote (\") \"abc\""},
      {"[a-c", "Parse_Quote: no close quote (]) \"abc\""},
      {"[a-", "Parse_Quote: no close quote (]) \"a\""},
      {"[a-]", "Parse_Quote: no close quote (]) \"\""},
      {"{2", "Parse_Repeat: close bracket not found"},
      {"{2x}a", "Parse_Repeat: close bracket not found"},
      {"{-1}a", "Parse_Repeat: invalid repeat factor: -1 -1"},
      {"{1:-2}a", "Parse_Repeat: invalid repeat factor: 1 -2"},
      {"{-99999999999}a", "Parse_Repeat: invalid repeat factor: -2147483647 -2147483647"},
      {"{-}a", "Parse_Number: number not found"},
      {"a\\", "Parse_Slash: no character after slash"},
      {"%", "Parse_SpecialSpan: no spanning definition character after \"%\""},
      {"%-", "Parse_SpecialSpan: no spanning definition character after \"%\""},
      {"%q", "Parse_SpecialSpan: unknown spanning definition character \"q\""},
      {"(a", "Sort_SubExpr: unmatched parentheses"},
      {"a)", "Sort_SubExpr: unmatched parentheses"},
      {")(", "Sort_SubExpr: unmatched parentheses"},
      {"(a))(b", "Sort_SubExpr: unmatched parentheses"},
      {"|a", "Sort_Branches: invalid branch at 1"},
      {"a&", "Sort_Branches: invalid branch at 2"},
      {"(|a)", "Sort_Branches: invalid branch at 2"},
      {"a||b", "Sort_Branches: invalid branch at 3"},
      {"a{2}", "Sort_Repeat: invalid repeat code at 3"},
      {"(a{2})", "Sort_Repeat: invalid repeat code at 4"},
  };
  for (const auto& [pattern, message] : cases) {
    SCOPED_TRACE(pattern);
    TSGrep grep;
    std::vector<std::string> errors;
    grep.SetOnError([&](TSGrep& sender, const std::string& m) {
      EXPECT_EQ(&sender, &grep);
      errors.push_back(m);
    });
    grep.SetPattern(pattern);
    EXPECT_EQ(grep.MatchFirst("a|b{2}(a)x"), -1);
    EXPECT_EQ(grep.MatchFirst("aa"), -1);
    EXPECT_EQ(grep.MatchNext(), -1);
    EXPECT_FALSE(grep.Valid());
    EXPECT_FALSE(grep.Matched());
    // The three searches above must add up to one report. This is an ASSERT because the next line
    // reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "(error) " + message);
  }
}

TEST(SGrepTest, NestingBeyondTheLimitIsAnError) {
  const int deep = TSGrep::kMaxNesting + 1;
  // Three ways to nest: parentheses, a chain of alternatives, and stacked repeats, which a
  // different routine reports. The 1000 in the expected message ties these rows to the value of
  // kMaxNesting.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(deep, '(') + "a" + std::string(deep, ')'), "Check_Nesting"},
      {"a" + [&] { std::string s; for (int i = 0; i < deep; ++i) s += "|a"; return s; }(),
       "Check_Nesting"},
      {std::string(deep + 1, '*') + "a", "Sort_Repeat"},
  };
  for (const auto& [pattern, routine] : cases) {
    TSGrep grep;
    std::string error;
    grep.SetOnError([&](TSGrep&, const std::string& m) { error = m; });
    grep.SetPattern(pattern);
    EXPECT_EQ(grep.MatchFirst("aaaa"), -1);
    EXPECT_EQ(error, "(error) " + routine + ": pattern nested deeper than 1000 levels");
  }
  // Just inside the limit everything still works.
  TSGrep grep;
  const int fine = TSGrep::kMaxNesting - 1;
  grep.SetPattern(std::string(fine, '(') + "a" + std::string(fine, ')'));
  EXPECT_EQ(grep.MatchFirst("ba"), 1);
}

// "?" and sets take one character, offsets and positions count characters, and without
// "Case sensitive" accented letters fold like plain ones.
TEST(SGrepTest, MatchesCharactersNotBytes) {
  // Some literals are split, as in "\x80" "b", because a hex escape swallows following hex digits:
  // joined, the b would become part of the escape. Positions from the end count characters too:
  // "K\xC3\xB6ln" has four, so "n@-1" matches n at 3 although the text is five bytes long.
  const std::vector<SearchCase> cases = {
      {"K?ln", "K\xC3\xB6ln", true, 0, "K\xC3\xB6ln"},
      {"K??ln", "K\xC3\xB6ln", true, -1, ""},
      {"l", "K\xC3\xB6ln", true, 2, "l"},
      {"n@-1", "K\xC3\xB6ln", true, 3, "n"},
      {"@2l", "K\xC3\xB6ln", true, 2, "l"},
      {"?t", "\xC3\xA9t", true, 0, "\xC3\xA9t"},
      {"a?b", "a\xF0\x9F\x98\x80" "b", true, 0, "a\xF0\x9F\x98\x80" "b"},
      {"[\xC3\xA4\xC3\xB6\xC3\xBC]", "M\xC3\xBCller", true, 1, "\xC3\xBC"},
      {"[-a-z]", "a\xC3\xB6" "b", true, 1, "\xC3\xB6"},
      {"[\xC3\xA0-\xC3\xBF]", "Caf\xC3\xA9", true, 3, "\xC3\xA9"},
      {"[\xC5\x81-\xC5\xBE]%a", "\xC5\xBB\xC3\xB3\xC5\x82" "c", true, 2, "\xC5\x82" "c"},
      {"\\xe9", "caf\xC3\xA9", true, 3, "\xC3\xA9"},  // \xe9 is the character U+00E9
      // a byte outside UTF-8 is one character of its own
      {"a?b", "a\xE9" "b", true, 0, "a\xE9" "b"},
      {"[-a]", "a\xE9", true, 1, "\xE9"},
      // case folding of every letter
      {"k\xC3\xB6ln", "K\xC3\x96LN", false, 0, "K\xC3\x96LN"},
      {"K\xC3\x96LN", "k\xC3\xB6ln", false, 0, "K\xC3\x96LN"},
      {"k\xC3\xB6ln", "K\xC3\x96LN", true, -1, ""},
      {"*s\xC3\xB6hne", "M\xC3\xBCller & S\xC3\xB6hne", false, 0, "M\xC3\x9CLLER & S\xC3\x96HNE"},
      {"\xC3\xB1\xC3\xBA\xC3\xB1" "ez", "J\xC3\xBCrgen \xC3\x91\xC3\xBA\xC3\xB1" "ez", false, 7,
       "\xC3\x91\xC3\x9A\xC3\x91" "EZ"},
      {"\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "\xC5\xBB\xC3\x93\xC5\x81\xC4\x86", false, 0,
       "\xC5\xBB\xC3\x93\xC5\x81\xC4\x86"},
  };
  ExpectSearches(cases);
}

// A note of n characters: words of lower-case letters and blanks, from a fixed seed.
std::string Note(size_t n) {
  // Letters run from c to v, so a note holds no a, b, w to z or capital. The long-subject test
  // relies on this: its patterns need one of those and can match only with the tail appended.
  // Widening the range could create stray matches.
  RandomSource random(561);
  std::string text;
  while (text.size() < n) text += random.Below(6) == 0 ? ' ' : static_cast<char>('c' + random.Below(20));
  return text;
}

// Wildcard and set patterns over long subjects: the answer is right, and the steps the
// search takes grow with the subject's length, not with its square (or worse).
TEST(SGrepTest, LongSubjectsAreSearchedInLinearSteps) {
  struct LongCase {
    const char* pattern;
    std::string tail;    // put at the end of the note; the pattern matches only there
    int64_t from_end;    // where the match starts, counted back from the end
  };
  const std::vector<LongCase> cases = {
      {"*SMITH*", "SMITH", 5 + 32767},  // "*" takes at most 32767 characters
      {"*SMITH", "SMITH", 5 + 32767},
      {"*J*SMITH", "J SMITH", 7 + 32767},
      {"%A%Ab", " b", 1},
      {"[A-Z]*x", "Qx", 2},
      {"*?*?*?*?z", "z", 1 + 32767 + 32767 + 32767 + 32767 + 4},
      {"{3}[a-z ]Q", "abcQ", 4},
      {"(ab|cd)*(Q|R)", "acdxR", 5},  // a, b or c, d, anything, Q or R
      {"{40000}%aQ", std::string(40000, 'a') + "Q", 40001},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    // One count for each subject length, the short one first.
    int64_t steps[2] = {0, 0};
    int round = 0;
    for (const size_t length : {size_t{10000}, size_t{100000}}) {
      const std::string miss = Note(length);
      TSGrep grep;
      std::vector<std::string> errors;
      grep.SetOnError([&](TSGrep&, const std::string& m) { errors.push_back(m); });
      grep.SetPattern(c.pattern);
      EXPECT_EQ(grep.MatchFirst(miss), -1);
      // Read after the miss and before the next search. A miss is the telling case, since no start
      // offset can end the search early.
      steps[round++] = grep.Steps();
      const std::string hit = miss + c.tail;
      // The bound at 0 covers a reach longer than the subject: "*SMITH" counts back 32772 from the
      // end, more than the 10005 characters of the shorter text, but gives 67233 for the 100005 of
      // the longer. Byte size serves as character count because note and tails are plain ASCII.
      const int64_t expected = std::max<int64_t>(0, static_cast<int64_t>(hit.size()) - c.from_end);
      EXPECT_EQ(grep.MatchFirst(hit), expected) << length;
      EXPECT_TRUE(errors.empty());
    }
    // Ten times the text, at most about ten times the steps.
    EXPECT_LE(steps[1], 11 * steps[0]) << steps[0] << " " << steps[1];
  }
}

// The steps that no pattern can reach, driven directly.
class SGrepProbe : public TSGrep {
 public:
  using TSGrep::Compile;
  using TSGrep::MutableOps;
  using TSGrep::Parse_Begin;
  using TSGrep::Parse_Quote;
  using TSGrep::Parse_Repeat;
  using TSGrep::Parse_Slash;
  using TSGrep::Parse_SpecialSpan;
  using TSGrep::SetParsePos;
  using TSGrep::Sort_Branches;
  using TSGrep::Sort_Repeat;
  using TSGrep::Sort_SubExpr;

  std::string error;
  SGrepProbe() {
    // The callback keeps a pointer to this object, so a probe must stay where it was built; a copy
    // would still report into the original.
    SetOnError([this](TSGrep&, const std::string& m) { error = m; });
  }
  // A freshly parsed and chained pattern, ready for one pass.
  void Chained(const std::string& pattern) {
    // Stops after parsing and then links the ops in pattern order by hand, so that a test can
    // damage one link and run a single sorting pass on it. For "ab" the head is 0, a is 1 and b is
    // 2; -1 marks both ends of the chain.
    SetPattern(pattern);
    Parse_Begin();
    auto& ops = MutableOps();
    for (int i = 0; i < static_cast<int>(ops.size()); ++i) {
      ops[i].Prev = i - 1;
      ops[i].Next = i + 1 < static_cast<int>(ops.size()) ? i + 1 : -1;
    }
  }
};

TEST(SGrepTest, ErrorsOfInternalSteps) {
  {
    SGrepProbe p;
    p.SetPattern("a");
    p.Parse_Begin();
    // The first call has already filled the op list, so the head of a second parse cannot get
    // index 0.
    p.Parse_Begin();
    EXPECT_EQ(p.error, "(error) Parse_Begin: list head is not tag 0");
  }
  struct Step {
    std::function<void(SGrepProbe&)> run;
    const char* message;
  };
  const std::vector<Step> steps = {
      {[](SGrepProbe& p) { p.Parse_Quote('[', ']', true, true, nullptr); },
       "Parse_Quote: no open quote ([)"},
      {[](SGrepProbe& p) { p.Parse_Slash(); }, "Parse_Slash: leading \"\\\" not found"},
      {[](SGrepProbe& p) { p.Parse_SpecialSpan(); }, "Parse_SpecialSpan: no open \"%\" found"},
      {[](SGrepProbe& p) { p.Parse_Repeat(); }, "Parse_Repeat: open bracket not found"},
  };
  for (const Step& step : steps) {
    SGrepProbe p;
    p.SetPattern("x");
    // Puts the parser at a place that holds none of "[", "\", "%" or "{", so each routine misses
    // the opening character it checks for.
    p.SetParsePos(1);
    step.run(p);
    EXPECT_EQ(p.error, std::string("(error) ") + step.message);
  }
  {
    SGrepProbe p;
    p.Chained("ab");
    // Makes b point back to a, a loop that would keep a pass without a cycle check running
    // forever.
    p.MutableOps()[2].Next = 1;
    p.Sort_SubExpr();
    EXPECT_EQ(p.error, "(error) Sort_SubExpr: circular reference at 1");
  }
  {
    SGrepProbe p;
    p.Chained("ab");
    p.MutableOps()[1].Next = 99;
    p.Sort_SubExpr();
    EXPECT_EQ(p.error, "(error) Sort_SubExpr: invalid op index 99");
  }
  {
    SGrepProbe p;
    p.Chained("a|b");
    // The branch op is made its own predecessor, so the walk to its left comes straight back to
    // it.
    p.MutableOps()[2].Prev = 2;
    p.Sort_Branches();
    EXPECT_EQ(p.error, "(error) Sort_Branches: circular reference at 2");
  }
  {
    SGrepProbe p;
    p.Chained("*ab");
    // "*" parses into two ops, a repeat at 1 and "?" at 2, which puts a at 3 and b at 4. This link
    // makes a and b a closed loop.
    p.MutableOps()[4].Next = 3;
    p.Sort_Repeat();
    EXPECT_EQ(p.error, "(error) Sort_Repeat: circular reference at 2");
  }
  {
    SGrepProbe p;
    p.SetPattern("a");
    EXPECT_EQ(p.MatchFirst("a"), 0);
    // Relies on the compiled ops being reused: the search above built them, and a second compile
    // would replace this code and hide the error.
    p.MutableOps()[1].Code = 'Z';
    EXPECT_EQ(p.MatchFirst("a"), -1);
    EXPECT_EQ(p.error, "(error) Eval_List: unknown opcode: Z");
  }
  {
    SGrepProbe p;
    p.SetPattern("!A");
    EXPECT_EQ(p.MatchFirst("a"), 0);
    // An output op keeps its directive letter in Text; changing it after compilation brings
    // evaluation to a letter the parser would have refused.
    p.MutableOps()[1].Text = "Q";
    EXPECT_EQ(p.MatchFirst("a"), -1);
    EXPECT_EQ(p.error, "(error) Eval_Output: invalid output directive \"Q\"");
  }
}

TEST(SGrepTest, DumpOpListShowsTheLinkedTree) {
  TSGrep grep;
  grep.SetPattern("(a|b)*");
  // The search is needed to build the ops that the dump shows.
  EXPECT_EQ(grep.MatchFirst("b"), 0);
  TStringList lines;
  grep.Dump_OpList(lines);
  // The bracket holds Prev, Next, Left and Right. The main chain runs 0, 10, 6, 7, 9: the "&" at
  // 10 leads through Right to the group at 11, whose "|" at 3 has its alternatives at 13 and 15.
  // In a "t" op, I1 is the index of the op owning that sublist, such as 3 for both alternatives.
  // The parentheses at 1 and 5 are out of the chain, with -2 in their links and no V.
  const std::vector<std::string> expected = {
      "V   0)H  [ -1, 10, -1, -1] I1=   0 I2=   0 S=\"\"",
      "    1)(  [ -2, -2, -2, -2] I1=   0 I2=   0 S=\"\"",
      "V   2)L  [ 13, 14, -1, -1] I1=   0 I2=   0 S=\"a\"",
      "V   3)|  [ 11, 12, 13, 15] I1=   0 I2=   0 S=\"\"",
      "V   4)L  [ 15, 16, -1, -1] I1=   0 I2=   0 S=\"b\"",
      "    5))  [ -2, -2, -2, -2] I1=   0 I2=   0 S=\"\"",
      "V   6)   [ 10,  7, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V   7)R  [  6,  9, -1, 17] I1=   0 I2=32767 S=\"\"",
      "V   8)?  [ 17, 18, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V   9)T  [  7, -1, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V  10)&  [  0,  6, -1, 11] I1=   0 I2=   0 S=\"\"",
      "V  11)r  [ -1,  3, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V  12)t  [  3, -1, -1, -1] I1=  10 I2=   0 S=\"\"",
      "V  13)l  [ -1,  2, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V  14)t  [  2, -1, -1, -1] I1=   3 I2=   0 S=\"\"",
      "V  15)r  [ -1,  4, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V  16)t  [  4, -1, -1, -1] I1=   3 I2=   0 S=\"\"",
      "V  17)r  [ -1,  8, -1, -1] I1=   0 I2=   0 S=\"\"",
      "V  18)t  [  8, -1, -1, -1] I1=   7 I2=   0 S=\"\"",
  };
  std::vector<std::string> actual;
  for (int i = 0; i < lines.Count(); ++i) actual.push_back(lines[i]);
  EXPECT_EQ(actual, expected);
}

// The evaluation as the matcher's rules state it, by plain backtracking over the linked
// opcodes, with a cap on its steps: the model the remembering evaluator must agree with.
class BacktrackingSearch {
 public:
  // Keeps a reference to the ops, not a copy: the matcher that owns them must outlive this object
  // and must not compile another pattern meanwhile.
  BacktrackingSearch(const std::vector<TSGrepOpcode>& ops, const std::string& subject)
      : ops_(ops), text_(Utf8ToChars(subject)) {}

  // The leftmost match from start on: its offset and end, {-1, 0} for none, {-2, 0} when the
  // search took more steps than the cap.
  std::pair<int64_t, int64_t> Search(int64_t start) {
    // The end of the text counts as a start too, as an empty match or a position test can succeed
    // there.
    for (; start <= static_cast<int64_t>(text_.size()); ++start) {
      matched_ = true;
      pos_ = start;
      Eval(0);
      // Must come before the test of matched_: running over the cap also clears matched_, and
      // would otherwise pass for an ordinary miss at this start.
      if (steps_ > kCap) return {-2, 0};
      if (matched_) return {start, pos_};
    }
    return {-1, 0};
  }

 private:
  // Covers the lifetime of the object, since steps_ is not reset between starts or Search calls.
  static constexpr int kCap = 200000;

  // For characters below 256 the bit set already has negation worked in, so its answer is final.
  // Higher ones are looked up in the ranges and Negate is applied here: U+0142 lies within U+0141
  // to U+017E, so it is a member unless the set is negated.
  bool Member(const TSGrepOpcode& o, char32_t c) const {
    if (c < 256) return o.Set.test(c);
    bool in = false;
    for (const auto& [first, last] : o.Ranges) in = in || (c >= first && c <= last);
    return in != o.Negate;
  }

  // Runs one linked list from op until its tail, a -1 link or a failure, and recurses for
  // sublists. The result is left in matched_ and pos_. After a failure pos_ may be partly
  // advanced, so a caller that wants to try something else has to restore it.
  void Eval(int op) {
    const int64_t n = static_cast<int64_t>(text_.size());
    while (op != -1 && matched_) {
      if (++steps_ > kCap) {
        // Clearing matched_ makes the enclosing calls unwind as well, not just this one.
        matched_ = false;
        return;
      }
      const TSGrepOpcode& o = ops_[static_cast<size_t>(op)];
      switch (o.Code) {
        case 'T':
        case 't':
          return;
        case 'L':
          for (const char32_t c : o.Chars) {
            if (pos_ < n && text_[static_cast<size_t>(pos_)] == c) ++pos_;
            else matched_ = false;
            if (!matched_) break;
          }
          break;
        case '?':
        case 'S':
          if (pos_ < n && (o.Code == '?' || Member(o, text_[static_cast<size_t>(pos_)]))) ++pos_;
          else matched_ = false;
          break;
        case '@':
          // A negated position counts back from one past the end: with n = 4 and I1 = 1 it asks
          // for 4, the end of the text.
          if (pos_ != (o.Negate ? n - o.I1 + 1 : o.I1)) matched_ = false;
          break;
        case '&':
          Eval(o.Left);
          if (matched_) Eval(o.Right);
          break;
        // The choice is final once the left side matches; a failure further on does not bring back
        // the right side. That is why "(a|(ab))c" finds nothing in "abc": a matches, c fails
        // against b, and "ab" is not tried.
        case '|': {
          const int64_t saved = pos_;
          Eval(o.Left);
          // The step check keeps a search stopped by the cap from being revived as if the left
          // side had merely failed.
          if (!matched_ && steps_ <= kCap) {
            pos_ = saved;
            matched_ = true;
            Eval(o.Right);
          }
          break;
        }
        case 'R': {
          int count = 0;
          // The required repetitions come first and have no way back: if one of them fails, the
          // whole repeat fails.
          while (count < o.I1 && matched_) {
            ++count;
            Eval(o.Right);
          }
          while (matched_) {
            const int64_t saved = pos_;
            // Left holds what has to match after the repeat and is tried before another
            // repetition, which makes repeats lazy. For "{1:2}ab" on "aab", b fails at 1 after one
            // a; position 1 is restored, a second a is taken, and b matches at 2.
            Eval(o.Left);
            // Leaving because count has reached I2 keeps matched_ false, so a repeat that has used
            // up its range fails.
            if (matched_ || steps_ > kCap || count >= o.I2) break;
            ++count;
            matched_ = true;
            pos_ = saved;
            Eval(o.Right);
          }
          break;
        }
        // Other codes, such as list heads and output directives, take no characters and leave
        // matched_ alone.
        default:
          break;
      }
      op = o.Next;
    }
  }

  const std::vector<TSGrepOpcode>& ops_;
  // Decoded to characters, so that pos_ can be compared directly with the matcher's MatchPos.
  std::u32string text_;
  bool matched_ = true;
  int64_t pos_ = 0;
  int steps_ = 0;
};

// Random patterns from the operator alphabet on random subjects (with UTF-8 and stray bytes):
// every search agrees with plain backtracking where that ends within its cap, and the results
// stay inside the subject (the sanitizers catch any overrun).
TEST(SGrepTest, RandomPatternsAgreeWithPlainBacktracking) {
  const uint64_t seed = 20261214;
  RandomSource random(seed);
  // Mostly operators, so that many patterns are malformed and error paths run too; the last
  // entries are a control character, a two-byte letter and a lone byte that is not UTF-8.
  const std::vector<std::string> alphabet = {
      "a", "b", "\"", "\\", "%", "[", "]", "-", "{", "}", ":", "(", ")", "|", "&", "?", "*", "@",
      "!", "A", "N", "S", "T", "x", "n", "w", "0", "1", "2", "3", "9", " ", ",", "\x01",
      "\xC3\xA9", "\xE9"};
  const std::vector<std::string> letters = {"a", "b", "-", "x", "0", "\n", "\xC3\xA9", "\xE9"};
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string pattern, subject;
    for (uint32_t n = random.Below(24); n > 0; --n) pattern += alphabet[random.Below(alphabet.size())];
    for (uint32_t n = random.Below(40); n > 0; --n) subject += letters[random.Below(letters.size())];
    // Names seed, round and both texts, enough to repeat a failing round on its own.
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) +
                 " pattern " + pattern + " subject " + subject);
    TSGrep grep;
    // Errors are expected here and ignored; Valid() below tells whether a pattern can be compared
    // at all.
    grep.SetOnError([](TSGrep&, const std::string&) {});
    grep.SetOnOutput([](TSGrep&, const std::string&) {});
    grep.SetPattern(pattern);
    int64_t at = grep.MatchFirst(subject);
    const int64_t length = static_cast<int64_t>(Utf8Length(subject));
    // Built after MatchFirst, because the ops exist only once the pattern has been compiled. One
    // model serves all three searches of a round, so they share its step cap.
    BacktrackingSearch model(grep.Ops(), subject);
    int64_t start = 0;
    for (int next = 0; next < 3; ++next) {
      if (grep.Valid()) {
        const auto [model_at, model_end] = model.Search(start);
        // An unfinished model proves nothing, so the comparison ends for this round; the dump
        // below still runs.
        if (model_at == -2) break;
        ++compared;
        ASSERT_EQ(at, model_at);
        if (at >= 0) {
          ASSERT_EQ(grep.MatchPos(), model_end);
        }
      }
      if (at < 0) break;
      ASSERT_LE(at, length);
      ASSERT_GE(grep.MatchPos(), at);
      ASSERT_LE(grep.MatchPos(), length);
      // The text returned must have as many characters as the match spans, which also catches cuts
      // inside a multi-byte letter.
      ASSERT_EQ(Utf8Length(grep.MatchText()), static_cast<size_t>(grep.MatchPos() - at));
      // Follows the rule of MatchNext, one past the end of the last match, so that both sides
      // search from the same place.
      start = grep.MatchPos() + 1;
      at = grep.MatchNext();
    }
    // Also done for patterns in error, so that dumping a partly built list is exercised.
    TStringList dump;
    grep.Dump_OpList(dump);
  }
  // Guards against a test that passes without comparing: if patterns stopped being valid or the
  // model kept hitting its cap, the loop alone would not notice.
  EXPECT_GT(compared, 5000);  // most random patterns are in error
}

}  // namespace
