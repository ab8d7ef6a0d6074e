// The organizer's event query (master rows of one user joined with their detail rows inside
// a date range) over an in-memory database, beside an in-memory SQLite database holding the
// same rows with the same primary keys. 1,000 master rows each have 10 or 100 detail rows;
// each run parses (prepares), plans and delivers every row on both sides. The counter "vs_sqlite" is our
// time over SQLite's for the same work (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_support.h"
#include "engine/sql/dataset_bridge.h"

namespace {

constexpr int kMasters = 1000;
constexpr double kRangeFrom = bench::kFirstDay + 100;
constexpr double kRangeTo = bench::kFirstDay + 130;

class TEventJoin {
 public:
  explicit TEventJoin(int details_per_master) : tables_(kMasters, details_per_master) {}

  // Rows of the event query for user 2, fields read as the result set reads them.
  int RunOurs() {
    TJoinRowSourceFactory factory = DatasetRowSourceFactory(&tables_.Ours());
    PlannedQuery query([factory](const std::string& name, bool) { return factory(name, true); },
                       EventQueryText(),
                       {{"parm1", Variant(2)},
                        {"parm2", Variant::FromDateTime(kRangeFrom)},
                        {"parm3", Variant::FromDateTime(kRangeTo)}});
    TQvoBaseJoinDataProvider* root = query.Mgr().RootProvider();
    int rows = 0;
    Variant value;
    for (bool found = query.Mgr().First(); found; found = query.Mgr().Next()) {
      for (int i = 0; i < root->GetFields().Count(); ++i) root->GetFieldValue(i, value);
      ++rows;
    }
    return rows;
  }
  // The same query, prepared each time as ours is parsed and planned each time.
  int RunSQLite() {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(tables_.Peer(), bench::TEventTables::PeerQueryText(false).c_str(), -1,
                       &query, nullptr);
    sqlite3_bind_int(query, 1, 2);
    sqlite3_bind_double(query, 2, kRangeFrom);
    sqlite3_bind_double(query, 3, kRangeTo);
    int rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
      for (int i = 0; i < 11; ++i) benchmark::DoNotOptimize(sqlite3_column_text(query, i));
      ++rows;
    }
    sqlite3_finalize(query);
    return rows;
  }

 private:
  bench::TEventTables tables_;
};

void BM_EventJoin(benchmark::State& state) {
  TEventJoin join(static_cast<int>(state.range(0)));
  bench::CompareWithSQLite(state, join, bench::kInMemory);
}
BENCHMARK(BM_EventJoin)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
