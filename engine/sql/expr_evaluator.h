// Evaluation of expression trees. TQvoOpEvaluator holds the meaning of the operators
// (arithmetic, logic and comparison under the two NULL rule sets); TExprEvaluator computes a
// tree for the record that its data provider has loaded, reaching sub-queries through the
// providers attached to sub-query nodes.
#pragma once

#include <memory>
#include <vector>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_tree.h"
#include "platform/core/date_time.h"
#include "platform/db/variant.h"

// Operator semantics. Unassigned is the unknown result. Under SQL rules a comparison with a
// missing operand is unknown; under filter rules a missing value (Null, or the Unassigned of
// arithmetic on Null) sorts below every value, so Name <> 'x' holds for an empty Name.
class TQvoOpEvaluator {
 public:
  // coADD (texts concatenate), coSUB, coMINUS, coMUL, coDIV (real quotient) by the variant
  // rules; Unassigned when either operand is Null or Unassigned, and for other operators.
  // Throws EVariantError "Division by zero".
  Variant EvaluateArithmetic(TExprOperator op, const Variant& first, const Variant& second) const;
  // coISBLANK, coNOTBLANK, coNOT, coAND, coOR; Null and Unassigned operands count as missing.
  // coAND is unknown when either operand is missing; coOR with one operand present is True
  // only when that operand is True; other operators give Unassigned.
  Variant EvaluateLogical(TExprOperator op, const Variant& first, const Variant& second) const;
  // coEQ .. coLE and coLIKE (equality) on two values; sql_rules selects the NULL rule set.
  // Other operators give False.
  Variant EvaluateCompare(TExprOperator op, const Variant& first, const Variant& second,
                          bool sql_rules) const;
  // EvaluateCompare gives a present True.
  bool CompareIsTrue(TExprOperator op, const Variant& first, const Variant& second,
                     bool sql_rules) const;
};

// The evaluation twin of one expression node.
struct TExprEvaluatorNode {
  TExprEvaluatorNode* First = nullptr;                    // first operand's node, chained
  std::unique_ptr<TExprEvaluatorNode> Next;               // evaluator's chain of operand nodes
  TExprEvaluatorNode* Second = nullptr;                   // second operand's node, chained
  const TQvoExprNode* Expr = nullptr;                     // the expression node, not owned
  const TInternalFieldItem* Field = nullptr;              // field nodes: the provider's field item
  Variant Value = Variant::Null();                        // value computed in the current pass
  std::vector<std::unique_ptr<TExprEvaluatorNode>> Args;  // owned, not chained
  TQvoExprDataProvider* Provider = nullptr;               // field nodes: where the value comes from
};

// Computes one expression tree for the record a provider has loaded. CURRENT_DATE,
// CURRENT_TIME and CURRENT_TIMESTAMP take the clock reading made when the evaluator is
// prepared, so one statement run sees one moment everywhere.
class TExprEvaluator {
 public:
  TExprEvaluator();
  ~TExprEvaluator();
  TExprEvaluator(const TExprEvaluator&) = delete;
  TExprEvaluator& operator=(const TExprEvaluator&) = delete;

  // Stores provider (not owned) and builds the evaluation tree of root (not owned; both must
  // outlive the evaluator's use). Reads the clock. Throws EAssertionFailed when a qualifier
  // names no source or a field is missing. Takes the provider's string comparison when none
  // was set.
  void Prepare(TQvoExprDataProvider* provider, const TQvoExprNode* root);
  // True only when the root's value is present and True; false without a root.
  bool Evaluate();
  // The root's value; Unassigned without a root.
  void EvaluateValue(Variant& value);
  // Sets every chained node's last value to Null; call after loading each record.
  void ResetValues();
  bool HasRoot() const { return root_ != nullptr; }

  void SetCompareFunction(TKeyCompareFunc compare) { compare_ = compare; }
  // true: SQL rules for NULL; false: filter rules.
  void SetSqlNullSemantics(bool sql_rules) { sql_rules_ = sql_rules; }
  // The clock for CURRENT_*; the system clock by default.
  void SetClock(TNowFunction clock) { clock_ = std::move(clock); }
  // The moment the CURRENT_* values come from (read by Prepare).
  TDateTime StatementTime() const { return statement_time_; }

 private:
  std::unique_ptr<TExprEvaluatorNode> Build(const TQvoExprNode* expr);
  // A node for expr at the head of the chain.
  TExprEvaluatorNode* NewChained(const TQvoExprNode* expr);
  void ResolveField(TExprEvaluatorNode& node);
  // Computes node's subtree and returns (and keeps in node.Value) its value; the reference
  // stays valid until the node is evaluated or reset again.
  const Variant& EvaluateNode(TExprEvaluatorNode& node);
  // The node's own step once its operands hold their values.
  Variant Combine(TExprEvaluatorNode& node);
  // The value an operand computed in this pass; Null when there is no operand.
  const Variant& OperandValue(const TExprEvaluatorNode* node) const;
  Variant EvaluateField(TExprEvaluatorNode& node);
  Variant EvaluateConstant(const TQvoExprNode& expr) const;
  Variant EvaluateRelational(TExprEvaluatorNode& node);
  Variant CompareStrings(TExprEvaluatorNode& node, const Variant& first, const Variant& second);
  Variant EvaluateSubqueryCompare(TExprEvaluatorNode& node, bool sub_on_left);
  Variant EvaluateDualSubqueries(TExprEvaluatorNode& node);
  Variant EvaluateSubqueryValue(TExprEvaluatorNode& node);
  Variant EvaluateIn(TExprEvaluatorNode& node);
  Variant EvaluateLike(TExprEvaluatorNode& node);
  Variant EvaluateFunction(TExprEvaluatorNode& node);
  Variant EvaluateStringFunction(TExprEvaluatorNode& node);
  Variant EvaluateCast(TExprEvaluatorNode& node);
  Variant EvaluateExtract(TExprEvaluatorNode& node);

  std::unique_ptr<TExprEvaluatorNode> root_;  // owned
  std::unique_ptr<TExprEvaluatorNode> head_;  // chain of operand nodes; owned
  TQvoExprDataProvider* provider_ = nullptr;  // not owned
  TKeyCompareFunc compare_ = nullptr;
  bool sql_rules_ = false;
  TQvoOpEvaluator op_evaluator_;
  // One step of EvaluateNode's work list: a node and whether its operands are queued.
  struct TWorkFrame {
    TExprEvaluatorNode* node;
    bool operands_done;
  };
  // EvaluateNode's work list, kept between calls so evaluating a record allocates nothing.
  // Nested calls (IN lists, function arguments) work above the entries of the call below.
  std::vector<TWorkFrame> work_;
  TNowFunction clock_;
  TDateTime statement_time_ = 0;
};
