// The query planner, between the query analyser and the provider tree. It decides the shape
// of the tree only; the join evaluation of each join provider decides at open time whether it
// hashes or loops. Selections are pushed into their tables, except for tables an outer join
// may fill with NULLs: filtering those before the join would turn rows the condition rejects
// into NULL-extended rows, so their selections are met by the combined rows instead.
#include "engine/sql/query_plan.h"

#include <vector>

#include "engine/storage/engine_errors.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// Grows a provider tree around one root: first the explicit FROM tree, then the join conditions,
// then a cross join for each selected table still absent. Each step looks tables up in the tree
// the previous one left, so their order matters. Selections are handed out last, when every table
// has a provider. Conditions that cannot sit on a single provider are copied into post_selection_,
// chained with AND and given to the manager for the combined rows.
constexpr int kTableNotFound = 10024;  // no provider for a table

// Every table reference under node.
void CollectTables(const TQvoTableRefNode* node, TTableList& tables) {
  // An explicit stack replaces recursion. Null children are pushed too and dropped when popped.
  std::vector<const TQvoTableRefNode*> stack{node};
  while (!stack.empty()) {
    const TQvoTableRefNode* current = stack.back();
    stack.pop_back();
    if (current == nullptr) continue;
    if (current->Kind == trTableName) {
      TTableNameItem& item = tables.Add();
      item.TableName = current->TableName;
      item.Alias = current->Alias;
    }
    stack.push_back(current->Left);
    stack.push_back(current->Right);
  }
}

}  // namespace

// Clears the results of an earlier run first, so the plan can be built again. The references must
// all be assigned beforehand.
void TQvoPlan::Build() {
  Assert(tables_ != nullptr && joins_ != nullptr && selects_ != nullptr &&
             provider_mgr_ != nullptr,
         "Plan references are not assigned");
  provider_mgr_->Clear();
  post_selection_.Clear();
  post_roots_.clear();
  null_supplied_.Clear();
  root_ = BuildFromTree(from_root_);
  // Remembers the explicit FROM tree, because root_ moves upward as joins are added. AssignJoins
  // needs the difference to tell a condition inside that tree from one that closes a cycle.
  from_tree_ = root_;
  provider_mgr_->SetRootProvider(root_);
  AssignJoins();
  AddMissingTables();
  // Set again because the two steps above may have put new joins over the former root.
  provider_mgr_->SetRootProvider(root_);
  InternalAssignSelects();
}

// A table absent from tables_ is treated as not being a memory table.
TQvoNonJoinDataProvider* TQvoPlan::NewTableProvider(const std::string& name,
                                                    const std::string& alias) {
  const TTableNameItem* item = tables_->FindByNameAndAlias(name, alias);
  return provider_mgr_->NewNonJoinProvider(name, alias, item != nullptr && item->Memory);
}

TQvoStdJoinDataProvider* TQvoPlan::NewJoin(const std::string& name, int type,
                                           TQvoBaseJoinDataProvider* left,
                                           TQvoBaseJoinDataProvider* right) {
  TQvoStdJoinDataProvider* join = provider_mgr_->NewStdJoinProvider();
  join->SetName(name.empty() ? left->Name() + "." + right->Name() : name);
  join->SetJoinType(type);
  join->SetLeft(left);
  join->SetRight(right);
  return join;
}

// Returns nullptr for an empty node, for a kind that is neither table nor join, and for a join
// with such a child; the later steps then start without a root.
TQvoBaseJoinDataProvider* TQvoPlan::BuildFromTree(const TQvoTableRefNode* node) {
  if (node == nullptr) return nullptr;
  if (node->Kind == trTableName) {
    Assert(node->Left == nullptr, "Node.left should be nil");
    Assert(node->Right == nullptr, "Node.right should be nil");
    return NewTableProvider(node->TableName, node->Alias);
  }
  if (!node->IsJoin()) return nullptr;
  Assert(node->Left != nullptr, "Node.left should be assigned");
  Assert(node->Right != nullptr, "Node.right should be assigned");
  TQvoBaseJoinDataProvider* right = BuildFromTree(node->Right);
  TQvoBaseJoinDataProvider* left = BuildFromTree(node->Left);
  if (left == nullptr || right == nullptr) return nullptr;
  // Records the side that may be filled with NULLs: the right for LEFT, the left for RIGHT, both
  // for FULL and UNION. In a LEFT JOIN b only b is recorded, so selections on a can still be
  // pushed down. The whole subtree counts, since nested tables are filled along with it.
  if (node->Kind == jtLeftOuterJoin || node->Kind == jtFullOuterJoin || node->Kind == jtUnionJoin)
    CollectTables(node->Right, null_supplied_);
  if (node->Kind == jtRightOuterJoin || node->Kind == jtFullOuterJoin || node->Kind == jtUnionJoin)
    CollectTables(node->Left, null_supplied_);
  TQvoStdJoinDataProvider* join = NewJoin(node->TableName, node->Kind, left, right);
  join->SetAlias(node->Alias);
  join->SetJoinExpr(node->ConditionRoot());
  return join;
}

