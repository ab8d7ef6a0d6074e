// Statement execution of the SQL side: a bound SELECT fills its result set; INSERT, DELETE and
// UPDATE change their target table through the result set's row operations, the rows of a
// WHERE coming from the statement's sub-query item; CREATE TABLE and DROP TABLE change the
// schema. Sub-queries run through TQueryExprNodeDataProvider when the evaluator asks for them.

#include <algorithm>

#include "engine/sql/filter_mgr.h"
#include "engine/sql/query_provider.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/exception.h"

namespace {
constexpr const char* kUnit = "qvoQueryProvider";
}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvoQueryProvider

bool TQvoQueryProvider::ExecuteSelect() {
  if (items_.empty()) return false;
  TQvoQueryProviderItem& item = *items_.front();
  item.SetRequestLive(items_.size() == 1 && request_live_);
  // The sub-query items go with their result tables, whatever the outcome.
  auto free_sub_queries = [&] {
    if (items_.size() > 1) sub_queries_freed_ = true;
    items_.resize(1);
    item.nested_items_.clear();
  };
  bool ok = false;
  try {
    ok = item.CreateResultSet();
  } catch (...) {
    free_sub_queries();
    throw;
  }
  free_sub_queries();
  return ok;
}

bool TQvoQueryProvider::Execute() { return !items_.empty() && items_.front()->Execute(); }

int TQvoQueryProvider::RowsAffected() {
  if (items_.empty()) return 0;
  TQvoQueryProviderItem& item = *items_.front();
  if (item.StatementKind() == skSelect && item.ResultSet().IsOpen())
    return item.ResultSet().DataSetRecordCount();
  if (item.StatementKind() != skSchema) return item.ResultSet().RowCount();
  return 0;
}

void TQvoQueryProvider::SetLiveBridge(TQvoDatasetBridge& bridge) {
  if (items_.size() == 1) items_.front()->SetLiveBridge(bridge);
}

// ---------------------------------------------------------------------------------------------
// SELECT

void TQvoQueryProviderItem::OpenProviders() {
  if (!planned_) PlanSelect();
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  Assert(root != nullptr, "Root provider is not assigned", kUnit);
  if (!root->Prepared()) root->Open();
  provider_mgr_->SetCompareStrings(CompareAnsiKeyText);
  const bool residual = !analyser_->CheckAnalysisComplete() && bound_where_ &&
                        bound_where_->Head() != nullptr;
  provider_mgr_->SetWhere(residual ? bound_where_->Head() : nullptr);
  result_set_->SetResidualCondition(residual);
}

bool TQvoQueryProviderItem::CreateResultSet() {
  Assert(result_set_ != nullptr, "Result set is not assigned", kUnit);
  TQvoQueryDataset& result = *result_set_;
  try {
    result.CloseDataSet();
    result.SetDataBase(owner_.Database());
    result.SetTableName(result_name_);
    result.SetProviderMgr(provider_mgr_.get());
    OpenProviders();
    PrepareHaving();
    BuildResultFields();
    BuildResultIndexes();
    const TSelectFields& columns = select_analyser_->Columns();
    live_ = request_live_ && provider_mgr_->RootProvider()->IsTableProvider() &&
            !columns.HasAggregate() && !engine_->SelectParser().Distinct();
    if (live_) {
      result.FieldDefs().Add(kRecAddrField, ftInteger);
      result.FieldDefs().Add(kRecModFlagField, ftInteger);
    }
    result.SetLive(live_);
    result.CreateResultSet(result_created_);
    result_created_ = true;
    result.SetMaxRecords(owner_.MaxRecords());
    // GROUP BY without an aggregate groups too: one row per group.
    if (result_fields_.HasAggregate() || !engine_->GroupByItems().empty()) {
      result.FillAggregates(result_fields_, !engine_->GroupByItems().empty());
      RewriteHaving();
      result.ApplyHaving(bound_having_ ? bound_having_->Head() : nullptr);
    } else {
      result.FillRows(result_fields_, engine_->SelectParser().Distinct());
    }
    if (live_) result.SetFieldsReadOnly(result_fields_);
  } catch (...) {
    // A failed run leaves no result table behind.
    try {
      result.DropResultSet();
    } catch (const std::exception&) {
    }
    result_created_ = false;
    throw;
  }
  return true;
}

bool TQvoQueryProviderItem::CreateResultList(std::vector<TRecordAddress>& list) {
  Assert(result_set_ != nullptr, "Result set is not assigned", kUnit);
  result_set_->SetProviderMgr(provider_mgr_.get());
  OpenProviders();
  Assert(analyser_->CheckAnalysisComplete() || provider_mgr_->RootProvider()->IsTableProvider(),
         "CheckAnalysisComplete failed in CreateResultList", kUnit);
  result_set_->CreateResultList(list);
  return true;
}

