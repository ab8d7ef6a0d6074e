// The block list of a report run.
#include "organizer/reports/scan_info.h"

#include "organizer/reports/rtf_report.h"
#include "platform/core/exception.h"

// Keeps the block list of a report and the stack of blocks open at the moment. Push gives a block
// its number, which is its index in blocks_ plus one, and parents_ grows in step, so one number
// finds both entries. Pop shortens the open stack but leaves the block in the list, where its
// number stays valid. SetCurrent later rebuilds the stack from parents_, and the record methods
// then act on the block it chose.
TVqScanInfo& TVqScans::Push(int RowPos, int TextPos, int Kind, const std::string& WhileText,
                            bool HasWhile, bool NoEof, bool Page, TDataSet* DataSet) {
  // Checked before the block is added, so the highest number given out is 65535.
  Assert(blocks_.size() < 0xFFFF, "Too many blocks in one template", "scan_info");
  auto block = std::make_unique<TVqScanInfo>();
  block->Report = report_;
  block->TextPos = TextPos;
  block->RowPos = RowPos;
  block->Number = static_cast<int>(blocks_.size()) + 1;
  // Depth() is read while the new block is not yet on the stack: with nothing open the level is 1.
  block->Level = Depth() + 1;
  block->EntryRowPos = RowPos;
  block->EntryTextPos = TextPos;
  block->DataSet = DataSet;
  block->Page = Page;
  block->NoEof = NoEof;
  block->HasWhile = HasWhile;
  block->WhileText = WhileText;
  block->Kind = Kind;
  blocks_.push_back(std::move(block));
  // Must come before the push onto open_, whose last entry is still the surrounding block here.
  parents_.push_back(open_.empty() ? 0 : open_.back());
  open_.push_back(blocks_.back()->Number);
  return *blocks_.back();
}

void TVqScans::Pop() {
  Assert(!open_.empty(), "No block is open", "scan_info");
  open_.pop_back();
}

TVqScanInfo* TVqScans::Top() { return open_.empty() ? nullptr : &Block(open_.back()); }

void TVqScans::SetEntry(int RowPos, int TextPos) {
  TVqScanInfo* top = Top();
  Assert(top != nullptr, "No block is open", "scan_info");
  top->EntryRowPos = RowPos;
  top->EntryTextPos = TextPos;
  top->HasEntry = true;
}

void TVqScans::SetFooter(int RowPos, int TextPos) {
  TVqScanInfo* top = Top();
  Assert(top != nullptr, "No block is open", "scan_info");
  top->FooterRowPos = RowPos;
  top->FooterTextPos = TextPos;
  top->HasFooter = true;
}

void TVqScans::SetCurrent(int Number) {
  if (Number == 0) {
    current_ = 0;
    open_.clear();
    return;
  }
  const TVqScanInfo& block = Block(Number);
  current_ = Number;
  // The open blocks are the chain of blocks around this one.
  open_.assign(static_cast<size_t>(block.Level), 0);
  // Climbs from the block to its outermost ancestor, filling the stack from the top down. For
  // block 3 at level 2 inside block 1, open_ becomes 1, 3.
  for (int number = Number, level = block.Level; number != 0 && level >= 1; --level) {
    open_[static_cast<size_t>(level - 1)] = number;
    number = parents_[static_cast<size_t>(number - 1)];
  }
}

TVqScanInfo* TVqScans::Current() { return current_ == 0 ? nullptr : &Block(current_); }

// Number 0 fails the assertion, which is why Top and Current test for "none" before calling.
TVqScanInfo& TVqScans::Block(int Number) {
  Assert(Number >= 1 && Number <= Count(), "No such block", "scan_info");
  return *blocks_[static_cast<size_t>(Number - 1)];
}

// ---- the records of the current scan

namespace {

TVqScanInfo& CurrentScan(TVqScanInfo* current) {
  Assert(current != nullptr, "No block is current", "scan_info");
  return *current;
}

}  // namespace

void TVqScans::FirstRecord() {
  TVqScanInfo& scan = CurrentScan(Current());
  if (scan.DataSet == nullptr) return;
  if (!scan.UseBookmarks) {
    scan.DataSet->First();
    return;
  }
  // Reset even when the bookmark list is empty; HasRecord then compares 0 with size 0 and reports
  // no record.
  scan.BookmarkIndex = 0;
  if (!scan.Bookmarks.empty()) scan.DataSet->GotoBookmark(scan.Bookmarks.front());
}

void TVqScans::NextRecord() {
  TVqScanInfo& scan = CurrentScan(Current());
  if (scan.DataSet == nullptr) return;
  if (!scan.UseBookmarks) {
    scan.DataSet->Next();
    return;
  }
  // May run past the last bookmark: the dataset then stays where it was, and the index alone tells
  // HasRecord that the scan is over.
  ++scan.BookmarkIndex;
  if (scan.BookmarkIndex >= 0 && scan.BookmarkIndex < static_cast<int>(scan.Bookmarks.size()))
    scan.DataSet->GotoBookmark(scan.Bookmarks[static_cast<size_t>(scan.BookmarkIndex)]);
}

bool TVqScans::HasRecord() {
  TVqScanInfo& scan = CurrentScan(Current());
  if (scan.DataSet == nullptr) return true;
  if (scan.UseBookmarks)
    return scan.BookmarkIndex >= 0 && scan.BookmarkIndex < static_cast<int>(scan.Bookmarks.size());
  return !scan.DataSet->Eof();
}

bool TVqScans::Active() {
  // Comes first because it also asserts that a block is current, which the use of Current() below
  // relies on. Without a record the condition is not consulted.
  const bool has_record = HasRecord();
  return has_record && (!Current()->HasWhile || report_->Condition());
}
