// Tests of the dataset core on memory tables: opening and closing, field round trips of
// every type through Variants and raw bytes, refused lengths, blobs, bookmarks and checks.

#include "engine/storage/qvo_dataset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_file.h"
#include "platform/db/db_error.h"

using dataset_test::ErrorCodeOf;
using dataset_test::TTestQvoDataSet;

namespace {

// The checks drive a TTestQvoDataSet against tables held by a database named "MEMORY". Tests on
// this fixture get an open dataset ds and its database db from TMemoryItems. The plain tests build
// their own in a fixed order: open the database, register a table definition with MemoryTableMgr,
// give the dataset its database, table name and memory flag, then call DataSetOpen. Record work
// runs through one current buffer: NewRecord starts it, Set or a raw write fills it, and AddRecord
// or UpdateRecord stores it. Refusals are compared by number through ErrorCodeOf, where 0 means
// that nothing was raised.
class MemoryDataSetTest : public ::testing::Test, public dataset_test::TMemoryItems {};

}  // namespace

// Walks one dataset through its missing prerequisites in the order the open checks them: database,
// table name, then the table itself. The same object is reused, so each refused open must leave it
// closed and ready for another attempt.
TEST(QvoDataSet, OpenNeedsDatabaseAndTableName) {
  TTestQvoDataSet ds;
  EXPECT_EQ(10112, ErrorCodeOf([&] { ds.DataSetOpen(); }));
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  ds.SetDataBase(&db);
  EXPECT_EQ(10024, ErrorCodeOf([&] { ds.DataSetOpen(); }));
  ds.SetTableName("Missing");
  ds.SetMemory(true);
  EXPECT_NE(0, ErrorCodeOf([&] { ds.DataSetOpen(); }));
  EXPECT_FALSE(ds.IsOpen());
}

TEST_F(MemoryDataSetTest, OpenBuildsBuffersAndPicksFirstVisibleIndex) {
  EXPECT_TRUE(ds.IsOpen());
  // The buffer is 12 bytes longer than the stored record, so copies of it must be sized with
  // GetRecordBufferSize and not with RecordSize.
  EXPECT_EQ(ds.TableDef().RecordSize() + 12, ds.GetRecordBufferSize());
  EXPECT_EQ("PK", ds.CurrentIndexName());
  // The stamp is the table ID moved up four bits with 9 in the low four; a table ID of 3 would
  // give 3 * 16 + 9 = 57.
  EXPECT_EQ(ds.TableDef().TableID() * 16 + 9, ds.TableStamp());
  EXPECT_EQ(12, ds.FieldCount());
  EXPECT_EQ(2, ds.VisibleIndexCount());
  EXPECT_EQ(1, ds.KeyFieldCount());
  // The field is called "Name", so the lowercase lookup shows that letter case does not matter
  // here. A field that no index covers raises 9997 instead of returning an empty name.
  EXPECT_EQ("ByName", ds.FindIndexForFields("name"));
  EXPECT_EQ(9997, ErrorCodeOf([&] { ds.FindIndexForFields("Int"); }));
  // The table name is locked while the dataset is open.
  EXPECT_THROW(ds.SetTableName("Other"), EDatabaseError);
  TIndexDef index_def;
  ds.IndexDefFromIndexItem(1, index_def);
  EXPECT_EQ("ByName", index_def.Name());
  EXPECT_EQ("Name", index_def.Fields());
  TFieldDef field_def;
  ds.FieldDefFromInternalField(ds.FieldIndexByName("Name"), field_def);
  EXPECT_EQ(10, field_def.Size());
  EXPECT_EQ(ftString, field_def.DataType());
  // The result tells whether this call closed anything, so a second close is harmless and returns
  // false.
  EXPECT_TRUE(ds.CloseDataSet());
  EXPECT_FALSE(ds.CloseDataSet());
  EXPECT_EQ(0, ds.RecordState());
}

