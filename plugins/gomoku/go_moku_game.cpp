// A game of five-in-a-row: turns, clicks, the computer's moves, history and the game file.
#include "plugins/gomoku/go_moku_game.h"

#include "plugins/gomoku/go_moku_file.h"

// A click and a computer move take the same path: PlaceStone stores the board text and sets the
// stone, PassTurn gives the turn away, the count goes up, Changed reports, and only then are the
// five and the move limit checked. ClickSquare hands over to ComputerMove, which loops while the
// computer is to move. Undo and Redo move board texts between two stacks through Step. The
// callbacks are optional and run inside the call that fires them.
TGoMokuGame::TGoMokuGame(RandomSource& random) : random_(&random) {}

bool TGoMokuGame::ComputerToMove() const {
  return (sequence_ == TYqGoPlayerSequence::psPlayer1 ? player1_ : player2_) ==
         TYqGoPlayer::plComputer;
}

bool TGoMokuGame::ComputerAnswersHuman() const {
  return player1_ != player2_ && ComputerToMove();
}

void TGoMokuGame::PassTurn() {
  sequence_ = sequence_ == TYqGoPlayerSequence::psPlayer1 ? TYqGoPlayerSequence::psPlayer2
                                                         : TYqGoPlayerSequence::psPlayer1;
}

void TGoMokuGame::Changed() {
  if (OnChange) OnChange();
}

void TGoMokuGame::EndGame(TYqGoStone winner) {
  if (OnEndGame) OnEndGame(winner);
}

void TGoMokuGame::BoardChanged() {
  if (OnBoardChanged) OnBoardChanged();
}

void TGoMokuGame::NewGame() {
  board_.Clear();
  undo_.clear();
  redo_.clear();
  // The count must be 0 before ComputerMove runs: a count left at 361 would end the new game at
  // once, and any count above 0 would make the computer look for candidates instead of opening at
  // random.
  move_count_ = 0;
  BoardChanged();
  Changed();
  if (ComputerToMove()) ComputerMove();
}

void TGoMokuGame::PlaceStone(int x, int y, TYqGoStone stone) {
  if (!OnBoard(x, y)) return;
  if (!lock_undo_) {
    undo_.push_back(board_.Text());
    redo_.clear();
  }
  board_.Set(x, y, stone == 1 || stone == 2 ? stone : kEmpty);
  if (OnSquareChanged) OnSquareChanged(x, y);
}

void TGoMokuGame::RestoreFirstDifference(const std::string& text) {
  for (int i = 0; i < kSquareCount && i < static_cast<int>(text.size()); ++i) {
    const int x = TextColumn(i), y = TextRow(i);
    const TYqGoStone stone = static_cast<TYqGoStone>(text[i] - '0');
    if (stone == board_.At(x, y)) continue;
    board_.Set(x, y, stone);
    if (OnSquareChanged) OnSquareChanged(x, y);
    return;
  }
}

void TGoMokuGame::Step(std::vector<std::string>& from, std::vector<std::string>& to) {
  // The current text must be saved before the old one is restored, or the opposite stack would
  // receive the wrong position. Both callers first check that from is not empty, which back()
  // needs.
  to.push_back(board_.Text());
  const std::string text = std::move(from.back());
  from.pop_back();
  PassTurn();
  RestoreFirstDifference(text);
}

void TGoMokuGame::Undo() {
  if (!CanUndo()) return;
  Step(undo_, redo_);
  // Against the computer its answer goes with the human's move. When the human's move is
  // not there to take back (the computer opened the game), the step ends here.
  if (ComputerAnswersHuman() && CanUndo())
    Undo();
  else
    Changed();
}

void TGoMokuGame::Redo() {
  if (!CanRedo()) return;
  Step(redo_, undo_);
  // The first step returns the human's stone and gives the turn to the computer, so the inner call
  // returns the answer. That call also reports the change and a win; returning here keeps both
  // from firing twice.
  if (ComputerAnswersHuman() && CanRedo()) {
    Redo();
    return;
  }
  Changed();
  CheckWinner(true);
}

bool TGoMokuGame::CheckWinner(bool notify) {
  const TFiveInARow five = Five();
  if (five.Stone == kEmpty) return false;
  if (notify) EndGame(five.Stone);
  return true;
}

TFiveInARow TGoMokuGame::Five() const {
  TFiveInARow five;
  board_.FindFive(&five);
  return five;
}

void TGoMokuGame::ComputerMove() {
  // Two computer players play on in this loop until the game ends.
  for (;;) {
    if (board_.FindFive()) return;
    // After stone 361 the count is 361, above 360. This test catches a call made when the moves
    // are already used up; the same test below catches the loop's own last stone.
    if (move_count_ > kLastMove) {
      EndGame(kEmpty);
      return;
    }
    const TYqGoStone own = StoneToMove();
    std::optional<TYqGoMokuBrainNode> move;
    if (move_count_ > 0) move = ChooseCandidate(CollectCandidates(board_, own, skill_), skill_);
    if (!move) move = RandomMove(board_, own, *random_);
    if (!move) {
      // No empty square is left (only a loaded game fills the board before the moves run
      // out): the game ends without a winner.
      EndGame(kEmpty);
      return;
    }
    PlaceStone(move->X, move->Y, own);
    PassTurn();
    ++move_count_;
    Changed();
    if (CheckWinner(true)) return;
    if (move_count_ > kLastMove) {
      EndGame(kEmpty);
      return;
    }
    if (!ComputerToMove()) return;
  }
}

bool TGoMokuGame::ClickSquare(int x, int y) {
  if (!OnBoard(x, y) || board_.FindFive()) return false;
  const bool can_change = board_.At(x, y) == kEmpty;
  bool allow_change = can_change;
  TYqGoStone stone = board_.At(x, y);
  if (OnClickSquare) OnClickSquare(x, y, can_change, allow_change, stone);
  // The handler's answer counts only for an empty square; an occupied one keeps its stone whatever
  // the handler sets.
  if (!can_change) return true;
  if (!allow_change) {
    if (stone != kEmpty) PlaceStone(x, y, stone);
    return true;
  }
  PlaceStone(x, y, StoneToMove());
  PassTurn();
  ++move_count_;
  Changed();
  if (CheckWinner(true)) return true;
  if (move_count_ > kLastMove)
    EndGame(kEmpty);
  else if (ComputerToMove())
    ComputerMove();
  return true;
}

void TGoMokuGame::SaveGame(const std::string& file_name) const {
  WriteGameFile(file_name,
                EncodeGameRecord(board_.Cells(), player1_ == TYqGoPlayer::plComputer,
                                 player2_ == TYqGoPlayer::plComputer));
}

void TGoMokuGame::LoadGame(const std::string& file_name) {
  TGoBoard::TCells cells;
  // Reading into a local leaves the board and both histories untouched when the read fails or
  // throws.
  if (!ReadGameFile(file_name, cells)) return;
  board_.SetCells(cells);
  undo_.clear();
  redo_.clear();
  BoardChanged();
  Changed();
}
