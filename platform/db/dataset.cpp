// The dataset state machine and record-buffer window shared by every table and query of
// the system. It sits on top of the fields, definitions and data sources of this layer and
// below the engine's datasets, which fill in the storage hooks.
#include "platform/db/dataset.h"

#include <algorithm>
#include <cstring>

#include "platform/core/format.h"
#include "platform/db/data_source.h"
#include "platform/db/time_stamp.h"

namespace {

bool IsEditState(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

}  // namespace

TDataSet::TDataSet() : fields_(this) {
  field_defs_.OnChange = [this] { DefChanged(); };
}

TDataSet::~TDataSet() {
  // Data sources keep a pointer to us; detach them so they do not call a dead dataset. No
  // virtual hook may run from here, so the window is not resized on the way.
  internal_open_complete_ = false;
  // SetDataSet(nullptr) calls RemoveDataSource, which erases from data_sources_, so the loop runs
  // over a copy.
  std::vector<TDataSource*> sources = data_sources_;
  for (TDataSource* source : sources) source->SetDataSet(nullptr);
}

// ---------------------------------------------------------------------------------------
// Opening, closing, states

void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    Fire(BeforeOpen);
    try {
      OpenCursor();
    } catch (...) {
      // Set directly and without an event: consumers have not been told of the opening, so there
      // is nothing to take back. CloseCursor then releases whatever was opened.
      state_ = TDataSetState::dsInactive;
      CloseCursor();
      throw;
    }
    // OpenCursor ends in dsInactive, so this is a real change of state and sends the event that
    // wakes the data sources.
    SetState(TDataSetState::dsBrowse);
    Fire(AfterOpen);
    if (!IsEmpty()) DoAfterScroll();
  } else {
    Fire(BeforeClose);
    if (IsEditState(state_)) {
      // A pending edit is dropped; InternalCancel releases what the edit holds.
      UpdateCursorPos();
      if (state_ == TDataSetState::dsEdit) InternalCancel();
    }
    // Consumers become inactive while the buffers still exist; CloseCursor frees them afterwards.
    SetState(TDataSetState::dsInactive);
    CloseCursor();
    Fire(AfterClose);
  }
}

void TDataSet::OpenCursor() {
  state_ = TDataSetState::dsOpening;
  internal_open_complete_ = false;
  // Remembers whether the field list was empty before the open.
  default_fields_ = fields_.Count() == 0;
  InternalOpen();
  // From here on UpdateBufferCount takes effect; until now it returned at once.
  internal_open_complete_ = true;
  UpdateBufferCount();
  ClearBuffers();
  // Fill the window from the start of the cursor, which InternalOpen leaves before the
  // first record; the fetch runs in browse state, announced afterwards by SetActive.
  state_ = TDataSetState::dsBrowse;
  GetNextRecords();
  state_ = TDataSetState::dsInactive;
  // Fetching the first record cleared bof_, yet the window does start at the beginning.
  bof_ = true;
}

void TDataSet::CloseCursor() {
  buffer_count_ = 0;
  // IsCursorOpen covers an InternalOpen that failed after it had opened the cursor.
  if (internal_open_complete_ || IsCursorOpen()) InternalClose();
  internal_open_complete_ = false;
  buffers_.clear();
  calc_buffer_ = nullptr;
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", name_);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", name_);
}

// Each change of state starts unmodified, so a caller that needs modified_ must read it before.
// The event goes out after state_ is set, because data sources ask for it.
void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState, 0);
}

// Changes the state silently: no event, and modified_ is kept. The caller must hand the returned
// state to RestoreState, on the exception path too.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState old = state_;
  state_ = state;
  return old;
}

void TDataSet::RestoreState(TDataSetState state) { state_ = state; }

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      // Consumers write their pending input into the fields first; that can set modified_, so the
      // choice between Post and Cancel must come afterwards.
      UpdateRecord();
      if (modified_)
        Post();
      else
        Cancel();
      break;
    case TDataSetState::dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// The record-buffer window

TRecordBuffer TDataSet::ActiveBuffer() const {
  // Null only while no buffers are allocated. An open dataset without records still returns a
  // buffer, so a non-null result does not prove that there is a record.
  if (buffers_.empty()) return nullptr;
  return buffers_[static_cast<size_t>(active_record_)].get();
}

