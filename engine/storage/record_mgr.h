// TRecordMgr: moves whole records between a caller's buffer and the table's record blocks.
//
// One record manager belongs to each open dataset. It owns the table's field layout and one
// staged blob per blob field, and keeps a copy of the last record it read (with the keep
// flag), added or wrote. Records are RecordSize-byte blocks of the table's record interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/blob_mgr.h"
#include "engine/storage/record_layout.h"

class TBaseIOInterface;
struct TPieceRead;

class TRecordMgr {
 public:
  TRecordMgr() = default;
  TRecordMgr(const TRecordMgr&) = delete;
  TRecordMgr& operator=(const TRecordMgr&) = delete;

  // The field layout; fill it before Open.
  TInternalFields& Fields() { return fields_; }
  const TInternalFields& Fields() const { return fields_; }
  // REQUIRES: not open (assertion "Setting record size when buffers set").
  void SetRecordSize(int size);
  int RecordSize() const { return record_size_; }

  // Keeps io (not owned), allocates a zeroed copy buffer, maps the fields and adds one
  // staged blob (state 1) per blob field in list order. With RecordSize 0 raises engine
  // error 8576 "TRecordMgr.Open".
  void Open(TBaseIOInterface* io);
  // Clears the field list and the blobs and frees the copy buffer.
  void Close();
  bool IsOpen() const { return !copy_.empty(); }

  // Writes record into a new block; returns its address.
  uint32_t AddRecord(const uint8_t* record);
  // Reads the record at address into destination; with keep also into the copy buffer, and
  // every blob goes back to state 1. With check, CheckRecord follows.
  void ReadRecord(uint32_t address, uint8_t* destination, bool keep, bool check = true);
  // Reads the records at the pieces' addresses into their buffers (their counts become the
  // record size), together where the interface can (TBaseIOInterface::ReadBlocks); neither
  // kept nor checked.
  void ReadRecords(TPieceRead* pieces, size_t count);
  // The records at addresses[0..count) are about to be read one by one: the pages they lie in
  // are asked of the system together (TBaseIOInterface::AskBlocksAhead). Returns how many
  // pages were not held.
  size_t AskRecordsAhead(const uint32_t* addresses, size_t count);
  // What ReadRecord with keep adds for a record just read (and checked) without it.
  void KeepRecord(const uint8_t* record);
  // Raises engine error 8962, naming the table and the page, for a string length or blob
  // reference of record (read from address) that its field cannot hold.
  void CheckRecord(uint32_t address, const uint8_t* record) const;
  // The record's bytes where the interface keeps them (page cache or memory block), valid
  // until the next block operation; null when the interface cannot hand them out.
  const uint8_t* ReadRecordRef(uint32_t address);
  // The bytes of the records at addresses[0..count), each checked (CheckRecord), from the
  // first on as far as they stand in pages the page cache holds
  // (TBaseIOInterface::CachedBlocks); valid together until the next block operation.
  // Returns how many were given.
  size_t CachedRecords(const uint32_t* addresses, size_t count, const uint8_t** records);
  // Overwrites the record at address.
  void WriteRecord(uint32_t address, const uint8_t* record);
  // Releases the record's block; every blob goes back to state 1.
  void DeleteRecord(uint32_t address);
  // Copies the last record read with keep, added or written to destination.
  void CopyBuffer(uint8_t* destination) const;

  TBlobMgr& Blobs() { return blobs_; }

 private:
  void CheckOpen(const char* context) const;

  // A field whose stored value carries its own length.
  struct TSizedField {
    int NullFlagOffset;
    int LengthOffset;  // the size marker, or the blob reference's length
    int AddressOffset; // blobs: the reference's address; -1 for strings
    uint32_t Most;     // longest value the field holds
  };

  TBaseIOInterface* io_ = nullptr;  // not owned
  TBlobMgr blobs_;                  // one per blob field, owned
  TInternalFields fields_;          // owned
  int record_size_ = 0;
  std::vector<uint8_t> copy_;       // the last record handled; empty while closed
  std::vector<TSizedField> sized_;  // the string and blob fields, checked on every read
};
