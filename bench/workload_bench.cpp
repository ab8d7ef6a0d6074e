// The organizer's everyday work on one table of events, beside SQLite, at 10,000, 100,000 and
// 1,000,000 rows. A row is an appointment: id, date, time, a 40-character subject, a category
// and a 200-byte memo; the table has its primary key and an index on the date, about 1,000
// rows a day. Our table is made by SQL as the organizer's are. Durability, the same on both
// sides: every commit goes through a rollback journal file that is emptied at the commit
// point, and nothing is flushed. Ours runs with FlushToDisk off, SQLite with
// journal_mode=TRUNCATE and synchronous=OFF. The writing steps also run beside SQLite keeping
// its journal in memory (journal_mode=MEMORY, synchronous=OFF: not safe against its program
// dying in a commit), as *MemoryJournal; each result's label names both sides' settings.
//
// Steps, each on a connection opened for it (not timed), both sides reading and checking
// every field of every row they read against the row's generator:
//   Append      every row posted on its own, in transactions of 1,000 rows
//   Lookups     as many primary-key lookups as there are rows, in a scattered order
//   Walk        every row in primary-key order
//   Ranges      100 single days (about 1,000 rows each) through the date index
//   SqlRanges   the same days through SQL
//   SqlOrdered  10 ranges of 10 days through SQL, ORDER BY date, time
//   Updates     10,000 single-row changes of the subject and the memo, each its own write
//   Deletes     every other row, by primary key, in transactions of 1,000 rows
// The read steps use the database files the append step left (built once per row count);
// Updates and Deletes work on a copy of them. WalkPeakMemory walks the whole table in a
// process of its own for each side and reports each one's peak resident memory.
//
// Counters: ours_ms and sqlite_ms per run (the mean over all iterations), vs_sqlite our
// time over SQLite's over all iterations (below 1: faster); the same of the CPU time each
// side's step takes (ours_cpu_ms, sqlite_cpu_ms, vs_sqlite_cpu), which waiting for a
// processor on a loaded machine does not enter; the page faults without a disk read each
// side's step took per run (ours_faults, sqlite_faults), memory handed out afresh most of them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "engine/sql/qvo_query.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace {

using bench::Seconds;

// The process's page faults that needed no disk so far: mostly memory the system hands out
// afresh, and pages of a file mapped in.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Wall-clock and CPU seconds and page faults of one side's step.
struct TSpent {
  double wall = 0, cpu = 0;
  long faults = 0;
};
TSpent Spend(const std::function<void()>& work) {
  TSpent spent;
  const long faults = MinorFaults();
  spent.wall = Seconds([&] { spent.cpu = bench::CpuSeconds(work); });
  spent.faults = MinorFaults() - faults;
  return spent;
}

constexpr double kFirstDay = 46000;
constexpr int kRowsPerDay = 1000;
constexpr int kBatch = 1000;
constexpr int kRangeCount = 100;
constexpr int kOrderedCount = 10;
constexpr int kOrderedDays = 10;
constexpr int kUpdates = 10000;
constexpr const char* kOurFile = "Events.qvo";
constexpr const char* kPeerFile = "events.sqlite";

// ---- the rows

struct TEvent {
  int id;
  double date;
  double time;  // fraction of a day, a multiple of a quarter hour
  std::string subject;
  int category;
  std::string notes;
};

uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

int Days(int rows) { return std::max(1, rows / kRowsPerDay); }

// Row id (from 1) of a table of rows into e; version 1 is the row after the update step.
// Cheap to make, since both sides make it again for every row they check: e's texts keep
// their room.
void MakeEvent(TEvent& e, int id, int rows, int version = 0) {
  static const std::string kLetters = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  static const std::string kWords = [] {
    std::string words;
    while (words.size() < 256) words += "bring the papers, call the office and book a room; ";
    return words;
  }();
  const uint32_t h = Mix(static_cast<uint32_t>(id));
  e.id = id;
  e.date = kFirstDay + static_cast<double>(h % static_cast<uint32_t>(Days(rows)));
  e.time = static_cast<double>((h >> 12) % 96) / 96.0;
  e.category = static_cast<int>((h >> 20) % 12);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, 10000000 + id).ptr;
  const std::string_view number(digits + 1, static_cast<size_t>(end - digits - 1));
  e.subject.clear();
  e.subject.append(version == 0 ? "Planned appointment " : "Changed appointment ");
  e.subject.append(number).append(" ");
  e.subject.append(kLetters, h % 26, 40 - e.subject.size());
  e.notes.clear();
  e.notes.append(version == 0 ? "Notes for appointment " : "New notes, appointment ");
  e.notes.append(number).append(": ");
  e.notes.append(kWords, h % 50, 200 - e.notes.size());
}

