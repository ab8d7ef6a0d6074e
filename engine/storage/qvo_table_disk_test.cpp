// Tests of the table components on a database file: the read-ahead batch under an injected
// clock, the table's cached pages across a close and an open, edits that re-read the record,
// post conflicts and record locks seen by a second process, and counters taken by two
// processes at once under a held table write lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/read_ahead_buffer.h"
#include "engine/storage/tables_test_support.h"
#include "platform/core/mapped_file.h"
#include "platform/core/random.h"
#include "platform/core/scattered_read.h"
#include "platform/core/tick.h"

using dataset_test::ErrorCodeOf;
using tables_test::AddContact;

namespace {

class DiskTableTest : public ::testing::Test, public tables_test::TDiskContacts {
 protected:
  void SetUp() override {
    Attach(db, table);
    table.Open();
    for (int n = 1; n <= 8; ++n)
      AddContact(table, Variant("L" + std::to_string(n)), Variant("F"), Variant("C"), n);
    table.First();
  }
  // Connects other_db and opens other on it: a connection of its own, as another program's.
  void OpenOnItsOwnConnection(TQvoDataBase& other_db, TQvoTable& other) {
    Connect(other_db);
    Attach(other_db, other);
    other.Open();
  }
  // Fills the table with rows 9 to kEditedRows with memos and opens editor on a connection of
  // its own, by the primary key; returns the editor's page cache.
  static constexpr int kEditedRows = 3000;
  TCacheMgr& OpenEditorOnRowsWithMemos(TQvoDataBase& editor_db, TQvoTable& editor);
  // Runs body in a child process with its own connection and open table.
  int InChild(const std::function<int(TQvoTable&, TChildChannel&)>& body) {
    TChildProcess child([&](TChildChannel& channel) {
      TQvoDataBase other_db;
      TQvoTable other;
      OpenOnItsOwnConnection(other_db, other);
      return body(other, channel);
    });
    return child.Wait();
  }

  // Runs each_row on every row of the table read anew through index.
  void ForEachRowThrough(const char* index, const std::function<void(TQvoTable&)>& each_row) {
    TQvoTable check;
    Attach(db, check);
    check.Open();
    check.SetIndexName(index);
    for (check.First(); !check.Eof(); check.Next()) each_row(check);
  }

  // Int of the dataset's record buffer (the engine side, not the platform window).
  int CurrentInt() {
    Variant value;
    table.DataSetGetFieldDataAsVariant(table.FieldIndexByName("Int"), value);
    return value.AsInteger();
  }

  TQvoTable table;
};

TEST_F(DiskTableTest, ReadAheadServesMovesWithinItsLifetimeAndReadsAfreshAfterIt) {
  uint64_t now = 1000;
  table.SetTickSource([&] { return now; });
  // From the first record a batch of ten reaches five records forward.
  table.SetReadAheadCount(10);
  ASSERT_TRUE(table.DataSetFirst());
  const uint64_t filled = table.ReadAheadBuffer().FilledAt();
  EXPECT_EQ(1000u, filled);
  now = 5000;
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(table.DataSetNext());
    seen.push_back(CurrentInt());
  }
  EXPECT_EQ((std::vector<int>{2, 3, 4}), seen);
  EXPECT_EQ(filled, table.ReadAheadBuffer().FilledAt());  // served from the batch
  now = 1000 + 10001;
  ASSERT_TRUE(table.DataSetNext());
  EXPECT_EQ(now, table.ReadAheadBuffer().FilledAt());  // expired: read again
  EXPECT_EQ(5, CurrentInt());
}

TEST_F(DiskTableTest, WalkOverMoreRecordsThanTheBatchSeesEveryRecordOnce) {
  table.SetReadAheadCount(3);
  std::vector<int> values;
  for (bool ok = table.DataSetFirst(); ok; ok = table.DataSetNext()) values.push_back(CurrentInt());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), values);
  std::vector<int> back;
  for (bool ok = table.DataSetLast(); ok; ok = table.DataSetPrior()) back.push_back(CurrentInt());
  EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}), back);
}

TEST_F(DiskTableTest, ReadAheadInsideARangeKeepsToTheRange) {
  table.SetRange({Variant(3)}, {Variant(6)});
  table.SetReadAheadCount(10);
  std::vector<int> values;
  for (bool ok = table.DataSetFirst(); ok; ok = table.DataSetNext()) values.push_back(CurrentInt());
  EXPECT_EQ((std::vector<int>{3, 4, 5, 6}), values);
  std::vector<int> back;
  for (bool ok = table.DataSetLast(); ok; ok = table.DataSetPrior()) back.push_back(CurrentInt());
  EXPECT_EQ((std::vector<int>{6, 5, 4, 3}), back);
  EXPECT_EQ(4, table.RecordCount());
}

