// Read side of the engine dataset: seeks by seek type in any index, first/last/next/prior
// moves over the current index (served from the read-ahead batch while it is fresh), key
// ranges with their cached end positions, record counts and record numbers, and moves through
// the dataset's filter. Sits on the index manager and record manager; the base table calls
// these from its record fetches, the SQL side walks tables with them.
#include <algorithm>
#include <cstring>

#include "engine/storage/base_hash.h"
#include "engine/storage/block_io.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/dataset_read_scope.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/filter_hook.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_dataset.h"
#include "engine/storage/read_ahead_buffer.h"
#include "engine/storage/record_mgr.h"
#include "platform/core/exception.h"

namespace {
constexpr const char* kDatasetNavigationUnit = "dataset_navigation";
// Smallest read-ahead batch of a sequential step: a dataset whose window holds one record
// still walks the index in batches instead of seeking and locking for every record.
constexpr int kMinReadAheadCount = 128;
// Largest read-ahead batch of a forward walk that finds the table unchanged batch after batch,
// in records and in bytes of record buffers (wide records make smaller batches).
constexpr int kMostReadAheadCount = 1024;
constexpr int kMostReadAheadBytes = 256 << 10;
}  // namespace

uint64_t TQvoDataSet::Now() const { return tick_ ? tick_() : EngineTickCount(); }

TIndexItem& TQvoDataSet::IndexNamed(const std::string& name, const char* context) const {
  TIndexItem* index = index_manager_->FindIndex(name);
  if (!index) RaiseEngineErrorFmt(9997, context, this, "Index %s", name.c_str());
  return *index;
}

TModeList TQvoDataSet::KeyModesOf(const TIndexItem& index, const uint8_t* buffer,
                                  int hidden_mode) const {
  TModeList modes;
  for (int k = 0; k < index.KeyFields.Count(); ++k) {
    const TKeyFieldItem* key = index.KeyFields.GetItem(k);
    int flag = hidden_mode;
    if (!key->Hidden) {
      const uint8_t null_byte = buffer[key->NullFlagOffset];
      flag = null_byte == kNullFlagOpenLow ? 0 : null_byte == kNullFlagOpenHigh ? 2 : 1;
    }
    modes.push_back(flag);
  }
  return modes;
}

void TQvoDataSet::SetSearchKey(TIndexItem& index, const uint8_t* buffer) const {
  const uint32_t key_mode = TrailerDWord(buffer, 8);
  if (key_mode == 0) {
    index.SetSearchKeyFromRecord(buffer);
    return;
  }
  const int hidden = key_mode == kNullFlagOpenLow ? 0 : key_mode == kNullFlagOpenHigh ? 2 : 1;
  index.SetSearchKeyFromRecord(buffer, KeyModesOf(index, buffer, hidden));
}

void TQvoDataSet::CheckIndexedRecord(TIndexItem& index, uint32_t leaf, uint32_t address,
                                     const uint8_t* record, const uint8_t* entry) const {
  const TBTree& tree = index.Tree();
  const bool live = IsOwnRecord(record);
  if (live) {
    record_mgr_->CheckRecord(address, record);
    if (KeyEntryMatchesRecord(tree.KeyFields(), tree.MaxKeySize(), entry, record)) return;
  }
  RaiseDamageError(kErrCorruptIndex, "TQvoDataSet.CheckIndexedRecord", table_name_, leaf,
                   "an entry of index \"%s\" leads to address %u, %s", index.IndexName.c_str(),
                   address, live ? "a record with another key" : "not a record of the table");
}

void TQvoDataSet::LoadCursorRecord(TIndexItem& index, uint32_t address) {
  record_mgr_->ReadRecord(address, RecordBuffer(), true, false);
  CheckIndexedRecord(index, index.Tree().LeafAddress(), address, RecordBuffer(),
                     index.Tree().GetCurrentKeyBuf());
  SetRecBufTrailer(nullptr, index.RecNo(), address);
  record_state_ = 1;
}

// ---- finding

