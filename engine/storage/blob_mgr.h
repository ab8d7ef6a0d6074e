// Staged blob values of one record: between reading a record and posting it, each blob
// field's contents are either still in the blob chain the record points at (state 1) or
// held in memory as the new value to be written when the record is posted (state 3).
#pragma once

#include <cstdint>
#include <memory>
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
