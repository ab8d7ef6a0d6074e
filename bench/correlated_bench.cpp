// Correlated sub-queries on database files, beside SQLite on a file with the same rows and
// keys: an EXISTS and a scalar COUNT(*) sub-query that read the outer row, so each runs again
// for every one of the 2,000 outer rows over an inner table of 4,000 rows keyed on (k, id).
// The counter "vs_sqlite" is our time over SQLite's (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_support.h"
#include "engine/sql/qvo_query.h"
#include "platform/core/format.h"

namespace {

constexpr int kOuterRows = 2000;
constexpr int kInnerRows = 4000;

class TCorrelatedTables {
 public:
  explicit TCorrelatedTables(const char* sql) : sql_(sql) {
    db_.SetDirectory(folder_.Path());
    db_.SetDataBaseName("Correlated.qvo");
    db_.CreateDatabase();
    db_.Open();
    sqlite3_open(folder_.File("correlated.sqlite").c_str(), &peer_);
    Exec("CREATE TABLE o (id INTEGER, k INTEGER, PRIMARY KEY (id))");
    Exec("CREATE TABLE i (id INTEGER, k INTEGER, v INTEGER, PRIMARY KEY (k, id))");
    db_.StartTransaction();
    sqlite3_exec(peer_, "BEGIN", nullptr, nullptr, nullptr);
    RandomSource random(11);
    for (int n = 1; n <= kOuterRows; ++n)
      Exec(Format("INSERT INTO o (id, k) VALUES (%d, %d)", n,
                  static_cast<int>(random.Below(kOuterRows))));
    for (int n = 1; n <= kInnerRows; ++n)
      Exec(Format("INSERT INTO i (id, k, v) VALUES (%d, %d, %d)", n,
                  static_cast<int>(random.Below(kOuterRows)),
                  static_cast<int>(random.Below(1000))));
    db_.Commit();
    sqlite3_exec(peer_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TCorrelatedTables() { sqlite3_close(peer_); }

  int RunOurs() {
    TQvoQuery query;
    query.SetDataBase(&db_);
    query.SetSQL(sql_);
    query.Open();
    int rows = 0;
    for (query.First(); !query.Eof(); query.Next()) ++rows;
    return rows;
  }
  int RunSQLite() {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(peer_, sql_, -1, &query, nullptr);
    int rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) ++rows;
    sqlite3_finalize(query);
    return rows;
  }

 private:
  void Exec(const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&db_);
    query.SetSQL(sql);
    query.ExecSQL();
    sqlite3_exec(peer_, sql.c_str(), nullptr, nullptr, nullptr);
  }

  const char* sql_;
  TTempFolder folder_;  // both database files
  TQvoDataBase db_;
  sqlite3* peer_ = nullptr;
};

void BM_CorrelatedExistsOnDisk(benchmark::State& state) {
  TCorrelatedTables tables(
      "SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k AND i.v > 500)");
  bench::CompareWithSQLite(state, tables, bench::kOnFilesDefaults);
}
BENCHMARK(BM_CorrelatedExistsOnDisk)->Unit(benchmark::kMillisecond);

void BM_CorrelatedCountOnDisk(benchmark::State& state) {
  TCorrelatedTables tables(
      "SELECT id FROM o WHERE id > 0 AND 1 < (SELECT COUNT(*) FROM i WHERE i.k = o.k)");
  bench::CompareWithSQLite(state, tables, bench::kOnFilesDefaults);
}
BENCHMARK(BM_CorrelatedCountOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace
