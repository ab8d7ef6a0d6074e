// Staged blobs: the in-memory companions of a record's blob fields, used by the record
// manager and the dataset between reading a record and posting it. No I/O happens here.
#include "engine/storage/blob_mgr.h"

#include "platform/core/exception.h"

// Keeps staged blobs in an owning list, and caches blob contents by record address and field under
// a byte limit. The cache's hash cells hold a slot number plus one, 0 meaning empty, and
// collisions go to the next cell. Slots in use form a list from newest to oldest: Find and Put
// move an entry to the front, and Put drops from the back to make room.
TBlob* TBlobMgr::Add() {
  items_.push_back(std::make_unique<TBlob>());
  return items_.back().get();
}

TBlob* TBlobMgr::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "Blob index out of range", "blobmgr");
  return items_[static_cast<size_t>(index)].get();
}

// A record_address of 0 matches blobs of any record, so the first one with that field is returned.
TBlob* TBlobMgr::Find(uint32_t record_address, int32_t field_index) const {
  for (const auto& blob : items_)
    if (blob->FieldIndex == field_index &&
        (record_address == 0 || blob->RecordAddress == record_address))
      return blob.get();
  return nullptr;
}

void TBlobMgr::ResetStates() {
  for (const auto& blob : items_) blob->State = kBlobStored;
}

// Returns the key's cell, or the empty cell where it would go. The cell count must be a power of
// two for the mask, and one empty cell must exist or the search never ends.
size_t TBlobCache::CellOf(uint64_t key) const {
  const size_t mask = cells_.size() - 1;
  size_t cell = Home(key);
  while (cells_[cell] != 0 && slots_[cells_[cell] - 1].key != key) cell = (cell + 1) & mask;
  return cell;
}

void TBlobCache::EraseCell(size_t cell) {
  const size_t mask = cells_.size() - 1;
  for (size_t next = (cell + 1) & mask; cells_[next] != 0; next = (next + 1) & mask) {
    // An entry that would not be found across the emptied cell moves into it.
    const size_t home = Home(slots_[cells_[next] - 1].key);
    // The second form handles wrapping: with cell 62 emptied and next at 1, home 63 stays but home
    // 62 moves.
    const bool reachable = cell <= next ? (home > cell && home <= next)
                                        : (home > cell || home <= next);
    if (reachable) continue;
    cells_[cell] = cells_[next];
    cell = next;
  }
  cells_[cell] = 0;
}

void TBlobCache::Rebuild(size_t cells) {
  cells_.assign(cells, 0);
  shift_ = 64;
  // Ends at 64 minus the base-2 logarithm of cells, 58 for 64 cells.
  for (size_t n = cells; n > 1; n >>= 1) --shift_;
  for (uint32_t slot = newest_; slot != kNone; slot = slots_[slot].older)
    cells_[CellOf(slots_[slot].key)] = slot + 1;
}

void TBlobCache::Unlink(uint32_t slot) {
  TSlot& s = slots_[slot];
  if (s.newer != kNone) slots_[s.newer].older = s.older; else newest_ = s.older;
  if (s.older != kNone) slots_[s.older].newer = s.newer; else oldest_ = s.newer;
  s.newer = s.older = kNone;
}

void TBlobCache::LinkAsNewest(uint32_t slot) {
  TSlot& s = slots_[slot];
  s.newer = kNone;
  s.older = newest_;
  if (newest_ != kNone) slots_[newest_].newer = slot; else oldest_ = slot;
  newest_ = slot;
}

const std::string* TBlobCache::Find(uint32_t address, int32_t field) {
  // Also guards against cells_ being empty, where CellOf has nothing to probe.
  if (count_ == 0) return nullptr;
  const uint32_t cell = cells_[CellOf(Key(address, field))];
  if (cell == 0) return nullptr;
  const uint32_t slot = cell - 1;
  if (slot != newest_) {
    Unlink(slot);
    LinkAsNewest(slot);
  }
  return &slots_[slot].content;
}

void TBlobCache::DropOldest() {
  const uint32_t slot = oldest_;
  TSlot& s = slots_[slot];
  bytes_ -= s.content.size();
  EraseCell(CellOf(s.key));
  // Has to precede the reuse of older as the free-list link below, since it clears that field.
  Unlink(slot);
  --count_;
  // Kept for the next contents, without the room of a large one.
  if (s.content.capacity() > kSpareRoom) std::string().swap(s.content);
  s.older = free_;
  free_ = slot;
}

// Replaced contents are subtracted first and their slot becomes the newest, so eviction stops
// before it. Contents above the limit are still stored, alone.
void TBlobCache::Put(uint32_t address, int32_t field, const void* data, size_t count) {
  const uint64_t key = Key(address, field);
  if (cells_.empty()) Rebuild(64);
  uint32_t slot = cells_[CellOf(key)];
  if (slot != 0) {
    --slot;
    bytes_ -= slots_[slot].content.size();
    if (slot != newest_) {
      Unlink(slot);
      LinkAsNewest(slot);
    }
    while (oldest_ != slot && bytes_ + count > byte_limit_) DropOldest();
  } else {
    while (newest_ != kNone && bytes_ + count > byte_limit_) DropOldest();
    if (free_ != kNone) {
      slot = free_;
      free_ = slots_[slot].older;
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    // Key and link must be set before a Rebuild, which enters the new slot by walking the list.
    // The 33rd entry doubles 64 cells to 128.
    slots_[slot].key = key;
    LinkAsNewest(slot);
    ++count_;
    // At most half the cells in use, so that a search ends soon.
    if (2 * count_ > cells_.size())
      Rebuild(2 * cells_.size());
    else
      cells_[CellOf(key)] = slot + 1;
  }
  std::string& content = slots_[slot].content;
  if (count == 0)
    content.clear();
  else
    content.assign(static_cast<const char*>(data), count);
  bytes_ += count;
}

void TBlobCache::Clear() {
  if (count_ == 0 && slots_.empty()) return;
  slots_.clear();
  // The next Put starts again with 64 cells.
  cells_.clear();
  newest_ = oldest_ = free_ = kNone;
  bytes_ = 0;
  count_ = 0;
}
