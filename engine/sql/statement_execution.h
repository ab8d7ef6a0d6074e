// Taking back a failed INSERT, UPDATE or DELETE on a memory table. A statement on disk tables
// runs inside a transaction, whose rollback takes back whatever it changed before it failed;
// memory tables have no transactions, so the statement keeps the before-images of the rows it
// is about to change and puts them back when it fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/qvo_dataset.h"

// The before-images of the rows one statement changes in a memory table. Restore takes the
// table back to how it stood at construction (for the rows saved): rows added since are
// removed, changed rows get their values back (same address and record number; their update
// counter moves on, as with any write), deleted rows
// come back with their record number, update counter and auto-increment value (at a new
// address), and the table's record-number and auto-increment counters are set back.
class TRowChangeUndo {
 public:
  // table: the statement's target, open; not owned, outlives this object. Notes the table's
  // counters.
  explicit TRowChangeUndo(TQvoDataSet& table);
  TRowChangeUndo(const TRowChangeUndo&) = delete;
  TRowChangeUndo& operator=(const TRowChangeUndo&) = delete;

  // Keeps the images (blob contents included) of the rows at addresses, or of every row
  // with all. Call before the first change.
  void SaveRows(bool all, const std::vector<uint32_t>& addresses);
  // Puts the table back. Raises when a row cannot be put back.
  void Restore();

 private:
  struct TSavedRow {
    std::vector<uint8_t> image;      // the stored record
    std::vector<std::string> blobs;  // content per entry of blob_fields_; empty for Null
  };
  // Writes row's values over the stored record at address, when they differ.
  void PutBack(const TSavedRow& row, uint32_t address);
  // Adds row again under its own record number.
  void AddBack(const TSavedRow& row);
  // Stages content (empty: Null) for blob field i of the table's record buffer.
  void StageBlob(int i, const std::string& content);

  TQvoDataSet& table_;
  uint32_t last_rec_no_ = 0;    // the table's last record number at construction
  uint32_t last_auto_inc_ = 0;  // its last auto-increment value
  int record_size_ = 0;         // stored record size (the buffer without its trailer)
  std::vector<int> blob_fields_;
  std::vector<TSavedRow> rows_;  // in the order saved
};
