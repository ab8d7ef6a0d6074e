// TQvoSelectParser reads the select list of a SELECT into a chain of TQvoSelectNode objects,
// each with its expression tree. The parser engine runs it twice: once without tables, only
// to get past the list to FROM, and again once the tables' field lists are known, so that
// field names are resolved and checked. The select analyser turns the chain into columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sql/base_parser.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/table_list.h"

// Kinds of select items.
enum TSelectNodeKind : uint8_t {
  snExpression = 0,  // an expression
  snAllColumns = 1,  // * or t.*
  snAggregate = 2,   // an expression that starts with an aggregate function
};

// One item of a select list. Owns its expression and the rest of the chain.
struct TQvoSelectNode {
  TQvoSelectNode() = default;
  ~TQvoSelectNode();
  TQvoSelectNode(const TQvoSelectNode&) = delete;
  TQvoSelectNode& operator=(const TQvoSelectNode&) = delete;

  std::unique_ptr<TQvoExpr> Expr;        // the item's tree (root at the chain head); none for
                                         // an all-columns item
  std::unique_ptr<TQvoSelectNode> Next;  // the next item
  std::string TableQualifier;            // t of t.*
  TParserToken StartToken;               // the item's first token
  std::string Text;                      // the item's source text, blanks trimmed
  TSelectNodeKind Kind = snExpression;
  std::string Alias;                     // AS name, "" when none

  // Root of the item's tree, nullptr when none was built.
  TQvoExprNode* Root() const { return Expr ? Expr->Head() : nullptr; }
};

class TQvoSelectParser : public TBaseParser {
 public:
  TQvoSelectParser();

  // Base reset and freeing of the node chain.
  void Reset() override;
  // Reads the select list (the SELECT token, when current, is taken first). Returns true when
  // no error was recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;

  // The tables field names are resolved against (not owned; may be nullptr or empty, and
  // then names are not checked).
  void SetTableList(TTableList* tables) { tables_ = tables; }
  TQvoSelectNode* FirstNode() const { return first_.get(); }
  // DISTINCT was written.
  bool Distinct() const { return distinct_; }

 private:
  TQvoSelectNode* Append();
  void ParseItem();

  std::unique_ptr<TQvoSelectNode> first_;  // the chain; owned
  TQvoSelectNode* last_ = nullptr;         // the chain's last node
  TTableList* tables_ = nullptr;           // not owned
  bool distinct_ = false;
};
