// Tests of the table-definition managers: creating tables in memory and in a database file,
// shared connections and the last close, deletion, restructuring and the managers' errors.
#include "engine/storage/table_def_mgr.h"

#include <gtest/gtest.h>

#include "engine/storage/table_header.h"
#include "engine/storage/tabledefs_test_support.h"
#include "platform/core/string_list.h"

namespace {

using namespace tabledefs_test;

// Holds what a manager reports on failure, so a test can compare error code and context in one
// step. The default, code 0 with an empty context, stands for no error raised.
struct ErrorSeen {
  int code = 0;
  std::string context;
  bool operator==(const ErrorSeen& other) const {
    return code == other.code && context == other.context;
  }
};

// Found by GoogleTest through argument-dependent lookup, so a failed comparison prints the code
// and context instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ErrorSeen& e) {
  return out << e.code << " " << e.context;
}

template <class F>
ErrorSeen EngineError(F&& action) {
  // Only engine errors become an ErrorSeen. An exception of another type passes through and fails
  // the test, and an action that raises nothing yields code 0, which matches none of the expected
  // errors.
  try {
    action();
  } catch (const EQvoDatabaseError& e) {
    return {e.ErrorCode(), e.Context()};
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// Memory tables

class MemoryMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset must come first because it sets up the header manager that numbers the new table.
    mgr_.Reset();
    FillPeople(people_, "People", true);
    // A fatal failure here keeps GoogleTest from running the test body, so the tests can rely on
    // People existing with its TableID filled in.
    ASSERT_EQ(mgr_.CreateTableDef("People", people_), 0);
  }
  TMemoryTableDefMgr mgr_;
  TTableDef people_;
};

TEST_F(MemoryMgr, CreateNumbersTablesAndRefusesDuplicatesAndDiskDefinitions) {
  EXPECT_EQ(people_.TableID(), 1);
  EXPECT_EQ(people_.OwnerFlag(), 16u);
  TTableDef second;
  FillPeople(second, "Second", true);
  mgr_.CreateTableDef("Second", second);
  EXPECT_EQ(second.TableID(), 2);

  TTableDef again;
  FillPeople(again, "PEOPLE", true);
  // The name differs from People only in case, which still counts as a duplicate. A refused call
  // must leave the list unchanged, as the count of 2 below confirms.
  EXPECT_EQ(EngineError([&] { mgr_.CreateTableDef("PEOPLE", again); }),
            (ErrorSeen{8580, "MemoryTableDefMgr.CreateTableDef"}));
  TTableDef disk;
  FillPeople(disk, "Disk", false);
  EXPECT_EQ(EngineError([&] { mgr_.CreateTableDef("Disk", disk); }),
            (ErrorSeen{8577, "MemoryTableDefMgr.CreateTableDef"}));
  EXPECT_EQ(mgr_.Count(), 2);
  TStringList names;
  mgr_.GetTableNames(names);
  EXPECT_EQ(names.CommaText(), "People,Second");

  // System tables are numbered from 1024, so the first one gets exactly that id, whatever the user
  // manager has handed out.
  TMemoryTableDefMgr system(true);
  system.Reset();
  TTableDef internal;
  FillPeople(internal, "$Q1", true);
  system.CreateTableDef("$Q1", internal);
  EXPECT_EQ(internal.TableID(), 1024);
}

TEST_F(MemoryMgr, ConnectionsShareTheManagedDefinitionAndStayOpen) {
  TTableDef a, b;
  // Neither a nor b is filled beforehand: a memory open copies the managed definition into them.
  // That is why a open by "people" reports the stored spelling "People".
  mgr_.OpenTableDefConnection("people", a);
  mgr_.OpenTableDefConnection("People", b);
  EXPECT_EQ(mgr_.GetOpenCount("People"), 2);
  EXPECT_EQ(a.TableName(), "People");
  EXPECT_EQ(a.InternalFields().Count(), 3);
  ASSERT_NE(a.RecordIO(), nullptr);
  // Equal pointers show that both definitions borrow the same interfaces and header instead of
  // getting their own.
  EXPECT_EQ(a.RecordIO(), b.RecordIO());
  EXPECT_EQ(a.TableHeader(), b.TableHeader());
  EXPECT_EQ(a.TableHeader()->IndexDepth(0), 1u);  // an empty root per index

  // A close is counted by TableID, not by the definition that opened the table. Three closes after
  // two opens would give -1 if the count were not held at 0.
  mgr_.CloseTableDefConnection(a.TableID());
  mgr_.CloseTableDefConnection(b.TableID());
  mgr_.CloseTableDefConnection(b.TableID());  // not below 0
  EXPECT_EQ(mgr_.GetOpenCount("People"), 0);
  EXPECT_TRUE(mgr_.GetItem(0)->InterfacesOpen());  // memory tables stay open

  EXPECT_EQ(EngineError([&] { mgr_.OpenTableDefConnection("Nothing", a); }),
            (ErrorSeen{8579, "TMemoryTableDefMgr.OpenTableDefConnection"}));
  EXPECT_EQ(EngineError([&] { mgr_.CloseTableDefConnection(77); }),
            (ErrorSeen{8579, "MemoryTableDefMgr.CloseTableDefConnection"}));
  // Empty details are enough here, since a memory table refuses every restructure.
  EXPECT_EQ(EngineError([&] { mgr_.RestructureTableDef(people_, TRestructureDetails()); }),
            (ErrorSeen{10766, "TMemoryTableDefMgr.RestructureTableDef"}));
}

