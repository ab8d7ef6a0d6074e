// TQvoBaseTable: the engine dataset made a complete platform dataset. It implements the
// record-buffer hooks of TDataSet over TQvoDataSet (buffers, bookmarks, fetches, post,
// delete, edit, field data in the platform's native formats), record numbers and counts,
// filters, Locate, Lookup and FindFirst/FindNext, and blob streams. It is the base of the
// table component and of the SQL side's datasets; it also is the TFilterSource through which
// a text filter reads the table.
//
// Platform record buffer: RecordBufferSize bytes (record image and trailer), one unused
// byte, the calculated fields (a presence byte and the value each, at their offsets), then a
// 16-byte info block: byte 4 the record update state (0 none, 1 edited, 2 inserted,
// 3 deleted), byte 5 the bookmark flag.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/filter_hook.h"
#include "engine/storage/qvo_dataset.h"
#include "platform/db/index_defs.h"

class TQvoBaseTable : public TQvoDataSet, public TFilterSource {
 public:
  // The filter manager comes from the maker the SQL library registers; without one the
  // table keeps its own record filter, which takes no filter text.
  TQvoBaseTable();
  // Closes the dataset.
  ~TQvoBaseTable() override;

  std::string ClassName() const override { return "TQvoBaseTable"; }

  TIndexDefs& IndexDefs() { return index_defs_; }
  void SetIndexDefs(const TIndexDefs& value);
  // The IndexDefs entry named name (ignoring case), or null.
  TIndexDef* GetIndexDef(const std::string& name);

  // ---- filters (platform property setters)
  void SetFiltered(bool value) override;
  void SetFilterOptions(TFilterOptions value) override;
  void SetFilterText(const std::string& value) override;
  void SetOnFilterRecord(TFilterRecordEvent event) override;
  // Puts Filter, FilterOptions and OnFilterRecord into force (10051 for a bad text).
  void InternalSetFilter();
  // Filter of the SQL side's join bridge: the hook takes the NULL logic (SQL's three-valued
  // one with query mode when sql_nulls), build makes the hook's filter from the caller's
  // expression, then the table goes to its first record. REQUIRES: the SQL side's filter
  // manager (the table's own record filter takes no expressions).
  void SetExprFilter(const std::function<void(TDataSetFilterHook&)>& build, bool sql_nulls);
  // The verdict of OnFilterRecord on a record image (true without a handler).
  bool RecordFilterCallback(const uint8_t* record);

  // ---- locate and lookup (locate_lookup.cpp)
  bool Locate(const std::string& key_fields, const Variant& key_values,
              TLocateOptions options) override;
  Variant Lookup(const std::string& key_fields, const Variant& key_values,
                 const std::string& result_fields) override;
  bool LocateRecord(const std::string& key_fields, const Variant& key_values, bool go_to,
                    TLocateOptions options);
  // Chooses the index whose leading fields best cover fields; false when none covers one.
  bool FindIndexForLocate(const std::vector<TField*>& fields, int& field_count, int& matched,
                          std::string& index_name, TLocateOptions options);
  int CountIndexPrefixMatch(const std::vector<TField*>& locate_fields,
                            const std::vector<TField*>& index_fields, TLocateOptions options,
                            const TIndexDef& index_def) const;

  // ---- used by the table component and blob streams
  // The buffer the current state edits or shows; false when there is none.
  bool GetActiveRecBuf(uint8_t*& buffer);
  void SetKeyMode(int mode) { key_mode_ = mode; }
  int KeyMode() const { return key_mode_; }
  void SetRangeSide(int side) { range_side_ = side; }
  uint8_t* KeyBuffer() { return key_buffer_.data(); }
  bool FirstFetchPending() const { return first_fetch_pending_; }
  int PlatformBufferSize() const { return buffer_size_; }
  // The engine field index of a platform data field; -1 for calculated fields.
  int EngineFieldIndex(const TField* field) const;
  // Runs the platform's field-change event for field.
  void NotifyFieldChange(TField* field);
  // A blob stream that could not store its content when it was destroyed leaves the error
  // here; the next post raises it instead of storing a record without that content.
  void SetBlobSaveError(std::exception_ptr error) { blob_save_error_ = error; }
  // Handler of exceptions in events the table calls (OnFilterRecord); the default writes them
  // to the engine log.
  std::function<void(const std::exception&)> OnException;
  // Sets the pending move to "current record loaded" and re-centres the window on it.
  void ResyncToCurrent(bool exact);

