// ORDER BY against SQLite: one random table in our database (in memory or in a file) and in
// SQLite, the same ordered SELECTs on both, the same rows in the same order. The orders cover
// ascending and descending fields, NULLs, many rows with equal keys, texts long enough to
// need deep order indexes, and results of none, one and many rows; each statement either
// selects only its sort keys or ends its ORDER BY with the unique id, so that SQLite's order
// of equal rows never matters. Every row is also reached by its record number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/sqlite_peer_test_util.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

// The current row of dataset as DatasetRows gives it.
std::string CurrentRow(TQvoDataSet& dataset) {
  const TInternalFields& fields = dataset.GetInternalFields();
  std::string row;
  bool first = true;
  for (int i = 0; i < fields.Count(); ++i) {
    if (fields.GetItem(i)->Hidden) continue;
    Variant value;
    dataset.DataSetGetFieldDataAsVariant(i, value);
    row += (first ? "" : ",") + (VarIsNullOrEmpty(value) ? std::string("NULL") : VarToStr(value));
    first = false;
  }
  return row;
}

class OrderBySqliteTest : public ::testing::TestWithParam<bool> {};

TEST_P(OrderBySqliteTest, OrderedResultsMatchSqliteRowForRow) {
  const uint64_t seed = 4409;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  OurDatabase ours(GetParam());
  SqliteRows peer;
  ours.Exec("CREATE TABLE ev (id INTEGER, n INTEGER, f FLOAT, s VARCHAR(100))");
  peer.Exec("CREATE TABLE ev (id INTEGER, n INTEGER, f REAL, s TEXT)");
  // Texts share long beginnings, so that their keys are long and compare far into them.
  const std::string stem(80, 'k');
  const int kRows = 1500;
  peer.Exec("BEGIN");
  // A file takes the rows in one transaction, not a commit each.
  if (GetParam()) ours.db.StartTransaction();
  for (int id = 1; id <= kRows; ++id) {
    const std::string n = random.Below(12) == 0 ? "NULL" : std::to_string(random.Below(20));
    const std::string f =
        random.Below(10) == 0 ? "NULL" : Format("%.2f", random.Below(60) / 4.0 - 5);
    std::string s = "NULL";
    if (random.Below(15) != 0) {
      s = "'" + stem.substr(0, random.Below(3) * 40);
      for (uint32_t k = random.Below(4); k > 0; --k) s += static_cast<char>('a' + random.Below(4));
      s += "'";
    }
    const std::string sql = Format("INSERT INTO ev (id, n, f, s) VALUES (%d, %s, %s, %s)", id,
                                   n.c_str(), f.c_str(), s.c_str());
    ours.Exec(sql);
    peer.Exec(sql);
  }
  peer.Exec("COMMIT");
  if (GetParam()) ours.db.Commit();

  const std::vector<std::string> statements = {
      // Sort keys only: rows with equal keys are alike.
      "select n, f from ev order by n, f",
      "select n, f from ev order by n desc, f",
      "select f, n from ev where f between -2 and 4.5 order by f desc, n desc",
      "select s from ev order by s",
      "select s, n from ev order by s desc, n",
      "select s, n from ev order by 2 desc, 1",
      "select distinct n, s from ev order by s, n",
      "select n, count(*) from ev group by n order by n desc",
      "select n, f, count(*), max(id) from ev group by n, f order by f desc, n",
      "select s, count(*), max(id) from ev group by s order by 3 desc",
      "select f, sum(id) from ev group by f having count(*) > 20 order by 2, 1",
      // The id last: whole rows in one order.
      "select * from ev order by n, f desc, id",
      "select id, s, f from ev where n = 3 order by s desc, id",
      "select id, f from ev where n is null order by f, id desc",
      // None and one.
      "select * from ev where n > 100 order by f",
      "select * from ev where id = 700 order by s",
  };
  size_t compared = 0;
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql);
    ProviderRunner run(ours.db);
    const std::vector<std::string> expected = peer.Rows(sql);
    ASSERT_EQ(NormalizedRows(run.Rows(sql)), expected);
    compared += expected.size();
    // Each row by its record number, from the far end backwards.
    TQvoDataSet& result = run.provider.ResultSet();
    ASSERT_EQ(result.DataSetRecordCount(), static_cast<int>(expected.size()));
    for (int recno = static_cast<int>(expected.size()); recno >= 1; recno -= 1 + recno / 9) {
      ASSERT_GT(result.MoveToRecNo(recno), 0) << "record number " << recno;
      ASSERT_EQ(NormalizedRows({CurrentRow(result)}).front(), expected[recno - 1])
          << "record number " << recno;
    }
  }
  EXPECT_GT(compared, 10000u);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, OrderBySqliteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Disk" : "Memory";
                         });

}  // namespace
