/*
 * Checks what SQL conditions and value expressions yield for rows held in memory, above all when a
 * value is missing, and how a list of record addresses is filtered by a condition. Most evaluator
 * tests go through one helper that parses the text when constructed, prepares the evaluator at the
 * first row, and then loads, resets and evaluates for each row. Sub-query results or preset node
 * values therefore have to be attached between construction and that first row. Logical results
 * are reduced to single letters so that truth tables can be written as short strings.
 */
#include "engine/sql/expr_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/sql/expr_test_util.h"
#include "engine/sql/result_list_generator.h"
#include "engine/storage/engine_errors.h"

namespace {

constexpr uint8_t kWhere = 0x51;

const Variant T(true);
const Variant F(false);
const Variant N = Variant::Null();
const Variant U;  // Unassigned

// 'T', 'F' or 'U' (unknown) for a logical result; '?' for anything else.
char Truth(const Variant& value) {
  // Unknown is an empty Variant, which is no Boolean either, so it has to be tested before the
  // type check or it would come out as '?'.
  if (value.IsEmpty()) return 'U';
  if (value.VarType() != TVarType::varBoolean) return '?';
  return value.AsBoolean() ? 'T' : 'F';
}

// The fixed moment the tests' clock answers: 29 February 2024, 13:45:30.
TDateTime TestNow() { return EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0); }

// One condition or value over the table t of the test fields, evaluated row by row.
class Evaluation {
 public:
  // sql_rules picks between the two treatments of missing values: true for SQL rules, false for
  // filter rules. The choice is fixed for the life of the object, so tests that compare both build
  // two of them.
  explicit Evaluation(const std::string& text, bool sql_rules = true, uint8_t options = kWhere)
      : tables_(MakeTables({{"t", ""}})), parsed_(ParseCondition(text, options, tables_.get())) {
    // A failed parse is recorded with its text and parser message but does not end the
    // constructor, because the fatal ASSERT macros cannot be used in one.
    EXPECT_TRUE(parsed_->ok) << text << ": " << parsed_->parser.GetErrorText();
    evaluator_.SetSqlNullSemantics(sql_rules);
    // The fixed clock makes CURRENT_DATE and its relatives repeatable; without it the expected
    // results would depend on the day of the run.
    evaluator_.SetClock(TestNow);
  }

  // The value for one row (values in the order of TestFields(); missing ones are Null).
  Variant For(std::vector<Variant> row) {
    // Preparing here and not in the constructor leaves the caller time to attach sub-query
    // providers or set node values on the parsed tree. Later rows reuse the prepared tree.
    Prepare();
    const TRecordAddress address = provider_.AddRow(std::move(row));
    provider_.LoadRecord(address);
    // The reset comes before each evaluation because one object serves several rows. A value put
    // on a node before the first row must survive it, as the end of the statement clock test
    // shows.
    evaluator_.ResetValues();
    Variant value;
    evaluator_.EvaluateValue(value);
    return value;
  }
  char TruthFor(std::vector<Variant> row) { return Truth(For(std::move(row))); }
  // Goes through Evaluate, whose plain bool cannot tell false from unknown. Use TruthFor where
  // that difference matters.
  bool Selects(std::vector<Variant> row) {
    Prepare();
    provider_.LoadRecord(provider_.AddRow(std::move(row)));
    evaluator_.ResetValues();
    return evaluator_.Evaluate();
  }

  // The first sub-query node of the tree (in chain order from the oldest), or the n-th.
  TQvoExprNode* SubQuery(int n = 0) {
    // The chain runs from the newest node to the oldest, so inserting at the front turns the order
    // round. For two sub-queries around an equals sign, index 0 is the left one and index 1 the
    // right one. An index past the last sub-query gives nullptr.
    std::vector<TQvoExprNode*> found;
    for (TQvoExprNode* node = parsed_->parser.Expr()->Head(); node; node = node->Next())
      if (node->Kind() == enkSubquery) found.insert(found.begin(), node);
    return n < static_cast<int>(found.size()) ? found[static_cast<size_t>(n)] : nullptr;
  }
  TQvoExprNode* Root() { return parsed_->Root(); }
  MemoryProvider& Provider() { return provider_; }
  TQvoExprParser& Parser() { return parsed_->parser; }

 private:
  void Prepare() {
    // Runs once per object; the flag keeps a second row from preparing the same tree again.
    if (!prepared_) evaluator_.Prepare(&provider_, parsed_->Root());
    prepared_ = true;
  }

  // Must stay declared before parsed_: members are initialised in declaration order, and parsing
  // takes tables_.get(). Destruction goes the other way, so the evaluator and the provider go
  // before the tree, and the tree before the tables.
  std::unique_ptr<TTableList> tables_;
  std::unique_ptr<ParsedExpr> parsed_;
  MemoryProvider provider_;
  TExprEvaluator evaluator_;
  bool prepared_ = false;
};

Variant Text(const char* text) { return Variant(text); }

// Hands back a copy of the error so that a test can check code, context and message outside the
// try block. Exceptions of other types pass through to the test framework. If nothing is thrown, a
// failure is recorded and an error built with code 0 is returned, so the caller's checks can still
// run.
template <typename F>
EQvoDatabaseError CatchEngineError(F&& action) {
  try {
    action();
  } catch (const EQvoDatabaseError& error) {
    return error;
  }
  ADD_FAILURE() << "no engine error";
  return EQvoDatabaseError(0, nullptr, "", "");
}

// The tables differ from standard three-valued logic and other tests here depend on that. AND with
// a missing operand is unknown even when the other side is false, where the standard says false.
// OR of false and a missing value is false, where the standard says unknown. Null and Unassigned
// behave alike throughout.
TEST(OpEvaluatorTest, LogicalTruthTables) {
  const TQvoOpEvaluator ops;
  const Variant values[] = {T, F, N, U};
  const char* names = "TFNU";
  // expected[first][second] over T, F, Null, Unassigned.
  const char* and_table[] = {"TFUU", "FFUU", "UUUU", "UUUU"};
  // Rows are the first operand and columns the second, both in the order T, F, N, U. For example
  // or_table[1][2] is false OR Null, 'F', while or_table[2][3] is Null OR Unassigned, 'U'.
  const char* or_table[] = {"TTTT", "TFFF", "TFUU", "TFUU"};
  const char* not_table = "FTUU";
  const char* blank_table = "FFTT";
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(Truth(ops.EvaluateLogical(coAND, values[a], values[b])), and_table[a][b])
          << names[a] << " AND " << names[b];
      EXPECT_EQ(Truth(ops.EvaluateLogical(coOR, values[a], values[b])), or_table[a][b])
          << names[a] << " OR " << names[b];
    }
    // These operators take one operand; the Null passed as the second is a filler and must not
    // influence the result.
    EXPECT_EQ(Truth(ops.EvaluateLogical(coNOT, values[a], N)), not_table[a]) << names[a];
    EXPECT_EQ(Truth(ops.EvaluateLogical(coISBLANK, values[a], N)), blank_table[a]) << names[a];
    EXPECT_NE(Truth(ops.EvaluateLogical(coNOTBLANK, values[a], N)), blank_table[a]) << names[a];
  }
}

