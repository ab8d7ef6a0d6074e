// Table definitions from field and index definitions. This sits above the record layout,
// key fields and table definitions and below the datasets and the database: it turns what a
// program or an SQL statement describes into the TTableDef the definition managers store,
// refusing whatever the storage cannot hold before anything is written.
#include "engine/storage/table_maintenance.h"

#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/block_io.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/btree.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/qvo_dataset.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/security_manager.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/qvo_file.h"
#include "engine/storage/restructure_defs.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

// Largest key entry an index may need, in bytes. AddIndex compares the computed maximum with it:
// 500 is accepted, 501 raises 9602.
constexpr int kMaxKeyEntrySize = 500;

// A field or index as both kinds of definition describe it.
struct TFieldSpec {
  std::string Name;
  TFieldType DataType = ftUnknown;
  // The declared size. BuildTableDef uses it for types without a fixed size and ignores it for the
  // rest; for strings it does not include the extra byte added there.
  int Size = 0;
  bool Required = false;
};

// Differences between building from field definitions and from restructure definitions.
struct TBuildRules {
  // True leaves out the checks on reserved or empty names and on string length, and puts "Index "
  // before the name in the key size error. The limits on name length, field count and index count
  // hold either way.
  bool from_restructure;
  // The routine named in the errors that BuildTableDef raises and in the key size error of
  // AddIndex.
  const char* context;
};

// Compares whole names without regard to case. An empty list splits into no names, so the answer
// is false.
bool NameInList(const std::string& name, const std::string& list) {
  for (const std::string& entry : SplitNameList(list, ';'))
    if (SameText(entry, name)) return true;
  return false;
}

// Appends one index to def and its key fields to the list that all indexes of the table share. The
// table's fields must already be in def with their offsets set, because each key field is derived
// from a table field. The index entry is added before its fields are checked, so an error leaves
// def partly filled.
void AddIndex(TTableDef& def, bool hidden, const TIndexDef& index_def, const TBuildRules& rules) {
  // Kept apart from def.KeyFields() until the end, because the position of a key field and the
  // maximum key size count the fields of one index, while the shared list holds those of the
  // earlier indexes too.
  TKeyFields own;  // the key fields of this index alone
  TInternalIndexDef* index = def.InternalIndexDefs().Add();
  index->IndexName = index_def.Name();
  index->Unique = index_def.HasOption(ixUnique);
  index->Maintained = true;
  index->Primary = index_def.HasOption(ixPrimary);
  index->Memory = def.Memory();
  index->Hidden = hidden;
  // Zero-based, and taken after Add has counted the new entry: the third index gets 2.
  index->IndexSequence = def.InternalIndexDefs().Count() - 1;

  // The option without a list of names covers every field of the index; with a list, just the
  // fields named. For Fields "A;B" and ixDescending, an empty DescFields makes both descending,
  // while DescFields "B" leaves A ascending. Case-insensitivity works the same way.
  const bool all_descending = index_def.HasOption(ixDescending) && index_def.DescFields().empty();
  const bool all_case_insensitive =
      index_def.HasOption(ixCaseInsensitive) && index_def.CaseInsFields().empty();
  for (const std::string& name : SplitNameList(index_def.Fields(), ';')) {
    const TInternalFieldItem* field = def.InternalFields().FindField(name);
    if (!field) RaiseEngineError(10116, "TQvoDataSet.SetTableDef", name);
    if (IsBlobFieldType(field->DataType()))
      RaiseEngineError(10117, "TQvoDataSet.SetTableDef", FieldTypeName(field->DataType()));
    TKeyFieldItem* key = own.Add();
    SetKeyFieldFromField(*key, *field, index_def.Name(), own.Count() - 1);
    key->Hidden = false;
    key->CaseInsensitive = all_case_insensitive || NameInList(name, index_def.CaseInsFields());
    key->Descending = all_descending || NameInList(name, index_def.DescFields());
    // A variable-length key field needs the place of its size marker in the record. Zero counts as
    // not set, so an index cannot be built on a field whose offsets were not worked out.
    if (key->IsVariable && key->SizeMarkerOffset == 0)
      RaiseEngineErrorFmt(8581, "TQvoDataSet.SetTableDef", nullptr,
                          "%s has not been set or is out of range", "KeyOffset");
  }
  // An index that is neither unique nor primary gets a hidden key field after the named ones. It
  // must be added before the sizes below are computed, since it counts towards both of them.
  if (!index->Unique && !index->Primary)
    AddHiddenKeyField(own, index_def.Name(), index_def.HasOption(ixDescending));
  for (int i = 0; i < own.Count(); ++i) def.KeyFields().Add()->Assign(*own.GetItem(i));

  // One byte for up to seven key fields, two for eight to fifteen, and so on, with the hidden
  // field included. MaximumKeySize takes this offset, so it has to be set first.
  index->KeyDataOffset = own.Count() / 8 + 1;
  index->MaximumKeySize = MaximumKeySize(own, index->KeyDataOffset);
  if (index->MaximumKeySize > kMaxKeyEntrySize) {
    const std::string name = rules.from_restructure ? "Index " + index_def.Name() : index_def.Name();
    RaiseEngineErrorFmt(9602, rules.context, nullptr, "%s has not been set or is out of range",
                        name.c_str());
  }
  index->IndexPageSize = kIndexNodeSize;
}

