/*
 * Checks MatchLikePattern in three ways: against a table of fixed answers, against a plain
 * recursive model on short random texts, and on long inputs that strain its running time and its
 * storage. The model supplies the expected answers in the random test only, while the other tests
 * state theirs directly.
 */
#include "engine/storage/like_match.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/random.h"

namespace {

using namespace std::string_literals;

TEST(MatchLikePattern, Cases) {
  struct Case {
    std::string value;
    std::string pattern;
    bool match;
  } cases[] = {
      {"abc", "abc%", true},
      {"abc", "abc%%", false},  // a used-up value matches only a lone "%"
      {"", "%", true},
      {"", "", true},
      {"", "%%", false},
      {"", "_", false},
      {"abc", "a_c", true},
      {"ABC", "abc", false},
      {"abc", "abc", true},
      {"abc", "ab", false},
      {"abc", "abcd", false},
      {"abc", "", false},
      {"abc", "%%", true},
      {"abc", "%b%", true},
      {"abc", "%c", true},
      {"abc", "%a", false},
      {"abc", "___", true},
      {"abc", "__", false},
      {"a%c", "a%c", true},
      {"axxc", "a%c", true},
      {"ab", "a%b%", true},
      {"Müller", "M_ller", true},  // "_" is one character, not one byte
      {"Müller", "M__ller", false},
      {"Müller", "Mü%", true},
      {"Müller", "Mu%", false},
      {"ab\0cd"s, "ab", true},  // a zero character ends the value
      {"abc", "ab\0c"s, false},  // ... and the pattern
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.match, MatchLikePattern(c.value, c.pattern)) << c.value << " LIKE " << c.pattern;
}

// The matcher as the recursive definition reads, for ASCII texts.
bool Reference(const char* s, const char* p) {
  // This must come before the end-of-value test. With the value used up, a lone "%" still matches,
  // while "%%" falls through to the next line and fails because pattern text remains.
  if (std::string(p) == "%") return true;
  if (*s == 0) return *p == 0;
  // The "%" either matches nothing or takes one character and stays in force. Each call shortens
  // one of the texts, so the recursion ends.
  if (*p == '%') return Reference(s, p + 1) || Reference(s + 1, p);
  if (*p == '_') return Reference(s + 1, p + 1);
  return *s == *p && Reference(s + 1, p + 1);
}

TEST(MatchLikePattern, AgreesWithTheRecursiveDefinitionOnRandomTexts) {
  const uint64_t seed = 77;
  RandomSource random(seed);
  const char value_letters[] = "ab%_";
  // Doubling the wildcards makes four of the six letters "%" or "_". The value letters contain
  // both signs too, where they are ordinary characters.
  const char pattern_letters[] = "ab%%__";
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    std::string pattern;
    // Texts stay at six characters or fewer, which keeps the exponential model cheap over 20000
    // rounds.
    for (uint32_t i = random.Below(7); i > 0; --i) value += value_letters[random.Below(4)];
    for (uint32_t i = random.Below(7); i > 0; --i) pattern += pattern_letters[random.Below(6)];
    ASSERT_EQ(Reference(value.c_str(), pattern.c_str()), MatchLikePattern(value, pattern))
        << "seed " << seed << ": '" << value << "' LIKE '" << pattern << "'";
  }
}

TEST(MatchLikePattern, ManyWildcardsOverALongValueAnswerWithoutBacktracking) {
  const std::string value(10000, 'a');
  EXPECT_FALSE(MatchLikePattern(value, "%a%a%a%a%a%b"));
  EXPECT_TRUE(MatchLikePattern(value, "%a%a%a%a%a%"));
  EXPECT_TRUE(MatchLikePattern(value + "b", "%a%a%a%a%a%b"));
}

TEST(MatchLikePattern, PatternsLongerThan255Characters) {
  // A pattern of 300 bytes needs 301 positions, more than the 256 that PositionSet keeps on the
  // stack, so these cases run on its heap storage.
  const std::string value(300, 'x');
  EXPECT_TRUE(MatchLikePattern(value, std::string(300, '_')));
  EXPECT_FALSE(MatchLikePattern(value, std::string(301, '_')));
  EXPECT_TRUE(MatchLikePattern(value, std::string(299, 'x') + "%"));
}

}  // namespace
