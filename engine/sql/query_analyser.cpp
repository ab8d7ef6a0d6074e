// The query analyser sits between the statement parsers and the planner: it reads the parsed
// WHERE tree of a SELECT and sorts its conjuncts into join conditions between tables and
// selections of single tables. It copies what it places, so the statement's own tree is never
// changed. The mirror it builds is walked iteratively, children before parents.
#include "engine/sql/query_analyser.h"

#include "platform/core/string_list.h"

namespace {

// node gives a new root for expr: the copy alone, or an AND of the copy and the old root.
TQvoExprNode* AddConditionTo(TQvoExpr& expr, TQvoExprNode* root, const TQvoExprNode* node) {
  TQvoExprNode* copy = expr.CopyTree(node);
  if (root == nullptr) return copy;
  TQvoExprNode* conjunction =
      expr.NewNode(enkLogicalOperator, coAND, Variant(), copy, root, nullptr);
  conjunction->SetDataType(ftBoolean);
  return conjunction;
}

// Whether node reads tables by itself: a field its table, a sub-query node the tables of the
// statement that its sub-query (or one nested in it) reads from the statement's row.
bool ReadsTablesItself(const TQvoExprNode* node) {
  return node->Kind() == enField || node->Kind() == enkSubquery;
}

// Adds to tables every table read anywhere in the subtree under node, arguments included.
void AddTablesOfSubtree(const TQvoExprNode* node, TTableList& tables) {
  AnyNodeOf(node, [&tables](const TQvoExprNode& each) {
    if (ReadsTablesItself(&each) && each.Tables().Count() > 0) tables.Merge(tables, each.Tables());
    return false;
  });
}

// Same tables: the union of both lists is no longer than either of them.
bool SameTables(const TTableList& a, const TTableList& b) {
  TTableList both;
  both.Merge(a, b);
  return both.Count() == a.Count() && both.Count() == b.Count();
}

}  // namespace

void TQvoJoinItem::AddCondition(const TQvoExprNode* node) {
  root_ = AddConditionTo(expr_, root_, node);
}

void TQvoSelectItem::AddCondition(const TQvoExprNode* node) {
  root_ = AddConditionTo(expr_, root_, node);
}

TQvoJoinItem& TQvoJoins::FindOrAdd(const TTableList& tables) {
  for (auto& item : items_)
    if (SameTables(item->Tables(), tables)) return *item;
  items_.push_back(std::make_unique<TQvoJoinItem>());
  return *items_.back();
}

TQvoSelectItem& TQvoSelects::FindOrAdd(const std::string& table_name, const std::string& alias) {
  for (auto& item : items_)
    if (SameText(item->TableName, table_name) && SameText(item->Alias, alias)) return *item;
  items_.push_back(std::make_unique<TQvoSelectItem>());
  items_.back()->TableName = table_name;
  items_.back()->Alias = alias;
  return *items_.back();
}

// ---------------------------------------------------------------------------------------------
// TQvoQueryAnalyser

void TQvoQueryAnalyser::Analyse(TQvoJoins* joins, TQvoSelects* selects, const TTableList* tables,
                                const TQvoExprNode* where_root) {
  order_.clear();
  nodes_.clear();
  root_ = nullptr;
  complete_ = false;
  joins_ = joins;
  selects_ = selects;
  tables_ = tables;
  joins_->Clear();
  selects_->Clear();
  root_ = Mirror(where_root);
  AddTableSelects();
  if (root_ != nullptr) {
    CollectTables();
    PlaceSelections();
    PlaceJoins();
    complete_ = CheckComplete();
  }
  if (root_ == nullptr || !root_->Done) {
    joins_->Clear();
    selects_->Clear();
    AddTableSelects();
  }
}

