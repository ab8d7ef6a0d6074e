// Schema statements beside other data: ALTER TABLE, CREATE INDEX, DROP INDEX and DROP TABLE
// change their own table or fail with a clear error, and never take other tables, rows, open
// datasets or the database's memory tables with them: the in-memory database, a TEMPORARY
// table beside a database file, and a file another connection holds.

#include <gtest/gtest.h>

#include "engine/sql/dataset_bridge.h"
#include "engine/sql/query_test_util.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace {

using Rowset = std::vector<std::string>;

struct Outcome {
  bool ok;
  std::string error;
};

Outcome RunSql(TQvoDataBase& db, const std::string& sql) {
  ProviderRunner run(db);
  const bool ok = run.Exec(sql);
  return {ok, run.Error()};
}

Rowset Rows(TQvoDataBase& db, const std::string& sql) {
  ProviderRunner run(db);
  return run.Rows(sql);
}

// The statements of the cases below, each with whether it succeeds and a text its error
// message holds.
struct SchemaCase {
  const char* sql;
  bool ok;
  const char* error;
};

TEST(SchemaStatementsTest, InMemoryDatabaseKeepsEveryOtherTableAndRow) {
  MemoryDatabase memory;
  memory.Exec({"CREATE TABLE a (k INTEGER, v VARCHAR(5))", "INSERT INTO a (k, v) VALUES (1, 'x')",
               "INSERT INTO a (k, v) VALUES (2, 'y')", "CREATE TABLE b (k INTEGER)",
               "INSERT INTO b (k) VALUES (7)", "CREATE TABLE c (k INTEGER)"});
  // Memory tables cannot be restructured: the table type is refused, nothing else moves.
  const SchemaCase cases[] = {
      {"ALTER TABLE b ADD n INTEGER", false, "#10766"},
      {"CREATE INDEX ByK ON b (k)", false, "#10766"},
      {"DROP INDEX b nosuch", false, "Index not found"},
      {"ALTER TABLE b DROP missing", false, "Field not found"},
      {"DROP TABLE nosuch", false, "Table not found"},
      {"DROP INDEX nosuch x", false, "Table not found"},
      {"DROP TABLE c", true, ""},
  };
  for (const SchemaCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const Outcome outcome = RunSql(memory.db, c.sql);
    EXPECT_EQ(outcome.ok, c.ok) << outcome.error;
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    EXPECT_TRUE(memory.db.Connected());
    EXPECT_EQ(Rows(memory.db, "SELECT k, v FROM a"), (Rowset{"1,x", "2,y"}));
    EXPECT_EQ(Rows(memory.db, "SELECT k FROM b"), Rowset{"7"});
  }
  EXPECT_FALSE(RunSql(memory.db, "SELECT k FROM c").ok);
}

class FileSchemaStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Schema.qvo");
    db.CreateDatabase();
    db.Open();
    for (const char* sql :
         {"CREATE TABLE d (k INTEGER, v VARCHAR(5))", "INSERT INTO d (k, v) VALUES (1, 'x')",
          "INSERT INTO d (k, v) VALUES (2, 'y')", "CREATE TABLE other (k INTEGER)",
          "INSERT INTO other (k) VALUES (5)", "CREATE TABLE gone (k INTEGER)",
          "CREATE TABLE TEMPORARY tmp (k INTEGER)", "INSERT INTO tmp (k) VALUES (9)"})
      ASSERT_TRUE(RunSql(db, sql).ok) << sql;
  }

  TTempFolder folder;
  TQvoDataBase db;
};

TEST_F(FileSchemaStatementsTest, TemporaryTableAndOpenDatasetsSurviveEverySchemaStatement) {
  // A dataset the program keeps open on another table.
  TQvoDatasetBridge open_table;
  open_table.SetDataBase(&db);
  open_table.SetTableName("other");
  open_table.DataSetOpen();
  const SchemaCase cases[] = {
      {"ALTER TABLE d ADD n INTEGER", true, ""},
      {"CREATE INDEX ByK ON d (k)", true, ""},
      {"DROP INDEX d ByK", true, ""},
      {"DROP INDEX d nosuch", false, "Index not found"},
      {"ALTER TABLE d DROP missing", false, "Field not found"},
      {"CREATE INDEX ByK ON TEMPORARY tmp (k)", false, "#10766"},
      {"DROP TABLE gone", true, ""},
  };
  for (const SchemaCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const Outcome outcome = RunSql(db, c.sql);
    EXPECT_EQ(outcome.ok, c.ok) << outcome.error;
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    EXPECT_TRUE(db.Connected());
    EXPECT_FALSE(db.Exclusive());
    EXPECT_TRUE(open_table.IsOpen());
    EXPECT_EQ(Rows(db, "SELECT k FROM tmp"), Rowset{"9"});
    EXPECT_EQ(Rows(db, "SELECT k FROM other"), Rowset{"5"});
    EXPECT_EQ(Rows(db, "SELECT k, v FROM d"), (Rowset{"1,x", "2,y"}));
  }
  EXPECT_EQ(Rows(db, "SELECT k, n FROM d WHERE k = 2"), Rowset{"2,NULL"});
  open_table.CloseDataSet();
}

