// Several programs writing one database file at once: real processes (fork), each with its
// own database component, table components and lock file connection. Afterwards every row
// of every writer must be there exactly once, every index walk must count the table's
// records in key order and every blob must read back.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"

namespace {

// Rows: ID integer (unique "PK"), Writer and Seq integers (unique "ByWriter"), Text
// String(30) ("ByText", duplicates), Note memo. Row (writer w, sequence s) has the ID
// w x 1,000,000 + s, or with interleaved IDs s x 8 + w; a text that sorts in neither ID nor
// writer order; and, every seventh row, a note of 200 bytes to a few pages.
int64_t IdOf(int writer, int seq, bool interleaved) {
  return interleaved ? int64_t{seq} * 8 + writer : int64_t{writer} * 1000000 + seq;
}

std::string TextOf(int writer, int seq) {
  char text[32];
  std::snprintf(text, sizeof text, "%05d-%d-%d", (seq * 7919 + writer * 104729) % 100000, writer,
                seq);
  return text;
}

std::string NoteOf(int writer, int seq) {
  if (seq % 7 != 0) return {};
  std::string note = "Note of " + std::to_string(writer) + "/" + std::to_string(seq) + ":";
  note.resize(200 + static_cast<size_t>(seq * 997 % 9000), static_cast<char>('a' + seq % 26));
  return note;
}

// The key of a row in index, as a text that sorts like the index.
std::string KeyOf(const std::string& index, int64_t id, int writer, int seq,
                  const std::string& text) {
  char key[40];
  if (index == "ByText") return text;
  if (index == "ByWriter")
    std::snprintf(key, sizeof key, "%010d %010d", writer, seq);
  else
    std::snprintf(key, sizeof key, "%012lld", static_cast<long long>(id));
  return key;
}

const char* const kIndexes[] = {"PK", "ByWriter", "ByText"};

// The engine error code fn raises; 0 when it raises none.
int ErrorCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EQvoDatabaseError& e) {
    return e.ErrorCode();
  }
  return 0;
}

// The rows a table must hold: (writer, sequence) pairs.
using TExpected = std::set<std::pair<int, int>>;

TExpected RowsOf(int writer, int first, int last) {
  TExpected rows;
  for (int seq = first; seq <= last; ++seq) rows.insert({writer, seq});
  return rows;
}

TExpected operator+(TExpected a, const TExpected& b) {
  a.insert(b.begin(), b.end());
  return a;
}

void AddRow(TQvoTable& table, int writer, int seq, bool interleaved = false) {
  table.Append();
  table.FieldByName("ID").SetAsInteger(static_cast<int>(IdOf(writer, seq, interleaved)));
  table.FieldByName("Writer").SetAsInteger(writer);
  table.FieldByName("Seq").SetAsInteger(seq);
  table.FieldByName("Text").SetAsString(TextOf(writer, seq));
  const std::string note = NoteOf(writer, seq);
  if (!note.empty()) table.FieldByName("Note").SetAsString(note);
  table.Post();
}

// Adds rows first..last of writer, in transactions of batch rows (batch 1: no transaction).
// With retry_timeouts, a transaction that could not have its lock in time (error 10249: the
// transaction lock waits a fixed two seconds, which other programs' transactions can outlast
// on a loaded machine) is rolled back and tried again, as a program does with that error.
void AddRows(TQvoDataBase& db, TQvoTable& table, int writer, int first, int last, int batch,
             bool interleaved = false, bool retry_timeouts = false) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (int seq = first; seq <= last;) {
    const bool transaction = batch > 1;
    const int batch_first = seq;
    if (transaction) db.StartTransaction();
    try {
      for (int n = 0; n < batch && seq <= last; ++n, ++seq) AddRow(table, writer, seq, interleaved);
      if (transaction) db.Commit();
    } catch (const EQvoDatabaseError& e) {
      if (transaction && db.InTransaction()) db.Rollback();
      if (!(transaction && retry_timeouts && e.ErrorCode() == 10249 &&
            std::chrono::steady_clock::now() < deadline))
        throw;
      seq = batch_first;
    } catch (...) {
      if (transaction && db.InTransaction()) db.Rollback();
      throw;
    }
  }
}

