// Several programs writing one database file at once, beside SQLite: four processes each add
// 10,000 rows to one table (integer key, two integers, a text of 30 with an index of its
// own), either posting every row on its own or in transactions of 100 rows. Our side uses
// the database component's own lock settings; SQLite runs the same in WAL mode and in
// rollback-journal mode, each connection with a busy time-out of 10 s. Neither side flushes
// to disk (ours FlushToDisk off, SQLite synchronous=OFF). The counters give rows per second of each side, "vs_sqlite_wal" and
// "vs_sqlite_rollback": our time over SQLite's (below 1: faster), and the longest time one
// post (or one transaction's start, row or commit) waited on each side, in milliseconds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kRowsPerProcess = 10000;

std::string TextOf(int writer, int seq) {
  char text[32];
  std::snprintf(text, sizeof text, "%05d-%d-%d-abcdefghijklmnop",
                (seq * 7919 + writer * 104729) % 100000, writer, seq);
  return text;
}

// The longest of the steps timed: each step is one call of the writer's loop.
class TLongestStep {
 public:
  template <typename Step>
  auto operator()(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    struct TStop {
      TLongestStep& owner;
      std::chrono::steady_clock::time_point start;
      ~TStop() {
        owner.longest = std::max(
            owner.longest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    } stop{*this, start};
    return step();
  }
  double longest = 0;  // seconds
};

struct TRun {
  double seconds = -1;      // from the start until the last writer ended; -1 when one failed
  double longest_step = 0;  // seconds
};

// Runs writer(w, longest) for w = 1..kProcesses in as many processes started together; each
// writer times its steps with longest.
TRun RunWriters(const std::function<bool(int, TLongestStep&)>& writer) {
  std::vector<std::unique_ptr<TChildProcess>> children;
  std::vector<int> pipes;
  for (int w = 1; w <= kProcesses; ++w) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    children.push_back(std::make_unique<TChildProcess>([&writer, w, out](TChildChannel& channel) {
      close(out[0]);
      channel.Send('r');
      channel.Receive();
      TLongestStep longest;
      const bool ok = writer(w, longest);
      (void)!write(out[1], &longest.longest, sizeof longest.longest);
      return ok ? 0 : 1;
    }));
    close(out[1]);
    pipes.push_back(out[0]);
  }
  for (auto& child : children) child->Receive();
  bool failed = false;
  TRun run;
  run.seconds = bench::Seconds([&] {
    for (auto& child : children) child->Send('g');
    for (auto& child : children) failed = child->Wait() != 0 || failed;
  });
  for (int fd : pipes) {
    double longest = 0;
    if (read(fd, &longest, sizeof longest) == sizeof longest)
      run.longest_step = std::max(run.longest_step, longest);
    close(fd);
  }
  if (failed) run.seconds = -1;
  return run;
}

// Our side: a new database file with the table "Rows".
class TOurFile {
 public:
  TOurFile() {
    TQvoDataBase db;
    Prepare(db);
    db.CreateDatabase();
    db.Open();
    TQvoTable table;
    table.SetDataBase(&db);
    table.SetTableName("Rows");
    table.FieldDefs().Add("ID", ftInteger);
    table.FieldDefs().Add("Writer", ftInteger);
    table.FieldDefs().Add("Seq", ftInteger);
    table.FieldDefs().Add("Text", ftString, 30);
    table.IndexDefs().Add("PK", "ID", ixPrimary | ixUnique);
    table.IndexDefs().Add("ByText", "Text", 0);
    table.ExecCreateTable();
  }
  void Prepare(TQvoDataBase& db) const {
    db.SetDirectory(folder_.Path());
    db.SetDataBaseName("Shared.qvo");
    db.SetFlushToDisk(false);
  }
  // A connection of its own with the table open.
  struct TConnection {
    TQvoDataBase db;
    TQvoTable table;
  };
  void Connect(TConnection& connection) const {
    Prepare(connection.db);
    connection.db.Open();
    connection.table.SetDataBase(&connection.db);
    connection.table.SetTableName("Rows");
    connection.table.Open();
  }
  // One writer's rows, in transactions of batch rows (1: each row posted on its own).
  bool Write(int writer, int batch, TLongestStep& timed) const {
    try {
      TConnection connection;
      Connect(connection);
      TQvoDataBase& db = connection.db;
      TQvoTable& table = connection.table;
      TField& id = table.FieldByName("ID");
      TField& who = table.FieldByName("Writer");
      TField& seq = table.FieldByName("Seq");
      TField& text = table.FieldByName("Text");
      for (int n = 1; n <= kRowsPerProcess; ++n) {
        if (batch > 1 && n % batch == 1) timed([&] { db.StartTransaction(); });
        timed([&] {
          table.Append();
          id.SetAsInteger(writer * 1000000 + n);
          who.SetAsInteger(writer);
          seq.SetAsInteger(n);
          text.SetAsString(TextOf(writer, n));
          table.Post();
        });
        if (batch > 1 && (n % batch == 0 || n == kRowsPerProcess)) timed([&] { db.Commit(); });
      }
      return true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "writer %d: %s\n", writer, e.what());
      return false;
    }
  }
  int Count() const {
    TConnection connection;
    Connect(connection);
    return connection.table.RecordCount();
  }