void TQvoQueryProviderItem::SetLiveBridge(TQvoDatasetBridge& bridge) {
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  if (!live_ || root == nullptr || !root->IsTableProvider()) return;
  const TTableNameItem& table = engine_->Tables().Items(0);
  bridge.CloseDataSet();
  bridge.SetDataBase(owner_.Database());
  bridge.SetMemory(table.Memory);
  bridge.SetTableName(table.TableName);
  bridge.DataSetOpen();
  TInternalFields& fields = bridge.GetInternalFields();
  live_map_.assign(static_cast<size_t>(fields.Count()), -1);
  for (int i = 0; i < result_fields_.Count(); ++i) {
    TResultSetField& field = *result_fields_.GetItem(i);
    if (field.Evaluator().HasRoot()) continue;
    for (int k = 0; k < fields.Count(); ++k)
      if (fields.GetItem(k)->FieldNo == field.SourceFieldNo) live_map_[static_cast<size_t>(k)] = i;
  }
}

// ---------------------------------------------------------------------------------------------
// INSERT, DELETE, UPDATE

bool TQvoQueryProviderItem::Execute() {
  try {
    switch (engine_->StatementKind()) {
      case skInsert: return ExecuteInsert();
      case skDelete: return ExecuteDelete();
      case skUpdate: return ExecuteUpdate();
      case skSchema: return ExecuteSchema();
      default: return Fail("SQL statement cannot be executed by ExecSQL");
    }
  } catch (const EQvoDatabaseError& error) {
    return Fail(error.what());
  }
}

void TQvoQueryProviderItem::OpenTarget(const std::string& table_name) {
  Assert(result_set_ != nullptr, "Result set is not assigned", kUnit);
  TQvoQueryDataset& target = *result_set_;
  target.CloseDataSet();
  target.SetDataBase(owner_.Database());
  target.SetTableName(table_name);
  target.SetMemory(engine_->Tables().Count() > 0 && engine_->Tables().Items(0).Memory);
  target.DataSetOpen();
}

TQvoQueryProviderItem* TQvoQueryProviderItem::WhereItem() const {
  for (TQvoQueryProviderItem* item : nested_items_)
    if (item->where_only_) return item;
  return nullptr;
}

bool TQvoQueryProviderItem::ExecuteInsert() {
  TQvoInsertParser& insert = engine_->InsertParser();
  if (owner_.Params()) insert.Values().BindParams(*owner_.Params());
  OpenTarget(insert.TableName());
  TQvoQueryDataset& target = *result_set_;
  TStringList columns;
  if (insert.NoColumnList()) {
    const TInternalFields& fields = target.GetInternalFields();
    for (int i = 0; i < fields.Count(); ++i) columns.Add(fields.GetItem(i)->FieldName);
  } else {
    columns.Assign(insert.Columns());
  }
  result_fields_.Clear();
  if (insert.InsertSelect()) {
    Assert(nested_items_.size() == 1, "Insert select count is incorrect", kUnit);
    TQvoQueryProviderItem& select = *nested_items_.front();
    if (!select.CreateResultSet()) return false;
    for (int i = 0; i < columns.Count(); ++i) result_fields_.Add()->FieldName = columns[i];
    target.InsertRows(result_fields_, select.ResultSet());
    return true;
  }
  TQvoRowConstructor& values = insert.Values();
  for (int i = 0; i < columns.Count(); ++i) {
    TResultSetField& field = *result_fields_.Add();
    field.FieldName = columns[i];
    if (i < values.Count()) {
      values.Items(i).GetValue(field.Value);
    } else {
      field.Value = Variant::Null();
    }
  }
  target.InsertRow(result_fields_);
  return true;
}

bool TQvoQueryProviderItem::ExecuteDelete() {
  TQvoDeleteParser& del = engine_->DeleteParser();
  OpenTarget(engine_->Tables().Items(0).TableName);
  std::vector<TRecordAddress> addresses;
  if (del.HasWhere()) {
    TQvoQueryProviderItem* where = WhereItem();
    Assert(where != nullptr, "Delete sub-query item is missing", kUnit);
    where->PlanSelect();
    where->CreateResultList(addresses);
  }
  result_set_->DeleteRows(!del.HasWhere(), addresses);
  return true;
}