// A long forward walk reads more rows ahead at each batch while nobody writes the table, up
// to a bound; another program's commit in the middle of it is seen in the rows of the
// batches read after it, and brings the walk back to the smallest batch.
TEST_F(DiskTableTest, LongWalkReadsAheadMoreWhileUnchangedAndSeesAnotherProgramsCommit) {
  constexpr int kRows = 4000;
  db.StartTransaction();
  for (int n = 9; n <= kRows; ++n) AddContact(table, Variant("L"), Variant("F"), Variant("C"), n);
  db.Commit();
  // Beyond the reach of any batch read before the change.
  constexpr int kChangedAt = 2000;
  const std::vector<int> changed = {kChangedAt + 1025, kRows};
  int largest_batch = 0, first_batch_after_change = -1, rows = 0;
  uint32_t batch_start = 0;
  bool in_order = true;
  for (bool ok = table.DataSetFirst(); ok; ok = table.DataSetNext()) {
    ++rows;
    const int value = CurrentInt();
    const bool is_changed = std::count(changed.begin(), changed.end(), rows) > 0;
    in_order = in_order && value == (is_changed ? -rows : rows);
    const TReadAheadBuffer& batch = table.ReadAheadBuffer();
    const uint32_t start = batch.Count() > 0 ? batch.GetItem(0)->LogicalRecNo : 0;
    if (rows <= kChangedAt) largest_batch = std::max(largest_batch, batch.Count());
    if (rows > kChangedAt && start != batch_start && first_batch_after_change < 0)
      first_batch_after_change = batch.Count();
    batch_start = start;
    if (rows != kChangedAt) continue;
    ASSERT_EQ(0, InChild([&](TQvoTable& other, TChildChannel&) {
                other.SetIndexName("PK");
                for (int id : changed) {
                  if (!other.FindKey({Variant(id)})) return 1;
                  other.Edit();
                  other.FieldByName("Int").SetAsInteger(-id);
                  other.Post();
                }
                return 0;
              }));
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_TRUE(in_order) << "every row once, in order, the changed ones as changed";
  EXPECT_GT(largest_batch, 128) << "batches grew while the table was unchanged";
  EXPECT_LE(largest_batch, 1024) << "up to their bound";
  EXPECT_GT(first_batch_after_change, 0);
  EXPECT_LE(first_batch_after_change, 128) << "the smallest batch again after a change";
}

// Rows with memos appended in one transaction after the fixture's eight: Int n, a memo of
// some 200 bytes telling n, from 9 to last.
std::string WalkMemo(int n, const std::string& mark = "m") {
  return mark + std::to_string(n) + std::string(200, static_cast<char>('a' + n % 26));
}

// The file's mapping admits nothing while it lives (reads go to the file); and the scattered
// reads are no longer forced to pread after it.
struct TNoMapping {
  TNoMapping() { TMappedFile::SetProcessResidentBudget(0); }
  ~TNoMapping() {
    TMappedFile::SetProcessResidentBudget(TMappedFile::kDefaultProcessResidentBudget);
    SetScatteredReadFallback(false);
  }
  TNoMapping(const TNoMapping&) = delete;
  TNoMapping& operator=(const TNoMapping&) = delete;
};

void AddRowsWithMemos(TQvoDataBase& db, TQvoTable& table, int last) {
  db.StartTransaction();
  for (int n = 9; n <= last; ++n) {
    table.Append();
    table.FieldByName("Int").SetAsInteger(n);
    table.FieldByName("Notes").SetAsString(WalkMemo(n));
    table.Post();
  }
  db.Commit();
}

TCacheMgr& DiskTableTest::OpenEditorOnRowsWithMemos(TQvoDataBase& editor_db, TQvoTable& editor) {
  AddRowsWithMemos(db, table, kEditedRows);
  OpenOnItsOwnConnection(editor_db, editor);
  editor.SetIndexName("PK");
  return editor_db.DiskMgr()->File().PageCache();
}

// A walk through the table (next after next) reads its record, node and memo pages in runs
// of pages, and its memo reads read runs of their own where the records' runs have not
// brought their pages (a small cache, or memos rewritten longer after the rows, whose chains
// go on in pages after all rows). A range's walk keeps the rules of other reads (its rows
// mostly lie apart), and rows found one by one by their key are no walk: neither reads a run
// as a walk. Every way reads every row's memo right.
TEST_F(DiskTableTest, WalkReadsTheTablesPagesInRuns) {
  // The file is small and read over and over, so its mapping would soon serve every read,
  // and the cache takes no page in for the reads the mapping serves. Runs are for reads
  // from the file: here the mapping admits nothing.
  TNoMapping no_mapping;
  constexpr int kRows = 3000;
  AddRowsWithMemos(db, table, kRows);
  TCacheMgr& cache = db.DiskMgr()->File().PageCache();
  TField& notes = table.FieldByName("Notes");
  TField& number = table.FieldByName("Int");
  std::string mark = "m";
  auto memo_of = [&](int n) { return n <= 8 ? std::string() : WalkMemo(n, mark); };
  enum class TWay { WalkRecordsOnly, WalkText, WalkStream, Range, Find };
  struct TCase {
    const char* name;
    TWay way;
    bool memos_apart;
    bool runs, memo_runs;  // walk runs; more of them than the records' alone
  };
  // The first case counts the runs of the records alone.
  const std::vector<TCase> cases = {
      {"a walk leaving the memos unread", TWay::WalkRecordsOnly, false, true, false},
      {"a walk reading each memo as text", TWay::WalkText, false, true, true},
      {"a walk reading each memo through a stream", TWay::WalkStream, false, true, true},
      {"a walk through a range keeps the rules of other reads", TWay::Range, false, false,
       false},
      {"rows found one by one in address order", TWay::Find, false, false, false},
      {"a walk reading memos apart from the records", TWay::WalkText, true, true, true},
      {"a walk reading memos apart from the records through a stream", TWay::WalkStream, true,
       true, true},
      {"rows found one by one, memos apart", TWay::Find, true, false, false},
  };
  uint64_t record_runs = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    table.SetIndexName("PK");
    table.CancelRange();
    if (c.memos_apart && mark == "m") {
      mark = std::string(300, 'x');
      db.StartTransaction();
      for (table.First(); !table.Eof(); table.Next()) {
        if (number.AsInteger() <= 8) continue;
        table.Edit();
        notes.SetAsString(memo_of(number.AsInteger()));
        table.Post();
      }
      db.Commit();
    }
    cache.InvalidateClean();
    const int64_t file_pages = db.DiskMgr()->File().FileSize() / cache.PageSize();
    const uint64_t misses = cache.Misses(), runs = cache.WalkRuns();
    int rows = 0;
    bool right = true;
    if (c.way == TWay::Find) {
      for (int n = 1; n <= kRows; n += 3) {
        ASSERT_TRUE(table.FindKey({Variant(n)}));
        right = right && notes.AsString() == memo_of(n);
        ++rows;
      }
    } else {
      int first = 1;
      if (c.way == TWay::Range) {
        first = 1000;
        table.SetRange({Variant(first)}, {Variant(2999)});
      }
      for (table.First(); !table.Eof(); table.Next(), ++rows) {
        const int n = number.AsInteger();
        right = right && n == first + rows;
        if (c.way == TWay::WalkStream) {
          std::unique_ptr<TStream> stream = table.CreateBlobStream(&notes, TBlobStreamMode::bmRead);
          std::string text(static_cast<size_t>(stream->Size()), '\0');
          stream->ReadBuffer(text.data(), stream->Size());
          right = right && text == memo_of(n);
        } else if (c.way != TWay::WalkRecordsOnly) {
          right = right && notes.AsString() == memo_of(n);
        }
      }
      EXPECT_EQ(rows, c.way == TWay::Range ? 2000 : kRows);
    }
    EXPECT_TRUE(right);
    if (c.way == TWay::WalkRecordsOnly) record_runs = cache.WalkRuns() - runs;
    if (c.runs) {
      EXPECT_GT(cache.WalkRuns(), runs);
      // Runs of several pages each: far fewer reads than the table's pages.
      EXPECT_LT(cache.Misses() - misses, static_cast<uint64_t>(file_pages / 4));
    } else {
      EXPECT_EQ(cache.WalkRuns(), runs);
    }
    if (c.memo_runs) {
      EXPECT_GT(cache.WalkRuns() - runs, record_runs) << "the memos' own runs";
    }
  }
}

// A row found by its key has its record's page read whole and kept: editing the row reads the
// record again from the cache, where a look-up reading the record's bytes alone left the edit
// to read the page from the file. The edits are saved and the rows keep their memos.
TEST_F(DiskTableTest, RowFoundByItsKeyIsEditedWithoutReadingItsPageAgain) {
  TNoMapping no_mapping;
  TQvoDataBase editor_db;
  TQvoTable editor;
  TCacheMgr& cache = OpenEditorOnRowsWithMemos(editor_db, editor);
  TField& born = editor.FieldByName("Born");
  const std::vector<int> ids = {100, 1500, 2900, 17};
  for (int id : ids) {
    SCOPED_TRACE("row " + std::to_string(id));
    ASSERT_TRUE(editor.FindKey({Variant(id)}));
    const uint64_t misses = cache.Misses();
    editor.Edit();
    EXPECT_EQ(cache.Misses(), misses) << "the edit reads the record from the cache";
    born.SetAsDateTime(40000 + id);
    editor.Post();
    EXPECT_EQ(editor.FieldByName("Int").AsInteger(), id);
  }
  ASSERT_TRUE(editor.FindKey({Variant(101)}));
  EXPECT_EQ(editor.FieldByName("Notes").AsString(), WalkMemo(101));
  table.SetIndexName("PK");
  for (int id : ids) {
    ASSERT_TRUE(table.FindKey({Variant(id)}));
    EXPECT_EQ(table.FieldByName("Born").AsDateTime(), 40000 + id) << "row " << id;
  }
}

