/*
 * Feeds SQL texts to TQvoTokenParser and compares the tokens, lines, columns, raw text and
 * sections it reports, then checks the codes and word counts the name mappers give for function
 * and type names. Whole-text checks go through Tokens, which drives a fresh parser with ReadToken
 * until the empty stEnd arrives. Tests that look at the parser's state between reads keep a parser
 * of their own, since each ReadToken moves its position and replaces its raw text. SetText must
 * come before the first read, because it also resets that state. The mapper tests need no parser
 * and use temporary mapper objects.
 */
#include "engine/sql/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/name_mappers.h"
#include "platform/db/field_type.h"

namespace {

// The defaulted comparison takes kind and text together, so a right text under a wrong kind still
// fails. It is also what lets EXPECT_EQ compare whole vectors of tokens.
struct Tok {
  TSQLTokenType kind;
  std::string text;
  bool operator==(const Tok&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints tokens with it, so a
// failed comparison shows kind names and texts instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Tok& tok) {
  return out << SQLTokenTypeName(tok.kind) << " '" << tok.text << "'";
}

// All tokens of text up to, not including, the final empty stEnd.
std::vector<Tok> Tokens(const std::string& text) {
  TQvoTokenParser parser;
  parser.SetText(text);
  std::vector<Tok> result;
  // The bound turns a parser that never reaches its end into a failed test instead of a hang. It
  // must stay above the longest token list used here, about 10,000 tokens for 5,000 times "is not
  // ".
  for (int guard = 0; guard < 100000; ++guard) {
    std::string token;
    TSQLTokenType kind = parser.ReadToken(token);
    // The kind alone does not mark the end: a semicolon is stEnd too, with the text ";". So "a;"
    // gives two tokens here, and only the empty stEnd after them stops the loop.
    if (kind == stEnd && token.empty()) return result;
    result.push_back({kind, token});
  }
  // ADD_FAILURE does not leave the function, so the tokens collected so far are still returned and
  // compared by the caller.
  ADD_FAILURE() << "no end token for: " << text;
  return result;
}

// The expected list leaves out the final empty stEnd, as Tokens does.
struct TokenCase {
  const char* text;
  std::vector<Tok> expected;
};

TEST(TokenizerTest, TokensOfTypicalTexts) {
  // Neighbouring rows often differ in one detail that decides the kind. A sign directly before a
  // digit belongs to the number, so "2-1" is 2 and -1, while "a - b" holds ustSub. After a dot
  // even "select" is a field name. Combined keywords join over blanks and line breaks but not over
  // a comment, and an incomplete one is given back: in "x IS NOT 5" IS becomes a stValue and NOT
  // is read again by itself.
  const std::vector<TokenCase> cases = {
      {"t.Name", {{stTableName, "t"}, {stFieldName, "Name"}}},
      {"t.select", {{stTableName, "t"}, {stFieldName, "select"}}},
      {"[Order Date]", {{stFieldName, "Order Date"}}},
      {"t.[a b]", {{stTableName, "t"}, {stFieldName, "a b"}}},
      {"`x`.y", {{stTableName, "x"}, {stFieldName, "y"}}},
      {"\"x\"", {{stValue, "x"}}},
      {"#2020-01-31#", {{stValue, "2020-01-31"}}},
      {"'abc'", {{ustStringLiteral, "abc"}}},
      {"'it''s'", {{ustStringLiteral, "it"}, {ustStringLiteral, "s"}}},
      {"'open", {{stFieldName, "'open"}}},
      {"2-1", {{stNumber, "2"}, {stNumber, "-1"}}},
      {"a -1", {{stFieldName, "a"}, {stNumber, "-1"}}},
      {"a - b", {{stFieldName, "a"}, {ustSub, "-"}, {stFieldName, "b"}}},
      {"+.5 + x", {{stNumber, "+.5"}, {ustAdd, "+"}, {stFieldName, "x"}}},
      {"1.2.3", {{stNumber, "1.2.3"}}},
      {"a/b*c",
       {{stFieldName, "a"}, {ustDiv, "/"}, {stFieldName, "b"}, {ustMult, "*"}, {stFieldName, "c"}}},
      {"GROUP BY x", {{stGroupBy, "GROUP BY"}, {stFieldName, "x"}}},
      {"group\r\n  by", {{stGroupBy, "group by"}}},
      {"GROUP /*c*/ BY", {{stFieldName, "GROUP"}, {stComment, "/*c*/"}, {stFieldName, "BY"}}},
      {"ORDER BY", {{stOrderBy, "ORDER BY"}}},
      {"ORDER x", {{stFieldName, "ORDER"}, {stFieldName, "x"}}},
      {"FOR UPDATE", {{stForUpdate, "FOR UPDATE"}}},
      {"FOR x", {{ustFor, "FOR"}, {stFieldName, "x"}}},
      {"PRIMARY KEY", {{ustPrimaryKey, "PRIMARY KEY"}}},
      {"PRIMARY x", {{stFieldName, "PRIMARY"}, {stFieldName, "x"}}},
      {"x IS NULL", {{stFieldName, "x"}, {stIsNull, "IS NULL"}}},
      {"x is  not\nnull", {{stFieldName, "x"}, {stIsNotNull, "is not null"}}},
      {"x IS NOT 5", {{stFieldName, "x"}, {stValue, "IS"}, {ustNot, "NOT"}, {stNumber, "5"}}},
      {"x NOT LIKE 'a%'", {{stFieldName, "x"}, {ustNotLike, "NOT LIKE"}, {ustStringLiteral, "a%"}}},
      {"x not between", {{stFieldName, "x"}, {ustNotBetween, "not between"}}},
      {"x NOT IN", {{stFieldName, "x"}, {ustNotIn, "NOT IN"}}},
      {"NOT x", {{ustNot, "NOT"}, {stFieldName, "x"}}},
      {"SELECT DISTINCT a", {{stSelect, "SELECT"}, {stDistinct, "DISTINCT"}, {stFieldName, "a"}}},
      {"HAVING DISTINCT", {{stHaving, "HAVING"}, {stFieldName, "DISTINCT"}}},
      {":parm1", {{ustParameter, ":"}, {stFieldName, "parm1"}}},
      {"a:b", {{stFieldName, "a:b"}}},
      {"count(*)", {{ustAggFunc, "count"}, {stLParen, "("}, {ustMult, "*"}, {stRParen, ")"}}},
      {"a;", {{stFieldName, "a"}, {stEnd, ";"}}},
      {"a, b", {{stFieldName, "a"}, {stComma, ","}, {stFieldName, "b"}}},
      {"a||b", {{stFieldName, "a||b"}}},
      {"a || b", {{stFieldName, "a"}, {ustConcatenate, "||"}, {stFieldName, "b"}}},
      {"a<=b", {{stFieldName, "a"}, {ustCompOperator, "<="}, {stFieldName, "b"}}},
      {"a =< b <> c",
       {{stFieldName, "a"},
        {ustCompOperator, "=<"},
        {stFieldName, "b"},
        {ustCompOperator, "<>"},
        {stFieldName, "c"}}},
      {"a // note\nb", {{stFieldName, "a"}, {stComment, "// note"}, {stFieldName, "b"}}},
      {"a /* open", {{stFieldName, "a"}, {stComment, "/* open"}}},
      {"/*/ x */y", {{stComment, "/*/ x */"}, {stFieldName, "y"}}},
      {"DEC REAL double", {{ustDataType, "DEC"}, {ustDataType, "REAL"}, {stFieldName, "double"}}},
      {"Upper trim", {{ustStrFunc, "Upper"}, {ustStrFunc, "trim"}}},
      {"varchar DateTime float autoinc",
       {{ustVarChar, "varchar"},
        {ustTimeStamp, "DateTime"},
        {ustNumeric, "float"},
        {ustAutoInc, "autoinc"}}},
      {"ADD + current_date",
       {{ustAddWord, "ADD"}, {ustAdd, "+"}, {ustCurrentDate, "current_date"}}},
      {"Grüße", {{stFieldName, "Grüße"}}},
  };
  // EXPECT_EQ lets the remaining rows run after a failure, and the added text tells which row it
  // was.
  for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.text), c.expected) << "text: " << c.text;
}

