// TQvoQueryProvider stands between the query component and the parsing, planning and result
// machinery. It holds one statement's SQL text, its database and parameters and a list of
// TQvoQueryProviderItem: item 0 is the statement itself, every further item a sub-query the
// parser met. Items are prepared (parsed and checked against the database's tables), bound
// (parameters become constants, SELECTs are planned) and then run: a SELECT fills its result
// set, INSERT, DELETE and UPDATE change their table, schema statements change the schema.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/correlated_lookup.h"
#include "engine/sql/dataset_bridge.h"
#include "engine/sql/join_providers.h"
#include "engine/sql/parser_engine.h"
#include "engine/sql/query_analyser.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/query_plan.h"
#include "engine/sql/select_analyser.h"
#include "platform/core/string_list.h"
#include "platform/db/params.h"

class TQvoDataBase;
class TQvoQueryProvider;
class TQvoQueryProviderItem;

// Gives the expression evaluator the rows of a sub-query: runs the item on first use (a
// correlated item on every use) and reads its result set.
class TQueryExprNodeDataProvider : public TExprSubQueryProvider {
 public:
  explicit TQueryExprNodeDataProvider(TQvoQueryProviderItem& item) : item_(item) {}
  // Runs or rewinds the sub-query; true when its result is open.
  bool Execute() override;
  int RecordCount() override;
  int FieldCount() override;
  Variant FirstFieldValue() override;
  bool Eof() override { return eof_; }
  void First() override;
  void Next() override;

 private:
  TQvoQueryProviderItem& item_;
  bool eof_ = true;
  // The rows found in the item's lookup for this run, null when it ran as a statement.
  const std::vector<Variant>* rows_ = nullptr;
  size_t row_ = 0;
};

// A row of a SELECT walked without its result table (TQvoQuery::WalkRows): the columns of
// the row the walk stands on, each read from its table's record as it stands.
class TSelectRow {
 public:
  // REQUIRES: every field a table's column as it stands (a provider, no expression).
  explicit TSelectRow(TResultSetFields& fields);
  int Count() const { return fields_.Count(); }
  // The column's type, as the result table would hold it. REQUIRES: 0 <= column < Count().
  TFieldType DataType(int column) const { return fields_.GetItem(column)->DataType(); }
  // The column's value: Null for a null, and for the row an outer join found missing.
  // REQUIRES: 0 <= column < Count().
  void Value(int column, Variant& value) const;

 private:
  // A column of fixed size (a number, date or time) read from its table's loaded record.
  struct TInPlace {
    TQvoNonJoinDataProvider* Table = nullptr;  // not owned; nullptr: read through the provider
    TFieldPlace Place;
  };
  TResultSetFields& fields_;
  std::vector<TInPlace> in_place_;
};

// One statement of a provider: item 0 or a sub-query.
class TQvoQueryProviderItem {
 public:
  // parent: the enclosing statement's item, nullptr for item 0.
  TQvoQueryProviderItem(TQvoQueryProvider& owner, int id, TQvoQueryProviderItem* parent);
  // A sub-query item whose result table was created deletes it.
  ~TQvoQueryProviderItem();
  TQvoQueryProviderItem(const TQvoQueryProviderItem&) = delete;
  TQvoQueryProviderItem& operator=(const TQvoQueryProviderItem&) = delete;

  // Parses Statement completely; false with the messages in Errors.
  bool Prepare();
  // Binds parameters and plans a SELECT; then binds every sub-query item.
  bool Bind();
  // Runs the SELECT into ResultSet.
  bool CreateResultSet();
  // Runs the SELECT and hands row each row CreateResultSet would store, in its order, without
  // storing any; row ends the walk by returning false. False, with no row walked, for a
  // statement whose rows come only through the result table: ORDER BY, GROUP BY, HAVING,
  // DISTINCT, an aggregate, or a column that is not a table's column as it stands.
  bool WalkSelect(const std::function<bool(const TSelectRow&)>& row);
  // Runs INSERT, DELETE, UPDATE or a schema statement.
  bool Execute();
  // Points bridge at the live result's table and maps its fields to result columns.
  void SetLiveBridge(TQvoDatasetBridge& bridge);
  // Per field of the live bridge: the result column it is written from, -1 for none.
  const std::vector<int>& LiveFieldMap() const { return live_map_; }

  TSQLStatementKind StatementKind() const { return engine_->StatementKind(); }
  TStringList& Statement() { return statement_; }
  TStringList& Errors() { return errors_; }
  TQvoParserEngine& Engine() { return *engine_; }
  TQvoQueryDataset& ResultSet() { return *result_set_; }
  TResultSetFields& ResultFields() { return result_fields_; }
  TQvoJoinDataProviderMgr& ProviderMgr() { return *provider_mgr_; }
  TQvoQueryProviderItem* ParentItem() const { return parent_; }
  bool Correlated() const { return correlated_; }
  bool Live() const { return live_; }
  void SetRequestLive(bool value) { request_live_ = value; }
  const std::string& ResultName() const { return result_name_; }
  int Id() const { return id_; }
  bool WhereOnly() const { return where_only_; }
  // Plans the SELECT again (bound copy of the WHERE, analysis, provider tree); keyed: for
  // the run that fills the correlated lookup (KeyOuterReferences).
  void PlanSelect(bool keyed = false);
  // A correlated SELECT's rows for the outer row being tested, from its lookup
  // (correlated_lookup.h); null when the statement runs for the row instead.
  const std::vector<Variant>* LookupRows();
  // Result columns of the lookup's rows.
  int LookupFieldCount() const;
  // Closes the tables the last run opened: the provider tree (planned again at the next
  // Bind) and a change's target table.
  void ReleaseTables();

