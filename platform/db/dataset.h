// TDataSet: the abstract dataset every table and query descends from. It owns the state
// machine (browse, edit, insert, temporary states), a window of record buffers around the
// current record that data-aware consumers scroll through, bookmarks, the field list and the
// notify, error and field events. A descendant supplies the storage through the protected
// virtual hooks: buffers (AllocRecordBuffer, GetRecord ...), bookmark data in buffers, the
// cursor moves (InternalFirst, InternalLast, InternalSetToRecord ...), the record writes
// (InternalPost, InternalDelete ...) and the field data (GetFieldData, SetFieldData).
//
// The window: BufferCount buffers hold up to BufferCount records in cursor order, plus one
// spare buffer into which the next record is fetched. ActiveRecord is the position of the
// current record in the window. The descendant's cursor stands on the record of buffer
// CurrentRecord (-1: unknown), which UpdateCursorPos re-establishes through the bookmark of
// the buffer before a hook that works on "the cursor's record" runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/field_defs.h"
#include "platform/db/index_defs.h"
#include "platform/db/variant.h"

class TDataSource;

enum class TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsInternalCalc,
  dsOpening,
};

enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };
enum class TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum class TDataAction { daFail, daAbort, daRetry };

enum class TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deDisabledStateChange,
};

// Resync modes (bits).
enum TResyncModeBit : uint8_t { rmExact = 1, rmCenter = 2 };
using TResyncMode = uint8_t;

// Filter options (bits).
enum TFilterOption : uint8_t { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = uint8_t;

// Locate options (bits); stored as this byte by the engine.
enum TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = uint8_t;

// Opaque bookmark data: BookmarkSize bytes; empty = no bookmark.
using TBookmark = std::vector<uint8_t>;
using TRecordBuffer = uint8_t*;

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

class TDataSet {
 public:
  TDataSet();
  // REQUIRES: the descendant closed the dataset in its destructor (Close calls virtual hooks).
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Called once the dataset's stored properties have all been set (after loading a form).
  virtual void Loaded() {}

  // Component name, used as the prefix of error texts.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // ---- opening and state
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  // EDatabaseError "Cannot perform this operation on a closed dataset" / "... on an open dataset".
  void CheckActive() const;
  void CheckInactive() const;
  // Posts or cancels a pending edit (post when a field changed) and leaves dsSetKey.
  void CheckBrowseMode();
  // Enters a temporary state (dsCalcFields, dsFilter, dsSetKey, dsNewValue ...) without
  // notifying anyone; returns the state to restore.
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);
  bool Modified() const { return modified_; }

  // ---- navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves distance records; returns how many it moved (negative backwards). Running into
  // either end sets BOF or EOF.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return Active() && record_count_ == 0; }
  // Re-reads the current record and the window around it from the cursor.
  void Refresh();
  // Rebuilds the window around the cursor's record (rmExact: that record must exist, else
  // EDatabaseError "Record not found"; rmCenter: the record goes to the middle of the window).
  virtual void Resync(TResyncMode mode);
  // Records in the dataset and the current record's 1-based number; -1 when the dataset
  // does not know (GetRecordCount / GetRecNo of the descendant).
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  virtual void SetRecNo(int value) {}
  virtual bool IsSequenced() { return true; }

  // ---- record operations
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Append/Insert, assign values to the fields in order (Null clears), Post.
  void AppendRecord(const std::vector<Variant>& values);
  void InsertRecord(const std::vector<Variant>& values);
  // Pushes data of consumers into the fields (deUpdateRecord). REQUIRES: edit or insert state.
  void UpdateRecord();
  void ClearFields();
  bool CanModify() { return GetCanModify(); }

  // ---- bookmarks
  int BookmarkSize() const { return bookmark_size_; }
  // The current record's bookmark; empty when there is none (empty dataset, inserted record).
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
  // 0 when both designate the same record, otherwise an order the descendant defines.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) { return 0; }

