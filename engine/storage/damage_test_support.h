// Test support for damaged database files: a small secured sample database (plain and
// encrypted tables with indexes, memos and users), a map of its pages and records so tests can
// damage chosen structures, and a runner that opens and walks a file in a forked child under
// an alarm, so a walk that never ends is reported like a crash instead of hanging the suite.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/crc32.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/security_manager.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/system_header.h"
#include "engine/storage/system_tables.h"
#include "engine/storage/table_maintenance.h"

namespace damage_test {

inline constexpr const char* kMasterKey = "damage-key";
inline constexpr const char* kAdminPassword = "admin-pw";
inline constexpr const char* kUser = "bob";
inline constexpr const char* kUserPassword = "bob-pw";
inline constexpr uint32_t kPage = 4096;
// Rows of the plain table: enough for several leaves in every index.
inline constexpr int kContactRows = 160;

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Points database at path (exclusive, short lock retries), logging on as user.
inline void Setup(TQvoDataBase& database, const std::string& path,
                  const std::string& user = kUser, const std::string& password = kUserPassword) {
  database.SetDataBaseName(path);
  database.SetExclusive(true);
  database.SetLockRetryMaximum(2);
  database.SetLockRetryInterval(5);
  database.BeforeLogin = [user, password](TQvoDataBase&, std::string& u, std::string& p,
                                          std::string& key) {
    u = user;
    p = password;
    key = kMasterKey;
  };
}

// Where the plain table's structures lie in the sample file.
struct TSampleLayout {
  int TableID = 0;                // of "Contacts"
  uint32_t HeaderAddress = 0;     // its table header block
  int RecordSize = 0;
  int BlobSize = 0;
  std::vector<int> StringMarkers;  // size marker offsets of its string fields
  std::vector<int> StringSizes;    // and their FieldSize
  std::vector<uint32_t> Records;   // addresses of its live records
  std::vector<uint32_t> Leaves;    // its leaf nodes
  std::vector<uint32_t> Inner;     // its internal nodes
  std::vector<uint32_t> Blobs;     // its blob blocks in use
  std::vector<int> KeySizes;       // K of the index whose leaves lie at Leaves[i] (same order)
  // The leaves of each index in key order, by their links; the longest chain first.
  std::vector<std::vector<uint32_t>> Chains;
};

// Map value of page p (table x 16 + usage), from the first map page.
inline uint16_t MapValue(const Bytes& file, uint32_t page) {
  const uint32_t at = 5 * kPage + 20 + 2 * page;
  return at + 2 <= file.size() ? static_cast<uint16_t>(GetLE16(file.data() + at)) : 0;
}

inline std::vector<uint32_t> PagesOf(const Bytes& file, int table, int usage) {
  std::vector<uint32_t> pages;
  for (uint32_t p = 0; p < file.size() / kPage; ++p)
    if (MapValue(file, p) == table * 16 + usage) pages.push_back(p * kPage);
  return pages;
}

// The sample: a secured database (master key kMasterKey, users "administrator" and bob in
// the group "staff" with the rights to open, read and change every table) with the plain table Contacts
// (string, date and memo fields, a primary index and two indexes with duplicates, a few
// records deleted so free lists exist) and the weakly encrypted table Diary; or the same
// tables in an open database.
class TSample {
 public:
  // secured false: the same tables in an open database, whose stored definitions are plain.
  explicit TSample(bool secured = true) : secured_(secured) {
    path_ = folder_.File("Base.qvo");
    Build();
    bytes_ = ReadFile(path_);
    Survey();
  }
  const Bytes& File() const { return bytes_; }
  const TSampleLayout& Layout() const { return layout_; }
  const TTempFolder& Folder() const { return folder_; }

 private:
  void CreateTable(TQvoDataBase& db, const std::string& name, TEncryptionLevel level,
                   const std::function<void(TFieldDefs&, TIndexDefs&)>& fill) {
    TFieldDefs fields;
    TIndexDefs indexes;
    fill(fields, indexes);
    TTableDefSettings settings;
    settings.TableName = name;
    settings.DefaultBlobSize = 64;
    settings.EncryptionLevel = level;
    TTableDef def;
    SetTableDef(def, settings, fields, indexes);
    db.CreateTable(def);
  }

