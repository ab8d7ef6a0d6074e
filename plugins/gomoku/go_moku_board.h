// The five-in-a-row board: 19 x 19 squares holding stones, the coordinates the game uses, the
// board text that the undo history keeps, and the search for five equal stones in a line.
// Plain data, no window: the game (go_moku_game.h), the computer player (go_moku_brain.h)
// and the game file (go_moku_file.h) share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A square's content: 0 empty, 1 a stone of player 1, 2 a stone of player 2.
using TYqGoStone = uint8_t;
constexpr TYqGoStone kEmpty = 0;

constexpr int kBoardSize = 19;                        // squares per row and per column
constexpr int kSquareCount = kBoardSize * kBoardSize;  // 361

// True when x and y both lie in 1..19.
constexpr bool OnBoard(int x, int y) {
  return x >= 1 && x <= kBoardSize && y >= 1 && y <= kBoardSize;
}

// The other player's stone (1 for 2, 2 for 1).
constexpr TYqGoStone OtherStone(TYqGoStone stone) { return stone == 1 ? 2 : 1; }

// Five squares of one line holding the same stone, from the first square found.
struct TFiveInARow {
  TYqGoStone Stone = kEmpty;     // the winner's stone
  std::array<int, 5> X{}, Y{};   // the squares, in line order
  bool Contains(int x, int y) const;
};

class TGoBoard {
 public:
  // Cells column by column (the 19 squares of column 1 first), as the game file keeps them.
  using TCells = std::array<TYqGoStone, kSquareCount>;

  TGoBoard() { cells_.fill(kEmpty); }

  // The stone at column x, row y; kEmpty for a square outside the board.
  TYqGoStone At(int x, int y) const { return OnBoard(x, y) ? cells_[Index(x, y)] : kEmpty; }
  // REQUIRES: OnBoard(x, y).
  void Set(int x, int y, TYqGoStone stone) { cells_[Index(x, y)] = stone; }
  void Clear() { cells_.fill(kEmpty); }

  const TCells& Cells() const { return cells_; }
  // Takes cells as they are; a value other than 1 or 2 becomes empty.
  void SetCells(const TCells& cells);

  bool Empty() const;
  // No empty square is left.
  bool Full() const;

  // The board text: 361 characters "0", "1" or "2", row by row from row 1 to 19 and within a
  // row from column 1 to 19.
  std::string Text() const;

  // Looks for five equal stones in a line: rows top to bottom, in each row the columns left
  // to right; at each stone the lines to the right, downward, down-right and down-left, in
  // that order. Fills five (when given) with the first one found. Six or more count as five.
  bool FindFive(TFiveInARow* five = nullptr) const;

 private:
  static int Index(int x, int y) { return (x - 1) * kBoardSize + (y - 1); }

  TCells cells_;
};

// The cell of board text position i (0..360), as column and row.
inline int TextColumn(int i) { return i % kBoardSize + 1; }
inline int TextRow(int i) { return i / kBoardSize + 1; }