bool TQvoDataSet::InternalFind(int seek_type, const std::string& index_name,
                               const TSearchModifier* modifier) {
  CheckOpen();
  TReadScope lock(*this);
  // The dataset's current index name is the index manager's while the dataset is open.
  TIndexItem& current = *index_manager_->CurrentIndex();
  TIndexItem& index = &index_name == &current_index_name_
                          ? current
                          : IndexNamed(index_name, "TQvoDataSet.InternalFind");
  uint8_t* record = RecordBuffer();
  bool found;
  if ((navigation_mode_ == 2 || cursor_trusted_) && &index == &current &&
      index.Tree().Positioned() && index.Tree().OnEntry() &&
      index.CurrentRecAddr() == GetRecBufAddr(record)) {
    // The cursor stands on the loaded record: step it instead of seeking the key.
    switch (seek_type) {
      case stLastBelow: found = index.Prior(); break;
      case stExact: found = true; break;
      case stFirstAbove: found = index.Next(); break;
      default:
        RaiseEngineError(8581, "TQvoDataSet.InternalFind", "Unexpected seek type in Internal Find",
                         this);
    }
  } else if (seek_type == stExact && &index == &current && modifier == nullptr &&
             TrailerDWord(record, 8) == 0 &&
             CursorOnRecordEntry(index, record, GetRecBufAddr(record))) {
    found = true;  // the cursor stands on the entry the seek would find
  } else {
    SetSearchKey(index, record);
    const int type = seek_type == stNearest ? stFirstAtOrAbove : seek_type;
    found = index.SeekKey(type, modifier) == 0;
    if (!found && seek_type == stNearest) found = index.SeekKey(stLastAtOrBelow) == 0;
  }
  const uint32_t address = found ? index.CurrentRecAddr() : 0;
  if (address != 0) {
    {
      TLookUpReadScope look_up(seek_type == stExact ? FilePageCache() : nullptr);
      LoadCursorRecord(index, address);
    }
    if (&index != &current) {
      current.SetSearchKeyFromRecord(record);
      Assert(current.SeekKey(stExact) == 0, "Key found but not in current index", kDatasetNavigationUnit);
      SetRecBufTrailer(nullptr, current.RecNo(), GetRecBufAddr(record));
    }
    if (!read_ahead_->RecordCountValid()) {
      try {
        read_ahead_->SetRecordCount(index.RecordCount());
        read_ahead_->SetRecordCountValid(true);
      } catch (...) {
        read_ahead_->SetRecordCountValid(false);
      }
    }
    if (read_ahead_enabled_ && &index == &current && !read_ahead_->ItemOf(GetRecBufAddr(record)))
      FillReadAhead(sequential_step_
                        ? std::max({read_ahead_count_, walk_batch_, kMinReadAheadCount})
                        : read_ahead_count_,
                    read_ahead_direction_, GetRecBufAddr(record));
    read_ahead_direction_ = 3;
  } else {
    found = false;
  }
  return found;
}

int TQvoDataSet::InternalSearchOnly(const uint8_t* buffer, int seek_type,
                                    const TSearchModifier* modifier,
                                    const std::string& index_name) {
  TIndexItem& index = IndexNamed(index_name, "TQvoDataSet.InternalSearchOnly");
  SetSearchKey(index, ResolveBuffer(buffer));
  return index.SeekKey(seek_type, modifier);
}

bool TQvoDataSet::CursorBeforeRangeStart() const {
  TIndexItem& index = *index_manager_->CurrentIndex();
  return index.CompareCurrentKey(range_key_modes_[0], range_key_buffers_[0].data()) > 0;
}

bool TQvoDataSet::CursorAfterRangeEnd() const {
  TIndexItem& index = *index_manager_->CurrentIndex();
  return index.CompareCurrentKey(range_key_modes_[1], range_key_buffers_[1].data()) < 0;
}

bool TQvoDataSet::DataSetFind(int seek_type, const std::string& index_name,
                              const TSearchModifier* modifier) {
  bool found = InternalFind(seek_type, index_name, modifier);
  if (range_active_) {
    found = found && range_non_empty_;
    if (found && CursorAfterRangeEnd()) {
      found = (seek_type == stLastBelow || seek_type == stLastAtOrBelow || seek_type == stNearest)
                  ? MoveToRangeEnd(1)
                  : false;
    }
    if (found && CursorBeforeRangeStart()) {
      found = (seek_type == stFirstAtOrAbove || seek_type == stFirstAbove ||
               seek_type == stNearest)
                  ? MoveToRangeEnd(0)
                  : false;
    }
  }
  if (found && FilterActive()) {
    const uint32_t loaded = GetCurrentRecAddr();
    const uint32_t address = filter_hook_->FindNearestRecAddr(loaded, seek_type);
    if (address == 0) return false;
    if (address != loaded) return SetToRecord(address, nullptr, true, true);
    SetRecBufTrailer(nullptr, filter_hook_->GetCompanionItem(address), address);
  }
  return found;
}