  // The group "staff" with bob, allowed to open, read and change every table.
  static void AddStaff(TQvoDataBase& db) {
    TSecurityManager& security = db.SecurityManager();
    security.AddGroup("staff");
    security.AddUser(kUser, kUserPassword, "staff");
    for (uint32_t right : {kPrivOpenObject, kPrivReadData, kPrivInsertData, kPrivUpdateData,
                           kPrivDeleteData}) {
      TQvoTable& rights = *db.SystemTables()->ObjectPrivileges;
      rights.Append();
      rights.FieldByName("GroupID").SetAsInteger(security.GetGroupIDFromName("staff"));
      rights.FieldByName("ObjectType").SetAsInteger(kObjectTypeTable);
      rights.FieldByName("ObjectID").SetAsInteger(0);
      rights.FieldByName("PrivilegeID").SetAsInteger(static_cast<int32_t>(right));
      rights.FieldByName("ALL").SetAsBoolean(true);
      rights.FieldByName("GrantOption").SetAsBoolean(false);
      rights.Post();
    }
  }

  void Build() {
    TQvoDataBase db;
    Setup(db, path_, "administrator", kAdminPassword);
    if (secured_) {
      db.SetSecured(true);
      db.SetMasterKey(kMasterKey);
      db.SetDefaultAdminPassword(kAdminPassword);
    }
    db.CreateDatabase();
    if (secured_) db.SetMasterKey(kMasterKey);
    db.Open();
    CreateTable(db, "Contacts", encNone, [](TFieldDefs& f, TIndexDefs& i) {
      f.Add("ID", ftAutoInc);
      f.Add("Last", ftString, 20);
      f.Add("First", ftString, 12);
      f.Add("Born", ftDate);
      f.Add("Notes", ftMemo);
      i.Add("PK", "ID", ixPrimary | ixUnique);
      i.Add("ByName", "Last;First");
      i.Add("ByFirst", "First", ixCaseInsensitive);
    });
    CreateTable(db, "Diary", encWeak, [](TFieldDefs& f, TIndexDefs& i) {
      f.Add("ID", ftInteger);
      f.Add("Text", ftString, 30);
      f.Add("Body", ftMemo);
      i.Add("PK", "ID", ixPrimary | ixUnique);
      i.Add("ByText", "Text");
    });
    if (secured_) AddStaff(db);
    {
      TQvoTable contacts;
      contacts.SetDataBase(&db);
      contacts.SetTableName("Contacts");
      contacts.Open();
      for (int n = 0; n < kContactRows; ++n) {
        const std::string notes = n % 3 == 0 ? std::string(40 + n, static_cast<char>('a' + n % 26))
                                             : std::string();
        contacts.AppendRecord({Variant(), Variant("Last" + std::to_string(n % 37)),
                               Variant("First" + std::to_string(n)), Variant(40000.0 + n),
                               notes.empty() ? Variant() : Variant(notes)});
      }
      // Holes for the free lists of records and blobs.
      contacts.First();
      for (int n = 0; n < 6 && !contacts.Eof(); ++n) {
        contacts.MoveBy(5);
        contacts.Delete();
      }
      TQvoTable diary;
      diary.SetDataBase(&db);
      diary.SetTableName("Diary");
      diary.Open();
      for (int n = 0; n < 30; ++n)
        diary.AppendRecord({Variant(n), Variant("entry " + std::to_string(n)),
                            Variant(std::string(70 + 3 * n, 'x'))});
    }
    TTableDef def;
    db.GetTableDef("Contacts", false, def);
    layout_.TableID = def.TableID();
    layout_.RecordSize = def.RecordSize();
    layout_.BlobSize = def.DefaultBlobSize();
    for (int i = 0; i < def.InternalFields().Count(); ++i) {
      const TInternalFieldItem& field = *def.InternalFields().GetItem(i);
      if (field.DataType() != ftString) continue;
      layout_.StringMarkers.push_back(field.SizeMarkerOffset);
      layout_.StringSizes.push_back(field.FieldSize);
    }
    db.Close();
  }