// Returns nullptr while there is no root, so the first condition of a plan finds neither of its
// tables.
TQvoBaseJoinDataProvider* TQvoPlan::FindTable(const std::string& name,
                                              const std::string& alias) const {
  if (root_ == nullptr) return nullptr;
  // With an alias only the alias counts: in a self-join the name finds the other copy.
  return root_->FindJoinProvider(alias.empty() ? name : alias);
}

bool TQvoPlan::NullSupplied(const std::string& name, const std::string& alias) const {
  for (int i = 0; i < null_supplied_.Count(); ++i)
    if (SameText(null_supplied_.Items(i).TableName, name) &&
        SameText(null_supplied_.Items(i).Alias, alias))
      return true;
  return false;
}

// Attaches each comparison between two tables according to how many of them the tree already
// holds. Starting without a root, a-b and then b-c give the pair a.b, then a.b.c with c on the
// right.
void TQvoPlan::AssignJoins() {
  for (int i = 0; i < joins_->Count(); ++i) {
    TQvoJoinItem& item = joins_->Items(i);
    if (item.Tables().Count() != 2)
      RaiseEngineError(kSqlError, "TQvoPlan.AssignJoins",
                       "Joins > 2 not yet implemented: one comparison connects more than two "
                       "tables");
    const TTableNameItem& first = item.Tables().Items(0);
    const TTableNameItem& second = item.Tables().Items(1);
    TQvoBaseJoinDataProvider* found_first = FindTable(first.TableName, first.Alias);
    TQvoBaseJoinDataProvider* found_second = FindTable(second.TableName, second.Alias);
    if (found_first != nullptr && found_second != nullptr) {
      // Both tables of an explicit JOIN: the condition is met by the combined rows.
      if (from_tree_ != nullptr && from_tree_->Contains(found_first) &&
          from_tree_->Contains(found_second)) {
        // Copied, because the node is later linked under a new AND while the original stays in its
        // join item.
        post_roots_.push_back(post_selection_.CopyTree(item.Root()));
        continue;
      }
      RaiseEngineError(kSqlError, "TQvoPlan.AssignJoins",
                       "Multi select joins not yet implemented: the join conditions between " +
                           first.TableName + " and " + second.TableName + " close a cycle");
    }
    if (found_first != nullptr || found_second != nullptr) {
      // Exactly one table is in the tree here, so the other is the one to add. It joins the whole
      // current root, not just its partner.
      const TTableNameItem& missing = found_first ? second : first;
      TQvoStdJoinDataProvider* join =
          NewJoin(root_->Name() + "." + missing.TableName, jtInnerJoin, root_,
                  NewTableProvider(missing.TableName, missing.Alias));
      join->SetJoinExpr(item.Root());
      root_ = join;
      continue;
    }
    TQvoStdJoinDataProvider* pair =
        NewJoin(first.TableName + "." + second.TableName, jtInnerJoin,
                NewTableProvider(first.TableName, first.Alias),
                NewTableProvider(second.TableName, second.Alias));
    pair->SetJoinExpr(item.Root());
    // A pair apart from the tree built so far joins it as a cross join, so every table stays
    // reachable from the root.
    root_ = root_ == nullptr ? pair : NewJoin(root_->Name() + "." + pair->Name(), jtCrossJoin,
                                              root_, pair);
  }
}

// Covers tables that no join condition connects. The lookup is repeated for each item, so a table
// added for one selection is found by the next.
void TQvoPlan::AddMissingTables() {
  for (int i = 0; i < selects_->Count(); ++i) {
    const TQvoSelectItem& item = selects_->Items(i);
    if (FindTable(item.TableName, item.Alias) != nullptr) continue;
    TQvoNonJoinDataProvider* table = NewTableProvider(item.TableName, item.Alias);
    root_ = root_ == nullptr
                ? static_cast<TQvoBaseJoinDataProvider*>(table)
                : NewJoin(root_->Name() + "." + item.TableName, jtCrossJoin, root_, table);
  }
}

// Needs AddMissingTables to have run; a selection whose table has no provider raises an error.
void TQvoPlan::InternalAssignSelects() {
  Assert(root_ != nullptr, "Root provider is not assigned in InternalAssignSelects");
  for (int i = 0; i < selects_->Count(); ++i) {
    const TQvoSelectItem& item = selects_->Items(i);
    TQvoBaseJoinDataProvider* provider = FindTable(item.TableName, item.Alias);
    if (provider == nullptr)
      RaiseEngineError(kTableNotFound, "TQvoPlan.InternalAssignSelects", item.TableName);
    if (item.Root() != nullptr && NullSupplied(item.TableName, item.Alias)) {
      post_roots_.push_back(post_selection_.CopyTree(item.Root()));
      // Clears the provider's own selection, so the condition is tested only after the join has
      // produced its NULLs.
      provider->SetSelection(nullptr);
      continue;
    }
    provider->SetSelection(item.Root());
  }
  // Each condition is placed in front of the chain so far: a, b, c become c AND (b AND a). With no
  // conditions post stays nullptr, and the manager receives that.
  TQvoExprNode* post = nullptr;
  for (TQvoExprNode* node : post_roots_) {
    post = post == nullptr ? node
                           : post_selection_.NewNode(enkLogicalOperator, coAND, Variant(), node,
                                                     post, nullptr);
    post->SetDataType(ftBoolean);
  }
  provider_mgr_->SetPostSelection(post);
}
