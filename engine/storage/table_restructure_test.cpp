/*
 * Restructures, empties, reindexes and rebuilds tables, and checks which records survive and which
 * are counted as problems. RestructureTest keeps the old definitions beside an editable copy; a
 * test changes the copy, and Restructure works out the differences and converts the closed table.
 * EmptyAndReIndexTest runs its tests on both a memory and a disk database. The last tests use the
 * table component's own calls and rebuild a table from a copy of the database.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/restructure_defs.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_maintenance.h"

namespace {

using dataset_test::ErrorCodeOf;

struct Row {
  int id;
  std::string name, city;
};
// Each city has four characters, which the test with the shortened field relies on.
const std::vector<Row> kRows = {{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Lima"}};

// Contacts (ID integer "PK", Name String(30), City String(20)) with three rows in an
// exclusively opened database.
class RestructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Book.qvo");
    // Restructuring without exclusive access raises 10121.
    db.SetExclusive(true);
    db.CreateDatabase();
    db.Open();
    TFieldDefs fields;
    fields.Add("ID", ftInteger);
    fields.Add("Name", ftString, 30);
    fields.Add("City", ftString, 20);
    TIndexDefs indexes;
    indexes.Add("PK", "ID", ixPrimary | ixUnique);
    table.SetDataBase(&db);
    table.SetTableName("Contacts");
    table.SetTableDef(false, fields, indexes);
    table.CreateTableFromDef();
    table.Open();
    for (const Row& row : kRows) table.AppendRecord({Variant(row.id), Variant(row.name), Variant(row.city)});
    // These definitions describe the table before the change; ComputeChanges compares the new ones
    // with them.
    old_fields = table.FieldDefs();
    old_indexes.Assign(table.IndexDefs());
    // A restructure needs the table closed.
    table.Close();
    // The new definitions start equal to the old ones, so a test's own edit is the only
    // difference.
    new_fields.Assign(old_fields);
    new_indexes.Assign(old_indexes);
  }
  // Returns the number of records with a value that could not be converted: 0 when all fit, 3 when
  // none of the three cities does.
  int Restructure() {
    // Fields come first, because the index changes are worked out against new_fields.
    new_fields.ComputeChanges(&old_fields);
    new_indexes.ComputeChanges(&old_indexes, new_fields);
    TRestructureDetails details;
    details.NewFieldDefs = &new_fields;
    details.NewIndexDefs = &new_indexes;
    details.DestFieldDefs = &dest_fields;
    details.DestIndexDefs = &dest_indexes;
    return table.InternalRestructureTable(details);
  }
  // Every row by ID: the values of the named fields.
  void ExpectRows(const std::string& name_field, const std::string& city_field) {
    // Opens and closes the table itself, so callers must have closed it before.
    table.Open();
    ASSERT_EQ(static_cast<int>(kRows.size()), table.RecordCount());
    for (const Row& row : kRows) {
      ASSERT_TRUE(table.Locate("ID", Variant(row.id), {})) << row.id;
      EXPECT_EQ(row.name, table.FieldByName(name_field).AsString()) << row.id;
      EXPECT_EQ(row.city, table.FieldByName(city_field).AsString()) << row.id;
    }
    table.Close();
  }

  // Declared before db and table so that it outlives them: members are destroyed in reverse order.
  TTempFolder folder;
  TQvoDataBase db;
  TQvoTable table;
  TFieldDefs old_fields;
  TIndexDefs old_indexes;
  TRestructureFieldDefs new_fields;
  TRestructureIndexDefs new_indexes;
  TFieldDefs dest_fields;
  TIndexDefs dest_indexes;
};

TEST_F(RestructureTest, RenamingAFieldKeepsEveryRecordAndWritesTheCopy) {
  // Position 2 is City.
  new_fields.GetItem(2)->SetName("Town");
  EXPECT_EQ(0, Restructure());
  ExpectRows("Name", "Town");
  std::ifstream copy(folder.File("Book.qvx"));
  EXPECT_TRUE(copy.good()) << "the restructure leaves the .qvx copy of the database";
}

TEST_F(RestructureTest, ReorderingFieldsWithAnIndexChangeKeepsEveryRecord) {
  TRestructureFieldDefs reordered;
  // Picks the old positions 2, 0 and 1, which gives City, ID, Name. The key field of PK thus moves
  // from position 0 to 1, and the lookups by ID must still work.
  for (int k : {2, 0, 1}) reordered.Add()->Assign(*new_fields.GetItem(k));
  new_fields.Assign(reordered);
  new_indexes.AddIndexDef("ByName", "Name", ixCaseInsensitive);
  EXPECT_EQ(0, Restructure());
  ExpectRows("Name", "City");
  table.Open();
  EXPECT_EQ("City", table.FieldDefs()[0].Name());
  // Reading in the order of the new index shows that it was filled from the converted records; Ann
  // sorts first.
  table.SetIndexName("ByName");
  table.First();
  EXPECT_EQ("Ann", table.FieldByName("Name").AsString());
  table.Close();
}

TEST_F(RestructureTest, ShorterFieldLogsTheRecordWithoutItsValueAndKeepsTheRecord) {
  new_fields.GetItem(2)->SetSize(3);
  EXPECT_EQ(3, Restructure()) << "no city fits in three characters";
  table.Open();
  EXPECT_EQ(3, table.RecordCount()) << "the records are added without the value";
  table.Close();

  std::ifstream file(folder.File("dblog.txt"));
  ASSERT_TRUE(file.good());
  std::string line;
  int converting = 0;
  while (std::getline(file, line)) {
    if (line.find("Contacts : ") == std::string::npos) continue;  // lines of the copy
    // "<date-time>; <caller right-aligned in 30> : <message>"
    const size_t date_end = line.find("; ");
    ASSERT_NE(std::string::npos, date_end) << line;
    // The message starts 2 + 30 + 3 characters after date_end. A shorter line has to stop the test
    // here, before the parts below are cut out of it.
    ASSERT_GE(line.size(), date_end + 2 + 30 + 3) << line;
    EXPECT_EQ(" : ", line.substr(date_end + 2 + 30, 3)) << line;
    if (line.find("Error converting") != std::string::npos) {
      ++converting;
      // The difference is 0 only if "Record " stands right at the start of the message; a later
      // match or no match gives another number.
      EXPECT_EQ(0u, line.find("Record ", date_end + 2 + 33) - (date_end + 2 + 33)) << line;
      for (const char* value : {"Oslo", "Rome", "Lima"})
        EXPECT_EQ(std::string::npos, line.find(value)) << "no field value in the log: " << line;
    }
  }
  // One line for each of the three records.
  EXPECT_EQ(3, converting);
}

TEST_F(RestructureTest, NeedsExclusiveAccessAndAClosedTable) {
  table.Open();
  // The table is still open here, which is enough to make the call fail.
  EXPECT_ANY_THROW(Restructure());
  table.Close();
  db.Close();
  db.SetExclusive(false);
  db.Open();
  EXPECT_EQ(10121, ErrorCodeOf([&] { Restructure(); }));
  // Exclusive access is restored so that the next error comes from the empty details and not from
  // the access mode.
  db.Close();
  db.SetExclusive(true);
  db.Open();
  TRestructureDetails empty;
  EXPECT_EQ(8576, ErrorCodeOf([&] { table.InternalRestructureTable(empty); }));
}

}  // namespace

namespace {

// Items: ID autoinc (primary), Name String(10) unique, on a memory or a disk database.
class EmptyAndReIndexTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The parameter is true for a disk database and false for a memory one; only the disk one is
    // given a directory and created first.
    if (GetParam()) {
      db.SetDirectory(folder.Path());
      db.SetDataBaseName("Book.qvo");
      db.SetExclusive(true);
      db.CreateDatabase();
    } else {
      db.SetDataBaseName("MEMORY");
    }
    db.Open();
    TFieldDefs fields;
    fields.Add("ID", ftAutoInc);
    fields.Add("Name", ftString, 10);
    TIndexDefs indexes;
    indexes.Add("PK", "ID", ixPrimary | ixUnique);
    indexes.Add("ByName", "Name", ixUnique | ixCaseInsensitive);
    table.SetDataBase(&db);
    table.SetTableName("Items");
    table.SetMemory(!GetParam());
    table.SetTableDef(!GetParam(), fields, indexes);
    table.CreateTableFromDef();
    table.Open();
    // The empty Variant leaves ID to the auto-increment counter, which gives 1, 2 and 3.
    for (const char* name : {"Ann", "Bob", "Cid"}) table.AppendRecord({Variant(), Variant(std::string(name))});
  }
  // Leaves ByName as the active index and the cursor past the last record.
  std::vector<std::string> NamesByName() {
    table.SetIndexName("ByName");
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next()) names.push_back(table.FieldByName("Name").AsString());
    return names;
  }

  TTempFolder folder;
  TQvoDataBase db;
  TQvoTable table;
};

TEST_P(EmptyAndReIndexTest, EmptyTableKeepsTheAutoIncrementCounter) {
  table.EmptyTableData();
  table.Refresh();
  EXPECT_EQ(0, table.RecordCount());
  table.AppendRecord({Variant(), Variant(std::string("Dan"))});
  table.First();
  // The counter stood at 3 before the table was emptied, so the next record gets 4 and not 1.
  EXPECT_EQ(4, table.FieldByName("ID").AsInteger());
  EXPECT_EQ((std::vector<std::string>{"Dan"}), NamesByName());
}

TEST_P(EmptyAndReIndexTest, ReIndexLeavesDuplicateKeysOutAndCountsThem) {
  EXPECT_EQ(0, table.ReIndex(false));
  EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "Cid"}), NamesByName());
  // A stored record that no index knows, with a name already taken.
  table.Locate("Name", Variant(std::string("bob")), {loCaseInsensitive});
  // The copy is Bob's whole record, so it repeats both the ID 2 and the name, and collides in both
  // unique indexes.
  std::vector<uint8_t> copy(static_cast<size_t>(table.GetRecordBufferSize()));
  table.CopyRecBufTo(copy.data());
  copy[6] = 99;  // another logical record number
  // Writing through RecordIO stores the bytes without adding any index key, which is how the
  // record stays unknown to the indexes. The write lock is held around this direct change.
  table.WriteLockTable();
  table.TableDef().RecordIO()->AllocateNewAddress(static_cast<uint32_t>(table.TableDef().RecordSize()),
                                                  copy.data());
  table.UnlockTable();
  std::string message;
  // With false, a duplicate key raises an error instead of being left out.
  EXPECT_EQ(9729, ErrorCodeOf([&] { table.ReIndex(false); }, &message));
  EXPECT_NE(std::string::npos, message.find("Index ")) << message;
  // The record counts once, although it collides in both PK and ByName.
  EXPECT_EQ(1, table.ReIndex(true));
  table.Refresh();
  EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "Cid"}), NamesByName());
  bool logged = false;
  // Searches all lines, since the logger may hold others besides the expected one.
  for (int i = 0; i < DBLogger().Lines().Count(); ++i)
    logged = logged || DBLogger().Lines()[i].find("left out of every index") != std::string::npos;
  EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, EmptyAndReIndexTest, ::testing::Values(false, true));

}  // namespace

namespace {

TEST_F(RestructureTest, TableComponentRestructureRenamesAndChecksTheBlobSize) {
  table.Open();
  table.Close();
  TRestructureOptions options;
  options.SetBlobSize = true;
  std::string message;
  // 32 and 63 lie below the minimum of 64, and 65537 is one above the maximum.
  for (int size : {32, 63, 65537}) {
    options.BlobSize = size;
    EXPECT_EQ(10029, ErrorCodeOf([&] { table.RestructureTable(options); }, &message)) << size;
  }
  options.BlobSize = 32;
  ErrorCodeOf([&] { table.RestructureTable(options); }, &message);
  EXPECT_NE(std::string::npos, message.find("32 is not a valid value (min. length 64, max. length 65536) bytes"))
      << message;
  // Position 1 is Name. The default options that follow ask for no other change, so only the
  // rename is applied.
  table.GetRestructureFieldDefs().GetItem(1)->SetName("FullName");
  EXPECT_EQ(0, table.RestructureTable(TRestructureOptions()));
  ExpectRows("FullName", "City");
  // The largest allowed size. SetBlobSize is still true from above, and the renamed field must
  // survive this second restructure.
  options.BlobSize = 65536;
  EXPECT_EQ(0, table.RestructureTable(options)) << "an option rebuilds the records";
  ExpectRows("FullName", "City");
}

TEST_F(RestructureTest, ExecCreateTableEmptyTableAndRebuildFromACopy) {
  TQvoTable notes;
  notes.SetDataBase(&db);
  notes.SetTableName("Notes");
  notes.FieldDefs().Add("ID", ftAutoInc);
  notes.FieldDefs().Add("Text", ftMemo);
  EXPECT_TRUE(notes.ExecCreateTable());
  EXPECT_TRUE(notes.TableExists());
  notes.Open();
  notes.AppendRecord({Variant(), Variant(std::string("first"))});
  notes.AppendRecord({Variant(), Variant(std::string("second"))});
  notes.Close();
  // The copy is made while Notes holds two records, so it can refill the table after it is
  // emptied.
  db.CopyDatabase(folder.File("Copy.qvo"), true);
  notes.Open();
  notes.EmptyTable();
  EXPECT_EQ(0, notes.RecordCount());
  notes.Close();
  EXPECT_EQ(0, db.RebuildTable("Notes", folder.File("Copy.qvo"), nullptr));
  notes.Open();
  EXPECT_EQ(2, notes.RecordCount());
  notes.Last();
  EXPECT_EQ("second", notes.FieldByName("Text").AsString());
  notes.AppendRecord({Variant(), Variant(std::string("third"))});
  notes.Last();
  // The copied records have IDs 1 and 2, so the next one must get 3; a lower number would repeat
  // an ID.
  EXPECT_EQ(3, notes.FieldByName("ID").AsInteger()) << "the counter follows the copied values";
  // Notes is open this time, and the call that succeeded on the closed table now raises 10031.
  EXPECT_EQ(10031, ErrorCodeOf([&] { db.RebuildTable("Notes", folder.File("Copy.qvo"), nullptr); }));
  notes.Close();
}

}  // namespace