// The current row, checked against the layout; throws when it is not a whole row of a writer.
struct TRowSeen {
  int64_t id;
  int writer, seq;
  std::string text;
};

TRowSeen ReadRow(TQvoTable& table, bool interleaved, bool with_note) {
  TRowSeen row{table.FieldByName("ID").AsInteger(), table.FieldByName("Writer").AsInteger(),
               table.FieldByName("Seq").AsInteger(), table.FieldByName("Text").AsString()};
  if (row.id != IdOf(row.writer, row.seq, interleaved) || row.text != TextOf(row.writer, row.seq))
    throw std::runtime_error("row " + std::to_string(row.id) + " mixed up");
  if (with_note && table.FieldByName("Note").AsString() != NoteOf(row.writer, row.seq))
    throw std::runtime_error("note of row " + std::to_string(row.id) + " mixed up");
  return row;
}

// Walks every index of table: each walk must count RecordCount rows in key order, each row
// must be whole, expected and there once, and every expected row must be there. Returns the
// problems found (at most a few), empty when all is well.
std::vector<std::string> CheckRows(TQvoTable& table, const TExpected& expected,
                                   bool interleaved = false) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& text) {
    if (problems.size() < 12) problems.push_back(text);
  };
  for (const std::string index : kIndexes) {
    table.SetIndexName(index);
    const int count = table.RecordCount();
    if (count != static_cast<int>(expected.size()))
      problem(index + ": RecordCount " + std::to_string(count) + " of " +
              std::to_string(expected.size()));
    TExpected seen;
    std::string last_key;
    int walked = 0;
    try {
      for (table.First(); !table.Eof(); table.Next()) {
        ++walked;
        const TRowSeen row = ReadRow(table, interleaved, index == "PK");
        if (!seen.insert({row.writer, row.seq}).second)
          problem(index + ": row " + std::to_string(row.id) + " twice");
        if (expected.count({row.writer, row.seq}) == 0)
          problem(index + ": row " + std::to_string(row.id) + " unexpected");
        const std::string key = KeyOf(index, row.id, row.writer, row.seq, row.text);
        if (key < last_key) problem(index + ": out of order at " + std::to_string(row.id));
        last_key = key;
      }
    } catch (const std::exception& e) {
      problem(index + ": " + e.what());
    }
    if (walked != count)
      problem(index + ": the walk met " + std::to_string(walked) + " of " + std::to_string(count));
    for (const auto& [writer, seq] : expected)
      if (seen.count({writer, seq}) == 0) {
        problem(index + ": row " + std::to_string(writer) + "/" + std::to_string(seq) + " missing");
        break;
      }
  }
  return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A database file in a temporary folder with the tables "Rows" (empty) and "Spare" (300
// rows of writer 9); each program connects with its own database component.
class SharedWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A child that ended early must not end the test through its closed pipe.
    signal(SIGPIPE, SIG_IGN);
    TQvoDataBase db;
    Prepare(db);
    db.CreateDatabase();
    db.Open();
    CreateRowsTable(db, "Rows");
    CreateRowsTable(db, "Spare");
    TQvoTable spare;
    OpenTable(db, spare, "Spare");
    AddRows(db, spare, 9, 1, 300, 100);
  }

  // Settings of every connection: lock waits as the database component has them unless a
  // test asks for others.
  void Prepare(TQvoDataBase& db) const {
    db.SetDirectory(folder.Path());
    db.SetDataBaseName("Shared.qvo");
    db.SetFlushToDisk(false);  // what is shown here does not need the disk itself
    if (lock_retries > 0) db.SetLockRetryMaximum(lock_retries);
  }

  static void CreateRowsTable(TQvoDataBase& db, const std::string& name) {
    TQvoTable table;
    table.SetDataBase(&db);
    table.SetTableName(name);
    table.FieldDefs().Add("ID", ftInteger);
    table.FieldDefs().Add("Writer", ftInteger);
    table.FieldDefs().Add("Seq", ftInteger);
    table.FieldDefs().Add("Text", ftString, 30);
    table.FieldDefs().Add("Note", ftMemo);
    table.IndexDefs().Add("PK", "ID", ixPrimary | ixUnique);
    table.IndexDefs().Add("ByWriter", "Writer;Seq", ixUnique);
    table.IndexDefs().Add("ByText", "Text", 0);
    table.ExecCreateTable();
  }

  static void OpenTable(TQvoDataBase& db, TQvoTable& table, const std::string& name) {
    table.SetDataBase(&db);
    table.SetTableName(name);
    table.Open();
  }

  // Runs body in a child process with its own connection and the "Rows" table open. The
  // child ends with 0, or with 1 after writing the error it met to stderr.
  std::unique_ptr<TChildProcess> Program(
      const std::function<void(TQvoDataBase&, TQvoTable&, TChildChannel&)>& body) {
    return std::make_unique<TChildProcess>([this, body](TChildChannel& channel) {
      try {
        TQvoDataBase db;
        Prepare(db);
        db.Open();
        TQvoTable table;
        OpenTable(db, table, "Rows");
        body(db, table, channel);
        return 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "program %d: %s\n", static_cast<int>(getpid()), e.what());
        return 1;
      }
    });
  }

  // The problems CheckRows finds in table name, read through a connection of its own.
  std::vector<std::string> Check(const std::string& name, const TExpected& expected,
                                 bool interleaved = false) {
    TQvoDataBase db;
    Prepare(db);
    db.Open();
    TQvoTable table;
    OpenTable(db, table, name);
    return CheckRows(table, expected, interleaved);
  }

  TTempFolder folder;
  int lock_retries = 0;  // 0: the component's own setting
};