// Fills def from scratch in a fixed order: settings, names, fields, offsets, then indexes. Each
// step relies on the ones before it, and the checks lie between them. An exception therefore
// leaves def cleared and partly filled, and its earlier contents are gone.
void BuildTableDef(TTableDef& def, const TTableDefSettings& settings,
                   const std::vector<TFieldSpec>& fields, const std::vector<TIndexDef>& indexes,
                   const TBuildRules& rules) {
  def.Clear();
  def.SetMemory(settings.Memory);
  def.SetTableName(settings.TableName);
  def.SetSortOrder(settings.SortOrder);
  def.SetDefaultBlobSize(settings.DefaultBlobSize);
  def.SetCreatedBy(settings.CreatedBy);
  def.SetEncryptionLevel(settings.EncryptionLevel);
  def.SetEncrypted(settings.EncryptionLevel != encNone);
  if (def.Encrypted()) {
    // Every scrambled byte is kept, zero bytes included: opening a table unscrambles the
    // stored name and compares it, so a shortened name would lock the table out.
    def.SetAltName(TableAltName(settings.TableName, encWeak, TQvoKeySettings().WeakKey));
  } else {
    def.SetAltName(settings.TableName);
  }

  const std::string& name = settings.TableName;
  if (name.empty() || static_cast<int>(name.size()) > kMaxTableNameLength)
    RaiseEngineErrorFmt(10039, rules.context, nullptr, kLengthDetail, name.c_str(), 1,
                        kMaxTableNameLength);
  if (!rules.from_restructure) ValidateObjectName(name, "Table");

  const int count = static_cast<int>(fields.size());
  if (count < 1 || count > kMaxTableFields)
    RaiseEngineErrorFmt(9492, rules.context, nullptr, "%d is not a valid value (min. %d, max. %d)",
                        count, 1, kMaxTableFields);
  for (int k = 0; k < count; ++k) {
    const TFieldSpec& spec = fields[static_cast<size_t>(k)];
    if (!rules.from_restructure) ValidateObjectName(spec.Name, "Field");
    TInternalFieldItem* item = def.InternalFields().Add();
    item->SetDataType(spec.DataType);
    item->FieldNo = k;
    item->FieldIndex = k;
    item->Required = spec.Required;
    // Only a type without a fixed size takes the declared one.
    if (DataTypeSize(spec.DataType) == 0) item->FieldSize = spec.Size;
    if (spec.DataType == ftString) {
      // A string takes one byte more than declared: size 20 is stored as 21. The limits below are
      // on the stored size, so a declared 0 gives 1 and is refused, and the largest declared size
      // is kMaxStringFieldSize - 1, the number shown in the message.
      item->FieldSize = spec.Size + 1;
      item->IsVariable = true;
      if (!rules.from_restructure && (item->FieldSize < 2 || item->FieldSize > kMaxStringFieldSize))
        RaiseEngineErrorFmt(9606, rules.context, nullptr, kLengthDetail, spec.Name.c_str(), 1,
                            kMaxStringFieldSize - 1);
    }
    if (static_cast<int>(spec.Name.size()) > kMaxFieldNameLength)
      RaiseEngineErrorFmt(10038, rules.context, nullptr, kLengthDetail, spec.Name.c_str(), 1,
                          kMaxFieldNameLength);
    item->FieldName = spec.Name;
  }

  // Has to follow the last field added, because the record size is read from the finished layout
  // and the index keys below need the field offsets.
  def.InternalFields().SetDefaultOffsets();
  def.InternalFields().BuildFieldMap();
  def.SetRecordSize(def.InternalFields().RecordSize());
  def.SetUsesBlobs(def.InternalFields().UsesBlobs());
  Assert(def.RecordSize() >= 1, "Record size = 0");

  if (static_cast<int>(indexes.size()) > kMaxTableIndexes)
    RaiseEngineErrorFmt(9604, rules.context, nullptr, "Maximum allowed is %d", kMaxTableIndexes);
  for (const TIndexDef& index : indexes) AddIndex(def, false, index, rules);
  // A table defined without indexes still gets one, marked hidden. Its field list is empty and it
  // has no options, so AddIndex adds no named key field, and the hidden key field is the whole
  // key.
  if (indexes.empty()) AddIndex(def, true, TIndexDef(kLogicalRecNoIndexName, "", 0), rules);
}

}  // namespace

// Splits on the separator, trims each name and drops empty ones: "A; B;;C" with ';' gives A, B and
// C, and an empty list gives nothing.
std::vector<std::string> SplitNameList(const std::string& list, char separator) {
  std::vector<std::string> names;
  std::string current;
  // The separator added at the end closes the last name, so the loop needs no extra step after it.
  for (char c : list + separator) {
    if (c != separator) {
      current += c;
      continue;
    }
    std::string trimmed = Trim(current);
    if (!trimmed.empty()) names.push_back(trimmed);
    current.clear();
  }
  return names;
}

