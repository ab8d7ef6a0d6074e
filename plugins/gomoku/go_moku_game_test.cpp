// Tests of a five-in-a-row game: clicks and turns, wins, the computer's answers and its play
// against itself, undo and redo against a human and against the computer, the move limit,
// and loading and saving.
#include "plugins/gomoku/go_moku_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/core/random.h"
#include "plugins/gomoku/go_moku_file.h"
#include "plugins/gomoku/go_moku_test_support.h"

namespace {

using gomoku_test::StoneCount;

constexpr auto kHuman = TYqGoPlayer::plHuman;
constexpr auto kComputer = TYqGoPlayer::plComputer;
constexpr auto kFirst = TYqGoPlayerSequence::psPlayer1;
constexpr auto kSecond = TYqGoPlayerSequence::psPlayer2;

class GoMokuGameTest : public ::testing::Test {
 protected:
  GoMokuGameTest() {
    game.OnChange = [this] { ++changes; };
    game.OnEndGame = [this](TYqGoStone winner) { ends.push_back(winner); };
  }

  // Clicks the squares in turn; every click must count.
  void Click(std::initializer_list<std::pair<int, int>> squares) {
    for (auto [x, y] : squares) ASSERT_TRUE(game.ClickSquare(x, y)) << x << "," << y;
  }
  std::string TempFile(const std::string& name) const {
    return (std::filesystem::temp_directory_path() /
            ("gomoku_game_" + std::to_string(getpid()) + "_" + name))
        .string();
  }

  RandomSource random{1234};
  TGoMokuGame game{random};
  int changes = 0;
  std::vector<TYqGoStone> ends;
};

TEST_F(GoMokuGameTest, HumanClicksAlternateStonesUntilAFive) {
  Click({{5, 5}, {5, 6}, {6, 5}, {6, 6}, {7, 5}, {7, 6}, {8, 5}, {8, 6}});
  EXPECT_EQ(game.Board().At(5, 5), 1);
  EXPECT_EQ(game.Board().At(5, 6), 2);
  EXPECT_EQ(game.MoveCount(), 8);
  EXPECT_EQ(changes, 8);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  Click({{9, 5}});
  EXPECT_EQ(ends, std::vector<TYqGoStone>{1});
  EXPECT_EQ(game.Five().X[0], 5);
  // A won game takes no more clicks: they count as plain clicks.
  EXPECT_FALSE(game.ClickSquare(10, 10));
  EXPECT_FALSE(game.ClickSquare(0, 3));
  EXPECT_EQ(game.Board().At(10, 10), kEmpty);
  EXPECT_EQ(game.MoveCount(), 9);
}

TEST_F(GoMokuGameTest, ClickSquareHandlerSeesTheSquareAndCanPlaceItsOwnStone) {
  struct Seen {
    int x, y;
    bool can_change;
    TYqGoStone stone;
  };
  std::vector<Seen> seen;
  bool allow = true;
  TYqGoStone replacement = kEmpty;
  game.OnClickSquare = [&](int x, int y, bool can_change, bool& allow_change, TYqGoStone& stone) {
    seen.push_back({x, y, can_change, stone});
    EXPECT_EQ(allow_change, can_change);
    allow_change = allow;
    if (replacement != kEmpty) stone = replacement;
  };
  Click({{3, 3}});
  // An occupied square: asked, nothing else.
  Click({{3, 3}});
  EXPECT_EQ(game.Board().At(3, 3), 1);
  EXPECT_EQ(game.MoveCount(), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].can_change);
  EXPECT_FALSE(seen[1].can_change);
  EXPECT_EQ(seen[1].stone, 1);
  // Refused without a stone: nothing. Refused with a stone: placed, the turn stays.
  allow = false;
  Click({{4, 4}});
  EXPECT_EQ(game.Board().At(4, 4), kEmpty);
  replacement = 1;
  Click({{4, 4}});
  EXPECT_EQ(game.Board().At(4, 4), 1);
  EXPECT_EQ(game.PlayerSequence(), kSecond);
  EXPECT_EQ(game.MoveCount(), 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(GoMokuGameTest, TheComputerAnswersEveryHumanMove) {
  game.SetPlayer2(kComputer);
  Click({{10, 10}});
  EXPECT_EQ(StoneCount(game.Board(), 2), 1);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_EQ(game.MoveCount(), 2);
  EXPECT_EQ(changes, 2);
}

TEST_F(GoMokuGameTest, TheComputerClosesAFour) {
  // Between humans: player 1 builds a four in row 15, closed at its left end.
  Click({{3, 15}, {2, 15}, {4, 15}, {1, 1}, {5, 15}, {1, 2}, {6, 15}});
  game.SetPlayer2(kComputer);  // no move yet: the computer waits for its turn to come
  EXPECT_EQ(StoneCount(game.Board(), 2), 3);
  game.ComputerMove();
  EXPECT_EQ(game.Board().At(7, 15), 2);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_TRUE(ends.empty());
}

TEST_F(GoMokuGameTest, TheComputerCompletesItsOwnFiveBeforeBlocking) {
  game.SetPlayer2(kComputer);
  Click({{1, 1}});  // MoveCount above 0: the computer looks at the board
  game.NewGame();
  for (int y : {4, 5, 6, 7}) game.PlaceStone(10, y, 1);   // the human's four
  for (int y : {4, 5, 6, 7}) game.PlaceStone(14, y, 2);   // the computer's four
  game.SetPlayerSequence(kFirst);
  Click({{17, 17}});
  EXPECT_EQ(game.Board().At(14, 8) == 2 || game.Board().At(14, 3) == 2, true);
  EXPECT_EQ(ends, std::vector<TYqGoStone>{2});
  EXPECT_FALSE(game.ClickSquare(10, 8));
}

TEST_F(GoMokuGameTest, FirstComputerMoveIsRandomInsideRowsAndColumnsOneTo18) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    RandomSource r(seed);
    TGoMokuGame g(r);
    g.SetPlayer1(kComputer);
    // Stones already there (as after loading) do not make the first move a considered one.
    for (int x : {2, 3, 4, 5}) g.PlaceStone(x, 2, 2);
    g.ComputerMove();
    ASSERT_EQ(StoneCount(g.Board(), 1), 1);
    for (int x = 1; x <= kBoardSize; ++x) {
      EXPECT_NE(g.Board().At(x, 19), 1);
      EXPECT_NE(g.Board().At(19, x), 1);
    }
  }
}