// Under SQL rules a missing operand makes all six comparisons unknown. Under filter rules a
// missing value sorts below any present one and equals another missing one, whether Null or
// Unassigned. Null against 1 thus reads FTFTFT: NE, LT and LE hold, while EQ, GT and GE do not.
TEST(OpEvaluatorTest, ComparisonTruthTablesForBothRuleSets) {
  const TQvoOpEvaluator ops;
  const TExprOperator operators[] = {coEQ, coNE, coGT, coLT, coGE, coLE};
  struct Case {
    Variant first, second;
    const char* sql;     // results of EQ NE GT LT GE LE under SQL rules
    const char* filter;  // ... under filter rules
  } const cases[] = {
      {Variant(1), Variant(2), "FTFTFT", "FTFTFT"},
      {Variant(2), Variant(2), "TFFFTT", "TFFFTT"},
      {Text("b"), Text("a"), "FTTFTF", "FTTFTF"},
      {N, Variant(1), "UUUUUU", "FTFTFT"},
      {Variant(1), N, "UUUUUU", "FTTFTF"},
      {N, N, "UUUUUU", "TFFFTT"},
      {U, Variant(1), "UUUUUU", "FTFTFT"},
      {Variant(1), U, "UUUUUU", "FTTFTF"},
      {U, N, "UUUUUU", "TFFFTT"},
  };
  for (const Case& c : cases) {
    // The index i selects both the operator and the letter in the expected string, so the
    // operators array and the strings must keep the same order.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Truth(ops.EvaluateCompare(operators[i], c.first, c.second, true)), c.sql[i])
          << VarToStr(c.first) << " " << ExprOperatorName(operators[i]) << " " << VarToStr(c.second)
          << " (SQL rules)";
      EXPECT_EQ(Truth(ops.EvaluateCompare(operators[i], c.first, c.second, false)), c.filter[i])
          << VarToStr(c.first) << " " << ExprOperatorName(operators[i]) << " " << VarToStr(c.second)
          << " (filter rules)";
    }
  }
  EXPECT_TRUE(ops.CompareIsTrue(coLIKE, Variant(3), Variant(3), true));
  EXPECT_FALSE(ops.CompareIsTrue(coLIKE, N, Variant(3), false));
  // CompareIsTrue answers a bool, so unknown has to become false: Null = Null is 'U' in the table
  // above and false here.
  EXPECT_FALSE(ops.CompareIsTrue(coEQ, N, N, true));
}

// A missing operand gives an Unassigned result, not Null. Adding two strings joins them, and
// dividing two integers keeps the fraction, so 3 / 2 is 1.5.
TEST(OpEvaluatorTest, ArithmeticOnMissingValuesIsUnknown) {
  const TQvoOpEvaluator ops;
  EXPECT_TRUE(ops.EvaluateArithmetic(coADD, N, Variant(1)).IsEmpty());
  EXPECT_TRUE(ops.EvaluateArithmetic(coADD, U, Variant(1)).IsEmpty());
  EXPECT_TRUE(ops.EvaluateArithmetic(coMUL, Variant(1), N).IsEmpty());
  EXPECT_EQ(ops.EvaluateArithmetic(coADD, Text("ab"), Text("cd")).AsString(), "abcd");
  EXPECT_DOUBLE_EQ(ops.EvaluateArithmetic(coDIV, Variant(3), Variant(2)).AsDouble(), 1.5);
  EXPECT_EQ(ops.EvaluateArithmetic(coMINUS, Variant(5), Variant(2)).AsInt64(), 3);
  // The result is empty although both operands are present: this operator yields no value here.
  EXPECT_TRUE(ops.EvaluateArithmetic(coMOD, Variant(5), Variant(2)).IsEmpty());
  // Division by zero surfaces as the Variant library's own exception, not as an engine error, so
  // CatchEngineError would not catch it.
  EXPECT_THROW(ops.EvaluateArithmetic(coDIV, Variant(1), Variant(0)), EVariantError);
}

// The same row is judged under both rule sets. In "NOT (i = 2 OR s = 'x')" the SQL result is true,
// because false OR unknown counts as false and NOT turns it round. "NOT b" stays unknown even
// under filter rules, since no comparison takes place that could turn the Null into false. In "f +
// 1 < 5" the sum is Unassigned, which filter rules sort below 5.
TEST(ExprEvaluatorTest, NullFieldUnderTheTwoRuleSets) {
  // Row with s Null and i = 1.
  const std::vector<Variant> row = {Variant(1)};
  struct Case {
    const char* text;
    char sql, filter;
  } cases[] = {
      {"s = 'x'", 'U', 'F'},
      {"s <> 'x'", 'U', 'T'},
      {"NOT (s = 'x')", 'U', 'T'},
      {"s < 'x'", 'U', 'T'},
      {"s IS NULL", 'T', 'T'},
      {"s IS NOT NULL", 'F', 'F'},
      {"s = 'x' OR i = 1", 'T', 'T'},   // unknown OR true
      {"s = 'x' AND i = 1", 'U', 'F'},  // unknown AND true
      {"i = 2 OR s = 'x'", 'F', 'F'},   // false OR unknown
      {"NOT (i = 2 OR s = 'x')", 'T', 'T'},
      {"(f + 1) IS NULL", 'T', 'T'},
      {"((f + 1) + 1) IS NULL", 'T', 'T'},
      {"f + 1 < 5", 'U', 'T'},
      {"b = TRUE", 'U', 'F'},
      {"NOT b", 'U', 'U'},
      {"b OR i = 1", 'T', 'T'},
      {"s LIKE 'x%'", 'U', 'F'},
      {"s NOT LIKE 'x%'", 'U', 'T'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluation(c.text, true).TruthFor(row), c.sql) << c.text << " (SQL rules)";
    EXPECT_EQ(Evaluation(c.text, false).TruthFor(row), c.filter) << c.text << " (filter rules)";
  }
}

