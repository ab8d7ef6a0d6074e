// Key entries of the B-tree: how a key is built from a record or from values, the search
// key decoded once for binary searches (TOptimizedSearchKey), the per-field compare modes
// that make open range bounds, and the comparison with its collations.
//
// A key entry is K bytes (the index's MaximumKeySize): a 10-byte entry header (length word
// K, a count, an address), a null bitmap with bit 7 - (i mod 8) of byte i div 8 set when key
// field i is present, then the present values in key order (strings as a 2-byte length and
// their bytes, other types in their record encoding), zeros up to K.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/key_fields.h"
#include "platform/db/variant.h"

// Offsets of the entry header.
inline constexpr int kKeyLengthOffset = 0;   // 2 bytes: K
inline constexpr int kKeyCountOffset = 2;    // 4 bytes: records below (internal entries)
inline constexpr int kKeyAddressOffset = 6;  // 4 bytes: record or child address
inline constexpr int kKeyHeaderSize = 10;    // the null bitmap starts here

// At most this many key fields take part in a comparison of an optimized search key.
inline constexpr int kMaxOptimizedKeyFields = 32;

// Compare modes of a search key field (only the low 7 bits count).
inline constexpr int kModeLow = 0;      // sorts below every value of the field
inline constexpr int kModeCompare = 1;  // compares normally
inline constexpr int kModeHigh = 2;     // sorts above every value of the field

// One compare mode per key field; fields beyond its end compare normally.
using TModeList = std::vector<int>;

// A collation: (text1, text2, length1, length2, case_insensitive, partial) -> sign.
// CompareAnsiKeyText (soANSI) or CompareAsciiKeyText (soASCII) of key_compare.h.
using TKeyCompareFunc = int (*)(const void*, const void*, int, int, bool, bool);

// Bytes of the null bitmap for a key of field_count fields: one bit per field, so up to 8
// fields take one byte and 9 to 16 take two.
int KeyNullBitmapSize(int field_count);

// K for the key fields with the given bitmap size: 10 + bitmap + the core size of every
// field, plus FieldSize for strings.
int MaximumKeySize(const TKeyFields& fields, int bitmap_size);

// Little-endian access to entry and record bytes.
inline uint16_t GetKeyWord(const uint8_t* at) { return GetLE16(at); }
inline uint32_t GetKeyDWord(const uint8_t* at) { return GetLE32(at); }
inline void PutKeyWord(uint8_t* at, uint16_t value) { PutLE16(at, value); }
inline void PutKeyDWord(uint8_t* at, uint32_t value) { PutLE32(at, value); }

// Whether key field i is present in the entry's bitmap, and setting it.
inline bool KeyFieldPresent(const uint8_t* entry, int i) {
  return (entry[kKeyHeaderSize + i / 8] >> (7 - i % 8)) & 1;
}
inline void SetKeyFieldPresent(uint8_t* entry, int i) {
  entry[kKeyHeaderSize + i / 8] |= static_cast<uint8_t>(1u << (7 - i % 8));
}

// Builds the key of a record into key (K bytes, zeroed first): present fields (null flag 1)
// are copied in key order; the entry length becomes K, count and address stay 0. A string's
// length comes from its size marker, cut to the field's FieldSize; a key that would not fit
// in K bytes raises engine error 8581 "KeySize out of range".
void ConstructKeyBuf(const TKeyFields& fields, int key_size, const uint8_t* record,
                     uint8_t* key);

// Whether a leaf entry holds exactly the key ConstructKeyBuf builds from record: the same
// fields present with the same bytes. Compares in place, without building the key.
bool KeyEntryMatchesRecord(const TKeyFields& fields, int key_size, const uint8_t* entry,
                           const uint8_t* record);
// Builds a key from values: an array gives its elements to the key fields in order (fields
// after its end are Null), a single value goes to the first key field. Null leaves the
// field absent. A text longer than the field's FieldSize is stored cut to FieldSize bytes
// and returned whole in full_texts[i] (when given) so the search can compare it in full.
// A key field type without a conversion, or a value that cannot be converted, raises
// engine error 10000 "TBTree.ConstructKeyBufFromVariants".
void ConstructKeyBufFromVariants(const TKeyFields& fields, int key_size, const Variant& values,
                                 uint8_t* key, std::vector<std::string>* full_texts);

// A search key decoded once so that each probe of a binary search compares without
// parsing the search key. Texts are referenced in the buffer the key was built from (which
// must outlive the decoded key), or held here when set with SetFullText.
class TOptimizedSearchKey {
 public:
  // Decodes a key entry. modes gives the compare modes of the first fields; the others
  // compare normally.
  void BuildFromKey(const TKeyFields& fields, const uint8_t* key, const TModeList& modes);
  // Replaces key field i's text with the whole of text (an over-long search value).
  void SetFullText(int i, std::string text);