bool TQvoDataSet::FindByRecBuf(const uint8_t* search_buffer, int seek_type, bool nearest_fallback,
                               const TSearchModifier* modifier, const std::string& index_name) {
  CheckOpen();
  // The copy's room is taken from the dataset and given back after the search (a search
  // started from within this one takes a room of its own).
  std::vector<uint8_t> previous = std::move(find_previous_);
  previous.assign(record_buffer_.begin(), record_buffer_.end());
  struct TGiveBack {
    std::vector<uint8_t>& room;
    std::vector<uint8_t>& copy;
    ~TGiveBack() { room = std::move(copy); }
  } give_back{find_previous_, previous};
  CopyRecBufFrom(search_buffer);
  const bool found = DataSetFind(seek_type, index_name, modifier);
  if (!found && nearest_fallback && GetRecBufAddr(previous.data()) != 0) {
    TReadScope lock(*this);
    // The previous record becomes the record manager's current image, whose key is sought.
    record_mgr_->ReadRecord(GetRecBufAddr(previous.data()), RecordBuffer(), true);
    std::memcpy(RecordBuffer(), previous.data(), previous.size());
    SeekCurrentKey(stNearest, RecordBuffer());
  }
  return found;
}

bool TQvoDataSet::SeekIndexEnd(bool first) {
  CheckOpen();
  if (first) {
    InitKeyLow(nullptr);
    return DataSetFind(stFirstAtOrAbove, current_index_name_, nullptr);
  }
  InitKeyHigh(nullptr);
  return DataSetFind(stLastAtOrBelow, current_index_name_, nullptr);
}

// ---- moving

bool TQvoDataSet::DataSetFirst() { return FilterActive() ? FilteredMove(0, 0) : IndexFirst(); }
bool TQvoDataSet::DataSetLast() { return FilterActive() ? FilteredMove(1, 0) : IndexLast(); }
bool TQvoDataSet::DataSetNext() { return FilterActive() ? FilteredMove(2, 1) : IndexNext(); }
bool TQvoDataSet::DataSetPrior() { return FilterActive() ? FilteredMove(2, -1) : IndexPrior(); }

bool TQvoDataSet::IndexFirst() {
  if (!range_active_) return SeekIndexEnd(true);
  InitKeyLow(nullptr);
  if (!range_non_empty_) return false;
  TReadScope lock(*this);
  return MoveToRangeEnd(0) && !CursorAfterRangeEnd();
}

bool TQvoDataSet::IndexLast() {
  if (!range_active_) return SeekIndexEnd(false);
  InitKeyHigh(nullptr);
  if (!range_non_empty_) return false;
  TReadScope lock(*this);
  return MoveToRangeEnd(1) && !CursorBeforeRangeStart();
}

bool TQvoDataSet::IndexStep(int direction) {
  if (ReadAheadMove(direction)) return true;
  read_ahead_direction_ = direction;
  const bool refreshed_here = !read_locked_ && !write_locked_;
  TReadScope lock(*this);
  sequential_step_ = true;
  // The lock just taken re-read the table's state: when nothing changed the table since this
  // dataset last looked, its cursor still stands where its last move left it.
  cursor_trusted_ = refreshed_here && !TableChanged();
  // A forward walk that finds the table as it was at its last batch reads twice as many rows
  // ahead the next time, up to a limit: it takes the lock and looks for other programs'
  // changes less often while nobody writes. A change brings it back to the smallest batch;
  // a range keeps to it (a range is mostly short, and a batch would read past its end).
  const int most = std::clamp(kMostReadAheadBytes / std::max(record_buffer_size_, 1),
                              kMinReadAheadCount, kMostReadAheadCount);
  walk_batch_ = direction == 2 && cursor_trusted_ && !range_active_
                    ? std::min(std::max(2 * walk_batch_, kMinReadAheadCount), most)
                    : kMinReadAheadCount;
  bool found;
  try {
    found = InternalFind(direction == 2 ? stFirstAbove : stLastBelow, current_index_name_,
                         nullptr);
  } catch (...) {
    sequential_step_ = false;
    cursor_trusted_ = false;
    throw;
  }
  sequential_step_ = false;
  cursor_trusted_ = false;
  if (found && range_active_)
    found = range_non_empty_ && !CursorBeforeRangeStart() && !CursorAfterRangeEnd();
  if (found && navigation_mode_ == 1) navigation_mode_ = 2;
  return found;
}

