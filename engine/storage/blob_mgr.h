// Staged blob values of one record: between reading a record and posting it, each blob
// field's contents are either still in the blob chain the record points at (state 1) or
// held in memory as the new value to be written when the record is posted (state 3). And the
// bounded cache of blob contents a dataset read while browsing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/stream.h"

// Blob states.
inline constexpr uint8_t kBlobStored = 1;  // the record's blob reference counts; read on demand
inline constexpr uint8_t kBlobStaged = 3;  // Data holds the new contents (maybe empty)

// One blob field of one record.
struct TBlob {
  uint32_t RecordAddress = 0;  // 0 in a record manager's blobs
  int32_t FieldIndex = 0;      // the blob field's FieldIndex
  uint8_t State = kBlobStored;
  TMemoryStream Data;  // staged contents, owned
};

// The staged blobs of a record manager or dataset; owns its blobs.
class TBlobMgr {
 public:
  // Appends an empty blob and returns it.
  TBlob* Add();
  // REQUIRES: 0 <= index < Count() (EAssertionFailed otherwise).
  TBlob* GetItem(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  // The first blob of field_index (and of record_address when that is not 0); null when none.
  TBlob* Find(uint32_t record_address, int32_t field_index) const;
  // Puts every blob back into state 1.
  void ResetStates();
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TBlob>> items_;  // owned, in order of addition
};

// Blob contents a dataset read while browsing, so that reading the same blob again reads no
// file: by (record address, field index), holding at most a number of bytes of contents. The
// least recently used contents go first when that is reached; the contents used last stay
// even when they alone are larger. Every memo a walk reads passes through here, so finding,
// adding and dropping take a few steps each and reuse their room: the entries live in slots
// of one array, in a list by their last use, found through an open-addressing index.
class TBlobCache {
 public:
  static constexpr size_t kDefaultByteLimit = size_t{128} << 10;

  explicit TBlobCache(size_t byte_limit = kDefaultByteLimit) : byte_limit_(byte_limit) {}

  // The contents cached for (address, field), now the most recently used; null when none.
  // Valid until the next change of the cache.
  const std::string* Find(uint32_t address, int32_t field);
  // Caches count bytes of data as the contents of (address, field), replacing what was
  // cached for it.
  void Put(uint32_t address, int32_t field, const void* data, size_t count);
  void Clear();
  size_t Count() const { return count_; }
  // Bytes of contents held.
  size_t Bytes() const { return bytes_; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct TSlot {
    uint64_t key = 0;
    std::string content;
    uint32_t newer = kNone;  // the next more recently used entry
    uint32_t older = kNone;  // the next less recently used entry; the next free slot
  };
  // A dropped entry's slot keeps its room for the next contents up to this size.
  static constexpr size_t kSpareRoom = 4096;

  static uint64_t Key(uint32_t address, int32_t field) {
    return (uint64_t{address} << 32) | static_cast<uint32_t>(field);
  }
  size_t Home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  // The index cell of key, or the empty cell where it would go. REQUIRES: an index.
  size_t CellOf(uint64_t key) const;
  // Empties cell, moving the cells after it that would not be found otherwise.
  void EraseCell(size_t cell);
  // An index of cells cells (a power of two), filled from the entries.
  void Rebuild(size_t cells);
  void Unlink(uint32_t slot);
  void LinkAsNewest(uint32_t slot);
  // Drops the least recently used contents; its slot becomes free.
  void DropOldest();

  size_t byte_limit_;
  size_t bytes_ = 0;
  size_t count_ = 0;
  std::vector<TSlot> slots_;
  std::vector<uint32_t> cells_;  // slot + 1 of an entry, 0 for an empty cell
  int shift_ = 64;               // 64 - log2 of the number of cells
  uint32_t newest_ = kNone, oldest_ = kNone;
  uint32_t free_ = kNone;  // the first free slot
};
