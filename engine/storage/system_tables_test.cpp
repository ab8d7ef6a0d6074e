/*
 * Drives a TQvoDataBase through its table catalogue, object ids, generators, file copies and
 * encryption, and checks listed names, returned values and error codes. The fixture gives each
 * test a fresh file in a temporary folder, and TQvoTable comes in where rows or an open table
 * matter. Several tests close and reopen the connection, because only that shows what reached the
 * file and was not just held in memory. Refusals run through ErrorCodeOf, which yields 0 when
 * nothing was raised, so most of them are compared with an exact code.
 */
#include "engine/storage/system_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/string_list.h"

namespace {

using dataset_test::ErrorCodeOf;

// A new database file "Book.qvo" in a temporary folder, connected exclusively.
class SystemTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings come first because CreateDatabase fails with 10118 on an unnamed database; Open
    // comes last because CreateDatabase refuses a connected one with 10120.
    Setup(db);
    db.CreateDatabase();
    db.Open();
  }
  void Setup(TQvoDataBase& database) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Book.qvo");
    database.SetExclusive(true);
    database.SetLockRetryMaximum(3);
    database.SetLockRetryInterval(5);
  }
  // Creates a disk table: ID integer (unique index "PK"), Name String(30).
  void CreateTable(const std::string& name, TQvoDataBase& database) {
    TFieldDefs fields;
    fields.Add("ID", ftInteger);
    fields.Add("Name", ftString, 30);
    TIndexDefs indexes;
    indexes.Add("PK", "ID", ixPrimary | ixUnique);
    TTableDefSettings settings;
    settings.TableName = name;
    TTableDef def;
    SetTableDef(def, settings, fields, indexes);
    database.CreateTable(def);
  }
  void CreateTable(const std::string& name) { CreateTable(name, db); }
  std::vector<std::string> TableNames() {
    TStringList list;
    // False asks for disk tables and true for memory tables; the last test uses both.
    db.GetTableNames(list, false);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    return names;
  }

  // Members are destroyed in reverse order, so db goes first, while its folder object still
  // exists.
  TTempFolder folder;
  TQvoDataBase db;
};

TEST_F(SystemTablesTest, CreatedTablesAreListedInCaseInsensitiveOrderWithoutSystemTables) {
  for (const char* name : {"contacts", "Appointments", "Birthdays"}) CreateTable(name);
  EXPECT_EQ((std::vector<std::string>{"Appointments", "Birthdays", "contacts"}), TableNames());
  db.DeleteTable("Birthdays", false);
  EXPECT_EQ((std::vector<std::string>{"Appointments", "contacts"}), TableNames());
  // Everything is stored: a new connection sees the same tables.
  db.Close();
  db.Open();
  EXPECT_EQ((std::vector<std::string>{"Appointments", "contacts"}), TableNames());
}

// HasTable answers what a look through the listed names with SameText would.
TEST_F(SystemTablesTest, HasTableFindsANameAsTheListedNamesMatchIt) {
  for (const char* name : {"contacts", "Appointments", "\xC3\x84rger"}) CreateTable(name);
  auto listed = [&](const std::string& name) {
    for (const std::string& table : TableNames())
      if (SameText(table, name)) return true;
    return false;
  };
  // Besides plain hits, the list holds a case variant, a prefix, a longer name, a UTF-8 pair
  // differing in case, an empty name and one of 300 characters, far above the limit of 40.
  const std::vector<std::string> names = {"contacts",      "CONTACTS",      "appointments",
                                          "Contact",       "contactsx",     "\xC3\x84rger",
                                          "\xC3\xA4rger", "",              std::string(300, 'a')};
  for (const std::string& name : names) {
    // The expected value comes from the listing and not from a constant, so how the UTF-8 pair
    // compares is left to SameText; HasTable only has to agree with it.
    EXPECT_EQ(listed(name), db.HasTable(name, false)) << name;
  }
  EXPECT_TRUE(db.HasTable("Appointments", false));
  EXPECT_FALSE(db.HasTable("Appointments", true)) << "no memory table has the name";
  db.DeleteTable("contacts", false);
  EXPECT_FALSE(db.HasTable("Contacts", false));
}