void TDataSet::UpdateBufferCount() {
  if (!internal_open_complete_) return;
  // The window is sized for the largest link over all data sources, with at least one record.
  int wanted = 1;
  for (TDataSource* source : data_sources_)
    for (TDataLink* link : source->DataLinks()) wanted = std::max(wanted, link->BufferCount());
  SetBufferCount(wanted);
}

// Keeps the rule that buffers_ holds one buffer more than buffer_count_. Records fill the places
// from 0 to record_count_ - 1, and the next place is the spare into which the following fetch
// reads.
void TDataSet::SetBufferCount(int value) {
  if (value == buffer_count_ && !buffers_.empty()) return;
  if (value < 1) value = 1;
  if (buffers_.empty()) {
    for (int i = 0; i <= value; ++i) buffers_.push_back(AllocRecordBuffer());
    buffer_count_ = value;
    return;
  }
  if (value < buffer_count_) {
    // Keep the active record: drop records before it first, then those at the end.
    const int excess = record_count_ - value;
    if (excess > 0) {
      // Shrinking from 10 full places to 4 with active record 7: excess is 6, so 6 records leave
      // at the front, the active record becomes 1 and 4 records stay.
      const int front = std::min(excess, active_record_);
      for (int i = 0; i < front; ++i) MoveBuffer(0, static_cast<int>(buffers_.size()) - 1);
      active_record_ -= front;
      record_count_ = value;
    }
    buffers_.resize(static_cast<size_t>(value) + 1);  // the last one left is the spare
    // The buffer the cursor stood on may be gone; -1 makes the next SetCurrentRecord position the
    // cursor again.
    current_record_ = -1;
    buffer_count_ = value;
  } else {
    while (static_cast<int>(buffers_.size()) < value + 1) buffers_.push_back(AllocRecordBuffer());
    buffer_count_ = value;
    // Only browse state may fetch here, since fetching moves the cursor. Records after the window
    // fill the new places first, then those before it.
    if (state_ == TDataSetState::dsBrowse && record_count_ > 0) {
      GetNextRecords();
      GetPriorRecords();
    }
  }
}

void TDataSet::MoveBuffer(int from, int to) {
  if (from == to) return;
  // The buffers between the two places shift by one, without the list changing its size.
  const auto at = [this](int index) { return buffers_.begin() + index; };
  // With buffers A B C D, moving 0 to 3 gives B C D A, and moving 3 to 0 gives D A B C.
  if (from < to)
    std::rotate(at(from), at(from + 1), at(to + 1));
  else
    std::rotate(at(to), at(from), at(from + 1));
  // The cursor's record keeps its buffer, wherever that went.
  if (current_record_ == from)
    current_record_ = to;
  else if (from < to && current_record_ > from && current_record_ <= to)
    --current_record_;
  else if (from > to && current_record_ >= to && current_record_ < from)
    ++current_record_;
  // A place beyond the window holds the spare, which does not count as the cursor's record.
  if (current_record_ > buffer_count_ - 1) current_record_ = -1;
}

// Only the counters are reset; the buffers stay allocated. bof_ and eof_ both true is how an empty
// dataset looks.
void TDataSet::ClearBuffers() {
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = true;
  eof_ = true;
}

// Makes the record just read into place 0 the only one of the window, active and under the cursor.
void TDataSet::ActivateBuffers() {
  record_count_ = 1;
  active_record_ = 0;
  current_record_ = 0;
  bof_ = false;
  eof_ = false;
}

// Brings the storage cursor to a window record, by the means its bookmark flag calls for, and does
// nothing when it is known to be there. An inserted record has no place in storage yet, so the
// cursor is left alone.
void TDataSet::SetCurrentRecord(int index) {
  if (current_record_ == index) return;
  TRecordBuffer buffer = buffers_[static_cast<size_t>(index)].get();
  switch (GetBookmarkFlag(buffer)) {
    case TBookmarkFlag::bfCurrent: InternalSetToRecord(buffer); break;
    case TBookmarkFlag::bfBOF: InternalFirst(); break;
    case TBookmarkFlag::bfEOF: InternalLast(); break;
    case TBookmarkFlag::bfInserted: break;
  }
  current_record_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (record_count_ > 0) SetCurrentRecord(active_record_);
}

