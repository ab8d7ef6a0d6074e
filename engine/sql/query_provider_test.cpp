// What a user may write reaches the statement's own messages, never an internal check: a
// qualified "t.*", a missing table after FROM, an ORDER BY column the result lacks, a SET
// value qualified with its table; a sub-query's message is said once; a date past what the
// engine stores. Result columns of repeated names, and select items the first pass over the
// list cannot type yet.

#include "engine/sql/query_provider.h"

#include <gtest/gtest.h>

#include "engine/sql/query_test_util.h"

namespace {

using Rowset = std::vector<std::string>;

class QueryProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory.Exec({"CREATE TABLE t1 (id INTEGER, k INTEGER, s VARCHAR(10))",
                 "CREATE TABLE t2 (id INTEGER, k INTEGER)",
                 "INSERT INTO t1 (id, k, s) VALUES (1, 7, 'hello')",
                 "INSERT INTO t1 (id, k, s) VALUES (2, 8, 'world')",
                 "INSERT INTO t2 (id, k) VALUES (5, 7)"});
  }
  MemoryDatabase memory;
};

TEST_F(QueryProviderTest, QualifiedAllColumnsGiveThatTablesColumns) {
  struct Case {
    const char* sql;
    Rowset rows;
  } cases[] = {
      {"SELECT t1.* FROM t1 WHERE id = 1", {"1,7,hello"}},
      {"SELECT t1.*, t2.k FROM t1, t2 WHERE t1.k = t2.k", {"1,7,hello,7"}},
      {"SELECT t1.k, y.* FROM t1, t2 y WHERE t1.id = 2", {"8,5,7"}},
  };
  for (const Case& c : cases) {
    ProviderRunner run(memory.db);
    EXPECT_EQ(run.Rows(c.sql), c.rows) << c.sql;
  }
  ProviderRunner run(memory.db);
  ASSERT_TRUE(run.Exec("SELECT t1.*, t2.k FROM t1, t2"));
  EXPECT_EQ(run.provider.ResultSet().GetInternalFields().GetItem(3)->FieldName, "k_1");
}

// A table joined with itself where one copy has an alias: the table's own name means the copy
// without it, in the select list, the join condition and the row condition alike.
TEST_F(QueryProviderTest, SelfJoinTableNameMeansTheCopyWithoutAlias) {
  struct Case {
    const char* sql;
    Rowset rows;
  } cases[] = {
      {"SELECT t1.s, t.s FROM t1, t1 t WHERE t1.k = t.k AND t1.k = 7", {"hello,hello"}},
      {"SELECT t1.s, t.s FROM t1 t, t1 WHERE t1.k = t.k + 1", {"world,hello"}},
      {"SELECT t1.id, t.id FROM t1, t1 t WHERE t.id = 2 ORDER BY t1.id", {"1,2", "2,2"}},
  };
  for (const Case& c : cases) {
    ProviderRunner run(memory.db);
    EXPECT_EQ(run.Rows(c.sql), c.rows) << c.sql;
  }
}

TEST_F(QueryProviderTest, StatementsThatUsedToReachInternalChecksGetClearMessages) {
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"SELECT x.* FROM t1", "Table and/or field not found (x.*)"},
      {"SELECT id FROM", "Syntax error. Expected table name"},
      {"SELECT id FROM (t1 JOIN t2 ON t1.k = t2.k WHERE t1.id = 1",
       "Missing Right Parenthesis Line 1, Character 42. Token 'WHERE'"},
      {"SELECT id FROM t1 ORDER BY zz", "The result set field could not be found: zz"},
      {"SELECT id FROM t1 ORDER BY t1.zz", "The result set field could not be found: t1.zz"},
      {"SELECT id FROM t1 ORDER BY 9", "The result set field could not be found: 9"},
      // A select list that fails before a FROM of its own: its error, not one of a FROM
      // clause looked for inside SUBSTRING.
      {"SELECT (SELECT k FROM t2), SUBSTRING(s FROM 2) FROM t1",
       "Subqueries are not supported Line 1, Character 9. Token 'SELECT'"},
      {"SELECT CASE WHEN k = 1 THEN 2 END, SUBSTRING(s FROM 2) FROM t1", "Invalid token"},
      // The sub-query's message, said once although it fails the enclosing statement too.
      {"SELECT id FROM t1 WHERE k = (SELECT k FROM t2 WHERE t2.zz = 1)",
       "Field not found Line 1, Character 55. Token 'zz'"},
  };
  for (const Case& c : cases) {
    ProviderRunner run(memory.db);
    EXPECT_FALSE(run.Exec(c.sql)) << c.sql;
    const std::string& error = run.Error();
    const size_t at = error.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.sql << ": " << error;
    if (at != std::string::npos)
      EXPECT_EQ(error.find(c.message, at + 1), std::string::npos) << c.sql << ": " << error;
  }
}

