// Tests of key entries: their bytes, building from records and values, the comparison with
// nulls, descending and case-insensitive fields, and the compare modes.
#include "engine/storage/key_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/key_test_support.h"
#include "engine/storage/record_layout.h"
#include "platform/core/random.h"

namespace {

// A table of (Integer, String(20)) with a non-unique index over both fields.
class KeyEntryTest : public ::testing::Test {
 protected:
  // Sets up in dependency order: the field offsets are laid out once both fields exist, the bitmap
  // is sized once all three key fields are in the list, and K is computed from that bitmap size. A
  // key field added later would need the last two steps again.
  void SetUp() override {
    number_ = AddField("Number", ftInteger, 0);
    name_ = AddField("Name", ftString, 20);
    layout_.SetDefaultOffsets();
    AddKeyFieldFor(keys_, *number_, "ByNumberName");
    AddKeyFieldFor(keys_, *name_, "ByNumberName");
    AddHiddenKeyField(keys_, "ByNumberName", false);
    keys_.SetNullBitmapSize(KeyNullBitmapSize(keys_.Count()));
    // K is 42 here: 10 header bytes, 1 bitmap byte, 4 for the integer, 2 + 21 for the string and 4
    // for the record number.
    k_ = MaximumKeySize(keys_, keys_.NullBitmapSize());
    record_.assign(static_cast<size_t>(layout_.RecordSize()), 0);
    // This byte is also the null flag of the hidden record number field. With 0 here, the keys
    // would be built without a record number.
    record_[0] = 1;  // live record
  }

  // A string gets a FieldSize one above its declared size, so String(20) has 21; for other types
  // the size argument is ignored. The returned item is kept by the fixture, and its offsets are
  // read later, after the layout has filled them in.
  TInternalFieldItem* AddField(const std::string& name, int type, int size) {
    TInternalFieldItem* item = layout_.Add();
    item->FieldName = name;
    item->SetDataType(type);
    if (type == ftString) item->FieldSize = size + 1;
    return item;
  }
  // Fills the shared record in place. A null pointer clears just the field's flag, so the value
  // bytes of an earlier call stay behind and building a key has to go by the flag. The name is
  // copied without its terminator and must fit in the field's 21 bytes.
  void SetRecord(int recno, const int* number, const char* name) {
    // Byte 6 is where the hidden key field reads the logical record number.
    PutKeyDWord(&record_[6], static_cast<uint32_t>(recno));
    record_[static_cast<size_t>(number_->NullFlagOffset)] = number ? 1 : 0;
    if (number) PutKeyDWord(&record_[static_cast<size_t>(number_->DataOffset)],
                            static_cast<uint32_t>(*number));
    record_[static_cast<size_t>(name_->NullFlagOffset)] = name ? 1 : 0;
    if (name) {
      PutKeyWord(&record_[static_cast<size_t>(name_->SizeMarkerOffset)],
                 static_cast<uint16_t>(strlen(name)));
      memcpy(&record_[static_cast<size_t>(name_->DataOffset)], name, strlen(name));
    }
  }
  // Returns a key buffer of K + 1 bytes, filled with 0xEE beforehand. The extra byte shows a write
  // past K, and the filling shows whether the unused tail is really zeroed.
  std::vector<uint8_t> Key(int recno, const int* number, const char* name) {
    SetRecord(recno, number, name);
    std::vector<uint8_t> key(static_cast<size_t>(k_) + 1, 0xEE);
    ConstructKeyBuf(keys_, k_, record_.data(), key.data());
    return key;
  }
  // With n left at 0 the hidden record number takes part too, so two keys with the same number and
  // name but different record numbers do not compare equal. Pass n = 2 to leave it out.
  int Compare(const std::vector<uint8_t>& s, const std::vector<uint8_t>& e,
              const TModeList& modes = {}, int n = 0,
              TKeyCompareFunc collation = CompareAsciiKeyText) {
    return CompareKeys(keys_, k_, s.data(), e.data(), n, modes, nullptr, collation);
  }

  TInternalFields layout_;
  TInternalFieldItem* number_ = nullptr;
  TInternalFieldItem* name_ = nullptr;
  TKeyFields keys_;
  int k_ = 0;
  std::vector<uint8_t> record_;
};

TEST_F(KeyEntryTest, WorkedKeyEntryBytes) {
  ASSERT_EQ(keys_.Count(), 3);
  EXPECT_EQ(keys_.NullBitmapSize(), 1);
  EXPECT_EQ(k_, 42);

  // Four different bytes make the little-endian order visible in the entry.
  const int number = 0x01020304;
  std::vector<uint8_t> key = Key(7, &number, "Bob");
  const std::vector<uint8_t> expected = {
      42, 0,                   // entry length K
      0, 0, 0, 0,              // count
      0, 0, 0, 0,              // address
      0xE0,                    // bits 7, 6, 5: all three fields present
      4, 3, 2, 1,              // the integer
      3, 0, 'B', 'o', 'b',     // the string: length word and text
      7, 0, 0, 0,              // hidden logical record number
  };
  ASSERT_LE(expected.size(), key.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), key.begin()));
  // The values end at byte 24 (11 + 4 + 5 + 4), so bytes 24 to 41 must have been turned from 0xEE
  // into 0.
  for (size_t i = expected.size(); i < 42; ++i) EXPECT_EQ(key[i], 0) << i;
  EXPECT_EQ(key[42], 0xEE) << "the byte after K is never written";

  std::vector<uint8_t> null_name = Key(8, &number, nullptr);
  // 0xA0 is 0x80 for the number plus 0x20 for the record number.
  EXPECT_EQ(null_name[10], 0xA0) << "bit 6 clear for the null string";
  // An absent field takes no room: the integer fills bytes 11 to 14 and the record number follows
  // at once, where the string's length word would otherwise stand.
  EXPECT_EQ(null_name[15], 8) << "no bytes for the absent string";
}

TEST_F(KeyEntryTest, NullStringSortsBeforeEveryText) {
  const int number = 5;
  // This record number is higher than the 1 of the named keys below. If null counted as equal to
  // the empty text, the record number would decide and the result would be positive, so the test
  // tells the two apart.
  std::vector<uint8_t> null_name = Key(9, &number, nullptr);
  for (const char* text : {"", "A", "zzz"}) {
    std::vector<uint8_t> named = Key(1, &number, text);
    EXPECT_LT(Compare(null_name, named), 0) << text;
    EXPECT_GT(Compare(named, null_name), 0) << text;
  }
  std::vector<uint8_t> other_null = Key(10, &number, nullptr);
  EXPECT_LT(Compare(null_name, other_null), 0) << "the record number decides";
  // Two fields are compared, both nulls are equal, and the differing record numbers 9 and 10 are
  // not reached.
  EXPECT_EQ(Compare(null_name, other_null, {}, 2), 0);
}

TEST_F(KeyEntryTest, DescendingAndCaseInsensitiveFields) {
  const int one = 1;
  // All four keys share number 1 and record number 1, so the name alone can make a difference.
  std::vector<uint8_t> ab = Key(1, &one, "ab");
  std::vector<uint8_t> abc = Key(1, &one, "abc");
  std::vector<uint8_t> upper = Key(1, &one, "ABC");
  std::vector<uint8_t> none = Key(1, &one, nullptr);
  EXPECT_LT(Compare(ab, abc), 0);
  EXPECT_LT(Compare(upper, abc), 0) << "bytewise 'A' sorts before 'a'";

  // Case and direction are rules of the comparison, not of the stored bytes. The keys built above
  // stay as they are and are compared again under the changed field description.
  keys_.GetItem(1)->CaseInsensitive = true;
  EXPECT_EQ(Compare(upper, abc), 0);
  EXPECT_EQ(Compare(upper, abc, {}, 0, CompareAnsiKeyText), 0);

  keys_.GetItem(1)->Descending = true;
  // A shorter text sorts before a longer one that begins with it, and the descending field turns
  // that result around.
  EXPECT_GT(Compare(ab, abc), 0);
  EXPECT_GT(Compare(none, abc), 0) << "absent sorts after every value when descending";
}

