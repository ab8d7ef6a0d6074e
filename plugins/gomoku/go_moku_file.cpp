// The five-in-a-row game file.
#include "plugins/gomoku/go_moku_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/file_descriptor.h"
#include "platform/core/format.h"

namespace {

constexpr char kHeader[] = "YqGoMoku.File";  // 13 characters, then 4 zero bytes
// 24 + 2 * 361 = 746, so the cells fill the record exactly to its end.
constexpr int kCellsOffset = 24;

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

TGameRecord EncodeGameRecord(const TGoBoard::TCells& cells, bool player1_computer,
                             bool player2_computer) {
  // Zeroing the record supplies the padding, the zeros after the header and the high bytes of the
  // player words, none of which is set below.
  TGameRecord record{};
  std::memcpy(record.data(), kHeader, sizeof(kHeader) - 1);
  record[18] = player1_computer ? 2 : 1;
  record[20] = player2_computer ? 2 : 1;
  record[22] = 1;
  for (int i = 0; i < kSquareCount; ++i) {
    // Square (2, 1) is cell 19, so it lands at 24 + 38 = 62.
    record[kCellsOffset + 2 * i] = cells[i];
    record[kCellsOffset + 2 * i + 1] = 0;
  }
  return record;
}

TGoBoard::TCells DecodeGameCells(const TGameRecord& record) {
  TGoBoard::TCells cells;
  for (int i = 0; i < kSquareCount; ++i) {
    // Both bytes count: 01 01 gives 257 and so an empty square, where the low byte alone would
    // give a stone.
    const unsigned value = record[kCellsOffset + 2 * i] | (record[kCellsOffset + 2 * i + 1] << 8);
    cells[i] = value == 1 || value == 2 ? static_cast<TYqGoStone>(value) : kEmpty;
  }
  return cells;
}

bool ReadGameFile(const std::string& path, TGoBoard::TCells& cells) {
  // Not blocking: a pipe or device named like a game file must not stop the program.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return false;
    throw EGameFileError(
        Format("Cannot open the game file \"%s\": %s.", path.c_str(), Reason(errno).c_str()));
  }
  struct stat info {};
  // Checks the opened descriptor rather than the path, so the file tested is the one read. A
  // folder opens without error and is refused here.
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw EGameFileError(Format("\"%s\" is not a GoMoku game file.", path.c_str()));
  TGameRecord record{};
  size_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until the record is full or the
  // file ends.
  while (got < record.size()) {
    const ssize_t n = read(file.get(), record.data() + got, record.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw EGameFileError(
          Format("Cannot read the game file \"%s\": %s.", path.c_str(), Reason(errno).c_str()));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Decoding comes after this test, which keeps cells untouched for a file of, say, 745 bytes.
  if (got < record.size()) return false;
  cells = DecodeGameCells(record);
  return true;
}

void WriteGameFile(const std::string& path, const TGameRecord& record) {
  const auto fail = [&path](int error) {
    return EGameFileError(
        Format("Cannot save the game file \"%s\": %s.", path.c_str(), Reason(error).c_str()));
  };
  // A new file beside the old one, put in its place when it is whole.
  std::string temp = path + ".XXXXXX";
  // Replaces the X's in temp with the real name. The file shares the target's folder because
  // rename cannot cross file systems.
  FileDescriptor file(mkostemp(temp.data(), O_CLOEXEC));
  if (file.get() < 0) throw fail(errno);
  bool done = false;
  // Removes the new file on every throw below; done is held by reference, so the final assignment
  // is seen.
  struct TRemoveUnlessDone {
    const std::string& name;
    const bool& done;
    ~TRemoveUnlessDone() {
      if (!done) unlink(name.c_str());
    }
  } remove_unless_done{temp, done};

  // The mask can be read only by setting it, so it is put back at once. mkostemp creates the file
  // as 0600; a mask of 022 makes it 0644.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(file.get(), 0666 & ~mask) != 0) throw fail(errno);
  size_t put = 0;
  while (put < record.size()) {
    const ssize_t n = write(file.get(), record.data() + put, record.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw fail(n < 0 ? errno : EIO);
    put += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (fsync(file.get()) != 0) throw fail(errno);
  if (const int error = file.Close(); error != 0) throw fail(error);
  if (rename(temp.c_str(), path.c_str()) != 0) throw fail(errno);
  done = true;
}
