/*
 * Tests the INSERT, UPDATE and DELETE parsers in two ways. Statements that need no nested parse
 * are mostly run through Parsed, which pre-parses the text and gives its token stack to a single
 * parser with a fixed clock. Those with a WHERE or a SELECT, and the UPDATE cases, go through
 * TestStatementRunner, which also resolves tables from the shared catalog and keeps the nested
 * engines for inspection. Validation is a separate step that the INSERT tests call after a
 * successful parse. Errors are compared as whole texts, so a changed message or position fails a
 * test.
 */
#include "engine/sql/data_change_parsers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/parse_test_util.h"
#include "engine/sql/statement_test_util.h"
#include "platform/db/params.h"

namespace {

// Built once and shared by the tests. The order A, B, C and the count of three fields matter to
// the tests without a column list, and the Boolean C against the Float Total gives the pair of
// types that cannot be converted one way.
const TestCatalog& Catalog() {
  static const TestCatalog catalog = [] {
    TestCatalog c;
    c.Table("T", {{"A", ftInteger}, {"B", ftString, 20}, {"C", ftBoolean}})
        .Table("Totals", {{"ID", ftAutoInc}, {"Total", ftFloat}, {"Stamp", ftDateTime}});
    return c;
  }();
  return catalog;
}

// Keeps the pre-parser next to the parser because the token stack comes from it. Members are
// destroyed in reverse order, so pre, declared first, outlives parser.
template <typename Parser>
struct Parsed {
  std::unique_ptr<TQvoPreParser> pre;
  Parser parser;
  bool ok = false;

