// The user's backup log: a text file in the grid-list form the settings dialog's log list
// reads and writes. Line 1 is "4,R" (four columns, R rows with the header row), then the
// column widths ("cw 0,125" ...), the header cells ("0,0,Date / Time" ...) and four cells per
// backup row n: "0,n,0,<date> <time>", "1,n,-1,<archive>", "2,n,-1,<size>", "3,n,-1,<status>".
#pragma once

#include <array>
#include <string>
#include <vector>

// One backup: date and time, archive path, size in bytes and status (0 success), as text.
using TBackupLogRow = std::array<std::string, 4>;

// The column captions: "Date / Time", "Filename", "Filesize", "Status".
const std::array<std::string, 4>& BackupLogColumns();
// The log file of the user: DataDir + UserSectionName("backup.log").
std::string BackupLogFile();
// The rows of a log file's text; cells that do not parse are skipped. Empty when the file
// is missing or unreadable.
std::vector<TBackupLogRow> ReadBackupLog(const std::string& file);
// Writes the rows in the log's form; false when the file cannot be written.
bool WriteBackupLog(const std::string& file, const std::vector<TBackupLogRow>& rows);
// Adds one row to the log: a log of ten lines or fewer (or none) starts afresh with the
// header alone, a longer one keeps its lines and gets four more.
void AppendBackupLog(const std::string& file, const TBackupLogRow& row);
