// Join evaluation, the step between the provider tree and the rows it delivers. A join
// provider hands its condition to the analyser when it opens and asks the evaluator for rows.
// Hash joins keep, per equality, the inner table's key values ordered under the same value
// comparison the expression evaluator uses (texts through the collation, numbers and dates by
// value), so they find exactly the rows the nested loop finds by evaluating the condition.
#include "engine/sql/join_evaluator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/sql/expr_types.h"
#include "engine/sql/join_providers.h"
#include "engine/storage/engine_errors.h"
#include "platform/core/exception.h"

// ---------------------------------------------------------------------------------------------
// TJoinAnalyser

void TJoinAnalyser::SetJoinExpr(const TQvoExprNode* root) {
  // The analyser works on its own copy of the condition. Nodes from an earlier Analyse point into
  // the tree replaced here, so Analyse has to run again before they are used.
  join_expr_.Clear();
  if (root != nullptr) join_expr_.CopyTree(root);
}

// Finds the provider that a field's table qualifier names, preferring the resolved table's alias,
// then its name, then the qualifier as written. p1 is asked before p2, so the order of the
// arguments decides when both sides know the name.
TQvoBaseJoinDataProvider* TJoinAnalyser::ProviderOf(const TQvoExprNode* field,
                                                    TQvoBaseJoinDataProvider* p1,
                                                    TQvoBaseJoinDataProvider* p2) const {
  std::string qualifier;
  if (field->Tables().Count() > 0) {
    const TTableNameItem& table = field->Tables().Items(0);
    qualifier = table.Alias.empty() ? table.TableName : table.Alias;
  } else if (!field->TableTokens().empty()) {
    qualifier = field->TableTokens().front()->Text;
  }
  // A field without a qualifier is assigned to neither side, so its equality does not become
  // hashable.
  if (qualifier.empty()) return nullptr;
  for (TQvoBaseJoinDataProvider* side : {p1, p2})
    if (side != nullptr)
      if (TQvoBaseJoinDataProvider* found = side->FindJoinProvider(qualifier)) return found;
  return nullptr;
}

// Makes the node for one condition node. Sides and fields are filled in only for an equality of
// two fields; other nodes carry just the expression. nodes_ owns the node, and since it holds
// pointers, the address returned stays valid while the list grows.
TJoinExprNode* TJoinAnalyser::BuildNode(const TQvoExprNode* node) {
  nodes_.push_back(std::make_unique<TJoinExprNode>());
  TJoinExprNode* join = nodes_.back().get();
  join->Node = node;
  const TQvoExprNode* first = node->FirstOperand();
  const TQvoExprNode* second = node->SecondOperand();
  if (first == nullptr || second == nullptr) return join;
  if (node->Kind() == enkRelOperator && node->Operator() == coEQ && first->Kind() == enField &&
      second->Kind() == enField) {
    // The two operands search the sides in opposite order, so a name known on both sides does not
    // put both operands on the same one.
    join->LeftProvider = ProviderOf(first, provider2_, provider1_);
    join->RightProvider = ProviderOf(second, provider1_, provider2_);
    if (join->LeftProvider == nullptr || join->RightProvider == nullptr) return join;
    const TParserToken* first_token =
        first->TableTokens().empty() ? nullptr : first->TableTokens().front();
    const TParserToken* second_token =
        second->TableTokens().empty() ? nullptr : second->TableTokens().front();
    join->LeftSourceField = join->LeftProvider->FindField(first_token, VarToStr(first->Value()));
    join->RightSourceField =
        join->RightProvider->FindField(second_token, VarToStr(second->Value()));
    // Only a comparison of one field of each side can be answered from a key table; any other
    // equality is left to the nested loop.
    const bool across = (provider1_->Contains(join->LeftProvider) &&
                         provider2_->Contains(join->RightProvider)) ||
                        (provider2_->Contains(join->LeftProvider) &&
                         provider1_->Contains(join->RightProvider));
    // A field that its provider does not find also rules out the key lookup.
    join->Hashable = across && join->LeftSourceField != nullptr &&
                     join->RightSourceField != nullptr;
  }
  return join;
}