// Reads the record after the window's last one into the spare buffer, then makes that buffer part
// of the window. On failure the window keeps its records.
bool TDataSet::GetNextRecord() {
  if (record_count_ > 0) SetCurrentRecord(record_count_ - 1);
  const bool ok = GetRecord(buffers_[static_cast<size_t>(record_count_)].get(), TGetMode::gmNext,
                            true) == TGetResult::grOK;
  if (ok) {
    if (record_count_ == 0) {
      ActivateBuffers();
    } else if (record_count_ < buffer_count_) {
      ++record_count_;
    } else {
      // A full window A B C with D in the spare becomes B C D, and A's buffer is the new spare.
      // active_record_ keeps its number and so now means the following record; MoveBy relies on
      // this.
      MoveBuffer(0, record_count_);  // drop the first record, the fetched one is now last
    }
    // Set after MoveBuffer, which adjusts current_record_ itself.
    current_record_ = record_count_ - 1;
  } else {
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  if (record_count_ > 0) SetCurrentRecord(0);
  const bool ok = GetRecord(buffers_[static_cast<size_t>(record_count_)].get(), TGetMode::gmPrior,
                            true) == TGetResult::grOK;
  if (ok) {
    if (record_count_ == 0) {
      ActivateBuffers();
    } else {
      // The fetched buffer goes to the front. If the window was full, its last record lands in the
      // spare place and is dropped.
      MoveBuffer(record_count_, 0);
      if (record_count_ < buffer_count_) {
        ++record_count_;
        // The records moved down by one, so the index follows to keep the same record active.
        ++active_record_;
      }
    }
    current_record_ = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

// Stops when the window is full or a fetch fails, and returns the number of records added.
int TDataSet::GetNextRecords() {
  int fetched = 0;
  while (record_count_ < buffer_count_ && GetNextRecord()) ++fetched;
  return fetched;
}

int TDataSet::GetPriorRecords() {
  int fetched = 0;
  while (record_count_ < buffer_count_ && GetPriorRecord()) ++fetched;
  return fetched;
}

// Rebuilds the window around the record under the cursor. With rmExact that record must still be
// there. Otherwise the next one and then the previous one will do, and when none can be read the
// dataset counts as empty.
void TDataSet::Resync(TResyncMode mode) {
  TRecordBuffer spare = buffers_[static_cast<size_t>(record_count_)].get();
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, TGetMode::gmCurrent, true) != TGetResult::grOK)
      DatabaseError("Record not found", name_);
  } else if (GetRecord(spare, TGetMode::gmCurrent, false) != TGetResult::grOK &&
             GetRecord(spare, TGetMode::gmNext, false) != TGetResult::grOK &&
             GetRecord(spare, TGetMode::gmPrior, false) != TGetResult::grOK) {
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange, 0);
    return;
  }
  // The number of records wanted above the found one: the middle for rmCenter, 4 with 10 places,
  // or else the row the active record had. It must be read before ActivateBuffers resets
  // active_record_.
  int before = (mode & rmCenter) ? (buffer_count_ - 1) / 2 : active_record_;
  MoveBuffer(record_count_, 0);
  ActivateBuffers();
  try {
    while (before > 0 && GetPriorRecord()) --before;
    // Filling goes downwards first; near the end of the data the places left over are filled from
    // above.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    // The old window is already gone, so consumers must redraw even though the fetch failed.
    DataEvent(TDataEvent::deDataSetChange, 0);
    throw;
  }
  DataEvent(TDataEvent::deDataSetChange, 0);
}

// ---------------------------------------------------------------------------------------
// Navigation

void TDataSet::First() { MoveToEnd(true); }

void TDataSet::Last() { MoveToEnd(false); }

// Any pending edit is settled first, which may throw before the window is touched.
void TDataSet::MoveToEnd(bool first) {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  // The flag is set after fetching because ActivateBuffers clears both. It runs on the failure
  // path too, so consumers never keep showing the old window.
  auto settle = [&] {
    if (first)
      bof_ = true;
    else
      eof_ = true;
    DataEvent(TDataEvent::deDataSetChange, 0);
  };
  try {
    if (first) {
      InternalFirst();
      GetNextRecord();
      GetNextRecords();
    } else {
      InternalLast();
      // The first fetch puts the last record in place 0; each further one goes before it and
      // raises active_record_, so the last record stays active.
      GetPriorRecord();
      GetPriorRecords();
    }
  } catch (...) {
    settle();
    throw;
  }
  settle();
  DoAfterScroll();
}

