// Expression tree: node storage, copying and the type conversion rule. It sits between the
// token stream (nodes keep a copy of the token they came from) and the stages that build,
// evaluate, optimise and analyse trees; it computes nothing itself.
#include "engine/sql/expr_tree.h"

// The operator's number indexes the table, so the names must stand in enum order: coEQ is 3 and
// kNames[3] is "coEQ".
const char* ExprOperatorName(int op) {
  static const char* const kNames[] = {
      "coNOTDEFINED", "coISBLANK", "coNOTBLANK",  "coEQ",          "coNE",        "coGT",
      "coLT",         "coGE",      "coLE",        "coNOT",         "coAND",       "coOR",
      "coTUPLE2",     "coFIELD2",  "coCONST2",    "coMINUS",       "coADD",       "coSUB",
      "coMUL",        "coDIV",     "coMOD",       "coREM",         "coSUM",       "coCOUNT",
      "coMIN",        "coMAX",     "coAVG",       "coCONT",        "coUDF2",      "coCONTINUE2",
      "coLIKE",       "coIN",      "coLIST2",     "coUPPER",       "coLOWER",     "coFUNC2",
      "coLISTELEM2",  "coASSIGN",  "ueoSUBQUERY", "ueoOUTERFIELD", "ueoPARAMETER"};
  constexpr int kCount = sizeof(kNames) / sizeof(kNames[0]);
  // Ties the length of the table to the last enumerator, 40 + 1 = 41 names. It catches a missing
  // or surplus name, but not two names in swapped places.
  static_assert(kCount == ueoPARAMETER + 1);
  return op >= 0 && op < kCount ? kNames[op] : "";
}

TExprOperator MirroredComparison(TExprOperator op) {
  switch (op) {
    case coGT:
      return coLT;
    case coLT:
      return coGT;
    case coGE:
      return coLE;
    case coLE:
      return coGE;
    // coEQ and coNE end up here because swapping their operands changes nothing. Operators that
    // are no comparison come back unchanged too, which does not mean that their operands may be
    // swapped: coSUB stays coSUB.
    default:
      return op;
  }
}

const char* ExprNodeKindName(int kind) {
  static const char* const kNames[] = {"enkUnknown",         "enField",        "enConst",
                                       "enkParam",           "enkRelOperator", "enkArithOperator",
                                       "enkLogicalOperator", "enkFunc",        "enkNonRelPredicate",
                                       "enkSubquery"};
  constexpr int kCount = sizeof(kNames) / sizeof(kNames[0]);
  static_assert(kCount == enkSubquery + 1);
  return kind >= 0 && kind < kCount ? kNames[kind] : "";
}

TQvoExprNode::~TQvoExprNode() = default;

// Operand links are copied as plain pointers, so afterwards both nodes point to the same operands.
// next_ is left out because it is ownership, not content: this node keeps its own place in its own
// chain.
void TQvoExprNode::Assign(const TQvoExprNode& source) {
  if (&source == this) return;
  size_ = source.size_;
  first_ = source.first_;
  second_ = source.second_;
  operator_ = source.operator_;
  kind_ = source.kind_;
  scope_ = source.scope_;
  data_type_ = source.data_type_;
  token_ = source.token_;
  value_ = source.value_;
  case_insensitive_ = source.case_insensitive_;
  partial_compare_ = source.partial_compare_;
  partial_length_ = source.partial_length_;
  tables_.Assign(source.tables_);
  sub_query_provider_ = source.sub_query_provider_;
  table_tokens_ = source.table_tokens_;
}

// Only the arguments are cloned, by recursion; the operands stay shared with this node, even when
// owner is another expression. For y IN (2, 3) the clone has two new constants but the same y
// node. An empty argument keeps its position.
TQvoExprNode* TQvoExprNode::Clone(TQvoExpr& owner) const {
  TQvoExprNode* copy = owner.NewEmptyNode();
  copy->Assign(*this);
  for (const TQvoExprNode* arg : args_) copy->args_.push_back(arg ? arg->Clone(owner) : nullptr);
  return copy;
}

