// INSERT, UPDATE and DELETE parsers: clause parsers on the parser base that read the three
// data-changing statements from the statement's single token stack. Values become row
// constructor elements (constants read at parse time, or trees from the expression parser);
// a WHERE clause and the SELECT of INSERT ... SELECT are handed to the parser engine, which
// parses them as nested statements. The query side validates and executes the outcome.
#include "engine/sql/data_change_parsers.h"

#include "engine/sql/expr_parser.h"
#include "engine/sql/parser_handoff.h"
#include "engine/sql/select_analyser.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

namespace {

// Walks the chain of nodes rather than the tree, so in 1 + :q the parameter is found although the
// root is the addition.
bool HasNodeOfKind(const TQvoExpr& expr, TExprNodeKind kind) {
  for (const TQvoExprNode* node = expr.Head(); node; node = node->Next())
    if (node->Kind() == kind) return true;
  return false;
}

const char kInsertTerminated[] = "Insert statement incorrectly terminated";
const char kDeleteTerminated[] = "Delete statement incorrectly terminated";
const char kUpdateTerminated[] = "Update statement incorrectly terminated";
const char kUpdateSyntax[] = "Update statement syntax is incorrect";
const char kCountMismatch[] = "Number of insert columns does not match number of insert values";

}  // namespace

// ---- common ground

TQvoDataChangeParser::TQvoDataChangeParser() : clock_([] { return Now(); }) {}

void TQvoDataChangeParser::Clear() {
  table_name_.clear();
  expr_.Clear();
}

// PeekKind(0) is the token after the current one. When only the second word is wrong, the parser
// steps onto it first, so that the error names it: "INSERT T VALUES (1)" is reported at T, not at
// INSERT.
bool TQvoDataChangeParser::ParseHead(TSQLTokenType verb, TSQLTokenType word, const char* syntax,
                                     const char* terminated) {
  if (CurrentKind() != verb || PeekKind(0) != word) {
    if (CurrentKind() == verb) NextToken();
    SetError(CurrentToken(), syntax);
    return false;
  }
  NextToken();
  NextToken();
  if (AtEnd()) {
    SetError(CurrentToken(), terminated);
    return false;
  }
  table_name_ = CurrentText();
  NextToken();
  return true;
}

void TQvoDataChangeParser::HandOffSubQuery() {
  const TParserToken token = *CurrentToken();
  TQvoExprNode* node =
      expr_.NewNode(enkSubquery, ueoSUBQUERY, Variant(token.Text), nullptr, nullptr, &token);
  // Without a handler the node is still recorded, but the current token stays on WHERE or SELECT,
  // and the caller's check for the end of the statement then reports it.
  if (!NestedSelectHandler()) return;
  Variant result;
  NestedSelectHandler()(1, *this, result, node, Stack());
}

// A false result has two meanings. With no error recorded the token is something else, such as a
// name or a parameter, and ReadValue goes on to the expression parser; with an error recorded it
// was a number that does not convert, such as 1.2.3, and ReadValue stops.
bool TQvoDataChangeParser::ConstantOf(const TParserToken& token, Variant& value) {
  // One reading serves the whole token, so the time and the date taken off it belong together: at
  // 45000.25 CURRENT_TIME is 45000.25 - 45000 = 0.25.
  const TDateTime now = clock_();
  switch (token.Kind) {
    case stValue:
    case ustStringLiteral:
      value = Variant(token.Text);
      return true;
    case stNumber: {
      double number = 0;
      if (!TextToFloat(token.Text, &number)) {
        SetError(&token, "Invalid token");
        return false;
      }
      value = Variant(number);
      return true;
    }
    case ustNull:
      value = Variant::Null();
      return true;
    case ustTrue:
    case ustFalse:
      value = Variant(token.Kind == ustTrue);
      return true;
    case ustCurrentDate:
      value = Variant::FromDateTime(DateOf(now));
      return true;
    case ustCurrentTime:
      value = Variant::FromDateTime(now - DateOf(now));
      return true;
    case ustCurrentTimestamp:
      value = Variant::FromDateTime(now);
      return true;
    default:
      return false;
  }
}

