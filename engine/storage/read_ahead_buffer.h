// TReadAheadBuffer: a batch of neighbouring records of the current index, read in one go so
// that scrolling does not walk the B-tree for every row, plus the index's cached record
// count. A batch is valid for a time to live after it was filled. The items, each with its
// record and key buffer, come from a pool that grows on demand and is kept across batches
// until Init: a walk refills the batch every few hundred rows without allocating.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One record of a batch. The buffers belong to the owner's pool.
struct TReadAheadBufferItem {
  uint8_t* RecordBuffer = nullptr;  // record buffer size bytes
  uint8_t* KeyBuffer = nullptr;     // key buffer size bytes
  uint32_t LogicalRecNo = 0;
  uint32_t RecordAddress = 0;
};

class TReadAheadBuffer {
 public:
  // Frees the pools and the items; stores the sizes and the time to live (ms); the batch
  // and the cached count become invalid.
  void Init(uint32_t record_buffer_size, uint32_t key_buffer_size, uint32_t time_to_live);
  // Empties the batch and keeps the pools for reuse.
  void Clear();
  // Appends the next pooled item (allocated when the pool is used up); its buffers hold what
  // the item's last batch left there.
  TReadAheadBufferItem* AddItem();
  // Whether the batch holds items and now is at most filled-at + time to live; otherwise
  // clears it.
  bool IsValid(uint64_t now);

  // The item of record_address, or null.
  TReadAheadBufferItem* ItemOf(uint32_t record_address) const;
  // Position of record_address, searched from the end; -1 when absent.
  int IndexOf(uint32_t record_address) const;
  // The item after / before record_address's item; null at the ends or when absent.
  TReadAheadBufferItem* ItemAfter(uint32_t record_address) const;
  TReadAheadBufferItem* ItemBefore(uint32_t record_address) const;
  // The last item, or null.
  TReadAheadBufferItem* Last() const;
  // REQUIRES: 0 <= index < Count() (EAssertionFailed otherwise).
  void Delete(int index);
  TReadAheadBufferItem* GetItem(int index) const;
  int Count() const { return static_cast<int>(count_); }

  uint64_t FilledAt() const { return filled_at_; }
  void SetFilledAt(uint64_t tick) { filled_at_ = tick; }
  uint32_t TimeToLive() const { return time_to_live_; }
  uint32_t RecordCount() const { return record_count_; }
  void SetRecordCount(uint32_t count) { record_count_ = count; }
  bool RecordCountValid() const { return record_count_valid_; }
  void SetRecordCountValid(bool valid) { record_count_valid_ = valid; }
  int PoolSize() const { return static_cast<int>(pool_.size()); }

 private:
  // A pooled item and the buffers it points at.
  struct TPooled {
    TReadAheadBufferItem Item;
    std::unique_ptr<uint8_t[]> Record;
    std::unique_ptr<uint8_t[]> Key;
  };
  uint32_t record_buffer_size_ = 0;  // bytes of one pooled record buffer
  uint32_t key_buffer_size_ = 0;     // bytes of one pooled key buffer
  uint64_t filled_at_ = 0;           // tick when the batch was filled; 0 = empty
  uint32_t time_to_live_ = 0;        // ms a batch stays valid
  // Owned. The first count_ items are the batch in index order; items stay where they are
  // in memory while pooled, so an item handed out stays valid as more are added.
  std::vector<std::unique_ptr<TPooled>> pool_;
  size_t count_ = 0;
  uint32_t record_count_ = 0;
  bool record_count_valid_ = false;
};
