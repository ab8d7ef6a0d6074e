// TExprResultListGenerator filters a list of record addresses through an expression: the
// addresses whose record satisfies the condition make up the result list.
#pragma once

#include <functional>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_tree.h"
#include "engine/storage/engine_lists.h"
#include "platform/core/date_time.h"

// Told of each record that passes, with its image as loaded (valid during the call only).
using TPassedRecordSink = std::function<void(TRecordAddress address, const uint8_t* image)>;

class TExprResultListGenerator {
 public:
  // Clears result, then adds (address, companion) of every entry of source whose record, loaded
  // through provider, satisfies root under the chosen NULL rules; without a root every entry
  // of source. source is only read. Raises engine error 10065 when provider has no string
  // comparison and 8710
  // ("Record was not found") when a record of source cannot be loaded.
  void CreateResultList(TQvoExprDataProvider& provider, const TQvoExprNode* root, bool sql_rules,
                        TCompoundList& result, TCompoundList& source);
  // The clock for CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP; the system clock when
  // not set.
  void SetClock(TNowFunction clock) { clock_ = std::move(clock); }
  // Hears of every record that passes and was loaded (not the entries kept without a root).
  // The image may be the record's bytes in a cached page, valid during the call only: the
  // sink copies what it keeps and reads nothing of the file.
  void SetPassedRecordSink(TPassedRecordSink sink) { passed_ = std::move(sink); }

 private:
  TNowFunction clock_;
  TPassedRecordSink passed_;
};
