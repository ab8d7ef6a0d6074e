// Table definitions from field and index definitions. This sits above the record layout,
// key fields and table definitions and below the datasets and the database: it turns what a
// program or an SQL statement describes into the TTableDef the definition managers store,
// refusing whatever the storage cannot hold before anything is written.
#include "engine/storage/table_maintenance.h"

#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/qvo_file.h"
#include "engine/storage/restructure_defs.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

constexpr const char* kLengthDetail = "%s is not a valid value (min. length %d, max. length %d)";
constexpr int kMaxKeyEntrySize = 500;

// A field or index as both kinds of definition describe it.
struct TFieldSpec {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
};

// Differences between building from field definitions and from restructure definitions.
struct TBuildRules {
  bool from_restructure;
  const char* context;
};

bool NameInList(const std::string& name, const std::string& list) {
  for (const std::string& entry : SplitNameList(list, ';'))
    if (SameText(entry, name)) return true;
  return false;
}

void AddIndex(TTableDef& def, bool hidden, const TIndexDef& index_def, const TBuildRules& rules) {
  TKeyFields own;  // the key fields of this index alone
  TInternalIndexDef* index = def.InternalIndexDefs().Add();
  index->IndexName = index_def.Name();
  index->Unique = index_def.HasOption(ixUnique);
  index->Maintained = true;
  index->Primary = index_def.HasOption(ixPrimary);
  index->Memory = def.Memory();
  index->Hidden = hidden;
  index->IndexSequence = def.InternalIndexDefs().Count() - 1;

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
    if (key->IsVariable && key->SizeMarkerOffset == 0)
      RaiseEngineErrorFmt(8581, "TQvoDataSet.SetTableDef", nullptr,
                          "%s has not been set or is out of range", "KeyOffset");
  }
  if (!index->Unique && !index->Primary)
    AddHiddenKeyField(own, index_def.Name(), index_def.HasOption(ixDescending));
  for (int i = 0; i < own.Count(); ++i) def.KeyFields().Add()->Assign(*own.GetItem(i));

  index->KeyDataOffset = own.Count() / 8 + 1;
  index->MaximumKeySize = MaximumKeySize(own, index->KeyDataOffset);
  if (index->MaximumKeySize > kMaxKeyEntrySize) {
    const std::string name = rules.from_restructure ? "Index " + index_def.Name() : index_def.Name();
    RaiseEngineErrorFmt(9602, rules.context, nullptr, "%s has not been set or is out of range",
                        name.c_str());
  }
  index->IndexPageSize = kIndexNodeSize;
}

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
    if (DataTypeSize(spec.DataType) == 0) item->FieldSize = spec.Size;
    if (spec.DataType == ftString) {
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

  def.InternalFields().SetDefaultOffsets();
  def.InternalFields().BuildFieldMap();
  def.SetRecordSize(def.InternalFields().RecordSize());
  def.SetUsesBlobs(def.InternalFields().UsesBlobs());
  Assert(def.RecordSize() >= 1, "Record size = 0");

  if (static_cast<int>(indexes.size()) > kMaxTableIndexes)
    RaiseEngineErrorFmt(9604, rules.context, nullptr, "Maximum allowed is %d", kMaxTableIndexes);
  for (const TIndexDef& index : indexes) AddIndex(def, false, index, rules);
  if (indexes.empty()) AddIndex(def, true, TIndexDef(kLogicalRecNoIndexName, "", 0), rules);
}

}  // namespace

std::vector<std::string> SplitNameList(const std::string& list, char separator) {
  std::vector<std::string> names;
  std::string current;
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

void ValidateObjectName(const std::string& name, const std::string& kind) {
  if (name.empty() || UpperCase(name) == "ALL")
    RaiseEngineError(10041, "TQvoDataSet.ValidateObjectName", kind + ": " + name);
}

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

void AddIndexDefToTableDef(TTableDef& def, bool hidden, const TIndexDef& index_def) {
  AddIndex(def, hidden, index_def, {false, "TQvoDataSet.SetTableDef"});
}
