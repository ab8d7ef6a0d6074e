// The table locks of a SELECT on a database file: rows are gathered under the tables' read
// locks, and no lock outlives the statement, whether its rows were all gathered or it failed
// half way; another program can write the tables at once afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/qvo_query.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/storage_test_util.h"

namespace {

using dataset_test::ErrorCodeOf;

class ResultLocksTest : public ::testing::Test {
 protected:
  ResultLocksTest() {
    Setup(db);
    db.CreateDatabase();
    db.Open();
    Exec(db, {"CREATE TABLE m (ID AUTOINC, u INTEGER, PRIMARY KEY (ID))",
              "CREATE TABLE d (ID AUTOINC, mid INTEGER, v INTEGER, PRIMARY KEY (ID))"});
    for (int i = 1; i <= 20; ++i) {
      Exec(db, {"INSERT INTO m (u) VALUES (" + std::to_string(i % 3) + ")"});
      for (int j = 0; j < 3; ++j)
        Exec(db, {"INSERT INTO d (mid, v) VALUES (" + std::to_string(i) + ", " +
                      std::to_string(j) + ")"});
    }
  }
  void Setup(TQvoDataBase& database, int retries = 20) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Locks.qvo");
    database.SetLockRetryMaximum(retries);
    database.SetLockRetryInterval(5);
  }
  static void Exec(TQvoDataBase& database, const std::vector<std::string>& statements) {
    TQvoQuery query;
    query.SetDataBase(&database);
    for (const std::string& sql : statements) {
      query.SetSQL(sql);
      query.ExecSQL();
    }
  }
  // Whether another program, trying a lock only once, can change both tables now.
  bool AnotherProgramCanWrite() {
    TChildProcess child([&](TChildChannel&) {
      TQvoDataBase other;
      Setup(other, 1);
      other.Open();
      Exec(other, {"UPDATE m SET u = u WHERE ID = 1", "UPDATE d SET v = v WHERE ID = 1"});
      return 0;
    });
    return child.Wait() == 0;
  }

  TTempFolder folder;
  TQvoDataBase db;
};

TEST_F(ResultLocksTest, NoLockOutlivesTheGatheringOfRows) {
  const char* const statements[] = {
      "select m.u, d.v from m, d where m.ID = d.mid and d.v >= 1 order by d.v",
      "select m.u, count(*), sum(d.v) from m, d where m.ID = d.mid group by m.u",
      "select distinct v from d",
  };
  for (const char* sql : statements) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL(sql);
    query.Open();
    EXPECT_GT(query.RecordCount(), 0) << sql;
    EXPECT_TRUE(AnotherProgramCanWrite()) << sql;
  }
}

TEST_F(ResultLocksTest, NoLockOutlivesAStatementThatFailsWhileGatheringRows) {
  TQvoQuery query;
  query.SetDataBase(&db);
  query.SetMaxRecords(2);  // more groups than that: 9645 in the middle of the walk
  query.SetSQL("select d.mid, count(*) from m, d where m.ID = d.mid group by d.mid");
  EXPECT_EQ(ErrorCodeOf([&] { query.Open(); }), 9645);
  EXPECT_TRUE(AnotherProgramCanWrite());
}

}  // namespace
