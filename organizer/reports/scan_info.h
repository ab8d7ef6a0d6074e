// The blocks of a report run: scans (SCAN ... ENDSCAN), if-branches (IF ... ELSE or ENDIF) and
// else-branches (ELSE ... ENDIF). Pass 1 creates one TVqScanInfo per block command it meets and
// keeps the open ones on a stack, so that the block structure is checked as the template is
// compiled; rows refer to their block by its number. Pass 2 makes the block of each row it
// replays the current one and walks the current scan's records. The blocks live until the run
// ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/dataset.h"

class TVqRTF;

// Block kinds.
enum TVqBlockKind : int {
  bkScan = 0,
  bkIfBranch = 4,
  bkElseBranch = 5,
};

struct TVqScanInfo {
  TVqRTF* Report = nullptr;  // owner
  int TextPos = 0;           // template position after the block's command
  int RowPos = 0;            // position of the block's own row in the row stream
  int Number = 0;            // 1-based number in the run's block list
  int Level = 0;             // nesting depth, 1 = outermost
  // Where each further record restarts: the scan's own row at first, the SCANENTRY's once it
  // has one.
  int EntryRowPos = 0;
  int EntryTextPos = 0;
  bool HasEntry = false;
  int FooterRowPos = 0;  // where the scan's SCANFOOTER stands
  int FooterTextPos = 0;
  bool HasFooter = false;
  TDataSet* DataSet = nullptr;  // the scanned dataset, not owned; none for branches and for
                                // a scan with only a condition
  bool UseBookmarks = false;    // walk Bookmarks instead of the whole dataset
  std::vector<TBookmark> Bookmarks;
  int BookmarkIndex = 0;
  bool Page = false;   // every further record starts on a new page
  bool NoEof = false;  // an empty scan is not printed at all
  bool Finished = false;
  bool FirstPass = false;
  bool HasWhile = false;
  std::string WhileText;  // the condition part as written
  bool SavedCondition = false;
  bool Prepared = false;  // BraceBalance and SkipBraces are computed
  int BraceBalance = 0;
  std::string SkipBraces;
  int Kind = bkScan;
};

// The scan events of a report: each gets the scan it concerns.
using TVqOnScanBefore = std::function<void(TVqScanInfo& ScanInfo)>;
using TVqOnScanRecord = std::function<void(TVqScanInfo& ScanInfo)>;
using TVqOnScanEof = std::function<void(TVqScanInfo& ScanInfo)>;

class TVqScans {
 public:
  explicit TVqScans(TVqRTF* report) : report_(report) {}
  TVqScans(const TVqScans&) = delete;
  TVqScans& operator=(const TVqScans&) = delete;

  TVqRTF* Report() const { return report_; }
  // Creates the next block, one level below the innermost open one, and opens it. Raises
  // EAssertionFailed beyond 65535 blocks (rows store block numbers in 16 bits).
  TVqScanInfo& Push(int RowPos, int TextPos, int Kind, const std::string& WhileText,
                    bool HasWhile, bool NoEof, bool Page, TDataSet* DataSet);
  // Closes the innermost open block. REQUIRES: Depth() > 0.
  void Pop();
  // The innermost open block; none when no block is open.
  TVqScanInfo* Top();
  int Depth() const { return static_cast<int>(open_.size()); }
  // The innermost scan restarts each record at this row (SCANENTRY). REQUIRES: a block is open.
  void SetEntry(int RowPos, int TextPos);
  // The innermost scan has its footer at this row. REQUIRES: a block is open.
  void SetFooter(int RowPos, int TextPos);
  // Makes block Number the current one; the open stack then ends at its level. Number 0: no
  // block is current (a row outside every block) and none is open.
  void SetCurrent(int Number);
  // The current block; none before the first SetCurrent and after SetCurrent(0).
  TVqScanInfo* Current();

  // ---- the records of the current scan (pass 2). REQUIRES: a block is current.
  // Moves to the first record: the dataset's first, or with UseBookmarks BookmarkIndex 0 and
  // the dataset on the first bookmark when there is one. Nothing for a scan without dataset.
  void FirstRecord();
  // Moves on by one record: the dataset's next, or with UseBookmarks the next bookmark while
  // one remains. Nothing for a scan without dataset.
  void NextRecord();
  // The scan stands on a record: always for a scan without dataset; with UseBookmarks while
  // BookmarkIndex is below the number of bookmarks; otherwise while the dataset is not at its
  // end.
  bool HasRecord();
  // HasRecord, and for a scan with a while condition the report's condition register.
  bool Active();
  // Block Number (1-based). REQUIRES: 1 <= Number <= Count().
  TVqScanInfo& Block(int Number);
  int Count() const { return static_cast<int>(blocks_.size()); }

 private:
  TVqRTF* report_;                                   // not owned
  std::vector<std::unique_ptr<TVqScanInfo>> blocks_;  // every block of the run, owned
  std::vector<int> parents_;  // per block: the number of the block around it, 0 for none
  std::vector<int> open_;     // numbers of the open blocks, innermost last
  int current_ = 0;           // number of the current block, 0: none
};
