// The byte layout of a stored record and the field lists that describe it.
//
// A record is RecordSize bytes: a 14-byte header (status, reserved, table stamp, logical
// record number, update counter), one null flag per field, then every field's data area in
// list order without gaps. TInternalFields holds the field list and lays it out with
// SetDefaultOffsets, the one layout rule of the engine; BuildFieldMap maps each field's
// logical FieldIndex to its place in the list. TSearchFields is the variant the locate code
// fills with key-coverage flags.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/common_routines.h"  // CoreDataSize
#include "platform/core/exception.h"
#include "platform/db/field_type.h"

// Offsets of the record header.
inline constexpr int kRecStatusOffset = 0;       // 1 = record in use
inline constexpr int kRecTableStampOffset = 2;   // TableID * 16 + 9
inline constexpr int kRecLogicalRecNoOffset = 6; // logical record number
inline constexpr int kRecUpdateCountOffset = 10; // update counter
inline constexpr int kRecHeaderSize = 14;        // null flags start here

// Null flag values in record and search buffers.
inline constexpr uint8_t kNullFlagNull = 0;
inline constexpr uint8_t kNullFlagPresent = 1;
inline constexpr uint8_t kNullFlagOpenLow = 2;   // search buffers: open towards the low end
inline constexpr uint8_t kNullFlagOpenHigh = 4;  // search buffers: open towards the high end

inline constexpr int kMaxRecordFields = 255;

// Fixed data-area size of a type: the stored sizes of the fifteen engine types, 8 for ftBCD
// and ftLargeint, 0 for ftString and ftWideString (their size is the field's FieldSize) and 0
// for every other ordinal.
int DataTypeSize(int type);

// True for the fifteen types a record field may have.
bool IsEngineFieldType(int type);

// One field of a record layout.
class TInternalFieldItem {
 public:
  TInternalFieldItem() = default;
  virtual ~TInternalFieldItem() = default;

  // Accepts the fifteen engine types, stores the type and sets FieldSize to DataTypeSize
  // (a string's size is set by the caller afterwards). Any other type raises engine error
  // 10000 "TInternalFieldItem.SetDataType" with the type's name.
  void SetDataType(int type);
  TFieldType DataType() const { return data_type_; }

  // The longest value the field holds: strings FieldSize - 1, wide strings FieldSize div 2
  // - 2, every other type FieldSize.
  int GetMaxDataLength() const;

  // Copies every field of source; the type goes through SetDataType before FieldSize.
  virtual void Assign(const TInternalFieldItem& source);

  int NumDecimalPlaces = 0;   // decimals, kept for definitions
  int NullFlagOffset = 0;     // offset of the null flag in the record
  int DataOffset = 0;         // offset of the data (after the size marker for strings)
  int FieldSize = 0;          // data-area size (strings: declared size + 1)
  std::string FieldName;
  int FieldNo = 0;            // position at definition time
  bool IsVariable = false;    // has a size marker (ftString)
  int SizeMarkerOffset = 0;   // offset of the 2-byte size marker; 0 for fixed types
  std::string AuxText;        // restructure source name / SET expression index; not stored
  int FieldIndex = 0;         // logical position as the dataset shows it
  bool Required = false;
  int FieldGeneratorID = 0;   // random identity given by TInternalFields::Add
  int FieldRights = 0;        // the current user's rights on the field; not stored
  bool Hidden = false;

 private:
  TFieldType data_type_ = ftUnknown;
};

// TInternalFieldItem with the two flags the locate code sets.
class TSearchFieldItem : public TInternalFieldItem {
 public:
  // Also copies IndexCovered when source is a search item.
  void Assign(const TInternalFieldItem& source) override;

  bool IndexCovered = false;   // one of the leading key fields of the index used
  bool KeyDescending = false;  // that key field sorts descending
};

// The field list of a record layout. Owns its items.
class TInternalFields {
 public:
  TInternalFields() { field_map_.fill(0); }
  virtual ~TInternalFields() = default;
  TInternalFields(const TInternalFields&) = delete;
  TInternalFields& operator=(const TInternalFields&) = delete;

  // Appends an item with a random FieldGeneratorID in 0 .. 2147483646.
  TInternalFieldItem* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TInternalFieldItem* GetItem(int index) const {
    Assert(index >= 0 && index < Count(), "List index out of bounds", "record_layout");
    return items_[static_cast<size_t>(index)].get();
  }
  // The first item whose FieldName equals name ignoring case, or null.
  TInternalFieldItem* FindField(const std::string& name) const;
  // The item with that FieldIndex, through the field map (BuildFieldMap first). Asserts
  // "Invalid field index in GetField" when field_index is not below Count().
  TInternalFieldItem* GetField(int field_index) const {
    Assert(field_index >= 0 && field_index < Count(), "Invalid field index in GetField",
           "record_layout");
    return GetItem(field_map_[static_cast<size_t>(field_index)]);
  }
  void Clear();

  // Copies every item of source (keeping their FieldGeneratorIDs); RecordSize and UsesBlobs
  // become 0 and AutoIncFieldIndex -1, so the copy must be laid out and mapped again.
  void Assign(const TInternalFields& source);

  // Lays the fields out: null flags from offset 14, data areas after them in list order,
  // strings with a 2-byte size marker in front. Sets RecordSize.
  void SetDefaultOffsets();
  // Fills UsesBlobs, AutoIncFieldIndex and the field map. Asserts "Invalid field index" and
  // "Field indexes degenerate" when the FieldIndex values are not a permutation.
  void BuildFieldMap();

  int RecordSize() const { return record_size_; }
  void SetRecordSize(int size) { record_size_ = size; }
  bool UsesBlobs() const { return uses_blobs_; }
  void SetUsesBlobs(bool uses) { uses_blobs_ = uses; }
  int AutoIncFieldIndex() const { return auto_inc_field_index_; }
  void SetAutoIncFieldIndex(int index) { auto_inc_field_index_ = index; }

 protected:
  // Creates an empty item of the list's own kind.
  virtual std::unique_ptr<TInternalFieldItem> NewItem() const;

 private:
  std::vector<std::unique_ptr<TInternalFieldItem>> items_;  // owned, in list order
  int record_size_ = 0;            // 0 = not laid out
  bool uses_blobs_ = false;
  int auto_inc_field_index_ = -1;  // FieldIndex of the ftAutoInc field, -1 = none
  std::array<int, 256> field_map_; // FieldIndex -> position in the list
};

// A field list of TSearchFieldItems.
class TSearchFields : public TInternalFields {
 public:
  TSearchFieldItem* Add() { return static_cast<TSearchFieldItem*>(TInternalFields::Add()); }
  TSearchFieldItem* GetItem(int index) const {
    return static_cast<TSearchFieldItem*>(TInternalFields::GetItem(index));
  }
  TSearchFieldItem* FindField(const std::string& name) const {
    return static_cast<TSearchFieldItem*>(TInternalFields::FindField(name));
  }

 protected:
  std::unique_ptr<TInternalFieldItem> NewItem() const override;
};
