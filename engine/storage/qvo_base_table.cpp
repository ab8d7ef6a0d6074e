// The base table component: the platform dataset's record-buffer hooks implemented over the
// engine dataset. Fetches go through the dataset's navigation, writes through its record
// operations under the table write lock (held until the resynchronisation after a post or
// delete), and field values are converted between the stored layout and the platform's
// native formats. Also holds the table's own record filter (OnFilterRecord without a text),
// which lists the passing records once and answers moves through a hash of their addresses.
#include "engine/storage/qvo_base_table.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/storage/binary_le.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_table.h"
#include "platform/core/exception.h"
#include "platform/db/time_stamp.h"

namespace {

// Rows travel between the engine's cursor and the platform's row buffers, and pending_move_ tells
// the next GetRecord where that cursor stands: 0 means search or step as usual, 1 that the wanted
// record is already loaded, 2 and 3 that it waits before the first or after the last record, 4
// that the range is empty. InternalOpen fixes the buffer layout that the other methods index into,
// so it must run before them. Field reads and writes first ask GetActiveRecBuf, which chooses a
// buffer by the dataset's state; defaults and filter handlers work by switching that state for a
// moment. InternalPost and InternalDelete share one pattern of lock, write, EndChange and a hint
// in pending_move_ for the resync.
constexpr int kInfoBlockSize = 16;

// The filter of a table with an OnFilterRecord handler and no filter text: the records of
// the range (or index) that the handler accepts, in index order, with their positions. It
// stands in for the SQL side's filter manager in a program linked without the SQL library,
// where a filter text cannot be evaluated.
class TRecordListFilter : public TDataSetFilterHook {
 public:
  bool Active() const override { return active_; }
  const std::string& FilterText() const override { return text_; }
  uint8_t FilterOptions() const override { return options_; }
  bool QueryMode() const override { return query_mode_; }
  void SetQueryMode(bool value) override { query_mode_ = value; }
  void SetSqlNullSemantics(bool) override {}
  // A table with a filter text is refused with false and a message in error_, before the source or
  // the record list is touched. With an empty text the list is built at once from the handler.
  bool AssignTableFilter(TFilterSource& table) override {
    text_ = table.FilterText();
    options_ = table.FilterOptions();
    if (!text_.empty()) {
      error_ = "Filter text '" + text_ +
               "' cannot be evaluated: this program has no filter expression manager";
      text_.clear();
      return false;
    }
    source_ = &table;
    Refresh();
    return true;
  }
  const std::string& ErrorText() const override { return error_; }
  void Deactivate() override {
    active_ = false;
    addresses_.clear();
    rec_nos_.clear();
    positions_.clear();
  }
  // Builds the list anew. active_ is set last, so the filter counts as inactive while the handler
  // judges the records, and stays inactive if loading or judging throws.
  void Refresh() override {
    Deactivate();
    TCompoundList list;
    // This value stays only when no record passes; otherwise the position of the first passing
    // record replaces it below.
    first_rec_no_ = source_->LoadFilterRecordList(list);
    for (int i = 0; i < list.Count(); ++i) {
      // The list's pointers are not addresses in memory but carry record addresses as numbers, and
      // its companions carry the index positions the same way; they are converted, never
      // dereferenced.
      const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list.GetItem(i)));
      if (!source_->CheckRecordFilter(address)) continue;
      // The size before the push is the place the record is about to take. If records at positions
      // 1, 2 and 3 are loaded and the second is rejected, the places are 0 and 1 and rec_nos_ is
      // {1, 3}; the two vectors must grow together.
      positions_[address] = static_cast<int>(addresses_.size());
      addresses_.push_back(address);
      rec_nos_.push_back(static_cast<uint32_t>(
          reinterpret_cast<uintptr_t>(list.Companions().Items(i))));
    }
    if (!rec_nos_.empty()) first_rec_no_ = rec_nos_.front();
    active_ = true;
  }
  void RefreshProvider() override {}

  // Answers with the address of the record wanted by mode, or 0 when there is none. A listed
  // address is found through the hash; another one is placed by its index position.
  uint32_t FindNearestRecAddr(uint32_t address, int mode) override {
    const auto at = positions_.find(address);
    if (at != positions_.end()) {
      const int i = at->second;
      switch (mode) {
        case fsBefore: return AddressAt(i - 1);
        case fsAfter: return AddressAt(i + 1);
        default: return address;
      }
    }
    if (mode == fsThisOnly) return 0;
    // Not in the list: the neighbour by index position of the record.
    const uint32_t rec_no = RecNoOfStoredRecord(address);
    // The binary search relies on rec_nos_ being ascending, which holds because Refresh keeps the
    // order of the index.
    const auto it = std::lower_bound(rec_nos_.begin(), rec_nos_.end(), rec_no);
    // With rec_nos_ {3, 7, 9} and rec_no 8, after is 2: the record before is place 1 (position 7),
    // the one after is place 2 (position 9). With rec_no 10, after is 3, past the end, so
    // fsThisAfterElseBefore falls back to place 2. An unknown position, 0, gives place 0, so
    // nothing lies before it.
    const int after = static_cast<int>(it - rec_nos_.begin());
    if (mode == fsBefore || mode == fsThisOrBefore) return AddressAt(after - 1);
    const uint32_t found = AddressAt(after);
    return found != 0 || mode != fsThisAfterElseBefore ? found : AddressAt(after - 1);
  }
  // Counts in passing records, not in index positions. The result is 0 when address is not listed
  // or the move leaves the list at either end.
  uint32_t MoveBy(uint32_t address, int n) override {
    const auto at = positions_.find(address);
    return at == positions_.end() ? 0 : AddressAt(at->second + n);
  }
  uint32_t GetFirstLastRecAddr(bool first) override {
    if (addresses_.empty()) return 0;
    return first ? addresses_.front() : addresses_.back();
  }
  uint32_t GetCompanionItem(uint32_t address) override {
    const auto at = positions_.find(address);
    return at == positions_.end() ? 0 : rec_nos_[static_cast<size_t>(at->second)];
  }
  bool RecordInFilter(uint32_t address) override { return positions_.count(address) != 0; }
  int GetRecordCount() override { return static_cast<int>(addresses_.size()); }
  const TPointerList* GetFilteredList() const override { return nullptr; }
  uint32_t GetFirstRecNo() const override { return first_rec_no_; }

  // The index position of a record that left the list: read from the source's current
  // record when it is that record, else 0 (sorts first).
  std::function<uint32_t(uint32_t)> RecNoOf;

 private:
  // Any place outside the list gives 0, so the callers can step one past either end without
  // checking first.
  uint32_t AddressAt(int i) const {
    return i >= 0 && i < static_cast<int>(addresses_.size()) ? addresses_[static_cast<size_t>(i)]
                                                             : 0;
  }
  uint32_t RecNoOfStoredRecord(uint32_t address) const { return RecNoOf ? RecNoOf(address) : 0; }

  bool active_ = false;
  bool query_mode_ = false;
  std::string text_;
  uint8_t options_ = 0;
  std::string error_;
  TFilterSource* source_ = nullptr;  // not owned
  std::vector<uint32_t> addresses_;  // passing records in index order
  std::vector<uint32_t> rec_nos_;    // their index positions, ascending
  std::unordered_map<uint32_t, int> positions_;  // address -> place in addresses_
  uint32_t first_rec_no_ = 0;
};

