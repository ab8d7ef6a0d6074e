// Differential test: random tables in the in-memory database and in SQLite, the same SELECTs
// on both (joins, grouping, ordering, IN, BETWEEN, LIKE, DISTINCT), the same rows expected.
// Known differences of the dialect are kept out of the statements: an aggregate over no rows
// gives 0 here (SQLite: NULL), so whole-table aggregates always see rows; LIKE here compares
// case-sensitively, so the texts are lower case; rows of equal sort keys may come in any
// order, so ordered statements select only their sort keys.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

#include "engine/sql/query_test_util.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

// "NULL", or the value as a number when it reads as one, else the text.
std::string Normalized(const std::string& text, bool is_null) {
  if (is_null) return "NULL";
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (!text.empty() && end != nullptr && *end == '\0') return Format("%.6g", number);
  return text;
}

class SqliteRows {
 public:
  SqliteRows() { sqlite3_open(":memory:", &db_); }
  ~SqliteRows() { sqlite3_close(db_); }
  SqliteRows(const SqliteRows&) = delete;
  SqliteRows& operator=(const SqliteRows&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
  }
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const bool is_null = sqlite3_column_type(statement, i) == SQLITE_NULL;
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += (i ? "," : "") +
               Normalized(text ? reinterpret_cast<const char*>(text) : "", is_null);
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::vector<std::string> NormalizedRows(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const std::string& row : rows) {
    std::string normalized;
    size_t start = 0;
    for (;;) {
      const size_t comma = row.find(',', start);
      const std::string cell = row.substr(start, comma == std::string::npos ? std::string::npos
                                                                            : comma - start);
      normalized += (start ? "," : "") + Normalized(cell == "NULL" ? "" : cell, cell == "NULL");
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    out.push_back(normalized);
  }
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The in-memory database, or a database file in a temporary folder.
class OurDatabase {
 public:
  explicit OurDatabase(bool on_disk) {
    if (on_disk) {
      db.SetDirectory(folder_.Path());
      db.SetDataBaseName("Diff.qvo");
      db.CreateDatabase();
    } else {
      db.SetDataBaseName("MEMORY");
    }
    db.Open();
  }
  void Exec(const std::string& sql) {
    ProviderRunner runner(db);
    ASSERT_TRUE(runner.Exec(sql)) << sql << ": " << runner.Error();
  }
  TQvoDataBase db;

 private:
  TTempFolder folder_;
};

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

}  // namespace
