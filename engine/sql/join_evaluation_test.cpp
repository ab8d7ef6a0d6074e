// Join evaluation over tables in memory: hash joins and the nested loop against a naive join
// written here, for every join kind, with NULL keys and duplicates.
#include <gtest/gtest.h>

#include <random>

#include "engine/sql/join_test_util.h"
#include "engine/storage/engine_errors.h"
#include "platform/core/format.h"

namespace {

// Expected rows are compared with query rows as text, so a missing value needs one fixed spelling.
std::string Text(const Variant& value) {
  return VarIsNullOrEmpty(value) ? "NULL" : VarToStr(value);
}

// Joins the columns of both sides with commas. A null side still prints width times NULL, so
// {1,5,0,x} without a partner gives 1,5,0,x,NULL,NULL,NULL,NULL. The comma is left out only while
// the text is empty, so the first column must not print as an empty text.
std::string RowText(const TestRow* left, const TestRow* right, size_t width) {
  std::string text;
  for (const TestRow* side : {left, right})
    for (size_t i = 0; i < width; ++i)
      text += (text.empty() ? "" : ",") + (side ? Text((*side)[i]) : std::string("NULL"));
  return text;
}

// The rows a join of kind gives when key column 0 must be equal (NULL equals nothing).
std::vector<std::string> NaiveJoin(const std::vector<TestRow>& left,
                                   const std::vector<TestRow>& right, int kind) {
  // Both keys must be present before they are compared, so two NULL keys do not pair up.
  auto equal = [](const TestRow& l, const TestRow& r) {
    return !l[0].IsNull() && !r[0].IsNull() && l[0].AsInteger() == r[0].AsInteger();
  };
  std::vector<std::string> rows;
  // Kept across all left rows, since a right row counts as unmatched only when no left row at all
  // has met it.
  std::vector<bool> right_matched(right.size(), false);
  for (const TestRow& l : left) {
    bool matched = false;
    for (size_t j = 0; j < right.size(); ++j)
      if (kind == jtCrossJoin || equal(l, right[j])) {
        rows.push_back(RowText(&l, &right[j], 4));
        matched = true;
        right_matched[j] = true;
      }
    if (!matched && (kind == jtLeftOuterJoin || kind == jtFullOuterJoin))
      rows.push_back(RowText(&l, nullptr, 4));
  }
  // Right rows without a partner are known only once the left table has been read to its end,
  // hence this second pass.
  if (kind == jtRightOuterJoin || kind == jtFullOuterJoin)
    for (size_t j = 0; j < right.size(); ++j)
      if (!right_matched[j]) rows.push_back(RowText(nullptr, &right[j], 4));
  // Sorting takes the delivery order out of the comparison, while duplicates stay in, so a row
  // lost or given twice still shows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Makes 0 to 7 rows with keys from -1 to 3, where -1 becomes NULL. So few keys bring repeated
// values, keys without a partner and sometimes an empty table.
std::vector<TestRow> RandomTable(std::mt19937& random, int id_base) {
  std::uniform_int_distribution<int> size(0, 7), key(-1, 3);
  std::vector<TestRow> rows;
  const int count = size(random);
  for (int i = 0; i < count; ++i) {
    const int k = key(random);
    // The second column numbers the rows from id_base, so rows with the same key can still be told
    // apart in the output: 100 upwards in a, 200 upwards in b.
    rows.push_back({k < 0 ? Variant::Null() : Variant(k), Variant(id_base + i),
                    Variant(i % 2 == 0 ? Variant::Null() : Variant(k)), Variant("s")});
  }
  return rows;
}

TEST(JoinEvaluationTest, HashAndNestedLoopMatchNaiveJoinForEveryKind) {
  // The seed is fixed and printed with the round, so a failing case can be run again.
  const unsigned seed = 20261214;
  std::mt19937 random(seed);
  struct Kind {
    int kind;
    const char* hashed;  // the hashable form of the join
    // A pair of <= and >= holds for the same non-NULL keys as =, but the analyser makes a key
    // lookup only from an equality of two fields, so this form has to test row by row.
    const char* looped;  // the same condition in a form only the nested loop answers
  } kinds[] = {
      {jtInnerJoin, "select * from a p join b q on p.x = q.x",
       "select * from a p join b q on p.x >= q.x and p.x <= q.x"},
      {jtInnerJoin, "select * from a p, b q where p.x = q.x",
       "select * from a p, b q where p.x >= q.x and p.x <= q.x"},
      {jtLeftOuterJoin, "select * from a p left join b q on p.x = q.x",
       "select * from a p left join b q on p.x <= q.x and p.x >= q.x"},
      {jtRightOuterJoin, "select * from a p right join b q on p.x = q.x",
       "select * from a p right join b q on p.x <= q.x and p.x >= q.x"},
      {jtFullOuterJoin, "select * from a p full join b q on p.x = q.x",
       "select * from a p full join b q on p.x <= q.x and p.x >= q.x"},
      {jtCrossJoin, "select * from a p cross join b q", "select * from a p, b q"},
  };
  for (int round = 0; round < 60; ++round) {
    TestRows rows;
    rows.Table("a") = RandomTable(random, 100);
    rows.Table("b") = RandomTable(random, 200);
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.hashed) + " / seed " + std::to_string(seed) + " round " +
                   std::to_string(round));
      // Worked out once per kind, so the hashed and the looped plan are both held against the same
      // independent answer and not just against each other.
      const std::vector<std::string> expected = NaiveJoin(rows.Table("a"), rows.Table("b"), k.kind);
      EXPECT_EQ(PlannedQuery(rows, k.hashed).SortedRows(), expected);
      EXPECT_EQ(PlannedQuery(rows, k.looped).SortedRows(), expected);
    }
  }
}