// Moves inside the window as far as it reaches and then fetches record by record. The result is
// signed and smaller in size than distance when an end is met. The scroll events fire even if
// nothing moved.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    const int old_record_count = record_count_;
    int scrolled = 0;
    // A changed number of records calls for a full redraw; otherwise consumers just learn how far
    // the rows shifted.
    auto finish = [&] {
      if (record_count_ != old_record_count)
        DataEvent(TDataEvent::deDataSetChange, 0);
      else
        DataEvent(TDataEvent::deDataSetScroll, scrolled);
    };
    try {
      for (; distance > 0; --distance, ++moved) {
        if (active_record_ < record_count_ - 1) {
          ++active_record_;
          continue;
        }
        // Must be read before the fetch, which can raise record_count_. In a full window of 5 with
        // active record 3, MoveBy(3) takes one step inside and two fetches: moved is 3 and
        // scrolled is -2.
        const bool full = record_count_ >= buffer_count_;
        if (!GetNextRecord()) {
          // eof_ is set by the attempt to pass the last record, not by arriving on it.
          eof_ = true;
          break;
        }
        if (full) --scrolled;  // the window moved by one record
        else ++active_record_;
      }
      for (; distance < 0; ++distance, --moved) {
        if (active_record_ > 0) {
          --active_record_;
          continue;
        }
        const bool full = record_count_ >= buffer_count_;
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        if (full) ++scrolled;
        else active_record_ = 0;
      }
    } catch (...) {
      finish();
      throw;
    }
    finish();
  }
  DoAfterScroll();
  return moved;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // Resync reads from where the cursor stands, so the cursor must be on the active record for it
  // to stay active.
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
}

// ---------------------------------------------------------------------------------------
// Record operations

void TDataSet::CheckOperation(void (TDataSet::*operation)(),
                              const TDataSetErrorEvent& error_event) {
  for (;;) {
    try {
      // Repeated on every attempt, because a failed operation or the handler may have moved the
      // cursor.
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& error) {
      // Without a handler, or if it leaves the action alone, the original error goes on to the
      // caller.
      TDataAction action = TDataAction::daFail;
      if (error_event) error_event(*this, error, action);
      if (action == TDataAction::daFail) throw;
      if (action == TDataAction::daAbort) throw EAbort();
      // daRetry: run the operation again.
    }
  }
}

// Insert and Append may replace this flag afterwards, so they must call InitRecord first.
void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
}

void TDataSet::BeginInsertAppend() {
  // Settles a pending edit before the new record begins; the read-only test then comes before any
  // event announces an insert.
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", name_);
  Fire(BeforeInsert);
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  // The state changes before DoOnNewRecord, so that its handler can already assign fields.
  SetState(TDataSetState::dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing handler undoes the insert: back to browse state, with the window read again from
    // the cursor.
    UpdateCursorPos();
    SetState(TDataSetState::dsBrowse);
    Resync(0);
    throw;
  }
  // Values given by the new-record handler do not count as changes, so CheckBrowseMode cancels a
  // new record that nobody touched instead of posting it.
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange, 0);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the buffers move, while the active buffer is still the record that will follow
  // the new one.
  const TBookmark current = GetBookmark();
  // The cursor stands on the record the new one goes before.
  UpdateCursorPos();
  // The spare buffer becomes the new active record; the records after it move down.
  MoveBuffer(record_count_, active_record_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (record_count_ == 0) {
    SetBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
  } else if (!current.empty()) {
    // The new record carries the bookmark of the record it goes before, but keeps the flag
    // bfInserted.
    SetBookmarkData(buffer, current.data());
  }
  // In a full window the last record has slid into the spare place and is dropped from view.
  if (record_count_ < buffer_count_) ++record_count_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0].get();
  InitRecord(buffer);
  // With this flag, positioning on the new record sends the cursor to the end, from where
  // GetPriorRecords reads the last records in above it.
  SetBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
  record_count_ = 1;
  bof_ = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (IsEditState(state_)) return;
  // There is no record to edit in an empty dataset, so editing starts a new one.
  if (record_count_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", name_);
  Fire(BeforeEdit);
  // The state changes only after this succeeded, so a refused edit leaves the dataset in browse
  // state.
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange, 0);
  Fire(AfterEdit);
}

