// The dataset core: opening and closing one table of a database, the dataset's record
// buffers with their trailer, bookmarks, and field access by raw bytes, Variants and
// streams. It sits on the database component (which lends it the table definition and its
// block interfaces) and on the record, index and blob layers below; the record operations
// and the locking protocol are in record_operations.cpp.

#include "engine/storage/qvo_dataset.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/storage/binary_le.h"
#include "engine/storage/blob_mgr.h"
#include "engine/storage/block_io.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_file.h"
#include "engine/storage/read_ahead_buffer.h"
#include "engine/storage/record_mgr.h"
#include "engine/storage/table_header.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/db/db_error.h"
#include "platform/db/time_stamp.h"

namespace {

constexpr const char* kQvoDatasetUnit = "qvo_dataset";
// Where blob reads of a record buffer report from.
constexpr const char* kBlobReadContext = "TQvoDataSet.DataSetGetFieldDataFromRecBuf";

}  // namespace

// The managers are owned by the dataset and live as long as it does; opening a table fills them
// and closing empties them again. The ANSI collation is a starting value that InternalOpenDataSet
// replaces with the one of the table's sort order.
TQvoDataSet::TQvoDataSet()
    : table_def_(std::make_unique<TTableDef>()),
      record_mgr_(std::make_unique<TRecordMgr>()),
      index_manager_(std::make_unique<TIndexManager>()),
      blob_interface_(std::make_unique<TBlobInterface>()),
      read_ahead_(std::make_unique<TReadAheadBuffer>()),
      collation_(SortOrderCollation(soANSI)) {}

// An exception leaving a destructor would end the program, so both steps swallow theirs. Closing
// comes first because it hands the table definition back through database_, and unregistering is
// still tried when closing has failed.
TQvoDataSet::~TQvoDataSet() {
  try {
    CloseDataSet();
  } catch (...) {
  }
  if (database_ && registered_as_client_) {
    try {
      database_->UnRegisterClient(static_cast<TDataSet*>(this));
    } catch (...) {
    }
  }
}

// ---- properties

void TQvoDataSet::SetDataBase(TQvoDataBase* value) {
  // The database may change only while the dataset is closed: CloseDataSet returns the table
  // definition to database_, which must still be the one that opened it.
  CheckClosed();
  // Internal tables do not register as clients, so the flag, not the pointer alone, tells whether
  // there is a registration to undo. It must be undone before database_ is overwritten.
  if (database_ && registered_as_client_) {
    database_->UnRegisterClient(static_cast<TDataSet*>(this));
    registered_as_client_ = false;
  }
  database_ = value;
  if (value) {
    if (!table_def_->InternalTable()) {
      value->RegisterClient(static_cast<TDataSet*>(this));
      registered_as_client_ = true;
    }
    // A provisional sort order; opening a table replaces it with the one in the table definition.
    sort_order_ = value->DefaultSortOrder();
  }
}

// Runs CloseCursorBuffers and not CloseDataSet, so no lock is released and no definition is handed
// back here. Afterwards is_open_ is false and database_ is null, which leaves the destructor
// nothing to close or unregister.
void TQvoDataSet::DataBaseFreed() {
  CloseCursorBuffers();
  if (database_ && registered_as_client_) database_->UnRegisterClient(static_cast<TDataSet*>(this));
  database_ = nullptr;
  registered_as_client_ = false;
}

void TQvoDataSet::SetTableName(const std::string& value) {
  CheckClosed();
  table_name_ = value;
}

void TQvoDataSet::SetReadOnly(bool value) {
  CheckClosed();
  read_only_ = value;
}

void TQvoDataSet::SetMemory(bool value) {
  CheckClosed();
  memory_ = value;
}

void TQvoDataSet::SetEncryptionLevel(TEncryptionLevel value) {
  CheckClosed();
  encryption_level_ = value;
}

// ---- checks

void TQvoDataSet::CheckConnected() const {
  if (!database_) RaiseEngineError(10112, "TQvoDataSet.CheckConnected", "", this);
}

void TQvoDataSet::CheckOpen() const {
  if (!is_open_) DatabaseError("Cannot perform this operation on a closed dataset", Name());
}

void TQvoDataSet::CheckClosed() const {
  if (is_open_) DatabaseError("Cannot perform this operation on an open dataset", Name());
}

void TQvoDataSet::CheckIndexesPresent() const {
  if (index_manager_->Count() == 0)
    RaiseEngineError(9997, "TQvoDataSet.CheckIndexesPresent", "", this);
}

// One matching bit is enough: a needed mask of insert and delete passes when just insert is
// granted. Callers that need several rights together must check them one at a time. Internal
// tables pass without a check.
void TQvoDataSet::CheckPrivilegePresent(uint32_t granted, uint32_t needed) const {
  if (!table_def_->InternalTable() && (granted & needed) == 0)
    RaiseEngineError(10624, "TQvoDataSet.CheckPrivilegePresent", "", this);
}

// True when none of the three rights is granted; a table that allows inserting but neither
// deleting nor updating gives false.
bool TQvoDataSet::HasNoModifyRights() const {
  return (table_def_->TableRights() &
          (kPrivInsertData | kPrivDeleteData | kPrivUpdateData)) == 0;
}

// Rights narrow the platform fields and do not widen them: a field is hidden or made read-only
// here, but not shown or made writable again. Fields without a positive number, or without a
// column of the same name in the table, are left as they are.
void TQvoDataSet::ApplyFieldRights() {
  TFields& fields = Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    TField& field = fields[i];
    if (field.FieldNo() <= 0) continue;
    const TInternalFieldItem* item = record_mgr_->Fields().FindField(field.FieldName());
    if (!item) continue;
    const uint32_t rights = static_cast<uint32_t>(item->FieldRights);
    if ((rights & kPrivReadData) == 0) field.SetVisible(false);
    if ((rights & kPrivUpdateData) == 0 && !field.ReadOnly()) field.SetReadOnly(true);
  }
}

// ---- opening and closing

bool TQvoDataSet::DataSetOpen() {
  CheckConnected();
  if (table_name_.empty())
    RaiseEngineError(10024, "TQvoDataSet.DataSetOpen", table_name_, this);
  // The same definition object serves one opening after another, so what the last table left must
  // go first. The memory flag is set before OpenTableDef is handed the object.
  table_def_->Clear();
  table_def_->SetMemory(memory_);
  database_->OpenTableDef(table_name_, *table_def_);
  try {
    // For an encrypted table, the name obtained from the alternative name with the configured key
    // must be the table's own. A key that does not fit is thus reported before the record layer is
    // opened.
    if (table_def_->EncryptionLevel() != encNone) {
      std::string name = TableAltName(table_def_->AltName(), encWeak, TQvoKeySettings().WeakKey);
      // The result may be padded with zero bytes; the name ends at the first one. If there is
      // none, find gives npos and substr keeps the whole string.
      name = name.substr(0, name.find('\0'));
      // Table names compare without case; the stored name may be spelt otherwise.
      if (!SameText(name, table_name_)) {
        RaiseEngineError(8961, "TQvoDataSet.DataSetOpen",
                         "The encrpytion key is not valid or corrupted", this);
      }
    }
    // A read-only database makes its tables read-only too, except memory tables. A dataset already
    // set to read-only stays so in a writable database.
    read_only_ = read_only_ || (database_->ReadOnly() && !memory_);
    InternalOpenDataSet();
    // Must follow InternalOpenDataSet, because the read-ahead buffer is sized from the record
    // buffer and from the current index chosen there.
    ResetReadAhead();
    read_ahead_enabled_ = !memory_;
    read_ahead_direction_ = 3;
  } catch (...) {
    // The record, index and blob layers work on block interfaces lent by the definition, so they
    // are closed before it. If the failure came before is_open_ was set, CloseCursorBuffers
    // returns at once and the definition is still closed.
    CloseCursorBuffers();
    database_->CloseTableDef(*table_def_);
    throw;
  }
  return true;
}