bool TQvoDataSet::IndexNext() { return IndexStep(2); }
bool TQvoDataSet::IndexPrior() { return IndexStep(1); }

// ---- read-ahead

bool TQvoDataSet::ReadAheadMove(int direction) {
  // An empty batch needs no look at the clock.
  if (read_ahead_->Count() == 0) return false;
  if (!read_ahead_->IsValid(Now())) {
    blob_interface_->ForgetReadAhead();  // they go with the batch
    return false;
  }
  const uint32_t address = GetRecBufAddr(RecordBuffer());
  // A walk serves neighbouring items: the place of the last one served is tried first.
  int at = read_ahead_hint_;
  if (at < 0 || at >= read_ahead_->Count() || read_ahead_->GetItem(at)->RecordAddress != address)
    at = read_ahead_->IndexOf(address);
  if (at < 0) return false;
  const int target = direction == 3 ? at : direction == 1 ? at - 1 : at + 1;
  if (target < 0 || target >= read_ahead_->Count()) return false;
  const TReadAheadBufferItem* item = read_ahead_->GetItem(target);
  std::memcpy(RecordBuffer(), item->RecordBuffer, static_cast<size_t>(record_buffer_size_));
  SetRecBufTrailer(nullptr, item->LogicalRecNo, item->RecordAddress);
  record_state_ = 1;
  read_ahead_hint_ = target;
  return true;
}

void TQvoDataSet::FillReadAhead(int count, int direction, uint32_t loaded) {
  if (!read_ahead_enabled_ || direction == 0 || count <= 1) return;
  TIndexItem* index = index_manager_->CurrentIndex();
  Assert(index != nullptr, "Current Index item is not assigned", kDatasetNavigationUnit);
  read_ahead_->Clear();
  blob_interface_->ForgetReadAhead();
  // A forward walk's records, and the index pages and blob pages among them, lie mostly in
  // address order: they are read in runs. Not a range's: its rows mostly lie apart (a day of
  // a date index), and runs would read pages it never uses.
  TWalkReadScope walk(direction == 2 && sequential_step_ && !range_active_ ? FilePageCache()
                                                                           : nullptr);
  if (direction == 2 && sequential_step_)
    index->FillReadAheadOnward(count, *read_ahead_);
  else
    index->FillReadAhead(direction, count, *read_ahead_);
  read_ahead_->SetFilledAt(Now());
  if (range_active_) {
    const int n = read_ahead_->Count();
    auto inside = [&](const TReadAheadBufferItem* item) {
      return index->CompareKeys(item->KeyBuffer, {}, range_key_buffers_[0].data(),
                                &range_key_modes_[0]) >= 0 &&
             index->CompareKeys(item->KeyBuffer, {}, range_key_buffers_[1].data(),
                                &range_key_modes_[1]) <= 0;
    };
    if (!(range_non_empty_ && n > 0 && inside(read_ahead_->GetItem(0)) &&
          inside(read_ahead_->GetItem(n - 1)))) {
      for (int i = n - 1; i >= 0; --i)
        if (!range_non_empty_ || !inside(read_ahead_->GetItem(i))) read_ahead_->Delete(i);
      for (int i = 1; i < read_ahead_->Count(); ++i)
        Assert(read_ahead_->GetItem(i)->LogicalRecNo ==
                   read_ahead_->GetItem(i - 1)->LogicalRecNo + 1,
               "Read ahead buffer recno's are out of sync", kDatasetNavigationUnit);
    }
  }
  const uint32_t leaf = index->Tree().LeafAddress();
  try {
    // The records are read together first: the page cache's part page misses among them
    // then cost a system call for many. When that fails they are read again one by one
    // below, so that the fault reported is the first in the batch's order, as ever.
    read_pieces_.clear();
    for (int i = 0; i < read_ahead_->Count(); ++i) {
      TReadAheadBufferItem* item = read_ahead_->GetItem(i);
      if (loaded == 0 || item->RecordAddress != loaded)
        read_pieces_.push_back({item->RecordBuffer, 0, item->RecordAddress});
    }
    bool read = false;
    if (read_pieces_.size() > 1) {
      try {
        record_mgr_->ReadRecords(read_pieces_.data(), read_pieces_.size());
        read = true;
      } catch (const EQvoDatabaseError&) {
        // Read one by one below.
      }
    }
    for (int i = 0; i < read_ahead_->Count(); ++i) {
      TReadAheadBufferItem* item = read_ahead_->GetItem(i);
      if (loaded != 0 && item->RecordAddress == loaded)
        std::memcpy(item->RecordBuffer, RecordBuffer(), static_cast<size_t>(record_buffer_size_));
      else if (!read)
        record_mgr_->ReadRecord(item->RecordAddress, item->RecordBuffer, false, false);
      CheckIndexedRecord(*index, leaf, item->RecordAddress, item->RecordBuffer, item->KeyBuffer);
      SetRecBufTrailer(item->RecordBuffer, item->LogicalRecNo, item->RecordAddress);
    }
  } catch (...) {
    ForgetReadAhead();  // no batch of unchecked records stays
    throw;
  }
  if (read_ahead_->Count() == 0) read_ahead_->SetFilledAt(0);
  // A range's rows mostly lie apart, and so do their blobs: the first blocks of those the
  // reader reads row by row are read together. A walk outside a range reads its blob pages
  // in runs already.
  if (sequential_step_ && range_active_) {
    read_records_.clear();
    for (int i = 0; i < read_ahead_->Count(); ++i)
      read_records_.push_back(read_ahead_->GetItem(i)->RecordBuffer);
    ReadBlobsAhead(read_records_.data(), read_records_.size());
  }
}

