// Table components beside SQLite on the same 100,000 organizer-like rows (integer id, date,
// time, duration, text of 40, memo) with two secondary indexes (date and time; text), both in
// a database file in a temporary folder and neither flushing to disk (ours FlushToDisk off,
// SQLite synchronous=OFF): appending every row in one transaction, point lookups through
// FindKey on the text index against an indexed SELECT, a full walk First..Next against a
// full scan, and a range of 1,000 rows on the date index against a range SELECT. Every read runs on a connection opened for it and reads the memo.
// The counter "vs_sqlite" is our time over SQLite's over all iterations (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/qvo_table.h"
#include "platform/core/random.h"

namespace {

constexpr int kRows = 100000;
constexpr int kDays = 100;  // 1,000 rows a day
constexpr double kFirstDay = 46000;
constexpr int kLookups = 10000;
constexpr int kRoutines = 20;  // open-read-close routines in a row

using bench::Seconds;

struct TRow {
  int id;
  double day;
  double start;  // time of day as a fraction
  int duration;
  std::string text;  // 40 characters, unique
  std::string memo;
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    RandomSource random(777);
    std::vector<TRow> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      TRow row;
      row.id = i + 1;
      row.day = kFirstDay + random.Below(kDays);
      row.start = random.Below(96) / 96.0;
      row.duration = 15 * static_cast<int>(1 + random.Below(8));
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%07d ", static_cast<int>(random.Below(9000000)) + i);
      row.text = prefix;
      while (row.text.size() < 40) row.text += static_cast<char>('a' + random.Below(26));
      row.memo = "Notes of appointment " + std::to_string(i) + ": bring the papers.";
      out.push_back(std::move(row));
    }
    return out;
  }();
  return rows;
}

void FillEvents(TTableDef& def) {
  using namespace tabledefs_test;
  def.SetTableName("Events");
  def.SetMemory(false);
  def.SetVersion(kEngineVersion);
  AddField(def, "ID", ftInteger);
  AddField(def, "Day", ftDate);
  AddField(def, "Start", ftTime);
  AddField(def, "Duration", ftInteger);
  AddField(def, "Text", ftString, 40);
  AddField(def, "Memo", ftMemo);
  LayOut(def);
  def.SetDefaultBlobSize(128);
  AddIndex(def, {"PK", {"ID"}, true, true});
  AddIndex(def, {"ByDay", {"Day", "Start"}});
  AddIndex(def, {"ByText", {"Text"}});
  def.SetTableID(1);
}

// Our side: a database file with the Events table and a table component on it.
class TOurEvents {
 public:
  TOurEvents() {
    dataset_test::MakeDatabaseFile(folder_.File("Bench.qvo"), dataset_test::SampleHeader());
    Connect();
    TTableDef def;
    FillEvents(def);
    db_->SetHeaderLock(true);
    db_->UserTableMgr()->CreateTableDef("Events", def);
    db_->SetHeaderLock(false);
    OpenTable();
  }
  ~TOurEvents() { table_->Close(); }

  // Drops the connection and opens the table through a new one.
  void Reconnect() {
    table_.reset();
    db_.reset();
    Connect();
    OpenTable();
  }

  void Append() {
    TQvoTable& table = *table_;
    db_->StartTransaction();
    TField& id = table.FieldByName("ID");
    TField& day = table.FieldByName("Day");
    TField& start = table.FieldByName("Start");
    TField& duration = table.FieldByName("Duration");
    TField& text = table.FieldByName("Text");
    TField& memo = table.FieldByName("Memo");
    for (const TRow& row : Rows()) {
      table.Append();
      id.SetAsInteger(row.id);
      day.SetAsDateTime(row.day);
      start.SetAsDateTime(row.start);
      duration.SetAsInteger(row.duration);
      text.SetAsString(row.text);
      memo.SetAsString(row.memo);
      table.Post();
    }
    db_->Commit();
  }
  int64_t Lookups() {
    TQvoTable& table = *table_;
    table.SetIndexName("ByText");
    int64_t sum = 0;
    TField& id = table.FieldByName("ID");
    TField& memo = table.FieldByName("Memo");
    for (int i = 0; i < kLookups; ++i) {
      const TRow& row = Rows()[static_cast<size_t>((i * 7919) % kRows)];
      if (table.FindKey({Variant(row.text)}))
        sum += id.AsInteger() + static_cast<int64_t>(memo.AsString().size());
    }
    return sum;
  }
  int64_t Walk() {
    table_->SetIndexName("PK");
    return SumOfRows();
  }
  // The organizer's routine: the table opened, one day's range read, the table closed, on a
  // connection that has opened it before; kRoutines times, each day another.
  int64_t OpenRangeClose() {
    int64_t sum = 0;
    for (int routine = 0; routine < kRoutines; ++routine) {
      TQvoTable table;
      table.SetDataBase(db_.get());
      table.SetTableName("Events");
      table.Open();
      table.SetIndexName("ByDay");
      const Variant day = Variant::FromDateTime(kFirstDay + 10 + routine);
      table.SetRange({day}, {day});
      sum += SumOfRows(table);
      table.Close();
    }
    return sum;
  }
  int64_t Range() {
    TQvoTable& table = *table_;
    table.SetIndexName("ByDay");
    table.SetRange({Variant::FromDateTime(kFirstDay + 50)}, {Variant::FromDateTime(kFirstDay + 50)});
    const int64_t sum = SumOfRows();
    table.CancelRange();
    return sum;
  }