// Editing the memo of a row found by its key reads the old memo's page alone: the record's
// page just before it, read for the look-up and again for the edit, is no sign of a walk
// reading on, so the pages after the memo's are not read with it. Every row keeps its memo.
TEST_F(DiskTableTest, MemoOfARowFoundByItsKeyIsRewrittenWithoutReadingOn) {
  TNoMapping no_mapping;
  TQvoDataBase editor_db;
  TQvoTable editor;
  TCacheMgr& cache = OpenEditorOnRowsWithMemos(editor_db, editor);
  auto held_pages = [&cache] {
    int held = 0;
    for (int i = 0; i < cache.Count(); ++i) held += cache.Page(i)->State() != TCacheState::Empty;
    return held;
  };
  const std::vector<int> ids = {100, 1500, 2900, 17, 2201};
  for (int id : ids) {
    SCOPED_TRACE("row " + std::to_string(id));
    ASSERT_TRUE(editor.FindKey({Variant(id)}));
    editor.Edit();
    const int before = held_pages();
    editor.FieldByName("Notes").SetAsString(WalkMemo(id, "e"));
    editor.Post();
    EXPECT_LE(held_pages(), before + 2) << "the memo's page and at most a page of the table's own";
  }
  table.SetIndexName("PK");
  for (int id = 9; id <= kEditedRows; ++id) {
    const bool edited = std::find(ids.begin(), ids.end(), id) != ids.end();
    ASSERT_TRUE(table.FindKey({Variant(id)}));
    ASSERT_EQ(table.FieldByName("Notes").AsString(), WalkMemo(id, edited ? "e" : "m"))
        << "row " << id;
  }
}

