// TQvoQueryDataset: the result set of a SELECT, an in-memory table the statement fills from
// its provider tree and the query component then shows as its own rows. It also carries the
// row-changing operations INSERT, UPDATE and DELETE use on their target table.
//
// Rows come from the statement's TQvoJoinDataProviderMgr. Plain SELECTs store one record per
// delivered row (DISTINCT drops repeats, MaxRecords cuts the walk); SELECTs with aggregates
// accumulate per group and write one record per group; HAVING then deletes the groups that do
// not meet it. A live result (single table, no aggregate, no DISTINCT) carries two hidden
// integer fields after the visible ones: the base record's address and its update counter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/join_providers.h"
#include "engine/sql/select_analyser.h"
#include "engine/storage/qvo_base_table.h"

// Names of the hidden fields of a live result.
inline constexpr const char* kRecAddrField = "__RecAddr";
inline constexpr const char* kRecModFlagField = "__RecModFlag";
// Index names of a result table.
inline constexpr const char* kOrderByIndex = "idxorderby";
inline constexpr const char* kGroupByIndex = "idxgroupby";
inline constexpr const char* kDistinctIndex = "idxdistinct";

// One column of a result (or of an INSERT's column list): where its value comes from plus the
// select-list column it stands for.
class TResultSetField : public TJoinFieldItem {
 public:
  const TSelectFieldItem* SelectField = nullptr;  // not owned; nullptr for INSERT columns
  Variant Value;                                  // the value an INSERT stores

  bool IsAggregate() const { return SelectField != nullptr && SelectField->Aggregate; }
};

// The columns of a result. Owns its items.
class TResultSetFields : public TJoinFields {
 public:
  TResultSetField* Add() { return static_cast<TResultSetField*>(TJoinFields::Add()); }
  // REQUIRES: 0 <= index < Count().
  TResultSetField* GetItem(int index) const {
    return static_cast<TResultSetField*>(TJoinFields::GetItem(index));
  }
  // The first field whose FieldName equals name ignoring case, or whose select field's source
  // field name, FieldName or trimmed column text does; nullptr when none.
  TResultSetField* FindResultField(const std::string& name) const;
  bool HasAggregate() const;

 protected:
  std::unique_ptr<TInternalFieldItem> NewItem() const override {
    return std::make_unique<TResultSetField>();
  }
};

class TQvoQueryDataset : public TQvoBaseTable {
 public:
  TQvoQueryDataset();
  ~TQvoQueryDataset() override;

  std::string ClassName() const override { return "TQvoQueryDataset"; }

  // The statement's providers (not owned).
  void SetProviderMgr(TQvoJoinDataProviderMgr* mgr) { provider_mgr_ = mgr; }
  TQvoJoinDataProviderMgr* ProviderMgr() const { return provider_mgr_; }
  // Rows a result may hold; 0 = no limit.
  void SetMaxRecords(int value) { max_records_ = value; }
  int MaxRecords() const { return max_records_; }
  // Rows written or changed by the last operation.
  int RowCount() const { return row_count_; }
  // The result carries the two hidden fields.
  void SetLive(bool value) { live_ = value; }
  bool Live() const { return live_; }
  // The manager tests whole rows against a condition of its own (the WHERE could not be split
  // into selections); a lone COUNT(*) then counts the rows that meet it.
  void SetResidualCondition(bool value) { residual_condition_ = value; }
  // Fields created Hidden in the result table (aggregates HAVING needs beyond the select list).
  void SetHiddenFields(std::vector<std::string> names) { hidden_fields_ = std::move(names); }

  // Creates the result table from FieldDefs and IndexDefs in the database's memory tables
  // (an empty TableName becomes "testqry"); with recreate and an existing table, that table
  // is emptied instead. Leaves the table open at the engine level.
  // REQUIRES: DataBase set, FieldDefs filled (else EAssertionFailed).
  void CreateResultSet(bool recreate);
  // Deletes the result table when it exists; closes it first.
  void DropResultSet();

  // SELECT without aggregates: one record per delivered row, in the fields' order.
  // REQUIRES: open, ProviderMgr with a root.
  void FillRows(TResultSetFields& fields, bool distinct);
  // Walks the provider manager's rows as FillRows does, without storing any: row is called
  // for each while the providers stand on it, and ends the walk by returning false. REQUIRES:
  // as FillRows, under the tables' walks (TTableWalks).
  void WalkRows(const std::function<bool()>& row);
  // SELECT with aggregates: one record per group (one record without grouping). Raises 9645
  // when more than MaxRecords groups arise and rows remain.
  void FillAggregates(TResultSetFields& fields, bool grouped);
  // Deletes every row for which the condition under root (fields naming result columns) is
  // not True. nullptr: nothing.
  void ApplyHaving(const TQvoExprNode* root);
  // Fields with an expression become read-only in the platform dataset.
  void SetFieldsReadOnly(TResultSetFields& fields);
  // The record address of every row the root provider delivers.
  // REQUIRES: the root is a table provider (EAssertionFailed "RootProvider type is incorrect").
  void CreateResultList(std::vector<TRecordAddress>& list);

  // ---- row-changing operations on a target table (DataBase, TableName and Memory set)
  // Adds one record holding each item's Value (by field name). RowCount := 1.
  void InsertRow(TResultSetFields& items);
  // Adds one record per row of source, its fields taken by position. RowCount counts them.
  void InsertRows(TResultSetFields& items, TQvoDataSet& source);
  // all: empties the table (RowCount := the former count); else deletes each address.
  void DeleteRows(bool all, const std::vector<TRecordAddress>& addresses);
  // Evaluates every SET item against the row as it was and writes the row: all rows (each
  // once) with all, else the rows at addresses. evaluate(i, value) computes item i's value
  // over the current record buffer. names: the SET columns.
  void UpdateRows(bool all, const std::vector<TRecordAddress>& addresses,
                  const std::vector<std::string>& names,
                  const std::function<void(int, Variant&)>& evaluate);

 private:
  // Stores field i's value of the current provider row into the record buffer.
  void StoreFieldValue(int i, TResultSetField& field);
  void StoreVariant(int i, const Variant& value);
  // Raw bytes (null flags and data) of the first count fields of the record buffer, into key.
  void RowKey(int count, std::string& key) const;
  void OpenForFill();
  // The keys of the result's indexes that take them so (neither unique nor primary) wait
  // until every row is in (AddDeferredIndexKeys) and go in sorted, all at once.
  // REQUIRES: the write lock.
  void DeferFillKeys();

  TQvoJoinDataProviderMgr* provider_mgr_ = nullptr;  // not owned
  int max_records_ = 0;
  int row_count_ = 0;
  bool live_ = false;
  bool residual_condition_ = false;
  std::vector<std::string> hidden_fields_;  // see SetHiddenFields
  TDataHolder raw_value_;  // a source column's value while a row is stored; reused
};
