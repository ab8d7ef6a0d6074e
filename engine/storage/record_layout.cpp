// Record and field layout: the sizes of the field types, the one rule that places fields in a
// record, and the field map from logical field positions to list positions. Sits above the
// error table and below the record manager, the key builder and the table definitions.
#include "engine/storage/record_layout.h"

#include "engine/storage/engine_errors.h"
#include "platform/core/exception.h"
#include "platform/core/random.h"
#include "platform/core/string_list.h"

namespace {
// Turns a list of typed fields into byte offsets and a lookup from logical index to list position.
// Callers add items, give each a type, then a size for strings, and a FieldIndex;
// SetDefaultOffsets then computes the offsets and BuildFieldMap the lookup. The two are
// independent passes over the same list, and neither reruns by itself after a change. Copying a
// list carries the items over but resets the list's own totals.
const char kRecordLayoutUnit[] = "record_layout";
}  // namespace

int DataTypeSize(int type) {
  switch (type) {
    case ftSmallint:
    case ftWord:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftBoolean:
      return 1;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
      return 8;
    default:
      return 0;  // ftString and ftWideString take FieldSize; others are unknown
  }
}

bool IsEngineFieldType(int type) {
  // Two ranges of enum ordinals, so the result depends on the order of TFieldType: a type inserted
  // inside either range would be accepted here at once.
  return (type >= ftString && type <= ftDateTime && type != ftBCD) ||
         (type >= ftAutoInc && type <= ftFmtMemo);
}

void TInternalFieldItem::SetDataType(int type) {
  // Checked before anything is stored, so a refused type leaves the item as it was.
  if (!IsEngineFieldType(type))
    RaiseEngineError(10000, "TInternalFieldItem.SetDataType", FieldTypeName(type));
  data_type_ = static_cast<TFieldType>(type);
  FieldSize = DataTypeSize(type);
}

int TInternalFieldItem::GetMaxDataLength() const {
  if (data_type_ == ftString) return FieldSize - 1;
  if (data_type_ == ftWideString) return FieldSize / 2 - 2;
  return FieldSize;
}

void TInternalFieldItem::Assign(const TInternalFieldItem& source) {
  NumDecimalPlaces = source.NumDecimalPlaces;
  NullFlagOffset = source.NullFlagOffset;
  DataOffset = source.DataOffset;
  if (source.DataType() == ftUnknown)
    data_type_ = ftUnknown;  // a blank item copies as blank
  else
    SetDataType(source.DataType());
  // Has to follow SetDataType, which overwrites FieldSize; a string of size 21 would otherwise end
  // up with 0.
  FieldSize = source.FieldSize;
  FieldName = source.FieldName;
  FieldNo = source.FieldNo;
  IsVariable = source.IsVariable;
  SizeMarkerOffset = source.SizeMarkerOffset;
  AuxText = source.AuxText;
  FieldIndex = source.FieldIndex;
  Required = source.Required;
  FieldGeneratorID = source.FieldGeneratorID;
  FieldRights = source.FieldRights;
  Hidden = source.Hidden;
}

void TSearchFieldItem::Assign(const TInternalFieldItem& source) {
  TInternalFieldItem::Assign(source);
  // A plain source has no such flag, so the target then keeps its own value.
  if (auto* search = dynamic_cast<const TSearchFieldItem*>(&source))
    IndexCovered = search->IndexCovered;
}

std::unique_ptr<TInternalFieldItem> TInternalFields::NewItem() const {
  return std::make_unique<TInternalFieldItem>();
}

std::unique_ptr<TInternalFieldItem> TSearchFields::NewItem() const {
  // The static casts in TSearchFields depend on this override: every item in that list must really
  // be a TSearchFieldItem.
  return std::make_unique<TSearchFieldItem>();
}

TInternalFieldItem* TInternalFields::Add() {
  items_.push_back(NewItem());
  items_.back()->FieldGeneratorID = static_cast<int>(DefaultRandom().Below(2147483647u));
  return items_.back().get();
}

TInternalFieldItem* TInternalFields::FindField(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->FieldName, name)) return item.get();
  return nullptr;
}

void TInternalFields::Clear() { items_.clear(); }

void TInternalFields::Assign(const TInternalFields& source) {
  // Without this, clearing the target would destroy the source before it is copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& item : source.items_) {
    // NewItem makes items of the target's kind, so a search list can be filled from a plain one.
    // Add would draw a random identity only for Assign to overwrite it.
    items_.push_back(NewItem());
    items_.back()->Assign(*item);
  }
  record_size_ = 0;
  uses_blobs_ = false;
  auto_inc_field_index_ = -1;
}

void TInternalFields::SetDefaultOffsets() {
  const int n = Count();
  // All null flags come first, one byte per field, so data starts at 14 + n. A smallint and a
  // string of FieldSize 11 give: smallint at 16, size marker at 18, string data at 20, record size
  // 31.
  int offset = kRecHeaderSize + n;
  for (int i = 0; i < n; ++i) {
    TInternalFieldItem& field = *items_[static_cast<size_t>(i)];
    int area;
    if (field.DataType() == ftString || field.DataType() == ftWideString) {
      field.SizeMarkerOffset = offset;
      offset += 2;
      area = field.FieldSize;
    } else {
      // Fixed types always take their size from the type; a value set by the caller is replaced.
      field.FieldSize = DataTypeSize(field.DataType());
      field.SizeMarkerOffset = 0;
      area = field.FieldSize;
    }
    field.DataOffset = offset;
    field.NullFlagOffset = kRecHeaderSize + i;
    offset += area;
  }
  record_size_ = offset;
}

void TInternalFields::BuildFieldMap() {
  auto_inc_field_index_ = -1;
  for (const auto& field : items_) {
    if (!uses_blobs_ && IsBlobFieldType(field->DataType())) uses_blobs_ = true;
    // Stores the logical index, not the list position; with several such fields the last one in
    // the list wins.
    if (field->DataType() == ftAutoInc) auto_inc_field_index_ = field->FieldIndex;
  }
  field_map_.fill(-1);
  for (int p = 0; p < Count(); ++p) {
    const int index = items_[static_cast<size_t>(p)]->FieldIndex;
    Assert(index >= 0 && index < Count(), "Invalid field index", kRecordLayoutUnit);
    // Count() values, all in range and none repeated, must be a permutation, so every logical
    // index gets a position. FieldIndex values 2, 0, 1 give map entries 1, 2, 0.
    Assert(field_map_[static_cast<size_t>(index)] < 0, "Field indexes degenerate", kRecordLayoutUnit);
    field_map_[static_cast<size_t>(index)] = p;
  }
  // Entries from Count() up were never assigned; they go from the -1 marker to 0, so no negative
  // position remains.
  for (int& entry : field_map_)
    if (entry < 0) entry = 0;
}
