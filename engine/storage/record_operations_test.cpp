// Tests of the dataset's record operations: auto-increment values, key violations that leave
// no trace, updates and deletes with their index maintenance, and the locking protocol with
// two real processes on one database file, and rollback of a disk table.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/block_io.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/table_header.h"
#include "platform/core/random.h"

using dataset_test::ErrorCodeOf;
using dataset_test::TTestQvoDataSet;

namespace {

// Counts of the table: records in each index and the header's last logical number.
struct TableState {
  std::vector<int> index_counts;
  uint32_t last_rec_no = 0;
  uint32_t last_auto_inc = 0;
  bool operator==(const TableState& other) const {
    return index_counts == other.index_counts && last_rec_no == other.last_rec_no &&
           last_auto_inc == other.last_auto_inc;
  }
};

TableState StateOf(TTestQvoDataSet& ds) {
  TableState state;
  ds.ReadLockTable();
  for (int i = 0; i < ds.IndexManager().Count(); ++i)
    state.index_counts.push_back(static_cast<int>(ds.IndexManager().GetItem(i)->RecordCount(true)));
  state.last_rec_no = ds.TableDef().TableHeader()->LastRecNo();
  state.last_auto_inc = ds.TableDef().TableHeader()->LastAutoIncValue();
  ds.UnlockTable();
  return state;
}

void AddItem(TTestQvoDataSet& ds, const char* name, int number) {
  ds.NewRecord();
  ds.Set("Name", Variant(name));
  ds.Set("Int", Variant(number));
  ds.AddRecord(true);
}

class MemoryRecordTest : public ::testing::Test, public dataset_test::TMemoryItems {
 protected:
  void SetLastAutoInc(uint32_t value) {
    ds.WriteLockTable();
    ds.TableDef().TableHeader()->SetLastAutoIncValue(value);
    ds.UnlockTable();
  }
};

}  // namespace

TEST_F(MemoryRecordTest, AddRecordStampsHeaderAndNumbers) {
  AddItem(ds, "one", 1);
  AddItem(ds, "two", 2);
  EXPECT_EQ(1, ds.RecordState());
  EXPECT_EQ(2, ds.Get("ID").AsInteger());
  const uint8_t* record = ds.RecordBuffer();
  EXPECT_EQ(1, record[0]);
  EXPECT_EQ(static_cast<uint32_t>(ds.TableStamp()), GetLE32(record + 2));
  EXPECT_EQ(2u, GetLE32(record + 6));
  EXPECT_EQ(0u, GetLE32(record + 10));
  EXPECT_EQ(2u, ds.GetRecBufRecNo(nullptr));
  EXPECT_TRUE(ds.IsOwnRecord(record));
  EXPECT_EQ((TableState{{2, 2}, 2, 2}), StateOf(ds));
}

// The record buffer's trailer after an add names the new record's place in the current
// index, both when the insert leaves the index cursor on it and when its leaf split.
TEST_F(MemoryRecordTest, AddedRecordTakesItsPlaceInTheCurrentIndexAcrossLeafSplits) {
  const uint64_t seed = 7321;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  ds.InternalSetIndexName("ByName");
  std::multiset<std::string> names;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "n" + std::to_string(random.Below(100000));
    AddItem(ds, name.c_str(), i);
    const auto at = names.insert(name);
    // Equal names sort by record number, so the newest of them is the last one.
    ASSERT_EQ(static_cast<uint32_t>(std::distance(names.begin(), at)) + 1,
              ds.GetRecBufRecNo(nullptr))
        << "add " << i;
    ASSERT_EQ(1, ds.RecordState());
    ASSERT_EQ(name, ds.Get("Name").AsString());
  }
  EXPECT_EQ((TableState{{1500, 1500}, 1500, 1500}), StateOf(ds));
}