TEST_F(SystemTablesTest, RowsWrittenToACreatedTableSurviveReconnecting) {
  CreateTable("Contacts");
  {
    // The inner scope ends the table's life before the database is closed below.
    TQvoTable table;
    table.SetDataBase(&db);
    table.SetTableName("contacts");
    table.Open();
    table.AppendRecord({Variant(1), Variant(std::string("Ann"))});
    table.AppendRecord({Variant(2), Variant(std::string("Bob"))});
    table.Close();
  }
  db.Close();
  db.Open();
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName("Contacts");
  table.Open();
  EXPECT_EQ(2, table.RecordCount());
  table.Last();
  EXPECT_EQ("Bob", table.FieldByName("Name").AsString());
}

TEST_F(SystemTablesTest, TableNameRulesAndDuplicates) {
  // 40 characters is the longest name accepted. 41 characters and an empty name both give 10039,
  // although def has no fields or indexes that could be at fault.
  EXPECT_EQ(0, ErrorCodeOf([&] { CreateTable(std::string(40, 'a')); }));
  TTableDef def;
  def.SetTableName(std::string(41, 'b'));
  EXPECT_EQ(10039, ErrorCodeOf([&] { db.CreateTable(def); }));
  def.SetTableName("");
  EXPECT_EQ(10039, ErrorCodeOf([&] { db.CreateTable(def); }));
  CreateTable("Contacts");
  EXPECT_EQ(13060, ErrorCodeOf([&] { CreateTable("CONTACTS"); }));
  EXPECT_EQ(10024, ErrorCodeOf([&] {
              TTableDef missing;
              db.GetTableDef("Nothing", false, missing);
            }));
}

TEST_F(SystemTablesTest, RenameToOwnNameInOtherCaseAndToATakenName) {
  CreateTable("Contacts");
  CreateTable("Notes");
  TTableDef def;
  db.GetTableDef("Contacts", false, def);
  // The first argument is the new name. A change of case only is no clash with the table itself,
  // and the listing keeps the old spelling.
  db.InternalUpdateTableDef("CONTACTS", def, false);
  EXPECT_EQ((std::vector<std::string>{"Contacts", "Notes"}), TableNames());
  db.GetTableDef("Contacts", false, def);
  EXPECT_EQ(13060, ErrorCodeOf([&] { db.InternalUpdateTableDef("notes", def, false); }));
  db.InternalUpdateTableDef("People", def, false);
  EXPECT_EQ((std::vector<std::string>{"Notes", "People"}), TableNames());
  // The object id moves with the rename: the new name has one and the old name gives 0.
  EXPECT_NE(0, db.GetObjectID("People"));
  EXPECT_EQ(0, db.GetObjectID("Contacts"));
}

TEST_F(SystemTablesTest, ObjectIdsAreHandedOutPerTable) {
  CreateTable("A");
  CreateTable("B");
  const int a = db.GetObjectID("a");
  const int b = db.GetObjectID("B");
  EXPECT_GT(a, 0);
  // Ids come from a running sequence, so two tables created one after the other get neighbouring
  // numbers.
  EXPECT_EQ(a + 1, b);
  EXPECT_EQ(0, db.GetObjectID("ALL"));
  db.DeleteTable("A", false);
  EXPECT_EQ(0, db.GetObjectID("A"));
}

TEST_F(SystemTablesTest, GeneratorsHandOutTheirSequence) {
  // The flag tells whether a missing generator may be created. With false an unknown name fails
  // with 8579; with true it starts at 1.
  EXPECT_EQ(8579, ErrorCodeOf([&] { db.InternalGetGenerator("Invoices", false); }));
  EXPECT_EQ(1, db.InternalGetGenerator("Invoices", true));
  EXPECT_EQ(2, db.InternalGetGenerator("Invoices", true));
  EXPECT_EQ(3, db.InternalGetGenerator("INVOICES", false));
  // The arguments are the first value and the step, so the calls give 10 and then 15.
  db.AddGenerator("ByFive", 10, 5);
  EXPECT_EQ(10, db.InternalGetGenerator("ByFive", false));
  EXPECT_EQ(15, db.InternalGetGenerator("ByFive", false));
  db.Close();
  db.Open();
  // Three values were taken before the reconnect, so 4 proves that the position is kept in the
  // file.
  EXPECT_EQ(4, db.InternalGetGenerator("Invoices", false));
}

TEST_F(SystemTablesTest, DeletingATableInUseIsRefusedAndKeepsIt) {
  CreateTable("Contacts");
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName("Contacts");
  table.Open();
  std::string message;
  EXPECT_EQ(10053, ErrorCodeOf([&] { db.DeleteTable("Contacts", false); }, &message));
  EXPECT_NE(message.find("The table Contacts is in use"), std::string::npos) << message;
  // Closing the table ends the use that blocked the deletion, so the same call succeeds below.
  table.Close();
  EXPECT_EQ((std::vector<std::string>{"Contacts"}), TableNames());
  db.DeleteTable("Contacts", false);
  EXPECT_TRUE(TableNames().empty());
  EXPECT_EQ(10024, ErrorCodeOf([&] { db.DeleteTable("Contacts", false); }));
}

