// Backups on a real organizer data folder: the archive made, read back with the zip library
// (the database copy in place of the live file, its lock and its journal), the password, an
// existing archive kept aside until the new one is written, the oldest dated archives
// deleted, the log row, the questions when no usable folder is set, and the database copy
// taken while another program commits.
#include "organizer/shell/core/backups.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/storage/crash_test_support.h"
#include "organizer/shell/core/backup_log.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entries of an archive by name, with their contents; password may be empty.
std::map<std::string, std::string> ReadArchive(const std::string& path, const char* password = nullptr) {
  std::map<std::string, std::string> entries;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return entries;
  if (password) zip_set_default_password(zip, password);
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    const std::string name = zip_get_name(zip, i, 0);
    zip_file_t* file = zip_fopen_index(zip, i, 0);
    if (!file) {
      entries[name] = "<locked>";
      continue;
    }
    std::string data;
    char buffer[4096];
    for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) data.append(buffer, n);
    zip_fclose(file);
    entries[name] = data;
  }
  zip_close(zip);
  return entries;
}

class BackupsTest : public ::testing::Test {
 protected:
  BackupsTest() {
    Globals.DataDir = db_.folder.Path() + "/";
    Globals.DatabasePath = Globals.DataDir;
    Globals.DatabaseName = "Kestrum.qvo";
    shell_test::AddSampleRows(db_.module, 7);
    std::ofstream(db_.folder.File("Kestrum.lck")) << "lock";
    std::ofstream(db_.folder.File("Other.QVO")) << "another live database";
    std::ofstream(db_.folder.File("Other.QVO-journal")) << "its journal of a commit under way";
    std::ofstream(db_.folder.File("gomoku.ini")) << "[Stats]\nWins=3\n";
    fs::create_directory(db_.folder.File("Reports"));
    std::ofstream(db_.folder.File("Reports/calendar.rtf")) << "{\\rtf1}";
    fs::create_directory(Out());
    TIniFile ini(Globals.SettingsFile);
    ini.WriteString("7 - Backups", "Directory", " " + Out() + " ");
    run_.Now = [] { return EncodeDate(2004, 3, 5) + EncodeTime(9, 7, 3, 0); };
    messages_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      shown_.push_back(text);
      return answer_;
    });
  }
  ~BackupsTest() override { SetMessageDlgHandler(messages_); }

  std::string Out() const { return backups_.Path(); }
  std::string Archive() const { return Out() + "/KestrumBackup_20040305090703.zip"; }
  void Set(const char* key, const std::string& value) {
    TIniFile(Globals.SettingsFile).WriteString("7 - Backups", key, value);
  }

  shell_test::TOrganizerDatabase db_{7};
  TTempFolder backups_;
  TBackupRun run_;
  TMessageDlgHandler messages_;
  std::vector<std::string> shown_;
  int answer_ = mrOk;
};

TEST_F(BackupsTest, ArchiveHoldsTheDataFolderWithTheDatabaseCopyAndIsLogged) {
  ASSERT_EQ(run_.BackupNow(), 0);
  EXPECT_EQ(shown_, std::vector<std::string>{"Backup completed successfully"});
  const auto entries = ReadArchive(Archive());
  std::set<std::string> names;
  for (const auto& [name, data] : entries) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"Settings.ini", "gomoku.ini", "kestrum_copy.qvx"}));
  EXPECT_EQ(entries.at("kestrum_copy.qvx"), FileText(db_.folder.File("Kestrum.qvo")));
  EXPECT_GT(entries.at("kestrum_copy.qvx").size(), 1000u);
  EXPECT_EQ(entries.at("gomoku.ini"), "[Stats]\nWins=3\n");

  const auto log = ReadBackupLog(BackupLogFile());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0][1], Archive());
  EXPECT_EQ(log[0][2], std::to_string(fs::file_size(Archive())));
  EXPECT_EQ(log[0][3], "0");
}

TEST_F(BackupsTest, PasswordEncryptsTheEntriesAndCancellingWritesNothing) {
  Set("UsePassword", "1");
  Set("DisplayMessage", "0");
  run_.AskPassword = [](std::string&) { return false; };
  EXPECT_EQ(run_.BackupNow(), -1);
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_TRUE(shown_.empty());

  run_.AskPassword = [](std::string& p) { p = "s3cret pass"; return true; };
  ASSERT_EQ(run_.BackupNow(), 0);
  EXPECT_EQ(ReadArchive(Archive()).at("gomoku.ini"), "<locked>");
  EXPECT_EQ(ReadArchive(Archive(), "wrong").at("gomoku.ini"), "<locked>");
  EXPECT_EQ(ReadArchive(Archive(), "s3cret pass").at("gomoku.ini"), "[Stats]\nWins=3\n");
  EXPECT_TRUE(shown_.empty());
}

