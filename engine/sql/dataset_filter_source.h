// TDataSetFilterSource lets a filter read an open engine dataset: its Filter settings, field
// values of record images, the records of its current index and its OnFilterRecord verdict.
// It lets the SQL side filter any engine dataset, also one that is not a table component
// (which is a filter source of its own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/filter_hook.h"

class TQvoDataSet;

class TDataSetFilterSource : public TFilterSource {
 public:
  // dataset: not owned, open while the source is used.
  explicit TDataSetFilterSource(TQvoDataSet& dataset) : dataset_(dataset) {}

  std::string FilterTableName() const override;
  std::string FilterText() const override;
  uint8_t FilterOptions() const override;
  int FilterFieldCount() const override;
  void FilterFieldInfo(int i, std::string& name, TFieldType& type, int& size) const override;
  int FilterRecordSize() const override;
  TKeyCompareFunc FilterCollation() const override;
  // The dataset's records of its current index within its range (under a read lock), RecNos
  // as companions; returns the first record number.
  uint32_t LoadFilterRecordList(TCompoundList& list) override;
  bool ReadFilterRecord(uint32_t address, uint8_t* buffer) override;
  size_t PeekFilterRecords(const uint32_t* addresses, size_t count,
                           const uint8_t** images) override;
  size_t AskFilterRecordsAhead(const uint32_t* addresses, size_t count) override;
  void FilterFieldValue(const uint8_t* buffer, int i, Variant& value) override;
  const uint8_t* FilterCurrentRecord() override;
  bool FilterFieldPlace(int i, TFieldPlace& place) const override;
  // The dataset's installed RecordFilter function.
  bool HasRecordFilter() const override;
  bool CheckRecordFilter(uint32_t address) override;
  TIndexManager* FilterIndexes() override;
  // The dataset's BeginNestedRead and EndNestedRead: one read lock over the evaluation.
  void BeginFilterRead() override;
  void EndFilterRead() override;

 private:
  // Runs read under the table's read lock, taken for it when the dataset holds none.
  template <typename Read>
  void UnderReadLock(Read read);

  TQvoDataSet& dataset_;               // not owned
  std::vector<uint8_t> filter_buffer_;  // the record judged by the record filter
};