TEST_F(SystemTablesTest, CopyDatabaseOntoItselfFailsAndACopyOpens) {
  const std::string source = db.Directory() + db.DataBaseName();
  // The second argument allows overwriting, yet the database's own file is refused even with true.
  // For another existing file only false is refused, with the same code 9344.
  EXPECT_EQ(9344, ErrorCodeOf([&] { db.CopyDatabase(source, true); }));
  CreateTable("Contacts");
  const std::string copy = folder.File("Copy.qvo");
  db.CopyDatabase(copy, true);
  EXPECT_EQ(9344, ErrorCodeOf([&] { db.CopyDatabase(copy, false); }));
  TQvoDataBase other;
  other.SetDirectory(folder.Path());
  other.SetDataBaseName("Copy.qvo");
  other.Open();
  TStringList names;
  other.GetTableNames(names, false);
  ASSERT_EQ(1, names.Count());
  EXPECT_EQ("Contacts", names[0]);
  TQvoDataBase missing;
  missing.SetDirectory(folder.Path());
  missing.SetDataBaseName("Missing.qvo");
  EXPECT_EQ(9988, ErrorCodeOf([&] { missing.CopyDatabase(copy, true); }));
}

TEST_F(SystemTablesTest, CreateDatabaseReplacesAnExistingFileAndRefusesBadSettings) {
  CreateTable("Contacts");
  db.Close();
  // On a closed database an existing file is replaced by an empty one, so Contacts is gone after
  // the reopen.
  db.CreateDatabase();
  db.Open();
  EXPECT_TRUE(TableNames().empty());
  EXPECT_EQ(10120, ErrorCodeOf([&] { db.CreateDatabase(); }));
  db.Close();
  TQvoDataBase unnamed;
  EXPECT_EQ(10118, ErrorCodeOf([&] { unnamed.CreateDatabase(); }));
  TQvoDataBase encrypted;
  Setup(encrypted);
  encrypted.SetEncrypted(true);
  std::string message;
  // Encryption was switched on without a master key, which CreateDatabase refuses with 10015.
  EXPECT_EQ(10015, ErrorCodeOf([&] { encrypted.CreateDatabase(); }, &message));
}

TEST_F(SystemTablesTest, EncryptedDatabaseKeepsItsTablesBehindTheMasterKey) {
  db.Close();
  TQvoDataBase encrypted;
  Setup(encrypted);
  encrypted.SetDataBaseName("Secret.qvo");
  encrypted.SetEncrypted(true);
  encrypted.SetMasterKey("s3cret-key");
  encrypted.CreateDatabase();
  encrypted.SetMasterKey("s3cret-key");
  encrypted.Open();
  CreateTable("Contacts", encrypted);
  encrypted.Close();
  encrypted.SetMasterKey("wrong-key");
  // Only failure as such is required here, not a certain code. The open that follows shows that
  // the right key still works after the failed attempt.
  EXPECT_NE(0, ErrorCodeOf([&] { encrypted.Open(); }));
  encrypted.SetMasterKey("s3cret-key");
  encrypted.Open();
  TStringList names;
  encrypted.GetTableNames(names, false);
  ASSERT_EQ(1, names.Count());
}

TEST_F(SystemTablesTest, SystemTablesNeedTheHeaderLockAndMemoryDatabaseListsOnlyMemoryTables) {
  // Both calls need the header lock, which a plain open connection does not hold, hence 8581.
  EXPECT_EQ(8581, ErrorCodeOf([&] { db.CreateSystemTables(); }));
  EXPECT_EQ(8581, ErrorCodeOf([&] { db.CreateMasterTables(); }));
  TQvoDataBase memory;
  // The name MEMORY opens without a folder or a CreateDatabase call. Such a database refuses a
  // listing of disk tables with 10880 and answers one of memory tables.
  memory.SetDataBaseName("MEMORY");
  memory.Open();
  TStringList names;
  EXPECT_EQ(10880, ErrorCodeOf([&] { memory.GetTableNames(names, false); }));
  memory.GetTableNames(names, true);
  EXPECT_EQ(0, names.Count());
}

}  // namespace