// ---- the smallest cases: one program's transaction open while another changes the file

// What the second program does while the first one's transaction is open.
enum class TMeanwhile { AppendsPages, CreatesATable, EmptiesATable, WritesLongBlobs };

class TransactionOpenMeanwhileTest : public SharedWritersTest,
                                     public ::testing::WithParamInterface<TMeanwhile> {};

TEST_P(TransactionOpenMeanwhileTest, BothProgramsRowsArePresentAfterBothCommit) {
  // The first program's transaction starts before the other's pages exist and adds its rows
  // (with notes, so records, index nodes and blobs all take new pages) after they do.
  auto first = Program([](TQvoDataBase& db, TQvoTable& table, TChildChannel& channel) {
    db.StartTransaction();
    channel.Send('s');
    channel.Receive();
    for (int seq = 1; seq <= 150; ++seq) AddRow(table, 1, seq);
    db.Commit();
  });
  ASSERT_EQ('s', first->Receive());
  const TMeanwhile meanwhile = GetParam();
  auto second = Program([meanwhile](TQvoDataBase& db, TQvoTable& rows, TChildChannel&) {
    TQvoTable other;
    switch (meanwhile) {
      case TMeanwhile::AppendsPages:
        AddRows(db, rows, 2, 1, 150, 50);
        break;
      case TMeanwhile::CreatesATable:
        CreateRowsTable(db, "Other");
        OpenTable(db, other, "Other");
        AddRows(db, other, 2, 1, 150, 50);
        break;
      case TMeanwhile::EmptiesATable:
        // Refilled beyond its old size, so that pages are appended too.
        OpenTable(db, other, "Spare");
        other.EmptyTable();
        AddRows(db, other, 2, 1, 600, 50);
        break;
      case TMeanwhile::WritesLongBlobs:
        // Notes of several pages each, every row in a transaction of its own.
        for (int seq = 7; seq <= 7 * 30; seq += 7) AddRows(db, rows, 2, seq, seq, 2);
        break;
    }
  });
  ASSERT_EQ(0, second->Wait());
  first->Send('g');
  ASSERT_EQ(0, first->Wait());

  TExpected rows = RowsOf(1, 1, 150);
  TExpected spare = RowsOf(9, 1, 300);
  switch (meanwhile) {
    case TMeanwhile::AppendsPages:
      rows = rows + RowsOf(2, 1, 150);
      break;
    case TMeanwhile::CreatesATable:
      EXPECT_EQ("", Joined(Check("Other", RowsOf(2, 1, 150))));
      break;
    case TMeanwhile::EmptiesATable:
      spare = RowsOf(2, 1, 600);
      break;
    case TMeanwhile::WritesLongBlobs:
      for (int seq = 7; seq <= 7 * 30; seq += 7) rows.insert({2, seq});
      break;
  }
  EXPECT_EQ("", Joined(Check("Rows", rows)));
  EXPECT_EQ("", Joined(Check("Spare", spare)));
}