TEST_F(BackupsTest, AnExistingUndatedArchiveIsReplacedOnlyWhenTheUserAgrees) {
  Set("UseDateTime", "0");
  const std::string archive = Out() + "/KestrumBackup.zip";
  std::ofstream(archive) << "old archive";
  answer_ = mrCancel;
  EXPECT_EQ(run_.BackupNow(), -1);
  EXPECT_EQ(shown_, std::vector<std::string>{archive + " exists. Overwrite?"});
  EXPECT_EQ(FileText(archive), "old archive");

  answer_ = mrOk;
  shown_.clear();
  ASSERT_EQ(run_.BackupNow(), 0);
  EXPECT_EQ(ReadArchive(archive).count("gomoku.ini"), 1u);
  EXPECT_FALSE(fs::exists(Out() + "/$temp$.zip"));
  // With Overwrite on nothing is asked.
  Set("Overwrite", "1");
  shown_.clear();
  ASSERT_EQ(run_.BackupNow(), 0);
  EXPECT_EQ(shown_, std::vector<std::string>{"Backup completed successfully"});
}

TEST_F(BackupsTest, OnlyTheNewestDatedArchivesAreKept) {
  struct Case { int keep; bool date_time; size_t left; const char* oldest_left; };
  for (const Case& c : {Case{7, true, 7, "KestrumBackup_20040302000000.zip"},
                        Case{0, true, 9, "KestrumBackup.zip"},
                        Case{2, false, 8, "KestrumBackup.zip"}}) {
    for (const auto& e : fs::directory_iterator(Out())) fs::remove(e.path());
    std::ofstream(Out() + "/KestrumBackup.zip") << "undated";
    for (int day = 1; day <= 7; ++day)
      std::ofstream(Out() + "/KestrumBackup_2004030" + std::to_string(day) + "000000.zip") << day;
    std::ofstream(Out() + "/notes.txt") << "not an archive";
    Set("StorageCount", std::to_string(c.keep));
    Set("UseDateTime", c.date_time ? "1" : "0");
    Set("Overwrite", "1");
    ASSERT_EQ(run_.BackupNow(), 0);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Out())) names.insert(e.path().filename().string());
    EXPECT_EQ(names.count("notes.txt"), 1u) << c.keep;
    names.erase("notes.txt");
    EXPECT_EQ(names.size(), c.left) << c.keep;
    EXPECT_EQ(*names.begin(), c.oldest_left) << c.keep;
  }
}

TEST_F(BackupsTest, WithoutAUsableFolderTheSettingsAreOffered) {
  int opened = 0;
  run_.OpenSettings = [&opened] { ++opened; };
  Set("Directory", "  ");
  answer_ = mrYes;
  EXPECT_EQ(run_.BackupNow(), -1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("Output directory has not been specified. \n\n", 0), 0u);
  EXPECT_NE(shown_[0].find("Would you like to configure this setting now?"), std::string::npos);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Globals.SettingsStartPage, 6);

  Set("Directory", Out() + "/missing");
  answer_ = mrNo;
  shown_.clear();
  EXPECT_EQ(run_.BackupNow(), -1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("Output directory does not exist. ", 0), 0u);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(ReadBackupLog(BackupLogFile()).empty());
}

TEST_F(BackupsTest, AFailedBackupIsLoggedAndKeepsTheOldArchiveAside) {
  // The database cannot be copied: the backup must not pass for a good one.
  Globals.DatabaseName = "Missing.qvo";
  Set("UseDateTime", "0");
  std::ofstream(Out() + "/KestrumBackup.zip") << "old archive";
  answer_ = mrOk;
  EXPECT_GT(run_.BackupNow(), 0);
  EXPECT_EQ(shown_.back(), "Backup failed");
  EXPECT_EQ(FileText(Out() + "/$temp$.zip"), "old archive");
  const auto log = ReadBackupLog(BackupLogFile());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0][3], "0");
}

