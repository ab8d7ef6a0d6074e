// The alarm queue's rebuild (ReloadAlarmQueueAt), which runs after every change the user
// makes: 500 appointments with an alarm each, every one repeating weekly for ten years (520
// dates, 260,000 occurrence rows), plus snoozed firings and quick reminders, in an organizer
// database file. The SQLite side holds the same rows and runs the same statements (with the
// same bounds on the occurrence dates), computing the same fire times into the same queue.
// Neither side flushes to disk (ours FlushToDisk off, SQLite synchronous=OFF). The counter
// "rows" is the queue's length.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_support.h"
#include "engine/storage/storage_test_util.h"
#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/alarm_sql.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/string_list.h"

namespace {

// Builds the same rows twice, through the organizer's own tables and in SQLite, and times a full
// rebuild of the alarm queue on each side. The constructor creates the database file, sets the
// process-wide Globals and dbMod, and has Fill write both sides in one pass. CompareWithSQLite
// then calls RunOurs and RunSQLite in turn and reports an error if the queue lengths differ. Both
// are given the fixed kNow as the current time, so a later run sees the same window.
constexpr int kUser = 1;
constexpr int kItems = 500;
// The weekly dates reach December 2029, so kNow lies about midway and occurrences fall on both
// sides of the window.
constexpr int kWeeks = 520;
constexpr int kReminders = 40;
const TDateTime kFirst = EncodeDate(2020, 1, 6);
const TDateTime kNow = EncodeDate(2025, 3, 12) + 0.5;

// The offset of item i's alarm: a few days, a week or none, at different times of day.
void AlarmOf(int i, TDateTime& time, int& count, int& period) {
  // Item 3 gets 3/48 of a day (01:30), count 3 and apWeeks; item 8 gets 8/48 (04:00), count 0 and
  // apDays.
  time = (i % 48) / 48.0;
  count = i % 4;
  period = i % 3 == 0 ? apWeeks : apDays;
}

class TAlarmDatabases {
 public:
  TAlarmDatabases() {
    {
      // A separate object creates the file and its tables; the block ends its life before module_
      // opens the same file.
      TQvoDataBase create;
      create.SetDirectory(folder_.Path());
      create.SetDataBaseName("Kestrum.qvo");
      create.SetFlushToDisk(false);
      create.CreateDatabase();
      create.Open();
      CreateOrganizerTables(create);
    }
    // ReloadAlarmQueueAt is passed only a time, so the user, the alarm switch and dbMod have to be
    // in place before the first RunOurs.
    Globals.ResourceID = kUser;
    Globals.EnableAlarms = true;
    module_.dbMain.SetDirectory(folder_.Path());
    module_.dbMain.SetDataBaseName("Kestrum.qvo");
    module_.dbMain.SetFlushToDisk(false);
    module_.dbMain.Open();
    dbMod = &module_;

    sqlite3_open(folder_.File("alarms.sqlite").c_str(), &peer_);
    // The script ends with BEGIN, so Fill's 261,080 inserts share one transaction, closed by the
    // COMMIT after Fill; otherwise SQLite would commit each insert separately.
    sqlite3_exec(peer_,
                 "PRAGMA synchronous=OFF;"
                 "CREATE TABLE EventMaster(ID INTEGER PRIMARY KEY, ResourceID INTEGER, "
                 "Description TEXT, AlarmID INTEGER);"
                 "CREATE TABLE EventDetail(ID INTEGER PRIMARY KEY, EventMasterID INTEGER, "
                 "EventDate REAL);"
                 "CREATE TABLE Alarms(ID INTEGER PRIMARY KEY, ResourceID INTEGER, EntityTypeID "
                 "INTEGER, ActivationTime REAL, ActivationCountOffset INTEGER, "
                 "ActivationPeriodOffset INTEGER, AlarmEnabled INTEGER, TypeMessageEnabled "
                 "INTEGER, TypeKestrumEnabled INTEGER, TypeSoundEnabled INTEGER, "
                 "TypeProgramEnabled INTEGER, TypeEmailEnabled INTEGER);"
                 "CREATE TABLE AlarmSnooze(ID INTEGER PRIMARY KEY, ResourceID INTEGER, "
                 "ActivationDateTime REAL);"
                 "CREATE TABLE QuickReminder(ID INTEGER PRIMARY KEY, ResourceID INTEGER, "
                 "ActivationDateTime REAL);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    Fill();
    sqlite3_exec(peer_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TAlarmDatabases() {
    // This body runs before the members are destroyed, so dbMod lets go of module_ while it still
    // exists.
    dbMod = nullptr;
    sqlite3_close(peer_);
  }

  int RunOurs() {
    // Starts from an empty queue, so an iteration carries nothing over from the one before.
    AlarmQueue = TAlarmQueue();
    ReloadAlarmQueueAt(kNow);
    return AlarmQueue.Count;
  }

  int RunSQLite() {
    std::vector<TAlarmFiring> firings;
    const TDateTime to = kNow + kAlarmWindowDays;
    for (int type : kAlarmEntityTypes) {
      const TAlarmQuery query = AlarmRowsQuery(type, TFireRange{kNow, to});
      if (type != 1) continue;  // the peer holds the appointments only; the others are empty
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(peer_, query.SQL.Text().c_str(), -1, &s, nullptr);
      // Either bound may be absent. The parameters are found by name, colon included, so their
      // position in the statement doesn't matter.
      if (query.Low) sqlite3_bind_double(s, sqlite3_bind_parameter_index(s, ":parm1"), *query.Low);
      if (query.High) sqlite3_bind_double(s, sqlite3_bind_parameter_index(s, ":parm2"), *query.High);
      while (sqlite3_step(s) == SQLITE_ROW) {
        if (!sqlite3_column_int(s, 11)) continue;
        const auto fire = AlarmFireTime(sqlite3_column_double(s, 1), sqlite3_column_int(s, 3),
                                        sqlite3_column_int(s, 4), sqlite3_column_double(s, 2));
        // The SQL bounds the occurrence dates, but the alarm's offset moves the fire time, so the
        // window is checked again here, inclusive at both ends. A row without a fire time is
        // dropped.
        if (fire && *fire >= kNow && *fire <= to) firings.push_back({sqlite3_column_int(s, 12), false, false, *fire});
      }
      sqlite3_finalize(s);
    }
    for (const char* table : {"AlarmSnooze", "QuickReminder"}) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(peer_, (std::string("select ID, ResourceID, ActivationDateTime from ") + table).c_str(),
                         -1, &s, nullptr);
      while (sqlite3_step(s) == SQLITE_ROW) {
        const double when = sqlite3_column_double(s, 2);
        // The select has no WHERE, so user and window are tested here. Of each table's 40 rows, 1
        // to 19 lie before kNow and fail; row 20 falls exactly on kNow and passes that test. The
        // two flags record which table a firing came from; appointments have both false.
        if (sqlite3_column_int(s, 1) == kUser && when >= kNow && when <= to)
          firings.push_back({sqlite3_column_int(s, 0), table[0] == 'Q', table[0] == 'A', when});
      }
      sqlite3_finalize(s);
    }
    TAlarmQueue queue;
    RebuildAlarmQueue(queue, std::move(firings), kNow);
    return queue.Count;
  }

 private:
  // Alarm and master IDs are read back from our tables after Post and inserted into SQLite
  // unchanged, so the joins match the same rows on both sides.
  void Fill() {
    TQvoTable& alarms = module_.tblAlarms;
    TQvoTable& masters = module_.tblEventMaster;
    TQvoTable& details = module_.tblEventDetail;
    module_.dbMain.StartTransaction();
    {
      TTableUse a(alarms), m(masters), d(details);
      masters.OnNewRecord = nullptr;
      sqlite3_stmt *alarm = nullptr, *master = nullptr, *detail = nullptr;
      sqlite3_prepare_v2(peer_, "INSERT INTO Alarms VALUES(?, 1, 1, ?, ?, ?, 1, 1, 0, 0, 0, 0)", -1, &alarm, nullptr);
      sqlite3_prepare_v2(peer_, "INSERT INTO EventMaster VALUES(?, 1, ?, ?)", -1, &master, nullptr);
      sqlite3_prepare_v2(peer_, "INSERT INTO EventDetail VALUES(?, ?, ?)", -1, &detail, nullptr);
      int detail_id = 0;
      for (int i = 1; i <= kItems; ++i) {
        TDateTime time;
        int count, period;
        AlarmOf(i, time, count, period);
        alarms.Append();
        alarms.FieldByName("ResourceID").SetAsInteger(kUser);
        alarms.FieldByName("EntityTypeID").SetAsInteger(1);
        alarms.FieldByName("ActivationTime").SetAsDateTime(time);
        alarms.FieldByName("ActivationCountOffset").SetAsInteger(count);
        alarms.FieldByName("ActivationPeriodOffset").SetAsInteger(period);
        alarms.FieldByName("AlarmEnabled").SetAsBoolean(true);
        // Only TypeMessageEnabled has an M as its fifth letter, which agrees with the 1, 0, 0, 0,
        // 0 ending the SQLite insert.
        for (const char* flag : {"TypeMessageEnabled", "TypeKestrumEnabled", "TypeSoundEnabled",
                                 "TypeProgramEnabled", "TypeEmailEnabled"})
          alarms.FieldByName(flag).SetAsBoolean(flag[4] == 'M');
        alarms.Post();
        const int alarm_id = alarms.FieldByName("ID").AsInteger();
        const std::string text = "Appointment " + std::to_string(i);
        masters.Append();
        masters.FieldByName("ResourceID").SetAsInteger(kUser);
        masters.FieldByName("Description").SetAsString(text);
        masters.FieldByName("EventDate").SetAsDateTime(kFirst + i % 7);
        masters.FieldByName("AlarmID").SetAsInteger(alarm_id);
        masters.Post();
        const int master_id = masters.FieldByName("ID").AsInteger();
        sqlite3_bind_int(alarm, 1, alarm_id);
        sqlite3_bind_double(alarm, 2, time);
        sqlite3_bind_int(alarm, 3, count);
        sqlite3_bind_int(alarm, 4, period);
        sqlite3_step(alarm);
        sqlite3_reset(alarm);
        sqlite3_bind_int(master, 1, master_id);
        sqlite3_bind_text(master, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(master, 3, alarm_id);
        sqlite3_step(master);
        sqlite3_reset(master);
        for (int w = 0; w < kWeeks; ++w) {
          // Item 8 starts at kFirst + 1, 7 January 2020; its row for w = 2 falls on 21 January.
          const TDateTime day = kFirst + i % 7 + 7.0 * w;
          details.Append();
          details.FieldByName("EventMasterID").SetAsInteger(master_id);
          details.FieldByName("EventDate").SetAsDateTime(day);
          details.Post();
          // Counted here and not read back like the other IDs, since no other table refers to a
          // detail row.
          sqlite3_bind_int(detail, 1, ++detail_id);
          sqlite3_bind_int(detail, 2, master_id);
          sqlite3_bind_double(detail, 3, day);
          sqlite3_step(detail);
          sqlite3_reset(detail);
        }
      }
      sqlite3_finalize(alarm);
      sqlite3_finalize(master);
      sqlite3_finalize(detail);
      for (int i = 1; i <= kReminders; ++i) {
        for (const char* table : {"AlarmSnooze", "QuickReminder"}) {
          TQvoTable& rows = table[0] == 'A' ? module_.tblAlarmSnooze : module_.tblQuickReminder;
          TTableUse use(rows);
          rows.Append();
          rows.FieldByName("ResourceID").SetAsInteger(kUser);
          rows.FieldByName("ActivationDateTime").SetAsDateTime(kNow - 20 + i);
          rows.Post();
          // to_string keeps six decimals; these values end in .5, so the row at kNow still
          // compares equal after the trip through text.
          const std::string insert = std::string("INSERT INTO ") + table + " VALUES(" +
                                     std::to_string(rows.FieldByName("ID").AsInteger()) + ", 1, " +
                                     std::to_string(kNow - 20 + i) + ")";
          sqlite3_exec(peer_, insert.c_str(), nullptr, nullptr, nullptr);
        }
      }
    }
    module_.dbMain.Commit();
  }

  // Declared first and so destroyed last, after module_, whose database file lies in this folder.
  TTempFolder folder_;
  TdbMod module_;
  sqlite3* peer_ = nullptr;
};

void BM_ReloadAlarmQueue(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the tables are filled once, outside the timed loop.
  static TAlarmDatabases databases;
  bench::CompareWithSQLite(state, databases, bench::kOnFilesNotFlushed);
}
BENCHMARK(BM_ReloadAlarmQueue)->Unit(benchmark::kMillisecond);

}  // namespace