std::string MeanwhileName(const ::testing::TestParamInfo<TMeanwhile>& info) {
  switch (info.param) {
    case TMeanwhile::AppendsPages: return "AppendsPages";
    case TMeanwhile::CreatesATable: return "CreatesATable";
    case TMeanwhile::EmptiesATable: return "EmptiesATable";
    case TMeanwhile::WritesLongBlobs: return "WritesLongBlobs";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(SecondProgram, TransactionOpenMeanwhileTest,
                         ::testing::Values(TMeanwhile::AppendsPages, TMeanwhile::CreatesATable,
                                           TMeanwhile::EmptiesATable,
                                           TMeanwhile::WritesLongBlobs),
                         MeanwhileName);

// How the first program's transaction ends without its changes.
enum class TUndone { RolledBack, CommitFailed };

class TransactionUndoneTest : public SharedWritersTest,
                              public ::testing::WithParamInterface<TUndone> {};

// The undone transaction wrote the table header (raising its update counter) once for each
// of its rows; the other program's as many rows raise the counter on disk to the same
// value. The first program must still see that the table changed, or it writes into its
// cached copies of the table's pages and index nodes, which lack the other program's row.
TEST_P(TransactionUndoneTest, NextWriteOfAnotherProgramIsNotHiddenByTheUndoneOne) {
  {
    TQvoDataBase db;
    Prepare(db);
    db.Open();
    TQvoTable rows;
    OpenTable(db, rows, "Rows");
    AddRows(db, rows, 9, 1, 20, 1);
  }
  const TUndone undone = GetParam();
  const std::string path = folder.File("Shared.qvo");
  auto first = Program([undone, path](TQvoDataBase& db, TQvoTable& table, TChildChannel& channel) {
    if (!CheckRows(table, RowsOf(9, 1, 20)).empty()) throw std::runtime_error("bad start");
    db.StartTransaction();
    // Enough rows for new pages, which a file that may not grow cannot take at commit.
    for (int seq = 1; seq <= 60; ++seq) AddRow(table, 1, seq);
    if (undone == TUndone::RolledBack) {
      db.Rollback();
    } else {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      const rlim_t unlimited = limit.rlim_cur;
      limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool failed = ErrorCode([&] { db.Commit(); }) == 9218;
      limit.rlim_cur = unlimited;
      setrlimit(RLIMIT_FSIZE, &limit);
      if (!failed) throw std::runtime_error("the commit did not fail");
    }
    channel.Send('u');
    channel.Receive();
    AddRow(table, 1, 61);
    AddRow(table, 1, 62);
  });
  ASSERT_EQ('u', first->Receive());
  auto second = Program([](TQvoDataBase& db, TQvoTable& table, TChildChannel&) {
    AddRows(db, table, 2, 1, 60, 1);
  });
  ASSERT_EQ(0, second->Wait());
  first->Send('g');
  ASSERT_EQ(0, first->Wait());
  EXPECT_EQ("", Joined(Check("Rows", RowsOf(9, 1, 20) + RowsOf(1, 61, 62) + RowsOf(2, 1, 60))));
}

INSTANTIATE_TEST_SUITE_P(FirstProgram, TransactionUndoneTest,
                         ::testing::Values(TUndone::RolledBack, TUndone::CommitFailed),
                         [](const ::testing::TestParamInfo<TUndone>& info) {
                           return info.param == TUndone::RolledBack ? "RolledBack"
                                                                    : "CommitFailed";
                         });

// ---- a table header kept across the locks of one transaction

// Finds writer's row seq by primary key and deletes it; throws when it is not there.
void DeleteRow(TQvoTable& table, int writer, int seq) {
  table.SetIndexName("PK");
  if (!table.FindKey({Variant(static_cast<int>(IdOf(writer, seq, false)))}))
    throw std::runtime_error("row " + std::to_string(writer) + "/" + std::to_string(seq) +
                             " not found");
  table.Delete();
}

// Inside a transaction a program keeps what it read of a table's header from one lock of the
// table to the next. Between two of its transactions another program changes the table
// (enough rows that the index roots move, and deletes some of the first program's rows):
// the next transaction must work on the table as the other program left it.
TEST_F(SharedWritersTest, TableChangedByAnotherProgramBetweenTwoTransactionsIsSeenByTheNext) {
  auto first = Program([](TQvoDataBase& db, TQvoTable& table, TChildChannel& channel) {
    db.StartTransaction();
    for (int seq = 1; seq <= 40; ++seq) AddRow(table, 1, seq);
    for (int seq = 2; seq <= 40; seq += 4) DeleteRow(table, 1, seq);
    db.Commit();
    channel.Send('c');
    channel.Receive();
    db.StartTransaction();
    for (int seq = 2; seq <= 600; seq += 2) DeleteRow(table, 2, seq);
    for (int seq = 41; seq <= 80; ++seq) AddRow(table, 1, seq);
    if (table.RecordCount() != 30 - 10 + 300 + 40)
      throw std::runtime_error("RecordCount " + std::to_string(table.RecordCount()));
    db.Commit();
  });
  ASSERT_EQ('c', first->Receive());
  auto second = Program([](TQvoDataBase& db, TQvoTable& table, TChildChannel&) {
    AddRows(db, table, 2, 1, 600, 100);
    db.StartTransaction();
    for (int seq = 1; seq <= 40; seq += 4) DeleteRow(table, 1, seq);
    db.Commit();
  });
  ASSERT_EQ(0, second->Wait());
  first->Send('g');
  ASSERT_EQ(0, first->Wait());
  TExpected rows = RowsOf(1, 41, 80);
  for (int seq = 1; seq <= 40; ++seq)
    if (seq % 4 == 0 || seq % 4 == 3) rows.insert({1, seq});  // neither program deleted it
  for (int seq = 1; seq <= 600; seq += 2) rows.insert({2, seq});
  EXPECT_EQ("", Joined(Check("Rows", rows)));
}

// Two table components of one connection on the same table, taking turns inside one
// transaction: each sees what the other changed, the header they share included.
TEST_F(SharedWritersTest, TwoTablesOfOneConnectionTakingTurnsInATransactionSeeEachOther) {
  {
    TQvoDataBase db;
    Prepare(db);
    db.Open();
    TQvoTable a, b;
    OpenTable(db, a, "Rows");
    OpenTable(db, b, "Rows");
    db.StartTransaction();
    for (int seq = 1; seq <= 300; ++seq) {
      AddRow(seq % 2 == 0 ? a : b, 1, seq);
      if (seq % 3 == 0) DeleteRow(seq % 2 == 0 ? b : a, 1, seq - 1);
    }
    EXPECT_EQ(200, a.RecordCount());
    EXPECT_EQ(200, b.RecordCount());
    db.Commit();
    db.StartTransaction();
    for (int seq = 1; seq <= 300; seq += 3) DeleteRow(seq % 2 == 0 ? a : b, 1, seq);
    EXPECT_EQ(100, a.RecordCount());
    EXPECT_EQ(100, b.RecordCount());
    db.Commit();
  }
  TExpected rows;
  for (int seq = 3; seq <= 300; seq += 3) rows.insert({1, seq});
  EXPECT_EQ("", Joined(Check("Rows", rows)));
}

// ---- many programs at once

// Rows each writer adds in the concurrent runs: fewer under the sanitizers, which make every
// row many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRowsPerWriter = 400;
#else
constexpr int kRowsPerWriter = 3000;
#endif
constexpr int kWriters = 4;

struct TConcurrentCase {
  int batch;         // rows per transaction; 1: every row posted on its own
  bool interleaved;  // the writers' IDs interleave, so that they share index pages
};

class ConcurrentWritersTest : public SharedWritersTest,
                              public ::testing::WithParamInterface<TConcurrentCase> {
 protected:
  // These runs check that no row is lost, not how long a program waits: on a loaded machine
  // (two cores, sanitizers, six programs) a wait can outlast the component's two seconds, so
  // every connection may wait up to 20 s here. The waiting itself is tested on its own.
  ConcurrentWritersTest() { lock_retries = 100; }
};

// Four writers at once and two readers walking every index meanwhile: afterwards every row is
// there once and every walk counts RecordCount rows in key order; no reader saw an error, a
// row out of order or a row that was not whole.
TEST_P(ConcurrentWritersTest, EveryRowOfEveryWriterIsThereOnceAndReadersSeeOnlyWholeRows) {
  const TConcurrentCase param = GetParam();
  std::vector<std::unique_ptr<TChildProcess>> writers;
  for (int w = 1; w <= kWriters; ++w)
    writers.push_back(Program([=](TQvoDataBase& db, TQvoTable& table, TChildChannel& channel) {
      channel.Receive();
      AddRows(db, table, w, 1, kRowsPerWriter, param.batch, param.interleaved, true);
    }));
  std::vector<std::unique_ptr<TChildProcess>> readers;
  for (int r = 0; r < 2; ++r)
    readers.push_back(Program([=](TQvoDataBase&, TQvoTable& table, TChildChannel& channel) {
      channel.Send('r');
      // Whole rounds over the three indexes until the writers are done.
      for (int round = 0; round < 1 || !channel.Poll(); ++round)
        for (const std::string index : kIndexes) {
          table.SetIndexName(index);
          std::string last_key;
          for (table.First(); !table.Eof(); table.Next()) {
            const TRowSeen row = ReadRow(table, param.interleaved, true);
            const std::string key = KeyOf(index, row.id, row.writer, row.seq, row.text);
            if (key < last_key)
              throw std::runtime_error(index + " walk out of order at " + std::to_string(row.id));
            last_key = key;
          }
        }
    }));
  for (auto& reader : readers) ASSERT_EQ('r', reader->Receive());
  for (auto& writer : writers) writer->Send('g');
  for (auto& writer : writers) EXPECT_EQ(0, writer->Wait());
  for (auto& reader : readers) reader->Send('q');
  for (auto& reader : readers) EXPECT_EQ(0, reader->Wait()) << "a reader met an error";
  TExpected expected;
  for (int w = 1; w <= kWriters; ++w) expected = expected + RowsOf(w, 1, kRowsPerWriter);
  EXPECT_EQ("", Joined(Check("Rows", expected, param.interleaved)));
}

INSTANTIATE_TEST_SUITE_P(Writers, ConcurrentWritersTest,
                         ::testing::Values(TConcurrentCase{1, false}, TConcurrentCase{10, false},
                                           TConcurrentCase{100, false}, TConcurrentCase{1, true},
                                           TConcurrentCase{10, true}, TConcurrentCase{100, true}),
                         [](const auto& info) {
                           const std::string name =
                               info.param.batch == 1
                                   ? "RowByRow"
                                   : "InTransactionsOf" + std::to_string(info.param.batch);
                           return name + (info.param.interleaved ? "WithInterleavedKeys" : "");
                         });

}  // namespace