TEST_F(MemoryRecordTest, AutoIncrementCases) {
  struct Case {
    bool new_auto_inc;
    int given;          // value in the buffer without new_auto_inc
    int expected_field;
    uint32_t expected_header;
  } cases[] = {
      {true, 0, 42, 42},
      {false, 10, 10, 41},  // the counter never goes down
      {false, 50, 50, 50},
      {false, 42, 42, 42},  // equal to next: taken as the next value
  };
  int n = 0;
  for (const Case& c : cases) {
    SetLastAutoInc(41);
    ds.NewRecord();
    ds.Set("Name", Variant("n" + std::to_string(n++)));
    if (!c.new_auto_inc) ds.Set("ID", Variant(c.given));
    if (c.given == 42 && !c.new_auto_inc) {
      // 42 is taken by the first case: a key violation that changes nothing.
      const TableState before = StateOf(ds);
      EXPECT_EQ(9729, ErrorCodeOf([&] { ds.AddRecord(false); }));
      EXPECT_EQ(before, StateOf(ds));
      continue;
    }
    ds.AddRecord(c.new_auto_inc);
    EXPECT_EQ(c.expected_field, ds.Get("ID").AsInteger()) << c.given;
    EXPECT_EQ(c.expected_header, StateOf(ds).last_auto_inc) << c.given;
  }
}

TEST_F(MemoryRecordTest, KeyViolationLeavesNoTraceInTableIndexesOrHeader) {
  AddItem(ds, "first", 1);
  const TableState before = StateOf(ds);
  ds.NewRecord();
  ds.Set("ID", Variant(1));
  ds.Set("Name", Variant("second"));
  std::string message;
  EXPECT_EQ(9729, ErrorCodeOf([&] { ds.AddRecord(false); }, &message));
  EXPECT_NE(std::string::npos, message.find("Index PK"));
  EXPECT_EQ(before, StateOf(ds));
  EXPECT_FALSE(ds.Find("ByName", "Name", Variant("second")));
  // The next record gets the next numbers as if nothing had happened.
  AddItem(ds, "third", 3);
  EXPECT_EQ(2u, GetLE32(ds.RecordBuffer() + 6));
  EXPECT_EQ(2, ds.Get("ID").AsInteger());
}

TEST_F(MemoryRecordTest, UpdateKeepsOrMovesKeysAndRaisesTheCounter) {
  AddItem(ds, "alpha", 1);
  AddItem(ds, "beta", 2);
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("alpha")));
  ds.Set("Int", Variant(100));  // no key field changes
  ds.UpdateRecord();
  EXPECT_EQ(1u, ds.GetRecordVersion());
  EXPECT_EQ((TableState{{2, 2}, 2, 2}), StateOf(ds));
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("alpha")));
  EXPECT_EQ(100, ds.Get("Int").AsInteger());

  ds.Set("Name", Variant("gamma"));  // a key change moves the key of ByName only
  ds.UpdateRecord();
  EXPECT_FALSE(ds.Find("ByName", "Name", Variant("alpha")));
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("gamma")));
  EXPECT_EQ(2u, ds.GetRecordVersion());
  EXPECT_EQ((TableState{{2, 2}, 2, 2}), StateOf(ds));

  ds.Set("Name", Variant("beta"));  // allowed: ByName takes duplicates
  ds.Set("ID", Variant(2));         // refused: PK is unique
  EXPECT_EQ(9729, ErrorCodeOf([&] { ds.UpdateRecord(); }));
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("gamma")));

  ds.ClearRecordBuffer(nullptr);
  TTestQvoDataSet fresh;
  EXPECT_EQ(0, fresh.RecordState());
}

TEST_F(MemoryRecordTest, DeleteRemovesKeysAndMovesToNeighbour) {
  AddItem(ds, "a", 1);
  AddItem(ds, "b", 2);
  AddItem(ds, "c", 3);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(2)));
  EXPECT_EQ(0, ds.DeleteRecord(nullptr));
  EXPECT_EQ(3, ds.Get("ID").AsInteger());  // the record after the deleted one
  EXPECT_EQ(1, ds.RecordState());
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(3)));
  EXPECT_EQ(0, ds.DeleteRecord(nullptr));
  EXPECT_EQ(1, ds.Get("ID").AsInteger());  // the last one: the record before it
  EXPECT_EQ((TableState{{1, 1}, 3, 3}), StateOf(ds));

  // A compare buffer of another record refuses the delete.
  AddItem(ds, "d", 4);
  std::vector<uint8_t> other(static_cast<size_t>(ds.GetRecordBufferSize()));
  ds.CopyRecBufTo(other.data());
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ(8708, ErrorCodeOf([&] { ds.DeleteRecord(other.data()); }));
  EXPECT_EQ((TableState{{2, 2}, 4, 4}), StateOf(ds));
  EXPECT_FALSE(ds.WriteLocked());
}

