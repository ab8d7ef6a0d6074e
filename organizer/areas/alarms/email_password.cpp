// The per-user SMTP password file.
#include "organizer/areas/alarms/email_password.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "organizer/shell/core/globals.h"

namespace {

// Keeps passwords in a text file with one line per entry: encoded database path, tab, user id,
// tab, encoded password. Loading scans for the line that starts with the current key. Saving
// rebuilds the whole text without that line, adds the new entry and swaps the file in by renaming
// a temporary one. The key comes from Globals, so the database and the user must be set before
// either call.
std::string& FileOverride() {
  static std::string path;
  return path;
}

// Percent-encoding turns tabs, line breaks and the percent sign itself into codes, so a value
// cannot break the line format: "a b%" becomes "a%20b%25".
std::string Encode(const std::string& text) {
  return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

std::string Decode(const std::string& text) {
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The entry's key: the database file's full path and the user id.
std::string Key() {
  // The absolute path gives a database opened by a relative name the same key as one opened by its
  // full name.
  const QString database =
      QFileInfo(QString::fromStdString(Globals.DatabasePath + Globals.DatabaseName)).absoluteFilePath();
  return Encode(database.toStdString()) + "\t" + std::to_string(Globals.ResourceID);
}

// The file's lines; empty when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A write may accept only part of the data, so the loop continues from where the last one
    // stopped.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string EmailPasswordFile() {
  if (!FileOverride().empty()) return FileOverride();
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/kestrum/smtp-passwords";
}

void SetEmailPasswordFile(const std::string& path) { FileOverride() = path; }

std::string LoadEmailPassword() {
  // The closing tab keeps user 7 from matching the entry of user 71.
  const std::string key = Key() + "\t";
  for (const std::string& line : ReadLines(EmailPasswordFile()))
    if (line.compare(0, key.size(), key) == 0) return Decode(line.substr(key.size()));
  return "";
}

bool SaveEmailPassword(const std::string& password) {
  const std::string path = EmailPasswordFile();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::exists(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    ::chmod(folder.c_str(), 0700);
  }
  const std::string key = Key() + "\t";
  std::string text;
  // Entries of other users and databases are copied unchanged; the current one is left out and
  // returns below only when the password is not empty.
  for (const std::string& line : ReadLines(path))
    if (line.compare(0, key.size(), key) != 0) text += line + "\n";
  if (!password.empty()) text += key + Encode(password) + "\n";

  // In the same folder as the target, so the rename stays within one file system and replaces the
  // file in a single step.
  const std::string temp = path + ".new";
  ::unlink(temp.c_str());
  // O_EXCL refuses an existing file, which is why any leftover is unlinked first.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The umask can remove bits from the mode given to open, so fchmod sets it exactly. The data is
  // flushed before the rename makes it the current file.
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // Testing close first means the descriptor is closed even after a failed write. On any failure
  // the temporary file is removed and the old password file stays as it was.
  if (::close(fd) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