  // ---- TFilterSource
  std::string FilterTableName() const override { return TableName(); }
  std::string FilterText() const override { return Filter(); }
  uint8_t FilterOptions() const override { return TDataSet::FilterOptions(); }
  int FilterFieldCount() const override { return FieldCount(); }
  void FilterFieldInfo(int i, std::string& name, TFieldType& type, int& size) const override;
  int FilterRecordSize() const override;
  TKeyCompareFunc FilterCollation() const override;
  uint32_t LoadFilterRecordList(TCompoundList& list) override { return LoadRecordList(list); }
  bool ReadFilterRecord(uint32_t address, uint8_t* buffer) override;
  void FilterFieldValue(const uint8_t* buffer, int i, Variant& value) override;
  const uint8_t* FilterCurrentRecord() override { return RecordBuffer(); }
  bool FilterFieldPlace(int i, TFieldPlace& place) const override {
    return FixedFieldPlace(i, place);
  }
  bool HasRecordFilter() const override { return static_cast<bool>(OnFilterRecord()); }
  bool CheckRecordFilter(uint32_t address) override {
    return TQvoDataSet::CheckRecordFilter(address);
  }
  TIndexManager* FilterIndexes() override;
  // One evaluation of the filter reads the index and the records in one state of the table,
  // under one read lock (BeginNestedRead).
  void BeginFilterRead() override { BeginNestedRead(); }
  void EndFilterRead() override { EndNestedRead(); }

  // Called at the first fetch after opening; the table component applies its master range.
  virtual void UpdateMasterRange() {}

  // ---- table maintenance (table_maintenance.cpp)
  // Checks the database (10112, 10113, 10880; 10122 in a transaction) and the encryption
  // level (10766, 10880), then builds the definition from FieldDefs and IndexDefs.
  void CreateTable();
  // CreateTable, then the database creates the table. REQUIRES: inactive.
  bool ExecCreateTable();
  // Removes every record of the table, keeping the auto-increment counter, and goes to
  // the first (no) record. REQUIRES: browse mode.
  void EmptyTable();

 protected:
  bool FindRecord(bool restart, bool go_forward) override;
  bool GetCanModify() override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void InternalCancel() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalRefresh() override;
  void UpdateIndexDefs() override;
  std::unique_ptr<uint8_t[]> AllocRecordBuffer() override;
  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override;
  int GetRecordSize() override { return GetRecordBufferSize(); }
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalFirst() override { pending_move_ = 2; }
  void InternalLast() override { pending_move_ = 3; }
  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void InternalInitFieldDefs() override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalOpen() override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  bool IsCursorOpen() override { return cursor_open_; }
  void InternalHandleException(const std::exception& error) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  bool GetCurrentRecord(TRecordBuffer buffer) override;

 public:
  void SetRecNo(int value) override;
  bool GetFieldData(const TField* field, void* buffer) override;
  bool GetFieldDateTime(const TField* field, TDateTime& value) override;
  const uint8_t* FieldDataInPlace(const TField* field, int& length, bool& is_null) override;
  void SetFieldData(TField* field, const void* buffer) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // What a reading blob stream of field would hold, read without one.
  std::string GetBlobContent(TField* field) override;
  // Whether reading field's blob in record goes through the blob cache: a field not changed
  // in this edit, read while browsing, unless the record was reached by the last fetch as
  // the next or prior record. A walk reads each blob once, and keeping them would only push
  // out the blobs that are read again.
  bool CachesBlobReadOf(const TField* field, const uint8_t* record) const;
  // Whether a blob read in record is a walk's: the record was reached by the last fetch as
  // the next or prior one, while browsing.
  bool WalksTo(const uint8_t* record) const {
    return stepped_to_ != 0 && State() == TDataSetState::dsBrowse &&
           GetRecBufAddr(record) == stepped_to_;
  }
  // The page cache to mark a blob read in record as a walk's with (TWalkReadScope): a walk's
  // read outside a range reads the blob pages on in runs, as the walk's records do; null for
  // any other read.
  TCacheMgr* BlobWalkReadCache(const uint8_t* record) const {
    return WalksTo(record) && !RangeActive() ? FilePageCache() : nullptr;
  }

 protected:
  // Hook after the cursor opened (nothing here).
  virtual void AfterOpenHook() {}
  uint8_t& UpdateState(TRecordBuffer buffer) { return buffer[info_offset_ + 4]; }

  // 0 none, 1 current loaded, 2 go first, 3 go last, 4 a delete emptied the range (none)
  int pending_move_ = 0;
  uint32_t stepped_to_ = 0;  // record the last fetch reached as the next or prior one; or 0

 private:
  // A post or delete outside a transaction is a change of its own (unless it is part of a
  // larger one, such as a new table's definition): it reaches the file before the operation
  // returns, so that one that cannot be written fails with the dataset still in its edit or
  // insert state.
  void EndChange();
  // Builds the field-number map of the open fields.
  void MapFields();

  int calc_offset_ = 0;    // start of the calculated fields in a platform buffer
  bool cursor_open_ = false;
  int buffer_size_ = 0;    // bytes of a platform record buffer
  int info_offset_ = 0;    // start of the info block
  bool opened_ = false;
  TIndexDefs index_defs_;
  std::vector<uint8_t> key_buffer_;     // dsSetKey buffer
  std::vector<uint8_t> filter_buffer_;  // dsFilter buffer
  int key_mode_ = 0;    // 0 none, 1 key buffer, 2 range buffer
  int range_side_ = 0;  // 0 start, 1 end
  bool first_fetch_pending_ = false;
  std::exception_ptr blob_save_error_;  // see SetBlobSaveError
  std::vector<int> field_map_;  // platform FieldNo - 1 -> engine field index
};