// A missing value looked up in a list gives false and not unknown under SQL rules, so NOT IN gives
// true for it. Under filter rules it matches a NULL in the list, and so does the Unassigned result
// of i + 1. A present value that is not found gives false even when the list holds NULL.
TEST(ExprEvaluatorTest, InTruthTable) {
  struct Case {
    const char* text;
    Variant i;
    char sql, filter;
  } cases[] = {
      {"i IN (1, 2)", Variant(1), 'T', 'T'},
      {"i IN (1, 2)", Variant(3), 'F', 'F'},
      {"i IN (1, 2)", N, 'F', 'F'},
      {"i IN (1, NULL)", N, 'F', 'T'},
      {"i IN (1, NULL)", Variant(2), 'F', 'F'},
      {"(i + 1) IN (1, NULL)", N, 'F', 'T'},
      {"(i + 1) IN (1, 2)", N, 'F', 'F'},
      {"i NOT IN (1, 2)", Variant(3), 'T', 'T'},
      {"i NOT IN (1, 2)", Variant(2), 'F', 'F'},
      {"i NOT IN (1, 2)", N, 'T', 'T'},
      {"s IN ('a', 'b')", Variant(0), 'T', 'T'},
  };
  for (const Case& c : cases) {
    // The third position is s, which the last case looks up; its i of 0 plays no part.
    const std::vector<Variant> row = {c.i, N, Text("b")};
    EXPECT_EQ(Evaluation(c.text, true).TruthFor(row), c.sql) << c.text << " i=" << VarToStr(c.i);
    EXPECT_EQ(Evaluation(c.text, false).TruthFor(row), c.filter)
        << c.text << " i=" << VarToStr(c.i);
  }
}

// The expected result is computed from the spelled-out comparisons, so the two forms cannot drift
// apart. The loop runs from -1 to 7 to cross both bounds, and 1 and 5 themselves lie inside the
// range.
TEST(ExprEvaluatorTest, BetweenEvaluatesLikeItsTwoComparisons) {
  for (int i = -1; i <= 7; ++i) {
    const std::vector<Variant> row = {Variant(i)};
    EXPECT_EQ(Evaluation("i BETWEEN 1 AND 5").TruthFor(row),
              Evaluation("i >= 1 AND i <= 5").TruthFor(row))
        << i;
    EXPECT_EQ(Evaluation("i NOT BETWEEN 1 AND 5").TruthFor(row),
              Evaluation("i < 1 OR i > 5").TruthFor(row))
        << i;
  }
}

// Guards against converting the constant to the column's integer type. Rounded down, 1.5 would
// equal row 1; rounded up, it would equal row 2, so equality is tried on both. Rounded down, "i <
// 1.5" would also lose row 1. The quoted '1.5' and the constant written on the left must behave
// the same way.
TEST(ExprEvaluatorTest, FractionalConstantAgainstIntegerColumnMatchesNothing) {
  Evaluation equal("i = 1.5");
  EXPECT_EQ(equal.TruthFor({Variant(1)}), 'F');
  EXPECT_EQ(equal.TruthFor({Variant(2)}), 'F');
  Evaluation below("i < 1.5");
  EXPECT_EQ(below.TruthFor({Variant(1)}), 'T');
  EXPECT_EQ(below.TruthFor({Variant(2)}), 'F');
  Evaluation text("i = '1.5'");
  EXPECT_EQ(text.TruthFor({Variant(1)}), 'F');
  EXPECT_EQ(text.TruthFor({Variant(2)}), 'F');
  Evaluation mirrored("1.5 > i");
  EXPECT_EQ(mirrored.TruthFor({Variant(1)}), 'T');
  EXPECT_EQ(mirrored.TruthFor({Variant(2)}), 'F');
}

// With no FROM, TRIM removes blanks, so 'xxx' is left whole. Trimming 'xy' does not look for the
// pair as a unit, or 'xxaxx' would stay as it is. SUBSTRING counts from 1, and a start of 0 is
// taken as 1 without shortening the length. It counts characters, not bytes: the two-byte letter
// in the accented case is one position. For a Null s, TRIM and UPPER give an empty string while
// SUBSTRING keeps Null.
TEST(ExprEvaluatorTest, StringFunctions) {
  struct Case {
    const char* text;
    Variant expected;
  } cases[] = {
      {"TRIM(LEADING 'x' FROM 'xxaxx')", Text("axx")},
      {"TRIM(TRAILING 'x' FROM 'xxaxx')", Text("xxa")},
      {"TRIM(BOTH 'x' FROM 'xxaxx')", Text("a")},
      {"TRIM('x' FROM 'xxaxx')", Text("a")},
      {"TRIM(' ' FROM '  a  ')", Text("a")},
      {"TRIM('  a  ')", Text("a")},
      {"TRIM('xxx')", Text("xxx")},
      {"TRIM('x' FROM 'xxx')", Text("")},
      {"TRIM('' FROM 'abc')", Text("")},
      {"TRIM('xy' FROM 'xxaxx')", Text("a")},
      {"TRIM(s)", Text("")},
      {"SUBSTRING('abcdef' FROM 2 FOR 3)", Text("bcd")},
      {"SUBSTRING('abcdef', 2, 3)", Text("bcd")},
      {"SUBSTRING('abcdef' FROM 4)", Text("def")},
      {"SUBSTRING('abcdef' FROM 0 FOR 2)", Text("ab")},
      {"SUBSTRING('abcdef' FROM 5 FOR 10)", Text("ef")},
      {"SUBSTRING('abcdef' FROM 9)", Text("")},
      {"SUBSTRING('h\xC3\xA9llo' FROM 2 FOR 2)", Text("\xC3\xA9l")},
      {"SUBSTRING(s FROM 2)", N},
      {"UPPER('abc')", Text("ABC")},
      {"LOWER('AbC')", Text("abc")},
      {"UPPER(s)", Text("")},
      {"'ab' || 'cd'", Text("abcd")},
  };
  for (const Case& c : cases) {
    const Variant value = Evaluation(c.text).For({});
    // The type is compared as well as the text so that Null and an empty string cannot pass for
    // each other.
    EXPECT_EQ(value.VarType(), c.expected.VarType()) << c.text;
    EXPECT_EQ(VarToStr(value), VarToStr(c.expected)) << c.text;
  }
}

