// Result sets: plain rows, DISTINCT, ORDER BY, grouping and aggregates, HAVING and the row
// limit, run through the query provider over an in-memory database.

#include <gtest/gtest.h>

#include "engine/sql/query_test_util.h"

namespace {

// Runs SQL text through the query provider over an in-memory database and compares the outcome
// with rows worked out by hand from one small table. A row is compared as one string, its columns
// joined by commas, with NULL spelled out and an empty string leaving nothing between the commas.
// The expected vectors are ordered, so a test depends on row order as well as content. GoogleTest
// builds a new fixture for each test, so statements that change t, or a row limit set on the
// provider, do not reach the next test.
class ResultSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // AUTOINC numbers the rows 1 to 5 in this order, and the tests count on it. Groups of d have
    // 2, 2 and 1 rows; x is NULL in row 2 and s is NULL in row 5.
    mem.Exec({"CREATE TABLE t (ID AUTOINC, d INT, x INT, s VARCHAR(10))",
              "INSERT INTO t (d, x, s) VALUES (1, 10, 'a')",
              "INSERT INTO t (d, x, s) VALUES (1, NULL, 'b')",
              "INSERT INTO t (d, x, s) VALUES (2, 5, 'a')",
              "INSERT INTO t (d, x, s) VALUES (2, 5, 'c')",
              "INSERT INTO t (d, x, s) VALUES (3, 7, NULL)"});
  }
  MemoryDatabase mem;
  // Must stay below mem: members are built in declaration order, and this initialiser uses mem.db.
  ProviderRunner run{mem.db};
};

// Rows 3, 4 and 5 qualify with x 5, 5 and 7. Descending order puts 7 first, and the two equal keys
// are expected in insertion order, a before c.
TEST_F(ResultSetTest, PlainRowsInOrderByOrder) {
  EXPECT_EQ(run.Rows("select s, x from t where d >= 2 order by x desc"),
            (std::vector<std::string>{"NULL,7", "a,5", "c,5"}));
}

TEST_F(ResultSetTest, Distinct) {
  EXPECT_EQ(run.Rows("select distinct d from t order by d"),
            (std::vector<std::string>{"1", "2", "3"}));
}

// Group 1 holds x values 10 and NULL, so it counts 1 although it has two rows.
TEST_F(ResultSetTest, GroupByCountsNonNullValues) {
  EXPECT_EQ(run.Rows("select d, count(x) from t group by d"),
            (std::vector<std::string>{"1,1", "2,2", "3,1"}));
}

// An aggregate without grouping still yields one record when nothing matches, and max then reads
// 0, neither NULL nor an empty result.
TEST_F(ResultSetTest, AggregatesOverNoRowsGiveZero) {
  EXPECT_EQ(run.Rows("select max(x) as MaxX from t where d = 99"), (std::vector<std::string>{"0"}));
}

TEST_F(ResultSetTest, CountWithoutParenthesesUsesTheFilteredCount) {
  EXPECT_EQ(run.Rows("select count ID as RecordCount from t where d = 2"),
            (std::vector<std::string>{"2"}));
}

}  // namespace