TEvent EventOf(int id, int rows, int version = 0) {
  TEvent e;
  MakeEvent(e, id, rows, version);
  return e;
}

// Counts rows and the rows whose fields differ from their generator.
struct TCheck {
  int rows = 0;
  int wrong = 0;
  TEvent e;  // the row checked last
  void Row(int rows_in_table, int id, double date, double time, std::string_view subject,
           int category, std::string_view notes) {
    ++rows;
    MakeEvent(e, id, rows_in_table);
    if (id < 1 || id > rows_in_table || date != e.date || std::fabs(time - e.time) > 1e-7 ||
        subject != e.subject || category != e.category || notes != e.notes)
      ++wrong;
  }
};

// The k-th of n ids in a scattered order that visits each id once.
int ScatteredId(int k, int n) { return static_cast<int>((int64_t{k} * 7919) % n) + 1; }

// ---- our side

class TOurs {
 public:
  // Opens (or, with create, makes) the database in folder.
  TOurs(const std::string& folder, bool create = false) {
    db_.SetDirectory(folder);
    db_.SetDataBaseName(kOurFile);
    db_.SetFlushToDisk(false);
    if (create) {
      db_.CreateDatabase();
      db_.Open();
      TQvoQuery make;
      make.SetDataBase(&db_);
      for (const char* sql :
           {"CREATE TABLE Events (ID INTEGER, EventDate DATE, StartTime TIME, "
            "Subject VARCHAR(40), Category INTEGER, Notes BLOB(1,1), PRIMARY KEY (ID))",
            "CREATE INDEX ByDate ON Events (EventDate)"}) {
        make.SetSQL(sql);
        make.ExecSQL();
      }
    } else {
      db_.Open();
    }
  }
  ~TOurs() {
    table_.reset();
    db_.Close();
  }

  TQvoDataBase& Db() { return db_; }

  // The table component, opened on first use.
  TQvoTable& Table() {
    if (!table_) {
      table_ = std::make_unique<TQvoTable>();
      table_->SetDataBase(&db_);
      table_->SetTableName("Events");
      table_->Open();
      id_ = &table_->FieldByName("ID");
      date_ = &table_->FieldByName("EventDate");
      time_ = &table_->FieldByName("StartTime");
      subject_ = &table_->FieldByName("Subject");
      category_ = &table_->FieldByName("Category");
      notes_ = &table_->FieldByName("Notes");
    }
    return *table_;
  }

  void Append(int from, int to, int rows) {
    TQvoTable& t = Table();
    for (int first = from; first <= to; first += kBatch) {
      db_.StartTransaction();
      for (int id = first; id <= std::min(to, first + kBatch - 1); ++id) {
        const TEvent e = EventOf(id, rows);
        t.Append();
        id_->SetAsInteger(e.id);
        date_->SetAsDateTime(e.date);
        time_->SetAsDateTime(e.time);
        subject_->SetAsString(e.subject);
        category_->SetAsInteger(e.category);
        notes_->SetAsString(e.notes);
        t.Post();
      }
      db_.Commit();
    }
  }

  static void CheckRow(TField& id, TField& date, TField& time, TField& subject, TField& category,
                       TField& notes, int rows, TCheck& check) {
    check.Row(rows, id.AsInteger(), date.AsDateTime(), time.AsDateTime(), subject.AsString(),
              category.AsInteger(), notes.AsString());
  }
  void CheckCurrent(int rows, TCheck& check) {
    CheckRow(*id_, *date_, *time_, *subject_, *category_, *notes_, rows, check);
  }