  // ---- fields
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  TFieldDefs& FieldDefs() { return field_defs_; }
  // EDatabaseError "Field '<name>' not found".
  TField& FieldByName(const std::string& name) { return fields_.FieldByName(name); }
  TField* FindField(const std::string& name) { return fields_.FindField(name); }
  // The fields named in a ";"-separated list, in order; EDatabaseError for an unknown name.
  std::vector<TField*> GetFieldList(const std::string& names);
  // Values of the ";"-separated fields: one Variant for one field, an array for several.
  Variant FieldValues(const std::string& names);
  // Assigns value to one field, or the elements of an array to several in order.
  void SetFieldValues(const std::string& names, const Variant& value);
  // Field objects exist because the dataset made them from FieldDefs at open.
  bool DefaultFields() const { return default_fields_; }
  int CalcFieldsSize() const { return calc_fields_size_; }
  bool AutoCalcFields() const { return auto_calc_fields_; }
  void SetAutoCalcFields(bool value) { auto_calc_fields_ = value; }
  // Reads the field definitions of the table (InternalInitFieldDefs) unless they are current.
  void UpdateFieldDefs();

  // Field data, native form (field.h), of the record the current state works on. GetFieldData
  // returns false for null; a null buffer asks only that. SetFieldData(nullptr) stores null.
  virtual bool GetFieldData(const TField* field, void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // A stream over a blob field's content. The base raises EDatabaseError.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // A blob field's content as a reading stream shows it. The base reads it through
  // CreateBlobStream; a dataset that can hand it out without a stream overrides this.
  virtual std::string GetBlobContent(TField* field);
  // A date, time or date-time field's value as its native data says it; false for null. The
  // base converts what GetFieldData gives; a dataset that keeps date-times overrides this to
  // hand them out without the native form.
  virtual bool GetFieldDateTime(const TField* field, TDateTime& value);
  // A field's native data where the dataset keeps it in the record as the field takes it (no
  // blob, date-time or calculated field): the bytes in the record the current state works on
  // and how many there are, or is_null; valid until that record changes. Null when the
  // dataset has no such bytes at hand: GetFieldData then copies the data. The base has none.
  virtual const uint8_t* FieldDataInPlace(const TField* field, int& length, bool& is_null);

  // ---- filters
  const std::string& Filter() const { return filter_; }
  virtual void SetFilterText(const std::string& value) { filter_ = value; }
  void SetFilter(const std::string& value) { SetFilterText(value); }
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value) { filtered_ = value; }
  TFilterOptions FilterOptions() const { return filter_options_; }
  virtual void SetFilterOptions(TFilterOptions value) { filter_options_ = value; }
  const TFilterRecordEvent& OnFilterRecord() const { return on_filter_record_; }
  virtual void SetOnFilterRecord(TFilterRecordEvent event) { on_filter_record_ = std::move(event); }

