// Tests of the computer player: what each scan finds in every direction, forks, the choice
// between defence and attack at each skill, and the random move.
#include "plugins/gomoku/go_moku_brain.h"

#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "plugins/gomoku/go_moku_test_support.h"

namespace {

using gomoku_test::PutLine;

// The computer plays stone 2 in these tests; the opponent stone 1.
constexpr TYqGoStone kOwn = 2;
constexpr TYqGoStone kOpponent = 1;

TCandidateEntry Entry(const std::string& kind, int x, int y, int priority) {
  return {kind, {x, y, priority, kOwn}};
}

bool Has(const TCandidateList& list, const std::string& kind, int x, int y, int priority) {
  for (const TCandidateEntry& e : list)
    if (e.Kind == kind && e.Node.X == x && e.Node.Y == y && e.Node.Priority == priority &&
        e.Node.Stone == kOwn)
      return true;
  return false;
}

struct ScanCase {
  const char* name;
  int x, y, dx, dy;   // the line's first square and step
  const char* cells;  // '1' the opponent's stones, '2' the computer's, '.' empty
  int at;             // index in the line of the expected candidate
  int priority;
};

// Lines of the opponent's stones; the candidate is the defensive answer the scans must find
// in each of the four directions.
TEST(GoMokuBrainTest, DefensiveScansFindThreatsInEveryDirection) {
  const ScanCase cases[] = {
      {"row, four open at the right", 3, 5, 1, 0, "1111.", 4, 5},
      {"row, gap in a four", 3, 5, 1, 0, "11.11", 2, 5},
      {"row, four open at the left", 3, 5, 1, 0, ".1111", 0, 5},
      {"column, four with a gap", 8, 2, 0, 1, "1.111", 1, 5},
      {"down-right, four", 4, 4, 1, 1, "1111.", 4, 5},
      {"up-left, four", 12, 12, -1, -1, "1111.", 4, 5},
      {"down-left, four", 10, 3, -1, 1, "111.1", 3, 5},
      {"up-right, four in row 19", 3, 19, 1, -1, "1111.", 4, 5},
      {"row, open three", 6, 9, 1, 0, ".111.", 0, 3},
      {"column, open three", 6, 9, 0, 1, ".111.", 4, 3},
      {"row, split three", 6, 9, 1, 0, ".11.1.", 3, 4},
      {"row, three closed by the computer", 6, 9, 1, 0, ".1112", 0, 2},
      {"row, two closed by the computer", 6, 9, 1, 0, "211.", 3, 1},
      {"column, open two", 6, 9, 0, 1, ".11.", 0, 2},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGoBoard board;
    PutLine(board, c.x, c.y, c.dx, c.dy, c.cells);
    const TCandidateList list = CollectCandidates(board, kOwn, TYqComputerSkill::csMedium);
    EXPECT_TRUE(Has(list, kDefensive, c.x + c.at * c.dx, c.y + c.at * c.dy, c.priority));
  }
}

TEST(GoMokuBrainTest, OffensiveScansSeeDiagonalsOnlyFromMediumSkillOn) {
  TGoBoard board;
  PutLine(board, 5, 5, 1, 1, "2222.");  // the computer's four, open at (9, 9)
  for (TYqComputerSkill skill : {TYqComputerSkill::csMedium, TYqComputerSkill::csHigh})
    EXPECT_TRUE(Has(CollectCandidates(board, kOwn, skill), kOfensive, 9, 9, 5));
  const TCandidateList low = CollectCandidates(board, kOwn, TYqComputerSkill::csLow);
  EXPECT_FALSE(Has(low, kOfensive, 9, 9, 5));
  // A low player still sees the squares beside its stones in rows and columns.
  EXPECT_TRUE(Has(low, kOfensive, 4, 5, 1));
  EXPECT_TRUE(Has(low, kOfensive, 5, 6, 1));
  // Rows and columns are scanned at every skill.
  TGoBoard row;
  PutLine(row, 2, 2, 1, 0, "2222.");
  EXPECT_TRUE(Has(CollectCandidates(row, kOwn, TYqComputerSkill::csLow), kOfensive, 6, 2, 5));
}

TEST(GoMokuBrainTest, CandidatesComeInScanOrderAndOffBoardOnesAreDropped) {
  TGoBoard board;
  PutLine(board, 2, 1, 1, 0, ".111.");  // open three: first the left end, then the right
  TCandidateList rows;
  ScanRows(board, kDefensive, kOpponent, kOwn, rows);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].Node.X, 2);
  EXPECT_EQ(rows[0].Node.Priority, 3);
  EXPECT_EQ(rows[1].Node.X, 6);

  // A four ending at the board's edge has no square to close it on that side.
  TGoBoard edge;
  PutLine(edge, 16, 7, 1, 0, "1111");
  TCandidateList edge_list;
  ScanRows(edge, kDefensive, kOpponent, kOwn, edge_list);
  ASSERT_FALSE(edge_list.empty());
  EXPECT_EQ(edge_list[0].Node.X, 15);
  for (const TCandidateEntry& e : edge_list) EXPECT_TRUE(OnBoard(e.Node.X, e.Node.Y));

  TCandidateList list;
  AddCandidateMove(kDefensive, kOwn, 0, 5, 5, list);
  AddCandidateMove(kDefensive, kOwn, 5, 20, 5, list);
  AddCandidateMove(kDefensive, kOwn, 5, 5, 0, list);
  EXPECT_TRUE(list.empty());
  AddCandidateMove(kOfensive, kOwn, 19, 19, 1, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Kind, "Ofensive");
}