TEST_F(KeyEntryTest, CompareModesMakeOpenBounds) {
  const int one = 1, two = 2;
  // The search key's name is absent and its record number is 0. Were the mode ignored, it would
  // sort before all three entries, so the positive results below come from the mode alone.
  std::vector<uint8_t> search = Key(0, &one, nullptr);
  std::vector<uint8_t> entries[] = {Key(1, &one, "a"), Key(2, &one, "zz"), Key(3, &one, nullptr)};
  for (const auto& entry : entries) {
    // Mode 0 against a normally compared entry gives 0 - 1 = -1. This puts the bound below even
    // the entry with a null name.
    EXPECT_LT(Compare(search, entry, {1, 0}), 0);
    // Mode 2 gives 2 - 1 = 1 and ends the comparison there, so the lower record number of the
    // search key no longer counts.
    EXPECT_GT(Compare(search, entry, {1, 2}), 0);
    // 0x82 without its top bit is 2, the same high mode.
    EXPECT_GT(Compare(search, entry, {1, 0x82}), 0) << "only the low 7 bits count";
  }
  std::vector<uint8_t> later = Key(1, &two, "a");
  // The numbers 1 and 2 differ, so the result is settled before the mode of the second field is
  // reached.
  EXPECT_LT(Compare(search, later, {1, 2}), 0) << "the first field still compares";
  keys_.GetItem(1)->Descending = true;
  EXPECT_LT(Compare(search, entries[0], {1, 0}), 0) << "descending does not turn a mode";

  // Both sides with modes: S's mode minus E's mode.
  EXPECT_EQ(CompareKeys(keys_, k_, search.data(), entries[0].data(), 0, {1, 2}, nullptr,
                        CompareAsciiKeyText),
            1);
  // The first fields are equal, and the second gives 0 - 2 = -2. With no entry modes, as in the
  // call before, the entry's side counts as kModeCompare, hence 2 - 1 = 1 there.
  const TModeList e_modes = {1, 2};
  EXPECT_EQ(CompareKeys(keys_, k_, search.data(), entries[0].data(), 0, {1, 0}, &e_modes,
                        CompareAsciiKeyText),
            -2);
}

TEST_F(KeyEntryTest, KeyFromValuesMatchesKeyFromRecord) {
  const int number = -12;
  std::vector<uint8_t> from_record = Key(33, &number, "Smith");
  std::vector<uint8_t> from_values(static_cast<size_t>(k_) + 1, 0xEE);
  // The third element goes to the hidden field, which takes a value like any other key field. The
  // whole buffers are compared below, including the 0xEE byte after K.
  ConstructKeyBufFromVariants(keys_, k_, Variant(std::vector<Variant>{-12, "Smith", 33}),
                              from_values.data(), nullptr);
  EXPECT_EQ(from_record, from_values);

  // A single value fills the first field; the rest are absent.
  ConstructKeyBufFromVariants(keys_, k_, Variant(-12), from_values.data(), nullptr);
  // The same buffer held a key with all three bits set (0xE0), so 0x80 also shows that building a
  // key clears what was there before.
  EXPECT_EQ(from_values[10], 0x80);
  // One field is compared because over all of them the absent name would sort before "Smith".
  EXPECT_EQ(Compare(from_values, from_record, {}, 1), 0);

  try {
    ConstructKeyBufFromVariants(keys_, k_, Variant("not a number"), from_values.data(),
                                nullptr);
    ADD_FAILURE();
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 10000);
  }
}

