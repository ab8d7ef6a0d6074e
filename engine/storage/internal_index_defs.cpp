// Stored index definitions: the list the table definition keeps and streams, and from which
// the index manager builds its working indexes.
#include "engine/storage/internal_index_defs.h"

#include "platform/core/exception.h"
#include "platform/core/string_list.h"

const std::vector<std::string>& IndexKeyTypeIdents() {
  static const std::vector<std::string> idents = {"ikFixed", "ikMinStringLen"};
  return idents;
}

TInternalIndexDef* TInternalIndexDefs::Add() {
  items_.push_back(std::make_unique<TInternalIndexDef>());
  return items_.back().get();
}

TInternalIndexDef* TInternalIndexDefs::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "List index out of bounds", "internal_index_defs");
  return items_[static_cast<size_t>(index)].get();
}

TInternalIndexDef* TInternalIndexDefs::FindIndex(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->IndexName, name)) return item.get();
  return nullptr;
}

void TInternalIndexDefs::Assign(const TInternalIndexDefs& source) {
  if (&source == this) return;
  items_.clear();
  for (const auto& item : source.items_) Add()->Assign(*item);
}