TEST_F(MemoryRecordTest, SetToRecordAndFlags) {
  AddItem(ds, "a", 1);
  const uint32_t address = ds.GetCurrentRecAddr();
  AddItem(ds, "b", 2);
  EXPECT_TRUE(ds.SetToRecord(address, nullptr, true, false));
  EXPECT_EQ(1, ds.Get("ID").AsInteger());
  EXPECT_EQ(1u, ds.GetRecBufRecNo(nullptr));
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.SetToRecord(0, nullptr, true, false); }));
  EXPECT_EQ(8708, ErrorCodeOf([&] { ds.DataSetSetToFlags(address, 1); }));
  uint8_t bookmark[8];
  ds.GetBookmarkFromRecBuf(nullptr, bookmark);
  EXPECT_TRUE(ds.GotoBookmarkAddr(bookmark));
  EXPECT_FALSE(ds.GotoBookmarkAddr(nullptr));
}

namespace {

// Random adds, updates and deletes against a map of ID -> (Name, Int); after every step both
// indexes hold exactly the model's records, and at the end each one reads back with its
// values and every name is found through its index.
void RunRecordModel(TTestQvoDataSet& t, uint64_t seed, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  std::map<int, std::pair<std::string, int>> model;
  int next_id = t.Count() + 1;
  auto any_id = [&] {
    auto it = model.begin();
    std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
    return it->first;
  };
  for (int step = 0; step < steps; ++step) {
    const uint32_t op = random.Below(10);
    const std::string name = "n" + std::to_string(random.Below(20));  // many duplicates
    const int number = static_cast<int>(random.Below(1000));
    if (op < 5 || model.empty()) {
      AddItem(t, name.c_str(), number);
      ASSERT_EQ(next_id, t.Get("ID").AsInteger()) << "step " << step;
      model[next_id++] = {name, number};
    } else if (op < 8) {
      const int id = any_id();
      ASSERT_TRUE(t.Find("PK", "ID", Variant(id))) << "step " << step;
      t.Set("Name", Variant(name));
      t.Set("Int", Variant(number));
      t.UpdateRecord();
      model[id] = {name, number};
    } else {
      const int id = any_id();
      ASSERT_TRUE(t.Find("PK", "ID", Variant(id))) << "step " << step;
      ASSERT_EQ(0, t.DeleteRecord(nullptr)) << "step " << step;
      model.erase(id);
    }
    ASSERT_EQ(std::vector<int>(2, static_cast<int>(model.size())), StateOf(t).index_counts)
        << "step " << step;
  }
  for (const auto& [id, values] : model) {
    ASSERT_TRUE(t.Find("PK", "ID", Variant(id)));
    EXPECT_EQ(values.first, t.Get("Name").AsString());
    EXPECT_EQ(values.second, t.Get("Int").AsInteger());
    EXPECT_TRUE(t.Find("ByName", "Name", Variant(values.first)));
  }
}

}  // namespace

// Rows deleted one after another by their primary key leave the dataset on the row after
// each, with its record number, while the deletes move entries between the index's leaves.
TEST_F(MemoryRecordTest, DeletesOneAfterAnotherLandOnTheFollowingRecord) {
  constexpr int kRows = 1200;
  for (int id = 1; id <= kRows; ++id) AddItem(ds, ("n" + std::to_string(id % 7)).c_str(), id);
  for (int id = 2; id <= kRows; id += 2) {
    ASSERT_TRUE(ds.Find("PK", "ID", Variant(id)));
    ASSERT_EQ(0, ds.DeleteRecord(nullptr));
    const int expected = id < kRows ? id + 1 : id - 1;  // the last row: the one before it
    ASSERT_EQ(expected, ds.Get("ID").AsInteger()) << "deleted " << id;
    const int deleted_before = std::min(id, expected - 1) / 2;
    ASSERT_EQ(static_cast<uint32_t>(expected - deleted_before), ds.GetRecBufRecNo(nullptr))
        << "deleted " << id;
  }
  EXPECT_EQ(kRows / 2, ds.Count());
}

