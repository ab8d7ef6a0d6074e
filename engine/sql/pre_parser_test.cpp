/*
 * Checks the pre-parser, the token stack and the parser base, mostly by turning short texts into
 * tokens and comparing what can be read from them. The pre-parser tests look at the stacks
 * directly, while the parser base tests let one or two parsers draw from the same stack. Reading a
 * stack consumes it, so the order of calls inside a test matters, and later expectations build on
 * what earlier calls popped. The pre-parser that made a stack also owns its tokens and has to live
 * as long as a parser reads them.
 */
#include "engine/sql/pre_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/base_parser.h"
#include "engine/sql/parse_test_util.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/db/field_type.h"

namespace {

// Reads through PeekAt rather than Pop, so the stack is still full for the checks that follow.
std::vector<std::string> Texts(const TParserStack& stack) {
  std::vector<std::string> texts;
  for (int i = 0; i < stack.Count(); ++i) texts.push_back(stack.PeekAt(i)->Text);
  return texts;
}

struct KindCase {
  const char* text;
  TSQLStatementKind kind;
};

TEST(PreParserTest, StatementKindComesFromTheFirstTokenAfterComments) {
  // The last four texts stay unknown for different reasons: "+" and WHERE are tokens that start no
  // statement, while the empty text and the lone comment leave just the closing stEnd token on the
  // stack.
  const std::vector<KindCase> cases = {
      {"SELECT 1", skSelect},
      {"/* x */ SELECT 1", skSelect},
      {"// note\r\ninsert INTO t VALUES (1)", skInsert},
      {"DELETE FROM t", skDelete},
      {"update t set a = 1", skUpdate},
      {"CREATE TABLE t (a INTEGER)", skSchema},
      {"ALTER TABLE t DROP a", skSchema},
      {"Drop Table t", skSchema},
      {"+ 1", skUnknown},
      {"WHERE a = 1", skUnknown},
      {"", skUnknown},
      {"/* only */", skUnknown},
  };
  for (const KindCase& c : cases)
    EXPECT_EQ(ParseStatement(c.text)->StatementKind(), c.kind) << c.text;
  // A filter gets its kind from the mode, not from its first token, so even "SELECT 1" is skFilter
  // here.
  for (const char* text : {"a = 1", "SELECT 1", "/* c */ x > 2", ""})
    EXPECT_EQ(ParseFilter(text)->StatementKind(), skFilter) << text;
}

TEST(PreParserTest, StatementModeDropsCommentsAndFilterModeKeepsThem) {
  auto statement = ParseStatement("SELECT a /* c */ FROM t;");
  ASSERT_EQ(statement->StackCount(), 1);
  // The last entry, "", is the closing stEnd token, which follows even when the text ends in ";".
  EXPECT_EQ(Texts(*statement->Stack(0)),
            (std::vector<std::string>{"SELECT", "a", "FROM", "t", ";", ""}));
  // The stack and its tokens carry separate section marks: in statement mode the stack has
  // stUnknown, while each token says stSelect.
  EXPECT_EQ(statement->Stack(0)->Section(), stUnknown);
  EXPECT_EQ(statement->Stack(0)->PeekAt(2)->Section, stSelect);

  auto filter = ParseFilter("a = 1 // c");
  ASSERT_EQ(filter->StackCount(), 1);
  EXPECT_EQ(Texts(*filter->Stack(0)), (std::vector<std::string>{"a", "=", "1", "// c", ""}));
  EXPECT_EQ(filter->Stack(0)->Section(), stWhere);
  EXPECT_EQ(filter->Stack(0)->PeekAt(3)->Section, stWhere);
}

TEST(PreParserTest, TokensCarryPositionRawTextAndMapperCodes) {
  // Token places used below: SELECT 0, Count 1, "(" 2, a 3, ")" 4, "," 5, upper 6, "(" 7, b 8, ")"
  // 9, "," 10, Real 11, x 12.
  auto pre = ParseStatement("SELECT Count(a),\r\n\r\n  upper(b), Real x");
  const TParserStack& stack = *pre->Stack(0);
  const TParserToken* count = stack.PeekAt(1);
  EXPECT_EQ(count->Kind, ustAggFunc);
  EXPECT_EQ(count->Code, 1);
  EXPECT_EQ(count->RawText, " Count");
  EXPECT_EQ(count->Line, 1);
  // SELECT fills columns 1 to 6, and the blank in column 7 already belongs to this token.
  EXPECT_EQ(count->Column, 7);
  const TParserToken* upper = stack.PeekAt(6);
  EXPECT_EQ(upper->Text, "upper");
  EXPECT_EQ(upper->Code, 2);
  // The two line breaks before the word raise the line from 1 to 3, but RawText holds just the two
  // blanks of its own line.
  EXPECT_EQ(upper->Line, 3);
  EXPECT_EQ(upper->RawText, "  upper");
  const TParserToken* real = stack.PeekAt(11);
  EXPECT_EQ(real->Kind, ustDataType);
  EXPECT_EQ(real->Code, ftFloat);
  // A plain name gets no mapper code and keeps the initial 0.
  EXPECT_EQ(stack.PeekAt(12)->Code, 0);
}

TEST(PreParserTest, ParameterNamesMatchIgnoringCaseAndKeepTheFirstSpelling) {
  TStringList names;
  ParseStatement("SELECT * FROM t WHERE a = :A AND b = :a OR c = :Bee OR d = :bEE OR :x2")
      ->GetParamNames(names);
  EXPECT_EQ(names.CommaText(), "A,Bee,x2");

  TStringList listed;
  // The list is filled before the call: ":p1" matches the P1 already there, so only Q is added.
  listed.Add("P1");
  ParseFilter("a = :p1 and b = :Q")->GetParamNames(listed);
  EXPECT_EQ(listed.CommaText(), "P1,Q");

  TStringList none;
  // A colon inside quotes is part of the quoted token's text and yields no parameter token.
  ParseStatement("SELECT 'a:b', \"x:\" FROM t")->GetParamNames(none);
  EXPECT_EQ(none.Count(), 0);
}

TEST(PreParserTest, EmptyTextHoldsOnlyBlanksAndComments) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"", true},   {" \r\n\t ", true}, {"/* c */ // d", true}, {"/* open", true},
      {";", false}, {"SELECT", false},  {"x", false},
  };
  for (const auto& [text, empty] : cases) {
    // The two modes get to the same answer differently: a statement stack never receives the
    // comments, while for a filter IsEmpty has to pass over them.
    EXPECT_EQ(ParseStatement(text)->IsEmpty(), empty) << "statement: " << text;
    EXPECT_EQ(ParseFilter(text)->IsEmpty(), empty) << "filter: " << text;
  }
}