// Each of these words reads the next one ahead; a long run of them must neither take
// exponential time nor recurse once per word.
TEST(TokenizerTest, LongRunsOfLookAheadWordsStayLinear) {
  // Each word can begin a combined keyword, and its repetition never completes one, so every
  // look-ahead in the run fails and has to be undone.
  for (const char* word : {"NOT ", "IS ", "GROUP ", "is not ", "FOR "}) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += word;
    const std::vector<Tok> tokens = Tokens(text + "x");
    // Calling back() on an empty vector is undefined, so the test must stop here if there are no
    // tokens.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back(), (Tok{stFieldName, "x"})) << word;
  }
  // The first NOT looks at the second, finds no match and leaves it unread; the second is then
  // free to join with LIKE.
  EXPECT_EQ(Tokens("NOT NOT LIKE"), (std::vector<Tok>{{ustNot, "NOT"}, {ustNotLike, "NOT LIKE"}}));
  // IS gets as far as NOT and fails only at the missing NULL. Giving back just the last word would
  // lose NOT, which is needed for NOT LIKE.
  EXPECT_EQ(Tokens("x IS NOT LIKE"),
            (std::vector<Tok>{{stFieldName, "x"}, {stValue, "IS"}, {ustNotLike, "NOT LIKE"}}));
  // The word after the first IS is another IS, so the first stands alone as a stValue and the
  // second joins with NULL.
  EXPECT_EQ(Tokens("IS IS NULL"), (std::vector<Tok>{{stValue, "IS"}, {stIsNull, "IS NULL"}}));
}

