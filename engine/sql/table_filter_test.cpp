// Text filters of the table component, evaluated by the filter manager every table takes
// from the SQL library once it is linked in: on the in-memory database, and on a database file
// against a query with the same condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/filter_mgr.h"
#include "engine/sql/qvo_query.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/tables_test_support.h"

namespace {

using tables_test::AddContact;
using tables_test::TMemoryContacts;

const char* const kCities[] = {"Paris", "paris", "Rome", "Oslo"};

// Forty contacts: Last "L<i>", City kCities[i mod 4] (none for i mod 10 = 9).
class TableFilter : public ::testing::Test {
 protected:
  TableFilter() {
    filter = dynamic_cast<TFilterMgr*>(contacts.table.FilterHook());
    contacts.table.Open();
    for (int i = 0; i < 40; ++i)
      AddContact(contacts.table, Variant("L" + std::to_string(i)), Variant("F"),
                 i % 10 == 9 ? Variant::Null() : Variant(kCities[i % 4]), i % 5);
  }

  // The Last names of the records met walking forward from First.
  std::vector<std::string> Walk() {
    std::vector<std::string> lasts;
    TQvoTable& table = contacts.table;
    for (table.First(); !table.Eof(); table.Next())
      lasts.push_back(table.FieldByName("Last").AsString());
    return lasts;
  }

  TMemoryContacts contacts;
  TFilterMgr* filter = nullptr;  // owned by the table
};

TEST_F(TableFilter, EveryTableTakesTheSqlFilterManagerWithoutBeingHandedOne) {
  EXPECT_NE(filter, nullptr);
  TQvoTable other;
  EXPECT_NE(dynamic_cast<TFilterMgr*>(other.FilterHook()), nullptr);
  EXPECT_NE(other.FilterHook(), contacts.table.FilterHook());
}

TEST_F(TableFilter, FilteredTableWalksCountsAndFindsOnlyPassingRecords) {
  ASSERT_NE(filter, nullptr);
  TQvoTable& table = contacts.table;
  table.SetFilter("City = 'Rome' AND Last >= 'L2'");
  table.SetFiltered(true);
  ASSERT_TRUE(filter->Active());
  // Rome: i mod 4 = 2; of those L10, L14 and L18 sort below "L2".
  const std::vector<std::string> expected = {"L2", "L6", "L22", "L26", "L30", "L34", "L38"};
  EXPECT_EQ(Walk(), expected);
  EXPECT_EQ(table.RecordCount(), 7);
  table.Last();
  EXPECT_EQ(table.FieldByName("Last").AsString(), "L38");
  table.Prior();
  EXPECT_EQ(table.FieldByName("Last").AsString(), "L34");
  EXPECT_TRUE(table.Locate("Last", Variant("L22"), {}));
  EXPECT_EQ(table.FieldByName("Last").AsString(), "L22");
  EXPECT_FALSE(table.Locate("Last", Variant("L10"), {}));  // exists, but not filtered

  table.SetFiltered(false);
  EXPECT_EQ(table.RecordCount(), 40);
}

TEST_F(TableFilter, CaseInsensitiveOptionUsesTheCaseInsensitiveIndex) {
  ASSERT_NE(filter, nullptr);
  TQvoTable& table = contacts.table;
  table.SetFilterOptions(foCaseInsensitive);
  table.SetFilter("City = 'PARIS'");
  table.SetFiltered(true);
  EXPECT_EQ(filter->Evaluator()->Optimizer().RootState(), osFull);
  // "Paris" and "paris": i mod 4 in 0, 1, without the records that have no City.
  int expected = 0;
  for (int i = 0; i < 40; ++i)
    if (i % 4 < 2 && i % 10 != 9) ++expected;
  EXPECT_EQ(table.RecordCount(), expected);
  EXPECT_EQ(static_cast<int>(Walk().size()), expected);
}

TEST_F(TableFilter, BadFilterTextRaises10051AndLeavesTheTableUnfiltered) {
  TQvoTable& table = contacts.table;
  table.SetFilter("City = ");
  try {
    table.SetFiltered(true);
    FAIL() << "no error";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10051);
    EXPECT_NE(e.CustomMessage().find("Character"), std::string::npos) << e.CustomMessage();
  }
  ASSERT_NE(filter, nullptr);
  EXPECT_FALSE(filter->Active());
}

TEST_F(TableFilter, PostedRecordsAreSeenByTheActiveFilter) {
  TQvoTable& table = contacts.table;
  table.SetFilter("City = 'Oslo'");
  table.SetFiltered(true);
  EXPECT_EQ(table.RecordCount(), 8);  // i mod 4 = 3 except 19 and 39, which have no City
  AddContact(table, Variant("New"), Variant("F"), Variant("Oslo"), 4);
  AddContact(table, Variant("Other"), Variant("F"), Variant("Rome"), 1);
  EXPECT_EQ(table.RecordCount(), 9);
}

