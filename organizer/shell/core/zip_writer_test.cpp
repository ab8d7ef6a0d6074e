// The zip writer's archives read back with the zip library: every entry byte for byte, with
// and without a password, stored and deflated, with the 64-bit records forced on small
// archives; a wrong password refused, a changed byte of the data reported, and a failed
// archive leaving no file behind. Without a password the system's unzip checks them too.
#include "organizer/shell/core/zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/storage/storage_test_util.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Bytes that do not shrink, as an enciphered database's pages.
std::string Noise(size_t size, uint32_t seed) {
  std::string noise(size, '\0');
  for (char& c : noise) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return noise;
}

std::string Text(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "Meeting " + std::to_string(i) + " with the team\n";
  text.resize(size);
  return text;
}

struct TFile {
  std::string name;
  std::string data;
  bool deflate;
};

// The files of one archive: an empty one, small text, a large file of noise stored over
// two of the writer's 4 MB pieces and ending inside a cipher block, large text deflated
// in pieces, and a name beyond ASCII.
std::vector<TFile> SampleFiles() {
  return {{"empty.txt", "", true},
          {"gomoku.ini", "[Stats]\nWins=3\n", true},
          {"kestrum_copy.qvx", Noise((4 << 20) + 7, 12345), false},
          {"notes.txt", Text((4 << 20) + 3), true},
          {"Übersicht März.txt", "Köln, Zürich\n", false}};
}

// Writes the files into archive; 0 or the writer's first error.
int WriteArchive(const TTempFolder& folder, const std::string& archive,
                 const std::vector<TFile>& files, const std::string& password,
                 uint64_t limit = TZipWriter::kZip64Limit) {
  TZipWriter zip(archive, limit);
  if (const int error = zip.Begin()) return error;
  for (const TFile& f : files) {
    const std::string source = folder.File("source-" + std::to_string(&f - files.data()));
    WriteFile(source, f.data);
    if (const int error = zip.AddFile(f.name, source, f.deflate, password)) return error;
  }
  return zip.Finish();
}

struct TRead {
  int error = 0;  // of opening the entry, or of reading or closing it
  std::string data;
};

// Reads the entry name of archive with the zip library.
TRead ReadEntry(zip_t* zip, const std::string& name, const char* password) {
  TRead r;
  zip_file_t* file = password ? zip_fopen_encrypted(zip, name.c_str(), 0, password)
                              : zip_fopen(zip, name.c_str(), 0);
  if (!file) {
    r.error = zip_error_code_zip(zip_get_error(zip));
    return r;
  }
  char buffer[65536];
  zip_int64_t n;
  while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) r.data.append(buffer, static_cast<size_t>(n));
  if (n < 0) r.error = zip_error_code_zip(zip_file_get_error(file));
  const int closed = zip_fclose(file);
  if (r.error == 0) r.error = closed;
  return r;
}

bool Contains(const std::string& bytes, const std::string& what) {
  return bytes.find(what) != std::string::npos;
}

bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

