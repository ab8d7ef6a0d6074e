// The write side of the dataset core and its locking protocol: table read and write locks,
// the refresh of the table state after each lock (other programs' changes are seen through
// the table header's update counter), adding, updating and deleting records with every
// index kept in step, blob writes, and positioning on a record by its address.
//
// Every read or write operation follows one rule: when the lock it needs is not held at
// entry it takes it and releases it when it ends, normally or by an exception; a lock held
// at entry stays held.

#include <cstring>

#include "engine/storage/binary_le.h"
#include "engine/storage/blob_mgr.h"
#include "engine/storage/block_io.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/lock_manager.h"
#include "engine/storage/qvo_dataset.h"
#include "engine/storage/read_ahead_buffer.h"
#include "engine/storage/record_mgr.h"
#include "engine/storage/table_header.h"
#include "platform/core/exception.h"

namespace {
constexpr const char* kRecordOperationsUnit = "record_operations";
}  // namespace

// Takes the lock an operation needs unless it is held; Release ends it on the normal path,
// the destructor on the exceptional one (errors of that release are dropped so that the
// first error travels on).
class TQvoDataSet::TLockScope {
 public:
  TLockScope(TQvoDataSet& dataset, bool write) : dataset_(dataset) {
    taken_ = write ? !dataset.write_locked_ : !dataset.read_locked_;
    if (!taken_) return;
    // A write lock taken over a read lock gives the read lock back when it ends.
    restore_read_ = write && dataset.read_locked_;
    if (write)
      dataset.WriteLockTable();
    else
      dataset.ReadLockTable();
  }
  ~TLockScope() {
    if (!taken_) return;
    try {
      dataset_.UnlockTable();
      if (restore_read_) dataset_.ReadLockTable();
    } catch (...) {
    }
  }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;

  bool HeldAtEntry() const { return !taken_; }
  void Release() {
    if (!taken_) return;
    taken_ = false;
    dataset_.UnlockTable();
    if (restore_read_) dataset_.ReadLockTable();
  }

 private:
  TQvoDataSet& dataset_;
  bool taken_;
  bool restore_read_ = false;
};

// ---- locking

void TQvoDataSet::ReadLockTable() { TakeTableLock(false); }

void TQvoDataSet::WriteLockTable() { TakeTableLock(true); }

void TQvoDataSet::TakeTableLock(bool write) {
  database_->LockTable(*table_def_, write ? kLockWrite : kLockRead);
  read_locked_ = true;
  write_locked_ = write_locked_ || write;
  try {
    // A memory table lives in this process alone: while no memory block has changed since
    // this dataset last read the table's state, that state is still the table's.
    if (!write && memory_ && memory_changes_seen_ != 0 &&
        memory_changes_seen_ == MemoryBlockChanges())
      KeepTableState();
    else
      RefreshTableState();
  } catch (...) {
    read_locked_ = false;
    write_locked_ = false;
    try {
      database_->UnlockTable(*table_def_);
    } catch (...) {
    }
    throw;
  }
}

void TQvoDataSet::UnlockTable() {
  auto release = [&] {
    // The release may raise (it ends the change made under a write lock, which may fail to
    // reach the file), but the lock is gone either way.
    read_locked_ = false;
    write_locked_ = false;
    if (TBaseIOInterface* io = table_def_->RecordIO()) io->SetFirstEmptyValid(false);
    if (TBaseIOInterface* io = table_def_->BlobIO()) io->SetFirstEmptyValid(false);
    database_->UnlockTable(*table_def_);
  };
  if (write_locked_) {
    try {
      FlushTable();
    } catch (...) {
      release();
      throw;
    }
  }
  release();
}

void TQvoDataSet::BeginNestedRead() {
  if (nested_reads_ > 0) {
    ++nested_reads_;
    return;
  }
  nested_read_lock_ = false;
  if (!read_locked_) {
    ReadLockTable();
    nested_read_lock_ = true;
  }
  nested_reads_ = 1;
}

