// TQvoBaseFilterEvaluator turns a dataset filter into the list of record addresses that pass
// it: it parses the filter text as a search condition over one table (or takes an already
// parsed expression), lets the filter optimizer answer what the table's indexes can, evaluates
// the rest record by record through a data provider, and hands over the result in index order.
// The descendant bound to a table (filter_mgr.h) sets the provider, the table list and the
// index queries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_parser.h"
#include "engine/sql/filter_optimizer.h"
#include "engine/sql/pre_parser.h"
#include "engine/sql/result_list_generator.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/filter_hook.h"
#include "platform/db/dataset.h"

class TQvoBaseFilterEvaluator {
 public:
  TQvoBaseFilterEvaluator();
  virtual ~TQvoBaseFilterEvaluator();
  TQvoBaseFilterEvaluator(const TQvoBaseFilterEvaluator&) = delete;
  TQvoBaseFilterEvaluator& operator=(const TQvoBaseFilterEvaluator&) = delete;

  // provider, tables: not owned; must outlive the evaluator's use.
  void SetProvider(TQvoExprDataProvider* provider) { provider_ = provider; }
  void SetTables(TTableList* tables) { tables_ = tables; }
  void SetFilterText(const std::string& text) { filter_text_ = text; }
  // TFilterOptions bits: foCaseInsensitive, foNoPartialCompare.
  void SetFilterOptions(uint8_t options) { filter_options_ = options; }
  void SetSqlNullSemantics(bool value) { sql_null_semantics_ = value; }
  void SetQueryMode(bool value) { query_mode_ = value; }
  // Hears of each record the condition is evaluated on and passes, with its image.
  void SetPassedRecordSink(TPassedRecordSink sink) { generator_.SetPassedRecordSink(std::move(sink)); }

  // Empties every list, resets the pre-parser and frees the optimizer's analysis.
  void Reset();
  // Parses the filter text and computes FilteredList; false (lists empty) when the text does
  // not parse, with the parser's message in GetErrorText. Evaluation errors propagate.
  bool Evaluate();
  // Filters by a parsed expression (copied; nothing happens for nullptr). With replace, or
  // when no filter text was parsed before, the expression stands alone; otherwise op (coAND
  // or coOR) joins it to the last parsed filter text's condition. Adds the elapsed time to
  // the engine log's counter "BaseFilterEvaluator.AssignExpr time".
  void AssignExpr(const TQvoExpr* expr, bool replace, TExprOperator op);
  // How much of expr (parsed as AssignExpr parses it) the table's indexes answer, without
  // searching them or reading a record; the analysis is freed again.
  TOptimizerState IndexState(const TQvoExpr& expr);
  // The parser's error text with the position of the error.
  std::string GetErrorText() const { return parser_->GetErrorText(); }
  int GetFirstRecNo() const { return provider_ ? provider_->FirstRecordNumber() : 0; }

  // Every record of the table's current index within the active range, in index order, with
  // RecNos as companions. Not filled in query mode when the indexes answer the root.
  TCompoundList& MasterList() { return master_list_; }
  // The records that passed: in master-list order, in query mode in address order.
  TPointerList& FilteredList() { return filtered_list_; }
  TFilterOptimizer& Optimizer() { return *optimizer_; }
  TIndexQueryMgr& IndexQueries() { return *index_queries_; }
  TQvoExprDataProvider* Provider() const { return provider_; }
  bool QueryMode() const { return query_mode_; }
  const std::string& FilterText() const { return filter_text_; }
  uint8_t FilterOptions() const { return filter_options_; }
  bool SqlNullSemantics() const { return sql_null_semantics_; }

 private:
  bool ParseFilterText();
  // Gives the parser the options and the table list.
  void ConfigureParser();
  void Optimize();
  bool Run();
  void CollectCandidates();

  TCompoundList master_list_;
  std::unique_ptr<TQvoPreParser> pre_parser_;         // owned
  std::unique_ptr<TQvoExprParser> parser_;            // owned; validates fields
  std::unique_ptr<TIndexQueryMgr> index_queries_;     // owned
  std::unique_ptr<TFilterOptimizer> optimizer_;       // owned; over index_queries_
  TExprResultListGenerator generator_;
  TQvoExprDataProvider* provider_ = nullptr;          // not owned
  std::unique_ptr<TQvoExpr> saved_expr_;              // copy of the last parsed filter text's
                                                      // tree; nullptr when none
  bool sql_null_semantics_ = false;
  std::string filter_text_;
  uint8_t filter_options_ = 0;
  TTableList* tables_ = nullptr;  // not owned
  TPointerList filtered_list_;
  TCompoundList candidates_;      // records still to be evaluated
  TSortedList accepted_;          // records that passed
  bool query_mode_ = false;
};