// Builds the working state in order of dependence: the record layer, the buffers, the indexes, the
// blobs and then the current index. On failure it gives back just the lock it took and rethrows;
// DataSetOpen frees the rest.
void TQvoDataSet::InternalOpenDataSet() {
  if (is_open_) RaiseEngineError(10031, "TQvoDataSet.InternalOpenDataSet", "", this);
  // The lock is taken before the index manager exists; RefreshTableState then only reads the
  // header.
  const bool locked_here = !read_locked_;
  // A read lock held by the caller is kept: both the normal end and the error path unlock only if
  // the lock was taken here.
  if (locked_here) ReadLockTable();
  try {
    TTableDef& def = *table_def_;
    encryption_level_ = def.EncryptionLevel();
    change_counter_seen_ = 0;
    change_counter_before_ = 1;
    memory_changes_seen_ = 0;
    TInternalFields& def_fields = def.InternalFields();
    for (int i = 0; i < def_fields.Count(); ++i)
      def_fields.GetItem(i)->AuxText = def_fields.GetItem(i)->FieldName;

    record_mgr_->Fields().Assign(def_fields);
    record_mgr_->SetRecordSize(def.RecordSize());
    // With a record size of 0 the buffers would hold nothing but the trailer and field offsets
    // would lead out of them, so the table is refused before the record manager is opened.
    if (def.RecordSize() == 0) {
      RaiseEngineErrorFmt(8581, "TQvoDataSet.InternalOpenDataSet", this,
                          "%s has not been set or is out of range", "RecordSize");
    }
    record_mgr_->Open(def.RecordIO());
    // Rights travel with the field items of the definition.
    for (int i = 0; i < def_fields.Count(); ++i)
      record_mgr_->Fields().GetItem(i)->FieldRights = def_fields.GetItem(i)->FieldRights;

    // Each record buffer is the record image followed by the trailer. For a record of 100 bytes
    // the address lies at 100, the record number at 104 and the bound flag at 108.
    record_buffer_size_ = def.RecordSize() + kRecBufTrailerSize;
    const size_t size = static_cast<size_t>(record_buffer_size_);
    record_buffer_.assign(size, 0);
    filter_record_buffer_.assign(size, 0);
    table_stamp_ = def.TableID() * 16 + 9;
    for (int i = 0; i < 2; ++i) {
      range_record_buffers_[i].assign(size, 0);
      range_key_buffers_[i].assign(kMaxKeyBufferSize, 0);
      range_key_modes_[i].clear();
      range_end_located_[i] = false;
    }
    range_active_ = false;
    range_non_empty_ = false;
    is_open_ = true;  // the buffers exist from here; CloseCursorBuffers frees them
    InitRangeBuffer(0);
    InitRangeBuffer(1);

    sort_order_ = def.SortOrder();
    // The collation has to be in place before the index manager is opened, since string keys must
    // be compared in the order in which the table's indexes were built.
    collation_ = SortOrderCollation(sort_order_);
    index_manager_->SetCollation(collation_);
    def.RepairKeyIndexNames();
    index_manager_->Assign(def.InternalIndexDefs());
    index_manager_->AssignKeyFields(def.KeyFields());
    index_manager_->SetIOInterface(def.IndexIO());
    index_manager_->SetTableHeader(def.TableHeader());
    index_manager_->Open();

    // A blob column needs a block size for the blob interface. Without this check, a definition
    // that denies having blobs would leave the interface unopened and the fault would show up only
    // at the first blob read.
    if (record_mgr_->Fields().UsesBlobs() && (!def.UsesBlobs() || def.DefaultBlobSize() == 0)) {
      RaiseEngineErrorFmt(8581, "TQvoDataSet.InternalOpenDataSet", this,
                          "%s has not been set or is out of range", "DefaultBlobSize");
    }
    blob_interface_->SetIOInterface(def.BlobIO());
    if (def.UsesBlobs()) {
      blob_interface_->SetBlockSize(static_cast<uint32_t>(def.DefaultBlobSize()));
      blob_interface_->Open();
    }
    default_blob_size_ = def.DefaultBlobSize();
    // The page cache exists only for records kept in a disk file; for other interfaces the pointer
    // is null, and its users have to test it.
    TBaseIOInterface* records = def.RecordIO();
    TDiskMgr* disk = records->InterfaceKind() == kInterfaceDisk ? records->DiskMgr() : nullptr;
    file_page_cache_ = disk != nullptr ? &disk->File().PageCache() : nullptr;

    // At least one index is a precondition for what follows: ResetReadAhead uses the current index
    // without a null test.
    Assert(index_manager_->Count() > 0, "No indexes exist", kQvoDatasetUnit);
    // A table whose single index is _LogicalRecNo uses it even if it is hidden. Otherwise a name
    // chosen earlier is kept when the table has that index, and failing that the first visible
    // index is taken. With a hidden index first, ByName second and a current name that is not
    // found, the loop picks ByName.
    if (index_manager_->Count() == 1 && index_manager_->GetItem(0)->IndexName == "_LogicalRecNo") {
      current_index_name_ = "_LogicalRecNo";
    } else if (!index_manager_->FindIndex(current_index_name_)) {
      for (int i = 0; i < index_manager_->Count(); ++i) {
        if (!index_manager_->GetItem(i)->Hidden) {
          current_index_name_ = index_manager_->GetItem(i)->IndexName;
          break;
        }
      }
    }
    index_manager_->SetCurrentIndexName(current_index_name_);
    version_ = def.Version();
    // The lock above read the header before the indexes were open: the next one reads it again.
    memory_changes_seen_ = 0;
  } catch (...) {
    // An error while unlocking is dropped here so that the caller gets the exception that made the
    // opening fail.
    if (locked_here) {
      try {
        UnlockTable();
      } catch (...) {
      }
    }
    throw;
  }
  if (locked_here) UnlockTable();
}

// Returns false when the dataset was already closed, so a second call does nothing. The lock is
// released while the cursor state still exists.
bool TQvoDataSet::CloseDataSet() {
  if (!is_open_) return false;
  try {
    if (read_locked_ || write_locked_) UnlockTable();
  } catch (...) {
    // A failed unlock must not leave the table half open: the buffers and the definition are
    // released all the same, and then the error is passed on.
    CloseCursorBuffers();
    database_->CloseTableDef(*table_def_);
    record_state_ = 0;
    throw;
  }
  CloseCursorBuffers();
  read_ahead_->Clear();
  read_ahead_enabled_ = false;
  // Closed last, after the layers that work on the definition's block interfaces have let go of
  // them.
  database_->CloseTableDef(*table_def_);
  record_state_ = 0;
  return true;
}

// Frees what InternalOpenDataSet set up, and nothing more: locks and the table definition are left
// to the caller. The is_open_ test lets the error paths call it without knowing how far the
// opening got.
void TQvoDataSet::CloseCursorBuffers() {
  if (!is_open_) return;
  memory_changes_seen_ = 0;
  index_manager_->CloseAll();
  index_manager_->SetCurrentIndexName("");
  blob_interface_->Close();
  record_mgr_->Close();
  record_mgr_->SetRecordSize(0);
  record_buffer_.clear();
  filter_record_buffer_.clear();
  for (int i = 0; i < 2; ++i) {
    range_record_buffers_[i].clear();
    range_key_buffers_[i].clear();
    range_key_modes_[i].clear();
  }
  range_active_ = false;
  is_open_ = false;
  file_page_cache_ = nullptr;
  record_state_ = 0;
  table_stamp_ = 0;
  created_by_.clear();
  // Pending blobs are kept by record address, and an address of this table would mean another
  // record in the next one.
  pending_blobs_.Clear();
}