bool IsDateType(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime;
}

// The platform's native date data -> the stored date-time.
double NativeToDateTime(TFieldType type, const void* buffer) {
  // The native form is a 4-byte day number for a date, 4 bytes of milliseconds for a time and an
  // 8-byte double of milliseconds for both together. Each branch sets both halves of the stamp,
  // since the conversion at the end uses both.
  TTimeStamp stamp;
  if (type == ftDate) {
    std::memcpy(&stamp.Date, buffer, 4);
    stamp.Time = 0;
  } else if (type == ftTime) {
    std::memcpy(&stamp.Time, buffer, 4);
    stamp.Date = TTimeStamp::kDateDelta;
  } else {
    double msecs;
    std::memcpy(&msecs, buffer, 8);
    // A number that cannot be turned into a stamp is stored as the default stamp instead of
    // raising an error.
    if (!MSecsToTimeStamp(msecs, &stamp)) stamp = TTimeStamp{};
  }
  return TimeStampToDateTime(stamp);
}

}  // namespace

// Chooses the filter hook for the table's lifetime here: the one NewFilterMgr makes, or the record
// list above when it makes none.
TQvoBaseTable::TQvoBaseTable() {
  SetRecordFilterCallback([this](const uint8_t* record) { return RecordFilterCallback(record); });
  SetUsePendingBlobs(true);
  if (std::unique_ptr<TDataSetFilterHook> manager = NewFilterMgr()) {
    SetFilterHook(std::move(manager));
    return;
  }
  auto filter = std::make_unique<TRecordListFilter>();
  filter->RecNoOf = [this](uint32_t address) {
    // The position is known only while the engine's record buffer still holds the record asked
    // for. For another address the 0 makes FindNearestRecAddr treat it as lying before the whole
    // list.
    return GetRecBufAddr(RecordBuffer()) == address ? GetRecBufRecNo(RecordBuffer()) : 0;
  };
  SetFilterHook(std::move(filter));
}

TQvoBaseTable::~TQvoBaseTable() {
  // Closing can raise, and an exception leaving a destructor would end the program, so it is
  // swallowed.
  try {
    Close();
  } catch (...) {
  }
}

void TQvoBaseTable::SetIndexDefs(const TIndexDefs& value) { index_defs_.Assign(value); }

// The pointer leads into index_defs_, which UpdateIndexDefs clears and fills again at each open,
// so it must not be kept across one. Null when no index has the name.
TIndexDef* TQvoBaseTable::GetIndexDef(const std::string& name) {
  for (int i = 0; i < index_defs_.Count(); ++i)
    if (SameText(index_defs_[i].Name(), name)) return &index_defs_[i];
  return nullptr;
}

// Turns the platform's field number, counted from 1, into the engine's index, counted from 0. The
// two differ once a hidden field is left out: with engine fields A, a hidden one and B, field_map_
// is {0, 2} and field number 2 gives index 2. Calculated fields have no number above 0 and give
// -1.
int TQvoBaseTable::EngineFieldIndex(const TField* field) const {
  const int no = field->FieldNo();
  if (no < 1 || no > static_cast<int>(field_map_.size())) return -1;
  return field_map_[static_cast<size_t>(no - 1)];
}

