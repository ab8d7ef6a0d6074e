// Backups of the data folder: the user asks for one from the command window, and the data
// folder goes into a zip archive in his backup folder. The live database file and its lock
// file stay out; a copy of the database as its last commit left it, made just before
// ("kestrum_copy.qvx"), goes in in their place. Dated archives beyond the number the user keeps are deleted, oldest first,
// and every backup adds a row to the user's backup log. Only the files directly in the data
// folder are archived, not its sub-folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/date_time.h"

class TIniFile;

// The user's "Backups" section.
struct TBackupSettings {
  std::string Directory;  // trimmed; empty when none is set
  bool UseDateTime = true;
  bool Overwrite = false;
  bool UsePassword = false;
  int StorageCount = 7;
  bool DisplayMessage = true;
};
TBackupSettings ReadBackupSettings(const TIniFile& ini);

// "KestrumBackup_YYYYMMDDhhmmss.zip" at now, or "KestrumBackup.zip".
std::string BackupArchiveName(TDateTime now, bool use_date_time);

// The names of the files directly in data_dir that go into an archive: every file but those
// ending in ".lck" or ".qvo" and the databases' rollback journals (".qvo-journal"), which
// belong to the live file and never to its copy (letter case ignored), by name.
std::vector<std::string> BackupFileNames(const std::string& data_dir);

// Writes archive (replacing it) with the named files of base_dir, encrypted with AES-256 when
// password is not empty. A large file whose bytes do not shrink (an enciphered database) is
// stored as it is, every other file deflated. Returns 0, or the zip library's error code of
// the first failure (no archive is then written, and one there before stays as it was).
int ZipFiles(const std::string& archive, const std::string& base_dir,
             const std::vector<std::string>& names, const std::string& password);

// Deletes the oldest archives of dir named "KestrumBackup*.zip" (names compared without
// regard to case) so that at most keep remain; nothing when keep is 0 or less.
void RotateBackups(const std::string& dir, int keep);

// One run of "Backup": asks what it must, writes the archive, rotates and logs. What it asks
// of the user comes through MessageDlg (answerable by tests) and the members below.
class TBackupRun {
 public:
  TNowFunction Now;                                   // the clock (default: the system's)
  std::function<bool(std::string& Password)> AskPassword;  // false when cancelled
  std::function<void()> OpenSettings;                 // the settings dialog on its Backups page

  // Runs one backup with the user's settings; returns the status logged (0 success), or -1
  // when it stopped before writing anything.
  int BackupNow();
};
