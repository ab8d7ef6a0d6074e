// Filter evaluator: the SQL side's answer to "which records of this table pass the filter".
// It sits above the expression parser, the filter optimizer and the result list generator and
// below the filter manager, which binds it to a dataset. Records are read only for the
// candidates the indexes leave open; when the optimizer answers the whole condition no record
// is read at all.
#include "engine/sql/filter_evaluator.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/storage/db_logger.h"
#include "platform/core/exception.h"
#include "platform/core/tick.h"

namespace {

// Sorts a record list by address, keeping each companion with its address.
void SortByAddress(TCompoundList& list) {
  // The order ComparePointerValues gives: the addresses as numbers.
  const std::vector<void*>& items = list.Items().Data();
  const bool sorted = std::is_sorted(items.begin(), items.end(), [](void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  });
  if (sorted) {  // a list read in address order, as a whole table's usually is
    list.SetItemsSorted(true);
    return;
  }
  std::vector<std::pair<void*, void*>> entries;
  entries.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i)
    entries.emplace_back(list.GetItem(i), list.Companions().Items(i));
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return ComparePointerValues(a.first, b.first) < 0;
  });
  list.Clear();
  for (const auto& [item, companion] : entries) list.Add(item, companion);
  list.SetItemsSorted(true);
}

}  // namespace

TQvoBaseFilterEvaluator::TQvoBaseFilterEvaluator()
    : pre_parser_(std::make_unique<TQvoPreParser>()),
      parser_(std::make_unique<TQvoExprParser>()),
      index_queries_(std::make_unique<TIndexQueryMgr>()),
      optimizer_(std::make_unique<TFilterOptimizer>(index_queries_.get())) {
  parser_->SetValidateFields(true);
}

TQvoBaseFilterEvaluator::~TQvoBaseFilterEvaluator() = default;

void TQvoBaseFilterEvaluator::Reset() {
  master_list_.Clear();
  filtered_list_.Clear();
  candidates_.Clear();
  accepted_.Clear();
  pre_parser_->SetSQL(std::string());
  optimizer_->Reset();
}

void TQvoBaseFilterEvaluator::ConfigureParser() {
  parser_->Reset();
  parser_->SetCaseInsensitive((filter_options_ & foCaseInsensitive) != 0);
  parser_->SetPartialCompare((filter_options_ & foNoPartialCompare) == 0);
  parser_->SetTableList(tables_);
}

bool TQvoBaseFilterEvaluator::Evaluate() {
  Reset();
  if (provider_) provider_->Prepare();
  if (!ParseFilterText()) return false;
  Optimize();
  return Run();
}

bool TQvoBaseFilterEvaluator::ParseFilterText() {
  Reset();
  pre_parser_->SetSQL(filter_text_);
  pre_parser_->SetNested(true);
  pre_parser_->Parse();
  ConfigureParser();
  TParserStack* stack = pre_parser_->StackCount() > 0 ? pre_parser_->Stack(0) : nullptr;
  const bool ok = stack == nullptr || parser_->Parse(kExprFull, stack);
  saved_expr_.reset();
  if (parser_->Root()) {
    saved_expr_ = std::make_unique<TQvoExpr>();
    saved_expr_->CopyTree(parser_->Root());
  }
  return ok && !parser_->HasError();
}

void TQvoBaseFilterEvaluator::Optimize() {
  optimizer_->SetRoot(parser_->Root());
  optimizer_->SetSqlNullSemantics(sql_null_semantics_);
  optimizer_->Analyse();
}

void TQvoBaseFilterEvaluator::AssignExpr(const TQvoExpr* expr, bool replace, TExprOperator op) {
  if (expr == nullptr) return;
  Reset();
  ConfigureParser();
  const bool join_saved = !replace && saved_expr_ != nullptr;
  if (join_saved) parser_->CombineWith(*saved_expr_, true, op);
  parser_->CombineWith(*expr, !join_saved, op);
  const uint64_t start = MonotonicMilliseconds();
  Optimize();
  Run();
  DBLogger().AddTiming("BaseFilterEvaluator.AssignExpr time",
                       static_cast<int64_t>(MonotonicMilliseconds() - start));
}

TOptimizerState TQvoBaseFilterEvaluator::IndexState(const TQvoExpr& expr) {
  Reset();
  ConfigureParser();
  parser_->CombineWith(expr, true, coAND);
  Optimize();
  const TOptimizerState state = optimizer_->RootState();
  Reset();
  return state;
}

void TQvoBaseFilterEvaluator::CollectCandidates() {
  const TOptimizerState state = optimizer_->RootState();
  // Outside query mode the result is given in the order of the master list, so it is needed.
  if (!query_mode_) provider_->LoadRecordList(master_list_);
  if (state != osNone) {
    optimizer_->SearchIndexes();
    optimizer_->CombineLists();
  }
  switch (state) {
    case osFull: {
      TCompoundList& root_list = *optimizer_->RootList();
      for (int i = 0; i < root_list.Count(); ++i) accepted_.Add(root_list.GetItem(i));
      break;
    }
    case osPartial:
      CopyRecordList(*optimizer_->RootList(), candidates_);
      break;
    case osNone:
      // A query's result is in address order: every record is a candidate, read straight
      // into the list without a copy in the master order first.
      if (query_mode_) {
        candidates_.Clear();
        provider_->LoadRecordList(candidates_);
      } else {
        CopyRecordList(master_list_, candidates_);
      }
      break;
  }
}

bool TQvoBaseFilterEvaluator::Run() {
  Assert(provider_ != nullptr, "The Data provider is not assigned");
  filtered_list_.Clear();
  CollectCandidates();
  if (optimizer_->RootState() != osFull) {
    SortByAddress(candidates_);
    TCompoundList passed;
    generator_.CreateResultList(*provider_, parser_->Root(), sql_null_semantics_, passed,
                                candidates_);
    for (int i = 0; i < passed.Count(); ++i) accepted_.Add(passed.GetItem(i));
  }
  accepted_.SortForSearch(ComparePointerValues);
  if (query_mode_) {
    filtered_list_.Assign(accepted_);
    // A list long enough to be sorted for searching is in this order already.
    if (!accepted_.Sorted()) filtered_list_.Sort(ComparePointerValues);
  } else {
    for (int i = 0; i < master_list_.Count(); ++i)
      if (accepted_.IndexOf(master_list_.GetItem(i)) >= 0)
        filtered_list_.Add(master_list_.GetItem(i));
  }
  return true;
}