// Matches by name, so FieldDefs must already be filled and the table open; InternalOpen calls it
// after both.
void TQvoBaseTable::MapFields() {
  field_map_.assign(static_cast<size_t>(FieldDefs().Count()), -1);
  for (int i = 0; i < FieldDefs().Count(); ++i)
    field_map_[static_cast<size_t>(i)] = FieldIndexByName(FieldDefs()[i].Name());
}

void TQvoBaseTable::NotifyFieldChange(TField* field) {
  DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(field));
}

void TQvoBaseTable::ResyncToCurrent(bool exact) {
  // Tells the first gmCurrent fetch of the resync to take the record already loaded instead of
  // searching for it, so the engine's cursor must stand on the wanted record before this is
  // called.
  pending_move_ = 1;
  Resync(static_cast<TResyncMode>((exact ? rmExact : 0) | rmCenter));
}

// ---- opening and closing

void TQvoBaseTable::InternalOpen() {
  if (!DataBase()) RaiseEngineError(10112, "TQvoBaseTable.InternalOpen", "", this);
  if (!DataBase()->Connected()) DataBase()->Open();
  opened_ = true;
  DataSetOpen();
  // Set before InternalInitFieldDefs, which would otherwise be free to open the table for itself
  // and close it again.
  cursor_open_ = true;
  // The cursor waits before the first record, so the first gmNext fetch becomes DataSetFirst
  // rather than DataSetNext.
  pending_move_ = 2;
  InternalInitFieldDefs();
  CreateFields();
  ApplyFieldRights();
  MapFields();
  SetBookmarkSize(kQvoBookmarkSize);
  const int record_size = GetRecordBufferSize();
  // A buffer holds the engine record, one more byte, the calculated fields and the info block.
  // With a record of 100 bytes and 20 bytes of calculated fields, calc_offset_ is 101,
  // info_offset_ 121 and buffer_size_ 137.
  calc_offset_ = record_size + 1;
  info_offset_ = calc_offset_ + CalcFieldsSize();
  buffer_size_ = info_offset_ + kInfoBlockSize;
  key_buffer_.assign(static_cast<size_t>(buffer_size_), 0);
  filter_buffer_.assign(static_cast<size_t>(buffer_size_), 0);
  AfterOpenHook();
  // Filter and master range are not applied here but at the first fetch, in GetRecord.
  first_fetch_pending_ = true;
  UpdateIndexDefs();
}

void TQvoBaseTable::InternalClose() {
  DestroyFields();
  TRecordBuffer active = ActiveBuffer();
  // The lock of a row still being edited must be let go while the table is open, hence before
  // CloseDataSet. A failure here must not keep the table from closing.
  if (!IsEmpty() && active && GetRecBufAddr(active) != 0 && IsOpen()) {
    try {
      UnlockRecord(GetRecBufAddr(active));
    } catch (...) {
    }
  }
  CloseDataSet();
  cursor_open_ = false;
  opened_ = false;
  key_buffer_.clear();
  filter_buffer_.clear();
  field_map_.clear();
  ResetFilter();
}

// Also serves a closed table: it is opened read-only just to read its fields, then closed, with
// the read-only setting and the database connection put back as they were. On a table already open
// it only reads.
void TQvoBaseTable::InternalInitFieldDefs() {
  if (!DataBase()) return;
  const bool open_here = !cursor_open_ && !IsOpen();
  const bool connect_here = !DataBase()->Connected();
  const bool saved_read_only = ReadOnly();
  try {
    if (open_here) {
      if (connect_here) DataBase()->Open();
      SetReadOnly(true);
      DataSetOpen();
    }
    FieldDefs().Clear();
    for (int i = 0; i < FieldCount(); ++i) {
      // Hidden fields get no definition, which is why platform field numbers and engine indexes
      // can differ and MapFields is needed.
      if (GetInternalFields().GetField(i)->Hidden) continue;
      TFieldDef& def = FieldDefs().AddFieldDef();
      FieldDefFromInternalField(i, def);
    }
  } catch (...) {
    // The same undoing as after success, in the same order, before the error goes on to the
    // caller.
    if (open_here) {
      CloseDataSet();
      SetReadOnly(saved_read_only);
      if (connect_here) DataBase()->Close();
    }
    throw;
  }
  if (open_here) {
    CloseDataSet();
    SetReadOnly(saved_read_only);
    if (connect_here) DataBase()->Close();
  }
}

void TQvoBaseTable::UpdateIndexDefs() {
  // A closed table keeps the definitions of its last open.
  if (!IsOpen()) return;
  index_defs_.Clear();
  for (int i = 0; i < VisibleIndexCount(); ++i) IndexDefFromIndexItem(i, index_defs_.AddIndexDef());
}

// ---- buffers and bookmarks

std::unique_ptr<uint8_t[]> TQvoBaseTable::AllocRecordBuffer() {
  // buffer_size_ is set by InternalOpen, so no buffer can be sized correctly before it has run.
  auto buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(buffer_size_));
  std::memset(buffer.get(), 0, static_cast<size_t>(buffer_size_));
  return buffer;
}

void TQvoBaseTable::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + calc_offset_, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TQvoBaseTable::GetBookmarkData(TRecordBuffer buffer, uint8_t* data) {
  CheckActive();
  GetBookmarkFromRecBuf(buffer, data);
}

void TQvoBaseTable::SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) {
  CheckActive();
  SetBookmarkToRecBuf(buffer, data);
}

