// TQvoExprParser reads a search condition or a value expression from a token stack and builds
// its tree in a TQvoExpr. WHERE and HAVING, ON conditions, select items, INSERT values, UPDATE
// assignments and dataset filter texts all go through it. It checks operand types as far as
// the table list allows and, like every clause parser, records its first error instead of
// raising.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sql/base_parser.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/table_list.h"

// Option bits of TQvoExprParser::Parse. Callers pass: WHERE 0x51, HAVING 0x61, ON 0x01,
// select item 0x09, INSERT value 0x19, UPDATE assignment 0x59, dataset filter 0x01.
enum : uint8_t {
  kExprFull = 0x01,           // arithmetic, aggregates and string functions
  kExprParams = 0x10,         // :name parameters are allowed
  kExprAggregateText = 0x20,  // an aggregate's token keeps its source text in RawText
  kExprSubqueries = 0x40,     // sub-queries are allowed
};

class TQvoExprParser : public TBaseParser {
 public:
  TQvoExprParser();
  ~TQvoExprParser() override;

  // Forgets the last parse (the base state, Root and the parser's own expression).
  void Reset() override;
  // Parses a condition from stack into a new expression of the parser's own. Returns true
  // when no error was recorded. A current token handed over with TakeToken is dropped: the
  // parse starts at the stack's next token.
  bool Parse(uint8_t options, TParserStack* stack) override;
  // Parses a condition into expr (not owned, must outlive Root) starting at the current token
  // (one taken over from another parser, else the stack's next). An unexpected token is
  // reported only while the stack still holds tokens after it.
  bool ParseInto(TQvoExpr& expr, uint8_t options, TParserStack* stack);
  // As ParseInto for a value expression; on success the expression's source text is the
  // consumed text without the token that ended it.
  bool ParseValueInto(TQvoExpr& expr, uint8_t options, TParserStack* stack);
  // With replace: the tree becomes a copy of other's tree (its chain head). Otherwise a new
  // coAND or coOR node joins Root and a copy of other's tree and becomes Root; when either
  // side is empty the other one stands alone.
  // REQUIRES: op is coAND or coOR when !replace (else EAssertionFailed
  // "Unsupported Expr assign operator").
  void CombineWith(const TQvoExpr& other, bool replace, TExprOperator op);

  // The expression of the last parse: the parser's own, or the caller's after ParseInto and
  // ParseValueInto (valid while the caller keeps it). nullptr before any parse.
  TQvoExpr* Expr() const { return expr_; }
  // Root of the last parse's tree, nullptr when nothing was built.
  TQvoExprNode* Root() const { return root_; }

  void SetTableList(TTableList* tables) { tables_ = tables; }
  TTableList* TableList() const { return tables_; }
  // Token kinds that may follow a complete expression; {stEnd} by default.
  void SetExprTerminators(const TSQLTokenTypes& kinds) { expr_terminators_ = kinds; }
  void SetCaseInsensitive(bool value) { case_insensitive_ = value; }
  void SetPartialCompare(bool value) { partial_compare_ = value; }
  // A field whose type cannot be determined is "Field not found".
  void SetValidateFields(bool value) { validate_fields_ = value; }
  // Operands whose type is not known (fields read before the tables are) pass the type
  // checks of arithmetic, character values and EXTRACT. For a pass that only finds where a
  // list ends: an error there would stop it inside the list.
  void SetLenientTypes(bool value) { lenient_types_ = value; }

 private:
  // Grammar levels; each returns the node built, nullptr when none.
  TQvoExprNode* Condition();
  TQvoExprNode* AndTerm();
  // operand { kind operand }, joined left to right by op nodes of type ftBoolean.
  TQvoExprNode* LogicalChain(TSQLTokenType kind, TExprOperator op,
                             TQvoExprNode* (TQvoExprParser::*operand)());
  TQvoExprNode* NotTerm();
  TQvoExprNode* Predicate();
  TQvoExprNode* Additive();
  TQvoExprNode* Term();
  TQvoExprNode* Primary();
  TQvoExprNode* CharValue();
  // aggregate: skips DISTINCT or ALL and accepts a lone "*" (returns nullptr, no error).
  TQvoExprNode* Value(bool aggregate);

  // Takes an optional "(" and tells whether it was there; "(" directly followed by ")" is
  // "Expression is empty".
  bool OpenParenthesis();
  TQvoExprNode* Field();
  // In a clause of a nested SELECT: asks the enclosing statements for the table of a
  // qualified field; when one has it, node becomes a reference to that table's field.
  bool ResolveOuterField(TQvoExprNode* node, const std::string& name);
  TQvoExprNode* Comparison(TExprOperator op, TQvoExprNode* left, TQvoExprNode* right,
                           const TParserToken& token);
  TQvoExprNode* Like(TQvoExprNode* left);
  TQvoExprNode* Between(TQvoExprNode* left);
  TQvoExprNode* In(TQvoExprNode* left);
  TQvoExprNode* SubQuery(int code);
  TQvoExprNode* Quantified();
  TQvoExprNode* Aggregate();
  TQvoExprNode* StringFunction();
  TQvoExprNode* Cast();
  TQvoExprNode* Extract();

  // A two-operand arithmetic node of op; types it by the arithmetic rules and, with
  // set_size, sizes it by the concatenation rule.
  TQvoExprNode* Arithmetic(TExprOperator op, TQvoExprNode* left, TQvoExprNode* right,
                           const TParserToken& token, bool set_size);
  void ApplyArithmeticTypes(TQvoExprNode* node, const TParserToken& token);
  // Gives a constant or parameter the type and size of the operand it meets. A fractional
  // number stays as it is next to an integer type; a date text that the value conversion
  // cannot read keeps its text for the preparation of the tree; any other value that does
  // not convert records "Expression data types do not match".
  void TypeLike(TQvoExprNode* node, TFieldType type, int size);
  // The current token is taken when it has kind; else the error is recorded. Returns success.
  bool Expect(TSQLTokenType kind, const char* message);
  // Records "Expression incorrectly terminated" or "Invalid token" after a complete parse.
  void CheckTermination(bool only_with_tokens_left);
  void Begin(TQvoExpr& expr, uint8_t options, TParserStack* stack);
  TParserToken Current() const;

  std::unique_ptr<TQvoExpr> own_expr_;  // the expression of Parse; owned
  TQvoExpr* expr_ = nullptr;            // the tree being built: own_expr_ or the caller's
  TQvoExprNode* root_ = nullptr;        // root of the last parse
  TSQLTokenTypes expr_terminators_{stEnd};
  TTableList* tables_ = nullptr;  // not owned, may be none
  bool case_insensitive_ = false;
  bool partial_compare_ = false;
  bool validate_fields_ = false;
  bool lenient_types_ = false;
};