// The name may be set while the dataset is closed; InternalOpenDataSet keeps it if the table has
// such an index. On an open table the read-ahead buffer is set up again, because its key size
// belongs to the current index.
void TQvoDataSet::InternalSetIndexName(const std::string& name) {
  current_index_name_ = name;
  index_manager_->SetCurrentIndexName(name);
  if (is_open_) ResetReadAhead();
}

// Both sizes come from the open table and its current index, so this cannot run before an index is
// current and has to run again after a change of index.
void TQvoDataSet::ResetReadAhead() {
  blob_interface_->ForgetReadAhead();
  read_ahead_->Init(static_cast<uint32_t>(record_buffer_size_),
                    static_cast<uint32_t>(index_manager_->CurrentIndex()->MaximumKeySize),
                    10000);
}

// Drops what was read ahead without sizing the buffer anew, and marks the record count kept with
// it as no longer valid.
void TQvoDataSet::ForgetReadAhead() {
  blob_interface_->ForgetReadAhead();
  read_ahead_->Clear();
  read_ahead_->SetRecordCountValid(false);
}

// Forgets what this dataset remembers of the table's state, and on an open table resets the index
// nodes as well, so that no position taken from the earlier state is relied on.
void TQvoDataSet::InvalidateIndexCursors() {
  own_write_known_ = false;  // what was written may be gone
  roots_serial_ = 0;
  // The counter seen may have been the transaction's own, which the file no longer holds
  // and another program may write next; no header on file carries 0.
  change_counter_seen_ = 0;
  memory_changes_seen_ = 0;
  if (is_open_) index_manager_->ResetAllNodes();
}

// ---- record buffers

uint8_t* TQvoDataSet::ResolveBuffer(uint8_t* buffer) {
  // A null buffer means the dataset's own record buffer. Most field methods below follow this
  // convention, so passing null to a setter edits the current record.
  return buffer ? buffer : RecordBuffer();
}

int TQvoDataSet::GetRecordBufferSize() const {
  CheckOpen();
  return record_buffer_size_;
}

// The offset counts from the end of the record image, not from the start of the buffer: with a
// record size of 100, offset 8 writes bytes 108 to 111, lowest byte first.
void TQvoDataSet::SetTrailerDWord(uint8_t* buffer, int offset, uint32_t value) const {
  PutLE32(buffer + table_def_->RecordSize() + offset, value);
}

uint32_t TQvoDataSet::TrailerDWord(const uint8_t* buffer, int offset) const {
  return GetLE32(buffer + table_def_->RecordSize() + offset);
}

void TQvoDataSet::ClearRecordBuffer(uint8_t* buffer) {
  // Clearing a scratch buffer must not disturb the current record, so blob states and
  // record_state_ change only when the own buffer is meant, by null or by its address.
  const bool own = buffer == nullptr || buffer == RecordBuffer();
  buffer = ResolveBuffer(buffer);
  std::memset(buffer, 0, static_cast<size_t>(record_buffer_size_));
  if (own) {
    // FindBlobPlace looks at staged contents before it looks at the buffer. Without this reset, a
    // blob staged for the previous record would be read as part of the new one.
    record_mgr_->Blobs().ResetStates();
    record_state_ = 2;
  }
}

// Copies the trailer along with the image, so the copy keeps its address and record number. The
// destination must hold GetRecordBufferSize bytes; staged blob contents are not part of the copy.
void TQvoDataSet::CopyRecBufTo(uint8_t* dest) const {
  std::memcpy(dest, record_buffer_.data(), static_cast<size_t>(record_buffer_size_));
}

// The source must be a full record buffer with its trailer. Blob states are left alone, so
// contents staged before the call are still staged after it.
void TQvoDataSet::CopyRecBufFrom(const uint8_t* source) {
  std::memcpy(record_buffer_.data(), source, static_cast<size_t>(record_buffer_size_));
  record_state_ = 2;
}

// With keys_low the buffer becomes a lower search bound for the current index: its visible key
// fields are marked as open at the low end, and other fields stay zeroed.
void TQvoDataSet::InitRecBuf(uint8_t* buffer, bool keys_low) {
  buffer = ResolveBuffer(buffer);
  std::memset(buffer, 0, static_cast<size_t>(record_buffer_size_));
  if (!keys_low) return;
  TIndexItem* index = index_manager_->CurrentIndex();
  for (int k = 0; k < index->KeyFields.Count(); ++k) {
    const TKeyFieldItem* key = index->KeyFields.GetItem(k);
    if (key->Hidden) continue;
    buffer[key->NullFlagOffset] = kNullFlagOpenLow;
  }
  // The third trailer value repeats the flag for the buffer as a whole; SetRecBufTrailer stores 0
  // there for a real record.
  SetTrailerDWord(buffer, 8, kNullFlagOpenLow);
}

// Flags the null byte of every field, not just of one index's key, so the bound does not depend on
// which index is current. Clearing goes first because it would wipe the flags, and on the own
// buffer it also resets the blob states.
void TQvoDataSet::InitKeyBuffer(uint8_t* buffer, uint8_t flag) {
  ClearRecordBuffer(buffer);
  buffer = ResolveBuffer(buffer);
  TInternalFields& fields = record_mgr_->Fields();
  for (int i = 0; i < fields.Count(); ++i) buffer[fields.GetItem(i)->NullFlagOffset] = flag;
  SetTrailerDWord(buffer, 8, flag);
}

void TQvoDataSet::InitKeyLow(uint8_t* buffer) { InitKeyBuffer(buffer, kNullFlagOpenLow); }

void TQvoDataSet::InitKeyHigh(uint8_t* buffer) { InitKeyBuffer(buffer, kNullFlagOpenHigh); }

// Buffer 0 is the lower end of the range and buffer 1 the upper one. Until values are set, their
// fields are open low and open high, so the bounds shut nothing out. The data areas keep the zeros
// given when they were allocated.
void TQvoDataSet::InitRangeBuffer(int i) {
  TInternalFields& fields = record_mgr_->Fields();
  const uint8_t flag = i == 0 ? kNullFlagOpenLow : kNullFlagOpenHigh;
  for (int f = 0; f < fields.Count(); ++f)
    range_record_buffers_[i][static_cast<size_t>(fields.GetItem(f)->NullFlagOffset)] = flag;
}

// Turns the key fields the caller gave no value for into open bounds. For an index on City;Name
// with City given and high set, the still null Name becomes open high, so the bound lies behind
// the last name of that city.
void TQvoDataSet::MarkUnsetKeyFields(uint8_t* buffer, const std::string& index_name,
                                     std::span<const std::string> given_fields, bool high) {
  buffer = ResolveBuffer(buffer);
  TIndexItem* index = index_manager_->FindIndex(index_name);
  // An index name that is not found leaves the buffer as it was.
  if (!index) return;
  const uint8_t flag = high ? kNullFlagOpenHigh : kNullFlagOpenLow;
  for (int k = 0; k < index->KeyFields.Count(); ++k) {
    const TKeyFieldItem* key = index->KeyFields.GetItem(k);
    if (key->Hidden) continue;
    const bool given = std::any_of(given_fields.begin(), given_fields.end(),
                                   [&](const std::string& name) { return SameText(name, key->FieldName); });
    // A field the caller named keeps its null, which is then a value to search for and not an open
    // end. Fields that already hold a value are kept as well.
    if (!given && buffer[key->NullFlagOffset] == kNullFlagNull) {
      buffer[key->NullFlagOffset] = flag;
      SetTrailerDWord(buffer, 8, flag);
    }
  }
}

// Gives the buffer a real position. The third value goes back to 0, which removes the bound flag
// that InitKeyLow, InitKeyHigh or MarkUnsetKeyFields may have left.
void TQvoDataSet::SetRecBufTrailer(uint8_t* buffer, uint32_t rec_no, uint32_t address) {
  buffer = ResolveBuffer(buffer);
  SetTrailerDWord(buffer, 0, address);
  SetTrailerDWord(buffer, 4, rec_no);
  SetTrailerDWord(buffer, 8, 0);
}

