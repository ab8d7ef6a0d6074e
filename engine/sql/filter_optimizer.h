// The filter optimizer: before a dataset filter is evaluated record by record, it prepares the
// constants of the parsed condition, finds the comparisons that one of the table's B-tree
// indexes can answer, collects their record addresses with range walks and combines those
// lists along AND and OR. For the whole condition it then tells the filter evaluator whether
// the index result is the exact answer (no record is read), a superset that still has to be
// evaluated, or of no use. Using an index never changes which records pass: every answer it
// calls exact is exactly what row-by-row evaluation under the active NULL rules accepts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_evaluator.h"
#include "engine/sql/expr_tree.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/key_entry.h"
#include "platform/db/variant.h"

class TBTree;
class TKeyFields;

// How much of a condition the indexes answer.
enum TOptimizerState : uint8_t {
  osNone = 0,     // no index help: every record is evaluated
  osPartial = 1,  // Records is a superset of the answer: evaluate them
  osFull = 2,     // Records is the answer
};

// The index searches of one B-tree. Every search appends (record address, RecNo) pairs of the
// entries whose first key field satisfies the condition, walking in key order; the entries
// collected by one search are distinct. Ascending and descending first key fields give the
// same sets.
class TIndexDataInterface {
 public:
  // tree: not owned; must be open while searches run.
  explicit TIndexDataInterface(TBTree* tree) : tree_(tree) {}

  // The seek type of the operator's bound (0 last below, 1 last at or below, 3 first at or
  // above, 4 first above) for an ascending or descending first key field. Operators without
  // one raise 8581 "Unexpected seek type in Internal Find".
  static int MapRelOpToSearchType(TExprOperator op, bool descending);

  // Entries with first key field `op value` for op coEQ, coNE, coGT, coLT, coGE, coLE, coIN
  // (as coEQ) and coLIKE (value: the pattern). With partial (a "starts with" constant, or
  // LIKE) the entries from the literal prefix of value on are taken: a superset of the
  // matches. Absent (NULL) keys are taken where the filter rule lets them pass (coLT, coLE,
  // coNE) and never under SQL rules. REQUIRES: value is usable for the first key field
  // (ValueFitsKey); op one of the above.
  void SearchRelOp(TExprOperator op, const Variant& value, TCompoundList& list, bool partial,
                   bool sql_rules);
  // Entries with low <= first key field <= high, in one walk; with low_inclusive or
  // high_inclusive false that end is left out.
  void SearchBetween(const Variant& low, const Variant& high, TCompoundList& list,
                     bool low_inclusive = true, bool high_inclusive = true);
  // One end of a range of values of a key field; not Set = open.
  struct TKeyBound {
    bool Set = false;
    Variant Value;
    bool Inclusive = true;
  };
  // Entries whose leading key fields equal prefix (one present value each, fitting its field)
  // and whose next key field, when low or high is set, is present and lies between them; in
  // key order. A descending next field gives the same set.
  void SearchPrefixRange(const std::vector<Variant>& prefix, const TKeyBound& low,
                         const TKeyBound& high, TCompoundList& list);
  // A batch of SearchPrefixRange look-ups about to run one after another, one per prefix
  // (each as that search takes it), with the same low and high: the index blocks their
  // searches will read are asked for ahead level by level, and the record addresses of the
  // entries within each range in its first leaf are appended to records, at most most in all
  // (TBTree::AskRangesAhead). Nothing of the tree's cursor or search key changes. Returns how
  // many blocks were asked for that the page cache did not hold.
  size_t AskPrefixRangesAhead(const std::vector<std::vector<Variant>>& prefixes,
                              const TKeyBound& low, const TKeyBound& high,
                              std::vector<uint32_t>& records, size_t most);
  // The entries such a search passes over, counted through the index without walking them
  // (absent values of the ranged field included).
  uint32_t CountPrefixRange(const std::vector<Variant>& prefix, const TKeyBound& low,
                            const TKeyBound& high);
  // The literal prefix of a LIKE pattern (the text before its first "%" or "_"); other
  // operators give text unchanged. The prefix is the lowest key a match can have.
  static std::string MakePartialKey(TExprOperator op, const std::string& text);
  // Search key: the first key field gets value in compare mode, every further one mode.
  void SetSearchKey(int mode, const Variant& value);

