// Test support for the table components: a contacts table definition, databases in memory
// and on disk holding it, and table components opened on them.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace tables_test {

// Contacts: ID autoinc (primary "PK"), Last, First, City String(20), Born date, Int integer,
// Notes memo. Indexes "ByName" (Last, First, City) and "ByCity" (City, case-insensitive),
// both allowing duplicates.
inline void FillContacts(TTableDef& def, bool memory) {
  using namespace tabledefs_test;
  def.SetTableName("Contacts");
  def.SetMemory(memory);
  def.SetVersion(kEngineVersion);
  AddField(def, "ID", ftAutoInc);
  AddField(def, "Last", ftString, 20);
  AddField(def, "First", ftString, 20);
  AddField(def, "City", ftString, 20);
  AddField(def, "Born", ftDate);
  AddField(def, "Int", ftInteger);
  AddField(def, "Notes", ftMemo);
  LayOut(def);
  def.SetDefaultBlobSize(64);
  AddIndex(def, {"PK", {"ID"}, true, true});
  AddIndex(def, {"ByName", {"Last", "First", "City"}});
  AddIndex(def, {"ByCity", {"City"}, false, false, true});
  if (!memory) def.SetTableID(1);
}

// Appends a contact through the platform dataset (Null values stay empty).
inline void AddContact(TQvoTable& table, const Variant& last, const Variant& first,
                       const Variant& city, int number) {
  table.Append();
  if (!VarIsNull(last)) table.FieldByName("Last").SetValue(last);
  if (!VarIsNull(first)) table.FieldByName("First").SetValue(first);
  if (!VarIsNull(city)) table.FieldByName("City").SetValue(city);
  table.FieldByName("Int").SetAsInteger(number);
  table.Post();
}

// The in-memory database with an empty "Contacts" table and a closed table component on it.
class TMemoryContacts {
 public:
  TMemoryContacts() {
    db.SetDataBaseName("MEMORY");
    db.Open();
    TTableDef def;
    FillContacts(def, true);
    db.MemoryTableMgr()->CreateTableDef("Contacts", def);
    Attach(table);
  }
  void Attach(TQvoTable& t) {
    t.SetDataBase(&db);
    t.SetTableName("Contacts");
    t.SetMemory(true);
  }

  TQvoDataBase db;
  TQvoTable table;
};

// A database file in a temporary folder holding an empty "Contacts" table.
class TDiskContacts {
 public:
  TDiskContacts() {
    dataset_test::MakeDatabaseFile(folder.File("Book.qvo"), dataset_test::SampleHeader());
    Connect(db);
    TTableDef def;
    FillContacts(def, false);
    db.SetHeaderLock(true);
    db.UserTableMgr()->CreateTableDef("Contacts", def);
    db.SetHeaderLock(false);
  }
  // lock_retries: attempts of 5 ms for a lock another program holds.
  void Connect(TQvoDataBase& database, int lock_retries = 3) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Book.qvo");
    database.SetLockRetryMaximum(lock_retries);
    database.SetLockRetryInterval(5);
    database.TableDefReader = [](const std::string& name, TTableDef& def) {
      if (name != "Contacts") return false;
      FillContacts(def, false);
      return true;
    };
    database.Open();
  }
  void Attach(TQvoDataBase& database, TQvoTable& t) {
    t.SetDataBase(&database);
    t.SetTableName("Contacts");
  }

  TTempFolder folder;
  TQvoDataBase db;
};

}  // namespace tables_test
