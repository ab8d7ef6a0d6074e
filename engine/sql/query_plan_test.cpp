/*
 * Plans SELECT statements over rows written in the tests and checks the shape of the provider
 * tree, the rows it delivers, or the error it raises. A TestRows, filled first where rows matter,
 * goes with the SQL text to a PlannedQuery, which plans on construction, so planning errors come
 * out of its constructor. In the shape strings the number between two sides is the join type: here
 * 3 joins on a condition, 4 is a left join and 1 a cross join.
 */
#include "engine/sql/query_plan.h"

#include <gtest/gtest.h>

#include "engine/sql/join_test_util.h"
#include "engine/storage/engine_errors.h"

namespace {

// The resource filter must reach the master table's own provider and the detail side must get a
// selection too, so both tables are filtered below the join.
TEST(QueryPlanTest, EventQueryJoinsMasterAndDetailAndFiltersBoth) {
  TestRows rows;
  // ID, ResourceID, Description, StartTime, Duration, Notes, IconIndex, FromOutlook, AlarmID,
  // Repeating
  auto master = [](int id, int resource, const char* text) {
    return TestRow{Variant(id),    Variant(resource), Variant(text),  Variant(0.5),
                   Variant(30),    Variant::Null(),   Variant(-1),    Variant(false),
                   Variant(0),     Variant(false)};
  };
  // Master 2 belongs to resource 8 and must be filtered out; master 3 passes the filter but has no
  // detail row, so the join drops it.
  rows.Table("EventMaster") = {master(1, 7, "dentist"), master(2, 8, "other user"),
                               master(3, 7, "no dates")};
  auto detail = [](int id, int master_id, double date) {
    return TestRow{Variant(id), Variant(master_id), Variant::FromDateTime(date)};
  };
  // With resource 7 and dates 46000 to 46050 only details 1 and 2 survive: 3 lies past the range,
  // 4 hangs on master 2 and 5 names a master that does not exist.
  rows.Table("EventDetail") = {detail(1, 1, 46000), detail(2, 1, 46001), detail(3, 1, 46100),
                               detail(4, 2, 46000), detail(5, 9, 46000)};
  PlannedQuery query(rows, EventQueryText(),
                     {{"parm1", Variant(7)},
                      {"parm2", Variant::FromDateTime(46000)},
                      {"parm3", Variant::FromDateTime(46050)}});
  TQvoBaseJoinDataProvider* root = query.Mgr().RootProvider();
  EXPECT_EQ(TreeShape(root), "(EventMaster 3 EventDetail)");
  EXPECT_EQ(root->Name(), "EventMaster.EventDetail");
  EXPECT_EQ(TreeText(root->Left()->SelectionRoot()), "(m.ResourceID = 7)");
  ASSERT_NE(root->Right()->SelectionRoot(), nullptr);
  std::vector<std::string> details;
  for (bool found = query.Mgr().First(); found; found = query.Mgr().Next()) {
    Variant id;
    root->GetFieldValue(root->FindField(nullptr, "EventDetail.ID")->FieldNo, id);
    details.push_back(VarToStr(id));
  }
  // Sorted because the test fixes which rows come out, not their order.
  std::sort(details.begin(), details.end());
  EXPECT_EQ(details, std::vector<std::string>({"1", "2"}));
  EXPECT_TRUE(static_cast<TQvoStdJoinDataProvider*>(root)->Evaluator().HashMode());
}

// The tables hold no rows here, since the shape depends on the statement alone. Two unconnected
// pairs become two joins under a cross join, while a third table tied by a condition joins the
// tree already built.
TEST(QueryPlanTest, ShapesOfProviderTrees) {
  struct Case {
    const char* sql;
    const char* shape;
    const char* root_name;
  } cases[] = {
      {"select * from a", "a", "a"},
      {"select * from a, b where a.x = b.x", "(a 3 b)", "a.b"},
      {"select * from a, b, c where a.x = b.x", "((a 3 b) 1 c)", "a.b.c"},
      {"select * from a, b, c where a.x = b.x and b.y = c.y", "((a 3 b) 3 c)", "a.b.c"},
      {"select * from a, b, c, d where a.x = b.x and c.y = d.y", "((a 3 b) 1 (c 3 d))",
       "a.b.c.d"},
      {"select * from a left join b on a.x = b.x", "(a 4 b)", "a.b"},
      {"select * from a join b on a.x = b.x, c where c.y = b.y", "((a 3 b) 3 c)", "a.b.c"},
      {"select * from a, b", "(a 1 b)", "a.b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TestRows rows;
    PlannedQuery query(rows, c.sql);
    EXPECT_EQ(TreeShape(query.Mgr().RootProvider()), c.shape);
    EXPECT_EQ(query.Mgr().RootProvider()->Name(), c.root_name);
  }
}

// In the first statement c.z = a.z closes a cycle over a, b and c; in the second, one condition
// reads three tables. Both share code 9645, so the text tells them apart.
TEST(QueryPlanTest, UnsupportedJoinShapesRaiseAnEngineError) {
  struct Case {
    const char* sql;
    const char* text;
  } cases[] = {
      {"select * from a, b, c where a.x = b.x and b.y = c.y and c.z = a.z",
       "Multi select joins not yet implemented"},
      {"select * from a, b, c where a.x + b.x = c.x", "Joins > 2 not yet implemented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TestRows rows;
    try {
      PlannedQuery query(rows, c.sql);
      FAIL() << "no error";
    } catch (const EQvoDatabaseError& error) {
      EXPECT_EQ(error.ErrorCode(), 9645);
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
  }
}

TEST(QueryPlanTest, ConditionBetweenTablesOfAnExplicitJoinIsMetByTheJoinedRows) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")},
                     {Variant(1), Variant(2), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(1), Variant(0), Variant("x")}};
  // Both rows of a match b on x, but only the one with y = 1 also meets a.y = b.y, so one row
  // remains.
  PlannedQuery query(rows, "select * from a join b on a.x = b.x where a.y = b.y");
  EXPECT_EQ(query.Rows(), std::vector<std::string>({"1,1,0,x,1,1,0,x"}));
}

TEST(QueryPlanTest, TwoSeparatePairsKeepTheirOwnJoinConditions) {
  TestRows rows;
  auto row = [](int x, int y) { return TestRow{Variant(x), Variant(y), Variant(0), Variant("")}; };
  rows.Table("a") = {row(1, 0), row(2, 0)};
  rows.Table("b") = {row(1, 0), row(3, 0)};
  rows.Table("c") = {row(0, 5), row(0, 6)};
  rows.Table("d") = {row(0, 6), row(0, 6), row(0, 7)};
  PlannedQuery query(rows, "select * from a, b, c, d where a.x = b.x and c.y = d.y");
  // a1-b1 paired with c(6) and each of the two d(6) rows.
  EXPECT_EQ(query.SortedRows(), std::vector<std::string>({"1,0,0,,1,0,0,,0,6,0,,0,6,0,",
                                                          "1,0,0,,1,0,0,,0,6,0,,0,6,0,"}));
}

// An OR across two tables cannot be split into one selection per table: filtering a by a.x = 1
// alone would lose the pair 2 and 6. Of the four combinations only 2 with 5 fails.
TEST(QueryPlanTest, IncompleteSplitEvaluatesTheWholeWhereOnEachRow) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(0), Variant(0), Variant("x")},
                     {Variant(2), Variant(0), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(5), Variant(0), Variant(0), Variant("x")},
                     {Variant(6), Variant(0), Variant(0), Variant("x")}};
  PlannedQuery query(rows, "select * from a, b where a.x = 1 or b.x = 6");
  EXPECT_EQ(query.SortedRows(), std::vector<std::string>({"1,0,0,x,5,0,0,x", "1,0,0,x,6,0,0,x",
                                                          "2,0,0,x,6,0,0,x"}));
}

}  // namespace
