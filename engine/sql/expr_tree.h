// The expression tree: every condition and value the engine evaluates (WHERE, HAVING, ON,
// select items, SET and VALUES expressions, dataset filter texts) is a tree of TQvoExprNode
// owned by one TQvoExpr. The expression parser builds the trees, the evaluator computes them,
// the filter optimizer and the query analyser take them apart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/parser_token.h"
#include "engine/sql/table_list.h"
#include "platform/core/string_list.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

// Operators of expression nodes. The first 38 follow the class library's filter operator
// order; the parser produces coISBLANK, coNOTBLANK, coEQ .. coLE, coNOT, coAND, coOR, coFIELD2,
// coCONST2, coADD .. coDIV, coLIKE, coIN, coFUNC2 and the three ueo values.
enum TExprOperator : uint8_t {
  coNOTDEFINED = 0,
  coISBLANK = 1,
  coNOTBLANK = 2,
  coEQ = 3,
  coNE = 4,
  coGT = 5,
  coLT = 6,
  coGE = 7,
  coLE = 8,
  coNOT = 9,
  coAND = 10,
  coOR = 11,
  coTUPLE2 = 12,
  coFIELD2 = 13,
  coCONST2 = 14,
  coMINUS = 15,
  coADD = 16,
  coSUB = 17,
  coMUL = 18,
  coDIV = 19,
  coMOD = 20,
  coREM = 21,
  coSUM = 22,
  coCOUNT = 23,
  coMIN = 24,
  coMAX = 25,
  coAVG = 26,
  coCONT = 27,
  coUDF2 = 28,
  coCONTINUE2 = 29,
  coLIKE = 30,
  coIN = 31,
  coLIST2 = 32,
  coUPPER = 33,
  coLOWER = 34,
  coFUNC2 = 35,
  coLISTELEM2 = 36,
  coASSIGN = 37,
  ueoSUBQUERY = 38,
  ueoOUTERFIELD = 39,
  ueoPARAMETER = 40,
};

enum TExprNodeKind : uint8_t {
  enkUnknown = 0,
  enField = 1,
  enConst = 2,
  enkParam = 3,
  enkRelOperator = 4,
  enkArithOperator = 5,
  enkLogicalOperator = 6,
  enkFunc = 7,
  enkNonRelPredicate = 8,
  enkSubquery = 9,
};

// Names as written above ("coEQ", "enField"); "" out of range.
const char* ExprOperatorName(int op);
const char* ExprNodeKindName(int kind);
// The comparison that gives the same answer with its operands swapped (a < b is b > a); other
// operators are their own mirror.
TExprOperator MirroredComparison(TExprOperator op);

class TQvoQueryDataset;

// Runs the sub-query of a sub-query node. The query side derives the real provider; the
// evaluator calls Execute before it reads the dataset.
class TCustomExprNodeDataProvider {
 public:
  virtual ~TCustomExprNodeDataProvider() = default;
  // The base runs nothing and returns false.
  virtual bool Execute() { return false; }
  TQvoQueryDataset* Dataset() const { return dataset_; }
  void SetDataset(TQvoQueryDataset* dataset) { dataset_ = dataset; }

 private:
  TQvoQueryDataset* dataset_ = nullptr;  // not owned
};

class TQvoExpr;

// One node of an expression tree. Nodes are made and owned by a TQvoExpr and live until it
// is cleared; operands and arguments point to nodes of the same expression.
class TQvoExprNode {
 public:
  TQvoExprNode() = default;
  ~TQvoExprNode();
  TQvoExprNode(const TQvoExprNode&) = delete;
  TQvoExprNode& operator=(const TQvoExprNode&) = delete;

  // Copies size, operand links, operator, kind, scope, data type, token, value, both flags,
  // partial length, the tables item by item and the sub-query provider. The table tokens are
  // shared (they are not owned); Args are not copied.
  void Assign(const TQvoExprNode& source);
  // A new node of owner holding an Assign of this one plus clones of its argument nodes.
  TQvoExprNode* Clone(TQvoExpr& owner) const;