// An unclosed quote is a word character; the text after it is scanned once, so lines are
// counted once and a text full of unclosed quotes costs linear time.
TEST(TokenizerTest, UnclosedQuoteCountsLinesOnceAndStaysLinear) {
  TQvoTokenParser parser;
  parser.SetText("'a\r\nb [c\nd");
  std::string token;
  EXPECT_EQ(parser.ReadToken(token), stFieldName);
  EXPECT_EQ(token, "'a");
  EXPECT_EQ(parser.ReadToken(token), stFieldName);
  EXPECT_EQ(token, "b");
  EXPECT_EQ(parser.Line(), 2);
  EXPECT_EQ(parser.ReadToken(token), stFieldName);
  EXPECT_EQ(token, "[c");
  EXPECT_EQ(parser.ReadToken(token), stFieldName);
  EXPECT_EQ(parser.Line(), 3);
  // The "d" stands in column 1 of its line, and the position is now just after it.
  EXPECT_EQ(parser.Column(), 2);

  // Were each bracket to search the rest of the text for its partner, this would take about 45
  // billion steps (300,000 squared, halved).
  const std::string brackets(300000, '[');
  EXPECT_EQ(Tokens(brackets), (std::vector<Tok>{{stFieldName, brackets}}));
  // The explicit length 3 puts the character 0 and the "b" into the string; without it the literal
  // would already end after "a" and SetText's own cut would go untested.
  EXPECT_EQ(Tokens(std::string("a\0b", 3)), (std::vector<Tok>{{stFieldName, "a"}}));
}