  explicit Parsed(const std::string& sql, TDateTime now = 45000.25) : pre(ParseStatement(sql)) {
    // Must be set before Parse, since constants such as CURRENT_DATE are read during parsing. The
    // default 45000.25 is a whole day number plus a quarter of a day, so the date and time parts
    // are easy to tell apart.
    parser.SetClock([now] { return now; });
    ok = parser.Parse(0, pre->Stack(0));
  }
};

// T has no fields D, E or F, yet the parse succeeds: names in the column list are compared with
// the table only by the validation calls.
TEST(InsertParserTest, LoneConstantsAreStoredWithoutATree) {
  Parsed<TQvoInsertParser> p(
      "INSERT INTO T (A, B, C, D, E, F) VALUES (1, 'x', TRUE, NULL, \"y\", CURRENT_DATE)");
  ASSERT_TRUE(p.ok) << p.parser.GetErrorText();
  EXPECT_EQ(p.parser.TableName(), "T");
  EXPECT_FALSE(p.parser.NoColumnList());
  EXPECT_EQ(p.parser.Columns().CommaText(), "A,B,C,D,E,F");
  TQvoRowConstructor& values = p.parser.Values();
  ASSERT_EQ(values.Count(), 6);
  for (int i = 0; i < values.Count(); ++i) EXPECT_FALSE(values.Items(i).HasTree()) << i;
  EXPECT_EQ(values.Items(0).Value().VarType(), TVarType::varDouble);
  EXPECT_EQ(values.Items(0).Value().AsDouble(), 1.0);
  EXPECT_EQ(values.Items(1).Value().AsString(), "x");
  EXPECT_TRUE(values.Items(2).Value().AsBoolean());
  EXPECT_TRUE(values.Items(3).Value().IsNull());
  EXPECT_EQ(values.Items(4).Value().AsString(), "y");
  // The date of parsing, not of execution.
  EXPECT_EQ(values.Items(5).Value().AsDateTime(), 45000.0);
  Variant value;
  values.Items(1).GetValue(value);
  EXPECT_EQ(value.AsString(), "x");
}

// The clock's 45000.25 less its whole day 45000 leaves exactly 0.25 for CURRENT_TIME, while
// CURRENT_TIMESTAMP keeps both parts.
TEST(InsertParserTest, CurrentTimeAndTimestampComeFromTheClock) {
  Parsed<TQvoInsertParser> p("INSERT INTO T VALUES (CURRENT_TIME, CURRENT_TIMESTAMP)");
  ASSERT_TRUE(p.ok) << p.parser.GetErrorText();
  EXPECT_TRUE(p.parser.NoColumnList());
  EXPECT_EQ(p.parser.Values().Items(0).Value().AsDateTime(), 0.25);
  EXPECT_EQ(p.parser.Values().Items(1).Value().AsDateTime(), 45000.25);
}

// A parameter gets a tree even when it stands alone, because its value is not known at parse time.
// Only 1 + 2 can be evaluated before binding.
TEST(InsertParserTest, ExpressionsAndParameters) {
  Parsed<TQvoInsertParser> p("INSERT INTO T (A, B, C) VALUES (1 + 2, :p, 1 + :q)");
  ASSERT_TRUE(p.ok) << p.parser.GetErrorText();
  TQvoRowConstructor& values = p.parser.Values();
  ASSERT_EQ(values.Count(), 3);
  EXPECT_TRUE(values.Items(0).HasTree());
  EXPECT_FALSE(values.Items(0).HasParams());
  EXPECT_TRUE(values.Items(1).HasParams());
  EXPECT_TRUE(values.Items(2).HasParams());
  Variant value;
  values.Items(0).GetValue(value);
  EXPECT_EQ(value.AsDouble(), 3.0);

  TParams params;
  // Named "P" while the statement says :p, so this also checks that parameters are matched without
  // regard to letter case.
  params.CreateParam(ftString, "P", TParamType::ptInput).SetAsString("text");
  params.CreateParam(ftInteger, "q", TParamType::ptInput).SetAsInteger(41);
  values.BindParams(params);
  values.Items(1).GetValue(value);
  EXPECT_EQ(value.AsString(), "text");
  // Binding has put a constant in the parameter's place, with the type of the parameter; in the
  // third value the same step turns 1 + :q into 1 + 41 = 42.
  EXPECT_EQ(values.Items(1).Root()->Kind(), enConst);
  EXPECT_EQ(values.Items(1).Root()->DataType(), ftString);
  values.Items(2).GetValue(value);
  EXPECT_EQ(value.AsDouble(), 42.0);
}

// Parses each statement with Parser and expects the case's error text.
template <typename Parser>
void ExpectParseErrors(const std::vector<SqlErrorCase>& cases) {
  for (const SqlErrorCase& c : cases) {
    Parsed<Parser> p(c.sql);
    EXPECT_FALSE(p.ok) << c.sql;
    EXPECT_EQ(p.parser.GetErrorText(), c.error) << c.sql;
  }
}

// The character in a message counts from 1, but for a token after a space it is the place of the
// space: T in "INSERT T" is the eighth character and is reported as 7. The second comma of "(A,,
// B)" has no space before it and is reported at its own place, 18. At the end of the text the
// place is one past the last character, with an empty token.
TEST(InsertParserTest, SyntaxErrors) {
  const std::vector<SqlErrorCase> cases = {
      {"INSERT T VALUES (1)",
       "Insert statement syntax is incorrect Line 1, Character 7. Token 'T'"},
      {"INSERT INTO", "Insert statement incorrectly terminated Line 1, Character 12. Token ''"},
      {"INSERT INTO T (A,, B) VALUES (1, 2)",
       "Column specification is missing Line 1, Character 18. Token ','"},
      // Any token names a column: the list takes VALUES and "(" too.
      {"INSERT INTO T (A VALUES (1)", "Invalid token Line 1, Character 28. Token ''"},
      {"INSERT INTO T VALUES 1", "Missing Left Parenthesis Line 1, Character 21. Token '1'"},
      {"INSERT INTO T VALUES (1", "Missing Right Parenthesis Line 1, Character 24. Token ''"},
      {"INSERT INTO T VALUES (1,, 2)",
       "Column specification is missing Line 1, Character 25. Token ','"},
      {"INSERT INTO T VALUES ()", "Invalid token Line 1, Character 23. Token ')'"},
      {"INSERT INTO T (A) VALUES (B)", "Invalid token Line 1, Character 27. Token 'B'"},
      {"INSERT INTO T (A) VALUES (B + 1)", "Invalid token Line 1, Character 27. Token 'B'"},
      {"INSERT INTO T DEFAULT VALUES", "Invalid token Line 1, Character 14. Token 'DEFAULT'"},
      {"INSERT INTO T VALUES (1) x",
       "Insert statement incorrectly terminated Line 1, Character 25. Token 'x'"},
      {"INSERT INTO T VALUES (1.2.3)", "Invalid token Line 1, Character 23. Token '1.2.3'"},
  };
  ExpectParseErrors<TQvoInsertParser>(cases);
}

// Each statement here must parse, so that the error can come only from the validation, whose
// messages carry no position. The row (b, a) passes because field names are found in any letter
// case, and VALUES (1) passes because only too many values are refused when no columns are named.
TEST(InsertParserTest, ValidationOfTheValuesRow) {
  const TInternalFields& fields = *Catalog().Find("T");
  const std::vector<SqlErrorCase> cases = {
      {"INSERT INTO T (A, B) VALUES (1)",
       "Number of insert columns does not match number of insert values"},
      {"INSERT INTO T (A) VALUES (1, 2)",
       "Number of insert columns does not match number of insert values"},
      {"INSERT INTO T () VALUES (1)", "No insert columns were specified"},
      {"INSERT INTO T (A, X) VALUES (1, 2)", "Field not found : X"},
      {"INSERT INTO T (b, a) VALUES ('x', 1)", ""},
      {"INSERT INTO T VALUES (1)", ""},
      {"INSERT INTO T VALUES (1, 'x', FALSE)", ""},
  };
  for (const SqlErrorCase& c : cases) {
    Parsed<TQvoInsertParser> p(c.sql);
    ASSERT_TRUE(p.ok) << c.sql << ": " << p.parser.GetErrorText();
    EXPECT_EQ(p.parser.ValidateInsertValues(fields), *c.error == '\0') << c.sql;
    EXPECT_EQ(p.parser.GetErrorText(), c.error) << c.sql;
  }
  Parsed<TQvoInsertParser> all("INSERT INTO T VALUES (1)");
  ASSERT_TRUE(all.parser.ValidateInsertValues(fields));
  // All three fields are listed although the row has a single value.
  EXPECT_EQ(all.parser.Columns().CommaText(), "A,B,C");
}

TEST(InsertParserTest, WithoutColumnListMoreValuesThanFieldsIsAnErrorNotCut) {
  Parsed<TQvoInsertParser> p("INSERT INTO T VALUES (1, 'x', TRUE, 4)");
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.parser.ValidateInsertValues(*Catalog().Find("T")));
  EXPECT_EQ(p.parser.GetErrorText(),
            "Number of insert columns does not match number of insert values");
}

