// The computer player: pattern scans, forks, the choice of a candidate and the random move.
#include "plugins/gomoku/go_moku_brain.h"

#include "platform/core/random.h"

namespace {

// A pattern of a scan: its cells from the base cell on (S the scanned stone, X the other
// stone, E empty, N any stone), the cells that become candidates, their priority.
struct TPattern {
  const char* Cells;
  int Candidates[2];  // -1 where there is no second candidate
  int Priority;
  // Set for patterns 16 and 17, which fit a stone of either colour beside an empty square, so a
  // defensive scan with them would list the neighbours of nearly every stone.
  bool OffensiveOnly;
};

// In the order the row and column scans try them; the diagonal scans swap the first two.
constexpr TPattern kPatterns[] = {
    {"ESSESE", {3, -1}, 4, false},  // 1
    {"ESESSE", {2, -1}, 4, false},  // 2
    {"SSSSE", {4, -1}, 5, false},   // 3
    {"SSSES", {3, -1}, 5, false},   // 4
    {"SSESS", {2, -1}, 5, false},   // 5
    {"SESSS", {1, -1}, 5, false},   // 6
    {"ESSSS", {0, -1}, 5, false},   // 7
    {"ESSSE", {0, 4}, 3, false},    // 8
    {"ESSES", {0, 3}, 3, false},    // 9
    {"ESESS", {0, 2}, 3, false},    // 10
    {"ESSSX", {0, -1}, 2, false},   // 11
    {"XSSSE", {4, -1}, 2, false},   // 12
    {"ESSE", {0, 3}, 2, false},     // 13
    {"ESSX", {0, -1}, 1, false},    // 14
    {"XSSE", {3, -1}, 1, false},    // 15
    {"EN", {0, -1}, 1, true},       // 16
    {"NE", {1, -1}, 1, true},       // 17
};
constexpr int kPatternCount = sizeof(kPatterns) / sizeof(kPatterns[0]);

// S and X are relative to the scanned stone, so one table serves both sides: when stone 1 is
// scanned, X matches stone 2. No letter stands for the board's edge, so a line that ends at the
// edge does not count as closed by an X.
bool CellMatches(char want, TYqGoStone stone, TYqGoStone scanned) {
  switch (want) {
    case 'S': return stone == scanned;
    case 'X': return stone == OtherStone(scanned);
    case 'E': return stone == kEmpty;
    default: return stone != kEmpty;  // 'N'
  }
}

// One scan: line cells c_k = (x + k dx, y + k dy) from every base cell, the base cells
// visited with y outer (or x outer when columns_outer), patterns 1 and 2 swapped when asked.
void Scan(const TGoBoard& board, const std::string& kind, TYqGoStone scanned, TYqGoStone own,
          int dx, int dy, bool x_outer, bool second_pattern_first, TCandidateList& list) {
  const bool offensive = kind == kOfensive;
  int order[kPatternCount];
  for (int i = 0; i < kPatternCount; ++i) order[i] = i;
  if (second_pattern_first) std::swap(order[0], order[1]);
  for (int outer = 1; outer <= kBoardSize; ++outer)
    for (int inner = 1; inner <= kBoardSize; ++inner) {
      // The visiting order fixes the order of the list, and Best settles equal priorities by that
      // order. Swapping the loops would therefore change which move is played.
      const int x = x_outer ? outer : inner;
      const int y = x_outer ? inner : outer;
      // The loop goes on after a match, so one base cell can yield several patterns. In an
      // offensive scan of ".22." the first cell matches ESSE, adding both ends with priority 2,
      // and then EN, adding the left end again with priority 1.
      for (int p : order) {
        const TPattern& pattern = kPatterns[p];
        if (pattern.OffensiveOnly && !offensive) continue;
        const int length = static_cast<int>(std::char_traits<char>::length(pattern.Cells));
        // The base cell is on the board and the steps run straight, so if the last cell is on the
        // board, those between are too. Only this pattern is skipped, since a shorter one may
        // still fit: in a row from x = 16, SSSSE would end at 20, but ESSE ends at 19.
        if (!OnBoard(x + (length - 1) * dx, y + (length - 1) * dy)) continue;
        bool match = true;
        for (int k = 0; k < length && match; ++k)
          match = CellMatches(pattern.Cells[k], board.At(x + k * dx, y + k * dy), scanned);
        if (!match) continue;
        for (int c : pattern.Candidates)
          if (c >= 0)
            AddCandidateMove(kind, own, x + c * dx, y + c * dy, pattern.Priority, list);
      }
    }
}

// A fork shape of FindForks: offsets from the window's top-left cell.
struct TForkShape {
  int Stones[4][2];
  int Empty[5][2];
  // Also listed among the Empty cells of its shape, so a match guarantees that the square is free.
  int Candidate[2];
};

// In each shape the candidate would complete two crossing lines of three with free ends. In the
// first, (3, 1) joins (1, 1) and (2, 1) in a row open at (0, 1) and (4, 1), and joins (3, 2) and
// (3, 3) in a column open at (3, 0) and (3, 4). The first four are the corners in their four
// orientations, the fifth is a plus and the last crosses two diagonals.
constexpr TForkShape kForkShapes[] = {
    {{{1, 1}, {2, 1}, {3, 2}, {3, 3}}, {{3, 0}, {0, 1}, {3, 1}, {4, 1}, {3, 4}}, {3, 1}},
    {{{2, 1}, {3, 1}, {1, 2}, {1, 3}}, {{1, 0}, {0, 1}, {1, 1}, {4, 1}, {1, 4}}, {1, 1}},
    {{{1, 1}, {1, 2}, {2, 3}, {3, 3}}, {{1, 0}, {0, 3}, {1, 3}, {4, 3}, {1, 4}}, {1, 3}},
    {{{3, 1}, {3, 2}, {1, 3}, {2, 3}}, {{3, 0}, {0, 3}, {3, 3}, {4, 3}, {3, 4}}, {3, 3}},
    {{{2, 1}, {1, 2}, {3, 2}, {2, 3}}, {{2, 0}, {0, 2}, {2, 2}, {4, 2}, {2, 4}}, {2, 2}},
    {{{1, 1}, {3, 1}, {1, 3}, {3, 3}}, {{0, 0}, {4, 0}, {2, 2}, {0, 4}, {4, 4}}, {2, 2}},
};

// The first entry of kind with the highest priority; null when there is none.
const TYqGoMokuBrainNode* Best(const TCandidateList& list, const std::string& kind) {
  // Points into the list, so the result holds only while the list is unchanged. The strict
  // comparison below keeps the earlier of two equal entries.
  const TYqGoMokuBrainNode* best = nullptr;
  for (const TCandidateEntry& entry : list)
    if (entry.Kind == kind && (best == nullptr || entry.Node.Priority > best->Priority))
      best = &entry.Node;
  return best;
}

}  // namespace