TEST(JoinEvaluationTest, EquiJoinRunsAsHashJoinOverTheLargerTable) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(2), Variant(0), Variant("x")},
                     {Variant(1), Variant(3), Variant(0), Variant("x")}};
  PlannedQuery hashed(rows, "select * from a p, b q where p.x = q.x");
  EXPECT_EQ(hashed.Rows().size(), 2u);
  // The cast relies on the root of a two-table query being a join provider.
  auto* join = static_cast<TQvoStdJoinDataProvider*>(hashed.Mgr().RootProvider());
  EXPECT_TRUE(join->Evaluator().HashMode());
  // Table b has two records against one in a, and the analyser puts the larger table on the inner
  // side of an inner join, so the keys are taken from q.
  EXPECT_EQ(join->Evaluator().Inner()->Alias(), "q");
  // A less-than gives no equality to look up. With p.x = 1 and q.y of 2 and 3 both rows pass, this
  // time through the nested loop.
  PlannedQuery looped(rows, "select * from a p, b q where p.x < q.y");
  EXPECT_EQ(looped.Rows().size(), 2u);
  EXPECT_FALSE(static_cast<TQvoStdJoinDataProvider*>(looped.Mgr().RootProvider())
                   ->Evaluator()
                   .HashMode());
}

TEST(JoinEvaluationTest, TwoEqualitiesIntersectAndAlternativesUnite) {
  TestRows rows;
  // For this row the lookup x = 1 finds the first two rows of b, and y = 5 finds the first and the
  // third. The fourth row meets neither.
  rows.Table("a") = {{Variant(1), Variant(5), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(5), Variant(0), Variant("x")},
                     {Variant(1), Variant(6), Variant(0), Variant("x")},
                     {Variant(2), Variant(5), Variant(0), Variant("x")},
                     {Variant(3), Variant(7), Variant(0), Variant("x")}};
  // Only the first row of b is in both candidate lists. The rows compared below hold the columns
  // of both tables, although the query selects q.y alone.
  PlannedQuery both(rows, "select q.y from a p join b q on p.x = q.x and p.y = q.y");
  EXPECT_EQ(both.SortedRows(), std::vector<std::string>({"1,5,0,x,1,5,0,x"}));
  // The union holds the first three rows of b. The first is in both lists and must still come out
  // once, which a plain concatenation would get wrong.
  PlannedQuery either(rows, "select q.y from a p join b q on p.x = q.x or p.y = q.y");
  EXPECT_EQ(either.SortedRows().size(), 3u);
  EXPECT_TRUE(static_cast<TQvoStdJoinDataProvider*>(either.Mgr().RootProvider())
                  ->Evaluator()
                  .HashMode());
}