  // Whether value can stand for a value of the first key field without changing the
  // comparison: its type matches the field's and converts without loss.
  bool ValueFitsKey(const Variant& value) const;
  bool Descending() const;
  TBTree* Tree() const { return tree_; }

 private:
  // One end of a range of first-key values; none = open.
  struct TBound {
    bool set = false;
    Variant value;
    bool inclusive = true;
  };
  // Appends the entries between the value bounds low and high (in value order) whose first
  // key field is present (nulls false) or absent (nulls true).
  void CollectValueRange(const TBound& low, const TBound& high, bool nulls, TCompoundList& list);
  // Positions on the last entry within a key-order end bound (end) or on the first entry
  // within a start bound; an open bound is the last or first entry. False when none.
  bool SeekBound(const TBound& bound, bool end);
  // Positions by seek type on value's first key field only; false when there is no entry.
  bool SeekFirstField(const Variant& value, int seek_type);
  // The values and modes of the key of prefix and one end of the next field's range (an open
  // one below or, end, above every value); the number of leading fields it compares.
  int PrefixKey(const std::vector<Variant>& prefix, const TKeyBound& bound, bool end,
                Variant& values, TModeList& modes) const;
  // Makes the search key of prefix and one end of the next field's range (an open one below
  // or, end, above every value) with its modes; the number of leading fields it compares.
  int SetPrefixSearchKey(const std::vector<Variant>& prefix, const TKeyBound& bound, bool end,
                         TModeList& modes);
  // Positions on the first (or, end, the last) entry whose leading fields equal prefix and
  // whose next field is within bound in key order; false when there is none.
  bool SeekPrefixBound(const std::vector<Variant>& prefix, const TKeyBound& bound, bool end);
  // The RecNos of the first and last entry of a prefix range; false when it is empty.
  bool PrefixRangeRecNos(const std::vector<Variant>& prefix, const TKeyBound& low,
                         const TKeyBound& high, uint32_t& first, uint32_t& last);

  TBTree* tree_;  // not owned
};

// One index the filter can use: its name, key fields and search interface.
class TIndexQueryItem {
 public:
  TIndexQueryItem() = default;
  TIndexQueryItem(const TIndexQueryItem&) = delete;
  TIndexQueryItem& operator=(const TIndexQueryItem&) = delete;

  // Frees the old interface and makes a new one over tree (not owned).
  void SetTree(TBTree* tree);

  const TKeyFields* KeyFields = nullptr;  // the index's key fields in key order; not owned
  std::string IndexName;
  std::unique_ptr<TIndexDataInterface> Index;  // owned
};

// The indexes of the filtered table, in the table's index order.
class TIndexQueryMgr {
 public:
  TIndexQueryItem& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TIndexQueryItem& Items(int index) const { return *items_[static_cast<size_t>(index)]; }
  void Clear() { items_.clear(); }
  // The first item whose leading key fields carry the names of the comma list names (ignoring
  // case), every string key field among them having CaseInsensitive equal to
  // case_insensitive; nullptr when none.
  TIndexQueryItem* FindForFields(const std::string& names, bool case_insensitive) const;

 private:
  std::vector<std::unique_ptr<TIndexQueryItem>> items_;  // owned
};

// The analysis of one expression node.
struct TExprOptimizerNode {
  TExprOptimizerNode* Left = nullptr;   // analysis of the first operand (AND and OR only)
  TExprOptimizerNode* Right = nullptr;  // analysis of the second operand
  std::unique_ptr<TExprOptimizerNode> Next;  // the manager's chain of all nodes, newest first
  TQvoExprNode* Expr = nullptr;              // not owned
  TIndexDataInterface* Index = nullptr;      // the index that answers the node; not owned
  TOptimizerState State = osNone;
  TCompoundList Records;        // addresses (RecNo of the searched index as companions)
  // An AND node of a lower and an upper bound on one index (BETWEEN, or field > a AND
  // field <= b), answered by one walk between them; the two comparisons, not owned.
  bool Between = false;
  TQvoExprNode* LowBound = nullptr;
  TQvoExprNode* HighBound = nullptr;
};