TEST_F(FileSchemaStatementsTest, RestructureOfATableInUseIsRefusedAndChangesNothing) {
  TQvoDatasetBridge open_table;
  open_table.SetDataBase(&db);
  open_table.SetTableName("d");
  open_table.DataSetOpen();
  for (const char* sql : {"ALTER TABLE d ADD n INTEGER", "DROP TABLE d"}) {
    const Outcome outcome = RunSql(db, sql);
    EXPECT_FALSE(outcome.ok) << sql;
    EXPECT_NE(outcome.error.find("The table d is in use"), std::string::npos) << outcome.error;
  }
  EXPECT_TRUE(open_table.IsOpen());
  open_table.CloseDataSet();
  EXPECT_EQ(Rows(db, "SELECT k, v FROM d"), (Rowset{"1,x", "2,y"}));
  EXPECT_FALSE(RunSql(db, "SELECT n FROM d").ok);
}

TEST_F(FileSchemaStatementsTest, FileHeldByAnotherConnectionIsRefusedWithoutExclusiveAccess) {
  TQvoDataBase other;
  other.SetDirectory(folder.Path());
  other.SetDataBaseName("Schema.qvo");
  other.Open();
  for (const char* sql : {"ALTER TABLE d ADD n INTEGER", "DROP TABLE gone"}) {
    const Outcome outcome = RunSql(db, sql);
    EXPECT_FALSE(outcome.ok) << sql;
    EXPECT_NE(outcome.error.find("#10121"), std::string::npos) << outcome.error;
    EXPECT_FALSE(db.Exclusive());
  }
  EXPECT_EQ(Rows(other, "SELECT k, v FROM d"), (Rowset{"1,x", "2,y"}));
  EXPECT_EQ(Rows(db, "SELECT k FROM tmp"), Rowset{"9"});
  other.Close();
  // Alone again, the statement runs.
  EXPECT_TRUE(RunSql(db, "ALTER TABLE d ADD n INTEGER").ok);
  EXPECT_EQ(Rows(db, "SELECT k, n FROM d WHERE k = 1"), Rowset{"1,NULL"});
}

// A primary key declared in CREATE TABLE makes an index without a name; choosing the index by
// its fields must select it, on an open table and on one opened afterwards.
TEST_F(FileSchemaStatementsTest, IndexFieldNamesSelectTheUnnamedPrimaryIndexOfASqlTable) {
  for (const char* sql :
       {"CREATE TABLE p (ID INTEGER, D INTEGER, PRIMARY KEY (ID))", "CREATE INDEX ByD ON p (D)",
        "INSERT INTO p (ID, D) VALUES (1, 30)", "INSERT INTO p (ID, D) VALUES (2, 20)",
        "INSERT INTO p (ID, D) VALUES (3, 10)"})
    ASSERT_TRUE(RunSql(db, sql).ok) << sql;
  auto ids = [](TQvoTable& table) {
    std::string order;
    for (table.First(); !table.Eof(); table.Next())
      order += std::to_string(table.FieldByName("ID").AsInteger());
    return order;
  };
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName("p");
  table.Open();
  table.SetIndexName("ByD");
  EXPECT_EQ(ids(table), "321");
  table.SetIndexFieldNames("ID");
  EXPECT_EQ(table.GetIndexName(), "");
  EXPECT_EQ(table.IndexFieldNames(), "ID");
  EXPECT_EQ(ids(table), "123");
  ASSERT_TRUE(table.FindKey({Variant(2)}));
  EXPECT_EQ(table.FieldByName("D").AsInteger(), 20);
  try {
    table.SetIndexFieldNames("Nope");
    ADD_FAILURE() << "an index on fields that no index starts with";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 9997);
  }
  table.Close();
  table.SetIndexName("ByD");
  table.SetIndexFieldNames("ID");  // applied at open
  table.Open();
  EXPECT_EQ(table.IndexFieldNames(), "ID");
  EXPECT_EQ(ids(table), "123");
  table.Close();
}

