// Correlated sub-queries answered from a hash of their rows: the same rows as SQLite over
// outer tables long enough for the hash to be built (and short ones, where it is not), keys
// with NULLs, whole and fractional numbers, text keys that keep the single-row runs, and
// shapes the hash does not serve beside those it does.
#include "engine/sql/correlated_lookup.h"

#include <gtest/gtest.h>

#include "engine/sql/qvo_query.h"
#include "engine/sql/sqlite_peer_test_util.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

TEST(CorrelatedLookupKey, NumbersEqualUnderEqualsShareAKeyAndOtherValuesHaveNone) {
  auto key = [](const Variant& value) {
    std::string text;
    return TCorrelatedLookup::AppendKey(value, text) ? text : std::string("none");
  };
  EXPECT_EQ(key(Variant(int64_t{7})), key(Variant(7.0)));
  EXPECT_EQ(key(Variant(int64_t{-3})), key(Variant(-3.0)));
  EXPECT_NE(key(Variant(7.5)), key(Variant(int64_t{7})));
  EXPECT_NE(key(Variant(7.5)), key(Variant(7.25)));
  EXPECT_NE(key(Variant(int64_t{1} << 40)), key(Variant(int64_t{0})));
  EXPECT_EQ(key(Variant::Null()), "none");
  EXPECT_EQ(key(Variant("7")), "none");
  EXPECT_EQ(key(Variant(true)), "none");
}

// An outer table o and an inner table i, the same in both databases: o of outer_rows rows, i
// of 150, keys from 0 to 19 with about one NULL in eight, a float column with whole and
// fractional values, a text column, and (indexed) a primary key that k leads.
void FillTables(int outer_rows, bool indexed, OurDatabase& ours, SqliteRows& peer) {
  RandomSource random(static_cast<uint64_t>(outer_rows) * 2 + (indexed ? 1 : 0));
  const char* texts[] = {"a", "b", "ab", "B"};
  ours.Exec("CREATE TABLE o (id INTEGER, k INTEGER, f FLOAT, s VARCHAR(4), PRIMARY KEY (id))");
  ours.Exec(Format("CREATE TABLE i (id INTEGER, k INTEGER, f FLOAT, v INTEGER, s VARCHAR(4)%s)",
                   indexed ? ", PRIMARY KEY (k, id)" : ""));
  peer.Exec("CREATE TABLE o (id INTEGER, k INTEGER, f REAL, s TEXT)");
  peer.Exec("CREATE TABLE i (id INTEGER, k INTEGER, f REAL, v INTEGER, s TEXT)");
  auto key = [&]() -> std::string {
    if (!indexed && random.Below(8) == 0) return "NULL";
    return Format("%d", static_cast<int>(random.Below(20)));
  };
  auto number = [&]() -> std::string {
    if (random.Below(8) == 0) return "NULL";
    return random.Below(2) ? Format("%d.0", static_cast<int>(random.Below(20)))
                           : Format("%d.5", static_cast<int>(random.Below(20)));
  };
  for (int n = 1; n <= outer_rows; ++n) {
    const std::string insert =
        Format("INSERT INTO o (id, k, f, s) VALUES (%d, %s, %s, '%s')", n,
               random.Below(8) == 0 ? "NULL" : Format("%d", static_cast<int>(random.Below(22))).c_str(),
               number().c_str(), texts[random.Below(4)]);
    ours.Exec(insert);
    peer.Exec(insert);
  }
  for (int n = 1; n <= 150; ++n) {
    const std::string insert =
        Format("INSERT INTO i (id, k, f, v, s) VALUES (%d, %s, %s, %s, '%s')", n, key().c_str(),
               number().c_str(),
               random.Below(10) == 0 ? "NULL" : Format("%d", static_cast<int>(random.Below(100))).c_str(),
               texts[random.Below(4)]);
    ours.Exec(insert);
    peer.Exec(insert);
  }
}

struct TLookupCase {
  const char* sql;
};