TEST_F(GoMokuGameTest, NewGameKeepsTheTurnAndLetsAComputerOpen) {
  Click({{1, 1}});
  EXPECT_EQ(game.PlayerSequence(), kSecond);
  game.SetPlayer2(kComputer);
  changes = 0;
  game.NewGame();
  EXPECT_EQ(StoneCount(game.Board(), 1), 0);
  EXPECT_EQ(StoneCount(game.Board(), 2), 1);
  EXPECT_EQ(game.MoveCount(), 1);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_EQ(changes, 2);  // the new game, the computer's stone
  EXPECT_FALSE(game.CanRedo());
}

TEST_F(GoMokuGameTest, TwoComputersPlayTheGameToItsEndInOneCall) {
  for (TYqComputerSkill skill :
       {TYqComputerSkill::csLow, TYqComputerSkill::csMedium, TYqComputerSkill::csHigh}) {
    SCOPED_TRACE(static_cast<int>(skill));
    ends.clear();
    game.SetComputerSkill(skill);
    game.SetPlayer1(kComputer);
    game.SetPlayer2(kComputer);
    game.NewGame();
    ASSERT_EQ(ends.size(), 1u);
    const TYqGoStone winner = ends[0];
    EXPECT_EQ(winner, game.Five().Stone);
    EXPECT_EQ(StoneCount(game.Board(), 1) + StoneCount(game.Board(), 2), game.MoveCount());
    if (winner == kEmpty) {
      EXPECT_EQ(game.MoveCount(), 361);
      EXPECT_TRUE(game.Board().Full());
    } else {
      game.ComputerMove();  // a won game: nothing more
      EXPECT_EQ(ends.size(), 1u);
    }
  }
}

