// TQvoParserEngine turns the text of one SQL statement into parsed clause objects. It owns two
// pre-parsers over the same text, one parser per clause kind and the lists they fill. The
// query provider asks for the statement kind, runs the clause steps in its fixed order and
// reads the results from the clause parsers. A nested SELECT met by an expression parser comes
// back through the engine's handler, which parses it with a new engine on a copy of the token
// stream and then skips the tokens it consumed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/data_change_parsers.h"
#include "engine/sql/expr_parser.h"
#include "engine/sql/from_parser.h"
#include "engine/sql/group_by_parser.h"
#include "engine/sql/order_by_parser.h"
#include "engine/sql/pre_parser.h"
#include "engine/sql/schema_parser.h"
#include "engine/sql/select_parser.h"
#include "engine/sql/table_list.h"

class TStringList;

class TQvoParserEngine {
 public:
  // The owner's answer to nested statements. kind 1: engine is a new engine positioned at a
  // nested SELECT (or at the WHERE of a DELETE or UPDATE); the owner runs its clause steps.
  // kind 2: engine is nullptr; the owner resolves the qualified field of node among the
  // enclosing statement's tables and answers through value.
  using TNestedSelectEvent =
      std::function<void(int kind, TQvoParserEngine* engine, Variant& value, TQvoExprNode* node)>;

  TQvoParserEngine();
  ~TQvoParserEngine();
  TQvoParserEngine(const TQvoParserEngine&) = delete;
  TQvoParserEngine& operator=(const TQvoParserEngine&) = delete;

  // Pre-parses text in both token streams and resets the clause parsers; nested engines of an
  // earlier text are freed. Always true.
  bool SetSQL(const std::string& text);
  // The kind PreParserA found.
  TSQLStatementKind StatementKind() const { return pre_parser_a_.StatementKind(); }
  // The engine parses a sub-query: a closing parenthesis ends the statement.
  void SetNested(bool value) { nested_ = value; }
  bool Nested() const { return nested_; }
  void SetOnNestedSelect(TNestedSelectEvent handler) { on_nested_select_ = std::move(handler); }

  // Clause steps. Each returns success and leaves the failing clause's error text, position
  // included, in ErrorText. SELECT: ParseSelectFrom first (finds the tables), then, once the
  // tables' field lists are loaded, ParseSelectList, ParseWhere, ParseGroupBy, ParseHaving and
  // ParseOrderBy.
  bool ParseSelectFrom();
  // Also gives USING and NATURAL joins their conditions over the loaded field lists.
  bool ParseSelectList();
  bool ParseWhere();
  bool ParseGroupBy();
  // Fails with "No group by clause was specified" for HAVING without GROUP BY.
  bool ParseHaving();
  bool ParseOrderBy();
  bool ParseInsert();
  bool ParseDelete();
  bool ParseUpdate();
  bool ParseSchema();

  // PreParserA holds nothing but comments and the empty end token.
  bool AllTokensConsumed() const;
  // PreParserA's stack is empty or the current token of the WHERE parser is the end token.
  bool EndOfStatementReached() const;
  // " Line %d, Character %d. Token '%s'" of PreParserA's next token, "" when none is left.
  std::string NextTokenPosition() const;
  // Clears list and fills it with the text's parameter names in order of first appearance,
  // duplicates (ignoring case) dropped. REQUIRES: list (else EAssertionFailed).
  void GetParamNames(TStringList* list) const;

  const std::string& ErrorText() const { return error_text_; }
  bool ClosedByParenthesis() const { return closed_by_parenthesis_; }
  // The clause parser that ran last (its current token is where parsing stopped), or nullptr.
  TBaseParser* LastParser() const { return last_parser_; }

  TQvoPreParser& PreParserA() { return pre_parser_a_; }
  TQvoPreParser& PreParserB() { return pre_parser_b_; }
  TTableList& Tables() { return tables_; }
  TQvoFromParser& FromParser() { return from_parser_; }
  TQvoExprParser& WhereParser() { return where_parser_; }
  TQvoSelectParser& SelectParser() { return select_parser_; }
  TQvoOrderByParser& OrderByParser() { return order_by_parser_; }
  TQvoGroupByParser& GroupByParser() { return group_by_parser_; }
  TQvoExprParser& HavingParser() { return having_parser_; }
  TOrderByItems& OrderByItems() { return order_by_items_; }
  TGroupByItems& GroupByItems() { return group_by_items_; }
  TQvoInsertParser& InsertParser() { return insert_parser_; }
  TQvoDeleteParser& DeleteParser() { return delete_parser_; }
  TQvoUpdateParser& UpdateParser() { return update_parser_; }
  TQvoSchemaManipulationParser& SchemaParser() { return schema_parser_; }

 private:
  // The sub-query callback of the expression and data change parsers.
  void HandleNestedSelect(int kind, TBaseParser& parser, Variant& result, TQvoExprNode* node);
  // Counts the nesting of every clause parser in counter (see TBaseParser::kMaxNesting).
  void SetNestingCounter(int* counter);
  // Ends a step: LastParser, ErrorText from parser, the closing-parenthesis test.
  bool Finish(TBaseParser& parser, bool ok, bool may_close);
  // The GROUP BY and ORDER BY steps: parser reads section into items when the position is
  // on the section's keyword (and the statement has not closed), then hands the position
  // back to the WHERE parser.
  template <typename TItems>
  bool ParseItemClause(TItemListParser<TItems>& parser, TItems& items, TSQLTokenType section);

  TQvoPreParser pre_parser_a_;  // read by the clause steps after the FROM pass
  TQvoPreParser pre_parser_b_;  // read by the FROM pass
  TTableList tables_;           // the statement's tables
  TQvoFromParser from_parser_;
  TQvoExprParser where_parser_;  // WHERE; carries the position between later clauses
  TQvoSelectParser select_parser_;
  TQvoOrderByParser order_by_parser_;
  TQvoGroupByParser group_by_parser_;
  TQvoExprParser having_parser_;
  TOrderByItems order_by_items_;
  TGroupByItems group_by_items_;
  TQvoInsertParser insert_parser_;
  TQvoDeleteParser delete_parser_;
  TQvoUpdateParser update_parser_;
  TQvoSchemaManipulationParser schema_parser_;
  std::string error_text_;
  // Open levels of nesting of the statement; nested engines count in their outermost
  // engine's counter, so one bound holds for the whole statement.
  int nesting_ = 0;
  int* nesting_counter_ = &nesting_;  // nesting_, or the enclosing engine's; not owned
  TNestedSelectEvent on_nested_select_;
  bool nested_ = false;
  bool closed_by_parenthesis_ = false;
  TBaseParser* last_parser_ = nullptr;  // one of the parsers above, or of a nested engine
  // Engines of the nested statements, owned here because this engine's parsers may still
  // point to the tokens they hand back; the owner's event only borrows them. Freed by SetSQL.
  // They read the tokens of the pre-parsers above, so they are declared (and freed) after.
  std::vector<std::unique_ptr<TQvoParserEngine>> nested_engines_;
};
