// Result sets of the SQL side. A SELECT's rows are written into an in-memory engine table
// (created from FieldDefs and IndexDefs in the database's memory tables) by walking the
// statement's provider tree; aggregates are accumulated per group in memory and written as
// one record per group. The same dataset class serves INSERT, UPDATE and DELETE as the handle
// on their target table. Sits above the join providers and the dataset core; the query
// provider drives it.

#include "engine/sql/query_dataset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/sql/aggregate_result.h"
#include "engine/sql/dataset_bridge.h"
#include "engine/sql/filter_mgr.h"
#include "engine/sql/row_key_set.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

constexpr const char* kQueryDatasetUnit = "qvoQueryDataset";

bool IsBlob(TFieldType type) { return type >= ftBlob && type <= ftFmtMemo; }

bool IsAggregateNode(const TQvoExprNode* node) {
  return node != nullptr && node->Token().Kind == ustAggFunc;
}

// The aggregate nodes under root in a fixed walk order (first operand, second operand,
// arguments); aggregates are not looked into. The same walk over a copy of the tree finds the
// copy's nodes at the same positions. Node is TQvoExprNode or const TQvoExprNode.
template <typename Node>
void CollectAggregates(Node* root, std::vector<Node*>& out) {
  if (root == nullptr) return;
  if (IsAggregateNode(root)) {
    out.push_back(root);
    return;
  }
  CollectAggregates<Node>(root->FirstOperand(), out);
  CollectAggregates<Node>(root->SecondOperand(), out);
  for (Node* arg : root->Args()) CollectAggregates<Node>(arg, out);
}

// One aggregate of a result field: its node and the evaluator of its argument.
struct TAggregateSpec {
  int FieldIndex = 0;
  uint8_t Kind = 0;
  bool Distinct = false;
  bool CountRows = false;                       // COUNT(*)
  std::unique_ptr<TExprEvaluator> Argument;     // prepared over the root provider
};

// Holds the result table's write lock while its rows are added, so that each add does not
// lock the table and read and write its header again; released on every path.
class TResultWriteScope {
 public:
  explicit TResultWriteScope(TQvoDataSet& result) : result_(result) {
    if (result_.WriteLocked()) return;
    result_.WriteLockTable();
    taken_ = true;
  }
  ~TResultWriteScope() {
    try {
      End();
    } catch (...) {
    }
  }
  TResultWriteScope(const TResultWriteScope&) = delete;
  TResultWriteScope& operator=(const TResultWriteScope&) = delete;

  void End() {
    if (!taken_) return;
    taken_ = false;
    result_.UnlockTable();
  }

 private:
  TQvoDataSet& result_;
  bool taken_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TResultSetFields

TResultSetField* TResultSetFields::FindResultField(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    TResultSetField* field = GetItem(i);
    if (SameText(field->FieldName, name)) return field;
  }
  for (int i = 0; i < Count(); ++i) {
    TResultSetField* field = GetItem(i);
    const TSelectFieldItem* select = field->SelectField;
    if (select == nullptr) continue;
    if ((!select->SourceField.empty() && SameText(select->SourceField, name)) ||
        SameText(select->FieldName, name) || SameText(Trim(select->ExpressionText), name))
      return field;
  }
  return nullptr;
}

bool TResultSetFields::HasAggregate() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->IsAggregate()) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// TQvoQueryDataset: creating the table

TQvoQueryDataset::TQvoQueryDataset() = default;
TQvoQueryDataset::~TQvoQueryDataset() { CloseDataSet(); }

void TQvoQueryDataset::CreateResultSet(bool recreate) {
  Assert(FieldDefs().Count() > 0,
         "Field defs are not prepared in TQvoQueryDataset.CreateResultSet", kQueryDatasetUnit);
  CheckConnected();
  SetMemory(true);
  if (TableName().empty()) SetTableName("testqry");
  if (recreate) DropResultSet();
  CloseDataSet();
  TTableDef def;
  TTableDefSettings settings;
  settings.Memory = true;
  settings.TableName = TableName();
  ::SetTableDef(def, settings, FieldDefs(), IndexDefs());
  TInternalFields& fields = def.InternalFields();
  for (int i = 0; i < fields.Count(); ++i) {
    TInternalFieldItem* item = fields.GetItem(i);
    if (live_ && (SameText(item->FieldName, kRecAddrField) ||
                  SameText(item->FieldName, kRecModFlagField)))
      item->Hidden = true;
    for (const std::string& name : hidden_fields_)
      if (SameText(item->FieldName, name)) item->Hidden = true;
  }
  DataBase()->CreateTable(def);
  DataSetOpen();
}

