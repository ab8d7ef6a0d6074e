// Test support for the index manager and the table-definition managers: definitions built
// the way table creation builds them, record buffers with values, and a database file with
// the user tables' header interface.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/block_io.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/global_header.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/map_page_mgr.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/table_def.h"

namespace tabledefs_test {

// Appends a field; strings get FieldSize size + 1 and a size marker.
inline void AddField(TTableDef& def, const std::string& name, TFieldType type, int size = 0) {
  TInternalFieldItem* field = def.InternalFields().Add();
  field->FieldName = name;
  field->SetDataType(type);
  if (type == ftString) {
    field->FieldSize = size + 1;
    field->IsVariable = true;
  }
  field->FieldNo = def.InternalFields().Count();
  field->FieldIndex = def.InternalFields().Count() - 1;
}

// Lays the fields out and stores the record size. REQUIRES: every field added.
inline void LayOut(TTableDef& def) {
  def.InternalFields().SetDefaultOffsets();
  def.InternalFields().BuildFieldMap();
  def.SetRecordSize(def.InternalFields().RecordSize());
  def.SetUsesBlobs(def.InternalFields().UsesBlobs());
}

struct IndexSpec {
  std::string name;
  std::vector<std::string> fields;
  bool primary = false;
  bool unique = false;
  bool case_insensitive = false;
  bool descending = false;
};

// Appends an index definition and its key fields (the hidden record-number field last when
// neither primary nor unique). REQUIRES: LayOut done.
inline void AddIndex(TTableDef& def, const IndexSpec& spec) {
  TKeyFields own;
  for (const std::string& name : spec.fields) {
    TKeyFieldItem* key = own.Add();
    SetKeyFieldFromField(*key, *def.InternalFields().FindField(name), spec.name, own.Count() - 1);
    key->CaseInsensitive = spec.case_insensitive && key->DataType == ftString;
    key->Descending = spec.descending;
  }
  if (!spec.primary && !spec.unique) AddHiddenKeyField(own, spec.name, spec.descending);
  for (int i = 0; i < own.Count(); ++i) def.KeyFields().Add()->Assign(*own.GetItem(i));
  TInternalIndexDef* index = def.InternalIndexDefs().Add();
  index->IndexName = spec.name;
  index->Primary = spec.primary;
  index->Unique = spec.unique || spec.primary;
  index->Maintained = true;
  index->Memory = def.Memory();
  index->IndexPageSize = kIndexNodeSize;
  index->KeyDataOffset = KeyNullBitmapSize(own.Count());
  index->MaximumKeySize = MaximumKeySize(own, index->KeyDataOffset);
  index->IndexSequence = def.InternalIndexDefs().Count() - 1;
}

// People: ID integer, Name String(30), City String(20); indexes "PK" (ID, primary) and
// "ByNameCity" (Name case-insensitive, City).
inline void FillPeople(TTableDef& def, const std::string& table_name, bool memory) {
  def.SetTableName(table_name);
  def.SetMemory(memory);
  def.SetVersion(kEngineVersion);
  AddField(def, "ID", ftInteger);
  AddField(def, "Name", ftString, 30);
  AddField(def, "City", ftString, 20);
  LayOut(def);
  AddIndex(def, {"PK", {"ID"}, true, true});
  AddIndex(def, {"ByNameCity", {"Name", "City"}, false, false, true});
}

// A live record of def with logical record number recno and the given values (a null
// pointer leaves a string null).
inline std::vector<uint8_t> PeopleRecord(const TTableDef& def, int recno, int id, const char* name,
                                         const char* city) {
  std::vector<uint8_t> record(static_cast<size_t>(def.RecordSize()), 0);
  record[0] = 1;
  PutKeyDWord(&record[6], static_cast<uint32_t>(recno));
  const TInternalFields& fields = def.InternalFields();
  const TInternalFieldItem* id_field = fields.FindField("ID");
  record[static_cast<size_t>(id_field->NullFlagOffset)] = 1;
  PutKeyDWord(&record[static_cast<size_t>(id_field->DataOffset)], static_cast<uint32_t>(id));
  const char* texts[2] = {name, city};
  const char* names[2] = {"Name", "City"};
  for (int i = 0; i < 2; ++i) {
    if (!texts[i]) continue;
    const TInternalFieldItem* field = fields.FindField(names[i]);
    const size_t length = std::strlen(texts[i]);
    record[static_cast<size_t>(field->NullFlagOffset)] = 1;
    PutKeyWord(&record[static_cast<size_t>(field->SizeMarkerOffset)], static_cast<uint16_t>(length));
    std::memcpy(&record[static_cast<size_t>(field->DataOffset)], texts[i], length);
  }
  return record;
}

// A new database file in a temporary folder with the user tables' header interface open.
class TTestDatabase {
 public:
  TTestDatabase() {
    disk_.SetFileName(folder_.File("Book.qvo"));
    disk_.SetPageSize(4096);
    disk_.SetLockRetryInterval(1);
    disk_.SetFlushToDisk(false);  // writes without a lock are commits of their own each
    disk_.CreateNewFile(true);
    disk_.Open();
    header_io_.SetDiskMgr(&disk_);
    header_io_.SetBlockSize(256);
    header_io_.SetUsage(kUsageHeader);
    header_io_.SetHeaderItem(kHdrUserHdrFirstEmpty);
    header_io_.SetFlags(0);
    header_io_.SetFirstEmptyValid(false);
    header_io_.Open();
  }
  ~TTestDatabase() { header_io_.Close(); }

  TDiskMgr& Disk() { return disk_; }
  TDiskIOInterface& HeaderIO() { return header_io_; }
  // File offset of the user tables' map.
  static uint32_t UserMapAddress() { return 3 * 4096; }

 private:
  TTempFolder folder_;
  TDiskMgr disk_;
  TDiskIOInterface header_io_;
};

}  // namespace tabledefs_test