// Statements whose sub-query the hash serves, and some whose sub-query it must leave to run
// for each row; each is compared with SQLite's rows.
const TLookupCase kCases[] = {
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k AND i.v > 50)"},
    {"SELECT id FROM o WHERE NOT EXISTS (SELECT v FROM i WHERE o.k = i.k)"},
    {"SELECT id FROM o WHERE id > 3 AND EXISTS (SELECT id FROM i WHERE i.k = o.k AND i.s = 'a')"},
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.f = o.f)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.f)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k AND i.f = o.f)"},
    {"SELECT id FROM o WHERE v_in IN (SELECT v FROM i WHERE i.k = o.k)"},
    {"SELECT id FROM o WHERE 40 IN (SELECT v FROM i WHERE i.k = o.k)"},
    {"SELECT id FROM o WHERE id NOT IN (SELECT v FROM i WHERE i.k = o.k AND v IS NOT NULL)"},
    {"SELECT id FROM o WHERE id IN (SELECT v + 1 FROM i WHERE i.k = o.k)"},
    {"SELECT id FROM o WHERE 1 < (SELECT COUNT(*) FROM i WHERE i.k = o.k)"},
    {"SELECT id FROM o WHERE 3 = (SELECT COUNT(v) FROM i WHERE o.k = i.k)"},
    {"SELECT id FROM o WHERE 0 = (SELECT COUNT(*) FROM i WHERE i.k = o.k AND i.v < 20)"},
    {"SELECT id FROM o WHERE 60 < (SELECT MAX(v) FROM i WHERE i.k = o.k)"},
    {"SELECT id FROM o WHERE 5 < (SELECT MIN(v) FROM i WHERE i.k = o.k)"},
    {"SELECT id FROM o WHERE 150 < (SELECT SUM(v) FROM i WHERE i.k = o.k)"},
    // The key conjuncts taken out from among the other conditions the rows must meet.
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.v > 20 AND i.k = o.k AND i.s = 'a')"},
    {"SELECT id FROM o WHERE 1 < (SELECT COUNT(*) FROM i WHERE (i.v > 20 AND o.k = i.k) AND i.f > 3)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k AND (i.v < 10 OR i.v > 90))"},
    {"SELECT id FROM o WHERE 2 = (SELECT COUNT(*) FROM i WHERE i.k = o.k AND i.v > 30 AND i.f = o.f)"},
    // The hash's outer row in a statement that is itself planned again for every row of the
    // one around it: each plan's providers are new, and the hash reads the new ones.
    {"SELECT id FROM o WHERE EXISTS (SELECT y.id FROM o y WHERE y.k = o.k AND "
     "1 < (SELECT COUNT(*) FROM i WHERE i.k = y.id))"},
    {"SELECT id FROM o WHERE NOT EXISTS (SELECT y.id FROM o y WHERE y.id = o.k AND "
     "EXISTS (SELECT id FROM i WHERE i.k = y.k AND i.v > 60))"},
    // Served by single-row runs: text keys, an outer reference outside "=", two tables.
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.s = o.s AND i.v > 50)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k AND i.v > o.id)"},
    {"SELECT id FROM o WHERE 2 < (SELECT COUNT(*) FROM i WHERE i.k = o.k OR i.v = o.id)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT i.id FROM i, i y WHERE i.k = o.k AND y.id = i.v)"},
    {"SELECT id FROM o WHERE 1 < (SELECT COUNT(DISTINCT v) FROM i WHERE i.k = o.k)"},
};

class CorrelatedLookupSqlite : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(CorrelatedLookupSqlite, CorrelatedSubqueriesGiveSQLitesRows) {
  const auto [outer_rows, indexed, on_disk] = GetParam();
  OurDatabase ours(on_disk);
  SqliteRows peer;
  FillTables(outer_rows, indexed, ours, peer);
  for (const TLookupCase& c : kCases) {
    std::string sql = c.sql;
    // An IN whose left side is a column of the outer row.
    if (const size_t at = sql.find("v_in"); at != std::string::npos) sql.replace(at, 4, "o.k");
    ProviderRunner run(ours.db);
    const std::vector<std::string> rows = run.Rows(sql);
    EXPECT_EQ(run.Error(), "") << sql;
    EXPECT_EQ(Sorted(NormalizedRows(rows)), Sorted(peer.Rows(sql))) << sql;
  }
}

