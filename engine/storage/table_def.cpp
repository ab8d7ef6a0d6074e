// Table definitions: the description of a table above the record layout, key fields and
// index definitions, its stored text form, and the repairs and copies the datasets and the
// table-definition managers rely on. The managers (table_def_mgr) open the storage that a
// definition describes; this unit only holds and streams the description.
#include "engine/storage/table_def.h"

#include "engine/storage/block_io.h"
#include "engine/storage/global_header.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/map_page_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/xor_scramble.h"
#include "platform/core/component_text.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

const char kTableDefUnit[] = "table_def";

using Props = TPublishedProperties<TTableDef>;
using FieldProps = TPublishedProperties<TInternalFieldItem>;
using KeyProps = TPublishedProperties<TKeyFieldItem>;
using IndexProps = TPublishedProperties<TInternalIndexDef>;

// Stream order and declared defaults of a field item.
FieldProps FieldItemProperties() {
  using F = TInternalFieldItem;
  // DataType stands before FieldSize, so SetDataType runs first and the stored size is applied
  // after it; DebugSetDefs assigns the two in the same order.
  FieldProps p;
  p.String("FieldName", [](const F& o) { return o.FieldName; },
           [](F& o, const std::string& v) { o.FieldName = v; })
      .Integer("FieldNo", [](const F& o) { return o.FieldNo; },
               [](F& o, int64_t v) { o.FieldNo = static_cast<int>(v); })
      .Integer("FieldIndex", [](const F& o) { return o.FieldIndex; },
               [](F& o, int64_t v) { o.FieldIndex = static_cast<int>(v); })
      .Enum("DataType", &FieldTypeIdents(), [](const F& o) { return static_cast<int>(o.DataType()); },
            [](F& o, int v) { o.SetDataType(v); })
      .Integer("FieldSize", [](const F& o) { return o.FieldSize; },
               [](F& o, int64_t v) { o.FieldSize = static_cast<int>(v); })
      .Integer("NumDecimalPlaces", [](const F& o) { return o.NumDecimalPlaces; },
               [](F& o, int64_t v) { o.NumDecimalPlaces = static_cast<int>(v); }, 0)
      .Boolean("Required", [](const F& o) { return o.Required; },
               [](F& o, bool v) { o.Required = v; })
      .Integer("SizeMarkerOffset", [](const F& o) { return o.SizeMarkerOffset; },
               [](F& o, int64_t v) { o.SizeMarkerOffset = static_cast<int>(v); })
      .Integer("DataOffset", [](const F& o) { return o.DataOffset; },
               [](F& o, int64_t v) { o.DataOffset = static_cast<int>(v); })
      .Integer("NullFlagOffset", [](const F& o) { return o.NullFlagOffset; },
               [](F& o, int64_t v) { o.NullFlagOffset = static_cast<int>(v); })
      .Boolean("IsVariable", [](const F& o) { return o.IsVariable; },
               [](F& o, bool v) { o.IsVariable = v; }, false)
      .Integer("FieldGeneratorID", [](const F& o) { return o.FieldGeneratorID; },
               [](F& o, int64_t v) { o.FieldGeneratorID = static_cast<int>(v); })
      .Boolean("Hidden", [](const F& o) { return o.Hidden; }, [](F& o, bool v) { o.Hidden = v; },
               false);
  return p;
}

// Stream order and declared defaults of a key field item.
KeyProps KeyFieldItemProperties() {
  using K = TKeyFieldItem;
  // The sizes and offsets repeat those of the record field, as copied by SetKeyFieldFromField, and
  // StoredDefFault later compares the two. IndexName is the only link from a key field to its
  // index.
  KeyProps p;
  p.String("FieldName", [](const K& o) { return o.FieldName; },
           [](K& o, const std::string& v) { o.FieldName = v; })
      .Enum("DataType", &FieldTypeIdents(), [](const K& o) { return static_cast<int>(o.DataType); },
            [](K& o, int v) { o.DataType = static_cast<TFieldType>(v); })
      .Integer("FieldSize", [](const K& o) { return o.FieldSize; },
               [](K& o, int64_t v) { o.FieldSize = static_cast<int>(v); })
      .Boolean("CaseInsensitive", [](const K& o) { return o.CaseInsensitive; },
               [](K& o, bool v) { o.CaseInsensitive = v; }, false)
      .Boolean("Descending", [](const K& o) { return o.Descending; },
               [](K& o, bool v) { o.Descending = v; }, false)
      .Boolean("IsVariable", [](const K& o) { return o.IsVariable; },
               [](K& o, bool v) { o.IsVariable = v; }, false)
      .Integer("RecBufOffset", [](const K& o) { return o.RecBufOffset; },
               [](K& o, int64_t v) { o.RecBufOffset = static_cast<int>(v); })
      .Integer("NullFlagOffset", [](const K& o) { return o.NullFlagOffset; },
               [](K& o, int64_t v) { o.NullFlagOffset = static_cast<int>(v); })
      .Integer("SizeMarkerOffset", [](const K& o) { return o.SizeMarkerOffset; },
               [](K& o, int64_t v) { o.SizeMarkerOffset = static_cast<int>(v); })
      .Integer("PhysicalFieldNo", [](const K& o) { return o.PhysicalFieldNo; },
               [](K& o, int64_t v) { o.PhysicalFieldNo = static_cast<int>(v); })
      .String("IndexName", [](const K& o) { return o.IndexName; },
              [](K& o, const std::string& v) { o.IndexName = v; })
      .Boolean("Hidden", [](const K& o) { return o.Hidden; }, [](K& o, bool v) { o.Hidden = v; })
      .Integer("KeyIndex", [](const K& o) { return o.KeyIndex; },
               [](K& o, int64_t v) { o.KeyIndex = static_cast<int>(v); });
  return p;
}

