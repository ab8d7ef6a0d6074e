// Statement execution of the SQL side: a bound SELECT fills its result set; INSERT, DELETE and
// UPDATE change their target table through the result set's row operations, the rows of a
// WHERE coming from the statement's sub-query item; CREATE TABLE and DROP TABLE change the
// schema. Sub-queries run through TQueryExprNodeDataProvider when the evaluator asks for them.
// A change to a memory table, which no transaction covers, keeps the before-images of what it
// touches (TRowChangeUndo) and puts them back when it fails, so it happens whole or not at all.

#include "engine/sql/statement_execution.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/sql/filter_mgr.h"
#include "engine/sql/in_place_condition.h"
#include "engine/sql/query_provider.h"
#include "engine/storage/binary_le.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/record_layout.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/db/time_stamp.h"

namespace {
constexpr const char* kStatementExecutionUnit = "qvoQueryProvider";

// A memory table never hands out a block number twice, and emptying it walks every number
// it has handed out, so a result table is refilled this many times at most, then made anew.
constexpr int kMaxRefills = 64;

// The columns and indexes a result table is made with, and whether it is live, as one text:
// two results of the same shape can share one table.
std::string ResultShape(TQvoQueryDataset& result) {
  std::string shape = result.Live() ? "live" : "";
  for (int i = 0; i < result.FieldDefs().Count(); ++i) {
    const TFieldDef& def = result.FieldDefs()[i];
    shape += Format("|%s:%d:%d", def.Name().c_str(), static_cast<int>(def.DataType()), def.Size());
  }
  for (int i = 0; i < result.IndexDefs().Count(); ++i) {
    const TIndexDef& def = result.IndexDefs()[i];
    shape += Format("|%s:%s:%s:%s:%d", def.Name().c_str(), def.Fields().c_str(),
                    def.DescFields().c_str(), def.CaseInsFields().c_str(),
                    static_cast<int>(def.Options()));
  }
  return shape;
}
// Blob block size of the tables CREATE TABLE makes.
constexpr int kSqlTableBlobSize = 256;

// Runs change on target. On a memory table, which has no transaction to roll back, save first
// notes in an undo what change is about to touch, and a failing change is taken back before
// its error travels on.
template <typename Save, typename Change>
void RunAllOrNothing(TQvoDataSet& target, Save save, Change change) {
  if (!target.Memory()) {
    change();
    return;
  }
  TRowChangeUndo undo(target);
  save(undo);
  try {
    change();
  } catch (...) {
    try {
      undo.Restore();
    } catch (const std::exception& error) {
      DBLogger().AddLog(target.TableName(),
                        std::string("Failed statement could not be taken back: ") + error.what());
    }
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TRowChangeUndo

TRowChangeUndo::TRowChangeUndo(TQvoDataSet& table) : table_(table) {
  const bool lock = !table.ReadLocked();
  if (lock) table.ReadLockTable();
  const TTableHeader& header = *table.TableDef().TableHeader();
  last_rec_no_ = header.LastRecNo();
  last_auto_inc_ = header.LastAutoIncValue();
  if (lock) table.UnlockTable();
  record_size_ = table.GetRecordBufferSize() - kRecBufTrailerSize;
  for (int i = 0; i < table.FieldCount(); ++i)
    if (table.IsBlobField(i)) blob_fields_.push_back(i);
}

void TRowChangeUndo::SaveRows(bool all, const std::vector<uint32_t>& addresses) {
  std::vector<uint32_t> targets = addresses;
  if (all) {
    targets.clear();
    for (bool found = table_.DataSetFirst(); found; found = table_.DataSetNext())
      targets.push_back(table_.GetCurrentRecAddr());
  }
  // No staged blob of the record buffer stands in for a stored one.
  table_.ClearRecordBuffer(nullptr);
  const TInternalFields& fields = table_.GetInternalFields();
  rows_.reserve(rows_.size() + targets.size());
  for (uint32_t address : targets) {
    TSavedRow& row = rows_.emplace_back();
    row.image.assign(static_cast<size_t>(table_.GetRecordBufferSize()), 0);
    table_.ReadRecord(address, row.image.data());
    row.image.resize(static_cast<size_t>(record_size_));
    for (int i : blob_fields_) {
      std::string& content = row.blobs.emplace_back();
      if (row.image[static_cast<size_t>(fields.GetItem(i)->NullFlagOffset)] == kNullFlagNull)
        continue;
      bool is_null = true;
      content = table_.DataSetGetBlobBytes(row.image.data(), i, is_null);
    }
  }
}

void TRowChangeUndo::Restore() {
  // One write lock over the whole restore: the header's counters set here are written once,
  // when it ends.
  struct TWriteLock {
    TQvoDataSet& table;
    bool taken;
    ~TWriteLock() {
      try {
        if (taken) table.UnlockTable();
      } catch (...) {
      }
    }
  } lock{table_, !table_.WriteLocked()};
  if (lock.taken) table_.WriteLockTable();

  // Where each row now is, by its record number; rows above the old last number are new.
  std::unordered_map<uint32_t, uint32_t> present;
  std::vector<uint32_t> added;
  for (bool found = table_.DataSetFirst(); found; found = table_.DataSetNext()) {
    const uint32_t number = GetLE32(table_.RecordBuffer() + kRecLogicalRecNoOffset);
    if (number > last_rec_no_) {
      added.push_back(table_.GetCurrentRecAddr());
    } else {
      present[number] = table_.GetCurrentRecAddr();
    }
  }
  for (uint32_t address : added) {
    table_.SetToRecord(address, nullptr, true, false);
    table_.DeleteRecord(nullptr);
  }
  // Last change first: each step goes back to a state the table had, so no key collides.
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
    const auto at = present.find(GetLE32(row->image.data() + kRecLogicalRecNoOffset));
    if (at != present.end()) {
      PutBack(*row, at->second);
    } else {
      AddBack(*row);
    }
  }
  TTableHeader& header = *table_.TableDef().TableHeader();
  header.SetLastRecNo(last_rec_no_);
  header.SetLastAutoIncValue(last_auto_inc_);
  header.SetDirty(true);
  if (lock.taken) {
    lock.taken = false;
    table_.UnlockTable();
  }
}

void TRowChangeUndo::PutBack(const TSavedRow& row, uint32_t address) {
  table_.SetToRecord(address, nullptr, true, false);
  const size_t size = static_cast<size_t>(table_.GetRecordBufferSize());
  const std::vector<uint8_t> stored(table_.RecordBuffer(), table_.RecordBuffer() + size);
  // No staged blob stands in for a stored one.
  table_.ClearRecordBuffer(nullptr);
  table_.CopyRecBufFrom(stored.data());
  // The header (number, update counter) stays the stored one; so do the blob references,
  // whose old contents are staged where they differ.
  std::vector<uint8_t> buffer = stored;
  const size_t data = static_cast<size_t>(kRecHeaderSize);
  std::memcpy(buffer.data() + data, row.image.data() + data,
              static_cast<size_t>(record_size_) - data);
  const TInternalFields& fields = table_.GetInternalFields();
  std::vector<size_t> changed_blobs;
  for (size_t k = 0; k < blob_fields_.size(); ++k) {
    const TInternalFieldItem& field = *fields.GetItem(blob_fields_[k]);
    const size_t flag = static_cast<size_t>(field.NullFlagOffset);
    const size_t at = static_cast<size_t>(field.DataOffset);
    buffer[flag] = stored[flag];
    std::memcpy(buffer.data() + at, stored.data() + at, static_cast<size_t>(field.FieldSize));
    // A rewritten blob may keep its reference: the contents decide.
    bool is_null = true;
    if (table_.DataSetGetBlobBytes(nullptr, blob_fields_[k], is_null) != row.blobs[k])
      changed_blobs.push_back(k);
  }
  if (changed_blobs.empty() && buffer == stored) return;
  table_.CopyRecBufFrom(buffer.data());
  for (size_t k : changed_blobs) StageBlob(blob_fields_[k], row.blobs[k]);
  table_.UpdateRecord();
}

void TRowChangeUndo::AddBack(const TSavedRow& row) {
  std::vector<uint8_t> buffer(static_cast<size_t>(table_.GetRecordBufferSize()), 0);
  std::memcpy(buffer.data(), row.image.data(), row.image.size());
  // The old blobs are gone: their contents are written anew.
  const TInternalFields& fields = table_.GetInternalFields();
  for (int i : blob_fields_) {
    const TInternalFieldItem& field = *fields.GetItem(i);
    buffer[static_cast<size_t>(field.NullFlagOffset)] = kNullFlagNull;
    std::memset(buffer.data() + field.DataOffset, 0, static_cast<size_t>(field.FieldSize));
  }
  table_.ClearRecordBuffer(nullptr);
  table_.CopyRecBufFrom(buffer.data());
  for (size_t k = 0; k < blob_fields_.size(); ++k)
    if (!row.blobs[k].empty()) StageBlob(blob_fields_[k], row.blobs[k]);
  // The record takes the number after the table's last one: it is handed its own back.
  const uint32_t number = GetLE32(row.image.data() + kRecLogicalRecNoOffset);
  table_.TableDef().TableHeader()->SetLastRecNo(number - 1);
  table_.AddRecord(false);
}

void TRowChangeUndo::StageBlob(int i, const std::string& content) {
  TMemoryStream stream;
  if (!content.empty()) stream.Write(content.data(), static_cast<int64_t>(content.size()));
  table_.DataSetSetFieldStream(i, content.empty(), content.empty() ? nullptr : &stream);
}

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
  // Correlated sub-queries open their tables again for every outer row: their stored
  // definitions are read once per run.
  TTableDefCacheScope cache(*database_);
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

bool TQvoQueryProvider::WalkSelect(const std::function<bool(const TSelectRow&)>& row) {
  if (items_.size() != 1) return false;
  TQvoQueryProviderItem& item = *items_.front();
  item.SetRequestLive(false);
  TTableDefCacheScope cache(*database_);
  return item.WalkSelect(row);
}

bool TQvoQueryProvider::Execute() {
  if (items_.empty()) return false;
  TTableDefCacheScope cache(*database_);
  return items_.front()->Execute();
}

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
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  Assert(root != nullptr, "Root provider is not assigned", kStatementExecutionUnit);
  if (!root->Prepared()) root->Open();
  provider_mgr_->SetCompareStrings(CompareAnsiKeyText);
  const bool residual = !analyser_->CheckAnalysisComplete() && bound_where_ &&
                        bound_where_->Head() != nullptr;
  provider_mgr_->SetWhere(residual ? bound_where_->Head() : nullptr);
  result_set_->SetResidualCondition(residual);
}

bool TQvoQueryProviderItem::CreateResultSet() {
  Assert(result_set_ != nullptr, "Result set is not assigned", kStatementExecutionUnit);
  TQvoQueryDataset& result = *result_set_;
  // A sub-query run again (for each outer row, when correlated) empties and refills the result
  // table it made before, as long as the table's columns and indexes come out the same.
  const bool refill = parent_ != nullptr && result_created_ && result.IsOpen() &&
                      result.DataBase() == owner_.Database() &&
                      result.TableName() == result_name_;
  try {
    if (!refill) {
      result.CloseDataSet();
      result.SetDataBase(owner_.Database());
      result.SetTableName(result_name_);
    }
    result.SetProviderMgr(provider_mgr_.get());
    if (!planned_) PlanSelect();
    // Every table of the plan is read under the lock its walk holds, from the first address
    // the statement lists until its last row is gathered; the statement's sub-queries, run
    // meanwhile (a correlated one once per row), keep the locks they take until then too.
    TTableWalks walks(*provider_mgr_, parent_ == nullptr ? owner_.Database() : nullptr);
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
    const std::string shape = ResultShape(result);
    if (refill && shape == result_shape_ && refills_ < kMaxRefills) {
      result.EmptyTableData();
      ++refills_;
    } else {
      result.CloseDataSet();
      // A new table takes a name no table has yet: the drawn one may be another statement's.
      if (!result_created_) {
        while (owner_.Database()->HasTable(result_name_, true)) result_name_ = MakeResultName();
        result.SetTableName(result_name_);
      }
      result.CreateResultSet(result_created_);
      result_shape_ = shape;
      refills_ = 0;
    }
    result_created_ = true;
    result.SetMaxRecords(owner_.MaxRecords());
    // GROUP BY without an aggregate groups too: one row per group.
    if (result_fields_.HasAggregate() || !engine_->GroupByItems().empty()) {
      result.FillAggregates(result_fields_, !engine_->GroupByItems().empty());
      RewriteHaving();
      // Sub-queries of HAVING read the outer columns from the group row being tested.
      testing_having_ = true;
      try {
        result.ApplyHaving(bound_having_ ? bound_having_->Head() : nullptr);
      } catch (...) {
        testing_having_ = false;
        throw;
      }
      testing_having_ = false;
      walks.End();
    } else {
      result.FillRows(result_fields_, engine_->SelectParser().Distinct());
      walks.End();
    }
    if (live_) result.SetFieldsReadOnly(result_fields_);
  } catch (...) {
    // A failed run leaves no result table behind.
    try {
      result.DropResultSet();
    } catch (const std::exception&) {
    }
    result_created_ = false;
    result_shape_.clear();
    throw;
  }
  return true;
}

TSelectRow::TSelectRow(TResultSetFields& fields)
    : fields_(fields), in_place_(static_cast<size_t>(fields.Count())) {
  for (int i = 0; i < fields.Count(); ++i) {
    const TResultSetField& field = *fields.GetItem(i);
    if (!field.DataProvider->IsTableProvider()) continue;
    auto* table = static_cast<TQvoNonJoinDataProvider*>(field.DataProvider);
    TInPlace& in_place = in_place_[static_cast<size_t>(i)];
    // The place of a readable number, date or time column, as the result table would type it.
    if (table->FieldPlace(field.SourceFieldNo, in_place.Place) &&
        in_place.Place.DataType == field.DataType())
      in_place.Table = table;
  }
}

void TSelectRow::Value(int column, Variant& value) const {
  const TResultSetField& field = *fields_.GetItem(column);
  const TFieldType type = field.DataType();
  const TInPlace& in_place = in_place_[static_cast<size_t>(column)];
  const uint8_t* image = nullptr;
  if (in_place.Table != nullptr) {
    if (in_place.Table->NullRow() || !in_place.Table->AtRow()) {
      value = Variant::Null();
      return;
    }
    image = in_place.Table->LoadedRecordImage();
  }
  if (image == nullptr)
    field.DataProvider->GetFieldValue(field.SourceFieldNo, value);
  else
    StoredValue(image, in_place.Place, value);
  // A moment as a field of the result table gives it back: through its stored form.
  if ((type == ftDate || type == ftTime || type == ftDateTime) && !value.IsNull())
    value = Variant::FromDateTime(DateTimeThroughNative(type, value.AsDateTime()));
}

bool TQvoQueryProviderItem::WalkSelect(const std::function<bool(const TSelectRow&)>& row) {
  Assert(result_set_ != nullptr, "Result set is not assigned", kStatementExecutionUnit);
  if (engine_->StatementKind() != skSelect || !engine_->OrderByItems().empty() ||
      !engine_->GroupByItems().empty() || engine_->HavingParser().Root() != nullptr ||
      engine_->SelectParser().Distinct() || select_analyser_->Columns().HasAggregate())
    return false;
  TQvoQueryDataset& result = *result_set_;
  result.SetProviderMgr(provider_mgr_.get());
  if (!planned_) PlanSelect();
  TTableWalks walks(*provider_mgr_, parent_ == nullptr ? owner_.Database() : nullptr);
  OpenProviders();
  BuildResultFields();
  for (int i = 0; i < result_fields_.Count(); ++i) {
    TResultSetField& field = *result_fields_.GetItem(i);
    if (field.IsAggregate() || field.Evaluator().HasRoot() || field.DataProvider == nullptr)
      return false;
  }
  // The rows are those an open stores in its result table, up to the same number.
  const int most = owner_.MaxRecords();
  int walked = 0;
  const TSelectRow view(result_fields_);
  result.WalkRows([&] { return row(view) && !(most > 0 && ++walked >= most); });
  walks.End();
  return true;
}

bool TQvoQueryProviderItem::CreateResultList(std::vector<TRecordAddress>& list) {
  Assert(result_set_ != nullptr, "Result set is not assigned", kStatementExecutionUnit);
  result_set_->SetProviderMgr(provider_mgr_.get());
  if (!planned_) PlanSelect();
  TTableWalks walks(*provider_mgr_);
  OpenProviders();
  Assert(analyser_->CheckAnalysisComplete() || provider_mgr_->RootProvider()->IsTableProvider(),
         "CheckAnalysisComplete failed in CreateResultList", kStatementExecutionUnit);
  result_set_->CreateResultList(list);
  walks.End();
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
  Assert(result_set_ != nullptr, "Result set is not assigned", kStatementExecutionUnit);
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
    Assert(nested_items_.size() == 1, "Insert select count is incorrect", kStatementExecutionUnit);
    TQvoQueryProviderItem& select = *nested_items_.front();
    if (!select.CreateResultSet()) return false;
    for (int i = 0; i < columns.Count(); ++i) result_fields_.Add()->FieldName = columns[i];
    RunAllOrNothing(
        target, [](TRowChangeUndo&) {},
        [&] { target.InsertRows(result_fields_, select.ResultSet()); });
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
    Assert(where != nullptr, "Delete sub-query item is missing", kStatementExecutionUnit);
    where->PlanSelect();
    where->CreateResultList(addresses);
  }
  TQvoQueryDataset& target = *result_set_;
  const bool all = !del.HasWhere();
  RunAllOrNothing(
      target, [&](TRowChangeUndo& undo) { undo.SaveRows(all, addresses); },
      [&] { target.DeleteRows(all, addresses); });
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
    Assert(where != nullptr, "Update sub-query item is missing", kStatementExecutionUnit);
    where->PlanSelect();
    where->CreateResultList(addresses);
  }
  std::vector<std::string> names;
  for (int i = 0; i < set.Count(); ++i) names.push_back(set.Items(i).ColumnName);
  const bool all = !update.HasWhere();
  RunAllOrNothing(
      target, [&](TRowChangeUndo& undo) { undo.SaveRows(all, addresses); },
      [&] {
        target.UpdateRows(all, addresses, names,
                          [&set](int i, Variant& value) { set.Items(i).GetValue(value); });
      });
  return true;
}