TBookmarkFlag TQvoBaseTable::GetBookmarkFlag(TRecordBuffer buffer) {
  // The flag lives in byte 5 of the info block, the byte SetBookmarkFlag writes; with info_offset_
  // 121 that is byte 126 of the buffer.
  return static_cast<TBookmarkFlag>(buffer[info_offset_ + 5]);
}

void TQvoBaseTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[info_offset_ + 5] = static_cast<uint8_t>(flag);
}

bool TQvoBaseTable::BookmarkValid(const TBookmark& bookmark) {
  CheckActive();
  // The length is tested first, because IsBookmarkValid gets only a bare pointer and cannot tell a
  // bookmark that is too short.
  return bookmark.size() >= kQvoBookmarkSize && IsBookmarkValid(bookmark.data());
}

// Tells only equal (0) from different (1); the 1 says nothing about which bookmark comes first.
int TQvoBaseTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() && b.empty()) return 0;
  return a == b ? 0 : 1;
}

bool TQvoBaseTable::GetCurrentRecord(TRecordBuffer buffer) {
  if (IsEmpty() || !ActiveBuffer()) return false;
  // The whole buffer is copied, calculated fields and info block included, so the caller's must
  // have buffer_size_ bytes too.
  std::memcpy(buffer, ActiveBuffer(), static_cast<size_t>(buffer_size_));
  return true;
}

// Decides for every field read and write which buffer is meant. False means no record is
// available: an empty table while browsing, or a state not listed here.
bool TQvoBaseTable::GetActiveRecBuf(uint8_t*& buffer) {
  buffer = nullptr;
  switch (State()) {
    case TDataSetState::dsBrowse:
      if (!IsEmpty()) buffer = ActiveBuffer();
      break;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsNewValue:
      buffer = ActiveBuffer();
      break;
    case TDataSetState::dsSetKey:
      // While a key is being set, fields go to the search key in mode 1 and to one end of the
      // range, picked by range_side_, in mode 2. Any other mode is a state error.
      if (key_mode_ == 1)
        buffer = key_buffer_.data();
      else if (key_mode_ == 2)
        buffer = GetRangeRecBuf(range_side_);
      else
        RaiseEngineError(8581, "TQvoBaseTable.GetActiveRecBuf",
                         "State error - no KeyMode set for SetKey state", this);
      break;
    case TDataSetState::dsCalcFields:
      buffer = CalcBuffer();
      break;
    case TDataSetState::dsFilter:
      // This is what lets a filter handler, or InternalInitRecord, use the ordinary field objects
      // without touching the row on display.
      buffer = filter_buffer_.data();
      break;
    default:
      break;
  }
  return buffer != nullptr;
}

// ---- fetching

TGetResult TQvoBaseTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  // The flag is cleared only after both steps, so if the filter or the master range raises, the
  // next fetch tries them again.
  if (first_fetch_pending_) {
    if (Filtered()) InternalSetFilter();
    UpdateMasterRange();
    first_fetch_pending_ = false;
  }
  if (pending_move_ == 4) {
    // The range a delete emptied: no row is current, next or prior. The resync asks for
    // them in this order; the last question ends the state.
    if (mode == TGetMode::gmPrior) pending_move_ = 0;
    stepped_to_ = 0;
    return mode == TGetMode::gmCurrent ? TGetResult::grError
           : mode == TGetMode::gmNext  ? TGetResult::grEOF
                                       : TGetResult::grBOF;
  }
  TGetResult result = TGetResult::grError;
  // True only when the fetch moves on from a record. With pending_move_ 2 a gmNext goes to the
  // first record, which is a jump and not a step.
  const bool step = (mode == TGetMode::gmNext && pending_move_ != 2) ||
                    (mode == TGetMode::gmPrior && pending_move_ != 3);
  stepped_to_ = 0;
  switch (mode) {
    case TGetMode::gmNext:
      result = (pending_move_ == 2 ? DataSetFirst() : DataSetNext()) ? TGetResult::grOK
                                                                      : TGetResult::grEOF;
      break;
    case TGetMode::gmPrior:
      result = (pending_move_ == 3 ? DataSetLast() : DataSetPrior()) ? TGetResult::grOK
                                                                      : TGetResult::grBOF;
      break;
    case TGetMode::gmCurrent: {
      bool found;
      // Without a hint the record is searched for exactly in the current index; the hints 1 to 3
      // spare that search.
      switch (pending_move_) {
        case 1: found = true; break;
        case 2: found = DataSetFirst(); break;
        case 3: found = DataSetLast(); break;
        default: found = DataSetFind(stExact, CurrentIndexName(), nullptr); break;
      }
      result = found ? TGetResult::grOK : TGetResult::grError;
      break;
    }
  }
  // A hint holds for one fetch only. Left at 2, each gmNext would return the first record again.
  pending_move_ = 0;
  CopyRecBufTo(buffer);
  if (result == TGetResult::grOK) {
    // The address is read from the buffer, so this must come after CopyRecBufTo. Elsewhere
    // stepped_to_ stays 0.
    if (step) stepped_to_ = GetRecBufAddr(buffer);
    GetCalcFields(buffer);
    UpdateState(buffer) = 0;
    SetBookmarkFlag(buffer, TBookmarkFlag::bfCurrent);
  }
  return result;
}

bool TQvoBaseTable::GetCanModify() { return opened_ && !ReadOnly() && !HasNoModifyRights(); }

int TQvoBaseTable::GetRecordCount() {
  CheckActive();
  return GetRangedRecordCount();
}