// Stream order and declared defaults of an index definition.
IndexProps IndexDefProperties() {
  using I = TInternalIndexDef;
  // IndexSequence is the number under which InternalOpen stores an index root in the table header,
  // so it has to come back from the text unchanged.
  IndexProps p;
  p.Integer("IndexSequence", [](const I& o) { return o.IndexSequence; },
            [](I& o, int64_t v) { o.IndexSequence = static_cast<int>(v); })
      .String("IndexName", [](const I& o) { return o.IndexName; },
              [](I& o, const std::string& v) { o.IndexName = v; })
      .Boolean("Unique", [](const I& o) { return o.Unique; }, [](I& o, bool v) { o.Unique = v; },
               false)
      .Boolean("Primary", [](const I& o) { return o.Primary; }, [](I& o, bool v) { o.Primary = v; },
               false)
      .Boolean("Hidden", [](const I& o) { return o.Hidden; }, [](I& o, bool v) { o.Hidden = v; },
               false)
      .Boolean("Maintained", [](const I& o) { return o.Maintained; },
               [](I& o, bool v) { o.Maintained = v; })
      .Boolean("Memory", [](const I& o) { return o.Memory; }, [](I& o, bool v) { o.Memory = v; },
               false)
      .Integer("MaximumKeySize", [](const I& o) { return o.MaximumKeySize; },
               [](I& o, int64_t v) { o.MaximumKeySize = static_cast<int>(v); })
      .Integer("KeyDataOffset", [](const I& o) { return o.KeyDataOffset; },
               [](I& o, int64_t v) { o.KeyDataOffset = static_cast<int>(v); })
      .Integer("IndexPageSize", [](const I& o) { return static_cast<int64_t>(o.IndexPageSize); },
               [](I& o, int64_t v) { o.IndexPageSize = static_cast<uint32_t>(v); })
      .Enum("IndexKeyType", &IndexKeyTypeIdents(), [](const I& o) { return static_cast<int>(o.IndexKeyType); },
            [](I& o, int v) { o.IndexKeyType = static_cast<TIndexKeyType>(v); });
  return p;
}

