// Result list generator: runs a condition over a list of record addresses with the expression
// evaluator and keeps the addresses that pass. Dataset filters and the query side use it to
// turn an index's candidate list, or a whole table's, into the records of a result.
#include "engine/sql/result_list_generator.h"

#include <algorithm>
#include <vector>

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
  // Where the records' bytes stand in memory already (pages the cache holds), the in-place
  // comparisons are made on them there, a batch of records at a time: a record that fails
  // them is never copied, and one that passes is loaded only for the rest of the condition.
  // Loading or evaluating may read the file, after which the batch's images are given up;
  // the batches then start small again, so that records that pass often cost few images
  // found for nothing.
  constexpr int kPeekBatch = 64;
  constexpr int kAhead = 8;  // records whose bytes are asked for before they are tested
  TRecordAddress batch[kPeekBatch];
  const uint8_t* images[kPeekBatch];
  int batch_first = 0, batch_end = 0;  // images[k] is the record of entry batch_first + k
  int batch_size = kPeekBatch;
  int no_peek_before = in_place.Empty() ? count : 0;
  // Records not at hand are read one by one, each waiting for the disk in turn when its page
  // is not in the system's cache either: before the first of them, the pages of it and of the
  // records after it are asked for together (a batch that grows as more are missed), so that
  // the reads find them read or on their way.
  constexpr int kFirstAskAhead = 64;
  constexpr int kMostAskAhead = 1024;
  int asked_before = 0;  // records before this entry were asked for
  int ask_size = kFirstAskAhead;
  std::vector<TRecordAddress> asked;
  for (int i = 0; i < count; ++i) {
    const TRecordAddress address = ItemToRecordAddress(items.Items(i));
    if (i >= batch_end && i >= no_peek_before) {
      const int n = std::min(batch_size, count - i);
      batch_size = std::min(kPeekBatch, 2 * batch_size);
      for (int k = 0; k < n; ++k) batch[k] = ItemToRecordAddress(items.Items(i + k));
      batch_first = i;
      batch_end = i + provider.PeekRecords(batch, n, images);
      // Records not at hand are read (and so may come into the cache) before the next try.
      if (batch_end == i) no_peek_before = i + kPeekBatch;
      for (int k = i; k < std::min(batch_end, i + kAhead); ++k)
        in_place.Prefetch(images[k - batch_first]);
    }
    if (i + kAhead < batch_end) in_place.Prefetch(images[i + kAhead - batch_first]);
    const uint8_t* image = i < batch_end ? images[i - batch_first] : nullptr;
    if (image != nullptr) {
      if (!in_place.HoldsFor(image)) continue;
      if (!evaluate) {
        result.Add(items.Items(i), companions.Items(i));
        if (passed_) passed_(address, image);
        continue;
      }
    }
    if (batch_end > i + 1) batch_size = 1;
    batch_end = 0;
    if (image == nullptr && i >= asked_before) {
      const int n = std::min(ask_size, count - i);
      asked.clear();
      for (int k = 0; k < n; ++k) asked.push_back(ItemToRecordAddress(items.Items(i + k)));
      std::sort(asked.begin(), asked.end());
      provider.AskRecordsAhead(asked.data(), n);
      asked_before = i + n;
      ask_size = std::min(kMostAskAhead, 2 * ask_size);
    }
    // A record that cannot be read is an error: judging it by the buffer of the record read
    // before would put a wrong address into the result.
    if (!provider.LoadRecord(address))
      RaiseEngineErrorFmt(8710, kContext, nullptr, "Record address %u", address);
    if (image == nullptr && !in_place.Empty() && !in_place.Holds()) continue;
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
