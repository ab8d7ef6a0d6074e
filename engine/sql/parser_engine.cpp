// Parser engine: the top of the parsing stage. It pre-parses one statement into two token
// streams, runs the clause parsers in the order the query provider asks for, carrying the
// reading position from one clause to the next, and parses nested SELECTs with engines of their
// own on copies of the stream. The query provider above it resolves tables and plans; the
// clause parsers below it know nothing of each other.
#include "engine/sql/parser_engine.h"

#include <initializer_list>

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

// Runs the clause parsers over two token streams of the same text. ParseSelectFrom reads stream B
// to find the tables; the later steps read stream A once the owner has loaded the field lists. The
// reading position passes from the select parser to the FROM parser and then to where_parser_,
// which holds it for GROUP BY, HAVING and ORDER BY, so the steps must run in that order. Once a
// nested statement meets its closing parenthesis, the remaining steps succeed without reading.
// Sub-selects get an engine of their own, after which both outer streams are cut to where it
// stopped.
TSQLTokenTypes WhereTerminators(bool nested) {
  TSQLTokenTypes kinds{stGroupBy, stHaving, stUnion, stPlan, stOrderBy, stForUpdate, stEnd};
  if (nested) kinds.Include(stRParen);
  return kinds;
}

TSQLTokenTypes HavingTerminators(bool nested) {
  TSQLTokenTypes kinds{stUnion, stPlan, stOrderBy, stForUpdate, stEnd};
  if (nested) kinds.Include(stRParen);
  return kinds;
}

}  // namespace

TQvoParserEngine::TQvoParserEngine() {
  // The handler keeps a pointer to this engine, which holds because the engine cannot be copied.
  // The stack argument goes unused: HandleNestedSelect picks the stream itself.
  auto handler = [this](int kind, TBaseParser& parser, Variant& result, TQvoExprNode* node,
                        TParserStack*) { HandleNestedSelect(kind, parser, result, node); };
  where_parser_.SetNestedSelectHandler(handler);
  having_parser_.SetNestedSelectHandler(handler);
  insert_parser_.SetNestedSelectHandler(handler);
  delete_parser_.SetNestedSelectHandler(handler);
  update_parser_.SetNestedSelectHandler(handler);
  SetNestingCounter(&nesting_);
}

void TQvoParserEngine::SetNestingCounter(int* counter) {
  nesting_counter_ = counter;
  // A clause parser added to the engine must join this list too, or its nesting is not counted
  // with the rest.
  for (TBaseParser* parser : std::initializer_list<TBaseParser*>{
           &from_parser_, &where_parser_, &select_parser_, &order_by_parser_, &group_by_parser_,
           &having_parser_, &insert_parser_, &delete_parser_, &update_parser_, &schema_parser_})
    parser->SetNestingCounter(counter);
}

TQvoParserEngine::~TQvoParserEngine() = default;

bool TQvoParserEngine::SetSQL(const std::string& text) {
  error_text_.clear();
  for (TQvoPreParser* pre : {&pre_parser_a_, &pre_parser_b_}) {
    pre->SetSQL(text);
    pre->SetSingleStack(true);
    pre->Parse();
  }
  from_parser_.Reset();
  where_parser_.Reset();
  select_parser_.Reset();
  order_by_parser_.Reset();
  group_by_parser_.Reset();
  having_parser_.Reset();
  insert_parser_.Reset();
  delete_parser_.Reset();
  update_parser_.Reset();
  schema_parser_.Reset();
  closed_by_parenthesis_ = false;
  last_parser_ = nullptr;
  // Freed only after the parsers are reset and last_parser_ is cleared, since these may still
  // point into a nested engine.
  nested_engines_.clear();
  return true;
}

bool TQvoParserEngine::Finish(TBaseParser& parser, bool ok, bool may_close) {
  last_parser_ = &parser;
  error_text_ = parser.GetErrorText();
  // For "(SELECT id FROM t)" the FROM parser stops on the parenthesis, so ParseWhere and the later
  // clause steps return true at once.
  if (may_close && nested_ && parser.CurrentKind() == stRParen) closed_by_parenthesis_ = true;
  return ok;
}

bool TQvoParserEngine::ParseSelectFrom() {
  tables_.Clear();
  // A nested engine must not reset here: HandleNestedSelect has put the SELECT token into this
  // parser, and GetSection needs it below.
  if (!nested_) select_parser_.Reset();
  select_parser_.SetTableList(&tables_);
  const bool listed =
      select_parser_.Parse(0x01, pre_parser_b_.GetSection(stSelect, select_parser_.CurrentToken()));
  const std::string list_error = select_parser_.GetErrorText();
  from_parser_.Reset();
  from_parser_.SetParenTerminates(nested_);
  const bool ok =
      from_parser_.Parse(0x01, pre_parser_b_.GetSection(stFrom, select_parser_.CurrentToken()));
  // This pass over the list only served to reach FROM, and its items are dropped. ParseSelectList
  // reads the list again from stream A. The reset has to wait until GetSection has used this
  // parser's position.
  select_parser_.Reset();
  Finish(from_parser_, ok, true);
  // A list that failed may have stopped in front of a FROM of its own (SUBSTRING(s FROM 2));
  // the FROM clause was then looked for there, and the list's error is the statement's.
  if (!ok && !listed) error_text_ = list_error;
  if (ok) tables_.Assign(from_parser_.Tables());
  return ok;
}