TEST_F(MemoryDataSetTest, EveryFieldTypeRoundTripsThroughVariants) {
  struct Case {
    const char* field;
    Variant value;
  } cases[] = {
      {"ID", Variant(7)},
      {"Name", Variant("abcdefghij")},  // exactly the declared size
      {"Small", Variant(-5)},
      {"Int", Variant(-2000000000)},
      {"Word", Variant(65531)},
      {"Flag", Variant(true)},
      {"Float", Variant(3.25)},
      {"Money", Variant(12.5)},
      {"Day", Variant::FromDateTime(45000)},
      {"Time", Variant::FromDateTime(0.75)},
      {"Stamp", Variant::FromDateTime(45000.5)},
  };
  // Each field gets a fresh record, a value and then NULL, so the null state must switch both
  // ways. The values -5 for Small and 65531 for Word share the same low sixteen bits, which
  // exposes a read with the wrong sign.
  for (const Case& c : cases) {
    ds.NewRecord();
    ds.Set(c.field, c.value);
    EXPECT_TRUE(VarSameValue(c.value, ds.Get(c.field))) << c.field;
    EXPECT_FALSE(ds.IsFieldNull(nullptr, ds.FieldIndexByName(c.field))) << c.field;
    ds.Set(c.field, Variant::Null());
    EXPECT_TRUE(ds.Get(c.field).IsNull()) << c.field;
  }
  // Wider values are cut the way the stored type holds them.
  ds.Set("Small", Variant(65535));
  // 65535 is FFFF in hexadecimal; its sixteen bits read back as a signed number give -1. No range
  // error is raised.
  EXPECT_EQ(-1, ds.Get("Small").AsInteger());
  const int memo = ds.FieldIndexByName("Notes");
  Variant value;
  // Blob fields cannot pass through Variants in either direction; they go through the field stream
  // methods.
  EXPECT_EQ(10000, ErrorCodeOf([&] { ds.DataSetGetFieldDataAsVariant(memo, value); }));
  EXPECT_EQ(10000, ErrorCodeOf([&] { ds.DataSetSetFieldDataAsVariant(memo, Variant("x")); }));
}

TEST_F(MemoryDataSetTest, TooLongTextIsRefusedAndBufferUnchanged) {
  ds.NewRecord();
  ds.Set("Name", Variant("short"));
  // The snapshot covers the whole record buffer, not just the text, so a length or null marker
  // changed before the refusal would show up too.
  std::vector<uint8_t> before(static_cast<size_t>(ds.GetRecordBufferSize()));
  ds.CopyRecBufTo(before.data());
  const int name = ds.FieldIndexByName("Name");
  std::string message;
  // The text has 11 characters and the field holds 10. The same limit must apply on all three
  // write paths: by Variant, by raw bytes, and by raw bytes into a given record buffer.
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.Set("Name", Variant("abcdefghijk")); }, &message));
  EXPECT_NE(std::string::npos, message.find("Field data length is out of range"));
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.DataSetSetFieldData(name, 11, "abcdefghijk", false); }));
  EXPECT_EQ(8581, ErrorCodeOf([&] {
              ds.DataSetSetFieldDataToRecBuf(name, 11, nullptr, "abcdefghijk", false);
            }));
  std::vector<uint8_t> after(before.size());
  ds.CopyRecBufTo(after.data());
  EXPECT_EQ(before, after);
  EXPECT_EQ("short", ds.Get("Name").AsString());
}

