/*
 * Runs a real TFilterMgr over a small in-memory table and checks the filtered addresses,
 * navigation, counts and error codes it gives. The fixture fills the table with twenty rows; a
 * test sets the table's filter text, options or handler and applies them through SetDataSetFilter,
 * or hands the manager an expression. The table counts record reads and handler calls, which shows
 * whether the index alone answered a filter. It can also be told to fail each read, so the state
 * left behind by a broken evaluation can be checked.
 */
#include "engine/sql/filter_mgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/sql/field_list_access.h"
#include "engine/storage/block_io.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/key_entry.h"

namespace {

const Variant N = Variant::Null();

// A table of rows (n Integer, s String(8)) in memory with a working index on n. Address a is
// row a - 1; the record image is the row's address, so reads can be counted. The current
// index order is the address order, with record numbers equal to the addresses.
class MemoryTable : public TFilterSource {
 public:
  MemoryTable() {
    // The block interface is opened before the index manager receives it, because CreateEmpty and
    // Open further down work through it.
    io_.SetBlockSize(4096);
    io_.Open();
    indexes_.SetIOInterface(&io_);
    indexes_.SetCollation(CompareAnsiKeyText);
    TIndexItem* index = indexes_.Add();
    index->IndexName = "ByN";
    TKeyFieldItem* key = index->KeyFields.Add();
    key->FieldName = "n";
    key->DataType = ftInteger;
    key->FieldSize = 4;
    key->IndexName = "ByN";
    // The hidden field adds a second key part, for which AddRow supplies the row's address. Rows
    // with the same n thus still have different keys.
    AddHiddenKeyField(index->KeyFields, "ByN", false);
    // Key data starts behind the null bitmap, whose size depends on the number of key fields. It
    // is computed only after the hidden field is added, and the maximum key size in turn depends
    // on it.
    index->KeyDataOffset = KeyNullBitmapSize(index->KeyFields.Count());
    index->MaximumKeySize = MaximumKeySize(index->KeyFields, index->KeyDataOffset);
    index->IndexPageSize = 4096;
    index->Tree().SetMaxKeySize(index->MaximumKeySize);
    index->CreateEmpty();
    index->Open();
  }

  TRecordAddress AddRow(const Variant& n, const std::string& s) {
    rows_.push_back({n, Variant(s)});
    // Taken after the push, so the first row gets address 1 and 0 stays free to mean no record.
    const auto address = static_cast<TRecordAddress>(rows_.size());
    TIndexItem& index = *indexes_.GetItem(0);
    // One value per key field, in key order: n, then the address for the hidden field.
    index.SetSearchKeyFromVariants(
        Variant(std::vector<Variant>{n, Variant(static_cast<int64_t>(address))}));
    index.SeekKey(stExact);
    index.InsertKey(address);
    return address;
  }

  std::string FilterTableName() const override { return "People"; }
  std::string FilterText() const override { return filter; }
  uint8_t FilterOptions() const override { return options; }
  int FilterFieldCount() const override { return 2; }
  void FilterFieldInfo(int i, std::string& name, TFieldType& type, int& size) const override {
    name = i == 0 ? "n" : "s";
    type = i == 0 ? ftInteger : ftString;
    size = i == 0 ? 4 : 9;
  }
  int FilterRecordSize() const override { return 4; }
  TKeyCompareFunc FilterCollation() const override { return CompareAnsiKeyText; }
  uint32_t LoadFilterRecordList(TCompoundList& list) override {
    // Each address is also its own companion, so GetCompanionItem(12) must give 12. The returned 1
    // is the first record number that GetFirstRecNo reports.
    for (uint32_t a = 1; a <= rows_.size(); ++a)
      list.Add(RecordAddressToItem(a), reinterpret_cast<void*>(static_cast<uintptr_t>(a)));
    return 1;
  }
  bool ReadFilterRecord(uint32_t address, uint8_t* buffer) override {
    // Counted before the failure check, so a read that raises is counted as well.
    ++reads;
    if (fail_reads) RaiseEngineError(8710, "MemoryTable.ReadFilterRecord");
    if (address == 0 || address > rows_.size()) return false;
    // The image is just the four address bytes, matching FilterRecordSize. FilterFieldValue finds
    // the row again from them.
    PutKeyDWord(buffer, address);
    return true;
  }
  void FilterFieldValue(const uint8_t* buffer, int i, Variant& value) override {
    // The checked at raises std::out_of_range for an image that names no existing row.
    value = rows_.at(GetKeyDWord(buffer) - 1).at(static_cast<size_t>(i));
  }
  const uint8_t* FilterCurrentRecord() override { return current_; }
  bool HasRecordFilter() const override { return static_cast<bool>(on_filter_record); }
  bool CheckRecordFilter(uint32_t address) override {
    ++handler_calls;
    // May be called only while a handler is set, since an empty std::function raises when invoked.
    // HasRecordFilter tells the manager whether it is.
    return on_filter_record(rows_.at(address - 1));
  }
  TIndexManager* FilterIndexes() override { return &indexes_; }

