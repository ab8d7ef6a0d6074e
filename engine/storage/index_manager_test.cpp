// Tests of the index manager on a memory table: building the working indexes from a
// definition, maintaining them, moving, finding indexes by fields, roots in the table header
// and the errors of a broken definition.
#include "engine/storage/index_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/tabledefs_test_support.h"
#include "platform/core/random.h"

namespace {

using namespace tabledefs_test;

template <class F>
std::pair<int, std::string> EngineError(F&& action) {
  try {
    action();
  } catch (const EQvoDatabaseError& e) {
    return {e.ErrorCode(), e.CustomMessage()};
  }
  return {0, ""};
}

// The steps a dataset takes to open the indexes of its table.
void OpenTableIndexes(TIndexManager& indexes, const TTableDef& def) {
  indexes.SetCollation(SortOrderCollation(def.SortOrder()));
  indexes.Assign(def.InternalIndexDefs());
  indexes.AssignKeyFields(def.KeyFields());
  indexes.SetIOInterface(def.IndexIO());
  indexes.SetTableHeader(def.TableHeader());
  indexes.Open();
}

// Adds rows with IDs first..last to the open table def through indexes, as a post does,
// and saves the roots and the record chain in the header.
void AddPeople(TTableDef& def, TIndexManager& indexes, int first, int last) {
  for (int id = first; id <= last; ++id) {
    const std::vector<uint8_t> record = PeopleRecord(def, id, id, "name", "city");
    const uint32_t address =
        def.RecordIO()->AllocateNewAddress(static_cast<uint32_t>(record.size()), record.data());
    for (int i = 0; i < indexes.Count(); ++i) {
      indexes.GetItem(i)->SetSearchKeyFromRecord(record.data());
      indexes.GetItem(i)->SeekKey(stExact);
      indexes.GetItem(i)->InsertKey(address);
    }
  }
  indexes.SaveRoots();
  def.TableHeader()->SetRecordChainHead(def.RecordIO()->FirstEmpty());
  def.TableHeader()->WriteHeader();
}

// The People table as a memory table, opened by one dataset, with its indexes.
class OpenPeople : public ::testing::Test {
 protected:
  void SetUp() override {
    FillPeople(source_, "People", true);
    mgr_.Reset();
    mgr_.CreateTableDef("People", source_);
    mgr_.OpenTableDefConnection("People", def_);
    OpenIndexes(indexes_);
  }

  void OpenIndexes(TIndexManager& indexes) { OpenTableIndexes(indexes, def_); }

  // Writes a record and adds its key to every index, as a post does.
  uint32_t Add(int id, const char* name, const char* city) {
    const std::vector<uint8_t> record = PeopleRecord(def_, ++recno_, id, name, city);
    for (int i = 0; i < indexes_.Count(); ++i) {
      indexes_.GetItem(i)->SetSearchKeyFromRecord(record.data());
      EXPECT_NE(indexes_.GetItem(i)->SeekKey(stExact), 0) << "key violation";
    }
    const uint32_t address = def_.RecordIO()->AllocateNewAddress(
        static_cast<uint32_t>(def_.RecordSize()), record.data());
    for (int i = 0; i < indexes_.Count(); ++i) {
      indexes_.GetItem(i)->SetSearchKeyFromRecord(record.data());
      indexes_.GetItem(i)->SeekKey(stExact);
      indexes_.GetItem(i)->InsertKey(address);
    }
    addresses_[id] = address;
    return address;
  }

  // The IDs of the records in the order of index.
  std::vector<int> Walk(TIndexItem& index) {
    std::vector<int> ids;
    index.SetSearchKeyFromVariants(Variant::Null(), {kModeLow});
    if (index.SeekKey(stFirstAtOrAbove) != 0) return ids;
    do {
      std::vector<uint8_t> record(static_cast<size_t>(def_.RecordSize()));
      def_.RecordIO()->ReadBlock(index.CurrentRecAddr(), static_cast<uint32_t>(record.size()),
                                 record.data());
      ids.push_back(static_cast<int>(GetKeyDWord(&record[static_cast<size_t>(
          def_.InternalFields().FindField("ID")->DataOffset)])));
    } while (index.Next());
    return ids;
  }

