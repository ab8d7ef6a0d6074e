// TQvoPlan builds the tree of data providers that delivers the combined rows of a SELECT: one
// table provider per table and one join provider per join. It starts from the FROM clause's
// join tree, adds a join for each join condition the query analyser found, puts the tables
// still missing on top with cross joins and hands each table its selection. The tree's root
// goes to the statement's provider manager, which owns every provider.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/from_parser.h"
#include "engine/sql/join_providers.h"
#include "engine/sql/query_analyser.h"
#include "engine/sql/table_list.h"

class TQvoPlan {
 public:
  // None of the five is owned; all must outlive Build.
  void SetTables(const TTableList* tables) { tables_ = tables; }
  void SetJoins(TQvoJoins* joins) { joins_ = joins; }
  void SetSelects(TQvoSelects* selects) { selects_ = selects; }
  void SetProviderMgr(TQvoJoinDataProviderMgr* mgr) { provider_mgr_ = mgr; }
  // The root of the FROM clause's join tree; nullptr when the tables are named only with
  // commas.
  void SetFromRoot(const TQvoTableRefNode* root) { from_root_ = root; }

  // Clears the manager and builds the provider tree; the root is left in the manager.
  // Raises EQvoDatabaseError 9645 for a condition that connects more than two tables or
  // closes a cycle of join conditions, and 10024 for a table without a provider.
  // REQUIRES: tables, joins, selects and manager set.
  void Build();

 private:
  TQvoBaseJoinDataProvider* BuildFromTree(const TQvoTableRefNode* node);
  void AssignJoins();
  void AddMissingTables();
  void InternalAssignSelects();
  TQvoNonJoinDataProvider* NewTableProvider(const std::string& name, const std::string& alias);
  // The provider of the table (by its alias when it has one, else by its name) under the root.
  TQvoBaseJoinDataProvider* FindTable(const std::string& name, const std::string& alias) const;
  // Whether an outer join of the FROM tree may fill the table's row with NULLs.
  bool NullSupplied(const std::string& name, const std::string& alias) const;
  TQvoStdJoinDataProvider* NewJoin(const std::string& name, int type,
                                   TQvoBaseJoinDataProvider* left,
                                   TQvoBaseJoinDataProvider* right);

  const TTableList* tables_ = nullptr;
  TQvoJoins* joins_ = nullptr;
  TQvoSelects* selects_ = nullptr;
  TQvoJoinDataProviderMgr* provider_mgr_ = nullptr;
  const TQvoTableRefNode* from_root_ = nullptr;
  TQvoBaseJoinDataProvider* root_ = nullptr;  // the tree built so far (owned by the manager)
  TQvoBaseJoinDataProvider* from_tree_ = nullptr;  // the part built from the FROM tree
  TTableList null_supplied_;  // tables an outer join of the FROM tree may fill with NULLs
  TQvoExpr post_selection_;   // selections of those tables, met by every combined row
  std::vector<TQvoExprNode*> post_roots_;  // the conditions in post_selection_
};