 private:
  void Connect() {
    db_ = std::make_unique<TQvoDataBase>();
    db_->SetDirectory(folder_.Path());
    db_->SetDataBaseName("Bench.qvo");
    db_->SetFlushToDisk(false);
    db_->TableDefReader = [](const std::string& name, TTableDef& def) {
      if (name != "Events") return false;
      FillEvents(def);
      return true;
    };
    db_->Open();
  }
  void OpenTable() {
    table_ = std::make_unique<TQvoTable>();
    table_->SetDataBase(db_.get());
    table_->SetTableName("Events");
    table_->Open();
  }
  // Id, text length and memo length of every row from the first.
  int64_t SumOfRows() { return SumOfRows(*table_); }
  static int64_t SumOfRows(TQvoTable& table) {
    int64_t sum = 0;
    TField& id = table.FieldByName("ID");
    TField& text = table.FieldByName("Text");
    TField& memo = table.FieldByName("Memo");
    for (table.First(); !table.Eof(); table.Next())
      sum += id.AsInteger() + static_cast<int64_t>(text.AsString().size()) +
             static_cast<int64_t>(memo.AsString().size());
    return sum;
  }

  TTempFolder folder_;
  std::unique_ptr<TQvoDataBase> db_;
  std::unique_ptr<TQvoTable> table_;
};

// SQLite's side: the same rows and indexes in a database file, synchronous off.
class TSQLiteEvents {
 public:
  TSQLiteEvents() {
    sqlite3_open(folder_.File("bench.sqlite").c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA synchronous=OFF;"
                 "CREATE TABLE events(id INTEGER PRIMARY KEY, day REAL, start REAL, "
                 "duration INTEGER, text TEXT, memo TEXT);"
                 "CREATE INDEX by_day ON events(day, start);"
                 "CREATE INDEX by_text ON events(text);",
                 nullptr, nullptr, nullptr);
  }
  ~TSQLiteEvents() { sqlite3_close(db_); }