// Owner of the analysis of one condition.
class TExprOptimizerMgr {
 public:
  TExprOptimizerMgr() = default;
  TExprOptimizerMgr(const TExprOptimizerMgr&) = delete;
  TExprOptimizerMgr& operator=(const TExprOptimizerMgr&) = delete;

  // Frees every optimizer node.
  void Clear();
  // Folds constant subexpressions and normalises constants in place (see the .cpp).
  void PrepareConstants(TQvoExprNode* node);
  // Clear, then Root := the analysis of root.
  void Build(TQvoExprNode* root);
  // Runs the index searches of every node that has an index.
  void SearchIndexes();
  // Combines the lists of the children up to Root.
  void CombineLists();

  TExprOptimizerNode* Root() const { return root_; }
  void SetIndexQueries(TIndexQueryMgr* queries) { index_queries_ = queries; }
  void SetSqlNullSemantics(bool value) { sql_rules_ = value; }

 private:
  TExprOptimizerNode* NewNode(TQvoExprNode* expr);
  TExprOptimizerNode* AnalyseNode(TQvoExprNode* node);
  // field op constant, field LIKE pattern, field IN (constants).
  TExprOptimizerNode* AnalyseComparison(TQvoExprNode* node);
  TExprOptimizerNode* AnalyseInList(TQvoExprNode* node);
  TIndexDataInterface* FindIndexForField(const std::string& name, bool case_insensitive) const;
  void Search(TExprOptimizerNode& node);
  void Combine(TExprOptimizerNode& node);

  TExprOptimizerNode* root_ = nullptr;        // top of the analysis; in the chain
  std::unique_ptr<TExprOptimizerNode> head_;  // chain of all nodes; owned
  TIndexQueryMgr* index_queries_ = nullptr;   // not owned
  TQvoOpEvaluator op_evaluator_;
  bool sql_rules_ = false;  // the NULL rules the condition is evaluated under
};

// The optimizer as the filter evaluator drives it: SetRoot and Analyse after parsing, then
// SearchIndexes and CombineLists; RootState and RootList decide what is evaluated.
class TFilterOptimizer {
 public:
  // index_queries: not owned.
  explicit TFilterOptimizer(TIndexQueryMgr* index_queries) : index_queries_(index_queries) {}

  // The parsed condition's root (not owned; nullptr for an empty filter).
  void SetRoot(TQvoExprNode* root) { root_ = root; }
  // Prepares the constants of the tree and analyses it.
  void Analyse();
  // Frees the analysis.
  void Reset() { mgr_.Clear(); }
  TOptimizerState RootState() const;
  // Records of the root's analysis; nullptr without one.
  TCompoundList* RootList() const;
  // REQUIRES: a root is set (else EAssertionFailed "Expr root is not assigned"). Searches
  // when RootState is not osNone.
  void SearchIndexes();
  void CombineLists();
  void SetSqlNullSemantics(bool value) { mgr_.SetSqlNullSemantics(value); }

 private:
  TIndexQueryMgr* index_queries_;  // not owned
  TQvoExprNode* root_ = nullptr;   // not owned
  TExprOptimizerMgr mgr_;
};

// Record list operations, n log n in the list sizes.
// Entries of smaller that larger holds, in smaller's order with its companions.
void IntersectRecordLists(TCompoundList& smaller, TCompoundList& larger, TCompoundList& result);
// larger, then the entries of smaller that larger does not hold.
void UniteRecordLists(TCompoundList& larger, TCompoundList& smaller, TCompoundList& result);
// Copies source into result (which is emptied first).
void CopyRecordList(TCompoundList& source, TCompoundList& result);