// A walk through a table of more pages than a walk's share of the page cache reads each row
// and memo right, on a connection of its own, and leaves the cache holding about that share
// (its record, memo and node pages), not the table: a cache adds pages as they are read, and
// before a walk kept to its share it grew to the whole table. A second walk reads it right
// again.
TEST_F(DiskTableTest, WalkThroughALargeTableKeepsToItsShareOfThePageCache) {
  constexpr int kRows = 9000;
  AddRowsWithMemos(db, table, kRows);
  TQvoDataBase reader_db;
  TQvoTable reader;
  OpenOnItsOwnConnection(reader_db, reader);
  TCacheMgr& cache = reader_db.DiskMgr()->File().PageCache();
  const int64_t file_pages = reader_db.DiskMgr()->File().FileSize() / cache.PageSize();
  ASSERT_GT(file_pages, 2 * int64_t{TCacheMgr::kWalkKeptPages}) << "a table larger than a share";
  TField& notes = reader.FieldByName("Notes");
  TField& number = reader.FieldByName("Int");
  for (int walk = 1; walk <= 2; ++walk) {
    SCOPED_TRACE("walk " + std::to_string(walk));
    int rows = 0;
    bool right = true;
    for (reader.First(); !reader.Eof(); reader.Next()) {
      const int n = number.AsInteger();
      right = right && n == ++rows && notes.AsString() == (n <= 8 ? "" : WalkMemo(n));
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_TRUE(right);
    EXPECT_LE(cache.WalkedPages(), TCacheMgr::kWalkKeptPages);
    // The walk's share and the few pages read outside it (the header's, the first row's).
    EXPECT_LT(cache.Count(), static_cast<int>(TCacheMgr::kWalkKeptPages) + 64);
  }
  reader.Close();
  reader_db.Close();
}

// Pages a walk read ahead in a run are not served once another program changed the table:
// the rows after its commit show its change, memos too.
TEST_F(DiskTableTest, WalkSeesAnotherProgramsChangeBetweenTwoRuns) {
  constexpr int kRows = 2000;
  AddRowsWithMemos(db, table, kRows);
  uint64_t now = 1000;
  table.SetTickSource([&] { return now; });
  TCacheMgr& cache = db.DiskMgr()->File().PageCache();
  cache.InvalidateClean();
  TField& notes = table.FieldByName("Notes");
  TField& number = table.FieldByName("Int");
  constexpr int kChangeAfter = 700, kChanged = 40;
  int rows = 0;
  bool right = true;
  for (table.First(); !table.Eof(); table.Next()) {
    ++rows;
    const bool changed = rows > kChangeAfter && rows <= kChangeAfter + kChanged;
    const int n = number.AsInteger();
    right = right && n == (changed ? -rows : rows);
    if (rows > 8) right = right && notes.AsString() == WalkMemo(rows, changed ? "changed" : "m");
    if (rows != kChangeAfter) continue;
    ASSERT_GT(cache.WalkRuns(), 0u);
    // The rows just ahead lie in pages the walk's runs have read.
    ASSERT_EQ(0, InChild([&](TQvoTable& other, TChildChannel&) {
                other.SetIndexName("PK");
                for (int id = kChangeAfter + 1; id <= kChangeAfter + kChanged; ++id) {
                  if (!other.FindKey({Variant(id)})) return 1;
                  other.Edit();
                  other.FieldByName("Int").SetAsInteger(-id);
                  other.FieldByName("Notes").SetAsString(WalkMemo(id, "changed"));
                  other.Post();
                }
                return 0;
              }));
    now += 60000;  // the batch read before the change is out of date
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_TRUE(right) << "every row as the other program left it";
}

// Names in an order far from the rows' (and their IDs', which are their numbers).
std::string ScatteredName(int n) {
  const std::string digits = std::to_string((n * 7919) % 10007);
  return "K" + std::string(5 - digits.size(), '0') + digits;
}

// The memo of row n in its version-th form. Its length goes by n alone: none, within one
// block of the table's blobs (56 bytes of data), one block exactly, just over one, several.
std::string RangeMemo(int n, int version) {
  static constexpr int kLengths[] = {0, 20, 56, 57, 130};
  std::string text;
  for (int i = 0; i < kLengths[n % 5]; ++i)
    text += static_cast<char>('a' + (n + 7 * version + i) % 26);
  return text;
}

// A row appended after the fixture's eight, by its name.
struct TScatteredRow {
  int id = 0;
  int number = 0;  // Int
  std::string memo;
  bool operator==(const TScatteredRow&) const = default;
};
using TScatteredRows = std::map<std::string, TScatteredRow>;

// Rows 9 to last named ScatteredName(n), with Int n and, given memos, memo RangeMemo(n, 0);
// their IDs follow those the table gave before.
TScatteredRows AddScatteredRows(TQvoDataBase& db, TQvoTable& table, int last, bool memos) {
  TScatteredRows model;
  db.StartTransaction();
  for (int n = 9; n <= last; ++n) {
    AddContact(table, Variant(ScatteredName(n)), Variant("F"), Variant("C"), n);
    if (memos) {
      table.Edit();
      table.FieldByName("Notes").SetAsString(RangeMemo(n, 0));
      table.Post();
    }
    model[ScatteredName(n)] = {table.FieldByName("ID").AsInteger(), n,
                               memos ? RangeMemo(n, 0) : std::string()};
  }
  db.Commit();
  return model;
}

// A range read through an index out of the rows' address order reads each batch's records
// together (their pages missed, the file's mapping admitting nothing), and the first blocks
// of their memos when the reader reads every row's memo. Another program edits and deletes
// rows of the range ahead of the reader between its reads (memos too: rewritten in place with
// the same length, longer, emptied): every row read after its commit is as it left it, none
// it deleted is read, none is stale. The same with the reads forced to pread one by one.
TEST_F(DiskTableTest, RangeBatchesReadTogetherSeeAnotherProgramsEditsAndDeletions) {
  TNoMapping no_mapping;
  for (const bool memos : {false, true}) {
    SCOPED_TRACE(memos ? "rows with memos" : "rows without memos");
    {
      // The rows of the case before go first.
      TQvoTable rows;
      Attach(db, rows);
      rows.Open();
      rows.SetIndexName("PK");
      rows.SetRange({Variant(9)}, {Variant(1 << 30)});
      db.StartTransaction();
      for (rows.First(); !rows.Eof();) rows.Delete();
      db.Commit();
    }
    TScatteredRows model = AddScatteredRows(db, table, 4000, memos);
    uint64_t now = 1000;
    table.SetTickSource([&] { return now; });
    table.SetIndexName("ByName");
    TCacheMgr& cache = db.DiskMgr()->File().PageCache();
    // A cache that holds a part of the rows' pages, so that the ranges miss pages all along.
    cache.SetCapacity(kLeastCachePages);
    TField& last = table.FieldByName("Last");
    TField& number = table.FieldByName("Int");
    TField& notes = table.FieldByName("Notes");
    int round = 0;
    for (const bool fallback : {false, true}) {
      SetScatteredReadFallback(fallback);
      const uint64_t calls = ScatteredReadCalls();
      for (const auto& [low, high] : {std::pair<std::string, std::string>{"K01000", "K04000"},
                                      {"K05000", "K09000"}, {"K00000", "K09999"}}) {
        SCOPED_TRACE(std::string(fallback ? "by pread, " : "together, ") + low + " to " + high);
        ++round;
        cache.InvalidateClean();
        const uint64_t misses = cache.Misses();
        const uint64_t hits = table.BlobsAheadHits();
        table.SetRange({Variant(low)}, {Variant(high)});
        std::vector<std::pair<std::string, TScatteredRow>> read, expected;
        for (table.First(); !table.Eof(); table.Next()) {
          const std::string name = last.AsString();
          read.emplace_back(name,
                            TScatteredRow{model[name].id, number.AsInteger(), notes.AsString()});
          if (read.size() != 150) continue;
          // Ahead of the reader: every seventh row edited, every eleventh deleted; memos
          // rewritten in place, longer, or emptied.
          std::map<int, TScatteredRow> edited;
          std::vector<int> deleted;
          int ahead = 0;
          for (auto it = model.upper_bound(name); it != model.end() && it->first <= high;
               ++it, ++ahead) {
            const int id = it->second.id;
            TScatteredRow row = it->second;
            if (ahead % 7 == 3) row.number = -(round * 100000 + id);
            if (memos && ahead % 6 == 1) {
              for (char& letter : row.memo)
                letter = static_cast<char>('a' + (letter - 'a' + round) % 26);
            }
            if (memos && ahead % 6 == 3) row.memo += std::string(70, 'g');
            if (memos && ahead % 6 == 4) row.memo.clear();
            if (ahead % 11 == 5) deleted.push_back(id);
            else if (!(row == it->second)) edited[id] = row;
          }
          ASSERT_FALSE(edited.empty());
          ASSERT_EQ(0, InChild([&](TQvoTable& other, TChildChannel&) {
                      other.SetIndexName("PK");
                      for (int id : deleted) {
                        if (!other.FindKey({Variant(id)})) return 1;
                        other.Delete();
                      }
                      for (const auto& [id, row] : edited) {
                        if (!other.FindKey({Variant(id)})) return 2;
                        other.Edit();
                        other.FieldByName("Int").SetAsInteger(row.number);
                        if (memos) other.FieldByName("Notes").SetAsString(row.memo);
                        other.Post();
                      }
                      return 0;
                    }));
          for (auto it = model.begin(); it != model.end();) {
            const int id = it->second.id;
            if (std::count(deleted.begin(), deleted.end(), id) > 0) {
              it = model.erase(it);
              continue;
            }
            if (edited.count(id) > 0) it->second = edited[id];
            ++it;
          }
          now += 60000;  // the batch read before the change is out of date
        }
        for (auto it = model.lower_bound(low); it != model.end() && it->first <= high; ++it)
          expected.emplace_back(it->first, it->second);
        ASSERT_GT(read.size(), 150u);
        EXPECT_EQ(read, expected) << "every row once, in order, as the other program left it";
        EXPECT_GT(cache.Misses(), misses);
        if (memos) {
          EXPECT_GT(table.BlobsAheadHits(), hits + 200) << "memos read ahead served the walk";
        } else {
          EXPECT_EQ(table.BlobsAheadHits(), hits) << "no memo, nothing read ahead";
        }
      }
      // (Ranges read again soon read their pages whole: the first reads part pages.)
      EXPECT_GT(ScatteredReadCalls(), calls) << "the batches' records were read together";
    }
    table.CancelRange();
  }
}

// Overwrites the 32-bit word at offset of the file at path with value; returns the word it held.
uint32_t PatchWord(const std::string& path, uint32_t offset, uint32_t value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  uint8_t word[4];
  file.seekg(offset);
  file.read(reinterpret_cast<char*>(word), 4);
  const uint32_t held = GetLE32(word);
  PutLE32(word, value);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(word), 4);
  return held;
}

// A damaged memo among those a range's batch reads ahead raises at its row what its own read
// raises, and the rows before it read as they do one by one: a chain whose first block holds
// a length beyond the block, a record saying more than its chain holds, a blob reference
// beyond the end of the file (the batch's read fails; the rows read their memos alone), and
// two records sharing one chain (no fault).
TEST_F(DiskTableTest, DamagedMemoInARangeBatchRaisesWhatItsOwnReadRaises) {
  TNoMapping no_mapping;
  const TScatteredRows model = AddScatteredRows(db, table, 500, true);
  // The 250th row in the range's order with a memo of one block, and the next with a memo.
  std::vector<int> ids;
  std::vector<size_t> lengths;
  for (const auto& [name, row] : model) {
    ids.push_back(row.id);
    lengths.push_back(row.memo.size());
  }
  size_t at = 250;
  while (lengths[at] != 20) ++at;
  size_t next = at + 1;
  while (lengths[next] == 0) ++next;
  const int notes_index = table.FieldIndexByName("Notes");
  const TInternalFieldItem& item = *table.GetInternalFields().GetField(notes_index);
  table.SetIndexName("PK");
  auto reference_of = [&](int id) {  // file offset of the record's blob reference
    EXPECT_TRUE(table.FindKey({Variant(id)}));
    return table.GetRecBufAddr(table.RecordBuffer()) + static_cast<uint32_t>(item.DataOffset);
  };
  const uint32_t reference = reference_of(ids[at]);
  const uint32_t next_reference = reference_of(ids[next]);
  const uint32_t block = GetLE32(table.RecordBuffer() + item.DataOffset);  // of ids[next]
  ASSERT_TRUE(table.FindKey({Variant(ids[at])}));
  const uint32_t first_block = GetLE32(table.RecordBuffer() + item.DataOffset);
  const std::string path = folder.File("Book.qvo");
  const uint64_t file_end = std::filesystem::file_size(path);
  table.Close();
  db.Close();

  // Every row's "name=memo" in the range's order up to a fault, then "fault: code, message".
  auto outcome = [&](bool walk) {
    TQvoTable t;
    Attach(db, t);
    t.Open();
    t.SetIndexName(walk ? "ByName" : "PK");
    TField& last = t.FieldByName("Last");
    TField& notes = t.FieldByName("Notes");
    std::vector<std::string> seen;
    try {
      if (walk) {
        t.SetRange({Variant("K00000")}, {Variant("K09999")});
        for (t.First(); !t.Eof(); t.Next())
          seen.push_back(last.AsString() + "=" + notes.AsString());
      } else {
        for (int id : ids) {
          EXPECT_TRUE(t.FindKey({Variant(id)}));
          seen.push_back(last.AsString() + "=" + notes.AsString());
        }
      }
    } catch (const EQvoDatabaseError& e) {
      seen.push_back("fault: " + std::to_string(e.ErrorCode()) + ", " + e.what());
    }
    if (walk) {
      EXPECT_GT(t.BlobsAheadHits(), 50u) << "memos were read ahead";
    }
    return seen;
  };
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> patches;  // (file offset, word)
    bool fault;
  } cases[] = {
      {"first block longer than a block", {{first_block + 4, 600}}, true},
      {"record says more than its chain holds", {{reference + 4, 21}}, true},
      {"reference beyond the end of the file",
       {{reference, static_cast<uint32_t>(file_end + (1 << 20))}}, true},
      {"two records share one chain", {{next_reference, first_block}, {next_reference + 4, 20}},
       false},
  };
  ASSERT_NE(block, first_block);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> held;
    for (const auto& [offset, word] : c.patches) held.push_back(PatchWord(path, offset, word));
    db.Open();
    const std::vector<std::string> walked = outcome(true);
    const std::vector<std::string> alone = outcome(false);
    db.Close();
    for (size_t i = c.patches.size(); i-- > 0;) PatchWord(path, c.patches[i].first, held[i]);
    EXPECT_EQ(walked, alone);
    ASSERT_EQ(walked.size(), c.fault ? at + 1 : ids.size());
    EXPECT_EQ(walked.back().rfind("fault: ", 0) == 0, c.fault) << walked.back();
  }
  db.Open();
}

