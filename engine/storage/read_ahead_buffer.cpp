// The read-ahead buffer of a dataset: a short-lived batch of records near the current one,
// filled by the B-tree walk and read by the dataset's navigation. Pure memory; no I/O.
#include "engine/storage/read_ahead_buffer.h"

#include <algorithm>

#include "platform/core/exception.h"

namespace {
// Batch storage is one pool vector whose first count_ entries are the live batch, with spare items
// behind them. A fill appends with AddItem after Init has set the buffer sizes, then stamps the
// time through SetFilledAt, because appending does not touch it. Lookups by record address all go
// through IndexOf, and IsValid empties an expired batch as a side effect.
const char kReadAheadBufferUnit[] = "readahead";
}

void TReadAheadBuffer::Init(uint32_t record_buffer_size, uint32_t key_buffer_size,
                            uint32_t time_to_live) {
  pool_.clear();
  // Must drop to 0 together with the pool: AddItem allocates only when count_ equals the pool
  // size, so a larger count_ would index past the end.
  count_ = 0;
  record_buffer_size_ = record_buffer_size;
  key_buffer_size_ = key_buffer_size;
  time_to_live_ = time_to_live;
  filled_at_ = 0;
  record_count_valid_ = false;
}

void TReadAheadBuffer::Clear() {
  count_ = 0;
  filled_at_ = 0;
}

TReadAheadBufferItem* TReadAheadBuffer::AddItem() {
  Assert(record_buffer_size_ > 0, "RecBuf has not been initialized", kReadAheadBufferUnit);
  Assert(key_buffer_size_ > 0, "KeyBuf has not been initialized", kReadAheadBufferUnit);
  if (count_ == pool_.size()) {
    auto pooled = std::make_unique<TPooled>();
    pooled->Record = std::make_unique<uint8_t[]>(record_buffer_size_);
    pooled->Key = std::make_unique<uint8_t[]>(key_buffer_size_);
    pooled->Item.RecordBuffer = pooled->Record.get();
    pooled->Item.KeyBuffer = pooled->Key.get();
    pool_.push_back(std::move(pooled));
  }
  TReadAheadBufferItem& item = pool_[count_++]->Item;
  item.LogicalRecNo = 0;
  item.RecordAddress = 0;
  return &item;
}

bool TReadAheadBuffer::IsValid(uint64_t now) {
  // The sum is 64-bit, so a late tick does not wrap. Filled at 5000 with 10000 to live, the batch
  // still holds at 15000 and is cleared at 15001.
  if (count_ != 0 && now <= filled_at_ + time_to_live_) return true;
  Clear();
  return false;
}

int TReadAheadBuffer::IndexOf(uint32_t record_address) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (pool_[static_cast<size_t>(i)]->Item.RecordAddress == record_address) return i;
  return -1;
}

TReadAheadBufferItem* TReadAheadBuffer::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "Read-ahead index out of range", kReadAheadBufferUnit);
  return &pool_[static_cast<size_t>(index)]->Item;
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
  // Covers both -1 (absent) and 0 (first item, nothing before it).
  return index <= 0 ? nullptr : GetItem(index - 1);
}

TReadAheadBufferItem* TReadAheadBuffer::Last() const {
  return count_ == 0 ? nullptr : GetItem(Count() - 1);
}

void TReadAheadBuffer::Delete(int index) {
  Assert(index >= 0 && index < Count(), "Read-ahead index out of range", kReadAheadBufferUnit);
  // The deleted item goes back to the pool behind the batch, its buffers with it.
  const auto at = pool_.begin() + index;
  // Rotates only the owning pointers, so no item moves in memory. Deleting index 1 of 300, 100,
  // 200 gives 300, 200, 100, and the smaller count_ then hides 100.
  std::rotate(at, at + 1, pool_.begin() + static_cast<std::ptrdiff_t>(count_));
  --count_;
}