// The stored properties of a table definition, in stream order; none has a declared default.
const Props& TableDefProperties() {
  // Built on the first call and then shared by SaveToText and LoadFromText, so writing and reading
  // use the same names, order and types.
  static const Props properties = [] {
    using T = TTableDef;
    // Scalars go through the getters and setters of TTableDef. A collection supplies count and
    // item access for writing, and clear and add for reading.
    Props p;
    p.Integer("TableID", [](const T& o) { return o.TableID(); },
              [](T& o, int64_t v) { o.SetTableID(static_cast<int>(v)); })
        .Integer("OwnerFlag", [](const T& o) { return static_cast<int64_t>(o.OwnerFlag()); },
                 [](T& o, int64_t v) { o.SetOwnerFlag(static_cast<uint32_t>(v)); })
        .String("TableName", [](const T& o) { return o.TableName(); },
                [](T& o, const std::string& v) { o.SetTableName(v); })
        .String("AltName", [](const T& o) { return o.AltName(); },
                [](T& o, const std::string& v) { o.SetAltName(v); })
        .String("Version", [](const T& o) { return o.Version(); },
                [](T& o, const std::string& v) { o.SetVersion(v); })
        .String("OS", [](const T& o) { return o.OS(); }, [](T& o, const std::string& v) { o.SetOS(v); })
        .Float("CreationDate", [](const T& o) { return o.CreationDate(); },
               [](T& o, double v) { o.SetCreationDate(v); })
        .Float("LastModDate", [](const T& o) { return o.LastModDate(); },
               [](T& o, double v) { o.SetLastModDate(v); })
        .String("CreatedBy", [](const T& o) { return o.CreatedBy(); },
                [](T& o, const std::string& v) { o.SetCreatedBy(v); })
        .String("Password", [](const T& o) { return o.Password(); },
                [](T& o, const std::string& v) { o.SetPassword(v); })
        .Boolean("Encrypted", [](const T& o) { return o.Encrypted(); },
                 [](T& o, bool v) { o.SetEncrypted(v); })
        .Integer("SecurityLevel", [](const T& o) { return o.SecurityLevel(); },
                 [](T& o, int64_t v) { o.SetSecurityLevel(static_cast<int>(v)); })
        .Boolean("Memory", [](const T& o) { return o.Memory(); }, [](T& o, bool v) { o.SetMemory(v); })
        .Integer("RecordSize", [](const T& o) { return o.RecordSize(); },
                 [](T& o, int64_t v) { o.SetRecordSize(static_cast<int>(v)); })
        .Integer("DefaultBlobSize", [](const T& o) { return o.DefaultBlobSize(); },
                 [](T& o, int64_t v) { o.SetDefaultBlobSize(static_cast<int>(v)); })
        .Boolean("UsesBlobs", [](const T& o) { return o.UsesBlobs(); },
                 [](T& o, bool v) { o.SetUsesBlobs(v); })
        .Enum("SortOrder", &SortOrderIdents(), [](const T& o) { return static_cast<int>(o.SortOrder()); },
              [](T& o, int v) { o.SetSortOrder(static_cast<TSortOrder>(v)); })
        .Boolean("InternalTable", [](const T& o) { return o.InternalTable(); },
                 [](T& o, bool v) { o.SetInternalTable(v); })
        .Enum("EncryptionLevel", &EncryptionLevelIdents(),
              [](const T& o) { return static_cast<int>(o.EncryptionLevel()); },
              [](T& o, int v) { o.SetEncryptionLevel(static_cast<TEncryptionLevel>(v)); })
        .Collection<TKeyFieldItem>(
            "KeyFields", KeyFieldItemProperties(), [](const T& o) { return o.KeyFields().Count(); },
            [](const T& o, int i) -> const TKeyFieldItem& { return *o.KeyFields().GetItem(i); },
            [](T& o) { o.KeyFields().Clear(); }, [](T& o) -> TKeyFieldItem& { return *o.KeyFields().Add(); })
        .Collection<TInternalFieldItem>(
            "InternalFields", FieldItemProperties(),
            [](const T& o) { return o.InternalFields().Count(); },
            [](const T& o, int i) -> const TInternalFieldItem& { return *o.InternalFields().GetItem(i); },
            [](T& o) { o.InternalFields().Clear(); },
            [](T& o) -> TInternalFieldItem& { return *o.InternalFields().Add(); })
        .Collection<TInternalIndexDef>(
            "InternalIndexDefs", IndexDefProperties(),
            [](const T& o) { return o.InternalIndexDefs().Count(); },
            [](const T& o, int i) -> const TInternalIndexDef& { return *o.InternalIndexDefs().GetItem(i); },
            [](T& o) { o.InternalIndexDefs().Clear(); },
            [](T& o) -> TInternalIndexDef& { return *o.InternalIndexDefs().Add(); });
    return p;
  }();
  return properties;
}

}  // namespace

// The property getter casts the enum to int and this list names that number, so the order here has
// to follow the enumerators. The same holds for EncryptionLevelIdents.
const std::vector<std::string>& SortOrderIdents() {
  static const std::vector<std::string> idents = {"soANSI", "soASCII"};
  return idents;
}

const std::vector<std::string>& EncryptionLevelIdents() {
  static const std::vector<std::string> idents = {"encNone", "encWeak", "encStrong"};
  return idents;
}