// ---------------------------------------------------------------------------------------------
// schema statements

bool TQvoQueryProviderItem::ExecuteSchema() {
  TQvoSchemaManipulationParser& schema = engine_->SchemaParser();
  TQvoDataBase* database = owner_.Database();
  if (schema.Kind() != sskCreateTable) {
    // The table the statement was prepared for: a memory table when it was found there.
    const bool memory = engine_->Tables().Count() > 0 &&
                        engine_->Tables().Items(engine_->Tables().Count() - 1).Memory;
    return ExecuteExclusive(memory);
  }
  const bool memory = schema.Temporary() || database->DataBaseName() == kMemoryDatabaseName;
  TInternalFields none;
  if (!schema.ValidateTableChanges(none, nullptr)) return Fail(schema.GetErrorText());
  TFieldDefs field_defs;
  for (const TSchemaFieldItem& item : schema.AddedFields())
    field_defs.Add(item.FieldName, item.DataType, item.DataType == ftString ? item.FieldSize : 0,
                   item.Required);
  TIndexDefs index_defs;
  if (!schema.IndexName().empty() || (schema.IndexOptions() & ixPrimary) != 0)
    index_defs.Add(schema.IndexName(), schema.IndexFieldsText(), schema.IndexOptions());
  TTableDef def;
  TTableDefSettings settings;
  settings.Memory = memory;
  settings.TableName = schema.TableName();
  // Memos of the organizer's kind (notes of a few hundred bytes) fit one block of 256 bytes:
  // half the file room and half the page reads of the 512-byte blocks the table component
  // uses.
  settings.DefaultBlobSize = kSqlTableBlobSize;
  SetTableDef(def, settings, field_defs, index_defs);
  database->CreateTable(def);
  return true;
}

