// The bridge between the SQL side's table providers and the storage side's datasets. Each
// table provider of a statement owns one bridge dataset over its table; reading goes through
// the same filter source the dataset filters use, so record lists and field values (memos
// included) are read one way on the SQL side.
#include "engine/sql/dataset_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/sql/expr_types.h"
#include "engine/sql/filter_optimizer.h"
#include "engine/storage/cache_mgr.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/key_fields.h"
#include "engine/storage/table_header.h"
#include "platform/core/exception.h"

namespace {
}  // namespace

TDatasetRowSource::TDatasetRowSource(TQvoDataBase* database, bool memory) {
  bridge_.SetDataBase(database);
  bridge_.SetMemory(memory);
  filter_mgr_.SetPassedRecordSink([this](TRecordAddress address, const uint8_t* image) {
    if (keeping_) KeepRecord(address, image);
  });
}

TDatasetRowSource::~TDatasetRowSource() = default;

void TDatasetRowSource::SetTableName(const std::string& name) {
  if (name == bridge_.TableName()) return;
  if (bridge_.IsOpen()) Close();
  bridge_.SetTableName(name);
}

void TDatasetRowSource::OpenBridge() {
  if (bridge_.IsOpen()) return;
  bridge_.DataSetOpen();
  opened_index_ = bridge_.CurrentIndexName();
  Assert(bridge_.IndexManager().CurrentIndex() != nullptr, "The data bridge has no index");
  TInternalFields& fields = bridge_.GetInternalFields();
  field_index_.clear();
  for (int i = 0; i < fields.Count(); ++i) {
    const TInternalFieldItem& item = *fields.GetItem(i);
    if (item.FieldNo < 0) continue;
    if (static_cast<size_t>(item.FieldNo) >= field_index_.size())
      field_index_.resize(static_cast<size_t>(item.FieldNo) + 1, -1);
    field_index_[static_cast<size_t>(item.FieldNo)] = item.FieldIndex;
  }
}

void TDatasetRowSource::Open() {
  OpenBridge();
  if (walks_ > 0) TakeWalkLock();
  LoadAddresses();
}

uint32_t TDatasetRowSource::OpenForWalk() {
  if (!bridge_.IsOpen()) {
    OpenBridge();
    relist_ = true;
    position_ = -1;
    loaded_ = 0;
  }
  return static_cast<uint32_t>(bridge_.TableDef().TableID());
}

void TDatasetRowSource::LoadAddresses() {
  // The filters' results and the index are read in one state of the table, whose change
  // counter tells a walk whether the list still holds when it takes its lock.
  UnderFilterRead([this] {
    ListAddresses();
    listed_counter_ = TableCounter();
  });
}

template <typename Read>
void TDatasetRowSource::UnderFilterRead(Read read) {
  reader_.BeginFilterRead();
  try {
    read();
  } catch (...) {
    reader_.EndFilterRead();
    throw;
  }
  reader_.EndFilterRead();
}

