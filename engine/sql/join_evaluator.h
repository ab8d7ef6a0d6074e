// Join evaluation: how a join provider finds, for each row of its outer side, the matching
// rows of its inner side. TJoinAnalyser turns the join condition into a small tree of
// TJoinExprNode and decides whether the join can run as a hash join (a tree of AND and OR over
// equalities of fields of the two sides, with a table on the inner side) and which side is
// hashed. TJoinEvaluator walks the outer side; per outer row it takes the inner rows either
// from one key table per equality (TJoinExprNodeEvaluator), combined along the AND/OR tree, or
// by evaluating the condition against every inner row (nested loop). Both ways give the same
// rows. Outer joins add one NULL-extended row for an outer row that nothing matched; a full
// join then delivers every right row that was never matched, once; a union join delivers each
// side with NULLs for the other.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_evaluator.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/from_parser.h"

class TQvoBaseJoinDataProvider;
class TQvoNonJoinDataProvider;

// What reading a provider's rows costs, told before they are read: Rows, the rows it
// delivers, and Reads, the records read to find them; -1 when not known.
struct TRowEstimate {
  int64_t Rows = -1;
  int64_t Reads = -1;
  bool Known() const { return Rows >= 0 && Reads >= 0; }
};
class TQvoStdJoinDataProvider;
class TJoinExprNodeEvaluator;

// One node of the analysed join condition.
struct TJoinExprNode {
  bool Hashable = false;
  TJoinExprNode* Left = nullptr;    // child join nodes (logical nodes)
  TJoinExprNode* Right = nullptr;
  const TQvoExprNode* Node = nullptr;  // the condition node it stands for (analyser's copy)
  // Equalities: the providers and fields compared.
  TQvoBaseJoinDataProvider* LeftProvider = nullptr;
  TQvoBaseJoinDataProvider* RightProvider = nullptr;
  const TInternalFieldItem* LeftSourceField = nullptr;
  const TInternalFieldItem* RightSourceField = nullptr;
  TJoinExprNodeEvaluator* Evaluator = nullptr;  // owned by the join evaluator
};

class TJoinAnalyser {
 public:
  // Provider1 starts as the join provider's right input, Provider2 as its left one.
  void SetProvider1(TQvoBaseJoinDataProvider* provider) { provider1_ = provider; }
  void SetProvider2(TQvoBaseJoinDataProvider* provider) { provider2_ = provider; }
  void SetOwner(TQvoStdJoinDataProvider* owner) { owner_ = owner; }
  void SetJoinType(int type) { join_type_ = type; }
  // Copies root's subtree (nullptr clears).
  void SetJoinExpr(const TQvoExprNode* root);
  // Builds the node tree and chooses how the inner side is read for each outer row, by the
  // providers' estimates (TRowEstimate). An equality of fields of both sides that every match
  // meets (the root, or a part of the root's ANDs), neither of them text, may be looked up
  // through an index of the inner table, the rest of the condition tested on each record:
  // chosen when the outer rows times the inner records per outer table record (only the
  // share within the inner table's own bounds where the index goes on with their fields)
  // cost fewer reads than the inner side's own listing (an index nested-loop join). The inner side is then that table, Provider1 (in a
  // right join Provider2), and the sides of an inner join are exchanged for it. Otherwise a
  // hash join of an inner join that may scan either side makes Provider1 the larger table
  // (the hashed inner side). Full joins keep their sides and are never looked up.
  void Analyse();
  bool IsHashable() const { return root_ != nullptr && root_->Hashable; }
  // The equality an index nested-loop join looks the inner side up by, and that side;
  // nullptr when the join hashes or loops.
  TJoinExprNode* SeekNode() const { return seek_node_; }
  TQvoNonJoinDataProvider* SeekSide() const { return seek_side_; }
  // The estimate of the joined rows, known after Analyse when both sides' are.
  TRowEstimate Estimate() const { return estimate_; }

