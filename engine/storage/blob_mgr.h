// Staged blob values of one record: between reading a record and posting it, each blob
// field's contents are either still in the blob chain the record points at (state 1) or
// held in memory as the new value to be written when the record is posted (state 3). And the
// bounded cache of blob contents a dataset read while browsing.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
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
// even when they alone are larger.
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
  size_t Count() const { return index_.size(); }
  // Bytes of contents held.
  size_t Bytes() const { return bytes_; }

 private:
  struct TEntry {
    uint64_t key;
    std::string content;
  };
  using TEntries = std::list<TEntry>;  // most recently used first
  using TIndex = std::unordered_map<uint64_t, TEntries::iterator>;
  // A dropped entry keeps its room for the next contents up to this size.
  static constexpr size_t kSpareRoom = 4096;

  static uint64_t Key(uint32_t address, int32_t field) {
    return (uint64_t{address} << 32) | static_cast<uint32_t>(field);
  }
  // Drops the least recently used contents, keeping its entry and index slot as spares.
  void DropOldest();

  size_t byte_limit_;
  size_t bytes_ = 0;
  TEntries entries_;
  TIndex index_;          // the place of each key in entries_
  TEntries spare_;        // at most one dropped entry, reused by the next Put
  TIndex::node_type spare_slot_;  // the index slot of a dropped entry, likewise
};