// A pattern must cover the whole value, which is why "_b" does not match "abc". Percent also
// stands for no characters at all, as the empty value shows, and letters are case-sensitive.
TEST(ExprEvaluatorTest, LikeWithPercentAndUnderscore) {
  struct Case {
    const char* value;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a%", true},  {"abc", "%c", true},  {"abc", "%b%", true},   {"abc", "a_c", true},
      {"abc", "_b", false}, {"abc", "___", true}, {"abc", "____", false}, {"abc", "A%", false},
      {"", "%", true},      {"a%c", "a%c", true},
  };
  for (const Case& c : cases) {
    const std::string like = std::string("s LIKE '") + c.pattern + "'";
    const std::string not_like = std::string("s NOT LIKE '") + c.pattern + "'";
    const std::vector<Variant> row = {N, N, Text(c.value)};
    EXPECT_EQ(Evaluation(like).Selects(row), c.match) << c.value << " " << like;
    // NOT LIKE is the exact opposite only because s has a value in these rows; for a Null s both
    // forms are unknown under SQL rules.
    EXPECT_EQ(Evaluation(not_like).Selects(row), !c.match) << c.value << " " << not_like;
  }
}

// The seconds carry the milliseconds as a fraction, 30 s and 250 ms giving 30.25, while the other
// parts are whole numbers. A Null date gives Null, unlike arithmetic, which gives Unassigned.
TEST(ExprEvaluatorTest, ExtractParts) {
  const TDateTime moment = EncodeDate(2021, 7, 4) + EncodeTime(10, 20, 30, 250);
  const std::vector<Variant> row = {N,
                                    N,
                                    N,
                                    Variant::FromDateTime(DateOf(moment)),
                                    Variant::FromDateTime(moment),
                                    Variant::FromDateTime(EncodeTime(10, 20, 30, 250))};
  EXPECT_DOUBLE_EQ(Evaluation("EXTRACT(SECOND FROM tm)").For(row).AsDouble(), 30.25);
  EXPECT_DOUBLE_EQ(Evaluation("EXTRACT(SECOND FROM dt)").For(row).AsDouble(), 30.25);
  EXPECT_EQ(Evaluation("EXTRACT(MINUTE FROM dt)").For(row).AsInt64(), 20);
  EXPECT_EQ(Evaluation("EXTRACT(HOUR FROM tm)").For(row).AsInt64(), 10);
  EXPECT_EQ(Evaluation("EXTRACT(YEAR FROM d)").For(row).AsInt64(), 2021);
  EXPECT_EQ(Evaluation("EXTRACT(MONTH FROM dt)").For(row).AsInt64(), 7);
  EXPECT_EQ(Evaluation("EXTRACT(DAY FROM d)").For(row).AsInt64(), 4);
  EXPECT_TRUE(Evaluation("EXTRACT(DAY FROM d)").For({}).IsNull());
}

// Date arithmetic reaches moments the calendar has no year for (a date plus 99999999 days);
// their parts are not 0.
TEST(ExprEvaluatorTest, ExtractOfADatePastTheCalendarRaisesInsteadOfAnsweringZero) {
  // The last day that still has a year; the row after it lies one day later, so the two sit on
  // either side of the limit.
  const std::vector<Variant> last = {N, N, N, Variant::FromDateTime(EncodeDate(9999, 12, 31))};
  const std::vector<Variant> beyond = {N, N, N,
                                       Variant::FromDateTime(EncodeDate(9999, 12, 31) + 1)};
  struct Case {
    const char* text;
    const std::vector<Variant>& row;
  } cases[] = {
      {"EXTRACT(YEAR FROM d)", beyond},
      {"EXTRACT(MONTH FROM d)", beyond},
      {"EXTRACT(DAY FROM d)", beyond},
      {"EXTRACT(YEAR FROM d + 99999999)", last},
  };
  for (const Case& c : cases) {
    Evaluation evaluation(c.text);
    EXPECT_EQ(CatchEngineError([&] { evaluation.For(c.row); }).ErrorCode(), 10060) << c.text;
  }
  // The limit itself must still answer, which shows that the error begins with the following day
  // and not earlier.
  EXPECT_EQ(Evaluation("EXTRACT(YEAR FROM d)").For(last).AsInt64(), 9999);
}

TEST(ExprEvaluatorTest, CastConversions) {
  const TDateTime moment = EncodeDate(2021, 7, 4) + EncodeTime(18, 0, 0, 0);
  // The positions are i, f, s, d, dt, tm and b, in that order; fields after the last value given
  // are Null.
  const std::vector<Variant> row = {
      Variant(7), Variant(3.14159), Text("12"), N, Variant::FromDateTime(moment), N, Variant(true)};
  const Variant date = Evaluation("CAST(dt AS DATE)").For(row);
  EXPECT_EQ(date.VarType(), TVarType::varDate);
  EXPECT_DOUBLE_EQ(date.AsDouble(), EncodeDate(2021, 7, 4));
  // A time is a fraction of a day: 18:00 is 18 / 24 = 0.75, with the date part dropped.
  EXPECT_DOUBLE_EQ(Evaluation("CAST(dt AS TIME)").For(row).AsDouble(), 0.75);
  EXPECT_EQ(Evaluation("CAST(s AS INTEGER)").For(row).AsInt64(), 12);
  EXPECT_EQ(Evaluation("CAST(s AS SMALLINT)").For(row).AsInt64(), 12);
  // A length limit cuts the text, so 3.14159 becomes "3.1". It does not pad: CHAR(5) below gives
  // "True" with no trailing blank.
  EXPECT_EQ(Evaluation("CAST(f AS VARCHAR(3))").For(row).AsString(), "3.1");
  EXPECT_EQ(Evaluation("CAST(i AS FLOAT)").For(row).VarType(), TVarType::varDouble);
  EXPECT_EQ(Evaluation("CAST(b AS CHAR(5))").For(row).AsString(), "True");
  EXPECT_EQ(Evaluation("CAST(f AS MONEY)").For(row).VarType(), TVarType::varCurrency);
  EXPECT_TRUE(Evaluation("CAST(NULL AS INTEGER)").For(row).IsNull());
  // Text that is no number fails in the Variant conversion, whereas an unsupported target type, as
  // below, is an engine error that names the type.
  EXPECT_THROW(Evaluation("CAST('many' AS INTEGER)").For(row), EVariantError);

  Evaluation blob("CAST(s AS BLOB)");
  const EQvoDatabaseError error = CatchEngineError([&] { blob.For(row); });
  EXPECT_EQ(error.ErrorCode(), 10000);
  EXPECT_EQ(error.Context(), "TExprEvaluator.EvaluateCastExpr");
  EXPECT_EQ(error.CustomMessage(), "Blob");
}

