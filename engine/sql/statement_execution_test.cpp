// Data-changing statements on memory tables, which have no transactions: a multi-row UPDATE,
// DELETE or INSERT ... SELECT that fails half way leaves the table exactly as it was (rows,
// values, blobs, record numbers, index order, counters), and one that succeeds still works.

#include "engine/sql/statement_execution.h"

#include <gtest/gtest.h>

#include "engine/sql/dataset_bridge.h"
#include "engine/sql/query_test_util.h"
#include "engine/sql/qvo_query.h"
#include "engine/storage/binary_le.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/record_layout.h"
#include "engine/storage/table_header.h"

namespace {

using dataset_test::ErrorCodeOf;

class MemoryStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A primary key, a unique key and a key with repeated values.
    TQvoTable table;
    table.SetDataBase(&memory.db);
    table.SetTableName("m");
    table.SetMemory(true);
    table.FieldDefs().Add("ID", ftAutoInc);
    table.FieldDefs().Add("k", ftInteger);
    table.FieldDefs().Add("v", ftString, 10);
    table.FieldDefs().Add("n", ftMemo);
    table.IndexDefs().Add("", "ID", ixPrimary);
    table.IndexDefs().Add("ByK", "k", ixUnique);
    table.IndexDefs().Add("ByV", "v");
    ASSERT_TRUE(table.ExecCreateTable());
    memory.Exec({"INSERT INTO m (k, v, n) VALUES (1, 'e', 'first')",
                 "INSERT INTO m (k, v) VALUES (3, 'b')",
                 "INSERT INTO m (k, v, n) VALUES (5, 'b', 'third')",
                 "INSERT INTO m (k, v, n) VALUES (9, 'a', 'fourth')",
                 "INSERT INTO m (k, v) VALUES (6, 'c')",
                 "CREATE TABLE src (k INTEGER, v VARCHAR(10))",
                 "INSERT INTO src (k, v) VALUES (11, 'x')",
                 "INSERT INTO src (k, v) VALUES (12, 'y')",
                 "INSERT INTO src (k, v) VALUES (3, 'z')",
                 "INSERT INTO src (k, v) VALUES (14, 'w')"});
  }
  // ExecSQL of sql; the engine error's code, -1 for another exception, 0 on success.
  int Run(const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&memory.db);
    query.SetSQL(sql);
    try {
      return ErrorCodeOf([&] { query.ExecSQL(); });
    } catch (const std::exception&) {
      return -1;
    }
  }
  // Everything a failed statement must leave as it was: the rows in the order of each index
  // with their record numbers, values and blobs, and the table's counters. (A row changed and
  // put back keeps its address, but its update counter moves on.)
  std::string TableImage() {
    TQvoDatasetBridge table;
    table.SetDataBase(&memory.db);
    table.SetMemory(true);
    table.SetTableName("m");
    table.DataSetOpen();
    std::string image;
    for (int x = 0; x < table.IndexManager().Count(); ++x) {
      const std::string index = table.IndexManager().GetItem(x)->IndexName;
      table.InternalSetIndexName(index);
      image += "[" + index + "]";
      for (bool found = table.DataSetFirst(); found; found = table.DataSetNext()) {
        const uint8_t* record = table.RecordBuffer();
        image += " #" + std::to_string(GetLE32(record + kRecLogicalRecNoOffset));
        for (int i = 0; i < table.FieldCount(); ++i) {
          std::string text = "NULL";
          if (table.IsBlobField(i)) {
            TMemoryStream stream;
            bool is_null = true;
            table.DataSetGetFieldStream(i, is_null, stream);
            if (!is_null) text.assign(stream.Bytes().begin(), stream.Bytes().end());
          } else {
            Variant value;
            table.DataSetGetFieldDataAsVariant(i, value);
            if (!VarIsNullOrEmpty(value)) text = VarToStr(value);
          }
          image += "," + text;
        }
      }
    }
    table.ReadLockTable();
    const TTableHeader& header = *table.TableDef().TableHeader();
    image += " last=" + std::to_string(header.LastRecNo()) +
             " autoinc=" + std::to_string(header.LastAutoIncValue());
    table.UnlockTable();
    return image;
  }
  // The rows of a SELECT, values joined with ",".
  std::vector<std::string> Rows(const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&memory.db);
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.Fields().Count(); ++i) {
        const TField& field = query.Fields()[i];
        row += (i ? "," : "") + (field.IsNull() ? std::string("NULL") : field.AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  MemoryDatabase memory;
};

TEST_F(MemoryStatementTest, FailingMultiRowStatementLeavesTheTableExactlyAsItWas) {
  struct Case {
    const char* sql;
    const char* why;
  };
  const std::vector<Case> cases = {
      // k + 1 of the third row (5) is the fifth row's k (6); the first two rows changed.
      {"UPDATE m SET k = k + 1, v = 'u', n = 'new'", "unique key on the third row"},
      {"UPDATE m SET k = k + 1 WHERE ID >= 2", "unique key on the second row of a WHERE"},
      {"UPDATE m SET v = 'u', k = 10 / (k - 5)", "division by zero on the third row"},
      // The third row of src (3) repeats a key of m; two rows were added before it.
      {"INSERT INTO m (k, v) SELECT k, v FROM src", "unique key on the third added row"},
      {"INSERT INTO m (k, v) SELECT k - 5, v FROM src WHERE k <> 11",
       "unique key on the third added row, by expression"}};
  const std::string before = TableImage();
  for (const Case& c : cases) {
    EXPECT_NE(Run(c.sql), 0) << c.why;
    EXPECT_EQ(TableImage(), before) << c.why;
  }
  // The next row gets the number and auto-increment value it would have had.
  ASSERT_EQ(Run("INSERT INTO m (k, v) VALUES (20, 'n')"), 0);
  EXPECT_EQ(Rows("select ID from m where k = 20"), (std::vector<std::string>{"6"}));
}

TEST_F(MemoryStatementTest, SucceedingMultiRowStatementsChangeTheTable) {
  ASSERT_EQ(Run("UPDATE m SET k = k + 100, n = 'new' WHERE v = 'b'"), 0);
  ASSERT_EQ(Run("DELETE FROM m WHERE k < 4"), 0);
  ASSERT_EQ(Run("INSERT INTO m (k, v) SELECT k, v FROM src WHERE k > 11"), 0);
  EXPECT_EQ(Rows("select k, v, n from m order by k"),
            (std::vector<std::string>{"6,c,NULL", "9,a,fourth", "12,y,NULL", "14,w,NULL",
                                      "103,b,new", "105,b,new"}));
  ASSERT_EQ(Run("DELETE FROM m"), 0);
  EXPECT_TRUE(Rows("select k from m").empty());
}

TEST_F(MemoryStatementTest, UndoPutsBackDeletedChangedAndAddedRows) {
  // The undo on its own, with every kind of change at once: a DELETE fails half way only
  // through faults the statement cannot provoke.
  const std::string before = TableImage();
  TQvoDatasetBridge table;
  table.SetDataBase(&memory.db);
  table.SetMemory(true);
  table.SetTableName("m");
  table.DataSetOpen();
  TRowChangeUndo undo(table);
  undo.SaveRows(true, {});
  std::vector<uint32_t> addresses;
  for (bool found = table.DataSetFirst(); found; found = table.DataSetNext())
    addresses.push_back(table.GetCurrentRecAddr());
  ASSERT_EQ(addresses.size(), 5u);
  // Delete the first and the fourth row, change the third (its key and blob too), add one.
  for (size_t at : {size_t{0}, size_t{3}}) {
    table.SetToRecord(addresses[at], nullptr, true, false);
    table.DeleteRecord(nullptr);
  }
  table.SetToRecord(addresses[2], nullptr, true, false);
  table.DataSetSetFieldDataAsVariant(1, Variant(50));
  TMemoryStream stream;
  stream.Write("other", 5);
  table.DataSetSetFieldStream(3, false, &stream);
  table.UpdateRecord();
  table.ClearRecordBuffer(nullptr);
  table.DataSetSetFieldDataAsVariant(1, Variant(70));
  table.AddRecord(true);
  ASSERT_NE(TableImage(), before);
  undo.Restore();
  table.CloseDataSet();
  EXPECT_EQ(TableImage(), before);
  EXPECT_EQ(Rows("select ID, k, v, n from m order by ID"),
            (std::vector<std::string>{"1,1,e,first", "2,3,b,NULL", "3,5,b,third", "4,9,a,fourth",
                                      "5,6,c,NULL"}));
}

}  // namespace