void AddCandidateMove(const std::string& kind, TYqGoStone stone, int x, int y, int priority,
                      TCandidateList& list) {
  if (priority == 0 || !OnBoard(x, y)) return;
  // Duplicates are kept: a square found by several patterns or scans has one entry for each, and
  // their priorities are not added up.
  list.push_back({kind, {x, y, priority, stone}});
}

void ScanRows(const TGoBoard& board, const std::string& kind, TYqGoStone scanned, TYqGoStone own,
              TCandidateList& list) {
  Scan(board, kind, scanned, own, 1, 0, false, false, list);
}

void ScanColumns(const TGoBoard& board, const std::string& kind, TYqGoStone scanned,
                 TYqGoStone own, TCandidateList& list) {
  Scan(board, kind, scanned, own, 0, 1, true, false, list);
}

void ScanDiagonals(const TGoBoard& board, const std::string& kind, TYqGoStone scanned,
                   TYqGoStone own, TCandidateList& list) {
  // The line is read from its lower right end upwards, so cell 0 of a pattern is the lower right
  // one.
  Scan(board, kind, scanned, own, -1, -1, false, true, list);
}

void ScanAntiDiagonals(const TGoBoard& board, const std::string& kind, TYqGoStone scanned,
                       TYqGoStone own, TCandidateList& list) {
  // Read from the lower left end upwards to the right, so x grows while y falls.
  Scan(board, kind, scanned, own, 1, -1, false, true, list);
}

