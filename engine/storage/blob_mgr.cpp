// Staged blobs: the in-memory companions of a record's blob fields, used by the record
// manager and the dataset between reading a record and posting it. No I/O happens here.
#include "engine/storage/blob_mgr.h"

#include <iterator>

#include "platform/core/exception.h"

TBlob* TBlobMgr::Add() {
  items_.push_back(std::make_unique<TBlob>());
  return items_.back().get();
}

TBlob* TBlobMgr::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "Blob index out of range", "blobmgr");
  return items_[static_cast<size_t>(index)].get();
}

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

const std::string* TBlobCache::Find(uint32_t address, int32_t field) {
  const auto found = index_.find(Key(address, field));
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->content;
}

void TBlobCache::DropOldest() {
  const TEntries::iterator oldest = std::prev(entries_.end());
  bytes_ -= oldest->content.size();
  if (spare_slot_.empty())
    spare_slot_ = index_.extract(oldest->key);
  else
    index_.erase(oldest->key);
  if (!spare_.empty()) {
    entries_.erase(oldest);
    return;
  }
  // Kept for the next contents, without the room of a large one.
  if (oldest->content.capacity() > kSpareRoom) std::string().swap(oldest->content);
  spare_.splice(spare_.begin(), entries_, oldest);
}

void TBlobCache::Put(uint32_t address, int32_t field, const void* data, size_t count) {
  const uint64_t key = Key(address, field);
  const auto found = index_.find(key);
  if (found != index_.end()) {
    bytes_ -= found->second->content.size();
    entries_.splice(entries_.begin(), entries_, found->second);
  } else {
    while (!entries_.empty() && bytes_ + count > byte_limit_) DropOldest();
    if (!spare_.empty())
      entries_.splice(entries_.begin(), spare_, spare_.begin());
    else
      entries_.emplace_front();
    entries_.front().key = key;
    if (!spare_slot_.empty()) {
      spare_slot_.key() = key;
      spare_slot_.mapped() = entries_.begin();
      index_.insert(std::move(spare_slot_));
    } else {
      index_.emplace(key, entries_.begin());
    }
  }
  std::string& content = entries_.front().content;
  if (count == 0)
    content.clear();
  else
    content.assign(static_cast<const char*>(data), count);
  bytes_ += count;
  // Contents that grew may leave too little room for the others.
  while (bytes_ > byte_limit_ && entries_.size() > 1) DropOldest();
}

void TBlobCache::Clear() {
  index_.clear();
  entries_.clear();
  spare_.clear();
  spare_slot_ = TIndex::node_type();
  bytes_ = 0;
}