// A value that holds nothing (Null, or Unassigned like CURRENT_DATE before it is prepared) is
// left as it is.
void TQvoExprNode::SetDataType(TFieldType type) {
  // Set before the test below, so fields, operators and empty constants take the type too. It also
  // stays set when a conversion further down throws.
  data_type_ = type;
  if (kind_ != enConst || VarIsNullOrEmpty(value_)) return;
  switch (type) {
    case ftString:
      value_ = Variant(value_.AsString());
      // Measured on the converted text, not on the old value: 12.0 becomes "12" and the size 2.
      size_ = static_cast<int>(value_.AsString().size());
      break;
    case ftSmallint:
    case ftInteger:
      value_ = Variant(static_cast<int>(value_.AsInteger()));
      break;
    case ftBoolean:
      value_ = Variant(value_.AsBoolean());
      break;
    case ftFloat:
      value_ = Variant(value_.AsDouble());
      break;
    case ftCurrency:
      value_ = Variant::FromCurrency(value_.AsCurrency());
      break;
    // Both types build the same kind of value; the difference between them survives only in
    // data_type_.
    case ftDate:
    case ftDateTime:
      value_ = Variant::FromDateTime(value_.AsDateTime());
      break;
    default:
      break;
  }
}

TQvoExprNode* TQvoExpr::NewEmptyNode() {
  auto node = std::make_unique<TQvoExprNode>();
  node->case_insensitive_ = case_insensitive_;
  node->partial_compare_ = partial_compare_;
  // The old chain must move into the new node before head_ is overwritten, since assigning head_
  // first would free every older node. With chain B, A a new C takes B as its next, then becomes
  // the head.
  node->next_ = std::move(head_);
  head_ = std::move(node);
  return head_.get();
}

// The operands are only linked, not added to the chain, so they must already be nodes of this
// expression. Trees therefore grow from the leaves up, and the root, made last, ends at the head.
TQvoExprNode* TQvoExpr::NewNode(TExprNodeKind kind, TExprOperator op, const Variant& value,
                                TQvoExprNode* first, TQvoExprNode* second,
                                const TParserToken* token) {
  creation_log_.Add("NewNode");
  TQvoExprNode* node = NewEmptyNode();
  node->kind_ = kind;
  node->operator_ = op;
  node->value_ = value;
  node->first_ = first;
  node->second_ = second;
  if (token) node->token_ = *token;
  return node;
}

TQvoExprNode* TQvoExpr::NewFieldNode(TExprNodeKind kind, TExprOperator op, const Variant& value,
                                     TQvoExprNode* first, TQvoExprNode* second,
                                     const TParserToken* token, TFieldType data_type, int size) {
  creation_log_.Add("NewFieldNode");
  TQvoExprNode* node = NewNode(kind, op, value, first, second, token);
  node->data_type_ = data_type;
  node->size_ = size;
  return node;
}

// Frees the chain one node at a time, so that a long chain never recurses.
void TQvoExpr::Clear() {
  while (head_) head_ = std::move(head_->next_);
}

// Walks the whole chain, so the cost grows with the number of nodes. Nodes that no tree refers to
// any more are counted as well.
int TQvoExpr::NodeCount() const {
  int count = 0;
  for (const TQvoExprNode* node = head_.get(); node; node = node->Next()) ++count;
  return count;
}

// Copies with an explicit work list rather than recursion: a tree made from a long text
// (a + a + a ...) can be far deeper than the call stack allows.
TQvoExprNode* TQvoExpr::CopyNode(const TQvoExprNode* source) {
  struct Work {
    const TQvoExprNode* source;
    TQvoExprNode** slot;  // where the copy is linked in
  };
  // The root's slot is this local variable, so the loop treats the root like any other node.
  TQvoExprNode* root = nullptr;
  std::vector<Work> work;
  if (source) work.push_back({source, &root});
  while (!work.empty()) {
    const Work next = work.back();
    work.pop_back();
    TQvoExprNode* copy = NewEmptyNode();
    copy->Assign(*next.source);
    *next.slot = copy;
    // Assign has just copied the source's operand pointers. They are cleared so that the copy
    // never points into the source tree; the slots are filled when the queued operands are copied.
    copy->first_ = nullptr;
    copy->second_ = nullptr;
    if (next.source->first_) work.push_back({next.source->first_, &copy->first_});
    if (next.source->second_) work.push_back({next.source->second_, &copy->second_});
    const std::vector<TQvoExprNode*>& args = next.source->args_;
    copy->args_.assign(args.size(), nullptr);  // never resized again: the slots stay valid
    for (size_t i = 0; i < args.size(); ++i)
      if (args[i]) work.push_back({args[i], &copy->args_[i]});
  }
  return root;
}