void TDatasetRowSource::ListAddresses() {
  relist_ = false;
  addresses_.clear();
  positions_.clear();
  ForgetKeptRecords();
  ForgetReadAhead();
  ahead_next_size_ = kFirstReadAhead;
  told_first_ = told_end_ = 0;
  auto add = [this](const void* item) { addresses_.push_back(ItemToRecordAddress(item)); };
  // The records the text filter accepts, when there is one.
  std::unordered_map<TRecordAddress, int> text_accepted;
  const bool text_filter = !bridge_.Filter().empty();
  if (text_filter) {
    text_filter_mgr_.SetQueryMode(true);
    if (!text_filter_mgr_.AssignTableFilter(reader_))
      RaiseEngineError(10051, "TDatasetRowSource.SetFilterText", text_filter_mgr_.ErrorText());
    const TPointerList* list = text_filter_mgr_.GetFilteredList();
    for (int i = 0; list != nullptr && i < list->Count(); ++i)
      text_accepted[ItemToRecordAddress(list->Items(i))] = i;
  } else {
    text_filter_mgr_.Deactivate();
  }
  auto add_accepted = [&](const void* item) {
    if (!text_filter || text_accepted.count(ItemToRecordAddress(item)) > 0) add(item);
  };
  if (filter_.Head() != nullptr) {
    filter_mgr_.SetSqlNullSemantics(true);
    filter_mgr_.SetQueryMode(true);
    // Memory tables are read from memory anyway; their records are not kept.
    keeping_ = !bridge_.Memory();
    kept_size_ = static_cast<size_t>(bridge_.TableDef().RecordSize());
    try {
      filter_mgr_.AssignExprFilter(reader_, &filter_, true);
    } catch (...) {
      keeping_ = false;
      ForgetKeptRecords();
      throw;
    }
    keeping_ = false;
    kept_counter_ = TableCounter();
    kept_valid_ = walk_locked_ && !kept_addresses_.empty();
    if (!filter_mgr_.ErrorText().empty())
      RaiseEngineError(kSqlError, "TDatasetRowSource.SetExprFilter", filter_mgr_.ErrorText());
    const TPointerList* list = filter_mgr_.GetFilteredList();
    for (int i = 0; list != nullptr && i < list->Count(); ++i) add_accepted(list->Items(i));
  } else {
    filter_mgr_.Deactivate();
    TCompoundList list;
    reader_.LoadFilterRecordList(list);
    for (int i = 0; i < list.Count(); ++i) add_accepted(list.GetItem(i));
  }
  position_ = -1;
  loaded_ = 0;
  sought_ = false;
}

bool TDatasetRowSource::SetExprFilter(const TQvoExprNode* root) {
  filter_.Clear();
  if (root != nullptr) {
    filter_.CopyTree(root);
    for (TQvoExprNode* node = filter_.Head(); node != nullptr; node = node->Next())
      if (node->Kind() == enField) node->TableTokens().clear();
  }
  // A source waiting, reset, for its next plan lists its records at their first use: the plan
  // hands it its condition more than once.
  if (bridge_.IsOpen() && !relist_) LoadAddresses();
  return true;
}

TRowEstimate TDatasetRowSource::Estimate() {
  OpenForWalk();
  bool list = !relist_ || !bridge_.Filter().empty();
  if (!list && filter_.Head() != nullptr) {
    TQvoFilterEvaluator probe(&reader_);
    probe.SetSqlNullSemantics(true);
    probe.SetQueryMode(true);
    list = probe.IndexState(filter_) != osNone;
  }
  if (list) {
    const int count = RecordCount();
    return {count, count};
  }
  const int64_t all = TableRows();
  return {all, all};
}

int64_t TDatasetRowSource::TableRows() {
  OpenForWalk();
  return bridge_.DataSetRecordCount();
}

