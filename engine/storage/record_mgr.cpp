// Record manager: whole records to and from the table's record blocks through the record
// block interface, with a copy of the last record handled and the staged blobs of the
// record's blob fields. Sits on the block interfaces, under the dataset core.
#include "engine/storage/record_mgr.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/storage/binary_le.h"
#include "engine/storage/block_io.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/engine_errors.h"
#include "platform/core/exception.h"

// The size is fixed while the manager is open because Open sizes copy_ from it: block calls pass
// record_size_ while the copies use copy_.size(), so the two must stay equal.
void TRecordMgr::SetRecordSize(int size) {
  Assert(copy_.empty(), "Setting record size when buffers set", "record_mgr");
  record_size_ = size;
}

void TRecordMgr::CheckOpen(const char* context) const {
  if (copy_.empty() || io_ == nullptr)
    RaiseEngineError(8576, context, "Record manager is not open");
}

void TRecordMgr::Open(TBaseIOInterface* io) {
  if (record_size_ <= 0) RaiseEngineError(8576, "TRecordMgr.Open");
  if (io == nullptr) RaiseEngineError(8576, "TRecordMgr.Open", "IO Interface is unassigned");
  // A non-empty copy_ is what IsOpen and CheckOpen take as open; the size check above ensures at
  // least one byte here.
  copy_.assign(static_cast<size_t>(record_size_), 0);
  io_ = io;
  fields_.BuildFieldMap();
  fields_.SetRecordSize(record_size_);
  blobs_.Clear();
  sized_.clear();
  for (int i = 0; i < fields_.Count(); ++i) {
    const TInternalFieldItem& field = *fields_.GetItem(i);
    // AddressOffset -1 marks the entry as a string for CheckRecord, and a negative maximum length
    // becomes 0 before the unsigned cast.
    if (field.IsVariable && field.SizeMarkerOffset > 0) {
      sized_.push_back({field.NullFlagOffset, field.SizeMarkerOffset, -1,
                        static_cast<uint32_t>(std::max(field.GetMaxDataLength(), 0))});
    }
    if (!IsBlobFieldType(field.DataType())) continue;
    // A blob field holds an eight-byte reference: the address at DataOffset, the length four bytes
    // on. Its limit is the largest signed 32-bit value.
    sized_.push_back({field.NullFlagOffset, field.DataOffset + 4, field.DataOffset,
                      static_cast<uint32_t>(std::numeric_limits<int32_t>::max())});
    TBlob* blob = blobs_.Add();
    blob->FieldIndex = field.FieldIndex;
    blob->State = kBlobStored;
  }
}

// Strings are checked whatever their null flag says, blobs only when flagged present. With Most
// 10, a marker of 10 passes and 11 raises.
void TRecordMgr::CheckRecord(uint32_t address, const uint8_t* record) const {
  for (const TSizedField& field : sized_) {
    if (field.AddressOffset < 0) {
      const uint32_t length = GetLE16(record + field.LengthOffset);
      if (length > field.Most) {
        RaiseDamageError(kErrCorruptFile, "TRecordMgr.ReadRecord", io_->Label(), address,
                         "a text of %u bytes in a field of %u", length, field.Most);
      }
    } else if (record[field.NullFlagOffset] == kNullFlagPresent) {
      const uint32_t length = GetLE32(record + field.LengthOffset);
      // A present blob needs both a length and an address; an empty one is stored with its flag
      // null, so zero in either means damage.
      if (length == 0 || length > field.Most || GetLE32(record + field.AddressOffset) == 0) {
        RaiseDamageError(kErrCorruptFile, "TRecordMgr.ReadRecord", io_->Label(), address,
                         "a blob reference of %u bytes at address %u", length,
                         GetLE32(record + field.AddressOffset));
      }
    }
  }
}

// The field list goes too, so it must be filled again before the next Open. sized_ stays until
// Open rebuilds it.
void TRecordMgr::Close() {
  fields_.Clear();
  blobs_.Clear();
  copy_.clear();
  copy_.shrink_to_fit();
  io_ = nullptr;
}