bool TQvoDataChangeParser::ReadValue(TQvoRowConstructorElement& element,
                                     const TSQLTokenTypes& ends, uint8_t options,
                                     const TSQLTokenTypes& terminators, TTableList* tables,
                                     bool refuse_fields) {
  // The look-ahead tells a lone 1 from 1 + 2: before a comma the 1 is stored without a tree, but
  // before "+" the expression parser has to read it together with what follows.
  if (CurrentToken() && ends.Contains(PeekKind(0))) {
    Variant value;
    if (ConstantOf(*CurrentToken(), value)) {
      element.SetValue(value);
      NextToken();
      return true;
    }
    if (HasError()) return false;
  }
  TQvoExprParser parser;
  parser.ShareNesting(*this);
  parser.SetTableList(tables);
  // Fields are checked only when every table in the list has its fields loaded. One table with an
  // empty list turns the check off, since its own fields could not be told from unknown ones.
  bool fields_known = tables != nullptr && tables->Count() > 0;
  for (int i = 0; fields_known && i < tables->Count(); ++i)
    fields_known = tables->Items(i).Fields.Count() > 0;
  parser.SetValidateFields(fields_known);
  parser.SetExprTerminators(terminators);
  parser.SetNestedSelectHandler(NestedSelectHandler());
  // Both parsers draw on the same stack but each has its own current token, so the token is passed
  // over here and taken back after the parse. Without the way back this parser would still stand
  // on the value's first token while the stack had moved on.
  parser.TakeToken(*this);
  const bool ok = parser.ParseValueInto(element.GetExpr(), options, Stack());
  if (parser.Root()) element.GetExpr().MoveToHead(parser.Root());
  TakeToken(parser);
  element.SetHasParams(HasNodeOfKind(element.GetExpr(), enkParam));
  if (refuse_fields) {
    // The first field written (the chain holds the newest node first).
    const TQvoExprNode* field = nullptr;
    // There is no break on a hit: for B + C the walk meets C before B, and the last hit is the one
    // to report.
    for (const TQvoExprNode* node = element.GetExpr().Head(); node; node = node->Next())
      if (node->Kind() == enField) field = node;
    if (field) SetError(&field->Token(), "Invalid token");
  }
  if (!ok) AdoptError(parser);
  return ok && !HasError();
}

// ---- INSERT

void TQvoInsertParser::Reset() {
  TBaseParser::Reset();
  Clear();
  columns_.Clear();
  values_.Clear();
  no_column_list_ = false;
  insert_select_ = false;
}

bool TQvoInsertParser::Parse(uint8_t options, TParserStack* stack) {
  Clear();
  columns_.Clear();
  values_.Clear();
  no_column_list_ = false;
  insert_select_ = false;
  TBaseParser::Parse(options, stack);
  if (!ParseHead(ustInsert, ustInto, "Insert statement syntax is incorrect", kInsertTerminated))
    return false;
  // An empty "()" still counts as a column list: it passes the parser, and ValidateColumns then
  // reports that no columns were specified.
  no_column_list_ = CurrentKind() != stLParen;
  if (!no_column_list_) ParseColumns();
  if (HasError()) return false;

  if (CurrentKind() == ustValues) {
    NextToken();
    if (CurrentKind() != stLParen) {
      SetError(CurrentToken(), "Missing Left Parenthesis");
      return false;
    }
    NextToken();
    ParseValues();
    if (HasError()) return false;
    if (CurrentKind() != stRParen) {
      SetError(CurrentToken(), "Missing Right Parenthesis");
      return false;
    }
    NextToken();
  } else if (CurrentKind() == stSelect) {
    insert_select_ = true;
    HandOffSubQuery();
  } else {
    SetError(CurrentToken(), "Invalid token");
  }
  if (!HasError() && !AtStatementEnd(*this)) SetError(CurrentToken(), kInsertTerminated);
  return !HasError();
}

void TQvoInsertParser::ParseColumns() {
  ParseNameList(*this, [this](const TParserToken& token) { columns_.Add(token.Text); });
}

// Leaves the closing parenthesis for Parse to check. The body runs before the test, so "()" still
// tries to read a value at ")" and is refused as an invalid token instead of giving an empty row.
void TQvoInsertParser::ParseValues() {
  const TSQLTokenTypes ends{stComma, stRParen};
  do {
    if (CurrentKind() == stComma) {
      SetError(CurrentToken(), kColumnSpecMissing);
      return;
    }
    TQvoRowConstructorElement& element = values_.Add();
    if (!ReadValue(element, ends, 0x19, ends, nullptr, true)) return;
    if (CurrentKind() == stComma) NextToken();
  } while (!HasError() && !AtEnd() && CurrentKind() != stRParen);
}

// Without a column list fewer values than fields are accepted: one value for a table of A, B and C
// still leaves three names in columns_, so code that pairs names with values must stop at the
// number of values.
bool TQvoInsertParser::ValidateColumns(int value_count, const TInternalFields& fields) {
  if (no_column_list_) {
    columns_.Clear();
    for (int i = 0; i < fields.Count(); ++i) columns_.Add(fields.GetItem(i)->FieldName);
    // Values beyond the table's fields would be lost without a word.
    if (value_count > columns_.Count()) SetError(nullptr, kCountMismatch);
  } else if (columns_.Count() == 0) {
    SetError(nullptr, "No insert columns were specified");
  } else if (columns_.Count() != value_count) {
    SetError(nullptr, kCountMismatch);
  }
  for (int i = 0; i < columns_.Count() && !HasError(); ++i)
    if (fields.FindField(columns_[i]) == nullptr)
      SetError(nullptr, "Field not found : " + columns_[i]);
  return !HasError();
}

bool TQvoInsertParser::ValidateInsertValues(const TInternalFields& fields) {
  return ValidateColumns(values_.Count(), fields);
}

