// Correlated sub-queries answered from a hash of their rows (correlated_lookup.h): the
// lookup itself, and the query provider item's side of it: whether its statement has the
// shape a lookup serves, the one run that fills it, and the rows an outer row finds in it.
#include "engine/sql/correlated_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "engine/sql/expr_types.h"
#include "engine/sql/in_place_condition.h"
#include "engine/sql/query_provider.h"
#include "engine/storage/record_layout.h"

// ---- TCorrelatedLookup ----

void TCorrelatedLookup::AppendInteger(int64_t value, std::string& key) {
  key += 'i';
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

bool TCorrelatedLookup::AppendNumber(double number, std::string& key) {
  // Numbers equal under "=" make the same key: a whole number, as an integer or as a
  // floating-point value, becomes the integer.
  if (std::isnan(number)) return false;
  if (number == std::trunc(number) && std::fabs(number) < 9.2e18) {
    AppendInteger(static_cast<int64_t>(number), key);
    return true;
  }
  int64_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  key += 'd';
  key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
  return true;
}

bool TCorrelatedLookup::AppendKey(const Variant& value, std::string& key) {
  switch (value.VarType()) {
    case TVarType::varInteger:
      AppendInteger(value.AsInt64(), key);
      return true;
    case TVarType::varDouble:
    case TVarType::varCurrency:
      return AppendNumber(value.AsDouble(), key);
    default:
      return false;
  }
}

void TCorrelatedLookup::Clear() {
  rows_.clear();
  aggregates_.clear();
}

void TCorrelatedLookup::AddRow(const std::string& key, const Variant& value) {
  rows_[key].push_back(value);
}

void TCorrelatedLookup::AddToAggregate(const std::string& key, const Variant& value) {
  auto [at, added] = aggregates_.try_emplace(key);
  if (added) at->second.FunctionKind = AggregateKind;
  at->second.Accumulate(value);
}

const std::vector<Variant>& TCorrelatedLookup::RowsOf(const std::string& key) {
  if (!Aggregate) {
    const auto at = rows_.find(key);
    return at == rows_.end() ? none_ : at->second;
  }
  // One row whatever the key: the aggregate over no rows where the key has none.
  TFuncResultItem empty;
  empty.FunctionKind = AggregateKind;
  const auto at = aggregates_.find(key);
  Variant value = (at == aggregates_.end() ? empty : at->second).Result();
  // As the result column gives it back: a whole number in an integer column is an integer.
  if (IsIntegerFieldType(AggregateType) && value.VarType() == TVarType::varDouble &&
      value.AsDouble() == std::trunc(value.AsDouble()))
    value = Variant(static_cast<int64_t>(value.AsDouble()));
  found_.assign(1, value);
  return found_;
}

// ---- the item's side ----

namespace {

bool IsOuterReference(const TQvoExprNode* node) {
  return node != nullptr && node->Operator() == ueoOUTERFIELD && node->Tables().Count() > 0;
}

bool IsInnerColumn(const TQvoExprNode* node) {
  return node != nullptr && node->Kind() == enField && node->Operator() != ueoOUTERFIELD &&
         node->FirstOperand() == nullptr && node->Args().empty() &&
         node->Value().VarType() == TVarType::varString;
}

// A conjunct "column = outer reference".
struct TKeyConjunct {
  const TQvoExprNode* Conjunct;
  const TQvoExprNode* Column;
  const TQvoExprNode* Outer;
};

// The conjuncts "column = outer reference" at the top of root, in order; false when the
// outer row is read anywhere else.
bool KeyConjuncts(const TQvoExprNode* root, std::vector<TKeyConjunct>& keys) {
  keys.clear();
  for (const TQvoExprNode* conjunct : Conjuncts(root)) {
    if (conjunct->Operator() == coEQ && conjunct->Kind() == enkRelOperator) {
      const TQvoExprNode* first = conjunct->FirstOperand();
      const TQvoExprNode* second = conjunct->SecondOperand();
      if (IsOuterReference(first) && IsInnerColumn(second)) {
        keys.push_back({conjunct, second, first});
        continue;
      }
      if (IsOuterReference(second) && IsInnerColumn(first)) {
        keys.push_back({conjunct, first, second});
        continue;
      }
    }
    if (AnyNodeOf(conjunct, [](const TQvoExprNode& node) {
          return node.Operator() == ueoOUTERFIELD || node.Kind() == enkSubquery;
        }))
      return false;
  }
  return !keys.empty();
}

bool IsTopAnd(const TQvoExprNode* node) {
  return node->Kind() == enkLogicalOperator && node->Operator() == coAND &&
         node->FirstOperand() != nullptr && node->SecondOperand() != nullptr;
}

// root without the top-level conjuncts in drop: an AND left with one operand gives way to it.
// nullptr when nothing is left. The nodes stay in their chain, unreferenced.
TQvoExprNode* WithoutConjuncts(TQvoExprNode* root, const std::vector<const TQvoExprNode*>& drop) {
  if (drop.empty()) return root;
  // The AND nodes of the top, each before its operands: mended from the last up, an AND
  // finds its operands mended already.
  std::vector<TQvoExprNode*> ands;
  std::vector<TQvoExprNode*> work{root};
  while (!work.empty()) {
    TQvoExprNode* node = work.back();
    work.pop_back();
    if (!IsTopAnd(node)) continue;
    ands.push_back(node);
    work.push_back(node->SecondOperand());
    work.push_back(node->FirstOperand());
  }
  std::unordered_map<const TQvoExprNode*, TQvoExprNode*> given_way;  // an AND -> what is left
  auto mended = [&](TQvoExprNode* node) -> TQvoExprNode* {
    if (std::find(drop.begin(), drop.end(), node) != drop.end()) return nullptr;
    const auto at = given_way.find(node);
    return at == given_way.end() ? node : at->second;
  };
  for (auto at = ands.rbegin(); at != ands.rend(); ++at) {
    TQvoExprNode* node = *at;
    TQvoExprNode* first = mended(node->FirstOperand());
    TQvoExprNode* second = mended(node->SecondOperand());
    if (first == nullptr || second == nullptr) {
      given_way[node] = first != nullptr ? first : second;
      continue;
    }
    node->SetFirstOperand(first);
    node->SetSecondOperand(second);
  }
  return mended(root);
}

}  // namespace

// A column of the sub-query's table as the build reads it for each row walked: a whole or a
// floating-point number straight from the loaded record's bytes, as its value reads it,
// anything else through the provider.
class TBuildColumn {
 public:
  TBuildColumn(TQvoExprDataProvider& provider, int field_no)
      : provider_(provider), field_no_(field_no) {
    placed_ = provider.FieldPlace(field_no, place_) &&
              (IsStoredIntegerType(place_.DataType) || place_.DataType == ftFloat);
  }

  void Read(Variant& value) {
    const uint8_t* image = Image();
    if (image == nullptr)
      provider_.GetFieldValue(field_no_, value);
    else
      StoredValue(image, place_, value);
  }

  // Appends the row's key part: false with nothing appended when the value is missing
  // (missing set) or no number.
  bool AppendKey(std::string& key, Variant& scratch, bool& missing) {
    const uint8_t* image = Image();
    if (image == nullptr) {
      provider_.GetFieldValue(field_no_, scratch);
      missing = scratch.IsNull() || scratch.IsEmpty();
      return !missing && TCorrelatedLookup::AppendKey(scratch, key);
    }
    missing = image[place_.NullFlagOffset] == kNullFlagNull;
    if (missing) return false;
    const uint8_t* data = image + place_.DataOffset;
    if (!IsStoredIntegerType(place_.DataType))
      return TCorrelatedLookup::AppendNumber(StoredDouble(data), key);
    TCorrelatedLookup::AppendInteger(StoredInteger(place_.DataType, data), key);
    return true;
  }

 private:
  // The loaded record, where the value is read in place; nullptr when it is not.
  const uint8_t* Image() { return placed_ ? provider_.LoadedRecordImage() : nullptr; }
  static double StoredDouble(const uint8_t* data) {
    double number;
    std::memcpy(&number, data, sizeof number);
    return number;
  }

  TQvoExprDataProvider& provider_;
  int field_no_;
  TFieldPlace place_;
  bool placed_ = false;
};

bool TQvoQueryProviderItem::LookupShapeFits() {
  TCorrelatedLookup& lookup = *lookup_;
  // Only a SELECT leaves the tables as they are while it runs; a statement that changes them
  // may change what the sub-query finds from one outer row to the next.
  if (owner_.Count() == 0 || owner_.Item(0).StatementKind() != skSelect) return false;
  if (StatementKind() != skSelect || where_only_ || !nested_items_.empty()) return false;
  if (owner_.MaxRecords() > 0 || engine_->Tables().Count() != 1) return false;
  if (!engine_->GroupByItems().empty() || engine_->HavingParser().Root() != nullptr ||
      engine_->SelectParser().Distinct())
    return false;
  std::vector<TKeyConjunct> keys;
  if (!KeyConjuncts(engine_->WhereParser().Root(), keys)) return false;
  for (const TKeyConjunct& key : keys) {
    lookup.Columns.push_back(VarToStr(key.Column->Value()));
    lookup.OuterNodes.push_back(key.Outer);
  }
  return true;
}

void TQvoQueryProviderItem::KeyOuterReferences(TQvoExpr& expr) {
  std::vector<TKeyConjunct> keys;
  KeyConjuncts(expr.Head(), keys);
  // "column = outer reference" holds for every row: the run takes the rows of every key, and
  // those without a value in the column are left out as it walks them. The conjunct becomes
  // True, so that no outer reference is left anywhere in the chain,
  std::vector<const TQvoExprNode*> dropped;
  for (const TKeyConjunct& key : keys) {
    auto* conjunct = const_cast<TQvoExprNode*>(key.Conjunct);
    conjunct->SetKind(enConst);
    conjunct->SetOperator(coCONST2);
    conjunct->SetValue(Variant(true));
    conjunct->SetDataType(ftBoolean);
    conjunct->SetFirstOperand(nullptr);
    conjunct->SetSecondOperand(nullptr);
    dropped.push_back(conjunct);
  }
  // and leaves the tree: "True AND c" is c under either rule set, and a condition of Trues
  // alone is none. The run's filter then answers what remains from the records' bytes where
  // it can, without the evaluator for a constant, and a run without a condition tests nothing.
  TQvoExprNode* root = WithoutConjuncts(expr.Head(), dropped);
  if (root == nullptr)
    expr.Clear();
  else
    expr.MoveToHead(root);
}

bool TQvoQueryProviderItem::BuildLookup(size_t row_limit) {
  TCorrelatedLookup& lookup = *lookup_;
  auto Unfit = [&] {
    lookup.State = TCorrelatedLookup::TState::Never;
    planned_ = false;
    return false;
  };
  PlanSelect(true);
  // Under the walks' locks from the first address listed, as a statement's run.
  TTableWalks walks(*provider_mgr_);
  OpenProviders();
  BuildResultFields();
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  const TTableNameItem& table = engine_->Tables().Items(0);
  TQvoExprDataProvider* source =
      root->FindSource(table.Alias.empty() ? table.TableName : table.Alias);
  if (source == nullptr) source = root->FindSource(table.TableName);
  if (source == nullptr || result_fields_.Count() == 0) return Unfit();
  std::vector<TBuildColumn> key_columns;
  for (const std::string& column : lookup.Columns) {
    const TInternalFieldItem* field = source->FindField(nullptr, column);
    if (field == nullptr) return Unfit();
    key_columns.emplace_back(*source, field->FieldNo);
  }
  TResultSetField& first = *result_fields_.GetItem(0);
  lookup.FieldCount = result_fields_.Count();
  lookup.Aggregate = first.IsAggregate();
  std::unique_ptr<TExprEvaluator> argument;
  bool count_rows = false;
  if (lookup.Aggregate) {
    const TSelectFieldItem* select = first.SelectField;
    const TQvoExprNode* arg = select->ValueNode;
    if (lookup.FieldCount != 1 || select->AggregateExpr != nullptr || select->Distinct ||
        select->AggregateCode < 1 || select->AggregateCode > 5)
      return Unfit();
    lookup.AggregateKind = select->AggregateCode;
    lookup.AggregateType = first.DataType();
    count_rows = select->AggregateCode == 1 &&
                 (arg == nullptr || arg->Token().Kind == ustAggFunc || arg->Token().Text == "*");
    if (!count_rows) {
      if (arg == nullptr || arg->Token().Kind == ustAggFunc) return Unfit();
      argument = std::make_unique<TExprEvaluator>();
      argument->SetSqlNullSemantics(true);
      argument->SetCompareFunction(root->CompareFunction());
      argument->Prepare(root, arg);
    }
  } else if (first.Evaluator().HasRoot()) {
    first.Evaluator().SetCompareFunction(root->CompareFunction());
  }
  std::optional<TBuildColumn> first_column;
  if (!lookup.Aggregate && !first.Evaluator().HasRoot())
    first_column.emplace(*first.DataProvider, first.SourceFieldNo);
  lookup.Clear();
  bool fits = true;
  size_t walked = 0;
  std::string key;
  Variant value;
  result_set_->SetProviderMgr(provider_mgr_.get());
  result_set_->WalkRows([&] {
    if (++walked > row_limit) {
      fits = false;
      return false;
    }
    key.clear();
    for (TBuildColumn& column : key_columns) {
      bool missing;
      if (column.AppendKey(key, value, missing)) continue;
      if (missing) return true;  // "=" finds no outer row for it
      lookup.State = TCorrelatedLookup::TState::Never;
      fits = false;
      return false;
    }
    if (lookup.Aggregate) {
      if (count_rows)
        value = Variant(1);
      else
        argument->EvaluateValue(value);
      lookup.AddToAggregate(key, value);
    } else if (first.Evaluator().HasRoot()) {
      first.Evaluator().EvaluateValue(value);
      lookup.AddRow(key, value);
    } else {
      first_column->Read(value);
      lookup.AddRow(key, value);
    }
    return true;
  });
  walks.End();
  // The next run for a single row plans again.
  planned_ = false;
  if (!fits) lookup.Clear();
  return fits;
}

const std::vector<Variant>* TQvoQueryProviderItem::LookupRows() {
  using TState = TCorrelatedLookup::TState;
  if (!lookup_) {
    lookup_ = std::make_unique<TCorrelatedLookup>();
    if (!LookupShapeFits()) lookup_->State = TState::Never;
  }
  TCorrelatedLookup& lookup = *lookup_;
  if (lookup.State == TState::Never) return nullptr;
  if (lookup.State == TState::Watching) {
    if (++lookup.Runs < lookup.NextBuild) return nullptr;
    if (!BuildLookup(TCorrelatedLookup::kRowsPerRun * static_cast<size_t>(lookup.Runs))) {
      lookup.NextBuild = lookup.Runs * 2;
      return nullptr;
    }
    lookup.State = TState::Built;
  }
  std::string key;
  lookup.OuterSlots.resize(lookup.OuterNodes.size());
  for (size_t i = 0; i < lookup.OuterNodes.size(); ++i) {
    const Variant value = OuterReferenceValue(*lookup.OuterNodes[i], &lookup.OuterSlots[i]);
    if (value.IsNull() || value.IsEmpty()) {
      key.clear();
      key += 'n';  // no key part is 'n': it finds no rows (the aggregate over none)
      return &lookup.RowsOf(key);
    }
    if (!TCorrelatedLookup::AppendKey(value, key)) return nullptr;
  }
  return &lookup.RowsOf(key);
}

int TQvoQueryProviderItem::LookupFieldCount() const { return lookup_ ? lookup_->FieldCount : 0; }
