// Crash safety of database files: a change either reaches the file whole or not at all,
// whether the program dies in the middle of its commit (forked children stopped by the file
// writer or killed with SIGKILL at random moments) or a write fails (the file writer fails
// from a chosen write on, the way a full disk does). After each, the file is reopened and
// must hold exactly the rows of before or after the change, pass the index and allocation
// map checks and still take new rows.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/crash_test_support.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/rollback_journal.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/random.h"

#if defined(__SANITIZE_ADDRESS__)
// The tests fork and kill hundreds of children; a small quarantine of freed memory keeps the
// process small, and so forking and ending a child fast.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "quarantine_size_mb=8";
}
#endif

namespace {

using namespace crash_test;

const char kDatabase[] = "Crash.qvo";

// The engine error code fn raises: 0 when none, -1 for another exception.
int ErrorCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EQvoDatabaseError& error) {
    return error.ErrorCode();
  } catch (...) {
    return -1;
  }
  return 0;
}

TFileWriter& WriterOf(TQvoDataBase& db) { return db.DiskMgr()->File().Writer(); }

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }

  void Prepare(TQvoDataBase& db, bool flush = false) const {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName(kDatabase);
    db.SetFlushToDisk(flush);
  }
  std::string Path() const { return folder.File(kDatabase); }
  std::string JournalPath() const { return JournalFileNameFor(Path()); }

  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  // Runs the splitting transaction in a child that dies before the last write of its
  // commit to the file: the journal and most of the new pages are written, the file is half
  // changed.
  void KillWriterBeforeItsLastWrite();
  // Opens db as another program's connection with the items table open, and reads its rows,
  // which must be model.
  void OpenAndRead(TQvoDataBase& db, TQvoTable& items, const TModel& model) {
    Prepare(db);
    db.Open();
    OpenTable(db, items, "Items");
    ASSERT_EQ("", CheckItems(items, model));
  }

  // A new database with the table Items holding model.
  void CreateDatabase(const TModel& model) { CreateItemsDatabase(folder.Path(), kDatabase, model); }

  // Goes on with db after a change: Items must hold model; Extra, when present, must be
  // whole and empty, and when absent nothing half-made of it may stand in the way of making
  // it now; a new row must go in (model gets it). Returns the problems, "" when none.
  static std::string GoOn(TQvoDataBase& db, TModel& model, bool* extra_present = nullptr) {
    std::string problems;
    try {
      TQvoTable items;
      OpenTable(db, items, "Items");
      problems += CheckItems(items, model);
      TQvoTable extra;
      const bool present = ErrorCode([&] { OpenTable(db, extra, "Extra"); }) == 0;
      if (extra_present) *extra_present = present;
      if (present) {
        problems += CheckItems(extra, {});
        extra.Close();
      } else {
        CreateItemsTable(db, "Extra");
      }
      const int id = 900000 + static_cast<int>(model.size());
      model[id] = {1, TextOf(id, 0), NoteOf(id, 0, 300)};
      PutItem(items, id, model[id]);
      problems += CheckItems(items, model);
    } catch (const std::exception& error) {
      problems += std::string("raised: ") + error.what() + "\n";
    }
    return problems;
  }

  // GoOn through a connection of its own, after checking the allocation map (which it
  // reads once the connection has played back a journal left behind).
  std::string CheckDatabase(TModel model, bool* extra_present = nullptr) {
    try {
      TQvoDataBase db;
      Prepare(db);
      db.Open();
      return CheckAllocationMap(Path()) + GoOn(db, model, extra_present);
    } catch (const std::exception& error) {
      return std::string("raised: ") + error.what() + "\n";
    }
  }

  TTempFolder folder;
};

// ---- a change stopped or failed at every write of its commit

TModel BaseModel() {
  TModel model;
  for (int id = 1; id <= 40; ++id)
    model[id] = {id % 7, TextOf(id, 0), NoteOf(id, 0, id % 5 == 0 ? 700 : 0)};
  return model;
}