TEST_F(KeyEntryTest, OverLongSearchTextNeverWritesPastTheKeyAndComparesInFull) {
  const std::string longest(20, 'm');
  const int one = 1;
  std::vector<uint8_t> stored = Key(1, &one, longest.c_str());

  // 520 characters against a FieldSize of 21: the entry can take just the first 21, and the whole
  // text has to travel separately in full.
  const std::string typed = longest + std::string(500, 'm');  // far beyond the field
  std::vector<uint8_t> key(static_cast<size_t>(k_) + 1, 0xEE);
  std::vector<std::string> full;
  ConstructKeyBufFromVariants(keys_, k_, Variant(std::vector<Variant>{1, typed}), key.data(),
                              &full);
  EXPECT_EQ(key[static_cast<size_t>(k_)], 0xEE);
  EXPECT_EQ(full[1], typed);

  TOptimizedSearchKey search;
  search.BuildFromKey(keys_, key.data(), {});
  // The decoded key so far refers to the cut text inside key. This replaces it with the 520
  // characters, held by the search key itself, while key must still outlive search.
  search.SetFullText(1, full[1]);
  // The typed text begins with all 20 stored characters and goes on, so it sorts after them under
  // both collations. Two fields are compared because the search key has no record number.
  EXPECT_GT(search.Compare(keys_, k_, stored.data(), 2, CompareAsciiKeyText), 0);
  EXPECT_GT(search.Compare(keys_, k_, stored.data(), 2, CompareAnsiKeyText), 0);

  // A record whose size marker claims more than the field holds is cut to the field.
  SetRecord(2, &one, "x");
  // Overwrites the length 1 that SetRecord has just stored.
  PutKeyWord(&record_[static_cast<size_t>(name_->SizeMarkerOffset)], 60000);
  std::vector<uint8_t> cut(static_cast<size_t>(k_) + 1, 0xEE);
  ConstructKeyBuf(keys_, k_, record_.data(), cut.data());
  // The length word is cut along with the text. With 21 text bytes the values end exactly at byte
  // 42, so the key fills K completely and the check of the next byte is at its tightest.
  EXPECT_EQ(GetKeyWord(&cut[15]), 21);
  EXPECT_EQ(cut[static_cast<size_t>(k_)], 0xEE);
}

TEST_F(KeyEntryTest, CorruptEntryLengthIsReported) {
  const int one = 1;
  std::vector<uint8_t> a = Key(1, &one, "a");
  std::vector<uint8_t> b = Key(2, &one, "b");
  // 43 is one more than K, the smallest entry length that must be refused.
  PutKeyWord(b.data(), static_cast<uint16_t>(k_ + 1));
  try {
    Compare(a, b);
    ADD_FAILURE();
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 8581);
    EXPECT_EQ(error.CustomMessage(), "KeySize out of range");
  }
  // Built anew so that the entry length is valid again and the error can come from the string's
  // length alone.
  b = Key(2, &one, "b");
  // Byte 15 starts the string's length word. Both keys have number 1, so the comparison goes on to
  // the name and meets this length.
  PutKeyWord(&b[15], 200);  // string length running past the entry
  EXPECT_THROW(Compare(a, b), EQvoDatabaseError);
}

TEST(KeyBitmap, OneBitPerFieldEightToAByte) {
  EXPECT_EQ(KeyNullBitmapSize(1), 1);
  EXPECT_EQ(KeyNullBitmapSize(8), 1);
  EXPECT_EQ(KeyNullBitmapSize(9), 2);
  EXPECT_EQ(KeyNullBitmapSize(16), 2);

  // Nine Boolean key fields: field 8 is bit 7 of the second byte; a field null after a
  // previous build is absent again.
  TKeyFields keys;
  for (int i = 0; i < 9; ++i) {
    TKeyFieldItem* key = keys.Add();
    key->DataType = ftBoolean;
    key->FieldSize = 1;
    // The nine null flags take bytes 14 to 22 and the nine values bytes 23 to 31, which fills the
    // 32-byte record below to its end.
    key->NullFlagOffset = 14 + i;
    key->RecBufOffset = 23 + i;
  }
  keys.SetNullBitmapSize(KeyNullBitmapSize(9));
  const int k = MaximumKeySize(keys, keys.NullBitmapSize());
  EXPECT_EQ(k, 10 + 2 + 9);
  std::vector<uint8_t> record(32, 0), key(static_cast<size_t>(k), 0);
  // Just the last field is present, so the first bitmap byte stays 0 and the lone value follows
  // the two bitmap bytes directly, at byte 12.
  record[14 + 8] = 1;
  record[23 + 8] = 1;
  ConstructKeyBuf(keys, k, record.data(), key.data());
  EXPECT_EQ(key[10], 0);
  EXPECT_EQ(key[11], 0x80);
  EXPECT_EQ(key[12], 1);

  TOptimizedSearchKey search;
  search.BuildFromKey(keys, key.data(), {});
  std::vector<uint8_t> all(static_cast<size_t>(k), 0);
  // Ones in every byte set all the null flags and give each field the value 1.
  record.assign(32, 1);
  ConstructKeyBuf(keys, k, record.data(), all.data());
  search.BuildFromKey(keys, key.data(), {});
  // Field 0 is absent in the search key and present in the entry, which decides the order before
  // field 8 is looked at.
  EXPECT_LT(search.Compare(keys, k, all.data(), 0, CompareAsciiKeyText), 0);
}

}  // namespace