// 12 outer rows never build the hash; 300 build it early in the run, so most rows are
// answered from it.
INSTANTIATE_TEST_SUITE_P(Tables, CorrelatedLookupSqlite,
                         ::testing::Combine(::testing::Values(12, 300), ::testing::Bool(),
                                            ::testing::Bool()));

// A qualifier that names the outer table by its own name, in a sub-query that reads the same
// table under an alias: it means the outer table, which the alias does not hide. Before, o.k
// in "FROM i, o x WHERE i.k = o.k" meant x.k, and the rows were wrong. Each statement runs on
// both databases; peer, where given, is SQLite's way of writing what ours means (SQLite does
// not take a table's own name for a table that has an alias).
struct TScopeCase {
  const char* sql;
  const char* peer = nullptr;
};

const TScopeCase kScopeCases[] = {
    // The outer o: by single-row runs (two tables, or the outer row read outside "=") ...
    {"SELECT id FROM o WHERE EXISTS (SELECT i.id FROM i, o x WHERE i.k = o.k AND x.id = i.v)"},
    {"SELECT id FROM o WHERE o.k IN (SELECT i.k FROM i, o x WHERE x.id = i.v AND i.f = o.f)"},
    {"SELECT id FROM o WHERE 1 < (SELECT COUNT(*) FROM i, o x WHERE i.k = o.k AND x.k = i.k)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT x.id FROM o x WHERE x.k = o.k AND x.id > o.id)"},
    {"SELECT id FROM o WHERE NOT EXISTS (SELECT x.id FROM o x WHERE x.k = o.k AND x.id < o.id)"},
    // ... from the hash of the sub-query's rows (one table, "column = outer reference") ...
    {"SELECT id FROM o WHERE EXISTS (SELECT x.id FROM o x WHERE x.f = o.k)"},
    {"SELECT id FROM o WHERE 2 < (SELECT COUNT(*) FROM o x WHERE x.k = o.k)"},
    {"SELECT id FROM o WHERE id IN (SELECT x.k FROM o x WHERE x.id = o.k)"},
    // ... and two levels down, past a sub-query that has no o.
    {"SELECT id FROM o WHERE EXISTS (SELECT id FROM i WHERE i.v > 50 AND "
     "EXISTS (SELECT x.id FROM o x WHERE x.id = i.id AND x.k = o.k))"},
    // An inner o without alias shadows the outer one; an inner alias names the inner table.
    {"SELECT y.id FROM o y WHERE EXISTS (SELECT i.id FROM i, o WHERE i.k = o.k AND o.id = y.k)"},
    {"SELECT id FROM o WHERE EXISTS (SELECT i.id FROM i, o WHERE i.k = o.k AND o.id = 3)"},
    {"SELECT y.id FROM o y WHERE EXISTS (SELECT x.id FROM o x WHERE x.k = y.k AND x.id <> y.id)"},
    // Where no statement has o by that name, o is the nearest table o under an alias.
    {"SELECT y.id FROM o y WHERE EXISTS (SELECT i.id FROM i, o x WHERE i.k = o.k AND x.id = "
     "y.id)",
     "SELECT y.id FROM o y WHERE EXISTS (SELECT i.id FROM i, o x WHERE i.k = x.k AND x.id = "
     "y.id)"},
    {"SELECT y.id FROM o y WHERE EXISTS (SELECT id FROM i WHERE i.k = o.k)",
     "SELECT y.id FROM o y WHERE EXISTS (SELECT id FROM i WHERE i.k = y.k)"},
};

class AliasScopeSqlite : public ::testing::TestWithParam<int> {};

