// Read and copy access to a table's field list and its items that the statement parsers use,
// written so that it holds for the field list the SQL side sees today and for the record
// layer's own list (item pointers, typed accessors) that replaces it.
#pragma once

#include <type_traits>

#include "engine/sql/sql_internal_fields.h"
#include "platform/db/field_type.h"

// The item at position index. REQUIRES: 0 <= index < fields.Count().
template <typename Fields>
const TInternalFieldItem& FieldAt(const Fields& fields, int index) {
  if constexpr (std::is_pointer_v<decltype(fields.GetItem(index))>)
    return *fields.GetItem(index);
  else
    return fields.GetItem(index);
}

// Appends an item and returns it.
template <typename Fields>
TInternalFieldItem& AddFieldTo(Fields& fields) {
  if constexpr (std::is_pointer_v<decltype(fields.Add())>)
    return *fields.Add();
  else
    return fields.Add();
}

template <typename Item>
TFieldType FieldTypeOf(const Item& item) {
  if constexpr (requires { item.DataType(); })
    return item.DataType();
  else
    return item.DataType;
}

template <typename Item>
void SetFieldTypeOf(Item& item, TFieldType type) {
  if constexpr (requires { item.SetDataType(type); })
    item.SetDataType(type);
  else
    item.DataType = type;
}

// Copies every layout field of source into target.
template <typename Item>
void CopyFieldItem(Item& target, const TInternalFieldItem& source) {
  if constexpr (requires { target.Assign(source); })
    target.Assign(source);
  else
    static_cast<TInternalFieldItem&>(target) = source;
}
