// TQvoDataSet: the engine's dataset base. It binds one table of a TQvoDataBase to the
// storage layer: it owns the table's definition, record manager, index manager and blob
// interface while the table is open, keeps the dataset's own record buffer, and reads and
// writes single field values in any record buffer of the table's layout, as raw bytes, as
// Variants or as streams. The write side (record operations and the table locking protocol)
// is declared here too and lives in record_operations.cpp.
//
// Record buffer: the stored record image (RecordSize bytes: 14-byte header, one null byte per
// field, the field data) followed by a 12-byte trailer: dword record address (0 none), dword
// record number (1-based position in the current index, 0 unset), dword key mode (0, 2 or 4).
// A bookmark is 8 bytes: the record address, then the logical record number.
//
// The base is never opened as a platform dataset itself; TQvoBaseTable implements the record
// buffer hooks of TDataSet on top of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/blob_mgr.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/filter_hook.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/record_layout.h"
#include "engine/storage/record_mgr.h"
#include "engine/storage/table_def.h"
#include "platform/core/stream.h"
#include "platform/db/dataset.h"
#include "platform/db/field_defs.h"
#include "platform/db/index_defs.h"
#include "platform/db/variant.h"

struct TBlob;
class TBlobInterface;
class TCacheMgr;
class TIndexItem;
class TPointerList;
class TQvoBaseHash;
class TIndexManager;
class TReadAheadBuffer;
struct TRestructureDetails;

// Sizes of the buffer trailer and of a bookmark.
inline constexpr int kRecBufTrailerSize = 12;
inline constexpr int kQvoBookmarkSize = 8;
// Size of a key buffer (the largest key entry).
inline constexpr int kMaxKeyBufferSize = 500;

// Privilege bits checked by the dataset.
inline constexpr uint32_t kPrivInsertData = 256;
inline constexpr uint32_t kPrivDeleteData = 1024;
inline constexpr uint32_t kPrivReadData = 2048;
inline constexpr uint32_t kPrivUpdateData = 4096;

// A function of a record buffer deciding whether the record passes the dataset's filter.
using TRecordFilterFunc = std::function<bool(const uint8_t* record_buffer)>;

class TQvoDataSet : public TDataSet, public TErrorSender, public TQvoDataBaseClient {
 public:
  TQvoDataSet();
  // Closes the table; unregisters from the database, errors ignored.
  ~TQvoDataSet() override;

  std::string Name() const override { return TDataSet::Name(); }
  std::string ClassName() const override { return "TQvoDataSet"; }