uint32_t TQvoDataSet::GetCurrentRecAddr() const { return TrailerDWord(record_buffer_.data(), 0); }

uint32_t TQvoDataSet::GetRecBufRecNo(const uint8_t* buffer) const {
  return TrailerDWord(ResolveBuffer(buffer), 4);
}

uint32_t TQvoDataSet::GetRecBufAddr(const uint8_t* buffer) const {
  return TrailerDWord(ResolveBuffer(buffer), 0);
}

// Taken from the record image itself and not from the trailer, so it tells the state of the record
// as it was read into the buffer.
uint32_t TQvoDataSet::GetRecordVersion() const {
  return GetLE32(record_buffer_.data() + kRecUpdateCountOffset);
}

// A bookmark is eight bytes: the record's address, then its logical record number. The address
// finds the record quickly, and the number lets IsBookmarkValid notice that the place now holds
// another record.
void TQvoDataSet::GetBookmarkFromRecBuf(const uint8_t* buffer, uint8_t* bookmark) const {
  buffer = ResolveBuffer(buffer);
  PutLE32(bookmark, TrailerDWord(buffer, 0));
  PutLE32(bookmark + 4, GetLE32(buffer + kRecLogicalRecNoOffset));
}

// Restores just the position; the field values in the buffer stay as they were until the record is
// read from that address.
void TQvoDataSet::SetBookmarkToRecBuf(uint8_t* buffer, const uint8_t* bookmark) {
  buffer = ResolveBuffer(buffer);
  SetTrailerDWord(buffer, 0, GetLE32(bookmark));
  PutLE32(buffer + kRecLogicalRecNoOffset, GetLE32(bookmark + 4));
}

// Reads without the ownership check and the trailer update that LoadRecordAt adds. A caller that
// later needs a bookmark or an address from the buffer has to set the trailer itself.
void TQvoDataSet::ReadRecord(uint32_t address, uint8_t* buffer) {
  CheckOpen();
  record_mgr_->ReadRecord(address, ResolveBuffer(buffer), false);
}

size_t TQvoDataSet::PeekRecords(const uint32_t* addresses, size_t count,
                                const uint8_t** records) {
  CheckOpen();
  return record_mgr_->CachedRecords(addresses, count, records);
}

void TQvoDataSet::ReadRecords(TPieceRead* pieces, size_t count) {
  CheckOpen();
  record_mgr_->ReadRecords(pieces, count);
}

size_t TQvoDataSet::AskRecordsAhead(const uint32_t* addresses, size_t count) {
  CheckOpen();
  // Memory tables have no disk reads to start early, so nothing is asked for and the count is 0.
  return memory_ ? 0 : record_mgr_->AskRecordsAhead(addresses, count);
}

// Loads a record whose bytes are already at hand, with the same end state as LoadRecordAt. Only
// the record size is copied, so the image needs no trailer, and CheckRecord then works on the copy
// and leaves the source untouched.
void TQvoDataSet::LoadRecordFrom(uint32_t address, const uint8_t* image) {
  CheckOpen();
  std::memcpy(RecordBuffer(), image, static_cast<size_t>(record_mgr_->RecordSize()));
  record_mgr_->CheckRecord(address, RecordBuffer());
  TakeLoadedRecord(address);
}

// Guesses from the last batch which blob columns the next one will need. BlobReader counts the
// reads of each column; a column that was read often enough has its blobs in the new records
// fetched together.
void TQvoDataSet::ReadBlobsAhead(const uint8_t* const* records, size_t count) {
  blob_interface_->ForgetReadAhead();
  // Stores this batch's row count and takes out the previous one, because the read counts gathered
  // so far belong to that earlier batch. It runs before the early return so that the two stay in
  // step.
  const int rows = std::exchange(blob_batch_rows_, static_cast<int>(count));
  TTableHeader* header = table_def_ != nullptr ? table_def_->TableHeader() : nullptr;
  if (memory_ || header == nullptr || !table_def_->UsesBlobs()) return;
  blob_ahead_.clear();
  // As many blocks as 256 KB hold, as a batch's records.
  const size_t most = std::max<size_t>(2, (size_t{256} << 10) / std::max(default_blob_size_, 1));
  for (size_t i = 0; i < blob_reads_.size(); ++i) {
    const int reads = std::exchange(blob_reads_[i], 0);
    // A column qualifies with at least two reads, and at least one for every two rows: after a
    // batch of 10 rows, 5 reads are enough and 4 are not.
    if (reads < 2 || 2 * reads < rows) continue;
    const TInternalFieldItem& item = FieldItem(static_cast<int>(i));
    if (!FieldReadable(*table_def_, item)) continue;
    // The limit covers the columns together, not each one. A blob block size of 4096 gives 262144
    // / 4096 = 64 addresses; a block size of 200000 would give 1 and is raised to 2.
    for (size_t r = 0; r < count && blob_ahead_.size() < most; ++r) {
      const uint8_t* record = records[r];
      if (!IsOwnRecord(record) || record[item.NullFlagOffset] == kNullFlagNull) continue;
      // A reference without address or length is damaged: the record's load raises.
      const uint32_t address = GetLE32(record + item.DataOffset);
      if (address != 0 && GetLE32(record + item.DataOffset + 4) != 0)
        blob_ahead_.push_back(address);
    }
  }
  if (blob_ahead_.empty()) return;
  // Taken before the blocks are read, so a change to the table during the read is noticed too:
  // BlobReader compares this value and drops the blocks when it differs.
  blob_ahead_counter_ = header->UpdateCounter();
  blob_interface_->ReadAhead(blob_ahead_.data(), blob_ahead_.size());
}

void TQvoDataSet::ForgetBlobsAhead() { blob_interface_->ForgetReadAhead(); }

uint64_t TQvoDataSet::BlobsAheadHits() const { return blob_interface_->AheadHits(); }

// Blob reads of stored contents go through here, which keeps the counts for ReadBlobsAhead. A
// negative column number gets the reader without being counted.
TBlobInterface& TQvoDataSet::BlobReader(int i) {
  if (i >= 0) {
    if (static_cast<size_t>(i) >= blob_reads_.size())
      blob_reads_.resize(static_cast<size_t>(i) + 1);
    ++blob_reads_[static_cast<size_t>(i)];
  }
  // Blocks read ahead are good only for the table state they were read in; once the header's
  // update counter has moved, they are forgotten and the blob is read anew.
  if (blob_interface_->AheadBlocks() != 0 &&
      table_def_->TableHeader()->UpdateCounter() != blob_ahead_counter_)
    blob_interface_->ForgetReadAhead();
  return *blob_interface_;
}

void TQvoDataSet::LoadRecordAt(uint32_t address) {
  ReadRecord(address, nullptr);
  TakeLoadedRecord(address);
}

void TQvoDataSet::TakeLoadedRecord(uint32_t address) {
  // Checked before the trailer is written, so a bad index entry does not leave the buffer claiming
  // the new address. The record image itself has been overwritten by then.
  if (!IsOwnRecord(RecordBuffer())) {
    RaiseDamageError(kErrCorruptIndex, "TQvoDataSet.LoadRecordAt", table_name_, address,
                     "an index entry leads to no record of the table");
  }
  // The record number is stored as 0 because only the address is known at this point.
  SetRecBufTrailer(nullptr, 0, address);
}

// Reads into a scratch buffer, so the current record is not disturbed. An old address may lead to
// something that is not a record; a read that fails therefore means an invalid bookmark and not an
// error.
bool TQvoDataSet::IsBookmarkValid(const uint8_t* bookmark) {
  if (!is_open_ || !bookmark) return false;
  try {
    std::vector<uint8_t> scratch(static_cast<size_t>(record_buffer_size_), 0);
    record_mgr_->ReadRecord(GetLE32(bookmark), scratch.data(), false);
    // The address alone proves nothing, since its place can be used again. A bookmark for logical
    // record 17 fails when the record now at that address carries number 42.
    return GetLE32(scratch.data() + kRecLogicalRecNoOffset) == GetLE32(bookmark + 4);
  } catch (...) {
    return false;
  }
}