void TDataSet::Post() {
  // Throws unless the dataset is in edit, insert or set-key state, so calling Post while browsing
  // is an error, not a no-op.
  UpdateRecord();
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      DataEvent(TDataEvent::deCheckBrowseMode, 0);
      Fire(BeforePost);
      // Comes after BeforePost, so that its handler can still fill in missing values.
      CheckRequiredFields();
      // If this throws, the state is still edit or insert and the fields keep their values for
      // another try.
      CheckOperation(&TDataSet::InternalPost, OnPostError);
      FreeFieldBuffers();
      SetState(TDataSetState::dsBrowse);
      // The stored record may have a new place in the order, or none in view; mode 0 accepts a
      // neighbour.
      Resync(0);
      Fire(AfterPost);
      break;
    case TDataSetState::dsSetKey:
      // Leaving key entry is the descendant's business (it restores its own buffers).
      SetState(TDataSetState::dsBrowse);
      break;
    default:
      break;
  }
}

void TDataSet::FreeFieldBuffers() {
  for (int i = 0; i < fields_.Count(); ++i) fields_[i].SetModified(false);
}

void TDataSet::Cancel() {
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert: {
      DataEvent(TDataEvent::deCheckBrowseMode, 0);
      Fire(BeforeCancel);
      const bool was_edit = state_ == TDataSetState::dsEdit;
      UpdateCursorPos();
      // InternalCancel is for edits; an inserted record simply vanishes when Resync rebuilds the
      // window.
      if (was_edit) InternalCancel();
      FreeFieldBuffers();
      SetState(TDataSetState::dsBrowse);
      Resync(0);
      Fire(AfterCancel);
      break;
    }
    case TDataSetState::dsSetKey:
      SetState(TDataSetState::dsBrowse);
      break;
    default:
      break;
  }
}

void TDataSet::Delete() {
  CheckActive();
  // A new record or a key entry has nothing stored to delete, so deleting means cancelling.
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
    Cancel();
    return;
  }
  if (record_count_ == 0) DatabaseError("Cannot perform this operation on an empty dataset", name_);
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", name_);
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  Fire(BeforeDelete);
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  // Delete is allowed during an edit; the pending changes go with the record.
  SetState(TDataSetState::dsBrowse);
  // The deleted record cannot be read again, so Resync tries the next one and then the previous
  // one.
  Resync(0);
  Fire(AfterDelete);
  DoAfterScroll();
}

// Values go by field position, and a field that is not of kind fkData still uses up its value.
// Surplus values are ignored, and an empty Variant leaves its field as it is.
void TDataSet::SetFieldsFromValues(const std::vector<Variant>& values) {
  const int count = std::min(static_cast<int>(values.size()), fields_.Count());
  for (int i = 0; i < count; ++i) {
    TField& field = fields_[i];
    if (field.FieldKind() != TFieldKind::fkData || values[static_cast<size_t>(i)].IsEmpty())
      continue;
    field.SetValue(values[static_cast<size_t>(i)]);
  }
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) { AddRecordWith(values, true); }

void TDataSet::InsertRecord(const std::vector<Variant>& values) { AddRecordWith(values, false); }

void TDataSet::AddRecordWith(const std::vector<Variant>& values, bool append) {
  if (append)
    Append();
  else
    Insert();
  try {
    SetFieldsFromValues(values);
    Post();
  } catch (...) {
    // Drops the half-filled record so that the dataset is not left in insert state; the test is
    // needed because the error may have come after the state had changed back.
    if (IsEditState(state_)) Cancel();
    throw;
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditState(state_) && state_ != TDataSetState::dsSetKey)
    DatabaseError("Dataset not in edit or insert mode", name_);
  DataEvent(TDataEvent::deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
  if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", name_);
  DataEvent(TDataEvent::deCheckBrowseMode, 0);
  InternalInitRecord(ActiveBuffer());
  if (state_ != TDataSetState::dsSetKey) GetCalcFields(ActiveBuffer());
  DataEvent(TDataEvent::deRecordChange, 0);
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    TField& field = fields_[i];
    // Read-only fields and fields of other kinds are exempt, as the user could not fill them in.
    // The first missing one gets the focus before the error is raised.
    if (field.Required() && !field.ReadOnly() && field.FieldKind() == TFieldKind::fkData &&
        field.IsNull()) {
      field.FocusControl();
      DatabaseError(Format("Field '%s' must have a value", field.DisplayName().c_str()), name_);
    }
  }
}