bool TQvoQueryProviderItem::ExecuteExclusive(bool memory) {
  TQvoSchemaManipulationParser& schema = engine_->SchemaParser();
  TQvoDataBase* database = owner_.Database();
  // Dropping and restructuring a disk table need the database file to this connection alone.
  // It is taken in place, never by reconnecting: a reconnect would close every open dataset
  // and drop the memory tables (on the in-memory database, every table). A memory table is
  // this program's alone already.
  const bool was_connected = database->Connected();
  struct TExclusiveUse {
    TQvoDataBase& database;
    bool was_connected;
    bool taken = false;
    ~TExclusiveUse() {
      try {
        if (taken) database.EndExclusiveUse();
        if (!was_connected && database.Connected()) database.Close();
      } catch (...) {
      }
    }
  } use{*database, was_connected};
  if (!was_connected) database->Open();
  // Restructuring under a dataset that has the table open would pull its records away.
  if (!memory && schema.Kind() != sskDropTable && database->UserTableMgr() != nullptr &&
      database->UserTableMgr()->GetOpenCount(schema.TableName()) > 0)
    RaiseEngineErrorFmt(10053, "TQvoQueryProviderItem.ExecuteSchema", nullptr,
                        "The table %s is in use", schema.TableName().c_str());
  if (!memory && !database->Exclusive()) {
    database->BeginExclusiveUse();
    use.taken = true;
  }
  if (schema.Kind() == sskDropTable) {
    database->DeleteTable(schema.TableName(), memory);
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
  if (!schema.ValidateTableChanges(fields, &index_defs)) return Fail(schema.GetErrorText());
  if (schema.Kind() == sskAlterTable) schema.ApplyFieldChanges(table.GetRestructureFieldDefs());
  schema.ApplyIndexChanges(table.GetRestructureIndexDefs());
  // A memory table cannot be restructured: the table refuses with 10766, nothing changed.
  table.RestructureTable(TRestructureOptions());
  return true;
}

// ---------------------------------------------------------------------------------------------
// sub-queries

bool TQueryExprNodeDataProvider::Execute() {
  TQvoQueryDataset& result = item_.ResultSet();
  rows_ = item_.Correlated() ? item_.LookupRows() : nullptr;
  if (rows_ != nullptr) {
    First();
    return true;
  }
  if (item_.Correlated() || !result.IsOpen()) {
    item_.PlanSelect();
    item_.CreateResultSet();
  }
  First();
  return result.IsOpen();
}

int TQueryExprNodeDataProvider::RecordCount() {
  if (rows_ != nullptr) return static_cast<int>(rows_->size());
  return item_.ResultSet().DataSetRecordCount();
}

int TQueryExprNodeDataProvider::FieldCount() {
  return rows_ != nullptr ? item_.LookupFieldCount() : item_.ResultFields().Count();
}

Variant TQueryExprNodeDataProvider::FirstFieldValue() {
  Variant value;
  if (eof_) return Variant::Null();
  if (rows_ != nullptr) return (*rows_)[row_];
  item_.ResultSet().DataSetGetFieldDataAsVariant(0, value);
  return value;
}

void TQueryExprNodeDataProvider::First() {
  row_ = 0;
  eof_ = rows_ != nullptr ? rows_->empty() : !item_.ResultSet().DataSetFirst();
}

void TQueryExprNodeDataProvider::Next() {
  if (eof_) return;
  if (rows_ != nullptr)
    eof_ = ++row_ >= rows_->size();
  else
    eof_ = !item_.ResultSet().DataSetNext();
}
