// TCorrelatedLookup: the rows of a correlated sub-query for every value of its outer
// references at once, so that the sub-query need not run again for each outer row.
//
// It serves a SELECT of one table without GROUP BY, HAVING, DISTINCT or sub-queries of its
// own, whose WHERE reads the outer row only in top-level conjuncts "column = outer reference".
// Such a sub-query is run once without those conjuncts, and its rows that have a value in
// each of the columns are hashed by the columns' values:
// per key the first result column of every row, or, for a lone aggregate column (COUNT, SUM,
// AVG, MAX, MIN without DISTINCT), the aggregate over the key's rows. An outer row then finds
// its rows by its own values; a missing value finds none, as "=" finds none.
//
// Keys are numbers only (integers and floating-point values, compared as numbers, as "="
// compares them): a column holding anything else leaves the sub-query to run for each row,
// and an outer value of another kind runs it for that row.
//
// The sub-query runs for single rows first, as before: the whole run is worth it only once
// enough outer rows asked. A build that walks more rows than the single runs so far could
// have afforded is given up and tried again after twice as many runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/sql/aggregate_result.h"
#include "engine/sql/expr_tree.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

class TQvoExprDataProvider;
class TQvoQueryProviderItem;

class TCorrelatedLookup {
 public:
  // Where an outer reference's value was found last: the statements looked in on the way
  // (each with the stamp of its plan) and the provider and field that answered. It holds
  // while every stamp does and none of those statements tests HAVING.
  struct TOuterSlot {
    std::vector<std::pair<const TQvoQueryProviderItem*, uint64_t>> Scopes;
    TQvoExprDataProvider* Source = nullptr;  // none: looked for again at every use
    int FieldNo = -1;
  };

  enum class TState { Watching, Built, Never };
  // Runs for single rows before the first build, and rows a build may walk per run so far.
  static constexpr int kFirstBuild = 8;
  static constexpr size_t kRowsPerRun = 512;

  // Appends value's key part to key: false when the value is no number (Null included).
  static bool AppendKey(const Variant& value, std::string& key);
  // The same for a whole number, and for a floating-point one (false for NaN).
  static void AppendInteger(int64_t value, std::string& key);
  static bool AppendNumber(double number, std::string& key);

  TState State = TState::Watching;
  int Runs = 0;                    // runs for single rows so far
  int NextBuild = kFirstBuild;     // the run count at which a build is tried
  // The conjuncts' outer references (nodes of the parsed WHERE) and inner columns, in order.
  std::vector<const TQvoExprNode*> OuterNodes;
  std::vector<TOuterSlot> OuterSlots;  // one per outer node
  std::vector<std::string> Columns;
  bool Aggregate = false;
  uint8_t AggregateKind = 0;       // TFuncResultItem::FunctionKind
  TFieldType AggregateType = ftUnknown;  // the result column's type
  int FieldCount = 0;              // result columns

  // The rows of key: the first column's values, or the aggregate's one value.
  const std::vector<Variant>& RowsOf(const std::string& key);
  // Starts a build: every key forgotten.
  void Clear();
  void AddRow(const std::string& key, const Variant& value);
  void AddToAggregate(const std::string& key, const Variant& value);

 private:
  std::unordered_map<std::string, std::vector<Variant>> rows_;
  std::unordered_map<std::string, TFuncResultItem> aggregates_;
  std::vector<Variant> found_;  // the aggregate's value for the key asked last
  const std::vector<Variant> none_;
};
