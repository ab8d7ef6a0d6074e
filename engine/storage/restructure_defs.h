// Restructure definitions: the new field and index lists of a table whose structure changes,
// each item remembering the existing field or index it comes from.
//
// ComputeChanges classifies every item and the change as a whole (TRestructureStatus); the
// restructure code picks its strategy from the overall status: 0 nothing to do, 1 a
// definition-only update in place, 2..5 the stored data must be rebuilt. Validate checks the
// index lists against the engine's key limits. Every step is logged as a line of text to an
// optional log list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/db/field_defs.h"
#include "platform/db/field_type.h"
#include "platform/db/index_defs.h"

// Change status of one item or of a whole list; the order is the severity.
enum TRestructureStatus : uint8_t {
  rsUnchanged = 0,               // "Unchanged Item"
  rsDefinitionOnly = 1,          // "Definition Only Changed": names, positions, Required
  rsNewItem = 2,                 // "New Item"
  rsDeletedItem = 3,             // "Deleted Item"
  rsDataRequirementsChanged = 4, // "Data Requirements Changed"
  rsDataLossPossible = 5,        // "Data Loss Possible"
};

// The log text of a status; "" for a value outside 0..5.
const char* RestructureStatusText(int status);

// True when converting values of old_type into new_type may lose data (narrower numbers,
// fractions into integers, anything into Boolean, blobs to and from other types, strings to
// and from other types).
bool DataLossPossible(TFieldType new_type, TFieldType old_type);

// What the two restructure lists share: owned items in order, the overall status of the
// last ComputeChanges and the optional log.
template <class Item>
class TRestructureList {
 public:
  TRestructureList() = default;
  TRestructureList(const TRestructureList&) = delete;
  TRestructureList& operator=(const TRestructureList&) = delete;

  Item* Add() {
    items_.push_back(std::make_unique<Item>());
    return items_.back().get();
  }
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  Item* GetItem(int index) const {
    Assert(index >= 0 && index < Count(), "Restructure list index out of range");
    return items_[static_cast<size_t>(index)].get();
  }
  // Frees the item at index. REQUIRES: 0 <= index < Count().
  void Delete(int index) {
    GetItem(index);
    items_.erase(items_.begin() + index);
  }
  void Clear() { items_.clear(); }
  // The first item whose Name equals name exactly (case-sensitive), or null.
  Item* Find(const std::string& name) const {
    for (const auto& item : items_)
      if (item->Name() == name) return item.get();
    return nullptr;
  }

  TRestructureStatus Status() const { return status_; }
  void SetStatus(TRestructureStatus status) { status_ = status; }
  void SetLog(TStringList* log) { log_ = log; }
  TStringList* Log() const { return log_; }

 protected:
  void WriteLog(const std::string& line) const {
    if (log_) log_->Add(line);
  }

  std::vector<std::unique_ptr<Item>> items_;  // owned, in order
  TRestructureStatus status_ = rsUnchanged;   // overall status of the last ComputeChanges
  TStringList* log_ = nullptr;                // not owned; null = no logging
};

// One field of the new structure.
class TRestructureFieldDef {
 public:
  // Name, type, size, precision and Required of def; SourceName := def's name.
  void Assign(const TFieldDef& def);
  // Every field, SourceName and Status included.
  void Assign(const TRestructureFieldDef& source);
  // Name, type, size, precision and Required into def.
  void AssignTo(TFieldDef& def) const;
  void AssignTo(TRestructureFieldDef& dest) const { dest.Assign(*this); }

  TRestructureStatus Status() const { return status_; }
  void SetStatus(TRestructureStatus status) { status_ = status; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  const std::string& SourceName() const { return source_name_; }
  void SetSourceName(const std::string& name) { source_name_ = name; }

 private:
  TRestructureStatus status_ = rsUnchanged;
  bool required_ = false;
  int size_ = 0;                // characters for strings
  std::string name_;
  TFieldType data_type_ = ftUnknown;
  int precision_ = 0;
  std::string source_name_;     // the existing field whose data this one takes; "" = new
};

// The new field list.
class TRestructureFieldDefs : public TRestructureList<TRestructureFieldDef> {
 public:
  TRestructureFieldDef* AddFieldDef(const std::string& name, TFieldType type, int size);