TEST(ExprEvaluatorTest, CurrentValuesComeFromTheStatementClockWherever) {
  const TDateTime now = TestNow();
  EXPECT_DOUBLE_EQ(Evaluation("CURRENT_DATE").For({}).AsDouble(), EncodeDate(2024, 2, 29));
  // Compared with a tolerance because date and time share one floating-point number: the day count
  // uses up bits, so the fraction taken back out may differ slightly from the time encoded alone.
  EXPECT_NEAR(Evaluation("CURRENT_TIME").For({}).AsDouble(), EncodeTime(13, 45, 30, 0), 1e-9);
  EXPECT_DOUBLE_EQ(Evaluation("CURRENT_TIMESTAMP").For({}).AsDouble(), now);
  // dt is 28 February 13:45:30. It therefore lies before midnight of the 29th, which is what
  // CURRENT_DATE stands for, and dt + 1 is 29 February 13:45:30, which lies after it.
  const std::vector<Variant> row = {N, N, N, Variant::FromDateTime(EncodeDate(2024, 2, 29)),
                                    Variant::FromDateTime(now - 1)};
  EXPECT_EQ(Evaluation("d = CURRENT_DATE").TruthFor(row), 'T');
  EXPECT_EQ(Evaluation("CURRENT_DATE = d").TruthFor(row), 'T');
  EXPECT_EQ(Evaluation("dt < CURRENT_TIMESTAMP").TruthFor(row), 'T');
  EXPECT_EQ(Evaluation("dt < CURRENT_DATE").TruthFor(row), 'T');
  EXPECT_EQ(Evaluation("dt + 1 > CURRENT_DATE").TruthFor(row), 'T');
  EXPECT_EQ(Evaluation("EXTRACT(HOUR FROM CURRENT_TIME) = 13").TruthFor(row), 'T');

  // A value the preparation of the tree has given (the one the index search used) stands.
  Evaluation prepared("CURRENT_DATE");
  prepared.Root()->SetValue(Variant::FromDateTime(EncodeDate(2024, 1, 1)));
  // The clock still answers 29 February, so 1 January can come only from the node. Both the
  // preparation and the reset must leave a value already set alone.
  EXPECT_DOUBLE_EQ(prepared.For({}).AsDouble(), EncodeDate(2024, 1, 1));
}

// The Evaluation helper does not fit here because it parses in its constructor, while
// case-insensitive and partial comparison have to be set on the parser before Parse. The text is
// first read by ParseFilter, and the resulting stack is then parsed with these settings.
TEST(ExprEvaluatorTest, CaseInsensitiveAndPartialStringComparison) {
  auto tables = MakeTables({{"t", ""}});
  auto pre = ParseFilter("s = 'smith'");
  TQvoExprParser parser;
  parser.SetTableList(tables.get());
  parser.SetCaseInsensitive(true);
  ASSERT_TRUE(parser.Parse(0x01, pre->Stack(0)));
  MemoryProvider provider;
  const TRecordAddress smith = provider.AddRow({N, N, Text("Smith")});
  const TRecordAddress smyth = provider.AddRow({N, N, Text("Smyth")});
  TExprEvaluator evaluator;
  evaluator.Prepare(&provider, parser.Root());
  provider.LoadRecord(smith);
  EXPECT_TRUE(evaluator.Evaluate());
  provider.LoadRecord(smyth);
  EXPECT_FALSE(evaluator.Evaluate());

  // Sm* under partial compare: the preparation of the tree leaves "Sm" with partial length 2.
  auto partial_pre = ParseFilter("s = 'Sm'");
  TQvoExprParser partial;
  partial.SetTableList(tables.get());
  partial.SetPartialCompare(true);
  ASSERT_TRUE(partial.Parse(0x01, partial_pre->Stack(0)));
  // With a partial length of 2 a value is selected when it begins with "Sm". "Smith" and "Smyth"
  // pass; "S" is too short, and "Sx" differs in its second character.
  partial.Root()->SecondOperand()->SetPartialLength(2);
  const TRecordAddress short_name = provider.AddRow({N, N, Text("S")});
  const TRecordAddress other = provider.AddRow({N, N, Text("Sx")});
  TExprEvaluator partial_evaluator;
  partial_evaluator.Prepare(&provider, partial.Root());
  const std::pair<TRecordAddress, bool> expectations[] = {
      {smith, true}, {smyth, true}, {short_name, false}, {other, false}};
  for (const auto& [address, selected] : expectations) {
    provider.LoadRecord(address);
    EXPECT_EQ(partial_evaluator.Evaluate(), selected) << address;
  }
}

// The joined provider holds no rows of its own; m and d are looked up in the providers registered
// under those names. Loading another detail record is enough to change the result, with no new
// preparation.
TEST(ExprEvaluatorTest, QualifiedFieldsComeFromTheirSources) {
  auto tables = MakeTables({{"m", "m"}, {"d", "d"}});
  auto parsed = ParseCondition("m.i = d.i AND d.s = 'x'", kWhere, tables.get());
  ASSERT_TRUE(parsed->ok) << parsed->parser.GetErrorText();
  MemoryProvider master;
  MemoryProvider detail;
  MemoryProvider join;
  join.AddSource("m", &master);
  join.AddSource("d", &detail);
  master.LoadRecord(master.AddRow({Variant(4)}));
  const TRecordAddress same = detail.AddRow({Variant(4), N, Text("x")});
  const TRecordAddress other = detail.AddRow({Variant(5), N, Text("x")});
  TExprEvaluator evaluator;
  evaluator.Prepare(&join, parsed->Root());
  detail.LoadRecord(same);
  EXPECT_TRUE(evaluator.Evaluate());
  // Master stays on i = 4 while detail moves to i = 5, so the join condition fails although d.s is
  // still 'x'.
  detail.LoadRecord(other);
  EXPECT_FALSE(evaluator.Evaluate());

  // Names no source knows are the SQL error the parser gives for them, at the field.
  MemoryProvider lonely;
  // Field names are resolved by Prepare, so an unknown one is reported before any record is
  // loaded.
  TExprEvaluator missing_source;
  try {
    missing_source.Prepare(&lonely, parsed->Root());
    ADD_FAILURE() << "no error";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 9645);
    EXPECT_EQ(error.CustomMessage(),
              "Table and/or field not found (m.i) Line 1, Character 2. Token 'i'");
  }
  MemoryProvider no_fields(std::vector<TestField>{});
  // No table list is passed to the parser here, so the unknown name x gets as far as Prepare,
  // which finds no such field in the provider's empty field list.
  auto plain = ParseCondition("x = 1", kWhere);
  TExprEvaluator missing_field;
  try {
    missing_field.Prepare(&no_fields, plain->Root());
    ADD_FAILURE() << "no error";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 9645);
    EXPECT_EQ(error.CustomMessage(), "Field not found Line 1, Character 1. Token 'x'");
  }
}