bool TQvoParserEngine::ParseSelectList() {
  if (!nested_) select_parser_.Reset();
  select_parser_.SetTableList(&tables_);
  // ParseSelectFrom has reset the parser that held a nested engine's SELECT token, so a local
  // token of the same kind is passed to GetSection instead.
  TParserToken select_token;
  select_token.Kind = stSelect;
  bool ok = select_parser_.Parse(
      0x01, pre_parser_a_.GetSection(stSelect, nested_ ? &select_token : nullptr));
  from_parser_.Reset();
  from_parser_.SetParenTerminates(nested_);
  // The FROM clause was already checked on stream B, so the result is ignored. Reading it again
  // moves stream A past the clause and leaves from_parser_ on the token ParseWhere starts from.
  // tables_ is not refilled, which keeps the field lists loaded in between.
  from_parser_.Parse(0x01, pre_parser_a_.GetSection(stFrom, select_parser_.CurrentToken()));
  error_text_ = select_parser_.GetErrorText();
  if (ok && !from_parser_.ResolveJoinConditions(tables_)) {
    error_text_ = from_parser_.GetErrorText();
    ok = false;
  }
  return ok;
}

bool TQvoParserEngine::ParseWhere() {
  if (closed_by_parenthesis_) return true;
  where_parser_.Reset();
  if (from_parser_.CurrentKind() != stWhere) {
    // Later steps look only at where_parser_, so it takes over the position even without a WHERE.
    // In "FROM t ORDER BY 1" it receives the ORDER BY token, GROUP BY and HAVING do nothing, and
    // ParseOrderBy finds its keyword.
    where_parser_.TakeToken(from_parser_);
    return true;
  }
  where_parser_.SetValidateFields(true);
  where_parser_.SetParenTerminates(nested_);
  where_parser_.SetTableList(&tables_);
  where_parser_.SetExprTerminators(WhereTerminators(nested_));
  const bool ok = where_parser_.Parse(
      0x51, pre_parser_a_.GetSection(stWhere, from_parser_.CurrentToken()));
  return Finish(where_parser_, ok, true);
}

template <typename TItems>
bool TQvoParserEngine::ParseItemClause(TItemListParser<TItems>& parser, TItems& items,
                                       TSQLTokenType section) {
  parser.Reset();
  // Emptied before the keyword test, so a statement without the clause does not keep the items of
  // an earlier one.
  items.clear();
  if (closed_by_parenthesis_ || where_parser_.CurrentKind() != section) return true;
  parser.SetParenTerminates(nested_);
  const bool ok =
      parser.ParseItems(items, pre_parser_a_.GetSection(section, where_parser_.CurrentToken()));
  where_parser_.TakeToken(parser);
  return Finish(parser, ok, true);
}

bool TQvoParserEngine::ParseGroupBy() {
  return ParseItemClause(group_by_parser_, group_by_items_, stGroupBy);
}

bool TQvoParserEngine::ParseHaving() {
  having_parser_.Reset();
  if (closed_by_parenthesis_ || where_parser_.CurrentKind() != stHaving) return true;
  // Relies on ParseGroupBy having run first, as that step fills or empties this list.
  if (group_by_items_.empty()) {
    error_text_ = "No group by clause was specified";
    return false;
  }
  having_parser_.SetParenTerminates(nested_);
  having_parser_.SetExprTerminators(HavingTerminators(nested_));
  const bool ok = having_parser_.Parse(
      0x61, pre_parser_a_.GetSection(stHaving, where_parser_.CurrentToken()));
  // Hands the position back, so that ParseOrderBy and EndOfStatementReached see where HAVING
  // stopped.
  where_parser_.TakeToken(having_parser_);
  return Finish(having_parser_, ok, true);
}

bool TQvoParserEngine::ParseOrderBy() {
  return ParseItemClause(order_by_parser_, order_by_items_, stOrderBy);
}

bool TQvoParserEngine::ParseInsert() {
  insert_parser_.Reset();
  const bool ok = insert_parser_.Parse(0, pre_parser_a_.GetSection(ustInsert, nullptr));
  // Unlike the DELETE and UPDATE parsers, this one is given no table list, so its table is added
  // here, and only on success.
  if (ok) tables_.Add().TableName = insert_parser_.TableName();
  return Finish(insert_parser_, ok, false);
}

bool TQvoParserEngine::ParseDelete() {
  delete_parser_.Reset();
  delete_parser_.SetTableList(&tables_);
  const bool ok = delete_parser_.Parse(0, pre_parser_a_.GetSection(ustDelete, nullptr));
  return Finish(delete_parser_, ok, false);
}

