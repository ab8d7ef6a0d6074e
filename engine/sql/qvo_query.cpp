// The query component: the top of the SQL side. It prepares and runs its statement through
// the query provider inside the database's query-running flag (and, on a disk database, a
// transaction of its own unless one is active), then opens the result table as its own rows
// through the base table. Live results write edits, inserts and deletes back to the base
// table through a private bridge dataset, refusing when the base record changed meanwhile.

#include "engine/sql/qvo_query.h"

#include <cstring>

#include "engine/storage/engine_errors.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/record_layout.h"
#include "platform/core/exception.h"
#include "platform/db/db_error.h"

namespace {
constexpr const char* kQvoQueryUnit = "qvoSQL";

bool IsBlobKind(TFieldType type) { return type >= ftBlob && type <= ftFmtMemo; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvoQueryDataLink

TDataSet* TQvoQueryDataLink::DetailDataSet() const { return &query_; }

void TQvoQueryDataLink::ActiveChanged() {
  if (query_.Active()) query_.MasterChanged();
}

void TQvoQueryDataLink::RecordChanged(TField* field) {
  if (field == nullptr && query_.Active()) query_.MasterChanged();
}

void TQvoQueryDataLink::CheckBrowseMode() {
  if (query_.Active()) query_.CheckBrowseMode();
}

// ---------------------------------------------------------------------------------------------
// TQvoQuery

TQvoQuery::TQvoQuery()
    : provider_(std::make_unique<TQvoQueryProvider>()),
      data_link_(std::make_unique<TQvoQueryDataLink>(*this)) {
  provider_->SetParams(&params_);
}

TQvoQuery::~TQvoQuery() {
  try {
    Close();
    if (!TableName().empty() && DataBase() != nullptr && DataBase()->Connected())
      DropTable(TableName());
  } catch (const std::exception&) {
    // the result table stays in memory until the database closes
  }
  live_bridge_.reset();
}

void TQvoQuery::SetSQL(const std::string& text) {
  if (sql_.Text() == text || (sql_.Count() == 0 && text.empty())) return;
  sql_.SetText(text);
  QueryChanged();
}

void TQvoQuery::QueryChanged() {
  if (Active()) Close();
  Unprepare();
  open_again_ = false;
  if (param_check_ && DataBase() != nullptr) {
    provider_->SetDatabase(DataBase());
    if (!DataBase()->Connected()) DataBase()->Open();
    provider_->SQL().Assign(sql_);
    provider_->RefreshParams();
    // The parse that listed the parameters serves the first open, unless it no longer holds.
    open_again_ = true;
  }
}

void TQvoQuery::SetDataSource(TDataSource* source) {
  // The source must not be fed, through its master chain, by this query.
  int guard = 0;
  for (TDataSet* dataset = source ? source->DataSet() : nullptr; dataset && guard++ < 1000;
       dataset = dataset->GetDataSource() ? dataset->GetDataSource()->DataSet() : nullptr)
    if (dataset == this) DatabaseError("Circular datalinks are not allowed");
  data_link_->SetDataSource(source);
}

bool TQvoQuery::Persistent() const {
  return DataBase() != nullptr && DataBase()->DataBaseName() != kMemoryDatabaseName;
}

void TQvoQuery::Prepare() {
  if (!DataBase()->Connected()) DataBase()->Open();
  provider_->SetDatabase(DataBase());
  provider_->SQL().Assign(sql_);
  if (!provider_->Prepare() || !BindStatement())
    RaiseEngineError(9645, "TQvoQuery", provider_->GetErrorText(), this);
  prepared_ = true;
}

bool TQvoQuery::BindStatement() {
  if (DataSource() != nullptr) SetMasterParams();
  const bool ok = provider_->Bind();
  provider_->SetMaxRecords(max_records_);
  return ok;
}

void TQvoQuery::Unprepare() {
  prepared_ = false;
  live_bridge_.reset();
}

void TQvoQuery::InternalConnect() {
  if (DataBase() == nullptr) RaiseEngineError(10112, "TQvoQuery.InternalConnect", "", this);
  was_connected_ = DataBase()->Connected();
  if (!was_connected_) DataBase()->Open();
  if (provider_->Database() != DataBase()) provider_->SetDatabase(DataBase());
  DataBase()->SetQueryInProgress(true);
  succeeded_ = false;
  had_transaction_ = Persistent() && DataBase()->InTransaction();
  started_transaction_ = false;
  if (persistent_database_ && Persistent() && !had_transaction_) {
    DataBase()->StartTransaction();
    started_transaction_ = true;
  }
}

void TQvoQuery::InternalDisconnect() {
  TQvoDataBase* db = DataBase();
  db->SetQueryInProgress(false);
  if (started_transaction_) {
    started_transaction_ = false;
    if (succeeded_) {
      db->Commit();
    } else {
      db->Rollback();
    }
  }
  if (!was_connected_ && db->Connected() && !Active()) db->Close();
}

void TQvoQuery::ExecSQL() {
  if (DataBase() == nullptr) RaiseEngineError(10112, "TQvoQuery.ExecSQL", "", this);
  if (Active()) Close();
  if (!DataBase()->Connected()) DataBase()->Open();
  // Every run binds the current parameter values.
  Unprepare();
  Prepare();
  const bool schema = provider_->StatementKind() == skSchema;
  if (schema && Persistent() && DataBase()->InTransaction())
    RaiseEngineError(10122, "TQvoQuery.ExecSQL", "", this);
  // A multi-row change either happens whole or not at all.
  persistent_database_ = !schema;
  InternalConnect();
  try {
    succeeded_ = provider_->Execute();
    if (!succeeded_)
      RaiseEngineError(9645, "TQvoQuery.ExecSQL", provider_->GetErrorText(), this);
  } catch (...) {
    succeeded_ = false;
    InternalDisconnect();
    provider_->ReleaseTables();
    throw;
  }
  InternalDisconnect();
  provider_->ReleaseTables();
}

void TQvoQuery::SetMasterParams() {
  TDataSet* master = data_link_->DataSet();
  if (master == nullptr) return;
  for (int i = 0; i < params_.Count(); ++i) {
    TParam& param = params_[i];
    if (param.Bound()) continue;
    if (TField* field = master->FindField(param.Name())) {
      param.AssignField(*field);
      param.SetBound(false);
    }
  }
}

void TQvoQuery::MasterChanged() {
  TDataSet* master = data_link_->DataSet();
  if (master == nullptr || !master->Active() || master->State() == TDataSetState::dsSetKey)
    return;
  Reopen();
}

void TQvoQuery::Reopen() {
  DisableControls();
  try {
    Close();
    Open();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TQvoQuery::DropTable(const std::string& name) {
  if (DataBase()->HasTable(name, true)) DataBase()->DeleteTable(name, true);
}

bool TQvoQuery::GetCanModify() { return Active() && provider_->IsLive(); }

bool TQvoQuery::BindSelect(const char* context) {
  if (DataBase() == nullptr) RaiseEngineError(10112, context, "", this);
  if (!DataBase()->Connected()) DataBase()->Open();
  // Every run plans again with the current parameter values; the statement is parsed again
  // only when the last parse (of the last run, or of SetSQL's parameter check) no longer
  // holds.
  const bool again =
      open_again_ && provider_->Database() == DataBase() && provider_->StillPrepared();
  if (again) {
    if (!BindStatement()) RaiseEngineError(9645, "TQvoQuery", provider_->GetErrorText(), this);
    prepared_ = true;
  } else {
    Prepare();
  }
  open_again_ = false;
  if (provider_->StatementKind() != skSelect)
    RaiseEngineError(9645, context, "SQL statement cannot be opened (execute by ExecSQL)", this);
  return again;
}

void TQvoQuery::InternalOpen() {
  SetMemory(true);
  if (BindSelect("TQvoQuery.InternalOpen")) provider_->NewResultName();
  // A SELECT writes only its in-memory result table: it runs without a transaction of its
  // own, since a transaction lock would make other programs' queries wait for this one.
  persistent_database_ = false;
  InternalConnect();
  try {
    provider_->SetRequestLive(request_live_);
    succeeded_ = provider_->ExecuteSelect();
    if (!succeeded_)
      RaiseEngineError(9645, "TQvoQuery.InternalOpen", provider_->GetErrorText(), this);
    TQvoQueryDataset& result = provider_->ResultSet();
    const std::string new_name = result.TableName();
    if (!TableName().empty() && !SameText(TableName(), new_name)) DropTable(TableName());
    result.CloseDataSet();
    SetTableName(new_name);
    const bool live = provider_->IsLive();
    SetReadOnly(!live);
    TQvoBaseTable::InternalOpen();
    if (live) {
      if (!live_bridge_) live_bridge_ = std::make_unique<TQvoDatasetBridge>();
      live_bridge_->CloseDataSet();
      provider_->SetLiveBridge(*live_bridge_);
    }
    open_again_ = true;
  } catch (...) {
    succeeded_ = false;
    InternalDisconnect();
    provider_->ReleaseTables();
    throw;
  }
  InternalDisconnect();
}

bool TQvoQuery::WalkRows(const std::function<bool(const TSelectRow&)>& row) {
  if (Active()) Close();
  (void)BindSelect("TQvoQuery.WalkRows");
  // As an open: no transaction of its own.
  persistent_database_ = false;
  InternalConnect();
  // However the walk ends, its tables are free and its plan let go afterwards.
  auto finish = [this] {
    InternalDisconnect();
    provider_->ReleaseTables();
    Unprepare();
  };
  bool walked = false;
  try {
    walked = provider_->WalkSelect(row);
  } catch (...) {
    succeeded_ = false;
    finish();
    throw;
  }
  succeeded_ = true;
  finish();
  // The parse serves the next run after a walk, as after an open.
  open_again_ = walked;
  return walked;
}

void TQvoQuery::InternalClose() {
  // The parse may serve the next open; the tables are free meanwhile.
  provider_->ReleaseTables();
  Unprepare();
  TQvoBaseTable::InternalClose();
}

void TQvoQuery::InternalRefresh() {
  DisableControls();
  try {
    Rerun();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  TQvoBaseTable::InternalRefresh();
}

void TQvoQuery::Rerun() {
  // The current row as it stands before the run, for finding it among the new rows.
  std::vector<uint8_t> current;
  if (!IsEmpty() && ActiveBuffer() != nullptr)
    current.assign(ActiveBuffer(), ActiveBuffer() + GetRecordBufferSize());
  InternalConnect();
  try {
    // A statement whose sub-query items went with its last run is parsed again.
    bool ok = true;
    if (provider_->SubQueriesFreed()) {
      provider_->SQL().Assign(sql_);
      ok = provider_->Prepare();
    }
    if (!ok || !BindStatement())
      RaiseEngineError(9645, "TQvoQuery", provider_->GetErrorText(), this);
    // The run fills a table of its own; the rows shown stay until it has succeeded.
    provider_->NewResultName();
    provider_->SetRequestLive(request_live_);
    succeeded_ = provider_->ExecuteSelect();
    if (!succeeded_)
      RaiseEngineError(9645, "TQvoQuery.InternalOpen", provider_->GetErrorText(), this);
    TQvoQueryDataset& fresh = provider_->ResultSet();
    const uint32_t found = ReplaceResultRows(fresh, current.empty() ? nullptr : current.data());
    fresh.DropResultSet();
    // Under a lock, so the cursor first takes in the table's new state.
    const bool lock = !ReadLocked();
    if (lock) ReadLockTable();
    try {
      RefreshFilter();
      if (found != 0) SetToRecord(found, nullptr, true, false);
    } catch (...) {
      if (lock) UnlockTable();
      throw;
    }
    if (lock) UnlockTable();
    if (provider_->IsLive() && live_bridge_) provider_->SetLiveBridge(*live_bridge_);
  } catch (...) {
    succeeded_ = false;
    try {
      // Item 0 (a new one after a new Prepare) never holds the table this query shows.
      TQvoQueryDataset& fresh = provider_->ResultSet();
      if (!SameText(fresh.TableName(), TableName())) fresh.DropResultSet();
    } catch (const std::exception&) {
    }
    InternalDisconnect();
    throw;
  }
  InternalDisconnect();
}

uint32_t TQvoQuery::ReplaceResultRows(TQvoDataSet& source, const uint8_t* current) {
  // A live row stands for its base record; any other row for its values, and failing a row
  // with all of them, for the values of the current index's key.
  std::vector<int> identity;
  std::vector<int> key;
  const TInternalFields& own = GetInternalFields();
  if (provider_->IsLive()) {
    identity.push_back(own.Count() - 2);
  } else {
    for (int i = 0; i < own.Count(); ++i)
      if (!IsBlobKind(own.GetItem(i)->DataType())) identity.push_back(i);
    if (const TIndexItem* index = IndexManager().CurrentIndex()) {
      for (int k = 0; k < index->KeyFields.Count(); ++k) {
        const TKeyFieldItem& field = *index->KeyFields.GetItem(k);
        if (field.Hidden) continue;
        const int i = FieldIndexByName(field.FieldName);
        if (i < 0) {
          key.clear();
          break;
        }
        key.push_back(i);
      }
    }
  }
  // Writes go through a dataset of their own: this one shows the table read-only.
  TQvoDatasetBridge target;
  target.SetDataBase(DataBase());
  target.SetMemory(true);
  target.SetTableName(TableName());
  target.DataSetOpen();
  const TInternalFields& fields = target.GetInternalFields();
  if (source.FieldCount() != fields.Count())
    RaiseEngineError(9645, "TQvoQuery.InternalRefresh", "The result columns have changed", this);
  target.EmptyTableData();
  uint32_t found = 0;
  uint32_t same_key = 0;
  Variant value;
  TMemoryStream stream;
  for (bool more = source.DataSetFirst(); more; more = source.DataSetNext()) {
    target.ClearRecordBuffer(nullptr);
    for (int i = 0; i < fields.Count(); ++i) {
      if (IsBlobKind(fields.GetItem(i)->DataType())) {
        bool is_null = true;
        source.DataSetGetFieldStream(i, is_null, stream);
        target.DataSetSetFieldStream(i, is_null, is_null ? nullptr : &stream);
      } else {
        source.DataSetGetFieldDataAsVariant(i, value);
        target.DataSetSetFieldDataAsVariant(i, value);
      }
    }
    const uint8_t* row = target.RecordBuffer();
    const bool same = found == 0 && current != nullptr && SameValues(identity, current, row);
    const bool near = same_key == 0 && !key.empty() && current != nullptr &&
                      SameValues(key, current, row);
    target.AddRecord(false);
    if (same) found = target.GetCurrentRecAddr();
    if (near) same_key = target.GetCurrentRecAddr();
  }
  target.CloseDataSet();
  return found != 0 ? found : same_key;
}

bool TQvoQuery::SameValues(const std::vector<int>& fields, const uint8_t* a,
                           const uint8_t* b) const {
  const TInternalFields& items = GetInternalFields();
  for (int i : fields) {
    const TInternalFieldItem& field = *items.GetItem(i);
    if (a[field.NullFlagOffset] != b[field.NullFlagOffset]) return false;
    if (a[field.NullFlagOffset] == kNullFlagNull) continue;
    if (field.IsVariable &&
        std::memcmp(a + field.SizeMarkerOffset, b + field.SizeMarkerOffset, 2) != 0)
      return false;
    if (std::memcmp(a + field.DataOffset, b + field.DataOffset,
                    static_cast<size_t>(field.FieldSize)) != 0)
      return false;
  }
  return true;
}

void TQvoQuery::LiveKey(uint32_t& address, uint32_t& version) {
  const int visible = FieldCount() - 2;
  Variant value;
  DataSetGetFieldDataFromRecBufAsVariant(ActiveBuffer(), visible, value);
  address = static_cast<uint32_t>(value.IsNull() ? 0 : value.AsInteger());
  DataSetGetFieldDataFromRecBufAsVariant(ActiveBuffer(), visible + 1, value);
  version = static_cast<uint32_t>(value.IsNull() ? 0 : value.AsInteger());
}

void TQvoQuery::CopyToBridge() {
  const std::vector<int>& map = provider_->Item(0).LiveFieldMap();
  for (size_t k = 0; k < map.size(); ++k) {
    const int i = map[k];
    if (i < 0) continue;
    const int target = static_cast<int>(k);
    if (IsBlobKind(GetInternalFields().GetItem(i)->DataType())) {
      TMemoryStream stream;
      bool is_null = true;
      DataSetGetFieldStreamFromRecBuf(ActiveBuffer(), i, stream, is_null);
      stream.SetPosition(0);
      live_bridge_->DataSetSetFieldStream(target, is_null, is_null ? nullptr : &stream);
      continue;
    }
    Variant value;
    DataSetGetFieldDataFromRecBufAsVariant(ActiveBuffer(), i, value);
    live_bridge_->DataSetSetFieldDataAsVariant(target, value);
  }
}

void TQvoQuery::InternalDelete() {
  Assert(live_bridge_ != nullptr, "LiveResultBridge is not assigned", kQvoQueryUnit);
  Assert(live_bridge_->IsOpen(), "LiveResultBridge is not active", kQvoQueryUnit);
  uint32_t address = 0;
  uint32_t version = 0;
  LiveKey(address, version);
  live_bridge_->DataSetSetToFlags(address, version);
  live_bridge_->DeleteRecord(nullptr);
  TQvoBaseTable::InternalDelete();
}

void TQvoQuery::InternalPost() {
  Assert(live_bridge_ != nullptr, "LiveResultBridge is not assigned", kQvoQueryUnit);
  Assert(live_bridge_->IsOpen(), "LiveResultBridge is not active", kQvoQueryUnit);
  const int visible = FieldCount() - 2;
  uint32_t address = 0;
  uint32_t version = 0;
  if (State() == TDataSetState::dsEdit) {
    LiveKey(address, version);
    live_bridge_->DataSetSetToFlags(address, version);
    CopyToBridge();
    live_bridge_->UpdateRecord();
  } else {
    live_bridge_->ClearRecordBuffer(nullptr);
    CopyToBridge();
    live_bridge_->AddRecord(true);
  }
  // The result row keeps the base record's new address and update counter.
  address = live_bridge_->GetCurrentRecAddr();
  version = live_bridge_->GetRecordVersion();
  DataSetSetFieldDataToRecBufAsVariant(ActiveBuffer(), visible,
                                       Variant(static_cast<int>(address)));
  DataSetSetFieldDataToRecBufAsVariant(ActiveBuffer(), visible + 1,
                                       Variant(static_cast<int>(version)));
  TQvoBaseTable::InternalPost();
}