TEST(ZipWriter, EveryEntryReadsBackWithAndWithoutPasswordAndWithTheLargeRecords) {
  const std::vector<TFile> files = SampleFiles();
  struct Case {
    const char* password;
    uint64_t limit;  // sizes and offsets from here on in the 64-bit records
  };
  for (const Case c : {Case{"", TZipWriter::kZip64Limit}, Case{"s3cret pass", TZipWriter::kZip64Limit},
                       Case{"", 0}, Case{"pässwörd", 0}, Case{"", 1000}, Case{"s3cret pass", 4 << 20}}) {
    SCOPED_TRACE(std::string("password '") + c.password + "', limit " + std::to_string(c.limit));
    TTempFolder folder;
    const std::string archive = folder.File("a.zip");
    const std::string password = c.password;
    ASSERT_EQ(WriteArchive(folder, archive, files, password, c.limit), 0);
    const std::string bytes = FileText(archive);
    EXPECT_EQ(Contains(bytes, std::string("PK\x06\x06", 4)), c.limit < TZipWriter::kZip64Limit);

    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(zip, nullptr) << error;
    ASSERT_EQ(zip_get_num_entries(zip, 0), static_cast<zip_int64_t>(files.size()));
    for (const TFile& f : files) {
      SCOPED_TRACE(f.name);
      zip_stat_t st;
      ASSERT_EQ(zip_stat(zip, f.name.c_str(), 0, &st), 0);
      EXPECT_EQ(st.size, f.data.size());
      EXPECT_EQ(st.comp_method, f.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
      EXPECT_EQ(st.encryption_method, password.empty() ? ZIP_EM_NONE : ZIP_EM_AES_256);
      const TRead read = ReadEntry(zip, f.name, password.empty() ? nullptr : password.c_str());
      EXPECT_EQ(read.error, 0);
      EXPECT_TRUE(read.data == f.data) << read.data.size() << " bytes";
    }
    // Text shrinks; noise is stored with only the encryption's 28 bytes more.
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, "notes.txt", 0, &st), 0);
    EXPECT_LT(st.comp_size, st.size / 2);
    ASSERT_EQ(zip_stat(zip, "kestrum_copy.qvx", 0, &st), 0);
    EXPECT_EQ(st.comp_size, st.size + (password.empty() ? 0 : 28));
    zip_close(zip);

    if (!password.empty() || !HaveUnzip()) continue;  // the system's unzip knows no AES
    EXPECT_EQ(std::system(("unzip -tqq '" + archive + "' >/dev/null").c_str()), 0);
  }
}

// An archive with no entry, and the entry count's own 64-bit record, forced with the limit.
TEST(ZipWriter, AnEmptyArchiveAndTheEntryCountInTheLargeRecordsOpen) {
  for (const uint64_t limit : {TZipWriter::kZip64Limit, uint64_t{0}, uint64_t{3}}) {
    SCOPED_TRACE(limit);
    TTempFolder folder;
    const std::string archive = folder.File("a.zip");
    std::vector<TFile> files;
    for (int i = 0; i < (limit == TZipWriter::kZip64Limit ? 0 : 5); ++i)
      files.push_back({"file" + std::to_string(i), std::to_string(i), true});
    ASSERT_EQ(WriteArchive(folder, archive, files, "", limit), 0);
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(zip, nullptr) << error;
    EXPECT_EQ(zip_get_num_entries(zip, 0), static_cast<zip_int64_t>(files.size()));
    for (const TFile& f : files) EXPECT_EQ(ReadEntry(zip, f.name, nullptr).data, f.data);
    zip_close(zip);
  }
}

TEST(ZipWriter, AWrongPasswordIsRefused) {
  TTempFolder folder;
  const std::string archive = folder.File("a.zip");
  ASSERT_EQ(WriteArchive(folder, archive, SampleFiles(), "s3cret pass"), 0);
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  for (const char* wrong : {"s3cret pas", "s3cret pass ", "S3CRET PASS", "x"}) {
    for (const char* name : {"gomoku.ini", "kestrum_copy.qvx", "empty.txt"}) {
      SCOPED_TRACE(std::string(wrong) + " on " + name);
      const TRead read = ReadEntry(zip, name, wrong);
      // The password verifier turns nearly every wrong password away at once; the
      // authentication code the rare one that passes it.
      EXPECT_NE(read.error, 0);
    }
  }
  EXPECT_EQ(ReadEntry(zip, "gomoku.ini", nullptr).error, ZIP_ER_NOPASSWD);
  zip_close(zip);
}

