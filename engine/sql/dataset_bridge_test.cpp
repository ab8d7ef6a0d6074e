// Table providers over real engine tables: the event query over master and detail tables of
// an in-memory database gives the rows it gives over plain rows in memory.
#include "engine/sql/dataset_bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "engine/sql/expr_test_util.h"
#include "engine/sql/join_test_util.h"
#include "engine/sql/qvo_query.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/scattered_read.h"

namespace {

using dataset_test::TTestQvoDataSet;
using tabledefs_test::AddField;
using tabledefs_test::AddIndex;
using tabledefs_test::LayOut;

// Creates the memory table name of the join catalog in db with its key and indexes.
void CreateEventTable(TQvoDataBase& db, const std::string& name,
                      const std::vector<tabledefs_test::IndexSpec>& indexes) {
  TTableDef def;
  def.SetTableName(name);
  def.SetMemory(true);
  def.SetVersion(kEngineVersion);
  const TInternalFields& fields = *JoinTestCatalog().Find(name);
  for (int i = 0; i < fields.Count(); ++i) {
    const TInternalFieldItem& item = *fields.GetItem(i);
    AddField(def, item.FieldName, item.DataType(), item.FieldSize - 1);
  }
  LayOut(def);
  def.SetDefaultBlobSize(64);
  AddIndex(def, {"PK", {"ID"}, true, true});
  for (const tabledefs_test::IndexSpec& index : indexes) AddIndex(def, index);
  db.MemoryTableMgr()->CreateTableDef(name, def);
}

// Appends a row (its ID left to the table) to the memory table of db; the ID it got.
Variant AddEventRow(TQvoDataBase& db, const std::string& table, const TestRow& row) {
  TTestQvoDataSet ds;
  ds.SetDataBase(&db);
  ds.SetTableName(table);
  ds.SetMemory(true);
  ds.DataSetOpen();
  ds.InternalSetIndexName("PK");
  ds.NewRecord();
  const TInternalFields& fields = *JoinTestCatalog().Find(table);
  for (int i = 1; i < fields.Count(); ++i)
    if (!row[static_cast<size_t>(i)].IsNull())
      ds.Set(fields.GetItem(i)->FieldName, row[static_cast<size_t>(i)]);
  ds.AddRecord(true);
  return ds.Get("ID");
}

// An in-memory database holding EventMaster and EventDetail with the catalog's fields, an index
// on the second field of each (ResourceID, EventMasterID), each also kept as TestRows.
class EventTables : public ::testing::Test {
 protected:
  EventTables() {
    db.SetDataBaseName("MEMORY");
    db.Open();
    // Secondary indexes let the table filters answer the selections from the indexes.
    for (const char* name : {"EventMaster", "EventDetail"})
      CreateEventTable(db, name, {{"BySecond", {JoinTestCatalog().Find(name)->GetItem(1)->FieldName}}});
  }

  // Appends a row to the table and to its TestRows twin (ID given by the table).
  void Add(const std::string& table, TestRow row) {
    row[0] = AddEventRow(db, table, row);
    rows.Table(table).push_back(row);
  }

  // The database's tables; all of them are memory tables.
  TJoinRowSourceFactory Tables() {
    TJoinRowSourceFactory factory = DatasetRowSourceFactory(&db);
    return [factory](const std::string& name, bool) { return factory(name, true); };
  }

  TQvoDataBase db;
  TestRows rows;
};

TEST_F(EventTables, EventQueryOverEngineTablesMatchesTheRowsInMemory) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> resource(1, 3), master_of(1, 12), day(0, 40);
  for (int i = 0; i < 12; ++i)
    Add("EventMaster", {Variant(0), Variant(resource(random)), Variant("event " + std::to_string(i)),
                        Variant::FromDateTime(46000.25), Variant(30),
                        Variant::Null(), Variant(-1), Variant(false),
                        Variant(0), Variant(i % 2 == 0)});
  for (int i = 0; i < 60; ++i)
    Add("EventDetail", {Variant(0), i % 11 == 0 ? Variant::Null() : Variant(master_of(random)),
                        Variant::FromDateTime(46000 + day(random))});
  const std::map<std::string, Variant> params = {{"parm1", Variant(2)},
                                                 {"parm2", Variant::FromDateTime(46010)},
                                                 {"parm3", Variant::FromDateTime(46030)}};
  PlannedQuery engine_tables(Tables(), EventQueryText(), params);
  PlannedQuery memory_rows(rows, EventQueryText(), params);
  const std::vector<std::string> expected = memory_rows.SortedRows();
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(engine_tables.SortedRows(), expected);
  // The master's selection is answered by its index: its few rows look their details up
  // through the detail's index instead of reading every detail.
  EXPECT_TRUE(static_cast<TQvoStdJoinDataProvider*>(engine_tables.Mgr().RootProvider())
                  ->Evaluator()
                  .SeekMode());
}

// Whether a join of the plan looks its inner rows up through an index.
bool LooksUp(PlannedQuery& query) {
  for (const auto& join : query.Mgr().JoinProviders())
    if (join->Evaluator().SeekMode()) return true;
  return false;
}

// Joins that look the inner rows up through an index, one outer row after another, deliver
// the rows the hash join and the nested loop deliver over the same rows in memory (which no
// index serves): inner, left and right joins, a second equality and a comparison besides the
// one looked up, NULL keys, a value of another type than the key, three tables, and without
// a selective condition (a hash join); a selection no master meets, a detail condition no
// detail meets, and a full join, which is never looked up.
TEST_F(EventTables, IndexLookUpJoinsGiveTheRowsOfHashJoinsAndNestedLoops) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> resource(1, 3), master_of(1, 30), day(0, 40), minutes(0, 3);
  for (int i = 0; i < 30; ++i)
    Add("EventMaster", {Variant(0), Variant(resource(random)), Variant("event " + std::to_string(i)),
                        Variant::FromDateTime(i % 5 == 0 ? 7.0 : 46000.25), Variant(30 * minutes(random)),
                        Variant::Null(), Variant(-1), Variant(false), Variant(0), Variant(i % 2 == 0)});
  for (int i = 0; i < 200; ++i)
    Add("EventDetail", {Variant(0), i % 13 == 0 ? Variant::Null() : Variant(master_of(random)),
                        Variant::FromDateTime(46000 + day(random))});
  struct Case {
    const char* sql;
    bool looks_up;
    bool no_rows = false;
  };
  const Case cases[] = {
      {"select m.ID, d.ID from EventMaster m, EventDetail d "
       "where m.ID = d.EventMasterID and m.ResourceID = 2", true},
      {"select m.ID, d.ID from EventMaster m, EventDetail d where m.ResourceID = 1 "
       "and m.ID = d.EventMasterID and d.EventDate > 46010 and d.EventDate < 46030", true},
      {"select m.ID, d.ID from EventMaster m, EventDetail d "
       "where m.ID = d.EventMasterID and d.ID > m.Duration and m.ResourceID = 3", true},
      {"select d.ID, e.ID from EventDetail d, EventDetail e where d.EventMasterID = 5 "
       "and d.EventMasterID = e.EventMasterID and d.EventDate = e.EventDate", true},
      {"select m.ID, d.ID from EventMaster m left join EventDetail d on m.ID = d.EventMasterID "
       "where m.ResourceID = 3", true},
      {"select m.ID, d.ID from EventDetail d right join EventMaster m on m.ID = d.EventMasterID "
       "where m.ResourceID = 1", true},
      {"select m.ID, d.ID from EventMaster m, EventDetail d "
       "where m.StartTime = d.EventMasterID and m.ResourceID = 2", true},
      {"select m.ID, d.ID, e.EventDate from EventMaster m, EventDetail d, EventDetail e "
       "where m.ID = d.EventMasterID and d.ID = e.ID and m.ResourceID = 2", true},
      {"select m.ID, d.ID from EventMaster m, EventDetail d where m.ID = d.EventMasterID", false},
      {"select m.ID, d.ID from EventMaster m, EventDetail d "
       "where m.ID = d.EventMasterID and m.ResourceID = 9", true, true},
      {"select m.ID, d.ID from EventMaster m, EventDetail d "
       "where m.ID = d.EventMasterID and m.ResourceID = 2 and d.EventDate > 47000", true, true},
      {"select m.ID, d.ID from EventMaster m left join EventDetail d on m.ID = d.EventMasterID "
       "and d.EventDate > 47000 where m.ResourceID = 1", true},
      {"select m.ID, d.ID from EventMaster m full join EventDetail d on m.ID = d.EventMasterID "
       "where m.ResourceID = 2 or m.ResourceID is null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    PlannedQuery engine_tables(Tables(), c.sql);
    // The tables are opened as a statement opens them: their records listed at first use.
    TTableWalks walks(engine_tables.Mgr());
    const std::vector<std::string> rows = engine_tables.SortedRows();
    walks.End();
    EXPECT_EQ(LooksUp(engine_tables), c.looks_up);
    const std::vector<std::string> expected = PlannedQuery(this->rows, c.sql).SortedRows();
    EXPECT_EQ(expected.empty(), c.no_rows);
    EXPECT_EQ(rows, expected);
  }
}