namespace {

// value as a value of key field key: exact when the key holds it as it is; a fraction for a
// whole-number field gives the nearest whole number inward of the bound it ends (up for a
// lower end, down for an upper one), inexact. False for a field type that is not narrowed
// by (texts, Booleans, currency) and for a value beyond what the field holds.
bool KeyValueOf(const TKeyFieldItem& key, const Variant& value, bool lower, Variant& key_value,
                bool& exact) {
  const double number = value.AsDouble();
  if (std::isnan(number)) return false;
  double least = 0;
  double most = 0;
  switch (key.DataType) {
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime:
      key_value = Variant(number);
      exact = true;
      return true;
    case ftSmallint:
      least = -32768;
      most = 32767;
      break;
    case ftWord:
      most = 65535;
      break;
    case ftInteger:
    case ftAutoInc:
      least = -2147483648.0;
      most = 2147483647.0;
      break;
    default:
      return false;
  }
  double whole = number;
  exact = value.VarType() == TVarType::varInteger || std::floor(number) == number;
  if (!exact) whole = lower ? std::ceil(number) : std::floor(number);
  if (value.VarType() == TVarType::varInteger) {
    const int64_t integer = value.AsInt64();
    if (integer < static_cast<int64_t>(least) || integer > static_cast<int64_t>(most)) return false;
    key_value = Variant(static_cast<int>(integer));
    return true;
  }
  if (whole < least || whole > most) return false;
  key_value = Variant(static_cast<int>(whole));
  return true;
}

// Narrows an end of a range to value when that is tighter.
void Tighten(TIndexDataInterface::TKeyBound& bound, const Variant& value, bool inclusive,
             bool lower) {
  if (bound.Set) {
    const double now = bound.Value.AsDouble();
    const double next = value.AsDouble();
    const bool tighter = lower ? next > now : next < now;
    if (!tighter && !(next == now && !inclusive)) return;
  }
  bound = {true, value, inclusive};
}

// How bounds narrow a look-up through index: equalities on the key fields after the first
// for as long as they fix them, then the comparisons of the next field.
TSeekNarrowing Narrowing(const TIndexItem& index, const std::vector<TSeekBound>& bounds) {
  TSeekNarrowing narrowing;
  for (int i = 1; i < index.KeyFields.Count(); ++i) {
    const TKeyFieldItem& key = *index.KeyFields.GetItem(i);
    if (key.Hidden) break;
    Variant value;
    bool exact = false;
    bool fixed = false;
    for (const TSeekBound& bound : bounds)
      if (bound.Op == coEQ && SameText(bound.Field, key.FieldName) &&
          KeyValueOf(key, bound.Value, true, value, exact) && exact) {
        narrowing.Equal.push_back(value);
        fixed = true;
        break;
      }
    if (fixed) continue;
    for (const TSeekBound& bound : bounds) {
      if (!SameText(bound.Field, key.FieldName)) continue;
      if ((bound.Op == coEQ || bound.Op == coGT || bound.Op == coGE) &&
          KeyValueOf(key, bound.Value, true, value, exact))
        Tighten(narrowing.Low, value, !exact || bound.Op != coGT, true);
      if ((bound.Op == coEQ || bound.Op == coLT || bound.Op == coLE) &&
          KeyValueOf(key, bound.Value, false, value, exact))
        Tighten(narrowing.High, value, !exact || bound.Op != coLT, false);
    }
    break;
  }
  return narrowing;
}

}  // namespace

TIndexItem* TDatasetRowSource::SeekIndex(const std::string& field,
                                         const std::vector<TSeekBound>& bounds,
                                         TSeekNarrowing* narrowing) {
  if (!bridge_.IsOpen() || !bridge_.Filter().empty()) return nullptr;
  TIndexManager* indexes = reader_.FilterIndexes();
  TIndexItem* best = nullptr;
  int best_depth = -1;
  for (int i = 0; indexes != nullptr && i < indexes->Count(); ++i) {
    TIndexItem& index = *indexes->GetItem(i);
    if (index.KeyFields.Count() == 0) continue;
    const TKeyFieldItem& key = *index.KeyFields.GetItem(0);
    if (key.Hidden || IsTextFieldType(key.DataType) || key.DataType == ftWideString ||
        !SameText(key.FieldName, field))
      continue;
    TSeekNarrowing found = Narrowing(index, bounds);
    if (found.Depth() <= best_depth) continue;
    best = &index;
    best_depth = found.Depth();
    if (narrowing != nullptr) *narrowing = std::move(found);
  }
  return best;
}

bool TDatasetRowSource::CanSeek(const std::string& field) {
  OpenForWalk();
  return SeekIndex(field, {}, nullptr) != nullptr;
}

bool TDatasetRowSource::Seek(const std::string& field, const Variant& value,
                             const std::vector<TSeekBound>& bounds,
                             std::vector<TRecordAddress>& addresses) {
  TSeekNarrowing narrowing;
  TIndexItem* index = SeekIndex(field, bounds, &narrowing);
  if (index == nullptr) return false;
  TIndexDataInterface search(&index->Tree());
  if (!search.ValueFitsKey(value)) return false;
  TCompoundList found;
  UnderFilterRead([&] {
    if (narrowing.Depth() == 0) {
      search.SearchRelOp(coEQ, value, found, false, true);
      return;
    }
    std::vector<Variant> prefix{value};
    prefix.insert(prefix.end(), narrowing.Equal.begin(), narrowing.Equal.end());
    search.SearchPrefixRange(prefix, narrowing.Low, narrowing.High, found);
  });
  addresses.clear();
  for (int i = 0; i < found.Count(); ++i) addresses.push_back(ItemToRecordAddress(found.GetItem(i)));
  std::sort(addresses.begin(), addresses.end());
  sought_addresses_ += static_cast<int64_t>(addresses.size());
  return true;
}

