// Power failures: the writes, cuts and flushes that a run of commits makes to a database file
// and its journal are recorded through the file writer, then replayed, cut short at random
// points, into fresh files: every write or cut made durable by a later flush of its file
// before the cut is kept, each of the others is kept, dropped or torn into 512-byte sectors
// of which only some arrive, and a journal file created without its folder being flushed
// since may be missing. After each replay the database must open (playing back what its
// journal holds), hold every commit that returned before the cut and either all of the one
// under way or nothing of it, and its allocation map and indexes must agree. With
// FlushToDisk off only a killed program is replayed: everything before the cut arrives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/storage/crash_test_support.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/file_writer.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/random.h"

namespace {

using namespace crash_test;

const char kDatabase[] = "Cut.qvo";
constexpr size_t kSector = 512;

// What the database must show after a commit: its rows and the blob size of Items.
struct TState {
  TModel rows;
  int blob_size = 0;
};

// One recorded operation of the file writer, or the return of a commit.
struct TOp {
  enum TKind { kWrite, kTruncate, kFlush, kReturned } kind = kReturned;
  std::string file;     // the file's name in its folder, "." for the folder itself
  int64_t offset = 0;   // a write's offset, a cut's length
  std::vector<uint8_t> bytes;
};

// Records what the writer does to the files of one folder.
class TRecorder : public TFileWriteObserver {
 public:
  explicit TRecorder(std::string folder) : folder_(std::move(folder)) {}
  void Written(int fd, const void* bytes, size_t count, int64_t offset) override {
    const auto* first = static_cast<const uint8_t*>(bytes);
    ops.push_back({TOp::kWrite, NameOf(fd), offset, std::vector<uint8_t>(first, first + count)});
  }
  void Truncated(int fd, int64_t length) override {
    ops.push_back({TOp::kTruncate, NameOf(fd), length, {}});
  }
  void Flushed(int fd) override { ops.push_back({TOp::kFlush, NameOf(fd), 0, {}}); }
  void Returned() { ops.push_back({}); }

  std::vector<TOp> ops;
  std::vector<std::string> foreign;  // files written outside the folder

 private:
  std::string NameOf(int fd) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (path == folder_) return ".";
    if (path.parent_path() != folder_) foreign.push_back(path.string());
    return path.filename().string();
  }

  std::filesystem::path folder_;
};

using TFiles = std::map<std::string, std::vector<uint8_t>>;

void Put(std::vector<uint8_t>& file, int64_t offset, const uint8_t* bytes, size_t count) {
  const size_t at = static_cast<size_t>(offset);
  if (file.size() < at + count) file.resize(at + count);
  std::copy(bytes, bytes + count, file.begin() + static_cast<ptrdiff_t>(at));
}

// The files as the disk holds them when the power goes before ops[cut]: see the file
// comment. A killed program (power_cut false) leaves every operation before the cut.
TFiles Replay(const TFiles& start, const std::vector<TOp>& ops, size_t cut, bool power_cut,
              RandomSource& random) {
  // Per file the end of its durable operations: its last flush before the cut.
  std::map<std::string, size_t> durable;
  std::map<std::string, size_t> first_op;
  for (size_t i = 0; i < cut; ++i) {
    if (ops[i].kind == TOp::kFlush) durable[ops[i].file] = i;
    if (ops[i].kind != TOp::kReturned && first_op.count(ops[i].file) == 0)
      first_op[ops[i].file] = i;
  }
  TFiles files = start;
  std::map<std::string, bool> exists;
  for (size_t i = 0; i < cut; ++i) {
    const TOp& op = ops[i];
    if (op.kind == TOp::kReturned || op.kind == TOp::kFlush) continue;
    if (exists.count(op.file) == 0) {
      // A file made after the start is found after a power cut when the folder was flushed
      // after it was made, otherwise perhaps.
      const auto folder = durable.find(".");
      const bool entered = folder != durable.end() && folder->second > first_op[op.file];
      exists[op.file] =
          start.count(op.file) != 0 || !power_cut || entered || random.Below(2) == 0;
    }
    if (!exists[op.file]) continue;
    std::vector<uint8_t>& file = files[op.file];
    const auto flushed = durable.find(op.file);
    const bool lasting = !power_cut || (flushed != durable.end() && i < flushed->second);
    const uint32_t fate = lasting ? 0 : random.Below(3);  // kept, dropped, torn
    if (fate == 1) continue;
    if (op.kind == TOp::kTruncate) {
      if (fate == 0 || random.Below(2) == 0) file.resize(static_cast<size_t>(op.offset));
      continue;
    }
    if (fate == 0) {
      Put(file, op.offset, op.bytes.data(), op.bytes.size());
      continue;
    }
    // Torn: some of its sectors arrive.
    for (size_t done = 0; done < op.bytes.size();) {
      const size_t at = static_cast<size_t>(op.offset) + done;
      const size_t piece = std::min(op.bytes.size() - done, kSector - at % kSector);
      if (random.Below(2) == 0) Put(file, static_cast<int64_t>(at), op.bytes.data() + done, piece);
      done += piece;
    }
  }
  for (const auto& [name, there] : exists)
    if (!there) files.erase(name);
  return files;
}