// An ON condition of thousands of terms is a tree as deep as it is long; the join analyses
// it without recursing once per term, hashed or looped.
TEST(JoinEvaluationTest, OnConditionOfTwentyThousandTermsJoins) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(5), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(5), Variant(0), Variant("x")},
                     {Variant(1), Variant(6), Variant(0), Variant("x")},
                     {Variant(2), Variant(5), Variant(0), Variant("x")}};
  // The first two cases repeat one equality, so each leaf is hashable. The third adds
  // inequalities, which makes the condition as a whole unfit for hashing although it still
  // contains an equality.
  struct Case {
    const char* term;
    const char* joiner;
    bool hashed;
  } cases[] = {
      {"p.x = q.x", " and ", true},
      {"p.x = q.x", " or ", true},
      {"q.y <> -%d", " and ", false},
  };
  for (const Case& c : cases) {
    std::string sql = "select q.y from a p join b q on p.x = q.x";
    // The number fills only the term with a placeholder, giving q.y <> -1, q.y <> -2 and so on.
    // These hold for the y values 5 and 6, so the result is the same two rows in all three cases.
    for (int i = 1; i <= 20000; ++i) sql += c.joiner + Format(c.term, i);
    PlannedQuery query(rows, sql);
    EXPECT_EQ(query.SortedRows(),
              std::vector<std::string>({"1,5,0,x,1,5,0,x", "1,5,0,x,1,6,0,x"}))
        << c.term << c.joiner;
    EXPECT_EQ(static_cast<TQvoStdJoinDataProvider*>(query.Mgr().RootProvider())
                  ->Evaluator()
                  .HashMode(),
              c.hashed)
        << c.term << c.joiner;
  }
}

TEST(JoinEvaluationTest, TextKeysCompareUnderTheCollationNotAsBytes) {
  TestRows rows;
  // Texts longer than any fixed key buffer still match.
  const std::string long_text(600, 'k');
  // The second text is 600 characters long and has to match in full, while abc and abd in the
  // other rows differ only in their last letter.
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("abc")},
                     {Variant(2), Variant(2), Variant(0), Variant(long_text)}};
  rows.Table("b") = {{Variant(1), Variant(3), Variant(0), Variant("abc")},
                     {Variant(2), Variant(4), Variant(0), Variant("abd")},
                     {Variant(3), Variant(5), Variant(0), Variant(long_text)}};
  PlannedQuery hashed(rows, "select * from a p join b q on p.s = q.s");
  PlannedQuery looped(rows, "select * from a p join b q on p.s <= q.s and p.s >= q.s");
  // One match for abc and one for the long text; abd stays without a partner.
  EXPECT_EQ(hashed.SortedRows().size(), 2u);
  EXPECT_EQ(hashed.SortedRows(), looped.SortedRows());
}

TEST(JoinEvaluationTest, IntegerAndFloatKeysMatchByValue) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")},
                     {Variant(2), Variant(2), Variant(0), Variant("x")}};
  // Key 1 meets 1.0 once, key 2 meets 2.0 twice, and 1.5 meets nothing, which makes three rows.
  // Cutting the float down to a whole number would add a fourth.
  rows.Table("f") = {{Variant(1.0), Variant(3), Variant(0), Variant("x")},
                     {Variant(1.5), Variant(4), Variant(0), Variant("x")},
                     {Variant(2.0), Variant(5), Variant(0), Variant("x")},
                     {Variant(2.0), Variant(6), Variant(0), Variant("x")}};
  PlannedQuery hashed(rows, "select * from a p join f q on p.x = q.x");
  PlannedQuery looped(rows, "select * from a p join f q on p.x <= q.x and p.x >= q.x");
  EXPECT_EQ(hashed.SortedRows().size(), 3u);
  EXPECT_EQ(hashed.SortedRows(), looped.SortedRows());
  EXPECT_TRUE(static_cast<TQvoStdJoinDataProvider*>(hashed.Mgr().RootProvider())
                  ->Evaluator()
                  .HashMode());
}

TEST(JoinEvaluationTest, LeftJoinWithEmptyInnerGivesNullExtendedRows) {
  TestRows rows;
  // Table b is left without rows on purpose, so it serves as the empty side in each query below.
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")}};
  PlannedQuery left(rows, "select * from a p left join b q on p.x = q.x");
  EXPECT_EQ(left.Rows(), std::vector<std::string>({"1,1,0,x,NULL,NULL,NULL,NULL"}));
  // With the empty table on the preserved side there is no row to extend, so the result is empty.
  PlannedQuery empty_outer(rows, "select * from b q left join a p on p.x = q.x");
  EXPECT_TRUE(empty_outer.Rows().empty());
  // A full join also keeps the unmatched rows of the other side, so the row of a appears after
  // all, with the columns of b set to NULL.
  PlannedQuery full(rows, "select * from b q full join a p on p.x = q.x");
  EXPECT_EQ(full.Rows(), std::vector<std::string>({"NULL,NULL,NULL,NULL,1,1,0,x"}));
}