size_t TDatasetRowSource::SeekAhead(const std::string& field, const std::vector<Variant>& values,
                                    const std::vector<TSeekBound>& bounds) {
  if (values.empty()) return 0;
  TSeekNarrowing narrowing;
  TIndexItem* index = SeekIndex(field, bounds, &narrowing);
  if (index == nullptr) return 0;
  TIndexDataInterface search(&index->Tree());
  std::vector<std::vector<Variant>> prefixes;
  prefixes.reserve(values.size());
  for (const Variant& value : values) {
    // As Seek takes them: NULL finds nothing, a value of another type is not looked up.
    if (VarIsNullOrEmpty(value) || !search.ValueFitsKey(value)) continue;
    std::vector<Variant> prefix{value};
    prefix.insert(prefix.end(), narrowing.Equal.begin(), narrowing.Equal.end());
    prefixes.push_back(std::move(prefix));
  }
  if (prefixes.empty()) return 0;
  // After a batch that found every page held, nothing read since came from outside the page
  // cache: the look-ups run where the pages are held, and asking again would only walk the
  // index a second time for each of them. A read from outside (the look-ups or the walk
  // reaching pages not held) has the next batch ask again.
  TCacheMgr* cache = bridge_.FilePageCache();
  if (cache != nullptr && misses_when_all_held_ == cache->Misses()) return 0;
  size_t not_held = 0;
  std::vector<uint32_t> records;
  UnderFilterRead([&] {
    try {
      not_held += search.AskPrefixRangesAhead(prefixes, narrowing.Low, narrowing.High, records,
                                              kMostSoughtAhead);
      std::sort(records.begin(), records.end());
      records.erase(std::unique(records.begin(), records.end()), records.end());
      if (!records.empty()) not_held += bridge_.AskRecordsAhead(records.data(), records.size());
    } catch (const EQvoDatabaseError&) {
      // Advice only: the look-ups read what is there and report what they find.
    }
  });
  pages_sought_ahead_ += static_cast<int64_t>(not_held);
  misses_when_all_held_.reset();
  if (cache != nullptr && not_held == 0) misses_when_all_held_ = cache->Misses();
  return not_held;
}

bool TDatasetRowSource::TakeBatchValues(int field_no, std::vector<Variant>& values) {
  values.clear();
  const int listed = static_cast<int>(addresses_.size());
  if (sought_ || !walk_locked_ || position_ < 0 || position_ >= listed ||
      (position_ >= told_first_ && position_ < told_end_))
    return false;
  const int index = BridgeFieldIndex(field_no);
  if (index < 0) return false;
  // The batch: the records read ahead with the current one, else those the filter kept from
  // here on (as many as a batch read ahead holds at most).
  const size_t size = static_cast<size_t>(bridge_.TableDef().RecordSize());
  const bool ahead = ahead_count_ > 0 && position_ >= ahead_first_ &&
                     position_ < ahead_first_ + ahead_count_ && TableCounter() == ahead_counter_;
  const bool kept = !ahead && kept_valid_ && size == kept_size_;
  if (!ahead && !kept) return false;
  const int end = ahead ? ahead_first_ + ahead_count_ : std::min(listed, position_ + kMostReadAhead);
  told_first_ = position_;
  told_end_ = end;
  Variant value;
  for (int at = position_; at < end; ++at) {
    const uint8_t* image = nullptr;
    if (ahead) {
      image = ahead_.data() + static_cast<size_t>(at - ahead_first_) * size;
    } else {
      const TRecordAddress address = addresses_[static_cast<size_t>(at)];
      const auto it = std::lower_bound(kept_addresses_.begin(), kept_addresses_.end(), address);
      if (it == kept_addresses_.end() || *it != address) continue;
      image = kept_.data() + static_cast<size_t>(it - kept_addresses_.begin()) * kept_size_;
    }
    if (!bridge_.IsOwnRecord(image)) continue;
    reader_.FilterFieldValue(image, index, value);
    values.push_back(value);
  }
  return true;
}

