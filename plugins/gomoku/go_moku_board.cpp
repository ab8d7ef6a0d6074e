// The five-in-a-row board.
#include "plugins/gomoku/go_moku_board.h"

#include <algorithm>

// An unset five has all coordinates 0, so without this test (0, 0) would count as contained.
bool TFiveInARow::Contains(int x, int y) const {
  if (Stone == kEmpty) return false;
  for (int k = 0; k < 5; ++k)
    if (X[k] == x && Y[k] == y) return true;
  return false;
}

void TGoBoard::SetCells(const TCells& cells) {
  for (int i = 0; i < kSquareCount; ++i)
    cells_[i] = cells[i] == 1 || cells[i] == 2 ? cells[i] : kEmpty;
}

bool TGoBoard::Empty() const {
  return std::all_of(cells_.begin(), cells_.end(), [](TYqGoStone s) { return s == kEmpty; });
}

bool TGoBoard::Full() const {
  return std::none_of(cells_.begin(), cells_.end(), [](TYqGoStone s) { return s == kEmpty; });
}

std::string TGoBoard::Text() const {
  std::string text(kSquareCount, '0');
  // Text runs by rows and cells by columns: position 19 is column 1, row 2, which is cell 1.
  for (int i = 0; i < kSquareCount; ++i)
    text[i] = static_cast<char>('0' + At(TextColumn(i), TextRow(i)));
  return text;
}

bool TGoBoard::FindFive(TFiveInARow* five) const {
  // The four lines tried at each stone, with the start squares they need.
  struct TLine {
    int dx, dy;
  };
  // Four directions suffice, because the opposite ones are the same lines read from the other end.
  static constexpr TLine kLines[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
  for (int y = 1; y <= kBoardSize; ++y)
    for (int x = 1; x <= kBoardSize; ++x) {
      const TYqGoStone stone = At(x, y);
      if (stone == kEmpty) continue;
      for (const TLine& line : kLines) {
        // Skips lines whose fifth square is off the board: going right from column 16 would end at
        // 20.
        if (!OnBoard(x + 4 * line.dx, y + 4 * line.dy)) continue;
        int k = 1;
        while (k < 5 && At(x + k * line.dx, y + k * line.dy) == stone) ++k;
        if (k < 5) continue;
        // five is written only on success, so a failed search leaves the caller's value unchanged.
        if (five != nullptr) {
          five->Stone = stone;
          for (int i = 0; i < 5; ++i) {
            five->X[i] = x + i * line.dx;
            five->Y[i] = y + i * line.dy;
          }
        }
        return true;
      }
    }
  return false;
}
