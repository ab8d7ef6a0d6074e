/*
 * Checks that filtering a dataset through TDataSetFilterSource selects the right records, and the
 * same ones whether or not indexes are available. A test sets the filter text and options on the
 * dataset, then SetDataSetFilter connects a TFilterMgr to a counting source, and the manager's
 * list, count and record numbers are compared with the expected ones. Fixed cases use a small
 * table whose matching rows can be worked out by hand. Two random tests run each filter through
 * two managers over the same dataset, one source offering its indexes and the other hiding them.
 */
#include "engine/sql/dataset_filter_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/filter_mgr.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/tabledefs_test_support.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

using dataset_test::TMemoryItems;

// The dataset as a filter source, counting the records the filter reads; optionally hiding
// the indexes so every record is evaluated.
class CountingSource : public TDataSetFilterSource {
 public:
  CountingSource(TQvoDataSet& dataset, bool indexes)
      : TDataSetFilterSource(dataset), indexes_(indexes) {}
  // Counts just the reads that come through this call; records looked at through PeekFilterRecords
  // do not raise the counter.
  bool ReadFilterRecord(uint32_t address, uint8_t* buffer) override {
    ++reads;
    return TDataSetFilterSource::ReadFilterRecord(address, buffer);
  }
  TIndexManager* FilterIndexes() override {
    return indexes_ ? TDataSetFilterSource::FilterIndexes() : nullptr;
  }
  int reads = 0;

 private:
  bool indexes_;
};

// The names differ in case (bob, Bob) and share prefixes (Bo, Bob), so case and partial matching
// change which rows pass.
const char* const kNames[] = {"Ann", "bob", "Bob", "Cid", "Bo", "ann"};

// Items with Name (indexed) and Small (not indexed); the current index is the primary key.
class DataSetFilter : public ::testing::Test {
 protected:
  DataSetFilter() {
    // A source loads its records in the order of the current index, so with PK the results come in
    // ID order, which the expected lists rely on.
    items.ds.InternalSetIndexName("PK");
    for (int i = 0; i < 40; ++i) {
      items.ds.NewRecord();
      // Name stays unset in rows i = 4, 13, 22 and 31, which would otherwise hold Bo, bob, Bo and
      // bob. Those rows exercise the null handling.
      if (i % 9 != 4) items.ds.Set("Name", Variant(std::string(kNames[i % 6])));
      items.ds.Set("Small", Variant(i % 4));
      items.ds.AddRecord(true);
    }
  }

  // The IDs of the filtered records, in the order of the filtered list.
  std::vector<int> Ids(TFilterMgr& mgr) {
    std::vector<int> ids;
    const TPointerList* list = mgr.GetFilteredList();
    for (int i = 0; list && i < list->Count(); ++i) {
      // List items are record addresses in pointer form. Loading one moves the dataset to that
      // record, so Ids leaves the dataset on the last record of the list.
      items.ds.LoadRecordAt(ItemToRecordAddress(list->Items(i)));
      ids.push_back(items.ds.Get("ID").AsInteger());
    }
    return ids;
  }

  TMemoryItems items;
};

TEST_F(DataSetFilter, IndexedEqualityReadsNoRecordAndKeepsPrimaryKeyOrder) {
  CountingSource source(items.ds, true);
  TFilterMgr mgr;
  items.ds.SetFilter("Name = 'Bob'");
  SetDataSetFilter(mgr, source);
  EXPECT_EQ(source.reads, 0);
  // Rows i = 2, 8, 14, 20, 26, 32, 38 (IDs i + 1), none of them with an empty Name.
  EXPECT_EQ(Ids(mgr), (std::vector<int>{3, 9, 15, 21, 27, 33, 39}));
  EXPECT_EQ(mgr.GetRecordCount(), 7);
  // Record numbers are positions in the primary key.
  const uint32_t first = mgr.GetFirstLastRecAddr(true);
  // IDs run from 1 without gaps, so a record's position in the primary key equals its ID: the
  // first match is 3, and two steps further is 15.
  EXPECT_EQ(mgr.GetCompanionItem(first), 3u);
  EXPECT_EQ(mgr.GetCompanionItem(mgr.MoveBy(first, 2)), 15u);
}