// Refuses an empty name and the word ALL in any letter case. The whole name is compared, so "ALL1"
// passes.
void ValidateObjectName(const std::string& name, const std::string& kind) {
  if (name.empty() || UpperCase(name) == "ALL")
    RaiseEngineError(10041, "TQvoDataSet.ValidateObjectName", kind + ": " + name);
}

// Builds a definition for a new table. The definitions are copied into plain vectors so that this
// path and the restructure path share BuildTableDef, here with the name and string length checks
// on.
void SetTableDef(TTableDef& def, const TTableDefSettings& settings, const TFieldDefs& field_defs,
                 const TIndexDefs& index_defs) {
  std::vector<TFieldSpec> fields;
  for (int i = 0; i < field_defs.Count(); ++i) {
    const TFieldDef& f = field_defs[i];
    fields.push_back({f.Name(), f.DataType(), f.Size(), f.Required()});
  }
  std::vector<TIndexDef> indexes;
  for (int i = 0; i < index_defs.Count(); ++i) indexes.push_back(index_defs[i]);
  BuildTableDef(def, settings, fields, indexes, {false, "TQvoDataSet.SetTableDef"});
}

// Same result from restructure definitions. Each index is first reduced to a plain TIndexDef,
// which drops what concerns only the change, such as its status.
void SetTableDefFromRSDefs(TTableDef& def, const TTableDefSettings& settings,
                           const TRestructureFieldDefs& field_defs,
                           const TRestructureIndexDefs& index_defs) {
  std::vector<TFieldSpec> fields;
  for (int i = 0; i < field_defs.Count(); ++i) {
    const TRestructureFieldDef& f = *field_defs.GetItem(i);
    fields.push_back({f.Name(), f.DataType(), f.Size(), f.Required()});
  }
  std::vector<TIndexDef> indexes;
  for (int i = 0; i < index_defs.Count(); ++i) {
    TIndexDef index;
    index_defs.GetItem(i)->AssignTo(index);
    indexes.push_back(index);
  }
  BuildTableDef(def, settings, fields, indexes, {true, "TQvoDataSet.SetTableDefFromRSDefs"});
}

// Adds one index to a definition that already has its fields. The limit on the number of indexes
// is checked in BuildTableDef and not here, so callers have to keep to it themselves.
void AddIndexDefToTableDef(TTableDef& def, bool hidden, const TIndexDef& index_def) {
  AddIndex(def, hidden, index_def, {false, "TQvoDataSet.SetTableDef"});
}

// ---- dataset operations

void TQvoDataSet::SetTableDef(bool memory, const TFieldDefs& field_defs, const TIndexDefs& index_defs) {
  CheckClosed();
  TTableDefSettings settings;
  settings.Memory = memory;
  settings.TableName = TableName();
  // Saved before the build, which begins by clearing this same definition.
  settings.SortOrder = table_def_->SortOrder();
  settings.DefaultBlobSize = DefaultBlobSize();
  settings.CreatedBy = CreatedBy();
  settings.EncryptionLevel = EncryptionLevel();
  ::SetTableDef(*table_def_, settings, field_defs, index_defs);
}

// Writes the definition that SetTableDef left in table_def_, so that method must have run first;
// ExecCreateTable keeps this order.
void TQvoDataSet::CreateTableFromDef() {
  CheckConnected();
  CheckClosed();
  DataBase()->CreateTable(*table_def_);
}

bool TQvoDataSet::TableExists() {
  // Without a database the answer is false and nothing is raised.
  return DataBase() != nullptr && DataBase()->HasTable(TableName(), Memory());
}

