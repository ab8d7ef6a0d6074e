/*
 * Checks how a SELECT goes from text to joined tables and typed result columns. The FROM and
 * select parser tests cut one section out of a pre-parsed statement and run a single parser on it,
 * so they see names and structure but no field lists. The join condition and analyser tests
 * prepare whole statements against a small catalog, because USING, NATURAL and column types can be
 * worked out only once the fields are known. The last test compares the error texts of several
 * statement parsers. Apart from one prefix check, error texts are compared whole, so a changed
 * wording or character position fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/data_change_parsers.h"
#include "engine/sql/from_parser.h"
#include "engine/sql/parse_test_util.h"
#include "engine/sql/schema_parser.h"
#include "engine/sql/select_analyser.h"
#include "engine/sql/select_parser.h"
#include "engine/sql/statement_test_util.h"

namespace {

// The FROM parser run over the FROM section of a statement.
struct FromParse {
  // Declared before the parser because members are built in this order and destroyed in reverse:
  // the constructor needs the statement first, and the parser, which reads a stack obtained from
  // it, goes away before it.
  std::unique_ptr<TQvoPreParser> pre;
  TQvoFromParser parser;
  bool ok = false;

  explicit FromParse(const std::string& sql) : pre(ParseStatement(sql)) {
    // The result is kept rather than asserted, so the same helper serves tests that expect success
    // and tests that expect an error.
    ok = parser.Parse(0x01, pre->GetSection(stFrom, nullptr));
  }
  const TQvoTableRefNode& Node(int index) const { return *parser.Nodes()[index]; }
};

TEST(FromParserTest, CommaSeparatedTablesMakeNoJoinNode) {
  FromParse from("select * from PlannerMaster m, PlannerDetail d, PlannerLegend l where m.ID = 1");
  ASSERT_TRUE(from.ok) << from.parser.GetErrorText();
  const TTableList& tables = from.parser.Tables();
  ASSERT_EQ(tables.Count(), 3);
  EXPECT_EQ(tables.Items(0).TableName, "PlannerMaster");
  EXPECT_EQ(tables.Items(0).Alias, "m");
  EXPECT_EQ(tables.Items(1).Alias, "d");
  EXPECT_EQ(tables.Items(2).Alias, "l");
  // Commas alone leave LastJoin() null, and the loop below confirms that no join node was made on
  // the side either.
  EXPECT_EQ(from.parser.LastJoin(), nullptr);
  for (const auto& node : from.parser.Nodes()) EXPECT_EQ(node->Kind, trTableName);
  // Parsing stops on the first token of the next clause without taking it, so the caller can tell
  // which clause follows.
  EXPECT_EQ(from.parser.CurrentKind(), stWhere);
}

TEST(FromParserTest, OuterJoinWithOnCondition) {
  FromParse from("select * from a LEFT OUTER JOIN b ON a.ID = b.AID order by a.ID");
  // The ASSERT ends the test at once; without it a failed parse would lead to null joins being
  // dereferenced below.
  ASSERT_TRUE(from.ok) << from.parser.GetErrorText();
  const TQvoTableRefNode* join = from.parser.LastJoin();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->Kind, jtLeftOuterJoin);
  ASSERT_NE(join->Left, nullptr);
  ASSERT_NE(join->Right, nullptr);
  EXPECT_EQ(join->Left->TableName, "a");
  EXPECT_EQ(join->Right->TableName, "b");
  const TQvoExprNode* condition = join->ConditionRoot();
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->Operator(), coEQ);
  // A field node's value is the bare column name. The qualifier is held apart, in the node's table
  // tokens, so a.ID reads as "ID" here.
  EXPECT_EQ(condition->FirstOperand()->Value().AsString(), "ID");
  EXPECT_EQ(condition->SecondOperand()->Value().AsString(), "AID");
  EXPECT_EQ(from.parser.CurrentKind(), stOrderBy);
}

// NATURAL is expected as a flag beside the kind, not as a kind of its own, so NATURAL LEFT JOIN is
// a left outer join with the flag set.
struct JoinKindCase {
  const char* sql;
  TTableRefKind kind;
  bool natural;
};

TEST(FromParserTest, JoinKinds) {
  // OUTER JOIN without a side counts as an inner join, and a join with neither ON nor USING still
  // parses. The case expecting jtInnerJoin for OUTER JOIN keeps that reading from drifting to one
  // of the outer kinds.
  const std::vector<JoinKindCase> cases = {
      {"select * from a JOIN b ON a.x = b.x", jtInnerJoin, false},
      {"select * from a INNER JOIN b ON a.x = b.x", jtInnerJoin, false},
      {"select * from a OUTER JOIN b", jtInnerJoin, false},
      {"select * from a UNION JOIN b", jtUnionJoin, false},
      {"select * from a RIGHT JOIN b USING (x)", jtRightOuterJoin, false},
      {"select * from a FULL OUTER JOIN b USING (x)", jtFullOuterJoin, false},
      {"select * from a CROSS JOIN b", jtCrossJoin, false},
      {"select * from a NATURAL JOIN b", jtInnerJoin, true},
      {"select * from a NATURAL LEFT JOIN b", jtLeftOuterJoin, true},
  };
  for (const JoinKindCase& c : cases) {
    FromParse from(c.sql);
    ASSERT_TRUE(from.ok) << c.sql << ": " << from.parser.GetErrorText();
    ASSERT_NE(from.parser.LastJoin(), nullptr) << c.sql;
    EXPECT_EQ(from.parser.LastJoin()->Kind, c.kind) << c.sql;
    EXPECT_EQ(from.parser.LastJoin()->Natural, c.natural) << c.sql;
  }
}

TEST(FromParserTest, NaturalJoinWithUsingColumns) {
  FromParse from("select * from a NATURAL JOIN b USING (ID, Name)");
  ASSERT_TRUE(from.ok) << from.parser.GetErrorText();
  const TQvoTableRefNode* join = from.parser.LastJoin();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->Kind, jtInnerJoin);
  EXPECT_TRUE(join->Natural);
  // Text() ends each entry with a line break, the last one included, so two columns give two
  // breaks. The order is that of the USING list.
  EXPECT_EQ(join->UsingColumns.Text(), "ID\nName\n");
  EXPECT_EQ(join->ConditionRoot(), nullptr);  // written out once the fields are known
}

TEST(FromParserTest, ChainedJoinsRecordThePriorJoin) {
  // Joins group to the left: the result of a JOIN b becomes the left input of the LEFT JOIN, whose
  // right input is c. The table d after the comma stays outside both joins.
  FromParse from("select * from a JOIN b ON a.x = b.x LEFT JOIN c ON b.y = c.y, d");
  ASSERT_TRUE(from.ok) << from.parser.GetErrorText();
  const TQvoTableRefNode* second = from.parser.LastJoin();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->Left, nullptr);
  EXPECT_EQ(second->Left->Kind, jtInnerJoin);
  EXPECT_EQ(second->Right->TableName, "c");
  // PriorJoin is whatever join was complete when a node was made. For the second join that is also
  // its left input; for d it is the second join, although d takes part in no join.
  EXPECT_EQ(second->PriorJoin, second->Left);
  EXPECT_EQ(from.parser.Tables().Count(), 4);
  // Nodes are kept in the order made and d is read last, so back() is its table node, not a join.
  EXPECT_EQ(from.parser.Nodes().back()->TableName, "d");
  EXPECT_EQ(from.parser.Nodes().back()->PriorJoin, second);
}

TEST(FromParserTest, TableNamesAndAliases) {
  FromParse as("select * from Tasks AS t");
  ASSERT_TRUE(as.ok);
  EXPECT_EQ(as.parser.Tables().Items(0).Alias, "t");
  FromParse plain("select * from Tasks t");
  EXPECT_EQ(plain.parser.Tables().Items(0).Alias, "t");
  // TEMPORARY is taken as a flag on the table item and must not end up as the table name with Tmp
  // as its alias.
  FromParse temporary("select * from TEMPORARY Tmp");
  ASSERT_TRUE(temporary.ok);
  EXPECT_TRUE(temporary.parser.Tables().Items(0).Temporary);
  EXPECT_EQ(temporary.parser.Tables().Items(0).TableName, "Tmp");
  FromParse quoted("select * from \"Order Lines\" o");
  ASSERT_TRUE(quoted.ok);
  EXPECT_EQ(quoted.parser.Tables().Items(0).TableName, "Order Lines");
  EXPECT_EQ(quoted.parser.Tables().Items(0).Alias, "o");
  // A quoted alias is no alias; the text is left for the next clause to judge.
  FromParse quoted_alias("select * from Tasks 't'");
  EXPECT_EQ(quoted_alias.parser.Tables().Items(0).Alias, "");
}

TEST(FromParserTest, Errors) {
  // Positions in these cases count from 0: in the first statement 'where' follows 24 characters
  // and is reported at 24. An empty token means the text ended. The two unclosed USING lists
  // differ on purpose: after "(ID" neither a comma nor a parenthesis follows, which is a bad list,
  // while after "(ID," the list may end and the closing parenthesis is what is missing.
  const std::vector<SqlErrorCase> cases = {
      {"select * from a CROSS b where x = 1",
       "Invalid cross join syntax - expected CROSS Line 1, Character 24. Token 'where'"},
      {"select * from a LEFT b where x = 1",
       "Invalid cross join syntax - expected CROSS Line 1, Character 29. Token 'x'"},
      {"select * from Date",
       "Syntax error. Expected table name Line 1, Character 14. Token 'Date'"},
      {"select * from a JOIN b USING ID",
       "Missing '(' from using join specification Line 1, Character 29. Token 'ID'"},
      {"select * from a JOIN b USING (ID Name)",
       "Invalid column list syntax in using specification Line 1, Character 33. Token 'Name'"},
      {"select * from a JOIN b USING (ID",
       "Invalid column list syntax in using specification Line 1, Character 33. Token ''"},
      {"select * from a JOIN b USING (ID,",
       "Missing ')' from using join specification Line 1, Character 34. Token ''"},
      {"select * from a JOIN b ON a.x = ",
       "Expression incorrectly terminated Line 1, Character 32. Token ''"},
      {"select a from", "Syntax error. Expected table name Line 1, Character 14. Token ''"},
      {"select a from where a = 1",
       "Syntax error. Expected table name Line 1, Character 14. Token 'where'"},
  };
  for (const SqlErrorCase& c : cases) {
    FromParse from(c.sql);
    EXPECT_FALSE(from.ok) << c.sql;
    EXPECT_EQ(from.parser.GetErrorText(), c.error) << c.sql;
  }
}

TEST(FromParserTest, ParenthesisedJoinedTable) {
  FromParse from("select * from (a JOIN b ON a.x = b.x) where a.x = 1");
  ASSERT_TRUE(from.ok) << from.parser.GetErrorText();
  ASSERT_NE(from.parser.LastJoin(), nullptr);
  EXPECT_EQ(from.parser.LastJoin()->Kind, jtInnerJoin);
  EXPECT_EQ(from.parser.CurrentKind(), stWhere);
  // The WHERE token ends the ON condition, so the missing parenthesis is noticed there and
  // reported at 'where', not at the opening parenthesis.
  FromParse unclosed("select * from (a JOIN b ON a.x = b.x where a.x = 1");
  EXPECT_FALSE(unclosed.ok);
  EXPECT_EQ(unclosed.parser.GetErrorText(),
            "Missing Right Parenthesis Line 1, Character 37. Token 'where'");
}

// SELECT stands here bare, inside one and two pairs of parentheses, and after a comma. Each place
// has to record an error, because a table loop that neither advances nor fails on the token would
// never finish.
TEST(FromParserTest, SelectWhereATableIsExpectedIsAnErrorNotAnEndlessLoop) {
  for (const char* sql : {"select * from select", "select * from (select x from y)",
                          "select * from ((select x from y))", "select * from a, select"}) {
    FromParse from(sql);
    EXPECT_FALSE(from.ok) << sql;
    // rfind with start 0 can match only at the beginning, so this is a prefix test. The position
    // and token that follow differ between the statements and are left out.
    EXPECT_EQ(from.parser.GetErrorText().rfind("Subqueries are not supported", 0), 0u)
        << sql << ": " << from.parser.GetErrorText();
  }
}

// Tables whose field lists share names.
const TestCatalog& SharedNamesCatalog() {
  // Built once, on first use, and then shared by the tests as a constant. ID is in all three
  // tables, Name in People and Rooms, Date in Visits and Rooms. Field order matters too: the
  // expected column lists and natural join conditions below depend on it.
  static const TestCatalog catalog = [] {
    TestCatalog c;
    c.Table("People", {{"ID", ftAutoInc}, {"Name", ftString, 40}, {"Notes", ftMemo}})
        .Table("Visits", {{"ID", ftAutoInc}, {"Date", ftDateTime}, {"PersonID", ftInteger}})
        .Table("Rooms", {{"ID", ftInteger}, {"Name", ftString, 20}, {"Date", ftDate}});
    return c;
  }();
  return catalog;
}

TEST(JoinConditionTest, UsingAndNaturalJoinsCarryTheirCondition) {
  struct Case {
    const char* sql;
    const char* condition;  // the equalities written out, left to right
  };
  // Qualifiers are the alias, or the table name when there is none, as with Rooms. The WHERE
  // comparison in the third case must not leak into the join condition. In the last case the left
  // input is itself a join: ID exists in both People and Visits and is expected from Visits, while
  // Name can come only from People.
  const std::vector<Case> cases = {
      {"select p.Name from People p join Visits v using (ID)", "p.ID=v.ID"},
      {"select p.Name from People p natural join Rooms", "p.ID=Rooms.ID p.Name=Rooms.Name"},
      {"select p.Name from People p natural join Visits v using (ID) where v.Date > 1",
       "p.ID=v.ID"},
      {"select p.Name from People p join Visits v on p.ID = v.PersonID natural join Rooms r",
       "v.ID=r.ID p.Name=r.Name v.Date=r.Date"},
  };
  for (const Case& c : cases) {
    TestStatementRunner runner(SharedNamesCatalog());
    // Prepare has to come before the join is inspected: parsing alone leaves USING and NATURAL
    // joins without a condition.
    ASSERT_TRUE(runner.Prepare(c.sql)) << c.sql << ": " << runner.ErrorText();
    const TQvoTableRefNode* join = runner.Engine().FromParser().LastJoin();
    ASSERT_NE(join, nullptr) << c.sql;
    std::string text;
    // Walks the condition with an explicit stack, so the result does not depend on how the AND
    // nodes are nested. A join that got no condition puts a null here and fails the check inside
    // the loop.
    std::vector<const TQvoExprNode*> work{join->ConditionRoot()};
    while (!work.empty()) {
      const TQvoExprNode* node = work.back();
      work.pop_back();
      ASSERT_NE(node, nullptr) << c.sql;
      if (node->Operator() == coAND) {
        // The second operand is pushed first so that the first is popped first. For (A AND B) AND
        // C the stack takes C, then A AND B, which yields A and B before C, the written order.
        work.push_back(node->SecondOperand());
        work.push_back(node->FirstOperand());
        continue;
      }
      ASSERT_EQ(node->Operator(), coEQ) << c.sql;
      const TQvoExprNode* left = node->FirstOperand();
      const TQvoExprNode* right = node->SecondOperand();
      if (!text.empty()) text += ' ';
      text += left->TableTokens()[0]->Text + "." + left->Value().AsString() + "=" +
              right->TableTokens()[0]->Text + "." + right->Value().AsString();
      // These nodes were made after parsing, so they must also have been resolved like written
      // fields: a known data type and exactly one table behind each.
      EXPECT_NE(left->DataType(), ftUnknown) << c.sql;
      EXPECT_EQ(left->Tables().Count(), 1) << c.sql;
    }
    EXPECT_EQ(text, c.condition) << c.sql;
  }
}

// People has Name but Visits does not. Being present in one input is not enough for a USING
// column.
TEST(JoinConditionTest, UsingColumnMissingOnOneSideIsAnError) {
  TestStatementRunner runner(SharedNamesCatalog());
  EXPECT_FALSE(runner.Prepare("select * from People p join Visits v using (Name)"));
  EXPECT_EQ(runner.ErrorText(), "Field not found : Name");
}

TEST(SelectAnalyserTest, StarOverTablesWithSharedNamesNumbersTheRepeats) {
  TestStatementRunner runner(SharedNamesCatalog());
  ASSERT_TRUE(runner.Prepare("select * from People, Visits, Rooms")) << runner.ErrorText();
  // The first use of a name stays plain and each repeat gets the next number, counted per name:
  // ID, ID_1, ID_2, but Name_1 and Date_1. With three fields per table, Visits starts at column 3
  // and Rooms at 6.
  EXPECT_EQ(runner.ColumnNames(), "ID,Name,Notes,ID_1,Date,PersonID,ID_2,Name_1,Date_1");
  const TSelectFields& columns = runner.Analyser().Columns();
  // Only the result name is numbered. SourceField keeps the name in the table, which is what
  // reading the record needs.
  EXPECT_EQ(columns.GetItem(3).SourceField, "ID");
  EXPECT_EQ(columns.GetItem(3).Table->TableName, "Visits");
  EXPECT_EQ(columns.GetItem(0).DataType(), ftInteger);  // autoincrement reads as integer
  EXPECT_EQ(columns.GetItem(1).FieldSize, 40);
  // The lookup for Rooms gives the Name column of People, because a result column called exactly
  // "Name" wins over the one from Rooms, which is called Name_1. The numbered name Date_1 reaches
  // column 8 directly.
  EXPECT_EQ(columns.FindColumn("Rooms", "Name"), &columns.GetItem(1));  // by name first
  EXPECT_EQ(columns.FindColumn("Rooms", "Date_1"), &columns.GetItem(8));
}

// A NULL constant offers no type to derive. The statement must still prepare, with that column
// left ftUnknown and its neighbour typed as usual.
TEST(SelectAnalyserTest, ItemOfUndeterminedTypeGivesAnUntypedColumnNotARaise) {
  TestStatementRunner runner(SharedNamesCatalog());
  ASSERT_TRUE(runner.Prepare("select NULL AS Nothing, ID from People")) << runner.ErrorText();
  const TSelectFields& columns = runner.Analyser().Columns();
  ASSERT_EQ(columns.Count(), 2);
  EXPECT_EQ(columns.GetItem(0).FieldName, "Nothing");
  EXPECT_EQ(columns.GetItem(0).DataType(), ftUnknown);
  EXPECT_EQ(columns.GetItem(1).DataType(), ftInteger);
}

TEST(SelectAnalyserTest, ColumnsOfItems) {
  TestStatementRunner runner(SharedNamesCatalog());
  ASSERT_TRUE(runner.Prepare(
      "select p.Name, p.ID AS PersonKey, v.Date 'When', sum(v.PersonID) + 1 Total, "
      "count(distinct v.ID) from People p, Visits v group by p.Name, p.ID, v.Date"))
      << runner.ErrorText();
  // A column takes its alias if it has one, quoted or not, and otherwise the item's text as
  // written, qualifier included.
  EXPECT_EQ(runner.ColumnNames(), "p.Name,PersonKey,When,Total,count(distinct v.ID)");
  const TSelectFields& columns = runner.Analyser().Columns();
  const TSelectFieldItem& name = columns.GetItem(0);
  EXPECT_EQ(name.SourceField, "Name");
  EXPECT_EQ(name.Table->Alias, "p");
  // A plain field needs no value node, since its table and source field say where to read it. The
  // aggregate below has one, and it points to the argument of sum.
  EXPECT_EQ(name.ValueNode, nullptr);
  EXPECT_TRUE(name.InGroupBy);
  const TSelectFieldItem& total = columns.GetItem(3);
  EXPECT_TRUE(total.Aggregate);
  EXPECT_EQ(total.AggregateCode, 3);
  ASSERT_NE(total.AggregateExpr, nullptr);
  // AggregateExpr is the whole item, sum(v.PersonID) + 1, so its root is the addition, while
  // ValueNode is the field being summed.
  EXPECT_EQ(total.AggregateExpr->Operator(), coADD);
  ASSERT_NE(total.ValueNode, nullptr);
  EXPECT_EQ(total.ValueNode->Value().AsString(), "PersonID");
  const TSelectFieldItem& count = columns.GetItem(4);
  EXPECT_TRUE(count.Distinct);
  EXPECT_EQ(count.DataType(), ftInteger);
  // Group items start with column index -1. The third one, v.Date, is matched to the third result
  // column although that column is named When, so matching cannot rest on the result name.
  EXPECT_EQ(runner.Engine().GroupByItems()[2].ColumnIndex, 2);
}

TEST(SelectAnalyserTest, QualifiedAllColumnsGiveTheColumnsOfThatTableWhereWritten) {
  TestStatementRunner runner(SharedNamesCatalog());
  ASSERT_TRUE(runner.Prepare("select v.Date, p.*, v.ID from People p, Visits v"))
      << runner.ErrorText();
  // The star is expanded in place, between the two written items. Expanded columns take the bare
  // field name, while written ones keep their text, so ID and v.ID do not clash and nothing is
  // numbered.
  EXPECT_EQ(runner.ColumnNames(), "v.Date,ID,Name,Notes,v.ID");
  const TSelectFields& columns = runner.Analyser().Columns();
  EXPECT_EQ(columns.GetItem(2).Table->Alias, "p");
  EXPECT_EQ(columns.GetItem(2).SourceField, "Name");

  TestStatementRunner unknown(SharedNamesCatalog());
  EXPECT_FALSE(unknown.Prepare("select x.* from People p"));
  EXPECT_EQ(unknown.ErrorText(), "Table and/or field not found (x.*)");
}

TEST(SelectAnalyserTest, Errors) {
  std::string many = "select distinct ";
  // Builds 33 items, ID + 0 to ID + 32, one more than the limit of 32. The comma is left out
  // before the first item only.
  for (int i = 0; i < 33; ++i) many += (i ? ", ID + " : "ID + ") + std::to_string(i);
  many += " from People";
  // Errors about the meaning of an item come without a position, while syntax errors carry line
  // and character. In the last case the first extra word, Name, is taken as an alias, so only the
  // second, Name2, is one too many.
  const std::vector<SqlErrorCase> cases = {
      {many.c_str(), "Result set colummn count exceeds DISTINCT query limit (32)"},
      {"select distinct ID, Notes, Name from People",
       "The column is not a valid data type for DISTINCT queries - Notes"},
      {"select count(*) + 1 from People",
       "Aggregate without argument inside an expression : count(*) + 1"},
      {"select p.[Name] from People p", "Field not found : [Name]"},
      {"select ID, Name Name2, from People", "Invalid token Line 1, Character 23. Token 'from'"},
      {"select ID Name Name2 from People",
       "Select clause incorrectly terminated Line 1, Character 15. Token 'Name2'"},
  };
  ExpectPrepareErrors(SharedNamesCatalog(), cases);
}

TEST(SelectParserTest, ItemsAliasesAndDistinct) {
  auto pre = ParseStatement(
      "SELECT DISTINCT m.ID MasterID, d.ID as 'DetailID', t.*, ((5 - 2)/365) AS Age FROM x");
  TQvoSelectParser parser;
  ASSERT_TRUE(parser.Parse(0x01, pre->GetSection(stSelect, nullptr))) << parser.GetErrorText();
  EXPECT_TRUE(parser.Distinct());
  std::vector<std::string> seen;
  // Items form a chain through Next, in written order. Each is flattened to
  // kind:text:alias:qualifier so that one comparison covers all four. The qualifier is filled for
  // t.* but stays empty for m.ID, whose text already contains it.
  for (const TQvoSelectNode* node = parser.FirstNode(); node; node = node->Next.get())
    seen.push_back(std::to_string(node->Kind) + ":" + node->Text + ":" + node->Alias + ":" +
                   node->TableQualifier);
  const std::vector<std::string> expected = {"0:m.ID:MasterID:", "0:d.ID:DetailID:", "1:t.*::t",
                                             "0:((5 - 2)/365):Age:"};
  EXPECT_EQ(seen, expected);
  // The select parser, like the FROM parser, stops on the token that opens the next clause and
  // leaves it current.
  EXPECT_EQ(parser.CurrentKind(), stFrom);

  auto star = ParseStatement("select * from x");
  TQvoSelectParser all;
  ASSERT_TRUE(all.Parse(0x01, star->GetSection(stSelect, nullptr)));
  ASSERT_NE(all.FirstNode(), nullptr);
  EXPECT_EQ(all.FirstNode()->Kind, snAllColumns);
  EXPECT_EQ(all.FirstNode()->Next, nullptr);
}

TEST(SelectParserTest, SubSelectAsItemIsRefused) {
  auto pre = ParseStatement("select (select x from y) from z");
  TQvoSelectParser parser;
  EXPECT_FALSE(parser.Parse(0x01, pre->GetSection(stSelect, nullptr)));
  EXPECT_EQ(parser.GetErrorText(),
            "Subqueries are not supported Line 1, Character 9. Token 'select'");
}

// A statement parser that hands part of its text to a sub-parser (expression or data type)
// shows the sub-parser's error with the sub-parser's token: the long text with line and
// character, the short one with the character only.
TEST(StatementParsersTest, SubParserErrorReadsTheSameFromTheStatementParser) {
  // One parser of each type is made up front so that the table can refer to them all through the
  // base class; Parse is virtual and reaches the right one.
  TQvoSelectParser select;
  TQvoFromParser from;
  TQvoSchemaManipulationParser schema;
  TQvoInsertParser insert;
  TQvoUpdateParser update;
  struct Case {
    const char* sql;
    TBaseParser* parser;    // reads the section, or the whole statement for stUnknown
    TSQLTokenType section;
    const char* error;
    const char* short_error;
  };
  // The error lies on the second line in each statement. In the JOIN case the second '=' is
  // reported at character 9 of its own line, not at its offset in the whole text.
  const Case cases[] = {
      {"select ID,\n  CASE from t", &select, stSelect,
       "Invalid token Line 2, Character 11. Token 'CASE'",
       "Invalid token Character 11. Token 'CASE'"},
      {"select * from a JOIN b\nON a.x = = 1", &from, stFrom,
       "Invalid token Line 2, Character 9. Token '='", "Invalid token Character 9. Token '='"},
      {"CREATE TABLE T (A INT,\n B REAL)", &schema, stUnknown,
       "Unknown Datatype Line 2, Character 3. Token 'REAL'",
       "Unknown Datatype Character 3. Token 'REAL'"},
      {"INSERT INTO T (A)\nVALUES (1 + CASE)", &insert, stUnknown,
       "Invalid token Line 2, Character 12. Token 'CASE'",
       "Invalid token Character 12. Token 'CASE'"},
      {"UPDATE T SET\nA = 1 + CASE", &update, stUnknown,
       "Invalid token Line 2, Character 8. Token 'CASE'",
       "Invalid token Character 8. Token 'CASE'"},
  };
  for (const Case& c : cases) {
    auto pre = ParseStatement(c.sql);
    // stUnknown in the table means the parser takes the whole statement from stack 0 with options
    // 0. The clause parsers get just their section, with 0x01.
    const uint8_t options = c.section == stUnknown ? 0 : 0x01;
    TParserStack* stack =
        c.section == stUnknown ? pre->Stack(0) : pre->GetSection(c.section, nullptr);
    EXPECT_FALSE(c.parser->Parse(options, stack)) << c.sql;
    // Both texts are read while pre, made anew for each case, still exists, since the parser
    // worked on a stack obtained from it.
    EXPECT_EQ(c.parser->GetErrorText(), c.error) << c.sql;
    EXPECT_EQ(c.parser->GetShortErrorText(), c.short_error) << c.sql;
  }
}

}  // namespace