TQueryAnalyserNode* TQvoQueryAnalyser::Mirror(const TQvoExprNode* where_root) {
  if (where_root == nullptr) return nullptr;
  struct Pending {
    const TQvoExprNode* expr;
    TQueryAnalyserNode** slot;  // where the parent keeps the mirror
    bool expanded;
  };
  TQueryAnalyserNode* root = nullptr;
  std::vector<Pending> stack{{where_root, &root, false}};
  std::vector<TQueryAnalyserNode*> open;  // mirror of each expanded entry on the stack
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.expanded) {
      order_.push_back(open.back());
      open.pop_back();
      stack.pop_back();
      continue;
    }
    top.expanded = true;
    auto node = std::make_unique<TQueryAnalyserNode>();
    node->Node = top.expr;
    if (ReadsTablesItself(top.expr)) node->Tables = top.expr->Tables();
    // IN-list items and function arguments are no operands, but the node reads their tables.
    for (const TQvoExprNode* arg : top.expr->Args()) AddTablesOfSubtree(arg, node->Tables);
    *top.slot = node.get();
    open.push_back(node.get());
    TQueryAnalyserNode* mirror = node.get();
    nodes_.push_back(std::move(node));
    const TQvoExprNode* first = top.expr->FirstOperand();
    const TQvoExprNode* second = top.expr->SecondOperand();
    // top is invalidated by the pushes below.
    if (second != nullptr) stack.push_back({second, &mirror->Right, false});
    if (first != nullptr) stack.push_back({first, &mirror->Left, false});
  }
  return root;
}

void TQvoQueryAnalyser::AddTableSelects() {
  for (int i = 0; i < tables_->Count(); ++i)
    selects_->FindOrAdd(tables_->Items(i).TableName, tables_->Items(i).Alias);
}

void TQvoQueryAnalyser::CollectTables() {
  for (TQueryAnalyserNode* node : order_) {
    if (node->Done) continue;
    for (const TQueryAnalyserNode* child : {node->Left, node->Right}) {
      if (child == nullptr || child->Tables.Count() == 0) continue;
      if (node->Tables.Count() == 0)
        node->Tables = child->Tables;
      else
        node->Tables.Merge(node->Tables, child->Tables);
    }
  }
}

void TQvoQueryAnalyser::PlaceSelections() {
  auto hand_over = [this](TQueryAnalyserNode& node) {
    const TTableNameItem& table = node.Tables.Items(0);
    selects_->FindOrAdd(table.TableName, table.Alias).AddCondition(node.Node);
    node.Done = true;
  };
  if (root_->Tables.Count() == 1) {
    hand_over(*root_);
    return;
  }
  for (TQueryAnalyserNode* node : order_) {
    if (node->Done || !node->Left || !node->Right) continue;
    // Only a conjunction may be taken apart: the operands of any other operator are not
    // conditions of their own.
    if (node->Node->Operator() != coAND || node->Tables.Count() < 2) continue;
    for (TQueryAnalyserNode* child : {node->Left, node->Right})
      if (!child->Done && child->Tables.Count() == 1) hand_over(*child);
    node->Done = node->Left->Done && node->Right->Done;
  }
}

void TQvoQueryAnalyser::PlaceJoins() {
  for (TQueryAnalyserNode* node : order_) {
    if (!node->Left || !node->Right || node->Node->Kind() != enkRelOperator) continue;
    const TTableList& both = node->Tables;
    if (both.Count() < 2) continue;
    TQvoJoinItem& item = joins_->FindOrAdd(both);
    item.Tables() = both;
    item.AddCondition(node->Node);
    node->Done = true;
  }
}

bool TQvoQueryAnalyser::CheckComplete() {
  // Children come before their parent, so each node finds its children's answers ready.
  auto complete_of = [](const TQueryAnalyserNode* node) { return !node || node->Complete; };
  for (TQueryAnalyserNode* node : order_) {
    if (!node->Done && (node->Left || node->Right) && node->Node->Operator() == coAND &&
        complete_of(node->Left) && complete_of(node->Right))
      node->Done = true;
    node->Complete = node->Done;
  }
  return root_->Complete;
}