TEST_F(MemoryRecordTest, ModelOfAddsUpdatesAndDeletes) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    dataset_test::TMemoryItems fresh;
    RunRecordModel(fresh.ds, seed, 300);
  }
}

// ---- two processes on one database file

namespace {

void BuildDiskItems(TTableDef& def) {
  dataset_test::FillItems(def, "Items", false);
  def.SetTableID(1);
}

class DiskRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataset_test::MakeDatabaseFile(folder.File("Book.qvo"), dataset_test::SampleHeader());
    Connect(db);
    TTableDef def;
    dataset_test::FillItems(def, "Items", false);
    db.SetHeaderLock(true);
    db.UserTableMgr()->CreateTableDef("Items", def);
    db.SetHeaderLock(false);
    ASSERT_EQ(1, def.TableID());
    Open(db, ds);
  }
  void Connect(TQvoDataBase& database) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Book.qvo");
    database.SetLockRetryMaximum(3);
    database.SetLockRetryInterval(5);
    database.TableDefReader = [](const std::string& name, TTableDef& def) {
      if (name != "Items") return false;
      BuildDiskItems(def);
      return true;
    };
    database.Open();
  }
  void Open(TQvoDataBase& database, TTestQvoDataSet& dataset) {
    dataset.SetDataBase(&database);
    dataset.SetTableName("Items");
    dataset.DataSetOpen();
  }
  // Runs body in a child process with its own connection and dataset; the child waits for
  // a byte before the body and reports the body's result.
  int InChild(const std::function<int(TTestQvoDataSet&)>& body) {
    TChildProcess child([&](TChildChannel&) {
      TQvoDataBase other;
      Connect(other);
      TTestQvoDataSet other_ds;
      Open(other, other_ds);
      return body(other_ds);
    });
    return child.Wait();
  }

  TTempFolder folder;
  TQvoDataBase db;
  TTestQvoDataSet ds;
};

}  // namespace

TEST_F(DiskRecordTest, ChangeByOneProcessIsSeenByTheOtherAtItsNextLock) {
  AddItem(ds, "mine", 1);
  EXPECT_EQ(0, InChild([](TTestQvoDataSet& other) {
              if (!other.Find("ByName", "Name", Variant("mine"))) return 1;
              AddItem(other, "theirs", 2);
              return 0;
            }));
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("theirs")));
  EXPECT_EQ(2, ds.Count());
  EXPECT_EQ(2u, StateOf(ds).last_rec_no);
  // Numbers handed out by the other program are not given again.
  AddItem(ds, "third", 3);
  EXPECT_EQ(3u, GetLE32(ds.RecordBuffer() + 6));
  EXPECT_EQ(3, ds.Get("ID").AsInteger());
}

TEST_F(DiskRecordTest, UpdateAfterTheOthersUpdateIsAConflictAndKeepsItsData) {
  AddItem(ds, "shared", 1);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ(0, InChild([](TTestQvoDataSet& other) {
              if (!other.Find("PK", "ID", Variant(1))) return 1;
              other.Set("Int", Variant(222));
              other.UpdateRecord();
              return 0;
            }));
  ds.Set("Int", Variant(111));
  EXPECT_EQ(8708, ErrorCodeOf([&] { ds.UpdateRecord(); }));
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ(222, ds.Get("Int").AsInteger());
  EXPECT_EQ(1u, ds.GetRecordVersion());
}

TEST_F(DiskRecordTest, UpdateAfterTheOthersDeleteIsAConflict) {
  AddItem(ds, "gone", 1);
  AddItem(ds, "stays", 2);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ(0, InChild([](TTestQvoDataSet& other) {
              if (!other.Find("PK", "ID", Variant(1))) return 1;
              return other.DeleteRecord(nullptr) == 0 ? 0 : 2;
            }));
  ds.Set("Int", Variant(5));
  EXPECT_EQ(8708, ErrorCodeOf([&] { ds.UpdateRecord(); }));
  EXPECT_EQ(1, ds.Count());
  EXPECT_TRUE(ds.Find("PK", "ID", Variant(2)));
}