  // Finds the plain table's header, records, nodes and blob blocks in the file.
  void Survey() {
    const Bytes& f = bytes_;
    for (uint32_t at = 3 * kPage; at < 5 * kPage; at += 8)
      if (GetLE32(f.data() + at) == static_cast<uint32_t>(layout_.TableID))
        layout_.HeaderAddress = GetLE32(f.data() + at + 4);
    const uint32_t stamp = static_cast<uint32_t>(layout_.TableID * 16 + 9);
    // Record slots start at each request of pages; a live record shows its status and stamp.
    for (uint32_t page : PagesOf(f, layout_.TableID, 9))
      for (uint32_t at = page; at + 6 <= page + kPage;) {
        if (f[at] == 1 && f[at + 1] == 0 && GetLE32(f.data() + at + 2) == stamp) {
          layout_.Records.push_back(at);
          at += static_cast<uint32_t>(layout_.RecordSize);
        } else {
          ++at;
        }
      }
    for (uint32_t page : PagesOf(f, layout_.TableID, 8)) {
      const uint32_t kind = GetLE32(f.data() + page), used = GetLE32(f.data() + page + 4);
      if (used == 0) continue;
      if (kind == 1) {
        layout_.Leaves.push_back(page);
        layout_.KeySizes.push_back(GetLE16(f.data() + page + 16));
      } else {
        layout_.Inner.push_back(page);
      }
    }
    for (uint32_t first : layout_.Leaves) {
      if (GetLE32(f.data() + first + 12) != 0) continue;
      std::vector<uint32_t> chain;
      for (uint32_t leaf = first; leaf != 0 && chain.size() < layout_.Leaves.size();
           leaf = GetLE32(f.data() + leaf + 8))
        chain.push_back(leaf);
      layout_.Chains.push_back(chain);
    }
    std::sort(layout_.Chains.begin(), layout_.Chains.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (uint32_t page : PagesOf(f, layout_.TableID, 10))
      for (uint32_t at = page; at + layout_.BlobSize <= page + kPage; at += layout_.BlobSize) {
        const uint32_t length = GetLE32(f.data() + at + 4);
        if (length > 0 && length <= static_cast<uint32_t>(layout_.BlobSize - 8))
          layout_.Blobs.push_back(at);
      }
  }

  bool secured_;
  TTempFolder folder_;
  std::string path_;
  Bytes bytes_;
  TSampleLayout layout_;
};

// Recomputes the system header's checksum after a change of its bytes.
inline void FixSystemHeaderChecksum(Bytes& file) {
  PutLE32(file.data() + kSystemHeaderChecksumOffset, 0);
  PutLE32(file.data() + kSystemHeaderChecksumOffset, SystemHeaderChecksum(file.data()));
}

// Reads every field of the current record, memos included.
inline void ReadFields(TQvoTable& table) {
  for (int i = 0; i < table.Fields().Count(); ++i) (void)table.Fields()[i].AsString();
}

// Walks table in every index: forwards, backwards and by jumps, reading every record; finds
// a key, ranges over it and lists the records as joins do.
inline void WalkTable(TQvoTable& table) {
  for (int i = 0; i < table.IndexDefs().Count(); ++i) {
    table.SetIndexName(table.IndexDefs()[i].Name());
    for (table.First(); !table.Eof(); table.Next()) ReadFields(table);
    for (table.Last(); !table.Bof(); table.Prior()) ReadFields(table);
    table.First();
    table.MoveBy(25);
    table.MoveBy(-7);
    (void)table.RecordCount();
    (void)table.RecNo();
    if (table.IsEmpty()) continue;
    TField& key = *table.GetIndexField(0);
    const Variant value = key.Value();
    table.Locate(key.FieldName(), value, loCaseInsensitive);
    if (table.FindKey({value})) ReadFields(table);
    table.SetRange({value}, {value});
    for (table.First(); !table.Eof(); table.Next()) ReadFields(table);
    table.CancelRange();
    TCompoundList list;
    table.LoadRecordList(list);
    for (int i = 0; i < list.Count(); i += 17) {
      table.LoadRecordAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list.Items().Items(i))));
      ReadFields(table);
    }
  }
}

// Changes table: adds a record with a memo, edits the first and deletes the last, so that
// the free lists and the allocation map are used.
inline void ChangeTable(TQvoTable& table) {
  table.Append();
  for (int i = 0; i < table.Fields().Count(); ++i) {
    TField& field = table.Fields()[i];
    if (field.DataType() == ftString || field.DataType() == ftMemo)
      field.SetAsString(std::string(field.DataType() == ftMemo ? 300 : 5, 'z'));
    else if (field.DataType() == ftInteger)
      field.SetAsInteger(100000);
  }
  table.Post();
  table.First();
  table.Edit();
  for (int i = 0; i < table.Fields().Count(); ++i)
    if (table.Fields()[i].DataType() == ftMemo) table.Fields()[i].SetAsString(std::string(150, 'y'));
  table.Post();
  table.Last();
  table.Delete();
}

// Connects to the file at path as user and walks every user table.
inline void OpenAndWalk(const std::string& path, const std::string& user = kUser,
                        const std::string& password = kUserPassword, bool change = false) {
  TQvoDataBase db;
  Setup(db, path, user, password);
  db.Open();
  TStringList names;
  db.GetTableNames(names, false);
  for (int i = 0; i < names.Count(); ++i) {
    TQvoTable table;
    table.SetDataBase(&db);
    table.SetTableName(names[i]);
    table.Open();
    WalkTable(table);
    if (change) {
      ChangeTable(table);
      WalkTable(table);
    }
  }
}

