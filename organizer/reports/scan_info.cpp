// The block list of a report run.
#include "organizer/reports/scan_info.h"

#include "platform/core/exception.h"

TVqScanInfo& TVqScans::Push(int RowPos, int TextPos, int Kind, const std::string& WhileText,
                            bool HasWhile, bool NoEof, bool Page, TDataSet* DataSet) {
  Assert(blocks_.size() < 0xFFFF, "Too many blocks in one template", "scan_info");
  auto block = std::make_unique<TVqScanInfo>();
  block->Report = report_;
  block->TextPos = TextPos;
  block->RowPos = RowPos;
  block->Number = static_cast<int>(blocks_.size()) + 1;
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
  TVqScanInfo& block = Block(Number);
  current_ = Number;
  // The open blocks are the chain of blocks around this one: a block's enclosing block is the
  // nearest earlier one with a lower level.
  open_.assign(static_cast<size_t>(block.Level), 0);
  int level = block.Level;
  for (int number = Number; number >= 1 && level >= 1; --number) {
    if (Block(number).Level != level) continue;
    open_[static_cast<size_t>(level - 1)] = number;
    --level;
  }
}

TVqScanInfo* TVqScans::Current() { return current_ == 0 ? nullptr : &Block(current_); }

TVqScanInfo& TVqScans::Block(int Number) {
  Assert(Number >= 1 && Number <= Count(), "No such block", "scan_info");
  return *blocks_[static_cast<size_t>(Number - 1)];
}