 private:
  friend class TQvoQueryProvider;
  void CreateParts();
  // A new "$Q" name for the result table.
  std::string MakeResultName();
  // Takes a nested engine (owned by the enclosing engine) and parses with it.
  void AdoptEngine(bool where_only, const std::string& table_name, TQvoParserEngine* engine);
  bool ParseStatement();
  bool ParseSelect();
  bool ParseNestedWhere();
  bool ParseInsertStatement();
  bool ParseDeleteStatement();
  bool ParseUpdateStatement();
  bool ParseSchemaStatement();
  bool ResolveAndLoad(TTableList& tables);
  bool Fail(const std::string& text);
  void HandleNested(int kind, TQvoParserEngine* engine, Variant& value, TQvoExprNode* node);
  // Notes that this statement (or one nested in it) reads table of an enclosing statement.
  void AddOuterTable(const TTableNameItem& table);
  // Every parameter node of expr becomes a constant holding the parameter's value.
  void BindParameters(TQvoExpr& expr);
  void BindOuterReferences(TQvoExpr& expr);
  // The value an outer reference node stands for in the row its enclosing statement tests.
  // With a slot: the provider found for node the last time, while the plans looked in on the
  // way hold; else found again, and kept in the slot when a provider's current row answered.
  Variant OuterReferenceValue(const TQvoExprNode& node,
                              TCorrelatedLookup::TOuterSlot* slot = nullptr);
  // The correlated lookup (correlated_lookup.cpp): whether this statement has the shape it
  // serves (filling in its key columns); the WHERE's "column = outer reference" conjuncts
  // taken out of it; the one run that fills it, given up (false) past row_limit rows
  // or for a shape or key it cannot serve.
  bool LookupShapeFits();
  void KeyOuterReferences(TQvoExpr& expr);
  bool BuildLookup(size_t row_limit);
  // The current value of field name of table (by alias or name) in this item's rows; while
  // HAVING is tested, the value in the group's result row.
  // A provider's answer also names the provider and field in source and field_no (when given).
  bool OuterValue(const TTableNameItem& table, const TQvoExprNode& node, Variant& value,
                  TQvoExprDataProvider** source = nullptr, int* field_no = nullptr);
  // The group's value of field name of table: the result column taken from it, in the result
  // row HAVING tests. False when table is not one of this statement's.
  bool GroupValue(const TTableNameItem& table, const std::string& name, Variant& value);
  void BuildResultFields();
  void BuildResultIndexes();
  // Copies HAVING with its parameters bound and gives each aggregate in it that the select
  // list lacks a hidden result column.
  void PrepareHaving();
  void RewriteHaving();
  // Open root provider, collation and residual condition of the manager.
  // REQUIRES: planned.
  void OpenProviders();
  bool CreateResultList(std::vector<TRecordAddress>& list);
  bool ExecuteInsert();
  bool ExecuteDelete();
  bool ExecuteUpdate();
  bool ExecuteSchema();
  // DROP TABLE, and ALTER TABLE, CREATE INDEX and DROP INDEX through the table's restructure;
  // a disk table's with the database file taken for this connection alone, in place.
  bool ExecuteExclusive(bool memory);
  // The sub-query item that holds a DELETE's or UPDATE's WHERE.
  TQvoQueryProviderItem* WhereItem() const;
  // Points the result set at the target table and opens it.
  void OpenTarget(const std::string& table_name);

  TQvoQueryProvider& owner_;
  int id_;
  TQvoQueryProviderItem* parent_;           // not owned
  TStringList statement_;
  TStringList errors_;
  std::unique_ptr<TQvoParserEngine> own_engine_;  // item 0's engine
  TQvoParserEngine* engine_ = nullptr;      // own_engine_ or one owned by the parent's engine
  std::unique_ptr<TQvoQueryAnalyser> analyser_;
  std::unique_ptr<TQvoJoins> joins_;
  std::unique_ptr<TQvoSelects> selects_;
  TResultSetFields result_fields_;
  std::unique_ptr<TQvoJoinDataProviderMgr> provider_mgr_;
  std::unique_ptr<TQvoPlan> plan_;
  std::unique_ptr<TQvoSelectAnalyser> select_analyser_;
  std::unique_ptr<TQvoExpr> bound_where_;   // the WHERE with parameters and outer refs bound
  std::unique_ptr<TQvoExpr> bound_having_;  // copy of HAVING rewritten to result columns
  std::vector<std::unique_ptr<TSelectFieldItem>> having_columns_;  // hidden aggregate columns
  std::vector<TQvoExprNode*> having_nodes_;  // their nodes in bound_having_
  std::vector<TQvoQueryProviderItem*> nested_items_;  // not owned
  std::unique_ptr<TQvoQueryDataset> result_set_;
  std::unique_ptr<TQueryExprNodeDataProvider> node_provider_;
  bool correlated_ = false;
  // Tables of enclosing statements that this statement or one nested in it reads, each with
  // the id of the item that owns it (OwnerId).
  TTableList outer_tables_;
  bool request_live_ = false;
  bool live_ = false;
  bool where_only_ = false;
  std::string result_name_;
  std::vector<int> live_map_;  // see LiveFieldMap
  bool result_created_ = false;
  std::string result_shape_;  // the shape the result table was made with (ResultShape)
  int refills_ = 0;           // times the result table was refilled since it was made
  bool planned_ = false;
  bool testing_having_ = false;  // the result set stands on the group row HAVING tests
  std::unique_ptr<TCorrelatedLookup> lookup_;  // a correlated SELECT's, made at its first use
};