// Copies the type, size and offsets of a record field into a key field, so the record layout must
// be settled first; after a later layout change the copies are stale and the call has to be
// repeated. CaseInsensitive, Descending and Hidden are left as the caller set them.
void SetKeyFieldFromField(TKeyFieldItem& key, const TInternalFieldItem& field,
                          const std::string& index_name, int key_index) {
  key.FieldName = field.FieldName;
  key.DataType = field.DataType();
  key.FieldSize = field.FieldSize;
  key.IsVariable = field.IsVariable;
  key.RecBufOffset = field.DataOffset;
  key.NullFlagOffset = field.NullFlagOffset;
  key.SizeMarkerOffset = field.SizeMarkerOffset;
  // FieldNo is taken here, not FieldIndex: for Date1 in DebugSetDefs that is 3 and not 2.
  key.PhysicalFieldNo = field.FieldNo;
  key.IndexName = index_name;
  key.KeyIndex = key_index;
}

namespace {

// Limits of what a stored definition may say.
constexpr int kMaxStoredKeySize = 500;        // key entries a table creation allows
constexpr int kMaxIndexesPerTable = 34;       // index slots of a 256-byte table header
constexpr int kMinBlobBlockSize = 16;         // a free-run header fits
// 1 << 20 is 1048576 bytes, and a stored size equal to it is still accepted.
constexpr int kMaxBlobBlockSize = 1 << 20;

// The key field types the comparison knows.
bool IsKeyType(TFieldType type) {
  switch (type) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftDate: case ftTime: case ftDateTime: case ftAutoInc:
      return true;
    default:
      return false;
  }
}