void TQvoDataSet::EndNestedRead() {
  if (nested_reads_ == 0 || --nested_reads_ > 0 || !nested_read_lock_) return;
  nested_read_lock_ = false;
  if (read_locked_) UnlockTable();
}

void TQvoDataSet::SetTableWriteLock(bool on) {
  CheckActive();
  if (write_locked_ == on) return;
  if (on)
    WriteLockTable();
  else
    UnlockTable();
}

void TQvoDataSet::LockRecord(uint32_t address) { database_->LockRecord(*table_def_, address); }

void TQvoDataSet::UnlockRecord(uint32_t address) { database_->UnlockRecord(*table_def_, address); }

void TQvoDataSet::RefreshTableState() {
  TTableHeader* header = table_def_->TableHeader();
  // Under locks this transaction took before, the header is as it last read or wrote it.
  const uint64_t serial = table_def_->Memory() ? 0 : database_->HeldLocksSerial();
  const bool header_read = header->ReadHeaderUnder(serial);
  const int32_t counter = static_cast<int32_t>(header->UpdateCounter());
  if (counter != change_counter_seen_) ForgetRangeEnds();
  change_counter_before_ = change_counter_seen_;
  change_counter_seen_ = counter;
  // A change that is only this dataset's own last write leaves its cached nodes current:
  // they are what it wrote.
  const bool only_own_write = own_write_known_ && counter == own_write_counter_;
  // Under the locks of this dataset's last lock, with no header write since but its own
  // (each raises the counter), the roots it holds are the header's: it took them at that
  // lock or saved them when it wrote.
  const bool roots_current = serial != 0 && roots_serial_ == serial && !header_read &&
                             (!TableChanged() || only_own_write);
  if (!roots_current) index_manager_->LoadRoots(TableChanged() && !only_own_write);
  roots_serial_ = serial;
  TakeFreeLists(*header);
  if (TableChanged()) {
    ForgetReadAhead();
    ClearPendingBlobs();
    // The filtered records were those of the table before another program's change: the
    // filter is evaluated again, under this lock, before anything is read through it. (This
    // dataset's own writes bring its filter up to date themselves.)
    if (!only_own_write) RefreshFilter();
  }
  memory_changes_seen_ = memory_ ? MemoryBlockChanges() : 0;
}

void TQvoDataSet::KeepTableState() {
  change_counter_before_ = change_counter_seen_;
  TakeFreeLists(*table_def_->TableHeader());
}

void TQvoDataSet::TakeFreeLists(const TTableHeader& header) {
  if (TBaseIOInterface* io = table_def_->RecordIO()) {
    io->SetFirstEmpty(header.RecordChainHead());
    io->SetFirstEmptyValid(true);
  }
  if (table_def_->UsesBlobs() && table_def_->BlobIO()) {
    table_def_->BlobIO()->SetFirstEmpty(header.BlobChainHead());
    table_def_->BlobIO()->SetFirstEmptyValid(true);
  }
}

void TQvoDataSet::DeferIndexKeys(const std::string& name) {
  CheckOpen();
  Assert(write_locked_, "Deferred index keys need the write lock", kRecordOperationsUnit);
  TIndexItem* index = index_manager_->FindIndex(name);
  if (!index) RaiseEngineError(9997, "TQvoDataSet.DeferIndexKeys", name, this);
  index->DeferKeys();
}

void TQvoDataSet::AddDeferredIndexKeys() {
  CheckOpen();
  index_manager_->AddDeferredKeys();
}

void TQvoDataSet::FlushTable() {
  if (!is_open_ || read_only_) return;
  // Keys held back go in before the roots are saved: they may change them.
  index_manager_->AddDeferredKeys();
  TTableHeader* header = table_def_->TableHeader();
  header->SetRecordChainHead(table_def_->RecordIO()->FirstEmpty());
  if (table_def_->UsesBlobs()) header->SetBlobChainHead(table_def_->BlobIO()->FirstEmpty());
  index_manager_->SaveRoots();
  if (header->Dirty()) {
    own_write_known_ = false;
    header->WriteHeader();
    own_write_counter_ = static_cast<int32_t>(header->UpdateCounter());
    own_write_known_ = true;
    ForgetReadAhead();
    ClearPendingBlobs();
  }
}

