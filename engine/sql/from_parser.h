// TQvoFromParser reads the FROM clause of a SELECT: table references separated by commas, each
// possibly followed by joins with ON or USING. It fills the statement's table list and a set
// of TQvoTableRefNode objects describing tables and joins, from which the query planner builds
// its data providers. Commas make no join node: the planner joins such tables itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/base_parser.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/table_list.h"
#include "platform/core/string_list.h"

// Kinds of FROM nodes.
enum TTableRefKind : uint8_t {
  jtUnknown = 0,
  jtCrossJoin = 1,
  jtUnionJoin = 2,
  jtInnerJoin = 3,
  jtLeftOuterJoin = 4,
  jtRightOuterJoin = 5,
  jtFullOuterJoin = 6,
  trSubQuery = 7,
  trTableName = 8,
};

// Name of a FROM node kind as written above ("jtInnerJoin"); "" out of range.
const char* TableRefKindName(int kind);

// One table reference or join of a FROM clause. Nodes are owned by the FROM parser; the links
// point to nodes of the same parser.
struct TQvoTableRefNode {
  TQvoExpr Condition;                     // the join condition (root at the chain head), owned
  TTableRefKind Kind = jtUnknown;
  TQvoTableRefNode* PriorJoin = nullptr;  // the join completed last before this node was made
  TQvoTableRefNode* Left = nullptr;       // inputs of a join; none for a table
  TQvoTableRefNode* Right = nullptr;
  std::string TableName;                  // table references
  bool Natural = false;                   // NATURAL was written before the join
  TStringList UsingColumns;               // USING (...) columns
  std::string Alias;                      // table references

  bool IsJoin() const { return Kind >= jtCrossJoin && Kind <= jtFullOuterJoin; }
  // Root of the join condition, nullptr when the join has none.
  TQvoExprNode* ConditionRoot() const { return Condition.Head(); }
};

class TQvoFromParser : public TBaseParser {
 public:
  TQvoFromParser();

  // Base reset, frees all nodes and clears the table list.
  void Reset() override;
  // Reads the table references (the FROM token, when current, is taken first). Returns true
  // when no error was recorded. A clause without any table records "Syntax error. Expected
  // table name", a parenthesised joined table without its ")" "Missing Right Parenthesis".
  bool Parse(uint8_t options, TParserStack* stack) override;

  // Gives the USING and NATURAL joins their condition: for each USING column (for NATURAL
  // without USING, each column the two inputs have in common) an equality of the left and the
  // right input's column, joined with AND. tables holds the statement's tables with their
  // field lists (matched by name and alias). A USING column missing on either side records
  // "Field not found : <column>". The fields of ON conditions are looked up the same way in
  // the tables of their join's two inputs: a qualifier that names none of them records
  // "Table and/or field not found (<qualifier>.<name>)", a field that none has "Field not
  // found" (unqualified) or the same message, at the field. Returns true when no error is
  // recorded.
  bool ResolveJoinConditions(const TTableList& tables);

  // One item per table reference, in the order written (name, alias, temporary flag).
  const TTableList& Tables() const { return tables_; }
  TTableList& Tables() { return tables_; }
  // Every node made, in the order made.
  const std::vector<std::unique_ptr<TQvoTableRefNode>>& Nodes() const { return nodes_; }
  // The join completed last, nullptr when there is none.
  TQvoTableRefNode* LastJoin() const { return last_join_; }

 private:
  void ParseTableRefs();
  TQvoTableRefNode* ParseJoinedTable();
  TQvoTableRefNode* ParseTablePrimary();
  void ParseJoinCondition(TQvoTableRefNode& join);
  void ParseUsingColumns(TQvoTableRefNode& join);
  TQvoTableRefNode* NewNode(TTableRefKind kind);
  // The table items of the table references under node, in the order written.
  std::vector<const TTableNameItem*> TablesUnder(const TQvoTableRefNode* node,
                                                 const TTableList& tables) const;
  // Whether every field of join's ON condition is a field of a table under join; records
  // the error at the first one that is not (see ResolveJoinConditions).
  bool CheckConditionFields(const TQvoTableRefNode& join, const TTableList& tables);
  // A field node for column of table (qualified by its alias, else its name) in expr.
  TQvoExprNode* NewJoinField(TQvoExpr& expr, const TTableNameItem& table,
                             const std::string& column);

  TTableList tables_;                                   // the table references; owned
  std::vector<std::unique_ptr<TQvoTableRefNode>> nodes_;  // every node made; owned
  TQvoTableRefNode* last_join_ = nullptr;
  TParserTokenList join_tokens_;  // qualifier tokens of the join fields made by
                                  // ResolveJoinConditions (nodes point to them)
};