// Carries out a restructure whose changes have already been computed. Depending on the status of
// the field and index lists it does nothing, rewrites the stored definition, or builds a new
// layout and copies the rows into it. The result is what RebuildTable returned, and 0 on the two
// shorter paths. It needs a closed dataset, exclusive use of the database and the privilege to
// alter the table.
int TQvoDataSet::InternalRestructureTable(TRestructureDetails& details) {
  static const char kContext[] = "TQvoDataSet.InternalRestructureTable";
  CheckConnected();
  TQvoDataBase& database = *DataBase();
  database.CheckConnected(false);
  database.CheckExclusive();
  CheckClosed();
  if (!database.QueryObjectPrivilegeExists(kObjectTypeTable, TableName(), kPrivAlterObject))
    RaiseEngineError(10624, kContext, TableName(), this);
  if (!details.NewFieldDefs || !details.NewIndexDefs)
    RaiseEngineErrorFmt(8576, kContext, this, "%s has not been set or is out of range",
                        "RestructureDetails.NewFieldDefs");
  if (!details.DestFieldDefs || !details.DestIndexDefs)
    RaiseEngineErrorFmt(8576, kContext, this, "%s has not been set or is out of range",
                        "RestructureDetails.DestFieldDefs");
  // Overwrites the destination definitions with the new ones. RestructureTable passes the table's
  // own definitions here, so its comparison of old with new has to be finished by now.
  details.NewFieldDefs->AssignTo(*details.DestFieldDefs);
  details.NewIndexDefs->AssignTo(*details.DestIndexDefs);
  std::string copy_name = database.DataBaseName();
  // Only the last extension is replaced: "Book.qvo" gives "Book.qvx" in the database's folder,
  // "a.b.qvo" gives "a.b.qvx", and a name without a dot just gets ".qvx" added. The copy is the
  // source that RebuildTable reads from. It is made before the status is looked at, so it exists
  // even when nothing changed.
  const size_t dot = copy_name.rfind('.');
  copy_name = database.Directory() + (dot == std::string::npos ? copy_name : copy_name.substr(0, dot)) + ".qvx";
  database.CopyDatabase(copy_name, true);

  const int fields_level = details.NewFieldDefs->Status();
  const int indexes_level = details.NewIndexDefs->Status();
  if (fields_level == rsUnchanged && indexes_level == rsUnchanged) return 0;

  TTableDef stored;
  database.GetTableDef(TableName(), false, stored);
  // The comparison relies on the status values being ordered by how much a change demands, with
  // rsDefinitionOnly below those that touch records.
  if (fields_level <= rsDefinitionOnly && indexes_level <= rsDefinitionOnly) {
    // Names, positions and Required flags only: the stored layout stays as it is.
    TRestructureFieldDefs& fields = *details.NewFieldDefs;
    Assert(fields.Count() == stored.InternalFields().Count(),
           "Unexpected mismatch in restructure field defs count and table defs count");
    for (int k = 0; k < fields.Count(); ++k) {
      const TRestructureFieldDef& field = *fields.GetItem(k);
      if (field.Status() != rsDefinitionOnly) continue;
      // Looked up by the old name, since the stored definition does not know the new one yet.
      TInternalFieldItem* item = stored.InternalFields().FindField(field.SourceName());
      Assert(item != nullptr, "Field def not found for updating");
      // Key fields refer to their table field by name. They are compared with the old name, so
      // this loop must come before item->FieldName is assigned, or the indexes would keep a name
      // that no field has.
      for (int key = 0; key < stored.KeyFields().Count(); ++key) {
        TKeyFieldItem& key_field = *stored.KeyFields().GetItem(key);
        if (SameText(key_field.FieldName, item->FieldName)) key_field.FieldName = field.Name();
      }
      item->FieldName = field.Name();
      item->FieldIndex = k;
      item->Required = field.Required();
    }
    if (indexes_level == rsDefinitionOnly) {
      for (int k = 0; k < details.NewIndexDefs->Count() && k < stored.InternalIndexDefs().Count(); ++k) {
        // Indexes are paired by position, and the loop ends with the shorter of the two lists.
        TInternalIndexDef& index = *stored.InternalIndexDefs().GetItem(k);
        const std::string& name = details.NewIndexDefs->GetItem(k)->Name();
        if (index.IndexName == name) continue;
        // As with fields, the key fields are moved to the new name while the index still carries
        // the old one.
        for (int key = 0; key < stored.KeyFields().Count(); ++key) {
          TKeyFieldItem& key_field = *stored.KeyFields().GetItem(key);
          if (SameText(key_field.IndexName, index.IndexName)) key_field.IndexName = name;
        }
        index.IndexName = name;
      }
    }
    // The map is rebuilt after names and positions have changed and before the definition is
    // stored.
    stored.InternalFields().BuildFieldMap();
    database.UpdateTableDef(stored, details);
    return 0;
  }

  // Any other change rebuilds the records: building the new layout from the new field
  // order without copying the records would leave them in the old one.
  if (fields_level < rsNewItem) details.NewFieldDefs->SetStatus(rsDataRequirementsChanged);
  // The rebuilt definition starts empty and BuildTableDef sets no generator IDs, so the stored
  // ones are remembered by field name and put back further down.
  std::vector<std::pair<std::string, int>> generator_ids;
  for (int i = 0; i < stored.InternalFields().Count(); ++i) {
    const TInternalFieldItem& item = *stored.InternalFields().GetItem(i);
    generator_ids.emplace_back(item.FieldName, item.FieldGeneratorID);
  }
  TTableDefSettings settings;
  settings.TableName = TableName();
  // An option replaces the stored value only when its Set flag is on; otherwise the table keeps
  // what it had.
  settings.DefaultBlobSize = details.SetBlobSize ? details.BlobSize : stored.DefaultBlobSize();
  settings.SortOrder = details.SetSortOrder ? details.SortOrder : stored.SortOrder();
  settings.CreatedBy = stored.CreatedBy();
  settings.EncryptionLevel = stored.EncryptionLevel();
  TTableDef rebuilt;
  ::SetTableDef(rebuilt, settings, *details.DestFieldDefs, *details.DestIndexDefs);
  for (int i = 0; i < rebuilt.InternalFields().Count(); ++i) {
    TInternalFieldItem& item = *rebuilt.InternalFields().GetItem(i);
    for (const auto& [name, id] : generator_ids)
      if (SameText(name, item.FieldName)) item.FieldGeneratorID = id;
  }
  // The rebuilt definition must stand for the same table, so its ID, owner flag, version, OS and
  // creation date are carried over from the stored one.
  rebuilt.SetTableID(stored.TableID());
  rebuilt.SetOwnerFlag(stored.OwnerFlag());
  rebuilt.SetVersion(stored.Version());
  rebuilt.SetOS(stored.OS());
  rebuilt.SetCreationDate(stored.CreationDate());

  // The new definition and the rows copied back into it are one change: made under the
  // header lock, they reach the file together, or not at all when the rebuild fails.
  const bool header_here = !database.HeaderLocked();
  // Changes may be discarded on failure only if none were pending at the start, otherwise the
  // caller's earlier changes would be lost with them.
  const bool own_change = header_here && !database.ChangesPending();
  if (header_here) database.SetHeaderLock(true);
  int result = 0;
  try {
    database.UpdateTableDef(rebuilt, details);
    // Opened after the definition was replaced, so the fields seen below are the new ones and this
    // dataset can receive the rows.
    DataSetOpen();
    try {
      TInternalFields& fields = GetInternalFields();
      for (int k = 0; k < details.NewFieldDefs->Count(); ++k) {
        const TRestructureFieldDef& field = *details.NewFieldDefs->GetItem(k);
        // AuxText tells the copy where a value comes from. For a field renamed from Name to Title,
        // Title gets "Name"; for a new field it is empty, and CopyRawTableData then skips it.
        if (TInternalFieldItem* item = fields.FindField(field.Name()))
          item->AuxText = field.Status() == rsNewItem ? std::string() : field.SourceName();
      }
      result = database.RebuildTable(TableName(), copy_name, this);
    } catch (...) {
      CloseDataSet();
      throw;
    }
    CloseDataSet();
  } catch (...) {
    // Discarding comes before the unlock, as the changes belong to the time the lock is held. An
    // error while unlocking is swallowed, so the caller gets the exception that stopped the
    // rebuild.
    if (own_change) database.DiscardChanges();
    try {
      if (header_here) database.SetHeaderLock(false);
    } catch (...) {
    }
    throw;
  }
  if (header_here) database.SetHeaderLock(false);
  return result;
}

