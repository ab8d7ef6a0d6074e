// Whole queries through the query component over an in-memory database, beside SQLite with
// the same rows and the same primary keys: the organizer's month query of events (qryLoadEvents)
// over 100,000 event rows, and GROUP BY with few and with many groups over 100,000 rows. Each
// run prepares, plans, fills the result table and reads every row of it; SQLite prepares and
// steps through every row. The counter "vs_sqlite" is our time over SQLite's (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_support.h"
#include "engine/sql/qvo_query.h"

namespace {

constexpr double kMonthFrom = bench::kFirstDay + 120;
constexpr double kMonthTo = bench::kFirstDay + 150;
constexpr int kEvents = 100000;

// Every field of every row of an open query.
int ReadAll(TQvoQuery& query) {
  int rows = 0;
  for (query.First(); !query.Eof(); query.Next()) {
    for (int i = 0; i < query.Fields().Count(); ++i)
      benchmark::DoNotOptimize(query.Fields()[i].AsVariant());
    ++rows;
  }
  return rows;
}

int ReadAll(sqlite3_stmt* statement) {
  int rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
      benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
    ++rows;
  }
  sqlite3_finalize(statement);
  return rows;
}

// 10,000 event masters of 5 users with 10 dated rows each, in memory or in database files.
class TMonthQuery {
 public:
  explicit TMonthQuery(bool on_disk) : tables_(kEvents / 10, 10, on_disk) {}

  int RunOurs() {
    TQvoQuery query;
    query.SetDataBase(&tables_.Ours());
    query.SetSQL(EventQueryText());
    query.ParamByName("parm1").SetAsInteger(2);
    query.ParamByName("parm2").SetValue(Variant::FromDateTime(kMonthFrom));
    query.ParamByName("parm3").SetValue(Variant::FromDateTime(kMonthTo));
    query.Open();
    return ReadAll(query);
  }
  int RunSQLite() {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(tables_.Peer(), bench::TEventTables::PeerQueryText(true).c_str(), -1,
                       &query, nullptr);
    sqlite3_bind_int(query, 1, 2);
    sqlite3_bind_double(query, 2, kMonthFrom);
    sqlite3_bind_double(query, 3, kMonthTo);
    return ReadAll(query);
  }

 private:
  bench::TEventTables tables_;
};

// 100,000 rows (k, v) with k spread over groups values.
class TGroupDatabases {
 public:
  explicit TGroupDatabases(int groups) {
    db_.SetDataBaseName("MEMORY");
    db_.Open();
    TInternalFields fields;
    for (const char* name : {"ID", "k", "v"}) {
      TInternalFieldItem& item = *fields.Add();
      item.FieldName = name;
      item.SetDataType(name[0] == 'I' ? ftAutoInc : ftInteger);
    }
    bench::CreateMemoryTable(db_, "G", fields);
    sqlite3_open(":memory:", &peer_);
    sqlite3_exec(peer_, "CREATE TABLE G(k INTEGER, v INTEGER); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(peer_, "INSERT INTO G VALUES(?, ?)", -1, &insert, nullptr);
    dataset_test::TTestQvoDataSet rows;
    bench::OpenTable(db_, rows, "G");
    RandomSource random(5);
    for (int i = 0; i < kEvents; ++i) {
      const int k = static_cast<int>(random.Below(static_cast<uint32_t>(groups)));
      const int v = static_cast<int>(random.Below(1000));
      rows.NewRecord();
      rows.Set("k", Variant(k));
      rows.Set("v", Variant(v));
      rows.AddRecord(true);
      sqlite3_bind_int(insert, 1, k);
      sqlite3_bind_int(insert, 2, v);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(peer_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TGroupDatabases() { sqlite3_close(peer_); }

  static constexpr const char* kSql = "select k, count(*), sum(v), max(v) from G group by k";
  int RunOurs() {
    TQvoQuery query;
    query.SetDataBase(&db_);
    query.SetSQL(kSql);
    query.Open();
    return ReadAll(query);
  }
  int RunSQLite() {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(peer_, kSql, -1, &query, nullptr);
    return ReadAll(query);
  }

 private:
  TQvoDataBase db_;
  sqlite3* peer_ = nullptr;
};

void BM_MonthQuery(benchmark::State& state) {
  TMonthQuery query(false);
  bench::CompareWithSQLite(state, query, bench::kInMemory);
}
BENCHMARK(BM_MonthQuery)->Unit(benchmark::kMillisecond);

// The same in database files, as the organizer runs it.
void BM_MonthQueryOnDisk(benchmark::State& state) {
  TMonthQuery query(true);
  bench::CompareWithSQLite(state, query, bench::kOnFilesNotFlushed);
}
BENCHMARK(BM_MonthQueryOnDisk)->Unit(benchmark::kMillisecond);

void BM_GroupBy(benchmark::State& state) {
  TGroupDatabases databases(static_cast<int>(state.range(0)));
  bench::CompareWithSQLite(state, databases, bench::kInMemory);
}
BENCHMARK(BM_GroupBy)->Arg(10)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
