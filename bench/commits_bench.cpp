// Commits beside SQLite: 1,000 transactions of 10 rows each (integer key, a day, a text of 40
// with an index of its own) into a new database file, one program. Durability settings of
// the two sides:
//   BM_Commits/flushed:1   ours FlushToDisk on (journal, its folder and the file flushed at
//                          every commit), SQLite journal_mode=DELETE, synchronous=FULL;
//   BM_Commits/flushed:0   ours FlushToDisk off (the journal written, nothing flushed),
//                          SQLite journal_mode=DELETE, synchronous=OFF.
// Each repetition starts from new files; the counter "vs_sqlite" is our time over SQLite's
// (below 1: faster). On a shared machine, read the median of the repetitions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace {

constexpr int kTransactions = 1000;
constexpr int kRowsPerTransaction = 10;

std::string TextOf(int n) {
  char text[48];
  std::snprintf(text, sizeof text, "%07d-appointment-text-for-the-index", (n * 7919) % 1000003);
  return text;
}

// Our side: a new file with the table "Rows".
class TOurs {
 public:
  explicit TOurs(bool flush) {
    db_.SetDirectory(folder_.Path());
    db_.SetDataBaseName("Commits.qvo");
    db_.CreateDatabase();
    db_.SetFlushToDisk(flush);
    db_.Open();
    table_.SetDataBase(&db_);
    table_.SetTableName("Rows");
    table_.FieldDefs().Add("ID", ftInteger);
    table_.FieldDefs().Add("Day", ftInteger);
    table_.FieldDefs().Add("Text", ftString, 40);
    table_.IndexDefs().Add("PK", "ID", ixPrimary | ixUnique);
    table_.IndexDefs().Add("ByText", "Text", 0);
    table_.ExecCreateTable();
    table_.Open();
  }
  int Run() {
    TField& id = table_.FieldByName("ID");
    TField& day = table_.FieldByName("Day");
    TField& text = table_.FieldByName("Text");
    int n = 0;
    for (int t = 0; t < kTransactions; ++t) {
      db_.StartTransaction();
      for (int r = 0; r < kRowsPerTransaction; ++r, ++n) {
        table_.Append();
        id.SetAsInteger(n);
        day.SetAsInteger(46000 + n % 365);
        text.SetAsString(TextOf(n));
        table_.Post();
      }
      db_.Commit();
    }
    return table_.RecordCount();
  }

 private:
  TTempFolder folder_;
  TQvoDataBase db_;
  TQvoTable table_;
};

// SQLite's side: the same table and index in a new file, rollback journal deleted at every
// commit.
class TTheirs {
 public:
  explicit TTheirs(bool flush) {
    sqlite3_open(folder_.File("commits.sqlite").c_str(), &db_);
    sqlite3_exec(db_, flush ? "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                            : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db_,
                 "CREATE TABLE rows(id INTEGER PRIMARY KEY, day INTEGER, text TEXT);"
                 "CREATE INDEX by_text ON rows(text);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO rows VALUES(?, ?, ?)", -1, &insert_, nullptr);
  }
  ~TTheirs() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  TTheirs(const TTheirs&) = delete;
  TTheirs& operator=(const TTheirs&) = delete;
  int Run() {
    int n = 0;
    for (int t = 0; t < kTransactions; ++t) {
      sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
      for (int r = 0; r < kRowsPerTransaction; ++r, ++n) {
        const std::string text = TextOf(n);
        sqlite3_bind_int(insert_, 1, n);
        sqlite3_bind_int(insert_, 2, 46000 + n % 365);
        sqlite3_bind_text(insert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_step(insert_);
        sqlite3_reset(insert_);
      }
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM rows", -1, &count, nullptr);
    sqlite3_step(count);
    const int rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    return rows;
  }

 private:
  TTempFolder folder_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

void BM_Commits(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  double ours = 0, theirs = 0;
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TOurs our_file(flush);
    TTheirs their_file(flush);
    state.ResumeTiming();
    ours += bench::Seconds([&] { rows = our_file.Run(); });
    state.PauseTiming();
    int peer_rows = 0;
    theirs += bench::Seconds([&] { peer_rows = their_file.Run(); });
    if (peer_rows != rows) state.SkipWithError("row counts differ from SQLite");
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["vs_sqlite"] = ours / theirs;
  state.counters["commits_per_s_ours"] = kTransactions * state.iterations() / ours;
  state.counters["commits_per_s_sqlite"] = kTransactions * state.iterations() / theirs;
  state.SetLabel(flush ? "ours FlushToDisk on; SQLite journal_mode=DELETE synchronous=FULL"
                       : "ours FlushToDisk off; SQLite journal_mode=DELETE synchronous=OFF");
}

BENCHMARK(BM_Commits)
    ->ArgName("flushed")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