// Copies the rows of this open table into dest, slot by slot, by the names in the AuxText of the
// destination fields. The result counts errors, not records: one record with two fields that fail
// to convert and then a failed post adds 3.
int TQvoDataSet::CopyRawTableData(TQvoDataSet& dest) {
  CheckOpen();
  const std::string caller = TableName();
  TDBLogger& log = DBLogger();
  log.AddLog(caller, "Copying record data - Starting");
  TQvoDataBase& dest_database = *dest.DataBase();
  // Under a held header lock the copy is part of a larger change (a restructure), which
  // ends with that lock.
  const bool own_transaction = !dest_database.IsMemoryDatabase() &&
                               !dest_database.InTransaction() && !dest_database.HeaderLocked();
  if (own_transaction) dest_database.StartTransaction();
  const bool dest_locked_here = !dest.WriteLocked();
  const bool source_locked_here = !WriteLocked();
  int errors = 0;
  int added = 0;
  // The table headers are written before a commit, which ends every lock.
  auto finish = [&] {
    // The locks are tested again because one may have ended since it was taken. This also runs
    // when the copy fails, so under a transaction of its own the rows added up to then are
    // committed.
    if (source_locked_here && WriteLocked()) UnlockTable();
    if (dest_locked_here && dest.WriteLocked()) dest.UnlockTable();
    dest.FlushTable();
    if (own_transaction && dest_database.InTransaction()) dest_database.Commit();
    log.AddLog(caller, "Copying record data - Done");
    // The in-memory database has no folder to keep the log in.
    if (!DataBase()->IsMemoryDatabase()) log.SaveToFile(DataBase()->Directory() + "dblog.txt");
  };
  try {
    if (dest_locked_here) dest.WriteLockTable();
    if (source_locked_here) WriteLockTable();
    std::vector<uint32_t> slots;
    TableDef().RecordIO()->ListBlocks(slots);
    log.AddLog(caller, Format("Found %d records (including unallocated and deleted records)",
                              static_cast<int>(slots.size())));
    log.AddLog(caller, "Importing data - field mapping...");
    TInternalFields& dest_fields = dest.GetInternalFields();
    for (int f = 0; f < dest_fields.Count(); ++f) {
      const TInternalFieldItem& item = *dest_fields.GetItem(f);
      log.AddLog(caller, item.FieldName + " -> " + item.AuxText);
    }
    int last_percent = -1;
    for (size_t k = 0; k < slots.size(); ++k) {
      const int record_no = static_cast<int>(k);
      // A damaged record is left out and counted; the others are still copied.
      try {
        ReadRecord(slots[k], nullptr);
        // A first byte of 0 marks a slot without a live record. It is passed over and does not
        // count as an error.
        if (RecordBuffer()[0] == 0) continue;
        if (!IsOwnRecord(RecordBuffer())) {
          RaiseDamageError(kErrCorruptFile, "TQvoDataSet.CopyRawTableData", table_name_, slots[k],
                           "a record slot in use holds no record of the table");
        }
      } catch (const EQvoDatabaseError& error) {
        log.AddLog(caller, Format("Record %d: left out. Message: %s", record_no, error.what()));
        ++errors;
        continue;
      }
      SetRecBufTrailer(nullptr, 0, slots[k]);
      // Each row starts from a cleared buffer; otherwise a field without a source would repeat the
      // value of the row before.
      dest.ClearRecordBuffer(nullptr);
      for (int f = 0; f < dest_fields.Count(); ++f) {
        const TInternalFieldItem& dest_item = *dest_fields.GetItem(f);
        const int source_index = dest_item.AuxText.empty() ? -1 : FieldIndexByName(dest_item.AuxText);
        if (source_index < 0) continue;
        const bool source_blob = IsBlobField(source_index);
        const bool dest_blob = IsBlobFieldType(dest_item.DataType());
        try {
          // Plain values go through a Variant, so the destination can convert them to its own
          // type, and blobs go through a stream. When one side is a blob and the other is not,
          // nothing is copied and the field stays as cleared.
          if (!source_blob && !dest_blob) {
            Variant value;
            DataSetGetFieldDataFromRecBufAsVariant(nullptr, source_index, value);
            dest.DataSetSetFieldDataToRecBufAsVariant(nullptr, dest_item.FieldIndex, value);
          } else if (source_blob && dest_blob) {
            TMemoryStream stream;
            bool is_null = false;
            DataSetGetFieldStreamFromRecBuf(nullptr, source_index, stream, is_null);
            // Filling the stream moves its position, and the destination has to read from the
            // start.
            stream.SetPosition(0);
            dest.DataSetSetFieldStreamFromRecBuf(nullptr, dest_item.FieldIndex, &stream, is_null);
          }
        } catch (const std::exception& error) {
          // The value itself is never logged.
          log.AddLog(caller, Format("Record %d: Error converting %s to %s (%s)). Message: %s",
                                    record_no, dest_item.AuxText.c_str(), dest_item.FieldName.c_str(),
                                    FieldTypeName(dest_item.DataType()).c_str(), error.what()));
          // The loop goes on, so the record is still added, without this value.
          ++errors;
        }
      }
      try {
        dest.AddRecord(false);
        ++added;
      } catch (const std::exception& error) {
        log.AddLog(caller, Format("Record %d: Data post exception - %s", record_no, error.what()));
        ++errors;
      }
      if (dest.OnUpdateProgress) {
        // Integer division, reported only when the number changes: with 1000 slots, 0 to 9 all
        // give 0 and cause one call. The last slot gives 99, so 100 is not reported here.
        const int percent = static_cast<int>(k * 100 / slots.size());
        if (percent != last_percent) {
          last_percent = percent;
          bool cancel = false;
          dest.OnUpdateProgress(percent, cancel);
          // Stops the copy without an exception; finish still runs, and the rows added so far
          // stay.
          if (cancel) break;
        }
      }
      // Commits in batches. k counts slots and starts at 0, so the first commit follows the first
      // slot, and a slot skipped above does not get here. The locks are given back before the
      // commit and taken again in the new transaction. The source table is included only when it
      // lies in the same database, because that commit would end its lock too.
      if (own_transaction && k % 100 == 0) {
        const bool same_database = DataBase() == &dest_database;
        if (same_database && source_locked_here) UnlockTable();
        dest.UnlockTable();
        dest_database.Commit();
        dest_database.StartTransaction();
        dest.WriteLockTable();
        if (same_database && source_locked_here) WriteLockTable();
      }
    }
    log.AddLog(caller, Format("Records Copied %d", added));
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return errors;
}

namespace {

// Gives every block of io back: a disk interface releases the table's pages of its kind,
// a memory interface frees each block.
void EmptyInterface(TBaseIOInterface& io) {
  if (io.InterfaceKind() != kInterfaceMemory) {
    io.Empty(true);
    return;
  }
  std::vector<uint32_t> blocks;
  // The addresses are collected first, so the list is not being walked while blocks are released.
  io.ListBlocks(blocks);
  for (uint32_t address : blocks) io.ReleaseBlock(address, 0);
}

// Holds the table write lock and, for a disk table, the database's header lock, for its
// lifetime; each only when it was not held already.
class TMaintenanceLocks {
 public:
  explicit TMaintenanceLocks(TQvoDataSet& dataset) : dataset_(dataset) {
    TQvoDataBase& database = *dataset.DataBase();
    // The header lock is taken before the table lock and given back after it. A memory table needs
    // only the table lock.
    if (!dataset.Memory() && !database.HeaderLocked()) {
      database.SetHeaderLock(true);
      header_here_ = true;
    }
    if (!dataset.WriteLocked()) {
      try {
        dataset.WriteLockTable();
      } catch (...) {
        // A constructor that throws gets no destructor call, so the header lock taken above has to
        // be given back here.
        Release();
        throw;
      }
      table_here_ = true;
    }
  }
  // Covers the paths left by an exception, where a second error must not escape. The methods below
  // call Release themselves at the end, so an error while unlocking reaches their caller.
  ~TMaintenanceLocks() {
    try {
      Release();
    } catch (...) {
    }
  }
  // May be called more than once: each flag is cleared after its unlock, so the destructor finds
  // nothing left to do after an explicit call.
  void Release() {
    if (table_here_ && dataset_.WriteLocked()) dataset_.UnlockTable();
    table_here_ = false;
    if (header_here_) dataset_.DataBase()->SetHeaderLock(false);
    header_here_ = false;
  }

 private:
  TQvoDataSet& dataset_;
  bool header_here_ = false;
  bool table_here_ = false;
};

}  // namespace

// Removes all rows and leaves a table with empty indexes. Both locks are held from the first
// released block until the header is written, because in between the header and the blocks do not
// agree.
void TQvoDataSet::EmptyTableData() {
  CheckOpen();
  TMaintenanceLocks locks(*this);
  TTableDef& def = TableDef();
  TTableHeader& header = *def.TableHeader();
  EmptyInterface(*def.RecordIO());
  def.RecordIO()->SetFirstEmpty(0);
  def.RecordIO()->SetFirstEmptyValid(true);
  // The old chain head would point at a block that was just released.
  header.SetRecordChainHead(0);
  header.SetLastRecNo(0);
  if (def.UsesBlobs() && def.BlobIO()) {
    EmptyInterface(*def.BlobIO());
    def.BlobIO()->SetFirstEmpty(0);
    def.BlobIO()->SetFirstEmptyValid(true);
    header.SetBlobChainHead(0);
  }
  EmptyInterface(*def.IndexIO());
  // The index blocks are gone by now, so the node state is reset before new empty indexes are
  // made.
  IndexManager().ResetAllNodes();
  IndexManager().CreateEmptyIndexes();
  FlushTable();
  header.WriteHeader();
  InitRecBuf(nullptr, false);
  locks.Release();
}

// Empties the indexes and fills them again from the records. A record is entered in every index or
// in none. If one of its keys is already present, the record is left out and counted when rebuild
// is true, while false raises 9729 at the first such record. By then the old index blocks have
// already been released.
int TQvoDataSet::ReIndex(bool rebuild) {
  static const char kContext[] = "TQvoDataSet.ReIndex";
  CheckOpen();
  TMaintenanceLocks locks(*this);
  TTableDef& def = TableDef();
  std::vector<uint32_t> slots;
  def.RecordIO()->ListBlocks(slots);
  EmptyInterface(*def.IndexIO());
  TIndexManager& indexes = IndexManager();
  indexes.ResetAllNodes();
  indexes.CreateEmptyIndexes();
  FlushTable();
  RefreshTableState();

  int left_out = 0;
  int last_percent = -1;
  uint8_t* record = RecordBuffer();
  for (size_t k = 0; k < slots.size(); ++k) {
    ReadRecord(slots[k], record);
    if (record[0] == 0) continue;
    const TIndexItem* holder = nullptr;
    // Looks through all indexes before anything is inserted and stops at the first that already
    // has the key; SeekKey returns 0 for an exact match. Inserting while checking could leave a
    // record in some indexes and not in others.
    for (int i = 0; i < indexes.Count() && !holder; ++i) {
      TIndexItem& index = *indexes.GetItem(i);
      index.SetSearchKeyFromRecord(record);
      if (index.SeekKey(stExact) == 0) holder = &index;
    }
    if (holder) {
      if (!rebuild) RaiseEngineErrorFmt(9729, kContext, this, "Index %s", holder->IndexName.c_str());
      DBLogger().AddLog(TableName(), Format("Record %d left out of every index: its key is taken in Index %s",
                                            static_cast<int>(k), holder->IndexName.c_str()));
      ++left_out;
    } else {
      for (int i = 0; i < indexes.Count(); ++i) {
        TIndexItem& index = *indexes.GetItem(i);
        try {
          index.SetSearchKeyFromRecord(record);
          index.InsertKey(slots[k]);
        } catch (const EQvoDatabaseError&) {
          // The check above found the key free, so a failure here is not a duplicate and ends the
          // run.
          RaiseEngineErrorFmt(8581, kContext, this, "Failed to add key to Index %s", index.IndexName.c_str());
        }
      }
    }
    if (OnUpdateProgress) {
      const int percent = static_cast<int>(k * 100 / slots.size());
      if (percent != last_percent) {
        last_percent = percent;
        bool cancel = false;
        OnUpdateProgress(percent, cancel);
        if (cancel) break;
      }
    }
  }
  if (left_out > 0)
    DBLogger().AddLog(TableName(), Format("%d records left out of the indexes", left_out));
  FlushTable();
  InitRecBuf(nullptr, false);
  locks.Release();
  return left_out;
}

// ---- table components

void TQvoBaseTable::CreateTable() {
  static const char kContext[] = "TQvoTable.CreateTable";
  if (!DataBase()) RaiseEngineError(10112, kContext, "", this);
  TQvoDataBase& database = *DataBase();
  database.CheckConnected(Memory());
  // Only disk tables are refused inside a transaction; a memory table can still be created.
  if (!Memory() && database.InTransaction()) RaiseEngineError(10122, kContext, "", this);
  // Encryption needs a disk table in a database that is itself encrypted, so the two cases raise
  // different errors.
  if (EncryptionLevel() != encNone) {
    if (Memory()) RaiseEngineError(10880, kContext, "", this);
    if (!database.Encrypted())
      RaiseEngineError(10766, kContext, "This database does not use/support encryption", this);
  }
  // Only builds the definition; nothing is stored until CreateTableFromDef.
  SetTableDef(Memory(), FieldDefs(), IndexDefs());
}

bool TQvoBaseTable::ExecCreateTable() {
  CheckInactive();
  CreateTable();
  CreateTableFromDef();
  return true;
}

void TQvoBaseTable::EmptyTable() {
  CheckBrowseMode();
  EmptyTableData();
  // The filter was set for the rows that are gone, so it is set again before moving to the first
  // row.
  if (Filtered()) InternalSetFilter();
  First();
}

TRestructureFieldDefs& TQvoTable::GetRestructureFieldDefs() {
  // Built from the current definitions at the first call and then kept, so the caller's edits are
  // still there when RestructureTable reads them. The index list below works the same way.
  if (!restructure_fields_) {
    restructure_fields_ = std::make_unique<TRestructureFieldDefs>();
    restructure_fields_->Assign(FieldDefs());
    restructure_fields_->SetFieldDefs(&FieldDefs());
  }
  return *restructure_fields_;
}

TRestructureIndexDefs& TQvoTable::GetRestructureIndexDefs() {
  if (!restructure_indexes_) {
    restructure_indexes_ = std::make_unique<TRestructureIndexDefs>();
    restructure_indexes_->Assign(IndexDefs());
  }
  return *restructure_indexes_;
}

// Works out what differs between the table's definitions and the edited ones, logs it and hands
// both to InternalRestructureTable, whose result it returns. The table must be inactive, on disk
// and outside a transaction.
int TQvoTable::RestructureTable(const TRestructureOptions& options) {
  static const char kContext[] = "TQvoTable.RestructureTable";
  CheckInactive();
  if (Memory()) RaiseEngineError(10766, kContext, TableName(), this);
  if (!DataBase()) RaiseEngineError(10112, kContext, "", this);
  if (DataBase()->InTransaction()) RaiseEngineError(10122, kContext, "", this);
  SetMemory(false);
  TRestructureFieldDefs new_fields;
  new_fields.Assign(GetRestructureFieldDefs());
  TRestructureIndexDefs new_indexes;
  new_indexes.Assign(GetRestructureIndexDefs());
  TStringList change_log;
  // The log is a local list, so it is attached to the copies; the kept lists would be left
  // pointing at a destroyed one.
  new_fields.SetLog(&change_log);
  new_indexes.SetLog(&change_log);
  // Fields go first, because the index comparison takes the computed field changes as input.
  new_fields.ComputeChanges(&FieldDefs());
  new_indexes.ComputeChanges(&IndexDefs(), new_fields);
  for (int i = 0; i < change_log.Count(); ++i) DBLogger().AddLog(TableName(), change_log[i]);

  TRestructureDetails details;
  details.NewFieldDefs = &new_fields;
  details.NewIndexDefs = &new_indexes;
  details.DestFieldDefs = &FieldDefs();
  details.DestIndexDefs = &IndexDefs();
  details.SetAutoIncValue = options.SetAutoIncValue;
  details.AutoIncValue = options.AutoIncValue;
  details.SetBlobSize = options.SetBlobSize;
  details.BlobSize = options.BlobSize;
  details.SetSortOrder = options.SetSortOrder;
  details.SortOrder = options.SortOrder;
  // Both limits are allowed values: 64 and 65536 pass, 63 raises 10029. The size is looked at only
  // when it is to be set, and before the database copy is made.
  if (options.SetBlobSize && (options.BlobSize < 64 || options.BlobSize > 65536)) {
    const std::string size = std::to_string(options.BlobSize);
    RaiseEngineErrorFmt(10029, kContext, this, "%s is not a valid value (min. length %d, max. length %d) bytes",
                        size.c_str(), 64, 65536);
  }
  // These options leave the field and index lists as they were. Without the raised status, a call
  // that changes just the sort order would count as unchanged and return 0 with nothing done.
  if (options.SetAutoIncValue || options.SetBlobSize || options.SetSortOrder)
    new_fields.SetStatus(rsDataRequirementsChanged);
  return InternalRestructureTable(details);
}