TFiles ReadFolder(const std::string& folder) {
  TFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() != ".lck")
      files[entry.path().filename().string()] = FileBytes(entry.path().string());
  return files;
}

void WriteFolder(const std::string& folder, const TFiles& files) {
  for (const auto& [name, bytes] : files) {
    std::FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(nullptr, out);
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    ASSERT_EQ(bytes.size(), written);
  }
}

// The problems of the database in folder against states (the last commit that returned
// before the cut, and the one under way when there was one), "" when it shows one of them
// whole and its allocation map and indexes agree, and it takes a new row.
std::string CheckAfterCut(const std::string& folder, const std::vector<const TState*>& states) {
  try {
    TQvoDataBase db;
    db.SetDirectory(folder);
    db.SetDataBaseName(kDatabase);
    db.SetFlushToDisk(false);
    db.Open();
    std::string problems = CheckAllocationMap(folder + "/" + kDatabase);
    TQvoTable items;
    OpenTable(db, items, "Items");
    const int blob_size = items.TableDef().DefaultBlobSize();
    std::string mismatch;
    const TState* shown = nullptr;
    for (const TState* state : states) {
      const std::string found =
          CheckItems(items, state->rows) +
          (blob_size == state->blob_size ? "" : "blob size " + std::to_string(blob_size) + "\n");
      if (found.empty()) {
        shown = state;
        break;
      }
      mismatch += "against " + std::to_string(state->rows.size()) + " rows:\n" + found;
    }
    if (!shown) return problems + mismatch;
    TModel rows = shown->rows;
    rows[990000] = {1, TextOf(990000, 0), NoteOf(990000, 0, 700)};
    PutItem(items, 990000, rows[990000]);
    return problems + CheckItems(items, rows);
  } catch (const std::exception& error) {
    return std::string("raised: ") + error.what() + "\n";
  }
}

// ---- the runs of commits

// A run: commits through db and items, telling recorder of each that returned and adding the
// state it left to states.
using TRun = std::function<void(TQvoDataBase& db, TQvoTable& items, TRecorder& recorder,
                                std::vector<TState>& states)>;

void Committed(TRecorder& recorder, std::vector<TState>& states, const TState& state) {
  recorder.Returned();
  states.push_back(state);
}

TItem ItemOf(int id, int version, int note) { return {id % 9, TextOf(id, version), NoteOf(id, version, note)}; }

// Rows posted one by one outside transactions, every third with a note of one to three pages.
void SingleAppends(TQvoDataBase&, TQvoTable& items, TRecorder& recorder,
                   std::vector<TState>& states) {
  TState state = states.back();
  for (int id = 100; id < 112; ++id) {
    const TItem item = ItemOf(id, 1, id % 3 == 0 ? 1500 * (id % 4 + 1) : 0);
    PutItem(items, id, item);
    state.rows[id] = item;
    Committed(recorder, states, state);
  }
}

// Transactions of two to five puts and deletes, with notes up to two pages; every fourth
// change deletes.
void TransactionsWithBlobs(TQvoDataBase& db, TQvoTable& items, TRecorder& recorder,
                           std::vector<TState>& states) {
  RandomSource random(77);
  TState state = states.back();
  for (int t = 0; t < 8; ++t) {
    db.StartTransaction();
    const uint32_t changes = 2 + random.Below(4);
    for (uint32_t c = 0; c < changes; ++c) {
      const int id = 1 + static_cast<int>(random.Below(70));
      if (state.rows.count(id) != 0 && random.Below(4) == 0) {
        DeleteItem(items, id);
        state.rows.erase(id);
        continue;
      }
      static const int kNotes[] = {0, 300, 5000, 9000};
      const TItem item = ItemOf(id, t + 2, kNotes[random.Below(4)]);
      PutItem(items, id, item);
      state.rows[id] = item;
    }
    db.Commit();
    Committed(recorder, states, state);
  }
}