  // Sets the data type; a constant value that holds something is converted to it: ftString
  // to text (Size := its length in bytes), ftSmallint and ftInteger to a 32-bit integer,
  // ftBoolean, ftFloat, ftCurrency, ftDate and ftDateTime to their kinds of value. Other types
  // leave the value alone. Throws EVariantError when the value does not convert.
  void SetDataType(TFieldType type);
  TFieldType DataType() const { return data_type_; }

  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  TQvoExprNode* FirstOperand() const { return first_; }
  void SetFirstOperand(TQvoExprNode* node) { first_ = node; }
  TQvoExprNode* SecondOperand() const { return second_; }
  void SetSecondOperand(TQvoExprNode* node) { second_ = node; }
  // Next node of the owner's chain of all nodes (not a tree link).
  TQvoExprNode* Next() const { return next_.get(); }
  TExprOperator Operator() const { return operator_; }
  void SetOperator(TExprOperator op) { operator_ = op; }
  TExprNodeKind Kind() const { return kind_; }
  void SetKind(TExprNodeKind kind) { kind_ = kind; }
  uint8_t Scope() const { return scope_; }
  void SetScope(uint8_t scope) { scope_ = scope; }
  std::vector<TQvoExprNode*>& Args() { return args_; }
  const std::vector<TQvoExprNode*>& Args() const { return args_; }
  std::vector<TParserToken*>& TableTokens() { return table_tokens_; }
  const std::vector<TParserToken*>& TableTokens() const { return table_tokens_; }
  TParserToken& Token() { return token_; }
  const TParserToken& Token() const { return token_; }
  void SetToken(const TParserToken& token) { token_ = token; }
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value) { value_ = value; }
  bool CaseInsensitive() const { return case_insensitive_; }
  void SetCaseInsensitive(bool value) { case_insensitive_ = value; }
  bool PartialCompare() const { return partial_compare_; }
  void SetPartialCompare(bool value) { partial_compare_ = value; }
  int PartialLength() const { return partial_length_; }
  void SetPartialLength(int length) { partial_length_ = length; }
  TTableList& Tables() { return tables_; }
  const TTableList& Tables() const { return tables_; }
  TCustomExprNodeDataProvider* SubQueryProvider() const { return sub_query_provider_; }
  void SetSubQueryProvider(TCustomExprNodeDataProvider* provider) {
    sub_query_provider_ = provider;
  }

 private:
  friend class TQvoExpr;

  int size_ = -1;                       // string results: length; -1 when not set
  TQvoExprNode* first_ = nullptr;       // first operand, may be none
  TQvoExprNode* second_ = nullptr;      // second operand, may be none
  std::unique_ptr<TQvoExprNode> next_;  // owner's chain; owned through the chain
  TExprOperator operator_ = coNOTDEFINED;
  TExprNodeKind kind_ = enkUnknown;
  uint8_t scope_ = 0;                        // 2: constants, parameters and subtrees of them
  TFieldType data_type_ = ftUnknown;         // 0 = not determined
  std::vector<TQvoExprNode*> args_;          // IN items, sub-query of IN, aggregate argument,
                                             // SUBSTRING length; nodes of the same expression
  std::vector<TParserToken*> table_tokens_;  // qualified field: the table-name token; not owned
  TParserToken token_;                       // copy of the token the node was made from
  Variant value_;
  bool case_insensitive_ = false;
  bool partial_compare_ = false;
  int partial_length_ = -1;  // string constant ending in "*" under partial compare
  TTableList tables_;        // the table a resolved field belongs to
  TCustomExprNodeDataProvider* sub_query_provider_ = nullptr;  // not owned
};

// Owner of the nodes of expression trees: a chain of every node made, newest first.
class TQvoExpr {
 public:
  TQvoExpr(bool case_insensitive = false, bool partial_compare = false)
      : case_insensitive_(case_insensitive), partial_compare_(partial_compare) {}
  ~TQvoExpr() { Clear(); }
  TQvoExpr(const TQvoExpr&) = delete;
  TQvoExpr& operator=(const TQvoExpr&) = delete;

  // A new node at the chain head: Size -1, partial length -1, data type 0, the two flags of
  // this expression, a copy of token (empty when nullptr), value, operands as given.
  TQvoExprNode* NewNode(TExprNodeKind kind, TExprOperator op, const Variant& value,
                        TQvoExprNode* first, TQvoExprNode* second, const TParserToken* token);
  // NewNode plus data type and size.
  TQvoExprNode* NewFieldNode(TExprNodeKind kind, TExprOperator op, const Variant& value,
                             TQvoExprNode* first, TQvoExprNode* second, const TParserToken* token,
                             TFieldType data_type, int size);
  // Frees every node.
  void Clear();
  // Copies the tree under root (operands and arguments, recursively) into this chain; the copy
  // shares no node with the source. The copy's root goes to the chain head and is returned;
  // nullptr for a nullptr root.
  TQvoExprNode* CopyTree(const TQvoExprNode* root);
  // Unlinks node and puts it at the head; nothing when it is the head or not in the chain.
  void MoveToHead(TQvoExprNode* node);
  bool HasTokenKind(TSQLTokenType kind) const { return FindByTokenKind(kind) != nullptr; }
  // The first node of the chain (from the head) whose token has the kind, nullptr when none.
  TQvoExprNode* FindByTokenKind(TSQLTokenType kind) const;
  // Rewrites every node whose token has kind: new token kind, value, operator, node kind.
  void ReplaceTokenKind(TSQLTokenType kind, TSQLTokenType new_kind, const Variant& value,
                        TExprOperator op, TExprNodeKind node_kind);

  // The chain head: the node made or moved last (after parsing, the root).
  TQvoExprNode* Head() const { return head_.get(); }
  int NodeCount() const;
  // "NewNode" for every NewNode call, "NewFieldNode" before it for every NewFieldNode call.
  const TStringList& CreationLog() const { return creation_log_; }
  bool CaseInsensitive() const { return case_insensitive_; }
  bool PartialCompare() const { return partial_compare_; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }

 private:
  friend class TQvoExprNode;

  // A node at the head with this expression's defaults and nothing else set.
  TQvoExprNode* NewEmptyNode();
  TQvoExprNode* CopyNode(const TQvoExprNode* source);

  std::unique_ptr<TQvoExprNode> head_;  // the chain of every node, newest first
  TStringList creation_log_;
  bool case_insensitive_;  // default for new nodes
  bool partial_compare_;   // default for new nodes
  std::string text_;       // source text of the expression
};

// Whether test holds for some node of the subtree under root (nullptr: none), operands and
// arguments alike; the walk uses a list, so a tree of any depth is fine.
bool AnyNodeOf(const TQvoExprNode* root, const std::function<bool(const TQvoExprNode&)>& test);
// The conjuncts of root: the operands of the AND tree at its top, in the order written;
// root alone when it is no AND.
std::vector<const TQvoExprNode*> Conjuncts(const TQvoExprNode* root);

// Which type conversions CAST and INSERT accept: all but Boolean to float, date, time,
// date-time and blob.
class TQvoDataConversionValidator {
 public:
  static bool CanConvert(TFieldType source, TFieldType target);
};
