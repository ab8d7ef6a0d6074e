// The organizer's event query (master rows of one user joined with their detail rows inside
// a date range) over an in-memory database, beside an in-memory SQLite database holding the
// same rows with the same primary keys. 1,000 master rows each have 10 or 100 detail rows;
// each run parses (prepares), plans and delivers every row on both sides. The counter "vs_sqlite" is our
// time over SQLite's for the same work (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "engine/sql/dataset_bridge.h"
#include "engine/sql/join_test_util.h"
#include "engine/storage/dataset_test_support.h"
#include "platform/core/random.h"

namespace {

constexpr int kMasters = 1000;
constexpr int kUsers = 5;
constexpr double kFirstDay = 46000;
constexpr int kDays = 365;
constexpr double kRangeFrom = kFirstDay + 100;
constexpr double kRangeTo = kFirstDay + 130;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same rows in both databases: master i belongs to user i % kUsers; detail rows get
// random dates within a year.
class TEventDatabases {
 public:
  explicit TEventDatabases(int details_per_master) {
    db_.SetDataBaseName("MEMORY");
    db_.Open();
    sqlite3_open(":memory:", &peer_);
    sqlite3_exec(peer_,
                 "CREATE TABLE EventMaster(ID INTEGER PRIMARY KEY, ResourceID INTEGER, "
                 "Description TEXT, StartTime REAL, Duration INTEGER, Notes TEXT, "
                 "IconIndex INTEGER, FromOutlook INTEGER, AlarmID INTEGER, Repeating INTEGER);"
                 "CREATE TABLE EventDetail(ID INTEGER PRIMARY KEY, EventMasterID INTEGER, "
                 "EventDate REAL);",
                 nullptr, nullptr, nullptr);
    for (const char* name : {"EventMaster", "EventDetail"}) CreateTable(name);
    RandomSource random(77);
    sqlite3_exec(peer_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* master = nullptr;
    sqlite3_stmt* detail = nullptr;
    sqlite3_prepare_v2(peer_, "INSERT INTO EventMaster VALUES(?, ?, ?, 0.5, 30, NULL, -1, 0, 0, 0)",
                       -1, &master, nullptr);
    sqlite3_prepare_v2(peer_, "INSERT INTO EventDetail VALUES(?, ?, ?)", -1, &detail, nullptr);
    dataset_test::TTestQvoDataSet masters, details;
    Open(masters, "EventMaster");
    Open(details, "EventDetail");
    int detail_id = 0;
    for (int i = 1; i <= kMasters; ++i) {
      const std::string text = "event " + std::to_string(i);
      masters.NewRecord();
      masters.Set("ResourceID", Variant(i % kUsers));
      masters.Set("Description", Variant(text));
      masters.Set("StartTime", Variant::FromDateTime(0.5));
      masters.Set("Duration", Variant(30));
      masters.AddRecord(true);
      sqlite3_bind_int(master, 1, i);
      sqlite3_bind_int(master, 2, i % kUsers);
      sqlite3_bind_text(master, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(master);
      sqlite3_reset(master);
      for (int j = 0; j < details_per_master; ++j) {
        const double day = kFirstDay + random.Below(kDays);
        details.NewRecord();
        details.Set("EventMasterID", Variant(i));
        details.Set("EventDate", Variant::FromDateTime(day));
        details.AddRecord(true);
        sqlite3_bind_int(detail, 1, ++detail_id);
        sqlite3_bind_int(detail, 2, i);
        sqlite3_bind_double(detail, 3, day);
        sqlite3_step(detail);
        sqlite3_reset(detail);
      }
    }
    sqlite3_finalize(master);
    sqlite3_finalize(detail);
    sqlite3_exec(peer_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TEventDatabases() { sqlite3_close(peer_); }

  // Rows of the event query for user 2, fields read as the result set reads them.
  int RunOurs() {
    TJoinRowSourceFactory factory = DatasetRowSourceFactory(&db_);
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
    sqlite3_prepare_v2(peer_,
                       "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, "
                       "m.Duration, m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating "
                       "from EventMaster m, EventDetail d where m.ID = d.EventMasterID and "
                       "m.ResourceID = ?1 and d.EventDate >= ?2 and d.EventDate <= ?3",
                       -1, &query, nullptr);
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
  void CreateTable(const char* name) {
    TTableDef def;
    def.SetTableName(name);
    def.SetMemory(true);
    def.SetVersion(kEngineVersion);
    const TInternalFields& fields = *JoinTestCatalog().Find(name);
    for (int i = 0; i < fields.Count(); ++i) {
      const TInternalFieldItem& item = *fields.GetItem(i);
      tabledefs_test::AddField(def, item.FieldName, item.DataType(), item.FieldSize - 1);
    }
    tabledefs_test::LayOut(def);
    def.SetDefaultBlobSize(64);
    tabledefs_test::AddIndex(def, {"PK", {"ID"}, true, true});
    db_.MemoryTableMgr()->CreateTableDef(name, def);
  }
  void Open(dataset_test::TTestQvoDataSet& ds, const char* name) {
    ds.SetDataBase(&db_);
    ds.SetTableName(name);
    ds.SetMemory(true);
    ds.DataSetOpen();
    ds.InternalSetIndexName("PK");
  }

  TQvoDataBase db_;
  sqlite3* peer_ = nullptr;
};

void BM_EventJoin(benchmark::State& state) {
  TEventDatabases databases(static_cast<int>(state.range(0)));
  double ours = 0, theirs = 0;
  int rows = 0;
  for (auto _ : state) {
    ours += Seconds([&] { rows = databases.RunOurs(); });
    state.PauseTiming();
    int peer_rows = 0;
    theirs += Seconds([&] { peer_rows = databases.RunSQLite(); });
    if (peer_rows != rows) state.SkipWithError("row counts differ from SQLite");
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["vs_sqlite"] = ours / theirs;
}
BENCHMARK(BM_EventJoin)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