  // Compares this key with an entry over the first n key fields (n <= 0: all): negative
  // when this key sorts before the entry, 0 when equal over those fields, positive after.
  // A field whose mode is not kModeCompare gives mode - entry_mode (entry_modes reaching
  // that field) or mode - 1 as the result. An entry length above key_size raises error
  // 8581 with context and text as given by the caller's kind (see CompareKeys).
  int Compare(const TKeyFields& fields, int key_size, const uint8_t* entry, int n,
              TKeyCompareFunc collation, const TModeList* entry_modes = nullptr,
              bool full_comparison = false) const;
  // Whether every key field has a fixed size and compares normally; Compare without entry
  // modes then gives what ComparePlain gives, which takes the short way.
  bool Plain() const { return plain_; }
  int ComparePlain(int key_size, const uint8_t* entry, int n) const {
    // The leading key fields mostly decide. Whole numbers and floating values present in
    // this key and in an entry that holds all of them are compared here; the rest takes
    // the loop over every field.
    const int length = GetKeyWord(entry + kKeyLengthOffset);
    const int count = n <= 0 || n > field_count_ ? field_count_ : n;
    if (length > key_size) return ComparePlainFields(key_size, entry, n);
    for (int i = 0; i < lead_count_; ++i) {
      if (i == count) return 0;
      const Lead& lead = leads_[i];
      if ((entry[kKeyHeaderSize] & (0x80 >> i)) == 0 || lead.end > length)
        return ComparePlainFields(key_size, entry, n);
      int r;
      if (lead.real) {
        double v;
        std::memcpy(&v, entry + lead.end - 8, sizeof v);
        r = lead.real_value < v ? -1 : (lead.real_value > v ? 1 : 0);
      } else {
        int32_t v;
        std::memcpy(&v, entry + lead.end - 4, sizeof v);
        r = lead.whole_value < v ? -1 : (lead.whole_value > v ? 1 : 0);
      }
      if (r != 0) return lead.descending ? -r : r;
    }
    return lead_count_ >= count ? 0 : ComparePlainFields(key_size, entry, n);
  }

 private:
  // A leading key field as ComparePlain takes it: a 4-byte whole number or a floating
  // value present in this key, its direction, and the entry bytes up to the value's end
  // when the fields before it are present.
  struct Lead {
    bool real = false;
    bool descending = false;
    int end = 0;
    int32_t whole_value = 0;
    double real_value = 0;
  };
  static constexpr int kMaxLeads = 2;
  int ComparePlainFields(int key_size, const uint8_t* entry, int n) const;

  struct Slot {
    const uint8_t* text = nullptr;  // string values: the text bytes (not owned)
    uint8_t value[8] = {};          // fixed values: a copy of the bytes
    int length = 0;                 // value length
    int mode = kModeCompare;        // compare mode, low 7 bits
    bool present = false;
    // The key field's description, taken once, since every probe of a search needs it.
    TFieldType type = ftUnknown;
    int field_size = 0;
    bool descending = false;
    bool case_insensitive = false;
    // A present value of a plain fixed field, decoded for ComparePlain: whole numbers in
    // whole, the floating types in real.
    int64_t whole = 0;
    double real = 0;
  };
  std::vector<Slot> slots_;                // one per key field, at most 32
  std::vector<std::string> full_texts_;    // owned texts of over-long values
  int bitmap_size_ = 0;                    // the key fields' null bitmap bytes
  // Every field of a fixed size and compared normally: the common case of a search, which
  // then takes the short way.
  bool plain_ = false;
  int field_count_ = 0;
  // The leading fields ComparePlain compares itself (none unless the key is plain).
  Lead leads_[kMaxLeads];
  int lead_count_ = 0;
};

// The order of whole key entries of one index, every field compared normally: the sign of
// what CompareKeys gives for the pair, without decoding either entry first. For ordering
// many entries among themselves (keys sorted before they go into a tree). Texts and values
// are read within K bytes; an entry whose values run past them raises engine error 8581
// "KeySize out of range".
class TKeyEntryOrder {
 public:
  TKeyEntryOrder(const TKeyFields& fields, int key_size, TKeyCompareFunc collation);
  // Negative when a sorts before b, 0 when equal, positive after.
  int Compare(const uint8_t* a, const uint8_t* b) const;
  // Sorts entries into this order; false when two are equal (the order of equal entries
  // among themselves is not defined). Leading fields of fixed size are first turned into
  // numbers that order as the fields do, so that most comparisons compare those alone.
  bool Sort(std::vector<const uint8_t*>& entries) const;

 private:
  struct Field {
    TFieldType type = ftUnknown;
    int size = 0;
    bool descending = false;
    bool case_insensitive = false;
    int code_bits = 0;  // bits of its order code (0: it has none)
    int word = 0;       // where its code goes: word and shift
    int shift = 0;
  };
  static constexpr int kCodeWords = 3;
  struct Coded {
    uint64_t words[kCodeWords];
    const uint8_t* entry;
  };
  // The codes of the leading fields of entry, packed into code_words_ words.
  void Encode(const uint8_t* entry, uint64_t* words) const;
  // Sort for code_words_ == kWords: sorts coded, puts its entries into entries in that order.
  template <int kWords>
  bool SortCoded(std::vector<Coded>& coded, std::vector<const uint8_t*>& entries) const;

  std::vector<Field> fields_;
  int key_size_ = 0;
  int bitmap_size_ = 0;
  TKeyCompareFunc collation_ = nullptr;
  int coded_fields_ = 0;  // leading fields with a code
  int code_words_ = 0;    // words their codes take
};

// Full comparison of search key s with entry e over n key fields (n <= 0: all), with the
// mode lists of both (e_modes may be null). Entry lengths above key_size raise engine error
// 8581 "TBTree.CompareKeys" "KeySize out of range".
int CompareKeys(const TKeyFields& fields, int key_size, const uint8_t* s, const uint8_t* e,
                int n, const TModeList& s_modes, const TModeList* e_modes,
                TKeyCompareFunc collation);
// Key s decoded once for comparing many entries with it; s must outlive decoded, whose texts
// are read where they stand.
// The same error as CompareKeys for a key longer than key_size. CompareKeys' result for an
// entry is then decoded.Compare(..., full_comparison = true).
void DecodeKeyForCompare(const TKeyFields& fields, int key_size, const uint8_t* s,
                         const TModeList& s_modes, TOptimizedSearchKey& decoded);

// Offset (from the entry's start) and length of key field i's value in a present entry;
// false when the field is absent. Walks the values before it by their stored lengths.
bool LocateKeyFieldValue(const TKeyFields& fields, int key_size, const uint8_t* entry, int i,
                         int* offset, int* length);