  // Clear, then one item per definition. The log and the source list are not copied.
  void Assign(const TFieldDefs& defs);
  void Assign(const TRestructureFieldDefs& source);
  // Clears defs and adds one definition per item.
  void AssignTo(TFieldDefs& defs) const;
  void AssignTo(TRestructureFieldDefs& dest) const { dest.Assign(*this); }

  // The existing field definition named name (ignoring case). EDatabaseError "Field '<name>'
  // not found" when there is none or no source list is set.
  const TFieldDef& FindSource(const std::string& name) const;

  // Classifies every item against existing (null = the table is new) and sets Status().
  // existing becomes the source list when none was set. Logs each step.
  void ComputeChanges(const TFieldDefs* existing);

  void SetFieldDefs(const TFieldDefs* defs) { field_defs_ = defs; }
  const TFieldDefs* FieldDefs() const { return field_defs_; }

 private:
  const TFieldDefs* field_defs_ = nullptr;  // the existing fields; not owned
};

// One index of the new structure.
class TRestructureIndexDef {
 public:
  // Options, Fields, CaseInsFields, DescFields and Name of def; Source := &def.
  void Assign(const TIndexDef& def);
  // Every field, Source and Status included.
  void Assign(const TRestructureIndexDef& source);
  // Name, options and the three field lists into def.
  void AssignTo(TIndexDef& def) const;
  void AssignTo(TRestructureIndexDef& dest) const { dest.Assign(*this); }

  const TIndexDef* Source() const { return source_; }
  void SetSource(const TIndexDef* source) { source_ = source; }
  TRestructureStatus Status() const { return status_; }
  void SetStatus(TRestructureStatus status) { status_ = status; }
  const std::string& CaseInsFields() const { return case_ins_fields_; }
  void SetCaseInsFields(const std::string& fields) { case_ins_fields_ = fields; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& Fields() const { return fields_; }
  void SetFields(const std::string& fields) { fields_ = fields; }
  const std::string& DescFields() const { return desc_fields_; }
  void SetDescFields(const std::string& fields) { desc_fields_ = fields; }
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions options) { options_ = options; }

 private:
  const TIndexDef* source_ = nullptr;  // the existing index; not owned; null = new index
  TRestructureStatus status_ = rsUnchanged;
  std::string case_ins_fields_;        // ";"-separated field names
  std::string name_;
  std::string fields_;
  std::string desc_fields_;
  TIndexOptions options_ = 0;
};

// The new index list.
class TRestructureIndexDefs : public TRestructureList<TRestructureIndexDef> {
 public:
  // With ixCaseInsensitive fields are also the CaseInsFields, with ixDescending also the
  // DescFields.
  TRestructureIndexDef* AddIndexDef(const std::string& name, const std::string& fields,
                                    TIndexOptions options);

  // Clear, then one item per definition (each remembering its source).
  void Assign(const TIndexDefs& defs);
  void Assign(const TRestructureIndexDefs& source);
  // Clears defs and adds one definition per item.
  void AssignTo(TIndexDefs& defs) const;
  void AssignTo(TRestructureIndexDefs& dest) const { dest.Assign(*this); }

  // In every item's three field lists, every occurrence of old_name (ignoring case) becomes
  // new_name, as plain text, also inside longer names.
  void RenameField(const std::string& old_name, const std::string& new_name);

  // Every name of the three field lists of every item must be a field of field_defs (exact
  // name); the key size and the number of key fields of each list must keep to the limits.
  // Throws Exception with the offending index otherwise; logs "IndexDefs: Validation OK".
  void Validate(const TRestructureFieldDefs& field_defs) const;

  // Validates, then classifies every item against existing (null = the table is new) and
  // sets Status(). REQUIRES: field_defs.ComputeChanges ran first (item statuses are read).
  void ComputeChanges(const TIndexDefs* existing, const TRestructureFieldDefs& field_defs);

  int MaximumKeySize() const { return maximum_key_size_; }
  int MaximumKeyFieldCount() const { return maximum_key_field_count_; }

 private:
  TRestructureStatus ItemStatus(const TRestructureIndexDef& item, int position,
                                const TIndexDefs& existing,
                                const TRestructureFieldDefs& field_defs) const;

  int maximum_key_size_ = 500;  // bytes
  int maximum_key_field_count_ = 32;
};