TEST_F(DiskRecordTest, DeleteAfterTheOthersUpdateIsAConflictAndKeepsTheRecord) {
  AddItem(ds, "kept", 1);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  std::vector<uint8_t> as_read(static_cast<size_t>(ds.GetRecordBufferSize()));
  ds.CopyRecBufTo(as_read.data());
  EXPECT_EQ(0, InChild([](TTestQvoDataSet& other) {
              if (!other.Find("PK", "ID", Variant(1))) return 1;
              other.Set("Int", Variant(9));
              other.UpdateRecord();
              return 0;
            }));
  EXPECT_EQ(8708, ErrorCodeOf([&] { ds.DeleteRecord(as_read.data()); }));
  EXPECT_EQ(1, ds.Count());
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ(9, ds.Get("Int").AsInteger());
}

TEST_F(DiskRecordTest, WriteLockOfOneProcessHoldsOffTheOthersReadsAndWrites) {
  TChildProcess child([&](TChildChannel& channel) {
    TQvoDataBase other;
    Connect(other);
    TTestQvoDataSet other_ds;
    Open(other, other_ds);
    channel.Send('o');
    channel.Receive();  // the parent holds the write lock now
    const int add = ErrorCodeOf([&] { AddItem(other_ds, "blocked", 1); });
    const int read = ErrorCodeOf([&] { other_ds.Count(); });
    channel.Send('t');
    channel.Receive();  // released
    AddItem(other_ds, "later", 2);
    return add != 0 && read != 0 && !other_ds.WriteLocked() ? 0 : 1;
  });
  ASSERT_EQ('o', child.Receive());
  ds.WriteLockTable();
  child.Send('l');
  EXPECT_EQ('t', child.Receive());
  ds.UnlockTable();
  child.Send('u');
  EXPECT_EQ(0, child.Wait());
  EXPECT_EQ(1, ds.Count());
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("later")));
}

// A dataset keeps its cached index nodes across its own writes; a write of its that a
// rollback undid must not make the other program's next write look like its own.
TEST_F(DiskRecordTest, OwnWriteUndoneByRollbackDoesNotHideTheOthersNextWrite) {
  AddItem(ds, "mine", 1);
  db.StartTransaction();
  AddItem(ds, "undone", 2);
  db.Rollback();
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("mine")));
  EXPECT_EQ(0, InChild([](TTestQvoDataSet& other) {
              AddItem(other, "theirs", 2);
              return 0;
            }));
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("theirs")));
  EXPECT_EQ(2, ds.Count());
  AddItem(ds, "after", 3);
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("theirs")));
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("after")));
}

TEST_F(DiskRecordTest, RollbackRestoresTheDiskTable) {
  AddItem(ds, "before", 1);
  const TableState before = StateOf(ds);
  db.StartTransaction();
  AddItem(ds, "inside", 2);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ(0, ds.DeleteRecord(nullptr));
  db.Rollback();
  EXPECT_EQ(before, StateOf(ds));
  EXPECT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_FALSE(ds.Find("ByName", "Name", Variant("inside")));
  // The table works on after the rollback.
  AddItem(ds, "after", 2);
  EXPECT_EQ(2, ds.Count());
}

TEST_F(MemoryRecordTest, OperationsKeepALockHeldAtEntryAndReleaseTheirOwn) {
  AddItem(ds, "free", 1);
  EXPECT_FALSE(ds.ReadLocked());
  EXPECT_FALSE(ds.WriteLocked());
  ds.WriteLockTable();
  AddItem(ds, "held", 2);
  EXPECT_TRUE(ds.WriteLocked());
  ds.UnlockTable();
  ds.ReadLockTable();
  AddItem(ds, "read held", 3);
  EXPECT_TRUE(ds.ReadLocked());
  EXPECT_FALSE(ds.WriteLocked());
  ds.UnlockTable();
  // A failing operation releases what it took.
  ds.NewRecord();
  ds.Set("ID", Variant(1));
  EXPECT_EQ(9729, ErrorCodeOf([&] { ds.AddRecord(false); }));
  EXPECT_FALSE(ds.WriteLocked());
  EXPECT_FALSE(ds.ReadLocked());
  EXPECT_EQ(3, ds.Count());
}