  TMemoryTableDefMgr mgr_;
  TTableDef source_;
  TTableDef def_;
  TIndexManager indexes_;
  int recno_ = 0;
  std::map<int, uint32_t> addresses_;
};

TEST_F(OpenPeople, BuildsOneIndexPerDefinitionWithItsKeyFields) {
  ASSERT_EQ(indexes_.Count(), 2);
  EXPECT_EQ(indexes_.VisibleCount(), 2);
  TIndexItem* by_name = indexes_.FindIndex("bynamecity");
  ASSERT_NE(by_name, nullptr);
  ASSERT_EQ(by_name->KeyFields.Count(), 3);  // Name, City and the hidden record number
  EXPECT_EQ(by_name->KeyFields.GetItem(0)->FieldName, "Name");
  EXPECT_TRUE(by_name->KeyFields.GetItem(2)->Hidden);
  EXPECT_EQ(by_name->Depth, 1u);
  EXPECT_EQ(by_name->Root, def_.TableHeader()->IndexRoot(1));
  EXPECT_EQ(indexes_.GetItem(0)->KeyFields.Count(), 1);
  EXPECT_EQ(by_name->RecordCount(), 0u);
}

TEST_F(OpenPeople, MaintainsEveryIndexInItsOwnOrder) {
  Add(3, "carol", "Oslo");
  Add(1, "Bob", "Rome");
  Add(2, "alice", "Paris");
  Add(4, "bob", "Athens");  // same name as 1 without case: City decides
  EXPECT_EQ(Walk(*indexes_.FindIndex("PK")), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Walk(*indexes_.FindIndex("ByNameCity")), (std::vector<int>{2, 4, 1, 3}));
  EXPECT_EQ(indexes_.GetItem(0)->RecordCount(), 4u);

  // A second record with ID 2 is a key violation of the primary index.
  const std::vector<uint8_t> clash = PeopleRecord(def_, 99, 2, "zed", "Bonn");
  indexes_.GetItem(0)->SetSearchKeyFromRecord(clash.data());
  EXPECT_EQ(indexes_.GetItem(0)->SeekKey(stExact), 0);
}

// Random adds, deletes and updates maintained the way the dataset does, checked after every
// step against a model of both index orders.
TEST_F(OpenPeople, MaintenanceMatchesAModel) {
  const uint64_t seed = 20261214;
  RandomSource random(seed);
  struct Row {
    int recno;
    std::string name, city;
    uint32_t address;
  };
  std::map<int, Row> rows;  // by ID
  auto text = [&random](int length) {
    std::string t;
    for (int i = 0; i < length; ++i) t += static_cast<char>('a' + random.Below(3));
    return t;
  };
  auto record_of = [this](int id, const Row& row) {
    return PeopleRecord(def_, row.recno, id, row.name.c_str(), row.city.c_str());
  };
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    const uint32_t op = random.Below(10);
    if (op < 5 || rows.empty()) {  // add
      const int id = static_cast<int>(random.Below(400));
      if (rows.count(id)) continue;
      Row row{recno_ + 1, text(1 + static_cast<int>(random.Below(3))), text(2), 0};
      row.address = Add(id, row.name.c_str(), row.city.c_str());
      rows[id] = row;
    } else {
      auto it = rows.begin();
      std::advance(it, random.Below(static_cast<uint32_t>(rows.size())));
      const std::vector<uint8_t> stored = record_of(it->first, it->second);
      if (op < 8) {  // delete: seek the stored key in every index and delete at the cursor
        for (int i = 0; i < indexes_.Count(); ++i) {
          TIndexItem& index = *indexes_.GetItem(i);
          index.SetSearchKeyFromRecord(stored.data());
          ASSERT_EQ(index.SeekKey(stExact), 0);
          ASSERT_EQ(index.CurrentRecAddr(), it->second.address);
          index.DeleteKey();
        }
        rows.erase(it);
      } else {  // update: only indexes whose key changed move the entry
        Row changed = it->second;
        changed.name = text(1 + static_cast<int>(random.Below(3)));
        const std::vector<uint8_t> updated = record_of(it->first, changed);
        for (int i = 0; i < indexes_.Count(); ++i) {
          TIndexItem& index = *indexes_.GetItem(i);
          std::vector<uint8_t> old_key(static_cast<size_t>(index.MaximumKeySize));
          std::vector<uint8_t> new_key(static_cast<size_t>(index.MaximumKeySize));
          index.BuildKeyFromRecord(old_key.data(), stored.data());
          index.BuildKeyFromRecord(new_key.data(), updated.data());
          if (index.CompareKeys(new_key.data(), {}, old_key.data(), nullptr) == 0) continue;
          index.SetSearchKeyFromRecord(stored.data());
          ASSERT_EQ(index.SeekKey(stExact), 0);
          index.DeleteKey();
          index.SetSearchKeyFromRecord(updated.data());
          ASSERT_NE(index.SeekKey(stExact), 0);
          index.InsertKey(changed.address);
        }
        def_.RecordIO()->WriteBlock(changed.address, static_cast<uint32_t>(updated.size()),
                                    updated.data());
        it->second = changed;
      }
    }
    std::vector<int> by_id, by_name;
    for (const auto& [id, row] : rows) by_id.push_back(id);
    std::vector<std::pair<std::tuple<std::string, std::string, int>, int>> order;
    for (const auto& [id, row] : rows) order.push_back({{row.name, row.city, row.recno}, id});
    std::sort(order.begin(), order.end());
    for (const auto& entry : order) by_name.push_back(entry.second);
    ASSERT_EQ(Walk(*indexes_.GetItem(0)), by_id);
    ASSERT_EQ(Walk(*indexes_.GetItem(1)), by_name);
    ASSERT_EQ(indexes_.GetItem(1)->RecordCount(), rows.size());
  }
}