TEST_F(MemoryDataSetTest, RawAccessCopiesZeroFilledAndRefusesBlobs) {
  ds.NewRecord();
  const int name = ds.FieldIndexByName("Name");
  ds.DataSetSetFieldData(name, 3, "abc", false);
  EXPECT_EQ(2, ds.RecordState());
  EXPECT_EQ(3, ds.GetFieldLength(name));
  char dest[11];
  // Filling the target with 'x' makes untouched bytes visible. The read must write all 11 bytes,
  // the declared 10 plus one: three letters and eight zeros.
  std::memset(dest, 'x', sizeof dest);
  bool is_null = true;
  ds.DataSetReadFieldData(name, is_null, dest);
  EXPECT_FALSE(is_null);
  EXPECT_EQ(0, std::memcmp(dest, "abc\0\0\0\0\0\0\0\0", 11));
  const int integer = ds.FieldIndexByName("Int");
  const int32_t minus = -9;
  // With a length of -1 the caller leaves the size to the field type, and the full integer is
  // still stored.
  ds.DataSetSetFieldData(integer, -1, &minus, false);
  EXPECT_EQ(-9, ds.Get("Int").AsInteger());
  const int memo = ds.FieldIndexByName("Notes");
  std::string message;
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.DataSetReadFieldData(memo, is_null, dest); }, &message));
  EXPECT_NE(std::string::npos, message.find("Unable to use this method to access blob fields"));
  TMemoryStream stream;
  // Reading a blob as raw bytes and reading a plain field as a stream both raise 8581, so the
  // message text tells them apart. Writing a stream to a plain field has its own code, 10753.
  EXPECT_EQ(8581, ErrorCodeOf([&] { ds.DataSetGetFieldStream(integer, is_null, stream); },
                              &message));
  EXPECT_NE(std::string::npos, message.find("Unable to use this method to access non-blob fields"));
  EXPECT_EQ(10753, ErrorCodeOf([&] { ds.DataSetSetFieldStream(integer, false, &stream); }));
}

TEST_F(MemoryDataSetTest, BlobStreamsAreStagedWrittenAndReadBack) {
  const int memo = ds.FieldIndexByName("Notes");
  ds.NewRecord();
  ds.Set("Name", Variant("blob"));
  // An empty stream on a field without a blob changes nothing.
  TMemoryStream empty;
  ds.DataSetSetFieldStream(memo, false, &empty);
  bool is_null = false;
  TMemoryStream out;
  ds.DataSetGetFieldStream(memo, is_null, out);
  EXPECT_TRUE(is_null);

  // 300 bytes need at least five blocks of 64, so the text survives only if the blocks are linked
  // and read back in order.
  std::string text(300, 'q');  // several 64-byte blocks
  TMemoryStream in;
  in.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  ds.DataSetSetFieldStream(memo, false, &in);
  ds.AddRecord(true);
  // The row is looked up again so that the stream is read for a stored record. The lookup must
  // succeed before the following reads mean anything.
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("blob")));
  TMemoryStream back;
  ds.DataSetGetFieldStream(memo, is_null, back);
  EXPECT_FALSE(is_null);
  EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(back.Memory()),
                              static_cast<size_t>(back.Size())));

  // An empty stream and an update free the blob and leave the field NULL.
  ds.DataSetSetFieldStream(memo, false, &empty);
  ds.UpdateRecord();
  ASSERT_TRUE(ds.Find("ByName", "Name", Variant("blob")));
  EXPECT_TRUE(ds.IsFieldNull(nullptr, memo));
}

TEST_F(MemoryDataSetTest, BookmarksCarryAddressAndLogicalNumber) {
  ds.NewRecord();
  ds.Set("Name", Variant("mark"));
  ds.AddRecord(true);
  // The bookmark is two little-endian 32-bit numbers: the record address in bytes 0 to 3 and the
  // logical record number in bytes 4 to 7.
  uint8_t bookmark[8];
  ds.GetBookmarkFromRecBuf(nullptr, bookmark);
  EXPECT_EQ(ds.GetCurrentRecAddr(), GetLE32(bookmark));
  EXPECT_EQ(1u, GetLE32(bookmark + 4));
  EXPECT_TRUE(ds.IsBookmarkValid(bookmark));
  // Only the number is changed and the address stays right, so a correct address alone does not
  // make a bookmark valid.
  PutLE32(bookmark + 4, 2);
  EXPECT_FALSE(ds.IsBookmarkValid(bookmark));
  EXPECT_FALSE(ds.IsBookmarkValid(nullptr));
}

