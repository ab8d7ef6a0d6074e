// Tests of the five-in-a-row board: fives in every direction and at the edges, the order in
// which they are found, and the board text.
#include "plugins/gomoku/go_moku_board.h"

#include <gtest/gtest.h>

#include "plugins/gomoku/go_moku_test_support.h"

namespace {

using gomoku_test::PutLine;

struct FiveCase {
  const char* name;
  int x, y, dx, dy;   // where the line starts and its step
  const char* cells;  // the line
  TYqGoStone winner;  // kEmpty when the line is no five
  int first_x, first_y;  // the five's first square as found
};

TEST(GoBoardTest, FindsFivesInEveryDirectionAndNothingShort) {
  const FiveCase cases[] = {
      {"row", 3, 4, 1, 0, "11111", 1, 3, 4},
      {"row ending in column 19", 15, 9, 1, 0, "22222", 2, 15, 9},
      {"column", 7, 2, 0, 1, "22222", 2, 7, 2},
      {"column ending in row 19", 19, 15, 0, 1, "11111", 1, 19, 15},
      {"down-right", 1, 1, 1, 1, "11111", 1, 1, 1},
      {"down-right into the corner", 15, 15, 1, 1, "22222", 2, 15, 15},
      // Found from its top end, (5, 1), going down-left.
      {"down-left from (5,1) to (1,5)", 5, 1, -1, 1, "22222", 2, 5, 1},
      {"down-left along row 19", 19, 15, -1, 1, "11111", 1, 19, 15},
      {"six in a row", 2, 10, 1, 0, "111111", 1, 2, 10},
      {"four", 2, 10, 1, 0, "1111", kEmpty, 0, 0},
      {"a gap", 2, 10, 1, 0, "11.111", kEmpty, 0, 0},
      {"mixed stones", 2, 10, 1, 0, "11211", kEmpty, 0, 0},
      {"up-right written as down-left", 1, 19, 1, -1, "22222", 2, 5, 15},
  };
  for (const FiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGoBoard board;
    PutLine(board, c.x, c.y, c.dx, c.dy, c.cells);
    TFiveInARow five;
    EXPECT_EQ(board.FindFive(&five), c.winner != kEmpty);
    EXPECT_EQ(five.Stone, c.winner);
    if (c.winner == kEmpty) continue;
    EXPECT_EQ(five.X[0], c.first_x);
    EXPECT_EQ(five.Y[0], c.first_y);
    EXPECT_TRUE(five.Contains(c.first_x, c.first_y));
    EXPECT_EQ(five.Y[4] - five.Y[0], 4 * (c.dy != 0));
  }
}

TEST(GoBoardTest, TheFirstFiveRowByRowIsReported) {
  TGoBoard board;
  PutLine(board, 10, 12, 1, 0, "22222");  // lower, but further left
  PutLine(board, 14, 3, 0, 1, "11111");
  TFiveInARow five;
  ASSERT_TRUE(board.FindFive(&five));
  EXPECT_EQ(five.Stone, 1);
  EXPECT_EQ(five.X[0], 14);
  EXPECT_EQ(five.Y[4], 7);
  EXPECT_FALSE(five.Contains(10, 12));
}

TEST(GoBoardTest, BoardTextRunsRowByRowWhileCellsRunColumnByColumn) {
  TGoBoard board;
  board.Set(2, 1, 1);   // row 1, column 2
  board.Set(1, 2, 2);   // row 2, column 1
  board.Set(19, 19, 1);
  const std::string text = board.Text();
  ASSERT_EQ(text.size(), 361u);
  EXPECT_EQ(text.substr(0, 3), "010");
  EXPECT_EQ(text[19], '2');
  EXPECT_EQ(text[360], '1');
  EXPECT_EQ(board.Cells()[1], 2);    // column 1, row 2
  EXPECT_EQ(board.Cells()[19], 1);   // column 2, row 1
  EXPECT_EQ(board.At(0, 5), kEmpty);
  EXPECT_EQ(board.At(20, 5), kEmpty);

  TGoBoard::TCells cells{};
  cells[0] = 7;  // no stone
  cells[1] = 2;
  board.SetCells(cells);
  EXPECT_EQ(board.At(1, 1), kEmpty);
  EXPECT_EQ(board.At(1, 2), 2);
}

TEST(GoBoardTest, TheDrawPatternFillsTheBoardWithoutAFive) {
  TGoBoard board;
  for (int x = 1; x <= kBoardSize; ++x)
    for (int y = 1; y <= kBoardSize; ++y) board.Set(x, y, gomoku_test::DrawPattern(x, y));
  EXPECT_TRUE(board.Full());
  EXPECT_FALSE(board.FindFive());
}

}  // namespace