 private:
  TTempFolder folder_;
};

// SQLite's side: a new database file with the same table, in WAL or rollback-journal mode.
class TSQLiteFile {
 public:
  explicit TSQLiteFile(bool wal) : path_(folder_.File("shared.sqlite")) {
    sqlite3* db = Open();
    Exec(db, wal ? "PRAGMA journal_mode=WAL;" : "PRAGMA journal_mode=DELETE;");
    Exec(db,
         "CREATE TABLE rows(id INTEGER PRIMARY KEY, writer INTEGER, seq INTEGER, text TEXT);"
         "CREATE INDEX by_text ON rows(text);");
    sqlite3_close(db);
  }
  bool Write(int writer, int batch, TLongestStep& timed) const {
    sqlite3* db = Open();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO rows VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
    bool ok = true;
    for (int n = 1; n <= kRowsPerProcess && ok; ++n) {
      if (batch > 1 && n % batch == 1) ok = timed([&] { return Exec(db, "BEGIN IMMEDIATE"); });
      const std::string text = TextOf(writer, n);
      sqlite3_bind_int(insert, 1, writer * 1000000 + n);
      sqlite3_bind_int(insert, 2, writer);
      sqlite3_bind_int(insert, 3, n);
      sqlite3_bind_text(insert, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      ok = ok && timed([&] { return sqlite3_step(insert) == SQLITE_DONE; });
      sqlite3_reset(insert);
      if (ok && batch > 1 && (n % batch == 0 || n == kRowsPerProcess))
        ok = timed([&] { return Exec(db, "COMMIT"); });
    }
    if (!ok) std::fprintf(stderr, "sqlite writer %d: %s\n", writer, sqlite3_errmsg(db));
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
  }
  int Count() const {
    sqlite3* db = Open();
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM rows", -1, &count, nullptr);
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
  }

 private:
  sqlite3* Open() const {
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
    Exec(db, "PRAGMA synchronous=OFF;");
    return db;
  }
  static bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  TTempFolder folder_;
  std::string path_;
};

void BM_SharedWriters(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  constexpr int kAllRows = kProcesses * kRowsPerProcess;
  double ours = 0, wal = 0, rollback = 0;
  double our_wait = 0, wal_wait = 0, rollback_wait = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TOurFile our_file;
    state.ResumeTiming();
    const TRun our_run = RunWriters([&](int w, TLongestStep& timed) {
      return our_file.Write(w, batch, timed);
    });
    state.PauseTiming();
    TSQLiteFile wal_file(true), rollback_file(false);
    const TRun wal_run = RunWriters([&](int w, TLongestStep& timed) {
      return wal_file.Write(w, batch, timed);
    });
    const TRun rollback_run = RunWriters([&](int w, TLongestStep& timed) {
      return rollback_file.Write(w, batch, timed);
    });
    if (our_run.seconds < 0 || our_file.Count() != kAllRows)
      state.SkipWithError("our writers failed");
    if (wal_run.seconds < 0 || rollback_run.seconds < 0 || wal_file.Count() != kAllRows ||
        rollback_file.Count() != kAllRows)
      state.SkipWithError("SQLite's writers failed");
    ours += our_run.seconds;
    wal += wal_run.seconds;
    rollback += rollback_run.seconds;
    our_wait = std::max(our_wait, our_run.longest_step);
    wal_wait = std::max(wal_wait, wal_run.longest_step);
    rollback_wait = std::max(rollback_wait, rollback_run.longest_step);
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["rows_per_s"] = kAllRows * runs / ours;
  state.counters["sqlite_wal_rows_per_s"] = kAllRows * runs / wal;
  state.counters["sqlite_rollback_rows_per_s"] = kAllRows * runs / rollback;
  state.counters["vs_sqlite_wal"] = ours / wal;
  state.counters["vs_sqlite_rollback"] = ours / rollback;
  state.counters["longest_wait_ms"] = 1000 * our_wait;
  state.counters["sqlite_wal_longest_wait_ms"] = 1000 * wal_wait;
  state.counters["sqlite_rollback_longest_wait_ms"] = 1000 * rollback_wait;
  state.SetLabel("ours FlushToDisk off; SQLite journal_mode=WAL and DELETE, synchronous=OFF");
}
BENCHMARK(BM_SharedWriters)
    ->ArgName("rows_per_transaction")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