// Inside a range's walk whose memos are read ahead, a memo written in an edit is what the
// row reads until the edit is cancelled or posted; a memo another dataset of this program
// rewrites in place ahead of the walk is read as it wrote it.
TEST_F(DiskTableTest, MemosReadAheadGiveWayToEditsAndToThisProgramsOtherWrites) {
  TScatteredRows model = AddScatteredRows(db, table, 600, true);
  table.SetIndexName("ByName");
  table.SetRange({Variant("K00000")}, {Variant("K09999")});
  TField& last = table.FieldByName("Last");
  TField& notes = table.FieldByName("Notes");
  std::vector<std::string> names;
  for (const auto& entry : model) names.push_back(entry.first);
  // A row well inside the batch that the change at row 210 falls in, with a memo.
  size_t ahead = 240;
  while (model[names[ahead]].memo.empty()) ++ahead;
  TQvoTable other;
  Attach(db, other);
  other.Open();
  other.SetIndexName("PK");
  auto read_all = [&](const std::function<void(size_t)>& at_row) {
    std::vector<std::string> read, expected;
    for (table.First(); !table.Eof(); table.Next()) {
      const size_t row = read.size();
      read.push_back(last.AsString() + "=" + notes.AsString());
      expected.push_back(names[row] + "=" + model[names[row]].memo);
      at_row(row);
    }
    EXPECT_EQ(read, expected);
  };
  const uint64_t hits = table.BlobsAheadHits();
  read_all([&](size_t row) {
    if (row == 200) {
      table.Edit();
      notes.SetAsString("edited");
      EXPECT_EQ(notes.AsString(), "edited");
      EXPECT_EQ(table.CreateBlobStream(&notes, TBlobStreamMode::bmRead)->Size(), 6);
      table.Cancel();
      EXPECT_EQ(notes.AsString(), model[names[row]].memo);
    } else if (row == 210) {
      const int id = model[names[ahead]].id;
      ASSERT_TRUE(other.FindKey({Variant(id)}));
      other.Edit();
      model[names[ahead]].memo = RangeMemo(id, 5);
      other.FieldByName("Notes").SetAsString(model[names[ahead]].memo);
      other.Post();
    } else if (row == 250) {
      table.Edit();
      notes.SetAsString("posted");
      table.Post();
      EXPECT_EQ(notes.AsString(), "posted");
      model[names[row]].memo = "posted";
    }
  });
  EXPECT_GT(table.BlobsAheadHits(), hits + 100) << "memos were read ahead";
  read_all([](size_t) {});
}

// The batch read ahead at a find starts with the record the find has just read: that one is
// not read again, so a batch of it alone costs no more reads than the find without a batch.
TEST_F(DiskTableTest, BatchFilledAtAFindReadsTheFoundRecordOnce) {
  TCacheMgr& cache = db.DiskMgr()->File().PageCache();
  table.SetRange({Variant(3)}, {Variant(3)});
  auto reads_of_find = [&](int read_ahead) {
    table.SetReadAheadCount(read_ahead);
    cache.InvalidateClean();
    const uint64_t before = cache.Hits() + cache.Misses();
    EXPECT_TRUE(table.FindKey({Variant(3)}));
    EXPECT_EQ(CurrentInt(), 3);
    return cache.Hits() + cache.Misses() - before;
  };
  const uint64_t alone = reads_of_find(1);
  EXPECT_EQ(table.ReadAheadBuffer().Count(), 0);
  EXPECT_EQ(reads_of_find(10), alone);
  EXPECT_EQ(table.ReadAheadBuffer().Count(), 1);
}

// Closing the last dataset of a table and opening one again (as a query run again does)
// keeps the table's pages in the connection's cache while nobody changed the table; another
// program's commit in between is seen.
TEST_F(DiskTableTest, TableOpenedAgainReadsFromTheCacheUntilAnotherProgramCommits) {
  TCacheMgr& cache = db.DiskMgr()->File().PageCache();
  auto walk = [&] {
    TQvoTable t;
    Attach(db, t);
    t.Open();
    std::vector<int> values;
    for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName("Int").AsInteger());
    t.Close();
    return values;
  };
  table.Close();
  std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(walk(), expected);
  EXPECT_EQ(walk(), expected);  // pages used again are now kept whole
  uint64_t misses = cache.Misses();
  EXPECT_EQ(walk(), expected);
  EXPECT_EQ(cache.Misses(), misses) << "the table's pages read again from the cache";
  ASSERT_EQ(0, InChild([&](TQvoTable& other, TChildChannel&) {
              other.SetIndexName("PK");
              if (!other.FindKey({Variant(3)})) return 1;
              other.Edit();
              other.FieldByName("Int").SetAsInteger(-3);
              other.Post();
              return 0;
            }));
  expected[2] = -3;
  misses = cache.Misses();
  EXPECT_EQ(walk(), expected) << "another program's commit is seen";
  EXPECT_GT(cache.Misses(), misses);
}