  void Lookups(int rows, TCheck& check) {
    TQvoTable& t = Table();
    t.SetIndexFieldNames("ID");
    for (int k = 0; k < rows; ++k)
      if (t.FindKey({Variant(ScatteredId(k, rows))})) CheckCurrent(rows, check);
  }

  void Walk(int rows, TCheck& check) {
    TQvoTable& t = Table();
    for (t.First(); !t.Eof(); t.Next()) CheckCurrent(rows, check);
  }

  void Ranges(int rows, TCheck& check) {
    TQvoTable& t = Table();
    t.SetIndexName("ByDate");
    for (int k = 0; k < kRangeCount; ++k) {
      const Variant day = Variant::FromDateTime(kFirstDay + k % Days(rows));
      t.SetRange({day}, {day});
      for (t.First(); !t.Eof(); t.Next()) CheckCurrent(rows, check);
    }
    t.CancelRange();
  }

  // Runs sql with :d1 and :d2 set to each range and checks every row; with ordered, also
  // that the rows come by date and time.
  void Query(const char* sql, int count, int days, bool ordered, int rows, TCheck& check) {
    TQvoQuery q;
    q.SetDataBase(&db_);
    q.SetSQL(sql);
    for (int k = 0; k < count; ++k) {
      const double from = kFirstDay + (k * days) % Days(rows);
      q.ParamByName("d1").SetValue(Variant::FromDateTime(from));
      q.ParamByName("d2").SetValue(Variant::FromDateTime(from + days - 1));
      q.Open();
      TField& id = q.FieldByName("ID");
      TField& date = q.FieldByName("EventDate");
      TField& time = q.FieldByName("StartTime");
      TField& subject = q.FieldByName("Subject");
      TField& category = q.FieldByName("Category");
      TField& notes = q.FieldByName("Notes");
      double last_date = 0, last_time = 0;
      for (q.First(); !q.Eof(); q.Next()) {
        const double d = date.AsDateTime(), t = time.AsDateTime();
        if (ordered && (d < last_date || (d == last_date && t < last_time))) ++check.wrong;
        last_date = d;
        last_time = t;
        CheckRow(id, date, time, subject, category, notes, rows, check);
      }
      q.Close();
    }
  }

  void Updates(int rows) {
    TQvoTable& t = Table();
    t.SetIndexFieldNames("ID");
    for (int k = 0; k < std::min(kUpdates, rows); ++k) {
      const TEvent e = EventOf(ScatteredId(k, rows), rows, 1);
      if (!t.FindKey({Variant(e.id)})) continue;
      t.Edit();
      subject_->SetAsString(e.subject);
      notes_->SetAsString(e.notes);
      t.Post();
    }
  }

  void Deletes(int rows) {
    TQvoTable& t = Table();
    t.SetIndexFieldNames("ID");
    for (int first = 2; first <= rows; first += 2 * kBatch) {
      db_.StartTransaction();
      for (int id = first; id <= std::min(rows, first + 2 * kBatch - 1); id += 2)
        if (t.FindKey({Variant(id)})) t.Delete();
      db_.Commit();
    }
  }

  // Rows that hold the updated subject and memo, and rows in the table.
  int UpdatedRows(int rows) {
    TQvoTable& t = Table();
    t.SetIndexFieldNames("ID");
    int updated = 0;
    for (int k = 0; k < std::min(kUpdates, rows); ++k) {
      const TEvent e = EventOf(ScatteredId(k, rows), rows, 1);
      if (t.FindKey({Variant(e.id)}) && subject_->AsString() == e.subject &&
          notes_->AsString() == e.notes)
        ++updated;
    }
    return updated;
  }
  int Count() { return Table().RecordCount(); }

 private:
  TQvoDataBase db_;
  std::unique_ptr<TQvoTable> table_;
  TField* id_ = nullptr;
  TField* date_ = nullptr;
  TField* time_ = nullptr;
  TField* subject_ = nullptr;
  TField* category_ = nullptr;
  TField* notes_ = nullptr;
};

// ---- SQLite's side