double TDatasetRowSource::SeekShare(const std::string& field,
                                    const std::vector<TSeekBound>& bounds) {
  OpenForWalk();
  TSeekNarrowing narrowing;
  TIndexItem* index = SeekIndex(field, bounds, &narrowing);
  if (index == nullptr || narrowing.Depth() == 0) return 1;
  int field_index = -1;
  TInternalFields& fields = Fields();
  for (int i = 0; i < fields.Count(); ++i)
    if (SameText(fields.GetItem(i)->FieldName, field)) field_index = BridgeFieldIndex(fields.GetItem(i)->FieldNo);
  if (field_index < 0) return 1;
  constexpr int kSamples = 8;
  uint64_t kept = 0;
  uint64_t all = 0;
  UnderFilterRead([&] {
    TBTree& tree = index->Tree();
    TIndexDataInterface search(&tree);
    const uint32_t entries = tree.GetRecordCount(true);
    Variant value;
    for (int i = 0; i < kSamples && entries > 0; ++i) {
      const uint32_t address = tree.GetAddrOfRecNo(
          static_cast<int>(1 + static_cast<uint64_t>(entries) * static_cast<uint64_t>(i) / kSamples));
      if (address == 0) continue;
      bridge_.LoadRecordAt(address);
      reader_.FilterFieldValue(bridge_.RecordBuffer(), field_index, value);
      if (VarIsNullOrEmpty(value) || !search.ValueFitsKey(value)) continue;
      std::vector<Variant> prefix{value};
      all += search.CountPrefixRange(prefix, {}, {});
      prefix.insert(prefix.end(), narrowing.Equal.begin(), narrowing.Equal.end());
      kept += search.CountPrefixRange(prefix, narrowing.Low, narrowing.High);
    }
  });
  // The bridge's buffer holds none of the records listed now.
  loaded_ = 0;
  sought_ = false;
  return all == 0 ? 1 : static_cast<double>(kept) / static_cast<double>(all);
}

bool TDatasetRowSource::LoadSeekRecord(TRecordAddress address) {
  if (!(sought_ && loaded_ == address)) UnderFilterRead([&] { bridge_.LoadRecordAt(address); });
  loaded_ = address;
  sought_ = true;
  return true;
}

const uint8_t* TDatasetRowSource::CurrentRecordImage() {
  return bridge_.IsOpen() ? bridge_.RecordBuffer() : nullptr;
}

bool TDatasetRowSource::FieldPlace(int field_no, TFieldPlace& place) {
  const int index = BridgeFieldIndex(field_no);
  return index >= 0 && bridge_.FixedFieldPlace(index, place);
}

bool TDatasetRowSource::HasIndexForFields(const std::string& names) {
  if (!bridge_.IsOpen()) Open();
  TStringList list;
  SemicolonTextToList(names, list);
  std::vector<std::string> fields;
  for (int i = 0; i < list.Count(); ++i) fields.push_back(list[i]);
  return bridge_.IndexManager().FindIndexByFields(fields, false) != nullptr;
}

void TDatasetRowSource::UseIndexForFields(const std::string& names) {
  if (!bridge_.IsOpen()) Open();
  bridge_.InternalSetIndexName(bridge_.FindIndexForFields(names));
  LoadAddresses();
}

void TDatasetRowSource::SetFilterText(const std::string& text) {
  bridge_.SetFilterText(text);
  if (bridge_.IsOpen()) LoadAddresses();
}

bool TDatasetRowSource::Reset() {
  if (!bridge_.IsOpen() || walks_ > 0) return false;
  if (!bridge_.Filter().empty()) bridge_.SetFilterText("");
  if (bridge_.CurrentIndexName() != opened_index_) bridge_.InternalSetIndexName(opened_index_);
  filter_.Clear();
  position_ = -1;
  loaded_ = 0;
  sought_ = false;
  relist_ = true;
  return true;
}

void TDatasetRowSource::Close() {
  addresses_.clear();
  positions_.clear();
  ForgetKeptRecords();
  ForgetReadAhead();
  position_ = -1;
  told_first_ = told_end_ = 0;
  loaded_ = 0;
  sought_ = false;
  walk_locked_ = false;  // closing releases the table's lock
  misses_when_all_held_.reset();
  if (bridge_.IsOpen()) bridge_.CloseDataSet();
}

