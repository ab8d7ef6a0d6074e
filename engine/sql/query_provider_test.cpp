// What a user may write reaches the statement's own messages, never an internal check: a
// qualified "t.*", a missing table after FROM, an ORDER BY column the result lacks, a SET
// value qualified with its table; a sub-query's message is said once; a date past what the
// engine stores; names the statement's tables lack, wherever they are written. Result columns of repeated names, and select items the first pass over the
// list cannot type yet.

#include "engine/sql/query_provider.h"

#include <gtest/gtest.h>

#include "engine/sql/query_test_util.h"
#include "engine/sql/qvo_query.h"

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

// Names the statement's tables do not have, where only a check at run time used to meet them
// (an ON condition, an aggregate of HAVING, a SET value) or where the table definition refused
// them (a column named twice), are the dialect's errors at the name: engine error 9645 with
// the message and position the parser gives for a name in a WHERE condition.
TEST_F(QueryProviderTest, UnknownNamesAreSqlErrorsAtTheNameWhereverTheyAreWritten) {
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"SELECT t1.id FROM t1 JOIN t2 ON t1.k\xEF\xBF\xBF = t2.k",
       "Table and/or field not found (t1.k\xEF\xBF\xBF) Line 1, Character 35."},
      {"SELECT t1.id FROM t1 JOIN t2 ON t1.k = t2.zz",
       "Table and/or field not found (t2.zz) Line 1, Character 42. Token 'zz'"},
      {"SELECT t1.id FROM t1 JOIN t2 ON zz = t2.k", "Field not found Line 1, Character 32."},
      {"SELECT t1.id FROM t1 LEFT JOIN t2 ON t1.k = t2.k AND t2.zz > 1",
       "Table and/or field not found (t2.zz)"},
      {"SELECT t1.id FROM t1 JOIN t2 ON t9.k = t2.k", "Table and/or field not found (t9.k)"},
      // A table of the statement that is not one of the join's inputs.
      {"SELECT t1.id FROM t1 JOIN t2 ON t3.id = t2.id, t1 t3",
       "Table and/or field not found (t3.id)"},
      {"SELECT a.id FROM t1 a JOIN t1 b ON a.k = c.k", "Table and/or field not found (c.k)"},
      {"SELECT k FROM t1 GROUP BY k HAVING SUM(zz) > 1",
       "Field not found Line 1, Character 40. Token 'zz'"},
      {"UPDATE t1 SET k = zz", "Field not found Line 1, Character 18. Token 'zz'"},
      {"CREATE TABLE t9 (a INTEGER, b INTEGER, A DATE)",
       "Field already exists : A Line 1, Character 39. Token 'A'"},
  };
  for (const Case& c : cases) {
    TQvoQuery query;
    query.SetDataBase(&memory.db);
    query.SetSQL(c.sql);
    try {
      if (std::string(c.sql).rfind("SELECT", 0) == 0)
        query.Open();
      else
        query.ExecSQL();
      ADD_FAILURE() << c.sql << ": no error";
    } catch (const EQvoDatabaseError& error) {
      EXPECT_EQ(error.ErrorCode(), 9645) << c.sql;
      const std::string text = error.what();
      const size_t at = text.find(c.message);
      EXPECT_NE(at, std::string::npos) << c.sql << ": " << text;
    }
  }
  // Names the join's tables have still join, qualified or not, by name or by alias.
  for (const char* sql : {"SELECT t1.id FROM t1 JOIN t2 ON k = t2.k",
                          "SELECT a.id FROM t1 a JOIN t1 b ON a.k = b.k AND t1.s = b.s",
                          "SELECT t1.id FROM t1 JOIN t2 ON t1.k = t2.k JOIN t1 t3 ON t3.id = t2.id"}) {
    ProviderRunner run(memory.db);
    EXPECT_TRUE(run.Exec(sql)) << sql << ": " << run.Error();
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

// A statement's result table takes a name that no table has: two statements whose drawn
// names are the same, the first one's table still there, both give their rows.
TEST_F(QueryProviderTest, ResultTableNameAlreadyTakenIsDrawnAgain) {
  ProviderRunner first(memory.db);
  ProviderRunner second(memory.db);
  uint32_t draws = 0;
  first.provider.SetRandom([] { return 0x51B; });
  second.provider.SetRandom([&draws] { return ++draws < 3 ? 0x51B : 0x51C; });
  EXPECT_EQ(first.Rows("SELECT id FROM t1 WHERE k = 7"), (Rowset{"1"}));
  EXPECT_EQ(second.Rows("SELECT id FROM t1 WHERE k = 8"), (Rowset{"2"}));
  EXPECT_EQ(first.Rows("SELECT id FROM t1 WHERE k = 7"), (Rowset{"1"}));
}

}  // namespace