TEST_F(DataSetFilter, OptionsAndHandlerOfTheDataSet) {
  CountingSource source(items.ds, true);
  TFilterMgr mgr;
  items.ds.SetFilter("Name = 'bo*'");
  items.ds.SetFilterOptions(foCaseInsensitive);
  SetDataSetFilter(mgr, source);
  // bob, Bob and Bo, ignoring case, as a prefix: i mod 6 in 1, 2, 4, with a Name.
  std::vector<int> expected;
  for (int i = 0; i < 40; ++i)
    if ((i % 6 == 1 || i % 6 == 2 || i % 6 == 4) && i % 9 != 4) expected.push_back(i + 1);
  EXPECT_EQ(Ids(mgr), expected);

  // OnFilterRecord, installed as the dataset's record filter, narrows the walk.
  items.ds.RecordFilter = [&](const uint8_t* buffer) {
    Variant value;
    items.ds.DataSetGetFieldDataFromRecBufAsVariant(
        buffer, items.ds.FieldIndexByName("Small"), value);
    return value.AsInteger() == 1;
  };
  // The function was installed after the filter had been set, so the manager has to be refreshed
  // before its list takes the function into account.
  mgr.RefreshProvider();
  int accepted = 0;
  // Small is i % 4 and i is ID - 1. Rows i = 1, 25 and 37 remain, so accepted is 3; row 13 would
  // fit too but has no Name.
  for (int id : expected)
    if ((id - 1) % 4 == 1) ++accepted;
  EXPECT_EQ(mgr.GetRecordCount(), accepted);
  const uint32_t first = mgr.GetFirstLastRecAddr(true);
  items.ds.LoadRecordAt(first);
  EXPECT_EQ(items.ds.Get("Small").AsInteger(), 1);
}

// Random filters over the real table: the same records with and without its indexes.
TEST_F(DataSetFilter, IndexesOfTheTableNeverChangeWhichRecordsPass) {
  // The seed is fixed and appears in the failure message with the round and the filter text, so a
  // failing case can be found again.
  const uint64_t seed = 61214;
  RandomSource random(seed);
  static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
  for (int round = 0; round < 150; ++round) {
    const std::string name = kNames[random.Below(6)];
    std::string text;
    switch (random.Below(5)) {
      case 0:
        text = Format("Name %s '%s'", ops[random.Below(6)], name.c_str());
        break;
      case 1:
        // The doubled percent sign yields a single one in the text: Bob gives LIKE 'Bo%'.
        text = Format("Name LIKE '%s%%' AND Small <> %u", name.substr(0, 2).c_str(),
                      random.Below(4));
        break;
      case 2:
        // The two bounds are drawn independently, so the lower may sort after the upper, as in
        // BETWEEN 'Cid' AND 'Ann'.
        text = Format("Name BETWEEN '%s' AND '%s' OR Small = %u", name.c_str(),
                      kNames[random.Below(6)], random.Below(4));
        break;
      case 3:
        // The first name is repeated on purpose at the end of the list: a duplicate value must not
        // make a record appear twice.
        text = Format("Name IN ('%s', '%s', '%s')", name.c_str(), kNames[random.Below(6)],
                      name.c_str());
        break;
      default:
        // Combines a negated range with a prefix on the same field; Bob gives NOT (Name >= 'Bob')
        // AND Name = 'B*'.
        text = Format("NOT (Name >= '%s') AND Name = '%s*'", name.c_str(),
                      name.substr(0, 1).c_str());
        break;
    }
    items.ds.SetFilter(text);
    items.ds.SetFilterOptions(static_cast<uint8_t>(random.Below(4)));
    const bool sql_rules = random.Below(2) == 1;
    // The sources are declared before the managers and are therefore destroyed after them, so
    // neither manager outlives the source it was given.
    CountingSource plain_source(items.ds, false);
    CountingSource indexed_source(items.ds, true);
    TFilterMgr plain;
    TFilterMgr indexed;
    // Both managers get the same null rules before the filter is set, which leaves the indexes as
    // the one difference between them.
    plain.SetSqlNullSemantics(sql_rules);
    indexed.SetSqlNullSemantics(sql_rules);
    SetDataSetFilter(plain, plain_source);
    SetDataSetFilter(indexed, indexed_source);
    ASSERT_EQ(Ids(indexed), Ids(plain))
        << "seed " << seed << " round " << round << ": " << text << " options "
        << int(items.ds.FilterOptions()) << (sql_rules ? " SQL rules" : " filter rules");
  }
}

