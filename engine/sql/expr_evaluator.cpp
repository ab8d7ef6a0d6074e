// Expression evaluator: computes the trees the expression parser built, for the record a data
// provider has loaded. It sits above the expression tree and the data-provider interface and
// below everything that filters or computes rows (dataset filters, joins, result sets, data
// statements). Field values come only through the provider; sub-queries run through the
// providers the query side attaches to sub-query nodes; errors leave as engine errors.
#include "engine/sql/expr_evaluator.h"

#include <cmath>

#include "engine/sql/expr_types.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/like_match.h"
#include "platform/core/format.h"
#include "platform/db/field_type.h"

namespace {


bool HasValue(const Variant& value) { return !VarIsNullOrEmpty(value); }

// The Null every reset node and every missing operand holds, made once.
const Variant& NullValue() {
  static const Variant null = Variant::Null();
  return null;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsUtf8Lead(unsigned char c) { return (c & 0xC0) != 0x80; }

// Byte offset of the character at 0-based position index (the text's size past its end).
size_t Utf8Offset(const std::string& text, int64_t index) {
  size_t offset = 0;
  while (index > 0 && offset < text.size()) {
    ++offset;
    while (offset < text.size() && !IsUtf8Lead(static_cast<unsigned char>(text[offset]))) ++offset;
    --index;
  }
  return offset;
}

int64_t Utf8Length(const std::string& text) {
  int64_t count = 0;
  for (unsigned char c : text)
    if (IsUtf8Lead(c)) ++count;
  return count;
}

// count characters from 1-based position start, as the class library copies: a start below
// 1 counts as 1, a count past the end stops there.
std::string CopyCharacters(const std::string& text, int64_t start, int64_t count) {
  if (start < 1) start = 1;
  if (count <= 0) return std::string();
  const size_t from = Utf8Offset(text, start - 1);
  const size_t to = from + Utf8Offset(text.substr(from), count);
  return text.substr(from, to - from);
}

// The type an operand has for the string comparison rule: the node's type, or for a field
// parsed without a table list, the type of the provider's field.
TFieldType OperandType(const TExprEvaluatorNode* node) {
  if (node == nullptr) return ftUnknown;
  if (node->Expr->DataType() == ftUnknown && node->Field) return node->Field->DataType();
  return node->Expr->DataType();
}

bool IsQuantifiedOrScalarSubquery(const TExprEvaluatorNode* node) {
  return node && node->Expr->Kind() == enkSubquery && node->Expr->Token().Code != 3;
}

TExprSubQueryProvider* SubQueryOf(const TExprEvaluatorNode& node) {
  auto* provider = dynamic_cast<TExprSubQueryProvider*>(node.Expr->SubQueryProvider());
  Assert(provider != nullptr, "ExprNodeDataProvider is not assigned");
  return provider;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvoOpEvaluator

Variant TQvoOpEvaluator::EvaluateArithmetic(TExprOperator op, const Variant& first,
                                            const Variant& second) const {
  // Unassigned is what arithmetic on Null gave below: it stays unknown instead of counting
  // as 0 one level up.
  if (!HasValue(first) || !HasValue(second)) return Variant();
  switch (op) {
    case coADD:
      return first + second;
    case coSUB:
    case coMINUS:
      return first - second;
    case coMUL:
      return first * second;
    case coDIV:
      return first / second;
    default:
      return Variant();
  }
}

Variant TQvoOpEvaluator::EvaluateLogical(TExprOperator op, const Variant& first,
                                         const Variant& second) const {
  const bool has_first = HasValue(first);
  const bool has_second = HasValue(second);
  switch (op) {
    case coISBLANK:
      return Variant(!has_first);
    case coNOTBLANK:
      return Variant(has_first);
    case coNOT:
      if (!has_first) return Variant();
      return Variant(!first.AsBoolean());
    case coAND:
      if (!has_first || !has_second) return Variant();
      return Variant(first.AsBoolean() && second.AsBoolean());
    case coOR:
      if (has_first && has_second) return Variant(first.AsBoolean() || second.AsBoolean());
      if (has_first) return Variant(first.AsBoolean());
      if (has_second) return Variant(second.AsBoolean());
      return Variant();
    default:
      return Variant();
  }
}

Variant TQvoOpEvaluator::EvaluateCompare(TExprOperator op, const Variant& first,
                                         const Variant& second, bool sql_rules) const {
  const bool has_first = HasValue(first);
  const bool has_second = HasValue(second);
  if (sql_rules && (!has_first || !has_second)) return Variant();
  using R = TVariantRelationship;
  R relation;
  if (!has_first || !has_second) {
    // Filter rules: a missing value sorts below every value and equals another missing one.
    relation =
        has_first == has_second ? R::vrEqual : (has_first ? R::vrGreaterThan : R::vrLessThan);
    if (op == coLIKE && relation != R::vrEqual) return Variant(false);
  } else {
    relation = VarCompareValue(first, second);
  }
  switch (op) {
    case coEQ:
    case coLIKE:
      return Variant(relation == R::vrEqual);
    case coNE:
      return Variant(relation != R::vrEqual);
    case coGT:
      return Variant(relation == R::vrGreaterThan);
    case coLT:
      return Variant(relation == R::vrLessThan);
    case coGE:
      return Variant(relation == R::vrGreaterThan || relation == R::vrEqual);
    case coLE:
      return Variant(relation == R::vrLessThan || relation == R::vrEqual);
    default:
      return Variant(false);
  }
}

bool TQvoOpEvaluator::CompareIsTrue(TExprOperator op, const Variant& first, const Variant& second,
                                    bool sql_rules) const {
  const Variant result = EvaluateCompare(op, first, second, sql_rules);
  return result.VarType() == TVarType::varBoolean && result.AsBoolean();
}

// ---------------------------------------------------------------------------------------------
// TExprEvaluator: building

TExprEvaluator::TExprEvaluator() : clock_([] { return Now(); }) {}

// The chain is unlinked one node at a time so that a long one never recurses.
TExprEvaluator::~TExprEvaluator() {
  while (head_) head_ = std::move(head_->Next);
}

void TExprEvaluator::Prepare(TQvoExprDataProvider* provider, const TQvoExprNode* root) {
  provider_ = provider;
  root_.reset();
  while (head_) head_ = std::move(head_->Next);
  if (compare_ == nullptr && provider_) compare_ = provider_->CompareFunction();
  statement_time_ = clock_();
  if (root) root_ = Build(root);
}

TExprEvaluatorNode* TExprEvaluator::NewChained(const TQvoExprNode* expr) {
  auto node = std::make_unique<TExprEvaluatorNode>();
  node->Expr = expr;
  node->Next = std::move(head_);
  head_ = std::move(node);
  return head_.get();
}

// Built with a work list rather than recursion: a condition of many thousand ORs is a tree
// far deeper than the call stack allows.
std::unique_ptr<TExprEvaluatorNode> TExprEvaluator::Build(const TQvoExprNode* expr) {
  auto top = std::make_unique<TExprEvaluatorNode>();
  top->Expr = expr;
  std::vector<TExprEvaluatorNode*> work = {top.get()};
  while (!work.empty()) {
    TExprEvaluatorNode* node = work.back();
    work.pop_back();
    const TQvoExprNode* source = node->Expr;
    if (source->Kind() == enField) ResolveField(*node);
    if (source->FirstOperand()) node->First = NewChained(source->FirstOperand());
    if (source->SecondOperand()) node->Second = NewChained(source->SecondOperand());
    for (const TQvoExprNode* arg : source->Args()) {
      if (arg == nullptr) continue;
      node->Args.push_back(std::make_unique<TExprEvaluatorNode>());
      node->Args.back()->Expr = arg;
    }
    // Reversed onto the work list, so that subtrees are built in the order written.
    for (auto arg = node->Args.rbegin(); arg != node->Args.rend(); ++arg)
      work.push_back(arg->get());
    if (node->Second) work.push_back(node->Second);
    if (node->First) work.push_back(node->First);
  }
  return top;
}

void TExprEvaluator::ResolveField(TExprEvaluatorNode& node) {
  const TQvoExprNode& expr = *node.Expr;
  const std::string name = VarToStr(expr.Value());
  const TParserToken* table_token =
      expr.TableTokens().empty() ? nullptr : expr.TableTokens().front();
  node.Provider = provider_ == nullptr        ? nullptr
                  : table_token == nullptr    ? provider_
                                              : provider_->FindSource(table_token->Text);
  node.Field = node.Provider != nullptr ? node.Provider->FindField(table_token, name) : nullptr;
  if (node.Field != nullptr) return;
  // A name the statement's checks let through: the error the parser gives for it.
  const TParserToken& token = expr.Token();
  const std::string what = table_token != nullptr
                               ? "Table and/or field not found (" + table_token->Text + "." +
                                     name + ")"
                               : std::string("Field not found");
  RaiseEngineError(kSqlError, "TExprEvaluator.Prepare",
                   what + Format(" Line %d, Character %d. Token '%s'", token.Line, token.Column,
                                 token.Text.c_str()));
}

// ---------------------------------------------------------------------------------------------
// TExprEvaluator: evaluation

bool TExprEvaluator::Evaluate() {
  if (!root_) return false;
  const Variant& value = EvaluateNode(*root_);
  return value.VarType() == TVarType::varBoolean && value.AsBoolean();
}

void TExprEvaluator::EvaluateValue(Variant& value) {
  if (root_)
    value = EvaluateNode(*root_);
  else
    value = Variant();
}

void TExprEvaluator::ResetValues() {
  const Variant& null = NullValue();
  if (root_) root_->Value = null;
  for (TExprEvaluatorNode* node = head_.get(); node; node = node->Next.get()) node->Value = null;
}

// Operands are computed before the node that uses them (first, then second), with a work list
// instead of recursion so that very deep trees evaluate too. A sub-query that is a comparison
// operand is left to the comparison, which runs it its own way. Each node's Value holds its
// result for the node above it.
const Variant& TExprEvaluator::EvaluateNode(TExprEvaluatorNode& root) {
  const size_t base = work_.size();
  work_.push_back({&root, false});
  try {
    while (work_.size() > base) {
      TWorkFrame& frame = work_.back();
      TExprEvaluatorNode* node = frame.node;
      if (!frame.operands_done) {
        frame.operands_done = true;
        const bool comparison = node->Expr->Kind() == enkRelOperator;
        for (TExprEvaluatorNode* operand : {node->Second, node->First})
          if (operand && !(comparison && IsQuantifiedOrScalarSubquery(operand)))
            work_.push_back({operand, false});
        continue;
      }
      work_.pop_back();
      node->Value = Combine(*node);
    }
  } catch (...) {
    work_.resize(base);
    throw;
  }
  return root.Value;
}

const Variant& TExprEvaluator::OperandValue(const TExprEvaluatorNode* node) const {
  return node ? node->Value : NullValue();
}

Variant TExprEvaluator::Combine(TExprEvaluatorNode& node) {
  const TQvoExprNode& expr = *node.Expr;
  switch (expr.Kind()) {
    case enField:
      return EvaluateField(node);
    case enConst:
    case enkParam:
      return EvaluateConstant(expr);
    case enkRelOperator:
      return EvaluateRelational(node);
    case enkArithOperator:
      return op_evaluator_.EvaluateArithmetic(expr.Operator(), OperandValue(node.First),
                                              OperandValue(node.Second));
    case enkLogicalOperator:
      return op_evaluator_.EvaluateLogical(expr.Operator(), OperandValue(node.First),
                                           OperandValue(node.Second));
    case enkFunc:
      return EvaluateFunction(node);
    case enkNonRelPredicate:
      if (expr.Token().Kind == ustIn) return EvaluateIn(node);
      if (expr.Token().Kind == ustNotIn) return Variant(!EvaluateIn(node).AsBoolean());
      return EvaluateLike(node);
    case enkSubquery:
      return EvaluateSubqueryValue(node);
    default:
      return Variant();
  }
}

Variant TExprEvaluator::EvaluateField(TExprEvaluatorNode& node) {
  Variant value;
  node.Provider->GetFieldValue(node.Field->FieldNo, value);
  if (node.Expr->CaseInsensitive() && IsTextFieldType(node.Field->DataType()) &&
      value.VarType() == TVarType::varString)
    value = Variant(AsciiUpper(value.AsString()));
  return value;
}

// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP keep a value the preparation of the tree
// gave them; otherwise they read the moment taken by Prepare.
Variant TExprEvaluator::EvaluateConstant(const TQvoExprNode& expr) const {
  if (expr.Kind() != enConst || expr.Operator() != coFUNC2 || !expr.Value().IsEmpty())
    return expr.Value();
  switch (expr.Token().Kind) {
    case ustCurrentDate:
      return Variant::FromDateTime(DateOf(statement_time_));
    case ustCurrentTime:
      return Variant::FromDateTime(std::fabs(statement_time_ - DateOf(statement_time_)));
    case ustCurrentTimestamp:
      return Variant::FromDateTime(statement_time_);
    default:
      return expr.Value();
  }
}

Variant TExprEvaluator::EvaluateRelational(TExprEvaluatorNode& node) {
  const TExprOperator op = node.Expr->Operator();
  if (node.First && node.Second) {
    const bool left_sub = IsQuantifiedOrScalarSubquery(node.First);
    const bool right_sub = IsQuantifiedOrScalarSubquery(node.Second);
    if (left_sub && right_sub) return EvaluateDualSubqueries(node);
    if (left_sub) return EvaluateSubqueryCompare(node, true);
    if (right_sub) return EvaluateSubqueryCompare(node, false);
  }
  const Variant& first = OperandValue(node.First);
  const Variant& second = OperandValue(node.Second);
  if (node.First && node.Second && IsTextFieldType(OperandType(node.First)) &&
      IsTextFieldType(OperandType(node.Second)) && HasValue(first) && HasValue(second))
    return CompareStrings(node, first, second);
  return op_evaluator_.EvaluateCompare(op, first, second, sql_rules_);
}

// Two texts through the provider's collation; partial lengths of constants such as Sm* cut
// the field's text to the constant's length.
Variant TExprEvaluator::CompareStrings(TExprEvaluatorNode& node, const Variant& first,
                                       const Variant& second) {
  Assert(compare_ != nullptr, "String Comparison method is not assigned");
  const std::string text1 = VarToStr(first);
  const std::string text2 = VarToStr(second);
  const TQvoExprNode& a = *node.First->Expr;
  const TQvoExprNode& b = *node.Second->Expr;
  const bool partial = a.PartialLength() > 0 || b.PartialLength() > 0;
  int length1 = a.PartialLength() > 0 ? a.PartialLength() : static_cast<int>(text1.size());
  int length2 = b.PartialLength() > 0 ? b.PartialLength() : static_cast<int>(text2.size());
  if (partial && a.Kind() == enField)
    length1 = length2;
  else if (partial && b.Kind() == enField)
    length2 = length1;
  // Never past the end of a text: a shorter field value simply is shorter.
  length1 = std::min(length1, static_cast<int>(text1.size()));
  length2 = std::min(length2, static_cast<int>(text2.size()));
  const int order = compare_(text1.c_str(), text2.c_str(), length1, length2,
                             node.Expr->CaseInsensitive(), partial);
  return op_evaluator_.EvaluateCompare(node.Expr->Operator(), Variant(order), Variant(0),
                                       sql_rules_);
}

Variant TExprEvaluator::EvaluateSubqueryCompare(TExprEvaluatorNode& node, bool sub_on_left) {
  TExprEvaluatorNode& sub_node = sub_on_left ? *node.First : *node.Second;
  TExprSubQueryProvider* sub = SubQueryOf(sub_node);
  const Variant other = OperandValue(sub_on_left ? node.Second : node.First);
  if (!sub->Execute()) return Variant();
  const TExprOperator op = node.Expr->Operator();
  auto compare_row = [&](const Variant& row) {
    return sub_on_left ? op_evaluator_.EvaluateCompare(op, row, other, sql_rules_)
                       : op_evaluator_.EvaluateCompare(op, other, row, sql_rules_);
  };
  auto is_true = [](const Variant& v) {
    return v.VarType() == TVarType::varBoolean && v.AsBoolean();
  };
  switch (sub_node.Expr->Token().Code) {
    case 1:  // ANY, SOME
      for (sub->First(); !sub->Eof(); sub->Next())
        if (is_true(compare_row(sub->FirstFieldValue()))) return Variant(true);
      return Variant(false);
    case 2:  // ALL
      for (sub->First(); !sub->Eof(); sub->Next())
        if (!is_true(compare_row(sub->FirstFieldValue()))) return Variant(false);
      return Variant(true);
    default:
      if (sub->RecordCount() > 1) RaiseEngineError(9650, "TExprEvaluator.EvaluateLeftSubquery");
      if (sub->RecordCount() == 1) return compare_row(sub->FirstFieldValue());
      return Variant();
  }
}

Variant TExprEvaluator::EvaluateDualSubqueries(TExprEvaluatorNode& node) {
  TExprSubQueryProvider* left = SubQueryOf(*node.First);
  TExprSubQueryProvider* right = SubQueryOf(*node.Second);
  const bool left_ran = left->Execute();
  const bool right_ran = right->Execute();
  if ((left_ran && left->RecordCount() > 1) || (right_ran && right->RecordCount() > 1))
    RaiseEngineError(9650, "TExprEvaluator.EvaluateDualSubqueries");
  if (!left_ran || !right_ran || left->RecordCount() != 1 || right->RecordCount() != 1)
    return Variant();
  return op_evaluator_.EvaluateCompare(node.Expr->Operator(), left->FirstFieldValue(),
                                       right->FirstFieldValue(), sql_rules_);
}

// A sub-query standing as a value: EXISTS (code 3) or a scalar (code 0); ANY and ALL only
// have a meaning as comparison operands.
Variant TExprEvaluator::EvaluateSubqueryValue(TExprEvaluatorNode& node) {
  const int code = node.Expr->Token().Code;
  if (code != 0 && code != 3) return Variant();
  TExprSubQueryProvider* sub = SubQueryOf(node);
  if (!sub->Execute()) return Variant();
  if (code == 3) return Variant(sub->RecordCount() > 0);
  if (sub->RecordCount() > 1) RaiseEngineError(9650, "TExprEvaluator.EvaluateSubqueryValue");
  if (sub->FieldCount() > 1) RaiseEngineError(9656, "TExprEvaluator.EvaluateSubqueryValue");
  if (sub->RecordCount() == 0 || sub->Eof()) return Variant::Null();
  return sub->FirstFieldValue();
}

// The IN test: True when the value equals an item (or a row's first field of a sub-query)
// under the current rules, else False.
Variant TExprEvaluator::EvaluateIn(TExprEvaluatorNode& node) {
  const Variant value = OperandValue(node.First);
  if (node.Args.size() == 1 && node.Args[0]->Expr->Token().Kind == stSelect) {
    TExprSubQueryProvider* sub = SubQueryOf(*node.Args[0]);
    if (!sub->Execute()) return Variant(false);
    for (; !sub->Eof(); sub->Next())
      if (op_evaluator_.CompareIsTrue(coEQ, value, sub->FirstFieldValue(), sql_rules_))
        return Variant(true);
    return Variant(false);
  }
  for (auto& arg : node.Args)
    if (op_evaluator_.CompareIsTrue(coEQ, value, EvaluateNode(*arg), sql_rules_))
      return Variant(true);
  return Variant(false);
}

// LIKE and NOT LIKE. A missing value or pattern is unknown under SQL rules; under filter rules
// it matches nothing, so NOT LIKE holds.
Variant TExprEvaluator::EvaluateLike(TExprEvaluatorNode& node) {
  const Variant value = OperandValue(node.First);
  const Variant pattern = OperandValue(node.Second);
  const bool negated = node.Expr->Token().Kind == ustNotLike;
  if (!HasValue(value) || !HasValue(pattern)) {
    if (sql_rules_) return Variant();
    return Variant(negated);
  }
  const bool match = MatchLikePattern(VarToStr(value), VarToStr(pattern));
  return Variant(match != negated);
}

Variant TExprEvaluator::EvaluateFunction(TExprEvaluatorNode& node) {
  switch (node.Expr->Token().Kind) {
    case ustStrFunc:
      return EvaluateStringFunction(node);
    case ustCast:
      return EvaluateCast(node);
    case ustExtract:
      return EvaluateExtract(node);
    default:
      return Variant();  // aggregates and outer fields are filled in elsewhere
  }
}

Variant TExprEvaluator::EvaluateStringFunction(TExprEvaluatorNode& node) {
  const Variant first = OperandValue(node.First);
  const Variant second = OperandValue(node.Second);
  switch (node.Expr->Token().Code) {
    case 1: {  // SUBSTRING: first = text, second = start, Args = [length]
      if (!HasValue(first) || !HasValue(second)) return Variant::Null();
      const std::string text = VarToStr(first);
      int64_t length = Utf8Length(text);
      if (!node.Args.empty()) {
        const Variant count = EvaluateNode(*node.Args[0]);
        if (!HasValue(count)) return Variant::Null();
        length = count.AsInt64();
      }
      return Variant(CopyCharacters(text, second.AsInt64(), length));
    }
    case 2:
      return Variant(AsciiUpper(VarToStr(second)));
    case 3:
      return Variant(AsciiLower(VarToStr(second)));
    case 4:
    case 5:
    case 6:
    case 7: {  // TRIM: first = text, second = trim character
      if (!HasValue(first)) return Variant(std::string());
      std::string trim = HasValue(second) ? VarToStr(second) : std::string(" ");
      if (trim.empty()) return Variant(std::string());
      trim = trim.substr(0, Utf8Offset(trim, 1));
      std::string text = VarToStr(first);
      const int code = node.Expr->Token().Code;
      size_t begin = 0;
      size_t end = text.size();
      if (code != 6)
        while (end - begin >= trim.size() && text.compare(begin, trim.size(), trim) == 0)
          begin += trim.size();
      if (code != 5)
        while (end - begin >= trim.size() &&
               text.compare(end - trim.size(), trim.size(), trim) == 0)
          end -= trim.size();
      return Variant(text.substr(begin, end - begin));
    }
    default:
      return Variant::Null();
  }
}

Variant TExprEvaluator::EvaluateCast(TExprEvaluatorNode& node) {
  const Variant value = OperandValue(node.Second);
  if (!HasValue(value)) return value;
  const TFieldType type = node.Expr->DataType();
  switch (type) {
    case ftString:
    case ftFixedChar: {
      std::string text = value.AsString();
      if (node.Expr->Size() > 0) text = CopyCharacters(text, 1, node.Expr->Size());
      return Variant(text);
    }
    case ftSmallint: {
      const int32_t number = value.AsInteger();
      if (number < -32768 || number > 32767)
        throw EVariantError("Could not convert variant of type (" + VarTypeName(value.VarType()) +
                            ") into type (Smallint)");
      return Variant(number);
    }
    case ftInteger:
      return Variant(value.AsInteger());
    case ftBoolean:
      return Variant(value.AsBoolean());
    case ftFloat:
      return Variant(value.AsDouble());
    case ftCurrency:
      return Variant::FromCurrency(value.AsCurrency());
    case ftDateTime:
      return Variant::FromDateTime(value.AsDateTime());
    case ftDate:
      return Variant::FromDateTime(DateOf(value.AsDateTime()));
    case ftTime: {
      const TDateTime moment = value.AsDateTime();
      return Variant::FromDateTime(std::fabs(moment - DateOf(moment)));
    }
    case ftMemo:
    case ftFmtMemo:
      return Variant(value.AsString());
    default:
      RaiseEngineError(10000, "TExprEvaluator.EvaluateCastExpr", FieldTypeName(type));
  }
}

Variant TExprEvaluator::EvaluateExtract(TExprEvaluatorNode& node) {
  const Variant value = OperandValue(node.Second);
  const int field = node.Expr->Token().Code;
  if (field < ustYear || field > ustSecond)
    RaiseEngineError(10000, "TExprEvaluator.EvaluateExtractExpr",
                     "Invalid extract field in EXTRACT expression");
  if (!HasValue(value)) return value;
  const TDateTime moment = value.AsDateTime();
  if (field == ustYear || field == ustMonth || field == ustDay) {
    int year = 0, month = 0, day = 0;
    // A moment past the calendar's years (a date far enough from another one) has no year;
    // answering 0 would pass for one.
    if (!DecodeDate(moment, year, month, day))
      RaiseEngineError(10060, "TExprEvaluator.EvaluateExtractExpr", FloatToText(moment));
    return Variant(field == ustYear ? year : field == ustMonth ? month : day);
  }
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(moment, hour, minute, second, msec);
  if (field == ustHour) return Variant(hour);
  if (field == ustMinute) return Variant(minute);
  return Variant(second + msec / 1000.0);
}
