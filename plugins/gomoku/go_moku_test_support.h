// Test support for the five-in-a-row game: boards laid out from short texts.
#pragma once

#include <string>

#include "plugins/gomoku/go_moku_board.h"

namespace gomoku_test {

// Puts a line of stones on board from (x, y) in steps of (dx, dy): in cells, '1' and '2'
// are stones, '.' is empty and any other character leaves the square as it is.
inline void PutLine(TGoBoard& board, int x, int y, int dx, int dy, const std::string& cells) {
  for (char c : cells) {
    if (c == '1' || c == '2') board.Set(x, y, static_cast<TYqGoStone>(c - '0'));
    if (c == '.') board.Set(x, y, kEmpty);
    x += dx;
    y += dy;
  }
}

inline int StoneCount(const TGoBoard& board, TYqGoStone stone) {
  int count = 0;
  for (TYqGoStone cell : board.Cells()) count += cell == stone;
  return count;
}

// A full board without five equal stones in any line: stone 1 where (x + 2y) mod 4 is 0 or
// 1, else stone 2 (runs of at most two in every direction).
inline TYqGoStone DrawPattern(int x, int y) { return (x + 2 * y) % 4 < 2 ? 1 : 2; }

}  // namespace gomoku_test
