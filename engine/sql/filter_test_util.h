// Helpers for the filter tests: a table of rows held in memory with real B-tree indexes over
// heap blocks, and a data provider over it that counts the records it loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_test_util.h"
#include "engine/sql/filter_evaluator.h"
#include "engine/storage/block_io.h"
#include "engine/storage/btree.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/key_fields.h"

// One index over one field of the rows: a B-tree of (value, record address) keys.
struct TestIndex {
  std::string name;
  TKeyFields keys;
  TMemoryIOInterface io;
  TBTree tree;
  uint32_t root = 0;
  uint32_t depth = 0;

  TestIndex(const std::string& index_name, const TestField& field, bool case_insensitive,
            bool descending)
      : name(index_name) {
    TKeyFieldItem* key = keys.Add();
    key->FieldName = field.name;
    key->DataType = field.type;
    key->FieldSize = field.size;
    key->IsVariable = field.type == ftString;
    key->SizeMarkerOffset = field.type == ftString ? 1 : 0;
    key->CaseInsensitive = case_insensitive;
    key->Descending = descending;
    key->IndexName = index_name;
    AddHiddenKeyField(keys, index_name, descending);
    keys.SetNullBitmapSize(KeyNullBitmapSize(keys.Count()));
    io.SetBlockSize(4096);
    io.Open();
    tree.SetKeyFields(keys);
    tree.SetMaxKeySize(MaximumKeySize(keys, keys.NullBitmapSize()));
    tree.SetNodeSize(4096);
    tree.SetCollation(CompareAnsiKeyText);
    tree.SetIOInterface(&io);
    tree.SetRootRefs(&root, &depth);
    tree.CreateRoot();
    tree.Open();
  }

  void Insert(const Variant& value, TRecordAddress address) {
    tree.SetSearchKeyFromVariants(
        Variant(std::vector<Variant>{value, Variant(static_cast<int64_t>(address))}), {});
    tree.SeekKey(stExact);
    tree.SetRecAddr(address);
    tree.InsertKey();
  }
};

// Rows in memory (address n is row n - 1); the master list is every row in address order.
// Counts the records it loads.
class CountingProvider : public MemoryProvider {
 public:
  explicit CountingProvider(const std::vector<TestField>& fields) : MemoryProvider(fields) {}

  bool LoadRecord(TRecordAddress address) override {
    ++reads;
    return MemoryProvider::LoadRecord(address);
  }
  void LoadRecordList(TCompoundList& list) override {
    for (TRecordAddress a = 1; a <= rows; ++a)
      list.Add(RecordAddressToItem(a), reinterpret_cast<void*>(static_cast<uintptr_t>(a)));
    SetFirstRecordNumber(1);
  }

  TRecordAddress rows = 0;  // rows added so far
  int reads = 0;            // LoadRecord calls
};

// A table of rows with indexes, and an evaluator over it.
class FilterTable {
 public:
  explicit FilterTable(std::vector<TestField> fields)
      : fields_(std::move(fields)), provider_(fields_), tables_(MakeTables({{"t", ""}}, fields_)) {}

  TRecordAddress AddRow(std::vector<Variant> values) {
    values.resize(fields_.size(), Variant::Null());
    const TRecordAddress address = provider_.AddRow(values);
    provider_.rows = address;
    for (auto& [field, index] : indexes_) index->Insert(values[field], address);
    return address;
  }
  // Adds an index over field number field (call before AddRow).
  void AddIndex(size_t field, bool case_insensitive, bool descending) {
    indexes_.emplace_back(field, std::make_unique<TestIndex>(
                                     "ix" + std::to_string(indexes_.size()), fields_[field],
                                     case_insensitive, descending));
  }
  int IndexCount() const { return static_cast<int>(indexes_.size()); }

  // A new evaluator for the filter, using the indexes listed in use (positions in the order
  // they were added; every index when use_all).
  std::unique_ptr<TQvoBaseFilterEvaluator> Evaluator(const std::string& text, uint8_t options,
                                                     bool sql_rules,
                                                     const std::vector<int>& use) {
    auto evaluator = std::make_unique<TQvoBaseFilterEvaluator>();
    evaluator->SetProvider(&provider_);
    evaluator->SetTables(tables_.get());
    evaluator->SetFilterText(text);
    evaluator->SetFilterOptions(options);
    evaluator->SetSqlNullSemantics(sql_rules);
    for (int i : use) {
      TestIndex& index = *indexes_[static_cast<size_t>(i)].second;
      TIndexQueryItem& item = evaluator->IndexQueries().Add();
      item.IndexName = index.name;
      item.KeyFields = &index.keys;
      item.SetTree(&index.tree);
    }
    return evaluator;
  }
  std::vector<int> AllIndexes() const {
    std::vector<int> all;
    for (int i = 0; i < IndexCount(); ++i) all.push_back(i);
    return all;
  }

  CountingProvider& Provider() { return provider_; }
  TTableList& Tables() { return *tables_; }

 private:
  std::vector<TestField> fields_;
  CountingProvider provider_;
  std::unique_ptr<TTableList> tables_;
  std::vector<std::pair<size_t, std::unique_ptr<TestIndex>>> indexes_;
};

// The addresses of a filtered list.
inline std::vector<TRecordAddress> Addresses(TPointerList& list) {
  std::vector<TRecordAddress> result;
  for (int i = 0; i < list.Count(); ++i) result.push_back(ItemToRecordAddress(list.Items(i)));
  return result;
}
