// The backup log file.
#include "organizer/shell/core/backup_log.h"

#include <cstdio>
#include <fstream>

#include "organizer/shell/core/globals.h"

namespace {

// Converts backup rows to numbered text cells and back. Reading places each cell by the column and
// row numbers it carries, while appending takes the next row number from the count of lines and
// rewrites the whole file. Row 0 holds the captions, so log row n is vector element n - 1.
std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool WriteLines(const std::string& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::trunc | std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
  // Flushing first lets a failed write of buffered text show in the result.
  out.flush();
  return static_cast<bool>(out);
}

std::vector<std::string> HeaderLines(int rows) {
  std::vector<std::string> lines = {"4," + std::to_string(rows), "cw 0,125", "cw 1,300",
                                    "cw 2,75", "cw 3,75"};
  for (int c = 0; c < 4; ++c)
    lines.push_back(std::to_string(c) + ",0," + BackupLogColumns()[c]);
  return lines;
}

std::vector<std::string> RowLines(int n, const TBackupLogRow& row) {
  std::vector<std::string> lines;
  for (int c = 0; c < 4; ++c)
    lines.push_back(std::to_string(c) + "," + std::to_string(n) + "," + (c == 0 ? "0" : "-1") +
                    "," + row[c]);
  return lines;
}

// One size line, four widths and four captions; must match HeaderLines, since AppendBackupLog
// numbers rows by it.
constexpr size_t kHeaderLineCount = 9;

}  // namespace

const std::array<std::string, 4>& BackupLogColumns() {
  static const std::array<std::string, 4> columns = {"Date / Time", "Filename", "Filesize",
                                                     "Status"};
  return columns;
}

std::string BackupLogFile() { return Globals.DataDir + UserSectionName("backup.log"); }

std::vector<TBackupLogRow> ReadBackupLog(const std::string& file) {
  std::vector<TBackupLogRow> rows;
  for (const std::string& line : ReadLines(file)) {
    int column = 0, row = 0, image = 0, used = 0;
    // %n is not counted in the result and stays 0 without the third comma. For "1,2,-1,a,b" used
    // is 7, so the text keeps its own comma: "a,b".
    if (std::sscanf(line.c_str(), "%d,%d,%d,%n", &column, &row, &image, &used) < 3 || used == 0)
      continue;
    if (row < 1 || column < 0 || column > 3 || row > 1000000) continue;
    // Cells may come in any order; a skipped row number leaves an empty row.
    if (rows.size() < static_cast<size_t>(row)) rows.resize(row);
    rows[row - 1][column] = line.substr(used);
  }
  return rows;
}

bool WriteBackupLog(const std::string& file, const std::vector<TBackupLogRow>& rows) {
  std::vector<std::string> lines = HeaderLines(static_cast<int>(rows.size()) + 1);
  for (size_t n = 0; n < rows.size(); ++n) {
    auto more = RowLines(static_cast<int>(n) + 1, rows[n]);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return WriteLines(file, lines);
}

void AppendBackupLog(const std::string& file, const TBackupLogRow& row) {
  std::vector<std::string> lines = ReadLines(file);
  // From here on there are at least nine lines, so the subtraction below cannot wrap.
  if (lines.size() <= 10) lines = HeaderLines(1);
  // With 17 lines, (17 - 9) / 4 + 1 gives row 3, and the size line becomes "4,4".
  const int n = static_cast<int>((lines.size() - kHeaderLineCount) / 4) + 1;
  lines[0] = "4," + std::to_string(n + 1);
  auto more = RowLines(n, row);
  lines.insert(lines.end(), more.begin(), more.end());
  WriteLines(file, lines);
}