TEST(TokenizerTest, EveryTextEndsWithAnEmptyEndToken) {
  for (const char* text : {"", "   ", "a", "a;", "/* x"}) {
    TQvoTokenParser parser;
    parser.SetText(text);
    // The placeholder makes sure that an empty token at the end was written by ReadToken and not
    // merely left over.
    std::string token = "?";
    TSQLTokenType kind = stUnknown;
    // Ten reads are ample: "a;" needs the most, three, for "a", ";" and the empty end token.
    for (int i = 0; i < 10 && !(kind == stEnd && token.empty()); ++i)
      kind = parser.ReadToken(token);
    EXPECT_EQ(kind, stEnd) << text;
    EXPECT_EQ(token, "") << text;
    // Reading past the end keeps giving the end token.
    EXPECT_EQ(parser.ReadToken(token), stEnd);
    EXPECT_EQ(token, "");
  }
}

// The line is the one reported right after the token "x" has been read; no break follows x in
// these texts, so it is the line x stands on.
struct LineCase {
  const char* text;
  int line_of_x;
};

TEST(TokenizerTest, AnyPairOfLineBreakCharactersCountsAsOneLine) {
  const std::vector<LineCase> cases = {
      {"a\r\n\r\nx", 3}, {"a\n\nx", 2},   {"a\rx", 2},           {"a\nx", 2},
      {"a\n\n\nx", 3},   {"a\n\r\nx", 3}, {"a /* \r\n */ x", 2}, {"x", 1},
  };
  for (const LineCase& c : cases) {
    TQvoTokenParser parser;
    parser.SetText(c.text);
    std::string token;
    int line = 0;
    for (int i = 0; i < 10; ++i) {
      TSQLTokenType kind = parser.ReadToken(token);
      if (token == "x") {
        line = parser.Line();
        break;
      }
      if (kind == stEnd && token.empty()) break;
    }
    EXPECT_EQ(line, c.line_of_x) << "text: " << c.text;
  }
}

TEST(TokenizerTest, RawTextKeepsLeadingBlanksAndStartColumnIsWhereTheyBegan) {
  TQvoTokenParser parser;
  parser.SetText("SELECT  a , Grüße x");
  std::string token;
  struct Expect {
    const char* text;
    const char* raw;
    int start_column;
  };
  // Each start column is the one after the previous token's last character. "Grüße" begins its
  // read at 12 with the blank and fills 13 to 17, so x starts at 18: columns count characters, not
  // the bytes of UTF-8, where ü and ß take two each.
  const std::vector<Expect> expected = {{"SELECT", "SELECT", 1},
                                        {"a", "  a", 7},
                                        {",", " ,", 10},
                                        {"Grüße", " Grüße", 12},
                                        {"x", " x", 18}};
  for (const Expect& e : expected) {
    parser.ReadToken(token);
    EXPECT_EQ(token, e.text);
    EXPECT_EQ(parser.RawText(), e.raw) << e.text;
    EXPECT_EQ(parser.TokenStartColumn(), e.start_column) << e.text;
  }
}

// A look-ahead that does not match must leave no trace, not even in the raw text.
TEST(TokenizerTest, FailedLookAheadLeavesRawTextAndPositionUntouched) {
  TQvoTokenParser parser;
  // NOT has to read x to see whether a combined keyword follows. The two blanks show whether that
  // was undone: they must be missing from the raw text of NOT and present in that of x.
  parser.SetText("NOT  x");
  std::string token;
  EXPECT_EQ(parser.ReadToken(token), ustNot);
  EXPECT_EQ(parser.RawText(), "NOT");
  EXPECT_EQ(parser.Column(), 4);
  // RestText trims its result, so the blanks still ahead of the position do not show here.
  EXPECT_EQ(parser.RestText(), "x");
  EXPECT_EQ(parser.ReadToken(token), stFieldName);
  EXPECT_EQ(parser.RawText(), "  x");
}

TEST(TokenizerTest, SectionFollowsTheLastSectionKeyword) {
  TQvoTokenParser parser;
  parser.SetText("SELECT a FROM t WHERE x GROUP BY y INSERT");
  // One entry per token, nine in all, as GROUP BY is read as one. Names such as "a" and "t" change
  // LastKind but leave the section of the keyword before them in force.
  const std::vector<TSQLTokenType> sections = {stSelect, stSelect,  stFrom,    stFrom,   stWhere,
                                               stWhere,  stGroupBy, stGroupBy, ustInsert};
  std::string token;
  for (TSQLTokenType section : sections) {
    TSQLTokenType kind = parser.ReadToken(token);
    EXPECT_EQ(parser.LastKind(), kind);
    EXPECT_EQ(parser.Section(), section) << token;
  }
}