TEST_F(OpenPeople, MoveByStopsAtTheEndAndSaysSo) {
  for (int id = 1; id <= 10; ++id) Add(id, "n", "c");
  TIndexItem& pk = *indexes_.GetItem(0);
  pk.SetSearchKeyFromVariants(Variant(8));  // the third-last entry
  ASSERT_EQ(pk.SeekKey(stExact), 0);
  EXPECT_FALSE(pk.MoveBy(5));
  EXPECT_EQ(pk.CurrentRecAddr(), addresses_[10]);
  EXPECT_TRUE(pk.MoveBy(0));
  EXPECT_TRUE(pk.MoveBy(-3));
  EXPECT_EQ(pk.CurrentRecAddr(), addresses_[7]);
  EXPECT_EQ(pk.RecNo(), 7u);
  EXPECT_FALSE(pk.MoveBy(-7));
  EXPECT_EQ(pk.CurrentRecAddr(), addresses_[1]);
}

TEST_F(OpenPeople, FindIndexByLeadingFields) {
  EXPECT_EQ(indexes_.FindIndexByFields({"Name"}, false), indexes_.FindIndex("ByNameCity"));
  EXPECT_EQ(indexes_.FindIndexByFields({"NAME", "city"}, false), indexes_.FindIndex("ByNameCity"));
  EXPECT_EQ(indexes_.FindIndexByFields({"ID"}, true), indexes_.FindIndex("PK"));
  EXPECT_EQ(indexes_.FindIndexByFields({"City"}, false), nullptr);
  EXPECT_EQ(indexes_.FindIndexByFields({"ID", "Name"}, false), nullptr);  // key is shorter
  // Name compares without case in that index, so a case-sensitive search skips it.
  EXPECT_EQ(indexes_.FindIndexByFields({"Name"}, true), nullptr);
}