// ---- helpers

bool TQvoDataSet::SeekRecordKey(TIndexItem& index, const uint8_t* record) {
  index.SetSearchKeyFromRecord(record);
  return index.SeekKey(stExact) == 0;
}

bool TQvoDataSet::CursorOnRecordEntry(TIndexItem& index, const uint8_t* record,
                                      uint32_t address) const {
  const TBTree& tree = index.Tree();
  return address != 0 && tree.OnEntry() && index.CurrentRecAddr() == address &&
         KeyEntryMatchesRecord(tree.KeyFields(), tree.MaxKeySize(), tree.GetCurrentKeyBuf(),
                               record);
}

bool TQvoDataSet::CompareRecords(const uint8_t* a, const uint8_t* b, bool versions,
                                 bool header) const {
  bool result = true;
  if (header) {
    result = a[kRecStatusOffset] == 1 && b[kRecStatusOffset] == 1 &&
             static_cast<int32_t>(GetLE32(a + kRecTableStampOffset)) == table_stamp_ &&
             GetLE32(a + kRecLogicalRecNoOffset) == GetLE32(b + kRecLogicalRecNoOffset);
  }
  if (versions && result)
    result = GetLE32(a + kRecUpdateCountOffset) == GetLE32(b + kRecUpdateCountOffset);
  return result;
}

bool TQvoDataSet::IsOwnRecord(const uint8_t* buffer) const {
  return buffer[kRecStatusOffset] == 1 &&
         static_cast<int32_t>(GetLE32(buffer + kRecTableStampOffset)) == table_stamp_;
}

// ---- record operations