// ---- field and index metadata

int TQvoDataSet::FieldCount() const { return record_mgr_->Fields().Count(); }

TInternalFields& TQvoDataSet::GetInternalFields() const {
  CheckOpen();
  return record_mgr_->Fields();
}


int TQvoDataSet::FieldIndexByName(const std::string& name) const {
  const TInternalFieldItem* item = record_mgr_->Fields().FindField(name);
  return item ? item->FieldIndex : -1;
}

bool TQvoDataSet::IsBlobField(int i) const { return IsBlobType(FieldItem(i).DataType()); }

bool TQvoDataSet::IsMemoField(int i) const {
  const TFieldType type = FieldItem(i).DataType();
  return type == ftMemo || type == ftFmtMemo;
}

bool TQvoDataSet::IsFieldNull(const uint8_t* buffer, int i) const {
  const TInternalFieldItem& item = FieldItem(i);
  // A field the user may not read looks the same as a null one, so callers cannot tell the two
  // apart.
  return !FieldReadable(*table_def_, item) || ResolveBuffer(buffer)[item.NullFlagOffset] == kNullFlagNull;
}

// Lets a caller read fixed-size values straight from record images without coming back here for
// each row. Strings, booleans, currency and blobs give false and have to use the general access
// methods; place is then left unchanged.
bool TQvoDataSet::FixedFieldPlace(int i, TFieldPlace& place) const {
  const TInternalFieldItem& item = FieldItem(i);
  switch (item.DataType()) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime:
      break;
    default:
      return false;
  }
  // The caller will read the bytes directly, past the checks of the other getters, so the read
  // right has to be settled here.
  if (!FieldReadable(*table_def_, item)) return false;
  place.NullFlagOffset = item.NullFlagOffset;
  place.DataOffset = item.DataOffset;
  place.DataType = item.DataType();
  return true;
}

void TQvoDataSet::FieldDefFromInternalField(int i, TFieldDef& field_def) const {
  const TInternalFieldItem& item = FieldItem(i);
  field_def.SetDataType(item.DataType());
  field_def.SetName(item.FieldName);
  field_def.SetRequired(item.Required);
  // Only variable-length fields have a size of their own to report; for the others it follows from
  // the data type.
  if (item.IsVariable) field_def.SetSize(item.GetMaxDataLength());
}

// The number counts hidden indexes too, although asking for one fails, so a caller walks the full
// count and skips the hidden ones. VisibleIndexCount is not the upper limit for i.
void TQvoDataSet::IndexDefFromIndexItem(int i, TIndexDef& index_def) const {
  Assert(i >= 0 && i < index_manager_->Count(), "Index item not found", kQvoDatasetUnit);
  const TIndexItem& index = *index_manager_->GetItem(i);
  Assert(!index.Hidden, "Attempting to access a hidden index", kQvoDatasetUnit);
  std::string fields, case_ins, desc;
  auto join = [](std::string& list, const std::string& name) {
    if (!list.empty()) list += ';';
    list += name;
  };
  // An index on Name without case and Date descending gives the field list Name;Date, the
  // case-insensitive list Name and the descending list Date. The two matching options are set as
  // soon as one field has the property.
  for (int k = 0; k < index.KeyFields.Count(); ++k) {
    const TKeyFieldItem* key = index.KeyFields.GetItem(k);
    if (key->Hidden) continue;
    join(fields, key->FieldName);
    if (key->CaseInsensitive) join(case_ins, key->FieldName);
    if (key->Descending) join(desc, key->FieldName);
  }
  index_def.SetName(index.IndexName);
  index_def.SetFields(fields);
  index_def.SetCaseInsFields(case_ins);
  index_def.SetDescFields(desc);
  TIndexOptions options = 0;
  if (index.Unique) options |= ixUnique;
  if (index.Primary) options |= ixPrimary;
  if (!case_ins.empty()) options |= ixCaseInsensitive;
  if (!desc.empty()) options |= ixDescending;
  index_def.SetOptions(options);
}

int TQvoDataSet::VisibleIndexCount() const {
  int count = 0;
  for (int i = 0; i < index_manager_->Count(); ++i)
    if (!index_manager_->GetItem(i)->Hidden) ++count;
  return count;
}

int TQvoDataSet::KeyFieldCount() const {
  if (!is_open_) return 0;
  const TIndexItem* index = index_manager_->CurrentIndex();
  int count = 0;
  for (int k = 0; k < index->KeyFields.Count(); ++k)
    if (!index->KeyFields.GetItem(k)->Hidden) ++count;
  return count;
}

// Raises when no index fits the semicolon-separated fields, instead of returning an empty name.
std::string TQvoDataSet::FindIndexForFields(const std::string& fields) const {
  CheckOpen();
  TStringList list;
  SemicolonTextToList(fields, list);
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  const TIndexItem* index = index_manager_->FindIndexByFields(names, false);
  if (!index) RaiseEngineError(9997, "TQvoDataSet.FindIndexForFields", fields, this);
  return index->IndexName;
}

// ---- field values

int TQvoDataSet::InternalGetFieldLength(int i, const uint8_t* buffer) const {
  return StoredLength(FieldItem(i), ResolveBuffer(buffer));
}

void TQvoDataSet::RaiseNoSizeMarker(const TInternalFieldItem& item) const {
  RaiseEngineError(10000, "TQvoDataSet.InternalGetFieldLength", FieldTypeName(item.DataType()),
                   this);
}

int TQvoDataSet::GetFieldLength(int i) const { return InternalGetFieldLength(i, nullptr); }

// Hands out a pointer into the given buffer without copying, so it is good only as long as the
// buffer keeps this record. Unlike its neighbours it does not accept a null buffer. For a null
// field the pointer is still set, with a length of 0.
void TQvoDataSet::DataSetGetFieldDataPtrFromRecBuf(uint8_t* buffer, int i, int& length,
                                                   uint8_t*& data, bool& is_null) const {
  const TInternalFieldItem& item = FieldItem(i);
  if (IsBlobType(item.DataType())) {
    RaiseEngineErrorFmt(8581, "TQvoDataSet.DataSetGetFieldDataFromRecBuf", this,
                        "Unable to use this method to access blob fields. Field : %d", i);
  }
  is_null = !FieldReadable(*table_def_, item) || buffer[item.NullFlagOffset] == kNullFlagNull;
  length = is_null ? 0 : InternalGetFieldLength(i, buffer);
  data = buffer + item.DataOffset;
}

void TQvoDataSet::DataSetGetFieldData(int i, bool& is_null, int& length, uint8_t*& data) {
  DataSetGetFieldDataPtrFromRecBuf(RecordBuffer(), i, length, data, is_null);
}

// The destination must have room for the field's full size, not just for the current value. A null
// field leaves it untouched, so callers have to look at is_null first.
void TQvoDataSet::DataSetGetFieldDataFromRecBuf(int i, bool& is_null, void* dest,
                                                const uint8_t* buffer) const {
  const TInternalFieldItem& item = FieldItem(i);
  buffer = ResolveBuffer(buffer);
  if (IsBlobType(item.DataType())) {
    RaiseEngineErrorFmt(8581, "TQvoDataSet.DataSetGetFieldDataFromRecBuf", this,
                        "Unable to use this method to access blob fields. Field : %d", i);
  }
  is_null = !FieldReadable(*table_def_, item) || buffer[item.NullFlagOffset] == kNullFlagNull;
  if (is_null) return;
  const int length = InternalGetFieldLength(i, buffer);
  // A value of 5 bytes in a field of 21 first zeroes 21 bytes and then copies 5, so short text
  // arrives with zeros behind it.
  if (length < item.FieldSize) std::memset(dest, 0, static_cast<size_t>(item.FieldSize));
  std::memcpy(dest, buffer + item.DataOffset, static_cast<size_t>(length));
}

