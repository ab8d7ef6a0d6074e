// Backups of the data folder.
#include "organizer/shell/core/backups.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/storage/qvo_file.h"
#include "organizer/shell/core/backup_log.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/settings_pages.h"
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
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return error ? error : ZIP_ER_OPEN;
  auto fail = [&](int code) {
    zip_discard(zip);
    std::error_code ignored;
    fs::remove(archive, ignored);
    return code ? code : ZIP_ER_INTERNAL;
  };
  for (const std::string& name : names) {
    const std::string path = (fs::path(base_dir) / name).string();
    zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
    if (!source) return fail(zip_error_code_zip(zip_get_error(zip)));
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return fail(zip_error_code_zip(zip_get_error(zip)));
    }
    if (!password.empty() &&
        zip_file_set_encryption(zip, index, ZIP_EM_AES_256, password.c_str()) < 0)
      return fail(zip_error_code_zip(zip_get_error(zip)));
  }
  if (zip_close(zip) < 0) return fail(zip_error_code_zip(zip_get_error(zip)));
  return 0;
}

void RotateBackups(const std::string& dir, int keep) {
  if (keep <= 0) return;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string lower = Lower(entry.path().filename().string());
    if (lower.rfind("kestrumbackup", 0) == 0 && EndsWith(lower, ".zip"))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  for (size_t i = 0; i + keep < names.size(); ++i) fs::remove(fs::path(dir) / names[i], error);
}

namespace {

// The database as its last commit left it, copied under the file's journal lock: a commit
// another program runs meanwhile is wholly in the copy or not at all. False when the file
// cannot be opened or copied.
bool CopyCommittedDatabase(const std::string& source, const std::string& destination) {
  try {
    const TQvoKeySettings keys;
    TQvoFile file;
    file.SetXORKeyBuf(keys.WeakKey.data(), static_cast<uint32_t>(keys.WeakKey.size()));
    file.SetWriteAccess(!IsReadOnlyFile(source));
    file.OpenQvoFile(source);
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
  if (exists && !s.Overwrite) {
    fs::remove(dir + kTempArchive, error);
    fs::rename(archive, dir + kTempArchive, error);
  }
  // Without its database copy an archive is no backup: a failed copy fails the backup.
  if (!CopyCommittedDatabase(Globals.DatabasePath + Globals.DatabaseName,
                             Globals.DataDir + kDatabaseCopy))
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
  fs::remove(dir + kTempArchive, error);
  log(0);
  if (s.DisplayMessage) MessageDlg("Backup completed successfully", TMsgDlgType::mtInformation, mbOK);
  return 0;
}