TEST(TokenizerTest, MatchNextWordJoinsWithOneBlank) {
  TQvoTokenParser parser;
  parser.SetText("  by\n\tz");
  std::string word = "Group";
  // This call reads "by", which is not "z", and must put it back along with the blanks; otherwise
  // the next call would meet "z" and fail.
  EXPECT_FALSE(parser.MatchNextWord("z", word));
  EXPECT_TRUE(parser.MatchNextWord("BY", word));
  // The appended word keeps the spelling of the source, "by", not that of the expected "BY", and
  // the failed call before has added nothing.
  EXPECT_EQ(word, "Group by");
  EXPECT_EQ(parser.RestText(), "z");
}

// The name is looked up together with the word that follows it, and words tells how many words the
// match used up; an unknown name has 0 for both code and words.
struct MapperCase {
  const char* name;
  const char* next;
  int code;
  int words;
};

TEST(NameMappersTest, CodesAndWordCounts) {
  const std::vector<MapperCase> agg = {{"COUNT", "", 1, 1}, {"avg", "", 2, 1}, {"Sum", "", 3, 1},
                                       {"MAX", "", 4, 1},   {"min", "", 5, 1}, {"total", "", 0, 0}};
  for (const MapperCase& c : agg) {
    EXPECT_EQ(TAggFuncMapper().GetCode(c.name, c.next), c.code) << c.name;
    EXPECT_EQ(TAggFuncMapper().WordCount(c.name, c.next), c.words) << c.name;
  }
  const std::vector<MapperCase> str = {{"SUBSTRING", "", 1, 1},
                                       {"upper", "", 2, 1},
                                       {"Lower", "", 3, 1},
                                       {"TRIM", "", 4, 1},
                                       {"LEFT", "", 0, 0}};
  for (const MapperCase& c : str) {
    EXPECT_EQ(TStrFuncMapper().GetCode(c.name, c.next), c.code) << c.name;
    EXPECT_EQ(TStrFuncMapper().WordCount(c.name, c.next), c.words) << c.name;
  }
  // The codes are field type values here, not running numbers as in the two tables above. DOUBLE
  // counts only with PRECISION, given either as the next word or within the name itself, and takes
  // two words both ways; alone it is unknown.
  const std::vector<MapperCase> types = {{"CHARACTER", "", ftString, 1},
                                         {"char", "", ftString, 1},
                                         {"VARCHAR", "", ftString, 1},
                                         {"NUMERIC", "", ftFloat, 1},
                                         {"DECIMAL", "", ftFloat, 1},
                                         {"dec", "", ftFloat, 1},
                                         {"INTEGER", "", ftInteger, 1},
                                         {"int", "", ftInteger, 1},
                                         {"SMALLINT", "", ftSmallint, 1},
                                         {"FLOAT", "", ftFloat, 1},
                                         {"real", "", ftFloat, 1},
                                         {"DATE", "", ftDate, 1},
                                         {"TIME", "", ftTime, 1},
                                         {"TIMESTAMP", "", ftDateTime, 1},
                                         {"double", "precision", ftFloat, 2},
                                         {"Double Precision", "", ftFloat, 2},
                                         {"DOUBLE", "", 0, 0},
                                         {"BOOLEAN", "", 0, 0},
                                         {"BLOB", "", 0, 0}};
  for (const MapperCase& c : types) {
    EXPECT_EQ(TDataTypeMapper().GetCode(c.name, c.next), c.code) << c.name;
    EXPECT_EQ(TDataTypeMapper().WordCount(c.name, c.next), c.words) << c.name;
  }
}

}  // namespace
