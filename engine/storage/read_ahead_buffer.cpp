// The read-ahead buffer of a dataset: a short-lived batch of records near the current one,
// filled by the B-tree walk and read by the dataset's navigation. Pure memory; no I/O.
#include "engine/storage/read_ahead_buffer.h"

#include "platform/core/exception.h"

namespace {
const char kUnit[] = "readahead";
}

void TReadAheadBuffer::Init(uint32_t record_buffer_size, uint32_t key_buffer_size,
                            uint32_t time_to_live) {
  record_pool_.clear();
  key_pool_.clear();
  items_.clear();
  pool_cursor_ = 0;
  record_buffer_size_ = record_buffer_size;
  key_buffer_size_ = key_buffer_size;
  time_to_live_ = time_to_live;
  filled_at_ = 0;
  record_count_valid_ = false;
}

void TReadAheadBuffer::Clear() {
  items_.clear();
  filled_at_ = 0;
  pool_cursor_ = 0;
}

TReadAheadBufferItem* TReadAheadBuffer::AddItem() {
  Assert(record_buffer_size_ > 0, "RecBuf has not been initialized", kUnit);
  Assert(key_buffer_size_ > 0, "KeyBuf has not been initialized", kUnit);
  Assert(record_pool_.size() == key_pool_.size(), "Buffer cursors out of sync", kUnit);
  Assert(pool_cursor_ <= record_pool_.size(), " RecBuf cursor is incorrect", kUnit);
  if (pool_cursor_ == record_pool_.size()) {
    record_pool_.push_back(std::make_unique<uint8_t[]>(record_buffer_size_));
    key_pool_.push_back(std::make_unique<uint8_t[]>(key_buffer_size_));
  }
  auto item = std::make_unique<TReadAheadBufferItem>();
  item->RecordBuffer = record_pool_[pool_cursor_].get();
  item->KeyBuffer = key_pool_[pool_cursor_].get();
  ++pool_cursor_;
  items_.push_back(std::move(item));
  return items_.back().get();
}

bool TReadAheadBuffer::IsValid(uint64_t now) {
  if (!items_.empty() && now <= filled_at_ + time_to_live_) return true;
  Clear();
  return false;
}

int TReadAheadBuffer::IndexOf(uint32_t record_address) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (items_[static_cast<size_t>(i)]->RecordAddress == record_address) return i;
  return -1;
}

TReadAheadBufferItem* TReadAheadBuffer::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "Read-ahead index out of range", kUnit);
  return items_[static_cast<size_t>(index)].get();
}

TReadAheadBufferItem* TReadAheadBuffer::ItemOf(uint32_t record_address) const {
  const int index = IndexOf(record_address);
  return index < 0 ? nullptr : GetItem(index);
}

TReadAheadBufferItem* TReadAheadBuffer::ItemAfter(uint32_t record_address) const {
  const int index = IndexOf(record_address);
  return index < 0 || index + 1 >= Count() ? nullptr : GetItem(index + 1);
}

TReadAheadBufferItem* TReadAheadBuffer::ItemBefore(uint32_t record_address) const {
  const int index = IndexOf(record_address);
  return index <= 0 ? nullptr : GetItem(index - 1);
}

TReadAheadBufferItem* TReadAheadBuffer::Last() const {
  return items_.empty() ? nullptr : GetItem(Count() - 1);
}

void TReadAheadBuffer::Delete(int index) {
  Assert(index >= 0 && index < Count(), "Read-ahead index out of range", kUnit);
  items_.erase(items_.begin() + index);
}