// What came of running a body in a child.
struct TOutcome {
  enum Kind { Done, EngineError, OtherException, Crashed, TimedOut } What = Crashed;
  int Code = 0;           // the engine error's code
  std::string Message;    // its message, or the other exception's, or how the child ended
};

inline const char* KindName(TOutcome::Kind kind) {
  switch (kind) {
    case TOutcome::Done: return "done";
    case TOutcome::EngineError: return "engine error";
    case TOutcome::OtherException: return "other exception";
    case TOutcome::Crashed: return "crashed";
    default: return "timed out";
  }
}

// Runs body(0) .. body(count - 1), each under its own alarm of seconds, in `workers` child
// processes that take every workers-th case; a child that crashes or runs out of time is
// replaced by a new one for the cases after the one it died in. Forking once per worker
// instead of once per case keeps a few hundred cases fast.
inline std::vector<TOutcome> RunEachInChildren(int count, const std::function<void(int)>& body,
                                               int workers, unsigned seconds) {
  std::vector<TOutcome> outcomes(static_cast<size_t>(count));
  std::vector<bool> reported(static_cast<size_t>(count), false);
  struct TWorker {
    pid_t Pid;
    int Fd;
    std::vector<int> Cases;
  };
  auto start = [&](std::vector<int> cases) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      for (int n : cases) {
        alarm(seconds);
        std::string line;
        try {
          body(n);
          line = std::to_string(n) + " 0 0 ";
        } catch (const EQvoDatabaseError& e) {
          line = std::to_string(n) + " 1 " + std::to_string(e.ErrorCode()) + " " + e.what();
        } catch (const std::exception& e) {
          line = std::to_string(n) + " 2 0 " + e.what();
        } catch (...) {
          line = std::to_string(n) + " 2 0 unknown exception";
        }
        for (char& c : line)
          if (c == '\n' || c == '\r') c = ' ';
        line += '\n';
        if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
      }
      _exit(0);
    }
    close(fds[1]);
    return TWorker{pid, fds[0], std::move(cases)};
  };
  std::vector<TWorker> running;
  for (int w = 0; w < workers; ++w) {
    std::vector<int> cases;
    for (int n = w; n < count; n += workers) cases.push_back(n);
    if (!cases.empty()) running.push_back(start(std::move(cases)));
  }
  while (!running.empty()) {
    TWorker worker = std::move(running.back());
    running.pop_back();
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(worker.Fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    close(worker.Fd);
    int status = 0;
    waitpid(worker.Pid, &status, 0);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = text.substr(at, end - at);
      int n = 0, kind = 0, code = 0, used = 0;
      if (sscanf(line.c_str(), "%d %d %d %n", &n, &kind, &code, &used) < 3 || n < 0 || n >= count) continue;
      TOutcome& outcome = outcomes[static_cast<size_t>(n)];
      outcome.What = kind == 0 ? TOutcome::Done : kind == 1 ? TOutcome::EngineError
                                                            : TOutcome::OtherException;
      outcome.Code = code;
      outcome.Message = line.substr(static_cast<size_t>(used));
      reported[static_cast<size_t>(n)] = true;
    }
    // The first case without a report is the one the worker died in.
    size_t next = 0;
    while (next < worker.Cases.size() && reported[static_cast<size_t>(worker.Cases[next])]) ++next;
    if (next == worker.Cases.size()) continue;
    TOutcome& died = outcomes[static_cast<size_t>(worker.Cases[next])];
    reported[static_cast<size_t>(worker.Cases[next])] = true;
    if (WIFSIGNALED(status)) {
      died.What = WTERMSIG(status) == SIGALRM ? TOutcome::TimedOut : TOutcome::Crashed;
      died.Message = "signal " + std::to_string(WTERMSIG(status));
    } else {
      died.What = TOutcome::Crashed;
      died.Message = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    std::vector<int> rest(worker.Cases.begin() + static_cast<long>(next) + 1, worker.Cases.end());
    if (!rest.empty()) running.push_back(start(std::move(rest)));
  }
  return outcomes;
}

// Runs body in a child under an alarm of seconds and reports how it ended.
inline TOutcome RunInChild(const std::function<void()>& body, unsigned seconds = 20) {
  return RunEachInChildren(1, [&](int) { body(); }, 1, seconds)[0];
}

}  // namespace damage_test