TEST_F(GoMokuGameTest, ALowComputerWithOnlyWeakThreatsToAnswerStillMoves) {
  Click({{5, 5}});
  game.SetPlayerSequence(kFirst);
  Click({{6, 5}});  // the human's open two; the computer has no stone yet
  game.SetPlayer2(kComputer);
  game.SetComputerSkill(TYqComputerSkill::csLow);
  game.SetPlayerSequence(kSecond);
  game.ComputerMove();
  EXPECT_EQ(StoneCount(game.Board(), 2), 1);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_EQ(game.MoveCount(), 3);
  // At medium skill it closes the two at its first end.
  game.SetPlayer2(kHuman);
  game.Undo();
  game.SetPlayer2(kComputer);
  game.SetComputerSkill(TYqComputerSkill::csMedium);
  game.SetPlayerSequence(kSecond);
  game.ComputerMove();
  EXPECT_EQ(game.Board().At(4, 5), 2);
}

TEST_F(GoMokuGameTest, UndoTakesBackTheComputersAnswerWithTheHumansMove) {
  game.SetPlayer2(kComputer);
  Click({{10, 10}});
  const int x = game.Board().At(11, 11) == kEmpty ? 11 : 12;  // not where the computer went
  Click({{x, 11}});
  ASSERT_EQ(game.MoveCount(), 4);
  changes = 0;
  game.Undo();
  EXPECT_EQ(StoneCount(game.Board(), 1), 1);
  EXPECT_EQ(StoneCount(game.Board(), 2), 1);
  EXPECT_EQ(game.Board().At(x, 11), kEmpty);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_EQ(game.MoveCount(), 4);  // undo does not count back
  EXPECT_EQ(changes, 1);
  game.Redo();
  EXPECT_EQ(StoneCount(game.Board(), 1), 2);
  EXPECT_EQ(StoneCount(game.Board(), 2), 2);
  EXPECT_EQ(game.Board().At(x, 11), 1);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_FALSE(game.CanRedo());
  game.Undo();
  game.Undo();
  EXPECT_TRUE(game.Board().Empty());
  EXPECT_FALSE(game.CanUndo());
  EXPECT_TRUE(game.CanRedo());
  // A new stone drops what could be redone.
  Click({{3, 3}});
  EXPECT_FALSE(game.CanRedo());
}

TEST_F(GoMokuGameTest, UndoBetweenHumansTakesBackOneStone) {
  Click({{10, 10}, {11, 11}, {12, 12}});
  game.Undo();
  EXPECT_EQ(game.Board().At(12, 12), kEmpty);
  EXPECT_EQ(game.Board().At(11, 11), 2);
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  game.Redo();
  EXPECT_EQ(game.Board().At(12, 12), 1);
  EXPECT_EQ(game.PlayerSequence(), kSecond);
}

TEST_F(GoMokuGameTest, UndoingTheComputersOpeningStoneStillReportsTheChange) {
  game.SetPlayer1(kComputer);
  game.NewGame();
  ASSERT_EQ(StoneCount(game.Board(), 1), 1);
  changes = 0;
  game.Undo();  // the computer is to move again, with nothing more to take back
  EXPECT_TRUE(game.Board().Empty());
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  EXPECT_EQ(changes, 1);
}