enum class TFault;

struct TChange {
  const char* name;
  bool flush;                                  // flushing on
  std::function<void(TQvoDataBase&)> make;     // the change, through db
  std::function<void(TModel&, bool&)> result;  // the model after it; whether Extra exists
  std::vector<TFault> faults;                  // the faults it meets at every write
};

// A transaction that adds rows enough to split leaves of the text index, one with a note of
// three pages, changes two rows and deletes two.
TItem SplitRow(int id) { return {id % 5, TextOf(id, 1), NoteOf(id, 1, id == 110 ? 9000 : 0)}; }

void SplittingTransaction(TQvoDataBase& db) {
  TQvoTable items;
  OpenTable(db, items, "Items");
  db.StartTransaction();
  try {
    for (int id = 100; id < 130; ++id) PutItem(items, id, SplitRow(id));
    PutItem(items, 3, {30, TextOf(3, 2), NoteOf(3, 2, 300)});
    PutItem(items, 5, {40, TextOf(5, 2), ""});
    DeleteItem(items, 10);
    DeleteItem(items, 11);
    db.Commit();
  } catch (...) {
    if (db.InTransaction()) db.Rollback();
    throw;
  }
}

void SplittingTransactionResult(TModel& model, bool&) {
  for (int id = 100; id < 130; ++id) model[id] = SplitRow(id);
  model[3] = {30, TextOf(3, 2), NoteOf(3, 2, 300)};
  model[5] = {40, TextOf(5, 2), ""};
  model.erase(10);
  model.erase(11);
}

enum class TFault { FailOnce, FailFromThereOn, Stop };

// A program stopped at a write leaves the file as a write failing from there on does; the
// stopped runs add that another program finds it so. They are the slowest (a process
// each), so the transaction and the new table have them, the other changes not.
const TChange kChanges[] = {
    {"TransactionSplittingLeavesWithANote", false, SplittingTransaction,
     SplittingTransactionResult,
     {TFault::FailOnce, TFault::FailFromThereOn, TFault::Stop}},
    {"TransactionFlushed", true, SplittingTransaction, SplittingTransactionResult,
     {TFault::FailOnce}},
    {"SingleAppendWithANoteOfFourPages", false,
     [](TQvoDataBase& db) {
       TQvoTable items;
       OpenTable(db, items, "Items");
       PutItem(items, 500, {5, TextOf(500, 0), NoteOf(500, 0, 15000)});
     },
     [](TModel& model, bool&) { model[500] = {5, TextOf(500, 0), NoteOf(500, 0, 15000)}; },
     {TFault::FailOnce, TFault::FailFromThereOn}},
    {"NewTable", false, [](TQvoDataBase& db) { CreateItemsTable(db, "Extra"); },
     [](TModel&, bool& extra) { extra = true; },
     {TFault::FailOnce, TFault::FailFromThereOn, TFault::Stop}},
    {"RestructureRebuildingTheRecords", false,
     [](TQvoDataBase& db) {
       TQvoTable items;
       items.SetDataBase(&db);
       items.SetTableName("Items");
       items.Open();  // reads the definition the restructure starts from
       items.Close();
       RebuildWithBlobSize(db, items, 128);
     },
     [](TModel&, bool&) {}, {TFault::FailOnce, TFault::FailFromThereOn, TFault::Stop}},
    {"EmptiedTable", false,
     [](TQvoDataBase& db) {
       TQvoTable items;
       OpenTable(db, items, "Items");
       items.EmptyTable();
     },
     [](TModel& model, bool&) { model.clear(); }, {TFault::FailOnce, TFault::FailFromThereOn}},
};

struct TFaultCase {
  TChange change;
  TFault fault;
};

std::string FaultCaseName(const TFaultCase& param) {
  const char* fault = param.fault == TFault::FailOnce ? "FailOnce"
                      : param.fault == TFault::Stop   ? "Stop"
                                                      : "FailFromThereOn";
  return std::string(param.change.name) + "_" + fault;
}

