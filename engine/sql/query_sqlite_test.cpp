// Differential test: random tables in the in-memory database and in SQLite, the same SELECTs
// on both (joins, grouping, ordering, IN, BETWEEN, LIKE, DISTINCT), the same rows expected.
// Known differences of the dialect are kept out of the statements: an aggregate over no rows
// gives 0 here (SQLite: NULL), so whole-table aggregates always see rows; LIKE here compares
// case-sensitively, so the texts are lower case; rows of equal sort keys may come in any
// order, so ordered statements select only their sort keys.

#include <gtest/gtest.h>

#include "engine/sql/sqlite_peer_test_util.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

class QuerySqliteDifferential : public ::testing::TestWithParam<bool> {};

TEST_P(QuerySqliteDifferential, RandomTablesGiveTheSameRows) {
  size_t compared = 0;  // rows SQLite delivered, all cases and seeds
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource random(seed);
    OurDatabase mem(GetParam());
    SqliteRows peer;
    // Texts as long as their column, too.
    const char* texts[] = {"ab", "abc", "b", "bc", "cdefghij", nullptr};
    for (const char* table : {"a", "b"}) {
      mem.Exec(Format("CREATE TABLE %s (x INTEGER, y INTEGER, s VARCHAR(8), f FLOAT)", table));
      peer.Exec(Format("CREATE TABLE %s (x INTEGER, y INTEGER, s TEXT, f REAL)", table));
      for (int i = 0; i < 40; ++i) {
        const std::string x = random.Below(10) == 0 ? "NULL" : std::to_string(random.Below(10));
        const std::string y = std::to_string(random.Below(21));
        const char* s = texts[random.Below(6)];
        const std::string f =
            random.Below(8) == 0 ? "NULL" : Format("%.2f", random.Below(40) / 4.0 - 2);
        const std::string sql =
            Format("INSERT INTO %s (x, y, s, f) VALUES (%s, %s, %s, %s)", table, x.c_str(),
                   y.c_str(), s ? ("'" + std::string(s) + "'").c_str() : "NULL", f.c_str());
        mem.Exec(sql);
        peer.Exec(sql);
      }
    }
    const int k1 = static_cast<int>(random.Below(10));
    const int k2 = k1 + static_cast<int>(random.Below(10));
    struct Case {
      std::string sql;
      bool ordered;
    };
    const std::vector<Case> cases = {
        {Format("select a.x, b.y from a, b where a.x = b.x and a.y > %d", k1), false},
        {Format("select a.x, a.s, b.s from a inner join b on a.x = b.x where b.y <= %d", k2),
         false},
        {Format("select a.x, b.y from a left outer join b on a.x = b.x where a.y < %d", k1),
         false},
        {Format("select x, s from a where y between %d and %d", k1, k2), false},
        {Format("select y from a where x in (%d, %d, 3)", k1, k2 % 10), false},
        {"select s, y from a where s like 'a%'", false},
        {"select s, y from b where s like '%c'", false},
        {"select x, count(*) from a group by x", false},
        {"select x, count(s), sum(y), min(y), max(y) from b where x is not null group by x",
         false},
        {"select count(*), sum(x), max(y) from a", false},
        {"select distinct x from a", false},
        {"select distinct s from b where s is not null", false},
        {"select y from a order by y desc", true},
        {"select x, y from b where x is not null order by x, y", true},
        {Format("select a.x, count(*) from a, b where a.x = b.x and b.y > %d group by a.x", k1),
         false},
        // Comparisons of number fields with constants, answered from the record bytes.
        {Format("select x, y, f from a where x >= %d and y <> 3 and f < %d.5", k1 % 10, k2 % 10),
         false},
        {Format("select y, f from b where %d > x and f >= -1.25", k2 % 10), false},
        {Format("select a.x, b.f from a, b where a.x = b.x and b.f > %d and a.y <= %d",
                k1 % 8 - 2, k2), false},
        {"select s, count(*) from b group by s", false},
    };
    for (const Case& c : cases) {
      ProviderRunner run(mem.db);
      std::vector<std::string> ours = NormalizedRows(run.Rows(c.sql));
      std::vector<std::string> theirs = peer.Rows(c.sql);
      if (!c.ordered) {
        ours = Sorted(ours);
        theirs = Sorted(theirs);
      }
      EXPECT_EQ(ours, theirs) << c.sql;
      compared += theirs.size();
    }
  }
  EXPECT_GT(compared, 1000u);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, QuerySqliteDifferential, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Disk" : "Memory";
                         });