// What is wrong with a stored definition; empty when nothing is.
std::string StoredDefFault(const TTableDef& def) {
  // The checks go from fields to indexes to key fields, as each group leans on the one before: the
  // layout is computed only from types and sizes already accepted, and key fields are compared
  // with that layout. The first fault found ends the check.
  const TInternalFields& fields = def.InternalFields();
  const int n = fields.Count();
  if (n > kMaxRecordFields) return Format("%d fields", n);
  TInternalFields layout;  // the layout rule applied to the stored fields
  layout.Assign(fields);
  std::vector<bool> index_taken(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    const TInternalFieldItem& field = *fields.GetItem(i);
    const bool text = field.DataType() == ftString;
    // IsVariable must be true for ftString and false for other types, so a text field stored as
    // fixed is refused just like an unknown type.
    if (!IsEngineFieldType(field.DataType()) || field.IsVariable != text)
      return Format("field %d has type %d", i, static_cast<int>(field.DataType()));
    if (text && (field.FieldSize < 2 || field.FieldSize > 256))
      return Format("field %s has size %d", field.FieldName.c_str(), field.FieldSize);
    // With n values in 0 to n - 1 and none twice, the positions form a complete order. For three
    // fields 0, 2, 1 passes, while 0, 2, 2 fails at the third. The range tests come first because
    // the value then indexes the vector.
    if (field.FieldIndex < 0 || field.FieldIndex >= n || index_taken[static_cast<size_t>(field.FieldIndex)])
      return Format("field %s has the position %d", field.FieldName.c_str(), field.FieldIndex);
    index_taken[static_cast<size_t>(field.FieldIndex)] = true;
  }
  layout.SetDefaultOffsets();
  if (def.RecordSize() != layout.RecordSize())
    return Format("the record size %d differs from the fields' %d", def.RecordSize(), layout.RecordSize());
  // An equal record size does not prove equal offsets: two fields with swapped places give the
  // same total, so each field is compared by itself.
  for (int i = 0; i < n; ++i) {
    const TInternalFieldItem& stored = *fields.GetItem(i);
    const TInternalFieldItem& laid = *layout.GetItem(i);
    if (stored.NullFlagOffset != laid.NullFlagOffset || stored.DataOffset != laid.DataOffset ||
        stored.SizeMarkerOffset != laid.SizeMarkerOffset || stored.FieldSize != laid.FieldSize)
      return Format("field %s lies at the wrong place", stored.FieldName.c_str());
  }
  const TInternalIndexDefs& indexes = def.InternalIndexDefs();
  const int index_count = indexes.Count();
  if (index_count < 1 || index_count > kMaxIndexesPerTable) return Format("%d indexes", index_count);
  std::vector<bool> sequence_taken(static_cast<size_t>(index_count), false);
  for (int x = 0; x < index_count; ++x) {
    const TInternalIndexDef& index = *indexes.GetItem(x);
    // InternalOpen uses the sequence as the slot for an index's root and depth in the table
    // header. A repeated number would make two indexes share one root, so the values must cover 0
    // to index_count - 1 without repeats.
    if (index.IndexSequence < 0 || index.IndexSequence >= index_count ||
        sequence_taken[static_cast<size_t>(index.IndexSequence)])
      return Format("index %s has the sequence %d", index.IndexName.c_str(), index.IndexSequence);
    sequence_taken[static_cast<size_t>(index.IndexSequence)] = true;
    // InternalOpen sets one block size for the whole index interface, taken from the first
    // definition, so nodes of differing sizes could not share it.
    if (index.IndexPageSize != kIndexNodeSize)
      return Format("index %s has nodes of %u bytes", index.IndexName.c_str(), index.IndexPageSize);
  }
  const TKeyFields& keys = def.KeyFields();
  for (int x = 0; x < index_count; ++x) {
    const TInternalIndexDef& index = *indexes.GetItem(x);
    // KeyFields holds the fields of the table's indexes in one list. Those of this index are
    // picked out by name, ignoring case, because the count limit, null bitmap and maximum key size
    // apply to one index at a time.
    TKeyFields own;
    for (int k = 0; k < keys.Count(); ++k)
      // A plain copy: Assign would stop at a text key without a size marker, which is just
      // what this check is there to report.
      if (SameText(keys.GetItem(k)->IndexName, index.IndexName)) *own.Add() = *keys.GetItem(k);
    const int count = own.Count();
    // Key data starts behind the null bitmap, so the offset may not be smaller than the bitmap.
    // The upper bound is count / 8 + 1: at most 1 for 3 key fields and at most 2 for 8.
    if (count < 1 || count > kMaxOptimizedKeyFields || index.KeyDataOffset < KeyNullBitmapSize(count) ||
        index.KeyDataOffset > count / 8 + 1)
      return Format("index %s has %d key fields", index.IndexName.c_str(), count);
    for (int k = 0; k < count; ++k) {
      const TKeyFieldItem& key = *own.GetItem(k);
      bool matches;
      // A hidden key field is the record number, which is not among the table's fields and cannot
      // be looked up in layout. It must instead be a 4-byte integer at the logical record number,
      // with the status position as null flag offset and no size marker.
      if (key.Hidden) {
        matches = key.DataType == ftInteger && key.RecBufOffset == kRecLogicalRecNoOffset &&
                  key.NullFlagOffset == kRecStatusOffset && key.FieldSize == 4 &&
                  key.SizeMarkerOffset == 0;
      } else {
        const TInternalFieldItem* field = layout.FindField(key.FieldName);
        matches = field != nullptr && IsKeyType(key.DataType) && key.DataType == field->DataType() &&
                  key.RecBufOffset == field->DataOffset &&
                  key.NullFlagOffset == field->NullFlagOffset &&
                  key.SizeMarkerOffset == field->SizeMarkerOffset &&
                  key.FieldSize == field->FieldSize;
      }
      if (!matches) {
        return Format("key field %s of index %s does not match the record",
                      key.Hidden ? "(record number)" : key.FieldName.c_str(), index.IndexName.c_str());
      }
    }
    // The stored maximum may exceed the computed one but not fall below it, or the longest key
    // would not fit. With a computed size of 40, the values 40 to 500 pass, while 39 and 501 fail.
    if (index.MaximumKeySize < MaximumKeySize(own, index.KeyDataOffset) ||
        index.MaximumKeySize > kMaxStoredKeySize)
      return Format("index %s has a key size of %d", index.IndexName.c_str(), index.MaximumKeySize);
  }
  // The loop above picks key fields by index name and so passes over one whose name matches no
  // index; those are found here.
  for (int k = 0; k < keys.Count(); ++k)
    if (!indexes.FindIndex(keys.GetItem(k)->IndexName))
      return Format("key field %s names no index", keys.GetItem(k)->FieldName.c_str());
  bool blobs = false;
  for (int i = 0; i < n; ++i) blobs = blobs || IsBlobFieldType(fields.GetItem(i)->DataType());
  if (blobs && (def.DefaultBlobSize() < kMinBlobBlockSize || def.DefaultBlobSize() > kMaxBlobBlockSize))
    return Format("blob blocks of %d bytes", def.DefaultBlobSize());
  const int id = def.TableID();
  // Accepted are 1 to 1000 and 1024 to 2047, so the master tables with 1024 and 1025 pass, while
  // 1001 to 1023 do not.
  if (id < 1 || id >= 2048 || (id > 1000 && id < 1024)) return Format("the table number %d", id);
  return std::string();
}

}  // namespace

// Turns the fault text into a damage error that names the table, and returns normally when there
// is no fault. LoadFromText does not call it, so it is a separate step after loading.
void CheckStoredTableDef(const TTableDef& def) {
  const std::string fault = StoredDefFault(def);
  if (!fault.empty()) {
    RaiseDamageError(kErrCorruptFile, "TTableDef.CheckStoredTableDef", def.TableName(), 0,
                     "the stored definition is not valid: %s", fault.c_str());
  }
}