namespace {

TEST(KeyFieldList, LookupsCopiesAndTheHiddenField) {
  TKeyFields keys;
  TKeyFieldItem* name = keys.Add();
  name->FieldName = "Name";
  name->IndexName = "ByName";
  name->DataType = ftString;
  name->FieldSize = 21;
  name->SizeMarkerOffset = 20;
  // The index name is given in another case on purpose: the count for "BYNAME" below must still
  // include both fields.
  AddHiddenKeyField(keys, "byname", true);
  keys.SetNullBitmapSize(1);

  EXPECT_EQ(keys.FindField("NAME"), name);
  EXPECT_EQ(keys.FindField("City"), nullptr);
  EXPECT_EQ(keys.CountForIndex("BYNAME"), 2);
  const TKeyFieldItem& hidden = *keys.GetItem(1);
  EXPECT_TRUE(hidden.Hidden);
  EXPECT_TRUE(hidden.Descending);
  // These two offsets point at the logical record number and at the record's first byte, which
  // serves as its null flag, so the field is present in any live record.
  EXPECT_EQ(hidden.RecBufOffset, 6);
  EXPECT_EQ(hidden.NullFlagOffset, 0);
  EXPECT_EQ(hidden.PhysicalFieldNo, -1);
  EXPECT_EQ(hidden.KeyIndex, 1);

  TKeyFields copy;
  copy.Assign(keys);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.NullBitmapSize(), 1);
  EXPECT_EQ(copy.GetItem(0)->FieldSize, 21);

  // The pointer from the first Add is still used after a second field was added, so the list must
  // not move its items. Assign checks the source while copying, which is why the copy throws and
  // not the change itself.
  name->SizeMarkerOffset = 0;  // a string without a size marker is a broken definition
  EXPECT_THROW(copy.Assign(keys), EAssertionFailed);
}

}  // namespace