void TQvoDataSet::DataSetReadFieldData(int i, bool& is_null, void* dest) const {
  DataSetGetFieldDataFromRecBuf(i, is_null, dest, nullptr);
}

void TQvoDataSet::DataSetGetFieldDataFromRecBufAsVariant(const uint8_t* buffer, int i,
                                                         Variant& value) const {
  const TInternalFieldItem& item = FieldItem(i);
  buffer = ResolveBuffer(buffer);
  // Set before the checks, so that the early return for a null or unreadable field gives a proper
  // null.
  value = Variant::Null();
  const TFieldType type = item.DataType();
  if (IsBlobType(type) || !IsEngineFieldType(type)) {
    RaiseEngineError(10000, "TQvoDataSet.DataSetGetFieldDataFromRecBufAsVariant",
                     FieldTypeName(type), this);
  }
  if (!FieldReadable(*table_def_, item) || buffer[item.NullFlagOffset] == kNullFlagNull) return;
  const uint8_t* data = buffer + item.DataOffset;
  double number;
  switch (type) {
    case ftString: {
      const int length = InternalGetFieldLength(i, buffer);
      const char* text = reinterpret_cast<const char*>(data);
      // Text ends at its first zero byte even when the stored length is greater: a, b, c and two
      // zeros with length 5 become abc. The stored length stops the search when there is no zero.
      value = Variant(std::string(text, strnlen(text, static_cast<size_t>(length))));
      break;
    }
    case ftSmallint:
      // The cast through int16_t restores the sign: the stored bytes FF FF give -1 here, and 65535
      // for ftWord.
      value = Variant(static_cast<int>(static_cast<int16_t>(GetLE16(data))));
      break;
    case ftWord:
      value = Variant(static_cast<int>(GetLE16(data)));
      break;
    case ftInteger:
    case ftAutoInc:
      value = Variant(static_cast<int>(static_cast<int32_t>(GetLE32(data))));
      break;
    case ftBoolean:
      value = Variant(data[0] != 0);
      break;
    case ftFloat:
    case ftCurrency:
      // Field data need not be aligned for a double inside the record, hence the copy instead of a
      // pointer cast.
      std::memcpy(&number, data, sizeof number);
      value = Variant(number);
      break;
    default:  // ftDate, ftTime, ftDateTime
      std::memcpy(&number, data, sizeof number);
      value = Variant::FromDateTime(number);
      break;
  }
}

void TQvoDataSet::DataSetGetFieldDataAsVariant(int i, Variant& value) const {
  DataSetGetFieldDataFromRecBufAsVariant(nullptr, i, value);
}

// The one place where null flag, size marker and data area are written together, so that they
// agree. The length is checked before the first byte changes, so a value that is too long leaves
// the buffer as it was.
inline void TQvoDataSet::StoreFieldBytes(const TInternalFieldItem& item, uint8_t* buffer,
                                         const void* source, int length, bool set_null,
                                         const char* context) {
  uint8_t* data = buffer + item.DataOffset;
  if (set_null) {
    buffer[item.NullFlagOffset] = kNullFlagNull;
    // Zeroing the area keeps the former value from staying in the record behind the null flag.
    std::memset(data, 0, static_cast<size_t>(item.FieldSize));
    if (item.IsVariable) PutLE16(buffer + item.SizeMarkerOffset, 0);
    return;
  }
  // A string keeps room for its terminating zero: the longest value is one below the area.
  if (length > item.GetMaxDataLength())
    RaiseEngineError(8581, context, "Field data length is out of range", this);
  if (item.IsVariable) PutLE16(buffer + item.SizeMarkerOffset, static_cast<uint16_t>(length));
  buffer[item.NullFlagOffset] = kNullFlagPresent;
  // Clears what a longer value may have left: when Al replaces Robert, zeros follow Al and not the
  // letters bert.
  if (length < item.FieldSize) std::memset(data, 0, static_cast<size_t>(item.FieldSize));
  std::memcpy(data, source, static_cast<size_t>(length));
}

// Checks neither rights nor blob state and does not touch record_state_, which makes it usable on
// scratch and key buffers. Callers that edit the record for a user check the update right first.
void TQvoDataSet::DataSetSetFieldDataToRecBuf(int i, int length, uint8_t* buffer,
                                              const void* source, bool set_null) {
  const TInternalFieldItem& item = FieldItem(i);
  buffer = ResolveBuffer(buffer);
  if (IsBlobType(item.DataType())) {
    RaiseEngineError(8581, "TQvoDataSet.DataSetSetFieldDataToRecBuf",
                     "Unable to use this method to access blob fields", this);
  }
  if (set_null) {
    StoreFieldBytes(item, buffer, nullptr, 0, true, "TQvoDataSet.DataSetSetFieldDataToRecBuf");
    return;
  }
  // A variable-length field needs a real length. For a fixed one a negative length means the full
  // size, so -1 on a field of 4 bytes stores 4.
  if (item.IsVariable) {
    Assert(length >= 0, "Invalid data length in set field", kQvoDatasetUnit);
  } else if (length < 0) {
    length = item.FieldSize;
  }
  StoreFieldBytes(item, buffer, source, length, false, "TQvoDataSet.DataSetSetFieldDataToRecBuf");
}

// Decides once for a pair of columns whether stored bytes can be taken over unchanged, so that
// CopyStoredFields needs no lookups or conversions per row for plain fields. On false the plan is
// only partly filled and must not be used. Target points into this dataset's field list, so a plan
// must not outlive the open table.
bool TQvoDataSet::PlanStoredFieldCopy(const TQvoDataSet& source, int from, int to,
                                      TStoredFieldCopy& copy) const {
  const TInternalFieldItem& a = source.FieldItem(from);
  const TInternalFieldItem& b = FieldItem(to);
  copy = TStoredFieldCopy{};
  copy.From = from;
  copy.To = to;
  copy.Readable = FieldReadable(*source.table_def_, a);
  copy.FromNull = a.NullFlagOffset;
  copy.FromData = a.DataOffset;
  copy.ToNull = b.NullFlagOffset;
  copy.ToData = b.DataOffset;
  if (IsBlobType(a.DataType()) || IsBlobType(b.DataType())) {
    copy.Blob = true;
    // Blob contents are copied only between two blob columns, and the target needs a blob entry in
    // its record manager, which CopyStoredFields uses without a test.
    return IsBlobType(a.DataType()) && IsBlobType(b.DataType()) && FindRecordBlob(to) != nullptr;
  }
  // An auto-increment value is stored as an integer is: a result column of integers takes it.
  const bool same_form = a.DataType() == b.DataType() ||
                         (a.DataType() == ftAutoInc && b.DataType() == ftInteger);
  if (!same_form || a.IsVariable != b.IsVariable) return false;
  // The largest source value has to fit, not just the current one: text of at most 20 bytes may go
  // into a column for 30, but not the other way round. Fixed fields must have the same size.
  if (a.IsVariable ? a.GetMaxDataLength() > b.GetMaxDataLength() || a.SizeMarkerOffset == 0
                   : a.FieldSize != b.FieldSize || a.FieldSize > b.GetMaxDataLength())
    return false;
  copy.Variable = a.IsVariable;
  copy.FromMarker = a.SizeMarkerOffset;
  copy.Size = a.FieldSize;
  copy.Target = &b;
  return true;
}