// An order other than soASCII gets the ANSI comparison. Keys sorted by one function cannot be
// searched reliably with the other, so an index has to keep the order it was built with.
TKeyCompareFunc SortOrderCollation(TSortOrder order) {
  return order == soASCII ? &CompareAsciiKeyText : &CompareAnsiKeyText;
}

// Returns the name unchanged for encNone or an empty name, and otherwise its bytes scrambled with
// weak_key, at the same length. The result is raw bytes and may contain zeros, so go by its size
// and not by a terminator. The key must not be empty once there is something to scramble.
std::string TableAltName(const std::string& table_name, TEncryptionLevel level,
                         const std::string& weak_key) {
  if (level == encNone || table_name.empty()) return table_name;
  Assert(!weak_key.empty(), "Table name key is empty", kTableDefUnit);
  std::string scrambled(table_name.size(), '\0');
  XorScramble(reinterpret_cast<const uint8_t*>(table_name.data()),
              reinterpret_cast<uint8_t*>(scrambled.data()),
              reinterpret_cast<const uint8_t*>(weak_key.data()), 0,
              static_cast<int>(weak_key.size()), table_name.size());
  return scrambled;
}

TTableDef::TTableDef() = default;

TTableDef::~TTableDef() { CloseObjects(); }

uint8_t EncryptionFlags(TEncryptionLevel level) {
  switch (level) {
    case encStrong: return 5;
    case encWeak: return 3;
    default: return 1;
  }
}

// The node is zero apart from its kind. node_size must be at least 1, since byte 0 is written.
std::vector<uint8_t> EmptyLeafNode(uint32_t node_size) {
  std::vector<uint8_t> node(node_size, 0);
  node[0] = 1;  // node kind: leaf
  return node;
}

// Creates, configures and opens the interfaces for index nodes, blobs and records. The table
// header must be set beforehand, or the call fails with 8576, because the chain heads are read
// from it and the roots of memory indexes are stored in it.
void TTableDef::InternalOpen(TDiskMgr* disk_mgr) {
  if (!table_header_) RaiseEngineError(8576, table_name_ + "TableDef.InternalOpen", std::string(), this);
  // A definition without manager_owned_ set creates nothing here and goes on using the pointers it
  // got from BorrowObjects.
  if (!manager_owned_) return;
  CloseObjects();
  // A record size of zero means that the offsets are not laid out yet, and the size is needed
  // below as the block size of the record interface.
  if (internal_fields_.RecordSize() == 0) internal_fields_.SetDefaultOffsets();
  const uint32_t record_size = static_cast<uint32_t>(internal_fields_.RecordSize());
  const uint32_t blob_size = static_cast<uint32_t>(default_blob_size_);
  if (memory_) {
    owned_index_io_ = std::make_unique<TMemoryIOInterface>();
    owned_blob_io_ = std::make_unique<TMemoryIOInterface>();
    owned_record_io_ = std::make_unique<TMemoryIOInterface>();
    owned_index_io_->SetBlockSize(kIndexNodeSize);
  } else {
    auto index_io = std::make_unique<TDiskIOInterface>();
    auto blob_io = std::make_unique<TDiskIOInterface>();
    auto record_io = std::make_unique<TDiskIOInterface>();
    index_io->SetBlockSize(internal_index_defs_.Count() > 0
                               ? internal_index_defs_.GetItem(0)->IndexPageSize
                               : kIndexNodeSize);
    // The index interface is given a header item for its first empty block, while blobs and
    // records each start from the chain head in this table's own header.
    index_io->SetHeaderItem(kHdrIndexFirstEmpty);
    blob_io->SetFirstEmpty(table_header_->BlobChainHead());
    blob_io->SetFirstEmptyValid(true);
    record_io->SetFirstEmpty(table_header_->RecordChainHead());
    record_io->SetFirstEmptyValid(true);
    owned_index_io_ = std::move(index_io);
    owned_blob_io_ = std::move(blob_io);
    owned_record_io_ = std::move(record_io);
  }
  owned_blob_io_->SetBlockSize(blob_size);
  owned_record_io_->SetBlockSize(record_size);
  const uint16_t usages[3] = {kUsageIndex, kUsageBlobs, kUsageRecords};
  TBaseIOInterface* interfaces[3] = {owned_index_io_.get(), owned_blob_io_.get(),
                                     owned_record_io_.get()};
  for (int i = 0; i < 3; ++i) {
    interfaces[i]->SetDiskMgr(disk_mgr);
    interfaces[i]->SetTableNumber(static_cast<uint16_t>(table_id_));
    interfaces[i]->SetUsage(usages[i]);
    interfaces[i]->SetFlags(EncryptionFlags(encryption_level_));
    interfaces[i]->SetLabel(table_name_);
  }
  // Opening follows the loop because table number, usage and block size have to be set by then.
  // The blob interface is opened only for a table that uses blobs, although blob_io_ is set in
  // either case.
  owned_index_io_->Open();
  owned_record_io_->Open();
  if (uses_blobs_) owned_blob_io_->Open();
  index_io_ = owned_index_io_.get();
  blob_io_ = owned_blob_io_.get();
  record_io_ = owned_record_io_.get();
  // Set before the memory roots are allocated, so CloseObjects still closes the interfaces if an
  // allocation throws.
  interfaces_open_ = true;
  if (memory_) {
    // A memory table starts empty: one empty leaf root per index.
    const std::vector<uint8_t> leaf = EmptyLeafNode(kIndexNodeSize);
    for (int i = 0; i < internal_index_defs_.Count(); ++i) {
      const int sequence = internal_index_defs_.GetItem(i)->IndexSequence;
      // The header slot is the IndexSequence and not the list position i, as the two can differ.
      // The depth of 1 below says that the root is itself the leaf.
      table_header_->SetIndexRoot(sequence, index_io_->AllocateNewAddress(kIndexNodeSize, leaf.data()));
      table_header_->SetIndexDepth(sequence, 1);
    }
    table_header_->WriteHeader();
  }
}