void TQvoDataSet::AddRecord(bool new_auto_inc, bool place_cursor) {
  CheckOpen();
  CheckPrivilegePresent(table_def_->TableRights(), kPrivInsertData);
  Assert(!record_buffer_.empty(), "Add record. RecBuf not assigned", kRecordOperationsUnit);
  TLockScope lock(*this, true);
  TTableHeader* header = table_def_->TableHeader();
  uint8_t* record = RecordBuffer();
  try {
    const TInternalFields& fields = record_mgr_->Fields();
    const int auto_inc = fields.AutoIncFieldIndex();
    int32_t counter = 0;
    if (auto_inc >= 0) {
      const int32_t next = static_cast<int32_t>(header->LastAutoIncValue()) + 1;
      const TInternalFieldItem& field = FieldItem(auto_inc);
      if (new_auto_inc) {
        record[field.NullFlagOffset] = kNullFlagPresent;
        PutLE32(record + field.DataOffset, static_cast<uint32_t>(next));
        counter = next;
      } else {
        const int32_t value = static_cast<int32_t>(GetLE32(record + field.DataOffset));
        counter = value >= next ? value : next - 1;
      }
    }
    const uint32_t logical = header->LastRecNo() + 1;
    PutLE32(record + kRecLogicalRecNoOffset, logical);
    PutLE32(record + kRecTableStampOffset, static_cast<uint32_t>(table_stamp_));
    record[kRecStatusOffset] = 1;

    for (int i = 0; i < index_manager_->Count(); ++i) {
      TIndexItem& index = *index_manager_->GetItem(i);
      // An index whose keys are deferred holds none that could clash (see DeferKeys).
      if (!index.KeysDeferred() && SeekRecordKey(index, record)) {
        RaiseEngineErrorFmt(9729, "TQvoDataSet.AddRecord", this, "Index %s",
                            index.IndexName.c_str());
      }
    }

    WriteBlobsToInterface(false);
    const uint32_t address = record_mgr_->AddRecord(record);
    Assert(address != 0, "Add record. RecAddr = 0", kRecordOperationsUnit);
    // The numbers count as handed out from the first write on, so that a failure below
    // never lets them be given twice.
    if (auto_inc >= 0) header->SetLastAutoIncValue(static_cast<uint32_t>(counter));
    header->SetLastRecNo(logical);

    // Each tree still stands where the key check left it: at the place of the key built
    // there, which nothing since has touched (the record and blob writes go to other blocks).
    int inserted = 0;
    try {
      for (; inserted < index_manager_->Count(); ++inserted) {
        TIndexItem& index = *index_manager_->GetItem(inserted);
        if (index.KeysDeferred())
          index.DeferKey(record, address);
        else
          index.InsertKey(address);
      }
    } catch (const std::exception&) {
      // Take the record out again: the keys already in, then its blobs and its slot.
      for (int i = 0; i < inserted; ++i) {
        try {
          TIndexItem& index = *index_manager_->GetItem(i);
          if (index.KeysDeferred())
            index.DropLastDeferredKey();
          else if (SeekRecordKey(index, record))
            index.DeleteKey();
        } catch (...) {
        }
      }
      try {
        WriteBlobsToInterface(true);
        record_mgr_->DeleteRecord(address);
      } catch (...) {
      }
      // Cached nodes may hold what the failed write did not store.
      index_manager_->ResetAllNodes();
      RaiseEngineErrorFmt(8581, "TQvoDataSet.AddRecord", this, "Failed to add key to Index %s",
                          index_manager_->GetItem(inserted)->IndexName.c_str());
    }

    record_state_ = 1;
    ForgetRangeEnds();
    if (place_cursor || FilterActive() || range_active_) {
      // The insert leaves the current index's cursor on the new entry unless its leaf split;
      // only then is the key sought again.
      TIndexItem& current = *index_manager_->CurrentIndex();
      if (current.KeysDeferred()) {
        SetRecBufTrailer(record, 0, address);
      } else {
        if (!current.Tree().Positioned() || current.CurrentRecAddr() != address)
          RefreshDataSetIndex(address);
        SetRecBufTrailer(record, current.RecNo(), address);
      }
      ClampToRange();
      if (lock.HeldAtEntry()) RefreshFilter();
    }
    ForgetReadAhead();
  } catch (...) {
    header->SetDirty(true);
    throw;
  }
  header->SetDirty(true);
  lock.Release();
}

void TQvoDataSet::MoveChangedKeys(const std::vector<int>& changed, const uint8_t* stored,
                                  const uint8_t* record, uint32_t address) {
  const char* context = "TQvoDataSet.UpdateRecord";
  const int count = static_cast<int>(changed.size());
  auto index_at = [&](int i) -> TIndexItem& {
    return *index_manager_->GetItem(changed[static_cast<size_t>(i)]);
  };
  for (int i = 0; i < count; ++i) {
    if (!SeekRecordKey(index_at(i), stored)) {
      RaiseEngineErrorFmt(8581, context, this, "Key not found in Index - %s. Index %d",
                          index_at(i).IndexName.c_str(), i);
    }
  }
  for (int i = 0; i < count; ++i) {
    try {
      SeekRecordKey(index_at(i), stored);
      index_at(i).DeleteKey();
    } catch (const EQvoDatabaseError&) {
      RaiseEngineErrorFmt(8581, context, this, "Failed to delete key from Index %s. Index %d",
                          index_at(i).IndexName.c_str(), i);
    }
  }
  for (int i = 0; i < count; ++i) {
    if (SeekRecordKey(index_at(i), record)) {
      RaiseEngineErrorFmt(8581, context, this,
                          "Unexpected key violation on update- Index %s. Index %d",
                          index_at(i).IndexName.c_str(), i);
    }
  }
  for (int i = 0; i < count; ++i) {
    try {
      SeekRecordKey(index_at(i), record);
      index_at(i).InsertKey(address);
    } catch (const EQvoDatabaseError&) {
      RaiseEngineErrorFmt(8581, context, this, "Failed to add key to index - Index %s. Index %d",
                          index_at(i).IndexName.c_str(), i);
    }
  }
}

