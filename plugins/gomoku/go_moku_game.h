// A game of five-in-a-row without a window: the board, whose turn it is, who plays each side,
// the moves of a click and of the computer player, undo and redo history, the end of a game
// and the game file. The board control (go_moku.h) shows a game and forwards clicks to it;
// tests drive it directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plugins/gomoku/go_moku_board.h"
#include "plugins/gomoku/go_moku_brain.h"

class RandomSource;

enum class TYqGoPlayer { plHuman, plComputer };
// Whose turn it is. Player 1 always plays stone 1, player 2 stone 2.
enum class TYqGoPlayerSequence { psPlayer1, psPlayer2 };

// The last stone placed by a click or the computer after which no further move is made
// (361 stones fill the board).
constexpr int kLastMove = kSquareCount - 1;  // 360

class TGoMokuGame {
 public:
  // REQUIRES: random outlives the game.
  explicit TGoMokuGame(RandomSource& random);
  TGoMokuGame(const TGoMokuGame&) = delete;
  TGoMokuGame& operator=(const TGoMokuGame&) = delete;

  const TGoBoard& Board() const { return board_; }
  // Stones placed by clicks and computer moves since the last new game (not changed by
  // load, undo or redo).
  int MoveCount() const { return move_count_; }

  // ---- properties
  TYqGoPlayer Player1() const { return player1_; }
  void SetPlayer1(TYqGoPlayer value) { player1_ = value; }
  TYqGoPlayer Player2() const { return player2_; }
  void SetPlayer2(TYqGoPlayer value) { player2_ = value; }
  TYqGoPlayerSequence PlayerSequence() const { return sequence_; }
  void SetPlayerSequence(TYqGoPlayerSequence value) { sequence_ = value; }
  TYqComputerSkill ComputerSkill() const { return skill_; }
  void SetComputerSkill(TYqComputerSkill value) { skill_ = value; }
  // When set, no undo step is recorded and undo and redo are refused.
  bool LockUndo() const { return lock_undo_; }
  void SetLockUndo(bool value) { lock_undo_ = value; }
  // The stone of the side to move.
  TYqGoStone StoneToMove() const { return sequence_ == TYqGoPlayerSequence::psPlayer1 ? 1 : 2; }
  // The side to move is played by the computer.
  bool ComputerToMove() const;
  // Used where the computer needs chance (its first move, or when nothing else is chosen).
  // REQUIRES: random outlives the game.
  void SetRandomSource(RandomSource& random) { random_ = &random; }

  // ---- operations
  // Empties the board and both histories and sets MoveCount to 0; the side to move stays,
  // so the side after the last stone placed starts. Fires OnChange, then lets the computer
  // move when it is its turn.
  void NewGame();
  // Records an undo step (unless LockUndo), empties the redo history and puts stone on the
  // square, which need not be empty. The turn and MoveCount stay. Nothing outside the board.
  void PlaceStone(int x, int y, TYqGoStone stone);
  bool CanUndo() const { return !undo_.empty() && !lock_undo_; }
  bool CanRedo() const { return !redo_.empty() && !lock_undo_; }
  // Takes back the last stone and gives the turn back. In a game of a human against the
  // computer one undo takes back the computer's answer together with the human's move.
  void Undo();
  // Puts the last stone taken back again and passes the turn; against the computer its
  // answer comes back with the human's move. Fires OnEndGame when the board then holds a five.
  void Redo();
  // The board holds five equal stones in a line. With notify, also fires OnEndGame with the
  // winner's stone.
  bool CheckWinner(bool notify);
  // The first five on the board; Stone is kEmpty when there is none.
  TFiveInARow Five() const;
  // Plays for the side to move, and goes on while the next side is the computer too, until
  // a five or the end of the moves.
  void ComputerMove();
  // The human's click on square (x, y). False when it does not count: outside the board or
  // the game is won (the control then runs its plain click). Otherwise asks OnClickSquare,
  // places the stone of the side to move on an empty square, passes the turn, and lets the
  // computer answer.
  bool ClickSquare(int x, int y);
  // Writes the game file, replacing the file there. Throws EGameFileError.
  void SaveGame(const std::string& file_name) const;
  // Replaces the stones by those of the game file and empties both histories; the turn,
  // the players and MoveCount stay. A missing file or one without a whole record changes
  // nothing. Throws EGameFileError when the file cannot be read (the board stays).
  void LoadGame(const std::string& file_name);

  // ---- events
  // After a stone placed by a click or the computer, after new game, load, undo and redo.
  std::function<void()> OnChange;
  // A click on a square of an unfinished game: can_change tells that the square is empty;
  // clearing allow_change keeps the stone of the side to move off it, and a stone other than
  // 0 in stone is then placed without passing the turn (stone comes in as the square's).
  std::function<void(int x, int y, bool can_change, bool& allow_change, TYqGoStone& stone)>
      OnClickSquare;
  // A five was formed (the winner's stone), or the moves ran out (0).
  std::function<void(TYqGoStone winner)> OnEndGame;
  // A square's stone changed: the view draws it again.
  std::function<void(int x, int y)> OnSquareChanged;
  // Every square may have changed (new game, load): the view draws the whole board again.
  std::function<void()> OnBoardChanged;

 private:
  void PassTurn();
  // One step through the history: the board text goes to `to`, the last text of `from`
  // comes back on the board (one stone differs) and the turn passes.
  void Step(std::vector<std::string>& from, std::vector<std::string>& to);
  // Restores the first square whose stone differs from the board text.
  void RestoreFirstDifference(const std::string& text);
  // One human and one computer player, and the computer is to move.
  bool ComputerAnswersHuman() const;
  void Changed();
  void EndGame(TYqGoStone winner);
  void BoardChanged();

  RandomSource* random_;  // not owned
  TGoBoard board_;
  int move_count_ = 0;
  TYqGoPlayer player1_ = TYqGoPlayer::plHuman;
  TYqGoPlayer player2_ = TYqGoPlayer::plHuman;
  TYqGoPlayerSequence sequence_ = TYqGoPlayerSequence::psPlayer1;
  TYqComputerSkill skill_ = TYqComputerSkill::csMedium;
  bool lock_undo_ = false;
  std::vector<std::string> undo_;  // board texts before each stone, oldest first
  std::vector<std::string> redo_;  // board texts before each undo, oldest first
};
