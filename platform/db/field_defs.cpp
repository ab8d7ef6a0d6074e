// Field definitions of datasets: a plain ordered list with name lookup ignoring case.
#include "platform/db/field_defs.h"

#include "platform/core/format.h"
#include "platform/core/string_list.h"

// Only ftString passes its size on; for the other types the new field keeps the size its class
// gives it.
std::unique_ptr<TField> TFieldDef::CreateField() const {
  std::unique_ptr<TField> field = CreateFieldForType(data_type_);
  field->SetFieldName(name_);
  if (data_type_ == ftString) field->SetSize(size_);
  field->SetRequired(required_);
  field->SetFieldNo(field_no_);
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  // Both checks run before the list is touched, so a refused name leaves the count, the numbering
  // and OnChange unaffected.
  if (name.empty()) DatabaseError("Field name missing");
  if (IndexOf(name) >= 0) DatabaseError(Format("Duplicate field name '%s'", name.c_str()));
  defs_.emplace_back(name, type, size, required);
  // Count() already includes the new entry, so the first definition gets number 1.
  defs_.back().SetFieldNo(Count());
  Changed();
  return defs_.back();
}

TFieldDef& TFieldDefs::AddFieldDef() {
  defs_.emplace_back();
  defs_.back().SetFieldNo(Count());
  Changed();
  return defs_.back();
}

void TFieldDefs::Delete(int index) {
  if (index < 0 || index >= Count()) DatabaseError(Format("List index out of bounds (%d)", index));
  defs_.erase(defs_.begin() + index);
  // Numbers follow positions: deleting index 0 of ID, Name moves Name from number 2 to 1.
  for (int i = 0; i < Count(); ++i) defs_[static_cast<size_t>(i)].SetFieldNo(i + 1);
  Changed();
}

void TFieldDefs::Clear() {
  defs_.clear();
  Changed();
}

void TFieldDefs::Assign(const TFieldDefs& other) {
  // Self-assignment returns before Changed(), so it neither clears Updated() nor calls OnChange.
  if (&other == this) return;
  defs_ = other.defs_;
  Changed();
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(defs_[static_cast<size_t>(i)].Name(), name)) return i;
  return -1;
}

TFieldDef& TFieldDefs::Find(const std::string& name) {
  const int index = IndexOf(name);
  if (index < 0) DatabaseError(Format("Field '%s' not found", name.c_str()));
  return defs_[static_cast<size_t>(index)];
}

void TFieldDefs::Changed() {
  // Cleared before the callback, so a handler sees Updated() false and may set it again.
  updated_ = false;
  if (OnChange) OnChange();
}
