// The five-in-a-row game file (".gmk"): one record of 746 bytes, little-endian:
//   0..16   "YqGoMoku.File" and 4 zero bytes
//   17      padding (written as 0)
//   18..19  player 1: 1 human, 2 computer
//   20..21  player 2: likewise
//   22      1
//   23      padding (written as 0)
//   24..745 361 unsigned 16-bit cell values 0, 1 or 2, column by column (x outer, y inner)
// A file may hold more than one record; only the first one counts. Reading takes the cells
// only: the header, the player words and byte 22 are not checked, and a cell value other than
// 1 or 2 is an empty square, so no file can place anything but the two stones.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/exception.h"
#include "plugins/gomoku/go_moku_board.h"

// A game file that cannot be opened, read or written. The message names the file and says
// what is wrong.
class EGameFileError : public Exception {
 public:
  using Exception::Exception;
};

constexpr int kGameRecordSize = 746;
using TGameRecord = std::array<uint8_t, kGameRecordSize>;

// The record of cells (column by column) with the players' kinds (true for a computer).
TGameRecord EncodeGameRecord(const TGoBoard::TCells& cells, bool player1_computer,
                             bool player2_computer);
// The cells of a record; a value other than 1 or 2 is an empty square.
TGoBoard::TCells DecodeGameCells(const TGameRecord& record);

// Reads the first record of the game file into cells. False, with cells untouched, when the
// file does not exist or holds no whole record (an empty file included). Throws
// EGameFileError when it is not a regular file or cannot be read. Never blocks on a pipe or
// device, and reads no more than one record.
bool ReadGameFile(const std::string& path, TGoBoard::TCells& cells);

// Writes the record as the whole file, replacing it at once: a failed write leaves the file
// that was there. Throws EGameFileError when it cannot be written.
void WriteGameFile(const std::string& path, const TGameRecord& record);