  void Append() {
    sqlite3_stmt* insert = Prepare("INSERT INTO events VALUES(?, ?, ?, ?, ?, ?)");
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (const TRow& row : Rows()) {
      sqlite3_bind_int(insert, 1, row.id);
      sqlite3_bind_double(insert, 2, row.day);
      sqlite3_bind_double(insert, 3, row.start);
      sqlite3_bind_int(insert, 4, row.duration);
      sqlite3_bind_text(insert, 5, row.text.data(), static_cast<int>(row.text.size()),
                        SQLITE_STATIC);
      sqlite3_bind_text(insert, 6, row.memo.data(), static_cast<int>(row.memo.size()),
                        SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
  }
  int64_t Lookups() {
    sqlite3_stmt* select = Prepare("SELECT * FROM events WHERE text = ?");
    int64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) {
      const TRow& row = Rows()[static_cast<size_t>((i * 7919) % kRows)];
      sqlite3_bind_text(select, 1, row.text.data(), static_cast<int>(row.text.size()),
                        SQLITE_STATIC);
      if (sqlite3_step(select) == SQLITE_ROW)
        sum += sqlite3_column_int(select, 0) + sqlite3_column_bytes(select, 5);
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return sum;
  }
  int64_t Scan(const char* sql, bool bind_day, double day = kFirstDay + 50) {
    sqlite3_stmt* select = Prepare(sql);
    if (bind_day) sqlite3_bind_double(select, 1, day);
    int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      // The text and the memo taken as strings, as the table's fields hand them out.
      const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(select, 4)),
                             static_cast<size_t>(sqlite3_column_bytes(select, 4)));
      const std::string memo(reinterpret_cast<const char*>(sqlite3_column_text(select, 5)),
                             static_cast<size_t>(sqlite3_column_bytes(select, 5)));
      sum += sqlite3_column_int(select, 0) + static_cast<int64_t>(text.size()) +
             static_cast<int64_t>(memo.size());
    }
    sqlite3_finalize(select);
    return sum;
  }
  int64_t Walk() { return Scan("SELECT * FROM events ORDER BY id", false); }
  // Drops the connection and opens a new one.
  void Reconnect() {
    sqlite3_close(db_);
    sqlite3_open(folder_.File("bench.sqlite").c_str(), &db_);
    sqlite3_exec(db_, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  }
  int64_t Range() {
    return Scan("SELECT * FROM events WHERE day = ? ORDER BY day, start", true);
  }
  int64_t OpenRangeClose() {
    int64_t sum = 0;
    for (int routine = 0; routine < kRoutines; ++routine)
      sum += Scan("SELECT * FROM events WHERE day = ? ORDER BY day, start", true,
                  kFirstDay + 10 + routine);
    return sum;
  }

 private:
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    return statement;
  }
  TTempFolder folder_;
  sqlite3* db_ = nullptr;
};

// Both sides filled once for the read benchmarks.
struct TFilled {
  TFilled() {
    ours.Append();
    theirs.Append();
  }
  TOurEvents ours;
  TSQLiteEvents theirs;
};

TFilled& Filled() {
  static TFilled filled;
  return filled;
}

// Times of both sides over all iterations: the mean of each and the ratio of the sums.
void Report(benchmark::State& state, double ours, double theirs) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours * 1000 / runs;
  state.counters["sqlite_ms"] = theirs * 1000 / runs;
  state.counters["vs_sqlite"] = ours / theirs;
  state.SetLabel(bench::kOnFilesNotFlushed);
}

void BM_TableAppend100k(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    TOurEvents our_events;
    TSQLiteEvents their_events;
    ours += Seconds([&] { our_events.Append(); });
    theirs += Seconds([&] { their_events.Append(); });
  }
  Report(state, ours, theirs);
}
BENCHMARK(BM_TableAppend100k)->Unit(benchmark::kMillisecond)->Iterations(1);

template <class Ours, class Theirs>
void Compare(benchmark::State& state, Ours ours, Theirs theirs) {
  TFilled& filled = Filled();
  double our_time = 0, their_time = 0;
  for (auto _ : state) {
    state.PauseTiming();
    filled.ours.Reconnect();
    filled.theirs.Reconnect();
    state.ResumeTiming();
    int64_t a = 0;
    int64_t b = 0;
    our_time += Seconds([&] { a = ours(filled.ours); });
    their_time += Seconds([&] { b = theirs(filled.theirs); });
    if (a != b) state.SkipWithError("the two sides disagree");
  }
  Report(state, our_time, their_time);
}

void BM_TableFindKey10k(benchmark::State& state) {
  Compare(state, [](TOurEvents& t) { return t.Lookups(); },
          [](TSQLiteEvents& t) { return t.Lookups(); });
}
BENCHMARK(BM_TableFindKey10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableWalk100k(benchmark::State& state) {
  Compare(state, [](TOurEvents& t) { return t.Walk(); },
          [](TSQLiteEvents& t) { return t.Walk(); });
}
BENCHMARK(BM_TableWalk100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// kRoutines open-read-close routines (one day, about 1,000 rows, each), on a connection that
// has the table open already once; SQLite prepares, runs and finalizes its statement.
void BM_TableOpenRangeClose(benchmark::State& state) {
  Compare(state, [](TOurEvents& t) { return t.OpenRangeClose(); },
          [](TSQLiteEvents& t) { return t.OpenRangeClose(); });
}
BENCHMARK(BM_TableOpenRangeClose)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableDateRange1k(benchmark::State& state) {
  Compare(state, [](TOurEvents& t) { return t.Range(); },
          [](TSQLiteEvents& t) { return t.Range(); });
}
BENCHMARK(BM_TableDateRange1k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
