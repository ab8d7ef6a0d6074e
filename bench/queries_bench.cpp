// Whole queries through the query component over an in-memory database, beside SQLite with
// the same rows and the same primary keys: the organizer's month query of events (qryLoadEvents)
// over 100,000 event rows, and GROUP BY with few and with many groups over 100,000 rows. Each
// run prepares, plans, fills the result table and reads every row of it; SQLite prepares and
// steps through every row. The counter "vs_sqlite" is our time over SQLite's (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/sql/join_test_util.h"
#include "engine/sql/qvo_query.h"
#include "engine/storage/dataset_test_support.h"
#include "platform/core/random.h"

namespace {

constexpr double kFirstDay = 46000;
constexpr int kDays = 365;
constexpr double kMonthFrom = kFirstDay + 120;
constexpr double kMonthTo = kFirstDay + 150;
constexpr int kEvents = 100000;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

// A memory table with fields and a primary key "PK" on ID.
void CreateTable(TQvoDataBase& db, const char* name, const TInternalFields& fields) {
  TTableDef def;
  def.SetTableName(name);
  def.SetMemory(true);
  def.SetVersion(kEngineVersion);
  for (int i = 0; i < fields.Count(); ++i) {
    const TInternalFieldItem& item = *fields.GetItem(i);
    tabledefs_test::AddField(def, item.FieldName, item.DataType(), item.FieldSize - 1);
  }
  tabledefs_test::LayOut(def);
  def.SetDefaultBlobSize(64);
  tabledefs_test::AddIndex(def, {"PK", {"ID"}, true, true});
  db.MemoryTableMgr()->CreateTableDef(name, def);
}

void Open(TQvoDataBase& db, dataset_test::TTestQvoDataSet& ds, const char* name) {
  ds.SetDataBase(&db);
  ds.SetTableName(name);
  ds.SetMemory(true);
  ds.DataSetOpen();
}

// 10,000 event masters of 5 users with 10 dated rows each.
class TEventDatabases {
 public:
  TEventDatabases() {
    db_.SetDataBaseName("MEMORY");
    db_.Open();
    sqlite3_open(":memory:", &peer_);
    sqlite3_exec(peer_,
                 "CREATE TABLE EventMaster(ID INTEGER PRIMARY KEY, ResourceID INTEGER, "
                 "Description TEXT, StartTime REAL, Duration INTEGER, Notes TEXT, "
                 "IconIndex INTEGER, FromOutlook INTEGER, AlarmID INTEGER, Repeating INTEGER);"
                 "CREATE TABLE EventDetail(ID INTEGER PRIMARY KEY, EventMasterID INTEGER, "
                 "EventDate REAL); BEGIN;",
                 nullptr, nullptr, nullptr);
    for (const char* name : {"EventMaster", "EventDetail"})
      CreateTable(db_, name, *JoinTestCatalog().Find(name));
    RandomSource random(77);
    sqlite3_stmt* master = nullptr;
    sqlite3_stmt* detail = nullptr;
    sqlite3_prepare_v2(peer_, "INSERT INTO EventMaster VALUES(?, ?, ?, 0.5, 30, NULL, -1, 0, 0, 0)",
                       -1, &master, nullptr);
    sqlite3_prepare_v2(peer_, "INSERT INTO EventDetail VALUES(?, ?, ?)", -1, &detail, nullptr);
    dataset_test::TTestQvoDataSet masters, details;
    Open(db_, masters, "EventMaster");
    Open(db_, details, "EventDetail");
    int detail_id = 0;
    for (int i = 1; i <= kEvents / 10; ++i) {
      const std::string text = "event " + std::to_string(i);
      masters.NewRecord();
      masters.Set("ResourceID", Variant(i % 5));
      masters.Set("Description", Variant(text));
      masters.Set("StartTime", Variant::FromDateTime(0.5));
      masters.Set("Duration", Variant(30));
      masters.AddRecord(true);
      sqlite3_bind_int(master, 1, i);
      sqlite3_bind_int(master, 2, i % 5);
      sqlite3_bind_text(master, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(master);
      sqlite3_reset(master);
      for (int j = 0; j < 10; ++j) {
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

  int RunOurs() {
    TQvoQuery query;
    query.SetDataBase(&db_);
    query.SetSQL(EventQueryText());
    query.ParamByName("parm1").SetAsInteger(2);
    query.ParamByName("parm2").SetValue(Variant::FromDateTime(kMonthFrom));
    query.ParamByName("parm3").SetValue(Variant::FromDateTime(kMonthTo));
    query.Open();
    return ReadAll(query);
  }
  int RunSQLite() {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(peer_,
                       "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, "
                       "m.Duration, m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating "
                       "from EventMaster m, EventDetail d where m.ID = d.EventMasterID and "
                       "m.ResourceID = ?1 and d.EventDate >= ?2 and d.EventDate <= ?3 "
                       "order by d.EventDate",
                       -1, &query, nullptr);
    sqlite3_bind_int(query, 1, 2);
    sqlite3_bind_double(query, 2, kMonthFrom);
    sqlite3_bind_double(query, 3, kMonthTo);
    return ReadAll(query);
  }

 private:
  TQvoDataBase db_;
  sqlite3* peer_ = nullptr;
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
    CreateTable(db_, "G", fields);
    sqlite3_open(":memory:", &peer_);
    sqlite3_exec(peer_, "CREATE TABLE G(k INTEGER, v INTEGER); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(peer_, "INSERT INTO G VALUES(?, ?)", -1, &insert, nullptr);
    dataset_test::TTestQvoDataSet rows;
    Open(db_, rows, "G");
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

template <typename Databases>
void Compare(benchmark::State& state, Databases& databases) {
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

void BM_MonthQuery(benchmark::State& state) {
  TEventDatabases databases;
  Compare(state, databases);
}
BENCHMARK(BM_MonthQuery)->Unit(benchmark::kMillisecond);

void BM_GroupBy(benchmark::State& state) {
  TGroupDatabases databases(static_cast<int>(state.range(0)));
  Compare(state, databases);
}
BENCHMARK(BM_GroupBy)->Arg(10)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