  TQvoBaseJoinDataProvider* Provider1() const { return provider1_; }
  TQvoBaseJoinDataProvider* Provider2() const { return provider2_; }
  TQvoStdJoinDataProvider* Owner() const { return owner_; }
  int JoinType() const { return join_type_; }
  TJoinExprNode* Root() const { return root_; }
  const TQvoExprNode* JoinExprRoot() const { return join_expr_.Head(); }
  const std::vector<std::unique_ptr<TJoinExprNode>>& Nodes() const { return nodes_; }

 private:
  // The join node tree of the condition under root.
  TJoinExprNode* Build(const TQvoExprNode* root);
  // The join node of one condition node, without its children: an equality of fields gets
  // its providers and fields.
  TJoinExprNode* BuildNode(const TQvoExprNode* node);
  // The provider below p1 or p2 (tried in that order) that knows the field's qualifier.
  TQvoBaseJoinDataProvider* ProviderOf(const TQvoExprNode* field, TQvoBaseJoinDataProvider* p1,
                                       TQvoBaseJoinDataProvider* p2) const;
  // After Build, for a condition with an equality every match meets: SeekNode and SeekSide
  // when a look-up through an index costs less than listing the inner side, else (a
  // hashable condition) the hash join's sides; and the estimate.
  void ChooseWay();
  // The equalities of the root's chain of ANDs (the root itself when it is one).
  std::vector<TJoinExprNode*> RequiredEqualities() const;

  TQvoExpr join_expr_;  // owned copy of the join condition
  TQvoBaseJoinDataProvider* provider1_ = nullptr;  // not owned
  TQvoBaseJoinDataProvider* provider2_ = nullptr;  // not owned
  TQvoStdJoinDataProvider* owner_ = nullptr;       // not owned
  TJoinExprNode* root_ = nullptr;
  TJoinExprNode* seek_node_ = nullptr;            // see SeekNode; one of nodes_
  TQvoNonJoinDataProvider* seek_side_ = nullptr;  // not owned
  TRowEstimate estimate_;
  std::vector<std::unique_ptr<TJoinExprNode>> nodes_;  // every node built; owned
  int join_type_ = jtInnerJoin;  // join kinds of the FROM parser
};

// The key table of one equality: the inner table's values of its key field, ordered under the
// engine's comparison of values (texts through the collation), and the candidates of the
// current outer row.
class TJoinExprNodeEvaluator {
 public:
  TJoinExprNodeEvaluator(TJoinExprNode* source, TKeyCompareFunc compare);
  // Loads the key field's value of every inner row that passes the inner table's selection.
  // REQUIRES: the source node's field on the inner side (else EAssertionFailed).
  void BuildHash(TQvoNonJoinDataProvider* inner);
  // Candidates := the inner rows whose key equals value; none for a NULL value.
  void Probe(const Variant& value);
  // The value of the outer side's field of the current outer row.
  Variant OuterValue() const;

  TJoinExprNode* SourceNode() const { return source_; }
  // Inner record addresses, ascending.
  std::vector<TRecordAddress>& Candidates() { return candidates_; }
  bool Built() const { return built_; }

 private:
  // -1, 0, 1 for a against b under the comparison of the key's type.
  int CompareKeys(const Variant& a, const Variant& b) const;

  TJoinExprNode* source_;  // not owned
  TKeyCompareFunc compare_;
  bool text_keys_ = false;  // both compared fields hold texts: the collation decides
  TQvoBaseJoinDataProvider* outer_provider_ = nullptr;
  const TInternalFieldItem* outer_field_ = nullptr;
  std::vector<std::pair<Variant, TRecordAddress>> keys_;  // ordered by key
  // When every key is an integer, float or date value (no NaN), the keys as numbers instead,
  // ordered; keys_ is then empty. Such values compare as numbers in any case.
  std::vector<std::pair<double, TRecordAddress>> numbers_;
  bool numeric_ = false;
  std::vector<TRecordAddress> candidates_;
  bool built_ = false;
};