int TQvoBaseTable::GetRecNo() {
  if (IsEmpty() || !ActiveBuffer()) return 0;
  return GetRecNoOfRecBuf(ActiveBuffer());
}

void TQvoBaseTable::SetRecNo(int value) {
  CheckBrowseMode();
  // When MoveToRecNo reports no move, the current row simply stays and nothing is resynchronised.
  if (MoveToRecNo(value) > 0) ResyncToCurrent(true);
}

void TQvoBaseTable::InternalSetToRecord(TRecordBuffer buffer) {
  // The engine is asked to seek the record again only while browsing or inactive. In the editing
  // and temporary states the buffer is handed over without that.
  const bool re_seek =
      State() == TDataSetState::dsInactive || State() == TDataSetState::dsBrowse;
  SetToRecBuf(buffer, false, re_seek);
}

void TQvoBaseTable::InternalGotoBookmark(const uint8_t* bookmark) {
  if (!GotoBookmarkAddr(bookmark))
    RaiseEngineError(10021, "TQvoBaseTable.InternalGotoBookmark", "", this);
}

void TQvoBaseTable::InternalRefresh() { ReSeek(ActiveBuffer(), false); }

// ---- writing

void TQvoBaseTable::InternalInitRecord(TRecordBuffer buffer) {
  // In this state the field objects write into filter_buffer_, so the default values set below
  // land there and not in the active row; the finished record is then copied to buffer. Both ways
  // out restore the state.
  const TDataSetState saved = SetTempState(TDataSetState::dsFilter);
  try {
    InitRecBuf(filter_buffer_.data(), false);
    // A caller passing filter_buffer_ itself gets just the blank record, without defaults.
    if (buffer != filter_buffer_.data()) {
      for (int i = 0; i < Fields().Count(); ++i) {
        TField& field = Fields()[i];
        if (field.FieldNo() > 0 && !field.ReadOnly() && !field.DefaultExpression().empty())
          field.SetAsString(field.DefaultExpression());
      }
      std::memcpy(buffer, filter_buffer_.data(), static_cast<size_t>(buffer_size_));
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

void TQvoBaseTable::InternalEdit() {
  TRecordBuffer active = ActiveBuffer();
  SetToRecBuf(active, false, true);
  // The edit starts from the record as the engine now holds it, not from what was fetched when the
  // row was first shown.
  CopyRecBufTo(active);
  if (UpdateState(active) != 0)
    RaiseEngineError(8581, "TQvoBaseTable.GetActiveRecBuf",
                     "Internal State error - RecBuf not available for editing", this);
  // The lock comes before the change of state: if it cannot be had, the exception leaves the row
  // marked as unchanged.
  LockRecord(GetRecBufAddr(active));
  UpdateState(active) = 1;
}

void TQvoBaseTable::InternalInsert() {
  // The update state of a buffer is 0 for a fetched row, 1 for one being edited, 2 for one being
  // inserted and 3 for one deleted.
  UpdateState(ActiveBuffer()) = 2;
  CursorPosChanged();
}

void TQvoBaseTable::InternalCancel() {
  // An error kept from saving a blob belongs to the change being dropped; left here, it would make
  // the next post fail.
  blob_save_error_ = nullptr;
  TRecordBuffer active = ActiveBuffer();
  if (!IsEmpty() && active && GetRecBufAddr(active) != 0) UnlockRecord(GetRecBufAddr(active));
  if (active) UpdateState(active) = 0;
}

// The error ends here, in the handler or in the log, and is not raised again unless the handler
// itself raises. RecordFilterCallback relies on this to go on after a failing filter handler.
void TQvoBaseTable::InternalHandleException(const std::exception& error) {
  if (OnException)
    OnException(error);
  else
    DBLogger().AddLog(TableName(), error.what());
}

void TQvoBaseTable::InternalPost() {
  // A blob that could not be saved makes the post fail before anything is written. The stored
  // error is cleared first, so it is reported once and a later post is not refused for it.
  if (blob_save_error_) {
    const std::exception_ptr error = blob_save_error_;
    blob_save_error_ = nullptr;
    std::rethrow_exception(error);
  }
  TRecordBuffer active = ActiveBuffer();
  CopyRecBufFrom(active);
  // Only a lock taken here is released here; one the caller already holds stays, also after a
  // failure.
  const bool lock_taken = !WriteLocked();
  if (lock_taken) WriteLockTable();
  try {
    if (State() == TDataSetState::dsEdit) {
      // Ends the edit's record lock too, also when it fails.
      UpdateRecord();
    } else {
      AddRecord(true);
    }
    // Inside the try, so that a change that cannot be written to the file counts as a failed post.
    EndChange();
  } catch (...) {
    // Each clean-up step has its own try: a failure in one neither prevents the next nor replaces
    // the error that is raised again below.
    try {
      if (lock_taken) UnlockTable();
    } catch (...) {
    }
    try {
      if (State() == TDataSetState::dsEdit) UnlockRecord(GetRecBufAddr(active));
    } catch (...) {
    }
    throw;
  }
  UpdateState(active) = 0;
  // Reached only after the record has been written, so blobs of a failed post are still pending
  // for another attempt.
  MarkBlobsStored();
  // The post left the record it wrote loaded, with the cursor of the current index on it
  // (also a record appended where its key sorts, not after the last): the resync that
  // follows takes it as it is, or finds it again where a filter or range may move it.
  pending_move_ = RecordState() == 1 && !RangeActive() && !FilterActive() ? 1 : 0;
  if (lock_taken) ReleaseLockAtResync();
}

void TQvoBaseTable::EndChange() {
  // A table in memory has no file to write, and inside a transaction the single change is not
  // flushed on its own.
  if (Memory() || DataBase()->InTransaction()) return;
  FlushTable();
  DataBase()->EndTableChange(TableDef());
}

void TQvoBaseTable::InternalAddRecord(TRecordBuffer buffer, bool) {
  CopyRecBufFrom(buffer);
  AddRecord(true);
}

void TQvoBaseTable::InternalDelete() {
  const bool lock_taken = !WriteLocked();
  if (lock_taken) WriteLockTable();
  bool deleted = false;
  try {
    DeleteRecord(ActiveBuffer());
    // Tells the two failures apart: if DeleteRecord fails, the cursor has not been moved on by a
    // finished deletion, while if EndChange fails, it has and must be brought back to the row.
    deleted = true;
    EndChange();
  } catch (...) {
    try {
      if (lock_taken) UnlockTable();
    } catch (...) {
    }
    // A deletion that could not be written is undone in the file: the row is current
    // again, as it is stored.
    if (deleted) {
      try {
        InternalSetToRecord(ActiveBuffer());  // the cursor had moved on to the next row
      } catch (...) {
      }
    }
    throw;
  }
  UpdateState(ActiveBuffer()) = 3;
  // The deletion left the record after it loaded (within a range, the nearer of its ends
  // when the next one lay outside), with the cursor on it: the resync that follows takes it
  // as it is, unless a filter may still move it. When no row of the range was left to load,
  // the range is empty and the resync finds none without searching. Deleting a range's rows
  // one after the other so finds no place again after each delete.
  if (RecordState() == 1 && !FilterActive()) pending_move_ = CursorWithinRange() ? 1 : 4;
  if (lock_taken) ReleaseLockAtResync();
}

// ---- field data

bool TQvoBaseTable::GetFieldData(const TField* field, void* buffer) {
  uint8_t* record;
  if (!GetActiveRecBuf(record)) return false;
  // Calculated fields lie in the buffer as one flag byte, 0 for null, followed by the data. With
  // calc_offset_ 101 and a field offset of 0, the flag is byte 101 and the value starts at 102.
  if (field->FieldNo() < 1) {
    const uint8_t* at = record + calc_offset_ + field->Offset();
    if (at[0] != 0 && buffer) std::memcpy(buffer, at + 1, static_cast<size_t>(field->DataSize()));
    return at[0] != 0;
  }
  const int i = EngineFieldIndex(field);
  if (i < 0) return false;
  const size_t size = static_cast<size_t>(std::max(field->DataSize(), 0));
  const TFieldValueView value = FieldValueView(record, i);
  // A caller without a buffer only wants to know whether there is a value.
  if (!buffer) return !value.IsNull;
  if (value.IsNull || IsBlobFieldType(value.Type) || IsDateType(value.Type)) {
    // For a blob the result is zeros and true: it says only that there is content, which is read
    // through GetBlobContent or a stream.
    if (size > 0) std::memset(buffer, 0, size);
    if (value.IsNull) return false;
    if (IsDateType(value.Type)) {
      double stamp;
      // Copied rather than read through a cast pointer, since a field may start at any byte of the
      // record.
      std::memcpy(&stamp, value.Data, 8);
      DateTimeToNativeData(value.Type, stamp, buffer);
    }
    return true;
  }
  // The value, then zeros up to the field's size.
  const size_t length = std::min(static_cast<size_t>(value.Length), size);
  auto* out = static_cast<uint8_t*>(buffer);
  std::memcpy(out, value.Data, length);
  // A value of 4 bytes in a field of size 11 is followed by 7 zeros; one longer than the field has
  // been cut to its size above.
  if (length < size) std::memset(out + length, 0, size - length);
  return true;
}

// Gives a pointer into the record buffer itself, without a copy, so it is good only until that
// buffer changes. Where it returns null early, as for calculated, blob and date fields, length and
// is_null are not set and the value has to be fetched through GetFieldData.
const uint8_t* TQvoBaseTable::FieldDataInPlace(const TField* field, int& length, bool& is_null) {
  if (field->FieldNo() < 1) return nullptr;
  uint8_t* record;
  if (!GetActiveRecBuf(record)) return nullptr;
  const int i = EngineFieldIndex(field);
  if (i < 0) return nullptr;
  const TFieldValueView value = FieldValueView(record, i);
  if (IsBlobFieldType(value.Type) || IsDateType(value.Type)) return nullptr;
  is_null = value.IsNull;
  length = value.IsNull ? 0 : value.Length;
  return value.Data;
}

bool TQvoBaseTable::GetFieldDateTime(const TField* field, TDateTime& value) {
  if (field->FieldNo() < 1) return TDataSet::GetFieldDateTime(field, value);
  uint8_t* record;
  if (!GetActiveRecBuf(record)) return false;
  const int i = EngineFieldIndex(field);
  if (i < 0) return false;
  const TFieldValueView stored = FieldValueView(record, i);
  if (stored.IsNull) return false;
  // The short way is taken only when the stored type and the platform field's type are the same
  // date type; otherwise the platform's general conversion does the work.
  if (stored.Type != field->DataType() || !IsDateType(stored.Type))
    return TDataSet::GetFieldDateTime(field, value);
  double stamp;
  std::memcpy(&stamp, stored.Data, 8);
  // Goes through the native form's conversion instead of returning the stored double as it is, so
  // the result agrees with a value read by way of GetFieldData.
  value = DateTimeThroughNative(stored.Type, stamp);
  return true;
}

void TQvoBaseTable::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert &&
      state != TDataSetState::dsSetKey && state != TDataSetState::dsCalcFields &&
      state != TDataSetState::dsFilter && state != TDataSetState::dsNewValue &&
      state != TDataSetState::dsInternalCalc)
    DatabaseError("Dataset not in edit or insert mode", Name());
  uint8_t* record;
  if (!GetActiveRecBuf(record)) return;
  if (field->FieldNo() < 1) {
    uint8_t* at = record + calc_offset_ + field->Offset();
    at[0] = buffer ? 1 : 0;
    // Cleared before the copy, so a null leaves no remains of the former value behind its flag.
    std::memset(at + 1, 0, static_cast<size_t>(field->DataSize()));
    if (buffer) std::memcpy(at + 1, buffer, static_cast<size_t>(field->DataSize()));
  } else {
    // While calculated fields are being worked out, only they may be set; a stored field would
    // change the record itself.
    if (state == TDataSetState::dsCalcFields)
      DatabaseError("Dataset not in edit or insert mode", Name());
    // Validation comes before the record buffer is touched, so a rejected value leaves it
    // unchanged.
    field->Validate(buffer);
    const int i = EngineFieldIndex(field);
    if (i < 0) return;
    if (!buffer) {
      DataSetSetFieldDataToRecBuf(i, 0, record, nullptr, true);
    } else {
      const TInternalFieldItem& item = *GetInternalFields().GetField(i);
      // The value in the record's form, zero-padded to the field's size: on the stack unless
      // the field is long, as a value set for every key search would otherwise be allocated.
      const size_t room = static_cast<size_t>(item.FieldSize) + 8;
      // The 8 extra bytes make room for a date's double whatever the field's size. A field size of
      // 20 needs 28 bytes and 248 needs exactly 256, both on the stack; 249 needs 257 and goes to
      // the vector.
      uint8_t small[256];
      std::vector<uint8_t> large;
      uint8_t* value = small;
      if (room <= sizeof small) {
        std::memset(small, 0, room);
      } else {
        large.assign(room, 0);
        value = large.data();
      }
      int length = item.FieldSize;
      if (IsDateType(item.DataType())) {
        const double stamp = NativeToDateTime(item.DataType(), buffer);
        std::memcpy(value, &stamp, 8);
        length = 8;
      } else if (item.DataType() == ftString) {
        const char* text = static_cast<const char*>(buffer);
        // The text ends at its first zero byte or at the field's data size, so a buffer without a
        // terminator is not read past that size.
        length = static_cast<int>(strnlen(text, static_cast<size_t>(field->DataSize())));
        std::memcpy(value, text, static_cast<size_t>(std::min(length, item.FieldSize)));
      } else {
        std::memcpy(value, buffer, static_cast<size_t>(std::min(item.FieldSize, field->DataSize())));
      }
      DataSetSetFieldDataToRecBuf(i, length, record, value, false);
    }
  }
  if (state != TDataSetState::dsCalcFields) NotifyFieldChange(field);
}

std::unique_ptr<TStream> TQvoBaseTable::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (field->DataSet() == this) return std::make_unique<TBlobStream>(field, mode, this);
  return std::make_unique<TBlobStream>(field, mode);
}

