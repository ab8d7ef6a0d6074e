// Statements read again on an enciphered database: the page cache keeps the pages it has
// deciphered, so a statement run a second time deciphers nothing, whether it walks a table,
// looks rows up through an index, joins through the inner table's index or sorts its rows;
// after another program's commit it reads the changed rows and deciphers again only pages
// the file now holds other bytes for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/qvo_query.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/qvo_file.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace {

constexpr const char* kKey = "warm-reads-key";
constexpr int kMasters = 60;
constexpr int kDetailsPerMaster = 8;

class WarmReadsTest : public ::testing::Test {
 protected:
  WarmReadsTest() { Build(db, "Warm.qvo", encStrong); }
  // The database name in the test's folder with its tables (of level), filled and opened
  // anew: nothing of the file in the cache.
  void Build(TQvoDataBase& database, const char* name, TEncryptionLevel level) {
    Setup(database, name);
    database.SetEncrypted(level != encNone);
    database.CreateDatabase();
    Open(database);
    CreateTable(database, level, "m", {{"ID", ftAutoInc}, {"u", ftInteger}, {"note", ftString}},
                {{"PK", "ID", ixPrimary | ixUnique}, {"ByU", "u", 0}});
    CreateTable(database, level, "d",
                {{"ID", ftAutoInc}, {"mid", ftInteger}, {"v", ftInteger}, {"day", ftDate}},
                {{"PK", "ID", ixPrimary | ixUnique}, {"ByMaster", "mid", 0}});
    database.StartTransaction();
    for (int i = 1; i <= kMasters; ++i) {
      Exec(database, "INSERT INTO m (u, note) VALUES (" + std::to_string(i % 4) + ", 'note " +
                         std::to_string(i) + "')");
      for (int j = 0; j < kDetailsPerMaster; ++j)
        Exec(database, "INSERT INTO d (mid, v, day) VALUES (" + std::to_string(i) + ", " +
                           std::to_string(j) + ", '2026-01-0" + std::to_string(j + 1) + "')");
    }
    database.Commit();
    database.Close();
    Open(database);
  }
  struct TColumn {
    const char* name;
    TFieldType type;
  };
  struct TIndex {
    const char* name;
    const char* fields;
    TIndexOptions options;
  };
  static void CreateTable(TQvoDataBase& database, TEncryptionLevel level, const char* name,
                          const std::vector<TColumn>& columns, const std::vector<TIndex>& indexes) {
    TQvoTable table;
    table.SetDataBase(&database);
    table.SetTableName(name);
    table.SetEncryptionLevel(level);
    for (const TColumn& column : columns)
      table.FieldDefs().Add(column.name, column.type, column.type == ftString ? 20 : 0, false);
    for (const TIndex& index : indexes) table.IndexDefs().Add(index.name, index.fields, index.options);
    table.ExecCreateTable();
  }
  void Setup(TQvoDataBase& database, const char* name = "Warm.qvo") {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName(name);
    database.SetMasterKey(kKey);
    database.SetLockRetryMaximum(20);
    database.SetLockRetryInterval(5);
  }
  // Closing or creating the database forgets its master key.
  static void Open(TQvoDataBase& database) {
    database.SetMasterKey(kKey);
    database.Open();
  }
  static void Exec(TQvoDataBase& database, const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&database);
    query.SetSQL(sql);
    query.ExecSQL();
  }
  // The rows of sql with :parm1 = 1, each as its fields' texts joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) { return Rows(db, sql); }
  static std::vector<std::string> Rows(TQvoDataBase& database, const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&database);
    query.SetSQL(sql);
    if (sql.find(":parm1") != std::string::npos) query.ParamByName("parm1").SetAsInteger(1);
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.Fields().Count(); ++i)
        row += (i ? "|" : "") + query.Fields()[i].AsString();
      rows.push_back(row);
    }
    query.Close();
    return rows;
  }
  uint64_t Deciphered() { return db.DiskMgr()->File().PagesDeciphered(); }
  uint64_t BytesDeciphered() { return db.DiskMgr()->File().BytesDeciphered(); }

  TTempFolder folder;
  TQvoDataBase db;
};

const char* const kStatements[] = {
    // A walk of the whole table, tested on a field no index holds.
    "select ID, note from m where note like 'note 1%'",
    // Rows looked up through an index.
    "select ID, note from m where u = :parm1",
    // A join driven from the master's index into the detail's, the detail's own condition
    // tested on the rows reached, the result sorted.
    "select m.ID, d.v, d.day from m, d where m.ID = d.mid and m.u = :parm1 and d.v >= 2 "
    "order by d.day, m.ID",
    // Grouped rows.
    "select d.v, count(*) from m, d where m.ID = d.mid group by d.v",
};

TEST_F(WarmReadsTest, AStatementRunAgainDeciphersNoPage) {
  const uint64_t cold = Deciphered();
  for (const char* sql : kStatements) {
    SCOPED_TRACE(sql);
    const uint64_t before = Deciphered();
    const std::vector<std::string> first = Rows(sql);
    EXPECT_FALSE(first.empty());
    const uint64_t after_first = Deciphered();
    EXPECT_EQ(Rows(sql), first);
    EXPECT_EQ(Deciphered(), after_first) << "first run deciphered " << after_first - before;
  }
  // And all of them once more, in another order.
  const uint64_t warm = Deciphered();
  EXPECT_GT(warm, cold);  // the tables' pages are enciphered
  for (int i = static_cast<int>(std::size(kStatements)) - 1; i >= 0; --i) Rows(kStatements[i]);
  EXPECT_EQ(Deciphered(), warm);
}