// Nodes are made in pre-order with a work list rather than by recursion: a condition of many
// thousand ANDs is a tree far deeper than the call stack allows.
TJoinExprNode* TJoinAnalyser::Build(const TQvoExprNode* root) {
  struct Work {
    const TQvoExprNode* node;
    TJoinExprNode** slot;  // where the new node is linked in
  };
  // The closing pass touches only nodes made by this call.
  const size_t first_built = nodes_.size();
  TJoinExprNode* result = nullptr;
  std::vector<Work> work;
  if (root != nullptr) work.push_back({root, &result});
  while (!work.empty()) {
    const Work next = work.back();
    work.pop_back();
    TJoinExprNode* join = BuildNode(next.node);
    *next.slot = join;
    const TQvoExprNode* first = next.node->FirstOperand();
    const TQvoExprNode* second = next.node->SecondOperand();
    if (first != nullptr && second != nullptr && next.node->Kind() == enkLogicalOperator &&
        (next.node->Operator() == coAND || next.node->Operator() == coOR)) {
      // The second operand is pushed first so that the first is taken off first. The slots point
      // into heap nodes, which do not move when nodes_ grows.
      work.push_back({second, &join->Right});
      work.push_back({first, &join->Left});
    }
  }
  // Children are made after their parent: walking back, a logical node finds them done.
  for (size_t i = nodes_.size(); i-- > first_built;) {
    TJoinExprNode* join = nodes_[i].get();
    // A logical node has both children or none, so testing Left is enough. One term that is not
    // hashable makes each AND and OR above it not hashable as well.
    if (join->Left != nullptr) join->Hashable = join->Left->Hashable && join->Right->Hashable;
  }
  return result;
}

// Rebuilds the node tree and picks how the join will run. ChooseWay may swap the two providers, so
// callers must read the sides afterwards; the nodes hold provider pointers, not side numbers, and
// stay right after a swap.
void TJoinAnalyser::Analyse() {
  Assert(provider1_ != nullptr && provider2_ != nullptr, "Join providers are not assigned");
  nodes_.clear();
  seek_node_ = nullptr;
  seek_side_ = nullptr;
  estimate_ = {};
  root_ = Build(join_expr_.Head());
  // A condition such as p.x = q.x and q.y <> 3 is not hashable as a whole, but its equality can
  // still drive index lookups.
  if (IsHashable() || !RequiredEqualities().empty()) ChooseWay();
}

// Collects the equalities that must hold whenever the whole condition does, by descending through
// AND only. Below an OR an equality may be false while the condition is true, and looking up by it
// would lose rows.
std::vector<TJoinExprNode*> TJoinAnalyser::RequiredEqualities() const {
  std::vector<TJoinExprNode*> found;
  std::vector<TJoinExprNode*> work;
  if (root_ != nullptr) work.push_back(root_);
  while (!work.empty()) {
    TJoinExprNode* node = work.back();
    work.pop_back();
    if (node->Left == nullptr) {
      if (node->Hashable && node->LeftSourceField != nullptr) found.push_back(node);
    } else if (node->Node->Operator() == coAND) {
      // Pushing the right side first keeps the written order, which decides between equally cheap
      // lookups in ChooseWay.
      work.push_back(node->Right);
      work.push_back(node->Left);
    }
  }
  return found;
}

namespace {

// The records of the table a provider reads; -1 for a join.
int64_t TableRowsOf(TQvoBaseJoinDataProvider* provider) {
  return provider->IsTableProvider() ? static_cast<TQvoNonJoinDataProvider*>(provider)->TableRows()
                                     : -1;
}

}  // namespace