  // ---- searching (the base finds nothing; descendants override)
  virtual bool Locate(const std::string& key_fields, const Variant& key_values,
                      TLocateOptions options);
  // The result fields' values (one Variant, or an array for several) of the record whose
  // key fields hold key_values; Null when none. Does not move the dataset.
  virtual Variant Lookup(const std::string& key_fields, const Variant& key_values,
                         const std::string& result_fields);
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return found_; }

  // ---- data sources and controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ != 0; }
  // The data source this dataset is a detail of (master link), nullptr when none.
  virtual TDataSource* GetDataSource() { return nullptr; }
  // The master's fields and this dataset's fields that link them.
  virtual void GetDetailLinkFields(std::vector<TField*>& master_fields,
                                   std::vector<TField*>& detail_fields);
  // Notifies fields and data sources; descendants send deFieldChange after storing a value.
  virtual void DataEvent(TDataEvent event, intptr_t info);

  // ---- the record-buffer window (read by data links and descendants)
  int BufferCount() const { return buffer_count_; }
  // Records held in the window.
  int WindowRecordCount() const { return record_count_; }
  int ActiveRecord() const { return active_record_; }
  // Position of the cursor's record in the window, -1 when unknown.
  int CurrentRecord() const { return current_record_; }
  // The active record's buffer; nullptr while the dataset has no buffers.
  TRecordBuffer ActiveBuffer() const;
  // Buffer i of the window (0 .. BufferCount; BufferCount is the spare buffer).
  TRecordBuffer Buffer(int index) const { return buffers_[static_cast<size_t>(index)].get(); }
  // The buffer being calculated in dsCalcFields.
  TRecordBuffer CalcBuffer() const { return calc_buffer_; }
  // Asks the data sources for the buffers they need and resizes the window.
  void UpdateBufferCount();

  // ---- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

 protected:
  friend class TDataSource;

  // ---- hooks the descendant implements
  virtual std::unique_ptr<uint8_t[]> AllocRecordBuffer() = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;  // cursor before the first record
  virtual void InternalLast() = 0;   // cursor after the last record
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalGotoBookmark(const uint8_t* bookmark) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalHandleException(const std::exception& error);
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) {}
  virtual int GetRecordSize() { return 0; }
  virtual bool GetCanModify() { return true; }
  virtual void ClearCalcFields(TRecordBuffer buffer) {}
  virtual bool FindRecord(bool restart, bool go_forward);
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  // Refreshes the descendant's index definitions from the open table.
  virtual void UpdateIndexDefs() {}
  // Copies the active record into buffer; false when there is none. The base has none.
  virtual bool GetCurrentRecord(TRecordBuffer buffer) { return false; }
  // Called when field or index definitions change.
  virtual void DefChanged() {}

  // ---- helpers for descendants
  // Fields from FieldDefs when the dataset has none (DefaultFields), then binds every field:
  // data fields must match a definition; calculated fields get their offsets.
  void CreateFields();
  void BindFields(bool binding);
  void DestroyFields();
  // Runs the calculated-field event for buffer in the temporary dsCalcFields state.
  void GetCalcFields(TRecordBuffer buffer);
  // REQUIRES: state dsCalcFields. Makes buffer the calculation buffer (it stays so until the
  // next calculation), clears its calculated fields and runs OnCalcFields.
  void CalculateFields(TRecordBuffer buffer);
  // Raises EDatabaseError "Field '<name>' must have a value" for the first required data
  // field that is null.
  void CheckRequiredFields();
  // When an edit or insert ends (posted or cancelled), no field counts as changed in it any
  // more: the next edit starts from the stored record.
  void FreeFieldBuffers();
  void SetBookmarkSize(int size) { bookmark_size_ = size; }
  void SetFound(bool value) { found_ = value; }
  void SetModified(bool value) { modified_ = value; }
  void SetState(TDataSetState state);
  void CursorPosChanged() { current_record_ = -1; }
  void UpdateCursorPos();
  void SetCurrentRecord(int index);
  void ClearBuffers();
  void ActivateBuffers();
  // Fetch the record after the window's last (before its first) into the window.
  virtual bool GetNextRecord();
  virtual bool GetPriorRecord();
  // Fill the window forwards (backwards) while it has room; return the records fetched.
  virtual int GetNextRecords();
  virtual int GetPriorRecords();
  void SetBufferCount(int value);
  void DoBeforeScroll() { Fire(BeforeScroll); }
  void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }
  void InitRecord(TRecordBuffer buffer);

 private:
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  void OpenCursor();
  void CloseCursor();
  // Runs operation, offering EDatabaseErrors to error_event until it says retry no more.
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& error_event);
  void BeginInsertAppend();
  void EndInsertAppend();
  void MoveBuffer(int from, int to);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void SetFieldsFromValues(const std::vector<Variant>& values);
  void AddRecordWith(const std::vector<Variant>& values, bool append);
  void MoveToEnd(bool first);

  std::string name_;
  TDataSetState state_ = TDataSetState::dsInactive;
  TDataSetState disable_state_ = TDataSetState::dsInactive;
  TDataEvent enable_event_ = TDataEvent::deDataSetChange;
  int disable_count_ = 0;
  bool modified_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool default_fields_ = false;
  bool auto_calc_fields_ = true;
  bool internal_open_complete_ = false;
  int calc_fields_size_ = 0;
  int bookmark_size_ = 0;

  std::vector<std::unique_ptr<uint8_t[]>> buffers_;  // buffer_count_ + 1 buffers, owned
  int buffer_count_ = 0;
  int record_count_ = 0;
  int active_record_ = 0;
  int current_record_ = -1;
  TRecordBuffer calc_buffer_ = nullptr;  // not owned: one of buffers_ or a descendant's

  TFields fields_;
  TFieldDefs field_defs_;
  std::vector<TDataSource*> data_sources_;  // not owned; they unregister themselves

  std::string filter_;
  bool filtered_ = false;
  TFilterOptions filter_options_ = 0;
  TFilterRecordEvent on_filter_record_;
};
