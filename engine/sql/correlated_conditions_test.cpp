// Conditions that read more than the table they are pushed into: correlated sub-queries (IN,
// EXISTS, ANY, ALL and scalar) beside conditions on the outer table, and IN lists and function
// arguments that name the other table of a join. Small fixtures show each case; a property
// test over random tables compares them with SQLite, on data without NULLs.

#include <gtest/gtest.h>

#include "engine/sql/sqlite_peer_test_util.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

class CorrelatedConditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory.Exec({"CREATE TABLE t1 (id INTEGER, k INTEGER, a INTEGER, s VARCHAR(10))",
                 "CREATE TABLE t2 (id INTEGER, k INTEGER)",
                 "INSERT INTO t1 (id, k, a, s) VALUES (1, 7, 1, 'hello')",
                 "INSERT INTO t1 (id, k, a, s) VALUES (2, 8, 5, 'world')",
                 "INSERT INTO t2 (id, k) VALUES (5, 7)"});
  }
  std::vector<std::string> Rows(const std::string& sql) {
    ProviderRunner run(memory.db);
    return Sorted(run.Rows(sql));
  }
  bool Exec(const std::string& sql) {
    ProviderRunner run(memory.db);
    const bool ok = run.Exec(sql);
    EXPECT_TRUE(ok) << sql << ": " << run.Error();
    return ok;
  }
  MemoryDatabase memory;
};

using Rowset = std::vector<std::string>;

