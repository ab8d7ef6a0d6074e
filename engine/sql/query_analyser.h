// TQvoQueryAnalyser splits the WHERE condition of a SELECT into join conditions (comparisons
// that connect two or more tables) and selections (conditions that touch one table only).
// The planner turns the join conditions into join providers and hands each selection to the
// table provider it belongs to as that table's filter. When the condition cannot be split
// completely nothing is pushed down and the whole condition is evaluated on each combined row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expr_tree.h"
#include "engine/sql/table_list.h"

// The conditions that connect one set of tables.
class TQvoJoinItem {
 public:
  // Copies node's subtree into Expr. The first condition becomes Root; a further one makes
  // Root an AND of the new copy (left) and the old root (right).
  void AddCondition(const TQvoExprNode* node);

  TQvoExpr& Expr() { return expr_; }
  // The conjunction of all conditions added; nullptr before the first.
  TQvoExprNode* Root() const { return root_; }
  TTableList& Tables() { return tables_; }
  const TTableList& Tables() const { return tables_; }

 private:
  TQvoExpr expr_;                 // owns the copies of the conditions
  TQvoExprNode* root_ = nullptr;  // node of expr_
  TTableList tables_;             // the tables the conditions connect
};

class TQvoJoins {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TQvoJoinItem& Items(int index) const { return *items_[static_cast<size_t>(index)]; }
  void Clear() { items_.clear(); }
  // The first item whose Tables holds exactly the tables of tables (name and alias together);
  // else a new, empty item at the end.
  TQvoJoinItem& FindOrAdd(const TTableList& tables);

 private:
  std::vector<std::unique_ptr<TQvoJoinItem>> items_;  // owned
};

// The selection of one table of the statement.
class TQvoSelectItem {
 public:
  // As TQvoJoinItem::AddCondition.
  void AddCondition(const TQvoExprNode* node);

  TQvoExpr& Expr() { return expr_; }
  // The conjunction of the table's conditions; nullptr when the table has none.
  TQvoExprNode* Root() const { return root_; }
  std::string Alias;
  std::string TableName;

 private:
  TQvoExpr expr_;
  TQvoExprNode* root_ = nullptr;
};

class TQvoSelects {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TQvoSelectItem& Items(int index) const { return *items_[static_cast<size_t>(index)]; }
  void Clear() { items_.clear(); }
  // The first item whose TableName and Alias equal the given ones ignoring case; else a new
  // item carrying them.
  TQvoSelectItem& FindOrAdd(const std::string& table_name, const std::string& alias);

 private:
  std::vector<std::unique_ptr<TQvoSelectItem>> items_;  // owned
};

// The analyser's mirror of one WHERE node.
struct TQueryAnalyserNode {
  TTableList Tables;                      // the tables the node's subtree touches
  TQueryAnalyserNode* Left = nullptr;     // mirror of the first operand
  TQueryAnalyserNode* Right = nullptr;    // mirror of the second operand
  const TQvoExprNode* Node = nullptr;     // the mirrored node (not owned)
  bool Done = false;                      // the node's condition has been placed
  bool Complete = false;                  // set by the completeness pass
};

class TQvoQueryAnalyser {
 public:
  // Splits where_root (may be nullptr) of the statement whose tables are tables. joins and
  // selects (not owned) are cleared and refilled; every table gets a select item, empty when
  // nothing could be pushed to it. where_root and tables must outlive the call only.
  void Analyse(TQvoJoins* joins, TQvoSelects* selects, const TTableList* tables,
               const TQvoExprNode* where_root);
  // True when there was no WHERE condition or it was split completely.
  bool CheckAnalysisComplete() const { return root_ == nullptr || complete_; }

 private:
  TQueryAnalyserNode* Mirror(const TQvoExprNode* where_root);
  void AddTableSelects();
  void CollectTables();
  void PlaceSelections();
  void PlaceJoins();
  bool CheckComplete();

  TQvoJoins* joins_ = nullptr;        // not owned
  TQvoSelects* selects_ = nullptr;    // not owned
  const TTableList* tables_ = nullptr;  // not owned
  TQueryAnalyserNode* root_ = nullptr;
  bool complete_ = false;
  std::vector<std::unique_ptr<TQueryAnalyserNode>> nodes_;  // every node of the mirror
  std::vector<TQueryAnalyserNode*> order_;  // the same nodes, children before their parent
};