// The SELECT is parsed by a nested engine, so its result columns are read from that engine's
// analyser and handed to the validation. A, an Integer, goes into both a Float and a DateTime
// field.
TEST(InsertParserTest, InsertSelectIsParsedAsANestedStatement) {
  TestStatementRunner runner(Catalog());
  ASSERT_TRUE(runner.Prepare("INSERT INTO Totals (Total, Stamp) SELECT A, A FROM T WHERE C = TRUE"))
      << runner.ErrorText();
  TQvoInsertParser& insert = runner.Engine().InsertParser();
  EXPECT_TRUE(insert.InsertSelect());
  ASSERT_NE(insert.Expr().Head(), nullptr);
  EXPECT_EQ(insert.Expr().Head()->Kind(), enkSubquery);
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  EXPECT_EQ(runner.Engine().Tables().Items(0).TableName, "Totals");

  const TSelectFields& columns = runner.NestedAnalyser(0).Columns();
  EXPECT_TRUE(insert.ValidateInsertSelect(columns, *Catalog().Find("Totals")))
      << insert.GetErrorText();
}

// In the last case the insert columns are C, A and the table's order is A, B, C. Pairing by table
// position would set the Boolean C against the Integer A; pairing by insert column sets each
// against itself.
TEST(InsertParserTest, InsertSelectChecksEachColumnAgainstItsTargetField) {
  struct Case {
    const char* sql;
    const char* error;
  };
  const std::vector<Case> cases = {
      // The table's field type is the source of the check.
      {"INSERT INTO T (C) SELECT Total FROM Totals", "Cannot convert type Boolean -> Float"},
      {"INSERT INTO Totals (Total) SELECT C FROM T", ""},
      {"INSERT INTO Totals (Total, ID) SELECT A FROM T",
       "Number of insert columns does not match number of insert values"},
      // The SELECT column is compared with the field it goes into, not the table's first.
      {"INSERT INTO T (C, A) SELECT C, A FROM T", ""},
  };
  for (const Case& c : cases) {
    TestStatementRunner runner(Catalog());
    ASSERT_TRUE(runner.Prepare(c.sql)) << c.sql << ": " << runner.ErrorText();
    TQvoInsertParser& insert = runner.Engine().InsertParser();
    const TInternalFields& fields = *Catalog().Find(insert.TableName());
    EXPECT_EQ(insert.ValidateInsertSelect(runner.NestedAnalyser(0).Columns(), fields),
              *c.error == '\0')
        << c.sql;
    EXPECT_EQ(insert.GetErrorText(), c.error) << c.sql;
  }
}