TEST(JoinEvaluationTest, WhereOnTheNullSideOfALeftJoinFiltersTheJoinedRows) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")},
                     {Variant(2), Variant(2), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(7), Variant(0), Variant("x")},
                     {Variant(2), Variant(8), Variant(0), Variant("x")}};
  // Only a's first row has a partner with y = 7; the second row's partner fails the WHERE, so
  // it gives no row at all (not a NULL-extended one).
  PlannedQuery where(rows, "select * from a p left join b q on p.x = q.x where q.y = 7");
  EXPECT_EQ(where.Rows(), std::vector<std::string>({"1,1,0,x,1,7,0,x"}));
  // In the ON condition the same test leaves the second row NULL-extended.
  PlannedQuery on(rows, "select * from a p left join b q on p.x = q.x and q.y = 7");
  EXPECT_EQ(on.SortedRows(), std::vector<std::string>(
                                 {"1,1,0,x,1,7,0,x", "2,2,0,x,NULL,NULL,NULL,NULL"}));
}

TEST(JoinEvaluationTest, UnionJoinGivesEachSideWithNullsForTheOther) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(2), Variant(0), Variant("y")}};
  // Both rows have x = 1, yet they are not paired: a union join has no condition and gives each
  // row of either side by itself.
  PlannedQuery query(rows, "select * from a p union join b q");
  EXPECT_EQ(query.SortedRows(), std::vector<std::string>({"1,1,0,x,NULL,NULL,NULL,NULL",
                                                          "NULL,NULL,NULL,NULL,1,2,0,y"}));
}

TEST(JoinEvaluationTest, SameFieldNamesOnTheRightTakeTheRightProvidersName) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(1), Variant(0), Variant("x")}};
  rows.Table("b") = {{Variant(1), Variant(9), Variant(0), Variant("y")}};
  PlannedQuery query(rows, "select * from a, b where a.x = b.x");
  TQvoBaseJoinDataProvider* root = query.Mgr().RootProvider();
  // A row has to be current before field values are read, so the test stops here if there is none.
  ASSERT_TRUE(query.Mgr().First());
  // Both tables have a field y. The left one keeps the plain name, and the right one is reached as
  // b.y, so the two lookups must give 9 and 1.
  const TInternalFieldItem* right_y = root->FindField(nullptr, "b.y");
  ASSERT_NE(right_y, nullptr);
  Variant value;
  root->GetFieldValue(right_y->FieldNo, value);
  EXPECT_EQ(value.AsInteger(), 9);
  root->GetFieldValue(root->FindField(nullptr, "y")->FieldNo, value);
  EXPECT_EQ(value.AsInteger(), 1);
}

TEST(JoinEvaluationTest, JoinSelectionNarrowsTheSelectionUntilCleared) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(2), Variant(0), Variant("x")},
                     {Variant(2), Variant(2), Variant(0), Variant("x")},
                     {Variant(3), Variant(5), Variant(0), Variant("x")},
                     {Variant(0), Variant(2), Variant(0), Variant("x")}};
  // Keeps three of the four rows; the one with x = 0 drops out.
  PlannedQuery query(rows, "select * from a where a.x >= 1");
  PlannedQuery other(rows, "select * from a where a.y = 2");
  EXPECT_EQ(query.Rows().size(), 3u);
  TQvoBaseJoinDataProvider* table = query.Mgr().RootProvider();
  // Adds y = 2 to the table's own condition. The row with x = 0 also has y = 2 but must stay out,
  // which shows that both conditions apply together; two rows are left.
  table->AddJoinSelection(other.Mgr().RootProvider()->SelectionRoot());
  EXPECT_EQ(query.Rows().size(), 2u);
  // A null selection removes the added condition and leaves the table's own in force, so three
  // rows return.
  table->AddJoinSelection(nullptr);
  EXPECT_EQ(query.Rows().size(), 3u);
  // A join provider that has no tables behind it refuses a join value with an exception and
  // reports no index.
  TQvoStdJoinDataProvider join;
  TDataHolder value;
  EXPECT_THROW(join.SetJoinValue(coEQ, {"x"}, {&value}), Exception);
  EXPECT_FALSE(join.HasIndexForFields("x"));
}