void TQvoDataSet::RestoreChangedKeys(const std::vector<int>& changed, const uint8_t* stored,
                                     const uint8_t* record, uint32_t address) {
  index_manager_->ResetAllNodes();
  for (int position : changed) {
    TIndexItem& index = *index_manager_->GetItem(position);
    try {
      if (SeekRecordKey(index, record) && index.CurrentRecAddr() == address) index.DeleteKey();
      if (!SeekRecordKey(index, stored)) index.InsertKey(address);
    } catch (...) {
      index_manager_->ResetAllNodes();
    }
  }
}

void TQvoDataSet::UpdateRecord() {
  CheckOpen();
  CheckPrivilegePresent(table_def_->TableRights(), kPrivUpdateData);
  if (record_state_ == 0) RaiseEngineError(8710, "TQvoDataSet.UpdateRecord", "", this);
  std::vector<uint8_t> stored(static_cast<size_t>(record_buffer_size_), 0);
  std::vector<uint8_t> old_key(kMaxKeyBufferSize, 0);
  std::vector<uint8_t> new_key(kMaxKeyBufferSize, 0);
  std::vector<int> changed;
  TTableHeader* header = table_def_->TableHeader();
  uint32_t stored_address = 0;
  TLockScope lock(*this, true);
  try {
    uint8_t* record = RecordBuffer();
    stored_address = SeekCurrentKey(stExact, stored.data());
    if (stored_address == 0 || !CompareRecords(record, stored.data(), true, true))
      RaiseEngineError(8708, "TQvoDataSet.UpdateRecord", "", this);

    // Only an index whose key the change moves is searched and changed: one whose key stays
    // holds the record's entry where it was, and the new key can clash with no other.
    for (int i = 0; i < index_manager_->Count(); ++i) {
      TIndexItem& index = *index_manager_->GetItem(i);
      std::fill(old_key.begin(), old_key.end(), 0);
      std::fill(new_key.begin(), new_key.end(), 0);
      index.BuildKeyFromRecord(old_key.data(), stored.data());
      index.BuildKeyFromRecord(new_key.data(), record);
      if (std::memcmp(old_key.data(), new_key.data(), static_cast<size_t>(index.MaximumKeySize)) == 0)
        continue;
      if (SeekRecordKey(index, record) && index.CurrentRecAddr() != stored_address) {
        RaiseEngineErrorFmt(9729, "TQvoDataSet.UpdateRecord", this, "Index %s",
                            index.IndexName.c_str());
      }
      changed.push_back(i);
    }

    // The indexes change first and the record last; a failure on the way puts the old keys
    // back, so the stored record and its keys always agree.
    const uint32_t version = GetLE32(record + kRecUpdateCountOffset);
    try {
      MoveChangedKeys(changed, stored.data(), record, stored_address);
      PutLE32(record + kRecUpdateCountOffset, version + 1);
      WriteBlobsToInterface(false);
      record_mgr_->WriteRecord(stored_address, record);
    } catch (...) {
      PutLE32(record + kRecUpdateCountOffset, version);
      RestoreChangedKeys(changed, stored.data(), record, stored_address);
      throw;
    }

    ForgetRangeEnds();
    RefreshDataSetIndex(stored_address);
    SetRecBufTrailer(record, index_manager_->CurrentIndex()->RecNo(), stored_address);
    ClampToRange();
    if (lock.HeldAtEntry()) RefreshFilter();
    ForgetReadAhead();
    ClearPendingBlobs();
  } catch (...) {
    header->SetDirty(true);
    if (stored_address != 0) {
      try {
        UnlockRecord(stored_address);
      } catch (...) {
      }
    }
    throw;
  }
  header->SetDirty(true);
  lock.Release();
  UnlockRecord(stored_address);
}