class TQvoQueryProvider {
 public:
  TQvoQueryProvider();
  ~TQvoQueryProvider();
  TQvoQueryProvider(const TQvoQueryProvider&) = delete;
  TQvoQueryProvider& operator=(const TQvoQueryProvider&) = delete;

  TStringList& SQL() { return sql_; }
  void SetDatabase(TQvoDataBase* database) { database_ = database; }
  TQvoDataBase* Database() const { return database_; }
  // The query component's parameters (not owned).
  void SetParams(TParams* params) { params_ = params; }
  TParams* Params() const { return params_; }
  void SetMaxRecords(int value) { max_records_ = value; }
  int MaxRecords() const { return max_records_; }
  void SetRequestLive(bool value) { request_live_ = value; }
  // Makes the random part of result table names; the default uses RandomSource.
  void SetRandom(std::function<uint32_t()> random) { random_ = std::move(random); }

  // Clears every item and message and parses SQL as item 0.
  bool Prepare();
  bool PrepareAndCollectParams();
  // After an SQL change: rebuilds Params from the statement's parameter names, also when the
  // statement does not parse.
  void RefreshParams();
  bool Bind();
  int StatementKind() const;
  // Every message of the last operation; GetErrorText joins them, each followed by ". ".
  TStringList& GetMessages();
  std::string GetErrorText();
  bool IsLive() const;
  // Item 0's result set. REQUIRES: an item.
  TQvoQueryDataset& ResultSet();
  int RowsAffected();
  // Runs item 0 as a SELECT, then frees the sub-query items (also when the run fails).
  bool ExecuteSelect();
  // Walks item 0's rows (TQvoQueryProviderItem::WalkSelect); false for a statement with
  // sub-queries too.
  bool WalkSelect(const std::function<bool(const TSelectRow&)>& row);
  // The last ExecuteSelect freed sub-query items: the statement runs again only after a new
  // Prepare (Bind refuses it with EAssertionFailed).
  bool SubQueriesFreed() const { return sub_queries_freed_; }
  // The last Prepare succeeded and still holds for another run of item 0 after Bind: a
  // SELECT on the same database whose items read only disk tables, none of which changed
  // structure since (a statement on memory tables is prepared again each time).
  bool StillPrepared() const;
  // Gives item 0 a new result table name, so that its next run leaves the table of the run
  // before alone. REQUIRES: an item.
  void NewResultName();
  bool Execute();
  void SetLiveBridge(TQvoDatasetBridge& bridge);
  // Closes every table the items opened for their last run, so that a statement kept for
  // another run holds no table in use (ALTER TABLE and DROP TABLE refuse a table in use).
  // The parse stays; the next Bind plans again.
  void ReleaseTables();

  // The table items' existence in the database: each found one gets its memory flag; missing
  // ones make the result false and, with report, add "Table not found - <name>".
  bool ResolveTables(TTableList& tables, bool report);
  // Copies the field list of the named table into fields.
  void LoadTableFields(const std::string& name, TInternalFields& fields, bool memory);

  int Count() const { return static_cast<int>(items_.size()); }
  TQvoQueryProviderItem& Item(int index) const { return *items_[static_cast<size_t>(index)]; }
  // Adds a sub-query item under parent.
  TQvoQueryProviderItem& AddItem(TQvoQueryProviderItem* parent);
  TStringList& TableErrors() { return table_errors_; }
  uint32_t NextRandom();

 private:
  void RebuildParams();
  void ClearItems();

  TStringList sql_;
  TStringList messages_;
  TStringList table_errors_;
  TQvoDataBase* database_ = nullptr;  // not owned
  TParams* params_ = nullptr;         // not owned
  int max_records_ = 0;
  bool request_live_ = false;
  bool sub_queries_freed_ = false;  // see SubQueriesFreed
  bool prepared_ = false;           // the last Prepare succeeded
  TQvoDataBase* prepared_database_ = nullptr;
  uint64_t prepared_structure_ = 0;  // the database's StructureChanges at that Prepare
  int next_id_ = 0;
  std::function<uint32_t()> random_;
  std::vector<std::unique_ptr<TQvoQueryProviderItem>> items_;
};