// Closes and frees only what InternalOpen created. The pointers are cleared in either case, so a
// borrower lets go without closing its owner's interfaces, and a second call changes nothing.
void TTableDef::CloseObjects() {
  if (interfaces_open_ && manager_owned_) {
    for (auto* owned : {&owned_index_io_, &owned_blob_io_, &owned_record_io_}) {
      if (*owned) (*owned)->Close();
      owned->reset();
    }
  }
  index_io_ = blob_io_ = record_io_ = nullptr;
  interfaces_open_ = false;
}

// Shares the owner's header and interfaces without taking ownership; interfaces_open_ is not set,
// so CloseObjects here will not close them. The owner must be opened first, or the copied pointers
// are null, and must stay open during use, because its own CloseObjects frees the interfaces.
void TTableDef::BorrowObjects(const TTableDef& owner) {
  table_header_ = owner.table_header_;
  index_io_ = owner.index_io_;
  blob_io_ = owner.blob_io_;
  record_io_ = owner.record_io_;
}

// A definition with manager_owned_ set is refused with 8577 before anything is changed, so its
// open storage is not pulled away. LoadFromText and DebugSetDefs start with this call and are
// refused in the same way.
void TTableDef::Clear() {
  if (manager_owned_) RaiseEngineError(8577, "TTableDef.Clear", std::string(), this);
  CloseObjects();
  table_header_ = nullptr;
  open_count_ = 0;
  table_id_ = 0;
  owner_flag_ = 0;
  table_name_.clear();
  version_.clear();
  os_.clear();
  creation_date_ = 0;
  created_by_.clear();
  encryption_level_ = encNone;
  password_.clear();
  memory_ = false;
  key_fields_.Clear();
  key_fields_.SetNullBitmapSize(0);
  internal_fields_.Clear();
  internal_index_defs_.Clear();
  record_size_ = 0;
  // Not zero like the record size: 512 lies inside the range of 16 to 1048576 that StoredDefFault
  // accepts for tables with blobs.
  default_blob_size_ = 512;
  uses_blobs_ = false;
}

// Copies the description with its collections, but not the header, the interfaces or the open
// count; those stay the target's own.
void TTableDef::Assign(const TTableDef& source) {
  if (&source == this) return;
  table_id_ = source.table_id_;
  table_name_ = source.table_name_;
  version_ = source.version_;
  os_ = source.os_;
  creation_date_ = source.creation_date_;
  created_by_ = source.created_by_;
  encrypted_ = source.encrypted_;
  encryption_level_ = source.encryption_level_;
  password_ = source.password_;
  memory_ = source.memory_;
  key_fields_.Assign(source.key_fields_);
  internal_fields_.Assign(source.internal_fields_);
  internal_index_defs_.Assign(source.internal_index_defs_);
  record_size_ = source.record_size_;
  uses_blobs_ = source.uses_blobs_;
  default_blob_size_ = source.default_blob_size_;
  sort_order_ = source.sort_order_;
  alt_name_ = source.alt_name_;
  table_rights_ = source.table_rights_;
}