void TDataSet::InternalHandleException(const std::exception& error) {}

// ---------------------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() {
  TBookmark bookmark;
  // An empty bookmark means that there is no position to return to; GotoBookmark ignores it.
  if (!Active() || record_count_ == 0 || bookmark_size_ <= 0) return bookmark;
  if (state_ != TDataSetState::dsBrowse && !IsEditState(state_)) return bookmark;
  // A record being inserted or appended is not stored yet and has no bookmark of its own.
  if (GetBookmarkFlag(ActiveBuffer()) != TBookmarkFlag::bfCurrent) return bookmark;
  bookmark.resize(static_cast<size_t>(bookmark_size_));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  if (static_cast<int>(bookmark.size()) != bookmark_size_)
    DatabaseError("Bookmark does not fit this dataset", name_);
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  // rmExact raises an error if the record is gone, rather than landing on a neighbour unnoticed.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// ---------------------------------------------------------------------------------------
// Fields

std::vector<TField*> TDataSet::GetFieldList(const std::string& names) {
  std::vector<TField*> list;
  for (const std::string& name : SplitFieldNames(names)) list.push_back(&FieldByName(name));
  return list;
}

Variant TDataSet::FieldValues(const std::string& names) {
  const std::vector<TField*> fields = GetFieldList(names);
  // One name gives the plain value, any other number an array in the order of the names;
  // SetFieldValues expects the same shapes.
  if (fields.size() == 1) return fields[0]->Value();
  std::vector<Variant> values;
  for (TField* field : fields) values.push_back(field->Value());
  return VarArrayOf(std::move(values));
}

void TDataSet::SetFieldValues(const std::string& names, const Variant& value) {
  const std::vector<TField*> fields = GetFieldList(names);
  if (fields.size() == 1) {
    fields[0]->SetValue(value);
    return;
  }
  if (!value.IsArray() || value.ElementCount() != static_cast<int>(fields.size()))
    DatabaseError("Field values do not match the field names", name_);
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(value[static_cast<int>(i)]);
}

void TDataSet::UpdateFieldDefs() {
  // The definitions are read once and reused until their updated mark is cleared.
  if (field_defs_.Updated()) return;
  InternalInitFieldDefs();
  field_defs_.SetUpdated(true);
}

void TDataSet::CreateFields() {
  // Fields that exist already are kept; the definitions supply fields only for an empty list.
  if (fields_.Count() == 0) {
    default_fields_ = true;
    for (int i = 0; i < field_defs_.Count(); ++i) fields_.Add(field_defs_[i].CreateField());
  }
}

void TDataSet::DestroyFields() { fields_.Clear(); }

// Ties every field to its source: data fields to the number of their definition, the others to an
// offset in the calculated part of the record. With binding false only the calculated size is
// reset.
void TDataSet::BindFields(bool binding) {
  calc_fields_size_ = 0;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField& field = fields_[i];
    if (!binding) continue;
    if (field.FieldKind() == TFieldKind::fkData) {
      const int index = field_defs_.IndexOf(field.FieldName());
      if (index < 0)
        DatabaseError(Format("Field '%s' not found", field.DisplayName().c_str()), name_);
      const TFieldDef& def = field_defs_[index];
      // Blob types may stand in for one another; every other type must match exactly.
      const bool compatible =
          def.DataType() == field.DataType() ||
          (IsBlobFieldType(def.DataType()) && IsBlobFieldType(field.DataType()));
      if (!compatible)
        DatabaseError(Format("Type mismatch for field '%s', expecting: %s actual: %s",
                             field.DisplayName().c_str(), FieldTypeName(field.DataType()).c_str(),
                             FieldTypeName(def.DataType()).c_str()),
                      name_);
      field.SetFieldNo(def.FieldNo());
    } else {
      field.SetFieldNo(0);
      field.SetOffset(calc_fields_size_);
      // Each calculated field takes one byte more than its data: sizes 4 and 8 give offsets 0 and
      // 5 and a total of 14.
      calc_fields_size_ += field.DataSize() + 1;
    }
  }
}

// Runs the calculation in dsCalcFields without telling consumers, and brings the former state back
// even when the handler throws.
void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calc_fields_size_ == 0 && !OnCalcFields) return;
  const TDataSetState saved = SetTempState(TDataSetState::dsCalcFields);
  try {
    CalculateFields(buffer);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  calc_buffer_ = buffer;
  ClearCalcFields(buffer);
  Fire(OnCalcFields);
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  // The base class has no blob storage, so this always throws; a descendant with blobs must
  // override it.
  DatabaseError(Format("Field '%s' has no blob stream", field->DisplayName().c_str()), name_);
}