namespace {

// A key field as the tests of many field types describe it.
struct FieldRule {
  TFieldType type;
  int size;
  bool descending;
  bool case_insensitive;
};

// Key fields over records laid out for them: field i with its null flag at byte 2 + i, its
// text length at 16 + 10 i and its value at 18 + 10 i (RuleRecordSize bytes in all).
void MakeKeyFields(const std::vector<FieldRule>& rules, TKeyFields& keys) {
  // Lets one list be refilled for many field lists, as the loops below do.
  keys.Clear();
  int at = 0;
  for (const FieldRule& f : rules) {
    TKeyFieldItem* key = keys.Add();
    key->DataType = f.type;
    key->FieldSize = f.size;
    key->Descending = f.descending;
    key->CaseInsensitive = f.case_insensitive;
    key->IsVariable = f.type == ftString;
    key->NullFlagOffset = 2 + at;
    // Each field owns 10 bytes: 2 for a text length and 8 for the value, so no value may be longer
    // than 8 bytes. Field 1, for example, has its length at 26 and its value at 28 to 35. The null
    // flags begin at byte 2 and must end before byte 16, which limits a list to 14 fields.
    key->SizeMarkerOffset = f.type == ftString ? 16 + 10 * at : 0;
    key->RecBufOffset = 18 + 10 * at;
    ++at;
  }
  keys.SetNullBitmapSize(KeyNullBitmapSize(keys.Count()));
}
size_t RuleRecordSize(const TKeyFields& keys) { return static_cast<size_t>(18 + 10 * keys.Count()); }

// Keys of fixed-size fields compared normally take the short way of a search; it orders
// every pair of entries as the full comparison does, over any number of leading fields,
// with absent values, negative and equal numbers and a descending field, whichever type
// comes first.
TEST(PlainSearchKey, OrdersEveryPairAsTheFullComparison) {
  const uint64_t seed = 8123;
  SCOPED_TRACE("seed " + std::to_string(seed));
  const std::vector<FieldRule> kFields = {
      {ftSmallint, 2, false, false}, {ftInteger, 4, true, false}, {ftWord, 2, false, false},
      {ftBoolean, 1, false, false},  {ftDate, 8, false, false},   {ftFloat, 8, true, false},
      {ftInteger, 4, false, false},  {ftDateTime, 8, false, false}};
  RandomSource random(seed);
  TKeyFields keys;
  std::vector<std::vector<uint8_t>> entries;
  TOptimizedSearchKey search;
  // Rotates the list so that each type leads once; with lead 1 it starts at the descending integer
  // and ends with the small integer. This matters because ComparePlain handles up to two leading
  // fields itself and leaves the others to the loop over all fields.
  for (size_t lead = 0; lead < kFields.size(); ++lead) {
    std::vector<FieldRule> fields(kFields.begin() + static_cast<long>(lead), kFields.end());
    fields.insert(fields.end(), kFields.begin(), kFields.begin() + static_cast<long>(lead));
    SCOPED_TRACE("first field type " + std::to_string(fields[0].type) +
                 (fields[0].descending ? " descending" : ""));
    MakeKeyFields(fields, keys);
    const int k = MaximumKeySize(keys, keys.NullBitmapSize());

    entries.clear();
    for (int i = 0; i < 60; ++i) {
      std::vector<uint8_t> record(RuleRecordSize(keys), 0);
      for (int f = 0; f < keys.Count(); ++f) {
        // About one field in six is absent. Its value bytes are still filled in below, but they do
        // not get into the key.
        record[static_cast<size_t>(2 + f)] = random.Below(6) != 0 ? 1 : 0;
        uint8_t* value = &record[static_cast<size_t>(18 + 10 * f)];
        const int small = static_cast<int>(random.Below(5)) - 2;  // equal values are common
        switch (fields[static_cast<size_t>(f)].type) {
          case ftSmallint: {
            const auto v = static_cast<int16_t>(small * 1000);
            std::memcpy(value, &v, 2);
            break;
          }
          case ftInteger:
            PutKeyDWord(value, static_cast<uint32_t>(small * 70000));
            break;
          case ftWord:
            // The values run from 20000 to 60000. Those above 32767 would turn negative if read as
            // signed, and so sort wrongly.
            PutKeyWord(value, static_cast<uint16_t>(40000 + small * 10000));
            break;
          case ftBoolean:
            value[0] = small > 0 ? 1 : 0;
            break;
          default: {
            const double v = small * 1.5;
            std::memcpy(value, &v, 8);
          }
        }
      }
      std::vector<uint8_t> key(static_cast<size_t>(k), 0);
      ConstructKeyBuf(keys, k, record.data(), key.data());
      entries.push_back(key);
    }
    // The size of a result carries no meaning between the two ways, just its sign.
    auto sign = [](int r) { return (r > 0) - (r < 0); };
    int equal = 0;
    for (const auto& s : entries) {
      search.BuildFromKey(keys, s.data(), {});
      ASSERT_TRUE(search.Plain());
      for (const auto& e : entries) {
        // 0 stands for all fields, so the full comparison is covered at both ends of the loop and
        // each shorter prefix in between.
        for (int n = 0; n <= keys.Count(); ++n) {
          const int full = CompareKeys(keys, k, s.data(), e.data(), n, {}, nullptr,
                                       CompareAsciiKeyText);
          ASSERT_EQ(sign(search.ComparePlain(k, e.data(), n)), sign(full)) << "fields " << n;
          // Here the plain numbers must match, not just their signs.
          ASSERT_EQ(search.Compare(keys, k, e.data(), n, CompareAsciiKeyText),
                    search.ComparePlain(k, e.data(), n));
          equal += full == 0 && n == 2;
        }
      }
    }
    // Each of the 60 entries is also paired with itself, which already gives 60. A higher count
    // proves that different entries were equal over two fields.
    EXPECT_GT(equal, 60) << "pairs equal over leading fields occur";
  }

  // A compare mode, or a text field, takes the full way.
  search.BuildFromKey(keys, entries[0].data(), {kModeCompare, 2});
  // One field with a mode other than kModeCompare is enough to rule out the short way, even though
  // all the fields still have a fixed size.
  EXPECT_FALSE(search.Plain());
  TKeyFieldItem* text = keys.Add();
  text->DataType = ftString;
  text->FieldSize = 10;
  text->NullFlagOffset = 15;
  text->RecBufOffset = 8;
  search.BuildFromKey(keys, entries[0].data(), {});
  EXPECT_FALSE(search.Plain());
}

}  // namespace