void PrintTo(const TFaultCase& param, std::ostream* out) { *out << FaultCaseName(param); }

class EveryWriteTest : public CrashSafetyTest, public ::testing::WithParamInterface<TFaultCase> {};

// For every N: the change's N+1-th write (or flush) fails, once or from there on, or the
// program is stopped there. The change must then be absent (reported as failed, or never
// finished) and present exactly when it was reported done; the same connection must go on
// with what the file holds; a new connection must find the file whole.
TEST_P(EveryWriteTest, ReopenedFileHoldsTheWholeChangeOrNoneOfIt) {
  const TFaultCase param = GetParam();
  const TModel before = BaseModel();
  TModel after = before;
  bool extra_after = false;
  param.change.result(after, extra_after);
  CreateDatabase(before);
  const std::vector<uint8_t> base = FileBytes(Path());

  bool finished = false;
  int n = 0;
  for (; !finished && n < 400; ++n) {
    SCOPED_TRACE("fault at write " + std::to_string(n));
    WriteFile(Path(), base);
    ASSERT_FALSE(std::filesystem::exists(JournalPath()));  // gone with the last connection
    bool extra = false;
    if (param.fault == TFault::Stop) {
      TChildProcess child([&](TChildChannel&) {
        TQvoDataBase db;
        Prepare(db, param.change.flush);
        db.Open();
        WriterOf(db).StopAfter(static_cast<uint64_t>(n));
        param.change.make(db);
        return 0;
      });
      const int code = child.Wait();
      ASSERT_TRUE(code == 0 || code == -1) << "the child failed with " << code;
      finished = code == 0;
      EXPECT_EQ("", CheckDatabase(finished ? after : before, &extra));
      EXPECT_EQ(finished && extra_after, extra);
    } else {
      TModel model;
      {
        TQvoDataBase db;
        Prepare(db, param.change.flush);
        db.Open();
        WriterOf(db).FailAfter(static_cast<uint64_t>(n),
                               param.fault == TFault::FailOnce ? 1 : UINT64_MAX);
        const int code = ErrorCode([&] { param.change.make(db); });
        WriterOf(db).ClearFaults();
        ASSERT_TRUE(code == 0 || code == 9218) << "raised " << code;
        finished = code == 0;
        // The connection goes on with the file as it is.
        db.SetFlushToDisk(false);
        model = finished ? after : before;
        EXPECT_EQ("", GoOn(db, model, &extra));
        EXPECT_EQ(finished && extra_after, extra);
      }
      TQvoDataBase db;
      Prepare(db);
      db.Open();
      TQvoTable items;
      OpenTable(db, items, "Items");
      EXPECT_EQ("", CheckAllocationMap(Path()) + CheckItems(items, model));
    }
    if (HasFailure()) break;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(n, 3) << "the change wrote too little to be a test";
}

std::vector<TFaultCase> FaultCases() {
  std::vector<TFaultCase> cases;
  for (const TChange& change : kChanges)
    for (TFault fault : change.faults) cases.push_back({change, fault});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, EveryWriteTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<TFaultCase>& info) {
                           return FaultCaseName(info.param);
                         });


// ---- a write that fails outside a transaction