// A walk's batch grows while the table is unchanged, but never holds more than 256 KB of
// records: with records of about 1 KB it stops well before its count limit of 1,024.
TEST(WideTableWalk, BatchKeepsTo256KBOfRecords) {
  TTempFolder folder;
  dataset_test::MakeDatabaseFile(folder.File("Wide.qvo"), dataset_test::SampleHeader());
  auto fill = [](TTableDef& def) {
    using namespace tabledefs_test;
    def.SetTableName("Wide");
    def.SetMemory(false);
    def.SetVersion(kEngineVersion);
    AddField(def, "ID", ftAutoInc);
    for (int i = 0; i < 4; ++i) AddField(def, "S" + std::to_string(i), ftString, 250);
    LayOut(def);
    AddIndex(def, {"PK", {"ID"}, true, true});
    def.SetTableID(1);
  };
  TQvoDataBase db;
  db.SetDirectory(folder.Path());
  db.SetDataBaseName("Wide.qvo");
  db.TableDefReader = [&](const std::string& name, TTableDef& def) {
    if (name != "Wide") return false;
    fill(def);
    return true;
  };
  db.Open();
  TTableDef def;
  fill(def);
  db.SetHeaderLock(true);
  db.UserTableMgr()->CreateTableDef("Wide", def);
  db.SetHeaderLock(false);
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName("Wide");
  table.Open();
  constexpr int kRows = 2000;
  db.StartTransaction();
  for (int n = 1; n <= kRows; ++n) {
    table.Append();
    table.FieldByName("S0").SetAsString("row " + std::to_string(n));
    table.Post();
  }
  db.Commit();
  const int bound = (256 << 10) / table.GetRecordBufferSize();
  ASSERT_LT(bound, 1024);
  int rows = 0, largest = 0;
  bool in_order = true;
  for (bool ok = table.DataSetFirst(); ok; ok = table.DataSetNext()) {
    ++rows;
    Variant value;
    table.DataSetGetFieldDataAsVariant(table.FieldIndexByName("S0"), value);
    in_order = in_order && value.AsString() == "row " + std::to_string(rows);
    largest = std::max(largest, table.ReadAheadBuffer().Count());
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_TRUE(in_order);
  EXPECT_GT(largest, 128) << "batches grew";
  EXPECT_LE(largest, bound) << "up to 256 KB of records";
}

// Memos read while browsing are kept for reading again, within the cache's bound, except
// those a walk reads at each record it steps to; a memo written in an edit is what the edit
// reads until it is posted or cancelled.
TEST_F(DiskTableTest, BlobCacheKeepsToItsBoundAndRereadsWithoutTheFile) {
  // 300 memos of about 1,000 bytes: more than the cache holds.
  auto memo = [](int n) {
    return std::string(1000, static_cast<char>('a' + n % 26)) + std::to_string(n);
  };
  for (int n = 100; n < 400; ++n) {
    table.Append();
    table.FieldByName("Int").SetAsInteger(n);
    table.FieldByName("Notes").SetAsString(memo(n));
    table.Post();
  }
  TField& notes = table.FieldByName("Notes");
  TField& number = table.FieldByName("Int");
  int memos = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    if (number.AsInteger() < 100) continue;
    ASSERT_EQ(notes.AsString(), memo(number.AsInteger()));
    ++memos;
  }
  EXPECT_EQ(memos, 300);
  EXPECT_EQ(table.PendingBlobs().Count(), 0u) << "a walk keeps none of the memos it steps on";
  table.Prior();
  table.Next();
  EXPECT_EQ(notes.AsString(), memo(399));
  EXPECT_EQ(table.CreateBlobStream(&notes, TBlobStreamMode::bmRead)->Size(), 1003);
  EXPECT_EQ(table.PendingBlobs().Count(), 0u) << "neither as text nor through a stream";

  for (int n = 100; n < 400; ++n) {
    ASSERT_TRUE(table.Locate("Int", Variant(n), 0));
    ASSERT_EQ(notes.AsString(), memo(n));
    ASSERT_LE(table.PendingBlobs().Bytes(), TBlobCache::kDefaultByteLimit);
  }
  EXPECT_GT(table.PendingBlobs().Count(), 50u);

  TCacheMgr& pages = db.DiskMgr()->File().PageCache();
  table.Last();
  const std::string last = notes.AsString();
  const uint64_t page_uses = pages.Hits() + pages.Misses();
  EXPECT_EQ(notes.AsString(), last);
  EXPECT_EQ(pages.Hits() + pages.Misses(), page_uses) << "read again from the cache";

  table.Edit();
  notes.SetAsString("changed");
  EXPECT_EQ(notes.AsString(), "changed");
  table.Cancel();
  EXPECT_EQ(notes.AsString(), last);
  table.Edit();
  notes.SetAsString("changed");
  table.Post();
  EXPECT_EQ(notes.AsString(), "changed");
}

TEST_F(DiskTableTest, EditReReadsTheRecordAnotherProgramChanged) {
  table.First();
  EXPECT_EQ(0, InChild([](TQvoTable& other, TChildChannel&) {
              other.First();
              other.Edit();
              other.FieldByName("Int").SetAsInteger(111);
              other.Post();
              return 0;
            }));
  table.Edit();
  EXPECT_EQ(111, table.FieldByName("Int").AsInteger());
  table.Cancel();
}

TEST_F(DiskTableTest, PostConflictKeepsTheEditWithTheRecordLockReleased) {
  table.First();
  table.Edit();
  table.FieldByName("Int").SetAsInteger(5);
  // The other program writes the record without asking for its record lock.
  EXPECT_EQ(0, InChild([](TQvoTable& other, TChildChannel&) {
              other.First();
              other.Delete();
              return 0;
            }));
  EXPECT_EQ(8708, ErrorCodeOf([&] { table.Post(); }));
  EXPECT_EQ(TDataSetState::dsEdit, table.State());
  EXPECT_FALSE(table.WriteLocked());
  const uint32_t address = table.GetRecBufAddr(table.ActiveBuffer());
  EXPECT_EQ(0, InChild([address](TQvoTable& other, TChildChannel&) {
              return ErrorCodeOf([&] { other.LockRecord(address); }) == 0 ? 0 : 1;
            }));
  table.Cancel();
}

TEST_F(DiskTableTest, CancelFreesTheRecordLock) {
  table.First();
  table.Edit();
  const uint32_t address = table.GetRecBufAddr(table.ActiveBuffer());
  auto other_can_lock = [&] {
    return InChild([address](TQvoTable& other, TChildChannel&) {
      return ErrorCodeOf([&] { other.LockRecord(address); }) == 0 ? 0 : 1;
    });
  };
  EXPECT_EQ(1, other_can_lock());
  table.Cancel();
  EXPECT_EQ(0, other_can_lock());
}