// One byte of an entry's data changed, or of its authentication code: the zip library reports
// it (by the authentication code or the CRC). It checks the authentication code when it reads
// an entry's stored bytes to their end; of a small deflated entry it reads the deflated stream
// only up to its last block, so a change there can pass unseen by it, whoever wrote the archive.
TEST(ZipWriter, AChangedByteOfTheDataIsReported) {
  struct Case {
    const char* password;
    const char* entry;
    size_t into;  // where in the entry's bytes after its local header; SIZE_MAX: the last byte
  };
  const char* small = "Übersicht März.txt";
  TTempFolder folder;
  std::map<std::string, std::string> archives;  // by password
  for (const char* password : {"", "s3cret pass"}) {
    ASSERT_EQ(WriteArchive(folder, folder.File("a.zip"), SampleFiles(), password), 0);
    archives[password] = FileText(folder.File("a.zip"));
  }
  const std::string changed = folder.File("changed.zip");
  for (const Case c : {Case{"s3cret pass", small, 18 + 3}, Case{"s3cret pass", small, SIZE_MAX},
                       Case{"s3cret pass", "kestrum_copy.qvx", 3 << 20},
                       Case{"s3cret pass", "kestrum_copy.qvx", SIZE_MAX},
                       Case{"s3cret pass", "notes.txt", 18 + 100}, Case{"", "kestrum_copy.qvx", 3 << 20},
                       Case{"", "gomoku.ini", 2}}) {
    SCOPED_TRACE(std::string(c.password) + " " + c.entry + " " + std::to_string(c.into));
    std::string bytes = archives.at(c.password);
    WriteFile(changed, bytes);
    int error = 0;
    zip_t* zip = zip_open(changed.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    const char* password = *c.password ? c.password : nullptr;
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, c.entry, 0, &st), 0);
    zip_close(zip);
    // The entry's data begins after its local header: 30 bytes, the name and the extra field.
    const size_t header = bytes.find(c.entry);  // the name's first place is in its local header
    ASSERT_NE(header, std::string::npos);
    const size_t extra_length = static_cast<uint8_t>(bytes[header - 2]) | static_cast<uint8_t>(bytes[header - 1]) << 8;
    const size_t into = c.into == SIZE_MAX ? st.comp_size - 1 : c.into;
    ASSERT_LT(into, st.comp_size);
    const size_t at = header + std::strlen(c.entry) + extra_length + into;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    WriteFile(changed, bytes);

    zip = zip_open(changed.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    EXPECT_NE(ReadEntry(zip, c.entry, password).error, 0);
    // The other entries still read.
    EXPECT_EQ(ReadEntry(zip, "empty.txt", password).error, 0);
    zip_close(zip);
  }
}

// A source that cannot be read, or an archive that cannot take its name, fails and leaves no
// file behind; an archive there before stays when the new one fails before it is whole.
TEST(ZipWriter, AFailedArchiveLeavesNoFileBehind) {
  TTempFolder folder;
  WriteFile(folder.File("old.zip"), "old archive");
  WriteFile(folder.File("a.txt"), "a");
  {
    TZipWriter zip(folder.File("old.zip"));
    ASSERT_EQ(zip.Begin(), 0);
    EXPECT_EQ(zip.AddFile("a.txt", folder.File("a.txt"), true, ""), 0);
    EXPECT_EQ(zip.AddFile("missing.txt", folder.File("missing.txt"), true, ""), ZIP_ER_READ);
    EXPECT_EQ(zip.AddFile("folder", folder.Path(), true, ""), ZIP_ER_READ);
  }
  EXPECT_EQ(FileText(folder.File("old.zip")), "old archive");

  fs::create_directory(folder.File("taken.zip"));
  WriteFile(folder.File("taken.zip/keep.txt"), "in the way");
  TZipWriter zip(folder.File("taken.zip"));
  ASSERT_EQ(zip.Begin(), 0);
  EXPECT_EQ(zip.AddFile("a.txt", folder.File("a.txt"), true, "pw"), 0);
  EXPECT_EQ(zip.Finish(), ZIP_ER_RENAME);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.Path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "old.zip", "taken.zip"}));
  EXPECT_EQ(FileText(folder.File("taken.zip/keep.txt")), "in the way");

  TZipWriter nowhere(folder.File("missing/a.zip"));
  EXPECT_EQ(nowhere.Begin(), ZIP_ER_TMPOPEN);
}

}  // namespace