int TQvoDataSet::DeleteRecord(const uint8_t* compare_buffer) {
  CheckPrivilegePresent(table_def_->TableRights(), kPrivDeleteData);
  Assert(!record_buffer_.empty(), "Delete record. RecBuf not assigned", kRecordOperationsUnit);
  TLockScope lock(*this, true);
  TTableHeader* header = table_def_->TableHeader();
  uint8_t* record = RecordBuffer();
  if (TableChanged() && GetCurrentRecAddr() != 0)
    record_mgr_->ReadRecord(GetCurrentRecAddr(), record, true);
  // The update counter counts too: a record another program changed or removed since it
  // was read is not deleted behind its back, and the refusal is the conflict error, so that
  // no caller takes it for a deletion. Nothing has changed, so the header stays as it is.
  if (compare_buffer && !CompareRecords(record, compare_buffer, true, true)) {
    lock.Release();
    RaiseEngineError(8708, "TQvoDataSet.DeleteRecord", "", this);
  }
  try {
    for (int i = 0; i < index_manager_->Count(); ++i) {
      TIndexItem& index = *index_manager_->GetItem(i);
      // An index whose cursor stands on the record's entry (the seek that found the record)
      // is there already: under the lock taken, a table changed since has its cursors reset.
      const TBTree& tree = index.Tree();
      if (tree.OnEntry() &&
          KeyEntryMatchesRecord(tree.KeyFields(), tree.MaxKeySize(), tree.GetCurrentKeyBuf(), record))
        continue;
      if (!SeekRecordKey(index, record)) {
        RaiseEngineErrorFmt(8708, "TQvoDataSet.DeleteRecord", this, "Index %s",
                            index.IndexName.c_str());
      }
    }
    const uint32_t address = index_manager_->GetItem(0)->CurrentRecAddr();
    // The keys go first, so no index entry ever points at a freed slot; when one cannot be
    // deleted, the keys already deleted are put back and the record stays whole.
    for (int i = 0; i < index_manager_->Count(); ++i) {
      TIndexItem& index = *index_manager_->GetItem(i);
      try {
        index.DeleteKey();
      } catch (const EQvoDatabaseError&) {
        index_manager_->ResetAllNodes();
        for (int j = 0; j < i; ++j) {
          try {
            TIndexItem& done = *index_manager_->GetItem(j);
            if (!SeekRecordKey(done, record)) done.InsertKey(address);
          } catch (...) {
            index_manager_->ResetAllNodes();
          }
        }
        RaiseEngineErrorFmt(8581, "TQvoDataSet.DeleteRecord", this,
                            "Failed to delete key from Index %s", index.IndexName.c_str());
      }
    }
    WriteBlobsToInterface(true);
    record_mgr_->DeleteRecord(address);

    record_state_ = 0;
    ForgetRangeEnds();
    read_ahead_direction_ = 0;
    ForgetReadAhead();
    ClearPendingBlobs();
    if (FindNearest(stFirstAtOrAbove) || FindNearest(stLastAtOrBelow)) ClampToRange();
    if (lock.HeldAtEntry()) RefreshFilter();
  } catch (...) {
    header->SetDirty(true);
    throw;
  }
  header->SetDirty(true);
  lock.Release();
  return 0;
}