namespace {

// Entries sorted among themselves are ordered field by field without decoding either one,
// and sorted by numbers made from their leading fixed-size fields: every pair gets the sign
// the full comparison gives, and a sort gives the full comparison's order and says whether
// two entries are equal, under both collations. Texts with and without case, descending fields,
// absent values, equal values, the extremes of each type and -0 against 0; field lists whose
// numbers cover every field (in one, two or three words), stop at a text, or run out of room.
TEST(KeyEntryOrder, OrdersAndSortsAsTheFullComparison) {
  const uint64_t seed = 5511;
  SCOPED_TRACE("seed " + std::to_string(seed));
  const struct {
    const char* what;
    // The value widths set the number of 64-bit words: 2 + 4 bytes fit in one, 4 + 8 need two and
    // 8 + 8 + 4 need three. In the last case three 8-byte values alone amount to 192 bits, all
    // that three words hold, so later fields must be compared from the entries.
    std::vector<FieldRule> fields;
  } kCases[] = {
      {"a text first",
       {{ftString, 6, false, true}, {ftInteger, 4, true, false}, {ftSmallint, 2, false, false},
        {ftWord, 2, true, false}, {ftBoolean, 1, false, false}, {ftDate, 8, false, false},
        {ftString, 6, true, false}, {ftFloat, 8, true, false}}},
      {"numbers for every field",
       {{ftDate, 8, false, false}, {ftTime, 8, true, false}, {ftInteger, 4, false, false}}},
      {"numbers for every field in one word",
       {{ftSmallint, 2, true, false}, {ftInteger, 4, false, false}}},
      {"numbers for every field in two words",
       {{ftInteger, 4, false, false}, {ftDate, 8, true, false}}},
      {"numbers up to a text",
       {{ftInteger, 4, true, false}, {ftSmallint, 2, false, false}, {ftWord, 2, true, false},
        {ftBoolean, 1, true, false}, {ftString, 6, false, true}, {ftFloat, 8, false, false}}},
      {"more fields than numbers hold",
       {{ftFloat, 8, false, false}, {ftDateTime, 8, true, false}, {ftCurrency, 8, false, false},
        {ftBoolean, 1, false, false}, {ftInteger, 4, false, false}}},
  };
  auto sign = [](int r) { return (r > 0) - (r < 0); };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TKeyFields keys;
    MakeKeyFields(c.fields, keys);
    const int k = MaximumKeySize(keys, keys.NullBitmapSize());

    // Seeded afresh for each case, so changing one field list does not alter the entries of the
    // others.
    RandomSource random(seed);
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < 90; ++i) {
      std::vector<uint8_t> record(RuleRecordSize(keys), 0);
      for (int f = 0; f < keys.Count(); ++f) {
        record[static_cast<size_t>(2 + f)] = random.Below(5) != 0 ? 1 : 0;
        uint8_t* value = &record[static_cast<size_t>(18 + 10 * f)];
        const uint32_t pick = random.Below(4);  // equal values are common
        switch (c.fields[static_cast<size_t>(f)].type) {
          case ftString: {
            // "ab" and "AB" are equal just where the field ignores case, and "" is a present text
            // that must stay apart from an absent one.
            const char* const kTexts[] = {"ab", "AB", "b", ""};
            const std::string text = kTexts[pick];
            PutKeyWord(&record[static_cast<size_t>(16 + 10 * f)],
                       static_cast<uint16_t>(text.size()));
            std::memcpy(value, text.data(), text.size());
            break;
          }
          case ftSmallint: {
            // Taken as unsigned bits, -1 and -32768 would sort after 32767, so a number made from
            // the value has to allow for the sign.
            const int16_t kValues[] = {-32768, -1, 0, 32767};
            std::memcpy(value, &kValues[pick], 2);
            break;
          }
          case ftInteger: {
            const int32_t kValues[] = {INT32_MIN, -70000, 0, INT32_MAX};
            std::memcpy(value, &kValues[pick], 4);
            break;
          }
          case ftWord: {
            const uint16_t kValues[] = {0, 1, 40000, 65535};
            std::memcpy(value, &kValues[pick], 2);
            break;
          }
          case ftBoolean: {
            const uint8_t kValues[] = {0, 1, 1, 255};
            value[0] = kValues[pick];
            break;
          }
          default: {
            // -0.0 and 0.0 compare equal but differ in their bits, so numbers made from the bits
            // must bring the two together.
            const double kValues[] = {-1e300, -0.0, 0.0, 46000.25};
            // Adds -1.5, -3, -4.5 and -6 now and then. The raw bits of negative values grow with
            // their magnitude, so -3 has the larger bit pattern although it is the smaller number.
            const double v = random.Below(8) == 0 ? -1.5 * (pick + 1) : kValues[pick];
            std::memcpy(value, &v, 8);
          }
        }
      }
      std::vector<uint8_t> key(static_cast<size_t>(k), 0);
      ConstructKeyBuf(keys, k, record.data(), key.data());
      entries.push_back(key);
    }
    for (TKeyCompareFunc collation : {CompareAsciiKeyText, CompareAnsiKeyText}) {
      const TKeyEntryOrder order(keys, k, collation);
      auto full = [&](const uint8_t* a, const uint8_t* b) {
        return CompareKeys(keys, k, a, b, 0, {}, nullptr, collation);
      };
      int equal = 0;
      for (const auto& a : entries) {
        for (const auto& b : entries) {
          ASSERT_EQ(sign(order.Compare(a.data(), b.data())), sign(full(a.data(), b.data())));
          // Pairs of an entry with itself are left out, and each remaining pair is counted once in
          // either direction.
          equal += &a != &b && CompareKeys(keys, k, a.data(), b.data(), 2, {}, nullptr,
                                           collation) == 0;
        }
      }
      EXPECT_GT(equal, 20) << "pairs equal over their leading fields occur";

      std::vector<const uint8_t*> sorted;
      // The sort moves pointers, not entries, so the buffers in entries must stay in place while
      // these lists are used.
      for (const auto& entry : entries) sorted.push_back(entry.data());
      const bool distinct = order.Sort(sorted);
      bool all_differ = true;
      for (size_t i = 1; i < sorted.size(); ++i) {
        const int r = full(sorted[i - 1], sorted[i]);
        ASSERT_LE(r, 0) << "position " << i;
        // Comparing neighbours is enough to find duplicates, since equal entries stand next to
        // each other once the order is right.
        if (r == 0) all_differ = false;
      }
      EXPECT_EQ(distinct, all_differ);

      // Entries in order already, or all but one pair, come out in order too.
      std::vector<const uint8_t*> ends_swapped = sorted;
      std::swap(ends_swapped.front(), ends_swapped.back());
      // If the first and last entries were equal, swapping them would leave the list in order and
      // the second run would test nothing new.
      ASSERT_NE(full(sorted.front(), sorted.back()), 0);
      for (std::vector<const uint8_t*>* again : {&sorted, &ends_swapped}) {
        // Whether two entries are equal does not depend on the order they come in, so the answer
        // must be the same as for the first sort.
        EXPECT_EQ(order.Sort(*again), distinct);
        for (size_t i = 1; i < again->size(); ++i)
          ASSERT_LE(full((*again)[i - 1], (*again)[i]), 0) << "position " << i;
      }
    }
  }
}

}  // namespace