  // Makes address the table's current record.
  void SetCurrent(uint32_t address) { PutKeyDWord(current_, address); }

  std::string filter;
  uint8_t options = 0;
  std::function<bool(const std::vector<Variant>&)> on_filter_record;
  int reads = 0;
  int handler_calls = 0;
  bool fail_reads = false;  // every record read raises

 private:
  TMemoryIOInterface io_;
  TIndexManager indexes_;
  std::vector<std::vector<Variant>> rows_;
  uint8_t current_[4] = {};
};

// Twenty rows: n = i mod 5 (NULL for i = 7), s one of three names.
class FilterMgrTest : public ::testing::Test {
 protected:
  FilterMgrTest() {
    const char* const names[] = {"Ann", "Bob", "Cid"};
    // Row i gets address i + 1. For example i = 2 is address 3 with n 2 and "Cid", and i = 7 is
    // address 8 with n NULL and "Bob".
    for (int i = 0; i < 20; ++i) table.AddRow(i == 7 ? N : Variant(i % 5), names[i % 3]);
  }

  void Filter(const std::string& text) {
    table.filter = text;
    SetDataSetFilter(mgr, table);
  }
  std::vector<uint32_t> Filtered() {
    std::vector<uint32_t> result;
    const TPointerList* list = mgr.GetFilteredList();
    for (int i = 0; list && i < list->Count(); ++i)
      result.push_back(ItemToRecordAddress(list->Items(i)));
    return result;
  }

  // Declared before mgr so that it is destroyed after it: the manager's evaluator refers to the
  // table and must not outlive it.
  MemoryTable table;
  TFilterMgr mgr;
};

TEST_F(FilterMgrTest, IndexedEqualityFiltersWithoutReadingRecords) {
  Filter("n = 2");
  EXPECT_TRUE(mgr.Active());
  // Zero reads shows that the index on n answered the filter alone.
  EXPECT_EQ(table.reads, 0);
  EXPECT_EQ(Filtered(), (std::vector<uint32_t>{3, 13, 18}));  // row 8 has no n
  EXPECT_EQ(mgr.GetRecordCount(), 3);
}

TEST_F(FilterMgrTest, SyntaxErrorRaises10051WithThePositionAndLeavesTheTableUnfiltered) {
  try {
    Filter("n = = 2");
    FAIL() << "no error";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10051);
    EXPECT_EQ(e.TableMessage(), "Invalid filter/filter expression");
    // Positions count from 0: in "n = = 2" the second '=' is at offset 4.
    EXPECT_NE(e.CustomMessage().find("Character 4. Token '='"), std::string::npos)
        << e.CustomMessage();
  }
  EXPECT_FALSE(mgr.Active());
  try {
    // An unknown field name is reported under the same code as a syntax error.
    Filter("missing = 2");
    FAIL() << "no error";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10051);
  }
}