// Prefers the cheapest index lookup if it beats reading the inner table through. Otherwise it only
// estimates the join and, for a hashable inner join of two tables, decides which becomes the inner
// side.
void TJoinAnalyser::ChooseWay() {
  const bool outer_join = join_type_ == jtLeftOuterJoin || join_type_ == jtRightOuterJoin ||
                          join_type_ == jtFullOuterJoin;
  const TRowEstimate e1 = provider1_->Estimate();
  const TRowEstimate e2 = provider2_->Estimate();
  // The sides that may be looked up: the inner side of a left or right join, either side of
  // an inner join.
  std::vector<TQvoBaseJoinDataProvider*> inner_sides;
  // A full join leaves this list empty and so gets no index lookup.
  if (join_type_ == jtRightOuterJoin)
    inner_sides = {provider2_};
  else if (join_type_ == jtLeftOuterJoin)
    inner_sides = {provider1_};
  else if (join_type_ != jtFullOuterJoin)
    inner_sides = {provider1_, provider2_};
  double best = 0;
  for (TQvoBaseJoinDataProvider* side : inner_sides) {
    if (!side->IsTableProvider()) continue;
    auto* inner = static_cast<TQvoNonJoinDataProvider*>(side);
    const TRowEstimate inner_estimate = side == provider1_ ? e1 : e2;
    const TRowEstimate outer_estimate = side == provider1_ ? e2 : e1;
    // Without an estimate for both sides the costs cannot be compared, so no lookup is considered.
    if (!inner_estimate.Known() || !outer_estimate.Known()) continue;
    for (TJoinExprNode* node : RequiredEqualities()) {
      const bool inner_left = node->LeftProvider == inner;
      // The equality must have the inner table itself on one side; the other side may be a table
      // deep inside a joined outer side.
      if (!inner_left && node->RightProvider != inner) continue;
      const TInternalFieldItem* field = inner_left ? node->LeftSourceField : node->RightSourceField;
      // Text fields are left out on either side of the equality, as are fields the inner table
      // cannot seek by.
      if (IsTextFieldType(node->LeftSourceField->DataType()) ||
          IsTextFieldType(node->RightSourceField->DataType()) || !inner->CanSeek(*field))
        continue;
      // Each outer row finds about as many inner records as the inner table has per record
      // of the table its value comes from (a detail table's rows per master row), of which
      // an index that goes on with fields the inner table's own conditions bound reads only
      // those within them (a detail's occurrences within the dates asked).
      const int64_t from_rows =
          TableRowsOf(inner_left ? node->RightProvider : node->LeftProvider);
      // With 1000 inner records and 100 in the table the value comes from, an outer row finds
      // about 10, times the share SeekShare gives. The inner minimum of 1 avoids dividing by an
      // empty table, and the outer one counts at least one record before the share is applied.
      const double per_row =
          std::max(1.0, static_cast<double>(inner->TableRows()) /
                            static_cast<double>(std::max<int64_t>(
                                1, from_rows >= 0 ? from_rows : outer_estimate.Rows))) *
          inner->SeekShare(*field);
      // Continuing that example with 5 outer rows and a share of 1, the cost is 50, which beats an
      // inner table that takes 1000 reads.
      const double cost = static_cast<double>(outer_estimate.Rows) * per_row;
      // A tie with the plain read drops the lookup, and a tie with the best so far keeps the
      // earlier one.
      if (cost >= static_cast<double>(inner_estimate.Reads) || (seek_node_ != nullptr && cost >= best))
        continue;
      best = cost;
      seek_node_ = node;
      seek_side_ = inner;
      estimate_ = {static_cast<int64_t>(cost), outer_estimate.Reads + static_cast<int64_t>(cost)};
    }
  }
  if (seek_node_ != nullptr) {
    // The evaluator reads Provider1 as the inner side (Provider2 in a right join).
    if (join_type_ != jtRightOuterJoin && seek_side_ != provider1_) std::swap(provider1_, provider2_);
    return;
  }
  // Without a lookup the join is taken to give as many rows as its larger side and to read both
  // sides once: 10 and 200 rows give 200.
  if (e1.Known() && e2.Known()) estimate_ = {std::max(e1.Rows, e2.Rows), e1.Reads + e2.Reads};
  // Outer joins must keep their sides, because the side decides which rows are extended with
  // NULLs.
  if (outer_join || !IsHashable()) return;
  if (!provider1_->IsTableProvider() || !provider2_->IsTableProvider()) return;
  const int count1 = provider1_->RecordCount();
  const int count2 = provider2_->RecordCount();
  // Provider1 becomes the inner side, so the table with more records is moved there. On equal
  // counts a table with a selection takes the place of one without.
  if (count2 > count1 || (count2 == count1 && provider1_->SelectionRoot() == nullptr &&
                          provider2_->SelectionRoot() != nullptr))
    std::swap(provider1_, provider2_);
}