TEST_F(DiskRecordTest, ModelOfAddsUpdatesAndDeletesReusingFreedSlots) {
  RunRecordModel(ds, 7, 200);
  // Reopened, the table reads the same.
  const TableState state = StateOf(ds);
  ds.CloseDataSet();
  db.Close();
  Connect(db);
  Open(db, ds);
  EXPECT_EQ(state, StateOf(ds));
}

TEST_F(DiskRecordTest, RecordLockKeepsTwoProgramsFromEditingOneRecord) {
  AddItem(ds, "edited", 1);
  const uint32_t address = ds.GetCurrentRecAddr();
  ds.LockRecord(address);
  TChildProcess child([&](TChildChannel& channel) {
    TQvoDataBase other;
    Connect(other);
    TTestQvoDataSet other_ds;
    Open(other, other_ds);
    const int first = ErrorCodeOf([&] { other_ds.LockRecord(address); });
    channel.Send('1');
    channel.Receive();
    const int second = ErrorCodeOf([&] { other_ds.LockRecord(address); });
    other_ds.UnlockRecord(address);
    return first != 0 && second == 0 ? 0 : 1;
  });
  EXPECT_EQ('1', child.Receive());
  ds.UnlockRecord(address);
  child.Send('u');
  EXPECT_EQ(0, child.Wait());
}

namespace {

// An index block interface over another that refuses writes while armed, standing in for a
// device that fails in the middle of an operation.
class TFailingIndexIO : public TBaseIOInterface {
 public:
  explicit TFailingIndexIO(TBaseIOInterface* target) : target_(target) {
    SetBlockSize(target->BlockSize());
  }
  bool armed = false;
  int reads = 0;  // blocks read through it

  uint32_t AllocateNewAddress(uint32_t length, const void* data) override {
    Fail();
    return target_->AllocateNewAddress(length, data);
  }
  void ReleaseBlock(uint32_t address, uint32_t length) override {
    Fail();
    target_->ReleaseBlock(address, length);
  }
  void WriteBlock(uint32_t address, uint32_t length, const void* data) override {
    Fail();
    target_->WriteBlock(address, length, data);
  }
  void WriteBlockHeader(uint32_t address, uint32_t length, const void* data) override {
    Fail();
    target_->WriteBlockHeader(address, length, data);
  }
  void ReadBlock(uint32_t address, uint32_t length, void* buffer) override {
    ++reads;
    target_->ReadBlock(address, length, buffer);
  }
  void ReadBlockHeader(uint32_t address, uint32_t length, void* buffer) override {
    ++reads;
    target_->ReadBlockHeader(address, length, buffer);
  }
  uint8_t* ReadBlockByRef(uint32_t address, uint32_t length) override {
    ++reads;
    return target_->ReadBlockByRef(address, length);
  }
  std::string ClassName() const override { return "TFailingIndexIO"; }

 private:
  void Fail() const {
    if (armed) RaiseEngineError(8581, "TFailingIndexIO", "write refused", this);
  }
  TBaseIOInterface* target_;  // not owned
};

// Puts a failing interface under the tree of one index of an open dataset for its lifetime.
class TFailingIndex {
 public:
  TFailingIndex(TTestQvoDataSet& ds, const std::string& index_name)
      : tree_(ds.IndexManager().FindIndex(index_name)->Tree()),
        io_(ds.IndexManager().IOInterface()) {
    tree_.Close();
    tree_.SetIOInterface(&io_);
    tree_.Open();
  }
  ~TFailingIndex() { tree_.Close(); }
  void Arm(bool armed) { io_.armed = armed; }
  int Reads() const { return io_.reads; }

 private:
  TBTree& tree_;
  TFailingIndexIO io_;
};

}  // namespace