TEST(PreParserTest, GetSectionStartsBehindTheFirstKeywordOfThatKind) {
  auto pre = ParseStatement("SELECT a FROM (SELECT b FROM u WHERE c) WHERE d");
  TParserStack* stack = pre->GetSection(stSelect, nullptr);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->Top()->Text, "SELECT");  // already at its keyword: nothing popped
  // Pops from the first SELECT up to and including the WHERE inside the parentheses, leaving c in
  // front.
  stack = pre->GetSection(stWhere, nullptr);
  EXPECT_EQ(stack->Top()->Text, "c");  // the sub-select's WHERE comes first
  // The front token is c and no current token is given, so c, ")" and the outer WHERE are popped.
  stack = pre->GetSection(stWhere, nullptr);
  EXPECT_EQ(stack->Top()->Text, "d");
  // A caller whose current token is the keyword keeps its place.
  TParserToken where;
  where.Kind = stWhere;
  // The front token d is not a WHERE, so without the given token this call would pop everything
  // that is left.
  EXPECT_EQ(pre->GetSection(stWhere, &where)->Top()->Text, "d");
  // No such keyword left: the stack is emptied.
  EXPECT_EQ(pre->GetSection(stOrderBy, nullptr)->Count(), 0);
  EXPECT_EQ(pre->SingleStackCount(), 0);
}

TEST(PreParserTest, GetSectionRefusesKindsThatAreNoSection) {
  auto pre = ParseStatement("SELECT a");
  EXPECT_THROW(pre->GetSection(stComma, nullptr), EAssertionFailed);
  EXPECT_THROW(pre->GetSection(ustCreate, nullptr), EAssertionFailed);
  // ustUpdate starts a statement but is also a section kind, unlike ustCreate, so the request
  // passes the check.
  EXPECT_NO_THROW(pre->GetSection(ustUpdate, nullptr));

  auto filter = ParseFilter("a = 1");
  EXPECT_EQ(filter->GetSection(stWhere, nullptr), filter->Stack(0));
  // Filter mode pops nothing, however often the section is asked for: a, "=", 1 and the closing
  // stEnd token are all still there.
  EXPECT_EQ(filter->GetSection(stWhere, nullptr)->Count(), 4);
  EXPECT_EQ(filter->GetSection(stSelect, nullptr), nullptr);
}