// Guards the cache against serving a page another program has changed: the changed row is
// read as that program left it, and fewer pages are deciphered than a cold read needed.
TEST_F(WarmReadsTest, AfterAnotherProgramsCommitTheChangedRowsAreReadAndOnlyTheirPagesDeciphered) {
  const char* const sql = kStatements[2];
  const uint64_t cold_start = Deciphered();
  const std::vector<std::string> before = Rows(sql);
  const uint64_t cold = Deciphered() - cold_start;
  Rows(sql);
  ASSERT_EQ(Deciphered() - cold_start, cold);
  TChildProcess other([&](TChildChannel&) {
    TQvoDataBase database;
    Setup(database);
    Open(database);
    Exec(database, "UPDATE d SET v = 7 WHERE mid = 1 AND v = 2");
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  const uint64_t warm_start = Deciphered();
  const std::vector<std::string> after = Rows(sql);
  const uint64_t again = Deciphered() - warm_start;
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
  EXPECT_GT(again, 0u);
  EXPECT_LT(again, cold);
  // The rows read after the change keep their pages deciphered too.
  const uint64_t warm = Deciphered();
  EXPECT_EQ(Rows(sql), after);
  EXPECT_EQ(Deciphered(), warm);
}

// The page cache deciphers a strongly enciphered page only as far as its bytes are read: every
// statement reads on the enciphered database, cold, warm and after another program's commit
// (which changed rows of both files the same way), just what it reads on a plain database
// of the same rows; and the rows looked up through an index cost the deciphering of less
// than the pages they lie in.
TEST_F(WarmReadsTest, PagesDecipheredAsFarAsTheyAreReadGiveWhatAPlainDatabaseGives) {
  TQvoDataBase plain;
  Build(plain, "Plain.qvo", encNone);
  for (const char* sql : kStatements) EXPECT_EQ(Rows(sql), Rows(plain, sql)) << sql;
  const uint64_t pages = Deciphered();
  const uint64_t bytes = BytesDeciphered();
  EXPECT_GT(pages, 0u);
  EXPECT_LT(bytes, pages * db.DiskMgr()->PageSize());
  for (const char* sql : kStatements) EXPECT_EQ(Rows(sql), Rows(plain, sql)) << sql;
  EXPECT_EQ(BytesDeciphered(), bytes);
  TChildProcess other([&](TChildChannel&) {
    for (const char* name : {"Warm.qvo", "Plain.qvo"}) {
      TQvoDataBase database;
      Setup(database, name);
      Open(database);
      Exec(database, "UPDATE d SET v = 9 WHERE mid = 1 AND v = 3");
      Exec(database, "UPDATE m SET note = 'changed' WHERE ID = 2");
    }
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  for (const char* sql : kStatements) EXPECT_EQ(Rows(sql), Rows(plain, sql)) << sql;
  EXPECT_EQ(Rows("select note from m where ID = 2"), std::vector<std::string>{"changed"});
}

// Index nodes read in place are deciphered as far as their header and entries go. Nodes read
// so on a cold database, then changed in one transaction by rows added among and after their
// entries (leaves split) and rows deleted (leaves emptied and merged), keep every entry: the
// same connection and a fresh one read what a plain database changed the same way reads.
TEST_F(WarmReadsTest, IndexNodesReadInPartThenChangedReadAsAPlainDatabase) {
  TQvoDataBase plain;
  Build(plain, "Plain.qvo", encNone);
  const std::vector<std::string> statements = {
      kStatements[1], kStatements[2], "select ID, u from m where u >= 0 order by u, ID",
      "select mid, count(*) from d where mid >= 1 group by mid"};
  for (const std::string& sql : {std::string(kStatements[1]), std::string(kStatements[2])})
    EXPECT_EQ(Rows(sql), Rows(plain, sql)) << sql;
  EXPECT_LT(BytesDeciphered(), Deciphered() * db.DiskMgr()->PageSize());
  for (TQvoDataBase* database : {&db, &plain}) {
    database->StartTransaction();
    for (int i = 0; i < 240; ++i) {
      Exec(*database, "INSERT INTO m (u, note) VALUES (" + std::to_string(i % 5) + ", 'added " +
                          std::to_string(i) + "')");
      Exec(*database, "INSERT INTO d (mid, v, day) VALUES (" + std::to_string(i % 70 + 1) +
                          ", " + std::to_string(i) + ", '2026-02-01')");
    }
    Exec(*database, "DELETE FROM m WHERE u = 2 AND ID < 200");
    Exec(*database, "DELETE FROM d WHERE mid > 20 AND mid < 50");
    database->Commit();
  }
  for (const std::string& sql : statements) EXPECT_EQ(Rows(sql), Rows(plain, sql)) << sql;
  TQvoDataBase fresh;
  Setup(fresh);
  Open(fresh);
  for (const std::string& sql : statements) {
    const std::vector<std::string> rows = Rows(fresh, sql);
    EXPECT_FALSE(rows.empty()) << sql;
    EXPECT_EQ(rows, Rows(plain, sql)) << sql;
  }
}

}  // namespace
