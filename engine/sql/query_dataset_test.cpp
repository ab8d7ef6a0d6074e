// Result sets: plain rows, DISTINCT, ORDER BY, grouping and aggregates, HAVING and the row
// limit, run through the query provider over an in-memory database.

#include <gtest/gtest.h>

#include "engine/sql/query_test_util.h"

namespace {

class ResultSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem.Exec({"CREATE TABLE t (ID AUTOINC, d INT, x INT, s VARCHAR(10))",
              "INSERT INTO t (d, x, s) VALUES (1, 10, 'a')",
              "INSERT INTO t (d, x, s) VALUES (1, NULL, 'b')",
              "INSERT INTO t (d, x, s) VALUES (2, 5, 'a')",
              "INSERT INTO t (d, x, s) VALUES (2, 5, 'c')",
              "INSERT INTO t (d, x, s) VALUES (3, 7, NULL)"});
  }
  MemoryDatabase mem;
  ProviderRunner run{mem.db};
};

TEST_F(ResultSetTest, PlainRowsInOrderByOrder) {
  EXPECT_EQ(run.Rows("select s, x from t where d >= 2 order by x desc"),
            (std::vector<std::string>{"NULL,7", "a,5", "c,5"}));
}

TEST_F(ResultSetTest, Distinct) {
  EXPECT_EQ(run.Rows("select distinct d from t order by d"),
            (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(ResultSetTest, GroupByCountsNonNullValues) {
  EXPECT_EQ(run.Rows("select d, count(x) from t group by d"),
            (std::vector<std::string>{"1,1", "2,2", "3,1"}));
}

TEST_F(ResultSetTest, AggregatesOverNoRowsGiveZero) {
  EXPECT_EQ(run.Rows("select max(x) as MaxX from t where d = 99"), (std::vector<std::string>{"0"}));
}

TEST_F(ResultSetTest, CountWithoutParenthesesUsesTheFilteredCount) {
  EXPECT_EQ(run.Rows("select count ID as RecordCount from t where d = 2"),
            (std::vector<std::string>{"2"}));
}

}  // namespace