TEST_F(GoMokuGameTest, UndoLeavesAWonGameAndRedoReportsTheWinAgain) {
  Click({{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1}});
  ASSERT_EQ(ends.size(), 1u);
  game.Undo();
  EXPECT_FALSE(game.CheckWinner(false));
  EXPECT_EQ(game.PlayerSequence(), kFirst);
  game.Redo();
  EXPECT_EQ(ends, (std::vector<TYqGoStone>{1, 1}));
  EXPECT_FALSE(game.ClickSquare(9, 9));
  game.Undo();
  EXPECT_TRUE(game.ClickSquare(9, 9));  // playing on
  EXPECT_EQ(game.Board().At(9, 9), 1);
  EXPECT_FALSE(game.CanRedo());
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(GoMokuGameTest, LockUndoRecordsNothingAndRefusesUndo) {
  game.SetLockUndo(true);
  Click({{4, 4}, {5, 5}});
  EXPECT_FALSE(game.CanUndo());
  game.Undo();
  EXPECT_EQ(game.Board().At(5, 5), 2);
  game.SetLockUndo(false);
  EXPECT_FALSE(game.CanUndo());
  Click({{6, 6}});
  EXPECT_TRUE(game.CanUndo());
  game.SetLockUndo(true);
  EXPECT_FALSE(game.CanUndo());
  EXPECT_FALSE(game.CanRedo());
}

TEST_F(GoMokuGameTest, TheGameEndsWithoutWinnerAfterTheLastSquare) {
  // Every square by a click, each stone set to the side of the draw pattern.
  for (int y = 1; y <= kBoardSize; ++y)
    for (int x = 1; x <= kBoardSize; ++x) {
      game.SetPlayerSequence(gomoku_test::DrawPattern(x, y) == 1 ? kFirst : kSecond);
      ASSERT_TRUE(game.ClickSquare(x, y));
    }
  EXPECT_EQ(game.MoveCount(), 361);
  EXPECT_EQ(ends, std::vector<TYqGoStone>{kEmpty});
  // A computer asked to move now finds the moves used up.
  game.ComputerMove();
  EXPECT_EQ(ends, (std::vector<TYqGoStone>{kEmpty, kEmpty}));
}

TEST_F(GoMokuGameTest, AComputerFacingAFullLoadedBoardEndsTheGame) {
  TGoBoard full;
  for (int x = 1; x <= kBoardSize; ++x)
    for (int y = 1; y <= kBoardSize; ++y) full.Set(x, y, gomoku_test::DrawPattern(x, y));
  const std::string file = TempFile("full.gmk");
  WriteGameFile(file, EncodeGameRecord(full.Cells(), false, false));
  game.LoadGame(file);
  std::filesystem::remove(file);
  game.SetPlayer1(kComputer);
  game.ComputerMove();
  EXPECT_EQ(ends, std::vector<TYqGoStone>{kEmpty});
  EXPECT_EQ(game.MoveCount(), 0);
}

TEST_F(GoMokuGameTest, LoadingRestoresOnlyTheStones) {
  game.SetPlayer1(kComputer);
  game.SetPlayer2(kComputer);
  game.SetLockUndo(true);
  game.PlaceStone(7, 8, 1);
  game.PlaceStone(8, 8, 2);
  const std::string file = TempFile("load.gmk");
  game.SaveGame(file);

  TGoMokuGame other(random);
  other.OnChange = [this] { ++changes; };
  bool redrawn = false;
  other.OnBoardChanged = [&] { redrawn = true; };
  other.PlaceStone(1, 1, 2);
  other.SetPlayerSequence(kSecond);
  changes = 0;
  other.LoadGame(file);
  EXPECT_EQ(other.Board().At(7, 8), 1);
  EXPECT_EQ(other.Board().At(8, 8), 2);
  EXPECT_EQ(other.Board().At(1, 1), kEmpty);
  EXPECT_EQ(other.PlayerSequence(), kSecond);
  EXPECT_EQ(other.Player1(), kHuman);
  EXPECT_EQ(other.MoveCount(), 0);
  EXPECT_FALSE(other.CanUndo());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(redrawn);

  // A missing or empty file changes nothing.
  std::filesystem::resize_file(file, 0);
  other.LoadGame(file);
  other.LoadGame(file + ".missing");
  EXPECT_EQ(other.Board().At(7, 8), 1);
  EXPECT_EQ(changes, 1);
  std::filesystem::remove(file);
  EXPECT_THROW(other.LoadGame(std::filesystem::temp_directory_path().string()), EGameFileError);
  EXPECT_EQ(other.Board().At(8, 8), 2);
}

}  // namespace