// Files of the data folder too big to be deflated without a look first: enciphered bytes (as
// a database's pages or a photo are) and text.
void WriteLargeFiles(const std::string& folder) {
  std::string noise(2 << 20, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  std::ofstream(folder + "/photo.jpg", std::ios::binary) << noise;
  std::string text;
  for (int i = 0; text.size() < (2u << 20); ++i)
    text += "Meeting " + std::to_string(i) + " with the team\n";
  std::ofstream(folder + "/notes.txt", std::ios::binary) << text;
}

std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

// Every file comes back byte for byte, with and without a password; files whose bytes do not
// shrink are stored, text is deflated, and a password enciphers every entry with AES-256.
// The archive opens with the system's unzip, which restores an archive without password.
TEST_F(BackupsTest, RegressionLargeIncompressibleFilesAreStoredAndEveryFileRestoresByteIdentical) {
  WriteLargeFiles(db_.folder.Path());
  Set("DisplayMessage", "0");
  Set("UseDateTime", "0");
  Set("Overwrite", "1");
  const std::string archive = Out() + "/KestrumBackup.zip";
  for (const std::string password : {"", "s3cret pass"}) {
    SCOPED_TRACE("password '" + password + "'");
    Set("UsePassword", password.empty() ? "0" : "1");
    run_.AskPassword = [password](std::string& p) { p = password; return true; };
    fs::remove(BackupLogFile());  // the log of the run before would go in too
    ASSERT_EQ(run_.BackupNow(), 0);
    EXPECT_EQ(FolderNames(Out()), std::set<std::string>{"KestrumBackup.zip"});

    const auto entries = ReadArchive(archive, password.c_str());
    std::set<std::string> names;
    for (const auto& [name, data] : entries) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"Settings.ini", "gomoku.ini", "kestrum_copy.qvx",
                                            "notes.txt", "photo.jpg"}));
    for (const auto& [name, data] : entries) {
      const std::string source = name == "kestrum_copy.qvx" ? "Kestrum.qvo" : name;
      EXPECT_TRUE(data == FileText(db_.folder.File(source))) << name;
    }

    struct Method { const char* name; zip_uint16_t compression; };
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    for (const Method& m :
         {Method{"photo.jpg", ZIP_CM_STORE}, Method{"notes.txt", ZIP_CM_DEFLATE}}) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat(zip, m.name, 0, &st), 0) << m.name;
      EXPECT_EQ(st.comp_method, m.compression) << m.name;
      EXPECT_EQ(st.encryption_method, password.empty() ? ZIP_EM_NONE : ZIP_EM_AES_256) << m.name;
    }
    zip_close(zip);

    if (!HaveUnzip()) continue;
    TTempFolder restored;
    const std::string listed = restored.File("listed.txt");
    ASSERT_EQ(std::system(("unzip -Z1 '" + archive + "' > '" + listed + "'").c_str()), 0);
    EXPECT_EQ(FileText(listed),
              "Settings.ini\ngomoku.ini\nkestrum_copy.qvx\nnotes.txt\nphoto.jpg\n");
    fs::remove(listed);
    if (!password.empty()) continue;  // the system's unzip knows no AES
    ASSERT_EQ(std::system(("unzip -qq '" + archive + "' -d '" + restored.Path() + "'").c_str()), 0);
    for (const std::string& name : names) {
      const std::string source = name == "kestrum_copy.qvx" ? "Kestrum.qvo" : name;
      EXPECT_TRUE(FileText(restored.File(name)) == FileText(db_.folder.File(source))) << name;
    }
  }
}

// An archive that cannot take its name (a folder holds it) fails the backup and leaves no
// temporary file behind.
TEST_F(BackupsTest, AnArchiveThatCannotBeWrittenFailsAndLeavesNoTemporaryFile) {
  Set("UseDateTime", "0");
  Set("Overwrite", "1");
  fs::create_directory(Out() + "/KestrumBackup.zip");
  std::ofstream(Out() + "/KestrumBackup.zip/keep.txt") << "in the way";
  EXPECT_GT(run_.BackupNow(), 0);
  EXPECT_EQ(shown_.back(), "Backup failed");
  EXPECT_EQ(FolderNames(Out()), std::set<std::string>{"KestrumBackup.zip"});
  EXPECT_EQ(FileText(Out() + "/KestrumBackup.zip/keep.txt"), "in the way");
}

// ---- a backup while another program commits

using namespace crash_test;

// Transaction j of the committing program: row 0 carries j, one row is put (with a note of
// up to three pages) and another one goes.
void LoopStep(int j, TModel& model, TQvoDataBase* db = nullptr, TQvoTable* items = nullptr) {
  const int put = 1 + (j * 7) % 60;
  const int gone = 1 + (j * 13) % 60;
  const TItem marker{j, TextOf(0, j), ""};
  const TItem item{j % 9, TextOf(put, j), NoteOf(put, j, (j % 4) * 3000)};
  model[0] = marker;
  model[put] = item;
  if (gone != put) model.erase(gone);
  if (!db) return;
  db->StartTransaction();
  PutItem(*items, 0, marker);
  PutItem(*items, put, item);
  if (gone != put) DeleteItem(*items, gone);
  db->Commit();
}