bool TQvoQueryProviderItem::ExecuteUpdate() {
  TQvoUpdateParser& update = engine_->UpdateParser();
  TQvoUpdateRowConstructor& set = update.Assignments();
  if (owner_.Params()) set.BindParams(*owner_.Params());
  OpenTarget(engine_->Tables().Items(0).TableName);
  TQvoQueryDataset& target = *result_set_;
  result_fields_.Clear();
  TQvoExprDBDataProvider provider;
  provider.SetSourceTable(&target);
  provider.SetUseTableBuffer(true);
  set.PrepareAll(&provider);
  std::vector<TRecordAddress> addresses;
  if (update.HasWhere()) {
    TQvoQueryProviderItem* where = WhereItem();
    Assert(where != nullptr, "Update sub-query item is missing", kUnit);
    where->PlanSelect();
    where->CreateResultList(addresses);
  }
  std::vector<std::string> names;
  for (int i = 0; i < set.Count(); ++i) names.push_back(set.Items(i).ColumnName);
  target.UpdateRows(!update.HasWhere(), addresses, names,
                    [&set](int i, Variant& value) { set.Items(i).GetValue(value); });
  return true;
}

// ---------------------------------------------------------------------------------------------
// schema statements

bool TQvoQueryProviderItem::ExecuteSchema() {
  TQvoSchemaManipulationParser& schema = engine_->SchemaParser();
  TQvoDataBase* database = owner_.Database();
  const bool memory = schema.Temporary() || database->DataBaseName() == kMemoryDatabaseName;
  switch (schema.Kind()) {
    case sskCreateTable: {
      TInternalFields none;
      if (!schema.ValidateTableChanges(none, nullptr)) return Fail(schema.GetErrorText());
      TFieldDefs field_defs;
      for (const TSchemaFieldItem& item : schema.AddedFields())
        field_defs.Add(item.FieldName, item.DataType,
                       item.DataType == ftString ? item.FieldSize : 0, item.Required);
      TIndexDefs index_defs;
      if (!schema.IndexName().empty() || (schema.IndexOptions() & ixPrimary) != 0)
        index_defs.Add(schema.IndexName(), schema.IndexFieldsText(), schema.IndexOptions());
      TTableDef def;
      TTableDefSettings settings;
      settings.Memory = memory;
      settings.TableName = schema.TableName();
      SetTableDef(def, settings, field_defs, index_defs);
      database->CreateTable(def);
      return true;
    }
    default:
      return ExecuteExclusive(memory);
  }
}

bool TQvoQueryProviderItem::ExecuteExclusive(bool memory) {
  TQvoSchemaManipulationParser& schema = engine_->SchemaParser();
  TQvoDataBase* database = owner_.Database();
  // Dropping and restructuring need the database to itself: a shared connection is reopened
  // exclusively and given back as it was, also when the statement fails.
  const bool was_connected = database->Connected();
  const bool was_exclusive = database->Exclusive();
  const bool switch_exclusive = !schema.Temporary() && !was_exclusive;
  auto restore = [&] {
    if (switch_exclusive) {
      database->Close();
      database->SetExclusive(false);
    }
    if (was_connected && !database->Connected()) database->Open();
    if (!was_connected && database->Connected()) database->Close();
  };
  try {
    if (switch_exclusive) {
      if (database->Connected()) database->Close();
      database->SetExclusive(true);
    }
    if (!database->Connected()) database->Open();
    if (schema.Kind() == sskDropTable) {
      database->DeleteTable(schema.TableName(), memory);
      restore();
      return true;
    }
    TQvoTable table;
    table.SetDataBase(database);
    table.SetTableName(schema.TableName());
    table.SetMemory(memory);
    table.Open();
    TInternalFields fields;
    fields.Assign(table.GetInternalFields());
    TIndexDefs index_defs;
    index_defs.Assign(table.IndexDefs());
    table.Close();
    bool ok = schema.ValidateTableChanges(fields, &index_defs);
    if (ok) {
      if (schema.Kind() == sskAlterTable) schema.ApplyFieldChanges(table.GetRestructureFieldDefs());
      schema.ApplyIndexChanges(table.GetRestructureIndexDefs());
      table.RestructureTable(TRestructureOptions());
    } else {
      Fail(schema.GetErrorText());
    }
    restore();
    return ok;
  } catch (...) {
    try {
      restore();
    } catch (const std::exception&) {
    }
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// sub-queries

bool TQueryExprNodeDataProvider::Execute() {
  TQvoQueryDataset& result = item_.ResultSet();
  if (item_.Correlated() || !result.IsOpen()) {
    item_.PlanSelect();
    item_.CreateResultSet();
  }
  First();
  return result.IsOpen();
}

int TQueryExprNodeDataProvider::RecordCount() { return item_.ResultSet().DataSetRecordCount(); }

int TQueryExprNodeDataProvider::FieldCount() { return item_.ResultFields().Count(); }

Variant TQueryExprNodeDataProvider::FirstFieldValue() {
  Variant value;
  if (eof_) return Variant::Null();
  item_.ResultSet().DataSetGetFieldDataAsVariant(0, value);
  return value;
}

void TQueryExprNodeDataProvider::First() { eof_ = !item_.ResultSet().DataSetFirst(); }

void TQueryExprNodeDataProvider::Next() {
  if (!eof_) eof_ = !item_.ResultSet().DataSetNext();
}