// Carries out plans for which PlanStoredFieldCopy returned true, writing into this dataset's own
// record buffer. Plain fields are copied as stored bytes, and blobs are either copied into this
// table at once or staged.
void TQvoDataSet::CopyStoredFields(TQvoDataSet& source, const uint8_t* source_buffer,
                                   const std::vector<TStoredFieldCopy>& copies, bool write_blobs) {
  uint8_t* buffer = RecordBuffer();
  for (const TStoredFieldCopy& copy : copies) {
    uint8_t* data = buffer + copy.ToData;
    if (copy.Blob) {
      CheckPrivilegePresent(static_cast<uint32_t>(FieldItem(copy.To).FieldRights),
                            kPrivUpdateData);
      TBlob& blob = *FindRecordBlob(copy.To);
      blob.Data.Clear();
      const TBlobPlace place = source.FindBlobPlace(source_buffer, copy.From);
      // Contents still staged in the source have no chain to copy, so they take the staging path
      // below even when blobs are to be written.
      if (write_blobs && place.Staged == nullptr) {
        // The source's chain is copied into a chain of this table at once.
        blob.State = kBlobStored;
        uint32_t written = 0;
        if (!place.IsNull && place.Length > 0) {
          uint32_t read = 0;
          written = blob_interface_->CopyBlob(source.BlobReader(copy.From), place.Address,
                                              place.Length, read);
          // The blob is known to have a length here, so a result of 0 means the source chain did
          // not match its record; the error is raised by the source, whose table is the damaged
          // one.
          if (written == 0)
            source.RaiseBlobLengthDamage(kBlobReadContext, place.Address, read, place.Length);
        }
        // The buffer gets the reference in its stored form, address and then length. A null or
        // empty source blob leaves both at 0 and sets the null flag.
        PutLE32(data, written);
        PutLE32(data + 4, written != 0 ? place.Length : 0);
        buffer[copy.ToNull] = written != 0 ? kNullFlagPresent : kNullFlagNull;
        continue;
      }
      // The contents are staged as DataSetSetFieldStream stages them, read straight into the
      // staging stream.
      bool is_null = true;
      source.ReadFieldStream(source_buffer, copy.From, blob.Data, &blob.Data, is_null);
      if (is_null || blob.Data.Size() == 0)
        blob.Data.Clear();
      else
        blob.State = kBlobStaged;
      continue;
    }
    // A source column the user may not read is copied as null, so its contents do not reach the
    // target by this route.
    const bool is_null = !copy.Readable || source_buffer[copy.FromNull] == kNullFlagNull;
    const int length = is_null          ? 0
                       : copy.Variable ? GetLE16(source_buffer + copy.FromMarker)
                                       : copy.Size;
    StoreFieldBytes(*copy.Target, buffer, source_buffer + copy.FromData, length, is_null,
                    "TQvoDataSet.CopyStoredFields");
  }
}

void TQvoDataSet::DataSetSetFieldData(int i, int length, const void* source, bool set_null) {
  CheckPrivilegePresent(static_cast<uint32_t>(FieldItem(i).FieldRights), kPrivUpdateData);
  const TInternalFieldItem& item = FieldItem(i);
  if (IsBlobType(item.DataType())) {
    RaiseEngineError(8581, "TQvoDataSet.DataSetSetFieldData",
                     "Unable to use this method to access blob fields", this);
  }
  if (!set_null && length > item.GetMaxDataLength()) {
    RaiseEngineError(8581, "TQvoDataSet.DataSetSetFieldData", "Field data length is out of range",
                     this);
  }
  // The null buffer directs the value into the current record. The update right was checked above,
  // because the method called here does not do it.
  DataSetSetFieldDataToRecBuf(i, length, nullptr, source, set_null);
  record_state_ = 2;
}

// Converts the value to its stored form in a scratch area of eight bytes, the width of the widest
// fixed type handled here, and leaves the writing to DataSetSetFieldDataToRecBuf. Null is dealt
// with first, so it needs no conversion.
void TQvoDataSet::DataSetSetFieldDataToRecBufAsVariant(uint8_t* buffer, int i,
                                                       const Variant& value) {
  const TInternalFieldItem& item = FieldItem(i);
  if (value.IsNull()) {
    DataSetSetFieldDataToRecBuf(i, 0, buffer, nullptr, true);
    return;
  }
  const TFieldType type = item.DataType();
  uint8_t scratch[8] = {};
  int length = 0;
  switch (type) {
    case ftString: {
      const std::string text = value.AsString();
      if (static_cast<int>(text.size()) > item.GetMaxDataLength()) {
        RaiseEngineError(8581, "TQvoDataSet.DataSetSetFieldDataToRecBufAsVariant",
                         "Field data length is out of range", this);
      }
      DataSetSetFieldDataToRecBuf(i, static_cast<int>(text.size()), buffer, text.data(), false);
      return;
    }
    case ftSmallint:
    case ftWord:
      // The low 16 bits serve both types: -1 for ftSmallint and 65535 for ftWord are both stored
      // as FF FF, and the reader picks the sign by field type.
      PutLE16(scratch, static_cast<uint16_t>(value.AsInt64()));
      length = 2;
      break;
    case ftInteger:
    case ftAutoInc:
      PutLE32(scratch, static_cast<uint32_t>(value.AsInteger()));
      length = 4;
      break;
    case ftBoolean:
      scratch[0] = value.AsBoolean() ? 1 : 0;
      length = 1;
      break;
    case ftFloat:
    case ftCurrency: {
      const double number = value.AsDouble();
      std::memcpy(scratch, &number, sizeof number);
      length = 8;
      break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      const double number = value.AsDateTime();
      // Date fields hold what a time stamp holds; anything else could not be read back.
      if (!DateTimeFitsTimeStamp(number))
        RaiseEngineError(10060, "TQvoDataSet.DataSetSetFieldDataToRecBufAsVariant",
                         item.FieldName + ": " + FloatToText(number), this);
      std::memcpy(scratch, &number, sizeof number);
      length = 8;
      break;
    }
    default:
      RaiseEngineError(10000, "TQvoDataSet.DataSetSetFieldDataToRecBufAsVariant",
                       FieldTypeName(type), this);
  }
  DataSetSetFieldDataToRecBuf(i, length, buffer, scratch, false);
}

void TQvoDataSet::DataSetSetFieldDataAsVariant(int i, const Variant& value) {
  CheckPrivilegePresent(static_cast<uint32_t>(FieldItem(i).FieldRights), kPrivUpdateData);
  DataSetSetFieldDataToRecBufAsVariant(nullptr, i, value);
}

TBlob* TQvoDataSet::FindRecordBlob(int i) const { return record_mgr_->Blobs().Find(0, i); }

void TQvoDataSet::DataSetGetFieldStreamFromRecBuf(const uint8_t* buffer, int i, TStream& stream,
                                                  bool& is_null) {
  ReadFieldStream(buffer, i, stream, dynamic_cast<TMemoryStream*>(&stream), is_null);
}

void TQvoDataSet::DataSetGetFieldStreamFromRecBuf(const uint8_t* buffer, int i,
                                                  TMemoryStream& stream, bool& is_null) {
  ReadFieldStream(buffer, i, stream, &stream, is_null);
}

// Finds where a blob's contents are without reading them: staged in memory, in a chain at an
// address, or nowhere. ReadFieldStream, DataSetGetBlobBytes and CopyStoredFields all start from
// this answer, so the order of the tests here holds for each of them.
TQvoDataSet::TBlobPlace TQvoDataSet::FindBlobPlace(const uint8_t* buffer, int i) {
  const TInternalFieldItem& item = FieldItem(i);
  buffer = ResolveBuffer(buffer);
  const char* context = kBlobReadContext;
  if (!IsBlobType(item.DataType()))
    RaiseEngineError(8581, context, "Unable to use this method to access non-blob fields", this);
  TBlobPlace place;
  if (!FieldReadable(*table_def_, item)) return place;
  TBlob* blob = FindRecordBlob(i);
  if (!blob) RaiseEngineErrorFmt(8581, context, this, "Blob field can not be found %d", i);
  // Staged contents win over the buffer, whose reference still points to the old blob. If they are
  // empty, the blob counts as null although that reference is there.
  if (blob->State == kBlobStaged) {
    place.Staged = &blob->Data;
    place.IsNull = blob->Data.Size() == 0;
    return place;
  }
  if (buffer[item.NullFlagOffset] == kNullFlagNull) return place;
  place.IsNull = false;
  place.Address = GetLE32(buffer + item.DataOffset);
  place.Length = GetLE32(buffer + item.DataOffset + 4);
  if (place.Address == 0)
    RaiseDamageError(kErrCorruptFile, context, table_name_, 0, "a blob reference without address");
  return place;
}