// With no rows, ANY and SOME are false and ALL is true, since no row contradicts it. Comparing
// with an empty scalar sub-query is unknown, and the scalar sub-query taken alone is Null.
TEST(ExprEvaluatorTest, SubQueriesOverAnEmptyResult) {
  struct Case {
    const char* text;
    char sql;
  } cases[] = {
      {"i IN (SELECT i FROM t)", 'F'},       {"i NOT IN (SELECT i FROM t)", 'T'},
      {"i = ANY (SELECT i FROM t)", 'F'},    {"i < SOME (SELECT i FROM t)", 'F'},
      {"i > ALL (SELECT i FROM t)", 'T'},    {"EXISTS (SELECT i FROM t)", 'F'},
      {"NOT EXISTS (SELECT i FROM t)", 'T'}, {"i = (SELECT i FROM t)", 'U'},
  };
  for (const Case& c : cases) {
    Evaluation evaluation(c.text);
    FixedSubQuery empty({});
    evaluation.SubQuery()->SetSubQueryProvider(&empty);
    EXPECT_EQ(evaluation.TruthFor({Variant(3)}), c.sql) << c.text;
    // One evaluated row must run the sub-query exactly once, even when it returns nothing.
    EXPECT_EQ(empty.executions, 1) << c.text;
  }
  Evaluation scalar("(SELECT i FROM t)");
  FixedSubQuery empty({});
  scalar.SubQuery()->SetSubQueryProvider(&empty);
  EXPECT_TRUE(scalar.For({}).IsNull());
}

// The rows are 1 and 5. "i > ALL" needs i to exceed both, so 6 passes and 5 fails against the
// equal row. "i < SOME" needs one larger row, and 4 < 5 is enough.
TEST(ExprEvaluatorTest, SubQueriesWithRows) {
  const std::vector<std::vector<Variant>> rows = {{Variant(1)}, {Variant(5)}};
  struct Case {
    const char* text;
    int i;
    char expected;
  } cases[] = {
      {"i IN (SELECT i FROM t)", 5, 'T'},     {"i IN (SELECT i FROM t)", 3, 'F'},
      {"i = ANY (SELECT i FROM t)", 5, 'T'},  {"i = ANY (SELECT i FROM t)", 3, 'F'},
      {"i > ALL (SELECT i FROM t)", 6, 'T'},  {"i > ALL (SELECT i FROM t)", 5, 'F'},
      {"i < SOME (SELECT i FROM t)", 4, 'T'}, {"EXISTS (SELECT i FROM t)", 0, 'T'},
  };
  for (const Case& c : cases) {
    Evaluation evaluation(c.text);
    FixedSubQuery sub(rows);
    evaluation.SubQuery()->SetSubQueryProvider(&sub);
    EXPECT_EQ(evaluation.TruthFor({Variant(c.i)}), c.expected) << c.text << " i=" << c.i;
  }
  // The sub-query keeps the side it was written on: 3 < ALL {5, 6} but not 3 > ALL.
  Evaluation written_left("ALL (SELECT i FROM t) > 3");
  FixedSubQuery higher({{Variant(5)}, {Variant(6)}});
  written_left.SubQuery()->SetSubQueryProvider(&higher);
  EXPECT_EQ(written_left.TruthFor({}), 'T');

  // IN over a sub-query compares like IN over a list: a Null value finds a Null row only
  // under filter rules.
  for (const bool sql_rules : {true, false}) {
    Evaluation with_null("i IN (SELECT i FROM t)", sql_rules);
    FixedSubQuery null_row({{N}, {Variant(2)}});
    with_null.SubQuery()->SetSubQueryProvider(&null_row);
    EXPECT_EQ(with_null.TruthFor({N}), sql_rules ? 'F' : 'T');
  }

  Evaluation single("i = (SELECT i FROM t)");
  FixedSubQuery one({{Variant(4)}});
  single.SubQuery()->SetSubQueryProvider(&one);
  EXPECT_EQ(single.TruthFor({Variant(4)}), 'T');
  // The second row goes through the same prepared tree and provider, so the sub-query's value must
  // still be available after the first comparison.
  EXPECT_EQ(single.TruthFor({Variant(5)}), 'F');
}

// The provider does hold a matching row 3, so an answer of true for IN, ANY or EXISTS would mean
// that rows were read from a sub-query that had not run. IN answers false in this case and the
// other forms answer unknown.
TEST(ExprEvaluatorTest, SubQueryThatDoesNotRun) {
  struct Case {
    const char* text;
    char expected;
  } cases[] = {{"i IN (SELECT i FROM t)", 'F'},
               {"i = ANY (SELECT i FROM t)", 'U'},
               {"i > ALL (SELECT i FROM t)", 'U'},
               {"EXISTS (SELECT i FROM t)", 'U'},
               {"i = (SELECT i FROM t)", 'U'}};
  for (const Case& c : cases) {
    Evaluation evaluation(c.text);
    FixedSubQuery failing({{Variant(3)}});
    failing.executes = false;
    evaluation.SubQuery()->SetSubQueryProvider(&failing);
    EXPECT_EQ(evaluation.TruthFor({Variant(3)}), c.expected) << c.text;
  }
  // A sub-query node with no provider attached is treated as a programming error: it raises an
  // assertion, not an engine error or an unknown result.
  Evaluation unattached("EXISTS (SELECT i FROM t)");
  try {
    unattached.For({});
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& failure) {
    EXPECT_EQ(failure.Text(), "ExprNodeDataProvider is not assigned");
  }
}