TEST_F(MemoryMgr, DeletingAnOpenTableFailsAndLeavesItInPlace) {
  TTableDef a, b;
  mgr_.OpenTableDefConnection("People", a);
  mgr_.OpenTableDefConnection("People", b);
  // The count is 2, one for a and one for b, so a is not the last user. The refusal must come
  // before anything is changed: the count and a's TableID are checked afterwards.
  EXPECT_EQ(EngineError([&] { mgr_.DeleteTableDef(a); }),
            (ErrorSeen{8578, "TMemoryTableDefMgr.DeleteTableDef"}));
  EXPECT_EQ(mgr_.GetOpenCount("People"), 2);
  EXPECT_EQ(a.TableID(), 1);

  mgr_.CloseTableDefConnection(b.TableID());
  mgr_.DeleteTableDef(a);  // a's own connection is the last one
  EXPECT_EQ(mgr_.Count(), 0);
  EXPECT_EQ(a.TableID(), 0);
  EXPECT_EQ(a.TableHeader(), nullptr);

  // The freed TableID is handed out again.
  TTableDef again;
  FillPeople(again, "People", true);
  mgr_.CreateTableDef("People", again);
  EXPECT_EQ(again.TableID(), 1);
}

TEST_F(MemoryMgr, ClearAllAndResetStartAfresh) {
  TTableDef a;
  mgr_.OpenTableDefConnection("People", a);
  // The connection of a is still counted, which does not hold ClearAll back. Since a only borrowed
  // its header and interfaces, the test reads nothing from it after this.
  mgr_.ClearAll();
  EXPECT_EQ(mgr_.Count(), 0);
  EXPECT_EQ(mgr_.HeaderMgr(), nullptr);
  // ClearAll dropped the header manager, so a table can be created again only after Reset.
  // Numbering then restarts at 1.
  mgr_.Reset();
  TTableDef next;
  FillPeople(next, "Next", true);
  mgr_.CreateTableDef("Next", next);
  EXPECT_EQ(next.TableID(), 1);
}

// ---------------------------------------------------------------------------------------
// Disk tables

class DiskMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    // The header interface and the map address must both be set before Reset, which raises 8579 or
    // 8576 without them.
    mgr_.SetHeaderIOInterface(&db_.HeaderIO());
    mgr_.SetMapAddress(TTestDatabase::UserMapAddress());
    mgr_.Reset();
    FillPeople(people_, "People", false);
    ASSERT_EQ(mgr_.CreateTableDef("People", people_), 0);
  }

  // What the database does before a dataset opens a table: the stored definition.
  void ReadDefinition(TTableDef& def) {
    // Going through the stored text gives def no header and no interfaces, so those it has after
    // an open came from the manager.
    def.LoadFromText(people_.SaveToText());
    def.SetTableID(people_.TableID());
  }

  // Declared before the manager, and so destroyed after it, because the manager borrows the header
  // interface from this database.
  TTestDatabase db_;
  TDiskTableDefMgr mgr_;
  TTableDef people_;
};