TEST_F(FilterMgrTest, NavigationWithinFilteredRecords) {
  Filter("n = 2 OR s = 'Cid'");  // s has no index: every record is evaluated
  // n = 2: 3, 13, 18; s = 'Cid': 3, 6, 9, 12, 15, 18.
  const std::vector<uint32_t> expected = {3, 6, 9, 12, 13, 15, 18};
  ASSERT_EQ(Filtered(), expected);
  EXPECT_EQ(mgr.GetFirstLastRecAddr(true), 3u);
  EXPECT_EQ(mgr.GetFirstLastRecAddr(false), 18u);
  // 9 is at index 2 of the seven filtered records, so 2 forward is index 4, address 13, and 2 back
  // is index 0, address 3. Moving by 6 would need index 8.
  EXPECT_EQ(mgr.MoveBy(9, 2), 13u);
  EXPECT_EQ(mgr.MoveBy(9, -2), 3u);
  EXPECT_EQ(mgr.MoveBy(9, 6), 0u);  // past the end: none
  EXPECT_EQ(mgr.MoveBy(7, 1), 0u);  // not a filtered record
  EXPECT_TRUE(mgr.RecordInFilter(9));
  EXPECT_FALSE(mgr.RecordInFilter(10));
  EXPECT_EQ(mgr.GetCompanionItem(12), 12u);
  EXPECT_EQ(mgr.GetFirstRecNo(), 1u);

  struct Case {
    uint32_t address;
    int mode;
    uint32_t found;
  };
  // Covers starts inside and outside the filter. From 20, which is not filtered, nothing follows,
  // so mode 5 turns back to 18. Address 0 and the undefined mode 9 find nothing.
  const Case cases[] = {
      {10, fsBefore, 9},        {9, fsBefore, 6},         {10, fsThisOrBefore, 9},
      {9, fsThisOrBefore, 9},   {10, fsThisOnly, 0},      {9, fsThisOnly, 9},
      {10, fsThisOrAfter, 12},  {12, fsThisOrAfter, 12},  {12, fsAfter, 13},
      {18, fsAfter, 0},         {20, fsThisAfterElseBefore, 18},
      {1, fsBefore, 0},         {0, fsThisOrAfter, 0},    {10, 9, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mgr.FindNearestRecAddr(c.address, c.mode), c.found)
        << "address " << c.address << " mode " << c.mode;
}

TEST_F(FilterMgrTest, OnFilterRecordIsAskedWhileWalking) {
  // Only the handler: every record is in the list, the handler decides record by record.
  table.on_filter_record = [](const std::vector<Variant>& row) {
    // The null test comes first, so AsInteger is not asked of row 8's NULL.
    return !row[0].IsNull() && row[0].AsInteger() % 2 == 0;
  };
  // An empty text still gives an active filter here because a handler is set.
  Filter("");
  EXPECT_TRUE(mgr.Active());
  EXPECT_EQ(Filtered().size(), 20u);
  // n = 0, 2, 4 at i mod 5 = 0, 2, 4, i != 7: 1, 3, 5, 6, 10, 11, 13, 15, 16, 18, 20.
  EXPECT_EQ(mgr.GetRecordCount(), 11);
  EXPECT_EQ(mgr.GetFirstLastRecAddr(true), 1u);
  EXPECT_EQ(mgr.GetFirstLastRecAddr(false), 20u);
  // From 1 the handler refuses 2 and 4 and accepts 3, 5 and 6, so the third step ends at 6.
  EXPECT_EQ(mgr.MoveBy(1, 3), 6u);
  EXPECT_EQ(mgr.MoveBy(6, -2), 3u);
  // Only 20 is accepted after 18, one step of the five asked for, so there is no move.
  EXPECT_EQ(mgr.MoveBy(18, 5), 0u);
  EXPECT_EQ(mgr.MoveBy(18, 0), 18u);
  EXPECT_FALSE(mgr.RecordInFilter(2));
  // 7 has n 1, 8 has NULL and 9 has n 3. The first accepted record is 10, with n 4.
  EXPECT_EQ(mgr.FindNearestRecAddr(7, fsThisOrAfter), 10u);
  EXPECT_GT(table.handler_calls, 0);

  // With a text too: the handler narrows the text's result.
  table.filter = "s = 'Ann'";  // 1, 4, 7, 10, 13, 16, 19
  SetDataSetFilter(mgr, table);
  EXPECT_EQ(mgr.GetRecordCount(), 4);  // 1, 10, 13, 16
  // From 1 the handler refuses 4 and 7, whose n are 3 and 1, so one step lands on 10.
  EXPECT_EQ(mgr.MoveBy(1, 1), 10u);
}

TEST_F(FilterMgrTest, ChangedTextOrOptionsBuildANewFilterAndRefreshSeesNewRecords) {
  Filter("n = 1");
  EXPECT_EQ(mgr.GetRecordCount(), 4);
  table.options = foCaseInsensitive;
  Filter("s = 'bob'");
  // The names repeat every three rows, so "Bob" is at 2, 5, 8, 11, 14, 17 and 20. The lower-case
  // text matches them only through the case-insensitive option.
  EXPECT_EQ(mgr.GetRecordCount(), 7);
  EXPECT_EQ(mgr.FilterOptions(), foCaseInsensitive);
  table.AddRow(Variant(9), "BOB");
  EXPECT_EQ(mgr.GetRecordCount(), 7);  // a snapshot until refreshed
  mgr.Refresh();
  EXPECT_EQ(mgr.GetRecordCount(), 8);
  Filter("");  // neither text nor handler: no filter
  EXPECT_FALSE(mgr.Active());
  // The evaluator of the last filter still exists, so the count is 0 instead of an assertion.
  EXPECT_EQ(mgr.GetRecordCount(), 0);
}

TEST_F(FilterMgrTest, QueryModeKeepsAddressOrderAndRefusesMasterListSearches) {
  // Set before the filter, because the evaluator receives the mode when it is created.
  mgr.SetQueryMode(true);
  Filter("n = 3");
  EXPECT_EQ(Filtered(), (std::vector<uint32_t>{4, 9, 14, 19}));
  EXPECT_EQ(mgr.GetCompanionItem(9), 9u);
  // 9 itself passes, so no walk over the master list is needed and nothing is raised.
  EXPECT_EQ(mgr.FindNearestRecAddr(9, fsThisOrAfter), 9u);
  for (int mode : {fsBefore, fsAfter}) {
    try {
      mgr.FindNearestRecAddr(9, mode);
      FAIL() << "mode " << mode;
    } catch (const EQvoDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 8581);
    }
  }
}