bool TQvoBaseTable::CachesBlobReadOf(const TField* field, const uint8_t* record) const {
  // A blob read may be kept only when all four conditions hold; in particular, reading during an
  // edit or insert never adds to the store of pending blobs.
  return !field->Modified() && CachesBlobReads() && State() == TDataSetState::dsBrowse &&
         !WalksTo(record);
}

std::string TQvoBaseTable::GetBlobContent(TField* field) {
  if (field->DataSet() != this) return TDataSet::GetBlobContent(field);
  uint8_t* record = nullptr;
  if (!GetActiveRecBuf(record)) return std::string();
  // As a reading blob stream does it.
  const int i = EngineFieldIndex(field);
  const bool cache = CachesBlobReadOf(field, record);
  if (cache) {
    // The store of pending blobs doubles as the read cache: content found there saves reading the
    // file.
    if (const std::string* cached = FindPendingBlob(record, i)) return *cached;
  }
  bool is_null = false;
  TWalkReadScope walk_reads(BlobWalkReadCache(record));
  // is_null is not passed on, so a null blob and an empty one both come back as an empty string.
  std::string content = DataSetGetBlobBytes(record, i, is_null);
  if (cache) SetPendingBlob(record, i, content.data(), content.size());
  return content;
}

// ---- filters

