/*
 * Runs the analyser over parsed SELECT statements and compares the rendered trees of the join and
 * select items with expected text. The fixture does the parsing and the analysis in its
 * constructor, so a test body only inspects results. Expected strings depend on the order in which
 * conditions were added, because a later condition becomes the left operand of the AND.
 */
#include "engine/sql/query_analyser.h"

#include <gtest/gtest.h>

#include "engine/sql/join_test_util.h"

namespace {

// Parses sql against the join test tables and runs the analyser over its WHERE condition.
struct Analysed {
  TestStatementRunner runner{JoinTestCatalog()};
  TQvoQueryAnalyser analyser;
  TQvoJoins joins;
  TQvoSelects selects;

  // EXPECT is used because a fatal ASSERT returns from its function, which a constructor does not
  // allow; after a failed Prepare the analysis therefore still runs.
  explicit Analysed(const std::string& sql) {
    EXPECT_TRUE(runner.Prepare(sql)) << runner.ErrorText();
    TQvoParserEngine& engine = runner.Engine();
    analyser.Analyse(&joins, &selects, &engine.Tables(), engine.WhereParser().Root());
  }
  // A table without conditions has a null root, which renders as an empty string; the index is not
  // range-checked.
  std::string Select(int index) const { return TreeText(selects.Items(index).Root()); }
};

TEST(QueryAnalyserTest, EventQuerySplitsIntoOneJoinAndTwoSelections) {
  Analysed a(EventQueryText());
  EXPECT_TRUE(a.analyser.CheckAnalysisComplete());
  ASSERT_EQ(a.joins.Count(), 1);
  EXPECT_EQ(TreeText(a.joins.Items(0).Root()), "(m.ID = d.EventMasterID)");
  ASSERT_EQ(a.joins.Items(0).Tables().Count(), 2);
  ASSERT_EQ(a.selects.Count(), 2);
  EXPECT_EQ(a.selects.Items(0).TableName, "EventMaster");
  EXPECT_EQ(a.selects.Items(0).Alias, "m");
  EXPECT_EQ(a.Select(0), "(m.ResourceID = :parm1)");
  EXPECT_EQ(a.selects.Items(1).Alias, "d");
  EXPECT_EQ(a.Select(1), "((d.EventDate <= :parm3) AND (d.EventDate >= :parm2))");
}

// Two join conditions on the same pair share one item, so a.y = b.y, added second, comes out on
// the left. The two conditions on a keep their written order because the whole AND touches one
// table and is copied as a unit. The constant 1 = 1 touches no table and cannot be placed, which
// also discards the join beside it.
TEST(QueryAnalyserTest, SplitsOfConditionShapes) {
  struct Case {
    const char* where;
    bool complete;
    const char* joins;    // join roots joined with " | "
    const char* selects;  // select roots of a, b joined with " | "
  } cases[] = {
      {"a.x = 1 or b.y = 2", false, "", " | "},
      {"a.x = b.x and a.y = b.y", true, "((a.y = b.y) AND (a.x = b.x))", " | "},
      {"b.x > a.y", true, "(b.x > a.y)", " | "},
      {"a.x = 1 and a.y = 2", true, "", "((a.x = 1) AND (a.y = 2)) | "},
      {"a.x = b.x and (a.y = 1 or a.z = 2)", true, "(a.x = b.x)",
       "((a.y = 1) OR (a.z = 2)) | "},
      {"a.x = b.x or a.y = b.y", false, "", " | "},
      {"a.x = b.x and 1 = 1", false, "", " | "},
      {"a.x + b.x = 3 and b.y = 4", true, "((a.x + b.x) = 3)", " | (b.y = 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Analysed a(std::string("select * from a, b where ") + c.where);
    EXPECT_EQ(a.analyser.CheckAnalysisComplete(), c.complete);
    std::string joins;
    for (int i = 0; i < a.joins.Count(); ++i)
      joins += (i ? " | " : "") + TreeText(a.joins.Items(i).Root());
    EXPECT_EQ(joins, c.joins);
    // A wrong count ends the whole test, skipping the remaining cases, since Select would
    // otherwise index past the end.
    ASSERT_EQ(a.selects.Count(), 2);
    EXPECT_EQ(a.Select(0) + " | " + a.Select(1), c.selects);
  }
}

TEST(QueryAnalyserTest, InListItemsAndFunctionArgumentsCountForTheTablesOfTheirCondition) {
  // Another table's field in an IN list: the condition needs the joined row.
  Analysed across("select * from a, b where a.x in (b.x, 1) and a.y = 1");
  EXPECT_FALSE(across.analyser.CheckAnalysisComplete());
  EXPECT_EQ(across.joins.Count(), 0);
  // Even a.y = 1, a valid selection by itself, is held back because the split is all or nothing.
  EXPECT_EQ(across.Select(0) + " | " + across.Select(1), " | ");

  // The same table's field in an IN list: still a selection of that table.
  Analysed own("select * from a, b where a.x in (a.y, 1) and b.y = 1");
  EXPECT_TRUE(own.analyser.CheckAnalysisComplete());
  EXPECT_NE(own.selects.Items(0).Root(), nullptr);
  EXPECT_EQ(own.Select(1), "(b.y = 1)");

  // Another table's field as the length of SUBSTRING: a join condition of both tables.
  Analysed argument("select * from a, b where substring(a.s from 1 for b.x) = 'q' and a.y = 1");
  EXPECT_TRUE(argument.analyser.CheckAnalysisComplete());
  ASSERT_EQ(argument.joins.Count(), 1);
  EXPECT_EQ(argument.joins.Items(0).Tables().Count(), 2);
  EXPECT_EQ(argument.Select(0) + " | " + argument.Select(1), "(a.y = 1) | ");
}

TEST(QueryAnalyserTest, WithoutWhereEveryTableHasAnEmptySelection) {
  Analysed a("select * from a, b x, c");
  EXPECT_TRUE(a.analyser.CheckAnalysisComplete());
  EXPECT_EQ(a.joins.Count(), 0);
  ASSERT_EQ(a.selects.Count(), 3);
  EXPECT_EQ(a.selects.Items(1).TableName, "b");
  EXPECT_EQ(a.selects.Items(1).Alias, "x");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.selects.Items(i).Root(), nullptr);
}

// Items are keyed by their exact table set, so {a, b} and {b, c} stay separate although both
// contain b.
TEST(QueryAnalyserTest, ChainOfThreeTablesGivesTwoJoinItems) {
  Analysed a("select * from a, b, c where a.x = b.x and b.y = c.y and c.z = 5");
  EXPECT_TRUE(a.analyser.CheckAnalysisComplete());
  ASSERT_EQ(a.joins.Count(), 2);
  EXPECT_EQ(TreeText(a.joins.Items(0).Root()), "(a.x = b.x)");
  EXPECT_EQ(TreeText(a.joins.Items(1).Root()), "(b.y = c.y)");
  EXPECT_EQ(TreeText(a.selects.Items(2).Root()), "(c.z = 5)");
}

// Both entries name table a, so matching by table name alone would merge their select items into
// one.
TEST(QueryAnalyserTest, SelfJoinKeepsAliasesApart) {
  Analysed a("select * from a p, a q where p.x = q.y and q.z = 1");
  EXPECT_TRUE(a.analyser.CheckAnalysisComplete());
  ASSERT_EQ(a.joins.Count(), 1);
  EXPECT_EQ(a.joins.Items(0).Tables().Count(), 2);
  ASSERT_EQ(a.selects.Count(), 2);
  EXPECT_EQ(a.Select(0), "");
  EXPECT_EQ(a.Select(1), "(q.z = 1)");
}

// The constructor has already filled joins and selects; one select item afterwards, rather than
// three, shows that the second call cleared them before refilling.
TEST(QueryAnalyserTest, SecondRunForgetsTheFirst) {
  Analysed a(EventQueryText());
  TestStatementRunner runner(JoinTestCatalog());
  ASSERT_TRUE(runner.Prepare("select * from a"));
  a.analyser.Analyse(&a.joins, &a.selects, &runner.Engine().Tables(), nullptr);
  EXPECT_EQ(a.joins.Count(), 0);
  ASSERT_EQ(a.selects.Count(), 1);
  EXPECT_TRUE(a.analyser.CheckAnalysisComplete());
}

}  // namespace