TEST_F(MemoryDataSetTest, PendingBlobCacheByAddressAndField) {
  ds.NewRecord();
  // The trailer is filled by hand because this record is never added to the table. It must be set
  // before the cache is used and stay the same between storing and looking up.
  ds.SetRecBufTrailer(nullptr, 1, 77);
  TMemoryStream stream;
  EXPECT_FALSE(ds.GetPendingBlob(nullptr, 11, stream));
  TMemoryStream content;
  content.WriteBuffer("hello", 5);
  ds.SetPendingBlob(nullptr, 11, &content);
  ASSERT_TRUE(ds.GetPendingBlob(nullptr, 11, stream));
  EXPECT_EQ(5, stream.Size());
  ds.ClearPendingBlobs();
  EXPECT_FALSE(ds.GetPendingBlob(nullptr, 11, stream));
}

TEST(QvoDataSet, PrivilegesAreCheckedOnNonInternalTables) {
  TTestQvoDataSet ds;
  // The check passes when the bit of the second argument is present in the first. 2048 lacks 256
  // and is refused; 256 | 2048 = 2304 contains it.
  EXPECT_EQ(10624, ErrorCodeOf([&] { ds.CheckPrivilegePresent(2048, 256); }));
  EXPECT_EQ(0, ErrorCodeOf([&] { ds.CheckPrivilegePresent(256 | 2048, 256); }));
  // A dataset that was never opened reports no rights to modify.
  EXPECT_TRUE(ds.HasNoModifyRights());
}

TEST(QvoDataSet, EncryptedTableNeedsTheMatchingStoredName) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  for (const char* stored_for : {"Secret", "Other"}) {
    TTableDef def;
    dataset_test::FillItems(def, "Secret", true);
    def.SetEncryptionLevel(encWeak);
    def.SetEncrypted(true);
    // The stored name is derived from a table name, the encryption level and the weak key of
    // default settings. The first round derives it from the table's own name, the second from
    // "Other" for a table called "Secret2".
    def.SetAltName(TableAltName(stored_for, encWeak, TQvoKeySettings().WeakKey));
    const std::string table = std::string("Secret") + (stored_for[0] == 'S' ? "" : "2");
    // FillItems was given "Secret", so the definition must be renamed to match the name it is
    // registered under.
    def.SetTableName(table);
    db.MemoryTableMgr()->CreateTableDef(table, def);
    TTestQvoDataSet ds;
    ds.SetDataBase(&db);
    ds.SetTableName(table);
    ds.SetMemory(true);
    std::string message;
    const int code = ErrorCodeOf([&] { ds.DataSetOpen(); }, &message);
    if (stored_for[0] == 'S') {
      EXPECT_EQ(0, code) << message;
      EXPECT_TRUE(ds.IsOpen());
    } else {
      EXPECT_EQ(8961, code);
      EXPECT_NE(std::string::npos, message.find("The encrpytion key is not valid or corrupted"));
      EXPECT_FALSE(ds.IsOpen());
      // A refused open must also give back its hold on the table, or the manager would go on
      // counting it as open.
      EXPECT_EQ(0, db.MemoryTableMgr()->GetOpenCount(table));
    }
  }
}

TEST(QvoDataSet, EncryptedTableOpensUnderAnyLetterCaseOfItsName) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  TTableDef def;
  dataset_test::FillItems(def, "Secret", true);
  def.SetEncryptionLevel(encWeak);
  def.SetEncrypted(true);
  // The stored name is made from "Secret" while the dataset asks for "SECRET" and "secret". Both
  // the table lookup and the key check must therefore ignore letter case.
  def.SetAltName(TableAltName("Secret", encWeak, TQvoKeySettings().WeakKey));
  db.MemoryTableMgr()->CreateTableDef("Secret", def);
  for (const char* name : {"SECRET", "secret"}) {
    TTestQvoDataSet ds;
    ds.SetDataBase(&db);
    ds.SetTableName(name);
    ds.SetMemory(true);
    std::string message;
    EXPECT_EQ(0, ErrorCodeOf([&] { ds.DataSetOpen(); }, &message)) << name << ": " << message;
    EXPECT_TRUE(ds.IsOpen());
  }
}