void TQvoQueryDataset::DropResultSet() {
  if (DataBase() == nullptr || TableName().empty()) return;
  CloseDataSet();
  if (DataBase()->HasTable(TableName(), true)) DataBase()->DeleteTable(TableName(), true);
}

void TQvoQueryDataset::OpenForFill() {
  CloseDataSet();
  DataSetOpen();
  Assert(provider_mgr_ != nullptr && provider_mgr_->RootProvider() != nullptr,
         "Root provider is not assigned", kQueryDatasetUnit);
}

void TQvoQueryDataset::DeferFillKeys() {
  const TIndexManager& indexes = IndexManager();
  for (int i = 0; i < indexes.Count(); ++i) {
    const TIndexItem& index = *indexes.GetItem(i);
    if (!index.Unique && !index.Primary) DeferIndexKeys(index.IndexName);
  }
}

// ---------------------------------------------------------------------------------------------
// storing values

void TQvoQueryDataset::StoreVariant(int i, const Variant& value) {
  const TInternalFieldItem& item = *GetInternalFields().GetItem(i);
  if (IsBlob(item.DataType())) {
    if (value.IsNull() || value.IsEmpty()) {
      DataSetSetFieldStream(i, true, nullptr);
      return;
    }
    TMemoryStream stream;
    const std::string text = VarToStr(value);
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    DataSetSetFieldStream(i, false, &stream);
    return;
  }
  if (value.IsEmpty()) {
    DataSetSetFieldDataAsVariant(i, Variant::Null());
    return;
  }
  if (item.DataType() == ftString && !value.IsNull()) {
    // A computed text longer than the column keeps what fits.
    std::string text = VarToStr(value);
    if (static_cast<int>(text.size()) > item.GetMaxDataLength())
      text.resize(static_cast<size_t>(std::max(0, item.GetMaxDataLength())));
    DataSetSetFieldDataAsVariant(i, Variant(text));
    return;
  }
  DataSetSetFieldDataAsVariant(i, value);
}

void TQvoQueryDataset::StoreFieldValue(int i, TResultSetField& field) {
  Variant value;
  if (field.Evaluator().HasRoot()) {
    field.Evaluator().EvaluateValue(value);
  } else if (field.DataProvider != nullptr) {
    // A column taken as it is: the stored bytes with their null flag, or the blob's stream.
    TDataHolder& holder = raw_value_;
    holder.IsNull = true;
    holder.IsStream = false;
    holder.Type = ftUnknown;
    field.DataProvider->GetFieldData(field.SourceFieldNo, holder);
    const TInternalFieldItem& item = *GetInternalFields().GetItem(i);
    if (holder.IsStream && IsBlob(item.DataType())) {
      holder.GetStream().SetPosition(0);
      DataSetSetFieldStream(i, holder.IsNull, &holder.GetStream());
      return;
    }
    if (!holder.IsStream && holder.Type == item.DataType() && !IsBlob(item.DataType()) &&
        (holder.IsNull || holder.Size <= item.GetMaxDataLength())) {
      DataSetSetFieldDataToRecBuf(i, holder.IsNull ? 0 : holder.Size, nullptr, holder.Data,
                                  holder.IsNull);
      return;
    }
    field.DataProvider->GetFieldValue(field.SourceFieldNo, value);
  } else {
    value = Variant::Null();
  }
  StoreVariant(i, value);
}