uint32_t TRecordMgr::AddRecord(const uint8_t* record) {
  CheckOpen("TRecordMgr.AddRecord");
  const uint32_t address = io_->AllocateNewAddress(static_cast<uint32_t>(record_size_), record);
  // Copied only after the block is allocated, so a raise there leaves the former copy. Blob states
  // stay as they are, unlike in KeepRecord.
  std::memcpy(copy_.data(), record, copy_.size());
  return address;
}

void TRecordMgr::ReadRecord(uint32_t address, uint8_t* destination, bool keep, bool check) {
  CheckOpen("TRecordMgr.ReadRecord");
  io_->ReadBlock(address, static_cast<uint32_t>(record_size_), destination);
  // The check runs on bytes already in destination: when it raises, the caller's buffer is
  // overwritten, but copy_ and the blob states are unchanged.
  if (check) CheckRecord(address, destination);
  if (keep) KeepRecord(destination);
}

void TRecordMgr::ReadRecords(TPieceRead* pieces, size_t count) {
  CheckOpen("TRecordMgr.ReadRecords");
  for (size_t i = 0; i < count; ++i) pieces[i].count = static_cast<uint32_t>(record_size_);
  io_->ReadBlocks(pieces, count);
}

size_t TRecordMgr::AskRecordsAhead(const uint32_t* addresses, size_t count) {
  CheckOpen("TRecordMgr.AskRecordsAhead");
  std::vector<TPieceRead> pieces;
  pieces.reserve(count);
  // The pieces carry null buffers because this call only announces the reads; no record bytes are
  // delivered.
  for (size_t i = 0; i < count; ++i)
    pieces.push_back({nullptr, static_cast<uint32_t>(record_size_), addresses[i]});
  return io_->AskBlocksAhead(pieces.data(), pieces.size());
}

// Does not call CheckOpen; the caller must have the manager open and pass at least copy_.size()
// bytes.
void TRecordMgr::KeepRecord(const uint8_t* record) {
  std::memcpy(copy_.data(), record, copy_.size());
  blobs_.ResetStates();
}

const uint8_t* TRecordMgr::ReadRecordRef(uint32_t address) {
  CheckOpen("TRecordMgr.ReadRecordRef");
  return io_->ReadBlockByRef(address, static_cast<uint32_t>(record_size_));
}

size_t TRecordMgr::CachedRecords(const uint32_t* addresses, size_t count,
                                 const uint8_t** records) {
  CheckOpen("TRecordMgr.ReadRecord");
  const size_t given =
      io_->CachedBlocks(addresses, count, static_cast<uint32_t>(record_size_), records);
  // One damaged record raises for the whole call, even when those before it passed. Tables without
  // string or blob fields skip the loop.
  if (!sized_.empty())
    for (size_t i = 0; i < given; ++i) CheckRecord(addresses[i], records[i]);
  return given;
}

void TRecordMgr::WriteRecord(uint32_t address, const uint8_t* record) {
  CheckOpen("TRecordMgr.WriteRecord");
  io_->WriteBlock(address, static_cast<uint32_t>(record_size_), record);
  // As in AddRecord, the copy follows the block write, so a failed write leaves it at the earlier
  // record.
  std::memcpy(copy_.data(), record, copy_.size());
}

// copy_ is left alone, so CopyBuffer can still hand out the deleted record if it was the last one
// handled.
void TRecordMgr::DeleteRecord(uint32_t address) {
  CheckOpen("TRecordMgr.DeleteRecord");
  io_->ReleaseBlock(address, static_cast<uint32_t>(record_size_));
  blobs_.ResetStates();
}

void TRecordMgr::CopyBuffer(uint8_t* destination) const {
  // While closed nothing is copied and destination keeps its bytes.
  if (!copy_.empty()) std::memcpy(destination, copy_.data(), copy_.size());
}
