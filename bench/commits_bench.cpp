// Commits beside SQLite, one program, a table of an integer key, a day and a text of 40 with
// an index of its own, in a new database file:
//   kind:0   1,000 transactions of 10 appended rows each;
//   kind:1   1,000 rows appended one by one, each its own commit;
//   kind:2   1,000 single-row updates of the day and the text (by key, scattered over 1,000
//            rows written beforehand), each its own commit.
// Durability settings of the two sides:
//   flushed:1   ours FlushToDisk on (journal, its folder and the file flushed at every
//               commit, the journal's end on the disk before the commit returns), SQLite
//               journal_mode=DELETE, synchronous=EXTRA (its journal's deletion flushed too);
//   flushed:0   ours FlushToDisk off (the journal written, nothing flushed), SQLite
//               journal_mode=DELETE, synchronous=OFF.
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
constexpr int kRowsUpdated = 1000;

enum TKind { kTransactionsOf10 = 0, kSingleAppends = 1, kSingleUpdates = 2 };

// The row the k-th single-row update changes: every row once, in a scattered order.
int UpdatedRow(int k) { return (k * 7919) % kRowsUpdated; }

std::string TextOf(int n) {
  char text[48];
  std::snprintf(text, sizeof text, "%07d-appointment-text-for-the-index", (n * 7919) % 1000003);
  return text;
}

// Our side: a new file with the table "Rows".
class TOurs {
 public:
  TOurs(bool flush, TKind kind) : kind_(kind) {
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
    if (kind_ == kSingleUpdates) {
      db_.StartTransaction();
      for (int n = 0; n < kRowsUpdated; ++n) Append(n);
      db_.Commit();
    }
  }
  int Run() {
    int n = 0;
    switch (kind_) {
      case kTransactionsOf10:
        for (int t = 0; t < kTransactions; ++t) {
          db_.StartTransaction();
          for (int r = 0; r < kRowsPerTransaction; ++r) Append(n++);
          db_.Commit();
        }
        break;
      case kSingleAppends:
        for (; n < kTransactions; ++n) Append(n);
        break;
      case kSingleUpdates:
        table_.SetIndexName("PK");
        for (int k = 0; k < kTransactions; ++k) {
          const int row = UpdatedRow(k);
          if (!table_.FindKey({Variant(row)})) return -1;
          table_.Edit();
          table_.FieldByName("Day").SetAsInteger(47000 + row % 365);
          table_.FieldByName("Text").SetAsString(TextOf(row + kRowsUpdated));
          table_.Post();
        }
        break;
    }
    return table_.RecordCount();
  }

 private:
  void Append(int n) {
    table_.Append();
    table_.FieldByName("ID").SetAsInteger(n);
    table_.FieldByName("Day").SetAsInteger(46000 + n % 365);
    table_.FieldByName("Text").SetAsString(TextOf(n));
    table_.Post();
  }

  TKind kind_;
  TTempFolder folder_;
  TQvoDataBase db_;
  TQvoTable table_;
};

// SQLite's side: the same table and index in a new file, rollback journal deleted at every
// commit.
class TTheirs {
 public:
  TTheirs(bool flush, TKind kind) : kind_(kind) {
    sqlite3_open(folder_.File("commits.sqlite").c_str(), &db_);
    sqlite3_exec(db_, flush ? "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;"
                            : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db_,
                 "CREATE TABLE rows(id INTEGER PRIMARY KEY, day INTEGER, text TEXT);"
                 "CREATE INDEX by_text ON rows(text);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO rows VALUES(?, ?, ?)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "UPDATE rows SET day = ?, text = ? WHERE id = ?", -1, &update_,
                       nullptr);
    if (kind_ == kSingleUpdates) {
      sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
      for (int n = 0; n < kRowsUpdated; ++n) Append(n);
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  ~TTheirs() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(update_);
    sqlite3_close(db_);
  }
  TTheirs(const TTheirs&) = delete;
  TTheirs& operator=(const TTheirs&) = delete;
  int Run() {
    int n = 0;
    switch (kind_) {
      case kTransactionsOf10:
        for (int t = 0; t < kTransactions; ++t) {
          sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
          for (int r = 0; r < kRowsPerTransaction; ++r) Append(n++);
          sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        }
        break;
      case kSingleAppends:
        for (; n < kTransactions; ++n) Append(n);
        break;
      case kSingleUpdates:
        for (int k = 0; k < kTransactions; ++k) {
          const int row = UpdatedRow(k);
          const std::string text = TextOf(row + kRowsUpdated);
          sqlite3_bind_int(update_, 1, 47000 + row % 365);
          sqlite3_bind_text(update_, 2, text.data(), static_cast<int>(text.size()),
                            SQLITE_STATIC);
          sqlite3_bind_int(update_, 3, row);
          if (sqlite3_step(update_) != SQLITE_DONE || sqlite3_changes(db_) != 1) return -1;
          sqlite3_reset(update_);
        }
        break;
    }
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM rows", -1, &count, nullptr);
    sqlite3_step(count);
    const int rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    return rows;
  }

 private:
  void Append(int n) {
    const std::string text = TextOf(n);
    sqlite3_bind_int(insert_, 1, n);
    sqlite3_bind_int(insert_, 2, 46000 + n % 365);
    sqlite3_bind_text(insert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_step(insert_);
    sqlite3_reset(insert_);
  }

  TKind kind_;
  TTempFolder folder_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
};

void BM_Commits(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  const auto kind = static_cast<TKind>(state.range(1));
  double ours = 0, theirs = 0;
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TOurs our_file(flush, kind);
    TTheirs their_file(flush, kind);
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
  static const char* const kKinds[] = {"transactions of 10 rows", "single appends",
                                       "single-row updates"};
  state.SetLabel(std::string(kKinds[kind]) +
                 (flush ? "; ours FlushToDisk on; SQLite journal_mode=DELETE synchronous=EXTRA"
                        : "; ours FlushToDisk off; SQLite journal_mode=DELETE synchronous=OFF"));
}

BENCHMARK(BM_Commits)
    ->ArgNames({"flushed", "kind"})
    ->ArgsProduct({{1, 0}, {kTransactionsOf10, kSingleAppends, kSingleUpdates}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