bool TQvoParserEngine::ParseUpdate() {
  update_parser_.Reset();
  update_parser_.SetTableList(&tables_);
  const bool ok = update_parser_.Parse(0, pre_parser_a_.GetSection(ustUpdate, nullptr));
  // Finish runs first and refreshes error_text_, so an error the parser recorded fails the step
  // even when Parse returned true.
  return Finish(update_parser_, ok, false) && error_text_.empty();
}

bool TQvoParserEngine::ParseSchema() {
  schema_parser_.Reset();
  TParserStack* stack = pre_parser_a_.StackCount() > 0 ? pre_parser_a_.Stack(0) : nullptr;
  const bool ok = schema_parser_.Parse(0, stack);
  if (ok) {
    TTableNameItem& table = tables_.Add();
    table.TableName = schema_parser_.TableName();
    table.Temporary = schema_parser_.Temporary();
    table.Memory = schema_parser_.Temporary();
  }
  return Finish(schema_parser_, ok, false);
}

void TQvoParserEngine::HandleNestedSelect(int kind, TBaseParser& parser, Variant& result,
                                          TQvoExprNode* node) {
  // A field of an enclosing statement needs no parsing, so the question goes straight to the
  // owner.
  if (kind == 2) {
    if (on_nested_select_) on_nested_select_(2, nullptr, result, node);
    return;
  }
  if (kind != 1) {
    parser.SetError(parser.CurrentToken(), "Invalid token");
    return;
  }
  // A sub-select is a level of its own, and its clauses count on in this statement's counter.
  TBaseParser::TNestingLevel level(parser);
  if (!level.ok) return;
  nested_engines_.push_back(std::make_unique<TQvoParserEngine>());
  TQvoParserEngine& engine = *nested_engines_.back();
  engine.SetNestingCounter(nesting_counter_);
  // The stream with fewer tokens left is the one being read. With 40 left in A and 12 in B, the
  // FROM pass is running and B is copied; a tie also takes B.
  const TQvoPreParser& source =
      pre_parser_a_.SingleStackCount() < pre_parser_b_.SingleStackCount() ? pre_parser_a_
                                                                           : pre_parser_b_;
  for (TQvoPreParser* pre : {&engine.pre_parser_a_, &engine.pre_parser_b_}) {
    pre->SetSQL(pre_parser_a_.SQL());
    // The nested streams share tokens already made and never run Parse, so the statement kind is
    // set by hand.
    pre->SetStatementKind(skSelect);
    pre->SetSingleStack(true);
    // The tokens stay this engine's: the nested engine reads ahead on pointers to them.
    pre->ShareFrom(source);
  }
  engine.select_parser_.TakeToken(parser);
  // ParseSelectFrom starts from the select parser's token, but for the WHERE of a DELETE or UPDATE
  // the owner can go directly to ParseWhere, which looks at from_parser_.
  engine.from_parser_.TakeToken(parser);
  if (on_nested_select_) on_nested_select_(1, &engine, result, node);

  if (!engine.error_text_.empty()) {
    // No token is passed, because the nested error text already includes its position.
    parser.SetError(nullptr, engine.error_text_);
    return;
  }
  const TQvoPreParser& consumed =
      engine.pre_parser_a_.SingleStackCount() < engine.pre_parser_b_.SingleStackCount()
          ? engine.pre_parser_a_
          : engine.pre_parser_b_;
  // Both streams are cut, so neither meets the sub-select's tokens again. If the nested streams
  // have 9 and 6 tokens left, both outer ones go on from the 6.
  pre_parser_a_.TruncateTo(consumed);
  pre_parser_b_.TruncateTo(consumed);
  // The calling parser resumes on the token that stopped the nested statement. If the owner ran no
  // step, it keeps its own.
  if (engine.last_parser_) parser.TakeToken(*engine.last_parser_);
}

bool TQvoParserEngine::AllTokensConsumed() const { return pre_parser_a_.IsEmpty(); }

bool TQvoParserEngine::EndOfStatementReached() const {
  return pre_parser_a_.StackCount() == 0 || pre_parser_a_.Stack(0)->Count() == 0 ||
         where_parser_.CurrentKind() == stEnd;
}

std::string TQvoParserEngine::NextTokenPosition() const {
  if (pre_parser_a_.StackCount() == 0) return std::string();
  const TParserToken* top = pre_parser_a_.Stack(0)->Top();
  if (top == nullptr) return std::string();
  return Format(" Line %d, Character %d. Token '%s'", top->Line, top->Column, top->Text.c_str());
}

void TQvoParserEngine::GetParamNames(TStringList* list) const {
  Assert(list != nullptr, "Assertion failure", "TQvoParserEngine");
  list->Clear();
  // A fresh pre-parse of its own: the clause parsers may still point to PreParserA's tokens.
  TQvoPreParser pre;
  // Starts from the full text, so the names are complete however much of stream A has been
  // consumed.
  pre.SetSQL(pre_parser_a_.SQL());
  pre.SetSingleStack(true);
  pre.Parse();
  pre.GetParamNames(*list);
}
