// Older spellings of field-list access, kept for callers not yet written against the record
// layer's TInternalFields directly (item pointers, DataType()/SetDataType()). New code calls
// the field list itself.
#pragma once

#include "engine/storage/record_layout.h"
#include "platform/db/field_type.h"

// The item at position index. REQUIRES: 0 <= index < fields.Count().
inline const TInternalFieldItem& FieldAt(const TInternalFields& fields, int index) {
  return *fields.GetItem(index);
}

// Appends an item and returns it.
inline TInternalFieldItem& AddFieldTo(TInternalFields& fields) { return *fields.Add(); }

inline TFieldType FieldTypeOf(const TInternalFieldItem& item) { return item.DataType(); }

// Sets the type and keeps FieldSize as it was (TInternalFieldItem::SetDataType itself sets
// the type's fixed size, 0 for strings).
inline void SetFieldTypeOf(TInternalFieldItem& item, TFieldType type) {
  const int size = item.FieldSize;
  item.SetDataType(type);
  item.FieldSize = size;
}

// Copies every layout field of source into target.
inline void CopyFieldItem(TInternalFieldItem& target, const TInternalFieldItem& source) {
  target.Assign(source);
}
