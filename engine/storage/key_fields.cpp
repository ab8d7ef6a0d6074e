// Key field lists of indexes: copying, lookup by name and by index, and the hidden
// record-number field. The key builder and the B-tree read these descriptions.
#include "engine/storage/key_fields.h"

#include "engine/storage/record_layout.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

void TKeyFieldItem::Assign(const TKeyFieldItem& source) {
  *this = source;
  // The check reads the copied values, so it fires only after this item has been overwritten. An
  // offset of 0 stands for "no size marker", which only non-string types may have.
  Assert(!(DataType == ftString && SizeMarkerOffset == 0),
         "Internal status error in assign KeyField", "key_fields");
}

TKeyFieldItem* TKeyFields::Add() {
  items_.push_back(std::make_unique<TKeyFieldItem>());
  // The pointer stays valid while the list grows, because the vector holds pointers to separately
  // allocated items. Clear or Assign ends its life.
  return items_.back().get();
}

TKeyFieldItem* TKeyFields::FindField(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->FieldName, name)) return item.get();
  return nullptr;
}

int TKeyFields::CountForIndex(const std::string& index_name) const {
  int count = 0;
  for (const auto& item : items_)
    if (SameText(item->IndexName, index_name)) ++count;
  return count;
}

void TKeyFields::Clear() { items_.clear(); }

void TKeyFields::Assign(const TKeyFields& source) {
  // Without this test, clearing the list would destroy the very items that are to be copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& item : source.items_) Add()->Assign(*item);
  null_bitmap_size_ = source.null_bitmap_size_;
}

TKeyFieldItem* AddHiddenKeyField(TKeyFields& fields, const std::string& index_name,
                                 bool descending) {
  TKeyFieldItem* item = fields.Add();
  item->Hidden = true;
  item->DataType = ftInteger;
  item->FieldSize = 4;
  item->RecBufOffset = kRecLogicalRecNoOffset;
  item->NullFlagOffset = kRecStatusOffset;
  item->PhysicalFieldNo = -1;
  item->Descending = descending;
  item->IndexName = index_name;
  // Count() already includes the new item: after two earlier ones it is 3, so KeyIndex becomes 2.
  item->KeyIndex = fields.Count() - 1;
  return item;
}