void TQvoDataSet::WriteBlobsToInterface(bool deleting) {
  TBlobMgr& blobs = record_mgr_->Blobs();
  uint8_t* record = RecordBuffer();
  for (int b = 0; b < blobs.Count(); ++b) {
    TBlob* blob = blobs.GetItem(b);
    TInternalFieldItem* field = record_mgr_->Fields().GetField(blob->FieldIndex);
    if (!field)
      RaiseEngineError(8581, "TQvoDataSet.WriteBlobsToInterface", "Blob field not found", this);
    if (deleting) {
      blob->Data.Clear();
      blob->State = kBlobStaged;
    }
    if (blob->State != kBlobStaged) continue;
    const bool has_old = record[field->NullFlagOffset] != kNullFlagNull;
    uint32_t address = has_old ? GetLE32(record + field->DataOffset) : 0;
    const uint32_t old_length = has_old ? GetLE32(record + field->DataOffset + 4) : 0;
    uint32_t length = 0;
    const uint32_t size = static_cast<uint32_t>(blob->Data.Size());
    blob->Data.SetPosition(0);
    if (has_old && address != 0 && size > 0) {
      // An old value of at most a page is read as a look-up's pages, not as the start of a
      // run: the row's record, read twice for the edit, often lies on the page just before
      // it, which would otherwise look like a walk reading on.
      TCacheMgr* cache = FilePageCache();
      TLookUpReadScope look_up(cache != nullptr && old_length <= cache->PageSize() ? cache
                                                                                   : nullptr);
      address = blob_interface_->UpdateBlob(address, old_length, blob->Data);
      length = size;
    } else if (has_old && address != 0) {
      blob_interface_->FreeBlob(address);
      address = 0;
    } else if (size > 0) {
      address = blob_interface_->WriteBlob(blob->Data);
      length = size;
    } else {
      address = 0;
    }
    PutLE32(record + field->DataOffset, address);
    PutLE32(record + field->DataOffset + 4, length);
    record[field->NullFlagOffset] = length != 0 ? kNullFlagPresent : kNullFlagNull;
  }
}

void TQvoDataSet::MarkBlobsStored() { record_mgr_->Blobs().ResetStates(); }

void TQvoDataSet::RefreshDataSetIndex(uint32_t address) {
  CheckOpen();
  TIndexItem& index = *index_manager_->CurrentIndex();
  // The key just inserted leaves the cursor on its entry unless its leaf split.
  if (index.Tree().OnEntry() && index.CurrentRecAddr() == address) return;
  if (!SeekRecordKey(index, RecordBuffer()))
    RaiseEngineError(8708, "TQvoDataSet.RefreshDataSetIndex", "", this);
  if (index.CurrentRecAddr() != address) DBLogger().AddLog(table_name_, "RefreshDataSetIndex failed");
}

uint32_t TQvoDataSet::SeekCurrentKey(int seek_type, uint8_t* buffer) {
  CheckOpen();
  TIndexItem& index = *index_manager_->CurrentIndex();
  std::vector<uint8_t> image(static_cast<size_t>(record_buffer_size_), 0);
  record_mgr_->CopyBuffer(image.data());
  bool found;
  if (seek_type == stExact && CursorOnRecordEntry(index, image.data(), GetRecBufAddr(RecordBuffer()))) {
    found = true;
  } else {
    index.SetSearchKeyFromRecord(image.data());
    if (seek_type == stNearest)
      found = index.SeekKey(stFirstAtOrAbove) == 0 || index.SeekKey(stLastAtOrBelow) == 0;
    else
      found = index.SeekKey(seek_type) == 0;
  }
  if (!found) return 0;
  const uint32_t address = index.CurrentRecAddr();
  Assert(address != 0, "Address of 0 return from successful search", kRecordOperationsUnit);
  const bool own = buffer == nullptr || buffer == RecordBuffer();
  buffer = ResolveBuffer(buffer);
  record_mgr_->ReadRecord(address, buffer, own);
  SetRecBufTrailer(buffer, index.RecNo(), address);
  if (seek_type == stNearest) {
    ForgetRangeEnds();
    ClampToRange();
  }
  return address;
}

bool TQvoDataSet::ReSeek(uint8_t* buffer, bool exact) {
  TLockScope lock(*this, false);
  ForgetReadAhead();
  const bool found = SeekCurrentKey(exact ? stExact : stNearest, buffer) != 0;
  lock.Release();
  return found;
}