void TQvoBaseTable::InternalSetFilter() {
  if (!FilterHook()) return;
  SetDataSetFilter(*FilterHook(), *this);
}

void TQvoBaseTable::SetFiltered(bool value) {
  // On a closed table only the setting is noted; the first fetch after opening builds the filter.
  if (!Active()) {
    TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (value != Filtered()) {
    TDataSet::SetFiltered(value);
    if (value)
      InternalSetFilter();
    else
      ResetFilter();
  } else if (!value) {
    // Needed although the setting is already off, because SetExprFilter can put a filter in place
    // without turning Filtered on.
    ResetFilter();
  }
  First();
}

void TQvoBaseTable::SetFilterOptions(TFilterOptions value) {
  if (Active() && Filtered()) {
    CheckBrowseMode();
    if (value == TDataSet::FilterOptions()) return;
    // Stored before the filter is rebuilt, since the hook reads the options back from the table.
    TDataSet::SetFilterOptions(value);
    InternalSetFilter();
    First();
    return;
  }
  TDataSet::SetFilterOptions(value);
}

void TQvoBaseTable::SetFilterText(const std::string& value) {
  if (Active() && Filtered()) {
    CheckBrowseMode();
    if (value != Filter()) {
      const std::string old = Filter();
      TDataSet::SetFilterText(value);
      // The new text must already be set for the hook to read it. If it cannot be evaluated, the
      // old text and its filter are put back and the error goes on to the caller.
      try {
        InternalSetFilter();
      } catch (...) {
        TDataSet::SetFilterText(old);
        InternalSetFilter();
        throw;
      }
    }
    First();
    return;
  }
  TDataSet::SetFilterText(value);
}

void TQvoBaseTable::SetOnFilterRecord(TFilterRecordEvent event) {
  if (!Active()) {
    TDataSet::SetOnFilterRecord(std::move(event));
    return;
  }
  CheckBrowseMode();
  TDataSet::SetOnFilterRecord(std::move(event));
  if (Filtered()) {
    // A changed handler gives a different result: evaluate it afresh.
    ResetFilter();
    InternalSetFilter();
    First();
  }
}

void TQvoBaseTable::SetExprFilter(const std::function<void(TDataSetFilterHook&)>& build,
                                  bool sql_nulls) {
  TDataSetFilterHook& hook = *FilterHook();
  // The null semantics and the query mode are set before build runs, so the filter it makes can
  // depend on them.
  hook.SetSqlNullSemantics(sql_nulls);
  if (sql_nulls) hook.SetQueryMode(true);
  build(hook);
  First();
}

// Called for each record the engine wants judged; without a handler every record passes. The
// record is shown to the handler in filter_buffer_, with the state switched so that field reads go
// there.
bool TQvoBaseTable::RecordFilterCallback(const uint8_t* record) {
  if (!OnFilterRecord()) return true;
  const TDataSetState saved = SetTempState(TDataSetState::dsFilter);
  bool accept = true;
  // The record covers only the front of the buffer. Clearing all of it first makes the calculated
  // fields null instead of leaving those of the record judged before.
  std::memset(filter_buffer_.data(), 0, filter_buffer_.size());
  std::memcpy(filter_buffer_.data(), record, static_cast<size_t>(GetRecordBufferSize()));
  try {
    OnFilterRecord()(*this, accept);
  } catch (const std::exception& error) {
    // After an error accept keeps what the handler last put there, true if it had not set it, so
    // the record is then kept, and judging goes on with the next one.
    InternalHandleException(error);
  }
  RestoreState(saved);
  return accept;
}

bool TQvoBaseTable::FindRecord(bool restart, bool go_forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  const bool switched_on = !Filtered();
  if (switched_on) SetFiltered(true);
  bool found;
  try {
    if (go_forward)
      found = restart ? DataSetFirst() : DataSetNext();
    else
      found = restart ? DataSetLast() : DataSetPrior();
  } catch (...) {
    if (switched_on) SetFiltered(false);
    throw;
  }
  if (switched_on) {
    // Switching the filter off again must not move away from the record found.
    TDataSet::SetFiltered(false);
    ResetFilter();
  }
  SetFound(found);
  if (found) {
    // The found record is already loaded by the move above, so the resync takes it as it is.
    ResyncToCurrent(true);
    DoAfterScroll();
  }
  return found;
}

// ---- TFilterSource

void TQvoBaseTable::FilterFieldInfo(int i, std::string& name, TFieldType& type,
                                    int& size) const {
  const TInternalFieldItem& item = *GetInternalFields().GetField(i);
  name = item.FieldName;
  type = item.DataType();
  size = item.FieldSize;
}

int TQvoBaseTable::FilterRecordSize() const { return GetRecordBufferSize(); }

TKeyCompareFunc TQvoBaseTable::FilterCollation() const {
  return IndexManager().Collation();
}

bool TQvoBaseTable::ReadFilterRecord(uint32_t address, uint8_t* buffer) {
  try {
    // Only database errors turn into false, which lets the caller pass over an unreadable record;
    // any other exception goes through.
    ReadRecord(address, buffer);
    return true;
  } catch (const EQvoDatabaseError&) {
    return false;
  }
}

void TQvoBaseTable::FilterFieldValue(const uint8_t* buffer, int i, Variant& value) {
  if (IsBlobField(i)) {
    // The null mark in the record is checked first, which spares reading the blob; the read itself
    // can still report null, hence the second test.
    if (IsFieldNull(buffer, i)) {
      value = Variant::Null();
      return;
    }
    bool is_null = false;
    std::string bytes = DataSetGetBlobBytes(buffer, i, is_null);
    value = is_null ? Variant::Null() : Variant(std::move(bytes));
    return;
  }
  DataSetGetFieldDataFromRecBufAsVariant(buffer, i, value);
}

// The index manager exists for the filter only while the table is open, so callers must expect
// null.
TIndexManager* TQvoBaseTable::FilterIndexes() { return IsOpen() ? &IndexManager() : nullptr; }