TEST_F(DiskMgr, CreateWritesAHeaderWithAnEmptyRootPerIndex) {
  EXPECT_EQ(people_.TableID(), 1);
  TTableHeader* header = mgr_.HeaderMgr()->OpenTable(1);
  EXPECT_EQ(header->IndexCount(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(header->IndexDepth(i), 1u);
    std::vector<uint8_t> node(kIndexNodeSize);
    // The root recorded in the header is a file address. Reading the node straight from the disk
    // shows that the empty leaf was really written, not just noted in the header.
    db_.Disk().ReadBytes(header->IndexRoot(i), kIndexNodeSize, node.data(), 1, 1);
    EXPECT_EQ(node, EmptyLeafNode(kIndexNodeSize));
  }
  EXPECT_NE(header->IndexRoot(0), header->IndexRoot(1));
  mgr_.HeaderMgr()->CloseTable(header);

  TTableDef memory;
  FillPeople(memory, "Mem", true);
  EXPECT_EQ(EngineError([&] { mgr_.CreateTableDef("Mem", memory); }),
            (ErrorSeen{8577, "TDiskTableDefMgr.CreateTableDef"}));
  TTableDef twin;
  FillPeople(twin, "people", false);
  EXPECT_EQ(EngineError([&] { mgr_.CreateTableDef("people", twin); }),
            (ErrorSeen{8580, "TDiskTableDefMgr.CreateTableDef"}));
}

TEST_F(DiskMgr, TwoDatasetsShareOneDefinitionAndTheLastCloseFreesIt) {
  // SetUp left a managed definition behind. Clearing it leaves the table only in the file, so the
  // first open has to build the managed definition from a.
  mgr_.ClearAll();  // a fresh connection: nothing managed yet
  mgr_.Reset();
  TTableDef a, b;
  ReadDefinition(a);
  ReadDefinition(b);
  mgr_.OpenTableDefConnection("People", a);
  mgr_.OpenTableDefConnection("People", b);
  ASSERT_EQ(mgr_.Count(), 1);
  EXPECT_EQ(mgr_.GetOpenCount("People"), 2);
  EXPECT_EQ(a.IndexIO(), b.IndexIO());
  EXPECT_EQ(a.RecordIO(), b.RecordIO());
  // Two connections, but a single open header, because it belongs to the shared managed
  // definition.
  EXPECT_EQ(mgr_.HeaderMgr()->OpenCount(), 1);
  EXPECT_EQ(a.RecordIO()->BlockSize(), static_cast<uint32_t>(people_.RecordSize()));
  EXPECT_EQ(a.RecordIO()->Usage(), kUsageRecords);
  EXPECT_EQ(a.IndexIO()->Flags(), 1);

  mgr_.CloseTableDefConnection(a.TableID());
  EXPECT_EQ(mgr_.GetOpenCount("People"), 1);
  EXPECT_TRUE(mgr_.GetItem(0)->InterfacesOpen());
  mgr_.CloseTableDefConnection(b.TableID());
  EXPECT_EQ(mgr_.Count(), 0);
  EXPECT_EQ(mgr_.GetOpenCount("People"), 0);
  EXPECT_EQ(mgr_.HeaderMgr()->OpenCount(), 0);
  // The definition a keeps its TableID after the close, but the manager no longer knows that id.
  EXPECT_EQ(EngineError([&] { mgr_.CloseTableDefConnection(a.TableID()); }),
            (ErrorSeen{8579, "TDiskTableDefMgr.CloseTableDefConnection"}));
}

TEST_F(DiskMgr, DeletingATableOthersHaveOpenFails) {
  TTableDef a, b;
  ReadDefinition(a);
  ReadDefinition(b);
  mgr_.OpenTableDefConnection("People", a);
  mgr_.OpenTableDefConnection("People", b);
  EXPECT_EQ(EngineError([&] { mgr_.DeleteTableDef(a); }),
            (ErrorSeen{8578, "TDiskTableDefMgr.DeleteTableDef"}));
  EXPECT_EQ(mgr_.GetOpenCount("People"), 2);
  EXPECT_NE(b.RecordIO(), nullptr);

  mgr_.CloseTableDefConnection(b.TableID());
  mgr_.DeleteTableDef(a);
  EXPECT_EQ(mgr_.Count(), 0);
  EXPECT_EQ(a.TableID(), 0);
  int position = 0;
  // The map entry of id 1 must be gone as well, not only the managed definition. The position is a
  // required output and is not looked at.
  EXPECT_FALSE(mgr_.HeaderMgr()->FindMapEntry(1, &position));
}

TEST_F(DiskMgr, RestructureOfNamesOnlyKeepsRootsAndRecords) {
  TTableHeader* header = mgr_.HeaderMgr()->OpenTable(1);
  header->SetLastAutoIncValue(41);
  // An invented address that is only compared, never followed.
  header->SetRecordChainHead(12345);
  const uint32_t root0 = header->IndexRoot(0);
  header->WriteHeader();

  TRestructureFieldDefs fields;
  TRestructureIndexDefs indexes;
  fields.SetStatus(rsDefinitionOnly);
  indexes.SetStatus(rsUnchanged);
  TRestructureDetails details;
  details.NewFieldDefs = &fields;
  details.NewIndexDefs = &indexes;
  details.SetReserved28 = true;
  details.Reserved28 = 7;
  // With the fields marked as definition-only and the indexes unchanged, the roots, the record
  // chain and the value 41 must survive, while item 28 becomes 7.
  mgr_.RestructureTableDef(people_, details);
  EXPECT_EQ(header->IndexRoot(0), root0);
  EXPECT_EQ(header->RecordChainHead(), 12345u);
  EXPECT_EQ(header->LastAutoIncValue(), 41u);
  EXPECT_EQ(header->Reserved1(), 7u);

  // Changed fields: empty record store, new roots, the auto-increment value as asked.
  fields.SetStatus(rsDataRequirementsChanged);
  details.SetAutoIncValue = true;
  details.AutoIncValue = 100;
  mgr_.RestructureTableDef(people_, details);
  // The header pointer taken before both restructures is read again without reopening, so this
  // relies on the manager updating that same header object.
  EXPECT_NE(header->IndexRoot(0), root0);
  EXPECT_EQ(header->IndexDepth(0), 1u);
  EXPECT_EQ(header->RecordChainHead(), 0u);
  EXPECT_EQ(header->LastAutoIncValue(), 100u);
  EXPECT_EQ(header->TableID(), 1u);
  EXPECT_EQ(header->IndexCount(), 2u);
  EXPECT_EQ(header->Reserved1(), 7u);
  mgr_.HeaderMgr()->CloseTable(header);

  TTableDef memory;
  memory.SetMemory(true);
  EXPECT_EQ(EngineError([&] { mgr_.RestructureTableDef(memory, details); }),
            (ErrorSeen{8577, "TDiskTableDefMgr.RestructureTableDef"}));
}

TEST_F(DiskMgr, OpeningAfterARestructureUsesTheNewStructure) {
  // The definition the manager made when it created the table is not used yet; a
  // restructure then changes the stored definition (a wider field, a new name).
  TTableDef changed;
  changed.LoadFromText(people_.SaveToText());
  changed.SetTableName("Persons");
  changed.InternalFields().GetItem(1)->FieldSize = 61;
  // The order matters: the new field size moves the offsets, and the record size is computed from
  // them. A stale record size would carry over into the block size checked below.
  changed.InternalFields().SetDefaultOffsets();
  changed.SetRecordSize(changed.InternalFields().RecordSize());
  TRestructureFieldDefs fields;
  TRestructureIndexDefs indexes;
  fields.SetStatus(rsDataRequirementsChanged);
  TRestructureDetails details;
  details.NewFieldDefs = &fields;
  details.NewIndexDefs = &indexes;
  mgr_.RestructureTableDef(changed, details);

  TTableDef opened;
  opened.LoadFromText(changed.SaveToText());
  // The manager still holds the unused definition made under the name People. A count of 1 shows
  // that the open replaced it and did not add a second one.
  mgr_.OpenTableDefConnection("Persons", opened);
  EXPECT_EQ(mgr_.Count(), 1);
  EXPECT_EQ(mgr_.GetOpenCount("Persons"), 1);
  EXPECT_EQ(opened.RecordIO()->BlockSize(), static_cast<uint32_t>(changed.RecordSize()));
  mgr_.CloseTableDefConnection(opened.TableID());
  EXPECT_EQ(mgr_.Count(), 0);
}

TEST(DiskTableDefMgr, ResetNeedsHeaderInterfaceAndMapAddress) {
  TTestDatabase db;
  TDiskTableDefMgr mgr;
  // The interface is checked before the address: with both missing the error is 8579, and once the
  // interface is set, the address still at 0 gives 8576.
  EXPECT_EQ(EngineError([&] { mgr.Reset(); }),
            (ErrorSeen{8579, "TDiskTableDefMgr.InternalInitHeaderMgr"}));
  mgr.SetHeaderIOInterface(&db.HeaderIO());
  EXPECT_EQ(EngineError([&] { mgr.Reset(); }),
            (ErrorSeen{8576, "TDiskTableDefMgr.InternalInitHeaderMgr"}));
  mgr.SetMapAddress(TTestDatabase::UserMapAddress());
  mgr.Reset();
  EXPECT_NE(mgr.HeaderMgr(), nullptr);
}

TEST(TableDefOpen, WithoutHeaderRaisesWithTheTableName) {
  TTableDef def;
  def.SetTableName("Orders");
  def.SetManagerOwned(true);
  // The context is the table name put directly before "TableDef.InternalOpen", hence
  // "OrdersTableDef.InternalOpen".
  EXPECT_EQ(EngineError([&] { def.InternalOpen(nullptr); }),
            (ErrorSeen{8576, "OrdersTableDef.InternalOpen"}));
}

}  // namespace
