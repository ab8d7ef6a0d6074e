// Tests of the table components on the in-memory database: walks, record numbers and counts,
// ranges, key searches, record filters, locate and lookup, bookmarks, new-record values,
// master-detail ranges and blob streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/base_hash.h"
#include "engine/storage/tables_test_support.h"
#include "platform/core/random.h"
#include "platform/db/data_source.h"
#include "platform/db/db_error.h"

using dataset_test::ErrorCodeOf;
using tables_test::AddContact;

namespace {

class MemoryTableTest : public ::testing::Test, public tables_test::TMemoryContacts {
 protected:
  // Ten contacts with Int 1..10; Last "L01".."L10", First "F", City "C" + (n % 3).
  void AddTen() {
    table.Open();
    for (int n = 1; n <= 10; ++n) {
      char last[16];
      std::snprintf(last, sizeof last, "L%02d", n);
      AddContact(table, Variant(last), Variant("F"), Variant("C" + std::to_string(n % 3)), n);
    }
    table.First();
  }
  std::vector<int> Walk() {
    std::vector<int> values;
    for (table.First(); !table.Eof(); table.Next())
      values.push_back(table.FieldByName("Int").AsInteger());
    return values;
  }
};

TEST_F(MemoryTableTest, WalkCountsAndRecordNumbersFollowTheCurrentIndex) {
  AddTen();
  EXPECT_EQ(10, table.RecordCount());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Walk());
  table.SetIndexName("ByCity");
  // C0: 3 6 9, C1: 1 4 7 10, C2: 2 5 8 (insertion order inside one city).
  EXPECT_EQ((std::vector<int>{3, 6, 9, 1, 4, 7, 10, 2, 5, 8}), Walk());
  table.Last();
  EXPECT_EQ(10, table.RecNo());
  table.SetRecNo(4);
  EXPECT_EQ(1, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(4, table.RecNo());
  EXPECT_EQ("ByCity", table.GetIndexName());
}

// Regression: a record appended under an index where it does not sort last was followed by
// the last record of the index; the cursor stays on what was written, also after an edit
// that moves a record and after a delete (the record after it).
TEST_F(MemoryTableTest, PostLeavesTheCursorOnTheRecordWrittenWhereverItsKeySorts) {
  AddTen();
  table.SetIndexName("ByCity");  // C0: 3 6 9, C1: 1 4 7 10, C2: 2 5 8
  const struct {
    const char* city;
    int number, recno;
  } cases[] = {{"C0", 71, 4}, {"C1", 72, 9}, {"A", 73, 1}, {"C9", 74, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.city);
    AddContact(table, Variant("New"), Variant("F"), Variant(c.city), c.number);
    EXPECT_EQ(c.number, table.FieldByName("Int").AsInteger());
    EXPECT_EQ(c.recno, table.RecNo());
  }
  table.FindKey({Variant("C2")});
  table.Edit();
  table.FieldByName("City").SetValue(Variant("C0"));
  table.Post();
  EXPECT_EQ(2, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(2, table.RecNo()) << "after A and before 3: equal cities keep the record order";
  table.FindKey({Variant("C2")});
  table.Delete();
  EXPECT_EQ(8, table.FieldByName("Int").AsInteger());
  table.Delete();
  EXPECT_EQ(74, table.FieldByName("Int").AsInteger());
  table.Delete();  // the last one: the record before it
  EXPECT_EQ(72, table.FieldByName("Int").AsInteger());
}

TEST_F(MemoryTableTest, RangePositionsCountsAndRecordNumbers) {
  AddTen();
  table.SetRange({Variant(5)}, {Variant(9)});
  EXPECT_EQ(5, table.RecordCount());
  EXPECT_EQ((std::vector<int>{5, 6, 7, 8, 9}), Walk());
  table.First();
  table.MoveBy(2);
  EXPECT_EQ(7, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(3, table.RecNo());
  table.SetRecNo(6);  // beyond the range: no move
  EXPECT_EQ(7, table.FieldByName("Int").AsInteger());
  table.SetRecNo(5);
  EXPECT_EQ(9, table.FieldByName("Int").AsInteger());
  table.Last();
  EXPECT_EQ(5, table.RecNo());
  table.CancelRange();
  EXPECT_EQ(10, table.RecordCount());
}

TEST_F(MemoryTableTest, RangeWhoseStartSortsAfterItsEndIsEmpty) {
  AddTen();
  table.SetRange({Variant(8)}, {Variant(3)});
  EXPECT_EQ(0, table.RecordCount());
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(0, table.RecNo());
}

TEST_F(MemoryTableTest, RangeOnLeadingFieldsCoversEveryValueOfTheOthers) {
  AddTen();
  table.SetIndexName("ByCity");
  table.SetRange({Variant("c1")}, {Variant("C1")});
  EXPECT_EQ((std::vector<int>{1, 4, 7, 10}), Walk());
  EXPECT_EQ(4, table.RecordCount());
  // A find outside the range: exact fails, at-or-before moves to the range's last record.
  EXPECT_FALSE(table.FindKey({Variant("C2")}));
}

TEST_F(MemoryTableTest, FindKeyAndGotoKeyOnLeadingFields) {
  AddTen();
  table.SetIndexName("ByName");
  EXPECT_TRUE(table.FindKey({Variant("L07")}));
  EXPECT_EQ(7, table.FieldByName("Int").AsInteger());
  EXPECT_FALSE(table.FindKey({Variant("L99")}));
  EXPECT_EQ(7, table.FieldByName("Int").AsInteger());  // stays near its record
  table.SetKey();
  table.FieldByName("Last").SetAsString("L03");
  table.FieldByName("First").SetAsString("F");
  EXPECT_TRUE(table.GotoKey());
  EXPECT_EQ(3, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(TDataSetState::dsBrowse, table.State());
}

TEST_F(MemoryTableTest, FilterCountsAndRecordNumbersWithinFilteredRecords) {
  AddTen();
  table.SetOnFilterRecord([](TDataSet& ds, bool& accept) {
    const int n = ds.FieldByName("Int").AsInteger();
    accept = n == 2 || n == 5 || n == 9;
  });
  table.SetFiltered(true);
  EXPECT_EQ(3, table.RecordCount());
  EXPECT_EQ((std::vector<int>{2, 5, 9}), Walk());
  table.First();
  table.Next();
  EXPECT_EQ(5, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(5, table.RecNo());  // positions in the whole index
  table.Last();
  table.Prior();
  EXPECT_EQ(5, table.FieldByName("Int").AsInteger());
  table.SetFiltered(false);
  EXPECT_EQ(10, table.RecordCount());
}

TEST_F(MemoryTableTest, FilterInsideARangeCountsOnlyRecordsOfTheRange) {
  AddTen();
  table.SetRange({Variant(3)}, {Variant(8)});
  table.SetOnFilterRecord(
      [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Int").AsInteger() % 2 == 0; });
  table.SetFiltered(true);
  EXPECT_EQ((std::vector<int>{4, 6, 8}), Walk());
  EXPECT_EQ(3, table.RecordCount());
}

TEST_F(MemoryTableTest, FilterTextInAProgramWithoutTheSqlLibraryRaises10051) {
  AddTen();
  table.SetFilter("Int > 3");
  std::string message;
  EXPECT_EQ(10051, ErrorCodeOf([&] { table.SetFiltered(true); }, &message));
  EXPECT_NE(std::string::npos, message.find("no filter expression manager"));
}

TEST_F(MemoryTableTest, FindFirstSearchesThroughTheFilterAndLeavesTheTableUnfiltered) {
  AddTen();
  table.SetOnFilterRecord(
      [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Int").AsInteger() > 6; });
  EXPECT_TRUE(table.FindFirst());
  EXPECT_EQ(7, table.FieldByName("Int").AsInteger());
  EXPECT_TRUE(table.FindNext());
  EXPECT_EQ(8, table.FieldByName("Int").AsInteger());
  EXPECT_FALSE(table.Filtered());
  EXPECT_EQ(10, table.RecordCount());
}

TEST_F(MemoryTableTest, LocateCases) {
  table.Open();
  AddContact(table, Variant("Smith"), Variant("Anna"), Variant("Oslo"), 1);
  AddContact(table, Variant("smith"), Variant("Bert"), Variant("Rome"), 2);
  AddContact(table, Variant("Jones"), Variant("Carl"), Variant::Null(), 3);
  AddContact(table, Variant("Smythe"), Variant("Dora"), Variant("Oslo"), 4);
  struct Case {
    const char* fields;
    Variant values;
    TLocateOptions options;
    int expected;  // Int of the record found, 0 for none
  };
  const Case cases[] = {
      {"Last;First", VarArrayOf({Variant("Smith"), Variant("Anna")}), 0, 1},
      {"First;Last", VarArrayOf({Variant("Bert"), Variant("smith")}), 0, 2},
      {"Last", Variant("SMITH"), 0, 0},
      {"Last", Variant("SMITH"), loCaseInsensitive, 1},
      {"Last;First", VarArrayOf({Variant("SMITH"), Variant("bert")}), loCaseInsensitive, 2},
      {"Last", Variant("Smy"), loPartialKey, 4},
      {"Last", Variant("Sm"), loPartialKey, 1},
      {"City", Variant::Null(), 0, 3},
      {"City;Int", VarArrayOf({Variant("Oslo"), Variant(4)}), 0, 4},
      {"Int", Variant(3), 0, 3},
      {"Int", Variant(99), 0, 0},
  };
  for (const Case& c : cases) {
    table.First();
    const bool found = table.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(c.expected != 0, found) << c.fields << " " << c.values.AsString() << " " << int(c.options);
    EXPECT_EQ(c.expected != 0 ? c.expected : 1, table.FieldByName("Int").AsInteger()) << c.fields;
  }
}

TEST_F(MemoryTableTest, LookupLeavesThePositionWhereItWas) {
  AddTen();
  table.SetRecNo(4);
  EXPECT_EQ("L07", table.Lookup("Int", Variant(7), "Last").AsString());
  EXPECT_TRUE(VarIsNull(table.Lookup("Int", Variant(70), "Last")));
  EXPECT_EQ(4, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(TDataSetState::dsBrowse, table.State());
}

TEST_F(MemoryTableTest, BookmarkOfADeletedRecordRaises) {
  AddTen();
  table.SetRecNo(3);
  const TBookmark mark = table.GetBookmark();
  table.Delete();
  EXPECT_EQ(10021, ErrorCodeOf([&] { table.GotoBookmark(mark); }));
  table.SetRecNo(5);
  const TBookmark other = table.GetBookmark();
  table.First();
  table.GotoBookmark(other);
  EXPECT_EQ(6, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(1, table.CompareBookmarks(mark, other));
  EXPECT_EQ(1, table.CompareBookmarks(other, mark));
}

TEST_F(MemoryTableTest, NewRecordTakesDefaultExpressions) {
  table.Open();
  table.FieldByName("City").SetDefaultExpression("Bergen");
  table.FieldByName("Int").SetDefaultExpression("42");
  table.Append();
  EXPECT_EQ("Bergen", table.FieldByName("City").AsString());
  EXPECT_EQ(42, table.FieldByName("Int").AsInteger());
  table.FieldByName("Last").SetAsString("Berg");
  table.Post();
  table.First();
  EXPECT_EQ("Bergen", table.FieldByName("City").AsString());
}

TEST_F(MemoryTableTest, DatesKeepTheirValueThroughTheNativeFormat) {
  table.Open();
  table.Append();
  table.FieldByName("Born").SetAsDateTime(45000.0);
  table.Post();
  table.First();
  EXPECT_DOUBLE_EQ(45000.0, table.FieldByName("Born").AsDateTime());
}

// An open in-memory table of fields (name, type, size) behind an autoinc "ID" primary key,
// with an index "By<field>" on indexed when given.
struct TScratchTable {
  struct TColumn {
    const char* name;
    TFieldType type;
    int size;
  };
  TScratchTable(const char* name, std::vector<TColumn> fields, const char* indexed = nullptr) {
    using namespace tabledefs_test;
    db.SetDataBaseName("MEMORY");
    db.Open();
    TTableDef def;
    def.SetTableName(name);
    def.SetMemory(true);
    def.SetVersion(kEngineVersion);
    AddField(def, "ID", ftAutoInc);
    for (const TColumn& field : fields) AddField(def, field.name, field.type, field.size);
    LayOut(def);
    AddIndex(def, {"PK", {"ID"}, true, true});
    if (indexed) AddIndex(def, {std::string("By") + indexed, {indexed}});
    db.MemoryTableMgr()->CreateTableDef(name, def);
    table.SetDataBase(&db);
    table.SetTableName(name);
    table.SetMemory(true);
    table.Open();
  }
  TQvoDataBase db;
  TQvoTable table;
};

// Date, time and date-time fields show the day, the time of day and both to the millisecond,
// whether the record is browsed, edited or its new value is being validated.
TEST(MemoryTableDates, FieldsShowWhatTheirNativeDataHolds) {
  TScratchTable scratch("Dates", {{"Day", ftDate, 0}, {"At", ftTime, 0}, {"When", ftDateTime, 0}});
  TQvoTable& table = scratch.table;
  struct Case {
    double written, day, at, when;  // what each field was given and shows
  } cases[] = {
      {45000.0, 45000.0, 0.0, 45000.0},
      {45000.75, 45000.0, 0.75, 45000.75},
      {-1.25, -1.0, 0.25, -1.25},
      {0.25, 0.0, 0.25, 0.25},
      {10.0 + 1.0 / 3.0, 10.0, 28800000.0 / 86400000.0, 10.0 + 28800000.0 / 86400000.0},
      {0.99999999999, 1.0, 0.0, 1.0},  // rounds into the next day
  };
  for (const Case& c : cases) {
    table.Append();
    for (const char* name : {"Day", "At", "When"}) table.FieldByName(name).SetAsDateTime(c.written);
    table.Post();
  }
  table.Append();  // every field null
  table.Post();
  table.First();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(table.FieldByName("Day").AsDateTime(), c.day);
    EXPECT_EQ(table.FieldByName("At").AsDateTime(), c.at);
    EXPECT_EQ(table.FieldByName("When").AsDateTime(), c.when);
    table.Next();
  }
  for (const char* name : {"Day", "At", "When"}) {
    EXPECT_TRUE(table.FieldByName(name).IsNull());
    EXPECT_EQ(table.FieldByName(name).AsDateTime(), 0.0);
  }
  // In an edit and while validating a new value, the new value shows.
  table.First();
  table.Edit();
  table.FieldByName("When").SetAsDateTime(46000.5);
  EXPECT_EQ(table.FieldByName("When").AsDateTime(), 46000.5);
  double validated = -1;
  table.FieldByName("Day").OnValidate = [&](TField& field) { validated = field.AsDateTime(); };
  table.FieldByName("Day").SetAsDateTime(46001.25);
  EXPECT_EQ(validated, 46001.0);
  table.Cancel();
  EXPECT_EQ(table.FieldByName("When").AsDateTime(), 45000.0);
  EXPECT_EQ(table.FieldByName("Day").AsDateTime(), 45000.0);
}

// Text and whole-number fields read from the record show what was written, up to the
// declared size, and their new value in an edit, in validation and in a search key.
TEST(MemoryTableValues, TextAndNumbersShowWhatWasWritten) {
  TScratchTable scratch("Values",
                        {{"Name", ftString, 8}, {"Count", ftInteger, 0}, {"Small", ftSmallint, 0},
                         {"Word", ftWord, 0}},
                        "Name");
  TQvoTable& table = scratch.table;
  struct Case {
    const char* name;  // nullptr: left null
    int32_t count;
    int16_t small;
    uint16_t word;
  } cases[] = {
      {"", 0, 0, 0},
      {"abc", -1, -1, 1},
      {"12345678", INT32_MIN, INT16_MIN, UINT16_MAX},
      {"x y", INT32_MAX, INT16_MAX, 40000},
      {nullptr, 7, 7, 7},
  };
  for (const Case& c : cases) {
    table.Append();
    if (c.name) table.FieldByName("Name").SetAsString(c.name);
    table.FieldByName("Count").SetAsInteger(c.count);
    table.FieldByName("Small").SetAsInteger(c.small);
    table.FieldByName("Word").SetAsInteger(c.word);
    table.Post();
  }
  table.Append();  // every field null
  table.Post();
  table.First();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(table.FieldByName("Name").IsNull(), c.name == nullptr);
    EXPECT_EQ(table.FieldByName("Name").AsString(), c.name ? c.name : "");
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), c.count);
    EXPECT_EQ(table.FieldByName("Small").AsInteger(), c.small);
    EXPECT_EQ(table.FieldByName("Word").AsInteger(), c.word);
    table.Next();
  }
  for (const char* name : {"Name", "Count", "Small", "Word"}) {
    EXPECT_TRUE(table.FieldByName(name).IsNull());
    EXPECT_EQ(table.FieldByName(name).AsString(), "");
  }
  EXPECT_EQ(table.FieldByName("Count").AsInteger(), 0);
  // In an edit and while validating a new value, the new value shows.
  table.First();
  table.Edit();
  table.FieldByName("Name").SetAsString("edited");
  EXPECT_EQ(table.FieldByName("Name").AsString(), "edited");
  std::string validated_name;
  int32_t validated_count = 0;
  table.FieldByName("Name").OnValidate = [&](TField& f) { validated_name = f.AsString(); };
  table.FieldByName("Count").OnValidate = [&](TField& f) { validated_count = f.AsInteger(); };
  table.FieldByName("Name").SetAsString("pending");
  table.FieldByName("Count").SetAsInteger(99);
  EXPECT_EQ(validated_name, "pending");
  EXPECT_EQ(validated_count, 99);
  table.Cancel();
  table.FieldByName("Name").OnValidate = nullptr;
  table.FieldByName("Count").OnValidate = nullptr;
  EXPECT_EQ(table.FieldByName("Name").AsString(), "");
  EXPECT_EQ(table.FieldByName("Count").AsInteger(), 0);
  // A search key holds what was set into it, not the current record.
  table.SetIndexName("ByName");
  table.SetKey();
  table.FieldByName("Name").SetAsString("x y");
  EXPECT_EQ(table.FieldByName("Name").AsString(), "x y");
  table.GotoKey();
  EXPECT_EQ(table.FieldByName("Count").AsInteger(), INT32_MAX);
}

TEST_F(MemoryTableTest, MasterDetailRangeFollowsTheMaster) {
  AddTen();
  TQvoTable master;
  Attach(master);
  master.Open();
  master.SetIndexName("PK");
  TDataSource source;
  source.SetDataSet(&master);
  TQvoTable detail;
  Attach(detail);
  detail.SetIndexName("ByCity");
  detail.SetMasterSource(&source);
  detail.SetMasterFields("City");
  detail.Open();
  master.First();  // Int 1, City C1
  EXPECT_EQ(4, detail.RecordCount());
  master.Next();  // Int 2, City C2
  EXPECT_EQ(3, detail.RecordCount());
  detail.First();
  EXPECT_EQ("C2", detail.FieldByName("City").AsString());
  // A new detail record takes the master's value.
  detail.Append();
  EXPECT_EQ("C2", detail.FieldByName("City").AsString());
  detail.Cancel();
  // A closed detail ignores the master's moves and follows it again when opened.
  detail.Close();
  master.Next();  // Int 3, City C0
  master.Close();
  master.Open();
  master.Last();  // Int 10, City C1
  detail.Open();
  EXPECT_EQ(4, detail.RecordCount());
  EXPECT_EQ("C1", detail.FieldByName("City").AsString());
}

// A blob field written in an edit counts as changed until the edit is posted or cancelled:
// afterwards writing needs a new edit again.
TEST_F(MemoryTableTest, BlobFieldCountsAsChangedOnlyInTheEditThatWroteIt) {
  table.Open();
  TField& notes = table.FieldByName("Notes");
  for (const bool post : {true, false}) {
    SCOPED_TRACE(post ? "posted" : "cancelled");
    table.Append();
    notes.SetAsString("memo");
    EXPECT_TRUE(notes.Modified());
    if (post)
      table.Post();
    else
      table.Cancel();
    EXPECT_FALSE(notes.Modified());
    std::string message;
    try {
      table.CreateBlobStream(&notes, TBlobStreamMode::bmWrite);
      ADD_FAILURE() << "a blob written outside an edit";
    } catch (const EDatabaseError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("Dataset not in edit or insert mode"), std::string::npos) << message;
  }
  table.First();
  EXPECT_EQ(notes.AsString(), "memo");
}

TEST_F(MemoryTableTest, BlobStreamOpenedForReadAndWriteKeepsWhatIsWritten) {
  table.Open();
  table.Append();
  {
    auto stream = table.CreateBlobStream(&table.FieldByName("Notes"), TBlobStreamMode::bmWrite);
    stream->WriteBuffer("first", 5);
  }
  table.Post();
  table.First();
  table.Edit();
  {
    auto stream =
        table.CreateBlobStream(&table.FieldByName("Notes"), TBlobStreamMode::bmReadWrite);
    EXPECT_EQ(5, stream->Size());
    stream->Seek(0, TSeekOrigin::soEnd);
    stream->WriteBuffer(" and more", 9);
  }
  table.Post();
  table.First();
  EXPECT_EQ("first and more", table.FieldByName("Notes").AsString());
}

}  // namespace

namespace {

TEST_F(MemoryTableTest, SeekTypesAgainstARangeEnd) {
  AddTen();
  table.SetRange({Variant(3)}, {Variant(6)});
  struct Case {
    int seek_type;
    int key;
    bool found;
    int lands_on;  // Int of the record loaded when found
  };
  const Case cases[] = {
      {stFirstAtOrAbove, 8, false, 0},  // after the range end
      {stLastAtOrBelow, 8, true, 6},    // moves to the last record of the range
      {stNearest, 8, true, 6},
      {stFirstAtOrAbove, 1, true, 3},   // before the start: moves to the range start
      {stLastAtOrBelow, 1, false, 0},
      {stExact, 5, true, 5},
      {stExact, 9, false, 0},
  };
  for (const Case& c : cases) {
    table.InitKeyLow(nullptr);
    table.DataSetSetFieldDataAsVariant(table.FieldIndexByName("ID"), Variant(c.key));
    const bool found = table.DataSetFind(c.seek_type, "PK", nullptr);
    EXPECT_EQ(c.found, found) << c.seek_type << " " << c.key;
    if (found && c.found) {
      Variant value;
      table.DataSetGetFieldDataAsVariant(table.FieldIndexByName("Int"), value);
      EXPECT_EQ(c.lands_on, value.AsInteger()) << c.seek_type << " " << c.key;
    }
  }
}

TEST_F(MemoryTableTest, UnknownIndexNamesRaiseWithTheNameInTheDetail) {
  AddTen();
  std::string message;
  EXPECT_EQ(9997, ErrorCodeOf([&] { table.InternalFind(stExact, "Nope", nullptr); }, &message));
  EXPECT_NE(std::string::npos, message.find("Index Nope"));
  EXPECT_EQ(9997, ErrorCodeOf([&] { table.SetIndexName("Nope"); }));
  EXPECT_EQ(9997, ErrorCodeOf([&] { table.SetIndexFieldNames("Int"); }));
  table.Close();
  table.SetIndexFieldNames("City");  // stored while closed, applied at open
  table.Open();
  EXPECT_EQ("ByCity", table.GetIndexName());
  EXPECT_EQ("City", table.IndexFieldNames());
}

TEST_F(MemoryTableTest, NewIndexNameDropsTheRangeAndGoesToTheFirstRecord) {
  AddTen();
  table.SetRange({Variant(5)}, {Variant(6)});
  table.Last();
  table.SetIndexName("ByCity");
  EXPECT_EQ(10, table.RecordCount());
  EXPECT_EQ(3, table.FieldByName("Int").AsInteger());
  EXPECT_EQ(1, table.RecNo());
}

TEST_F(MemoryTableTest, NextAfterARecordEditedOutOfTheFilterGoesToTheNextFilteredRecord) {
  AddTen();
  table.SetOnFilterRecord(
      [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Int").AsInteger() % 2 == 0; });
  table.SetFiltered(true);
  table.First();
  table.Next();  // Int 4
  table.Edit();
  table.FieldByName("Int").SetAsInteger(41);
  table.Post();
  EXPECT_EQ(4, table.RecordCount());
  EXPECT_EQ(6, table.FieldByName("Int").AsInteger());
  EXPECT_EQ((std::vector<int>{2, 6, 8, 10}), Walk());
}

}  // namespace

namespace {

TEST_F(MemoryTableTest, BadFilterTextOnAFilteredTableKeepsThePreviousFilter) {
  AddTen();
  table.SetOnFilterRecord(
      [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Int").AsInteger() > 7; });
  table.SetFiltered(true);
  EXPECT_EQ(10051, ErrorCodeOf([&] { table.SetFilter("Int >"); }));
  EXPECT_EQ("", table.Filter());
  EXPECT_TRUE(table.Filtered());
  EXPECT_EQ((std::vector<int>{8, 9, 10}), Walk());
}

}  // namespace

namespace {

TEST_F(MemoryTableTest, HashListOfRecordsWithAndWithoutAnIndexOnTheField) {
  AddTen();
  struct Case {
    const char* field;
    int key_length;
  };
  for (const Case& c : {Case{"City", 21}, Case{"Int", 4}}) {
    TQvoBaseHash hash(64, 32, c.key_length);
    hash.SetFieldName(c.field);
    table.LoadHashListOfRecords(hash, nullptr);
    EXPECT_EQ(10, hash.Count()) << c.field;
  }
  TQvoBaseHash by_city(64, 32, 21);
  by_city.SetFieldName("City");
  table.LoadHashListOfRecords(by_city, nullptr);
  TPointerList found;
  by_city.FindAll("C1", 2, found);
  EXPECT_EQ(4, found.Count());  // Int 1, 4, 7, 10
  TQvoBaseHash by_int(64, 32, 4);
  by_int.SetFieldName("Int");
  table.LoadHashListOfRecords(by_int, nullptr);
  const int32_t seven = 7;
  ASSERT_NE(nullptr, by_int.FindLink(&seven, 4));
  table.SetRecNo(1);
  EXPECT_EQ(1, table.FieldByName("Int").AsInteger());  // the dataset did not move
}

}  // namespace

namespace {

TEST_F(MemoryTableTest, BlobThatCannotBeStoredRaisesInsteadOfBeingDropped) {
  table.Open();
  table.Append();
  table.FieldByName("Last").SetAsString("Kept out");
  // The engine refuses to store the field: it keeps only its read right.
  TInternalFieldItem& notes = *table.GetInternalFields().GetField(table.FieldIndexByName("Notes"));
  notes.FieldRights = static_cast<int>(kPrivReadData);
  {
    auto stream = table.CreateBlobStream(&table.FieldByName("Notes"), TBlobStreamMode::bmWrite);
    stream->WriteBuffer("lost?", 5);
    EXPECT_EQ(10624, ErrorCodeOf([&] { static_cast<TBlobStream&>(*stream).Flush(); }));
  }  // the destructor's store fails too: the post raises it
  EXPECT_EQ(10624, ErrorCodeOf([&] { table.Post(); }));
  EXPECT_EQ(TDataSetState::dsInsert, table.State());
  table.Cancel();
  EXPECT_EQ(0, table.RecordCount());
}

}  // namespace

namespace {

// A filter hook standing in for the SQL side's filter manager: passes the records whose Int
// is even once built.
class TEvenIntHook : public TDataSetFilterHook {
 public:
  explicit TEvenIntHook(TQvoTable& table) : table_(table) {}
  bool Active() const override { return active_; }
  const std::string& FilterText() const override { return text_; }
  uint8_t FilterOptions() const override { return 0; }
  bool QueryMode() const override { return query_mode; }
  void SetQueryMode(bool value) override { query_mode = value; }
  void SetSqlNullSemantics(bool value) override { sql_nulls = value; }
  bool AssignTableFilter(TFilterSource&) override { return false; }
  const std::string& ErrorText() const override { return text_; }
  void Deactivate() override { active_ = false; }
  void Refresh() override {}
  void RefreshProvider() override {}
  void Build() {
    list_.clear();
    TCompoundList records;
    table_.LoadRecordList(records);
    for (int i = 0; i < records.Count(); ++i) {
      const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(records.GetItem(i)));
      std::vector<uint8_t> record(static_cast<size_t>(table_.GetRecordBufferSize()));
      table_.ReadRecord(address, record.data());
      Variant value;
      table_.DataSetGetFieldDataFromRecBufAsVariant(record.data(), table_.FieldIndexByName("Int"),
                                                    value);
      if (value.AsInteger() % 2 == 0)
        list_.push_back({address, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(
                                      records.Companions().Items(i)))});
    }
    active_ = true;
  }
  uint32_t FindNearestRecAddr(uint32_t address, int) override { return Step(address, 0); }
  uint32_t MoveBy(uint32_t address, int n) override { return Step(address, n); }
  uint32_t GetFirstLastRecAddr(bool first) override {
    return list_.empty() ? 0 : (first ? list_.front().first : list_.back().first);
  }
  uint32_t GetCompanionItem(uint32_t address) override {
    for (const auto& [a, n] : list_)
      if (a == address) return n;
    return 0;
  }
  bool RecordInFilter(uint32_t address) override { return GetCompanionItem(address) != 0; }
  int GetRecordCount() override { return static_cast<int>(list_.size()); }
  const TPointerList* GetFilteredList() const override { return nullptr; }
  uint32_t GetFirstRecNo() const override { return list_.empty() ? 0 : list_.front().second; }

  bool query_mode = false;
  bool sql_nulls = false;

 private:
  uint32_t Step(uint32_t address, int n) {
    for (size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].first != address) continue;
      const long target = static_cast<long>(i) + n;
      return target >= 0 && target < static_cast<long>(list_.size())
                 ? list_[static_cast<size_t>(target)].first
                 : 0;
    }
    return 0;
  }
  TQvoTable& table_;
  bool active_ = false;
  std::string text_;
  std::vector<std::pair<uint32_t, uint32_t>> list_;  // address, index position
};

TEST_F(MemoryTableTest, ExpressionFilterOfTheSqlSideIsBuiltThroughTheInstalledHook) {
  AddTen();
  auto owned = std::make_unique<TEvenIntHook>(table);
  TEvenIntHook& hook = *owned;
  table.SetFilterHook(std::move(owned));
  table.SetExprFilter([](TDataSetFilterHook& h) { static_cast<TEvenIntHook&>(h).Build(); },
                      true);
  EXPECT_TRUE(hook.sql_nulls);
  EXPECT_TRUE(hook.query_mode);
  EXPECT_EQ((std::vector<int>{2, 4, 6, 8, 10}), Walk());
  EXPECT_EQ(5, table.RecordCount());
}

}  // namespace

namespace {

// Steps of one table component between changes made through another component on the same
// table: every Next lands on the record that follows the current one in the index as it
// stands then, whether the step seeks the key or moves the cursor on. (The walking component
// posts nothing: after its own post, sequential moves are served from its read-ahead batch.)
TEST_F(MemoryTableTest, NextFollowsTheIndexAsAnotherComponentChangesIt) {
  const uint64_t seed = 1214;
  RandomSource random(seed);
  auto city = [&] { return Variant("C" + std::to_string(random.Below(5))); };
  TQvoTable other;
  Attach(other);
  other.Open();
  int next_number = 1;
  for (; next_number <= 60; ++next_number)
    AddContact(other, Variant("L"), Variant("F"), city(), next_number);
  table.Open();
  table.SetIndexName("ByCity");
  TQvoTable reference;
  Attach(reference);
  reference.Open();
  reference.SetIndexName("ByCity");
  auto order = [&] {
    std::vector<int> numbers;
    for (reference.First(); !reference.Eof(); reference.Next())
      numbers.push_back(reference.FieldByName("Int").AsInteger());
    return numbers;
  };
  table.First();
  int seeks_of_others = 0;
  for (int round = 0; round < 400; ++round) {
    if (table.Eof()) table.First();
    const int current = table.FieldByName("Int").AsInteger();
    const std::vector<int> before = order();
    const int someone = before[random.Below(static_cast<uint32_t>(before.size()))];
    switch (random.Below(5)) {
      case 0:
        AddContact(other, Variant("L"), Variant("F"), city(), next_number++);
        break;
      case 1:
        if (someone != current && before.size() > 10 && other.Locate("Int", Variant(someone), 0)) {
          other.Delete();
          ++seeks_of_others;
        }
        break;
      case 2:
        if (someone != current && other.Locate("Int", Variant(someone), 0)) {
          other.Edit();
          other.FieldByName("City").SetValue(city());
          other.Post();
        }
        break;
      default:  // nothing changes: the step may move the cursor on
        break;
    }
    const std::vector<int> now = order();
    const auto at = std::find(now.begin(), now.end(), current);
    ASSERT_NE(at, now.end());
    table.Next();
    if (at + 1 == now.end()) {
      EXPECT_TRUE(table.Eof()) << "seed " << seed << " round " << round;
    } else {
      ASSERT_FALSE(table.Eof()) << "seed " << seed << " round " << round;
      ASSERT_EQ(table.FieldByName("Int").AsInteger(), *(at + 1))
          << "seed " << seed << " round " << round;
    }
  }
  EXPECT_GT(seeks_of_others, 20);
}

// A component walking a memory table finds at its next step what another component on the
// same table wrote since its last one: a changed value of the next record, the next record
// deleted, a record appended after the last one; reads in between change nothing. (The walker
// only steps: a seek or a post of its own reads a batch ahead, served until it grows old.)
TEST_F(MemoryTableTest, StepSeesWhatAnotherComponentWroteSinceTheLastStep) {
  AddTen();
  TQvoTable other, walker;
  Attach(other);
  other.Open();
  Attach(walker);
  walker.Open();
  auto edit = [&](int id, int number) {
    ASSERT_TRUE(other.FindKey({Variant(id)}));
    other.Edit();
    other.FieldByName("Int").SetAsInteger(number);
    other.Post();
  };
  const struct {
    const char* name;
    std::function<void()> change;
    int next;  // the Int of the record the step reaches
  } steps[] = {
      {"nothing", [] {}, 2},
      {"value", [&] { edit(3, 30); }, 30},
      {"deleted",
       [&] {
         ASSERT_TRUE(other.FindKey({Variant(4)}));
         other.Delete();
       },
       5},
      {"read only",
       [&] {
         for (other.First(); !other.Eof(); other.Next()) other.FieldByName("Notes").AsString();
       },
       6},
      {"value behind", [&] { edit(2, 20); }, 7},
      {"nothing", [] {}, 8},
      {"nothing", [] {}, 9},
      {"nothing", [] {}, 10},
      {"appended", [&] { AddContact(other, Variant("L11"), Variant("F"), Variant("C"), 11); },
       11},
  };
  walker.First();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    walker.Next();
    ASSERT_FALSE(walker.Eof());
    EXPECT_EQ(step.next, walker.FieldByName("Int").AsInteger());
  }
  walker.Next();
  EXPECT_TRUE(walker.Eof());
  EXPECT_EQ(10, walker.RecordCount());
}

}  // namespace

namespace {

// An add that need not place the cursor still does so on a table with a range, which keeps the
// cursor inside it.
TEST_F(MemoryTableTest, AddWithoutPlacingTheCursorPlacesItWhileARangeIsSet) {
  std::vector<uint32_t> places;
  for (const bool place : {true, false}) {
    table.Close();
    table.Open();
    table.EmptyTableData();
    AddTen();
    table.SetIndexName("ByCity");  // C0: 3 6 9, C1: 1 4 7 10, C2: 2 5 8
    table.SetRange({Variant("C1")}, {Variant("C1")});
    table.ClearRecordBuffer(nullptr);
    table.DataSetSetFieldDataAsVariant(table.FieldIndexByName("City"), Variant("C1"));
    table.DataSetSetFieldDataAsVariant(table.FieldIndexByName("Int"), Variant(11));
    table.AddRecord(true, place);
    places.push_back(table.GetRecBufRecNo(nullptr));
  }
  EXPECT_EQ((std::vector<uint32_t>{8, 8}), places);  // the fourth C1 after three C0
}

}  // namespace