bool TDatasetRowSource::LoadCurrent(bool stepping) {
  if (position_ < 0 || position_ >= static_cast<int>(addresses_.size())) {
    position_ = static_cast<int>(addresses_.size());
    loaded_ = 0;
    return false;
  }
  const TRecordAddress address = addresses_[static_cast<size_t>(position_)];
  if (loaded_ == address) return true;
  if (LoadKeptRecord(address) || (stepping && LoadReadAhead(address))) {
    loaded_ = address;
    return true;
  }
  UnderFilterRead([&] { bridge_.LoadRecordAt(address); });
  loaded_ = address;
  return true;
}

void TDatasetRowSource::BeginWalk() {
  if (walks_ == 0) TakeWalkLock();
  ++walks_;
}

void TDatasetRowSource::TakeWalkLock() {
  if (walk_locked_ || !bridge_.IsOpen() || bridge_.ReadLocked()) return;
  bridge_.ReadLockTable();
  walk_locked_ = true;
  ForgetReadAhead();
  // Taking the lock read the table's header again: a change since the addresses were listed,
  // or since the filter read the kept records, moved its counter.
  if (TableCounter() != listed_counter_) relist_ = true;
  kept_valid_ = !relist_ && !kept_addresses_.empty() && TableCounter() == kept_counter_;
  if (!kept_valid_) ForgetKeptRecords();
}

void TDatasetRowSource::EndWalk() {
  if (walks_ == 0 || --walks_ > 0 || !walk_locked_) return;
  walk_locked_ = false;
  kept_valid_ = false;
  ForgetReadAhead();
  bridge_.UnlockTable();
}

void TDatasetRowSource::KeepRecord(TRecordAddress address, const uint8_t* image) {
  // The filter reads its candidates in address order; one out of it is not kept.
  if (kept_.size() + kept_size_ > kKeptRecordBytes ||
      (!kept_addresses_.empty() && address <= kept_addresses_.back()))
    return;
  kept_addresses_.push_back(address);
  kept_.insert(kept_.end(), image, image + kept_size_);
}

void TDatasetRowSource::ForgetKeptRecords() {
  kept_.clear();
  kept_.shrink_to_fit();
  kept_addresses_.clear();
  kept_addresses_.shrink_to_fit();
  kept_valid_ = false;
}

bool TDatasetRowSource::LoadKeptRecord(TRecordAddress address) {
  if (!walk_locked_ || !kept_valid_) return false;
  const auto it = std::lower_bound(kept_addresses_.begin(), kept_addresses_.end(), address);
  if (it == kept_addresses_.end() || *it != address) return false;
  uint8_t* buffer = bridge_.RecordBuffer();
  std::memcpy(buffer, kept_.data() + static_cast<size_t>(it - kept_addresses_.begin()) * kept_size_,
              kept_size_);
  // What is not a record of the table is left to the read, which reports it.
  if (!bridge_.IsOwnRecord(buffer)) return false;
  bridge_.SetRecBufTrailer(nullptr, 0, address);
  ++kept_loads_;
  return true;
}

bool TDatasetRowSource::LoadReadAhead(TRecordAddress address) {
  if (!walk_locked_) return false;
  const size_t size = static_cast<size_t>(bridge_.TableDef().RecordSize());
  if (ahead_count_ > 0 && TableCounter() != ahead_counter_) ForgetReadAhead();
  if (position_ < ahead_first_ || position_ >= ahead_first_ + ahead_count_) {
    ForgetReadAhead();
    const int count =
        std::min(ahead_next_size_, static_cast<int>(addresses_.size()) - position_);
    if (count < 2) return false;
    ahead_.resize(static_cast<size_t>(count) * size);
    ahead_pieces_.clear();
    for (int i = 0; i < count; ++i)
      ahead_pieces_.push_back({ahead_.data() + static_cast<size_t>(i) * size, 0,
                               addresses_[static_cast<size_t>(position_ + i)]});
    try {
      bridge_.ReadRecords(ahead_pieces_.data(), ahead_pieces_.size());
    } catch (const EQvoDatabaseError&) {
      // Read one by one: the fault is reported by the read of the record it lies in.
      return false;
    }
    ahead_first_ = position_;
    ahead_count_ = count;
    ahead_counter_ = TableCounter();
    ahead_next_size_ = std::min(2 * ahead_next_size_, kMostReadAhead);
    // The first blocks of the blobs the walk reads row by row, together too; under the
    // walk's lock, forgotten with these records.
    ahead_records_.clear();
    for (int i = 0; i < count; ++i)
      ahead_records_.push_back(ahead_.data() + static_cast<size_t>(i) * size);
    bridge_.ReadBlobsAhead(ahead_records_.data(), ahead_records_.size());
  }
  bridge_.LoadRecordFrom(address,
                         ahead_.data() + static_cast<size_t>(position_ - ahead_first_) * size);
  ++ahead_loads_;
  return true;
}

