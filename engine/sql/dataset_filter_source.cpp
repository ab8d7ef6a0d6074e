// Filter source over an engine dataset: the SQL side's filters read the dataset's records and
// indexes through it (the dataset layer below knows nothing of filters beyond the hook).
#include "engine/sql/dataset_filter_source.h"

#include "engine/storage/engine_lists.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_dataset.h"

// A lock the dataset already holds is used as it is and left held afterwards; a lock taken here is
// also released here. read returns nothing, so callers pass results out through captured
// variables.
template <typename Read>
void TDataSetFilterSource::UnderReadLock(Read read) {
  if (dataset_.ReadLocked()) {
    read();
    return;
  }
  dataset_.ReadLockTable();
  try {
    read();
  } catch (...) {
    // The exception travels on unchanged, but the lock must go first, or the table would stay
    // read-locked after a failed read.
    dataset_.UnlockTable();
    throw;
  }
  dataset_.UnlockTable();
}

void TDataSetFilterSource::BeginFilterRead() { dataset_.BeginNestedRead(); }

void TDataSetFilterSource::EndFilterRead() { dataset_.EndNestedRead(); }

std::string TDataSetFilterSource::FilterTableName() const { return dataset_.TableName(); }

std::string TDataSetFilterSource::FilterText() const { return dataset_.Filter(); }

uint8_t TDataSetFilterSource::FilterOptions() const { return dataset_.FilterOptions(); }

int TDataSetFilterSource::FilterFieldCount() const { return dataset_.FieldCount(); }

void TDataSetFilterSource::FilterFieldInfo(int i, std::string& name, TFieldType& type,
                                           int& size) const {
  // i must be the index of an existing field, since the item is dereferenced at once.
  const TInternalFieldItem& item = *dataset_.GetInternalFields().GetField(i);
  name = item.FieldName;
  type = item.DataType();
  size = item.FieldSize;
}

int TDataSetFilterSource::FilterRecordSize() const { return dataset_.GetRecordBufferSize(); }

TKeyCompareFunc TDataSetFilterSource::FilterCollation() const {
  return dataset_.IndexManager().Collation();
}

uint32_t TDataSetFilterSource::LoadFilterRecordList(TCompoundList& list) {
  uint32_t first = 1;
  UnderReadLock([&] { first = dataset_.LoadRecordList(list); });
  return first;
}

bool TDataSetFilterSource::ReadFilterRecord(uint32_t address, uint8_t* buffer) {
  // Success is reported whenever ReadRecord returns, so a failed read can reach the filter only as
  // an exception.
  dataset_.ReadRecord(address, buffer);
  return true;
}

size_t TDataSetFilterSource::PeekFilterRecords(const uint32_t* addresses, size_t count,
                                               const uint8_t** images) {
  return dataset_.PeekRecords(addresses, count, images);
}

size_t TDataSetFilterSource::AskFilterRecordsAhead(const uint32_t* addresses, size_t count) {
  return dataset_.AskRecordsAhead(addresses, count);
}

void TDataSetFilterSource::FilterFieldValue(const uint8_t* buffer, int i, Variant& value) {
  if (!dataset_.IsMemoField(i)) {
    dataset_.DataSetGetFieldDataFromRecBufAsVariant(buffer, i, value);
    return;
  }
  // The is_null flag, not an empty string, decides the result, so a memo that is present but empty
  // stays distinct from Null.
  bool is_null = false;
  std::string bytes = dataset_.DataSetGetBlobBytes(buffer, i, is_null);
  value = is_null ? Variant::Null() : Variant(std::move(bytes));
}

const uint8_t* TDataSetFilterSource::FilterCurrentRecord() { return dataset_.RecordBuffer(); }

bool TDataSetFilterSource::FilterFieldPlace(int i, TFieldPlace& place) const {
  return dataset_.FixedFieldPlace(i, place);
}

bool TDataSetFilterSource::HasRecordFilter() const {
  return static_cast<bool>(dataset_.RecordFilter);
}

bool TDataSetFilterSource::CheckRecordFilter(uint32_t address) {
  // Without an installed function no record is rejected, and none is read.
  if (!dataset_.RecordFilter) return true;
  // The record goes into this object's own buffer, not the dataset's RecordBuffer(). Zeroing it on
  // each call leaves no bytes of the record judged before.
  filter_buffer_.assign(static_cast<size_t>(dataset_.GetRecordBufferSize()), 0);
  UnderReadLock([&] { dataset_.ReadRecord(address, filter_buffer_.data()); });
  // Called after UnderReadLock has ended, so a lock taken just for the read is not held while the
  // function runs.
  return dataset_.RecordFilter(filter_buffer_.data());
}

TIndexManager* TDataSetFilterSource::FilterIndexes() { return &dataset_.IndexManager(); }
