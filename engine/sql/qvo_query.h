// TQvoQuery: the SQL dataset component. It runs its SQL text through a TQvoQueryProvider and
// then shows the SELECT's result table (an in-memory table named "$Q...") as its own rows.
// Parameters are written with a colon before their name; a master data source fills the
// parameters that were not set; MaxRecords limits the rows; a single-table SELECT opened
// with RequestLive is editable and writes its edits back to the base table. Statements that
// return no rows run with ExecSQL. On a disk database each run is one transaction unless the
// caller already opened one; a failed run rolls it back. Refresh runs the statement again and
// shows its new rows, staying on the current row.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/dataset_bridge.h"
#include "engine/sql/query_provider.h"
#include "engine/storage/qvo_base_table.h"
#include "platform/db/data_source.h"
#include "platform/db/params.h"

class TQvoQuery;

// The link to the master data source: a master change reopens the query.
class TQvoQueryDataLink : public TDetailDataLink {
 public:
  explicit TQvoQueryDataLink(TQvoQuery& query) : query_(query) {}
  TDataSet* DetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* field) override;
  void CheckBrowseMode() override;

 private:
  TQvoQuery& query_;
};

class TQvoQuery : public TQvoBaseTable {
 public:
  TQvoQuery();
  // Closes the query and deletes its last result table.
  ~TQvoQuery() override;

  std::string ClassName() const override { return "TQvoQuery"; }

  const TStringList& SQL() const { return sql_; }
  // Replaces the text when it differs: closes, unprepares and rebuilds Params.
  void SetSQL(const std::string& text);
  TParams& Params() { return params_; }
  void SetParams(const TParams& params) { params_.Assign(params); }
  int ParamCount() const { return params_.Count(); }
  // The class library's error for a name that does not exist.
  TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value) { param_check_ = value; }
  int MaxRecords() const { return max_records_; }
  void SetMaxRecords(int value) { max_records_ = value; }
  bool RequestLive() const { return request_live_; }
  void SetRequestLive(bool value) { request_live_ = value; }
  int RowsAffected() { return provider_ ? provider_->RowsAffected() : 0; }
  TDataSource* DataSource() const { return data_link_->DataSource(); }
  TDataSource* GetDataSource() override { return data_link_->DataSource(); }
  // "Circular datalinks are not allowed" for a source linked to this query.
  void SetDataSource(TDataSource* source);
  TQvoQueryProvider& Provider() { return *provider_; }

  // Runs the SELECT and hands row each row of its result, in the order an open would give
  // them, without storing any; row ends the walk by returning false. The query stays closed.
  // row runs while the statement's tables are read under their locks: it must not write to
  // them. False, with no row walked, for a statement whose rows come only through a result
  // table (ORDER BY, GROUP BY, HAVING, DISTINCT, aggregates, sub-queries, a column that is not
  // a table's column as it stands): the caller opens the query then. Raises as Open does.
  bool WalkRows(const std::function<bool(const TSelectRow&)>& row);

  // Runs a statement that returns no rows. 10112 without database; 10122 for a schema
  // statement inside a transaction; 9645 with the provider's messages when it fails.
  void ExecSQL();
  // Reopens the query after a master change (not while the master is in SetKey state).
  void MasterChanged();

 protected:
  bool GetCanModify() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalPost() override;
  void InternalRefresh() override;

 private:
  void QueryChanged();
  void Prepare();
  // Master values, Bind and MaxRecords of the prepared statement; false with the messages in
  // the provider.
  bool BindStatement();
  void Unprepare();
  // Parses the statement, or binds the parse the last run left when it still holds (see
  // StillPrepared): true then. Raises 10112 without a database, 9645 when the statement
  // fails or is no SELECT.
  bool BindSelect(const char* context);
  // Runs the open query's statement again (binding the current parameter values, preparing
  // it again when its sub-queries went with the last run) and puts the new rows in place of
  // the old ones in the result table, which stays open. The cursor stays on the row that
  // stands for the current one when there is one. A failed run raises and leaves the rows.
  void Rerun();
  // Empties this query's result table and fills it with source's rows. Returns the address
  // of the first new row that stands for current (a record buffer of the table): a live row
  // by its base record, any other by equal values (blobs left out), else by equal values of
  // the current index's key; 0 when none.
  uint32_t ReplaceResultRows(TQvoDataSet& source, const uint8_t* current);
  // The listed fields (positions) hold equal values in record buffers a and b.
  bool SameValues(const std::vector<int>& fields, const uint8_t* a, const uint8_t* b) const;
  void InternalConnect();
  void InternalDisconnect();
  void SetMasterParams();
  // Close and Open with the controls disabled.
  void Reopen();
  // Deletes the memory table name when it exists.
  void DropTable(const std::string& name);
  // The update counter and address of the base record of the current result row.
  void LiveKey(uint32_t& address, uint32_t& version);
  // Copies the result row's mapped fields into the bridge's record buffer.
  void CopyToBridge();
  // A disk database; the run starts a transaction of its own when none is active.
  bool Persistent() const;

  std::unique_ptr<TQvoQueryProvider> provider_;
  std::unique_ptr<TQvoDatasetBridge> live_bridge_;  // created on the first live open
  TStringList sql_;
  TParams params_;
  std::unique_ptr<TQvoQueryDataLink> data_link_;
  bool prepared_ = false;
  // The last open succeeded, or SetSQL parsed the statement for its parameters: that parse
  // may serve the next open.
  bool open_again_ = false;
  bool was_connected_ = false;
  bool persistent_database_ = false;  // the run uses a transaction of its own when possible
  bool had_transaction_ = false;
  bool started_transaction_ = false;
  bool succeeded_ = false;
  bool param_check_ = true;
  int max_records_ = 0;
  bool request_live_ = false;
};
