// Result list generator: runs a condition over a list of record addresses with the expression
// evaluator and keeps the addresses that pass. Dataset filters and the query side use it to
// turn an index's candidate list, or a whole table's, into the records of a result.
#include "engine/sql/result_list_generator.h"

#include "engine/sql/expr_evaluator.h"
#include "engine/sql/in_place_condition.h"
#include "engine/storage/engine_errors.h"

namespace {

const char kContext[] = "TExprResultListGenerator.CreateResultList";

}  // namespace

void TExprResultListGenerator::CreateResultList(TQvoExprDataProvider& provider,
                                                const TQvoExprNode* root, bool sql_rules,
                                                TCompoundList& result, TCompoundList& source) {
  if (provider.CompareFunction() == nullptr) RaiseEngineError(10065, kContext);
  result.Clear();
  const TPointerList& items = source.Items();
  const TPointerList& companions = source.Companions();
  const int count = source.Count();
  if (root == nullptr) {
    for (int i = 0; i < count; ++i) result.Add(items.Items(i), companions.Items(i));
    return;
  }
  TExprEvaluator evaluator;
  if (clock_) evaluator.SetClock(clock_);
  evaluator.SetCompareFunction(provider.CompareFunction());
  evaluator.SetSqlNullSemantics(sql_rules);
  evaluator.Prepare(&provider, root);
  // Comparisons of plain fields with constants are answered from the record's bytes first;
  // only a record that passes them, and only when they are not the whole condition, goes
  // through the evaluator.
  TInPlaceCondition in_place;
  in_place.Prepare(provider, root, sql_rules);
  const bool evaluate = !in_place.Complete();
  for (int i = 0; i < count; ++i) {
    const TRecordAddress address = ItemToRecordAddress(items.Items(i));
    // A record that cannot be read is an error: judging it by the buffer of the record read
    // before would put a wrong address into the result.
    if (!provider.LoadRecord(address))
      RaiseEngineErrorFmt(8710, kContext, nullptr, "Record address %u", address);
    if (!in_place.Empty() && !in_place.Holds()) continue;
    if (evaluate) {
      evaluator.ResetValues();
      if (!evaluator.Evaluate()) continue;
    }
    result.Add(items.Items(i), companions.Items(i));
    if (passed_) {
      if (const uint8_t* image = provider.LoadedRecordImage()) passed_(address, image);
    }
  }
}
