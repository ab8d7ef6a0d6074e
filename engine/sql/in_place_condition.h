// TInPlaceCondition takes from a search condition the comparisons of a number, date or time
// field with a number or date constant that the rest of the condition is ANDed to, and tests
// them on the bytes of a provider's loaded record without building a value. A record that
// fails one of them cannot satisfy the condition, so a filter drops it at once; when those
// comparisons are the whole condition, passing them is the verdict.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_tree.h"

// Whether a field of type is stored as a whole number StoredInteger reads.
bool IsStoredIntegerType(TFieldType type);
// The whole number stored at data for a field of such a type, as its value reads it.
int64_t StoredInteger(TFieldType type, const uint8_t* data);
// The value of the field at place in record image as the dataset gives it: Null, a whole or
// floating-point number, or a date-time as stored.
void StoredValue(const uint8_t* image, const TFieldPlace& place, Variant& value);

class TInPlaceCondition {
 public:
  // Collects the comparisons of root that provider can answer in place (none when the
  // provider gives no record image). sql_rules: a missing value makes a comparison unknown;
  // otherwise it sorts below every value, as the evaluator's two rule sets say.
  void Prepare(TQvoExprDataProvider& provider, const TQvoExprNode* root, bool sql_rules);
  bool Empty() const { return tests_.empty(); }
  // The collected comparisons make up the whole condition.
  bool Complete() const { return complete_; }
  // Whether every collected comparison is True for the provider's loaded record.
  bool Holds() const;
  // The same for the record image record (the provider's record layout).
  bool HoldsFor(const uint8_t* record) const;
  // Asks the processor for the bytes HoldsFor reads of record, which a scan tests a few
  // records later: a scan's records are found in memory, not computed, so reading them is
  // what it waits for.
  void Prefetch(const uint8_t* record) const {
    for (const TTest& test : tests_) {
      __builtin_prefetch(record + test.Place.NullFlagOffset);
      __builtin_prefetch(record + test.Place.DataOffset + 7);
    }
  }

 private:
  struct TTest {
    TFieldPlace Place;
    TExprOperator Op;  // with the field taken as the first operand
    bool IntegerCompare;  // integer field against an integer constant
    int64_t IntegerValue;
    double NumberValue;
  };
  // Adds node when it is such a comparison; false when it is not.
  bool Collect(const TQvoExprNode& node);
  bool Test(const TTest& test, const uint8_t* record) const;

  TQvoExprDataProvider* provider_ = nullptr;  // not owned
  std::vector<TTest> tests_;
  bool sql_rules_ = false;
  bool complete_ = false;
};