// Scans of a table on disk whose conditions compare number fields with constants (answered
// from the records' bytes where the page cache holds them, else from records read), alone or
// beside conditions only the evaluator answers, passing few rows or most, filtering one side
// of a join: the same rows as SQLite's with the file's pages not read yet, some of them held,
// all of them held, after rows changed, inside a transaction that changes rows and after its
// rollback.
TEST(QuerySqliteScans, ScansOfATableOnDiskGiveTheSameRowsWhateverTheCacheHolds) {
  RandomSource random(54);
  OurDatabase ours(true);
  SqliteRows peer;
  ours.db.SetFlushToDisk(false);
  for (const char* sql : {"CREATE TABLE t (ID AUTOINC, x INTEGER, f FLOAT, s VARCHAR(30), "
                          "PRIMARY KEY (ID))",
                          "CREATE TABLE u (tid INTEGER, y INTEGER)"})
    ours.Exec(sql);
  peer.Exec("CREATE TABLE t (ID INTEGER PRIMARY KEY, x INTEGER, f REAL, s TEXT);"
            "CREATE TABLE u (tid INTEGER, y INTEGER)");
  const char* texts[] = {"apple", "avocado", "banana", "cherry", nullptr};
  constexpr int kRows = 3000;  // some fifty pages of records
  ours.db.StartTransaction();
  peer.Exec("BEGIN");
  for (int id = 1; id <= kRows; ++id) {
    const std::string x = random.Below(10) == 0 ? "NULL" : std::to_string(random.Below(100));
    const std::string f =
        random.Below(10) == 0 ? "NULL" : Format("%.2f", random.Below(400) / 40.0);
    const char* s = texts[random.Below(5)];
    const std::string values = Format("(%s, %s, %s)", x.c_str(), f.c_str(),
                                      s ? ("'" + std::string(s) + "'").c_str() : "NULL");
    ours.Exec("INSERT INTO t (x, f, s) VALUES " + values);
    peer.Exec(Format("INSERT INTO t (ID, x, f, s) VALUES (%d, ", id) + values.substr(1));
    if (id % 10 == 0) {
      const std::string pair = Format("INSERT INTO u (tid, y) VALUES (%d, %d)", id,
                                      static_cast<int>(random.Below(5)));
      ours.Exec(pair);
      peer.Exec(pair);
    }
  }
  ours.db.Commit();
  peer.Exec("COMMIT");
  const char* statements[] = {
      "select ID, x from t where f >= 2.5 and f < 3",  // few rows pass
      "select ID, f from t where x <> 7",              // most rows pass
      "select ID, s from t where x < 50 and s like 'a%'",
      "select ID from t where x >= 0 and s is not null",  // most pass, then evaluated
      "select t.ID, u.y from t, u where t.ID = u.tid and t.f < 4",
  };
  auto compare = [&](const char* state) {
    SCOPED_TRACE(state);
    size_t rows = 0;
    for (const char* sql : statements) {
      ProviderRunner run(ours.db);
      const std::vector<std::string> theirs = Sorted(peer.Rows(sql));
      EXPECT_EQ(Sorted(NormalizedRows(run.Rows(sql))), theirs) << sql;
      rows += theirs.size();
    }
    EXPECT_GT(rows, size_t{kRows});
  };
  auto reopen = [&] {
    ours.db.Close();
    ours.db.Open();
  };
  auto change = [&](const char* sql) {
    ours.Exec(sql);
    peer.Exec(sql);
  };
  reopen();
  compare("no page read yet");
  reopen();
  ProviderRunner(ours.db).Rows("select x from t where ID between 700 and 1300");
  compare("some pages held");
  compare("every page held");
  change("UPDATE t SET x = 7, f = 2.75 WHERE ID >= 1200 AND ID < 1500");
  compare("rows changed");
  ours.db.StartTransaction();
  peer.Exec("BEGIN");
  change("UPDATE t SET x = NULL, f = 2.5 WHERE ID >= 100 AND ID < 400");
  compare("rows changed inside a transaction");
  ours.db.Rollback();
  peer.Exec("ROLLBACK");
  compare("the transaction rolled back");
}

}  // namespace