TEST(PreParserTest, CopyReadsAheadAndTruncateSkipsWhatTheCopyConsumed) {
  auto pre = ParseStatement("SELECT a, b FROM t");
  // Six tokens of text, the comma included, plus the closing stEnd token.
  EXPECT_EQ(pre->SingleStackCount(), 7);
  TQvoPreParser copy;
  // CopyFrom does not take over the mode, so the copy is told that it holds a single stack.
  copy.SetSingleStack(true);
  copy.CopyFrom(*pre);
  ASSERT_EQ(copy.StackCount(), 1);
  EXPECT_NE(copy.Stack(0)->Top(), pre->Stack(0)->Top());  // clones, not shared tokens
  EXPECT_EQ(Texts(*copy.Stack(0)), Texts(*pre->Stack(0)));
  copy.Stack(0)->Pop();
  copy.Stack(0)->Pop();
  copy.Stack(0)->Pop();
  // The copy has 4 of its 7 tokens left, so pre drops SELECT, a and the comma from its own front.
  pre->TruncateTo(copy);
  EXPECT_EQ(Texts(*pre->Stack(0)), (std::vector<std::string>{"b", "FROM", "t", ""}));

  TQvoPreParser unparsed;
  // A pre-parser that has parsed nothing has no stacks, so the stack counts are 1 and 0.
  EXPECT_THROW(pre->TruncateTo(unparsed), EAssertionFailed);
}

TEST(ParserStackTest, PeekPopAndTruncate) {
  TParserTokenList owner;
  TParserStack stack;
  for (const char* text : {"a", "b", "c", "d"}) {
    owner.push_back(std::make_unique<TParserToken>());
    owner.back()->Text = text;
    stack.PushBack(owner.back().get());
  }
  EXPECT_EQ(stack.PeekAt(3)->Text, "d");
  EXPECT_EQ(stack.PeekAt(4), nullptr);
  EXPECT_EQ(stack.Pop()->Text, "a");
  // With three tokens left, a larger n changes nothing.
  stack.TruncateTo(5);
  EXPECT_EQ(stack.Count(), 3);
  // The tokens dropped are b and c, from the reading end, so the last one, d, remains.
  stack.TruncateTo(1);
  EXPECT_EQ(stack.Top()->Text, "d");
  stack.Pop();
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.Top(), nullptr);
}

// Walks a parser over the statement until the current token has the given text.
void MoveTo(TBaseParser& parser, const std::string& text) {
  while (parser.CurrentToken() && parser.CurrentText() != text) parser.NextToken();
  // Running out of tokens means the text never came up. A failed ASSERT leaves only this helper;
  // the calling test carries on.
  ASSERT_NE(parser.CurrentToken(), nullptr) << text;
}

TEST(BaseParserTest, ErrorTextCarriesTheExactPositionSuffix) {
  auto pre = ParseStatement("SELECT a\r\nFROM t WHERE ,");
  TBaseParser parser;
  EXPECT_FALSE(parser.Parse(0x01, pre->Stack(0)));
  EXPECT_EQ(parser.CurrentText(), "SELECT");
  MoveTo(parser, ",");
  parser.SetError(parser.CurrentToken(), "Invalid token");
  // The column is where the token's raw text began, the blank before it included.
  EXPECT_EQ(parser.GetErrorText(), "Invalid token Line 2, Character 13. Token ','");
  EXPECT_EQ(parser.GetShortErrorText(), "Invalid token Character 13. Token ','");
}

TEST(BaseParserTest, OnlyTheFirstErrorCounts) {
  auto pre = ParseStatement("a b");
  TBaseParser parser;
  parser.Parse(0, pre->Stack(0));
  EXPECT_FALSE(parser.HasError());
  EXPECT_EQ(parser.GetErrorText(), "");
  parser.SetError(parser.CurrentToken(), "first");
  parser.NextToken();
  // Ignored, because "first" is still recorded; moving on to another token does not make room for
  // a new error.
  parser.SetError(parser.CurrentToken(), "second");
  EXPECT_EQ(parser.GetErrorText(), "first Line 1, Character 1. Token 'a'");
  parser.ClearError();
  // After ClearError a new error is accepted. It has no token, so both error texts are the bare
  // message without a position.
  parser.SetError(nullptr, "third");
  EXPECT_TRUE(parser.HasError());
  EXPECT_EQ(parser.GetErrorText(), "third");
  EXPECT_EQ(parser.GetShortErrorText(), "third");
  parser.Reset();
  EXPECT_FALSE(parser.HasError());
  EXPECT_EQ(parser.CurrentToken(), nullptr);
}

TEST(BaseParserTest, ErrorTextOutlivesTheTokens) {
  TBaseParser parser;
  {
    // This pre-parser owns the token the error points at and is destroyed with the block, so the
    // text read below must not depend on that token.
    auto pre = ParseStatement("x");
    parser.Parse(0, pre->Stack(0));
    parser.SetError(parser.CurrentToken(), "Invalid token");
  }
  EXPECT_EQ(parser.GetErrorText(), "Invalid token Line 1, Character 1. Token 'x'");
}

