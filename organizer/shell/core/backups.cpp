// Backups of the data folder.
#include "organizer/shell/core/backups.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/storage/qvo_file.h"
#include "organizer/shell/core/backup_log.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/settings_pages.h"
#include "organizer/shell/core/zip_writer.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempArchive = "$temp$.zip";
constexpr const char* kDatabaseCopy = "kestrum_copy.qvx";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Files a backup deletes or replaces, released in the background: the file system takes a
// good part of a second to drop a file of hundreds of megabytes, which nobody needs to wait
// for. A file held open here while its name goes is dropped only when the last descriptor
// closes, which the destructor leaves to a thread of its own.
class TReleasedFiles {
 public:
  TReleasedFiles() = default;
  TReleasedFiles(const TReleasedFiles&) = delete;
  TReleasedFiles& operator=(const TReleasedFiles&) = delete;
  ~TReleasedFiles() {
    if (descriptors_.empty()) return;
    std::thread([descriptors = std::move(descriptors_)] {
      for (const int fd : descriptors) close(fd);
    }).detach();
  }

  // Holds the file at path open when there is one; its name may go afterwards.
  void Hold(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) descriptors_.push_back(fd);
  }

 private:
  std::vector<int> descriptors_;
};

// Whether deflating the file is worth its time: small files always are; of a larger one,
// pieces spread over it are deflated at the fastest level, and it is when they shrink by a
// tenth or more. An enciphered database's pages do not shrink at all.
bool WorthDeflating(const std::string& path) {
  constexpr uintmax_t kSmall = 1 << 20;
  constexpr size_t kPiece = 64 * 1024;
  constexpr uintmax_t kPieces = 16;
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error || size <= kSmall) return true;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> piece(kPiece);
  std::vector<Bytef> packed(compressBound(kPiece));
  uintmax_t read = 0;
  uintmax_t deflated = 0;
  for (uintmax_t i = 0; i < kPieces; ++i) {
    in.seekg(static_cast<std::streamoff>((size - kPiece) / (kPieces - 1) * i));
    in.read(piece.data(), kPiece);
    const auto n = static_cast<uLong>(in.gcount());
    if (n == 0) break;
    uLongf out = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &out, reinterpret_cast<const Bytef*>(piece.data()), n, 1) != Z_OK)
      return true;
    read += n;
    deflated += out;
  }
  return read == 0 || deflated * 10 < read * 9;
}

}  // namespace

TBackupSettings ReadBackupSettings(const TIniFile& ini) {
  const std::string section = UserSectionName("Backups");
  TBackupSettings s;
  s.Directory = Trim(ini.ReadString(section, "Directory", ""));
  s.UseDateTime = ini.ReadBool(section, "UseDateTime", true);
  s.Overwrite = ini.ReadBool(section, "Overwrite", false);
  s.UsePassword = ini.ReadBool(section, "UsePassword", false);
  s.StorageCount = ini.ReadInteger(section, "StorageCount", 7);
  s.DisplayMessage = ini.ReadBool(section, "DisplayMessage", true);
  return s;
}

std::string BackupArchiveName(TDateTime now, bool use_date_time) {
  if (!use_date_time) return "KestrumBackup.zip";
  return FormatDateTime("\"KestrumBackup_\"yyyymmddhhnnss\".zip\"", now);
}