TEST_F(CorrelatedConditionsTest, CorrelatedSubqueryBesideAnOuterConditionSeesTheTestedRow) {
  struct Case {
    const char* sql;
    Rowset rows;
  } cases[] = {
      {"SELECT id FROM t1 WHERE k = 7 AND EXISTS (SELECT k FROM t2 WHERE t1.id > 0)", {"1"}},
      {"SELECT id FROM t1 WHERE k IN (SELECT k FROM t2 WHERE t2.k = t1.k)", {"1"}},
      {"SELECT id FROM t1 WHERE id > 0 AND k IN (SELECT k FROM t2 WHERE t2.k = t1.k)", {"1"}},
      {"SELECT id FROM t1 WHERE id > 0 AND k NOT IN (SELECT k FROM t2 WHERE t2.k = t1.k)",
       {"2"}},
      {"SELECT id FROM t1 WHERE a < 9 AND k = ANY (SELECT k FROM t2 WHERE t2.k >= t1.k)", {"1"}},
      {"SELECT id FROM t1 WHERE a < 9 AND k > ALL (SELECT k FROM t2 WHERE t2.k <> t1.a)", {"2"}},
      {"SELECT id FROM t1 WHERE a > 0 AND k = (SELECT k FROM t2 WHERE t2.k = t1.k)", {"1"}},
      {"SELECT id FROM t1 WHERE a > 0 AND 1 = (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.k)",
       {"1"}},
      {"SELECT id FROM t1 WHERE a > 0 AND NOT EXISTS (SELECT k FROM t2 WHERE t2.k = t1.k)",
       {"2"}},
      {"SELECT id FROM t1 WHERE a = 5 OR EXISTS (SELECT k FROM t2 WHERE t2.k = t1.k)",
       {"1", "2"}},
      // Two levels down: the inner sub-query reads the outermost row.
      {"SELECT id FROM t1 WHERE a > 0 AND EXISTS (SELECT id FROM t2 WHERE t2.id > 0 AND "
       "EXISTS (SELECT id FROM t2 x WHERE x.k = t1.k))",
       {"1"}},
      // The sub-query reads the other table of a join.
      {"SELECT t1.id, t2.id FROM t1, t2 WHERE t1.id > 0 AND "
       "EXISTS (SELECT id FROM t2 x WHERE x.k = t1.k AND x.id = t2.id)",
       {"1,5"}},
      {"SELECT t1.id, t2.id FROM t1, t2 WHERE t1.a < t2.id AND "
       "t2.k IN (SELECT k FROM t1 x WHERE x.id = t1.id)",
       {"1,5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
}

TEST_F(CorrelatedConditionsTest, SubqueriesNestedCloseToTheBoundRunAndSeeTheOutermostRow) {
  // Forty levels down, the innermost sub-query reads the outermost row: every level between
  // runs again for each row it is asked about.
  std::string sql = "SELECT id FROM t1 WHERE a > 0 AND k IN (SELECT k FROM t2 WHERE";
  for (int level = 0; level < 40; ++level) sql += " k IN (SELECT k FROM t2 WHERE";
  sql += " t2.k = t1.k" + std::string(41, ')');
  EXPECT_EQ(Rows(sql), Rowset{"1"});
}

TEST_F(CorrelatedConditionsTest, InListAndFunctionArgumentOfAJoinReadTheirOwnTable) {
  struct Case {
    const char* sql;
    Rowset rows;
  } cases[] = {
      {"SELECT t1.id, t2.id FROM t1, t2 WHERE t1.a IN (t2.id)", {"2,5"}},
      {"SELECT t1.id, t2.id FROM t1, t2 WHERE t1.a NOT IN (t2.id, 3)", {"1,5"}},
      // t1 has no field k2: read from the wrong table, it would not be found at all.
      {"SELECT t1.id, t2.id FROM t1, t2 WHERE t1.k IN (t2.k, 0) AND t1.a < 9", {"1,5"}},
      {"SELECT t1.id, t2.id FROM t1, t2 WHERE SUBSTRING(t1.s FROM 1 FOR t2.id) = 'hello'",
       {"1,5"}},
      {"SELECT t1.id FROM t1, t2 WHERE t1.k = t2.k AND "
       "SUBSTRING(t1.s FROM t2.id - 4 FOR 2) = 'he'",
       {"1"}},
      {"SELECT t1.id, t2.id FROM t1 JOIN t2 ON t1.a IN (t2.id, 2)", {"2,5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
}

TEST_F(CorrelatedConditionsTest, DeleteWithCorrelatedNotExistsDeletesOnlyTheUnmatchedRows) {
  ASSERT_TRUE(Exec("DELETE FROM t1 WHERE id > 0 AND NOT EXISTS (SELECT k FROM t2 WHERE "
                   "t2.k = t1.k)"));
  EXPECT_EQ(Rows("SELECT id FROM t1"), Rowset{"1"});
}

TEST_F(CorrelatedConditionsTest, UpdateWithCorrelatedConditionChangesOnlyTheMatchedRows) {
  ASSERT_TRUE(Exec("UPDATE t1 SET a = 0 WHERE a > 0 AND k IN (SELECT k FROM t2 WHERE t2.k = "
                   "t1.k)"));
  EXPECT_EQ(Rows("SELECT id, a FROM t1"), (Rowset{"1,0", "2,5"}));
}

// A sub-query in HAVING runs once per group and reads the group's values of the outer
// columns it names.
TEST_F(CorrelatedConditionsTest, CorrelatedSubqueryInHavingReadsTheGroupsValues) {
  ASSERT_TRUE(Exec("INSERT INTO t1 (id, k, a, s) VALUES (3, 8, 6, 'x')"));
  ASSERT_TRUE(Exec("INSERT INTO t2 (id, k) VALUES (6, 8)"));
  ASSERT_TRUE(Exec("INSERT INTO t2 (id, k) VALUES (7, 8)"));
  struct Case {
    const char* sql;
    Rowset rows;
  } cases[] = {
      {"SELECT k, COUNT(*) FROM t1 GROUP BY k HAVING EXISTS (SELECT id FROM t2 WHERE t2.k = "
       "t1.k AND t2.id > 5)",
       {"8,2"}},
      {"SELECT k FROM t1 GROUP BY k HAVING COUNT(*) = (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.k)",
       {"7", "8"}},
      {"SELECT k FROM t1 GROUP BY k HAVING COUNT(*) = (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.k "
       "AND t2.id > 5)",
       {"8"}},
      {"SELECT k FROM t1 GROUP BY k HAVING COUNT(*) < (SELECT COUNT(*) FROM t2 WHERE t2.k = t1.k)",
       {}},
      {"SELECT x.k, SUM(x.a) FROM t1 x GROUP BY x.k HAVING x.k IN (SELECT k FROM t2 WHERE "
       "t2.id = 5 OR t2.k <> x.k)",
       {"7,1"}},
      {"SELECT k, a FROM t1 GROUP BY k, a HAVING a > (SELECT MIN(id) FROM t2 WHERE t2.k = t1.k) "
       "- 1",
       {"8,6"}},
      // The condition's own part beside the sub-query's.
      {"SELECT k FROM t1 GROUP BY k HAVING SUM(a) > 5 AND NOT EXISTS (SELECT id FROM t2 WHERE "
       "t2.k = t1.k AND t2.id = 9)",
       {"8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
  // A column the result rows lack has no one value per group to read.
  ProviderRunner run(memory.db);
  EXPECT_FALSE(run.Exec("SELECT k FROM t1 GROUP BY k HAVING EXISTS (SELECT id FROM t2 WHERE "
                        "t2.id = t1.a)"));
  EXPECT_NE(run.Error().find("Column name in having clause not found: t1.a"), std::string::npos)
      << run.Error();
}

// Random statements over three tables without NULLs; each condition of ours has its
// SQLite form (ANY and ALL become EXISTS, SUBSTRING substr), the rest is the same text.
class ConditionGenerator {
 public:
  struct Sql {
    std::string ours;
    std::string peer;
  };

  explicit ConditionGenerator(RandomSource& random) : random_(random) {}

  // A condition on t1 alone.
  Sql Outer(const char* table) {
    static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
    static const char* const kColumns[] = {"id", "k", "a"};
    const std::string text = Format("%s.%s %s %d", table, kColumns[Below(3)], kOps[Below(6)],
                                    static_cast<int>(Below(6)));
    return {text, text};
  }

  // A condition of t3 rows correlated with the outer tables (t2 only when joined).
  std::string InnerWhere(bool joined) {
    const char* outer = joined && Below(2) == 0 ? "t2" : "t1";
    static const char* const kOps[] = {"=", "<>", "<", ">"};
    std::string text = Format("t3.%s %s %s.%s", Below(2) ? "k" : "b", kOps[Below(4)], outer,
                              Below(2) ? "k" : "a");
    switch (Below(4)) {
      case 0:
        text += Format(" AND t3.b > %d", static_cast<int>(Below(5)));
        break;
      case 1:
        text += Format(" AND %s.id > %d", joined ? "t2" : "t1", static_cast<int>(Below(5)));
        break;
      default:
        break;
    }
    return text;
  }

  // A correlated sub-query condition of one of the five kinds.
  Sql Subquery(bool joined) {
    static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
    const std::string where = InnerWhere(joined);
    const std::string value = Below(2) ? "t1.a" : "t1.k";
    const char* op = kOps[Below(6)];
    switch (Below(7)) {
      case 0: {
        const std::string text = "EXISTS (SELECT t3.b FROM t3 WHERE " + where + ")";
        return {text, text};
      }
      case 1: {
        const std::string text = "NOT EXISTS (SELECT t3.b FROM t3 WHERE " + where + ")";
        return {text, text};
      }
      case 2: {
        const char* in = Below(2) ? "IN" : "NOT IN";
        const std::string text =
            value + " " + in + " (SELECT t3.b FROM t3 WHERE " + where + ")";
        return {text, text};
      }
      case 3:
        return {value + " " + op + " ANY (SELECT t3.b FROM t3 WHERE " + where + ")",
                "EXISTS (SELECT 1 FROM t3 WHERE " + where + " AND " + value + " " + op +
                    " t3.b)"};
      case 4:
        return {value + " " + op + " ALL (SELECT t3.b FROM t3 WHERE " + where + ")",
                "NOT EXISTS (SELECT 1 FROM t3 WHERE " + where + " AND NOT (" + value + " " +
                    op + " t3.b))"};
      case 5: {
        const std::string text =
            value + " " + op + " (SELECT COUNT(*) FROM t3 WHERE " + where + ")";
        return {text, text};
      }
      default: {
        // t3.id is unique: one row or none (unknown, as in SQLite).
        const std::string text = value + " " + op + " (SELECT t3.b FROM t3 WHERE t3.id = " +
                                 (joined && Below(2) ? "t2.k" : "t1.k") + ")";
        return {text, text};
      }
    }
  }

  // An IN list or a function argument naming both tables of the join.
  Sql CrossTable() {
    switch (Below(3)) {
      case 0: {
        const std::string text = Format("t1.a %s (t2.b, t2.id, %d)", Below(2) ? "IN" : "NOT IN",
                                        static_cast<int>(Below(6)));
        return {text, text};
      }
      case 1:
        return {"SUBSTRING(t1.s FROM 1 FOR t2.n) = t2.s", "substr(t1.s, 1, t2.n) = t2.s"};
      default:
        return {"SUBSTRING(t2.s FROM t1.n + 1 FOR 2) = 'b'", "substr(t2.s, t1.n + 1, 2) = 'b'"};
    }
  }

  // Two conditions joined by AND or OR, the second one negated now and then.
  static Sql Combine(const Sql& a, const Sql& b, const char* op, bool negate) {
    const char* nt = negate ? "NOT " : "";
    return {"(" + a.ours + ") " + op + " " + nt + "(" + b.ours + ")",
            "(" + a.peer + ") " + op + " " + nt + "(" + b.peer + ")"};
  }

  // A whole statement: one table or a join of t1 and t2.
  Sql Statement() {
    const bool joined = Below(2) == 0;
    Sql condition;
    if (!joined) {
      condition = Mix(Outer("t1"), Subquery(false));
    } else {
      const Sql special = Below(3) == 0 ? CrossTable() : Subquery(true);
      condition = Mix(Below(2) ? Outer("t2") : Outer("t1"), special);
      if (Below(2)) condition = Combine({"t1.k = t2.k", "t1.k = t2.k"}, condition, "AND", false);
    }
    const char* from =
        joined ? "SELECT t1.id, t2.id FROM t1, t2 WHERE " : "SELECT t1.id FROM t1 WHERE ";
    return {from + condition.ours, from + condition.peer};
  }

 private:
  uint32_t Below(uint32_t bound) { return random_.Below(bound); }
  Sql Mix(const Sql& outer, const Sql& special) {
    const bool special_first = Below(2) == 0;
    const char* op = Below(4) == 0 ? "OR" : "AND";
    const bool negate = Below(5) == 0;
    return special_first ? Combine(special, outer, op, negate)
                         : Combine(outer, special, op, negate);
  }

  RandomSource& random_;
};

// Three random tables t1, t2, t3 without NULLs, the same in both databases; every other seed
// answers conditions on k from an index that k leads.
void FillRandomTables(uint64_t seed, RandomSource& random, OurDatabase& ours, SqliteRows& peer) {
  const char* texts[] = {"ab", "abc", "b", "bc", "a"};
  const char* tables[] = {"t1", "t2", "t3"};
  const int sizes[] = {8, 6, 6};
  for (int t = 0; t < 3; ++t) {
    ours.Exec(Format("CREATE TABLE %s (id INTEGER, k INTEGER, a INTEGER, b INTEGER, "
                     "n INTEGER, s VARCHAR(4)%s)",
                     tables[t], seed % 2 == 1 ? ", PRIMARY KEY (k, id)" : ""));
    peer.Exec(Format("CREATE TABLE %s (id INTEGER, k INTEGER, a INTEGER, b INTEGER, "
                     "n INTEGER, s TEXT)",
                     tables[t]));
    for (int i = 1; i <= sizes[t]; ++i) {
      const std::string insert = Format(
          "INSERT INTO %s (id, k, a, b, n, s) VALUES (%d, %d, %d, %d, %d, '%s')", tables[t], i,
          static_cast<int>(random.Below(6)), static_cast<int>(random.Below(6)),
          static_cast<int>(random.Below(6)), static_cast<int>(random.Below(4)),
          texts[random.Below(5)]);
      ours.Exec(insert);
      peer.Exec(insert);
    }
  }
}

// Random grouped statements over t1 whose HAVING holds a sub-query over t3 correlated with
// the grouping columns, beside a condition on the group's aggregates.
class HavingGenerator {
 public:
  explicit HavingGenerator(RandomSource& random) : random_(random) {}

  ConditionGenerator::Sql Statement() {
    const bool two = Below(2) == 0;
    const std::string select = two ? "SELECT t1.k, t1.a, SUM(t1.b) FROM t1"
                                   : "SELECT t1.k, COUNT(*) FROM t1";
    const std::string where =
        Below(2) ? Format(" WHERE t1.b %s %d", Below(2) ? "<" : ">", static_cast<int>(Below(6)))
                 : "";
    const std::string group = two ? " GROUP BY t1.k, t1.a HAVING " : " GROUP BY t1.k HAVING ";
    auto grouped = [&] { return std::string(two && Below(2) ? "t1.a" : "t1.k"); };
    static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
    const std::string inner = Format("t3.%s %s %s", Below(2) ? "k" : "b", kOps[Below(4)],
                                     grouped().c_str()) +
                              (Below(2) ? Format(" AND t3.a > %d", static_cast<int>(Below(4)))
                                        : "");
    ConditionGenerator::Sql sub;
    switch (Below(5)) {
      case 0:
        sub.ours = sub.peer = "EXISTS (SELECT t3.b FROM t3 WHERE " + inner + ")";
        break;
      case 1:
        sub.ours = sub.peer = "NOT EXISTS (SELECT t3.b FROM t3 WHERE " + inner + ")";
        break;
      case 2:
        sub.ours = sub.peer = grouped() + (Below(2) ? " IN" : " NOT IN") +
                              " (SELECT t3.b FROM t3 WHERE " + inner + ")";
        break;
      case 3:
        sub.ours = sub.peer = std::string(two ? "SUM(t1.b)" : "COUNT(*)") + " " +
                              kOps[Below(6)] + " (SELECT COUNT(*) FROM t3 WHERE " + inner + ")";
        break;
      default:
        // t3.id is unique: one row or none.
        sub.ours = sub.peer = grouped() + " " + kOps[Below(6)] +
                              " (SELECT t3.b FROM t3 WHERE t3.id = " + grouped() + ")";
        break;
    }
    const std::string own = Format("%s %s %d", two ? "SUM(t1.b)" : "COUNT(*)",
                                   kOps[Below(6)], static_cast<int>(Below(5)));
    const ConditionGenerator::Sql condition =
        Below(3) == 0 ? sub
                      : ConditionGenerator::Combine({own, own}, sub, Below(3) ? "AND" : "OR",
                                                    Below(4) == 0);
    const std::string head = select + where + group;
    return {head + condition.ours, head + condition.peer};
  }

 private:
  uint32_t Below(uint32_t bound) { return random_.Below(bound); }
  RandomSource& random_;
};

// Runs 25 statements of a Generator on each of three seeds' random tables, here (on disk or
// in memory) and on SQLite, and compares their rows. Returns how many rows SQLite delivered.
template <typename Generator>
size_t CompareRandomStatements(bool disk) {
  size_t compared = 0;
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource random(seed);
    OurDatabase ours(disk);
    SqliteRows peer;
    FillRandomTables(seed, random, ours, peer);
    Generator generator(random);
    for (int i = 0; i < 25; ++i) {
      const ConditionGenerator::Sql sql = generator.Statement();
      ProviderRunner run(ours.db);
      const std::vector<std::string> expected = Sorted(peer.Rows(sql.peer));
      EXPECT_EQ(Sorted(NormalizedRows(run.Rows(sql.ours))), expected)
          << "seed " << seed << ": " << sql.ours << "\nSQLite: " << sql.peer;
      compared += expected.size();
    }
  }
  return compared;
}

class CorrelatedConditionsSqlite : public ::testing::TestWithParam<bool> {};

TEST_P(CorrelatedConditionsSqlite, RandomCorrelatedAndCrossTableConditionsGiveTheSameRows) {
  EXPECT_GT(CompareRandomStatements<ConditionGenerator>(GetParam()), 200u);
}

TEST_P(CorrelatedConditionsSqlite, RandomCorrelatedSubqueriesInHavingGiveTheSameGroups) {
  EXPECT_GT(CompareRandomStatements<HavingGenerator>(GetParam()), 100u);
}

// A sub-query asked about hundreds of outer rows keeps its tables and result table from one
// row to the next and makes the result table anew now and then: every row still gets the
// answer for its own values.
TEST_P(CorrelatedConditionsSqlite, SubqueryRunForHundredsOfRowsAnswersEachRowForItsOwnValues) {
  OurDatabase ours(GetParam());
  SqliteRows peer;
  const char* const schema[] = {"CREATE TABLE o (id INTEGER, k INTEGER, PRIMARY KEY (id))",
                                "CREATE TABLE i (id INTEGER, k INTEGER, v INTEGER, "
                                "PRIMARY KEY (k, id))"};
  for (const char* sql : schema) {
    ours.Exec(sql);
    peer.Exec(sql);
  }
  RandomSource random(5);
  std::vector<std::string> inserts;
  for (int n = 1; n <= 150; ++n)
    inserts.push_back(Format("INSERT INTO o (id, k) VALUES (%d, %d)", n,
                             static_cast<int>(random.Below(40))));
  for (int n = 1; n <= 200; ++n)
    inserts.push_back(Format("INSERT INTO i (id, k, v) VALUES (%d, %d, %d)", n,
                             static_cast<int>(random.Below(40)),
                             static_cast<int>(random.Below(10))));
  for (const std::string& sql : inserts) {
    ours.Exec(sql);
    peer.Exec(sql);
  }
  const char* const statements[] = {
      "SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k AND i.v > 5)",
      "SELECT id FROM o WHERE id > 0 AND 2 < (SELECT COUNT(*) FROM i WHERE i.k = o.k)",
      "SELECT id FROM o WHERE o.id IN (SELECT id FROM i WHERE i.k < o.k AND i.v < 5)",
      "SELECT id FROM o WHERE id < (SELECT MAX(v) FROM i WHERE i.k = o.k) * 30",
  };
  for (const char* sql : statements) {
    ProviderRunner run(ours.db);
    const std::vector<std::string> expected = Sorted(peer.Rows(sql));
    EXPECT_GT(expected.size(), 10u) << sql;
    EXPECT_EQ(Sorted(NormalizedRows(run.Rows(sql))), expected) << sql;
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, CorrelatedConditionsSqlite,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Disk" : "Memory";
                         });

}  // namespace