TEST_F(MemoryRecordTest, FailedIndexInsertTakesTheRecordOutAndNeverReusesItsNumbers) {
  AddItem(ds, "before", 1);
  // The second index writes through the failing interface from here on.
  TFailingIndex failing(ds, "ByName");
  failing.Arm(true);
  std::string message;
  EXPECT_EQ(8581, ErrorCodeOf([&] { AddItem(ds, "failed", 2); }, &message));
  EXPECT_NE(std::string::npos, message.find("Failed to add key to Index ByName"));
  failing.Arm(false);
  // No key of the failed record is left in either index; its numbers count as used.
  EXPECT_EQ((TableState{{1, 1}, 2, 2}), StateOf(ds));
  EXPECT_FALSE(ds.Find("PK", "ID", Variant(2)));
  EXPECT_FALSE(ds.Find("ByName", "Name", Variant("failed")));

  AddItem(ds, "after", 3);
  EXPECT_EQ(3, ds.Get("ID").AsInteger());
  EXPECT_EQ(3u, GetLE32(ds.RecordBuffer() + 6));
  EXPECT_EQ((TableState{{2, 2}, 3, 3}), StateOf(ds));
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("after")));
}

// An update reads and writes only the indexes whose key it changes: with every write to
// ByName refused, an update that leaves its key as it was neither reads nor writes it (the
// changes before the last one), while a change of its key goes through it.
TEST_F(MemoryRecordTest, UpdateTouchesOnlyTheIndexesWhoseKeyItChanges) {
  for (int id = 1; id <= 300; ++id) AddItem(ds, ("name" + std::to_string(id)).c_str(), id);
  struct TCase {
    const char* field;
    Variant value;
    bool touches_by_name;
  };
  const TCase cases[] = {
      {"Int", Variant(5000), false},
      {"Name", Variant("name7"), false},  // the value it holds
      {"Name", Variant("renamed"), true},
  };
  // ByName holds no node from here on until something reads it.
  TFailingIndex failing(ds, "ByName");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.AsString());
    failing.Arm(true);
    ASSERT_TRUE(ds.Find("PK", "ID", Variant(7)));
    ds.Set(c.field, c.value);
    const int reads = failing.Reads();
    if (c.touches_by_name) {
      EXPECT_EQ(8581, ErrorCodeOf([&] { ds.UpdateRecord(); }));
      failing.Arm(false);
      ds.UpdateRecord();
    } else {
      ds.UpdateRecord();
      EXPECT_EQ(failing.Reads(), reads);
    }
    failing.Arm(false);
    ASSERT_TRUE(ds.Find("PK", "ID", Variant(7)));
    EXPECT_EQ(c.value.AsString(), ds.Get(c.field).AsString());
    EXPECT_TRUE(ds.Find("ByName", "Name", Variant(ds.Get("Name").AsString())));
    EXPECT_EQ(7, ds.Get("ID").AsInteger());
  }
  EXPECT_FALSE(ds.Find("ByName", "Name", Variant("name7")));
  EXPECT_EQ((TableState{{300, 300}, 300, 300}), StateOf(ds));
}

TEST_F(MemoryRecordTest, FailedIndexChangeLeavesUpdateAndDeleteUndone) {
  AddItem(ds, "old", 1);
  AddItem(ds, "other", 2);
  TFailingIndex failing(ds, "ByName");
  const TableState before = StateOf(ds);

  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  ds.Set("Name", Variant("new"));
  failing.Arm(true);
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.UpdateRecord(); }));
  EXPECT_EQ(0u, ds.GetRecordVersion());  // the buffer can be posted again
  failing.Arm(false);
  EXPECT_EQ(before, StateOf(ds));
  std::vector<uint8_t> edited(static_cast<size_t>(ds.GetRecordBufferSize()));
  ds.CopyRecBufTo(edited.data());
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_EQ("old", ds.Get("Name").AsString());
  EXPECT_EQ(0u, ds.GetRecordVersion());
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("old")));
  EXPECT_FALSE(ds.Find("ByName", "Name", Variant("new")));
  ds.CopyRecBufFrom(edited.data());
  ds.UpdateRecord();
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("new")));

  ASSERT_TRUE(ds.Find("PK", "ID", Variant(2)));
  failing.Arm(true);
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.DeleteRecord(nullptr); }));
  failing.Arm(false);
  EXPECT_EQ(before, StateOf(ds));
  EXPECT_TRUE(ds.Find("PK", "ID", Variant(2)));
  EXPECT_TRUE(ds.Find("ByName", "Name", Variant("other")));
  EXPECT_EQ(0, ds.DeleteRecord(nullptr));
  EXPECT_EQ((TableState{{1, 1}, 2, 2}), StateOf(ds));
}