// ---------------------------------------------------------------------------------------------
// TJoinExprNodeEvaluator

TJoinExprNodeEvaluator::TJoinExprNodeEvaluator(TJoinExprNode* source, TKeyCompareFunc compare)
    : source_(source), compare_(compare) {}

namespace {

// An integer, float or date value as a number (integers only where a double holds them
// exactly); false for any other value and for NaN.
bool AsPlainNumber(const Variant& value, double& number) {
  switch (value.VarType()) {
    case TVarType::varInteger: {
      const int64_t integer = value.AsInt64();
      // Beyond 2^53 neighbouring integers share one double: 2^53 + 1 would become 2^53 and match
      // the wrong key. Such a value goes to the general comparison.
      if (integer > (int64_t{1} << 53) || integer < -(int64_t{1} << 53)) return false;
      number = static_cast<double>(integer);
      return true;
    }
    case TVarType::varDouble:
    case TVarType::varDate:
      number = value.AsDouble();
      // NaN is turned away because it has no place in an order made with the less-than sign, which
      // the numeric table is sorted and searched by.
      return !std::isnan(number);
    default:
      return false;
  }
}

}  // namespace

// Gives the one order that both the sorting in BuildHash and the search in Probe use. If the two
// disagreed, the binary search would miss keys.
int TJoinExprNodeEvaluator::CompareKeys(const Variant& a, const Variant& b) const {
  if (text_keys_) {
    Assert(compare_ != nullptr, "String Comparison method is not assigned");
    const std::string ta = VarToStr(a);
    const std::string tb = VarToStr(b);
    // Case sensitivity comes from the equality node, so the lookup follows the same setting as the
    // expression it stands for.
    const int order = compare_(ta.c_str(), tb.c_str(), static_cast<int>(ta.size()),
                               static_cast<int>(tb.size()), source_->Node->CaseInsensitive(),
                               false);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  switch (VarCompareValue(a, b)) {
    case TVariantRelationship::vrLessThan:
      return -1;
    case TVariantRelationship::vrGreaterThan:
      return 1;
    case TVariantRelationship::vrEqual:
      return 0;
    default:
      // Values that cannot be ordered against each other never match; order them by type.
      return static_cast<int>(a.VarType()) < static_cast<int>(b.VarType()) ? -1 : 1;
  }
}

// Reads the inner table once and keeps each key with its record address in a sorted list. Plain
// numbers go to the compact numbers_ list, anything else to keys_, and numeric_ tells Probe which
// one is in use.
void TJoinExprNodeEvaluator::BuildHash(TQvoNonJoinDataProvider* inner) {
  Assert(source_ != nullptr, "TJoinExprNodeEvaluator - source node is not assigned");
  Assert(inner != nullptr, "TJoinExprNodeEvaluator - InnerProvider is not assigned");
  const TInternalFieldItem* key_field = nullptr;
  // The inner table may stand on either side of the equality; the other operand supplies the
  // values to look up.
  if (source_->LeftProvider == inner) {
    key_field = source_->LeftSourceField;
    outer_provider_ = source_->RightProvider;
    outer_field_ = source_->RightSourceField;
  } else if (source_->RightProvider == inner) {
    key_field = source_->RightSourceField;
    outer_provider_ = source_->LeftProvider;
    outer_field_ = source_->LeftSourceField;
  }
  Assert(key_field != nullptr && outer_field_ != nullptr,
         "Hash table SourceFieldName could not be set");
  // Texts are compared through the collation only when both fields are texts. A text field against
  // a number is compared by value.
  text_keys_ = IsTextFieldType(source_->LeftSourceField->DataType()) &&
               IsTextFieldType(source_->RightSourceField->DataType());
  keys_.clear();
  numbers_.clear();
  numeric_ = !text_keys_;
  const int key_no = key_field->FieldNo;
  Variant value;
  inner->ForEachRow([&](TRecordAddress address) {
    inner->GetFieldValue(key_no, value);
    // NULL keys are left out of the table, since they can match nothing.
    if (VarIsNullOrEmpty(value)) return;
    if (numeric_) {
      double number = 0;
      if (AsPlainNumber(value, number)) {
        numbers_.emplace_back(number, address);
        return;
      }
      // Not all numbers after all: the keys met so far join the general table.
      numeric_ = false;
      // One value that is not a plain number moves all the earlier keys over, and numeric_ stays
      // false for the rows still to come. With the keys 1, 2 and NaN, all three end in keys_.
      for (const auto& [key, at] : numbers_) keys_.emplace_back(Variant(key), at);
      numbers_.clear();
    }
    keys_.emplace_back(value, address);
  });
  if (numeric_) {
    std::stable_sort(numbers_.begin(), numbers_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  } else {
    std::stable_sort(keys_.begin(), keys_.end(), [this](const auto& a, const auto& b) {
      return CompareKeys(a.first, b.first) < 0;
    });
  }
  built_ = true;
}

// Reads the outer field of the row now loaded, so the outer side must stand on a row.
Variant TJoinExprNodeEvaluator::OuterValue() const {
  Variant value;
  outer_provider_->GetFieldValue(outer_field_->FieldNo, value);
  return value;
}

// Fills candidates_ with the addresses of the inner records whose key equals value. The list is
// left sorted by address, because CombineCandidates merges the lists with set operations that need
// sorted input.
void TJoinExprNodeEvaluator::Probe(const Variant& value) {
  candidates_.clear();
  if (VarIsNullOrEmpty(value)) return;  // NULL matches nothing
  if (numeric_) {
    if (numbers_.empty()) return;
    // Any other value meets a number as a number.
    const double number = value.AsDouble();
    auto from = numbers_.begin();
    auto to = numbers_.end();
    if (!std::isnan(number)) {  // NaN compares equal to every number
      // The two searches bound the run of equal keys: in 1, 2, 2, 3 the value 2 gives positions 1
      // and 3, and the end is not included.
      from = std::lower_bound(numbers_.begin(), numbers_.end(), number,
                              [](const auto& entry, double key) { return entry.first < key; });
      to = std::upper_bound(from, numbers_.end(), number,
                            [](double key, const auto& entry) { return key < entry.first; });
    }
    for (auto it = from; it != to; ++it) candidates_.push_back(it->second);
    std::sort(candidates_.begin(), candidates_.end());
    return;
  }
  auto less = [this](const std::pair<Variant, TRecordAddress>& entry, const Variant& key) {
    return CompareKeys(entry.first, key) < 0;
  };
  // Finds the first key not below the value; the loop then takes keys for as long as they compare
  // equal.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), value, less);
  for (; it != keys_.end() && CompareKeys(it->first, value) == 0; ++it)
    candidates_.push_back(it->second);
  std::sort(candidates_.begin(), candidates_.end());
}

// ---------------------------------------------------------------------------------------------
// TJoinEvaluator

TJoinEvaluator::TJoinEvaluator() = default;
TJoinEvaluator::~TJoinEvaluator() = default;

// A union join does not count here, as Step handles it separately.
bool TJoinEvaluator::OuterJoin() const {
  const int type = analyser_->JoinType();
  return type == jtLeftOuterJoin || type == jtRightOuterJoin || type == jtFullOuterJoin;
}

// Sets up the evaluation from what the analyser decided: index lookups, key tables or the nested
// loop. It must run after Analyse and before First, and it reads the inner table if key tables are
// built.
void TJoinEvaluator::Reset() {
  Assert(analyser_ != nullptr, "Join analyser is not assigned");
  hash_mode_ = false;
  evaluators_.clear();
  inner_table_ = nullptr;
  phase_ = 1;
  matched_keys_.clear();
  TQvoBaseJoinDataProvider* p1 = analyser_->Provider1();
  TQvoBaseJoinDataProvider* p2 = analyser_->Provider2();
  const int type = analyser_->JoinType();
  // In a right join Provider1 is the side whose rows are all kept, so it drives the loop; in the
  // other kinds Provider2 does.
  if (type == jtRightOuterJoin) {
    outer_ = p1;
    inner_ = p2;
  } else {
    inner_ = p1;
    outer_ = p2;
  }
  p1->SetNullRow(false);
  p2->SetNullRow(false);
  // Drops the condition of an earlier run. Without a root ConditionHolds accepts each pair, which
  // is what a cross join needs.
  condition_.Prepare(nullptr, nullptr);
  seek_mode_ = false;
  seek_outer_table_ = nullptr;
  seek_is_condition_ = false;
  seek_by_loop_ = false;
  if (type == jtUnionJoin) return;
  const TKeyCompareFunc collation = analyser_->Owner()->EffectiveCollation();
  if (analyser_->SeekNode() != nullptr && inner_ == analyser_->SeekSide()) {
    // Every candidate the index gives is tested against the whole condition: it holds the
    // equality looked up, and the rest is tested as the nested loop tests it.
    const TJoinExprNode* node = analyser_->SeekNode();
    inner_table_ = analyser_->SeekSide();
    const bool inner_left = node->LeftProvider == inner_;
    seek_field_ = inner_left ? node->LeftSourceField : node->RightSourceField;
    seek_outer_provider_ = inner_left ? node->RightProvider : node->LeftProvider;
    seek_outer_field_ = inner_left ? node->RightSourceField : node->LeftSourceField;
    seek_mode_ = true;
    // Values can be asked for in batches only when they come straight from a table, not from a
    // join.
    seek_outer_table_ = seek_outer_provider_->IsTableProvider()
                            ? static_cast<TQvoNonJoinDataProvider*>(seek_outer_provider_)
                            : nullptr;
    ahead_skip_ = 0;
    ahead_backoff_ = 0;
    // When the condition is that equality alone, of two integer fields, the index gave
    // exactly the records that meet it: nothing is left to test on them.
    seek_is_condition_ = analyser_->Root() == node &&
                         IsIntegerFieldType(seek_field_->DataType()) &&
                         IsIntegerFieldType(seek_outer_field_->DataType());
    // A comparison with NULL is then unknown and the pair does not match, in line with the
    // lookups, which skip NULL keys.
    condition_.SetSqlNullSemantics(true);
    condition_.SetCompareFunction(collation);
    condition_.Prepare(analyser_->Owner(), analyser_->JoinExprRoot());
  } else if (analyser_->IsHashable() && inner_->IsTableProvider()) {
    inner_table_ = static_cast<TQvoNonJoinDataProvider*>(inner_);
    for (const auto& node : analyser_->Nodes()) {
      // Only leaf equalities get a key table; AND and OR nodes are worked out from their
      // children's lists.
      if (node->Left != nullptr || node->LeftSourceField == nullptr || !node->Hashable) continue;
      evaluators_.push_back(
          std::make_unique<TJoinExprNodeEvaluator>(node.get(), collation));
      node->Evaluator = evaluators_.back().get();
      node->Evaluator->BuildHash(inner_table_);
    }
    // condition_ stays empty in this mode, because the combined candidate lists already answer the
    // whole condition.
    hash_mode_ = true;
  } else if (analyser_->JoinExprRoot() != nullptr) {
    condition_.SetSqlNullSemantics(true);
    condition_.SetCompareFunction(collation);
    condition_.Prepare(analyser_->Owner(), analyser_->JoinExprRoot());
  }
}

// Turns the candidate lists of the equalities into one list for the condition. From 1, 4, 7 and 4,
// 9 an AND gives 4 and an OR gives 1, 4, 7, 9. Sorted lists give sorted results, so each result
// can feed the node above.
void TJoinEvaluator::CombineCandidates(TJoinExprNode* node) {
  // Post-order over the AND/OR tree: each logical node's list from its children's.
  std::vector<std::pair<TJoinExprNode*, std::vector<TRecordAddress>>> done;
  std::vector<std::pair<TJoinExprNode*, bool>> stack{{node, false}};
  while (!stack.empty()) {
    auto [current, expanded] = stack.back();
    stack.pop_back();
    if (current->Evaluator != nullptr) {
      done.emplace_back(current, current->Evaluator->Candidates());
      continue;
    }
    if (!expanded) {
      // The node goes back below its children, so both are finished when it is met again with
      // expanded set.
      stack.push_back({current, true});
      stack.push_back({current->Right, false});
      stack.push_back({current->Left, false});
      continue;
    }
    // The left child is finished first, so the right child's list lies on top.
    std::vector<TRecordAddress> right = std::move(done.back().second);
    done.pop_back();
    std::vector<TRecordAddress> left = std::move(done.back().second);
    done.pop_back();
    std::vector<TRecordAddress> combined;
    if (current->Node->Operator() == coAND)
      std::set_intersection(left.begin(), left.end(), right.begin(), right.end(),
                            std::back_inserter(combined));
    else if (current->Node->Operator() == coOR)
      std::set_union(left.begin(), left.end(), right.begin(), right.end(),
                     std::back_inserter(combined));
    else
      RaiseEngineError(8581, "TJoinEvaluator.InternalCombineRecordLists", "Invalid operator");
    done.emplace_back(current, std::move(combined));
  }
  root_candidates_ = std::move(done.back().second);
}

// Clears the state kept per outer row and finds the inner candidates for the new one. It has to
// follow each move of the outer side, or matches of the previous row would be given again.
void TJoinEvaluator::StartOuterRow() {
  matched_ = false;
  null_emitted_ = false;
  inner_started_ = false;
  // NextInnerMatch raises the index before using it, so -1 leads to the first candidate.
  probe_index_ = -1;
  root_candidates_.clear();
  seek_by_loop_ = false;
  // The passes that give only NULL-extended rows look nothing up.
  if (!have_outer_ || phase_ == 2 || analyser_->JoinType() == jtUnionJoin) return;
  if (seek_mode_) {
    if (seek_outer_table_ != nullptr) AskBatchAhead();
    Variant value;
    seek_outer_provider_->GetFieldValue(seek_outer_field_->FieldNo, value);
    // NULL matches nothing.
    if (!VarIsNullOrEmpty(value))
      seek_by_loop_ = !inner_table_->Seek(*seek_field_, value, root_candidates_);
    return;
  }
  if (!hash_mode_) return;
  // Each key table is probed with the current outer row before the lists are combined.
  for (auto& evaluator : evaluators_) evaluator->Probe(evaluator->OuterValue());
  CombineCandidates(analyser_->Root());
}

// Hands the inner table a batch of coming outer values so that it can seek them ahead. When that
// brings nothing it skips 1 batch, then 2, then 4, up to kMostAheadSkip; one success resets the
// wait.
void TJoinEvaluator::AskBatchAhead() {
  if (!seek_outer_table_->TakeBatchValues(*seek_outer_field_, batch_values_)) return;
  // A single value gains nothing from a batch, since the seek that follows asks for it anyway.
  if (batch_values_.size() < 2) return;
  if (ahead_skip_ > 0) {
    --ahead_skip_;
    return;
  }
  if (inner_table_->SeekAhead(*seek_field_, batch_values_) > 0) {
    ahead_backoff_ = 0;
    return;
  }
  ahead_backoff_ = std::clamp(2 * ahead_backoff_, 1, kMostAheadSkip);
  ahead_skip_ = ahead_backoff_;
}

bool TJoinEvaluator::ConditionHolds() {
  if (!condition_.HasRoot()) return true;
  // The providers stand on other rows than at the last test, so earlier values are dropped before
  // evaluating.
  condition_.ResetValues();
  return condition_.Evaluate();
}

// Moves the inner side to the next record that matches the current outer row; false when there is
// none left. It can be called again after a match and goes on from there.
bool TJoinEvaluator::NextInnerMatch() {
  if (seek_mode_ && !seek_by_loop_) {
    // A candidate that cannot be loaded is passed over. The rest of the condition is tested here,
    // because the lookup has answered only one equality.
    while (++probe_index_ < static_cast<int>(root_candidates_.size()))
      if (inner_table_->LoadSoughtRow(root_candidates_[static_cast<size_t>(probe_index_)]) &&
          (seek_is_condition_ || ConditionHolds()))
        return true;
    return false;
  }
  if (hash_mode_) {
    while (++probe_index_ < static_cast<int>(root_candidates_.size()))
      if (inner_table_->LoadRecord(root_candidates_[static_cast<size_t>(probe_index_)]))
        return true;
    return false;
  }
  // Also serves a single outer row whose index seek failed; seek_by_loop_ is cleared again for the
  // next row.
  bool found = inner_started_ ? inner_->Next() : inner_->First();
  inner_started_ = true;
  while (found && !ConditionHolds()) found = inner_->Next();
  return found;
}

bool TJoinEvaluator::AdvanceOuter(bool first) {
  bool found = first ? outer_->First() : outer_->Next();
  // Rows already given as a match in the first phase are skipped here, so a full join does not
  // give them again with NULLs.
  if (phase_ == 2 && analyser_->JoinType() == jtFullOuterJoin)
    while (found && matched_keys_.count(outer_->GetRowKey()) > 0) found = outer_->Next();
  return found;
}

// Starts the second pass of a full or union join, which gives the rows of Provider1 with NULLs for
// the other side. It returns false for other kinds or when that pass has already begun, which ends
// the join.
bool TJoinEvaluator::StartPhase2() {
  const int type = analyser_->JoinType();
  if (phase_ != 1 || (type != jtFullOuterJoin && type != jtUnionJoin)) return false;
  // Set before the outer side moves, because AdvanceOuter skips matched rows only in phase 2.
  phase_ = 2;
  // Provider1 was the inner side and may still be showing a NULL row.
  analyser_->Provider1()->SetNullRow(false);
  outer_ = analyser_->Provider1();
  inner_ = analyser_->Provider2();
  inner_->SetNullRow(true);
  have_outer_ = AdvanceOuter(true);
  StartOuterRow();
  return true;
}

// Delivers the next joined row from the current state, moving the outer side on when its row has
// nothing more to give.
bool TJoinEvaluator::Step() {
  const bool nulls_only = phase_ == 2 || analyser_->JoinType() == jtUnionJoin;
  for (;;) {
    if (!have_outer_) {
      // Calls itself instead of looping because nulls_only was fixed on entry and has to be worked
      // out for the new phase. StartPhase2 succeeds once per run, so this goes one level deep.
      if (StartPhase2()) return Step();
      return false;
    }
    if (nulls_only) {
      if (!null_emitted_) {
        null_emitted_ = true;
        return true;
      }
    } else {
      // The previous outer row may have left the inner side on NULLs, which would hide the values
      // the condition reads.
      if (inner_->NullRow()) inner_->SetNullRow(false);
      if (!null_emitted_ && NextInnerMatch()) {
        matched_ = true;
        if (analyser_->JoinType() == jtFullOuterJoin) {
          // Remembers the inner record for the second phase; a record without a key is not noted.
          const std::string key = inner_->GetRowKey();
          if (!key.empty()) matched_keys_.insert(key);
        }
        return true;
      }
      // The outer row found no partner, so it is given once with NULLs. null_emitted_ then makes
      // the next call go on to the following outer row.
      if (OuterJoin() && !matched_ && !null_emitted_) {
        inner_->SetNullRow(true);
        null_emitted_ = true;
        return true;
      }
    }
    have_outer_ = AdvanceOuter(false);
    StartOuterRow();
  }
}

bool TJoinEvaluator::First() {
  Assert(analyser_ != nullptr && outer_ != nullptr, "Join evaluator is not reset");
  // An earlier run ended in, or was left during, the second phase, where the two sides are
  // exchanged.
  if (phase_ == 2) {
    // Back to the first phase's sides.
    analyser_->Provider2()->SetNullRow(false);
    phase_ = 1;
    const bool right = analyser_->JoinType() == jtRightOuterJoin;
    outer_ = right ? analyser_->Provider1() : analyser_->Provider2();
    inner_ = right ? analyser_->Provider2() : analyser_->Provider1();
  }
  matched_keys_.clear();
  // A union join shows the inner side as NULLs from the start; for other kinds this clears what
  // the last run left.
  inner_->SetNullRow(analyser_->JoinType() == jtUnionJoin);
  have_outer_ = AdvanceOuter(true);
  StartOuterRow();
  return Step();
}

bool TJoinEvaluator::Next() {
  if (!have_outer_) return false;
  // In these passes an outer row gives a single row, so the outer side moves on first. Otherwise
  // the same outer row may have further matches, and Step continues with it.
  if (phase_ == 2 || analyser_->JoinType() == jtUnionJoin) {
    have_outer_ = AdvanceOuter(false);
    StartOuterRow();
  }
  return Step();
}