TEST_F(FilterMgrTest, ExpressionFilterUnderSqlRulesLeavesNullKeysOut) {
  TQvoExpr expr;
  // Builds the expression n < 3 by hand: a field node and a constant node become the left and
  // right operands of the coLT node.
  TQvoExprNode* field = expr.NewFieldNode(enField, coFIELD2, Variant("n"), nullptr, nullptr,
                                          nullptr, ftInteger, 4);
  TQvoExprNode* three = expr.NewFieldNode(enConst, coCONST2, Variant(3), nullptr, nullptr,
                                          nullptr, ftInteger, 4);
  expr.NewFieldNode(enkRelOperator, coLT, Variant(), field, three, nullptr, ftBoolean, 2);
  // Both settings must precede AssignExprFilter, which passes them to the evaluator it creates.
  mgr.SetSqlNullSemantics(true);
  mgr.SetQueryMode(true);
  mgr.AssignExprFilter(table, &expr, true);
  EXPECT_TRUE(mgr.Active());
  EXPECT_EQ(table.reads, 0);
  // n < 3: i mod 5 in 0..2 except row 8, whose n is NULL; in query mode in address order.
  EXPECT_EQ(Filtered(), (std::vector<uint32_t>{1, 2, 3, 6, 7, 11, 12, 13, 16, 17, 18}));
}