// CopyNode makes the root first and puts each later copy in front of it, so the root has to be
// brought back to the head. A nullptr passes through both calls unharmed.
TQvoExprNode* TQvoExpr::CopyTree(const TQvoExprNode* root) {
  TQvoExprNode* copy = CopyNode(root);
  MoveToHead(copy);
  return copy;
}

void TQvoExpr::MoveToHead(TQvoExprNode* node) {
  if (node == nullptr || head_.get() == node) return;
  for (TQvoExprNode* before = head_.get(); before; before = before->next_.get()) {
    if (before->next_.get() != node) continue;
    // In chain C, B, A, moving B takes it out of C, gives A to C, hangs C under B and makes B the
    // head. A must be handed over before B's next_ is overwritten, or A and all behind it would be
    // freed. Tree links are untouched.
    std::unique_ptr<TQvoExprNode> moved = std::move(before->next_);
    before->next_ = std::move(moved->next_);
    moved->next_ = std::move(head_);
    head_ = std::move(moved);
    return;
  }
}

// Searches the chain, not a tree: the node made or moved to the front last wins, and nodes cut out
// of their tree are still found.
TQvoExprNode* TQvoExpr::FindByTokenKind(TSQLTokenType kind) const {
  for (TQvoExprNode* node = head_.get(); node; node = node->next_.get())
    if (node->token_.Kind == kind) return node;
  return nullptr;
}

void TQvoExpr::ReplaceTokenKind(TSQLTokenType kind, TSQLTokenType new_kind, const Variant& value,
                                TExprOperator op, TExprNodeKind node_kind) {
  for (TQvoExprNode* node = head_.get(); node; node = node->next_.get()) {
    if (node->token_.Kind != kind) continue;
    node->token_.Kind = new_kind;
    node->value_ = value;
    node->operator_ = op;
    node->kind_ = node_kind;
  }
}

bool AnyNodeOf(const TQvoExprNode* root, const std::function<bool(const TQvoExprNode&)>& test) {
  std::vector<const TQvoExprNode*> work{root};
  while (!work.empty()) {
    const TQvoExprNode* node = work.back();
    work.pop_back();
    if (node == nullptr) continue;
    if (test(*node)) return true;
    // Pushed in reverse of the visiting order: after a node come its arguments from first to last,
    // then the first operand, then the second.
    work.push_back(node->SecondOperand());
    work.push_back(node->FirstOperand());
    for (auto arg = node->Args().rbegin(); arg != node->Args().rend(); ++arg) work.push_back(*arg);
  }
  return false;
}

std::vector<const TQvoExprNode*> Conjuncts(const TQvoExprNode* root) {
  std::vector<const TQvoExprNode*> conjuncts;
  std::vector<const TQvoExprNode*> work{root};
  while (!work.empty()) {
    const TQvoExprNode* node = work.back();
    work.pop_back();
    if (node == nullptr) continue;
    // An AND that lacks an operand is not split but kept whole as one conjunct.
    if (node->Kind() == enkLogicalOperator && node->Operator() == coAND && node->FirstOperand() &&
        node->SecondOperand()) {
      // The second operand goes in first so that the first comes out first. (a AND b) AND c pushes
      // c, then a AND b, which pushes b, then a; the result is a, b, c.
      work.push_back(node->SecondOperand());
      work.push_back(node->FirstOperand());
      continue;
    }
    conjuncts.push_back(node);
  }
  return conjuncts;
}

// Judges the pair of types only, not the value: text to integer is accepted here, though a given
// text may still fail to convert.
bool TQvoDataConversionValidator::CanConvert(TFieldType source, TFieldType target) {
  if (source != ftBoolean) return true;
  return !(target == ftFloat || target == ftDate || target == ftTime || target == ftDateTime ||
           target == ftBlob);
}