// Gives key fields whose index name matches no definition the name of a definition without key
// fields, pairing them by order. With orphan indexes A and B and key fields naming x, y, x, both x
// fields go to A and the y field to B. Without an orphan index nothing is changed, even if a key
// name is unknown.
bool TTableDef::RepairKeyIndexNames() {
  // Index definitions that no key field names, in list order.
  std::vector<const TInternalIndexDef*> orphan_indexes;
  for (int i = 0; i < internal_index_defs_.Count(); ++i) {
    const TInternalIndexDef* def = internal_index_defs_.GetItem(i);
    if (key_fields_.CountForIndex(def->IndexName) == 0) orphan_indexes.push_back(def);
  }
  if (orphan_indexes.empty()) return true;
  // Unknown index names of the key fields, in order of first appearance; the k-th of them
  // belongs to the k-th orphan index.
  std::vector<std::string> unknown_names;
  for (int i = 0; i < key_fields_.Count(); ++i) {
    TKeyFieldItem* key = key_fields_.GetItem(i);
    if (internal_index_defs_.FindIndex(key->IndexName)) continue;
    size_t group = 0;
    while (group < unknown_names.size() && !SameText(unknown_names[group], key->IndexName)) ++group;
    if (group == unknown_names.size()) unknown_names.push_back(key->IndexName);
    // A single orphan takes every unknown name, however many there are. With several, a group
    // beyond the last orphan keeps its name: three names and two orphans leave the third as it
    // was.
    if (orphan_indexes.size() == 1) {
      key->IndexName = orphan_indexes[0]->IndexName;
    } else if (group < orphan_indexes.size()) {
      key->IndexName = orphan_indexes[group]->IndexName;
    }
  }
  return true;
}

void TTableDef::DebugSetDefs() {
  Clear();
  table_name_ = "DebugTable";
  version_ = kEngineVersion;
  struct FieldSpec {
    const char* name;
    TFieldType type;
    int size;
  } const fields[] = {{"Int1", ftInteger, 0}, {"Str1", ftString, 41}, {"Date1", ftDateTime, 0}};
  int number = 0;
  for (const FieldSpec& spec : fields) {
    TInternalFieldItem* item = internal_fields_.Add();
    item->FieldName = spec.name;
    item->SetDataType(spec.type);
    if (spec.type == ftString) {
      item->FieldSize = spec.size;
      item->IsVariable = true;
    }
    item->FieldNo = number + 1;
    item->FieldIndex = number++;
  }
  // Has to run before the index loop, since SetKeyFieldFromField copies the offsets computed here.
  internal_fields_.SetDefaultOffsets();
  record_size_ = internal_fields_.RecordSize();

  struct IndexSpec {
    const char* name;
    bool primary, unique, hidden;
    std::vector<const char*> fields;
  } const indexes[] = {{"one", true, true, false, {"Int1", "Str1"}},
                       {"two", false, true, true, {"Date1", "Str1", "Int1"}}};
  int sequence = 0;
  for (const IndexSpec& spec : indexes) {
    TInternalIndexDef* def = internal_index_defs_.Add();
    def->IndexName = spec.name;
    def->Primary = spec.primary;
    def->Unique = spec.unique;
    def->Hidden = spec.hidden;
    def->Maintained = true;
    def->IndexPageSize = 4096;
    def->IndexSequence = sequence++;
    // Each key field is added both to key_fields_, which collects those of both indexes, and to
    // own, because MaximumKeySize must measure one index alone.
    TKeyFields own;
    int key_index = 0;
    for (const char* name : spec.fields) {
      TKeyFieldItem* key = key_fields_.Add();
      SetKeyFieldFromField(*key, *internal_fields_.FindField(name), spec.name, key_index);
      SetKeyFieldFromField(*own.Add(), *internal_fields_.FindField(name), spec.name, key_index++);
    }
    // key_index now equals the number of key fields, 2 for the first index and 3 for the second,
    // and the key data begins right after a null bitmap for that many.
    def->KeyDataOffset = KeyNullBitmapSize(key_index);
    def->MaximumKeySize = MaximumKeySize(own, def->KeyDataOffset);
  }
}

std::string TTableDef::SaveToText() const { return ObjectToText("TTableDef", *this, TableDefProperties()); }

// Clear runs before any text is read, so properties the text leaves out do not keep values of an
// earlier definition. The class name and property table must be those SaveToText uses.
void TTableDef::LoadFromText(const std::string& text) {
  Clear();
  // Properties left out of the text are empty or zero; none may survive from before.
  alt_name_.clear();
  last_mod_date_ = 0;
  ObjectFromText(text, "TTableDef", *this, TableDefProperties());
}