void TQvoDataSet::RaiseBlobLengthDamage(const char* context, uint32_t address, uint32_t read,
                                        uint32_t length) const {
  if (read > length) {
    RaiseDamageError(kErrCorruptBlob, context, table_name_, address,
                     "the blob holds more than the %u bytes its record says", length);
  }
  RaiseDamageError(kErrCorruptBlob, context, table_name_, address,
                   "the blob holds %u bytes, its record says %u", read, length);
}

// The memory argument is the same stream as stream when that is a memory stream, and null
// otherwise; it is used only for sizing.
void TQvoDataSet::ReadFieldStream(const uint8_t* buffer, int i, TStream& stream,
                                  TMemoryStream* memory, bool& is_null) {
  const TBlobPlace place = FindBlobPlace(buffer, i);
  is_null = place.IsNull;
  if (place.Staged) {
    // Reading or writing the staged stream earlier may have left its position elsewhere, so it is
    // put back to the start before copying.
    place.Staged->SetPosition(0);
    stream.CopyFrom(*place.Staged, 0);
    return;
  }
  if (place.IsNull) return;
  // A memory stream is sized to the blob first; the chain is read for its length only.
  if (memory) {
    memory->SetSize(place.Length);
    memory->SetPosition(0);
  }
  const uint32_t read = BlobReader(i).ReadBlob(place.Address, stream, place.Length);
  if (read != place.Length) {
    // The stream was sized to the length in the record; it is cut to what was really read, so that
    // no unread tail is left in it when the error is raised.
    if (memory && read < place.Length) memory->SetSize(read);
    RaiseBlobLengthDamage(kBlobReadContext, place.Address, read, place.Length);
  }
}

std::string TQvoDataSet::DataSetGetBlobBytes(const uint8_t* buffer, int i, bool& is_null) {
  const TBlobPlace place = FindBlobPlace(buffer, i);
  is_null = place.IsNull;
  std::string content;
  if (place.Staged) {
    if (!is_null)
      content.assign(reinterpret_cast<const char*>(place.Staged->Memory()),
                     static_cast<size_t>(place.Staged->Size()));
    return content;
  }
  if (is_null) return content;
  content.reserve(place.Length);
  const uint32_t read = BlobReader(i).ReadBlob(place.Address, content, place.Length);
  if (read != place.Length)
    RaiseBlobLengthDamage(kBlobReadContext, place.Address, read, place.Length);
  return content;
}

void TQvoDataSet::DataSetGetFieldStream(int i, bool& is_null, TStream& stream) {
  DataSetGetFieldStreamFromRecBuf(nullptr, i, stream, is_null);
}

// Stages the new contents in memory and leaves the buffer alone: it is read only to see whether
// the record has a blob. Until the reference there is replaced, FindBlobPlace serves readers from
// the staged copy.
void TQvoDataSet::DataSetSetFieldStreamFromRecBuf(const uint8_t* buffer, int i, TStream* stream,
                                                  bool set_null) {
  const TInternalFieldItem& item = FieldItem(i);
  CheckPrivilegePresent(static_cast<uint32_t>(item.FieldRights), kPrivUpdateData);
  buffer = ResolveBuffer(buffer);
  TBlob* blob = IsBlobType(item.DataType()) ? FindRecordBlob(i) : nullptr;
  if (!blob)
    RaiseEngineError(10753, "TQvoDataSet.DataSetSetFieldStreamFromRecBuf", item.FieldName, this);
  const bool has_blob = buffer[item.NullFlagOffset] != kNullFlagNull;
  if (!set_null && stream && stream->Size() > 0) {
    blob->Data.Clear();
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
      // Bytes at hand are copied once, not through a buffer.
      blob->Data.WriteBuffer(memory->Memory(), memory->Size());
      // Leaves the source at its end, where reading it through would have left it.
      memory->SetPosition(memory->Size());
    } else {
      stream->SetPosition(0);
      blob->Data.CopyFrom(*stream, 0);
    }
    blob->State = kBlobStaged;
  } else if (has_blob) {
    // Staged but empty contents stand for a blob to be removed. FindBlobPlace reports them as null
    // at once, although the buffer still holds the old reference.
    blob->Data.Clear();
    blob->State = kBlobStaged;
  }
}

void TQvoDataSet::DataSetSetFieldStream(int i, bool set_null, TStream* stream) {
  DataSetSetFieldStreamFromRecBuf(nullptr, i, stream, set_null);
}

// ---- blob cache

const std::string* TQvoDataSet::FindPendingBlob(const uint8_t* buffer, int i) {
  // Pending contents are found by the address in the trailer and the column, so any buffer holding
  // the record leads to them. Null means there is nothing pending, whereas an empty string is a
  // pending empty blob.
  return pending_blobs_.Find(TrailerDWord(ResolveBuffer(buffer), 0), i);
}

bool TQvoDataSet::GetPendingBlob(const uint8_t* buffer, int i, TStream& stream) {
  const std::string* found = FindPendingBlob(buffer, i);
  // False sends the caller elsewhere for the contents. A pending blob that is empty still gives
  // true, with nothing written to the stream.
  if (!found) return false;
  stream.SetPosition(0);
  if (!found->empty()) stream.WriteBuffer(found->data(), static_cast<int64_t>(found->size()));
  return true;
}

void TQvoDataSet::SetPendingBlob(const uint8_t* buffer, int i, const void* content,
                                 size_t count) {
  pending_blobs_.Put(TrailerDWord(ResolveBuffer(buffer), 0), i, content, count);
}

// A missing stream is stored as empty contents, not skipped, so it replaces what was pending for
// this record and column.
void TQvoDataSet::SetPendingBlob(const uint8_t* buffer, int i, TStream* stream) {
  std::string content;
  if (stream) {
    content.resize(static_cast<size_t>(stream->Size()));
    stream->SetPosition(0);
    if (!content.empty()) stream->ReadBuffer(content.data(), static_cast<int64_t>(content.size()));
  }
  SetPendingBlob(buffer, i, content.data(), content.size());
}

// ---- the platform hooks the base does not serve

TGetResult TQvoDataSet::GetRecord(TRecordBuffer, TGetMode, bool) {
  // The dataset does not support these hooks of the platform's base class, and reaching one raises
  // an error instead of quietly doing nothing. There is no return statement because
  // RaiseEngineError does not come back.
  RaiseEngineError(8577, "TQvoDataSet.GetRecord", "", this);
}
void TQvoDataSet::InternalClose() { RaiseEngineError(8577, "TQvoDataSet.GetRecord", "", this); }
void TQvoDataSet::InternalHandleException(const std::exception&) {
  RaiseEngineError(8577, "TQvoDataSet.GetRecord", "", this);
}
void TQvoDataSet::InternalInitFieldDefs() {
  RaiseEngineError(8577, "TQvoDataSet.GetRecord", "", this);
}
void TQvoDataSet::InternalOpen() { RaiseEngineError(8577, "TQvoDataSet.GetRecord", "", this); }
bool TQvoDataSet::IsCursorOpen() { RaiseEngineError(8577, "TQvoDataSet.GetRecord", "", this); }
