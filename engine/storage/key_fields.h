// Key field descriptions of an index and the search modifier that limits a key search to
// the leading key fields. A table definition keeps the key fields of all its indexes in one
// TKeyFields, each naming its index; an open index keeps its own in key order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/db/field_type.h"

// One key field of one index. The hidden record-number field (Hidden, ftInteger at record
// offset 6, null flag at offset 0) ends the key of every index that is neither unique nor
// primary, so that every full key is unique.
class TKeyFieldItem {
 public:
  // Copies all fields; a ftString key field without a size marker offset afterwards is an
  // assertion "Internal status error in assign KeyField".
  void Assign(const TKeyFieldItem& source);

  bool CaseInsensitive = false;  // strings compare without case
  bool Descending = false;       // this field sorts descending
  int FieldSize = 0;             // the record field's data-area size (strings: size + 1)
  TFieldType DataType = ftUnknown;
  bool IsVariable = false;       // ftString
  std::string FieldName;         // empty for the hidden field
  int RecBufOffset = 0;          // offset of the value in the record buffer
  int NullFlagOffset = 0;        // offset of the record field's null flag
  int PhysicalFieldNo = 0;       // the record field's FieldNo; -1 for the hidden field
  std::string IndexName;         // the index this key field belongs to
  bool Hidden = false;           // the hidden record-number field
  int SizeMarkerOffset = 0;      // offset of the record's size marker; 0 for fixed types
  int KeyIndex = 0;              // position within the index's key
};

// A list of key fields plus the size of the key's null bitmap. Owns its items.
class TKeyFields {
 public:
  TKeyFields() = default;
  TKeyFields(const TKeyFields&) = delete;
  TKeyFields& operator=(const TKeyFields&) = delete;

  TKeyFieldItem* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count(). Inline: keys are built and compared field by field.
  TKeyFieldItem* GetItem(int index) const {
    Assert(index >= 0 && index < Count(), "List index out of bounds", "key_fields");
    return items_[static_cast<size_t>(index)].get();
  }
  // The first key field whose FieldName equals name ignoring case, or null.
  TKeyFieldItem* FindField(const std::string& name) const;
  // Number of key fields whose IndexName equals index_name ignoring case.
  int CountForIndex(const std::string& index_name) const;
  void Clear();
  // Clears and copies every item of source and its bitmap size.
  void Assign(const TKeyFields& source);

  int NullBitmapSize() const { return null_bitmap_size_; }
  void SetNullBitmapSize(int size) { null_bitmap_size_ = size; }

 private:
  std::vector<std::unique_ptr<TKeyFieldItem>> items_;  // owned, in key order
  int null_bitmap_size_ = 0;                           // bytes of the entry's null bitmap
};

// Appends the hidden record-number key field (with the index's descending option) to fields.
TKeyFieldItem* AddHiddenKeyField(TKeyFields& fields, const std::string& index_name,
                                 bool descending);

// Limits a key search to leading key fields: the first KeyFieldCount ones, or, when the
// count is 0 or less, those before the first hidden key field. Inactive = all key fields.
class TSearchModifier {
 public:
  int KeyFieldCount() const { return key_field_count_; }
  void SetKeyFieldCount(int count) { key_field_count_ = count; }
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }

 private:
  int key_field_count_ = 0;
  bool active_ = false;
};