TEST_F(FileSchemaStatementsTest, TableMadeBySqlKeepsMemosInBlocksOf256Bytes) {
  ASSERT_TRUE(RunSql(db, "CREATE TABLE m (ID INTEGER, Notes BLOB(1,1), PRIMARY KEY (ID))").ok);
  TTableDef def;
  db.OpenTableDef("m", def);
  EXPECT_EQ(def.DefaultBlobSize(), 256);
  db.CloseTableDef(def);
  // Memos of one block, of several and of none read back as written.
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName("m");
  table.Open();
  const std::string memos[] = {"short", std::string(248, 'a'), std::string(249, 'b'),
                               std::string(5000, 'c'), ""};
  for (int i = 0; i < 5; ++i) {
    table.Append();
    table.FieldByName("ID").SetAsInteger(i);
    table.FieldByName("Notes").SetAsString(memos[i]);
    table.Post();
  }
  table.Close();
  table.Open();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(table.FindKey({Variant(i)}));
    EXPECT_EQ(table.FieldByName("Notes").AsString(), memos[i]) << i;
  }
  table.Close();
}

// The field names of table as opening it gives them, then its index names.
std::string FieldAndIndexNames(TQvoDataBase& db, const char* table) {
  TQvoDatasetBridge open_table;
  open_table.SetDataBase(&db);
  open_table.SetTableName(table);
  open_table.DataSetOpen();
  std::string names;
  const TInternalFields& fields = open_table.GetInternalFields();
  for (int i = 0; i < fields.Count(); ++i) names += (i ? "," : "") + fields.GetItem(i)->FieldName;
  const TIndexManager& indexes = open_table.IndexManager();
  for (int i = 0; i < indexes.Count(); ++i) names += ";" + indexes.GetItem(i)->IndexName;
  open_table.CloseDataSet();
  return names;
}

// Definitions kept for a statement's run never outlive a change of structure: a table
// altered, or dropped and made again under its name, opens with its new fields.
TEST_F(FileSchemaStatementsTest, KeptTableDefinitionsGiveWayToAChangedStructure) {
  auto field_names = [&](const char* table) {
    const std::string names = FieldAndIndexNames(db, table);
    return names.substr(0, names.find(';'));
  };
  TTableDefCacheScope outer(db);
  EXPECT_EQ(field_names("d"), "k,v");
  EXPECT_EQ(field_names("other"), "k");
  ASSERT_TRUE(RunSql(db, "ALTER TABLE d ADD n INTEGER").ok);
  EXPECT_EQ(field_names("d"), "k,v,n");
  ASSERT_TRUE(RunSql(db, "DROP TABLE other").ok);
  ASSERT_TRUE(RunSql(db, "CREATE TABLE other (a VARCHAR(3), b INTEGER)").ok);
  EXPECT_EQ(field_names("other"), "a,b");
  EXPECT_EQ(Rows(db, "SELECT k, n FROM d WHERE k IN (SELECT k FROM d x WHERE x.k = d.k)"),
            (Rowset{"1,NULL", "2,NULL"}));
}

// A definition read again with its stored text unchanged is what parsing that text gave; a
// changed text is parsed again.
TEST_F(FileSchemaStatementsTest, DefinitionsReadAgainFollowTheirStoredText) {
  ASSERT_TRUE(RunSql(db, "CREATE INDEX ByV ON d (v)").ok);
  const std::string first = FieldAndIndexNames(db, "d");
  EXPECT_EQ(first.substr(0, first.find(';')), "k,v");
  EXPECT_NE(first.find(";ByV"), std::string::npos) << first;
  EXPECT_EQ(FieldAndIndexNames(db, "d"), first);
  ASSERT_TRUE(RunSql(db, "ALTER TABLE d ADD n INTEGER").ok);
  const std::string altered = FieldAndIndexNames(db, "d");
  EXPECT_EQ(altered.substr(0, altered.find(';')), "k,v,n");
  ASSERT_TRUE(RunSql(db, "DROP INDEX d ByV").ok);
  EXPECT_EQ(FieldAndIndexNames(db, "d").find(";ByV"), std::string::npos);
  // After the connection closed, the file is read afresh.
  db.Close();
  db.Open();
  EXPECT_EQ(Rows(db, "SELECT k, n FROM d ORDER BY k"), (Rowset{"1,NULL", "2,NULL"}));
}

}  // namespace