// A database file made by SQL with the contacts of TableFilter; a filtered table component on
// it shows the same records as a query with the filter's condition. City has an index of its
// own, Last leads a composite index, Num has none.
class DiskTableFilter : public ::testing::Test {
 protected:
  DiskTableFilter() {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Book.qvo");
    db.CreateDatabase();
    db.Open();
    TQvoQuery schema;
    schema.SetDataBase(&db);
    for (const char* sql :
         {"CREATE TABLE Contacts (ID AUTOINC, Last VARCHAR(20), City VARCHAR(20), Num INTEGER)",
          "CREATE INDEX ByCity ON Contacts (City)",
          "CREATE INDEX ByName ON Contacts (Last, City)"}) {
      schema.SetSQL(sql);
      schema.ExecSQL();
    }
    table.SetDataBase(&db);
    table.SetTableName("Contacts");
    table.Open();
    for (int i = 0; i < 40; ++i) {
      table.Append();
      table.FieldByName("Last").SetAsString("L" + std::to_string(i));
      if (i % 10 != 9) table.FieldByName("City").SetAsString(kCities[i % 4]);
      table.FieldByName("Num").SetAsInteger(i % 5);
      table.Post();
    }
  }

  // The IDs of the records table shows, in ascending order.
  std::vector<int> ShownIds() {
    std::vector<int> ids;
    for (table.First(); !table.Eof(); table.Next())
      ids.push_back(table.FieldByName("ID").AsInteger());
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The IDs a query with condition returns, in ascending order.
  std::vector<int> QueriedIds(const std::string& condition) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL("SELECT ID FROM Contacts WHERE " + condition + " ORDER BY ID");
    query.Open();
    std::vector<int> ids;
    for (query.First(); !query.Eof(); query.Next())
      ids.push_back(query.FieldByName("ID").AsInteger());
    query.Close();
    return ids;
  }

  TTempFolder folder;
  TQvoDataBase db;
  TQvoTable table;
};

struct FilterCase {
  const char* condition;
  TOptimizerState help;  // how much the indexes answer
};

class DiskTableFilterCases : public DiskTableFilter,
                             public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DiskTableFilterCases, FilteredTableShowsTheRowsOfAQueryWithTheSameCondition) {
  const std::string condition = GetParam().condition;
  const std::vector<int> expected = QueriedIds(condition);
  ASSERT_FALSE(expected.empty()) << condition;
  ASSERT_LT(expected.size(), 40u) << condition;
  table.SetFilter(condition);
  table.SetFiltered(true);
  const auto* filter = dynamic_cast<TFilterMgr*>(table.FilterHook());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->Evaluator()->Optimizer().RootState(), GetParam().help) << condition;
  EXPECT_EQ(ShownIds(), expected) << condition;
  EXPECT_EQ(table.RecordCount(), static_cast<int>(expected.size())) << condition;
  table.SetFiltered(false);
  EXPECT_EQ(table.RecordCount(), 40);
}

INSTANTIATE_TEST_SUITE_P(
    IndexedAndUnindexedFields, DiskTableFilterCases,
    ::testing::Values(FilterCase{"City = 'Rome'", osFull}, FilterCase{"City = 'paris'", osFull},
                      FilterCase{"City >= 'P'", osFull}, FilterCase{"Num >= 3", osNone},
                      FilterCase{"Num = 0 OR City = 'Oslo'", osNone},
                      FilterCase{"City = 'Rome' AND Num < 2", osPartial},
                      FilterCase{"Last = 'L17'", osFull},
                      FilterCase{"Last > 'L3' AND Last < 'L35'", osFull}));

// Another program changes the filtered table: it deletes a passing record and adds records
// (one of which may take the freed slot), moves one record out of the filter and one into it.
// The next read of the filtered table (a count or a walk) shows the table as it now is.
TEST_F(DiskTableFilter, FilterIsEvaluatedAgainWhenAnotherProgramChangedTheTable) {
  const std::string condition = "City = 'Rome'";
  for (const bool count_first : {true, false}) {
    SCOPED_TRACE(count_first ? "count first" : "walk first");
    table.SetFilter(condition);
    table.SetFiltered(true);
    ASSERT_EQ(ShownIds(), QueriedIds(condition));
    TChildProcess other([&](TChildChannel&) {
      TQvoDataBase other_db;
      other_db.SetDirectory(folder.Path());
      other_db.SetDataBaseName("Book.qvo");
      other_db.Open();
      TQvoQuery change;
      change.SetDataBase(&other_db);
      for (const char* sql : {"DELETE FROM Contacts WHERE Last = 'L2'",
                              "INSERT INTO Contacts (Last, City, Num) VALUES ('N1', 'Oslo', 1)",
                              "INSERT INTO Contacts (Last, City, Num) VALUES ('N2', 'Rome', 2)",
                              "UPDATE Contacts SET City = 'Oslo' WHERE Last = 'L6'",
                              "UPDATE Contacts SET City = 'Rome' WHERE Last = 'L3'"}) {
        change.SetSQL(sql);
        change.ExecSQL();
      }
      return 0;
    });
    ASSERT_EQ(other.Wait(), 0);
    const std::vector<int> expected = QueriedIds(condition);
    if (count_first) EXPECT_EQ(table.RecordCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(ShownIds(), expected);
    EXPECT_EQ(table.RecordCount(), static_cast<int>(expected.size()));
    table.SetFiltered(false);
    // Back as it was for the next round.
    for (const char* sql : {"DELETE FROM Contacts WHERE Last = 'N1' OR Last = 'N2'",
                            "INSERT INTO Contacts (Last, City, Num) VALUES ('L2', 'Rome', 2)",
                            "UPDATE Contacts SET City = 'Rome' WHERE Last = 'L6'",
                            "UPDATE Contacts SET City = 'Oslo' WHERE Last = 'L3'"}) {
      TQvoQuery restore;
      restore.SetDataBase(&db);
      restore.SetSQL(sql);
      restore.ExecSQL();
    }
  }
}

}  // namespace
