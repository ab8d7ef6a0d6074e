// Text filters of the table component, evaluated by the filter manager plugged into the table
// as its filter hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/filter_mgr.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/tables_test_support.h"

namespace {

using tables_test::AddContact;
using tables_test::TMemoryContacts;

const char* const kCities[] = {"Paris", "paris", "Rome", "Oslo"};

// Forty contacts: Last "L<i>", City kCities[i mod 4] (none for i mod 10 = 9).
class TableFilter : public ::testing::Test {
 protected:
  TableFilter() {
    auto mgr = std::make_unique<TFilterMgr>();
    filter = mgr.get();
    contacts.table.SetFilterHook(std::move(mgr));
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

TEST_F(TableFilter, FilteredTableWalksCountsAndFindsOnlyPassingRecords) {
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

}  // namespace