// A memory table with indexes on fields of several types, ascending and descending, one of
// them case-insensitive.
class TypedTable {
 public:
  TypedTable() {
    using namespace tabledefs_test;
    db.SetDataBaseName("MEMORY");
    db.Open();
    TTableDef def;
    def.SetTableName("Typed");
    def.SetMemory(true);
    def.SetVersion(kEngineVersion);
    AddField(def, "ID", ftAutoInc);
    // Six characters, so the nine of 'alborough' in the filters below exceed the field size.
    AddField(def, "Name", ftString, 6);
    AddField(def, "Small", ftSmallint);
    AddField(def, "Ratio", ftFloat);
    AddField(def, "Amount", ftCurrency);
    AddField(def, "Due", ftDate);
    LayOut(def);
    AddIndex(def, {"PK", {"ID"}, true, true});
    AddIndex(def, {"NameCI", {"Name"}, false, false, true, false});
    AddIndex(def, {"NameDesc", {"Name"}, false, false, false, true});
    AddIndex(def, {"SmallDesc", {"Small"}, false, false, false, true});
    AddIndex(def, {"ByRatio", {"Ratio"}});
    AddIndex(def, {"AmountDesc", {"Amount"}, false, false, false, true});
    AddIndex(def, {"ByDue", {"Due"}});
    // The definition must be registered under this name before the dataset opens the table by it.
    db.MemoryTableMgr()->CreateTableDef("Typed", def);
    ds.SetDataBase(&db);
    ds.SetTableName("Typed");
    ds.SetMemory(true);
    ds.DataSetOpen();
    ds.InternalSetIndexName("PK");
  }

  // Declared before ds, which is given a pointer to it, so the database is destroyed after the
  // dataset.
  TQvoDataBase db;
  dataset_test::TTestQvoDataSet ds;
};