// The context in the error tells which evaluation path ran. A sub-query that is the whole
// expression has one path; a sub-query compared with something else has another, and that one
// reports the same context whichever side it is written on.
TEST(ExprEvaluatorTest, ScalarSubQueryWithTooManyRowsOrColumns) {
  const std::vector<std::vector<Variant>> two_rows = {{Variant(1)}, {Variant(2)}};
  struct Case {
    const char* text;
    int columns;
    int code;
    const char* context;
  } cases[] = {
      {"(SELECT i FROM t)", 1, 9650, "TExprEvaluator.EvaluateSubqueryValue"},
      {"i = (SELECT i FROM t)", 1, 9650, "TExprEvaluator.EvaluateLeftSubquery"},
      {"(SELECT i FROM t) < i", 1, 9650, "TExprEvaluator.EvaluateLeftSubquery"},
  };
  for (const Case& c : cases) {
    Evaluation evaluation(c.text);
    FixedSubQuery sub(two_rows, c.columns);
    evaluation.SubQuery()->SetSubQueryProvider(&sub);
    const EQvoDatabaseError error = CatchEngineError([&] { evaluation.For({Variant(1)}); });
    EXPECT_EQ(error.ErrorCode(), c.code) << c.text;
    EXPECT_EQ(error.Context(), c.context) << c.text;
    EXPECT_EQ(error.TableMessage(), "Single row result set returned multiple rows");
  }
  Evaluation columns("(SELECT i, s FROM t)");
  // A single row keeps the row-count check out of play, so the error can come only from the second
  // column.
  FixedSubQuery wide({{Variant(1), Text("a")}}, 2);
  columns.SubQuery()->SetSubQueryProvider(&wide);
  const EQvoDatabaseError error = CatchEngineError([&] { columns.For({}); });
  EXPECT_EQ(error.ErrorCode(), 9656);
  EXPECT_EQ(error.Context(), "TExprEvaluator.EvaluateSubqueryValue");
  EXPECT_EQ(error.TableMessage(), "Subquery result set returned multiple columns");
}

// With a sub-query on each side, each node needs its own provider. Equal single values compare as
// true, an empty side makes the result unknown, and a second row on one side is an error raised
// from a path separate from the one-sided comparison.
TEST(ExprEvaluatorTest, SubQueriesOnBothSides) {
  Evaluation dual("(SELECT i FROM t) = (SELECT i FROM t)");
  FixedSubQuery left({{Variant(2)}});
  FixedSubQuery right({{Variant(2)}});
  dual.SubQuery(0)->SetSubQueryProvider(&left);
  dual.SubQuery(1)->SetSubQueryProvider(&right);
  EXPECT_EQ(dual.TruthFor({}), 'T');

  Evaluation empty_side("(SELECT i FROM t) = (SELECT i FROM t)");
  FixedSubQuery none({});
  FixedSubQuery one({{Variant(2)}});
  empty_side.SubQuery(0)->SetSubQueryProvider(&none);
  empty_side.SubQuery(1)->SetSubQueryProvider(&one);
  EXPECT_EQ(empty_side.TruthFor({}), 'U');

  Evaluation too_many("(SELECT i FROM t) = (SELECT i FROM t)");
  FixedSubQuery single({{Variant(2)}});
  FixedSubQuery two({{Variant(2)}, {Variant(3)}});
  too_many.SubQuery(0)->SetSubQueryProvider(&single);
  too_many.SubQuery(1)->SetSubQueryProvider(&two);
  const EQvoDatabaseError error = CatchEngineError([&] { too_many.For({}); });
  EXPECT_EQ(error.ErrorCode(), 9650);
  EXPECT_EQ(error.Context(), "TExprEvaluator.EvaluateDualSubqueries");
}

TEST(ExprEvaluatorTest, ValuesOfArithmetic) {
  const std::vector<Variant> row = {Variant(7), Variant(2.5), Text("ab"),
                                    Variant::FromDateTime(EncodeDate(2024, 2, 28))};
  EXPECT_EQ(Evaluation("i + 1").For(row).AsInt64(), 8);
  EXPECT_DOUBLE_EQ(Evaluation("i / 2").For(row).AsDouble(), 3.5);
  EXPECT_DOUBLE_EQ(Evaluation("i * f - 1").For(row).AsDouble(), 16.5);
  EXPECT_EQ(Evaluation("s || 'c'").For(row).AsString(), "abc");
  // Adding 1 to a date moves it by one day and keeps the date type; 28 February 2024 is followed
  // by the 29th.
  const Variant tomorrow = Evaluation("d + 1").For(row);
  EXPECT_EQ(tomorrow.VarType(), TVarType::varDate);
  EXPECT_DOUBLE_EQ(tomorrow.AsDouble(), EncodeDate(2024, 2, 29));
  // c + 1 is already Unassigned, and the multiplication passes the missing value on.
  EXPECT_TRUE(Evaluation("(c + 1) * 2").For(row).IsEmpty()) << "c is Null";
}

// The terms run from i = 0 to i = 49999. The value 49999 matches only the last one, and 50000
// matches none, so no early match can cut the second evaluation short. An evaluator that called
// itself once per nested OR could run out of stack at this depth.
TEST(ExprEvaluatorTest, DeepTreeOfManyTermsEvaluatesWithoutExhaustingTheStack) {
  constexpr int kTerms = 50000;
  std::string text = "i = 0";
  for (int k = 1; k < kTerms; ++k) text += " OR i = " + std::to_string(k);
  Evaluation chain(text);
  EXPECT_EQ(chain.TruthFor({Variant(kTerms - 1)}), 'T');
  EXPECT_EQ(chain.TruthFor({Variant(kTerms)}), 'F');
}