  // ---- properties (the setters raise the platform's "open dataset" error while open)
  TQvoDataBase* DataBase() const { return database_; }
  // Unregisters from the old database, registers with value (unless the table definition is
  // internal) and takes its DefaultSortOrder.
  void SetDataBase(TQvoDataBase* value);
  const std::string& TableName() const { return table_name_; }
  void SetTableName(const std::string& value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  bool Memory() const { return memory_; }
  void SetMemory(bool value);
  TEncryptionLevel EncryptionLevel() const { return encryption_level_; }
  void SetEncryptionLevel(TEncryptionLevel value);
  const std::string& Version() const { return version_; }
  void SetVersion(const std::string&) {}
  int ReadAheadCount() const { return read_ahead_count_; }
  void SetReadAheadCount(int count) { read_ahead_count_ = count; }
  bool IsInternalTable() const { return table_def_->InternalTable(); }
  bool IsOpen() const { return is_open_; }
  int RecordState() const { return record_state_; }
  const std::string& CurrentIndexName() const { return current_index_name_; }
  int DefaultBlobSize() const { return default_blob_size_; }
  int TableStamp() const { return table_stamp_; }
  bool UsePendingBlobs() const { return use_pending_blobs_; }
  void SetUsePendingBlobs(bool value) { use_pending_blobs_ = value; }
  // Blob contents read while browsing go through the blob cache: with UsePendingBlobs, on disk
  // tables only (a memory table's blobs are read as fast as the cache's copies).
  bool CachesBlobReads() const { return use_pending_blobs_ && !memory_; }
  TRecordFilterFunc RecordFilter;  // installed by descendants; may be empty
  TUpdateProgressProc OnUpdateProgress;  // progress of long table operations
  // Creator written into new table definitions.
  const std::string& CreatedBy() const { return created_by_; }
  void SetCreatedBy(const std::string& value) { created_by_ = value; }

  // ---- checks
  void CheckConnected() const;        // 10112 without a database
  void CheckOpen() const;             // platform error when not open
  void CheckClosed() const;           // platform error when open
  void CheckIndexesPresent() const;   // 9997 without indexes
  // 10624 when the table is not internal and granted has none of needed's bits.
  void CheckPrivilegePresent(uint32_t granted, uint32_t needed) const;
  // True when the table mask grants none of add, delete and update.
  bool HasNoModifyRights() const;
  // Fields (with a field number) whose field mask lacks read rights are hidden; those
  // lacking update rights become read-only.
  void ApplyFieldRights();

  // ---- opening and closing
  // Loads the definition of TableName through the database (10024 without a name; 8961 when
  // an encrypted table's stored name does not match) and opens the table. True when open.
  // REQUIRES: DataBase set (10112).
  bool DataSetOpen();
  // Builds the runtime state from the loaded definition under a read lock: record manager,
  // buffers, indexes (the current one chosen), blob interface. 10031 when already open.
  void InternalOpenDataSet();
  // Releases any table lock, frees the buffers and ends the definition's connection; false
  // when the table was not open.
  bool CloseDataSet();
  // Closes the index manager, blob interface and record manager and frees every buffer.
  void CloseCursorBuffers();
  // Makes name the current index (the read-ahead buffer is sized for it when open).
  void InternalSetIndexName(const std::string& name);
  void InvalidateIndexCursors() override;
  // Closes the table when the database disconnects.
  void DataBaseClosing() override { CloseDataSet(); }
  // Forgets the database when it is destroyed.
  void DataBaseFreed() override;

  // ---- record buffers (nullptr means the dataset's own record buffer)
  // The own record buffer; null while closed.
  uint8_t* RecordBuffer() { return record_buffer_.empty() ? nullptr : record_buffer_.data(); }
  int GetRecordBufferSize() const;  // RecordSize + 12; REQUIRES: open
  // Zero-fills; the own buffer also resets the staged blobs and sets RecordState 2.
  void ClearRecordBuffer(uint8_t* buffer);
  void CopyRecBufTo(uint8_t* dest) const;
  void CopyRecBufFrom(const uint8_t* source);  // RecordState 2
  // Zero-fills; with keys_low the current index's key fields get null byte 2 and the
  // trailer key mode 2.
  void InitRecBuf(uint8_t* buffer, bool keys_low);
  // ClearRecordBuffer, then every null byte and the key mode 2 (low) or 4 (high).
  void InitKeyLow(uint8_t* buffer);
  void InitKeyHigh(uint8_t* buffer);
  // Every null byte of range buffer i: 2 for the start (0), 4 for the end (1).
  void InitRangeBuffer(int i);
  // Key fields of index_name not in given_fields and still NULL open towards the low (2)
  // or high (4) end.
  void MarkUnsetKeyFields(uint8_t* buffer, const std::string& index_name,
                          std::span<const std::string> given_fields, bool high);
  // Trailer := (address, rec_no, key mode 0).
  void SetRecBufTrailer(uint8_t* buffer, uint32_t rec_no, uint32_t address);
  uint32_t GetCurrentRecAddr() const;
  uint32_t GetRecBufRecNo(const uint8_t* buffer) const;
  uint32_t GetRecBufAddr(const uint8_t* buffer) const;
  uint32_t GetRecordVersion() const;
  void GetBookmarkFromRecBuf(const uint8_t* buffer, uint8_t* bookmark) const;
  void SetBookmarkToRecBuf(uint8_t* buffer, const uint8_t* bookmark);
  // Reads the stored record at address into buffer (own buffer when null) without making
  // it the record manager's current image.
  void ReadRecord(uint32_t address, uint8_t* buffer);
  // The stored records at addresses[0..count), checked as ReadRecord checks them, from the
  // first on as far as the file's page cache holds them (TRecordMgr::CachedRecords): no
  // copy, valid together until the next read of the file. Returns how many were given.
  size_t PeekRecords(const uint32_t* addresses, size_t count, const uint8_t** records);
  // Reads the record at address, listed by an index, into the own buffer with the trailer
  // (address, record number 0). Raises 8965 when it is not a live record of this table.
  void LoadRecordAt(uint32_t address);
  // Reads the stored records at the pieces' addresses into their buffers (RecordSize bytes
  // each), together where the file allows (TRecordMgr::ReadRecords); unchecked.
  void ReadRecords(TPieceRead* pieces, size_t count);
  // The stored records at addresses[0..count) are about to be read one by one: their pages
  // are asked of the system together (TRecordMgr::AskRecordsAhead); nothing is read. Returns
  // how many pages the page cache did not hold.
  size_t AskRecordsAhead(const uint32_t* addresses, size_t count);
  // LoadRecordAt for the record at address whose stored bytes ReadRecords has read into
  // image: the same checks and errors.
  void LoadRecordFrom(uint32_t address, const uint8_t* image);
  // A batch of stored records about to be visited in turn (the rows a walk reads ahead):
  // for every blob field whose value was read for at least half of the last batch's rows
  // (the reader reads it row by row), the first blocks of the records' blobs are read
  // together now (TBlobInterface::ReadAhead), so that the row's own blob read takes its first
  // block from there. Records that are not live records of this table, and blob references
  // without address or length, are left out. The blocks serve until ForgetBlobsAhead, the next
  // batch, or a change of the table's change counter.
  void ReadBlobsAhead(const uint8_t* const* records, size_t count);
  void ForgetBlobsAhead();
  // How many blob reads took their first block from a batch's blocks read ahead.
  uint64_t BlobsAheadHits() const;
  bool IsBookmarkValid(const uint8_t* bookmark);

  // ---- field and index metadata (fields by their FieldIndex)
  int FieldCount() const;
  TInternalFields& GetInternalFields() const;
  int FieldIndexByName(const std::string& name) const;
  bool IsBlobField(int i) const;
  bool IsMemoField(int i) const;
  bool IsFieldNull(const uint8_t* buffer, int i) const;
  // Where field i lies in a record image, for the fixed-size number, date and time fields a
  // filter may compare in place (see TFilterSource::FilterFieldPlace); false for others and
  // for a field without the read right.
  bool FixedFieldPlace(int i, TFieldPlace& place) const;
  void FieldDefFromInternalField(int i, TFieldDef& field_def) const;
  void IndexDefFromIndexItem(int i, TIndexDef& index_def) const;
  int VisibleIndexCount() const;
  int KeyFieldCount() const;
  std::string FindIndexForFields(const std::string& fields) const;
  TIndexManager& IndexManager() const { return *index_manager_; }
  TReadAheadBuffer& ReadAheadBuffer() const { return *read_ahead_; }
  bool ReadAheadEnabled() const { return read_ahead_enabled_; }
  int ReadAheadDirection() const { return read_ahead_direction_; }
  TTableDef& TableDef() const { return *table_def_; }
  // The page cache the table's pages go through, for marking a walk's or a look-up's reads
  // (TWalkReadScope, TLookUpReadScope); null for a table in memory or a closed one.
  TCacheMgr* FilePageCache() const { return file_page_cache_; }

  // ---- field values. Raw forms refuse blob fields (8581) and lengths beyond the longest
  // value the field holds (8581 "Field data length is out of range", buffer unchanged);
  // stream forms refuse non-blob fields. Writes to the own buffer check the field's rights.
  void DataSetGetFieldDataPtrFromRecBuf(uint8_t* buffer, int i, int& length, uint8_t*& data,
                                        bool& is_null) const;
  void DataSetGetFieldData(int i, bool& is_null, int& length, uint8_t*& data);
  void DataSetGetFieldDataFromRecBuf(int i, bool& is_null, void* dest,
                                     const uint8_t* buffer) const;
  void DataSetReadFieldData(int i, bool& is_null, void* dest) const;
  void DataSetGetFieldDataFromRecBufAsVariant(const uint8_t* buffer, int i, Variant& value) const;
  void DataSetGetFieldDataAsVariant(int i, Variant& value) const;
  void DataSetGetFieldStreamFromRecBuf(const uint8_t* buffer, int i, TStream& stream,
                                       bool& is_null);
  void DataSetGetFieldStreamFromRecBuf(const uint8_t* buffer, int i, TMemoryStream& stream,
                                       bool& is_null);
  void DataSetGetFieldStream(int i, bool& is_null, TStream& stream);
  // The contents of blob field i of a record image (nullptr: the record buffer) as bytes in a
  // string; empty with is_null when it holds none.
  std::string DataSetGetBlobBytes(const uint8_t* buffer, int i, bool& is_null);
  int InternalGetFieldLength(int i, const uint8_t* buffer) const;
  // Where the value of field i of a record image (nullptr: the record buffer) lies: its
  // type, whether it is NULL (a field the user may not read counts as NULL) and otherwise
  // its stored bytes (strings: those in use; blobs: the reference, Length the blob's).
  struct TFieldValueView {
    TFieldType Type;
    bool IsNull;
    const uint8_t* Data;
    int Length;
  };
  TFieldValueView FieldValueView(const uint8_t* buffer, int i) const {
    const TInternalFieldItem& item = FieldItem(i);
    buffer = ResolveBuffer(buffer);
    TFieldValueView view{item.DataType(), true, buffer + item.DataOffset, 0};
    if (!FieldReadable(*table_def_, item) || buffer[item.NullFlagOffset] == kNullFlagNull)
      return view;
    view.IsNull = false;
    view.Length = StoredLength(item, buffer);
    return view;
  }
  int GetFieldLength(int i) const;
  void DataSetSetFieldDataToRecBuf(int i, int length, uint8_t* buffer, const void* source,
                                   bool set_null);
  void DataSetSetFieldData(int i, int length, const void* source, bool set_null);
  void DataSetSetFieldDataToRecBufAsVariant(uint8_t* buffer, int i, const Variant& value);
  void DataSetSetFieldDataAsVariant(int i, const Variant& value);
  // stream may be null (no content).
  void DataSetSetFieldStreamFromRecBuf(const uint8_t* buffer, int i, TStream* stream,
                                       bool set_null);
  void DataSetSetFieldStream(int i, bool set_null, TStream* stream);
  // One field copied as stored from another dataset's record (see CopyStoredFields), with
  // where its bytes stand on both sides, worked out once by PlanStoredFieldCopy.
  struct TStoredFieldCopy {
    int From = -1;  // field index in the source
    int To = -1;    // field index here
    bool Blob = false;
    bool Readable = true;  // the user may read the field in the source
    bool Variable = false;
    int FromNull = 0, FromData = 0, FromMarker = 0;
    int ToNull = 0, ToData = 0;
    int Size = 0;  // data area in the source
    const TInternalFieldItem* Target = nullptr;  // field to here (not a blob); not owned
  };
  // Whether field from of source can be copied as stored into field to here (both blobs, or
  // both of one type, or an auto-increment into an integer, and of equal size; texts: every
  // value of from fits into to); when it
  // can, copy is filled in for CopyStoredFields. Valid while neither table's structure nor
  // the user's rights change.
  bool PlanStoredFieldCopy(const TQvoDataSet& source, int from, int to,
                           TStoredFieldCopy& copy) const;
  // Copies each field of copies (all planned by PlanStoredFieldCopy) from source's record image
  // source_buffer into this dataset's record buffer, as DataSetSetFieldDataToRecBuf stores the
  // source's bytes; a blob's contents are staged as DataSetSetFieldStream stages them, or with
  // write_blobs written at once as a new chain of this table that the record buffer refers
  // to (for a caller that adds the record next and needs no staged contents). A field the
  // user may not read in source arrives as NULL.
  void CopyStoredFields(TQvoDataSet& source, const uint8_t* source_buffer,
                        const std::vector<TStoredFieldCopy>& copies, bool write_blobs = false);

  // ---- blob cache (used while UsePendingBlobs and the state is dsBrowse), bounded by the
  // bytes it holds: the contents read least recently go first.
  bool GetPendingBlob(const uint8_t* buffer, int i, TStream& stream);
  // The cached content, now the most recently used; null when none. Valid until the cache
  // changes.
  const std::string* FindPendingBlob(const uint8_t* buffer, int i);
  void SetPendingBlob(const uint8_t* buffer, int i, TStream* stream);
  void SetPendingBlob(const uint8_t* buffer, int i, const void* content, size_t count);
  void ClearPendingBlobs() { pending_blobs_.Clear(); }
  // After a post has reached the file: the blobs it staged belong to the stored record now
  // (reading the record again does the same). A post whose commit failed keeps them staged,
  // so that posting again writes them.
  void MarkBlobsStored();
  const TBlobCache& PendingBlobs() const { return pending_blobs_; }

  // ---- locking (record_operations.cpp). Memory tables take no lock.
  bool ReadLocked() const { return read_locked_; }
  bool WriteLocked() const { return write_locked_; }
  void ReadLockTable();
  void WriteLockTable();
  void UnlockTable();
  // A read made of several operations (a filter's evaluation, the listing of a walk's
  // records) in one state of the table: the outermost BeginNestedRead takes the read lock
  // unless a lock is held; its EndNestedRead gives back only a lock it took.
  void BeginNestedRead();
  void EndNestedRead();
  void SetTableWriteLock(bool on);
  void LockRecord(uint32_t address);
  void UnlockRecord(uint32_t address);
  bool TableChanged() const { return change_counter_seen_ != change_counter_before_; }
  // Reads the table's header again and takes up what changed since this dataset last read it.
  void RefreshTableState();
  void FlushTable();

  // ---- record operations (record_operations.cpp)
  // Adds the record buffer as a new record: auto-increment value (new_auto_inc: the next
  // one), logical number, stamp; 9729 when a key exists in any index (nothing written).
  // The cursor and the record buffer's trailer then stand on the new record; without
  // place_cursor (a caller adding many rows that moves the cursor itself before any read,
  // on a dataset with neither a filter nor a range) they are left as they are.
  void AddRecord(bool new_auto_inc, bool place_cursor = true);
  // For filling a table with many records under one write lock: the keys of the records
  // added from now on go into the named index all at once, sorted, when the lock is given
  // back (TIndexItem::DeferKeys). Until then the index does not hold them; when it is the
  // current index, an added record has no record number. REQUIRES: this dataset holds the
  // write lock; the index is neither unique nor primary.
  void DeferIndexKeys(const std::string& name);
  // Puts the deferred keys into their indexes now, and defers no more.
  void AddDeferredIndexKeys();
  // Writes the record buffer over the stored record it was read from; 8708 when another
  // program changed, removed or re-keyed it since; 9729 for a key taken by another record.
  void UpdateRecord();
  // Deletes the record of the record buffer and returns 0. When compare_buffer is given and
  // no longer matches the stored record (another program changed or removed it), raises
  // 8708 and changes nothing.
  int DeleteRecord(const uint8_t* compare_buffer);
  // Writes, rewrites or frees the staged blobs of the record buffer (all freed when deleting)
  // and stores their references in it.
  void WriteBlobsToInterface(bool deleting);
  // header: both in use, a carries this table's stamp, same logical number; versions: same
  // update counter.
  bool CompareRecords(const uint8_t* a, const uint8_t* b, bool versions, bool header) const;
  bool IsOwnRecord(const uint8_t* buffer) const;
  // 8708 when the record buffer's key is not in the current index.
  void RefreshDataSetIndex(uint32_t address);
  // Loads the record at address (or, when it is gone, source_buffer or the current image
  // and with re_seek its nearest neighbour in the current index). 8708 when check finds
  // another record there; false when re_seek finds nothing in an empty table.
  bool SetToRecord(uint32_t address, const uint8_t* source_buffer, bool re_seek, bool check);
  bool SetToRecBuf(const uint8_t* buffer, bool check, bool re_seek);
  bool GotoBookmarkAddr(const uint8_t* bookmark);  // false on any failure
  // SetToRecord with the update counter checked: 8708 unless it equals version.
  bool DataSetSetToFlags(uint32_t address, uint32_t version);
  // Seeks the current image's key in the current index with seek_type and loads the record
  // found into buffer; its address, or 0.
  uint32_t SeekCurrentKey(int seek_type, uint8_t* buffer);
  bool ReSeek(uint8_t* buffer, bool exact);

  // ---- navigation, ranges and counts (dataset_navigation.cpp). Seek types as TSeekType;
  // range sides 0 start, 1 end. Moves return true when a record was loaded.
  // Seeks the record buffer's key in the named index (9997 when it does not exist) and
  // loads the record found; the trailer then holds its position in the current index.
  bool InternalFind(int seek_type, const std::string& index_name,
                    const TSearchModifier* modifier);
  // Seeks buffer's key in the named index without loading; the B-tree's seek result.
  int InternalSearchOnly(const uint8_t* buffer, int seek_type, const TSearchModifier* modifier,
                         const std::string& index_name);
  // InternalFind, then the range and the filter have their say.
  bool DataSetFind(int seek_type, const std::string& index_name,
                   const TSearchModifier* modifier);
  // Finds search_buffer's key; when nothing is found and nearest_fallback, stays near the
  // previous record.
  bool FindByRecBuf(const uint8_t* search_buffer, int seek_type, bool nearest_fallback,
                    const TSearchModifier* modifier, const std::string& index_name);
  bool SeekIndexEnd(bool first);
  bool DataSetFirst();
  bool DataSetLast();
  bool DataSetNext();
  bool DataSetPrior();
  void ClearRange();
  // Builds the range keys from the range record buffers (active) or clears the range.
  void ApplyRange(bool active);
  bool RangeActive() const { return range_active_; }
  bool RangeNonEmpty() const { return range_non_empty_; }
  bool MoveToRangeEnd(int side);
  // Moves to the nearer range end when the cursor left the range; false then.
  bool ClampToRange();
  // Whether the current index's cursor stands on an entry within the range (any entry when
  // no range is set).
  bool CursorWithinRange() const;
  // Whether key_buffer lies inside the range on side's end.
  bool CompareWithRangeBound(const uint8_t* key_buffer, int side) const;
  // Position in the whole index of the range's first (0) or last (1) record; 0 none.
  uint32_t GetRangeEndRecNo(int side);
  uint8_t* GetRangeRecBuf(int side);
  int DataSetRecordCount();
  // Records within the range and filter.
  int GetRangedRecordCount();
  // The record number of buffer (null: own buffer), relative to the range start.
  int GetRecNoOfRecBuf(const uint8_t* buffer);
  // Loads record number n of the range (or index); its address, -1 when there is none.
  int64_t MoveToRecNo(int n);
  // Collects up to count records around the cursor (direction 1 back, 2 forward, 3 both).
  // The record at loaded (0: none), just read into the record buffer under the same lock, is
  // taken from there instead of being read again.
  void FillReadAhead(int count, int direction, uint32_t loaded);
  bool ReadAheadMove(int direction);
  void PushNavigationMode(int mode);
  void PopNavigationMode();
  void ResetNavigationMode();
  int NavigationMode() const { return navigation_mode_; }
  // Millisecond tick source of the read-ahead lifetime (tests inject one).
  void SetTickSource(std::function<uint64_t()> tick) { tick_ = std::move(tick); }
  // Rebuilds the platform window under a read lock. A lock held at entry stays held, unless
  // it was marked with ReleaseLockAtResync (the write lock of a post or delete).
  void Resync(TResyncMode mode) override;
  void ReleaseLockAtResync() { release_lock_at_resync_ = true; }
  bool IsSequenced() override;

  // ---- filters. The hook (the SQL side's filter manager, or the table's own record
  // filter) is owned by the dataset.
  void SetFilterHook(std::unique_ptr<TDataSetFilterHook> hook);
  TDataSetFilterHook* FilterHook() const { return filter_hook_.get(); }
  bool FilterActive() const;
  void ResetFilter();
  // Re-evaluates an active filter keeping the record buffer.
  void RefreshFilter();
  // mode 0 first, 1 last, 2 from the current record by step.
  bool FilteredMove(int mode, int step);
  bool CheckRecordFilter(uint32_t address);
  void SetRecordFilterCallback(TRecordFilterFunc callback);
  // Lists the addresses (record numbers as companions) of the range or index; returns the
  // first record number.
  uint32_t LoadRecordList(TCompoundList& list);
  // Adds the value of the hash's field (by its FieldName) of every record of the index (or,
  // without an index on the field, of the range) with the record address; null values are
  // left out. With a filter in force and an address_list, that list receives the filtered
  // addresses.
  void LoadHashListOfRecords(TQvoBaseHash& hash, TPointerList* address_list);

  // ---- locate (locate_lookup.cpp)
  bool DoLocate(const std::string& index_name, uint8_t* search_buffer, bool go_to,
                bool use_index, TLocateOptions options, std::vector<std::string> field_names,
                uint8_t* result_buffer);
  int LocateScan(const uint8_t* search_buffer, uint8_t* result_buffer, bool partial,
                 bool case_insensitive, TIndexItem& index, const TSearchFields& fields);
  int InternalCompareRecords(const uint8_t* search_buffer, const uint8_t* record,
                             int& field_index, bool partial, bool case_insensitive,
                             const TSearchFields& fields) const;

  // ---- table maintenance (table_maintenance.cpp)
  // Builds the dataset's definition from field and index definitions (see the free
  // SetTableDef). REQUIRES: closed.
  void SetTableDef(bool memory, const TFieldDefs& field_defs, const TIndexDefs& index_defs);
  // The database creates the table from the definition built (the Create object right is
  // needed in a secured database). REQUIRES: DataBase connected, closed.
  void CreateTableFromDef();
  // Whether the database has a table named TableName (memory or disk by Memory).
  bool TableExists();
  // Applies a restructure to this closed disk table: names and flags only are rewritten in
  // place; any other change rebuilds the table from the ".qvx" copy of the database written
  // first. Returns the number of records or fields that failed to copy.
  int InternalRestructureTable(TRestructureDetails& details);
  // Removes every record, index key and blob of the open table; the auto-increment counter
  // stays.
  void EmptyTableData();
  // Rebuilds every index from the stored records. A record whose key an index already
  // holds raises 9729 without rebuild; with rebuild it is left out of every index and
  // logged. Returns the number of records left out.
  int ReIndex(bool rebuild);
  // Copies every stored record of this open table into dest, fields matched by dest's
  // source-field texts; logs each failure with its record number (never a value) and
  // returns their count. A damaged record is left out and counted. The engine log is saved as "dblog.txt" in the database's folder.
  int CopyRawTableData(TQvoDataSet& dest);

 protected:
  bool GetNextRecord() override;
  bool GetPriorRecord() override;
  int GetNextRecords() override;
  int GetPriorRecords() override;

  // The base is never opened by itself: these raise 8577.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override;
  void InternalClose() override;
  void InternalHandleException(const std::exception& error) override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  bool IsCursorOpen() override;

  // Positions on the first record at (seek_type 3) or at-or-before (1) the record buffer's
  // key in the current index; true when one was found and loaded. REQUIRES: the current
  // index deleted the record buffer's entry last.
  bool FindNearest(int seek_type);

 private:
  // Runs body under the lock of the rule: taken (and released at the end) when not held.
  class TLockScope;
  // The table lock in read or write mode, then RefreshTableState (or KeepTableState when a
  // read finds a memory table unchanged); on failure released again.
  void TakeTableLock(bool write);
  // What RefreshTableState leaves when the header is as this dataset last read it.
  void KeepTableState();
  // The free-block lists' heads from header, valid until the lock is given back.
  void TakeFreeLists(const TTableHeader& header);
  // ClearRecordBuffer, then flag in every null byte and in the trailer's key mode.
  void InitKeyBuffer(uint8_t* buffer, uint8_t flag);
  TInternalFieldItem& FieldItem(int i) const { return *record_mgr_->Fields().GetField(i); }
  // A field without the read right yields no data (NULL); the engine's own tables are read
  // in full.
  static bool FieldReadable(const TTableDef& def, const TInternalFieldItem& item) {
    return def.InternalTable() || (static_cast<uint32_t>(item.FieldRights) & kPrivReadData) != 0;
  }
  static bool IsBlobType(TFieldType type) { return type >= ftBlob && type <= ftFmtMemo; }
  // The stored length of item's value in buffer (see InternalGetFieldLength).
  int StoredLength(const TInternalFieldItem& item, const uint8_t* buffer) const {
    if (IsBlobType(item.DataType())) {
      if (buffer[item.NullFlagOffset] != kNullFlagPresent) return 0;
      return static_cast<int>(GetLE32(buffer + item.DataOffset + 4));
    }
    if (!item.IsVariable) return item.FieldSize;
    if (buffer[item.NullFlagOffset] == kNullFlagNull) return 0;
    if (item.SizeMarkerOffset == 0) RaiseNoSizeMarker(item);
    return GetLE16(buffer + item.SizeMarkerOffset);
  }
  // Raises 10000 for a variable field without a size marker.
  [[noreturn]] void RaiseNoSizeMarker(const TInternalFieldItem& item) const;
  // Stores length bytes at source as item's value in the record image buffer, or NULL with
  // set_null; 8581 (context) when they do not fit.
  void StoreFieldBytes(const TInternalFieldItem& item, uint8_t* buffer, const void* source,
                       int length, bool set_null, const char* context);
  uint8_t* ResolveBuffer(uint8_t* buffer);
  // The end of LoadRecordAt, the record read into the own buffer: raises 8965 when it is not
  // a live record of this table, else sets the trailer.
  void TakeLoadedRecord(uint32_t address);
  const uint8_t* ResolveBuffer(const uint8_t* buffer) const {
    return buffer ? buffer : record_buffer_.data();
  }
  TBlob* FindRecordBlob(int i) const;
  // Raises the damage error of a blob chain at address holding read bytes where its record
  // says length.
  [[noreturn]] void RaiseBlobLengthDamage(const char* context, uint32_t address, uint32_t read,
                                          uint32_t length) const;
  // DataSetGetFieldStreamFromRecBuf; memory is the stream when it is a memory stream.
  void ReadFieldStream(const uint8_t* buffer, int i, TStream& stream, TMemoryStream* memory,
                       bool& is_null);
  // Where blob field i of buffer's record has its content: the staged bytes of this edit, or
  // the chain of length bytes at address; is_null for none. Raises as the readers do.
  struct TBlobPlace {
    TMemoryStream* Staged = nullptr;  // not owned
    uint32_t Address = 0;
    uint32_t Length = 0;
    bool IsNull = true;
  };
  TBlobPlace FindBlobPlace(const uint8_t* buffer, int i);
  void SetTrailerDWord(uint8_t* buffer, int offset, uint32_t value) const;
  uint32_t TrailerDWord(const uint8_t* buffer, int offset) const;
  // Moves the keys of the changed indexes (positions in the index manager) from the stored
  // record's to the new record's, in the four passes of an update.
  void MoveChangedKeys(const std::vector<int>& changed, const uint8_t* stored,
                       const uint8_t* record, uint32_t address);
  // After a failed update: every changed index holds the stored record's key again and not
  // the new one. Errors are swallowed.
  void RestoreChangedKeys(const std::vector<int>& changed, const uint8_t* stored,
                          const uint8_t* record, uint32_t address);
  // The index's key of record, sought exactly: true when found.
  bool SeekRecordKey(TIndexItem& index, const uint8_t* record);
  // Whether the index's cursor stands on the entry of the record at address (not 0) with
  // record's key: an exact seek of that key lands there (keys of an index are distinct:
  // one that allows equal values ends on the hidden record number). Under a lock, another
  // program's change since this dataset's last look has reset its cursors.
  bool CursorOnRecordEntry(TIndexItem& index, const uint8_t* record,
                           uint32_t address) const;
  void ForgetRangeEnds() { range_end_located_[0] = range_end_located_[1] = false; }
  // Empties the read-ahead batch and forgets its record count (and the blob blocks read
  // ahead with it).
  void ForgetReadAhead();
  // The blob interface for a read of blob field i's stored chain: the read counts for
  // ReadBlobsAhead, and blocks read ahead are dropped once the table's change counter moved.
  TBlobInterface& BlobReader(int i);
  // Empties the read-ahead buffer and sizes it for the current index.
  void ResetReadAhead();

  // ---- navigation helpers (dataset_navigation.cpp)
  class TReadScope;
  uint64_t Now() const;
  TIndexItem& IndexNamed(const std::string& name, const char* context) const;
  TModeList KeyModesOf(const TIndexItem& index, const uint8_t* buffer, int hidden_mode) const;
  void SetSearchKey(TIndexItem& index, const uint8_t* buffer) const;
  // Reads the record at address, where index's cursor stands, checks it against the entry
  // (CheckIndexedRecord) and makes it the current record.
  void LoadCursorRecord(TIndexItem& index, uint32_t address);
  // Raises 8965 (index corrupt) unless record, read unchecked from address for the entry of
  // index's leaf at leaf, is a live record of this table holding the entry's key; a live
  // record's lengths are checked first (TRecordMgr::CheckRecord, 8962).
  void CheckIndexedRecord(TIndexItem& index, uint32_t leaf, uint32_t address,
                          const uint8_t* record, const uint8_t* entry) const;
  bool CursorBeforeRangeStart() const;
  bool CursorAfterRangeEnd() const;
  bool IndexFirst();
  bool IndexLast();
  bool IndexStep(int direction);
  bool IndexNext();
  bool IndexPrior();
  bool SeekRangeEnd(int side);
  uint32_t RangeStartRecNo();
  template <class Fn>
  auto InNavigationMode(Fn fn) -> decltype(fn());
  bool PrefixDiffersInCaseOnly(const uint8_t* search_buffer, const uint8_t* record,
                               const TSearchFieldItem& field) const;

  int navigation_mode_ = 0;   // 0 none, 1 sequential read, 2 cursor on the loaded record
  int navigation_depth_ = 0;  // nested PushNavigationMode calls
  bool release_lock_at_resync_ = false;  // the held lock ends with the next Resync
  bool sequential_step_ = false;  // a next/prior step is seeking: read ahead at least a batch
  int walk_batch_ = 0;  // rows the next forward step reads ahead at least (0: the smallest)
  bool cursor_trusted_ = false;   // a next/prior step found the table unchanged since the last
                                  // look: a cursor on the loaded record can be stepped
  int read_ahead_hint_ = -1;      // place of the read-ahead item served last
  std::function<uint64_t()> tick_;  // read-ahead clock; engine tick when empty
  std::unique_ptr<TDataSetFilterHook> filter_hook_;  // owned; may be null
  std::unique_ptr<TTableDef> table_def_;          // owned
  std::unique_ptr<TRecordMgr> record_mgr_;        // owned
  std::unique_ptr<TIndexManager> index_manager_;  // owned
  std::unique_ptr<TBlobInterface> blob_interface_;  // owned
  std::unique_ptr<TReadAheadBuffer> read_ahead_;    // owned
  std::vector<TPieceRead> read_pieces_;  // FillReadAhead's records, read together
  std::vector<const uint8_t*> read_records_;  // FillReadAhead's records, for ReadBlobsAhead
  // Blob reads of each blob field (by FieldIndex) since the last batch, the rows of that
  // batch, the first blocks of the batch's blobs to read ahead, and the table's change
  // counter when they were read.
  std::vector<int> blob_reads_;
  int blob_batch_rows_ = 0;
  std::vector<uint32_t> blob_ahead_;
  uint32_t blob_ahead_counter_ = 0;
  TCacheMgr* file_page_cache_ = nullptr;  // the page cache of the table's file while open; not owned
  bool read_ahead_enabled_ = false;
  int read_ahead_direction_ = 0;  // 0 none, 1 backward, 2 forward, 3 both ways
  std::vector<uint8_t> record_buffer_;            // the dataset's own record buffer
  std::vector<uint8_t> find_previous_;            // FindByRecBuf's copy of it, kept for its room
  int record_buffer_size_ = 0;                    // RecordSize + 12
  std::vector<uint8_t> filter_record_buffer_;
  std::vector<uint8_t> range_record_buffers_[2];  // range start and end
  std::vector<uint8_t> range_key_buffers_[2];     // 500 bytes each
  bool range_end_located_[2] = {false, false};
  TModeList range_key_modes_[2];
  bool range_active_ = false;
  bool range_non_empty_ = false;
  int table_stamp_ = 0;                           // TableID * 16 + 9
  bool read_only_ = false;
  bool memory_ = false;
  bool is_open_ = false;
  TQvoDataBase* database_ = nullptr;              // not owned
  bool registered_as_client_ = false;
  std::string table_name_;
  bool read_locked_ = false;
  bool write_locked_ = false;
  int nested_reads_ = 0;          // BeginNestedReads not yet ended
  bool nested_read_lock_ = false;  // the outermost BeginNestedRead took the read lock
  int record_state_ = 0;  // 0 nothing loaded, 1 stored record loaded, 2 buffer changed
  std::string current_index_name_;
  int32_t change_counter_seen_ = 0;
  int32_t change_counter_before_ = 0;
  // MemoryBlockChanges() when this memory table's state was last read; 0 when it must be read
  // again at the next lock.
  uint64_t memory_changes_seen_ = 0;
  // The change counter this dataset's own last header write left; while the header still
  // carries it nobody else has written, and the cached index nodes are current.
  int32_t own_write_counter_ = 0;
  bool own_write_known_ = false;
  // The held locks' serial (TDiskMgr::HeldLocksSerial) of this dataset's last table lock,
  // when the index roots were taken from the header or were the header's; 0 for none.
  uint64_t roots_serial_ = 0;
  TKeyCompareFunc collation_;
  TSortOrder sort_order_ = soANSI;
  int default_blob_size_ = 512;
  std::string created_by_;
  std::string version_;
  TEncryptionLevel encryption_level_ = encNone;
  int read_ahead_count_ = 10;
  bool use_pending_blobs_ = false;
  // Blob contents read while browsing, by (record address, field index).
  TBlobCache pending_blobs_;
};