namespace {

// The NULL in group 1 enters neither the sum nor the count, giving 10 / 1 = 10. Group 2 gives (5 +
// 5) / 2 = 5, which needs separate accumulators for the two aggregates.
TEST_F(ResultSetTest, SeveralAggregatesInOneExpressionAreEachAccumulated) {
  EXPECT_EQ(run.Rows("select d, sum(x) / count(x) as Mean from t group by d"),
            (std::vector<std::string>{"1,10", "2,5", "3,7"}));
}

// Row 1 matches by s, row 4 by x and row 3 by both, yet row 3 counts once. A count that ignored
// the condition would be 5.
TEST_F(ResultSetTest, CountStarWithAConditionLeftForWholeRowsCountsOnlyMatchingRows) {
  // The OR over two fields cannot go to one index range; the row count must still honour it.
  EXPECT_EQ(run.Rows("select count(*) from t where x = 5 or s = 'a'"),
            (std::vector<std::string>{"3"}));
}

// The groups count 2, 2 and 1, so only d = 3 fails the condition and is deleted from the result.
TEST_F(ResultSetTest, HavingFiltersGroups) {
  EXPECT_EQ(run.Rows("select d, count(*) as n from t group by d having count(*) > 1"),
            (std::vector<std::string>{"1,2", "2,2"}));
}

TEST_F(ResultSetTest, MaxRecordsCutsPlainRowsAndRefusesTooManyGroups) {
  // The limit stays on the provider for the statements that follow. A plain SELECT is cut
  // silently: two of five rows, no error.
  run.provider.SetMaxRecords(2);
  EXPECT_EQ(run.Rows("select ID from t").size(), 2u);
  // Three groups, the third met at the last row: no rows follow, so no error.
  EXPECT_EQ(run.Rows("select d, count(*) from t group by d").size(), 3u);
  // With a limit of 1 the second group arises at row 3 while rows 4 and 5 are still to come, so
  // the statement fails instead of returning partial groups.
  run.provider.SetMaxRecords(1);
  EXPECT_FALSE(run.Exec("select d, count(*) from t group by d"));
  EXPECT_NE(run.Error().find("Result set limit of 1 has been exceeded"), std::string::npos)
      << run.Error();
}

TEST_F(ResultSetTest, TableNotFound) {
  EXPECT_FALSE(run.Exec("select * from Nowhere"));
  EXPECT_EQ(run.Error(), "Table not found - Nowhere. ");
}

TEST_F(ResultSetTest, DuplicateColumnNamesGetANumber) {
  ASSERT_TRUE(run.Exec("select ID, ID from t"));
  // Item 1 is the second column, as the index counts from 0.
  EXPECT_EQ(run.provider.ResultSet().GetInternalFields().GetItem(1)->FieldName, "ID_1");
}

TEST_F(ResultSetTest, ParametersBindTheirValues) {
  // Preparing creates the parameters, so they can be counted and found by name, without the colon,
  // before the statement runs.
  ASSERT_TRUE(run.Prepare("select s from t where d = :p and x > :q order by s"));
  ASSERT_EQ(run.params.Count(), 2);
  run.params.ParamByName("p").SetAsInteger(2);
  run.params.ParamByName("q").SetAsInteger(0);
  ASSERT_TRUE(run.Run()) << run.Error();
  EXPECT_EQ(DatasetRows(run.provider.ResultSet()), (std::vector<std::string>{"a", "c"}));
}

// The inner SELECT yields the single value 3, which selects row 5, whose s is NULL.
TEST_F(ResultSetTest, SubQueryInWhere) {
  EXPECT_EQ(run.Rows("select s from t where d = (select d from t where x = 7)"),
            (std::vector<std::string>{"NULL"}));
}

// ---- INSERT, UPDATE, DELETE

TEST_F(ResultSetTest, InsertWithFewerValuesStoresNull) {
  // Two columns are named but one value is given; x, left without a value, becomes NULL and the
  // statement still succeeds.
  ASSERT_TRUE(run.Exec("insert into t (d, x) values (9)")) << run.Error();
  EXPECT_EQ(run.provider.RowsAffected(), 1);
  EXPECT_EQ(run.Rows("select d, x from t where d = 9"), (std::vector<std::string>{"9,NULL"}));
}

TEST_F(ResultSetTest, DeleteWithoutWhereEmptiesTheTable) {
  ASSERT_TRUE(run.Exec("delete from t")) << run.Error();
  // Emptying the whole table still reports the number of rows it held before.
  EXPECT_EQ(run.provider.RowsAffected(), 5);
  EXPECT_TRUE(run.Rows("select * from t").empty());
}

TEST_F(ResultSetTest, DeleteWithWhereRemovesTheSelectedRows) {
  ASSERT_TRUE(run.Exec("delete from t where d = 2")) << run.Error();
  EXPECT_EQ(run.provider.RowsAffected(), 2);
  EXPECT_EQ(run.Rows("select d from t order by d"), (std::vector<std::string>{"1", "1", "3"}));
}

// Row 1 starts as d = 1, x = 10. Both SET items read those old values, so they swap; assigning one
// after the other would give 10,10.
TEST_F(ResultSetTest, UpdateEvaluatesSetAgainstTheRowAsItWas) {
  ASSERT_TRUE(run.Exec("update t set d = x, x = d where ID = 1")) << run.Error();
  EXPECT_EQ(run.Rows("select d, x from t where ID = 1"), (std::vector<std::string>{"10,1"}));
}

// The update moves each primary key forward, from 1 to 11 for instance, so a walk along the key
// could meet a changed row again. A second visit would show as ID 21 and n = 2.
TEST_F(ResultSetTest, UpdateWithoutWhereVisitsEachRowOnce) {
  mem.Exec({"CREATE TABLE k (ID INTEGER, n INTEGER, PRIMARY KEY (ID))"});
  mem.Exec({"insert into k (ID, n) values (1, 0)", "insert into k (ID, n) values (2, 0)",
            "insert into k (ID, n) values (3, 0)"});
  ASSERT_TRUE(run.Exec("update k set ID = ID + 10, n = n + 1")) << run.Error();
  EXPECT_EQ(run.provider.RowsAffected(), 3);
  EXPECT_EQ(run.Rows("select ID, n from k order by ID"),
            (std::vector<std::string>{"11,1", "12,1", "13,1"}));
}

TEST_F(ResultSetTest, DeleteWithASubQueryActsOnItsOwnTable) {
  mem.Exec({"CREATE TABLE other (d INT)", "insert into other (d) values (2)"});
  ASSERT_TRUE(run.Exec("delete from t where d in (select d from other)")) << run.Error();
  EXPECT_EQ(run.provider.RowsAffected(), 2);
  // The table read by the subquery must keep its row; the deletion applies to t alone.
  EXPECT_EQ(run.Rows("select count(*) from other"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(run.Rows("select d from t order by d"), (std::vector<std::string>{"1", "1", "3"}));
}

TEST_F(ResultSetTest, ExecuteRefusesSelect) {
  ASSERT_TRUE(run.Prepare("select * from t"));
  // Preparing and binding a SELECT succeed; the refusal comes only from Execute.
  ASSERT_TRUE(run.provider.Bind());
  EXPECT_FALSE(run.provider.Execute());
  EXPECT_EQ(run.provider.GetErrorText(), "SQL statement cannot be executed by ExecSQL. ");
}

}  // namespace

namespace {

// The sums are 10, 10 and 7, so group 3 goes. The sum has to be computed for the test, yet the
// rows returned show d alone.
TEST_F(ResultSetTest, AggregateInHavingMissingFromTheSelectListIsComputed) {
  EXPECT_EQ(run.Rows("select d from t group by d having sum(x) >= 10"),
            (std::vector<std::string>{"1", "2"}));
}

}  // namespace

namespace {

TEST_F(ResultSetTest, GroupByWithoutAggregateGivesOneRowPerGroup) {
  EXPECT_EQ(run.Rows("select d from t group by d"), (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace

namespace {

// Rows 3 and 4 have equal x and vouch for each other. Row 1 has only row 2 beside it, whose NULL
// never compares as true; row 2 fails for its own NULL, and row 5 is alone in its group.
TEST_F(ResultSetTest, CorrelatedSubQueryIsPlannedForEveryRow) {
  // Rows with another row of their d group holding at least their x.
  EXPECT_EQ(run.Rows("select ID from t o where exists (select ID from t i where i.d = o.d and "
                     "i.x >= o.x and i.ID <> o.ID) order by ID"),
            (std::vector<std::string>{"3", "4"}));
}

TEST_F(ResultSetTest, TokensBeyondTheEndOfTheStatementAreRefusedWithTheirPosition) {
  EXPECT_FALSE(run.Exec("select d from t where x = 1 garbage"));
  EXPECT_NE(run.Error().find("Token 'garbage'"), std::string::npos) << run.Error();
}

}  // namespace

namespace {

// Rows 3 and 4 have x = 5, and their d and s are stored by position in the target's column list.
TEST_F(ResultSetTest, InsertSelectAddsTheSubQueryRows) {
  mem.Exec({"CREATE TABLE other (d INT, s VARCHAR(10))"});
  ASSERT_TRUE(run.Exec("insert into other (d, s) select d, s from t where x = 5")) << run.Error();
  EXPECT_EQ(run.provider.RowsAffected(), 2);
  EXPECT_EQ(run.Rows("select d, s from other order by s"),
            (std::vector<std::string>{"2,a", "2,c"}));
}

// The value fills all five characters of its column, so a result column created too narrow would
// cut it. The second query repeats the check with DISTINCT and grouping.
TEST_F(ResultSetTest, TextColumnsOfTheResultHoldTheirColumnsLongestValues) {
  mem.Exec({"CREATE TABLE names (n VARCHAR(5))", "INSERT INTO names (n) VALUES ('abcde')"});
  EXPECT_EQ(run.Rows("select n from names"), (std::vector<std::string>{"abcde"}));
  EXPECT_EQ(run.Rows("select distinct n from names group by n"),
            (std::vector<std::string>{"abcde"}));
}

TEST_F(ResultSetTest, InsertSelectCarriesMemoValuesIntoMemoAndTextColumns) {
  // The second note is stored without m, so the copies must carry NULL as well as text.
  mem.Exec({"CREATE TABLE notes (k INT, m BLOB(1,1))",
            "INSERT INTO notes (k, m) VALUES (1, 'first note')",
            "INSERT INTO notes (k) VALUES (2)",
            "CREATE TABLE copies (k INT, m BLOB(1,1))",
            "CREATE TABLE texts (k INT, m VARCHAR(5))"});
  ASSERT_TRUE(run.Exec("insert into copies (k, m) select k, m from notes")) << run.Error();
  EXPECT_EQ(run.Rows("select k, m from copies order by k"),
            (std::vector<std::string>{"1,first note", "2,NULL"}));
  // Into a text column the value keeps what fits.
  ASSERT_TRUE(run.Exec("insert into texts (k, m) select k, m from notes")) << run.Error();
  EXPECT_EQ(run.Rows("select k, m from texts order by k"),
            (std::vector<std::string>{"1,first", "2,NULL"}));
}

TEST_F(ResultSetTest, UpdateWithASubQueryActsOnItsOwnTable) {
  mem.Exec({"CREATE TABLE other (d INT)", "insert into other (d) values (3)"});
  ASSERT_TRUE(run.Exec("update t set x = 0 where d in (select d from other)")) << run.Error();
  EXPECT_EQ(run.provider.RowsAffected(), 1);
  EXPECT_EQ(run.Rows("select d, x from t where x = 0"), (std::vector<std::string>{"3,0"}));
  EXPECT_EQ(run.Rows("select d from other"), (std::vector<std::string>{"3"}));
}

}  // namespace

namespace {

// The x values are 10, NULL, 5, 5 and 7: three distinct values, four that are not NULL, five rows.
TEST_F(ResultSetTest, LoneCountOfDistinctOrOfAFieldIsNotAnsweredByTheRowCount) {
  // The row count would take NULLs and repeats in; only COUNT(*) may use it.
  EXPECT_EQ(run.Rows("select count(distinct x) from t"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(run.Rows("select count(x) from t"), (std::vector<std::string>{"4"}));
  EXPECT_EQ(run.Rows("select count(*) from t"), (std::vector<std::string>{"5"}));
}

}  // namespace

namespace {

// Rows of a single table are copied into the result as stored where a column is
// taken as it is; columns computed from them, and every column of joins, are
// stored one by one.
TEST_F(ResultSetTest, ColumnsTakenAsTheyAreKeepEveryTypeAndNullBesideComputedColumns) {
  // Row 2 leaves everything but k NULL, while row 3 has an empty s. The two must stay apart in the
  // result: NULL against nothing after the last comma.
  mem.Exec(
      {"CREATE TABLE kinds (k INT, sm SMALLINT, f FLOAT, b BOOLEAN, dt DATE, "
       "s VARCHAR(8), m BLOB(1,1))",
       "INSERT INTO kinds (k, sm, f, b, dt, s, m) VALUES (1, -3, 2.5, TRUE, "
       "'2024-02-29', 'abcdefgh', 'first note')",
       "INSERT INTO kinds (k) VALUES (2)", "INSERT INTO kinds (k, s) VALUES (3, '')"});
  const struct {
    const char* sql;
    std::vector<std::string> rows;
  } cases[] = {
      {"select k, sm, f, b, s from kinds order by k",
       {"1,-3,2.5,True,abcdefgh", "2,NULL,NULL,NULL,NULL", "3,NULL,NULL,NULL,"}},
      {"select s, k * 10 as tk, sm, m from kinds where k <= 2",
       {"abcdefgh,10,-3,first note", "NULL,20,NULL,NULL"}},
      {"select k, dt from kinds order by k", {"1,2024-02-29", "2,NULL", "3,NULL"}},
      {"select distinct s, sm from kinds where k <> 2 order by s", {",NULL", "abcdefgh,-3"}},
      {"select a.s, b.s from kinds a, kinds b where a.k = b.k and a.k = 1", {"abcdefgh,abcdefgh"}},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the SQL text in the message tells
  // which one failed.
  for (const auto& c : cases) EXPECT_EQ(run.Rows(c.sql), c.rows) << c.sql;
}

}  // namespace
