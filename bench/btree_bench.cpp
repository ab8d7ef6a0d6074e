// B-tree inserts and lookups beside SQLite with an index on the same keys. 100,000 keys of
// (integer, text of up to 20 letters, record number) go into a fresh index, then each is
// looked up exactly. Both sides keep their pages in memory (a memory block interface here,
// an in-memory SQLite database there); the counter "vs_sqlite" is our time over SQLite's for
// the same work (below 1: faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/storage/block_io.h"
#include "engine/storage/btree.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/key_test_support.h"
#include "engine/storage/record_layout.h"
#include "platform/core/random.h"

namespace {

// Times one fixed list of keys going into a B-tree assembled by hand and into an SQLite index,
// then being found again. TBenchIndex and TSQLiteIndex offer the same Insert and Lookup, so
// InsertAll and LookupAll can drive either. The insert benchmark builds a fresh pair per
// iteration; the lookup benchmark fills one pair and keeps reading it. The library's timer is
// paused during SQLite's turn, and bench::Seconds measures each side for the ratio.
constexpr int kKeys = 100000;

// Numbers and texts may repeat, but recno runs from 1 to 100,000 without repeats and keeps the
// keys distinct, as TBenchIndex::Insert requires.
struct TBenchKey {
  int32_t number;
  std::string text;
  uint32_t recno;
};

// Built on the first call from a fixed seed and kept until the program ends, so both sides get the
// same keys in the same order.
const std::vector<TBenchKey>& Keys() {
  static const std::vector<TBenchKey> keys = [] {
    RandomSource random(4242);
    std::vector<TBenchKey> out;
    for (int i = 0; i < kKeys; ++i) {
      std::string text(1 + random.Below(20), ' ');
      for (char& c : text) c = static_cast<char>('a' + random.Below(26));
      out.push_back({static_cast<int32_t>(random.Below(1000)), text, static_cast<uint32_t>(i + 1)});
    }
    return out;
  }();
  return keys;
}

// One index over (Number, Name String(20)) plus the hidden record number, in memory.
class TBenchIndex {
 public:
  TBenchIndex() {
    TInternalFieldItem* number = layout_.Add();
    number->SetDataType(ftInteger);
    TInternalFieldItem* name = layout_.Add();
    name->SetDataType(ftString);
    name->FieldSize = 21;
    layout_.SetDefaultOffsets();
    // The order of these calls matches SQLite's index on (n, s, r): number, name, then record
    // number.
    AddKeyFieldFor(keys_, *number, "");
    AddKeyFieldFor(keys_, *name, "");
    AddHiddenKeyField(keys_, "", false);
    keys_.SetNullBitmapSize(KeyNullBitmapSize(keys_.Count()));
    record_.assign(static_cast<size_t>(layout_.RecordSize()), 0);
    io_.SetBlockSize(4096);
    io_.Open();
    tree_.SetKeyFields(keys_);
    tree_.SetMaxKeySize(MaximumKeySize(keys_, keys_.NullBitmapSize()));
    tree_.SetCollation(CompareAsciiKeyText);
    tree_.SetIOInterface(&io_);
    // The tree is handed addresses of this object's own members, so a TBenchIndex must not be
    // copied or moved once built.
    tree_.SetRootRefs(&root_, &depth_);
    tree_.CreateRoot();
    tree_.Open();
  }

  void SetKey(const TBenchKey& key) {
    record_[0] = 1;
    PutKeyDWord(&record_[6], key.recno);
    const TInternalFieldItem& number = *layout_.GetItem(0);
    const TInternalFieldItem& name = *layout_.GetItem(1);
    record_[static_cast<size_t>(number.NullFlagOffset)] = 1;
    PutKeyDWord(&record_[static_cast<size_t>(number.DataOffset)],
                static_cast<uint32_t>(key.number));
    record_[static_cast<size_t>(name.NullFlagOffset)] = 1;
    PutKeyWord(&record_[static_cast<size_t>(name.SizeMarkerOffset)],
               static_cast<uint16_t>(key.text.size()));
    // Copies just the letters, so a longer earlier text leaves its tail: abc over hello gives
    // abclo, with a size marker of 3.
    std::memcpy(&record_[static_cast<size_t>(name.DataOffset)], key.text.data(), key.text.size());
    tree_.SetSearchKeyFromRecord(record_.data(), {});
  }
  void Insert(const TBenchKey& key) {
    SetKey(key);
    // SeekKey returns 0 on an exact match, so a duplicate key ends the program. This seek is part
    // of the measured insert time.
    if (tree_.SeekKey(stExact) == 0) std::abort();
    // Addresses run from 8 to 800,000, which leaves 0 free as Lookup's answer for a missing key.
    tree_.SetRecAddr(key.recno * 8);
    tree_.InsertKey();
  }
  uint32_t Lookup(const TBenchKey& key) {
    SetKey(key);
    return tree_.SeekKey(stExact) == 0 ? tree_.GetCurrentRecAddr() : 0;
  }