TEST(DeleteParserTest, Statements) {
  Parsed<TQvoDeleteParser> plain("DELETE FROM T;");
  ASSERT_TRUE(plain.ok) << plain.parser.GetErrorText();
  EXPECT_EQ(plain.parser.TableName(), "T");
  EXPECT_FALSE(plain.parser.HasWhere());

  const std::vector<SqlErrorCase> cases = {
      {"DELETE T", "Delete statement syntax is incorrect Line 1, Character 7. Token 'T'"},
      {"DELETE FROM", "Delete statement incorrectly terminated Line 1, Character 12. Token ''"},
      {"DELETE FROM T U",
       "Delete statement incorrectly terminated Line 1, Character 14. Token 'U'"},
  };
  ExpectParseErrors<TQvoDeleteParser>(cases);

  // This case needs the runner because the WHERE is read by the nested engine. That engine meets
  // the stray B first, hence "Invalid token" and not the DELETE parser's own message about the end
  // of the statement.
  TestStatementRunner runner(Catalog());
  EXPECT_FALSE(runner.Prepare("DELETE FROM T WHERE A = 1 B"));
  EXPECT_EQ(runner.ErrorText(), "Invalid token Line 1, Character 26. Token 'B'");
}

// Covers the three kinds of value in one statement: an expression over the table's own field, a
// lone constant and a parameter. The qualifier of Totals.Total is gone from the stored column
// name.
TEST(UpdateParserTest, Assignments) {
  TestStatementRunner runner(Catalog());
  ASSERT_TRUE(runner.Prepare(
      "UPDATE Totals SET Totals.Total = Total + 1, Stamp = CURRENT_TIMESTAMP, ID = :id WHERE "
      "ID > 5"))
      << runner.ErrorText();
  TQvoUpdateParser& update = runner.Engine().UpdateParser();
  EXPECT_EQ(update.TableName(), "Totals");
  EXPECT_TRUE(update.HasWhere());
  TQvoUpdateRowConstructor& set = update.Assignments();
  ASSERT_EQ(set.Count(), 3);
  EXPECT_EQ(set.Items(0).ColumnName, "Total");
  ASSERT_TRUE(set.Items(0).HasTree());
  EXPECT_EQ(set.Items(0).Root()->Operator(), coADD);
  // The type is known only if the table's fields were loaded before the assignments were read.
  EXPECT_EQ(set.Items(0).Root()->FirstOperand()->DataType(), ftFloat);  // resolved field
  EXPECT_EQ(set.Items(1).ColumnName, "Stamp");
  EXPECT_FALSE(set.Items(1).HasTree());
  EXPECT_EQ(set.Items(2).ColumnName, "ID");
  EXPECT_TRUE(set.Items(2).HasParams());
  ASSERT_EQ(runner.NestedEngines().size(), 1u);
  EXPECT_NE(runner.NestedEngines()[0]->WhereParser().Root(), nullptr);
}

// These go through the runner because the unknown table "Nowhere" is noticed only when the target
// is resolved against the catalog. The last check shows that a qualifier naming the target itself
// is accepted, unlike X.
TEST(UpdateParserTest, Errors) {
  const std::vector<SqlErrorCase> cases = {
      {"UPDATE", "Update statement incorrectly terminated Line 1, Character 7. Token ''"},
      {"UPDATE T A = 1", "Update statement syntax is incorrect Line 1, Character 9. Token 'A'"},
      {"UPDATE T SET X.A = 1", "Table and/or field not found Line 1, Character 13. Token 'X'"},
      {"UPDATE T SET A 1", "Missing assignment (=) token Line 1, Character 15. Token '1'"},
      {"UPDATE T SET = 1",
       "Update statement missing column reference Line 1, Character 13. Token '='"},
      {"UPDATE T SET A = , B = 1",
       "Column specification is missing Line 1, Character 17. Token ','"},
      {"UPDATE T SET A = 1 B = 2",
       "Expression incorrectly terminated Line 1, Character 19. Token 'B'"},
      {"UPDATE Nowhere SET A = 1",
       "Table and/or field not found Line 1, Character 7. Token 'Nowhere'"},
  };
  ExpectPrepareErrors(Catalog(), cases);
  TestStatementRunner qualified(Catalog());
  EXPECT_TRUE(qualified.Prepare("UPDATE T SET T.A = 1")) << qualified.ErrorText();
}

}  // namespace