TEST_F(QueryProviderTest, UpdateReadsFieldsQualifiedWithItsTableAndCorrelatedSubqueries) {
  ProviderRunner run(memory.db);
  ASSERT_TRUE(run.Exec("UPDATE t1 SET id = t1.id + 10 WHERE t1.k = 8")) << run.Error();
  // The sub-query sees the row being updated.
  ASSERT_TRUE(run.Exec("UPDATE t1 SET k = (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.k)"))
      << run.Error();
  EXPECT_EQ(run.Rows("SELECT id, k FROM t1"), (Rowset{"1,1", "12,0"}));
}

TEST_F(QueryProviderTest, DatesNoTimeStampHoldsAreRefusedAndNothingIsStored) {
  memory.Exec({"CREATE TABLE days (id INTEGER, d TIMESTAMP)",
               "INSERT INTO days (id, d) VALUES (1, '2026-03-01')"});
  for (const char* sql : {"UPDATE days SET d = d + 2147000000",
                          "SELECT d + 2147000000 FROM days",
                          "INSERT INTO days (id, d) VALUES (2, CAST(3000000000 AS TIMESTAMP))"}) {
    ProviderRunner run(memory.db);
    EXPECT_FALSE(run.Exec(sql)) << sql;
    EXPECT_NE(run.Error().find("Invalid timestamp value (error code #10060) - d"),
              std::string::npos)
        << sql << ": " << run.Error();
  }
  ProviderRunner run(memory.db);
  EXPECT_EQ(run.Rows("SELECT id, d FROM days"), Rowset{"1,2026-03-01"});
}

// Repeated names are numbered with the first free number, whatever the case they are
// written in and whichever names an alias took first.
TEST_F(QueryProviderTest, RepeatedColumnNamesTakeTheFirstFreeNumber) {
  ProviderRunner run(memory.db);
  ASSERT_TRUE(run.Exec("SELECT k, k, k AS k_2, k, K, t1.*, s AS ID FROM t1")) << run.Error();
  const TInternalFields& fields = run.provider.ResultSet().GetInternalFields();
  std::string names;
  for (int i = 0; i < fields.Count(); ++i) {
    const TInternalFieldItem& field = *fields.GetItem(i);
    if (!field.Hidden) names += (names.empty() ? "" : ",") + field.FieldName;
  }
  EXPECT_EQ(names, "k,k_1,k_2,k_3,K_4,id,k_1_1,s,ID_1");
}

// A list that repeats one name thousands of times reaches the limit of a result's columns;
// numbering its repeats must not search every column for every number tried.
TEST_F(QueryProviderTest, ThousandsOfRepeatedColumnsReachTheColumnLimit) {
  for (const char* item : {"k", "t1.*"}) {
    std::string sql = "SELECT ";
    for (int i = 0; i < 4000; ++i) sql += std::string(i ? ", " : "") + item;
    sql += " FROM t1";
    ProviderRunner run(memory.db);
    EXPECT_FALSE(run.Exec(sql)) << item;
    EXPECT_NE(run.Error().find("(error code #9492)"), std::string::npos) << item << ": "
                                                                         << run.Error();
  }
}

// The first pass over a select list, before the tables are read, only looks for its end: an
// item whose operand types it cannot know yet must not stop it in front of a later item's
// FROM (SUBSTRING, TRIM, EXTRACT), which it would then take for the statement's.
TEST_F(QueryProviderTest, SelectItemsBeforeAFunctionWithFromAreTypedOnceTablesAreKnown) {
  memory.Exec({"CREATE TABLE days (id INTEGER, d DATE)",
               "INSERT INTO days (id, d) VALUES (1, '2026-03-01')"});
  struct Case {
    const char* sql;
    Rowset rows;
  } cases[] = {
      {"SELECT k + 1, SUBSTRING(s FROM 2) FROM t1 WHERE id = 1", {"8,ello"}},
      {"SELECT s || '!', TRIM(BOTH 'h' FROM s) FROM t1 WHERE id = 1", {"hello!,ello"}},
      {"SELECT k * 2, SUBSTRING(s FROM 1 FOR 1) FROM t1 ORDER BY 1", {"14,h", "16,w"}},
      {"SELECT EXTRACT(YEAR FROM d), EXTRACT(MONTH FROM d) FROM days", {"2026,3"}},
  };
  for (const Case& c : cases) {
    ProviderRunner run(memory.db);
    EXPECT_EQ(run.Rows(c.sql), c.rows) << c.sql;
  }
  // Once the tables are known the types are checked as always.
  for (const char* sql : {"SELECT k + s, SUBSTRING(s FROM 2) FROM t1",
                          "SELECT EXTRACT(YEAR FROM id), EXTRACT(MONTH FROM d) FROM days"}) {
    ProviderRunner run(memory.db);
    EXPECT_FALSE(run.Exec(sql)) << sql;
    EXPECT_EQ(run.Error().find("Syntax error"), std::string::npos) << sql << ": " << run.Error();
  }
}

}  // namespace
