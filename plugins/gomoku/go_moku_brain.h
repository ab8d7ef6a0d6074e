// The computer player of five-in-a-row: candidate moves found by scanning the board for
// patterns of the opponent's stones (defensive) and of its own (offensive), the choice of one
// of them by priority and skill, and the random move when none is chosen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugins/gomoku/go_moku_board.h"

class RandomSource;

enum class TYqComputerSkill { csLow, csMedium, csHigh };

// A candidate move: the square, how urgent it is and the stone to place there.
struct TYqGoMokuBrainNode {
  int X = 0, Y = 0;       // 1..19
  int Priority = 0;       // 1..5, higher is more urgent
  TYqGoStone Stone = kEmpty;
};

// The kinds of candidate, as the list names them.
inline const std::string kDefensive = "Defensive";
inline const std::string kOfensive = "Ofensive";

// One entry of the candidate list: the kind as its text and the move.
struct TCandidateEntry {
  std::string Kind;
  TYqGoMokuBrainNode Node;
};
using TCandidateList = std::vector<TCandidateEntry>;

// Adds a candidate of kind when priority is not 0 and x, y lie on the board.
void AddCandidateMove(const std::string& kind, TYqGoStone stone, int x, int y, int priority,
                      TCandidateList& list);

// The candidates for the side playing own, in the order the computer collects them: the
// opponent's forks (csHigh only), the defensive scans of rows, columns, diagonals and
// anti-diagonals on the opponent's stones, the offensive scans of rows and columns on its own
// stones, and the offensive diagonal and anti-diagonal scans (csMedium and csHigh). Every
// candidate carries own.
TCandidateList CollectCandidates(const TGoBoard& board, TYqGoStone own, TYqComputerSkill skill);

// The single scans, each appending what it finds (kind: kDefensive or kOfensive; scanned:
// the stone whose patterns are looked for; own: the stone the candidates carry).
void ScanRows(const TGoBoard& board, const std::string& kind, TYqGoStone scanned, TYqGoStone own,
              TCandidateList& list);
void ScanColumns(const TGoBoard& board, const std::string& kind, TYqGoStone scanned,
                 TYqGoStone own, TCandidateList& list);
void ScanDiagonals(const TGoBoard& board, const std::string& kind, TYqGoStone scanned,
                   TYqGoStone own, TCandidateList& list);
void ScanAntiDiagonals(const TGoBoard& board, const std::string& kind, TYqGoStone scanned,
                       TYqGoStone own, TCandidateList& list);
// The opponent's double threats in 5 x 5 windows: every match a defensive candidate of
// priority 5 that carries own.
void FindForks(const TGoBoard& board, TYqGoStone opponent, TYqGoStone own, TCandidateList& list);

// The move chosen from the candidates: the first candidate of the highest priority of each
// kind; of a defensive and an offensive one the offensive one when both are 5 or it is the
// more urgent, else the defensive one. A defensive one alone is played at csLow only when its
// priority is above 2. Nothing when no candidate is chosen.
std::optional<TYqGoMokuBrainNode> ChooseCandidate(const TCandidateList& list,
                                                  TYqComputerSkill skill);

// A random empty square: uniformly among the empty squares of columns and rows 1..18, or,
// when those are all taken, among every empty square. Nothing on a full board.
std::optional<TYqGoMokuBrainNode> RandomMove(const TGoBoard& board, TYqGoStone own,
                                             RandomSource& random);