TEST_F(OpenPeople, RootsGoThroughTheTableHeader) {
  for (int id = 1; id <= 700; ++id) Add(id, "somebody with a long name", "Town");
  TIndexItem& pk = *indexes_.GetItem(0);
  ASSERT_GT(pk.Depth, 1u);  // the root has split
  indexes_.SaveRoots();
  TTableHeader& header = *def_.TableHeader();
  EXPECT_EQ(header.IndexRoot(0), pk.Root);
  EXPECT_EQ(header.IndexDepth(0), pk.Depth);

  // A second dataset on the same table sees the same trees.
  TIndexManager other;
  OpenIndexes(other);
  EXPECT_EQ(other.GetItem(0)->RecordCount(), 700u);
  EXPECT_EQ(other.GetItem(1)->RecordCount(), 700u);

  // LoadRoots takes what the header says.
  header.SetIndexDepth(1, 9);
  indexes_.LoadRoots(true);
  EXPECT_EQ(indexes_.GetItem(1)->Depth, 9u);
}

TEST_F(OpenPeople, CreateEmptyIndexesLeavesOneEmptyLeafPerIndex) {
  for (int id = 1; id <= 400; ++id) Add(id, "x", "y");
  const uint32_t old_root = indexes_.GetItem(0)->Root;
  // Emptying a table: new roots, close, and open again.
  indexes_.CreateEmptyIndexes();
  TTableHeader& header = *def_.TableHeader();
  for (int i = 0; i < indexes_.Count(); ++i) {
    EXPECT_EQ(indexes_.GetItem(i)->Depth, 1u);
    EXPECT_EQ(header.IndexRoot(i), indexes_.GetItem(i)->Root);
    EXPECT_EQ(header.IndexDepth(i), 1u);
  }
  EXPECT_NE(indexes_.GetItem(0)->Root, old_root);
  indexes_.CloseAll();
  EXPECT_EQ(indexes_.Count(), 0);
  EXPECT_EQ(indexes_.IOInterface(), nullptr);
  OpenIndexes(indexes_);
  EXPECT_EQ(indexes_.GetItem(0)->RecordCount(), 0u);
  EXPECT_EQ(indexes_.GetItem(1)->RecordCount(), 0u);
  EXPECT_EQ(Add(5, "a", "b"), addresses_[5]);
  EXPECT_EQ(Walk(*indexes_.GetItem(1)), (std::vector<int>{5}));
}

TEST_F(OpenPeople, CurrentIndexByName) {
  indexes_.SetCurrentIndexName("bynamecity");
  EXPECT_EQ(indexes_.CurrentIndex(), indexes_.GetItem(1));
  indexes_.SetCurrentIndexName("Missing");
  EXPECT_EQ(EngineError([&] { indexes_.CurrentIndex(); }), std::make_pair(9997, std::string("Missing")));
}