bool TQvoInsertParser::ValidateInsertSelect(const TSelectFields& columns,
                                            const TInternalFields& fields) {
  if (!ValidateColumns(columns.Count(), fields)) return false;
  // Each insert column's field against the SELECT column at the same position.
  for (int i = 0; i < columns_.Count() && i < columns.Count() && !HasError(); ++i) {
    // ValidateColumns has succeeded, so FindField returns a field for every name here. The table's
    // type comes first in both the check and the message: a Float going into a Boolean field reads
    // "Boolean -> Float".
    const TFieldType target = fields.FindField(columns_[i])->DataType();
    const TFieldType source = columns.GetItem(i).DataType();
    if (target == ftUnknown || source == ftUnknown ||
        !TQvoDataConversionValidator::CanConvert(target, source))
      SetError(nullptr, "Cannot convert type " + FieldTypeName(target) + " -> " +
                            FieldTypeName(source));
  }
  return !HasError();
}

// ---- DELETE

void TQvoDeleteParser::Reset() {
  TBaseParser::Reset();
  Clear();
  has_where_ = false;
}

bool TQvoDeleteParser::Parse(uint8_t options, TParserStack* stack) {
  Clear();
  has_where_ = false;
  TBaseParser::Parse(options, stack);
  if (!ParseHead(ustDelete, stFrom, "Delete statement syntax is incorrect", kDeleteTerminated))
    return false;
  // Added before the hand-off, so the table is already listed when the WHERE is parsed. The list
  // is not emptied here, so parsing again adds another entry.
  if (tables_) tables_->Add().TableName = table_name_;
  if (CurrentKind() == stWhere) {
    has_where_ = true;
    HandOffSubQuery();
  }
  if (!HasError() && !AtStatementEnd(*this)) SetError(CurrentToken(), kDeleteTerminated);
  return !HasError();
}

// ---- UPDATE

void TQvoUpdateParser::Reset() {
  TBaseParser::Reset();
  Clear();
  assignments_.Clear();
  has_where_ = false;
}

bool TQvoUpdateParser::Parse(uint8_t options, TParserStack* stack) {
  Clear();
  assignments_.Clear();
  has_where_ = false;
  TBaseParser::Parse(options, stack);
  if (CurrentKind() != ustUpdate) {
    SetError(CurrentToken(), kUpdateSyntax);
    return false;
  }
  NextToken();
  if (AtEnd()) {
    SetError(CurrentToken(), kUpdateTerminated);
    return false;
  }
  table_name_ = CurrentText();
  // Stands in when no list was set, so that the resolver still has one to work on. ReadValue gets
  // tables_ itself, so fields in the values then go unchecked.
  TTableList own_tables;
  TTableList& tables = tables_ ? *tables_ : own_tables;
  tables.Add().TableName = table_name_;
  // Runs before the assignments, because ReadValue checks fields only against loaded lists, and
  // before the next token is taken, so that an unknown table is reported at its own name.
  if (on_resolve_table_ && !on_resolve_table_(tables)) {
    SetError(CurrentToken(), "Table and/or field not found");
    return false;
  }
  NextToken();
  if (CurrentKind() != ustSet) {
    SetError(CurrentToken(), kUpdateSyntax);
    return false;
  }
  NextToken();
  do {
    ParseAssignment();
  } while (!HasError() && !AtEnd() && CurrentKind() != stWhere);
  if (!HasError() && CurrentKind() == stWhere) {
    has_where_ = true;
    HandOffSubQuery();
  }
  if (!HasError() && !AtStatementEnd(*this)) SetError(CurrentToken(), kUpdateTerminated);
  return !HasError();
}

void TQvoUpdateParser::ParseAssignment() {
  TQvoUpdateRowConstructorElement& element = assignments_.Add();
  // A qualifier must name the target table, in any letter case, and is then dropped: Totals.Total
  // is stored as Total.
  if (CurrentKind() == stTableName) {
    if (!SameText(CurrentText(), table_name_)) {
      SetError(CurrentToken(), "Table and/or field not found");
      return;
    }
    NextToken();
  }
  if (CurrentKind() != stFieldName) {
    SetError(CurrentToken(), "Update statement missing column reference");
    return;
  }
  element.ColumnName = CurrentText();
  NextToken();
  if (CurrentText() != "=") {
    SetError(CurrentToken(), "Missing assignment (=) token");
    return;
  }
  NextToken();
  if (CurrentKind() == stComma) {
    SetError(CurrentToken(), kColumnSpecMissing);
    return;
  }
  // Unlike in INSERT, fields are allowed, as in Total = Total + 1. In "A = 1 B = 2" the token
  // after 1 is not among the ends, so the expression parser reads on and reports B.
  if (!ReadValue(element, TSQLTokenTypes{0, stWhere, stEnd, stComma}, 0x59,
                 TSQLTokenTypes{stWhere, stComma, stEnd}, tables_, false))
    return;
  if (CurrentKind() == stComma) NextToken();
}