void FindForks(const TGoBoard& board, TYqGoStone opponent, TYqGoStone own, TCandidateList& list) {
  // With 19 squares the window's corner stops at 15, so offset 4 reaches 19 at most and no cell
  // needs its own board check.
  for (int y = 1; y <= kBoardSize - 4; ++y)
    for (int x = 1; x <= kBoardSize - 4; ++x)
      for (const TForkShape& shape : kForkShapes) {
        bool match = true;
        // Only the nine cells of the shape are tested; the other 16 of the window may hold
        // anything.
        for (const auto& s : shape.Stones) match = match && board.At(x + s[0], y + s[1]) == opponent;
        for (const auto& e : shape.Empty) match = match && board.At(x + e[0], y + e[1]) == kEmpty;
        if (match)
          AddCandidateMove(kDefensive, own, x + shape.Candidate[0], y + shape.Candidate[1], 5,
                           list);
      }
}

TCandidateList CollectCandidates(const TGoBoard& board, TYqGoStone own, TYqComputerSkill skill) {
  const TYqGoStone opponent = OtherStone(own);
  TCandidateList list;
  if (skill == TYqComputerSkill::csHigh) FindForks(board, opponent, own, list);
  // The order of the calls decides ties within a kind: an answer to a four in a row is listed, and
  // so chosen, before one of equal priority in a column.
  ScanRows(board, kDefensive, opponent, own, list);
  ScanColumns(board, kDefensive, opponent, own, list);
  ScanDiagonals(board, kDefensive, opponent, own, list);
  ScanAntiDiagonals(board, kDefensive, opponent, own, list);
  // Scanned and own are the same here, so S is the computer's stone and X the opponent's.
  ScanRows(board, kOfensive, own, own, list);
  ScanColumns(board, kOfensive, own, own, list);
  // At csLow the computer misses its own diagonal lines, though the defensive scans above still
  // cover the opponent's.
  if (skill != TYqComputerSkill::csLow) {
    ScanDiagonals(board, kOfensive, own, own, list);
    ScanAntiDiagonals(board, kOfensive, own, own, list);
  }
  return list;
}

std::optional<TYqGoMokuBrainNode> ChooseCandidate(const TCandidateList& list,
                                                  TYqComputerSkill skill) {
  const TYqGoMokuBrainNode* defensive = Best(list, kDefensive);
  const TYqGoMokuBrainNode* offensive = Best(list, kOfensive);
  if (defensive != nullptr && offensive != nullptr) {
    // An offensive 5 comes from patterns 3 to 7, where the candidate completes five stones, so it
    // wins at once and no defence is needed. The general rule below would give this tie to the
    // defence.
    if (defensive->Priority == 5 && offensive->Priority == 5) return *offensive;
    return offensive->Priority > defensive->Priority ? *offensive : *defensive;
  }
  if (offensive != nullptr) return *offensive;
  // Patterns 16 and 17 list an offensive move as soon as an own stone has an empty square beside
  // it in its row or column. Defence alone is thus typical of the opening, where csLow ignores an
  // open two (priority 2) but answers an open three (3).
  if (defensive != nullptr && (defensive->Priority > 2 || skill != TYqComputerSkill::csLow))
    return *defensive;
  return std::nullopt;
}

std::optional<TYqGoMokuBrainNode> RandomMove(const TGoBoard& board, TYqGoStone own,
                                             RandomSource& random) {
  std::vector<TYqGoMokuBrainNode> inner, all;
  for (int x = 1; x <= kBoardSize; ++x)
    for (int y = 1; y <= kBoardSize; ++y) {
      if (board.At(x, y) != kEmpty) continue;
      // Priority 0 marks a move that no pattern backs; AddCandidateMove would drop such a node, so
      // it goes straight into the vectors.
      const TYqGoMokuBrainNode node{x, y, 0, own};
      all.push_back(node);
      if (x < kBoardSize && y < kBoardSize) inner.push_back(node);
    }
  const std::vector<TYqGoMokuBrainNode>& pool = inner.empty() ? all : inner;
  // Must come before the draw, as an empty pool has no valid index.
  if (pool.empty()) return std::nullopt;
  return pool[random.Below(static_cast<uint32_t>(pool.size()))];
}