TEST(GoMokuBrainTest, ForksAreFoundAtHighSkillOnly) {
  struct ForkCase {
    const char* name;
    int stones[4][2];
    int candidate[2];
  } cases[] = {
      {"corner", {{1, 1}, {2, 1}, {3, 2}, {3, 3}}, {3, 1}},
      {"plus", {{2, 1}, {1, 2}, {3, 2}, {2, 3}}, {2, 2}},
      {"cross of diagonals", {{1, 1}, {3, 1}, {1, 3}, {3, 3}}, {2, 2}},
  };
  for (const ForkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGoBoard board;
    const int x0 = 6, y0 = 7;  // the window's top-left square
    for (const auto& s : c.stones) board.Set(x0 + s[0], y0 + s[1], kOpponent);
    const int cx = x0 + c.candidate[0], cy = y0 + c.candidate[1];
    const TCandidateList high = CollectCandidates(board, kOwn, TYqComputerSkill::csHigh);
    ASSERT_FALSE(high.empty());
    EXPECT_EQ(high[0].Kind, kDefensive);
    EXPECT_EQ(high[0].Node.X, cx);
    EXPECT_EQ(high[0].Node.Y, cy);
    EXPECT_EQ(high[0].Node.Priority, 5);
    EXPECT_FALSE(Has(CollectCandidates(board, kOwn, TYqComputerSkill::csMedium), kDefensive, cx,
                     cy, 5));
    // A stone on one of the shape's empty squares spoils the fork.
    TCandidateList spoiled;
    board.Set(cx, cy, kOwn);
    FindForks(board, kOpponent, kOwn, spoiled);
    EXPECT_TRUE(spoiled.empty());
  }
}

TEST(GoMokuBrainTest, ChoiceWeighsDefenceAgainstAttack) {
  struct ChoiceCase {
    const char* name;
    int defensive;  // priority of the defensive candidate, 0 for none
    int offensive;  // likewise
    TYqComputerSkill skill;
    int chosen_x;   // 1 the defensive one (at x 1), 2 the offensive one, 0 none
  } cases[] = {
      {"defence 5 beats attack 4", 5, 4, TYqComputerSkill::csMedium, 1},
      {"both 5: the attack wins", 5, 5, TYqComputerSkill::csMedium, 2},
      {"attack 4 beats defence 3", 3, 4, TYqComputerSkill::csMedium, 2},
      {"equal below 5: defence", 4, 4, TYqComputerSkill::csMedium, 1},
      {"attack alone", 0, 1, TYqComputerSkill::csLow, 2},
      {"defence 3 alone at low skill", 3, 0, TYqComputerSkill::csLow, 1},
      {"defence 2 alone at low skill: nothing", 2, 0, TYqComputerSkill::csLow, 0},
      {"defence 2 alone at medium skill", 2, 0, TYqComputerSkill::csMedium, 1},
      {"defence 1 alone at high skill", 1, 0, TYqComputerSkill::csHigh, 1},
      {"nothing", 0, 0, TYqComputerSkill::csHigh, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCandidateList list;
    if (c.defensive) list.push_back(Entry(kDefensive, 1, 1, c.defensive));
    if (c.offensive) list.push_back(Entry(kOfensive, 2, 2, c.offensive));
    const std::optional<TYqGoMokuBrainNode> move = ChooseCandidate(list, c.skill);
    EXPECT_EQ(move ? move->X : 0, c.chosen_x);
  }
  // Of equal priorities the first one listed counts.
  const TCandidateList list = {Entry(kDefensive, 3, 3, 2), Entry(kDefensive, 4, 4, 4),
                               Entry(kDefensive, 5, 5, 4), Entry(kOfensive, 6, 6, 1)};
  EXPECT_EQ(ChooseCandidate(list, TYqComputerSkill::csLow)->X, 4);
}

TEST(GoMokuBrainTest, RandomMoveKeepsOutOfTheLastRowAndColumnWhileItCan) {
  RandomSource random(42);
  TGoBoard board;
  for (int i = 0; i < 500; ++i) {
    const std::optional<TYqGoMokuBrainNode> move = RandomMove(board, kOwn, random);
    ASSERT_TRUE(move);
    EXPECT_LE(move->X, 18);
    EXPECT_LE(move->Y, 18);
    EXPECT_EQ(move->Stone, kOwn);
  }
  // Squares 1..18 x 1..18 all taken but one: that one.
  for (int x = 1; x <= 18; ++x)
    for (int y = 1; y <= 18; ++y) board.Set(x, y, kOpponent);
  board.Set(9, 4, kEmpty);
  for (int i = 0; i < 20; ++i) {
    const std::optional<TYqGoMokuBrainNode> move = RandomMove(board, kOwn, random);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->X, 9);
    EXPECT_EQ(move->Y, 4);
  }
  // All of them taken: the last row or column.
  board.Set(9, 4, kOpponent);
  const std::optional<TYqGoMokuBrainNode> edge = RandomMove(board, kOwn, random);
  ASSERT_TRUE(edge);
  EXPECT_TRUE(edge->X == 19 || edge->Y == 19);
  // A full board: none.
  for (int i = 1; i <= 19; ++i) {
    board.Set(i, 19, kOwn);
    board.Set(19, i, kOwn);
  }
  EXPECT_FALSE(RandomMove(board, kOwn, random));
}

}  // namespace