TEST(DataSetFilterTypes, IndexesOfEveryKindNeverChangeWhichRecordsPass) {
  const uint64_t seed = 90210;
  RandomSource random(seed);
  TypedTable table;
  // The empty text stands last so that a draw from the first seven can leave it out.
  static const char* const names[] = {"al", "Al", "AL", "alb", "b", "B", "ba", ""};
  // About one value in seven becomes Null, in whichever field it is used for.
  auto maybe_null = [&](Variant value) { return random.Below(7) == 0 ? Variant::Null() : value; };
  // With 150 rows and so few distinct values per field, the secondary indexes hold many equal
  // keys.
  for (int i = 0; i < 150; ++i) {
    table.ds.NewRecord();
    table.ds.Set("Name", maybe_null(Variant(std::string(names[random.Below(8)]))));
    // The cast comes before the subtraction so that values run from -4 to 4; unsigned arithmetic
    // would wrap below zero.
    table.ds.Set("Small", maybe_null(Variant(static_cast<int>(random.Below(9)) - 4)));
    // Quarters from 0 to 2.75 are exact in binary floating point, so an equality filter can match
    // them without rounding trouble.
    table.ds.Set("Ratio", maybe_null(Variant(random.Below(12) / 4.0)));
    table.ds.Set("Amount", maybe_null(Variant::FromCurrency(random.Below(10) / 2.0)));
    table.ds.Set("Due", maybe_null(Variant::FromDateTime(45000 + random.Below(5))));
    table.ds.AddRecord(true);
  }
  static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
  auto atom = [&]() -> std::string {
    const char* op = ops[random.Below(6)];
    switch (random.Below(7)) {
      case 0:  // also texts longer than the field
        return Format("Name %s '%s'", op,
                      random.Below(5) == 0 ? "alborough" : names[random.Below(8)]);
      case 1:
        // Draws from the first seven names, since the empty one would give the pattern '%'.
        return Format("Name LIKE '%s%%'", names[random.Below(7)]);
      case 2:
        return Format("Small %s %d", op, static_cast<int>(random.Below(9)) - 4);
      case 3:
        return Format("Ratio %s %s", op, FloatToText(random.Below(12) / 4.0).c_str());
      case 4:
        return Format("Amount %s %s", op, FloatToText(random.Below(10) / 2.0).c_str());
      case 5:
        // The bounds may come out reversed, such as 3 and -2, which also tests a range without
        // values.
        return Format("Small BETWEEN %d AND %d", static_cast<int>(random.Below(9)) - 4,
                      static_cast<int>(random.Below(9)) - 4);
      default:
        // The list may repeat a number. Stored amounts go in steps of 0.5, so one like 2.5 matches
        // none of these whole numbers.
        return Format("Amount IN (%d, %d, %d)", random.Below(5), random.Below(5),
                      random.Below(5));
    }
  };
  int indexed = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = atom();
    // Both steps can apply in one round, giving ((a) AND (b)) OR (c). The parentheses fix the
    // grouping, so it does not depend on operator precedence.
    if (random.Below(3) == 0) text = "(" + text + ") AND (" + atom() + ")";
    if (random.Below(4) == 0) text = "(" + text + ") OR (" + atom() + ")";
    table.ds.SetFilter(text);
    table.ds.SetFilterOptions(static_cast<uint8_t>(random.Below(4)));
    const bool sql_rules = random.Below(2) == 1;
    CountingSource plain_source(table.ds, false);
    CountingSource indexed_source(table.ds, true);
    TFilterMgr plain;
    TFilterMgr with_indexes;
    plain.SetSqlNullSemantics(sql_rules);
    with_indexes.SetSqlNullSemantics(sql_rules);
    const std::string where = Format("seed %llu round %d: %s options %d %s rules",
                                     static_cast<unsigned long long>(seed), round, text.c_str(),
                                     table.ds.FilterOptions(), sql_rules ? "SQL" : "filter");
    SetDataSetFilter(plain, plain_source);
    SetDataSetFilter(with_indexes, indexed_source);
    // Counts the rounds in which the optimizer found some use for the indexes.
    if (with_indexes.Evaluator()->Optimizer().RootState() != osNone) ++indexed;
    ASSERT_EQ(with_indexes.GetRecordCount(), plain.GetRecordCount()) << where;
    const TPointerList& a = *with_indexes.GetFilteredList();
    const TPointerList& b = *plain.GetFilteredList();
    // Compares the record addresses directly, so the order has to agree as well as the set of
    // records.
    ASSERT_EQ(a.Data(), b.Data()) << where;
  }
  // More than half of the 300 rounds must have involved the optimizer; otherwise the comparisons
  // could pass by evaluating every record on both sides.
  EXPECT_GT(indexed, 150) << "seed " << seed;
}

TEST_F(DataSetFilter, FieldQualifiedWithTheTablesOwnNameIsThatField) {
  CountingSource source(items.ds, false);
  TFilterMgr mgr;
  items.ds.SetFilter("Items.Name = 'Bob' AND Items.Small < 2");
  SetDataSetFilter(mgr, source);
  // Bob stands in rows i = 2, 8, 14, 20, 26, 32 and 38. Their Small values alternate between 2 and
  // 0, so i = 8, 20 and 32 pass, which are IDs 9, 21 and 33.
  EXPECT_EQ(Ids(mgr), (std::vector<int>{9, 21, 33}));
}

TEST_F(DataSetFilter, SyntaxErrorRaises10051) {
  CountingSource source(items.ds, true);
  TFilterMgr mgr;
  // The AND lacks its right operand. Storing the text is outside the error check below; the error
  // is expected when SetDataSetFilter processes it.
  items.ds.SetFilter("Name = 'Bob' AND");
  std::string message;
  EXPECT_EQ(dataset_test::ErrorCodeOf([&] { SetDataSetFilter(mgr, source); }, &message), 10051);
  EXPECT_NE(message.find("Character"), std::string::npos) << message;
  // A filter that failed to parse must not leave the manager active.
  EXPECT_FALSE(mgr.Active());
}

}  // namespace