// SQLite's journal mode: its rollback journal file, or in memory while a *MemoryJournal
// benchmark runs (TMemoryJournal).
const char* g_peer_journal = "TRUNCATE";

class TMemoryJournal {
 public:
  explicit TMemoryJournal(benchmark::State& state) {
    g_peer_journal = "MEMORY";
    Label(state);
  }
  ~TMemoryJournal() { g_peer_journal = "TRUNCATE"; }
  TMemoryJournal(const TMemoryJournal&) = delete;
  TMemoryJournal& operator=(const TMemoryJournal&) = delete;
  // Names both sides' settings in the result.
  static void Label(benchmark::State& state) {
    state.SetLabel(std::string("ours FlushToDisk off; SQLite journal_mode=") + g_peer_journal +
                   " synchronous=OFF");
  }
};

class TPeer {
 public:
  TPeer(const std::string& folder, bool create = false) {
    sqlite3_open((folder + "/" + kPeerFile).c_str(), &db_);
    Exec((std::string("PRAGMA synchronous=OFF; PRAGMA journal_mode=") + g_peer_journal + ";").c_str());
    if (create)
      Exec(
          "CREATE TABLE events(id INTEGER PRIMARY KEY, event_date REAL, start_time REAL, "
          "subject TEXT, category INTEGER, notes TEXT);"
          "CREATE INDEX by_date ON events(event_date);");
  }
  ~TPeer() { sqlite3_close(db_); }
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;

