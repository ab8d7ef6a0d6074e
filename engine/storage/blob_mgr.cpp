// Staged blobs: the in-memory companions of a record's blob fields, used by the record
// manager and the dataset between reading a record and posting it. No I/O happens here.
#include "engine/storage/blob_mgr.h"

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