TEST_F(EventTables, OuterJoinsOverEngineTablesMatchTheRowsInMemory) {
  for (int i = 0; i < 5; ++i)
    Add("EventMaster", {Variant(0), Variant(1), Variant("m"), Variant::Null(), Variant(i),
                        Variant::Null(), Variant(0), Variant(true), Variant(0), Variant(false)});
  for (int i = 0; i < 8; ++i)
    Add("EventDetail", {Variant(0), Variant(i % 4 == 3 ? 99 : i % 3 + 1), Variant::Null()});
  for (const char* sql :
       {"select * from EventMaster m left join EventDetail d on m.ID = d.EventMasterID",
        "select * from EventMaster m full join EventDetail d on m.ID = d.EventMasterID",
        "select * from EventMaster m right join EventDetail d on m.ID = d.EventMasterID "
        "where m.Duration > 0"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(PlannedQuery(Tables(), sql).SortedRows(),
              PlannedQuery(rows, sql).SortedRows());
  }
}

TEST_F(EventTables, ManagerOpensTheDatabasesTables) {
  Add("EventDetail", {Variant(0), Variant(4), Variant::FromDateTime(46000)});
  TQvoJoinDataProviderMgr mgr;
  mgr.SetDatabase(&db);
  mgr.SetCompareStrings(CompareAsciiKeyText);
  TQvoNonJoinDataProvider* table = mgr.NewNonJoinProvider("EventDetail", "d", true);
  mgr.SetRootProvider(table);
  ASSERT_TRUE(mgr.First());
  Variant value;
  table->GetFieldValue(table->FindField(nullptr, "EventMasterID")->FieldNo, value);
  EXPECT_EQ(value.AsInteger(), 4);
  EXPECT_FALSE(mgr.Next());
  mgr.SetDatabase(nullptr);
  EXPECT_THROW(mgr.NewNonJoinProvider("EventDetail", "", true), EAssertionFailed);
}

TEST_F(EventTables, TextJoinBeforeTheStatementsCollationIsHandedOverUsesTheTables) {
  for (const char* text : {"one", "two", "two"})
    Add("EventMaster", {Variant(0), Variant(1), Variant(text), Variant::Null(), Variant(0),
                        Variant::Null(), Variant(0), Variant(false), Variant(0), Variant(false)});
  for (const char* sql :
       {"select * from EventMaster m, EventMaster n where m.Description = n.Description",
        "select * from EventMaster m, EventMaster n where m.Description <= n.Description and "
        "m.Description >= n.Description and m.Description <> 'x'"}) {
    SCOPED_TRACE(sql);
    PlannedQuery query(Tables(), sql);
    query.Mgr().SetCompareStrings(nullptr);
    EXPECT_EQ(query.Rows().size(), 5u);
  }
}

// The event tables with the detail's indexes given (beside its key): rows over the same
// records, each layout in a database of its own.
class DetailLayout {
 public:
  explicit DetailLayout(const std::vector<tabledefs_test::IndexSpec>& detail_indexes) {
    db.SetDataBaseName("MEMORY");
    db.Open();
    CreateEventTable(db, "EventMaster", {{"ByResource", {"ResourceID"}}});
    CreateEventTable(db, "EventDetail", detail_indexes);
  }

  Variant Add(const std::string& table, const TestRow& row) { return AddEventRow(db, table, row); }

  TJoinRowSourceFactory Tables() {
    TJoinRowSourceFactory factory = DatasetRowSourceFactory(&db);
    return [factory](const std::string& name, bool) { return factory(name, true); };
  }

  TQvoDataBase db;
};

// The record addresses the look-ups of a plan's tables gave.
int64_t SoughtAddresses(PlannedQuery& query) {
  int64_t sought = 0;
  for (const auto& table : query.Mgr().TableProviders())
    if (auto* source = dynamic_cast<TDatasetRowSource*>(table->Bridge()))
      sought += source->SoughtAddresses();
  return sought;
}

// A look-up from each master into a detail index that goes on with the occurrence date (and
// further fields) reads only the entries within the detail's own bounds, and the join gives
// the rows the same join gives through an index of the master link alone, and those of the
// hash join and nested loop over the rows in memory: bounds equal to stored dates, with a
// time of day, exclusive, one-sided (NULL dates never meet them), none met, from after to,
// an equality with a further field's range (a fraction for a whole-number field), several
// users' masters, an outer join, and descending keys.
TEST(RangedIndexLookUp, JoinsGiveTheRowsOfALookUpByTheMasterAloneReadingOnlyTheRange) {
  using tabledefs_test::IndexSpec;
  struct Layout {
    const char* name;
    std::vector<IndexSpec> indexes;
    bool narrows;
  };
  const Layout layouts[] = {
      {"master link alone", {{"ByMaster", {"EventMasterID"}}}, false},
      {"link and date", {{"ByMaster", {"EventMasterID", "EventDate"}}}, true},
      {"link and date, descending",
       {{"ByMaster", {"EventMasterID", "EventDate"}, false, false, false, true}}, true},
      {"link, date and ID", {{"ByMaster", {"EventMasterID", "EventDate", "ID"}}}, true},
      {"link alone, then link and date",
       {{"ByLink", {"EventMasterID"}}, {"ByMaster", {"EventMasterID", "EventDate"}}}, true},
  };
  TestRows rows;
  std::vector<std::unique_ptr<DetailLayout>> databases;
  for (const Layout& layout : layouts)
    databases.push_back(std::make_unique<DetailLayout>(layout.indexes));
  auto add = [&](const std::string& table, TestRow row) {
    for (auto& database : databases) row[0] = database->Add(table, row);
    rows.Table(table).push_back(row);
  };
  std::mt19937 random(53);
  std::uniform_int_distribution<int> resource(1, 3), master_of(1, 24), day(0, 40);
  for (int i = 0; i < 24; ++i)
    add("EventMaster", {Variant(0), Variant(resource(random)), Variant("event " + std::to_string(i)),
                        Variant::FromDateTime(46000.25), Variant(30), Variant::Null(), Variant(-1),
                        Variant(false), Variant(0), Variant(i % 2 == 0)});
  for (int i = 0; i < 400; ++i)
    add("EventDetail", {Variant(0), i % 13 == 0 ? Variant::Null() : Variant(master_of(random)),
                        i % 11 == 0 ? Variant::Null() : Variant::FromDateTime(46000 + day(random))});
  const char* const event_query = EventQueryText();
  auto dates = [](double from, double to) {
    return std::map<std::string, Variant>{{"parm1", Variant(2)},
                                          {"parm2", Variant::FromDateTime(from)},
                                          {"parm3", Variant::FromDateTime(to)}};
  };
  struct Case {
    std::string sql;
    std::map<std::string, Variant> params;
    bool no_rows = false;
    // The detail's bounds are its own conditions (not those of an outer join's ON).
    bool own_bounds = true;
  };
  const Case cases[] = {
      {event_query, dates(46010, 46030)},
      {event_query, dates(46010.5, 46020.75)},
      {event_query, dates(46030, 46010), true},
      {event_query, dates(46100, 46200), true},
      {"select m.ID, d.ID, d.EventDate from EventMaster m, EventDetail d where m.ID = "
       "d.EventMasterID and m.ResourceID = 1 and d.EventDate > 46010 and d.EventDate < 46020", {}},
      {"select m.ID, d.ID, d.EventDate from EventMaster m, EventDetail d where m.ID = "
       "d.EventMasterID and m.ResourceID = 3 and d.EventDate <= :parm3",
       {{"parm3", Variant::FromDateTime(46008)}}},
      {"select m.ID, d.ID from EventMaster m, EventDetail d where m.ID = d.EventMasterID "
       "and m.ResourceID >= 2 and 46035 <= d.EventDate", {}},
      {"select m.ID, d.ID from EventMaster m, EventDetail d where m.ID = d.EventMasterID "
       "and m.ResourceID >= 1 and d.EventDate = 46015 and d.ID > 100.5", {}},
      {"select m.ID, d.ID from EventMaster m, EventDetail d where m.ID = d.EventMasterID "
       "and m.ResourceID = 2 and d.EventDate = 46015.5", {}, true},
      {"select m.ID, d.ID from EventMaster m, EventDetail d where m.ID = d.EventMasterID "
       "and m.ResourceID = 1 and d.ID >= 100 and d.ID <= 250 and d.EventDate >= 46005", {}},
      {"select m.ID, d.ID from EventMaster m left join EventDetail d on m.ID = d.EventMasterID "
       "and d.EventDate >= 46038 where m.ResourceID = 2", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::vector<std::string> expected = PlannedQuery(rows, c.sql, c.params).SortedRows();
    EXPECT_EQ(expected.empty(), c.no_rows);
    int64_t by_link_alone = -1;
    for (size_t i = 0; i < databases.size(); ++i) {
      SCOPED_TRACE(layouts[i].name);
      PlannedQuery query(databases[i]->Tables(), c.sql, c.params);
      TTableWalks walks(query.Mgr());
      EXPECT_EQ(query.SortedRows(), expected);
      walks.End();
      // Every user's masters may be joined more cheaply by hashing when the index gives
      // every occurrence of each; the narrowed look-up is chosen.
      const int64_t sought = SoughtAddresses(query);
      if (i == 0) {
        by_link_alone = LooksUp(query) ? sought : -1;
        continue;
      }
      EXPECT_TRUE(LooksUp(query));
      if (layouts[i].narrows && c.own_bounds && by_link_alone >= 0)
        EXPECT_LT(sought, by_link_alone);
    }
  }
}

// The planner counts a look-up that the index narrows to the detail's dates as the entries
// within them, not every occurrence of each master.
TEST(RangedIndexLookUp, EstimateCountsTheEntriesWithinTheDates) {
  using tabledefs_test::IndexSpec;
  DetailLayout link_alone(std::vector<IndexSpec>{{"ByMaster", {"EventMasterID"}}});
  DetailLayout link_and_date(std::vector<IndexSpec>{{"ByMaster", {"EventMasterID", "EventDate"}}});
  for (DetailLayout* layout : {&link_alone, &link_and_date}) {
    for (int i = 0; i < 10; ++i)
      layout->Add("EventMaster", {Variant(0), Variant(i % 2 + 1), Variant("m"),
                                  Variant::FromDateTime(46000), Variant(30), Variant::Null(),
                                  Variant(-1), Variant(false), Variant(0), Variant(true)});
    // A weekly occurrence over ten years for each master.
    for (int master = 1; master <= 10; ++master)
      for (int week = 0; week < 520; ++week)
        layout->Add("EventDetail", {Variant(0), Variant(master),
                                    Variant::FromDateTime(42000 + 7 * week)});
  }
  const std::map<std::string, Variant> month = {{"parm1", Variant(1)},
                                                {"parm2", Variant::FromDateTime(44000)},
                                                {"parm3", Variant::FromDateTime(44030)}};
  PlannedQuery whole(link_alone.Tables(), EventQueryText(), month);
  PlannedQuery ranged(link_and_date.Tables(), EventQueryText(), month);
  EXPECT_EQ(ranged.SortedRows(), whole.SortedRows());
  const TRowEstimate whole_estimate = whole.Mgr().RootProvider()->Estimate();
  const TRowEstimate ranged_estimate = ranged.Mgr().RootProvider()->Estimate();
  ASSERT_TRUE(whole_estimate.Known() && ranged_estimate.Known());
  // The 5 masters' 25 occurrences within the month are looked up, and so counted, rather
  // than their 2,600 occurrences or the month's 50 of every master.
  EXPECT_TRUE(LooksUp(ranged));
  EXPECT_EQ(SoughtAddresses(ranged), 25);
  EXPECT_LE(ranged_estimate.Rows, 5 * 20);
  EXPECT_LT(ranged_estimate.Reads, whole_estimate.Reads);
}

TEST(GetStringFromDataTest, LiteralsOfEachType) {
  struct Case {
    TFieldType type;
    std::vector<uint8_t> bytes;
    const char* literal;
  };
  auto bytes_of = [](auto value) {
    std::vector<uint8_t> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
  };
  const Case cases[] = {
      {ftString, {'a', 'b', 'c'}, "'abc'"},
      {ftSmallint, bytes_of(int16_t{-5}), "-5"},
      {ftWord, bytes_of(uint16_t{65535}), "65535"},
      {ftInteger, bytes_of(int32_t{-70000}), "-70000"},
      {ftAutoInc, bytes_of(int32_t{12}), "12"},
      {ftBoolean, {1}, "True"},
      {ftBoolean, {0}, "False"},
      {ftFloat, bytes_of(2.5), "2.5"},
      {ftDate, bytes_of(46000.0), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FieldTypeName(c.type));
    TInternalFieldItem field;
    field.SetDataType(c.type);
    const std::string literal = TQvoNonJoinDataProvider::GetStringFromData(
        c.bytes.data(), static_cast<int>(c.bytes.size()), field);
    if (c.literal != nullptr)
      EXPECT_EQ(literal, c.literal);
    else
      EXPECT_EQ(literal, "'" + Variant::FromDateTime(46000.0).AsString() + "'");
  }
}

TEST(GetStringFromDataTest, TimeFieldsAndQuotedTextsAreRefused) {
  TInternalFieldItem time;
  time.SetDataType(ftTime);
  const double value = 0.5;
  EXPECT_EQ(dataset_test::ErrorCodeOf([&] {
              TQvoNonJoinDataProvider::GetStringFromData(
                  reinterpret_cast<const uint8_t*>(&value), 8, time);
            }),
            10000);
  TInternalFieldItem text;
  text.SetDataType(ftString);
  const std::string quoted = "x' OR 'a'='a";
  EXPECT_EQ(dataset_test::ErrorCodeOf([&] {
              TQvoNonJoinDataProvider::GetStringFromData(
                  reinterpret_cast<const uint8_t*>(quoted.data()),
                  static_cast<int>(quoted.size()), text);
            }),
            9645);
}

TEST_F(EventTables, JoinValuesFilterTheTableThroughItsIndex) {
  for (int master : {1, 2, 2, 3})
    Add("EventDetail", {Variant(0), Variant(master), Variant::FromDateTime(46000 + master)});
  TQvoJoinDataProviderMgr mgr;
  mgr.SetDatabase(&db);
  TQvoNonJoinDataProvider* table = mgr.NewNonJoinProvider("EventDetail", "d", true);
  mgr.SetRootProvider(table);
  table->Open();
  EXPECT_TRUE(table->HasIndexForFields("EventMasterID"));
  EXPECT_FALSE(table->HasIndexForFields("EventDate"));
  table->UseIndexForFields("EventMasterID");
  const int32_t two = 2;
  TDataHolder value;
  value.IsNull = false;
  value.Data = reinterpret_cast<const uint8_t*>(&two);
  value.Size = 4;
  auto count = [&] {
    int rows = 0;
    for (bool found = mgr.First(); found; found = mgr.Next()) ++rows;
    return rows;
  };
  table->SetJoinValue(coEQ, {"EventMasterID"}, {&value});
  EXPECT_EQ(count(), 2);
  table->SetJoinValue(coGE, {"EventMasterID"}, {&value});
  EXPECT_EQ(count(), 3);
  TDataHolder null_value;
  table->SetJoinValue(coEQ, {"EventMasterID"}, {&null_value});
  EXPECT_EQ(count(), 0);
  EXPECT_THROW(table->SetJoinValue(coEQ, {"Nope"}, {&value}), EAssertionFailed);
  table->SetJoinValue(coEQ, {}, {});
  EXPECT_EQ(count(), 4);
}

TEST_F(EventTables, RawFieldDataOfAnEmptyFilteredTableIsNull) {
  Add("EventDetail", {Variant(0), Variant(1), Variant::FromDateTime(46000)});
  PlannedQuery query(Tables(),
                     "select * from EventDetail where EventMasterID = 5");
  EXPECT_FALSE(query.Mgr().First());
  TDataHolder holder;
  holder.IsNull = false;
  query.Mgr().RootProvider()->GetFieldData(1, holder);
  EXPECT_TRUE(holder.IsNull);
  Variant value;
  query.Mgr().RootProvider()->GetFieldValue(1, value);
  EXPECT_TRUE(value.IsNull());
}

TEST_F(EventTables, RecordsFoundByAddressGoOnInTheOrderOfTheListReadLast) {
  for (int master : {2, 1, 2})
    Add("EventDetail", {Variant(0), Variant(master), Variant::FromDateTime(46000)});
  std::unique_ptr<TJoinRowSource> source = Tables()("EventDetail", true);
  source->Open();
  const int id_field = source->Fields().FindField("ID")->FieldNo;
  auto id = [&] {
    Variant value;
    source->GetFieldValue(id_field, value);
    return value.AsInteger();
  };
  std::map<int, TRecordAddress> address_of;
  for (bool found = source->First(); found; found = source->Next())
    address_of[id()] = source->CurrentAddress();
  ASSERT_EQ(address_of.size(), 3u);
  // By the primary key the first record is followed by the second...
  ASSERT_TRUE(source->LoadRecordAt(address_of[1]));
  ASSERT_TRUE(source->Next());
  EXPECT_EQ(id(), 2);
  // ...by the master's ID (1: record 2; 2: records 1 and 3) by the third.
  source->UseIndexForFields("EventMasterID");
  ASSERT_TRUE(source->LoadRecordAt(address_of[1]));
  ASSERT_TRUE(source->Next());
  EXPECT_EQ(id(), 3);
  EXPECT_FALSE(source->Next());
  EXPECT_FALSE(source->LoadRecordAt(address_of[3] + 1000));
  source->Close();
}

// A table t (ID, d, x) of 40 rows (d = i % 4, x = i) in a database file, and a row source over
// it filtered by a condition no index answers, so the filter reads every record.
class KeptRecords : public ::testing::Test {
 protected:
  KeptRecords() {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Kept.qvo");
    db.SetFlushToDisk(false);
    db.CreateDatabase();
    db.Open();
    Exec("CREATE TABLE t (ID AUTOINC, d INTEGER, x INTEGER, PRIMARY KEY (ID))");
    db.StartTransaction();
    for (int i = 1; i <= 40; ++i)
      Exec("INSERT INTO t (d, x) VALUES (" + std::to_string(i % 4) + ", " + std::to_string(i) + ")");
    db.Commit();
    source = DatasetRowSourceFactory(&db)("t", false);
    rows = static_cast<TDatasetRowSource*>(source.get());
    rows->Open();
    tables.Add().TableName = "t";
    tables.Items(0).Fields.Assign(rows->Fields());
  }
  void Exec(const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL(sql);
    query.ExecSQL();
  }
  // Runs the statements in another program on its own connection; its exit code.
  int InOtherProgram(const std::vector<std::string>& statements) {
    TChildProcess child([&](TChildChannel&) {
      TQvoDataBase other;
      other.SetDirectory(folder.Path());
      other.SetDataBaseName("Kept.qvo");
      other.SetFlushToDisk(false);
      other.Open();
      for (const std::string& sql : statements) {
        TQvoQuery query;
        query.SetDataBase(&other);
        query.SetSQL(sql);
        query.ExecSQL();
      }
      return 0;
    });
    return child.Wait();
  }
  void Filter(const std::string& condition) {
    parsed = ParseCondition(condition, 0x51, &tables);
    ASSERT_TRUE(parsed->ok) << parsed->Message();
    rows->SetExprFilter(parsed->Root());
  }
  // "ID:x" of every row visited, in a walk of its own (with the walk's lock) or without.
  std::vector<std::string> Walk(bool with_lock) {
    const int id = rows->Fields().FindField("ID")->FieldNo;
    const int x = rows->Fields().FindField("x")->FieldNo;
    std::vector<std::string> seen;
    if (with_lock) rows->BeginWalk();
    for (bool found = rows->First(); found; found = rows->Next()) {
      Variant a, b;
      rows->GetFieldValue(id, a);
      rows->GetFieldValue(x, b);
      seen.push_back(VarToStr(a) + ":" + VarToStr(b));
    }
    if (with_lock) rows->EndWalk();
    return seen;
  }

  TTempFolder folder;
  TQvoDataBase db;
  std::unique_ptr<TJoinRowSource> source;
  TDatasetRowSource* rows = nullptr;
  TTableList tables;
  std::unique_ptr<ParsedExpr> parsed;
};

TEST_F(KeptRecords, WalksTakeTheRecordsTheFilterReadWithoutReadingThemAgain) {
  Filter("d = 2 and x > 10");
  const std::vector<std::string> expected = {"14:14", "18:18", "22:22", "26:26",
                                             "30:30", "34:34", "38:38"};
  EXPECT_EQ(rows->KeptRecords(), 7);
  EXPECT_EQ(Walk(true), expected);
  EXPECT_EQ(rows->KeptRecordLoads(), 7);
  // Every walk that holds the lock is served; one without it reads the table.
  EXPECT_EQ(Walk(true), expected);
  EXPECT_EQ(rows->KeptRecordLoads(), 14);
  EXPECT_EQ(Walk(false), expected);
  EXPECT_EQ(rows->KeptRecordLoads(), 14);
  // Positioning by address is served too.
  rows->BeginWalk();
  ASSERT_TRUE(rows->First());
  const TRecordAddress first = rows->CurrentAddress();
  ASSERT_TRUE(rows->Next());
  ASSERT_TRUE(rows->LoadRecordAt(first));
  rows->EndWalk();
  EXPECT_EQ(rows->KeptRecordLoads(), 17);
  // A new condition keeps what it read; closing forgets everything.
  Filter("x = 5");
  EXPECT_EQ(rows->KeptRecords(), 1);
  EXPECT_EQ(Walk(true), std::vector<std::string>{"5:5"});
  rows->Close();
  EXPECT_EQ(rows->KeptRecords(), 0);
}

// A change another program commits between the filter and the walk is the walk's to see:
// the walk lists the records again under its lock, and takes them from what that listing read.
TEST_F(KeptRecords, ChangeAfterTheFilterIsListedAgainUnderTheWalksLock) {
  struct Case {
    const char* name;
    std::string change;
    std::vector<std::string> expected;
  };
  // One after the other: each case starts from the table the one before left.
  const Case cases[] = {
      {"row added", "INSERT INTO t (d, x) VALUES (2, 20)", {"14:14", "18:18", "22:22", "41:20"}},
      {"row changed out of the condition", "UPDATE t SET x = x + 100 WHERE ID = 18",
       {"14:14", "22:22", "41:20"}},
      {"row changed into it", "UPDATE t SET x = 11 WHERE ID = 26", {"14:14", "22:22", "26:11", "41:20"}},
      {"row deleted", "DELETE FROM t WHERE ID = 14", {"22:22", "26:11", "41:20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filter("d = 2 and x > 10 and x < 25");
    const int loads = rows->KeptRecordLoads();
    ASSERT_EQ(InOtherProgram({c.change}), 0);
    EXPECT_EQ(Walk(true), c.expected);
    EXPECT_EQ(rows->KeptRecords(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(rows->KeptRecordLoads(), loads + static_cast<int>(c.expected.size()));
  }
}

TEST_F(KeptRecords, ChangeByThisProgramInsideItsTransactionIsListedAgain) {
  db.StartTransaction();
  Filter("d = 2 and x > 10 and x < 25");
  Exec("UPDATE t SET x = x + 100 WHERE ID = 22");
  EXPECT_EQ(Walk(true), (std::vector<std::string>{"14:14", "18:18"}));
  EXPECT_EQ(rows->KeptRecordLoads(), 2);
  // Unchanged since the next filter: served again, inside the transaction too.
  Filter("d = 2 and x > 10 and x < 25");
  EXPECT_EQ(Walk(true), (std::vector<std::string>{"14:14", "18:18"}));
  EXPECT_EQ(rows->KeptRecordLoads(), 4);
  db.Commit();
}

// A walk that holds its lock reads the records ahead of it together. Another program's
// updates and deletions between walks, and this program's own update in the middle of a
// walk, are read from the table: nothing read ahead before them serves after them. The
// same with the reads forced to pread one by one.
TEST_F(KeptRecords, RecordsReadAheadOfAWalkNeverServeAfterAChange) {
  std::vector<int> deleted;
  // "ID:x" of the rows left, x = ID + 100 from bump_from on, else ID.
  auto all_rows = [&](int bump_from) {
    std::vector<std::string> rows_now;
    for (int i = 1; i <= 40; ++i)
      if (std::count(deleted.begin(), deleted.end(), i) == 0)
        rows_now.push_back(std::to_string(i) + ":" + std::to_string(i >= bump_from ? i + 100 : i));
    return rows_now;
  };
  const int id = rows->Fields().FindField("ID")->FieldNo;
  const int x = rows->Fields().FindField("x")->FieldNo;
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "by pread" : "together");
    SetScatteredReadFallback(fallback);
    Exec("UPDATE t SET x = ID");
    rows->Reset();
    const int loads = rows->ReadAheadLoads();
    EXPECT_EQ(Walk(true), all_rows(41));
    EXPECT_GT(rows->ReadAheadLoads(), loads + 30) << "the walk's records were read ahead";
    EXPECT_EQ(rows->KeptRecords(), 0);
    // Own change of rows ahead in the middle of a walk.
    rows->Reset();
    rows->BeginWalk();
    std::vector<std::string> seen;
    for (bool found = rows->First(); found; found = rows->Next()) {
      Variant a, b;
      rows->GetFieldValue(id, a);
      rows->GetFieldValue(x, b);
      seen.push_back(VarToStr(a) + ":" + VarToStr(b));
      if (seen.size() == 3) Exec("UPDATE t SET x = x + 100 WHERE ID >= 4");
    }
    rows->EndWalk();
    EXPECT_EQ(seen, all_rows(4));
    // Another program's change and deletion between two walks.
    deleted.push_back(fallback ? 11 : 10);
    ASSERT_EQ(InOtherProgram({"UPDATE t SET x = ID + 100 WHERE ID >= 20",
                              "UPDATE t SET x = ID WHERE ID < 20",
                              "DELETE FROM t WHERE ID = " + std::to_string(deleted.back())}),
              0);
    rows->Reset();
    EXPECT_EQ(Walk(true), all_rows(20));
  }
  SetScatteredReadFallback(false);
}

// A database file of its own with table w (ID AUTOINC, n INTEGER, s VARCHAR(180)), some
// twenty records to a page after the table's header and index pages, filled with rows in one
// transaction (n the row's ID, s "row" and its ID), and the addresses of its records in ID
// order; closed, so that its bytes can be patched.
struct TDamagedTable {
  explicit TDamagedTable(int rows) {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Damaged.qvo");
    db.SetFlushToDisk(false);
    db.CreateDatabase();
    db.Open();
    Exec("CREATE TABLE w (ID AUTOINC, n INTEGER, s VARCHAR(180), PRIMARY KEY (ID))");
    db.StartTransaction();
    for (int i = 1; i <= rows; ++i)
      Exec("INSERT INTO w (n, s) VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
    db.Commit();
    std::unique_ptr<TJoinRowSource> source = DatasetRowSourceFactory(&db)("w", false);
    source->Open();
    marker = static_cast<uint32_t>(source->Fields().FindField("s")->SizeMarkerOffset);
    for (bool found = source->First(); found; found = source->Next())
      addresses.push_back(source->CurrentAddress());
    source->Close();
    db.Close();
    EXPECT_EQ(addresses.size(), static_cast<size_t>(rows));
    EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
  }
  void Exec(const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL(sql);
    query.ExecSQL();
  }
  std::string File() const { return folder.File("Damaged.qvo"); }
  // Writes bytes into the file at at.
  void Patch(uint32_t at, const std::vector<uint8_t>& bytes) const {
    const int fd = open(File().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  TTempFolder folder;
  TQvoDataBase db;
  std::vector<TRecordAddress> addresses;
  uint32_t marker = 0;  // where s's length lies in a record
};

// A walk that reads the records ahead of it together meets a damaged record where reading
// them one by one meets it: every row before it is read, and the read of that row reports
// what its read alone reports. The record lies beyond the end of the file (cut short after
// its last page of records), holds a string longer than its field, or is no live record.
TEST(ReadAheadOfAWalk, DamagedRecordIsReportedWhereTheWalkMeetsIt) {
  enum TDamage { kFileCut, kLongString, kNotLive };
  const struct {
    const char* what;
    TDamage damage;
    int code;
  } cases[] = {{"file cut", kFileCut, kErrCorruptFile},
               {"long string", kLongString, kErrCorruptFile},
               {"not live", kNotLive, kErrCorruptIndex}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDamagedTable table(120);
    TQvoDataBase& db = table.db;
    const std::vector<TRecordAddress>& addresses = table.addresses;
    size_t damaged = 70;
    switch (c.damage) {
      case kFileCut: {
        const TRecordAddress cut = addresses.back() / 4096 * 4096;
        ASSERT_EQ(truncate(table.File().c_str(), cut), 0);
        damaged = static_cast<size_t>(std::lower_bound(addresses.begin(), addresses.end(), cut) -
                                      addresses.begin());
        break;
      }
      case kLongString: table.Patch(addresses[damaged] + table.marker, {200, 0}); break;
      case kNotLive: table.Patch(addresses[damaged], {0}); break;
    }
    ASSERT_GT(damaged, 64u) << "well inside the walk, beyond its first records read ahead";
    db.Open();
    std::unique_ptr<TJoinRowSource> source = DatasetRowSourceFactory(&db)("w", false);
    source->Open();
    auto* rows = static_cast<TDatasetRowSource*>(source.get());
    size_t rows_read = 0;
    std::string message;
    rows->BeginWalk();
    const int code = dataset_test::ErrorCodeOf(
        [&] {
          for (bool found = rows->First(); found; found = rows->Next()) ++rows_read;
        },
        &message);
    rows->EndWalk();
    EXPECT_EQ(code, c.code) << message;
    EXPECT_EQ(rows_read, damaged);
    EXPECT_GT(rows->ReadAheadLoads(), 0);
    source->Close();
  }
}

// A scan whose condition compares a number field only, over records that stand in pages the
// cache holds, reports a record holding a string longer than its field as reading it does,
// though it reads none of the record's strings.
TEST(ScanOfCachedPages, RecordWithAStringLongerThanItsFieldIsReported) {
  TDamagedTable table(120);
  TQvoDataBase& db = table.db;
  auto count = [&](const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL(sql);
    query.Open();
    int rows = 0;
    for (query.First(); !query.Eof(); query.Next()) ++rows;
    return rows;
  };
  table.Patch(table.addresses[70] + table.marker, {200, 0});  // ID 71's text
  db.Open();
  // Every other record, twice: the records' pages come into the cache.
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(count("select n from w where ID < 71"), 70);
    EXPECT_EQ(count("select n from w where ID > 71"), 49);
  }
  std::string message;
  EXPECT_EQ(dataset_test::ErrorCodeOf([&] { count("select ID from w where n >= 0"); }, &message),
            kErrCorruptFile)
      << message;
}

// A walk that holds its lock and reads every row's memo reads the first blocks of the memos
// ahead of it together with the records. This program's own rewrite of memos in the middle
// of a walk (a chain is rewritten where it lies), and another program's rewrites, emptying
// and deletion between walks, are read from the table: no block read ahead before them serves
// after them. The same with the reads forced to pread one by one.
TEST_F(KeptRecords, MemosReadAheadOfAWalkNeverServeAfterAChange) {
  constexpr int kRows = 120;
  std::map<int, std::string> model;  // ID -> memo ("" for none)
  auto memo = [](int id, int version) {
    static constexpr size_t kLengths[] = {0, 20, 100, 300};
    return std::string(kLengths[id % 4], static_cast<char>('a' + (id + version) % 26));
  };
  auto literal = [](const std::string& text) { return text.empty() ? "NULL" : "'" + text + "'"; };
  Exec("CREATE TABLE m (ID AUTOINC, n BLOB(1,1), PRIMARY KEY (ID))");
  db.StartTransaction();
  for (int id = 1; id <= kRows; ++id) {
    model[id] = memo(id, 0);
    Exec("INSERT INTO m (n) VALUES (" + literal(model[id]) + ")");
  }
  db.Commit();
  std::unique_ptr<TJoinRowSource> memo_source = DatasetRowSourceFactory(&db)("m", false);
  auto* memos = static_cast<TDatasetRowSource*>(memo_source.get());
  memos->Open();
  const int id_field = memos->Fields().FindField("ID")->FieldNo;
  const int n_field = memos->Fields().FindField("n")->FieldNo;
  // "ID:memo" of every row, in a walk that holds its lock; change runs after the row-th row.
  auto walk = [&](size_t row = 0, const std::function<void()>& change = nullptr) {
    std::vector<std::string> seen;
    memos->Reset();
    memos->BeginWalk();
    TDataHolder holder;
    for (bool found = memos->First(); found; found = memos->Next()) {
      Variant id;
      memos->GetFieldValue(id_field, id);
      memos->GetFieldData(n_field, holder);
      const std::vector<uint8_t> bytes = holder.GetStream().Bytes();
      seen.push_back(VarToStr(id) + ":" + std::string(bytes.begin(), bytes.end()));
      if (seen.size() == row) change();
    }
    memos->EndWalk();
    return seen;
  };
  auto all_rows = [&] {
    std::vector<std::string> rows_now;
    for (const auto& [id, text] : model) rows_now.push_back(std::to_string(id) + ":" + text);
    return rows_now;
  };
  int version = 0;
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "by pread" : "together");
    SetScatteredReadFallback(fallback);
    const uint64_t hits = memos->Bridge().BlobsAheadHits();
    EXPECT_EQ(walk(), all_rows());
    EXPECT_EQ(walk(), all_rows());
    EXPECT_GT(memos->Bridge().BlobsAheadHits(), hits + 100) << "memos were read ahead";
    // Own rewrite of the memos ahead, in the middle of a walk: in the window read ahead and
    // beyond it.
    ++version;
    std::vector<std::string> expected = all_rows();
    const std::vector<std::string> seen = walk(12, [&] {
      Exec("UPDATE m SET n = 'own " + std::to_string(version) + "' WHERE ID >= 13");
    });
    for (auto& [id, text] : model)
      if (id >= 13) text = "own " + std::to_string(version);
    for (size_t i = 12; i < expected.size(); ++i) expected[i] = all_rows()[i];
    EXPECT_EQ(seen, expected);
    // Another program's rewrites (shorter, in place, and longer), emptying and deletion
    // between two walks.
    ++version;
    const int gone = fallback ? 71 : 70;
    std::vector<std::string> statements{"DELETE FROM m WHERE ID = " + std::to_string(gone)};
    model.erase(gone);
    for (auto& [id, text] : model) {
      if (id % 5 == 0) continue;
      text = id % 5 == 1 ? std::string() : memo(id, version) + (id % 5 == 2 ? "" : "longer");
      statements.push_back("UPDATE m SET n = " + literal(text) +
                           " WHERE ID = " + std::to_string(id));
    }
    ASSERT_EQ(InOtherProgram(statements), 0);
    EXPECT_EQ(walk(), all_rows());
  }
  SetScatteredReadFallback(false);
}

TEST(KeptRecordsInMemory, MemoryTablesKeepNothing) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  TQvoQuery query;
  query.SetDataBase(&db);
  for (const char* sql : {"CREATE TABLE m (ID AUTOINC, x INTEGER, PRIMARY KEY (ID))",
                          "INSERT INTO m (x) VALUES (1)", "INSERT INTO m (x) VALUES (2)"}) {
    query.SetSQL(sql);
    query.ExecSQL();
  }
  std::unique_ptr<TJoinRowSource> source = DatasetRowSourceFactory(&db)("m", true);
  auto* rows = static_cast<TDatasetRowSource*>(source.get());
  rows->Open();
  TTableList tables;
  tables.Add().TableName = "m";
  tables.Items(0).Fields.Assign(rows->Fields());
  auto parsed = ParseCondition("x > 1", 0x51, &tables);
  ASSERT_TRUE(parsed->ok);
  rows->SetExprFilter(parsed->Root());
  rows->BeginWalk();
  EXPECT_TRUE(rows->First());
  EXPECT_FALSE(rows->Next());
  rows->EndWalk();
  EXPECT_EQ(rows->KeptRecords(), 0);
  EXPECT_EQ(rows->KeptRecordLoads(), 0);
}

}  // namespace

namespace {

// A database file with masters a (x the master's number, y = x % 3) and details b (x the
// master's number, y = 1000 * x + k, z a running number) looked up through ByMaster (x): 240
// masters, each with x % 5 details, and details without a master (x NULL, or the absent
// 999). The tables are the join catalog's a and b, so that statements over them plan.
class SoughtAhead : public ::testing::Test {
 protected:
  SoughtAhead() {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Ahead.qvo");
    db.SetFlushToDisk(false);
    db.CreateDatabase();
    db.Open();
    Exec("CREATE TABLE a (x INTEGER, y INTEGER, z INTEGER, s VARCHAR(10), PRIMARY KEY (x))");
    Exec("CREATE TABLE b (x INTEGER, y INTEGER, z INTEGER, s VARCHAR(10), PRIMARY KEY (z))");
    Exec("CREATE INDEX ByMaster ON b (x)");
    db.StartTransaction();
    for (int i = 1; i <= kMasters; ++i)
      Exec("INSERT INTO a (x, y) VALUES (" + std::to_string(i) + ", " + std::to_string(i % 3) + ")");
    // Details in turns over the masters, so that each master's lie apart in the file.
    for (int k = 0; k < 4; ++k)
      for (int i = 1; i <= kMasters; ++i)
        if (k < i % 5) AddDetail(i, 1000 * i + k);
    for (int k = 0; k < 20; ++k) {
      Exec("INSERT INTO b (x, y, z) VALUES (NULL, " + std::to_string(k) + ", " +
           std::to_string(++details_) + ")");
      AddDetail(999, k);
    }
    db.Commit();
  }
  static constexpr int kMasters = 240;
  void AddDetail(int master, int y) {
    Exec("INSERT INTO b (x, y, z) VALUES (" + std::to_string(master) + ", " + std::to_string(y) +
         ", " + std::to_string(++details_) + ")");
  }
  int details_ = 0;  // details added
  void Exec(const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL(sql);
    query.ExecSQL();
  }
  // Closes and opens the database again: its page cache holds nothing.
  void Reopen() {
    db.Close();
    db.Open();
  }
  TJoinRowSourceFactory Tables() { return DatasetRowSourceFactory(&db); }
  // "a.x,b.y" rows of the masters with y = residue, as the data says, sorted.
  std::vector<std::string> Expected(int residue, const std::map<int, std::vector<int>>& details) {
    std::vector<std::string> rows;
    for (const auto& [master, xs] : details)
      if (master % 3 == residue)
        for (int x : xs) rows.push_back(std::to_string(master) + "," + std::to_string(x));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The details of every master with any: the master's number -> the details' y.
  std::map<int, std::vector<int>> Details() {
    std::map<int, std::vector<int>> details;
    for (int i = 1; i <= kMasters; ++i)
      for (int k = 0; k < i % 5; ++k) details[i].push_back(1000 * i + k);
    return details;
  }
  // The master's number and the detail's y of each row of a.x, a.y, a.z, a.s, b.x, b.y, ...
  static std::vector<std::string> MasterAndDetail(const std::vector<std::string>& rows) {
    std::vector<std::string> kept;
    for (const std::string& row : rows) {
      std::vector<std::string> values;
      size_t from = 0;
      for (size_t comma; (comma = row.find(',', from)) != std::string::npos; from = comma + 1)
        values.push_back(row.substr(from, comma - from));
      values.push_back(row.substr(from));
      kept.push_back(values.at(0) + "," + values.at(5));
    }
    std::sort(kept.begin(), kept.end());
    return kept;
  }
  // The pages the look-ups of a plan's tables asked for ahead.
  static int64_t PagesSoughtAhead(PlannedQuery& query) {
    int64_t pages = 0;
    for (const auto& table : query.Mgr().TableProviders())
      if (auto* source = dynamic_cast<TDatasetRowSource*>(table->Bridge()))
        pages += source->PagesSoughtAhead();
    return pages;
  }

  TTempFolder folder;
  TQvoDataBase db;
};

}  // namespace

// A join looked up from an outer table asks, for each batch of outer records read together,
// for the pages of the look-ups before they run; the rows are those of the data, with the
// advice (a page cache that holds nothing) and without it (every page held, so nothing is
// asked), whether the outer records come from a walk read ahead (an index answers the
// masters' condition) or from the records its filter kept (the index answers part of it).
TEST_F(SoughtAhead, JoinsAskForTheirLookUpsAheadAndGiveTheRowsOfTheData) {
  const std::map<int, std::vector<int>> details = Details();
  Exec("CREATE INDEX ByResidue ON a (y)");
  for (const char* rest : {"", " and a.s is null"}) {
    SCOPED_TRACE(*rest ? "masters kept by the filter" : "masters listed by the index");
    for (int residue = 0; residue < 3; ++residue) {
      const std::string sql = "select a.x, b.y from a, b where a.x = b.x and a.y = " +
                              std::to_string(residue) + rest;
      SCOPED_TRACE(sql);
      Reopen();
      PlannedQuery cold(Tables(), sql);
      TTableWalks cold_walks(cold.Mgr());
      EXPECT_EQ(MasterAndDetail(cold.Rows()), Expected(residue, details));
      cold_walks.End();
      EXPECT_TRUE(LooksUp(cold));
      EXPECT_GT(PagesSoughtAhead(cold), 0);
      PlannedQuery warm(Tables(), sql);
      TTableWalks warm_walks(warm.Mgr());
      EXPECT_EQ(MasterAndDetail(warm.Rows()), Expected(residue, details));
      warm_walks.End();
      EXPECT_EQ(PagesSoughtAhead(warm), 0) << "every page held";
    }
  }
}

// What a batch of look-ups asks for: nothing for values that are not looked up (NULL, a
// value of another type), pages for the others (a value given twice, values that find
// nothing); asking changes nothing the look-ups give, even when another program commits
// between the advice and the reads.
TEST_F(SoughtAhead, LookUpsAfterTheAdviceFindWhatIsStoredThenAlsoAfterAnotherProgramsCommit) {
  std::unique_ptr<TJoinRowSource> source = Tables()("b", false);
  auto* details = static_cast<TDatasetRowSource*>(source.get());
  details->Open();
  const int y_field = details->Fields().FindField("y")->FieldNo;
  // The y values the look-up of master finds, sorted.
  auto look_up = [&](int master) {
    std::vector<TRecordAddress> addresses;
    EXPECT_TRUE(details->Seek("x", Variant(master), {}, addresses));
    std::vector<int> xs;
    for (TRecordAddress address : addresses) {
      EXPECT_TRUE(details->LoadSeekRecord(address));
      Variant y;
      details->GetFieldValue(y_field, y);
      xs.push_back(y.AsInteger());
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  };
  struct Case {
    const char* what;
    std::vector<Variant> values;
    bool asks;
  };
  const Case cases[] = {
      {"no values", {}, false},
      {"NULL and a text", {Variant::Null(), Variant("7")}, false},
      {"masters with details", {Variant(4), Variant(9), Variant(123), Variant(239)}, true},
      {"a master given twice", {Variant(14), Variant(14)}, true},
      {"masters without details", {Variant(5), Variant(10), Variant(5000)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    details->Close();
    Reopen();
    details->Open();
    const size_t asked = details->SeekAhead("x", c.values, {});
    EXPECT_EQ(asked > 0, c.asks);
    // The look-ups then give what is stored.
    const std::map<int, std::vector<int>> stored = Details();
    for (const Variant& value : c.values) {
      if (value.VarType() != TVarType::varInteger) continue;
      const int master = value.AsInteger();
      EXPECT_EQ(look_up(master), stored.count(master) ? stored.at(master) : std::vector<int>{});
    }
  }
  // Another program adds and removes details of the masters asked for, between the advice and
  // the look-ups.
  const std::map<int, std::vector<int>> before = Details();
  details->Close();
  Reopen();
  details->Open();
  ASSERT_GT(details->SeekAhead("x", {Variant(4), Variant(9), Variant(13)}, {}), 0u);
  TChildProcess child([&](TChildChannel&) {
    TQvoDataBase other;
    other.SetDirectory(folder.Path());
    other.SetDataBaseName("Ahead.qvo");
    other.SetFlushToDisk(false);
    other.Open();
    for (const char* sql : {"INSERT INTO b (x, y, z) VALUES (9, 77, 100000)",
                            "DELETE FROM b WHERE x = 4 AND y = 4001",
                            "UPDATE b SET y = 55 WHERE x = 13 AND y = 13000"}) {
      TQvoQuery query;
      query.SetDataBase(&other);
      query.SetSQL(sql);
      query.ExecSQL();
    }
    return 0;
  });
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(look_up(4), (std::vector<int>{4000, 4002, 4003}));
  EXPECT_EQ(look_up(9), (std::vector<int>{77, 9000, 9001, 9002, 9003}));
  EXPECT_EQ(look_up(13), (std::vector<int>{55, 13001, 13002}));
  EXPECT_EQ(look_up(5), before.count(5) ? before.at(5) : std::vector<int>{});
  details->Close();
}

// A batch that found every page held has the next ones ask for nothing until the file's page
// cache misses again: values whose pages are not held are then not asked for (a source that
// has not found everything held asks for them), and are once another table's read missed.
TEST_F(SoughtAhead, AfterEveryPageHeldAsksAgainOnlyOnceTheCacheMissed) {
  std::unique_ptr<TJoinRowSource> source = Tables()("b", false);
  auto* details = static_cast<TDatasetRowSource*>(source.get());
  Reopen();
  details->Open();
  auto look_up = [](TDatasetRowSource& rows, int value) {
    std::vector<TRecordAddress> addresses;
    ASSERT_TRUE(rows.Seek("x", Variant(value), {}, addresses));
    for (TRecordAddress address : addresses) ASSERT_TRUE(rows.LoadSeekRecord(address));
  };
  look_up(*details, 4);
  // Masters at the far end of the index and of each round of details: not read yet.
  const std::vector<Variant> far = {Variant(239), Variant(238), Variant(236)};
  ASSERT_GT(details->SeekAhead("x", far, {}), 0u) << "the far masters' pages are not held";
  EXPECT_EQ(details->SeekAhead("x", {Variant(4)}, {}), 0u) << "read just now";
  EXPECT_EQ(details->SeekAhead("x", far, {}), 0u) << "no miss since every page was held";
  std::unique_ptr<TJoinRowSource> master_source = Tables()("a", false);
  auto* masters = static_cast<TDatasetRowSource*>(master_source.get());
  masters->Open();
  look_up(*masters, 200);
  EXPECT_GT(details->SeekAhead("x", far, {}), 0u) << "the masters' table was read from the file";
  masters->Close();
  details->Close();
}

// The outer side of a look-up join tells the values of a batch once: the records a walk read
// ahead together from the current one on, or those its filter kept; nothing where neither
// serves, or after a change of the table.
TEST_F(SoughtAhead, WalkTellsEachBatchsValuesOnce) {
  std::unique_ptr<TJoinRowSource> source = Tables()("a", false);
  auto* masters = static_cast<TDatasetRowSource*>(source.get());
  masters->Open();
  const int id_field = masters->Fields().FindField("x")->FieldNo;
  auto id = [&] {
    Variant value;
    masters->GetFieldValue(id_field, value);
    return value.AsInteger();
  };
  // Walks the masters with the walk's lock, read ahead from a batch of 8 on; per row from
  // ask_from on the values told there.
  auto walk = [&](int changed_at, int ask_from, bool reset = true) {
    std::vector<std::pair<int, std::vector<int>>> told;
    if (reset) masters->Reset();
    masters->BeginWalk();
    int row = 0;
    for (bool found = masters->First(); found; found = masters->Next(), ++row) {
      if (row == changed_at) Exec("UPDATE a SET s = 'changed' WHERE x = 1");
      if (row < ask_from) continue;
      std::vector<Variant> values;
      if (!masters->TakeBatchValues(id_field, values)) continue;
      std::vector<int> ids;
      for (const Variant& v : values) ids.push_back(v.AsInteger());
      told.emplace_back(id(), ids);
    }
    masters->EndWalk();
    return told;
  };
  // The ids from first on, count of them.
  auto run = [](int first, int count) {
    std::vector<int> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ids[static_cast<size_t>(i)] = first + i;
    return ids;
  };
  {
    SCOPED_TRACE("read ahead: 8, 16, 32, 64, 64, then the rest");
    const auto told = walk(-1, 0);
    const std::vector<std::pair<int, std::vector<int>>> expected = {
        {1, run(1, 8)},       {9, run(9, 16)},     {25, run(25, 32)},
        {57, run(57, 64)},    {121, run(121, 64)}, {185, run(185, 56)}};
    EXPECT_EQ(told, expected);
  }
  {
    SCOPED_TRACE("asked first in the middle of a batch: the rest of it");
    const auto told = walk(-1, 12);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), std::make_pair(13, run(13, 12)));
  }
  {
    SCOPED_TRACE("the table changed after the batch was read: the batch read anew after it");
    const auto told = walk(10, 12);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), std::make_pair(13, run(13, 31)));
  }
  {
    SCOPED_TRACE("kept by the filter");
    std::unique_ptr<ParsedExpr> parsed;
    TTableList tables;
    tables.Add().TableName = "a";
    tables.Items(0).Fields.Assign(masters->Fields());
    parsed = ParseCondition("y + 0 = 1", 0x51, &tables);
    ASSERT_TRUE(parsed->ok) << parsed->Message();
    masters->SetExprFilter(parsed->Root());
    ASSERT_EQ(masters->KeptRecords(), kMasters / 3);
    const auto told = walk(-1, 0, false);
    std::vector<int> first_batch;
    for (int i = 1; i <= kMasters && first_batch.size() < 64; i += 3) first_batch.push_back(i);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), std::make_pair(1, first_batch));
    EXPECT_EQ(told.size(), 2u);
  }
  masters->Close();
}