// ---- navigation mode

void TQvoDataSet::PushNavigationMode(int mode) {
  if (navigation_depth_ == 0) navigation_mode_ = mode;
  ++navigation_depth_;
}

void TQvoDataSet::PopNavigationMode() {
  if (navigation_depth_ > 0 && --navigation_depth_ == 0) navigation_mode_ = 0;
}

void TQvoDataSet::ResetNavigationMode() {
  navigation_mode_ = 0;
  navigation_depth_ = 0;
}

template <class Fn>
auto TQvoDataSet::InNavigationMode(Fn fn) -> decltype(fn()) {
  PushNavigationMode(1);
  try {
    auto result = fn();
    PopNavigationMode();
    return result;
  } catch (...) {
    PopNavigationMode();
    throw;
  }
}

bool TQvoDataSet::GetNextRecord() {
  return InNavigationMode([this] { return TDataSet::GetNextRecord(); });
}
bool TQvoDataSet::GetPriorRecord() {
  return InNavigationMode([this] { return TDataSet::GetPriorRecord(); });
}
int TQvoDataSet::GetNextRecords() {
  return InNavigationMode([this] { return TDataSet::GetNextRecords(); });
}
int TQvoDataSet::GetPriorRecords() {
  return InNavigationMode([this] { return TDataSet::GetPriorRecords(); });
}

void TQvoDataSet::Resync(TResyncMode mode) {
  read_ahead_enabled_ = true;
  read_ahead_count_ = BufferCount();
  // A table lock the caller holds (SetTableWriteLock around a read-modify-write) must
  // survive the resynchronisations of its seek and post; only a lock taken here, or the
  // write lock a post or delete marked for it, ends here.
  const bool held = read_locked_ || write_locked_;
  const bool release = !held || release_lock_at_resync_;
  release_lock_at_resync_ = false;
  PushNavigationMode(1);
  try {
    // A window of several records is read under one lock. A window of one reads at most its
    // record, under the lock of that read (none when the record is already loaded, as after
    // a key search).
    if (!held && BufferCount() > 1) ReadLockTable();
    TDataSet::Resync(mode);
  } catch (...) {
    if (release) {
      try {
        UnlockTable();
      } catch (...) {
      }
    }
    ResetNavigationMode();
    throw;
  }
  try {
    if (release && (read_locked_ || write_locked_)) UnlockTable();
  } catch (...) {
    ResetNavigationMode();
    throw;
  }
  ResetNavigationMode();
}

bool TQvoDataSet::IsSequenced() { return !FilterActive(); }

// ---- ranges

void TQvoDataSet::ClearRange() {
  range_active_ = false;
  range_non_empty_ = false;
  InitRangeBuffer(0);
  InitRangeBuffer(1);
}