TEST_P(AliasScopeSqlite, OuterTableNamedByItsOwnNameIsNotTheSubqueryAliasOfIt) {
  OurDatabase ours(false);
  SqliteRows peer;
  FillTables(GetParam(), false, ours, peer);
  for (const TScopeCase& c : kScopeCases) {
    ProviderRunner run(ours.db);
    const std::vector<std::string> rows = run.Rows(c.sql);
    EXPECT_EQ(run.Error(), "") << c.sql;
    EXPECT_EQ(Sorted(NormalizedRows(rows)), Sorted(peer.Rows(c.peer ? c.peer : c.sql))) << c.sql;
  }
}

// The WHERE of a DELETE and of an UPDATE: their target is the outer o.
TEST_P(AliasScopeSqlite, DeleteAndUpdateReadTheirTargetNotTheSubqueryAliasOfIt) {
  OurDatabase ours(false);
  SqliteRows peer;
  FillTables(GetParam(), false, ours, peer);
  for (const char* sql :
       {"UPDATE o SET f = 0 WHERE 1 < (SELECT COUNT(*) FROM o x WHERE x.k = o.k)",
        "DELETE FROM o WHERE EXISTS (SELECT x.id FROM o x WHERE x.k = o.k AND x.id < o.id)"}) {
    ours.Exec(sql);
    peer.Exec(sql);
    const char* check = "SELECT id, k, f FROM o";
    ProviderRunner run(ours.db);
    EXPECT_EQ(Sorted(NormalizedRows(run.Rows(check))), Sorted(peer.Rows(check))) << sql;
  }
}

// 12 outer rows are answered by single-row runs only; 300 build the hash early.
INSTANTIATE_TEST_SUITE_P(Tables, AliasScopeSqlite, ::testing::Values(12, 300));

TEST(AliasScope, QualifierThatNamesNoTableOfAnyStatementIsStillAnError) {
  OurDatabase ours(false);
  ours.Exec("CREATE TABLE o (id INTEGER, k INTEGER)");
  ours.Exec("CREATE TABLE i (id INTEGER, k INTEGER)");
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"SELECT id FROM o WHERE EXISTS (SELECT i.id FROM i, o x WHERE i.k = z.k)",
       "Table and/or field not found (z.k)"},
      {"SELECT id FROM o WHERE EXISTS (SELECT i.id FROM i, o x WHERE i.k = o.nosuch)",
       "Field not found"},
  };
  for (const Case& c : cases) {
    ProviderRunner run(ours.db);
    EXPECT_FALSE(run.Exec(c.sql)) << c.sql;
    EXPECT_EQ(run.Error().rfind(c.error, 0), 0u) << c.sql << ": " << run.Error();
  }
}

// A query opened again after the inner table changed answers from the table as it now is,
// not from the hash its first run built.
TEST(CorrelatedLookupReopen, QueryOpenedAgainSeesRowsAddedSinceItsLastRun) {
  OurDatabase ours(true);
  SqliteRows peer;
  FillTables(300, true, ours, peer);
  TQvoQuery query;
  query.SetDataBase(&ours.db);
  const char* sql = "SELECT id FROM o WHERE 3 < (SELECT COUNT(*) FROM i WHERE i.k = o.k)";
  query.SetSQL(sql);
  auto rows = [&] {
    query.Open();
    std::vector<std::string> ids;
    for (query.First(); !query.Eof(); query.Next())
      ids.push_back(query.FieldByName("id").AsString());
    query.Close();
    return Sorted(NormalizedRows(ids));
  };
  const std::vector<std::string> before = rows();
  EXPECT_EQ(before, Sorted(peer.Rows(sql)));
  for (int n = 1000; n < 1040; ++n) {
    const std::string insert =
        Format("INSERT INTO i (id, k, f, v, s) VALUES (%d, %d, 1.0, 1, 'a')", n, n % 20);
    ours.Exec(insert);
    peer.Exec(insert);
  }
  const std::vector<std::string> after = rows();
  EXPECT_EQ(after, Sorted(peer.Rows(sql)));
  EXPECT_GT(after.size(), before.size());
}

}  // namespace