 private:
  TInternalFields layout_;
  TKeyFields keys_;
  std::vector<uint8_t> record_;
  TMemoryIOInterface io_;
  TBTree tree_;
  uint32_t root_ = 0, depth_ = 0;
};

// The same keys in an in-memory SQLite table with an index over all three columns.
class TSQLiteIndex {
 public:
  TSQLiteIndex() {
    sqlite3_open(":memory:", &db_);
    sqlite3_exec(db_,
                 "CREATE TABLE t(n INTEGER, s TEXT, r INTEGER);"
                 "CREATE INDEX ti ON t(n, s, r);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT r FROM t WHERE n = ? AND s = ? AND r = ?", -1, &lookup_,
                       nullptr);
    // Stays open until the destructor, so the inserts aren't committed one by one.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  }
  ~TSQLiteIndex() {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // Statements go before the connection, since sqlite3_close fails with SQLITE_BUSY while one is
    // left.
    sqlite3_finalize(insert_);
    sqlite3_finalize(lookup_);
    sqlite3_close(db_);
  }
  void Insert(const TBenchKey& key) { Run(insert_, key); }
  uint32_t Lookup(const TBenchKey& key) { return Run(lookup_, key); }

 private:
  // Serves both statements, which take the same three parameters. The insert yields no row and
  // returns 0; the lookup returns r, or 0 without a match.
  uint32_t Run(sqlite3_stmt* statement, const TBenchKey& key) {
    sqlite3_bind_int(statement, 1, key.number);
    sqlite3_bind_text(statement, 2, key.text.data(), static_cast<int>(key.text.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(statement, 3, static_cast<int>(key.recno));
    uint32_t found = 0;
    if (sqlite3_step(statement) == SQLITE_ROW)
      found = static_cast<uint32_t>(sqlite3_column_int(statement, 0));
    // Without the reset, the next call's binds would fail with SQLITE_MISUSE.
    sqlite3_reset(statement);
    return found;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* lookup_ = nullptr;
};

using bench::Seconds;

// Inserting all keys into a fresh index.
template <class Index>
void InsertAll(Index& index) {
  for (const TBenchKey& key : Keys()) index.Insert(key);
}

// Looking each key up; the found addresses are summed so the work is not dropped.
template <class Index>
uint64_t LookupAll(Index& index) {
  // Needs 64 bits: with every key found, SQLite's record numbers sum to 5,000,050,000 and our
  // addresses to eight times that.
  uint64_t sum = 0;
  for (const TBenchKey& key : Keys()) sum += index.Lookup(key);
  return sum;
}

void BM_BTreeInsert100k(benchmark::State& state) {
  // Generates the keys now, so the first timed run doesn't include it.
  Keys();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto index = std::make_unique<TBenchIndex>();
    auto peer = std::make_unique<TSQLiteIndex>();
    state.ResumeTiming();
    ours += Seconds([&] { InsertAll(*index); });
    state.PauseTiming();
    theirs += Seconds([&] { InsertAll(*peer); });
    // Freed while the timer is paused, so teardown isn't counted.
    index.reset();
    peer.reset();
    state.ResumeTiming();
  }
  state.counters["vs_sqlite"] = ours / theirs;
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel("ours a B-tree of heap blocks; SQLite an index of a :memory: table");
}
BENCHMARK(BM_BTreeInsert100k)->Unit(benchmark::kMillisecond);

void BM_BTreeLookup100k(benchmark::State& state) {
  TBenchIndex index;
  TSQLiteIndex peer;
  // Lookups change nothing, so one fill serves all iterations.
  InsertAll(index);
  InsertAll(peer);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    uint64_t found = 0;
    ours += Seconds([&] { found = LookupAll(index); });
    benchmark::DoNotOptimize(found);
    state.PauseTiming();
    uint64_t peer_found = 0;
    theirs += Seconds([&] { peer_found = LookupAll(peer); });
    benchmark::DoNotOptimize(peer_found);
    state.ResumeTiming();
  }
  state.counters["vs_sqlite"] = ours / theirs;
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel("ours a B-tree of heap blocks; SQLite an index of a :memory: table");
}
BENCHMARK(BM_BTreeLookup100k)->Unit(benchmark::kMillisecond);

}  // namespace