void TQvoDataSet::ApplyRange(bool active) {
  if (active) {
    TIndexItem& index = *index_manager_->CurrentIndex();
    for (int side = 0; side < 2; ++side) {
      range_key_modes_[side] = KeyModesOf(index, range_record_buffers_[side].data(),
                                          side == 0 ? 0 : 2);
      index.BuildKeyFromRecord(range_key_buffers_[side].data(),
                               range_record_buffers_[side].data());
    }
    range_non_empty_ = index.CompareKeys(range_key_buffers_[0].data(), range_key_modes_[0],
                                         range_key_buffers_[1].data(), &range_key_modes_[1]) <= 0;
  } else {
    ClearRange();
  }
  range_active_ = active;
  ForgetRangeEnds();
  if (FilterActive()) filter_hook_->Refresh();
  ForgetReadAhead();
}

bool TQvoDataSet::SeekRangeEnd(int side) {
  TIndexItem& index = *index_manager_->CurrentIndex();
  index.SetSearchKeyFromKeyBuf(range_key_buffers_[side].data(), range_key_modes_[side]);
  if (index.SeekKey(side == 0 ? stFirstAtOrAbove : stLastAtOrBelow) != 0) return false;
  uint8_t* range = range_record_buffers_[side].data();
  SetRecBufTrailer(range, index.RecNo(), index.CurrentRecAddr());
  // A trailer write clears the key mode; the range buffer keeps its open ends.
  SetTrailerDWord(range, 8, side == 0 ? kNullFlagOpenLow : kNullFlagOpenHigh);
  range_end_located_[side] = true;
  return true;
}

bool TQvoDataSet::MoveToRangeEnd(int side) {
  CheckOpen();
  IndexNamed(current_index_name_, "TQvoDataSet.MoveToRangeEnd");
  TReadScope lock(*this);
  if (!SeekRangeEnd(side)) return false;
  TIndexItem& current = *index_manager_->CurrentIndex();
  LoadCursorRecord(current, current.CurrentRecAddr());
  return true;
}

bool TQvoDataSet::ClampToRange() {
  if (!range_active_ || !range_non_empty_ || !is_open_) return true;
  if (!index_manager_->CurrentIndex()->Tree().Positioned()) return true;
  if (CursorBeforeRangeStart()) {
    MoveToRangeEnd(0);
    return false;
  }
  if (CursorAfterRangeEnd()) {
    MoveToRangeEnd(1);
    return false;
  }
  return true;
}

bool TQvoDataSet::CursorWithinRange() const {
  if (!range_active_) return true;
  if (!range_non_empty_ || !is_open_) return false;
  const TBTree& tree = index_manager_->CurrentIndex()->Tree();
  if (!tree.Positioned() || !tree.OnEntry()) return false;
  return !CursorBeforeRangeStart() && !CursorAfterRangeEnd();
}

bool TQvoDataSet::CompareWithRangeBound(const uint8_t* key_buffer, int side) const {
  TIndexItem& index = *index_manager_->CurrentIndex();
  const int c = index.CompareKeys(key_buffer, {}, range_key_buffers_[side].data(),
                                  &range_key_modes_[side]);
  return side == 0 ? c >= 0 : c <= 0;
}

uint32_t TQvoDataSet::GetRangeEndRecNo(int side) {
  if (!range_active_ || !range_non_empty_) return 0;
  if (range_end_located_[side]) return GetRecBufRecNo(range_record_buffers_[side].data());
  IndexNamed(current_index_name_, "TQvoDataSet.GetRangeEndRecNo");
  TReadScope lock(*this);
  uint32_t result = 0;
  if (SeekRangeEnd(side)) result = GetRecBufRecNo(range_record_buffers_[side].data());
  // Puts the cursor back on the current record.
  if (GetRecBufAddr(RecordBuffer()) != 0) {
    TIndexItem& index = *index_manager_->CurrentIndex();
    index.SetSearchKeyFromRecord(RecordBuffer());
    index.SeekKey(stExact);
  }
  return result;
}

uint8_t* TQvoDataSet::GetRangeRecBuf(int side) { return range_record_buffers_[side].data(); }

// ---- counting and numbering