// A post or delete whose commit fails raises the cause and leaves nothing of it in the file;
// a failed post keeps the row in its edit or insert state, so that posting it again (once
// the disk takes it) stores it.
TEST_F(CrashSafetyTest, ChangeThatCannotBeWrittenRaisesTheCauseAndCanBeMadeAgain) {
  const TModel before = BaseModel();
  CreateDatabase(before);
  TQvoDataBase db;
  Prepare(db);
  db.Open();
  TQvoTable items;
  OpenTable(db, items, "Items");
  TModel expected = before;
  const TItem changed{77, TextOf(7, 3), NoteOf(7, 3, 5000)};
  const TItem added{88, TextOf(300, 3), NoteOf(300, 3, 200)};
  struct TCase {
    const char* name;
    std::function<void()> start;  // leaves the row to post in items, or deletes
    TDataSetState state;          // the state a failed change leaves
    std::function<void()> apply;  // what the change makes of expected
  };
  const TCase cases[] = {
      {"append",
       [&] {
         items.Append();
         items.FieldByName("ID").SetAsInteger(300);
         items.FieldByName("Val").SetAsInteger(added.val);
         items.FieldByName("Text").SetAsString(added.text);
         items.FieldByName("Note").SetAsString(added.note);
       },
       TDataSetState::dsInsert, [&] { expected[300] = added; }},
      {"edit",
       [&] {
         ASSERT_TRUE(items.FindKey({Variant(7)}));
         items.Edit();
         items.FieldByName("Val").SetAsInteger(changed.val);
         items.FieldByName("Text").SetAsString(changed.text);
         items.FieldByName("Note").SetAsString(changed.note);
       },
       TDataSetState::dsEdit, [&] { expected[7] = changed; }},
      {"delete", [&] { ASSERT_TRUE(items.FindKey({Variant(20)})); }, TDataSetState::dsBrowse,
       [&] { expected.erase(20); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    items.SetIndexName("PK");
    c.start();
    auto change = [&] {
      if (c.state == TDataSetState::dsBrowse)
        items.Delete();
      else
        items.Post();
    };
    WriterOf(db).FailAfter(0, 1);
    try {
      change();
      ADD_FAILURE() << "no error";
    } catch (const EQvoDatabaseError& error) {
      EXPECT_EQ(9218, error.ErrorCode());
      EXPECT_NE(std::string::npos, error.CustomMessage().find("No space left on device"))
          << error.CustomMessage();
    }
    WriterOf(db).ClearFaults();
    EXPECT_EQ(c.state, items.State());
    EXPECT_FALSE(IsJournal(JournalPath()));
    {
      TQvoDataBase other;
      Prepare(other);
      other.Open();
      TQvoTable seen;
      OpenTable(other, seen, "Items");
      EXPECT_EQ("", CheckItems(seen, expected)) << "another program sees the change";
    }
    change();
    c.apply();
    EXPECT_EQ("", CheckItems(items, expected));
  }
  items.Close();
  db.Close();
  EXPECT_EQ("", CheckDatabase(expected));
}

// ---- programs killed at random moments while committing

// One transaction of a random sequence: one to four puts and deletes in an explicit
// transaction, or one alone outside a transaction.
struct TStep {
  bool in_transaction = false;
  std::vector<std::pair<int, std::optional<TItem>>> changes;  // no item: delete
};

TStep NextStep(RandomSource& random, const TModel& model, int version) {
  TStep step;
  step.in_transaction = random.Below(10) < 7;
  const uint32_t count = step.in_transaction ? 1 + random.Below(4) : 1;
  for (uint32_t i = 0; i < count; ++i) {
    const int id = 1 + static_cast<int>(random.Below(60));
    if (model.count(id) != 0 && random.Below(10) < 4) {
      step.changes.push_back({id, std::nullopt});
      continue;
    }
    static const int kNoteLengths[] = {0, 0, 300, 6000};
    step.changes.push_back(
        {id, TItem{static_cast<int>(random.Below(9)), TextOf(id, version),
                   NoteOf(id, version, kNoteLengths[random.Below(4)])}});
  }
  return step;
}

void Apply(const TStep& step, TModel& model) {
  for (const auto& [id, item] : step.changes)
    if (item)
      model[id] = *item;
    else
      model.erase(id);
}

void Apply(const TStep& step, TQvoDataBase& db, TQvoTable& items) {
  if (step.in_transaction) db.StartTransaction();
  for (const auto& [id, item] : step.changes)
    if (item)
      PutItem(items, id, *item);
    else
      DeleteItem(items, id);
  if (step.in_transaction) db.Commit();
}

// A child commits random transactions and reports each one done; the parent kills it with
// SIGKILL after a random pause and reads the file through a connection it holds open all
// along: it must hold every transaction reported done and either all or nothing of the one
// under way. Most rounds do not flush to the disk; every tenth does.
TEST_F(CrashSafetyTest, ProgramKilledAtRandomMomentsLosesNoCommittedTransactionAndLeavesNoHalfOne) {
  const uint64_t seed = 20240611;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TModel model;
  CreateDatabase(model);
  TQvoDataBase reader;
  Prepare(reader);
  reader.Open();
  TQvoTable items;
  OpenTable(reader, items, "Items");
  int steps_done = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint64_t round_seed = random.Next32();
    const bool flush = round % 10 == 9;
    const int version = round + 1;
    TChildProcess child([&](TChildChannel& channel) -> int {
      TQvoDataBase db;
      Prepare(db, flush);
      db.Open();
      TQvoTable table;
      OpenTable(db, table, "Items");
      channel.Send('r');
      RandomSource steps(round_seed);
      TModel mine = model;
      for (;;) {
        const TStep step = NextStep(steps, mine, version);
        Apply(step, db, table);
        Apply(step, mine);
        channel.Send('c');
      }
    });
    ASSERT_EQ('r', child.Receive());
    // Every other round lets the child commit a few steps first, so that the rounds commit
    // something however slowly a loaded machine runs the children; the others kill it at any
    // moment from its start, the first commits included.
    int reported = 0;
    if (round % 2 == 1)
      while (reported < 3 && child.Receive() == 'c') ++reported;
    std::this_thread::sleep_for(std::chrono::microseconds(random.Below(flush ? 30000 : 8000)));
    child.Kill();
    while (child.Receive() == 'c') ++reported;
    // The file holds the state after `reported` steps, or after one more.
    RandomSource steps(round_seed);
    for (int i = 0; i < reported; ++i) Apply(NextStep(steps, model, version), model);
    TModel next = model;
    Apply(NextStep(steps, next, version), next);
    const std::string as_reported = CheckItems(items, model);
    if (!as_reported.empty()) {
      ASSERT_EQ("", CheckItems(items, next)) << "as reported:\n" << as_reported;
      model = next;
    }
    steps_done += reported;
    if (round % 20 == 19) {
      ASSERT_EQ("", CheckAllocationMap(Path()));
      // New rows (and auto-increment values) still go in.
      const TItem item{1, TextOf(1000 + round, 0), ""};
      PutItem(items, 1000 + round, item);
      model[1000 + round] = item;
    }
  }
  EXPECT_GT(steps_done, 200) << "the children hardly committed anything";
  items.Close();
  reader.Close();
  EXPECT_EQ("", CheckDatabase(model));
}

void CrashSafetyTest::KillWriterBeforeItsLastWrite() {
  // How many writes the change makes, counted on a copy of the file.
  const std::vector<uint8_t> base = FileBytes(Path());
  uint64_t writes = 0;
  {
    TQvoDataBase db;
    Prepare(db);
    db.Open();
    const uint64_t start = WriterOf(db).Count();
    SplittingTransaction(db);
    writes = WriterOf(db).Count() - start;
  }
  WriteFile(Path(), base);
  TChildProcess writer([&](TChildChannel&) {
    TQvoDataBase db;
    Prepare(db);
    db.Open();
    WriterOf(db).StopAfter(writes - 2);  // its last page, and the journal's end, never come
    SplittingTransaction(db);
    return 0;
  });
  ASSERT_EQ(-1, writer.Wait());
  ASSERT_TRUE(IsJournal(JournalPath()));
  ASSERT_NE(base, FileBytes(Path()));
}

// A program dies in its commit after writing its journal and most of its pages; another
// program that had the file open all along (and read the rows before) goes on: its next
// change plays the journal back first, and its own rows come on top of the old ones.
TEST_F(CrashSafetyTest, SecondProgramTakesOverAfterAWriterWasKilledInItsCommit) {
  const TModel before = BaseModel();
  CreateDatabase(before);
  TQvoDataBase second;
  TQvoTable items;
  OpenAndRead(second, items, before);
  if (HasFatalFailure()) return;

  KillWriterBeforeItsLastWrite();
  if (HasFatalFailure()) return;

  TModel expected = before;
  for (int id = 200; id < 210; ++id) {
    expected[id] = {id % 3, TextOf(id, 5), NoteOf(id, 5, 2500)};
    PutItem(items, id, expected[id]);
  }
  EXPECT_FALSE(IsJournal(JournalPath()));
  EXPECT_EQ("", CheckItems(items, expected));
  items.Close();
  second.Close();
  EXPECT_EQ("", CheckDatabase(expected));
}

// A program that had the file open all along and only reads: a writer killed in its commit
// changed the file's commit mark before any page, so the reader's next lock looks for the
// journal and plays it back before reading; it reads the rows as they were, never the half
// commit, and the journal is gone.
TEST_F(CrashSafetyTest, ReaderOpenAllAlongPlaysBackAKilledWritersJournalBeforeItReads) {
  const TModel before = BaseModel();
  CreateDatabase(before);
  TQvoDataBase reader;
  TQvoTable items;
  OpenAndRead(reader, items, before);
  if (HasFatalFailure()) return;
  ASSERT_EQ("", CheckItems(items, before));  // a look with the mark unchanged

  KillWriterBeforeItsLastWrite();
  if (HasFatalFailure()) return;

  EXPECT_EQ("", CheckItems(items, before));
  EXPECT_FALSE(IsJournal(JournalPath()));
  items.Close();
  reader.Close();
  EXPECT_EQ("", CheckDatabase(before));
}

// The journal a killed writer left, damaged afterwards (cut short, a bit flipped), is not
// played back when the next program opens the file: the file stays as the writer left it,
// never anything else, and the journal is gone. The whole journal puts the file back exactly.
TEST_F(CrashSafetyTest, DamagedJournalNeverDamagesTheDatabaseFurther) {
  CreateDatabase(BaseModel());
  const std::vector<uint8_t> base = FileBytesButCommitMark(Path());
  KillWriterBeforeItsLastWrite();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> crashed = FileBytesButCommitMark(Path());
  const std::vector<uint8_t> journal = FileBytes(JournalPath());
  constexpr size_t kRecord = kPage + 8;
  ASSERT_GT(journal.size(), kJournalHeaderSize + 3 * kRecord);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged = {{"whole", journal}};
  for (size_t cut : {size_t{10}, size_t{kJournalHeaderSize - 1}, kJournalHeaderSize + kRecord / 2,
                     kJournalHeaderSize + 2 * kRecord + 7, journal.size() - 1})
    damaged.push_back({"cut at " + std::to_string(cut),
                       std::vector<uint8_t>(journal.begin(), journal.begin() + cut)});
  for (size_t at : {size_t{3}, size_t{17}, size_t{kJournalHeaderSize + 1},
                    kJournalHeaderSize + kRecord + 100, journal.size() - 2}) {
    std::vector<uint8_t> flipped = journal;
    flipped[at] ^= 0x04;
    damaged.push_back({"bit flipped in byte " + std::to_string(at), flipped});
  }
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    WriteFile(Path(), crashed);
    WriteFile(JournalPath(), bytes);
    {
      TQvoDataBase db;
      Prepare(db);
      // A file its journal could not put back may be unreadable, never worse than it was.
      EXPECT_LE(0, ErrorCode([&] { db.Open(); }));
    }
    const std::vector<uint8_t> now = FileBytesButCommitMark(Path());
    EXPECT_FALSE(IsJournal(JournalPath()));
    EXPECT_TRUE(name == "whole" ? now == base : now == crashed);
  }
}

}  // namespace