// Takes the counter held in the Int field of the contact "$GEN": seek, edit and post under
// one table write lock, as the generators of a database are handed out.
int TakeCounter(TQvoTable& table) {
  table.SetTableWriteLock(true);
  int value = 0;
  try {
    table.SetIndexName("ByName");
    if (!table.FindKey({Variant("$GEN")})) throw Exception("counter row missing");
    value = table.FieldByName("Int").AsInteger();
    SleepMilliseconds(1);  // a program that takes its time between seek and post
    table.Edit();
    table.FieldByName("Int").SetAsInteger(value + 1);
    table.Post();
  } catch (...) {
    table.SetTableWriteLock(false);
    throw;
  }
  table.SetTableWriteLock(false);
  return value;
}

TEST_F(DiskTableTest, WriteLockHeldFromSeekToPostKeepsCountersOfTwoProcessesUnique) {
  AddContact(table, Variant("$GEN"), Variant("F"), Variant("C"), 1);
  constexpr int kPerProcess = 40;
  auto taker = [&](const std::string& file) {
    return [this, file](TChildChannel& channel) {
      TQvoDataBase other_db;
      Connect(other_db, 5000);  // the other taker may hold the table a while
      TQvoTable other;
      Attach(other_db, other);
      other.Open();
      channel.Receive();  // both start together
      std::ofstream out(file);
      for (int i = 0; i < kPerProcess; ++i) out << TakeCounter(other) << "\n";
      return 0;
    };
  };
  const std::string a_file = folder.File("a.txt");
  const std::string b_file = folder.File("b.txt");
  TChildProcess a(taker(a_file));
  TChildProcess b(taker(b_file));
  a.Send('g');
  b.Send('g');
  EXPECT_EQ(0, a.Wait());
  EXPECT_EQ(0, b.Wait());
  std::multiset<int> values;
  for (const std::string& file : {a_file, b_file}) {
    std::ifstream in(file);
    for (int v; in >> v;) values.insert(v);
  }
  EXPECT_EQ(2u * kPerProcess, values.size());
  EXPECT_EQ(values.size(), std::set<int>(values.begin(), values.end()).size());
  EXPECT_EQ(1, *values.begin());
  EXPECT_EQ(2 * kPerProcess, *values.rbegin());
}

// A post made while another table component of the program holds the table's read lock (a
// statement walking it) is in the file when the post returns; the lock stays the reader's
// until it lets go, and only then may another program write.
TEST_F(DiskTableTest, PostBesideAReaderOfTheSameProgramEndsItsChangeAndLeavesTheReadersLock) {
  TQvoTable reader;
  Attach(db, reader);
  reader.Open();
  reader.ReadLockTable();
  AddContact(table, Variant("L9"), Variant("F"), Variant("C"), 9);
  EXPECT_FALSE(db.ChangesPending());
  // 0: added; 1: a lock timed out; 2: another error.
  auto other_program_adds = [&] {
    TChildProcess child([&](TChildChannel&) {
      const int code = ErrorCodeOf([&] {
        TQvoDataBase other_db;
        Connect(other_db);
        TQvoTable other;
        Attach(other_db, other);
        other.Open();
        AddContact(other, Variant("L10"), Variant("F"), Variant("C"), 10);
      });
      return code == 0 ? 0 : code == 10249 ? 1 : 2;
    });
    return child.Wait();
  };
  EXPECT_EQ(1, other_program_adds());
  reader.UnlockTable();
  EXPECT_EQ(0, other_program_adds());
  table.Refresh();
  EXPECT_EQ(10, table.RecordCount());
}

// A record found by its key, then edited and posted, while other table components (one on
// the same connection, one on a connection of its own) add, delete and change records around
// it or the record itself between the find and the edit, or do nothing: the edit shows the
// record as it stands, the post changes that record and no other, and at the end every
// index holds exactly the records of a model.
TEST_F(DiskTableTest, PostAfterAFindChangesTheFoundRecordWhateverOthersChangedAroundIt) {
  const uint64_t seed = 20261215;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TQvoDataBase second_db;
  Connect(second_db);
  TQvoTable same, second;
  Attach(db, same);
  Attach(second_db, second);
  same.Open();
  second.Open();
  struct TRow {
    std::string last;
    int number;
    std::string notes;
  };
  std::map<int, TRow> model;
  for (int id = 1; id <= 8; ++id) model[id] = {"L" + std::to_string(id), id, ""};
  auto add = [&](TQvoTable& t, int number) {
    const std::string last = "N" + std::to_string(random.Below(1000));
    AddContact(t, Variant(last), Variant("F"), Variant("C"), number);
    model[t.FieldByName("ID").AsInteger()] = {last, number, ""};
  };
  for (int n = 0; n < 400; ++n) add(table, n);  // trees of more than one level
  auto any_id = [&] {
    auto it = model.begin();
    std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
    return it->first;
  };
  for (TQvoTable* t : {&table, &same, &second}) t->SetIndexName("PK");
  for (int step = 0; step < 150; ++step) {
    const int id = any_id();
    ASSERT_TRUE(table.FindKey({Variant(id)})) << "step " << step;
    for (uint32_t op = 0, ops = random.Below(4); op < ops; ++op) {
      TQvoTable& other = random.Below(2) == 0 ? same : second;
      const uint32_t kind = random.Below(3);
      const int target = kind == 2 && random.Below(2) == 0 ? id : any_id();
      if (kind == 0) {
        add(other, step);
      } else if (kind == 1 && target != id) {
        ASSERT_TRUE(other.FindKey({Variant(target)})) << "step " << step;
        other.Delete();
        model.erase(target);
      } else if (kind == 2) {
        ASSERT_TRUE(other.FindKey({Variant(target)})) << "step " << step;
        other.Edit();
        other.FieldByName("Int").SetAsInteger(-step);
        other.Post();
        model[target].number = -step;
      }
    }
    table.Edit();
    ASSERT_EQ(id, table.FieldByName("ID").AsInteger()) << "step " << step;
    ASSERT_EQ(model[id].number, table.FieldByName("Int").AsInteger()) << "step " << step;
    TRow& row = model[id];
    row.number = 100000 + step;
    if (random.Below(3) == 0) row.last = "M" + std::to_string(random.Below(1000));  // a key
    row.notes = "notes of step " + std::to_string(step);
    table.FieldByName("Int").SetAsInteger(row.number);
    table.FieldByName("Last").SetAsString(row.last);
    table.FieldByName("Notes").SetAsString(row.notes);
    table.Post();
    ASSERT_EQ(id, table.FieldByName("ID").AsInteger()) << "step " << step;
    ASSERT_EQ(row.number, table.FieldByName("Int").AsInteger()) << "step " << step;
  }
  for (const char* index : {"PK", "ByName", "ByCity"}) {
    SCOPED_TRACE(index);
    std::map<int, TRow> seen;
    ForEachRowThrough(index, [&](TQvoTable& check) {
      const int id = check.FieldByName("ID").AsInteger();
      EXPECT_TRUE(seen.count(id) == 0) << id;
      seen[id] = {check.FieldByName("Last").AsString(), check.FieldByName("Int").AsInteger(),
                  check.FieldByName("Notes").AsString()};
    });
    ASSERT_EQ(model.size(), seen.size());
    for (const auto& [id, row] : model) {
      ASSERT_TRUE(seen.count(id) == 1) << id;
      EXPECT_EQ(row.last, seen[id].last) << id;
      EXPECT_EQ(row.number, seen[id].number) << id;
      EXPECT_EQ(row.notes, seen[id].notes) << id;
    }
  }
}