uint32_t TDatasetRowSource::TableCounter() {
  TTableHeader* header = bridge_.TableDef().TableHeader();
  return header != nullptr ? header->UpdateCounter() : 0;
}

bool TDatasetRowSource::First() {
  sought_ = false;
  if (relist_) LoadAddresses();
  position_ = 0;
  told_first_ = told_end_ = 0;
  return LoadCurrent(true);
}

bool TDatasetRowSource::Next() {
  if (sought_) return false;
  if (position_ < static_cast<int>(addresses_.size())) ++position_;
  return LoadCurrent(true);
}

TRecordAddress TDatasetRowSource::CurrentAddress() const {
  if (sought_) return loaded_;
  return position_ >= 0 && position_ < static_cast<int>(addresses_.size()) ? loaded_ : 0;
}

bool TDatasetRowSource::LoadRecordAt(TRecordAddress address) {
  // Addresses come from this source's own list; Next goes on from the record's position. Few walks
  // look positions up, so they are listed at the first look-up after the addresses were read.
  if (relist_) LoadAddresses();
  if (positions_.empty() && !addresses_.empty()) {
    positions_.reserve(addresses_.size());
    for (size_t i = 0; i < addresses_.size(); ++i) positions_[addresses_[i]] = static_cast<int>(i);
  }
  sought_ = false;
  auto it = positions_.find(address);
  if (it == positions_.end()) return false;
  position_ = it->second;
  return LoadCurrent(false);
}

int TDatasetRowSource::BridgeFieldIndex(int field_no) const {
  return field_no >= 0 && static_cast<size_t>(field_no) < field_index_.size()
             ? field_index_[static_cast<size_t>(field_no)]
             : -1;
}

int TDatasetRowSource::FieldIndexOf(int field_no) const {
  const int index = BridgeFieldIndex(field_no);
  Assert(index >= 0, "Join field can not be found");
  return index;
}

void TDatasetRowSource::GetFieldValue(int field_no, Variant& value) {
  if (CurrentAddress() == 0) {
    value = Variant::Null();
    return;
  }
  reader_.FilterFieldValue(bridge_.RecordBuffer(), FieldIndexOf(field_no), value);
}

void TDatasetRowSource::GetFieldData(int field_no, TDataHolder& holder) {
  holder.IsNull = true;
  holder.Size = 0;
  holder.Data = nullptr;
  holder.IsStream = false;
  holder.Type = ftUnknown;
  if (CurrentAddress() == 0) return;
  const int i = FieldIndexOf(field_no);
  holder.Type = bridge_.GetInternalFields().GetField(i)->DataType();
  bool is_null = true;
  if (bridge_.IsBlobField(i)) {
    TMemoryStream& stream = holder.GetStream();
    stream.Clear();
    bridge_.DataSetGetFieldStream(i, is_null, stream);
    stream.Seek(0, TSeekOrigin::soBeginning);
    holder.IsNull = is_null;
    holder.Size = static_cast<int>(stream.Size());
    holder.IsStream = true;
    return;
  }
  int length = 0;
  uint8_t* data = nullptr;
  bridge_.DataSetGetFieldData(i, is_null, length, data);
  holder.IsNull = is_null;
  holder.Size = length;
  holder.Data = data;
}

int TDatasetRowSource::RecordCount() {
  if (relist_) LoadAddresses();
  return static_cast<int>(addresses_.size());
}

TJoinRowSourceFactory DatasetRowSourceFactory(TQvoDataBase* database) {
  return [database](const std::string& table_name, bool memory) {
    auto source = std::make_unique<TDatasetRowSource>(database, memory);
    source->SetTableName(table_name);
    return source;
  };
}