bool TQvoDataSet::FindNearest(int seek_type) {
  TIndexItem& index = *index_manager_->CurrentIndex();
  // The record's entry was the last one the index deleted. In an index without the hidden
  // record number, whose entries differ in their values, the entry that followed it in its
  // leaf is the first at or above the record's key, found without a search; an index with
  // it searches.
  TBTree& tree = index.Tree();
  bool hidden = false;
  for (int i = 0; i < tree.KeyFields().Count(); ++i)
    hidden = hidden || tree.KeyFields().GetItem(i)->Hidden;
  if (seek_type != stFirstAtOrAbove || hidden || !tree.StayAfterDelete()) {
    index.SetSearchKeyFromRecord(RecordBuffer());
    if (index.SeekKey(seek_type) != 0) return false;
  }
  const uint32_t address = index.CurrentRecAddr();
  record_mgr_->ReadRecord(address, RecordBuffer(), true);
  SetRecBufTrailer(nullptr, index.RecNo(), address);
  record_state_ = 1;
  return true;
}

bool TQvoDataSet::SetToRecord(uint32_t address, const uint8_t* source_buffer, bool re_seek,
                              bool check) {
  CheckOpen();
  if (address == 0) {
    RaiseEngineError(8581, "TQvoDataSet.SetToRecord", "Invalid address of 0 for SetToRecord",
                     this);
  }
  TLockScope lock(*this, false);
  uint8_t* record = RecordBuffer();
  record_mgr_->ReadRecord(address, record, false);
  int seek_type;
  if (IsOwnRecord(record)) {
    if (re_seek) record_mgr_->KeepRecord(record);
    if (check && source_buffer && !CompareRecords(record, source_buffer, false, true))
      RaiseEngineError(8708, "TQvoDataSet.SetToRecord", "", this);
    seek_type = stExact;
  } else {
    if (source_buffer)
      std::memcpy(record, source_buffer, static_cast<size_t>(record_buffer_size_));
    else
      record_mgr_->CopyBuffer(record);
    seek_type = stNearest;
  }
  bool result = true;
  if (re_seek) {
    TIndexItem& index = *index_manager_->CurrentIndex();
    bool found;
    if (seek_type == stExact && CursorOnRecordEntry(index, record, address)) {
      found = true;
    } else {
      index.SetSearchKeyFromRecord(record);
      if (seek_type == stNearest)
        found = index.SeekKey(stFirstAtOrAbove) == 0 || index.SeekKey(stLastAtOrBelow) == 0;
      else
        found = index.SeekKey(seek_type) == 0;
    }
    if (!found) {
      if (index.RecordCount() > 0) RaiseEngineError(8708, "TQvoDataSet.SetToRecord", "", this);
      result = false;
    } else {
      uint32_t at = address;
      if (seek_type == stNearest) {
        at = index.CurrentRecAddr();
        Assert(at != 0, "The record cannot be found - the address is invalid", kRecordOperationsUnit);
        record_mgr_->ReadRecord(at, record, true);
      }
      record_state_ = 1;
      SetRecBufTrailer(record, index.RecNo(), at);
    }
  }
  lock.Release();
  return result;
}

bool TQvoDataSet::SetToRecBuf(const uint8_t* buffer, bool check, bool re_seek) {
  CheckOpen();
  if (!buffer) return false;
  return SetToRecord(GetRecBufAddr(buffer), buffer, re_seek, check);
}

bool TQvoDataSet::GotoBookmarkAddr(const uint8_t* bookmark) {
  CheckOpen();
  if (!bookmark) return false;
  try {
    return SetToRecord(GetLE32(bookmark), nullptr, true, false);
  } catch (...) {
    return false;
  }
}

bool TQvoDataSet::DataSetSetToFlags(uint32_t address, uint32_t version) {
  bool ok = false;
  try {
    ok = SetToRecord(address, nullptr, true, false) && GetRecordVersion() == version;
  } catch (const EQvoDatabaseError&) {
    ok = false;
  }
  if (!ok) RaiseEngineError(8708, "TQvoDataSet.DataSetSetToFlags", "", this);
  if (TRecordBuffer active = ActiveBuffer())
    std::memcpy(active, RecordBuffer(), static_cast<size_t>(record_buffer_size_));
  return true;
}
