// SQL readers beside SQL writers in other programs (real processes): writers change a table
// with two secondary indexes, a mirror table and a third table by INSERT, UPDATE and DELETE
// statements in transactions that each keep the tables' contents, taken as multisets of
// values, as they were: they swap values between rows and move rows to new record slots. So
// every result a reader computes from one consistent state of the tables is known in
// advance: a count, a sum, the rows of a range, of a join, of a sub-query. A reader that sees
// a row outside its WHERE, a count off the invariant or any error but a lock timeout has read
// the tables in more than one state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sql/qvo_query.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/random.h"

namespace {

constexpr int kRows = 80;
constexpr int kWriters = 4;
constexpr int kReaders = 3;
// Rounds of statements per reader; the sanitizers make each many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 60;
#else
constexpr int kRounds = 150;
#endif
constexpr int kLockTimeout = 10249;
// Rows k below this one are those the correlated sub-query is asked about; x.n is swapped
// among them only.
constexpr int kLow = 16;

// The values row k starts with; only their multisets are kept by the writers.
int StartV(int k) { return k % 10; }
int StartW(int k) { return k % 4; }
int StartS(int k) { return 160 + k * 37 % 80; }
int StartN(int k) { return k % 10; }  // of table x

struct TRow {
  int v, w, s, n;
};

// What every consistent state of the tables gives, from the starting values.
struct TInvariants {
  long long sum_v = 0, sum_s = 0;
  std::map<int, int> count_of_v;    // v -> rows
  std::map<int, long long> s_of_w;  // w -> sum of s
  std::map<int, int> count_of_w;    // w -> rows
  int w3_s_range = 0;               // rows with w = 3 AND s BETWEEN 181 AND 221
  std::map<int, int> low_count_of_n;  // of the rows with k < kLow: x.n -> rows
  int max_v = 0;
  TInvariants() {
    for (int k = 0; k < kRows; ++k) {
      sum_v += StartV(k);
      sum_s += StartS(k);
      ++count_of_v[StartV(k)];
      s_of_w[StartW(k)] += StartS(k);
      ++count_of_w[StartW(k)];
      if (StartW(k) == 3 && StartS(k) >= 181 && StartS(k) <= 221) ++w3_s_range;
      if (k < kLow) ++low_count_of_n[StartN(k)];
      max_v = std::max(max_v, StartV(k));
    }
  }
  // Rows whose value in counts lies in [a, a + 1].
  static int Range(const std::map<int, int>& counts, int a) {
    auto count = [&](int value) {
      auto it = counts.find(value);
      return it == counts.end() ? 0 : it->second;
    };
    return count(a) + count(a + 1);
  }
  int VRange(int a) const { return Range(count_of_v, a); }
};

std::string Text(const char* format, int a = 0, int b = 0, int c = 0, int d = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

class ReadersBesideWritersTest : public ::testing::Test {
 protected:
  ReadersBesideWritersTest() {
    TQvoDataBase db;
    Prepare(db);
    db.CreateDatabase();
    db.Open();
    Exec(db, "CREATE TABLE t (k INTEGER, v INTEGER, w INTEGER, s INTEGER, PRIMARY KEY (k))");
    Exec(db, "CREATE INDEX ByV ON t (v)");
    Exec(db, "CREATE INDEX ByWS ON t (w, s)");
    Exec(db, "CREATE TABLE u (k INTEGER, v INTEGER, PRIMARY KEY (k))");
    Exec(db, "CREATE TABLE x (k INTEGER, n INTEGER, PRIMARY KEY (k))");
    db.StartTransaction();
    for (int k = 0; k < kRows; ++k) {
      Exec(db, Text("INSERT INTO t (k, v, w, s) VALUES (%d, %d, %d, %d)", k, StartV(k),
                    StartW(k), StartS(k)));
      Exec(db, Text("INSERT INTO u (k, v) VALUES (%d, %d)", k, StartV(k)));
      Exec(db, Text("INSERT INTO x (k, n) VALUES (%d, %d)", k, StartN(k)));
    }
    db.Commit();
  }

  void Prepare(TQvoDataBase& db) {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Shared.qvo");
    db.SetFlushToDisk(false);  // what is shown here does not need the disk itself
    // A loaded machine (sanitizers, seven programs) may keep a lock longer than the default
    // two seconds; the readers still count every timeout they meet.
    db.SetLockRetryMaximum(100);
  }

  static void Exec(TQvoDataBase& db, const std::string& sql) {
    TQvoQuery query;
    query.SetDataBase(&db);
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // Runs body in a program of its own with its own connection; 0 when it ends well, 1 with
  // its error on stderr when not.
  std::unique_ptr<TChildProcess> Program(
      const std::function<void(TQvoDataBase&, TChildChannel&)>& body) {
    return std::make_unique<TChildProcess>([this, body](TChildChannel& channel) {
      try {
        TQvoDataBase db;
        Prepare(db);
        db.Open();
        body(db, channel);
        return 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "program %d: %s\n", static_cast<int>(getpid()), e.what());
        return 1;
      }
    });
  }

  TTempFolder folder;
};

// Writer w owns the rows whose k is w modulo kWriters (all of one w) and knows their values;
// each of its transactions swaps v between two of them (in t and in u), swaps s between two
// of them, deletes one and inserts it again (it takes the first free record slot), or swaps
// n in x alone between two of them below kLow. Runs until the parent says so.
void RunWriter(TQvoDataBase& db, int writer, TChildChannel& channel) {
  std::vector<int> own;
  std::map<int, TRow> rows;
  for (int k = writer; k < kRows; k += kWriters) {
    own.push_back(k);
    rows[k] = {StartV(k), StartW(k), StartS(k), StartN(k)};
  }
  RandomSource random(static_cast<uint32_t>(writer * 7919 + 1));
  auto pick = [&] { return own[random.Below(static_cast<uint32_t>(own.size()))]; };
  int committed = 0;
  while (!channel.Poll()) {
    const int kind = static_cast<int>(random.Below(4));
    auto pick_for = [&] {
      int k = pick();
      while (kind == 3 && k >= kLow) k = pick();
      return k;
    };
    const int x = pick_for();
    int y = pick_for();
    while (y == x) y = pick_for();
    std::vector<std::string> statements;
    TRow& a = rows[x];
    TRow& b = rows[y];
    switch (kind) {
      case 0:
        statements = {Text("UPDATE t SET v = %d WHERE k = %d", b.v, x),
                      Text("UPDATE t SET v = %d WHERE k = %d", a.v, y),
                      Text("UPDATE u SET v = %d WHERE k = %d", b.v, x),
                      Text("UPDATE u SET v = %d WHERE k = %d", a.v, y)};
        break;
      case 1:
        statements = {Text("UPDATE t SET s = %d WHERE k = %d AND w = %d", b.s, x, a.w),
                      Text("UPDATE t SET s = %d WHERE k = %d AND w = %d", a.s, y, b.w)};
        break;
      case 3:
        statements = {Text("UPDATE x SET n = %d WHERE k = %d", b.n, x),
                      Text("UPDATE x SET n = %d WHERE k = %d", a.n, y)};
        break;
      default:
        statements = {Text("DELETE FROM t WHERE k = %d", x),
                      Text("DELETE FROM u WHERE k = %d", x),
                      Text("INSERT INTO t (k, v, w, s) VALUES (%d, %d, %d, %d)", x, a.v, a.w,
                           a.s),
                      Text("INSERT INTO u (k, v) VALUES (%d, %d)", x, a.v)};
        break;
    }
    try {
      db.StartTransaction();
      for (const std::string& sql : statements) {
        TQvoQuery query;
        query.SetDataBase(&db);
        query.SetSQL(sql);
        query.ExecSQL();
      }
      db.Commit();
    } catch (const EQvoDatabaseError& e) {
      if (db.InTransaction()) db.Rollback();
      if (e.ErrorCode() != kLockTimeout) throw;
      continue;  // the same transaction again
    }
    if (kind == 0) std::swap(a.v, b.v);
    if (kind == 1) std::swap(a.s, b.s);
    if (kind == 3) std::swap(a.n, b.n);
    ++committed;
  }
  std::fprintf(stderr, "writer %d: %d transactions\n", writer, committed);
}

// The rows of a SELECT, each a list of integers.
std::vector<std::vector<int>> Rows(TQvoDataBase& db, const std::string& sql) {
  TQvoQuery query;
  query.SetDataBase(&db);
  query.SetSQL(sql);
  query.Open();
  std::vector<std::vector<int>> rows;
  for (query.First(); !query.Eof(); query.Next()) {
    std::vector<int>& row = rows.emplace_back();
    for (int i = 0; i < query.Fields().Count(); ++i)
      row.push_back(query.Fields()[i].IsNull() ? -1 : query.Fields()[i].AsInteger());
  }
  return rows;
}

// One round of the reader's statements with the a of its ranges; throws with what it saw
// when a result is not one of a consistent state.
void ReadRound(TQvoDataBase& db, int a, const TInvariants& expected) {
  auto fail = [](const std::string& sql, const std::string& what) {
    throw std::runtime_error(sql + ": " + what);
  };
  auto expect_count = [&](const std::string& sql, size_t got, int want) {
    if (got != static_cast<size_t>(want))
      fail(sql, Text("%d rows, not %d", static_cast<int>(got), want));
  };

  std::string sql = "SELECT COUNT(*) FROM t";
  auto rows = Rows(db, sql);
  if (rows.size() != 1 || rows[0][0] != kRows) fail(sql, Text("count %d", rows[0][0]));

  sql = "SELECT COUNT(*), SUM(v), SUM(s) FROM t";
  rows = Rows(db, sql);
  if (rows[0][0] != kRows || rows[0][1] != expected.sum_v || rows[0][2] != expected.sum_s)
    fail(sql, Text("%d, %d, %d", rows[0][0], rows[0][1], rows[0][2]));

  sql = Text("SELECT k, v FROM t WHERE v BETWEEN %d AND %d + 1", a, a);
  rows = Rows(db, sql);
  for (const auto& row : rows)
    if (row[1] < a || row[1] > a + 1) fail(sql, Text("row k = %d with v = %d", row[0], row[1]));
  expect_count(sql, rows.size(), expected.VRange(a));

  sql = "SELECT k, w, s FROM t WHERE w = 3 AND s BETWEEN 181 AND 221";
  rows = Rows(db, sql);
  for (const auto& row : rows)
    if (row[1] != 3 || row[2] < 181 || row[2] > 221)
      fail(sql, Text("row k = %d with w = %d, s = %d", row[0], row[1], row[2]));
  expect_count(sql, rows.size(), expected.w3_s_range);

  sql = Text("SELECT t.k, t.v, u.v FROM t, u WHERE t.k = u.k AND t.v BETWEEN %d AND %d + 1", a,
             a);
  rows = Rows(db, sql);
  for (const auto& row : rows)
    if (row[1] < a || row[1] > a + 1 || row[2] != row[1])
      fail(sql, Text("row k = %d with t.v = %d, u.v = %d", row[0], row[1], row[2]));
  expect_count(sql, rows.size(), expected.VRange(a));

  sql = "SELECT w, COUNT(*), SUM(s) FROM t GROUP BY w";
  rows = Rows(db, sql);
  expect_count(sql, rows.size(), static_cast<int>(expected.count_of_w.size()));
  for (const auto& row : rows)
    if (row[1] != expected.count_of_w.at(row[0]) || row[2] != expected.s_of_w.at(row[0]))
      fail(sql, Text("group w = %d: %d rows, sum %d", row[0], row[1], row[2]));

  // The sub-query reads the table the statement walks.
  sql = "SELECT k, v FROM t WHERE v = (SELECT MAX(v) FROM t)";
  rows = Rows(db, sql);
  for (const auto& row : rows)
    if (row[1] != expected.max_v) fail(sql, Text("row k = %d with v = %d", row[0], row[1]));
  expect_count(sql, rows.size(), expected.count_of_v.at(expected.max_v));

  // A correlated sub-query over a table the statement reads nowhere else, run for each row.
  sql = Text("SELECT k FROM t WHERE k < %d AND (SELECT n FROM x WHERE x.k = t.k) BETWEEN %d AND "
             "%d + 1",
             kLow, a, a);
  rows = Rows(db, sql);
  for (const auto& row : rows)
    if (row[0] >= kLow) fail(sql, Text("row k = %d", row[0]));
  expect_count(sql, rows.size(), TInvariants::Range(expected.low_count_of_n, a));
}

TEST_F(ReadersBesideWritersTest, ReadersSeeOneConsistentStateOfTheTablesPerStatement) {
  const TInvariants expected;
  std::vector<std::unique_ptr<TChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(Program([w](TQvoDataBase& db, TChildChannel& channel) {
      channel.Send('w');
      RunWriter(db, w, channel);
    }));
  for (auto& writer : writers) ASSERT_EQ('w', writer->Receive());
  std::vector<std::unique_ptr<TChildProcess>> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.push_back(Program([&, r](TQvoDataBase& db, TChildChannel&) {
      int timeouts = 0;
      for (int round = 0, a = r; round < kRounds; ++round, a = (a + 3) % 10) {
        try {
          ReadRound(db, a, expected);
        } catch (const EQvoDatabaseError& e) {
          if (e.ErrorCode() != kLockTimeout) throw;
          ++timeouts;
        }
      }
      std::fprintf(stderr, "reader %d: %d rounds, %d lock timeouts\n", r, kRounds, timeouts);
    }));
  for (auto& reader : readers) EXPECT_EQ(0, reader->Wait()) << "a reader saw a torn state";
  for (auto& writer : writers) writer->Send('q');
  for (auto& writer : writers) EXPECT_EQ(0, writer->Wait()) << "a writer failed";

  // And after all, the tables hold the starting multisets.
  TQvoDataBase db;
  Prepare(db);
  db.Open();
  ReadRound(db, 4, expected);
}

// A master table and its detail table, as the organizer keeps its appointments: masters of
// four owners, each with kDetailsPerMaster details, read by a join from the owner's masters
// through the details' index on their master.
class SavesBesideJoinReadersTest : public ReadersBesideWritersTest {
 protected:
  static constexpr int kMasters = 120;
  static constexpr int kDetailsPerMaster = 4;

  SavesBesideJoinReadersTest() {
    TQvoDataBase db;
    Prepare(db);
    db.Open();
    Exec(db, "CREATE TABLE m (ID INTEGER, ResourceID INTEGER, PRIMARY KEY (ID))");
    Exec(db, "CREATE INDEX ByResource ON m (ResourceID)");
    Exec(db, "CREATE TABLE d (ID INTEGER, MasterID INTEGER, Day INTEGER, PRIMARY KEY (ID))");
    Exec(db, "CREATE INDEX ByMaster ON d (MasterID)");
    db.StartTransaction();
    for (int id = 1; id <= kMasters; ++id) Save(db, id, 1 + id % 4);
    db.Commit();
  }

  // One master of resource and its details (IDs id * 10 + n), as one save writes them.
  static void Save(TQvoDataBase& db, int id, int resource) {
    Exec(db, Text("INSERT INTO m (ID, ResourceID) VALUES (%d, %d)", id, resource));
    for (int n = 0; n < kDetailsPerMaster; ++n)
      Exec(db, Text("INSERT INTO d (ID, MasterID, Day) VALUES (%d, %d, %d)", id * 10 + n, id,
                    (id + n) % 30));
  }

  // The join of resource 1's masters with their details: throws unless every master read has
  // all its details (a save is seen whole or not at all).
  static void ReadOwnersDetails(TQvoDataBase& db) {
    const std::string sql =
        "SELECT m.ID, d.ID FROM m, d WHERE m.ID = d.MasterID AND m.ResourceID = 1 AND "
        "d.Day >= 0 AND d.Day <= 40";
    std::map<int, int> details;
    for (const auto& row : Rows(db, sql)) ++details[row[0]];
    if (details.size() < kMasters / 4) throw std::runtime_error(sql + ": masters missing");
    for (const auto& [id, count] : details)
      if (count != kDetailsPerMaster)
        throw std::runtime_error(sql + Text(": master %d with %d details", id, count));
  }
};

// Two programs read the join in a loop, one right after the other, so that a read lock is
// nearly always held; the third saves (a master and its details in one transaction, and now
// and then a master deleted with its details) with the organizer's wait budget of ten tries
// of 200 ms. Every save gets its write lock: the readers hold their locks only while a
// statement gathers its rows, and a waiting writer is let in before readers that come later.
TEST_F(SavesBesideJoinReadersTest, SavesBesideProgramsReadingAJoinInALoopAllSucceed) {
  constexpr int kSaves = 24;
  std::vector<std::unique_ptr<TChildProcess>> readers;
  for (int r = 0; r < 2; ++r)
    readers.push_back(Program([](TQvoDataBase& db, TChildChannel& channel) {
      ReadOwnersDetails(db);
      channel.Send('r');
      for (int round = 0; round < 20000 && !channel.Poll(); ++round) ReadOwnersDetails(db);
    }));
  for (auto& reader : readers) ASSERT_EQ('r', reader->Receive());
  auto writer = Program([](TQvoDataBase& db, TChildChannel&) {
    db.SetLockRetryMaximum(10);
    db.SetLockRetryInterval(200);
    for (int save = 0; save < kSaves; ++save) {
      const int id = kMasters + 1 + save;
      db.StartTransaction();
      try {
        if (save % 4 == 3) {
          Exec(db, Text("DELETE FROM d WHERE MasterID = %d", id - 2));
          Exec(db, Text("DELETE FROM m WHERE ID = %d", id - 2));
        } else {
          Save(db, id, 1);
        }
        db.Commit();
      } catch (...) {
        if (db.InTransaction()) db.Rollback();
        throw;
      }
      usleep(10000);
    }
  });
  EXPECT_EQ(0, writer->Wait()) << "a save failed beside the readers";
  for (auto& reader : readers) reader->Send('q');
  for (auto& reader : readers) EXPECT_EQ(0, reader->Wait()) << "a reader saw a save in part";
}

}  // namespace