TEST_F(DiskRecordTest, DeleteAfterTheOthersDeleteIsAConflict) {
  AddItem(ds, "gone", 1);
  AddItem(ds, "stays", 2);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  std::vector<uint8_t> as_read(static_cast<size_t>(ds.GetRecordBufferSize()));
  ds.CopyRecBufTo(as_read.data());
  EXPECT_EQ(0, InChild([](TTestQvoDataSet& other) {
              if (!other.Find("PK", "ID", Variant(1))) return 1;
              return other.DeleteRecord(nullptr) == 0 ? 0 : 2;
            }));
  EXPECT_EQ(8708, ErrorCodeOf([&] { ds.DeleteRecord(as_read.data()); }));
  EXPECT_EQ(1, ds.Count());
  EXPECT_TRUE(ds.Find("PK", "ID", Variant(2)));
}

TEST_F(DiskRecordTest, SetToRecordOfARemovedRecordLandsOnItsNeighbour) {
  AddItem(ds, "a", 1);
  AddItem(ds, "b", 2);
  const uint32_t address = ds.GetCurrentRecAddr();
  std::vector<uint8_t> second(static_cast<size_t>(ds.GetRecordBufferSize()));
  ds.CopyRecBufTo(second.data());
  AddItem(ds, "c", 3);
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(2)));
  ASSERT_EQ(0, ds.DeleteRecord(nullptr));
  EXPECT_TRUE(ds.SetToRecord(address, second.data(), true, false));
  EXPECT_EQ(3, ds.Get("ID").AsInteger());  // the first record at or after the removed key
  EXPECT_EQ(2u, ds.GetRecBufRecNo(nullptr));
  // Without a re-seek only the buffer is set.
  EXPECT_TRUE(ds.SetToRecord(address, second.data(), false, false));
  EXPECT_EQ(2, ds.Get("ID").AsInteger());
  // ReSeek finds the key of the current image, or its neighbour.
  ASSERT_TRUE(ds.Find("PK", "ID", Variant(1)));
  EXPECT_TRUE(ds.ReSeek(nullptr, true));
  EXPECT_EQ(1, ds.Get("ID").AsInteger());
}

// Rows added without placing the cursor after each (as a result set is filled) are all read,
// in the current index's order, from the first; an add that places the cursor afterwards
// still lands on its record.
TEST_F(MemoryRecordTest, RowsAddedWithoutPlacingTheCursorAreAllReadFromTheFirst) {
  const uint64_t seed = 9045;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  const struct {
    const char* index;
    int rows;
  } cases[] = {{"PK", 1}, {"PK", 1500}, {"ByName", 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + std::to_string(c.rows));
    ds.EmptyTableData();
    ds.InternalSetIndexName(c.index);
    std::multiset<std::string> names;
    std::vector<std::string> by_id;
    // A walk over rows already there reads ahead before the others are added.
    for (const char* name : {"n5", "n3", "n4"}) {
      AddItem(ds, name, 0);
      names.insert(name);
      by_id.push_back(name);
    }
    for (bool more = ds.DataSetFirst(); more; more = ds.DataSetNext()) {
    }
    ds.WriteLockTable();
    for (int i = 0; i < c.rows; ++i) {
      const std::string name = "n" + std::to_string(random.Below(100000));
      ds.NewRecord();
      ds.Set("Name", Variant(name));
      ds.AddRecord(true, false);
      names.insert(name);
      by_id.push_back(name);
    }
    ds.UnlockTable();
    std::vector<std::string> read;
    for (bool more = ds.DataSetFirst(); more; more = ds.DataSetNext())
      read.push_back(ds.Get("Name").AsString());
    EXPECT_EQ(std::string(c.index) == "PK" ? by_id
                                           : std::vector<std::string>(names.begin(), names.end()),
              read);
    AddItem(ds, "n", 0);  // sorts before every other name
    EXPECT_EQ(std::string(c.index) == "PK" ? static_cast<uint32_t>(c.rows) + 4 : 1u,
              ds.GetRecBufRecNo(nullptr));
    EXPECT_EQ("n", ds.Get("Name").AsString());
  }
}
