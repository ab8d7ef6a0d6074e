// Shared by the benchmarks that compare with SQLite: a stopwatch, the loop that times our
// side and SQLite's side of one piece of work in turn, and the organizer's event tables
// filled with the same rows in an in-memory database of ours and an in-memory SQLite one.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/sql/join_test_util.h"
#include "engine/sql/qvo_query.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/random.h"

namespace bench {

// Wall-clock seconds work takes.
inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds (user and system, every thread of this process) work takes: on a machine that
// other programs load, what a step costs apart from waiting for a processor.
inline double CpuSeconds(const std::function<void()>& work) {
  timespec start{}, end{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  work();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) +
         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// Benchmarks that measure a whole process (its peak memory) run this program again with
// kChildModeFlag, a mode name and the mode's arguments; the mode's routine returns the exit
// code.
inline constexpr const char* kChildModeFlag = "--child-mode";
using TChildMode = std::function<int(const std::vector<std::string>& args)>;
inline std::map<std::string, TChildMode>& ChildModes() {
  static std::map<std::string, TChildMode> modes;
  return modes;
}
// Registers a mode at start-up; returns true.
inline bool RegisterChildMode(const std::string& name, TChildMode mode) {
  ChildModes()[name] = std::move(mode);
  return true;
}

// The labels that name both sides' settings, as the benchmarks' results show them.
inline constexpr const char* kInMemory = "both in memory (ours MEMORY, SQLite :memory:)";
inline constexpr const char* kOnFilesNotFlushed =
    "on files; ours FlushToDisk off; SQLite journal_mode=DELETE synchronous=OFF";
inline constexpr const char* kOnFilesDefaults =
    "on files, both defaults; ours FlushToDisk on; SQLite journal_mode=DELETE synchronous=FULL";

// Times databases.RunOurs() and, outside the measured time, databases.RunSQLite(), both of
// which return their row counts; the counter "vs_sqlite" is our time over SQLite's (below 1:
// faster). Row counts that differ stop the benchmark with an error. settings, the result's
// label, names both sides' settings (the report shows it under the benchmark's table).
template <typename Databases>
void CompareWithSQLite(benchmark::State& state, Databases& databases,
                       const char* settings = nullptr) {
  if (settings != nullptr) state.SetLabel(settings);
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

// A memory table of fields with a unique primary key "PK" on ID.
inline void CreateMemoryTable(TQvoDataBase& db, const char* name, const TInternalFields& fields) {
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

inline void OpenTable(TQvoDataBase& db, dataset_test::TTestQvoDataSet& ds, const char* name,
                      bool memory = true) {
  ds.SetDataBase(&db);
  ds.SetTableName(name);
  ds.SetMemory(memory);
  ds.DataSetOpen();
  if (memory) ds.InternalSetIndexName("PK");
}

constexpr int kUsers = 5;
constexpr double kFirstDay = 46000;
constexpr int kDays = 365;

// EventMaster and EventDetail with the same rows on both sides: master i (from 1) belongs to
// user i % kUsers, and each has details_per_master detail rows dated at random within a year
// from kFirstDay. In memory on both sides, or in database files in a temporary folder
// (neither side syncing to disk).
class TEventTables {
 public:
  TEventTables(int masters, int details_per_master, bool on_disk = false) {
    const bool memory = !on_disk;
    if (memory) {
      db_.SetDataBaseName("MEMORY");
      db_.Open();
      for (const char* name : {"EventMaster", "EventDetail"})
        CreateMemoryTable(db_, name, *JoinTestCatalog().Find(name));
      sqlite3_open(":memory:", &peer_);
    } else {
      db_.SetDirectory(folder_.Path());
      db_.SetDataBaseName("Events.qvo");
      db_.SetFlushToDisk(false);
      db_.CreateDatabase();
      db_.Open();
      TQvoQuery create;
      create.SetDataBase(&db_);
      for (const char* sql :
           {"CREATE TABLE EventMaster (ID AUTOINC, ResourceID INTEGER, Description VARCHAR(80), "
            "StartTime TIMESTAMP, Duration INTEGER, Notes BLOB(1,1), IconIndex INTEGER, "
            "FromOutlook BOOLEAN, AlarmID INTEGER, Repeating BOOLEAN, PRIMARY KEY (ID))",
            "CREATE TABLE EventDetail (ID AUTOINC, EventMasterID INTEGER, EventDate DATE, "
            "PRIMARY KEY (ID))"}) {
        create.SetSQL(sql);
        create.ExecSQL();
      }
      sqlite3_open(folder_.File("events.sqlite").c_str(), &peer_);
      sqlite3_exec(peer_, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    }
    sqlite3_exec(peer_,
                 "CREATE TABLE EventMaster(ID INTEGER PRIMARY KEY, ResourceID INTEGER, "
                 "Description TEXT, StartTime REAL, Duration INTEGER, Notes TEXT, "
                 "IconIndex INTEGER, FromOutlook INTEGER, AlarmID INTEGER, Repeating INTEGER);"
                 "CREATE TABLE EventDetail(ID INTEGER PRIMARY KEY, EventMasterID INTEGER, "
                 "EventDate REAL); BEGIN;",
                 nullptr, nullptr, nullptr);
    RandomSource random(77);
    sqlite3_stmt* master = nullptr;
    sqlite3_stmt* detail = nullptr;
    sqlite3_prepare_v2(peer_, "INSERT INTO EventMaster VALUES(?, ?, ?, 0.5, 30, NULL, -1, 0, 0, 0)",
                       -1, &master, nullptr);
    sqlite3_prepare_v2(peer_, "INSERT INTO EventDetail VALUES(?, ?, ?)", -1, &detail, nullptr);
    dataset_test::TTestQvoDataSet master_rows, detail_rows;
    OpenTable(db_, master_rows, "EventMaster", memory);
    OpenTable(db_, detail_rows, "EventDetail", memory);
    if (on_disk) db_.StartTransaction();
    int detail_id = 0;
    for (int i = 1; i <= masters; ++i) {
      const std::string text = "event " + std::to_string(i);
      master_rows.NewRecord();
      master_rows.Set("ResourceID", Variant(i % kUsers));
      master_rows.Set("Description", Variant(text));
      master_rows.Set("StartTime", Variant::FromDateTime(0.5));
      master_rows.Set("Duration", Variant(30));
      master_rows.AddRecord(true);
      sqlite3_bind_int(master, 1, i);
      sqlite3_bind_int(master, 2, i % kUsers);
      sqlite3_bind_text(master, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(master);
      sqlite3_reset(master);
      for (int j = 0; j < details_per_master; ++j) {
        const double day = kFirstDay + random.Below(kDays);
        detail_rows.NewRecord();
        detail_rows.Set("EventMasterID", Variant(i));
        detail_rows.Set("EventDate", Variant::FromDateTime(day));
        detail_rows.AddRecord(true);
        sqlite3_bind_int(detail, 1, ++detail_id);
        sqlite3_bind_int(detail, 2, i);
        sqlite3_bind_double(detail, 3, day);
        sqlite3_step(detail);
        sqlite3_reset(detail);
      }
    }
    if (on_disk) db_.Commit();
    sqlite3_finalize(master);
    sqlite3_finalize(detail);
    sqlite3_exec(peer_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TEventTables() { sqlite3_close(peer_); }
  TEventTables(const TEventTables&) = delete;
  TEventTables& operator=(const TEventTables&) = delete;

  TQvoDataBase& Ours() { return db_; }
  sqlite3* Peer() { return peer_; }

  // The event query of the organizer for SQLite (?1 user, ?2 and ?3 the date range), with or
  // without its ORDER BY.
  static std::string PeerQueryText(bool ordered) {
    return std::string(
               "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, "
               "m.Duration, m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating "
               "from EventMaster m, EventDetail d where m.ID = d.EventMasterID and "
               "m.ResourceID = ?1 and d.EventDate >= ?2 and d.EventDate <= ?3") +
           (ordered ? " order by d.EventDate" : "");
  }

 private:
  TTempFolder folder_;  // the database files, when on disk
  TQvoDataBase db_;
  sqlite3* peer_ = nullptr;
};

}  // namespace bench