  void Append(int from, int to, int rows) {
    sqlite3_stmt* insert = Prepare("INSERT INTO events VALUES(?, ?, ?, ?, ?, ?)");
    for (int first = from; first <= to; first += kBatch) {
      Exec("BEGIN");
      for (int id = first; id <= std::min(to, first + kBatch - 1); ++id) {
        const TEvent e = EventOf(id, rows);
        sqlite3_bind_int(insert, 1, e.id);
        sqlite3_bind_double(insert, 2, e.date);
        sqlite3_bind_double(insert, 3, e.time);
        sqlite3_bind_text(insert, 4, e.subject.data(), static_cast<int>(e.subject.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, e.category);
        sqlite3_bind_text(insert, 6, e.notes.data(), static_cast<int>(e.notes.size()),
                          SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
      }
      Exec("COMMIT");
    }
    sqlite3_finalize(insert);
  }

  // Checks the row the statement stands on (the columns of the table, in order).
  static void CheckRow(sqlite3_stmt* s, int rows, TCheck& check) {
    check.Row(rows, sqlite3_column_int(s, 0), sqlite3_column_double(s, 1),
              sqlite3_column_double(s, 2), Text(s, 3), sqlite3_column_int(s, 4), Text(s, 5));
  }

  void Lookups(int rows, TCheck& check) {
    sqlite3_stmt* select = Prepare("SELECT * FROM events WHERE id = ?");
    for (int k = 0; k < rows; ++k) {
      sqlite3_bind_int(select, 1, ScatteredId(k, rows));
      if (sqlite3_step(select) == SQLITE_ROW) CheckRow(select, rows, check);
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
  }

  void Walk(int rows, TCheck& check) {
    sqlite3_stmt* select = Prepare("SELECT * FROM events ORDER BY id");
    while (sqlite3_step(select) == SQLITE_ROW) CheckRow(select, rows, check);
    sqlite3_finalize(select);
  }

  // The ranges of TOurs::Ranges and TOurs::Query with SQL of the same meaning.
  void Query(const char* sql, int count, int days, bool ordered, int rows, TCheck& check) {
    sqlite3_stmt* select = Prepare(sql);
    for (int k = 0; k < count; ++k) {
      const double from = kFirstDay + (k * days) % Days(rows);
      sqlite3_bind_double(select, 1, from);
      sqlite3_bind_double(select, 2, from + days - 1);
      double last_date = 0, last_time = 0;
      while (sqlite3_step(select) == SQLITE_ROW) {
        const double d = sqlite3_column_double(select, 1), t = sqlite3_column_double(select, 2);
        if (ordered && (d < last_date || (d == last_date && t < last_time))) ++check.wrong;
        last_date = d;
        last_time = t;
        CheckRow(select, rows, check);
      }
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
  }

  void Updates(int rows) {
    sqlite3_stmt* update = Prepare("UPDATE events SET subject = ?, notes = ? WHERE id = ?");
    for (int k = 0; k < std::min(kUpdates, rows); ++k) {
      const TEvent e = EventOf(ScatteredId(k, rows), rows, 1);
      sqlite3_bind_text(update, 1, e.subject.data(), static_cast<int>(e.subject.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_text(update, 2, e.notes.data(), static_cast<int>(e.notes.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_int(update, 3, e.id);
      sqlite3_step(update);
      sqlite3_reset(update);
    }
    sqlite3_finalize(update);
  }

  void Deletes(int rows) {
    sqlite3_stmt* remove = Prepare("DELETE FROM events WHERE id = ?");
    for (int first = 2; first <= rows; first += 2 * kBatch) {
      Exec("BEGIN");
      for (int id = first; id <= std::min(rows, first + 2 * kBatch - 1); id += 2) {
        sqlite3_bind_int(remove, 1, id);
        sqlite3_step(remove);
        sqlite3_reset(remove);
      }
      Exec("COMMIT");
    }
    sqlite3_finalize(remove);
  }

  int UpdatedRows(int rows) {
    sqlite3_stmt* select = Prepare("SELECT subject, notes FROM events WHERE id = ?");
    int updated = 0;
    for (int k = 0; k < std::min(kUpdates, rows); ++k) {
      const TEvent e = EventOf(ScatteredId(k, rows), rows, 1);
      sqlite3_bind_int(select, 1, e.id);
      if (sqlite3_step(select) == SQLITE_ROW && Text(select, 0) == e.subject &&
          Text(select, 1) == e.notes)
        ++updated;
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return updated;
  }
  int Count() {
    sqlite3_stmt* select = Prepare("SELECT count(*) FROM events");
    sqlite3_step(select);
    const int count = sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    return count;
  }

 private:
  static std::string_view Text(sqlite3_stmt* s, int column) {
    return {reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
            static_cast<size_t>(sqlite3_column_bytes(s, column))};
  }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    return statement;
  }
  sqlite3* db_ = nullptr;
};

constexpr const char* kOurRange =
    "SELECT * FROM Events WHERE EventDate >= :d1 AND EventDate <= :d2";
constexpr const char* kPeerRange =
    "SELECT * FROM events WHERE event_date >= ?1 AND event_date <= ?2";
constexpr const char* kOurOrdered =
    "SELECT * FROM Events WHERE EventDate >= :d1 AND EventDate <= :d2 "
    "ORDER BY EventDate, StartTime";
constexpr const char* kPeerOrdered =
    "SELECT * FROM events WHERE event_date >= ?1 AND event_date <= ?2 "
    "ORDER BY event_date, start_time";

// ---- the databases of each row count

// Makes both databases of rows rows in folder; returns the time each side took.
std::pair<TSpent, TSpent> Fill(const std::string& folder, int rows) {
  TSpent ours, theirs;
  {
    TOurs db(folder, true);
    ours = Spend([&] { db.Append(1, rows, rows); });
  }
  {
    TPeer db(folder, true);
    theirs = Spend([&] { db.Append(1, rows, rows); });
  }
  return {ours, theirs};
}

// The databases of each row count the other steps use: those the append step made last, or,
// when it has not run, made here (not timed).
class TFilled {
 public:
  static const std::string& Folder(int rows) {
    std::unique_ptr<TTempFolder>& folder = Kept()[rows];
    if (!folder) {
      folder = std::make_unique<TTempFolder>();
      Fill(folder->Path(), rows);
    }
    return folder->Path();
  }
  static void Keep(int rows, std::unique_ptr<TTempFolder> folder) {
    Kept()[rows] = std::move(folder);
  }

 private:
  static std::map<int, std::unique_ptr<TTempFolder>>& Kept() {
    static std::map<int, std::unique_ptr<TTempFolder>> kept;
    return kept;
  }
};

// Copies both databases from one folder into another and puts the copies on disk, so that
// the system writing them back does not slow the step that follows (the larger file most).
void CopyDatabases(const std::string& from, const std::string& to) {
  for (const char* name : {kOurFile, kPeerFile}) {
    const std::string copy = to + "/" + name;
    std::filesystem::copy_file(from + "/" + name, copy,
                               std::filesystem::copy_options::overwrite_existing);
    const int fd = open(copy.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
}

// Our time and SQLite's over all iterations.
struct TTimes {
  double ours = 0, theirs = 0;
  double ours_cpu = 0, theirs_cpu = 0;
  long ours_faults = 0, theirs_faults = 0;
  int runs = 0;
  void Add(benchmark::State& state, const TSpent& our_time, const TSpent& their_time) {
    ours += our_time.wall;
    theirs += their_time.wall;
    ours_cpu += our_time.cpu;
    theirs_cpu += their_time.cpu;
    ours_faults += our_time.faults;
    theirs_faults += their_time.faults;
    ++runs;
    state.SetIterationTime(our_time.wall);
  }
  void Report(benchmark::State& state, const TCheck& our_check, const TCheck& their_check) const {
    if (our_check.wrong > 0 || their_check.wrong > 0)
      state.SkipWithError("a side read a row that differs from what was written");
    else if (our_check.rows != their_check.rows)
      state.SkipWithError("the two sides read different numbers of rows");
    state.counters["rows_read"] = our_check.rows / std::max(1, runs);
    state.counters["ours_ms"] = ours * 1000 / std::max(1, runs);
    state.counters["sqlite_ms"] = theirs * 1000 / std::max(1, runs);
    state.counters["vs_sqlite"] = ours / theirs;
    state.counters["ours_cpu_ms"] = ours_cpu * 1000 / std::max(1, runs);
    state.counters["sqlite_cpu_ms"] = theirs_cpu * 1000 / std::max(1, runs);
    state.counters["vs_sqlite_cpu"] = ours_cpu / theirs_cpu;
    state.counters["ours_faults"] = static_cast<double>(ours_faults) / std::max(1, runs);
    state.counters["sqlite_faults"] = static_cast<double>(theirs_faults) / std::max(1, runs);
  }
};

int Rows(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_WorkloadAppend(benchmark::State& state) {
  TMemoryJournal::Label(state);
  const int rows = Rows(state);
  TTimes times;
  for (auto _ : state) {
    auto folder = std::make_unique<TTempFolder>();
    const auto [ours, theirs] = Fill(folder->Path(), rows);
    times.Add(state, ours, theirs);
    TFilled::Keep(rows, std::move(folder));
  }
  TCheck none;
  times.Report(state, none, none);
}

// A step after the append: what each side does, and for a step that writes, what it leaves
// (a number both sides must agree on).
struct TStep {
  const char* name;
  bool writes;
  std::function<void(TOurs&, int rows, TCheck&)> ours;
  std::function<void(TPeer&, int rows, TCheck&)> peer;
  std::function<int(TOurs&, int rows)> our_outcome;
  std::function<int(TPeer&, int rows)> peer_outcome;
};

const std::vector<TStep>& Steps() {
  static const std::vector<TStep> steps = {
      {"lookups", false, [](TOurs& db, int rows, TCheck& check) { db.Lookups(rows, check); },
       [](TPeer& db, int rows, TCheck& check) { db.Lookups(rows, check); }, nullptr, nullptr},
      {"walk", false, [](TOurs& db, int rows, TCheck& check) { db.Walk(rows, check); },
       [](TPeer& db, int rows, TCheck& check) { db.Walk(rows, check); }, nullptr, nullptr},
      {"ranges", false, [](TOurs& db, int rows, TCheck& check) { db.Ranges(rows, check); },
       [](TPeer& db, int rows, TCheck& check) {
         db.Query(kPeerRange, kRangeCount, 1, false, rows, check);
       },
       nullptr, nullptr},
      {"sql-ranges", false,
       [](TOurs& db, int rows, TCheck& check) {
         db.Query(kOurRange, kRangeCount, 1, false, rows, check);
       },
       [](TPeer& db, int rows, TCheck& check) {
         db.Query(kPeerRange, kRangeCount, 1, false, rows, check);
       },
       nullptr, nullptr},
      {"sql-ordered", false,
       [](TOurs& db, int rows, TCheck& check) {
         db.Query(kOurOrdered, kOrderedCount, kOrderedDays, true, rows, check);
       },
       [](TPeer& db, int rows, TCheck& check) {
         db.Query(kPeerOrdered, kOrderedCount, kOrderedDays, true, rows, check);
       },
       nullptr, nullptr},
      {"updates", true, [](TOurs& db, int rows, TCheck&) { db.Updates(rows); },
       [](TPeer& db, int rows, TCheck&) { db.Updates(rows); },
       [](TOurs& db, int rows) { return db.UpdatedRows(rows); },
       [](TPeer& db, int rows) { return db.UpdatedRows(rows); }},
      {"deletes", true, [](TOurs& db, int rows, TCheck&) { db.Deletes(rows); },
       [](TPeer& db, int rows, TCheck&) { db.Deletes(rows); },
       [](TOurs& db, int) { return db.Count(); }, [](TPeer& db, int) { return db.Count(); }},
  };
  return steps;
}

const TStep* StepNamed(const std::string& name) {
  for (const TStep& step : Steps())
    if (name == step.name) return &step;
  return nullptr;
}

// Runs a step on fresh connections of each side, on copies of the databases when it writes.
void RunStep(benchmark::State& state, const char* name) {
  TMemoryJournal::Label(state);
  const TStep& step = *StepNamed(name);
  const int rows = Rows(state);
  const std::string& filled = TFilled::Folder(rows);
  TTimes times;
  TCheck our_check, their_check;
  for (auto _ : state) {
    std::unique_ptr<TTempFolder> copy;
    if (step.writes) {
      copy = std::make_unique<TTempFolder>();
      CopyDatabases(filled, copy->Path());
    }
    const std::string& folder = copy ? copy->Path() : filled;
    TSpent ours, theirs;
    {
      TOurs db(folder);
      ours = Spend([&] { step.ours(db, rows, our_check); });
    }
    {
      TPeer db(folder);
      theirs = Spend([&] { step.peer(db, rows, their_check); });
    }
    times.Add(state, ours, theirs);
    if (step.writes) {
      TOurs our_after(folder);
      TPeer peer_after(folder);
      our_check.rows += step.our_outcome(our_after, rows);
      their_check.rows += step.peer_outcome(peer_after, rows);
    }
  }
  times.Report(state, our_check, their_check);
}

void BM_WorkloadLookups(benchmark::State& state) { RunStep(state, "lookups"); }
void BM_WorkloadWalk(benchmark::State& state) { RunStep(state, "walk"); }
void BM_WorkloadRanges(benchmark::State& state) { RunStep(state, "ranges"); }
void BM_WorkloadSqlRanges(benchmark::State& state) { RunStep(state, "sql-ranges"); }
void BM_WorkloadSqlOrdered(benchmark::State& state) { RunStep(state, "sql-ordered"); }
void BM_WorkloadUpdates(benchmark::State& state) { RunStep(state, "updates"); }
void BM_WorkloadDeletes(benchmark::State& state) { RunStep(state, "deletes"); }
void BM_WorkloadAppendMemoryJournal(benchmark::State& state) {
  TMemoryJournal journal(state);
  BM_WorkloadAppend(state);
}
void BM_WorkloadUpdatesMemoryJournal(benchmark::State& state) {
  TMemoryJournal journal(state);
  RunStep(state, "updates");
}
void BM_WorkloadDeletesMemoryJournal(benchmark::State& state) {
  TMemoryJournal journal(state);
  RunStep(state, "deletes");
}

// ---- one step in a process of its own

// Peak resident memory of this process in kB (the high-water mark of its address space,
// which starts afresh at exec); -1 when unknown.
long PeakResidentKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

// The child's work, arguments SIDE STEP FOLDER ROWS: runs one step of one side ("ours" or
// "sqlite"; "idle" does nothing) on the databases in FOLDER, or "fill" makes them there;
// then prints the peak resident memory in kB. Exit code 0 when every row read was right.
// Also a way to profile one step alone:
//   solvane_bench --child-mode step ours walk /tmp/events 100000
int StepChild(const std::vector<std::string>& args) {
  if (args.size() != 4) return 2;
  const std::string& side = args[0];
  const std::string& name = args[1];
  const std::string& folder = args[2];
  const int rows = std::atoi(args[3].c_str());
  TCheck check;
  const TStep* step = StepNamed(name);
  if (name == "fill") {
    if (side == "ours") TOurs(folder, true).Append(1, rows, rows);
    if (side == "sqlite") TPeer(folder, true).Append(1, rows, rows);
  } else if (!step) {
    return 2;
  } else if (side == "ours") {
    TOurs db(folder);
    step->ours(db, rows, check);
  } else if (side == "sqlite") {
    TPeer db(folder);
    step->peer(db, rows, check);
  } else if (side != "idle") {
    return 2;
  }
  std::printf("%ld\n", PeakResidentKb());
  return check.wrong == 0 ? 0 : 1;
}
const bool kStepChildRegistered = bench::RegisterChildMode("step", StepChild);

// Peak resident memory in MB of this program walking the table of side in a process of its
// own; -1 when the walk failed.
double PeakMemoryOfWalk(const std::string& side, const std::string& folder, int rows) {
  const std::string rows_text = std::to_string(rows);
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const char* argv[] = {"solvane_bench", bench::kChildModeFlag, "step", side.c_str(), "walk",
                          folder.c_str(), rows_text.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char* const*>(argv));
    _exit(127);
  }
  close(out[1]);
  std::string printed;
  char chunk[64];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) printed.append(chunk, n);
  close(out[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  const long kb = std::atol(printed.c_str());
  return kb > 0 ? static_cast<double>(kb) / 1024.0 : -1;
}

void BM_WorkloadWalkPeakMemory(benchmark::State& state) {
  const int rows = Rows(state);
  const std::string& folder = TFilled::Folder(rows);
  double ours = 0, theirs = 0, idle = 0;
  for (auto _ : state) {
    ours = PeakMemoryOfWalk("ours", folder, rows);
    theirs = PeakMemoryOfWalk("sqlite", folder, rows);
    idle = PeakMemoryOfWalk("idle", folder, rows);
    state.SetIterationTime(1);
  }
  if (ours < 0 || theirs < 0 || idle < 0) state.SkipWithError("a walk process failed");
  state.counters["ours_peak_mb"] = ours;
  state.counters["sqlite_peak_mb"] = theirs;
  state.counters["idle_peak_mb"] = idle;
  state.counters["vs_sqlite"] = ours / theirs;
}

void RowCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("rows")->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(
      benchmark::kMillisecond);
}

BENCHMARK(BM_WorkloadAppend)->Apply(RowCounts)->Iterations(1);
BENCHMARK(BM_WorkloadLookups)->Apply(RowCounts)->Iterations(3);
BENCHMARK(BM_WorkloadWalk)->Apply(RowCounts)->Iterations(3);
BENCHMARK(BM_WorkloadRanges)->Apply(RowCounts)->Iterations(3);
BENCHMARK(BM_WorkloadSqlRanges)->Apply(RowCounts)->Iterations(3);
BENCHMARK(BM_WorkloadSqlOrdered)->Apply(RowCounts)->Iterations(3);
BENCHMARK(BM_WorkloadUpdates)->Apply(RowCounts)->Iterations(1);
BENCHMARK(BM_WorkloadDeletes)->Apply(RowCounts)->Iterations(1);
BENCHMARK(BM_WorkloadAppendMemoryJournal)->Apply(RowCounts)->Iterations(1);
BENCHMARK(BM_WorkloadUpdatesMemoryJournal)->Apply(RowCounts)->Iterations(1);
BENCHMARK(BM_WorkloadDeletesMemoryJournal)->Apply(RowCounts)->Iterations(1);
BENCHMARK(BM_WorkloadWalkPeakMemory)->Apply(RowCounts)->Iterations(1);

}  // namespace
