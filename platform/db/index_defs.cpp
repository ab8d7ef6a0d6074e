// Index definitions of datasets: an ordered list with lookups by name and by key fields.
#include "platform/db/index_defs.h"

#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/db/db_error.h"

std::vector<std::string> SplitFieldNames(const std::string& fields) {
  std::vector<std::string> names;
  size_t start = 0;
  // The end of the text acts as a final separator. For "A; B", the first pass takes "A" and moves
  // start to 2; the second finds no semicolon, takes " B" trimmed to "B", and sets start to 5,
  // past the size of 4, which ends the loop.
  while (start <= fields.size()) {
    size_t end = fields.find(';', start);
    if (end == std::string::npos) end = fields.size();
    std::string name = Trim(fields.substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

const std::vector<std::string>& TIndexDef::FieldList() const {
  // The split happens on first use, so this const method may write the cache; SetFields() marks it
  // stale.
  if (!field_list_valid_) {
    field_list_ = SplitFieldNames(fields_);
    field_list_valid_ = true;
  }
  return field_list_;
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields,
                           TIndexOptions options) {
  // Empty names skip the duplicate check, so several unnamed indexes can coexist.
  if (!name.empty() && IndexOf(name) >= 0)
    DatabaseError(Format("Duplicate index name '%s'", name.c_str()));
  defs_.emplace_back(name, fields, options);
  Changed();
  return defs_.back();
}

TIndexDef& TIndexDefs::AddIndexDef() {
  defs_.emplace_back();
  Changed();
  return defs_.back();
}

void TIndexDefs::Delete(int index) {
  if (index < 0 || index >= Count()) DatabaseError(Format("List index out of bounds (%d)", index));
  defs_.erase(defs_.begin() + index);
  Changed();
}

void TIndexDefs::Clear() {
  defs_.clear();
  Changed();
}

void TIndexDefs::Assign(const TIndexDefs& other) {
  if (&other == this) return;
  defs_ = other.defs_;
  Changed();
}

int TIndexDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(defs_[static_cast<size_t>(i)].Name(), name)) return i;
  return -1;
}

TIndexDef& TIndexDefs::Find(const std::string& name) {
  const int index = IndexOf(name);
  if (index < 0) DatabaseError(Format("Index '%s' not found", name.c_str()));
  return defs_[static_cast<size_t>(index)];
}

const TIndexDef* TIndexDefs::GetIndexForFields(const std::string& fields,
                                               bool case_insensitive) const {
  const std::vector<std::string> wanted = SplitFieldNames(fields);
  if (wanted.empty()) return nullptr;
  for (const TIndexDef& def : defs_) {
    const std::vector<std::string> keys = def.FieldList();
    // An index with fewer keys than requested cannot match, and the check keeps keys[i] in range
    // below.
    if (keys.size() < wanted.size()) continue;
    bool match = true;
    for (size_t i = 0; i < wanted.size() && match; ++i) match = SameText(keys[i], wanted[i]);
    if (!match) continue;
    // Either the option or a non-empty CaseInsFields list qualifies. Without case_insensitive both
    // kinds of index are accepted.
    if (case_insensitive && !def.HasOption(ixCaseInsensitive) && def.CaseInsFields().empty())
      continue;
    // Points into defs_, so it holds only until definitions are added or removed.
    return &def;
  }
  return nullptr;
}

const TIndexDef& TIndexDefs::FindIndexForFields(const std::string& fields) const {
  // Passing false accepts an index whether or not it compares case.
  const TIndexDef* def = GetIndexForFields(fields, false);
  if (!def) DatabaseError(Format("No index for fields '%s'", fields.c_str()));
  return *def;
}

void TIndexDefs::Changed() {
  updated_ = false;
  if (OnChange) OnChange();
}