int TQvoDataSet::DataSetRecordCount() {
  if (!is_open_) return 0;
  // The lock reads the table's header again: a count kept from before another program
  // changed the table is forgotten there.
  TReadScope lock(*this);
  if (read_ahead_->RecordCountValid()) return static_cast<int>(read_ahead_->RecordCount());
  return static_cast<int>(index_manager_->CurrentIndex()->RecordCount());
}

int TQvoDataSet::GetRangedRecordCount() {
  if (!is_open_) return 0;
  if (FilterActive()) {
    // The lock evaluates the filter again when another program changed the table.
    TReadScope lock(*this);
    return filter_hook_->GetRecordCount();
  }
  if (!range_active_) return DataSetRecordCount();
  if (!range_non_empty_) return 0;
  TReadScope lock(*this);
  const int start = static_cast<int>(GetRangeEndRecNo(0));
  const int end = static_cast<int>(GetRangeEndRecNo(1));
  if (start <= 0 || end <= 0) return 0;
  const int count = end - start + 1;
  if (count > 0 && Active() && GetRecBufRecNo(RecordBuffer()) == 0)
    DBLogger().AddLog(table_name_, "Invalid recno/count. Resetting to range start");
  return count < 0 ? 0 : count;
}

uint32_t TQvoDataSet::RangeStartRecNo() {
  return FilterActive() ? filter_hook_->GetFirstRecNo() : GetRangeEndRecNo(0);
}

int TQvoDataSet::GetRecNoOfRecBuf(const uint8_t* buffer) {
  CheckOpen();
  const int n = static_cast<int>(GetRecBufRecNo(ResolveBuffer(buffer)));
  if (n > 0 && range_active_) {
    const int start = static_cast<int>(RangeStartRecNo());
    if (start > 0) return n - start + 1;
  }
  return n;
}

int64_t TQvoDataSet::MoveToRecNo(int n) {
  CheckOpen();
  if (n <= 0) return -1;
  TReadScope lock(*this);
  int64_t count, position = n;  // wide: positions come from counts stored in the file
  if (range_active_) {
    const int start = static_cast<int>(RangeStartRecNo());
    count = static_cast<int>(GetRangeEndRecNo(1));
    if (start > 0) position += start - 1;
  } else {
    count = DataSetRecordCount();
  }
  if (position <= 0 || position > count) return -1;
  const uint32_t address =
      index_manager_->CurrentIndex()->AddrOfRecNo(static_cast<int>(position));
  if (address == 0) return -1;
  SetToRecord(address, nullptr, true, false);
  return address;
}

// ---- filters

bool TQvoDataSet::FilterActive() const { return filter_hook_ && filter_hook_->Active(); }

void TQvoDataSet::SetFilterHook(std::unique_ptr<TDataSetFilterHook> hook) {
  filter_hook_ = std::move(hook);
}

void TQvoDataSet::ResetFilter() {
  if (!filter_hook_) return;
  filter_hook_->SetQueryMode(database_ && database_->QueryInProgress());
  filter_hook_->Deactivate();
}

void TQvoDataSet::RefreshFilter() {
  if (!FilterActive()) return;
  std::vector<uint8_t> saved(record_buffer_);
  try {
    filter_hook_->Refresh();
  } catch (...) {
    record_buffer_ = saved;
    throw;
  }
  record_buffer_ = saved;
}

bool TQvoDataSet::FilteredMove(int mode, int step) {
  CheckOpen();
  const bool lock_needed = !(database_ && database_->QueryInProgress());
  std::unique_ptr<TReadScope> lock;
  if (lock_needed) lock = std::make_unique<TReadScope>(*this);
  TDataSetFilterHook& hook = *filter_hook_;
  uint32_t address;
  if (mode == 2) {
    address = GetRecBufAddr(RecordBuffer());
  } else {
    address = hook.GetFirstLastRecAddr(mode == 0);
    while (address != 0 && !CheckRecordFilter(address))
      address = hook.MoveBy(address, mode == 0 ? 1 : -1);
  }
  if (address != 0 && hook.RecordInFilter(address) && CheckRecordFilter(address)) {
    if (step != 0) address = hook.MoveBy(address, step);
  } else if (address != 0 || mode == 2) {
    address = hook.FindNearestRecAddr(address, step < 0 ? fsThisOrBefore : fsThisOrAfter);
  }
  if (address == 0) return false;
  record_mgr_->ReadRecord(address, RecordBuffer(), true);
  SetRecBufTrailer(nullptr, hook.GetCompanionItem(address), address);
  record_state_ = 1;
  return true;
}