TEST(JoinEvaluationTest, SelfJoinWithAliasesPairsRowsOfOneTable) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(2), Variant(0), Variant("x")},
                     {Variant(2), Variant(3), Variant(0), Variant("x")},
                     {Variant(3), Variant(1), Variant(0), Variant("x")}};
  // Each y has exactly one partner in x (2, 3 and 1), and z = 0 holds for all rows, so three pairs
  // come out.
  PlannedQuery query(rows, "select * from a p, a q where p.y = q.x and q.z = 0");
  EXPECT_EQ(query.SortedRows(),
            std::vector<std::string>({"1,2,0,x,2,3,0,x", "2,3,0,x,3,1,0,x", "3,1,0,x,1,2,0,x"}));
}

// A table joined with itself under an alias: its own name means the copy without the alias,
// in either order, and only an alias reaches the aliased copy.
TEST(JoinEvaluationTest, SelfJoinTableNameMeansTheCopyWithoutAlias) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(2), Variant(0), Variant("x")},
                     {Variant(2), Variant(3), Variant(0), Variant("y")},
                     {Variant(3), Variant(1), Variant(0), Variant("z")}};
  // Only the row with x = 1 paired with itself fits. If a.x were read as a field of q, the
  // equality would hold for any pair and three rows would come back.
  const std::vector<std::string> one_pair({"1,2,0,x,1,2,0,x"});
  for (const char* sql : {"select * from a, a q where a.x = q.x and a.x = 1",
                          "select * from a q, a where a.x = q.x and a.x = 1",
                          "select * from a, a q where q.x = a.x and q.x = 1"}) {
    PlannedQuery query(rows, sql);
    EXPECT_EQ(query.SortedRows(), one_pair) << sql;
  }
  // Here the two copies stand on different rows: y = 2 of the first leads to the row with x = 2 of
  // the second, so mixing up the copies would change the output.
  PlannedQuery chained(rows, "select * from a, a q where a.y = q.x and a.x = 1");
  EXPECT_EQ(chained.SortedRows(), std::vector<std::string>({"1,2,0,x,2,3,0,y"}));
}

TEST(JoinEvaluationTest, ChainOfThreeTablesJoinsAlongBothConditions) {
  TestRows rows;
  rows.Table("a") = {{Variant(1), Variant(0), Variant(0), Variant("a1")},
                     {Variant(2), Variant(0), Variant(0), Variant("a2")}};
  rows.Table("b") = {{Variant(1), Variant(10), Variant(0), Variant("b1")},
                     {Variant(2), Variant(20), Variant(0), Variant("b2")},
                     {Variant(2), Variant(30), Variant(0), Variant("b3")}};
  rows.Table("c") = {{Variant(0), Variant(20), Variant(0), Variant("c1")},
                     {Variant(0), Variant(30), Variant(0), Variant("c2")},
                     {Variant(0), Variant(40), Variant(0), Variant("c3")}};
  // Row a1 reaches b1, whose y of 10 has no partner in c. Row a2 reaches b2 and b3, which lead to
  // c1 and c2, and c3 is left over, so two rows come out.
  PlannedQuery query(rows, "select * from a, b, c where a.x = b.x and b.y = c.y");
  // The tree leans left: a and b are joined first, and c is joined to their result.
  EXPECT_EQ(TreeShape(query.Mgr().RootProvider()), "((a 3 b) 3 c)");
  EXPECT_EQ(query.Mgr().RootProvider()->Name(), "a.b.c");
  std::vector<std::string> names;
  for (const std::string& row : query.SortedRows()) names.push_back(row.substr(row.find("a")));
  EXPECT_EQ(query.SortedRows().size(), 2u);
  EXPECT_EQ(query.SortedRows()[0], "2,0,0,a2,2,20,0,b2,0,20,0,c1");
  EXPECT_EQ(query.SortedRows()[1], "2,0,0,a2,2,30,0,b3,0,30,0,c2");
}

}  // namespace