std::vector<std::string> BackupFileNames(const std::string& data_dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data_dir, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    const std::string lower = Lower(name);
    if (EndsWith(lower, ".lck") || EndsWith(lower, ".qvo") || EndsWith(lower, ".qvo-journal"))
      continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int ZipFiles(const std::string& archive, const std::string& base_dir,
             const std::vector<std::string>& names, const std::string& password) {
  TZipWriter zip(archive);
  if (const int error = zip.Begin()) return error;
  for (const std::string& name : names) {
    const std::string path = (fs::path(base_dir) / name).string();
    if (const int error = zip.AddFile(name, path, WorthDeflating(path), password)) return error;
  }
  TReleasedFiles replaced;
  return zip.Finish([&] { replaced.Hold(archive); });
}

void RotateBackups(const std::string& dir, int keep) {
  if (keep <= 0) return;
  std::vector<std::string> names;
  std::error_code error;
  TReleasedFiles deleted;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string lower = Lower(entry.path().filename().string());
    if (lower.rfind("kestrumbackup", 0) == 0 && EndsWith(lower, ".zip"))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  for (size_t i = 0; i + keep < names.size(); ++i) {
    const fs::path path = fs::path(dir) / names[i];
    deleted.Hold(path.string());
    fs::remove(path, error);
  }
}

namespace {

// The database as its last commit left it, copied under the file's journal lock: a commit
// another program runs meanwhile is wholly in the copy or not at all. False when the file
// cannot be opened or copied. The copy of the backup before is replaced by a new file rather
// than overwritten in place.
bool CopyCommittedDatabase(const std::string& source, const std::string& destination,
                           TReleasedFiles& released) {
  try {
    const TQvoKeySettings keys;
    TQvoFile file;
    file.SetXORKeyBuf(keys.WeakKey.data(), static_cast<uint32_t>(keys.WeakKey.size()));
    file.SetWriteAccess(!IsReadOnlyFile(source));
    file.OpenQvoFile(source);
    released.Hold(destination);
    std::error_code ignored;
    fs::remove(destination, ignored);
    file.CopyQvoFile(destination);
    file.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int TBackupRun::BackupNow() {
  Globals.BackupError = 0;
  const TBackupSettings s = ReadBackupSettings(TIniFile(Globals.SettingsFile));
  auto offer_settings = [this](const std::string& first) {
    const std::string text = first + "\n\nThe output directory is configured using the Kestrum Settings dialog. " +
                             "Would you like to configure this setting now?";
    if (MessageDlg(text, TMsgDlgType::mtError, mbYes | mbNo) == mrYes) {
      Globals.SettingsStartPage = 6;
      if (OpenSettings) OpenSettings();
    }
    return -1;
  };
  if (s.Directory.empty()) return offer_settings("Output directory has not been specified. ");
  std::error_code error;
  if (!fs::is_directory(s.Directory, error)) return offer_settings("Output directory does not exist. ");
  const std::string dir = StoredBackupDirectory(s.Directory);
  const TDateTime now = Now ? Now() : ::Now();
  const std::string archive = dir + BackupArchiveName(now, s.UseDateTime);
  const bool exists = fs::exists(archive, error);
  if (exists && !s.Overwrite &&
      MessageDlg(archive + " exists. Overwrite?", TMsgDlgType::mtConfirmation, mbOK | mbCancel) != mrOk)
    return -1;
  std::string password;
  if (s.UsePassword && (!AskPassword || !AskPassword(password))) return -1;
  TReleasedFiles released;
  if (exists && !s.Overwrite) {
    released.Hold(dir + kTempArchive);
    fs::remove(dir + kTempArchive, error);
    fs::rename(archive, dir + kTempArchive, error);
  }
  // Without its database copy an archive is no backup: a failed copy fails the backup.
  if (!CopyCommittedDatabase(Globals.DatabasePath + Globals.DatabaseName,
                             Globals.DataDir + kDatabaseCopy, released))
    Globals.BackupError = ZIP_ER_READ;
  else
    Globals.BackupError = ZipFiles(archive, Globals.DataDir, BackupFileNames(Globals.DataDir), password);
  auto log = [&](int status) {
    std::error_code ignored;
    const auto size = fs::file_size(archive, ignored);
    AppendBackupLog(BackupLogFile(),
                    {FormatDateTime("ddddd t", now), archive,
                     std::to_string(ignored ? 0 : size), std::to_string(status)});
  };
  if (Globals.BackupError != 0) {
    log(Globals.BackupError);
    if (s.DisplayMessage) MessageDlg("Backup failed", TMsgDlgType::mtError, mbOK);
    return Globals.BackupError;
  }
  if (s.StorageCount > 0 && s.UseDateTime) RotateBackups(dir, s.StorageCount);
  released.Hold(dir + kTempArchive);
  fs::remove(dir + kTempArchive, error);
  log(0);
  if (s.DisplayMessage) MessageDlg("Backup completed successfully", TMsgDlgType::mtInformation, mbOK);
  return 0;
}