// Deleting a range's rows one after the other, as a walk that deletes the rows it wants and
// steps over the others: after each delete the row that followed in the range is current (the
// one before it when the last went, none when the range is empty), the walk ends at the range's
// end, and every other row stays, as each of the three indexes reads it. Ranges at the start,
// in the middle and at the end of an index, of one key and of several, in one transaction or
// row by row; in the latter, another program commits between the deletes (a row added ahead
// in the range, one ahead that the walk would keep deleted, a row added outside the range).
TEST_F(DiskTableTest, DeletingARangesRowsOneAfterAnotherKeepsThePlaceAndEveryOtherRow) {
  struct TModelRow {
    std::string last, city;
  };
  std::map<int, TModelRow> model;  // by Int
  auto add = [&](TQvoTable& to, const std::string& last, const std::string& first,
                 const std::string& city, int number) {
    AddContact(to, Variant(last), Variant(first), Variant(city), number);
    model[number] = {last, city};
  };
  for (int n = 1; n <= 8; ++n) model[n] = {"L" + std::to_string(n), "C"};
  char name[16];
  for (int n = 100; n < 400; ++n) {
    std::snprintf(name, sizeof name, "M%03d", n);
    add(table, name, "F", "c" + std::to_string(n % 5), n);
  }
  const struct {
    const char* index;
    std::vector<Variant> low, high;
    int every;  // the walk deletes the rows whose Int is a multiple of every
    bool transaction, other_program;
  } cases[] = {
      {"ByCity", {Variant("C2")}, {Variant("C2")}, 1, true, false},
      {"ByCity", {Variant("C1")}, {Variant("c3")}, 2, false, false},
      {"ByName", {Variant("M150")}, {Variant("M199")}, 3, false, true},
      {"ByName", {Variant("L1")}, {Variant("L8")}, 1, true, false},
      {"ByName", {Variant("M300")}, {Variant("M399")}, 1, false, true},
      {"PK", {Variant(250)}, {Variant(1 << 30)}, 2, true, false},
      {"ByCity", {Variant("c0")}, {Variant("C4")}, 1, false, false},
  };
  int added = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + c.low[0].AsString() + " to " + c.high[0].AsString());
    TQvoTable rows;
    Attach(db, rows);
    rows.Open();
    rows.SetIndexName(c.index);
    rows.SetRange(c.low, c.high);
    // The range's rows in the index's order, as the walk should meet them.
    std::vector<int> order;
    for (rows.First(); !rows.Eof(); rows.Next()) order.push_back(rows.FieldByName("Int").AsInteger());
    ASSERT_FALSE(order.empty());
    auto wanted = [&](int number) { return number % c.every == 0; };
    if (c.transaction) db.StartTransaction();
    TField& number = rows.FieldByName("Int");
    size_t at = 0, deletes = 0;
    for (rows.First(); !rows.Eof();) {
      ASSERT_LT(at, order.size());
      ASSERT_EQ(order[at], number.AsInteger()) << "at " << at;
      if (!wanted(number.AsInteger())) {
        rows.Next();
        ++at;
        continue;
      }
      model.erase(number.AsInteger());
      rows.Delete();
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(at));
      if (at < order.size()) {
        ASSERT_EQ(order[at], number.AsInteger()) << "the row after the deleted one";
      } else if (!order.empty()) {
        EXPECT_EQ(order.back(), number.AsInteger()) << "the last went: the row before it";
        EXPECT_FALSE(rows.Eof());
        rows.Next();
        EXPECT_TRUE(rows.Eof());
        break;
      } else {
        EXPECT_TRUE(rows.Eof() && rows.IsEmpty()) << "the range is empty";
        break;
      }
      if (!c.other_program || ++deletes % 7 != 0) continue;
      // Another program: a row ahead in the range (after its last key), one ahead the walk
      // would step over deleted, a row outside the range.
      const std::string ahead = c.high[0].AsString();
      std::snprintf(name, sizeof name, "Z%04d", added);
      const int kept = [&] {
        for (size_t i = at + 1; i < order.size(); ++i)
          if (!wanted(order[i])) return order[i];
        return 0;
      }();
      ASSERT_EQ(0, InChild([&](TQvoTable& other, TChildChannel&) {
                  AddContact(other, Variant(ahead), Variant(name), Variant("c9"), added);
                  AddContact(other, Variant("A"), Variant(name), Variant("c9"), added + 1);
                  if (kept != 0) {
                    if (!other.Locate("Int", Variant(kept), 0)) return 1;
                    other.Delete();
                  }
                  return 0;
                }));
      model[added] = {ahead, "c9"};
      model[added + 1] = {"A", "c9"};
      order.push_back(added);
      if (kept != 0) {
        model.erase(kept);
        order.erase(std::find(order.begin(), order.end(), kept));
      }
      added += 2;
    }
    if (c.transaction) db.Commit();
    rows.Close();
    // Every row the walk kept, and every row outside the range, through each index.
    for (const char* index : {"PK", "ByName", "ByCity"}) {
      SCOPED_TRACE(index);
      std::map<int, TModelRow> seen;
      ForEachRowThrough(index, [&](TQvoTable& check) {
        seen[check.FieldByName("Int").AsInteger()] = {check.FieldByName("Last").AsString(),
                                                      check.FieldByName("City").AsString()};
      });
      ASSERT_EQ(model.size(), seen.size());
      for (const auto& [n, row] : model) {
        ASSERT_EQ(1u, seen.count(n)) << n;
        EXPECT_EQ(row.last, seen[n].last) << n;
        EXPECT_EQ(row.city, seen[n].city) << n;
      }
    }
  }
}
}  // namespace

namespace {

TEST(GeneratorTest, TwoProcessesTakingGeneratorValuesAtOnceNeverGetTheSameOne) {
  TTempFolder folder;
  auto setup = [&](TQvoDataBase& database, int lock_retries) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Book.qvo");
    database.SetLockRetryMaximum(lock_retries);
    database.SetLockRetryInterval(5);
  };
  {
    TQvoDataBase db;
    setup(db, 3);
    db.CreateDatabase();
    db.Open();
    db.AddGenerator("Invoices", 1, 1);
  }
  constexpr int kPerProcess = 30;
  auto taker = [&](const std::string& file) {
    return [&setup, file](TChildChannel& channel) {
      TQvoDataBase db;
      setup(db, 5000);  // the other program may hold the generator table a while
      db.Open();
      channel.Receive();  // both start together
      std::ofstream out(file);
      for (int i = 0; i < kPerProcess; ++i) out << db.InternalGetGenerator("Invoices", false) << "\n";
      return 0;
    };
  };
  const std::string a_file = folder.File("a.txt");
  const std::string b_file = folder.File("b.txt");
  TChildProcess a(taker(a_file));
  TChildProcess b(taker(b_file));
  a.Send('g');
  b.Send('g');
  EXPECT_EQ(0, a.Wait());
  EXPECT_EQ(0, b.Wait());
  std::multiset<int> values;
  for (const std::string& file : {a_file, b_file}) {
    std::ifstream in(file);
    for (int v; in >> v;) values.insert(v);
  }
  EXPECT_EQ(2u * kPerProcess, values.size());
  EXPECT_EQ(values.size(), std::set<int>(values.begin(), values.end()).size());
}

}  // namespace
