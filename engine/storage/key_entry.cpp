// Key entries: building keys from records and values, decoding a search key once, and the
// one field-by-field comparison that orders the entries of every B-tree. Sits between the
// record layout and the B-tree; the collations come from key_compare.
#include "engine/storage/key_entry.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/common_routines.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/record_layout.h"

namespace {

// Never returns, so callers can go straight on after a failed size check without a value to give
// back.
[[noreturn]] void KeySizeError(const char* context) {
  RaiseEngineError(8581, context, "KeySize out of range");
}

bool IsText(const TKeyFieldItem& field) { return field.DataType == ftString; }

// Whether the length bytes at a and b are the same. Keys are checked field by field for every
// row read: the sizes of fixed fields are compared without a call.
bool SameBytes(const uint8_t* a, const uint8_t* b, int length) {
  switch (length) {
    case 8: return std::memcmp(a, b, 8) == 0;
    case 4: return std::memcmp(a, b, 4) == 0;
    case 2: return std::memcmp(a, b, 2) == 0;
    case 1: return a[0] == b[0];
    default: return std::memcmp(a, b, static_cast<size_t>(length)) == 0;
  }
}

// Stored length and bytes of a key value inside an entry at offset pos (a text, or a value
// of fixed_size bytes); checks that the value lies inside limit bytes. Returns the bytes the
// value takes (length word included).
inline int EntryValue(bool text, int fixed_size, const uint8_t* entry, int pos, int limit,
                      const char* context, const uint8_t** value, int* length) {
  // The text flag and size come as plain arguments because search slots and TKeyEntryOrder keep
  // them outside a TKeyFieldItem; the overload below takes them from the field.
  int taken;
  if (text) {
    // The length word must itself lie inside limit before it is read.
    if (pos + 2 > limit) KeySizeError(context);
    *length = GetKeyWord(entry + pos);
    *value = entry + pos + 2;
    taken = 2 + *length;
  } else {
    *length = fixed_size;
    *value = entry + pos;
    taken = fixed_size;
  }
  // With limit 20, a text at pos 12 whose length word says 7 takes 9 bytes and would end at 21, so
  // it raises. The outputs are set by now, but no caller gets to use them.
  if (pos + taken > limit || *length < 0) KeySizeError(context);
  return taken;
}
int EntryValue(const TKeyFieldItem& field, const uint8_t* entry, int pos, int limit,
               const char* context, const uint8_t** value, int* length) {
  return EntryValue(IsText(field), field.FieldSize, entry, pos, limit, context, value, length);
}

template <class T>
T ReadAs(const uint8_t* at) {
  // Values are packed without alignment, so an int32_t may start at an odd address; copying the
  // bytes avoids a misaligned read.
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// Three-way comparison of two values of one type (floating values that do not order, 0).
template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

template <class T>
int CompareAs(const uint8_t* a, const uint8_t* b) {
  return Order(ReadAs<T>(a), ReadAs<T>(b));
}

// Compares two present values of a key field of type: texts (of the lengths given) through
// collation, other types by value. A type without a comparison raises engine error 8581 with
// context and unknown_text before the type's name.
int CompareKeyValues(TFieldType type, bool case_insensitive, TKeyCompareFunc collation,
                     const uint8_t* a, int length_a, const uint8_t* b, int length_b,
                     const char* context, const char* unknown_text) {
  switch (type) {
    case ftString:
      // Passing partial as false lets CompareAnsiKeyText and CompareAsciiKeyText fall back on the
      // lengths when the texts otherwise tie.
      return collation(a, b, length_a, length_b, case_insensitive, false);
    case ftSmallint:
      return CompareAs<int16_t>(a, b);
    case ftInteger:
    case ftAutoInc:
      return CompareAs<int32_t>(a, b);
    case ftWord:
      return CompareAs<uint16_t>(a, b);
    case ftBoolean:
      return CompareAs<uint8_t>(a, b);
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return CompareFloatValues(ReadAs<double>(a), ReadAs<double>(b));
    default:
      RaiseEngineError(8581, context, unknown_text + FieldTypeName(type));
  }
}

// A field of one of the fixed-size types compared by value, of its type's size.
bool IsPlainFixed(const TKeyFieldItem& field) {
  // The size is checked along with the type because the fast paths read by type but advance by
  // FieldSize. A field whose two sizes disagree must take the general path.
  switch (field.DataType) {
    case ftSmallint:
    case ftWord:
      return field.FieldSize == 2;
    case ftInteger:
    case ftAutoInc:
      return field.FieldSize == 4;
    case ftBoolean:
      return field.FieldSize == 1;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return field.FieldSize == 8;
    default:
      return false;
  }
}

}  // namespace

// One bit per field, rounded up to bytes: 8 fields need 1 byte, 9 need 2, and an empty list still
// gets 1.
int KeyNullBitmapSize(int field_count) { return std::max(1, (field_count + 7) / 8); }

int MaximumKeySize(const TKeyFields& fields, int bitmap_size) {
  // Counts the largest entry possible: each field present and each text at its full FieldSize. The
  // bitmap size comes from the caller, not from fields.
  int size = kKeyHeaderSize + bitmap_size;
  for (int i = 0; i < fields.Count(); ++i) {
    const TKeyFieldItem& field = *fields.GetItem(i);
    size += CoreDataSize(field.DataType);
    if (IsText(field)) size += field.FieldSize;
  }
  return size;
}

namespace {

// Appends one present value at pos (text with its length word); checks the room in K and
// the bitmap. Returns the new position.
int PutKeyValue(const TKeyFields& fields, int key_size, uint8_t* key, int pos, int i,
                const uint8_t* bytes, int length, const char* context) {
  const TKeyFieldItem& field = *fields.GetItem(i);
  // A text is preceded by a two-byte length word, so 10 bytes of text take 12; fixed values are
  // stored bare.
  const int taken = (IsText(field) ? 2 : 0) + length;
  // Checked before anything is written, so neither the value nor its presence bit can land outside
  // the buffer. At pos 90 with key_size 100, the 12 bytes above would end at 102 and raise.
  if (i / 8 >= fields.NullBitmapSize() || pos + taken > key_size) KeySizeError(context);
  if (IsText(field)) {
    PutKeyWord(key + pos, static_cast<uint16_t>(length));
    pos += 2;
  }
  if (length > 0) std::memcpy(key + pos, bytes, static_cast<size_t>(length));
  // An empty text also gets its bit and a length word of 0, which keeps it distinct from an absent
  // value.
  SetKeyFieldPresent(key, i);
  return pos + length;
}

}  // namespace

void ConstructKeyBuf(const TKeyFields& fields, int key_size, const uint8_t* record,
                     uint8_t* key) {
  // Clears the whole entry: presence bits start as absent, and the bytes after the last value are
  // zero instead of leftovers.
  std::memset(key, 0, static_cast<size_t>(key_size));
  int pos = kKeyHeaderSize + fields.NullBitmapSize();
  for (int i = 0; i < fields.Count(); ++i) {
    const TKeyFieldItem& field = *fields.GetItem(i);
    // An absent field keeps its bit clear and takes no room, so the values after it move forward.
    // Whoever reads an entry must therefore walk it from the first field.
    if (record[field.NullFlagOffset] != kNullFlagPresent) continue;
    int length = field.FieldSize;
    // A field with a size marker stores its current length in the record. The length is cut to
    // FieldSize so that the copy stays within the field.
    if (field.SizeMarkerOffset > 0)
      length = std::min<int>(GetKeyWord(record + field.SizeMarkerOffset), field.FieldSize);
    pos = PutKeyValue(fields, key_size, key, pos, i, record + field.RecBufOffset, length,
                      "TBTree.ConstructKeyBuf");
  }
  // The length word holds the full key_size, not the bytes used; the comparisons take it as the
  // limit for reading values.
  PutKeyWord(key + kKeyLengthOffset, static_cast<uint16_t>(key_size));
}

// Tells whether the entry is what ConstructKeyBuf would build from the record, without building
// it. The walk must stay in step with that function: same order, same absent fields, same length
// rule. Bytes are compared, not collated, so "abc" and "ABC" differ even in a case-insensitive
// field.
bool KeyEntryMatchesRecord(const TKeyFields& fields, int key_size, const uint8_t* entry,
                           const uint8_t* record) {
  int pos = kKeyHeaderSize + fields.NullBitmapSize();
  for (int i = 0; i < fields.Count(); ++i) {
    const TKeyFieldItem& field = *fields.GetItem(i);
    const bool present = record[field.NullFlagOffset] == kNullFlagPresent;
    if (present != KeyFieldPresent(entry, i)) return false;
    if (!present) continue;
    int length = field.FieldSize;
    if (field.SizeMarkerOffset > 0)
      length = std::min<int>(GetKeyWord(record + field.SizeMarkerOffset), field.FieldSize);
    if (IsText(field)) {
      // Different lengths settle the answer before any text byte is looked at. Running out of room
      // returns false here instead of raising.
      if (pos + 2 > key_size || GetKeyWord(entry + pos) != length) return false;
      pos += 2;
    }
    if (pos + length > key_size || !SameBytes(entry + pos, record + field.RecBufOffset, length))
      return false;
    pos += length;
  }
  return true;
}

// Builds an entry in the same layout as ConstructKeyBuf, but from values. An array supplies one
// value per field; anything else is the value of the first field alone.
void ConstructKeyBufFromVariants(const TKeyFields& fields, int key_size, const Variant& values,
                                 uint8_t* key, std::vector<std::string>* full_texts) {
  static const char kContext[] = "TBTree.ConstructKeyBufFromVariants";
  std::memset(key, 0, static_cast<size_t>(key_size));
  if (full_texts) full_texts->assign(static_cast<size_t>(fields.Count()), std::string());
  int pos = kKeyHeaderSize + fields.NullBitmapSize();
  for (int i = 0; i < fields.Count(); ++i) {
    const TKeyFieldItem& field = *fields.GetItem(i);
    // Fields without a value stay null and thus absent: with two key fields, an array of one
    // element fills the first only.
    Variant value = Variant::Null();
    if (values.IsArray()) {
      if (i < values.ElementCount()) value = values[i];
    } else if (i == 0) {
      value = values;
    }
    if (value.IsNull()) continue;
    uint8_t bytes[8] = {};
    int length = 0;
    std::string text;
    try {
      switch (field.DataType) {
        case ftString:
          text = value.AsString();
          length = static_cast<int>(std::min<size_t>(text.size(),
                                                     static_cast<size_t>(field.FieldSize)));
          // With a FieldSize of 5, "abcdefg" is stored as "abcde", which would compare equal to a
          // real "abcde". The whole text is handed back in the form that SetFullText takes, so the
          // search key can still sort after it.
          if (full_texts && length < static_cast<int>(text.size())) (*full_texts)[i] = text;
          break;
        case ftSmallint:
        case ftWord: {
          // Both 16-bit types go through the same unsigned bits; -1 is stored as 0xFFFF and read
          // back as -1 through int16_t for an ftSmallint.
          const auto v = static_cast<uint16_t>(value.AsInteger());
          std::memcpy(bytes, &v, 2);
          length = 2;
          break;
        }
        case ftInteger:
        case ftAutoInc: {
          const int32_t v = value.AsInteger();
          std::memcpy(bytes, &v, 4);
          length = 4;
          break;
        }
        case ftBoolean:
          bytes[0] = value.AsBoolean() ? 1 : 0;
          length = 1;
          break;
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime: {
          const double v = value.AsDouble();
          std::memcpy(bytes, &v, 8);
          length = 8;
          break;
        }
        default:
          RaiseEngineError(10000, kContext, FieldTypeName(field.DataType));
      }
    } catch (const EVariantError& error) {
      // A value that cannot be converted to the field's type is reported as an engine error
      // carrying the conversion's message.
      RaiseEngineError(10000, kContext, error.Message());
    }
    // Both buffers live until the end of this loop pass, long enough for PutKeyValue to copy from
    // them.
    const uint8_t* source = field.DataType == ftString
                                ? reinterpret_cast<const uint8_t*>(text.data())
                                : bytes;
    pos = PutKeyValue(fields, key_size, key, pos, i, source, length, kContext);
  }
  PutKeyWord(key + kKeyLengthOffset, static_cast<uint16_t>(key_size));
}

// Turns an entry into slots that can be compared many times without walking it again. Fixed values
// are copied, but slot.text points into key, so key must stay alive and unchanged while the slots
// are in use, except for texts replaced through SetFullText.
void TOptimizedSearchKey::BuildFromKey(const TKeyFields& fields, const uint8_t* key,
                                       const TModeList& modes) {
  const int count = fields.Count();
  // The slots are kept from one search key to the next and each is set whole below: a
  // search key is built for every search.
  slots_.resize(static_cast<size_t>(count));
  // Emptied in place, over-long texts being rare.
  full_texts_.resize(slots_.size());
  for (std::string& text : full_texts_)
    if (!text.empty()) text.clear();
  bitmap_size_ = fields.NullBitmapSize();
  plain_ = true;
  // The key's own length word bounds the walk, so it must be checked against the buffer size
  // beforehand, as DecodeKeyForCompare does.
  const int limit = GetKeyWord(key + kKeyLengthOffset);
  const int modes_given = static_cast<int>(modes.size());
  int pos = kKeyHeaderSize + bitmap_size_;
  for (int i = 0; i < count; ++i) {
    Slot& slot = slots_[static_cast<size_t>(i)];
    const TKeyFieldItem& field = *fields.GetItem(i);
    slot.text = nullptr;
    std::memset(slot.value, 0, sizeof slot.value);
    slot.length = 0;
    // A mode list may be shorter than the field list; the remaining fields get kModeCompare. The
    // mask drops the top bit, as Compare also does for entry modes.
    slot.mode = i < modes_given ? modes[static_cast<size_t>(i)] & 0x7F : kModeCompare;
    slot.present = false;
    slot.type = field.DataType;
    slot.field_size = field.FieldSize;
    slot.descending = field.Descending;
    slot.case_insensitive = field.CaseInsensitive;
    slot.whole = 0;
    slot.real = 0;
    const bool plain_fixed = IsPlainFixed(field);
    // Decided before the presence test, so an absent value does not rule out the fast path; one
    // text field or one other mode does, for the whole key.
    plain_ = plain_ && slot.mode == kModeCompare && plain_fixed;
    if (!KeyFieldPresent(key, i)) continue;
    const uint8_t* value;
    pos += EntryValue(field, key, pos, limit, "TBTree.CompareKeys", &value, &slot.length);
    slot.present = true;
    if (IsText(field))
      slot.text = value;
    else
      std::memcpy(slot.value, value, static_cast<size_t>(std::min(slot.length, 8)));
    // Plain values are also widened to a 64-bit integer or a double, ready for ComparePlainFields.
    if (!plain_fixed) continue;
    switch (field.DataType) {
      case ftSmallint:
        slot.whole = ReadAs<int16_t>(slot.value);
        break;
      case ftInteger:
      case ftAutoInc:
        slot.whole = ReadAs<int32_t>(slot.value);
        break;
      case ftWord:
        slot.whole = ReadAs<uint16_t>(slot.value);
        break;
      case ftBoolean:
        slot.whole = ReadAs<uint8_t>(slot.value);
        break;
      default:  // the floating types
        slot.real = ReadAs<double>(slot.value);
        break;
    }
  }
  field_count_ = fields.Count();
  lead_count_ = 0;
  int end = kKeyHeaderSize + bitmap_size_;
  // Collects the leading run of present 4-byte integers and 8-byte floating values, up to
  // kMaxLeads. The run ends at the first absent or other field, since each end offset holds only
  // if all fields before it are present.
  for (const Slot& slot : slots_) {
    if (!plain_ || lead_count_ == kMaxLeads || !slot.present) break;
    const bool whole = slot.type == ftInteger || slot.type == ftAutoInc;
    // In a plain key the sizes match the types, so 8 bytes can only mean a floating type.
    const bool real = slot.field_size == 8 && !whole;
    if (!whole && !real) break;
    // For an integer followed by a float, the ends lie 4 and then 12 bytes after the start of the
    // values.
    end += slot.field_size;
    Lead& lead = leads_[lead_count_++];
    lead.real = real;
    lead.descending = slot.descending;
    lead.end = end;
    lead.whole_value = static_cast<int32_t>(slot.whole);
    lead.real_value = slot.real;
  }
}

// Replaces the text of slot i by one that may be longer than the key can hold. Call it after
// BuildFromKey, which empties the stored texts and sets the slots anew. It serves text fields, as
// Compare reads slot.text for ftString alone.
void TOptimizedSearchKey::SetFullText(int i, std::string text) {
  Slot& slot = slots_.at(static_cast<size_t>(i));
  full_texts_[static_cast<size_t>(i)] = std::move(text);
  // The pointer is taken after the move because a short string keeps its characters inside the
  // string object itself.
  slot.text = reinterpret_cast<const uint8_t*>(full_texts_[static_cast<size_t>(i)].data());
  slot.length = static_cast<int>(full_texts_[static_cast<size_t>(i)].size());
  slot.present = true;
}

// Compares this search key with an entry over the first n fields, or all of them when n is 0 or
// less. A positive result means the search key sorts after the entry.
int TOptimizedSearchKey::Compare(const TKeyFields& fields, int key_size, const uint8_t* entry,
                                 int n, TKeyCompareFunc collation, const TModeList* entry_modes,
                                 bool full_comparison) const {
  // The fast path holds only where entries have no modes of their own. A full comparison stays on
  // the general path, with its own error context.
  if (plain_ && entry_modes == nullptr && !full_comparison) return ComparePlain(key_size, entry, n);
  const char* context = full_comparison ? "TBTree.CompareKeys" : "TBTree.CompareToOptimizedKey";
  const int length = GetKeyWord(entry + kKeyLengthOffset);
  // A length word beyond key_size would let the values be read past the entry, so it raises before
  // any value is touched.
  if (length > key_size) {
    if (full_comparison) KeySizeError(context);
    RaiseEngineErrorFmt(8581, context, nullptr, "Invalid key size: %d", length);
  }
  const int count = std::min<int>(n <= 0 ? fields.Count() : n, static_cast<int>(slots_.size()));
  const int modes_given = entry_modes ? static_cast<int>(entry_modes->size()) : 0;
  int pos = kKeyHeaderSize + fields.NullBitmapSize();
  for (int i = 0; i < count; ++i) {
    const Slot& s = slots_[static_cast<size_t>(i)];
    const int entry_mode =
        i < modes_given ? (*entry_modes)[static_cast<size_t>(i)] & 0x7F : kModeCompare;
    // Modes are compared before the values, and their difference is returned as it stands, without
    // the reversal for a descending field.
    if (s.mode != entry_mode) return s.mode - entry_mode;

    const bool e_present = KeyFieldPresent(entry, i);
    const uint8_t* e_value = nullptr;
    int e_length = 0, taken = 0;
    if (e_present)
      taken = EntryValue(s.type == ftString, s.field_size, entry, pos, length, context, &e_value,
                         &e_length);
    // An absent value sorts before a present one: absent against present gives 0 - 1 = -1. In a
    // descending field this is turned round too, so absent values come last.
    const int r =
        !s.present || !e_present
            ? static_cast<int>(s.present) - static_cast<int>(e_present)
            : CompareKeyValues(s.type, s.case_insensitive, collation,
                               s.type == ftString ? s.text : s.value, s.length, e_value,
                               e_length, context,
                               full_comparison ? "Field type not found: "
                                               : "Field type not found in KeyBufCompare: ");
    if (r != 0) return s.descending ? -r : r;
    pos += taken;
  }
  return 0;
}

// Gives the order Compare would give for keys made of fixed-size fields in kModeCompare. With no
// length words to read, a position is just the sum of the sizes of the present fields.
int TOptimizedSearchKey::ComparePlainFields(int key_size, const uint8_t* entry, int n) const {
  const char* context = "TBTree.CompareToOptimizedKey";
  const int length = GetKeyWord(entry + kKeyLengthOffset);
  if (length > key_size) RaiseEngineErrorFmt(8581, context, nullptr, "Invalid key size: %d", length);
  const int all = static_cast<int>(slots_.size());
  const int count = n <= 0 ? all : std::min(n, all);
  const Slot* slots = slots_.data();
  int pos = kKeyHeaderSize + bitmap_size_;
  for (int i = 0; i < count; ++i) {
    const Slot& s = slots[i];
    int r;
    if (!KeyFieldPresent(entry, i)) {
      r = s.present ? 1 : 0;
    } else {
      const uint8_t* e_value = entry + pos;
      // Moved first, so the check on the next line covers the end of the value before it is read.
      // Since length is at most key_size, the read also stays inside the entry.
      pos += s.field_size;
      if (pos > length) KeySizeError(context);
      if (!s.present) {
        r = -1;
      } else {
        switch (s.type) {
          case ftSmallint:
            // The slot holds a widened value, so the entry's value is widened too and the two are
            // compared as 64-bit integers.
            r = Order<int64_t>(s.whole, ReadAs<int16_t>(e_value));
            break;
          case ftInteger:
          case ftAutoInc:
            r = Order<int64_t>(s.whole, ReadAs<int32_t>(e_value));
            break;
          case ftWord:
            r = Order<int64_t>(s.whole, ReadAs<uint16_t>(e_value));
            break;
          case ftBoolean:
            r = Order<int64_t>(s.whole, ReadAs<uint8_t>(e_value));
            break;
          default:  // the floating types
            r = Order<double>(s.real, ReadAs<double>(e_value));
            break;
        }
      }
    }
    if (s.descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

int CompareKeys(const TKeyFields& fields, int key_size, const uint8_t* s, const uint8_t* e,
                int n, const TModeList& s_modes, const TModeList* e_modes,
                TKeyCompareFunc collation) {
  // Decodes s anew on each call. To compare one key with many entries, decode it once through
  // DecodeKeyForCompare and call Compare for each entry.
  TOptimizedSearchKey decoded;
  DecodeKeyForCompare(fields, key_size, s, s_modes, decoded);
  return decoded.Compare(fields, key_size, e, n, collation, e_modes, true);
}

void DecodeKeyForCompare(const TKeyFields& fields, int key_size, const uint8_t* s,
                         const TModeList& s_modes, TOptimizedSearchKey& decoded) {
  // BuildFromKey takes this word as its reading limit, so it must be checked first. Text slots
  // keep pointing into s afterwards, so s must outlive their use.
  if (GetKeyWord(s + kKeyLengthOffset) > key_size) KeySizeError("TBTree.CompareKeys");
  decoded.BuildFromKey(fields, s, s_modes);
}

namespace {

// Bits of the order code of a field of fixed size: 0 for absent, then one code per value in
// the field's order. 0 when the field has no such code (texts).
int OrderCodeBits(const TKeyFieldItem& field) {
  if (!IsPlainFixed(field)) return 0;
  // One code more than the type has values, to leave 0 for absent: 256 byte values and absent make
  // 257 codes, one too many for 8 bits, hence 9. The floating types need no extra bit, as 0 is not
  // the code of a number.
  switch (field.DataType) {
    case ftBoolean:
      return 9;  // any byte
    case ftSmallint:
    case ftWord:
      return 17;
    case ftInteger:
    case ftAutoInc:
      return 33;
    default:  // the floating types
      return 64;
  }
}

// The order code of a present value (at least 1).
uint64_t OrderCode(TFieldType type, const uint8_t* value) {
  switch (type) {
    case ftBoolean:
      return 1u + value[0];
    case ftSmallint:
      // Shifts the signed range to start at 1: -32768 becomes 1, 0 becomes 32769 and 32767 becomes
      // 65536. The 32-bit case below works the same way, in 64 bits so that nothing overflows.
      return static_cast<uint64_t>(int64_t{ReadAs<int16_t>(value)} + 0x8000 + 1);
    case ftWord:
      return 1u + ReadAs<uint16_t>(value);
    case ftInteger:
    case ftAutoInc:
      return static_cast<uint64_t>(int64_t{ReadAs<int32_t>(value)} + 0x80000000LL + 1);
    default: {  // the floating types: the bits of a double, turned to order as unsigned
      double real = ReadAs<double>(value);
      if (real == 0) real = 0;  // -0 equals 0
      uint64_t bits;
      std::memcpy(&bits, &real, sizeof bits);
      // Doubles of one sign already order by their bits, negative ones backwards. Setting the top
      // bit puts positive values above all negative ones, and inverting a negative value turns its
      // order round: -2.0 gives 0x3FFF..., -1.0 gives 0x400F... and 1.0 gives 0xBFF0...
      bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
      return bits == 0 ? 1 : bits;  // 0 comes only from a NaN, which orders with nothing
    }
  }
}

}  // namespace

TKeyEntryOrder::TKeyEntryOrder(const TKeyFields& fields, int key_size,
                               TKeyCompareFunc collation)
    : key_size_(key_size), bitmap_size_(fields.NullBitmapSize()), collation_(collation) {
  int left = 0;  // bits left in the last word
  bool coding = true;
  for (int i = 0; i < fields.Count(); ++i) {
    const TKeyFieldItem& field = *fields.GetItem(i);
    Field f{field.DataType, field.FieldSize, field.Descending, field.CaseInsensitive};
    // Codes are packed from the most significant bits of each word on, a field never split
    // between two words; the first field without a code ends them.
    const int bits = OrderCodeBits(field);
    // A new word is opened when the field does not fit in the rest of the current one. An integer
    // (33 bits) and a smallint (17) share a word with shifts 31 and 14; two integers need 66 bits
    // and so take two words.
    if (coding && bits > 0 && bits > left && code_words_ < kCodeWords) {
      ++code_words_;
      left = 64;
    }
    // Once false, this stays false, even if a later field would fit. The codes must cover an
    // unbroken run of first fields, or a later field could outweigh an earlier one that has no
    // code.
    coding = coding && bits > 0 && bits <= left;
    if (coding) {
      f.code_bits = bits;
      f.word = code_words_ - 1;
      left -= bits;
      f.shift = left;
      ++coded_fields_;
    }
    fields_.push_back(f);
  }
}

void TKeyEntryOrder::Encode(const uint8_t* entry, uint64_t* words) const {
  // The words must start at zero because the codes are merged in with OR; unused low bits stay
  // equal in all entries.
  for (int w = 0; w < kCodeWords; ++w) words[w] = 0;
  int pos = kKeyHeaderSize + bitmap_size_;
  for (int i = 0; i < coded_fields_; ++i) {
    const Field& f = fields_[static_cast<size_t>(i)];
    uint64_t code = 0;
    // An absent field keeps code 0, below any present value, and does not move pos.
    if (KeyFieldPresent(entry, i)) {
      if (pos + f.size > key_size_) KeySizeError("TBTree.CompareKeys");
      code = OrderCode(f.type, entry + pos);
      pos += f.size;
    }
    // A shift by 64 is undefined in C++, so the full-width mask is written out.
    const uint64_t all = f.code_bits == 64 ? ~uint64_t{0} : (uint64_t{1} << f.code_bits) - 1;
    // Reverses the order within the field's bits. For a descending boolean all is 511, so absent,
    // 0 and 1 go from 0, 1 and 2 to 511, 510 and 509.
    if (f.descending) code = all - code;
    words[f.word] |= code << f.shift;
  }
}

// Puts the pointers in key order and leaves the entries where they are. Returns true when each
// entry sorts strictly before the next, so false means that at least two neighbours tie.
bool TKeyEntryOrder::Sort(std::vector<const uint8_t*>& entries) const {
  std::vector<Coded> coded(entries.size());
  // Each entry is encoded once here, so most of the work of a comparison becomes a comparison of
  // integers.
  for (size_t i = 0; i < entries.size(); ++i) {
    Encode(entries[i], coded[i].words);
    coded[i].entry = entries[i];
  }
  // The number of code words is known to the comparison, which then compares them unrolled.
  static_assert(kCodeWords == 3, "a sort for each number of code words");
  switch (code_words_) {
    // No code words means that the first field has no code, as with a text; the order then rests
    // on the full comparison alone.
    case 0: return SortCoded<0>(coded, entries);
    case 1: return SortCoded<1>(coded, entries);
    case 2: return SortCoded<2>(coded, entries);
    default: return SortCoded<3>(coded, entries);
  }
}

template <int kWords>
bool TKeyEntryOrder::SortCoded(std::vector<Coded>& coded,
                               std::vector<const uint8_t*>& entries) const {
  const bool whole = coded_fields_ == static_cast<int>(fields_.size());
  // a before b: by the codes, then (when they do not cover every field) in full.
  auto before = [this, whole](const Coded& a, const Coded& b) {
    for (int w = 0; w < kWords; ++w)
      if (a.words[w] != b.words[w]) return a.words[w] < b.words[w];
    // Reached when the codes tie. If they cover the whole key the entries are equal; otherwise
    // Compare goes through all the fields, the uncoded ones included.
    return !whole && Compare(a.entry, b.entry) < 0;
  };
  // Codes alone always order strictly; with the full comparison after them a stable sort
  // stays within its range whatever that says of values that do not order (a NaN). Entries
  // that come in order already (rows added in the index's order) are left as they stand.
  if (!std::is_sorted(coded.begin(), coded.end(), before)) {
    if (whole)
      std::sort(coded.begin(), coded.end(), before);
    else
      std::stable_sort(coded.begin(), coded.end(), before);
  }
  bool distinct = true;
  for (size_t i = 0; i < coded.size(); ++i) {
    entries[i] = coded[i].entry;
    // Equal entries are neighbours after sorting, so checking each pair of neighbours is enough.
    // An empty list or a single entry counts as distinct.
    if (i > 0 && !before(coded[i - 1], coded[i])) distinct = false;
  }
  return distinct;
}

// Compares two entries directly, with no mode lists, and bounds both by key_size_ instead of their
// length words.
int TKeyEntryOrder::Compare(const uint8_t* a, const uint8_t* b) const {
  const char* context = "TBTree.CompareKeys";
  // Each entry needs a position of its own: after "a" in one and "abc" in the other, texts that
  // may collate as equal or not, the next values start 3 and 5 bytes further on.
  int pos_a = kKeyHeaderSize + bitmap_size_, pos_b = pos_a;
  const int count = static_cast<int>(fields_.size());
  for (int i = 0; i < count; ++i) {
    const Field& f = fields_[static_cast<size_t>(i)];
    const bool text = f.type == ftString;
    const bool in_a = KeyFieldPresent(a, i), in_b = KeyFieldPresent(b, i);
    const uint8_t* value_a = nullptr;
    const uint8_t* value_b = nullptr;
    int length_a = 0, length_b = 0;
    if (in_a) pos_a += EntryValue(text, f.size, a, pos_a, key_size_, context, &value_a, &length_a);
    if (in_b) pos_b += EntryValue(text, f.size, b, pos_b, key_size_, context, &value_b, &length_b);
    const int r = !in_a || !in_b
                      ? static_cast<int>(in_a) - static_cast<int>(in_b)
                      : CompareKeyValues(f.type, f.case_insensitive, collation_, value_a,
                                         length_a, value_b, length_b, context,
                                         "Field type not found: ");
    // Reversal applies to absent values as well, matching the reversed codes that Encode makes for
    // descending fields.
    if (r != 0) return f.descending ? -r : r;
  }
  return 0;
}

bool LocateKeyFieldValue(const TKeyFields& fields, int key_size, const uint8_t* entry, int i,
                         int* offset, int* length) {
  // For an absent field, offset and length are left untouched, so a caller must look at the result
  // first.
  if (!KeyFieldPresent(entry, i)) return false;
  int pos = kKeyHeaderSize + fields.NullBitmapSize();
  // The position of field i depends on which earlier fields are present and how long their texts
  // are, so it has to be found by walking them.
  for (int j = 0; j < i; ++j) {
    if (!KeyFieldPresent(entry, j)) continue;
    const uint8_t* value;
    int ignored;
    pos += EntryValue(*fields.GetItem(j), entry, pos, key_size, "TBTree.HashKeyField", &value,
                      &ignored);
  }
  const uint8_t* value;
  // For a text, value points past the length word. If an integer is followed by the text "ab", the
  // text's word starts 4 bytes into the values, its offset is 6 bytes in and its length is 2.
  EntryValue(*fields.GetItem(i), entry, pos, key_size, "TBTree.HashKeyField", &value, length);
  *offset = static_cast<int>(value - entry);
  return true;
}