void TQvoQueryDataset::RowKey(int count, std::string& key) const {
  key.clear();
  const TInternalFields& fields = GetInternalFields();
  const uint8_t* record = const_cast<TQvoQueryDataset*>(this)->RecordBuffer();
  for (int i = 0; i < count; ++i) {
    const TInternalFieldItem& item = *fields.GetItem(i);
    const char flag = static_cast<char>(record[item.NullFlagOffset]);
    key.push_back(flag);
    if (IsFieldNull(record, i)) continue;
    if (item.DataType() == ftString) {
      const char* text = reinterpret_cast<const char*>(record + item.DataOffset);
      key.append(text, strnlen(text, static_cast<size_t>(item.FieldSize)));
      key.push_back('\0');
    } else {
      key.append(reinterpret_cast<const char*>(record + item.DataOffset),
                 static_cast<size_t>(item.FieldSize));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// plain rows

void TQvoQueryDataset::WalkRows(const std::function<bool()>& row) {
  for (bool found = provider_mgr_->First(); found && row(); found = provider_mgr_->Next()) {
  }
}

void TQvoQueryDataset::FillRows(TResultSetFields& fields, bool distinct) {
  OpenForFill();
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  TJoinRowSource* bridge = nullptr;
  if (live_) {
    Assert(root->IsTableProvider(), "CreateLiveResult request is invalid", kQueryDatasetUnit);
    bridge = static_cast<TQvoNonJoinDataProvider*>(root)->Bridge();
  }
  auto* dataset_source = dynamic_cast<TDatasetRowSource*>(bridge);
  const int visible = fields.Count();
  // Columns taken as they are from a table the rows come from (the one table, or a table of
  // the join) are copied from its record as stored; the others are stored one by one.
  struct TTableCopies {
    TQvoNonJoinDataProvider* Provider;
    TDatasetRowSource* Source;
    std::vector<TStoredFieldCopy> Copies;
    std::vector<int> Fields;  // their result fields, stored one by one without a record
  };
  std::vector<TTableCopies> table_copies;
  std::vector<int> one_by_one;
  for (int i = 0; i < visible; ++i) {
    TResultSetField& field = *fields.GetItem(i);
    TQvoNonJoinDataProvider* table =
        field.DataProvider != nullptr && field.DataProvider->IsTableProvider() &&
                !field.Evaluator().HasRoot()
            ? static_cast<TQvoNonJoinDataProvider*>(field.DataProvider)
            : nullptr;
    auto* source = table != nullptr ? dynamic_cast<TDatasetRowSource*>(table->Bridge()) : nullptr;
    const int from = source != nullptr ? source->BridgeFieldIndex(field.SourceFieldNo) : -1;
    TStoredFieldCopy copy;
    if (from < 0 || !PlanStoredFieldCopy(source->Bridge(), from, i, copy)) {
      one_by_one.push_back(i);
      continue;
    }
    auto group = std::find_if(table_copies.begin(), table_copies.end(),
                              [table](const TTableCopies& g) { return g.Provider == table; });
    if (group == table_copies.end())
      group = table_copies.insert(table_copies.end(), TTableCopies{table, source, {}, {}});
    group->Copies.push_back(copy);
    group->Fields.push_back(i);
  }
  TRowKeySet seen;
  std::string key;
  int added = 0;
  bool found = provider_mgr_->First();
  TResultWriteScope writing(*this);
  DeferFillKeys();
  for (; found; found = provider_mgr_->Next()) {
    ClearRecordBuffer(nullptr);
    for (const TTableCopies& group : table_copies) {
      if (!group.Provider->NullRow() && group.Provider->AtRow() &&
          group.Source->CurrentAddress() != 0) {
        // DISTINCT reads its row keys from the row as it stands before the add.
        CopyStoredFields(group.Source->Bridge(), group.Source->Bridge().RecordBuffer(),
                         group.Copies, !distinct);
      } else {
        for (int i : group.Fields) StoreFieldValue(i, *fields.GetItem(i));
      }
    }
    for (int i : one_by_one) StoreFieldValue(i, *fields.GetItem(i));
    if (bridge != nullptr) {
      const TRecordAddress address = bridge->CurrentAddress();
      uint32_t version = 0;
      if (dataset_source != nullptr) version = dataset_source->Bridge().GetRecordVersion();
      DataSetSetFieldDataAsVariant(visible, Variant(static_cast<int>(address)));
      DataSetSetFieldDataAsVariant(visible + 1, Variant(static_cast<int>(version)));
    }
    if (distinct) {
      RowKey(visible, key);
      if (!seen.Insert(key).second) continue;
    }
    AddRecord(false, false);  // DataSetFirst below places the cursor
    ++added;
    if (max_records_ > 0 && added >= max_records_) break;
  }
  AddDeferredIndexKeys();
  writing.End();
  row_count_ = DataSetRecordCount();
  DataSetFirst();
}

// ---------------------------------------------------------------------------------------------
// aggregates

void TQvoQueryDataset::FillAggregates(TResultSetFields& fields, bool grouped) {
  OpenForFill();
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  const int count = fields.Count();

  // Shortcut: a lone COUNT(*) over one table without a condition left for whole rows is the
  // table provider's filtered count.
  if (count == 1 && fields.GetItem(0)->IsAggregate() && root->IsTableProvider() &&
      !residual_condition_) {
    const TSelectFieldItem* select = fields.GetItem(0)->SelectField;
    const TQvoExprNode* arg = select->ValueNode;
    if (select->AggregateCode == 1 && select->AggregateExpr == nullptr && !select->Distinct &&
        (arg == nullptr || IsAggregateNode(arg) || arg->Token().Text == "*")) {
      const int rows = root->RecordCount();
      ClearRecordBuffer(nullptr);
      StoreVariant(0, Variant(rows));
      AddRecord(false);
      row_count_ = 1;
      DataSetFirst();
      return;
    }
  }

  // Every aggregate of every field, with its argument's evaluator.
  std::vector<TAggregateSpec> specs;
  auto add_spec = [&](int i, int kind, bool distinct, const TQvoExprNode* argument) {
    TAggregateSpec spec;
    spec.FieldIndex = i;
    spec.Kind = static_cast<uint8_t>(kind);
    spec.Distinct = distinct;
    spec.CountRows = kind == 1 && !distinct &&
                     (argument == nullptr || IsAggregateNode(argument) ||
                      argument->Token().Text == "*");
    if (!spec.CountRows && argument != nullptr && !IsAggregateNode(argument)) {
      spec.Argument = std::make_unique<TExprEvaluator>();
      spec.Argument->SetSqlNullSemantics(true);
      spec.Argument->SetCompareFunction(root->CompareFunction());
      spec.Argument->Prepare(root, argument);
    }
    specs.push_back(std::move(spec));
  };
  for (int i = 0; i < count; ++i) {
    TResultSetField& field = *fields.GetItem(i);
    if (!field.IsAggregate()) continue;
    const TSelectFieldItem* select = field.SelectField;
    if (select->AggregateExpr == nullptr) {
      add_spec(i, select->AggregateCode, select->Distinct, select->ValueNode);
      continue;
    }
    std::vector<const TQvoExprNode*> nodes;
    CollectAggregates<const TQvoExprNode>(select->AggregateExpr, nodes);
    for (const TQvoExprNode* node : nodes) {
      const Variant& flag = node->Value();
      add_spec(i, node->Token().Code,
               flag.VarType() == TVarType::varBoolean && flag.AsBoolean(),
               node->Args().empty() ? nullptr : node->Args().front());
    }
  }
  // Groups, numbered in the order they are met: the row image of their non-aggregate fields
  // and one aggregate item per spec, both kept back to back for all groups.
  const size_t record_size = static_cast<size_t>(GetRecordBufferSize());
  const size_t spec_count = specs.size();
  std::vector<uint8_t> images;
  std::vector<TFuncResultItem> group_items;
  size_t group_count = 0;
  auto add_group = [&]() {
    images.insert(images.end(), RecordBuffer(), RecordBuffer() + record_size);
    for (size_t k = 0; k < spec_count; ++k) {
      group_items.emplace_back();
      group_items.back().FunctionKind = specs[k].Kind;
      group_items.back().Distinct = specs[k].Distinct;
    }
    ++group_count;
  };
  TRowKeySet group_of;
  std::string key;
  if (!grouped) {
    ClearRecordBuffer(nullptr);
    add_group();
  }
  Variant value;
  bool found = provider_mgr_->First();
  while (found) {
    size_t group = 0;
    if (grouped) {
      ClearRecordBuffer(nullptr);
      for (int i = 0; i < count; ++i)
        if (!fields.GetItem(i)->IsAggregate()) StoreFieldValue(i, *fields.GetItem(i));
      RowKey(count, key);
      const auto [number, added] = group_of.Insert(key);
      if (added) add_group();
      group = number;
    }
    TFuncResultItem* items = group_items.data() + group * spec_count;
    for (size_t k = 0; k < specs.size(); ++k) {
      if (specs[k].CountRows) {
        value = Variant(1);
      } else if (specs[k].Argument) {
        specs[k].Argument->EvaluateValue(value);
      } else {
        value = Variant::Null();
      }
      items[k].Accumulate(value);
    }
    found = provider_mgr_->Next();
    if (found && max_records_ > 0 && static_cast<int>(group_count) > max_records_)
      RaiseEngineErrorFmt(9645, "TQvoQueryDataset", this,
                          "Result set limit of %d has been exceeded", max_records_);
  }

  // One record per group: the aggregate results, or the expression around them evaluated
  // with the results in place of the aggregates.
  TResultWriteScope writing(*this);
  DeferFillKeys();
  for (size_t group = 0; group < group_count; ++group) {
    CopyRecBufFrom(images.data() + group * record_size);
    const TFuncResultItem* items = group_items.data() + group * spec_count;
    size_t k = 0;
    for (int i = 0; i < count; ++i) {
      TResultSetField& field = *fields.GetItem(i);
      if (!field.IsAggregate()) continue;
      std::vector<Variant> results;
      while (k < specs.size() && specs[k].FieldIndex == i) results.push_back(items[k++].Result());
      const TSelectFieldItem* select = field.SelectField;
      Variant result = results.empty() ? Variant(0.0) : results.front();
      if (select->AggregateExpr != nullptr) {
        TQvoExpr copy;
        TQvoExprNode* copy_root = copy.CopyTree(select->AggregateExpr);
        std::vector<TQvoExprNode*> nodes;
        CollectAggregates<TQvoExprNode>(copy_root, nodes);
        Assert(nodes.size() == results.size(), "AggFunc final evaluator is not prepared", kQueryDatasetUnit);
        for (size_t n = 0; n < nodes.size(); ++n) {
          nodes[n]->SetKind(enConst);
          nodes[n]->SetOperator(coCONST2);
          nodes[n]->SetValue(results[n]);
          nodes[n]->SetDataType(ftFloat);
          nodes[n]->Args().clear();
        }
        TExprEvaluator evaluator;
        evaluator.SetSqlNullSemantics(true);
        evaluator.Prepare(root, copy_root);
        evaluator.EvaluateValue(result);
      }
      StoreVariant(i, result);
    }
    AddRecord(false, false);  // DataSetFirst below places the cursor
  }
  AddDeferredIndexKeys();
  writing.End();
  if (GetIndexDef(kOrderByIndex) != nullptr) {
    InternalSetIndexName(kOrderByIndex);
  } else if (grouped && GetIndexDef(kGroupByIndex) != nullptr) {
    InternalSetIndexName(kGroupByIndex);
  }
  row_count_ = DataSetRecordCount();
  DataSetFirst();
}

void TQvoQueryDataset::ApplyHaving(const TQvoExprNode* root) {
  if (root == nullptr) return;
  TQvoExprDBDataProvider provider;
  provider.SetSourceTable(this);
  provider.SetUseTableBuffer(true);
  TExprEvaluator evaluator;
  evaluator.SetSqlNullSemantics(true);
  evaluator.SetCompareFunction(FilterCollation());
  evaluator.Prepare(&provider, root);
  std::vector<TRecordAddress> failing;
  for (bool found = DataSetFirst(); found; found = DataSetNext())
    if (!evaluator.Evaluate()) failing.push_back(GetCurrentRecAddr());
  for (TRecordAddress address : failing) {
    SetToRecord(address, nullptr, false, false);
    DeleteRecord(nullptr);
  }
  row_count_ = DataSetRecordCount();
  DataSetFirst();
}

void TQvoQueryDataset::SetFieldsReadOnly(TResultSetFields& fields) {
  for (int i = 0; i < fields.Count() && i < Fields().Count(); ++i)
    if (fields.GetItem(i)->Evaluator().HasRoot()) Fields()[i].SetReadOnly(true);
}

void TQvoQueryDataset::CreateResultList(std::vector<TRecordAddress>& list) {
  Assert(provider_mgr_ != nullptr && provider_mgr_->RootProvider() != nullptr &&
             provider_mgr_->RootProvider()->IsTableProvider(),
         "RootProvider type is incorrect", kQueryDatasetUnit);
  auto* root = static_cast<TQvoNonJoinDataProvider*>(provider_mgr_->RootProvider());
  list.clear();
  for (bool found = provider_mgr_->First(); found; found = provider_mgr_->Next())
    list.push_back(root->Bridge()->CurrentAddress());
}

// ---------------------------------------------------------------------------------------------
// row-changing operations

namespace {

// The target's field index of each item's name; 10024-style error for an unknown name.
std::vector<int> MapColumns(TQvoDataSet& table, const std::vector<std::string>& names) {
  std::vector<int> map;
  for (const std::string& name : names) {
    const int index = table.FieldIndexByName(name);
    if (index < 0)
      RaiseEngineError(9645, "TQvoQueryDataset", "Field not found : " + name, &table);
    map.push_back(index);
  }
  return map;
}

std::vector<std::string> ItemNames(TResultSetFields& items) {
  std::vector<std::string> names;
  for (int i = 0; i < items.Count(); ++i) names.push_back(items.GetItem(i)->FieldName);
  return names;
}

}  // namespace

void TQvoQueryDataset::InsertRow(TResultSetFields& items) {
  const bool was_open = IsOpen();
  if (!was_open) DataSetOpen();
  try {
    const std::vector<int> map = MapColumns(*this, ItemNames(items));
    ClearRecordBuffer(nullptr);
    for (int i = 0; i < items.Count(); ++i) StoreVariant(map[static_cast<size_t>(i)], items.GetItem(i)->Value);
    AddRecord(true);
    row_count_ = 1;
  } catch (...) {
    if (!was_open) CloseDataSet();
    throw;
  }
  if (!was_open) CloseDataSet();
}

void TQvoQueryDataset::InsertRows(TResultSetFields& items, TQvoDataSet& source) {
  if (!IsOpen()) DataSetOpen();
  const std::vector<int> map = MapColumns(*this, ItemNames(items));
  row_count_ = 0;
  Variant value;
  for (bool found = source.DataSetFirst(); found; found = source.DataSetNext()) {
    ClearRecordBuffer(nullptr);
    for (int i = 0; i < items.Count() && i < source.FieldCount(); ++i) {
      if (source.IsBlobField(i)) {
        // Memo and blob values travel as their bytes in a text.
        bool is_null = true;
        std::string bytes = source.DataSetGetBlobBytes(nullptr, i, is_null);
        value = is_null ? Variant::Null() : Variant(std::move(bytes));
      } else {
        source.DataSetGetFieldDataAsVariant(i, value);
      }
      StoreVariant(map[static_cast<size_t>(i)], value);
    }
    AddRecord(true);
    ++row_count_;
  }
}

void TQvoQueryDataset::DeleteRows(bool all, const std::vector<TRecordAddress>& addresses) {
  if (!IsOpen()) DataSetOpen();
  std::vector<TRecordAddress> targets = addresses;
  if (all) {
    targets.clear();
    for (bool found = DataSetFirst(); found; found = DataSetNext())
      targets.push_back(GetCurrentRecAddr());
  }
  row_count_ = 0;
  for (TRecordAddress address : targets) {
    if (!SetToRecord(address, nullptr, false, false)) continue;
    DeleteRecord(nullptr);
    ++row_count_;
  }
}

void TQvoQueryDataset::UpdateRows(bool all, const std::vector<TRecordAddress>& addresses,
                                  const std::vector<std::string>& names,
                                  const std::function<void(int, Variant&)>& evaluate) {
  if (!IsOpen()) DataSetOpen();
  const std::vector<int> map = MapColumns(*this, names);
  // The rows are listed before the first change, so each is visited once even when an
  // update moves it within the current index.
  std::vector<TRecordAddress> targets = addresses;
  if (all) {
    targets.clear();
    for (bool found = DataSetFirst(); found; found = DataSetNext())
      targets.push_back(GetCurrentRecAddr());
  }
  row_count_ = 0;
  std::vector<Variant> values(names.size());
  for (TRecordAddress address : targets) {
    // Loaded with a re-seek, so the stored image and the index position are current.
    if (!SetToRecord(address, nullptr, true, false)) continue;
    // Every SET expression sees the row as it was.
    for (size_t k = 0; k < names.size(); ++k) evaluate(static_cast<int>(k), values[k]);
    for (size_t k = 0; k < names.size(); ++k) StoreVariant(map[k], values[k]);
    // The changed image goes in as an edit of the stored record.
    const std::vector<uint8_t> image(RecordBuffer(), RecordBuffer() + GetRecordBufferSize());
    CopyRecBufFrom(image.data());
    UpdateRecord();
    ++row_count_;
  }
}