bool TQvoDataSet::CheckRecordFilter(uint32_t address) {
  if (!RecordFilter) return true;
  filter_record_buffer_.resize(static_cast<size_t>(record_buffer_size_));
  record_mgr_->ReadRecord(address, filter_record_buffer_.data(), false);
  return RecordFilter(filter_record_buffer_.data());
}

void TQvoDataSet::SetRecordFilterCallback(TRecordFilterFunc callback) {
  RecordFilter = std::move(callback);
}

uint32_t TQvoDataSet::LoadRecordList(TCompoundList& list) {
  TIndexItem& index = *index_manager_->CurrentIndex();
  if (range_active_ && range_non_empty_) {
    index.SetSearchKeyFromKeyBuf(range_key_buffers_[1].data(), range_key_modes_[1]);
    if (index.SeekKey(stLastAtOrBelow) != 0) return 1;
    const uint32_t last = index.CurrentRecAddr();
    index.SetSearchKeyFromKeyBuf(range_key_buffers_[0].data(), range_key_modes_[0]);
    if (index.SeekKey(stFirstAtOrAbove) != 0 || CursorAfterRangeEnd()) return 1;
    const uint32_t first = index.RecNo();
    index.CollectKeyRange(nullptr, 0, list, false, stFirstAtOrAbove, last);
    return first;
  }
  if (range_active_) return 1;
  std::vector<uint8_t> scratch(static_cast<size_t>(record_buffer_size_));
  InitKeyLow(scratch.data());
  if (InternalSearchOnly(scratch.data(), stFirstAtOrAbove, nullptr, current_index_name_) == 0)
    index.CollectKeyRange(nullptr, 0, list, false, stFirstAtOrAbove, 0);
  return 1;
}

void TQvoDataSet::LoadHashListOfRecords(TQvoBaseHash& hash, TPointerList* address_list) {
  const TInternalFieldItem* field = record_mgr_->Fields().FindField(hash.FieldName());
  if (!field) {
    const std::string text = "Field not found in LoadHashListOfRecords: " + hash.FieldName();
    Assert(false, text.c_str(), kDatasetNavigationUnit);
  }
  // The filtered records and the index are taken under one lock, which evaluates the
  // filter again when the table changed.
  TReadScope lock(*this);
  if (FilterActive() && address_list) {
    address_list->Clear();
    if (const TPointerList* filtered = filter_hook_->GetFilteredList())
      address_list->Assign(*filtered);
  }
  // An index whose key holds the field: the current one, else the first naming it.
  TIndexItem* index = nullptr;
  int key_position = -1;
  auto key_of = [&](TIndexItem* candidate) {
    for (int k = 0; k < candidate->KeyFields.Count(); ++k)
      if (SameText(candidate->KeyFields.GetItem(k)->FieldName, field->FieldName)) return k;
    return -1;
  };
  if ((key_position = key_of(index_manager_->CurrentIndex())) >= 0) {
    index = index_manager_->CurrentIndex();
  } else {
    for (int i = 0; i < index_manager_->Count() && !index; ++i) {
      key_position = key_of(index_manager_->GetItem(i));
      if (key_position >= 0) index = index_manager_->GetItem(i);
    }
  }
  std::vector<uint8_t> scratch(static_cast<size_t>(record_buffer_size_));
  if (index) {
    // The dataset's record stays as it is: the low key is built in a scratch buffer.
    InitKeyLow(scratch.data());
    if (InternalSearchOnly(scratch.data(), stFirstAtOrAbove, nullptr, index->IndexName) == 0)
      index->HashKeyField(key_position, hash);
    return;
  }
  TCompoundList list;
  LoadRecordList(list);
  TPointerList addresses;
  addresses.Assign(list.Items());
  addresses.Sort([](const void* a, const void* b) {
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  });
  const int i = FieldIndexByName(field->FieldName);
  for (int n = 0; n < addresses.Count(); ++n) {
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(addresses.Items(n)));
    record_mgr_->ReadRecord(address, scratch.data(), false);
    if (scratch[static_cast<size_t>(field->NullFlagOffset)] == kNullFlagNull) continue;
    hash.Add(scratch.data() + field->DataOffset, InternalGetFieldLength(i, scratch.data()),
             addresses.Items(n));
  }
}
