/*
 * Runs short SQL texts through the expression parser and checks the tree, the recorded error and
 * the token the parse stopped at. Conditions go through ParseCondition and value expressions
 * through ParseValue. Both build the token stack with ParseFilter, set up the parser and keep the
 * tokens, parser and result together for the assertions. Cases that need a setting before the
 * parse, the caller's own expression or a real SELECT section build their parser by hand. Tree
 * checks follow a successful parse with few exceptions, because Root may be nullptr when nothing
 * was built.
 */
#include "engine/sql/expr_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_test_util.h"

namespace {

// 0x51 is kExprFull, kExprParams and kExprSubqueries together. kFilter has only the first of
// these, so the same parser refuses :name and SELECT under it.
constexpr uint8_t kWhere = 0x51;
constexpr uint8_t kFilter = 0x01;

// A value expression (select item, INSERT or UPDATE value) parsed from a filter-mode stack.
struct ParsedValue {
  // The order of the members matters: they are destroyed from the bottom up, so the parser goes
  // before the expression it points to, and the tokens go last.
  std::unique_ptr<TQvoPreParser> pre;
  TQvoExpr expr;
  TQvoExprParser parser;
  bool ok = false;
};

// The result lives on the heap because the parser keeps the address of expr. Moving the struct
// itself would leave Expr() pointing at the old place. No nested-select handler is installed here,
// unlike in ParseCondition.
std::unique_ptr<ParsedValue> ParseValue(const std::string& text, TTableList* tables,
                                        uint8_t options = 0x09,
                                        TSQLTokenTypes terminators = TSQLTokenTypes{stEnd}) {
  auto parsed = std::make_unique<ParsedValue>();
  parsed->pre = ParseFilter(text);
  parsed->parser.SetTableList(tables);
  parsed->parser.SetExprTerminators(terminators);
  parsed->ok = parsed->parser.ParseValueInto(parsed->expr, options, parsed->pre->Stack(0));
  return parsed;
}

std::string MessageOf(const TBaseParser& parser) {
  const std::string text = parser.GetErrorText();
  const size_t at = text.find(" Line ");
  return at == std::string::npos ? text : text.substr(0, at);
}

// The operator turns round with its operands: "5 < i" is stored as i > 5 and "5 <= i" as i >= 5,
// while = and <> stay as they are. Later code can then expect the field first and the constant
// second.
TEST(ExprParserTest, ConstantOnTheLeftIsMirroredBehindTheField) {
  auto tables = MakeTables({{"t", ""}});
  struct Case {
    const char* text;
    TExprOperator op;
  } cases[] = {{"5 < i", coGT},  {"5 <= i", coGE}, {"5 > i", coLT},
               {"5 >= i", coLE}, {"5 = i", coEQ},  {"5 <> i", coNE}};
  for (const Case& c : cases) {
    auto parsed = ParseCondition(c.text, kWhere, tables.get());
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->parser.GetErrorText();
    const TQvoExprNode* root = parsed->Root();
    EXPECT_EQ(root->Kind(), enkRelOperator) << c.text;
    EXPECT_EQ(root->Operator(), c.op) << c.text;
    EXPECT_EQ(root->DataType(), ftBoolean);
    ASSERT_EQ(root->FirstOperand()->Kind(), enField) << c.text;
    EXPECT_EQ(VarToStr(root->FirstOperand()->Value()), "i");
    EXPECT_EQ(root->SecondOperand()->Kind(), enConst);
    EXPECT_EQ(root->SecondOperand()->DataType(), ftInteger) << "constant typed like the field";
    EXPECT_EQ(root->SecondOperand()->Value().VarType(), TVarType::varInteger);
    // CombineWith copies another tree from its chain head, so a root that was not the head would
    // make it copy the wrong node.
    EXPECT_EQ(parsed->parser.Expr()->Head(), root) << "the root is the chain head";
  }
  auto text = ParseCondition("'a' = s", kWhere, tables.get());
  ASSERT_TRUE(text->ok);
  EXPECT_EQ(VarToStr(text->Root()->FirstOperand()->Value()), "s");
  EXPECT_EQ(text->Root()->SecondOperand()->DataType(), ftString);
  EXPECT_EQ(text->Root()->SecondOperand()->Size(), text->Root()->FirstOperand()->Size());
}

// Rounding 1.5 to the column's type would make "i = 1.5" match rows where i is 2, so the constant
// stays ftFloat.
TEST(ExprParserTest, FractionalConstantNextToIntegerColumnKeepsItsValue) {
  auto tables = MakeTables({{"t", ""}});
  auto fractional = ParseCondition("i = 1.5", kWhere, tables.get());
  ASSERT_TRUE(fractional->ok);
  const TQvoExprNode* constant = fractional->Root()->SecondOperand();
  EXPECT_EQ(constant->DataType(), ftFloat);
  EXPECT_DOUBLE_EQ(constant->Value().AsDouble(), 1.5);

  // The value decides, not the way it is written: 2.0 has a decimal point but loses nothing as an
  // integer, so it becomes integer 2.
  auto whole = ParseCondition("i = 2.0", kWhere, tables.get());
  ASSERT_TRUE(whole->ok);
  EXPECT_EQ(whole->Root()->SecondOperand()->DataType(), ftInteger);
  EXPECT_EQ(whole->Root()->SecondOperand()->Value().VarType(), TVarType::varInteger);
}

// In both cases the node's type is ftDate, but the value inside differs: a varDate for the ISO
// text and still a string for "01/03/2020". Code that reads such a constant must look at the
// value's own type, not just at DataType.
TEST(ExprParserTest, DateTextNextToDateColumnTakesTheDateType) {
  auto tables = MakeTables({{"t", ""}});
  auto iso = ParseCondition("d = '2020-03-01'", kWhere, tables.get());
  ASSERT_TRUE(iso->ok);
  EXPECT_EQ(iso->Root()->SecondOperand()->DataType(), ftDate);
  EXPECT_EQ(iso->Root()->SecondOperand()->Value().VarType(), TVarType::varDate);
  // A text the value conversion cannot read stays for the preparation of the tree.
  auto local = ParseCondition("d = '01/03/2020'", kWhere, tables.get());
  ASSERT_TRUE(local->ok) << local->parser.GetErrorText();
  EXPECT_EQ(local->Root()->SecondOperand()->DataType(), ftDate);
  EXPECT_EQ(local->Root()->SecondOperand()->Value().AsString(), "01/03/2020");
}

// Each text fails with one message, compared without its position. Close pairs show where the
// messages part: after the complete "i = 1", a further name j is "Invalid token" but a further
// number 5 is "Expression incorrectly terminated".
TEST(ExprParserTest, ErrorsOfTheGrammar) {
  auto tables = MakeTables({{"t", ""}});
  struct Case {
    const char* text;
    // The kFilter rows hold syntax that other tests accept under kWhere. What makes them fail is
    // the absent 0x10 bit for ":p" and the absent 0x40 bit for the SELECT texts.
    uint8_t options;
    const char* message;
  } cases[] = {
      {"CASE WHEN i = 1 THEN 2 END", kWhere, "Invalid token"},
      {"NULLIF(i, 1) = 2", kWhere, "Invalid token"},
      {"NOT NOT i = 1", kWhere, "Invalid token"},
      {"i IN ()", kWhere, "IN list is empty"},
      {"i IN (1 2)", kWhere, "Missing Right Parenthesis or comma"},
      {"i IN (1, 2", kWhere, "Missing Right Parenthesis"},
      {"i IN 1", kWhere, "Missing Left Parenthesis"},
      {"(i = 1", kWhere, "Missing Right Parenthesis"},
      {"i BETWEEN 1 5", kWhere, "missing AND operator in between predicate"},
      {"i = 1 j", kWhere, "Invalid token"},
      {"i = 1 5", kWhere, "Expression incorrectly terminated"},
      {"i =", kWhere, "Expression incorrectly terminated"},
      {"i = 1.2.3", kWhere, "Invalid token"},
      {"1 + d > 0", kWhere, "Expression data types do not match"},
      {"s + 1 = 'a'", kWhere, "Expression data types do not match"},
      {"m = 'x'", kWhere, "Expression data types do not match"},
      {"b = 'maybe'", kWhere, "Expression data types do not match"},
      {"s = :p", kFilter, "Parameters are not supported"},
      {"s = : = 1", kWhere, "Parameter name expected but none found"},
      {"i IN (SELECT i FROM t)", kFilter, "Subqueries are not supported"},
      {"i = (SELECT i FROM t)", kFilter, "Subqueries are not supported"},
      {"EXISTS (SELECT i FROM t)", kFilter, "Subqueries are not supported"},
      {"EXISTS SELECT i FROM t", kWhere, "Missing Left Parenthesis"},
      {"EXISTS (i)", kWhere, "Missing select token"},
      {"q.i = 1", kWhere, "Table and/or field not found (q.i)"},
      {"CAST(b AS FLOAT) = 1", kWhere, "Cannot convert type Boolean -> Float"},
      {"CAST(i AS AUTOINC) = 1", kWhere, "Data type is invalid"},
      {"CAST(i AS REAL) = 1", kWhere, "Unknown Datatype"},
      {"CAST(i INTEGER) = 1", kWhere, "Missing AS operator in Cast expression"},
      {"CAST(i AS INTEGER = 1", kWhere, "Missing Right Parenthesis"},
      {"EXTRACT(WEEK FROM d) = 1", kWhere, "Invalid extract field in EXTRACT expression"},
      {"EXTRACT(YEAR d) = 1", kWhere, "Missing FROM operator in Extract expression"},
      {"EXTRACT(HOUR FROM d) = 1", kWhere,
       "Extract value expression result type is invalid for extract field"},
      {"EXTRACT(YEAR FROM s) = 1", kWhere,
       "Extract value expression result type is invalid for extract field"},
      {"SUBSTRING(s 2) = 'a'", kWhere, "Missing FROM or COMMA token in SUBSTRING function"},
      {"SUBSTRING s FROM 2) = 'a'", kWhere, "Missing Left Parenthesis"},
      {"SUBSTRING(s FROM 2 = 'a'", kWhere, "Missing Right Parenthesis"},
      {"UPPER(1 + 2) = 'a'", kWhere, "Character value expression return type is invalid"},
      {"s LIKE ()", kWhere, "Expression is empty"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCondition(c.text, c.options, tables.get());
    EXPECT_FALSE(parsed->ok) << c.text;
    EXPECT_EQ(parsed->Message(), c.message) << c.text;
  }
}

// The character is counted within the line. In "1 + d > 0" the "+" has two characters before it
// and is reported as 2, and CAST after "i = 1 AND " as 10. A token at the very start of the text
// is reported as 1, not 0.
TEST(ExprParserTest, ErrorTextsCarryThePosition) {
  auto tables = MakeTables({{"t", ""}});
  auto cased = ParseCondition("CASE WHEN i = 1 THEN 2 END", kWhere, tables.get());
  EXPECT_EQ(cased->parser.GetErrorText(), "Invalid token Line 1, Character 1. Token 'CASE'");
  // A refused conversion is reported at the CAST token, not at the operand or the target type,
  // although it can be found only after both have been read.
  auto cast = ParseCondition("i = 1 AND CAST(b AS FLOAT) = 1", kWhere, tables.get());
  EXPECT_EQ(cast->parser.GetErrorText(),
            "Cannot convert type Boolean -> Float Line 1, Character 10. Token 'CAST'");
  auto sum = ParseCondition("1 + d > 0", kWhere, tables.get());
  EXPECT_EQ(sum->parser.GetShortErrorText(),
            "Expression data types do not match Character 2. Token '+'");
  // The data type parser's error is taken over with its own token.
  auto invalid = ParseCondition("i = 1 AND\nCAST(i AS AUTOINC) = 1", kWhere, tables.get());
  EXPECT_EQ(invalid->parser.GetErrorText(),
            "Data type is invalid Line 2, Character 10. Token 'AUTOINC'");
  EXPECT_EQ(invalid->parser.GetShortErrorText(), "Data type is invalid Character 10. Token 'AUTOINC'");
}

// Some results are not symmetric or not obvious: "d + 1" widens to ftDateTime while "d - 1" stays
// ftDate, "i / 2" is ftFloat although both sides are integers, and currency plus integer gives
// ftFloat. In "'2020-01-01' - d" the text counts as a date because of the operand it meets.
TEST(ExprParserTest, TypesOfValueExpressions) {
  auto tables = MakeTables({{"t", ""}});
  struct Case {
    const char* text;
    TFieldType type;
  } cases[] = {
      {"d + 1", ftDateTime},
      {"d - 1", ftDate},
      {"tm + 1", ftDateTime},
      {"dt - d", ftFloat},
      {"'2020-01-01' - d", ftFloat},
      {"i * f", ftFloat},
      {"i / 2", ftFloat},
      {"c + i", ftFloat},
      {"s || 'x'", ftString},
      {"s + s", ftString},
      {"((dt - d)/365)", ftFloat},
      {"COUNT(*)", ftInteger},
      {"COUNT i", ftInteger},
      {"COUNT(i)", ftInteger},
      {"SUM(f)", ftFloat},
      {"MAX(d)", ftDate},
      {"EXTRACT(SECOND FROM tm)", ftFloat},
      {"EXTRACT(YEAR FROM d)", ftInteger},
      {"CAST(i AS VARCHAR(10))", ftString},
      {"CAST(s AS DATE)", ftDate},
      {"UPPER(s)", ftString},
      {"TRIM(LEADING 'x' FROM s)", ftString},
      {"SUBSTRING(s FROM 2 FOR 3)", ftString},
      {"CURRENT_DATE", ftDate},
      {"CURRENT_TIME", ftTime},
      {"CURRENT_TIMESTAMP", ftDateTime},
  };
  for (const Case& c : cases) {
    auto parsed = ParseValue(c.text, tables.get());
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->parser.GetErrorText();
    EXPECT_EQ(parsed->parser.Root()->DataType(), c.type) << c.text;
  }
  // The field item of s has FieldSize 21, but its node counts 20 characters. Adding the two of
  // 'xy' gives 22.
  auto concat = ParseValue("s || 'xy'", tables.get());
  EXPECT_EQ(concat->parser.Root()->Size(), 22) << "20 of the column and 2 of the constant";
  auto cast = ParseValue("CAST(i AS VARCHAR(10))", tables.get());
  EXPECT_EQ(cast->parser.Root()->Size(), 10);
}

// A "(" at the start of a value belongs to the whole value. In "(dt - d)/365" it closes after d,
// the value is complete there, and "/" is not an accepted terminator. An outer pair of parentheses
// makes the same arithmetic parse.
TEST(ExprParserTest, OpeningParenthesisOfAValueClosesAfterTheWholeValue) {
  auto tables = MakeTables({{"t", ""}});
  auto whole = ParseValue("((dt - d)/365)", tables.get());
  EXPECT_TRUE(whole->ok) << whole->parser.GetErrorText();
  auto cut = ParseValue("(dt - d)/365", tables.get());
  EXPECT_FALSE(cut->ok);
  EXPECT_EQ(MessageOf(cut->parser), "Expression incorrectly terminated");
  // The parser stays on the token it could not accept, so a caller can see where the value ended.
  EXPECT_EQ(cut->parser.CurrentKind(), ustDiv);
}

// The order of the operands decides: "d.d + 1" is a date-time, "1 + d.d" is an error. The fields
// are qualified because an unqualified name is not found among several aliased tables.
TEST(ExprParserTest, DateArithmeticAcceptsDatePlusNumberOnly) {
  auto tables = MakeTables({{"m", "m"}, {"d", "d"}});
  auto date_first = ParseValue("d.d + 1", tables.get());
  ASSERT_TRUE(date_first->ok);
  EXPECT_EQ(date_first->parser.Root()->DataType(), ftDateTime);
  auto number_first = ParseValue("1 + d.d", tables.get());
  EXPECT_FALSE(number_first->ok);
  EXPECT_EQ(MessageOf(number_first->parser), "Expression data types do not match");
}

TEST(ExprParserTest, ValueExpressionKeepsItsSourceText) {
  auto tables = MakeTables({{"t", ""}});
  TSQLTokenTypes terminators{stEnd};
  // Without stComma in the set, the comma after the first value would be reported as a wrong
  // ending instead of closing the list item.
  terminators.Include(stComma);
  auto parsed = ParseValue("i  +  1, s", tables.get(), 0x09, terminators);
  ASSERT_TRUE(parsed->ok) << parsed->parser.GetErrorText();
  // The double spaces survive, so the text is taken from the source and not put together again
  // from the tokens.
  EXPECT_EQ(parsed->expr.Text(), "i  +  1");
  // The comma is left as the current token for the list's parser to take.
  EXPECT_EQ(parsed->parser.CurrentKind(), stComma);
  EXPECT_EQ(parsed->expr.Head(), parsed->parser.Root());
}

TEST(ExprParserTest, JoinConditionParsedIntoTheCallersExpression) {
  auto tables = MakeTables({{"m", "m"}, {"d", "d"}});
  // ORDER BY is left out of the set on purpose for the third case: the condition itself is
  // complete, but the token after it makes the parse fail.
  TSQLTokenTypes on_terminators{stEnd};
  on_terminators.Include(stWhere);
  struct Case {
    const char* text;
    bool ok;
    TSQLTokenType stops_at;
  } cases[] = {
      {"m.i = d.i WHERE d.s = 'x'", true, stWhere},
      {"m.i = d.i", true, stEnd},
      {"m.i = d.i ORDER BY d.s", false, stOrderBy},
  };
  for (const Case& c : cases) {
    auto pre = ParseFilter(c.text);
    // Declared before the parser so that it is destroyed after it. The parser's Root points into
    // this expression.
    TQvoExpr condition;
    TQvoExprParser parser;
    parser.SetTableList(tables.get());
    parser.SetExprTerminators(on_terminators);
    EXPECT_EQ(parser.ParseInto(condition, 0x01, pre->Stack(0)), c.ok) << c.text;
    EXPECT_EQ(parser.CurrentKind(), c.stops_at) << c.text;
    if (!c.ok) {
      EXPECT_EQ(MessageOf(parser), "Expression incorrectly terminated") << c.text;
    }
    // The tree is there even in the failing case, because the ending is checked after the
    // condition has been built. A non-null Root is therefore no sign of success; the return value
    // is.
    ASSERT_NE(parser.Root(), nullptr);
    EXPECT_EQ(condition.Head(), parser.Root()) << "the tree is built in the caller's expression";
    EXPECT_EQ(parser.Root()->Operator(), coEQ);
  }
}

// Options 0x29 add kExprAggregateText to the select item's 0x09, which is what makes RawText hold
// the aggregate as it was written, inner spaces included.
TEST(ExprParserTest, AggregatesInTheSelectList) {
  auto tables = MakeTables({{"t", ""}});
  struct Case {
    const char* sql;
    bool distinct;
    bool has_argument;
    const char* source;  // the aggregate's source text kept with option 0x20
  } cases[] = {
      {"SELECT COUNT(*) FROM t", false, false, ""},
      {"SELECT COUNT( DISTINCT i ) FROM t", true, true, "COUNT( DISTINCT i )"},
      {"SELECT SUM(f) FROM t", false, true, "SUM(f)"},
      {"SELECT COUNT i FROM t", false, true, "COUNT i"},
  };
  for (const Case& c : cases) {
    auto pre = ParseStatement(c.sql);
    TParserStack* stack = pre->GetSection(stSelect, nullptr);
    stack->Pop();  // the select list parser has taken SELECT
    TQvoExpr expr;
    TQvoExprParser parser;
    parser.SetTableList(tables.get());
    // This set replaces the default {stEnd}, so here a value has to end at FROM.
    parser.SetExprTerminators(TSQLTokenTypes{stFrom});
    ASSERT_TRUE(parser.ParseValueInto(expr, 0x29, stack)) << c.sql << parser.GetErrorText();
    const TQvoExprNode* root = parser.Root();
    EXPECT_EQ(root->Kind(), enkFunc) << c.sql;
    EXPECT_EQ(root->Token().Kind, ustAggFunc);
    // The node's Value holds the DISTINCT flag, not a result of the aggregate.
    EXPECT_EQ(root->Value().AsBoolean(), c.distinct) << c.sql;
    // The argument is found in Args. COUNT(*) leaves Args empty, so code that reads Args[0] must
    // check the size first.
    EXPECT_EQ(root->Args().size(), c.has_argument ? 1u : 0u) << c.sql;
    if (c.has_argument) {
      EXPECT_EQ(root->Token().RawText, c.source) << c.sql;
    }
    EXPECT_EQ(parser.CurrentKind(), stFrom);
  }
}

TEST(ExprParserTest, UnqualifiedFieldsAmongSeveralTables) {
  // Two tables without aliases: the type comes from the last one.
  TTableList plain;
  TTableNameItem& first = plain.Add();
  first.TableName = "a";
  AddFields(first.Fields, {{"x", ftInteger, 4}});
  TTableNameItem& second = plain.Add();
  second.TableName = "b";
  AddFields(second.Fields, {{"x", ftString, 11}});
  auto parsed = ParseValue("x", &plain);
  ASSERT_TRUE(parsed->ok);
  EXPECT_EQ(parsed->parser.Root()->DataType(), ftString);
  ASSERT_EQ(parsed->parser.Root()->Tables().Count(), 1);
  EXPECT_EQ(parsed->parser.Root()->Tables().Items(0).TableName, "b");

  // Two aliased tables: an unqualified field is unknown.
  auto aliased = MakeTables({{"m", "m"}, {"d", "d"}});
  // Both tables have a field i, but with aliases present the parser does not pick one of them,
  // unlike the case above where the last table won.
  auto unknown = ParseCondition("i = 1", kWhere, aliased.get());
  EXPECT_FALSE(unknown->ok);
  EXPECT_EQ(unknown->Message(), "Field not found");
  // With the qualifier the same field resolves. The written qualifier is kept in TableTokens and
  // the matching table is copied to Tables.
  auto qualified = ParseCondition("d.i = 1", kWhere, aliased.get());
  ASSERT_TRUE(qualified->ok);
  ASSERT_EQ(qualified->Root()->FirstOperand()->TableTokens().size(), 1u);
  EXPECT_EQ(qualified->Root()->FirstOperand()->TableTokens()[0]->Text, "d");
  EXPECT_EQ(qualified->Root()->FirstOperand()->Tables().Items(0).Alias, "d");
}

TEST(ExprParserTest, ValidateFieldsRefusesFieldsOfUnknownType) {
  // ParseCondition creates the parser and parses in one step, so it leaves no moment to set the
  // flag. The parser is therefore set up by hand. It has no table list, which leaves the type of
  // zz unknown.
  auto pre = ParseFilter("zz = 1");
  TQvoExprParser parser;
  parser.SetValidateFields(true);
  EXPECT_FALSE(parser.Parse(kFilter, pre->Stack(0)));
  EXPECT_EQ(MessageOf(parser), "Field not found");

  // Despite the variable's name, SetLenientTypes plays no part here; the difference is only that
  // SetValidateFields was not called.
  auto lenient = ParseCondition("zz = 1", kFilter);
  EXPECT_TRUE(lenient->ok) << "without the flag an unresolved field is accepted";
  EXPECT_EQ(lenient->Root()->FirstOperand()->DataType(), ftUnknown);
}

TEST(ExprParserTest, FieldOfAnEnclosingQueryIsResolvedThroughTheCallback) {
  auto inner = MakeTables({{"d", "d"}});
  TTableNameItem outer_table;
  outer_table.TableName = "m";
  outer_table.Alias = "m";
  AddFields(outer_table.Fields, {{"Start", ftDateTime, 8}});

  // The text ends like the inside of a sub-query. SetParenTerminates lets the unmatched ")" end
  // the condition.
  auto pre = ParseFilter("d.d > m.Start)");
  TQvoExprParser parser;
  parser.SetTableList(inner.get());
  parser.SetParenTerminates(true);
  // One call is expected for two fields: d.d is found in the inner table list, so only m.Start is
  // passed on.
  int asked = 0;
  parser.SetNestedSelectHandler(
      [&](int kind, TBaseParser&, Variant& result, TQvoExprNode* node, TParserStack*) {
        ++asked;
        EXPECT_EQ(kind, 2);
        // The handler answers in two parts: it adds the table that has the field to the node and
        // sets result to true. The parser then takes the type ftDateTime from that table's Start
        // field.
        node->Tables().Add().Assign(outer_table);
        result = Variant(true);
      });
  ASSERT_TRUE(parser.Parse(kWhere, pre->Stack(0))) << parser.GetErrorText();
  EXPECT_EQ(asked, 1);
  const TQvoExprNode* outer = parser.Root()->SecondOperand();
  // An outer field is a function node with ueoOUTERFIELD, not an enField, so code that looks for
  // fields by kind alone passes over it.
  EXPECT_EQ(outer->Kind(), enkFunc);
  EXPECT_EQ(outer->Operator(), ueoOUTERFIELD);
  EXPECT_EQ(outer->DataType(), ftDateTime);
  EXPECT_EQ(parser.CurrentKind(), stRParen);

  // Unknown in the enclosing query too: the error stays.
  auto unknown_pre = ParseFilter("d.d > q.Start)");
  TQvoExprParser unknown;
  unknown.SetTableList(inner.get());
  unknown.SetParenTerminates(true);
  // SkipSubSelect answers false to every kind but 1, which here means that no enclosing statement
  // knows q.
  unknown.SetNestedSelectHandler(SkipSubSelect);
  EXPECT_FALSE(unknown.Parse(kWhere, unknown_pre->Stack(0)));
  EXPECT_EQ(MessageOf(unknown), "Table and/or field not found (q.Start)");
}

// The token's Code tells the forms apart: 0 for IN or a plain comparison, 1 for ANY and SOME, 2
// for ALL and 3 for EXISTS. The first text has parentheses inside its WHERE so that the skipping
// handler must count depth and stop at the outer ")".
TEST(ExprParserTest, SubQueryNodesCarryTheirQuantifier) {
  auto tables = MakeTables({{"t", ""}});
  struct Case {
    const char* text;
    int code;
  } cases[] = {{"i IN (SELECT i FROM t WHERE (i > 1))", 0},
               {"i = (SELECT MAX(i) FROM t)", 0},
               {"i = ANY (SELECT i FROM t)", 1},
               {"i = SOME (SELECT i FROM t)", 1},
               {"i > ALL (SELECT i FROM t)", 2},
               {"EXISTS (SELECT i FROM t)", 3}};
  for (const Case& c : cases) {
    auto parsed = ParseCondition(c.text, kWhere, tables.get());
    ASSERT_TRUE(parsed->ok) << c.text << ": " << parsed->parser.GetErrorText();
    const TQvoExprNode* sub = nullptr;
    // The place of the sub-query differs with the form, for example in Args for IN, so the test
    // walks the node chain instead of going down from the root.
    for (const TQvoExprNode* n = parsed->parser.Expr()->Head(); n; n = n->Next())
      if (n->Kind() == enkSubquery) sub = n;
    ASSERT_NE(sub, nullptr) << c.text;
    EXPECT_EQ(sub->Operator(), ueoSUBQUERY);
    EXPECT_EQ(sub->Token().Kind, stSelect);
    EXPECT_EQ(sub->Token().Code, c.code) << c.text;
  }
  auto in = ParseCondition("i NOT IN (SELECT i FROM t)", kWhere, tables.get());
  ASSERT_TRUE(in->ok);
  EXPECT_EQ(in->Root()->Operator(), coIN);
  // NOT IN keeps the operator coIN. The negation is recorded only in the token's kind, so code
  // that checks the operator alone would treat both forms alike.
  EXPECT_EQ(in->Root()->Token().Kind, ustNotIn);
  ASSERT_EQ(in->Root()->Args().size(), 1u);
  EXPECT_EQ(in->Root()->Args()[0]->Kind(), enkSubquery);
}

TEST(ExprParserTest, BetweenBecomesTwoComparisonsOnSeparateCopies) {
  auto tables = MakeTables({{"t", ""}});
  auto between = ParseCondition("i BETWEEN 1 AND 5", kWhere, tables.get());
  ASSERT_TRUE(between->ok);
  const TQvoExprNode* root = between->Root();
  EXPECT_EQ(root->Operator(), coAND);
  EXPECT_EQ(root->FirstOperand()->Operator(), coGE);
  EXPECT_EQ(root->SecondOperand()->Operator(), coLE);
  // The tested operand appears twice in the tree, as two nodes. A change made to one of them
  // leaves the other comparison as it was.
  EXPECT_NE(root->FirstOperand()->FirstOperand(), root->SecondOperand()->FirstOperand());
  // The token is what tells this coAND from one written as AND, and its type stays ftUnknown where
  // a written AND gets ftBoolean.
  EXPECT_EQ(root->Token().Kind, ustBetween);
  EXPECT_EQ(root->DataType(), ftUnknown);

  // The negation is worked into the comparisons: i < 1 OR i > 5. For i = 5 both are false, which
  // fits BETWEEN including its bounds.
  auto outside = ParseCondition("i NOT BETWEEN 1 AND 5", kWhere, tables.get());
  ASSERT_TRUE(outside->ok);
  EXPECT_EQ(outside->Root()->Operator(), coOR);
  EXPECT_EQ(outside->Root()->FirstOperand()->Operator(), coLT);
  EXPECT_EQ(outside->Root()->SecondOperand()->Operator(), coGT);
}

TEST(ExprParserTest, FunctionNodeShapes) {
  auto tables = MakeTables({{"t", ""}});
  auto trim = ParseValue("TRIM(LEADING 'x' FROM s)", tables.get());
  ASSERT_TRUE(trim->ok);
  EXPECT_EQ(trim->parser.Root()->Token().Code, 5);
  // The operands are stored in the opposite order to the text: the string to trim comes first and
  // the 'x' written before it comes second. Without a trim character the second operand is
  // nullptr, as the plain TRIM shows.
  EXPECT_EQ(trim->parser.Root()->FirstOperand()->Kind(), enField);
  EXPECT_EQ(VarToStr(trim->parser.Root()->SecondOperand()->Value()), "x");
  auto plain_trim = ParseValue("TRIM(s)", tables.get());
  ASSERT_TRUE(plain_trim->ok);
  EXPECT_EQ(plain_trim->parser.Root()->Token().Code, 7);
  EXPECT_EQ(plain_trim->parser.Root()->SecondOperand(), nullptr);

  auto sub = ParseValue("SUBSTRING(s, 2, 3)", tables.get());
  ASSERT_TRUE(sub->ok);
  // Three arguments are written but Args holds one, so its size is not the number of arguments.
  EXPECT_EQ(sub->parser.Root()->Args().size(), 1u);
  // The length 3 does not shrink the result's size; it stays at the 20 of column s.
  EXPECT_EQ(sub->parser.Root()->Size(), 20) << "sized like its text";

  auto extract = ParseValue("EXTRACT(MINUTE FROM dt)", tables.get());
  ASSERT_TRUE(extract->ok);
  // Token().Code holds the token kind of the part to extract.
  EXPECT_EQ(extract->parser.Root()->Token().Code, ustMinute);

  // CURRENT_DATE is an enConst whose Value is empty. Code that handles constants must check for
  // coFUNC2 before it reads the value.
  auto today = ParseValue("CURRENT_DATE", tables.get());
  ASSERT_TRUE(today->ok);
  EXPECT_EQ(today->parser.Root()->Kind(), enConst);
  EXPECT_EQ(today->parser.Root()->Operator(), coFUNC2);
  EXPECT_TRUE(today->parser.Root()->Value().IsEmpty());

  auto param = ParseCondition("i = :Limit", kWhere, tables.get());
  ASSERT_TRUE(param->ok);
  EXPECT_EQ(param->Root()->SecondOperand()->Kind(), enkParam);
  // The name is kept without its colon and in the case it was written.
  EXPECT_EQ(VarToStr(param->Root()->SecondOperand()->Value()), "Limit");
  EXPECT_EQ(param->Root()->SecondOperand()->Scope(), 2);
  EXPECT_EQ(param->Root()->Scope(), 0);
}

TEST(ExprParserTest, CombineWithJoinsOrReplacesTrees) {
  auto tables = MakeTables({{"t", ""}});
  auto first = ParseCondition("i = 1", kWhere, tables.get());
  auto second = ParseCondition("s = 'a'", kWhere, tables.get());
  first->parser.CombineWith(*second->parser.Expr(), false, coOR);
  const TQvoExprNode* root = first->Root();
  EXPECT_EQ(root->Operator(), coOR);
  EXPECT_EQ(root->Token().Kind, stOr);
  EXPECT_EQ(root->FirstOperand()->Operator(), coEQ);
  EXPECT_NE(root->SecondOperand(), second->Root()) << "a copy, not the other tree";
  EXPECT_EQ(VarToStr(root->SecondOperand()->FirstOperand()->Value()), "s");

  // With replace the operator is not checked, so coNOTDEFINED passes here, while coEQ without
  // replace throws below. The old root pointer is not used again after this call; the tree is read
  // anew from the parser.
  first->parser.CombineWith(*second->parser.Expr(), true, coNOTDEFINED);
  EXPECT_EQ(VarToStr(first->Root()->FirstOperand()->Value()), "s");
  EXPECT_THROW(first->parser.CombineWith(*second->parser.Expr(), false, coEQ), EAssertionFailed);
}

// Neither direction may leave an AND node with a missing operand. The root is coEQ both times, so
// the one existing condition stands without a joining node.
TEST(ExprParserTest, CombiningWithAnEmptyTreeKeepsTheOtherCondition) {
  auto tables = MakeTables({{"t", ""}});
  auto condition = ParseCondition("i = 1", kWhere, tables.get());
  // This parser has never parsed, so it has no tree of its own yet; CombineWith must work without
  // an earlier Parse.
  TQvoExprParser empty;  // a filter that was never set
  empty.CombineWith(*condition->parser.Expr(), false, coAND);
  ASSERT_NE(empty.Root(), nullptr);
  EXPECT_EQ(empty.Root()->Operator(), coEQ);

  const TQvoExpr nothing;
  condition->parser.CombineWith(nothing, false, coAND);
  EXPECT_EQ(condition->Root()->Operator(), coEQ);
}

// The accepted depths, 90 parentheses and 190 nested functions, are lower bounds. The refused ones
// are far beyond them, so the test does not fix the exact limit.
TEST(ExprParserTest, DeeplyNestedTextIsRefusedNotOverflowingTheStack) {
  auto tables = MakeTables({{"t", ""}});
  const std::string parentheses = std::string(90, '(') + "i = 1" + std::string(90, ')');
  EXPECT_TRUE(ParseCondition(parentheses, kWhere, tables.get())->ok);
  std::string functions = "s = ";
  for (int k = 0; k < 190; ++k) functions += "UPPER(";
  functions += "s" + std::string(190, ')');
  EXPECT_TRUE(ParseCondition(functions, kWhere, tables.get())->ok);
  // Parentheses, function arguments and IN lists lead back into the grammar by different ways, and
  // the depth has to be counted on each. The parentheses are balanced in all three texts, so depth
  // is the reason they fail.
  struct Case {
    std::string text;
  } cases[] = {
      {std::string(100000, '(') + "i = 1" + std::string(100000, ')')},
      {[] {
        std::string text = "s = ";
        for (int k = 0; k < 100000; ++k) text += "UPPER(";
        return text + "s" + std::string(100000, ')');
      }()},
      {[] {
        std::string text = "i";
        for (int k = 0; k < 100000; ++k) text += " IN (i";
        return text + std::string(100000, ')');
      }()},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCondition(c.text, kWhere, tables.get());
    EXPECT_FALSE(parsed->ok);
    EXPECT_EQ(parsed->Message(), "Expression is nested too deeply");
  }
}

}  // namespace