std::string TDataSet::GetBlobContent(TField* field) {
  std::unique_ptr<TStream> stream = CreateBlobStream(field, TBlobStreamMode::bmRead);
  std::string content;
  // A missing stream and an empty one both give an empty string.
  if (!stream || stream->Size() <= 0) return content;
  content.resize(static_cast<size_t>(stream->Size()));
  stream->SetPosition(0);
  stream->ReadBuffer(content.data(), static_cast<int64_t>(content.size()));
  return content;
}

bool TDataSet::GetFieldDateTime(const TField* field, TDateTime& value) {
  uint8_t buffer[8] = {};
  // When the field yields no data, value is left untouched and the caller gets false.
  if (!GetFieldData(field, buffer)) return false;
  value = NativeDataToDateTime(field->DataType(), buffer);
  return true;
}

const uint8_t* TDataSet::FieldDataInPlace(const TField*, int&, bool&) { return nullptr; }

// ---------------------------------------------------------------------------------------
// Searching

bool TDataSet::Locate(const std::string& key_fields, const Variant& key_values,
                      TLocateOptions options) {
  // The base class cannot search: Locate and FindRecord report failure and Lookup gives Null until
  // a descendant overrides them.
  return false;
}

Variant TDataSet::Lookup(const std::string& key_fields, const Variant& key_values,
                         const std::string& result_fields) {
  return Variant::Null();
}

bool TDataSet::FindRecord(bool restart, bool go_forward) { return false; }

// ---------------------------------------------------------------------------------------
// Data sources, events

void TDataSet::GetDetailLinkFields(std::vector<TField*>& master_fields,
                                   std::vector<TField*>& detail_fields) {
  master_fields.clear();
  detail_fields.clear();
}

void TDataSet::AddDataSource(TDataSource* source) {
  data_sources_.push_back(source);
  // The links of the new source may want a larger window.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  data_sources_.erase(std::remove(data_sources_.begin(), data_sources_.end(), source),
                      data_sources_.end());
  UpdateBufferCount();
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // The record is brought up to date before consumers hear of the change: modified_ is set for
  // stored and internally calculated fields, and calculated fields are worked out again, so that
  // controls read the new results.
  if (event == TDataEvent::deFieldChange) {
    TField* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == TFieldKind::fkData ||
        field->FieldKind() == TFieldKind::fkInternalCalc)
      modified_ = true;
    if (state_ != TDataSetState::dsSetKey && auto_calc_fields_ && calc_fields_size_ > 0 &&
        ActiveBuffer())
      GetCalcFields(ActiveBuffer());
    field->Change();
  }
  if (!ControlsDisabled()) {
    // A handler may attach or detach data sources during the round, so it runs over a copy.
    std::vector<TDataSource*> sources = data_sources_;
    for (TDataSource* source : sources) source->DataEvent(event, info);
  } else if ((event == TDataEvent::deUpdateState && state_ == TDataSetState::dsInactive) ||
             event == TDataEvent::deLayoutChange) {
    // While controls are disabled, events are not queued but folded into one. A layout change, or
    // a close, outranks a data change and is not replaced by a later one.
    enable_event_ = TDataEvent::deLayoutChange;
  } else if (enable_event_ != TDataEvent::deLayoutChange) {
    enable_event_ = TDataEvent::deDataSetChange;
  }
}

void TDataSet::DisableControls() {
  // Calls nest; only the outermost one records the state against which EnableControls compares.
  if (disable_count_ == 0) {
    disable_state_ = state_;
    enable_event_ = TDataEvent::deDataSetChange;
  }
  ++disable_count_;
}

void TDataSet::EnableControls() {
  if (disable_count_ == 0) return;
  if (--disable_count_ > 0) return;
  // The state goes first, so that links are active before they get the data event. The data event
  // is sent only if the dataset was open at both ends of the disabled period.
  if (disable_state_ != state_) DataEvent(TDataEvent::deUpdateState, 0);
  if (disable_state_ != TDataSetState::dsInactive && state_ != TDataSetState::dsInactive)
    DataEvent(enable_event_, 0);
}