// Appends around a restructure that rebuilds every record with another blob size.
void Restructure(TQvoDataBase& db, TQvoTable& items, TRecorder& recorder,
                 std::vector<TState>& states) {
  TState state = states.back();
  auto append = [&](int id) {
    const TItem item = ItemOf(id, 3, 2000);
    PutItem(items, id, item);
    state.rows[id] = item;
    Committed(recorder, states, state);
  };
  append(200);
  append(201);
  items.Close();
  RebuildWithBlobSize(db, items, 128);
  state.blob_size = 128;
  Committed(recorder, states, state);
  OpenTable(db, items, "Items");
  append(202);
}

// The three runs one after the other.
void Everything(TQvoDataBase& db, TQvoTable& items, TRecorder& recorder,
                std::vector<TState>& states) {
  SingleAppends(db, items, recorder, states);
  TransactionsWithBlobs(db, items, recorder, states);
  Restructure(db, items, recorder, states);
}

struct TCutCase {
  const char* name;
  bool flush;      // FlushToDisk of the run; off replays killed programs only
  TRun run;
  int cuts;        // replays, at random points
};

const TCutCase kCutCases[] = {
    {"SingleAppendsFlushed", true, SingleAppends, 90},
    {"TransactionsWithBlobsFlushed", true, TransactionsWithBlobs, 90},
    {"RestructureFlushed", true, Restructure, 60},
    {"KilledWithoutFlushing", false, Everything, 60},
};

void PrintTo(const TCutCase& param, std::ostream* out) { *out << param.name; }

class PowerCutTest : public ::testing::TestWithParam<TCutCase> {};

// A seed of one's own for a longer search: KESTRUM_POWER_CUT_SEED.
uint64_t Seed() {
  const char* text = std::getenv("KESTRUM_POWER_CUT_SEED");
  return text ? std::strtoull(text, nullptr, 10) : 20261215;
}

TEST_P(PowerCutTest, EveryCommitThatReturnedSurvivesAndNoneIsSeenInPart) {
  const TCutCase& param = GetParam();
  const uint64_t seed = Seed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  TTempFolder folder;
  std::vector<TState> states(1);
  states[0].blob_size = 512;
  for (int id = 1; id <= 40; ++id) states[0].rows[id] = ItemOf(id, 0, id % 5 == 0 ? 700 : 0);
  CreateItemsDatabase(folder.Path(), kDatabase, states[0].rows);

  TRecorder recorder(folder.Path());
  TFiles start;
  {
    TQvoDataBase db;
    db.SetDirectory(folder.Path());
    db.SetDataBaseName(kDatabase);
    db.SetFlushToDisk(param.flush);
    db.Open();
    TQvoTable items;
    OpenTable(db, items, "Items");
    ASSERT_EQ(512, items.TableDef().DefaultBlobSize());
    start = ReadFolder(folder.Path());
    db.DiskMgr()->File().Writer().SetObserver(&recorder);
    param.run(db, items, recorder, states);
    db.DiskMgr()->File().Writer().SetObserver(nullptr);
  }
  ASSERT_EQ(std::vector<std::string>{}, recorder.foreign);
  const std::vector<TOp>& ops = recorder.ops;
  ASSERT_GT(ops.size(), states.size() * 3) << "the run wrote too little to be a test";

  RandomSource random(seed);
  for (int n = 0; n < param.cuts; ++n) {
    const size_t cut = random.Below(static_cast<uint32_t>(ops.size()) + 1);
    size_t returned = 0;
    for (size_t i = 0; i < cut; ++i) returned += ops[i].kind == TOp::kReturned;
    SCOPED_TRACE("cut " + std::to_string(n) + " before operation " + std::to_string(cut) +
                 " of " + std::to_string(ops.size()) + ", after commit " +
                 std::to_string(returned) + " returned");
    TTempFolder replay;
    WriteFolder(replay.Path(), Replay(start, ops, cut, param.flush, random));
    std::vector<const TState*> allowed = {&states[returned]};
    if (returned + 1 < states.size()) allowed.push_back(&states[returned + 1]);
    ASSERT_EQ("", CheckAfterCut(replay.Path(), allowed));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCutTest, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<TCutCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