TEST_F(FilterMgrTest, FailedRefreshLeavesNoStalePositions) {
  // A filter that reads records is needed here: one answered from the index would not notice
  // fail_reads.
  Filter("s = 'Bob'");  // s has no index: records are read
  ASSERT_EQ(mgr.GetRecordCount(), 7);
  table.fail_reads = true;
  EXPECT_THROW(mgr.Refresh(), EQvoDatabaseError);
  // The failed evaluation leaves an empty list, and with no positions the searches below give 0
  // instead of records from before.
  EXPECT_EQ(mgr.GetRecordCount(), 0);
  EXPECT_EQ(mgr.MoveBy(2, 1), 0u);
  EXPECT_EQ(mgr.FindNearestRecAddr(2, fsThisOrAfter), 0u);
  EXPECT_EQ(mgr.GetCompanionItem(2), 0u);
  table.fail_reads = false;
  // The same evaluator can be refreshed again once reads work, without assigning the filter anew.
  mgr.Refresh();
  EXPECT_EQ(mgr.GetRecordCount(), 7);
}

TEST_F(FilterMgrTest, FailedNewFilterKeepsNoPositionsOfTheOldOne) {
  Filter("s = 'Bob'");
  ASSERT_EQ(mgr.GetRecordCount(), 7);
  // This lookup also forces the master position map to be built, which gives the failed filter
  // below something stale to leave behind.
  ASSERT_NE(mgr.GetCompanionItem(2), 0u);  // positions of the first filter are in use
  table.fail_reads = true;
  EXPECT_THROW(Filter("s = 'Cid'"), EQvoDatabaseError);
  // Address 2 is in the table's record list under any filter, so a result other than 0 could only
  // come from positions that should have been dropped.
  EXPECT_EQ(mgr.GetCompanionItem(2), 0u);
  EXPECT_EQ(mgr.FindNearestRecAddr(2, fsThisOrAfter), 0u);
}

TEST_F(FilterMgrTest, ProviderReadsTheLoadedRecordOrTheTablesCurrentOne) {
  TQvoExprDBDataProvider provider;
  provider.SetSourceTable(&table);
  ASSERT_EQ(provider.GetFields().Count(), 2);
  EXPECT_EQ(FieldAt(provider.GetFields(), 1).FieldName, "s");
  EXPECT_EQ(FieldAt(provider.GetFields(), 1).FieldSize, 9);
  Variant value;
  ASSERT_TRUE(provider.LoadRecord(5));  // row 4: n 4, "Bob"
  provider.GetFieldValue(1, value);
  EXPECT_EQ(value.AsString(), "Bob");
  table.SetCurrent(3);  // row 2: n 2, "Cid"
  provider.SetUseTableBuffer(true);
  provider.GetFieldValue(1, value);
  EXPECT_EQ(value.AsString(), "Cid");
  // Reading the table's buffer did not overwrite the loaded record, so n is 4 again.
  provider.SetUseTableBuffer(false);
  provider.GetFieldValue(0, value);
  EXPECT_EQ(value.AsInteger(), 4);
  // Now the current record, row 2, replaces the loaded one in the provider's own buffer, and n
  // reads 2 with the flag still off.
  provider.LoadFromTableBuffer();
  provider.GetFieldValue(0, value);
  EXPECT_EQ(value.AsInteger(), 2);
}

TEST_F(FilterMgrTest, WalkingOperationsWithoutAFilterAreCallingOrderFaults) {
  // These calls assert that an evaluator exists, whereas GetFilteredList reports its absence with
  // nullptr.
  EXPECT_THROW(mgr.MoveBy(1, 1), EAssertionFailed);
  EXPECT_THROW(mgr.GetRecordCount(), EAssertionFailed);
  EXPECT_THROW(mgr.GetFirstRecNo(), EAssertionFailed);
  EXPECT_EQ(mgr.GetFilteredList(), nullptr);
}

}  // namespace