// Of the five rows, the first fails i > 1, the third has a date after the clock's day, and the
// fourth has a Null i, whose comparison is unknown and does not pass. That leaves addresses 2 and
// 5.
TEST(ResultListGeneratorTest, KeepsTheAddressesWhoseRecordsPass) {
  auto tables = MakeTables({{"t", ""}});
  auto parsed = ParseCondition("i > 1 AND d <= CURRENT_DATE", kWhere, tables.get());
  ASSERT_TRUE(parsed->ok);
  MemoryProvider provider;
  const Variant today = Variant::FromDateTime(EncodeDate(2024, 2, 29));
  const Variant tomorrow = Variant::FromDateTime(EncodeDate(2024, 3, 1));
  TCompoundList source;
  const std::vector<std::vector<Variant>> rows = {{Variant(1), N, N, today},
                                                  {Variant(2), N, N, today},
                                                  {Variant(3), N, N, tomorrow},
                                                  {N, N, N, today},
                                                  {Variant(5), N, N, today}};
  // Each entry gets a companion pointer that is only a number, 100 plus its index, and is never
  // dereferenced here. It lets the test see that companions travel with their addresses: address 5
  // is index 4 and must arrive with 104.
  for (size_t k = 0; k < rows.size(); ++k)
    source.Add(RecordAddressToItem(provider.AddRow(rows[k])),
               reinterpret_cast<void*>(static_cast<uintptr_t>(100 + k)));
  TExprResultListGenerator generator;
  generator.SetClock(TestNow);
  TCompoundList result;
  result.Add(RecordAddressToItem(99), nullptr);  // stale entries go
  generator.CreateResultList(provider, parsed->Root(), true, result, source);
  ASSERT_EQ(result.Count(), 2);
  EXPECT_EQ(ItemToRecordAddress(result.GetItem(0)), 2u);
  EXPECT_EQ(ItemToRecordAddress(result.GetItem(1)), 5u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(result.Companions().Items(1)), 104u);

  // The result list still holds the two entries of the previous call; a count of 5 and not 7 shows
  // that it is emptied again.
  generator.CreateResultList(provider, nullptr, true, result, source);
  EXPECT_EQ(result.Count(), 5) << "without a condition every address passes";
}

// A provider whose records are never at hand: each load would wait for the disk.
class AskingProvider : public MemoryProvider {
 public:
  // Logs each request as one batch and also remembers the addresses one by one, so that LoadRecord
  // can check them. The full count is returned for each call.
  size_t AskRecordsAhead(const TRecordAddress* addresses, int count) override {
    asked.emplace_back(addresses, addresses + count);
    for (int i = 0; i < count; ++i) asked_before_load.insert(addresses[i]);
    return static_cast<size_t>(count);
  }
  bool LoadRecord(TRecordAddress address) override {
    // Counts a load whose address has not appeared in any batch so far. Addresses are never
    // removed from the set, so being asked for once is enough.
    if (!asked_before_load.count(address)) ++loaded_unasked;
    return MemoryProvider::LoadRecord(address);
  }
  std::vector<std::vector<TRecordAddress>> asked;
  std::set<TRecordAddress> asked_before_load;
  int loaded_unasked = 0;
};

// Records read one by one are asked for ahead together, every one before its load, in
// batches that grow from 64 (addresses ascending in each); the result is the same.
TEST(ResultListGeneratorTest, RecordsNotAtHandAreAskedForAheadInGrowingBatches) {
  auto parsed = ParseCondition("i > 1", kWhere);
  ASSERT_TRUE(parsed->ok);
  AskingProvider provider;
  TCompoundList source;
  // 500 rows listed in an order other than their addresses'.
  for (int k = 0; k < 500; ++k) provider.AddRow({Variant(k % 4)});
  // Even k gives 500 - k, which covers the even addresses from 500 down to 2, and odd k gives the
  // odd addresses from 1 to 499. Each address is therefore listed exactly once, alternating
  // between the two ends.
  for (int k = 0; k < 500; ++k)
    source.Add(RecordAddressToItem(static_cast<TRecordAddress>(k % 2 == 0 ? 500 - k : k)),
               nullptr);
  TExprResultListGenerator generator;
  TCompoundList result;
  generator.CreateResultList(provider, parsed->Root(), true, result, source);
  EXPECT_EQ(provider.loaded_unasked, 0);
  ASSERT_EQ(provider.asked.size(), 4u);
  // Batches double until the list runs out: 64 + 128 + 256 = 448, which leaves 52 of the 500.
  const size_t sizes[] = {64, 128, 256, 52};
  size_t first = 0;
  for (size_t b = 0; b < 4; ++b) {
    SCOPED_TRACE("batch " + std::to_string(b));
    const std::vector<TRecordAddress>& batch = provider.asked[b];
    ASSERT_EQ(batch.size(), sizes[b]);
    EXPECT_TRUE(std::is_sorted(batch.begin(), batch.end()));
    // Rebuilds the stretch of the source list that this batch should cover. Batches must follow
    // the order of the list and be sorted only within themselves, so the stretch is sorted before
    // it is compared.
    std::vector<TRecordAddress> listed;
    for (size_t i = first; i < first + sizes[b]; ++i)
      listed.push_back(ItemToRecordAddress(source.GetItem(static_cast<int>(i))));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(batch, listed);
    first += sizes[b];
  }
  int passed = 0;
  for (int k = 0; k < 500; ++k) {
    const TRecordAddress address = static_cast<TRecordAddress>(k % 2 == 0 ? 500 - k : k);
    // Addresses start at 1, so the row at an address holds i = (address - 1) % 4. The values 2 and
    // 3 satisfy i > 1, which makes 250 rows.
    if ((address - 1) % 4 > 1) ++passed;
  }
  EXPECT_EQ(result.Count(), passed);
}

// The first record passes and stays in the provider's buffer. If the failed load of address 77
// were ignored, the condition would be tested on that old record and 77 would be accepted as well.
TEST(ResultListGeneratorTest, UnreadableRecordRaisesInsteadOfReusingThePreviousBuffer) {
  auto parsed = ParseCondition("i = 1", kWhere);
  MemoryProvider provider;
  TCompoundList source;
  source.Add(RecordAddressToItem(provider.AddRow({Variant(1)})), nullptr);
  source.Add(RecordAddressToItem(77), nullptr);  // no such record
  TCompoundList result;
  TExprResultListGenerator generator;
  const EQvoDatabaseError error = CatchEngineError(
      [&] { generator.CreateResultList(provider, parsed->Root(), true, result, source); });
  EXPECT_EQ(error.ErrorCode(), 8710);
  EXPECT_EQ(error.Context(), "TExprResultListGenerator.CreateResultList");
}

// The source list is empty and the condition compares integers only, yet the call is refused. The
// comparison function is thus required up front, whether or not any record or string would need
// it.
TEST(ResultListGeneratorTest, ProviderWithoutStringComparisonIsRefused) {
  auto parsed = ParseCondition("i = 1", kWhere);
  MemoryProvider provider;
  provider.SetCompareFunction(nullptr);
  TCompoundList source;
  TCompoundList result;
  TExprResultListGenerator generator;
  const EQvoDatabaseError error = CatchEngineError(
      [&] { generator.CreateResultList(provider, parsed->Root(), false, result, source); });
  EXPECT_EQ(error.ErrorCode(), 10065);
  EXPECT_EQ(error.Context(), "TExprResultListGenerator.CreateResultList");
}

}  // namespace