// Another program commits transactions in a loop while backups are taken one after the
// other: the database copy in every archive opens, its allocation map and indexes agree, and
// it holds exactly the rows of some transaction's end, never a part of one.
TEST_F(BackupsTest, BackupWhileAnotherProgramCommitsHoldsWholeTransactionsOnly) {
  Globals.DatabaseName = "Loop.qvo";
  Set("Overwrite", "1");
  Set("DisplayMessage", "0");
  TModel first;
  for (int id = 1; id <= 60; ++id) first[id] = {id % 9, TextOf(id, 0), NoteOf(id, 0, 2500)};
  CreateItemsDatabase(db_.folder.Path(), "Loop.qvo", first);

  // Commits until told to stop ('q'); asked for news ('n'), it answers after its next commit.
  TChildProcess committer([&](TChildChannel& channel) {
    TQvoDataBase db;
    TQvoTable items;
    db.SetDirectory(db_.folder.Path());
    db.SetDataBaseName("Loop.qvo");
    db.SetFlushToDisk(false);
    db.Open();
    OpenTable(db, items, "Items");
    TModel model = first;
    bool asked = false;
    for (int j = 1;; ++j) {
      if (channel.Poll()) {
        if (channel.Receive() != 'n') return 0;
        asked = true;
      }
      LoopStep(j, model, &db, &items);
      if (asked) channel.Send('c');
      asked = false;
    }
  });

  // The rows after transaction `last`, brought forward step by step: the committer may get
  // through many thousands of transactions during the run, too many to keep a model of each.
  TTempFolder check;
  TModel model = first;
  int last = 0;
  for (int backup = 0; backup < 12; ++backup) {
    SCOPED_TRACE("backup " + std::to_string(backup));
    committer.Send('n');  // a commit after the last backup, and more while this one runs
    ASSERT_EQ('c', committer.Receive());
    ASSERT_EQ(0, run_.BackupNow());
    {
      std::ofstream out(check.File("Copy.qvo"), std::ios::binary | std::ios::trunc);
      out << ReadArchive(Archive()).at("kestrum_copy.qvx");
    }
    std::string problems;
    try {
      TQvoDataBase db;
      TQvoTable items;
      db.SetDirectory(check.Path());
      db.SetDataBaseName("Copy.qvo");
      db.Open();
      OpenTable(db, items, "Items");
      ASSERT_TRUE(items.FindKey({Variant(0)}));
      const int j = items.FieldByName("Val").AsInteger();
      ASSERT_GT(j, last);
      while (last < j) LoopStep(++last, model);
      problems = CheckAllocationMap(check.File("Copy.qvo")) + CheckItems(items, model);
    } catch (const std::exception& error) {
      problems = std::string("raised: ") + error.what();
    }
    ASSERT_EQ("", problems);
  }
  committer.Send('q');
  EXPECT_EQ(0, committer.Wait());
}

TEST(BackupNames, ArchiveNameAndZippingMissingFiles) {
  EXPECT_EQ(BackupArchiveName(EncodeDate(2004, 3, 5) + EncodeTime(9, 7, 3, 0), true),
            "KestrumBackup_20040305090703.zip");
  EXPECT_EQ(BackupArchiveName(EncodeDate(2026, 12, 14) + EncodeTime(23, 59, 59, 0), true),
            "KestrumBackup_20261214235959.zip");
  EXPECT_EQ(BackupArchiveName(0, false), "KestrumBackup.zip");
  TTempFolder folder;
  EXPECT_NE(ZipFiles(folder.File("a.zip"), folder.Path(), {"missing.txt"}, ""), 0);
  EXPECT_FALSE(fs::exists(folder.File("a.zip")));
}

// A backup over an archive of the same name (Overwrite on) that fails while it zips must not
// take the earlier archive with it.
TEST(BackupNames, RegressionAFailedZipKeepsTheArchiveItWouldHaveReplaced) {
  TTempFolder folder;
  std::ofstream(folder.File("a.txt")) << "a";
  std::ofstream(folder.File("KestrumBackup.zip")) << "the archive before";
  for (const std::string password : {"", "pw"}) {
    EXPECT_EQ(ZipFiles(folder.File("KestrumBackup.zip"), folder.Path(), {"a.txt", "missing.txt"}, password),
              ZIP_ER_READ);
    EXPECT_EQ(FileText(folder.File("KestrumBackup.zip")), "the archive before");
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.Path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"KestrumBackup.zip", "a.txt"}));
}

}  // namespace