class TJoinEvaluator {
 public:
  TJoinEvaluator();
  ~TJoinEvaluator();
  void SetAnalyser(TJoinAnalyser* analyser) { analyser_ = analyser; }
  // Chooses the outer and inner sides, builds the key tables of a hash join and prepares the
  // condition for the nested loop. Call after TJoinAnalyser::Analyse, with both sides open.
  void Reset();
  // The first / next combined row; false when the join is exhausted.
  bool First();
  bool Next();

  bool HashMode() const { return hash_mode_; }
  // The inner rows of each outer row are looked up through an index (TJoinAnalyser::SeekNode).
  bool SeekMode() const { return seek_mode_; }
  TQvoBaseJoinDataProvider* Inner() const { return inner_; }
  TQvoBaseJoinDataProvider* Outer() const { return outer_; }

 private:
  // Starts the outer row that is now current.
  void StartOuterRow();
  // The next inner row matching the current outer row.
  bool NextInnerMatch();
  // Moves the outer side on, skipping rows matched in the first phase of a full join.
  bool AdvanceOuter(bool first);
  // Finds the next row to deliver from the current state.
  bool Step();
  // Full and union joins: switches to the second phase (the right side, left side NULL);
  // false for other joins or when already there.
  bool StartPhase2();
  // Nested loop: the join condition holds for the current pair (true without a condition).
  bool ConditionHolds();
  // Hash mode: root_candidates_ from the equalities' candidates along the AND/OR tree.
  void CombineCandidates(TJoinExprNode* node);
  // Left, right and full joins.
  bool OuterJoin() const;

  TJoinAnalyser* analyser_ = nullptr;  // not owned
  TQvoBaseJoinDataProvider* inner_ = nullptr;
  TQvoBaseJoinDataProvider* outer_ = nullptr;
  TQvoNonJoinDataProvider* inner_table_ = nullptr;  // hash mode: the hashed table
  std::vector<std::unique_ptr<TJoinExprNodeEvaluator>> evaluators_;  // owned
  std::vector<TRecordAddress> root_candidates_;  // inner rows matching the outer row, ascending
  TExprEvaluator condition_;  // nested loop and look-ups: the join condition over the join provider
  bool hash_mode_ = false;
  bool seek_mode_ = false;
  // Look-ups: the inner table's field and the outer side's field of the equality, with the
  // provider that supplies the latter.
  const TInternalFieldItem* seek_field_ = nullptr;
  TQvoBaseJoinDataProvider* seek_outer_provider_ = nullptr;
  const TInternalFieldItem* seek_outer_field_ = nullptr;
  // The outer row's value could not be looked up: its inner rows are found as the nested
  // loop finds them.
  bool seek_by_loop_ = false;
  // Look-ups from an outer table: when the outer side reads a batch of records ahead, the
  // look-ups of their values ask for the pages they will read together first
  // (TQvoNonJoinDataProvider::SeekAhead). A batch that found every page held has the next
  // batches skip that (one, then twice as many up to kMostAheadSkip), so that look-ups that
  // find their pages read already cost nothing more.
  static constexpr int kMostAheadSkip = 16;
  void AskBatchAhead();
  TQvoNonJoinDataProvider* seek_outer_table_ = nullptr;
  std::vector<Variant> batch_values_;
  int ahead_skip_ = 0;        // batches still to skip
  int ahead_backoff_ = 0;     // batches the next fully held batch has skipped
  // The condition is the looked-up equality of two integer fields alone (see Reset).
  bool seek_is_condition_ = false;
  int phase_ = 1;             // 2: unmatched rows of a full join, right rows of a union join
  bool have_outer_ = false;   // the outer side is on a row
  bool inner_started_ = false;  // nested loop: the inner side was started for this outer row
  bool matched_ = false;      // the current outer row had a matching inner row
  bool null_emitted_ = false; // the NULL-extended row of the current outer row was delivered
  int probe_index_ = -1;      // hash mode: position in root_candidates_
  std::unordered_set<std::string> matched_keys_;  // row keys of matched right rows
};