TEST(QvoDataSet, OnlyLogicalRecNoIndexBecomesCurrent) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  TTableDef def;
  def.SetTableName("Plain");
  def.SetMemory(true);
  tabledefs_test::AddField(def, "Value", ftInteger);
  tabledefs_test::LayOut(def);
  tabledefs_test::AddIndex(def, {"_LogicalRecNo", {}});
  db.MemoryTableMgr()->CreateTableDef("Plain", def);
  TTestQvoDataSet ds;
  ds.SetDataBase(&db);
  ds.SetTableName("Plain");
  ds.SetMemory(true);
  // No index has this name. Opening does not fail on it but falls back to the one index the table
  // has.
  ds.InternalSetIndexName("Whatever");
  ds.DataSetOpen();
  EXPECT_EQ("_LogicalRecNo", ds.CurrentIndexName());
  for (int i = 0; i < 3; ++i) {
    ds.NewRecord();
    ds.Set("Value", Variant(10 * i));
    ds.AddRecord(false);
  }
  EXPECT_EQ(3, ds.Count());
  // After three additions the current buffer carries the number of the last record added, counted
  // from 1.
  EXPECT_EQ(3u, ds.GetRecBufRecNo(nullptr));
}

TEST_F(MemoryDataSetTest, FieldRightsHideOrLockFields) {
  TInternalFields& fields = ds.GetInternalFields();
  fields.FindField("Name")->FieldRights = 0;                         // neither read nor update
  fields.FindField("Int")->FieldRights = static_cast<int>(kPrivReadData);  // read only
  // The field objects are made by hand, all as integer fields, because only their visibility and
  // read-only state matter here. Small keeps its rights and serves as the control.
  for (const char* name : {"Name", "Int", "Small"}) {
    TField& field = ds.Fields().Add(std::make_unique<TIntegerField>());
    field.SetFieldName(name);
    field.SetFieldNo(ds.Fields().Count());
  }
  // The rights were changed on the internal fields after opening, so they reach the field objects
  // only through this call.
  ds.ApplyFieldRights();
  EXPECT_FALSE(ds.FieldByName("Name").Visible());
  EXPECT_TRUE(ds.FieldByName("Name").ReadOnly());
  EXPECT_TRUE(ds.FieldByName("Int").Visible());
  EXPECT_TRUE(ds.FieldByName("Int").ReadOnly());
  EXPECT_TRUE(ds.FieldByName("Small").Visible());
  EXPECT_FALSE(ds.FieldByName("Small").ReadOnly());
  // Writing a field without update rights is refused.
  const int name = ds.FieldIndexByName("Name");
  // One byte fits the field, so the length check cannot be the cause; the refusal comes from the
  // rights, with the same code as a failed privilege check.
  EXPECT_EQ(10624, ErrorCodeOf([&] { ds.DataSetSetFieldData(name, 1, "x", false); }));
}

