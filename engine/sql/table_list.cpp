// Table list of a statement: the FROM tables with their aliases and field lists, shared by
// the parsers (to resolve field names) and the query side (which fills the field lists).
#include "engine/sql/table_list.h"

#include "platform/core/string_list.h"

// The copy constructor and operator= both go through here, so a member added to the struct is lost
// in copies unless it is assigned here too.
void TTableNameItem::Assign(const TTableNameItem& source) {
  if (&source == this) return;
  Alias = source.Alias;
  TableName = source.TableName;
  Fields.Assign(source.Fields);
  Memory = source.Memory;
  Temporary = source.Temporary;
  Resolved = source.Resolved;
  OwnerId = source.OwnerId;
}

int TTableNameItem::GetFieldSize(const std::string& field_name) const {
  const TInternalFieldItem* field = Fields.FindField(field_name);
  return field ? field->GetMaxDataLength() : 0;
}

TFieldType TTableNameItem::GetFieldType(const std::string& field_name) const {
  const TInternalFieldItem* field = Fields.FindField(field_name);
  return field ? field->DataType() : ftUnknown;
}

TTableNameItem& TTableList::Add() {
  // Each item is allocated on its own, so the returned reference stays valid when later calls grow
  // the vector; Clear and Assign end it.
  items_.push_back(std::make_unique<TTableNameItem>());
  return *items_.back();
}

void TTableList::Assign(const TTableList& source) {
  // Without this test, clear() would destroy the source's items before they are copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& item : source.items_) items_.push_back(std::make_unique<TTableNameItem>(*item));
}

TTableNameItem* TTableList::FindByNameOrAlias(const std::string& name) const {
  if (name.empty() && items_.size() == 1) return items_.front().get();
  if (name.empty()) {  // an unqualified field: the last table without an alias
    // An item without a table name qualifies too, even if it has an alias.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
      if ((*it)->Alias.empty() || (*it)->TableName.empty()) return it->get();
    return nullptr;
  }
  if (TTableNameItem* named = FindNamed(name)) return named;
  // Only a table whose own name is hidden by an alias can still match: in "FROM a q, a r" the name
  // a gives r.
  return FindByName(name);
}

TTableNameItem* TTableList::FindNamed(const std::string& name) const {
  if (name.empty()) return nullptr;
  TTableNameItem* unaliased = nullptr;
  // An alias match returns at once, while a table name match is only remembered, so an alias wins
  // wherever it stands: in "FROM b a, a" the name a gives b.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    TTableNameItem* item = it->get();
    if (!item->Alias.empty() && SameText(item->Alias, name)) return item;
    if (unaliased == nullptr && item->Alias.empty() && SameText(item->TableName, name))
      unaliased = item;
  }
  return unaliased;
}

TTableNameItem* TTableList::FindByName(const std::string& name) const {
  if (name.empty() && items_.size() == 1) return items_.front().get();
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (SameText((*it)->TableName, name)) return it->get();
  return nullptr;
}

TTableNameItem* TTableList::FindByNameAndAlias(const std::string& name,
                                               const std::string& alias) const {
  if (name.empty() && items_.size() == 1) return items_.front().get();
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (SameText((*it)->TableName, name) && SameText((*it)->Alias, alias)) return it->get();
  return nullptr;
}

TTableNameItem* TTableList::FindTableOfField(const std::string& field_name) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->Fields.FindField(field_name) != nullptr) return it->get();
  return nullptr;
}

void TTableList::Merge(const TTableList& first, const TTableList& second) {
  // Both copies are taken before Assign clears the items, since either argument may be this list.
  const TTableList first_copy(first);
  const TTableList second_copy(second);
  Assign(first_copy);
  for (const auto& item : second_copy.items_) {
    bool present = false;
    // The search includes items just appended, so {a} merged with {a, b, b} gives {a, b}; repeats
    // within first stay.
    for (const auto& mine : items_)
      present = present ||
                (SameText(mine->TableName, item->TableName) && SameText(mine->Alias, item->Alias));
    if (!present) items_.push_back(std::make_unique<TTableNameItem>(*item));
  }
}

TTableNameItem* FindInScopes(const std::vector<const TTableList*>& scopes,
                             const std::string& qualifier, size_t* scope) {
  // An empty qualifier would otherwise match a lone table in the second pass. On nullptr, *scope
  // keeps its old value.
  if (qualifier.empty()) return nullptr;
  // This pass must cover all scopes before the looser one starts. With scopes {i, o x} and {o},
  // the qualifier o gives *scope = 1; trying both lookups per scope would stop at o x in scope 0.
  for (size_t i = 0; i < scopes.size(); ++i) {
    if (TTableNameItem* table = scopes[i]->FindNamed(qualifier)) {
      *scope = i;
      return table;
    }
  }
  for (size_t i = 0; i < scopes.size(); ++i) {
    if (TTableNameItem* table = scopes[i]->FindByNameOrAlias(qualifier)) {
      *scope = i;
      return table;
    }
  }
  return nullptr;
}
