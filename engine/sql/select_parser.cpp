// Select list parser: the clause parser that reads the items between SELECT and FROM. It sits
// on the parser base and hands each item to the expression parser as a value expression; the
// select analyser turns the resulting chain into result columns.
#include "engine/sql/select_parser.h"

#include "engine/sql/expr_parser.h"
#include "platform/core/string_list.h"

TQvoSelectNode::~TQvoSelectNode() {
  // Unlink the chain one node at a time, so a long list is not freed by deep recursion.
  std::unique_ptr<TQvoSelectNode> rest = std::move(Next);
  while (rest) rest = std::move(rest->Next);
}

TQvoSelectParser::TQvoSelectParser() {
  SetTerminators(TSQLTokenTypes{stFrom, stWhere, stGroupBy, stHaving, stOrderBy, stEnd});
}

void TQvoSelectParser::Reset() {
  TBaseParser::Reset();
  first_.reset();
  last_ = nullptr;
  distinct_ = false;
}

TQvoSelectNode* TQvoSelectParser::Append() {
  auto node = std::make_unique<TQvoSelectNode>();
  TQvoSelectNode* added = node.get();
  if (last_)
    last_->Next = std::move(node);
  else
    first_ = std::move(node);
  last_ = added;
  return added;
}

bool TQvoSelectParser::Parse(uint8_t options, TParserStack* stack) {
  first_.reset();
  last_ = nullptr;
  TBaseParser::Parse(options, stack);
  if (CurrentKind() == stSelect) NextToken();
  distinct_ = CurrentKind() == stDistinct;
  if (CurrentKind() == stDistinct || CurrentKind() == ustAll) NextToken();

  if (CurrentKind() == ustMult) {
    TQvoSelectNode* node = Append();
    node->Kind = snAllColumns;
    node->StartToken = *CurrentToken();
    node->Text = CurrentText();
    NextToken();
  } else {
    do {
      if (CurrentKind() == stComma) NextToken();
      ParseItem();
    } while (!HasError() && CurrentKind() == stComma);
  }
  if (!HasError() && !AtEnd()) SetError(CurrentToken(), "Select clause incorrectly terminated");
  return !HasError();
}

void TQvoSelectParser::ParseItem() {
  TQvoSelectNode* node = Append();
  if (CurrentToken()) node->StartToken = *CurrentToken();
  if (CurrentKind() == stTableName && PeekKind(0) == ustMult) {
    node->Kind = snAllColumns;
    node->TableQualifier = CurrentText();
    node->Text = CurrentText() + ".*";
    NextToken();
    NextToken();
    return;
  }
  node->Kind = CurrentKind() == ustAggFunc ? snAggregate : snExpression;
  node->Expr = std::make_unique<TQvoExpr>();
  TQvoExprParser item;
  item.ShareNesting(*this);
  item.SetTableList(tables_);
  // Without tables this pass only finds where the list ends; the pass after the tables are
  // read checks the types.
  const bool tables_known = tables_ != nullptr && tables_->Count() > 0;
  item.SetValidateFields(tables_known);
  item.SetLenientTypes(!tables_known);
  item.SetExprTerminators(TSQLTokenTypes{0, stFieldName, stFrom, ustStringLiteral, stComma, ustAS});
  item.TakeToken(*this);
  const bool ok = item.ParseValueInto(*node->Expr, 0x09, Stack());
  if (item.Root()) node->Expr->MoveToHead(item.Root());
  TakeToken(item);
  node->Text = item.Root() ? Trim(node->Expr->Text()) : node->StartToken.Text;
  if (!ok) {
    AdoptError(item);
    return;
  }
  if (CurrentKind() == ustAS) NextToken();
  if (CurrentKind() == stFieldName || CurrentKind() == ustStringLiteral) {
    node->Alias = CurrentText();
    NextToken();
  }
}