// Fields copied as stored from another table's record leave the same bytes as the same values
// stored one by one; fields of another type or of a size the values may not fit are not
// planned for a stored copy.
TEST_F(MemoryDataSetTest, FieldsCopiedAsStoredMatchTheSameValuesStoredOneByOne) {
  TTableDef def;
  def.SetTableName("Copy");
  def.SetMemory(true);
  // Name holds up to 10 characters, so Wide with 20 can take any of its values, while Narrow with
  // 5 could not take the longest.
  tabledefs_test::AddField(def, "Wide", ftString, 20);
  tabledefs_test::AddField(def, "Narrow", ftString, 5);
  tabledefs_test::AddField(def, "Small", ftSmallint);
  tabledefs_test::AddField(def, "Int", ftInteger);
  tabledefs_test::AddField(def, "Real", ftFloat);
  tabledefs_test::AddField(def, "Day", ftDate);
  tabledefs_test::AddField(def, "Stamp", ftDateTime);
  tabledefs_test::AddField(def, "Flag", ftBoolean);
  tabledefs_test::LayOut(def);
  tabledefs_test::AddIndex(def, {"_LogicalRecNo", {}});
  db.MemoryTableMgr()->CreateTableDef("Copy", def);
  TTestQvoDataSet copy;
  copy.SetDataBase(&db);
  copy.SetTableName("Copy");
  copy.SetMemory(true);
  copy.DataSetOpen();

  const struct {
    const char* from;
    const char* to;
    bool planned;
  } plans[] = {
      {"Name", "Wide", true},   {"Name", "Narrow", false}, {"Small", "Small", true},
      {"Int", "Int", true},     {"Int", "Real", false},    {"Day", "Day", true},
      {"Stamp", "Stamp", true}, {"Day", "Stamp", false},   {"Flag", "Flag", true},
  };
  // The user may write Flag but not read it.
  ds.GetInternalFields().FindField("Flag")->FieldRights = static_cast<int>(kPrivUpdateData);
  std::vector<TQvoDataSet::TStoredFieldCopy> copies;
  for (const auto& p : plans) {
    TQvoDataSet::TStoredFieldCopy planned;
    // Planning looks at type and declared size, not at the current values. Flag is still planned
    // although it cannot be read; the copy itself must then leave it NULL.
    EXPECT_EQ(p.planned, copy.PlanStoredFieldCopy(ds, ds.FieldIndexByName(p.from),
                                                  copy.FieldIndexByName(p.to), planned))
        << p.from << " -> " << p.to;
    if (p.planned) copies.push_back(planned);
  }

  using TValues = std::vector<std::pair<const char*, Variant>>;
  // These values fill the target before each copy, so bytes left behind by a longer text or a
  // cleared field would show in the comparison.
  const TValues longest = {{"Name", Variant("abcdefghij")}, {"Small", Variant(-3)},
                           {"Int", Variant(7)},             {"Day", Variant::FromDateTime(45000)},
                           {"Stamp", Variant::FromDateTime(45000.5)}, {"Flag", Variant(true)}};
  const TValues rows[] = {
      longest,
      {},  // every field NULL
      {{"Name", Variant("")}, {"Int", Variant(-2000000000)}},
      {{"Name", Variant("ab")}, {"Small", Variant(0)}, {"Stamp", Variant::FromDateTime(0.25)}},
  };
  auto target = [](const char* from) {
    return std::string(from) == "Name" ? "Wide" : from;
  };
  auto image = [&copy] {
    std::vector<uint8_t> bytes(static_cast<size_t>(copy.GetRecordBufferSize()));
    copy.CopyRecBufTo(bytes.data());
    return bytes;
  };
  int row = 0;
  for (const TValues& values : rows) {
    ds.NewRecord();
    for (const auto& [field, value] : values) ds.Set(field, value);
    // Copied over a row that held the longest values.
    copy.NewRecord();
    for (const auto& [field, value] : longest) copy.Set(target(field), value);
    // Copies the planned fields straight from the source record buffer. With "ab" over
    // "abcdefghij", the eight old letters must end up exactly as an ordinary Set would leave them.
    copy.CopyStoredFields(ds, ds.RecordBuffer(), copies);
    const std::vector<uint8_t> copied = image();
    copy.NewRecord();
    // The reference row starts from the same longest values, is set to NULL and then filled field
    // by field, so both ways begin with identical old content.
    for (const auto& [field, value] : longest) copy.Set(target(field), value);
    for (const char* field : {"Name", "Small", "Int", "Day", "Stamp"})
      copy.Set(target(field), Variant::Null());
    // Flag is skipped even when the source row has a value, since the copy may not reveal it.
    for (const auto& [field, value] : values)
      if (std::string(field) != "Flag") copy.Set(target(field), value);
    copy.Set("Flag", Variant::Null());  // not readable in the source
    EXPECT_EQ(image(), copied) << "row " << row;
    ++row;
  }

  // A text whose stored length does not fit is refused.
  ds.NewRecord();
  ds.Set("Name", Variant("abc"));
  const TInternalFieldItem& name = *ds.GetInternalFields().FindField("Name");
  // Overwrites the 16-bit length marker of Name with 30, more than the 10 of the source field and
  // the 20 of Wide. The copy has to check the stored length of each text, because planning saw
  // only the declared sizes.
  PutLE16(ds.RecordBuffer() + name.SizeMarkerOffset, 30);
  EXPECT_EQ(8581, ErrorCodeOf([&] { copy.CopyStoredFields(ds, ds.RecordBuffer(), copies); }));
}