TEST_F(OpenPeople, BrokenDefinitionsAndSetUpsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(TTableDef&, TIndexManager&)> act;
    int code;
    std::string text;
  } cases[] = {
      {"an index no key field names",
       [](TTableDef& def, TIndexManager& m) {
         def.InternalIndexDefs().Add()->IndexName = "Lonely";
         m.Assign(def.InternalIndexDefs());
         m.AssignKeyFields(def.KeyFields());
       },
       8581, "KeyBuffers invalid"},
      {"a key field naming no index",
       [](TTableDef& def, TIndexManager& m) {
         def.KeyFields().GetItem(0)->IndexName = "Gone";
         m.Assign(def.InternalIndexDefs());
         m.AssignKeyFields(def.KeyFields());
       },
       9997, "Gone"},
      {"a string key field without size marker",
       [](TTableDef& def, TIndexManager& m) {
         def.KeyFields().GetItem(1)->SizeMarkerOffset = 0;
         m.Assign(def.InternalIndexDefs());
         m.AssignKeyFields(def.KeyFields());
       },
       8581, "KeyBuffers invalid"},
      {"no collation",
       [](TTableDef& def, TIndexManager& m) {
         m.Assign(def.InternalIndexDefs());
         m.AssignKeyFields(def.KeyFields());
         m.SetIOInterface(def.IndexIO());
         m.SetTableHeader(def.TableHeader());
         m.Open();
       },
       8581, "Sort function not assinged"},
      {"no I/O interface",
       [](TTableDef& def, TIndexManager& m) {
         m.Assign(def.InternalIndexDefs());
         m.AssignKeyFields(def.KeyFields());
         m.SetCollation(SortOrderCollation(soANSI));
         m.SetTableHeader(def.TableHeader());
         m.Open();
       },
       8581, "IO Interface is unassigned"},
      {"no root",
       [](TTableDef& def, TIndexManager& m) {
         m.Assign(def.InternalIndexDefs());
         m.AssignKeyFields(def.KeyFields());
         m.SetIOInterface(def.IndexIO());
         m.GetItem(0)->Open();
       },
       8581, "Not initialized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTableDef def;
    def.Assign(def_);
    def.BorrowObjects(def_);
    TIndexManager manager;
    EXPECT_EQ(EngineError([&] { c.act(def, manager); }), std::make_pair(c.code, c.text));
  }
}

TEST(IndexManager, LoadRootsWithoutHeaderIsAnAssertion) {
  TIndexManager manager;
  manager.LoadRoots(false);  // nothing to load
  TInternalIndexDefs defs;
  defs.Add()->IndexName = "a";
  manager.Assign(defs);
  EXPECT_THROW(manager.LoadRoots(false), EAssertionFailed);
}

TEST(IndexManager, AssignCopiesItemsWithKeysRootsAndDepths) {
  TInternalIndexDefs defs;
  TInternalIndexDef* def = defs.Add();
  def->IndexName = "ix";
  def->Unique = true;
  def->MaximumKeySize = 15;
  def->KeyDataOffset = 1;
  def->IndexSequence = 0;
  def->IndexKeyType = ikMinStringLen;
  TIndexManager first;
  first.Assign(defs);
  first.GetItem(0)->KeyFields.Add()->FieldName = "F";
  first.GetItem(0)->Root = 4096;
  first.GetItem(0)->Depth = 2;
  EXPECT_EQ(first.GetItem(0)->IndexKeyType, ikMinStringLen);
  TIndexManager second;
  second.Assign(first);
  ASSERT_EQ(second.Count(), 1);
  EXPECT_TRUE(second.GetItem(0)->Unique);
  EXPECT_EQ(second.GetItem(0)->Root, 4096u);
  EXPECT_EQ(second.GetItem(0)->Depth, 2u);
  EXPECT_EQ(second.GetItem(0)->KeyFields.Count(), 1);
  // From definitions again: key fields cleared.
  second.GetItem(0)->Assign(*def);
  EXPECT_EQ(second.GetItem(0)->KeyFields.Count(), 0);
}

TEST(IndexManagerOnDisk, RowsAndIndexesWrittenThroughOneConnectionAreSeenByTheNext) {
  TTestDatabase db;
  TDiskTableDefMgr mgr_;
  mgr_.SetHeaderIOInterface(&db.HeaderIO());
  mgr_.SetMapAddress(TTestDatabase::UserMapAddress());
  mgr_.Reset();
  TTableDef people_;
  FillPeople(people_, "People", false);
  mgr_.CreateTableDef("People", people_);
  auto ReadDefinition = [&people_](TTableDef& def) {
    def.LoadFromText(people_.SaveToText());
    def.SetTableID(people_.TableID());
  };
  TTableDef a;
  ReadDefinition(a);
  mgr_.OpenTableDefConnection("People", a);
  TIndexManager indexes;
  OpenTableIndexes(indexes, a);
  AddPeople(a, indexes, 1, 50);
  indexes.CloseAll();
  mgr_.CloseTableDefConnection(a.TableID());

  TTableDef b;
  ReadDefinition(b);
  mgr_.OpenTableDefConnection("People", b);
  TIndexManager again;
  OpenTableIndexes(again, b);
  EXPECT_EQ(again.GetItem(0)->RecordCount(), 50u);
  EXPECT_EQ(again.GetItem(1)->RecordCount(), 50u);

  // Emptying the indexes takes new roots from the file's index chain.
  const uint32_t old_root = again.GetItem(0)->Root;
  again.CreateEmptyIndexes();
  again.CloseAll();
  OpenTableIndexes(again, b);
  EXPECT_NE(again.GetItem(0)->Root, old_root);
  EXPECT_EQ(again.GetItem(0)->RecordCount(), 0u);
  EXPECT_EQ(again.GetItem(1)->RecordCount(), 0u);
  again.CloseAll();
  mgr_.CloseTableDefConnection(b.TableID());
}