TEST(BaseParserTest, AdoptedErrorKeepsMessageAndTokenOfTheSubParser) {
  auto pre = ParseStatement("SELECT a\r\nFROM t WHERE ,");
  TBaseParser outer;
  outer.Parse(0, pre->Stack(0));
  {
    TBaseParser inner;
    // The inner parser starts from the outer one's current token and then draws from the same
    // stack, so what it reads is gone for the outer parser too.
    inner.TakeToken(outer);
    inner.Parse(0, pre->Stack(0));
    MoveTo(inner, ",");
    inner.SetError(inner.CurrentToken(), "Invalid token");
    EXPECT_EQ(inner.ErrorMessage(), "Invalid token");
    ASSERT_NE(inner.ErrorToken(), nullptr);
    EXPECT_EQ(inner.ErrorToken()->Text, ",");
    outer.AdoptError(inner);
  }
  // The sub-parser and its tokens are gone; the outer parser reads as it did.
  EXPECT_EQ(outer.GetErrorText(), "Invalid token Line 2, Character 13. Token ','");
  EXPECT_EQ(outer.GetShortErrorText(), "Invalid token Character 13. Token ','");
  EXPECT_EQ(outer.ErrorMessage(), "Invalid token");

  // An error without a token stays without one; the outer parser's own first error wins; a
  // sub-parser without an error changes nothing.
  TBaseParser plain;
  TBaseParser untokened;
  untokened.SetError(nullptr, "No group by clause was specified");
  plain.AdoptError(untokened);
  EXPECT_EQ(plain.GetShortErrorText(), "No group by clause was specified");
  EXPECT_EQ(plain.ErrorToken(), nullptr);
  // The outer parser already holds "Invalid token", so the adopted error is dropped.
  outer.AdoptError(untokened);
  EXPECT_EQ(outer.ErrorMessage(), "Invalid token");
  TBaseParser clean;
  TBaseParser fresh;
  fresh.AdoptError(clean);
  EXPECT_FALSE(fresh.HasError());
  EXPECT_EQ(fresh.ErrorMessage(), "");
  EXPECT_EQ(fresh.ErrorToken(), nullptr);
}

TEST(BaseParserTest, AtEndCases) {
  struct Case {
    const char* text;
    const char* current;
    bool paren_terminates;
    bool at_end;
  };
  // The two cases of "a ) b" differ in paren_terminates alone. The ";" ends the text because its
  // kind is stEnd, and WHERE ends it because it is among the terminators set below.
  const std::vector<Case> cases = {
      {"a b", "a", false, false},   {"a", "", false, true},     {"a ;", ";", false, true},
      {"a ) b", ")", false, false}, {"a ) b", ")", true, true}, {"a WHERE b", "WHERE", false, true},
      {"a, b", ",", false, false},
  };
  for (const Case& c : cases) {
    auto pre = ParseStatement(c.text);
    TBaseParser parser;
    parser.SetTerminators({stEnd, stWhere});
    parser.SetParenTerminates(c.paren_terminates);
    parser.Parse(0, pre->Stack(0));
    MoveTo(parser, c.current);
    EXPECT_EQ(parser.AtEnd(), c.at_end) << c.text << " at '" << c.current << "'";
  }
  TBaseParser no_stack;
  // A parser without a stack has no current token and counts as being at the end.
  no_stack.Parse(0, nullptr);
  EXPECT_TRUE(no_stack.AtEnd());
  EXPECT_EQ(no_stack.CurrentKind(), stUnknown);
}

TEST(BaseParserTest, TakeTokenHandsTheReadingPositionOver) {
  auto pre = ParseStatement("SELECT  a + b FROM t");
  TBaseParser caller;
  caller.Parse(0, pre->Stack(0));
  caller.NextToken();
  // The consumed text keeps the source spacing, here both blanks before a.
  EXPECT_EQ(caller.ConsumedText(), "SELECT  a");
  // Peeking counts from the token behind the current one: the parser stands on a, so 0 is "+" and
  // 1 is b.
  EXPECT_EQ(caller.PeekKind(0), ustAdd);
  EXPECT_EQ(caller.PeekKind(1), stFieldName);
  EXPECT_EQ(caller.PeekKind(9), stUnknown);

  TBaseParser sub;
  sub.TakeToken(caller);
  sub.Parse(0, pre->Stack(0));  // keeps the taken token as its current one
  EXPECT_EQ(sub.CurrentText(), "a");
  sub.NextToken();
  sub.NextToken();
  sub.NextToken();
  EXPECT_EQ(sub.CurrentKind(), stFrom);
  EXPECT_EQ(sub.ConsumedText(), " a + b FROM");
  // Takes the raw text of FROM off the consumed text but leaves FROM as the current token, so it
  // can still be handed back.
  sub.DropCurrentRawText();
  EXPECT_EQ(sub.ConsumedText(), " a + b");
  // The caller last read a itself; taking the token moves it to FROM, in step with the stack that
  // the sub-parser has drained meanwhile.
  caller.TakeToken(sub);
  EXPECT_TRUE(caller.CurrentTextIs("from"));
}

}  // namespace
