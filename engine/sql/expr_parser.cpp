// Expression parser: recursive descent over the token stack that the pre-parser filled,
// building the nodes of an expression tree. It sits above the parser base and the expression
// tree and below every clause parser that reads a condition or a value (WHERE, HAVING, ON,
// select items, INSERT and UPDATE values, dataset filters). Fields are resolved against the
// statement's table list; operand types are checked with the engine's fixed messages. Like
// every clause parser it records its first error and never raises on bad text.
#include "engine/sql/expr_parser.h"

#include <cmath>
#include <utility>

#include "engine/sql/data_type_parser.h"
#include "engine/sql/expr_types.h"
#include "platform/core/string_list.h"

namespace {

const char kTypesDoNotMatch[] = "Expression data types do not match";
const char kMissingRightParen[] = "Missing Right Parenthesis";
const char kMissingLeftParen[] = "Missing Left Parenthesis";
const char kInvalidToken[] = "Invalid token";
const char kNoSubqueries[] = "Subqueries are not supported";

// Scope 2 for a node whose operands are both constants, parameters or subtrees of them.
void SetBinaryScope(TQvoExprNode* node) {
  const TQvoExprNode* a = node->FirstOperand();
  const TQvoExprNode* b = node->SecondOperand();
  // A missing operand also gives 0, so IS NULL, which Comparison builds with no second operand,
  // stays at 0 even over a constant.
  node->SetScope(a && b && a->Scope() == 2 && b->Scope() == 2 ? 2 : 0);
}

// The comparison operator written as text, coNOTDEFINED for any other run of <, =, >.
TExprOperator ComparisonOperator(const std::string& text) {
  if (text == "<") return coLT;
  if (text == "<=") return coLE;
  if (text == "=") return coEQ;
  if (text == ">=") return coGE;
  if (text == ">") return coGT;
  if (text == "<>") return coNE;
  return coNOTDEFINED;
}

// The blob test is a range over the enumerators, so it relies on every type declared from ftBlob
// to ftFmtMemo being blob-like. A type inserted between them would be refused in comparisons too.
bool IsBytesOrBlob(TFieldType type) {
  return type == ftBytes || (type >= ftBlob && type <= ftFmtMemo);
}

// A number, or a text read as one, with a fractional part.
bool HasFraction(const Variant& value) {
  if (value.VarType() != TVarType::varDouble && value.VarType() != TVarType::varCurrency &&
      value.VarType() != TVarType::varString)
    return false;
  try {
    const double number = value.AsDouble();
    // 1.5 truncates to 1 and counts as a fraction, while 2.0 does not. NaN differs from itself, so
    // without the isfinite test it would pass as a fraction.
    return std::isfinite(number) && std::trunc(number) != number;
  } catch (const EVariantError&) {
    return false;
  }
}

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  // The search from the end must succeed here, because the line above has already returned for a
  // text made only of blanks.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

TQvoExprParser::TQvoExprParser() = default;
TQvoExprParser::~TQvoExprParser() = default;

// Dropping own_expr_ frees the tree that Parse or CombineWith may have built, so root_ and expr_,
// which may point to it, are cleared as well.
void TQvoExprParser::Reset() {
  TBaseParser::Reset();
  root_ = nullptr;
  expr_ = nullptr;
  own_expr_.reset();
}

// Returns a copy, with a default token when there is no current one. Methods take this copy before
// NextToken, because the node they build afterwards still needs the operator's own token.
TParserToken TQvoExprParser::Current() const {
  return CurrentToken() ? *CurrentToken() : TParserToken();
}

// expr_ is a plain pointer, so an expression passed in by a caller must stay alive for as long as
// this parser works on it.
void TQvoExprParser::Begin(TQvoExpr& expr, uint8_t options, TParserStack* stack) {
  expr_ = &expr;
  root_ = nullptr;
  TBaseParser::Parse(options, stack);
}

// Parses a text that is an expression as a whole, into a tree the parser owns. Empty input is
// accepted and leaves root_ null; anything left over afterwards is an error unless its kind is in
// expr_terminators_.
bool TQvoExprParser::Parse(uint8_t options, TParserStack* stack) {
  TBaseParser::Reset();
  own_expr_ = std::make_unique<TQvoExpr>(case_insensitive_, partial_compare_);
  Begin(*own_expr_, options, stack);
  if (!AtEnd()) {
    root_ = Condition();
    if (root_) expr_->MoveToHead(root_);
    CheckTermination(false);
  }
  return !HasError();
}

// Parses a condition embedded in a larger statement, building the nodes in the caller's
// expression. The parser keeps no tree of its own here, and the token that ends the condition is
// left current for the clause parser.
bool TQvoExprParser::ParseInto(TQvoExpr& expr, uint8_t options, TParserStack* stack) {
  own_expr_.reset();
  Begin(expr, options, stack);
  root_ = Condition();
  if (root_) expr.MoveToHead(root_);
  CheckTermination(true);
  return !HasError();
}

bool TQvoExprParser::ParseValueInto(TQvoExpr& expr, uint8_t options, TParserStack* stack) {
  own_expr_.reset();
  Begin(expr, options, stack);
  // Starting at Value instead of Condition keeps a top-level comparison or AND out of the result:
  // for a = 1 the value ends after a, and CheckTermination decides whether the = may follow.
  root_ = Value(false);
  if (root_) expr.MoveToHead(root_);
  CheckTermination(true);
  if (HasError()) return false;
  // Parsing stopped with the following token already read, so its raw text is taken off before the
  // consumed text is stored as the text of the value.
  DropCurrentRawText();
  expr.SetText(ConsumedText());
  return true;
}

// With the flag set, the expression sits inside a clause, so the clause's terminators, the end of
// the text, and a right parenthesis in a nested select may all follow. Without it, only the end or
// an expression terminator may. An earlier error is kept, since the leftover tokens are then just
// its consequence.
void TQvoExprParser::CheckTermination(bool only_with_tokens_left) {
  if (HasError()) return;
  if (only_with_tokens_left) {
    if (Stack() == nullptr || Stack()->Count() == 0) return;
    if (expr_terminators_.Contains(CurrentKind()) || Terminators().Contains(CurrentKind())) return;
    if (CurrentKind() == stEnd || (ParenTerminates() && CurrentKind() == stRParen)) return;
    SetError(CurrentToken(), "Expression incorrectly terminated");
    return;
  }
  if (AtEnd() || expr_terminators_.Contains(CurrentKind())) return;
  SetError(CurrentToken(),
           CurrentKind() == stFieldName ? kInvalidToken : "Expression incorrectly terminated");
}

void TQvoExprParser::CombineWith(const TQvoExpr& other, bool replace, TExprOperator op) {
  if (expr_ == nullptr) {
    own_expr_ = std::make_unique<TQvoExpr>(case_insensitive_, partial_compare_);
    expr_ = own_expr_.get();
  }
  // The operator matters only when two conditions are joined, so a replacing call may pass any
  // value.
  if (!replace) Assert(op == coAND || op == coOR, "Unsupported Expr assign operator");
  TQvoExprNode* copy = expr_->CopyTree(other.Head());
  // An empty side adds no condition: joining it would leave an operator without an operand,
  // which no record passes.
  if (replace || root_ == nullptr || copy == nullptr) {
    // Replacing by an empty tree clears the condition, and joining to an empty root takes the copy
    // as it is. When only the other side is empty, root_ stays unchanged.
    if (replace || root_ == nullptr) root_ = copy;
    return;
  }
  TQvoExprNode* node = expr_->NewNode(enkLogicalOperator, op, Variant(), root_, copy, nullptr);
  // This node comes from no source token, so the kind that a parsed AND or OR would have brought
  // along is set by hand.
  node->Token().Kind = op == coAND ? stAnd : stOr;
  root_ = node;
}

// On a mismatch the token is not consumed, so the error points at the token found instead. Callers
// that reach this after parsing an operand test HasError first.
bool TQvoExprParser::Expect(TSQLTokenType kind, const char* message) {
  if (CurrentKind() != kind) {
    SetError(CurrentToken(), message);
    return false;
  }
  NextToken();
  return true;
}

// Condition := And { OR And }.
TQvoExprNode* TQvoExprParser::Condition() {
  // Conditions and primaries open the levels of nesting: every recursion passes them.
  TNestingLevel level(*this);
  if (!level.ok) return nullptr;
  return LogicalChain(stOr, coOR, &TQvoExprParser::AndTerm);
}

// And := Not { AND Not }.
TQvoExprNode* TQvoExprParser::AndTerm() {
  // AND is read one level below OR and therefore binds tighter: a OR b AND c becomes a OR (b AND
  // c).
  return LogicalChain(stAnd, coAND, &TQvoExprParser::NotTerm);
}

// Shared loop for AND and OR. A single operand is returned without a wrapping node, and longer
// chains lean left: a AND b AND c gives (a AND b) AND c. If the right operand fails, the node is
// still built with what there is, and the error ends the loop.
TQvoExprNode* TQvoExprParser::LogicalChain(TSQLTokenType kind, TExprOperator op,
                                           TQvoExprNode* (TQvoExprParser::*operand)()) {
  TQvoExprNode* left = (this->*operand)();
  while (!HasError() && CurrentKind() == kind) {
    const TParserToken token = Current();
    NextToken();
    TQvoExprNode* right = (this->*operand)();
    left = expr_->NewNode(enkLogicalOperator, op, Variant(), left, right, &token);
    left->SetDataType(ftBoolean);
    SetBinaryScope(left);
  }
  return left;
}

// Not := [ NOT ] Predicate. A second NOT reaches Primary and is an invalid token there.
TQvoExprNode* TQvoExprParser::NotTerm() {
  // NOT covers one predicate and no more, so NOT a = 1 AND b = 2 reads as (NOT (a = 1)) AND (b =
  // 2).
  if (CurrentKind() != ustNot) return Predicate();
  const TParserToken token = Current();
  NextToken();
  TQvoExprNode* operand = Predicate();
  TQvoExprNode* node =
      expr_->NewNode(enkLogicalOperator, coNOT, Variant(), operand, nullptr, &token);
  node->SetDataType(ftBoolean);
  return node;
}

// The operator is optional: a plain value is returned as it is, which lets parentheses, IN lists
// and conditions share this path. At most one operator is taken, so in a = b = c the second = is
// left for the caller, which finds no valid continuation there.
TQvoExprNode* TQvoExprParser::Predicate() {
  TQvoExprNode* left = Additive();
  if (HasError()) return left;
  const TParserToken token = Current();
  switch (CurrentKind()) {
    case ustCompOperator: {
      const TExprOperator op = ComparisonOperator(token.Text);
      // An operator such as =< is not consumed. It stays current, and the check for a terminator
      // or closing parenthesis further up rejects it.
      if (op == coNOTDEFINED) return left;
      NextToken();
      TQvoExprNode* right = Additive();
      return Comparison(op, left, right, token);
    }
    case stIsNull:
    case stIsNotNull:
      NextToken();
      // The whole IS NULL or IS NOT NULL arrives as one token, so a single NextToken suffices and
      // there is no right operand.
      return Comparison(token.Kind == stIsNull ? coISBLANK : coNOTBLANK, left, nullptr, token);
    case stLike:
    case ustNotLike:
      return Like(left);
    case ustBetween:
    case ustNotBetween:
      return Between(left);
    case ustIn:
    case ustNotIn:
      return In(left);
    default:
      return left;
  }
}

TQvoExprNode* TQvoExprParser::Comparison(TExprOperator op, TQvoExprNode* left, TQvoExprNode* right,
                                         const TParserToken& token) {
  const bool is_blank_test = op == coISBLANK || op == coNOTBLANK;
  // A lone field is moved to the left side so that later steps find it there. The operator has to
  // turn with the operands: 5 < a is stored as a > 5, and swapping alone would change the meaning.
  if (left && right && right->Kind() == enField && left->Kind() != enField) {
    std::swap(left, right);
    op = MirroredComparison(op);
  }
  if (left && right) {
    if (left->Kind() == enField && right->Kind() == enConst)
      TypeLike(right, left->DataType(), left->Size());
    else if (right->Kind() == enField && left->Kind() == enConst)
      TypeLike(left, right->DataType(), right->Size());
  }
  if (left == nullptr) SetError(CurrentToken(), kTypesDoNotMatch);
  // Bytes and blob operands may only be tested for NULL. The check looks at the types after the
  // constant has taken the field's type.
  if (!is_blank_test &&
      ((left && IsBytesOrBlob(left->DataType())) || (right && IsBytesOrBlob(right->DataType()))))
    SetError(CurrentToken(), kTypesDoNotMatch);
  TQvoExprNode* node = expr_->NewNode(is_blank_test ? enkLogicalOperator : enkRelOperator, op,
                                      Variant(), left, right, &token);
  node->SetDataType(ftBoolean);
  SetBinaryScope(node);
  // Catches the date cases without a plain field, such as CAST(x AS DATE) compared with a quoted
  // date: the text constant takes the date type. The size -1 tells TypeLike to leave the size
  // alone.
  if (left && right) {
    if (IsDateTimeFieldType(left->DataType()) && IsTextFieldType(right->DataType()))
      TypeLike(right, left->DataType(), -1);
    else if (IsDateTimeFieldType(right->DataType()) && IsTextFieldType(left->DataType()))
      TypeLike(left, right->DataType(), -1);
  }
  return node;
}

// Gives a constant or parameter the type of the operand it meets. Other node kinds and an unknown
// target type are left alone, so callers need not check either.
void TQvoExprParser::TypeLike(TQvoExprNode* node, TFieldType type, int size) {
  if (node == nullptr || type == ftUnknown) return;
  if (node->Kind() != enConst && node->Kind() != enkParam) return;
  // Copied before the conversion, because the handler below has to put the original value back if
  // SetDataType raises.
  const Variant value = node->Value();
  // 1.5 (or '1.5') next to an integer column keeps its value, so that i = 1.5 matches no row.
  if (IsIntegerFieldType(type) && HasFraction(value)) return;
  try {
    node->SetDataType(type);
    if (size >= 0) node->SetSize(size);
  } catch (const EVariantError&) {
    // A date or time written in another form is read when the tree is prepared.
    if (IsDateTimeFieldType(type) && value.VarType() == TVarType::varString) {
      // The order matters: with the value emptied, SetDataType has nothing left to convert and
      // cannot fail on the text again. The text then goes back in, leaving a date-typed node that
      // still holds a string.
      node->SetValue(Variant());
      node->SetDataType(type);
      node->SetValue(value);
    } else {
      node->SetValue(value);
      SetError(CurrentToken(), kTypesDoNotMatch);
    }
  }
}

TQvoExprNode* TQvoExprParser::Like(TQvoExprNode* left) {
  const TParserToken token = Current();
  NextToken();
  TQvoExprNode* pattern = CharValue();
  if (!HasError() && CurrentKind() == ustEscape) {
    NextToken();
    CharValue();  // accepted; matching knows no escape character
  }
  // LIKE and NOT LIKE both get coLIKE; the token passed along, ustLike's stLike or ustNotLike, is
  // what tells them apart. In works the same way with coIN.
  TQvoExprNode* node = expr_->NewNode(enkNonRelPredicate, coLIKE, Variant(), left, pattern, &token);
  SetBinaryScope(node);
  return node;
}

// x BETWEEN a AND b is (x >= a) AND (x' <= b); NOT BETWEEN is (x < a) OR (x' > b), x' a copy
// of x. The three nodes keep type 0 and carry the BETWEEN token.
TQvoExprNode* TQvoExprParser::Between(TQvoExprNode* left) {
  const TParserToken token = Current();
  const bool negated = token.Kind == ustNotBetween;
  NextToken();
  // Additive never consumes AND, so the first AND after the lower bound belongs to BETWEEN. In x
  // BETWEEN 1 AND 5 AND y = 2 the second AND is left for the chain in AndTerm.
  TQvoExprNode* low = Additive();
  if (HasError()) return left;
  if (CurrentKind() != stAnd) {
    SetError(CurrentToken(), "missing AND operator in between predicate");
    return left;
  }
  NextToken();
  TQvoExprNode* high = Additive();
  TQvoExprNode* copy = left ? expr_->CopyTree(left) : nullptr;
  TQvoExprNode* lower =
      expr_->NewNode(enkRelOperator, negated ? coLT : coGE, Variant(), left, low, &token);
  // For x = 7 and bounds 1 and 5, BETWEEN tests 7 >= 1 and 7 <= 5, joined by AND, and fails. NOT
  // BETWEEN tests 7 < 1 or 7 > 5 and holds.
  TQvoExprNode* upper =
      expr_->NewNode(enkRelOperator, negated ? coGT : coLE, Variant(), copy, high, &token);
  TQvoExprNode* node =
      expr_->NewNode(enkLogicalOperator, negated ? coOR : coAND, Variant(), lower, upper, &token);
  // The two halves come first, because the scope of the joining node is computed from theirs.
  SetBinaryScope(lower);
  SetBinaryScope(upper);
  SetBinaryScope(node);
  return node;
}

TQvoExprNode* TQvoExprParser::In(TQvoExprNode* left) {
  const TParserToken token = Current();
  NextToken();
  if (!Expect(stLParen, kMissingLeftParen)) return left;
  // The tested value is the first operand, while the list items or the sub-query go into Args.
  TQvoExprNode* node = expr_->NewNode(enkNonRelPredicate, coIN, Variant(), left, nullptr, &token);
  node->SetDataType(ftBoolean);
  if (CurrentKind() == stSelect) {
    if ((Options() & kExprSubqueries) == 0) {
      SetError(CurrentToken(), kNoSubqueries);
      return node;
    }
    // With SELECT as the current token, Condition descends to Primary and from there to SubQuery.
    // The closing parenthesis is left for the Expect below.
    TQvoExprNode* sub = Condition();
    if (sub) node->Args().push_back(sub);
    if (!HasError()) Expect(stRParen, kMissingRightParen);
    return node;
  }
  // Tested ahead of the loop to give an empty list its own message. A trailing comma, as in (1, ),
  // instead reaches Primary with the parenthesis and is an invalid token there.
  if (CurrentKind() == stRParen) {
    SetError(CurrentToken(), "IN list is empty");
    return node;
  }
  for (;;) {
    TQvoExprNode* item = Condition();
    if (HasError()) break;
    if (item) {
      // Only a date or time on the left retypes the items, and TypeLike limits that to constants
      // and parameters.
      if (left && IsDateTimeFieldType(left->DataType()))
        TypeLike(item, left->DataType(), left->Size());
      node->Args().push_back(item);
    }
    if (CurrentKind() == stComma) {
      NextToken();
      continue;
    }
    if (CurrentKind() == stRParen) {
      NextToken();
      break;
    }
    // When the text simply ran out only the parenthesis is missing; before any other token a comma
    // would have been possible too, and the message says so.
    if (CurrentKind() == stEnd || CurrentKind() == stUnknown)
      SetError(CurrentToken(), kMissingRightParen);
    else
      SetError(CurrentToken(), "Missing Right Parenthesis or comma");
    break;
  }
  return node;
}

// Additive := Term { ( "+" | "-" | "||" ) Term }.
TQvoExprNode* TQvoExprParser::Additive() {
  TQvoExprNode* left = Term();
  while (!HasError() &&
         (CurrentKind() == ustAdd || CurrentKind() == ustSub || CurrentKind() == ustConcatenate)) {
    const TParserToken token = Current();
    NextToken();
    TQvoExprNode* right = Term();
    // The || operator becomes coADD just like +, so the operand types decide between adding and
    // joining texts. Building on left makes a - b - c mean (a - b) - c.
    left = Arithmetic(token.Kind == ustSub ? coSUB : coADD, left, right, token, true);
  }
  return left;
}

// Term := Primary { ( "*" | "/" ) Primary }.
TQvoExprNode* TQvoExprParser::Term() {
  // Multiplication and division are gathered here before Additive sees the next + or -, so 2 + 3 *
  // 4 becomes 2 + (3 * 4).
  TQvoExprNode* left = Primary();
  while (!HasError() && (CurrentKind() == ustMult || CurrentKind() == ustDiv)) {
    const TParserToken token = Current();
    NextToken();
    TQvoExprNode* right = Primary();
    left = Arithmetic(token.Kind == ustMult ? coMUL : coDIV, left, right, token, false);
  }
  return left;
}

// CharValue := [ "(" ] Primary { ( "+" | "||" ) Primary } [ ")" ], a text result.
TQvoExprNode* TQvoExprParser::CharValue() {
  const bool paren = OpenParenthesis();
  if (HasError()) return nullptr;
  TQvoExprNode* node = Primary();
  while (!HasError() && (CurrentKind() == ustAdd || CurrentKind() == ustConcatenate)) {
    const TParserToken token = Current();
    NextToken();
    TQvoExprNode* right = Primary();
    node = Arithmetic(coADD, node, right, token, false);
    // Checked after each join: 1 + 2 is typed ftFloat by ApplyArithmeticTypes and is refused as a
    // text. With lenient types, an operand of unknown type leaves the result open and passes.
    if (!HasError() && node->DataType() != ftString &&
        !(lenient_types_ && node->DataType() == ftUnknown))
      SetError(&token, "Character value expression return type is invalid");
  }
  if (paren && !HasError()) Expect(stRParen, kMissingRightParen);
  return node;
}

// A false result means either no parenthesis or an error for an empty pair, so callers must test
// HasError before going on. PeekKind(0) is the token after the current one.
bool TQvoExprParser::OpenParenthesis() {
  if (CurrentKind() != stLParen) return false;
  if (PeekKind(0) == stRParen) {
    SetError(CurrentToken(), "Expression is empty");
    return false;
  }
  NextToken();
  return true;
}

// Value := [ "(" ] Term { ( "+" | "-" | "||" ) Term } [ ")" ], that is an Additive whose
// opening parenthesis closes after the whole value.
TQvoExprNode* TQvoExprParser::Value(bool aggregate) {
  // The parenthesis taken here closes the whole value: for (a + b) * c, Value returns after the
  // parenthesis and leaves the * to the caller.
  const bool paren = OpenParenthesis();
  if (HasError()) return nullptr;
  if (aggregate) {
    if (CurrentKind() == stDistinct || CurrentKind() == ustAll) NextToken();
    // The star of COUNT(*) yields null without an error, which Aggregate reads as a call with no
    // argument. DISTINCT was skipped just above because Aggregate has already looked ahead for it.
    if (CurrentKind() == ustMult) {
      NextToken();
      if (paren) Expect(stRParen, kMissingRightParen);
      return nullptr;
    }
  }
  TQvoExprNode* node = Additive();
  if (paren && !HasError()) Expect(stRParen, kMissingRightParen);
  return node;
}

TQvoExprNode* TQvoExprParser::Arithmetic(TExprOperator op, TQvoExprNode* left, TQvoExprNode* right,
                                         const TParserToken& token, bool set_size) {
  TQvoExprNode* node = expr_->NewNode(enkArithOperator, op, Variant(), left, right, &token);
  SetBinaryScope(node);
  if (left && right) ApplyArithmeticTypes(node, token);
  if (set_size) {
    if (node->DataType() != ftString) {
      node->SetSize(0);
    } else if (left && right) {
      // A joined text can be as long as both parts together: sizes 10 and 5 give 15. A negative
      // size, as an unresolved field has, counts as 0 so that it does not shorten the sum.
      node->SetSize(op == coADD ? std::max(left->Size(), 0) + std::max(right->Size(), 0)
                                : left->Size());
    } else {
      node->SetSize(left ? left->Size() : right ? right->Size() : 0);
    }
  }
  return node;
}

// Sets the result type from both operand types, so both operands must be present. The order of
// operands counts: a date plus a number is accepted, a number plus a date matches no branch and is
// an error.
void TQvoExprParser::ApplyArithmeticTypes(TQvoExprNode* node, const TParserToken& token) {
  TQvoExprNode* a = node->FirstOperand();
  TQvoExprNode* b = node->SecondOperand();
  if (a->Kind() == enkSubquery || b->Kind() == enkSubquery) return;
  // Two parameters give each other no type, so the node is left untyped. Past this line at most
  // one operand is a parameter, and it takes the type of the other.
  if (a->Kind() == enkParam && b->Kind() == enkParam) return;
  if (a->Kind() == enkParam) a->SetDataType(b->DataType());
  if (b->Kind() == enkParam) b->SetDataType(a->DataType());
  const TFieldType ta = a->DataType();
  const TFieldType tb = b->DataType();
  const TExprOperator op = node->Operator();
  if (lenient_types_ && (ta == ftUnknown || tb == ftUnknown)) return;
  if (IsNumericFieldType(ta) && IsNumericFieldType(tb)) {
    // Arithmetic on numbers is typed ftFloat whatever the operands are, two integers included.
    node->SetDataType(ftFloat);
  } else if (IsTextFieldType(ta) && IsTextFieldType(tb) && op == coADD) {
    node->SetDataType(ftString);
  } else if (IsDateTimeFieldType(ta) && IsNumericFieldType(tb) && op == coADD) {
    node->SetDataType(ftDateTime);
  } else if (IsDateTimeFieldType(ta) && IsNumericFieldType(tb) && op == coSUB) {
    // Subtracting a number keeps the left type, so a date stays a date, whereas adding one above
    // gives ftDateTime.
    node->SetDataType(ta);
  } else if (IsDateTimeFieldType(ta) && IsDateTimeFieldType(tb) && op == coSUB) {
    node->SetDataType(ftFloat);
  } else if (IsTextFieldType(ta) && IsDateTimeFieldType(tb) && op == coSUB) {
    // A text constant on the left of a date is read as that date type first, so that the
    // subtraction works on two dates.
    TypeLike(a, tb, -1);
    node->SetDataType(ftFloat);
  } else {
    SetError(&token, kTypesDoNotMatch);
  }
}

TQvoExprNode* TQvoExprParser::Primary() {
  TNestingLevel level(*this);
  if (!level.ok) return nullptr;
  const TParserToken token = Current();
  switch (CurrentKind()) {
    case stTableName:
    case stFieldName:
      return Field();
    case stSelect:
      return SubQuery(0);
    case stValue:
    case ustStringLiteral: {
      TQvoExprNode* node =
          expr_->NewNode(enConst, coCONST2, Variant(token.Text), nullptr, nullptr, &token);
      node->SetDataType(ftString);
      node->SetScope(2);
      NextToken();
      return node;
    }
    case stNumber: {
      double number = 0;
      try {
        // The conversion can raise on malformed digits; the exception is turned into a recorded
        // error so that bad text never throws out of the parser.
        number = Variant(token.Text).AsDouble();
      } catch (const EVariantError&) {
        SetError(CurrentToken(), kInvalidToken);
        return nullptr;
      }
      TQvoExprNode* node =
          expr_->NewNode(enConst, coCONST2, Variant(number), nullptr, nullptr, &token);
      // Every number literal starts as ftFloat, even 5. Beside an integer column Comparison later
      // retypes 5 to the column's type through TypeLike, while 1.5 keeps its own.
      node->SetDataType(ftFloat);
      node->SetScope(2);
      NextToken();
      return node;
    }
    case stLParen: {
      // A parenthesis restarts the grammar at its loosest level, so (a OR b) AND c and (a + b) * c
      // both work through this one case.
      NextToken();
      TQvoExprNode* node = Condition();
      if (!HasError()) Expect(stRParen, kMissingRightParen);
      return node;
    }
    case ustAggFunc:
      return Aggregate();
    case ustParameter: {
      NextToken();
      if (CurrentKind() != stFieldName) {
        SetError(CurrentToken(), "Parameter name expected but none found");
        return nullptr;
      }
      TQvoExprNode* node = expr_->NewNode(enkParam, ueoPARAMETER, Variant(CurrentText()), nullptr,
                                          nullptr, CurrentToken());
      node->SetScope(2);
      // The node already exists when the option is checked, so it is returned along with the
      // error, and the parameter name stays the current token.
      if ((Options() & kExprParams) == 0) {
        SetError(CurrentToken(), "Parameters are not supported");
        return node;
      }
      NextToken();
      return node;
    }
    case ustCast:
      return Cast();
    case ustNull: {
      TQvoExprNode* node =
          expr_->NewNode(enConst, coISBLANK, Variant::Null(), nullptr, nullptr, &token);
      node->SetScope(2);
      NextToken();
      return node;
    }
    case ustTrue:
    case ustFalse: {
      TQvoExprNode* node = expr_->NewNode(enConst, coCONST2, Variant(token.Kind == ustTrue),
                                          nullptr, nullptr, &token);
      node->SetScope(2);
      NextToken();
      return node;
    }
    case ustStrFunc:
      return StringFunction();
    case ustExtract:
      return Extract();
    case ustCurrentDate:
    case ustCurrentTime:
    case ustCurrentTimestamp: {
      // The value is the statement's clock reading, given when the tree is prepared or
      // evaluated.
      TQvoExprNode* node = expr_->NewNode(enConst, coFUNC2, Variant(), nullptr, nullptr, &token);
      node->SetDataType(token.Kind == ustCurrentDate   ? ftDate
                        : token.Kind == ustCurrentTime ? ftTime
                                                       : ftDateTime);
      node->SetScope(2);
      NextToken();
      return node;
    }
    case ustAll:
    case ustExists:
    case ustAny:
    case ustSome:
      return Quantified();
    case stEnd:
    case stUnknown:
      // A text that stops after an operator, such as a =, arrives here while the missing operand
      // is being read.
      SetError(CurrentToken(), "Expression incorrectly terminated");
      return nullptr;
    default:
      SetError(CurrentToken(), kInvalidToken);
      return nullptr;
  }
}

TQvoExprNode* TQvoExprParser::Field() {
  TParserToken* table_token = nullptr;
  if (CurrentKind() == stTableName) {
    // Kept as a pointer, not a copy, because the node's TableTokens refer to the token itself. It
    // must therefore remain valid after NextToken moves on.
    table_token = CurrentToken();
    NextToken();
  }
  if (CurrentKind() != stFieldName) {
    SetError(CurrentToken(), kInvalidToken);
    return nullptr;
  }
  TParserToken* field_token = CurrentToken();
  const std::string name = field_token->Text;
  // The field starts with unknown type and size -1 and keeps them if there is no table list to
  // resolve it against.
  TQvoExprNode* node = expr_->NewFieldNode(enField, coFIELD2, Variant(name), nullptr, nullptr,
                                           field_token, ftUnknown, -1);
  if (table_token) node->TableTokens().push_back(table_token);
  if (tables_ != nullptr && tables_->Count() > 0) {
    const std::string qualifier = table_token ? table_token->Text : std::string();
    const TTableNameItem* item = tables_->FindByNameOrAlias(qualifier);
    if (item == nullptr) {
      // The error is recorded before the enclosing statement is tried and withdrawn if the field
      // is found there. The saved flag ensures that an error from earlier in the text is not
      // withdrawn with it.
      const bool had_error = HasError();
      SetError(field_token, table_token
                                ? "Table and/or field not found (" + qualifier + "." + name + ")"
                                : std::string("Field not found"));
      if (table_token && ResolveOuterField(node, name) && !had_error) ClearError();
    } else if (table_token && tables_->FindNamed(qualifier) == nullptr &&
               ResolveOuterField(node, name)) {
      // The qualifier is here only the own name of a table that has an alias, which hides it:
      // an enclosing statement's table of that name is meant.
    } else {
      node->SetDataType(item->GetFieldType(name));
      node->SetSize(item->GetFieldSize(name));
      // A qualified field belongs to the table its qualifier named; an unqualified one is traced
      // to the table that has a field of that name. If none is found, the node's table list stays
      // empty.
      const TTableNameItem* owner = table_token ? item : tables_->FindTableOfField(name);
      if (owner) node->Tables().Add().Assign(*owner);
    }
  }
  if (validate_fields_ && node->DataType() == ftUnknown) {
    SetError(field_token, "Field not found");
    return node;
  }
  NextToken();
  return node;
}

// Asks the enclosing statement for the field through the nested-select handler, with request code
// 2. Only a boolean true counts as found; otherwise the method changes nothing on the node itself
// and the caller's error stands.
bool TQvoExprParser::ResolveOuterField(TQvoExprNode* node, const std::string& name) {
  if (!ParenTerminates() || !NestedSelectHandler()) return false;
  Variant found;
  NestedSelectHandler()(2, *this, found, node, Stack());
  if (found.VarType() != TVarType::varBoolean || !found.AsBoolean()) return false;
  if (node->Tables().Count() > 0) {
    node->SetDataType(node->Tables().Items(0).GetFieldType(name));
    node->SetSize(node->Tables().Items(0).GetFieldSize(name));
  }
  // The node stops being an enField, so Comparison no longer swaps it to the left or types a
  // constant by it as a plain field.
  node->SetKind(enkFunc);
  node->SetOperator(ueoOUTERFIELD);
  return true;
}

// A sub-query node at the current SELECT token; the nested-select handler parses the
// sub-select from the same stack and leaves this parser on the token after it.
TQvoExprNode* TQvoExprParser::SubQuery(int code) {
  if ((Options() & kExprSubqueries) == 0 || !NestedSelectHandler()) {
    SetError(CurrentToken(), kNoSubqueries);
    return nullptr;
  }
  // Written to the token before it is copied, so the node's token carries the code as well: 0 for
  // a plain sub-query, 1 for ANY and SOME, 2 for ALL, 3 for EXISTS.
  CurrentToken()->Code = code;
  const TParserToken token = Current();
  TQvoExprNode* node =
      expr_->NewNode(enkSubquery, ueoSUBQUERY, Variant(token.Text), nullptr, nullptr, &token);
  Variant result;
  NestedSelectHandler()(1, *this, result, node, Stack());
  return node;
}

// ALL, ANY, SOME, EXISTS "(" SELECT ... ")".
TQvoExprNode* TQvoExprParser::Quantified() {
  const TSQLTokenType kind = CurrentKind();
  if ((Options() & kExprSubqueries) == 0) {
    SetError(CurrentToken(), kNoSubqueries);
    return nullptr;
  }
  NextToken();
  if (!Expect(stLParen, kMissingLeftParen)) return nullptr;
  if (CurrentKind() != stSelect) {
    SetError(CurrentToken(), "Missing select token");
    return nullptr;
  }
  TQvoExprNode* node = SubQuery(kind == ustAll ? 2 : kind == ustExists ? 3 : 1);
  if (!HasError()) Expect(stRParen, kMissingRightParen);
  return node;
}

TQvoExprNode* TQvoExprParser::Aggregate() {
  TParserToken token = Current();
  // The consumed text already ends with the function's name, so its start lies one raw text back:
  // for a + SUM that is 7 - 3 = 4. Taking the minimum keeps the unsigned subtraction from
  // wrapping.
  const size_t start =
      ConsumedText().size() - std::min(ConsumedText().size(), token.RawText.size());
  // Looked up before Value runs, since Value skips DISTINCT without reporting it. Both the form
  // with a parenthesis and the one without are recognised.
  const bool distinct =
      PeekKind(0) == stDistinct || (PeekKind(0) == stLParen && PeekKind(1) == stDistinct);
  NextToken();
  TQvoExprNode* argument = Value(true);
  if (HasError()) return nullptr;
  if (argument && (Options() & kExprAggregateText) != 0) {
    const std::string& text = ConsumedText();
    size_t end = text.size();
    // The token after the call has been read too and is cut off: in a + SUM(x), with its trailing
    // comma, end drops from 11 to 10, and the text from 4 to 10 is SUM(x). At the end of input
    // there may be no such token.
    if (CurrentToken() && CurrentToken()->RawText.size() <= end - start)
      end -= CurrentToken()->RawText.size();
    token.RawText = TrimBlanks(text.substr(start, end - start));
  }
  TQvoExprNode* node =
      expr_->NewNode(enkFunc, coFUNC2, Variant(distinct), nullptr, nullptr, &token);
  if (argument) {
    node->Args().push_back(argument);
    node->SetDataType(argument->DataType());
    node->SetSize(argument->Size());
  } else {
    // No argument means the star form, whose result is a row count.
    node->SetDataType(ftInteger);
    node->SetSize(0);
  }
  return node;
}

// SUBSTRING (code 1), UPPER (2), LOWER (3), TRIM (4; the mode becomes the code: 5 LEADING,
// 6 TRAILING, 7 BOTH).
TQvoExprNode* TQvoExprParser::StringFunction() {
  // A changeable copy, because TRIM replaces the code with that of its mode before the node is
  // made.
  TParserToken token = Current();
  NextToken();
  TQvoExprNode* first = nullptr;
  TQvoExprNode* second = nullptr;
  TQvoExprNode* length = nullptr;
  TQvoExprNode* text = nullptr;  // the operand whose size a sizeless result takes
  switch (token.Code) {
    case 1:
      if (!Expect(stLParen, kMissingLeftParen)) return nullptr;
      // For SUBSTRING the text is the first operand and the start position the second. The
      // optional length goes into Args, which gets no entry when it is left out.
      first = CharValue();
      if (HasError()) return nullptr;
      if (CurrentKind() != stFrom && CurrentKind() != stComma) {
        SetError(CurrentToken(), "Missing FROM or COMMA token in SUBSTRING function");
        return nullptr;
      }
      NextToken();
      second = Value(false);
      if (!HasError() && (CurrentKind() == ustFor || CurrentKind() == stComma)) {
        NextToken();
        length = Value(false);
      }
      if (!HasError()) Expect(stRParen, kMissingRightParen);
      text = first;
      break;
    case 2:
    case 3:
      // UPPER and LOWER put their text in the second operand and leave the first null. CharValue
      // handles the parenthesis itself.
      second = CharValue();
      text = second;
      break;
    case 4: {
      if (!Expect(stLParen, kMissingLeftParen)) return nullptr;
      // BOTH is the default. The mode words arrive as field names and are consumed only when they
      // match, so any other name, as in TRIM(name), stays current as the start of the text.
      token.Code = 7;
      if (CurrentKind() == stFieldName) {
        if (CurrentTextIs("LEADING"))
          token.Code = 5;
        else if (CurrentTextIs("TRAILING"))
          token.Code = 6;
        if (token.Code != 7 || CurrentTextIs("BOTH")) NextToken();
      }
      TQvoExprNode* value = CharValue();
      // Only a following FROM shows what was read first: in TRIM('x' FROM name) it was the
      // characters to remove, which become the second operand. Without FROM it was the text
      // itself, and the second operand stays null.
      if (!HasError() && CurrentKind() == stFrom) {
        NextToken();
        second = value;
        first = CharValue();
      } else {
        first = value;
      }
      if (!HasError()) Expect(stRParen, kMissingRightParen);
      text = first;
      break;
    }
    default:
      SetError(&token, kInvalidToken);
      return nullptr;
  }
  TQvoExprNode* node = expr_->NewNode(enkFunc, coFUNC2, Variant(token.Text), first, second, &token);
  if (length) node->Args().push_back(length);
  node->SetDataType(ftString);
  if (node->Size() <= 0 && text) node->SetSize(text->Size());
  return node;
}

// CAST [ "(" ] Value AS type [ ")" ].
TQvoExprNode* TQvoExprParser::Cast() {
  const TParserToken token = Current();
  NextToken();
  // Taken here rather than by Value, whose parenthesis would have to close before AS. A
  // parenthesis inside it, as in CAST((a + b) AS type), is then Value's own.
  const bool paren = CurrentKind() == stLParen;
  if (paren) NextToken();
  TQvoExprNode* value = Value(false);
  if (HasError()) return nullptr;
  if (CurrentKind() != ustAS) {
    SetError(CurrentToken(), "Missing AS operator in Cast expression");
    return nullptr;
  }
  NextToken();
  TQvoDataTypeParser types;
  // The type parser works on the same stack, so the current token is handed over to it and taken
  // back afterwards. Taking it back comes before the failure check, so that this parser's position
  // is right in both cases.
  types.TakeToken(*this);
  types.Parse(kExprFull, Stack());
  const bool typed = types.ParseType();
  TakeToken(types);
  if (!typed) {
    AdoptError(types);
    return nullptr;
  }
  TQvoExprNode* node = expr_->NewNode(enkFunc, coFUNC2, Variant("CAST"), nullptr, value, &token);
  node->SetDataType(types.DataType());
  node->SetSize(types.Size());
  // Checked only when both types are known; a value of unknown type, such as an unresolved field,
  // is let through at this point.
  if (value && value->DataType() != ftUnknown && types.DataType() != ftUnknown &&
      !TQvoDataConversionValidator::CanConvert(value->DataType(), types.DataType()))
    SetError(&token, "Cannot convert type " + FieldTypeName(value->DataType()) + " -> " +
                         FieldTypeName(types.DataType()));
  if (paren && !HasError()) Expect(stRParen, kMissingRightParen);
  return node;
}

// EXTRACT [ "(" ] field FROM Value [ ")" ]; the EXTRACT token's code is the field's kind.
TQvoExprNode* TQvoExprParser::Extract() {
  TParserToken token = Current();
  NextToken();
  const bool paren = CurrentKind() == stLParen;
  if (paren) NextToken();
  const TSQLTokenType field = CurrentKind();
  // The range test relies on the field kinds being declared in one run from ustYear to ustSecond.
  if (field < ustYear || field > ustSecond) {
    SetError(CurrentToken(), "Invalid extract field in EXTRACT expression");
    return nullptr;
  }
  token.Code = field;
  NextToken();
  if (!Expect(stFrom, "Missing FROM operator in Extract expression")) return nullptr;
  TQvoExprNode* value = Value(false);
  if (HasError()) return nullptr;
  TQvoExprNode* node = expr_->NewNode(enkFunc, coFUNC2, Variant("EXTRACT"), nullptr, value, &token);
  node->SetDataType(field == ustSecond ? ftFloat : ftInteger);
  const TFieldType type = value ? value->DataType() : ftUnknown;
  const bool time_field = field == ustHour || field == ustMinute || field == ustSecond;
  // HOUR, MINUTE and SECOND need a value with a time part, so a pure ftDate is refused for them;
  // the other fields accept whatever IsDateTimeFieldType does. A value of unknown type passes only
  // with lenient types.
  const bool fits = time_field ? (type == ftTime || type == ftDateTime) : IsDateTimeFieldType(type);
  if (!fits && !(lenient_types_ && type == ftUnknown))
    SetError(&token, "Extract value expression result type is invalid for extract field");
  if (paren && !HasError()) Expect(stRParen, kMissingRightParen);
  return node;
}