TEST(IndexManagerOnDisk, ChangesOfAnotherProcessAreSeenAfterReloadingTheRoots) {
  TTestDatabase db;
  TDiskTableDefMgr mgr;
  mgr.SetHeaderIOInterface(&db.HeaderIO());
  mgr.SetMapAddress(TTestDatabase::UserMapAddress());
  mgr.Reset();
  TTableDef people;
  FillPeople(people, "People", false);
  mgr.CreateTableDef("People", people);
  const std::string stored = people.SaveToText();

  TTableDef def;
  def.LoadFromText(stored);
  mgr.OpenTableDefConnection("People", def);
  TIndexManager indexes;
  OpenTableIndexes(indexes, def);
  AddPeople(def, indexes, 1, 5);
  ASSERT_EQ(indexes.GetItem(0)->RecordCount(), 5u);  // the parent's nodes are now cached

  TChildProcess child([&](TChildChannel& channel) {
    TDiskMgr disk;
    disk.SetFileName(db.Disk().FileName());
    disk.SetPageSize(4096);
    disk.SetLockRetryInterval(1);
    disk.SetFlushToDisk(false);
    disk.Open();
    TDiskIOInterface header_io;
    header_io.SetDiskMgr(&disk);
    header_io.SetBlockSize(256);
    header_io.SetUsage(kUsageHeader);
    header_io.SetHeaderItem(kHdrUserHdrFirstEmpty);
    header_io.Open();
    TDiskTableDefMgr other;
    other.SetHeaderIOInterface(&header_io);
    other.SetMapAddress(TTestDatabase::UserMapAddress());
    other.Reset();
    TTableDef mine;
    mine.LoadFromText(stored);
    other.OpenTableDefConnection("People", mine);
    TIndexManager their_indexes;
    OpenTableIndexes(their_indexes, mine);
    AddPeople(mine, their_indexes, 6, 400);  // the roots split
    const int code = their_indexes.GetItem(0)->Depth > 1 ? 0 : 1;
    their_indexes.CloseAll();
    other.CloseTableDefConnection(mine.TableID());
    other.ClearAll();
    header_io.Close();
    disk.Close();
    channel.Send('d');
    return code;
  });
  ASSERT_EQ(child.Receive(), 'd');
  ASSERT_EQ(child.Wait(), 0);

  // Under its next table lock a dataset re-reads the header and reloads the roots.
  def.TableHeader()->ReadHeader();
  indexes.LoadRoots(true);
  EXPECT_GT(indexes.GetItem(0)->Depth, 1u);
  EXPECT_EQ(indexes.GetItem(0)->RecordCount(), 400u);
  EXPECT_EQ(indexes.GetItem(1)->RecordCount(), 400u);
  TIndexItem& pk = *indexes.GetItem(0);
  pk.SetSearchKeyFromVariants(Variant(250));
  ASSERT_EQ(pk.SeekKey(stExact), 0);
  EXPECT_EQ(pk.RecNo(), 250u);
  indexes.CloseAll();
  mgr.CloseTableDefConnection(def.TableID());
}

}  // namespace
