// Test support for the database component and the dataset core: database files with a
// valid system header, table definitions of every field type, and a dataset class that
// fills the platform hooks the engine's base leaves open.
#pragma once

#include <cstring>
#include <string>

#include "engine/storage/binary_le.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_dataset.h"
#include "engine/storage/system_header.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/tabledefs_test_support.h"

namespace dataset_test {

// Code of the engine error fn raises; 0 when it raises nothing.
template <class Fn>
int ErrorCodeOf(Fn fn, std::string* message = nullptr) {
  try {
    fn();
  } catch (const EQvoDatabaseError& e) {
    if (message) *message = e.what();
    return e.ErrorCode();
  }
  return 0;
}

inline TSystemHeader SampleHeader() {
  TSystemHeader header;
  header.DatabaseName = "Book.qvo";
  header.OSDescription = "XX:  0.6.1.0  Linux";
  header.CreationDate = 46000.5;
  header.UserName = "anna";
  header.SortOrder = 1;
  header.Version = "1.41.02";
  return header;
}

// Writes a new database file at path with header (its checksum computed, or off by one
// when corrupt_crc) and, for levels 1 and 2, a security header for master_key.
inline void MakeDatabaseFile(const std::string& path, TSystemHeader header,
                             const std::string& master_key = "", bool corrupt_crc = false) {
  TDiskMgr disk;
  disk.SetFileName(path);
  disk.CreateNewFile(false);
  disk.Open();
  if (header.SecurityLevel > 0) {
    disk.SetMasterKey(master_key);
    uint8_t security[kSecurityHeaderSize];
    disk.WriteSecurityHeader(security);
  }
  uint8_t bytes[kSystemHeaderSize];
  header.Checksum = 0;
  EncodeSystemHeader(header, bytes);
  PutLE32(bytes + kSystemHeaderChecksumOffset,
          SystemHeaderChecksum(bytes) + (corrupt_crc ? 1 : 0));
  disk.WriteBytes(0, kSystemHeaderSize, bytes, 0, 0);
  disk.Close();
}

// Items: ID autoinc (primary "PK"), Name String(10) (index "ByName", duplicates allowed),
// then one field of every other engine type and a memo.
inline void FillItems(TTableDef& def, const std::string& name, bool memory) {
  using namespace tabledefs_test;
  def.SetTableName(name);
  def.SetMemory(memory);
  def.SetVersion(kEngineVersion);
  AddField(def, "ID", ftAutoInc);
  AddField(def, "Name", ftString, 10);
  AddField(def, "Small", ftSmallint);
  AddField(def, "Int", ftInteger);
  AddField(def, "Word", ftWord);
  AddField(def, "Flag", ftBoolean);
  AddField(def, "Float", ftFloat);
  AddField(def, "Money", ftCurrency);
  AddField(def, "Day", ftDate);
  AddField(def, "Time", ftTime);
  AddField(def, "Stamp", ftDateTime);
  AddField(def, "Notes", ftMemo);
  LayOut(def);
  def.SetDefaultBlobSize(64);
  AddIndex(def, {"PK", {"ID"}, true, true});
  AddIndex(def, {"ByName", {"Name"}});
}

// The engine dataset with the platform hooks filled in so that it can be created; tests
// drive the engine operations directly.
class TTestQvoDataSet : public TQvoDataSet {
 public:
  ~TTestQvoDataSet() override { CloseDataSet(); }

  // Shortcuts over the own record buffer.
  void Set(const std::string& field, const Variant& value) {
    DataSetSetFieldDataAsVariant(FieldIndexByName(field), value);
  }
  Variant Get(const std::string& field) const {
    Variant value;
    DataSetGetFieldDataAsVariant(FieldIndexByName(field), value);
    return value;
  }
  // Records in the current index, read under a read lock.
  int Count() {
    ReadLockTable();
    const int count = static_cast<int>(IndexManager().CurrentIndex()->RecordCount(true));
    UnlockTable();
    return count;
  }
  // A fresh record buffer for a new record.
  void NewRecord() { InitRecBuf(nullptr, false); }
  // Loads the first record whose field (the index's first key field) has value; false
  // when there is none.
  bool Find(const std::string& index_name, const std::string& field, const Variant& value) {
    const std::string saved = CurrentIndexName();
    InternalSetIndexName(index_name);
    InitRecBuf(nullptr, true);
    Set(field, value);
    ReadLockTable();
    bool found = FindNearest(3) && VarSameValue(Get(field), value);
    UnlockTable();
    InternalSetIndexName(saved);
    return found;
  }

 protected:
  std::unique_ptr<uint8_t[]> AllocRecordBuffer() override {
    return std::make_unique<uint8_t[]>(64);
  }
  void InternalFirst() override {}
  void InternalLast() override {}
  void InternalInitRecord(TRecordBuffer) override {}
  void InternalSetToRecord(TRecordBuffer) override {}
  void InternalGotoBookmark(const uint8_t*) override {}
  void GetBookmarkData(TRecordBuffer, uint8_t*) override {}
  void SetBookmarkData(TRecordBuffer, const uint8_t*) override {}
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer) override { return TBookmarkFlag::bfCurrent; }
  void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) override {}
  void InternalPost() override {}
  void InternalDelete() override {}
  bool GetFieldData(const TField*, void*) override { return false; }
  void SetFieldData(TField*, const void*) override {}
};

// The in-memory database with the table "Items" open in ds.
class TMemoryItems {
 public:
  TMemoryItems() {
    db.SetDataBaseName("MEMORY");
    db.Open();
    TTableDef def;
    FillItems(def, "Items", true);
    db.MemoryTableMgr()->CreateTableDef("Items", def);
    ds.SetDataBase(&db);
    ds.SetTableName("Items");
    ds.SetMemory(true);
    ds.DataSetOpen();
  }

  TQvoDataBase db;
  TTestQvoDataSet ds;
};

}  // namespace dataset_test
