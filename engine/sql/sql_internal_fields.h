// STAND-IN until the record layer of engine/storage provides TInternalFields: the part of a
// table's field list that the SQL side reads (names, types, sizes). Kept in its own namespace
// so that it can never be mistaken for the storage class at link time; replace the using
// declarations by the storage header when it lands.
#pragma once

#include <string>
#include <vector>

#include "platform/db/field_type.h"

namespace sql_stand_in {

struct TInternalFieldItem {
  std::string FieldName;  // the field's name
  TFieldType DataType = ftUnknown;
  int FieldSize = 0;  // data-area size in bytes (strings: declared size + 1)
  int FieldNo = 0;    // position at definition time

  // ftString: FieldSize - 1; every other type: FieldSize.
  int GetMaxDataLength() const { return DataType == ftString ? FieldSize - 1 : FieldSize; }
};

class TInternalFields {
 public:
  TInternalFieldItem& Add() {
    items_.emplace_back();
    return items_.back();
  }
  int Count() const { return static_cast<int>(items_.size()); }
  const TInternalFieldItem& GetItem(int index) const {
    return items_.at(static_cast<size_t>(index));
  }
  // The first item whose name equals name ignoring case, nullptr when none.
  const TInternalFieldItem* FindField(const std::string& name) const;
  void Clear() { items_.clear(); }
  void Assign(const TInternalFields& source) { items_ = source.items_; }

 private:
  std::vector<TInternalFieldItem> items_;
};

}  // namespace sql_stand_in

using sql_stand_in::TInternalFieldItem;
using sql_stand_in::TInternalFields;
