// FROM clause parser: the clause parser that turns the FROM section of a SELECT into the
// statement's table list and a small tree of table and join nodes. It sits on the parser base
// and hands ON conditions to the expression parser; the query planner reads its nodes. Once
// the query side has loaded the tables' field lists, it also writes out the conditions of
// USING and NATURAL joins so that the planner sees them like ON conditions.
#include "engine/sql/from_parser.h"

#include "engine/sql/expr_parser.h"
#include "engine/sql/parser_handoff.h"

namespace {

// UNION counts as a join word, so after a table reference it is read as the start of a UNION JOIN.
// ParseJoinedTable also asks this about the token behind a "(".
bool IsJoinWord(TSQLTokenType kind) {
  switch (kind) {
    case stUnion:
    case ustJoin:
    case ustInner:
    case ustOuter:
    case ustLeft:
    case ustRight:
    case ustCross:
    case ustNatural:
    case ustFull:
      return true;
    default:
      return false;
  }
}

// Tokens that may follow an ON condition: the next join, the next reference and the clauses
// after FROM.
const TSQLTokenTypes& OnTerminators() {
  // The right parenthesis belongs here for nested joins: in "(a JOIN b ON a.x = b.x)"
  // ParseTablePrimary still expects to find it as the current token once the condition is read.
  static const TSQLTokenTypes kinds{stWhere,  stUnion,    stEnd,    stComma,  ustJoin,
                                    ustInner, ustOuter,   ustLeft,  ustRight, ustCross,
                                    ustNatural, ustFull,  stGroupBy, stHaving, stOrderBy,
                                    stRParen};
  return kinds;
}

}  // namespace

// The names are indexed by the numeric value of TTableRefKind, so the array must keep the order of
// the enum with trTableName last. A kind outside that range gives an empty string.
const char* TableRefKindName(int kind) {
  static const char* const kNames[] = {"jtUnknown",       "jtCrossJoin",      "jtUnionJoin",
                                       "jtInnerJoin",     "jtLeftOuterJoin",  "jtRightOuterJoin",
                                       "jtFullOuterJoin", "trSubQuery",       "trTableName"};
  return kind >= 0 && kind <= trTableName ? kNames[kind] : "";
}

// UNION is left out of this set, unlike in OnTerminators, because ParseJoinedTable has to see it
// as a join kind.
TQvoFromParser::TQvoFromParser() {
  SetTerminators(TSQLTokenTypes{stWhere, stGroupBy, stHaving, stOrderBy, stEnd});
}

// last_join_ points into nodes_ and must be cleared along with it. The qualifier tokens in
// join_tokens_ are referenced by the condition nodes the joins own, so they go only after the
// nodes. Node pointers handed out earlier are invalid afterwards.
void TQvoFromParser::Reset() {
  TBaseParser::Reset();
  nodes_.clear();
  tables_.Clear();
  last_join_ = nullptr;
  join_tokens_.clear();
}

bool TQvoFromParser::Parse(uint8_t options, TParserStack* stack) {
  TBaseParser::Parse(options, stack);
  ParseTableRefs();
  return !HasError();
}

// The node is owned by nodes_ through its own allocation, so the returned pointer survives growth
// of the vector. PriorJoin is the join completed last when the node is made: in "a JOIN b JOIN c"
// it is null for a, b and the first join, and the first join for both the second join and c.
TQvoTableRefNode* TQvoFromParser::NewNode(TTableRefKind kind) {
  nodes_.push_back(std::make_unique<TQvoTableRefNode>());
  TQvoTableRefNode* node = nodes_.back().get();
  node->Kind = kind;
  node->PriorJoin = last_join_;
  return node;
}

void TQvoFromParser::ParseTableRefs() {
  if (CurrentKind() == stFrom) NextToken();
  if (AtEnd()) SetError(CurrentToken(), "Syntax error. Expected table name");
  while (!HasError() && !AtEnd()) {
    const TParserToken* before = CurrentToken();
    ParseJoinedTable();
    if (!HasError() && CurrentKind() == stComma) NextToken();
    // A reference that consumed nothing would be read again forever.
    if (!HasError() && CurrentToken() == before) SetError(CurrentToken(), "Invalid token");
  }
}

// Builds a left-deep tree: "a JOIN b JOIN c" gives a join whose Left is the join of a and b and
// whose Right is c. The right operand is a single primary, so a join appears on the right side
// only when it is written in parentheses.
TQvoTableRefNode* TQvoFromParser::ParseJoinedTable() {
  TQvoTableRefNode* result = ParseTablePrimary();
  while (!HasError() && (IsJoinWord(CurrentKind()) ||
                         (CurrentKind() == stLParen && IsJoinWord(PeekKind(1))))) {
    const bool cross = CurrentKind() == ustCross;
    bool natural = false;
    TTableRefKind kind = jtCrossJoin;
    if (cross) {
      NextToken();
    } else {
      if (CurrentKind() == ustNatural) {
        natural = true;
        NextToken();
      }
      kind = jtInnerJoin;
      // INNER and a bare JOIN take the default branch and keep jtInnerJoin. UNION only sets the
      // kind here; its token is consumed by the common step after the switch.
      switch (CurrentKind()) {
        case stUnion:
          kind = jtUnionJoin;
          break;
        case ustLeft:
        case ustRight:
        case ustFull:
          // The kind has to be read before NextToken moves off LEFT, RIGHT or FULL. The optional
          // OUTER is consumed as well, which leaves JOIN as the current token.
          kind = CurrentKind() == ustLeft    ? jtLeftOuterJoin
                 : CurrentKind() == ustRight ? jtRightOuterJoin
                                             : jtFullOuterJoin;
          NextToken();
          if (CurrentKind() == ustOuter) NextToken();
          break;
        default:
          break;
      }
      // INNER, UNION or a lone OUTER.
      if (CurrentKind() != ustJoin) NextToken();
    }
    if (CurrentKind() != ustJoin) {
      NextToken();
      SetError(CurrentToken(), "Invalid cross join syntax - expected CROSS");
      break;
    }
    TQvoTableRefNode* join = NewNode(kind);
    join->Left = result;
    join->Natural = natural;
    NextToken();
    join->Right = ParseTablePrimary();
    // A cross join takes no condition. An ON after it stays unread, and ParseTableRefs then
    // rejects it as a missing table name.
    if (!cross && !HasError()) ParseJoinCondition(*join);
    // Set only after the right operand and the condition are done, so a join nested in the right
    // operand does not remain the latest one once the enclosing join is complete.
    last_join_ = join;
    result = join;
  }
  return result;
}

// A join with neither ON nor USING is accepted and keeps an empty condition; for NATURAL,
// ResolveJoinConditions fills it in later.
void TQvoFromParser::ParseJoinCondition(TQvoTableRefNode& join) {
  if (CurrentKind() == ustOn) {
    NextToken();
    // The expression parser works on the same token stack. The current token is handed to it
    // before parsing and taken back afterwards, even on failure, so that this parser continues
    // where the condition stopped. The nodes go into join.Condition and outlive the local parser.
    TQvoExprParser condition;
    condition.ShareNesting(*this);
    condition.SetExprTerminators(OnTerminators());
    condition.SetParenTerminates(ParenTerminates());
    condition.TakeToken(*this);
    const bool ok = condition.ParseInto(join.Condition, 0x01, Stack());
    TakeToken(condition);
    if (!ok) AdoptError(condition);
  } else if (CurrentKind() == ustUsing) {
    NextToken();
    ParseUsingColumns(join);
  }
}

// Collects the names without checking them, since no field lists are needed until
// ResolveJoinConditions. "USING ()" passes with no columns, and the join is then treated as if
// USING had not been written.
void TQvoFromParser::ParseUsingColumns(TQvoTableRefNode& join) {
  if (CurrentKind() != stLParen) {
    SetError(CurrentToken(), "Missing '(' from using join specification");
    return;
  }
  NextToken();
  while (!HasError() && !AtStatementEnd(*this) && CurrentKind() != stRParen) {
    join.UsingColumns.Add(CurrentText());
    NextToken();
    if (CurrentKind() == stComma)
      NextToken();
    else if (CurrentKind() != stRParen)
      SetError(CurrentToken(), "Invalid column list syntax in using specification");
  }
  // Reached without the parenthesis when the statement ends inside the list, as in "USING (a,".
  if (CurrentKind() != stRParen) {
    SetError(CurrentToken(), "Missing ')' from using join specification");
    return;
  }
  NextToken();
}

// Reads one operand of a join: a table name with an optional alias, or a joined table in
// parentheses. It returns nullptr when no table name is found, so callers check HasError before
// they go on.
TQvoTableRefNode* TQvoFromParser::ParseTablePrimary() {
  if (CurrentKind() == stSelect || (CurrentKind() == stLParen && PeekKind(1) == stSelect)) {
    // A derived table is not supported. The error keeps the reference loop from meeting the
    // same token again.
    TQvoTableRefNode* node = NewNode(trSubQuery);
    SetError(CurrentKind() == stSelect ? CurrentToken() : Stack()->PeekAt(1),
             "Subqueries are not supported");
    return node;
  }
  if (CurrentKind() == stLParen) {
    // The level lives until the end of this block and so covers the whole recursion through
    // ParseJoinedTable. When it is refused, nothing is consumed.
    TNestingLevel level(*this);
    if (!level.ok) return nullptr;
    NextToken();
    // Parentheses hold one joined table, not a comma list: "(a, b)" stops at the comma with the
    // missing parenthesis error.
    TQvoTableRefNode* inner = ParseJoinedTable();
    if (HasError()) return inner;
    if (CurrentKind() != stRParen) {
      SetError(CurrentToken(), "Missing Right Parenthesis");
      return inner;
    }
    NextToken();
    return inner;
  }
  bool temporary = false;
  if (CurrentKind() == ustTemporary) {
    temporary = true;
    NextToken();
  }
  if (CurrentKind() != stFieldName && CurrentKind() != stValue) {
    SetError(CurrentToken(), "Syntax error. Expected table name");
    return nullptr;
  }
  TQvoTableRefNode* node = NewNode(trTableName);
  node->TableName = CurrentText();
  // Name and alias are stored in the list as well as in the node, because TablesUnder later finds
  // the item for a node by comparing both.
  TTableNameItem& item = tables_.Add();
  item.TableName = node->TableName;
  item.Temporary = temporary;
  NextToken();
  if (CurrentKind() == ustAS) NextToken();
  if (CurrentKind() == stFieldName) {
    node->Alias = CurrentText();
    item.Alias = node->Alias;
    NextToken();
  }
  return node;
}

// Returns the tables below node in the order they were written; a null node gives none. The
// pointers refer to items of the tables argument, which must outlive them. References with the
// same name and alias all resolve to the first such item.
std::vector<const TTableNameItem*> TQvoFromParser::TablesUnder(const TQvoTableRefNode* node,
                                                               const TTableList& tables) const {
  std::vector<const TTableNameItem*> found;
  std::vector<const TQvoTableRefNode*> work{node};
  while (!work.empty()) {
    const TQvoTableRefNode* each = work.back();
    work.pop_back();
    if (each == nullptr) continue;
    if (each->Kind == trTableName) {
      const TTableNameItem* item = nullptr;
      for (int i = 0; i < tables.Count() && item == nullptr; ++i)
        if (SameText(tables.Items(i).TableName, each->TableName) &&
            SameText(tables.Items(i).Alias, each->Alias))
          item = &tables.Items(i);
      // Right operands are popped first, so inserting at the front restores the written order: for
      // a join of a and b the list is first [b], then [a, b].
      if (item) found.insert(found.begin(), item);
    }
    // Right first onto the stack's far end, so the left side comes out in front.
    work.push_back(each->Left);
    work.push_back(each->Right);
  }
  return found;
}

TQvoExprNode* TQvoFromParser::NewJoinField(TQvoExpr& expr, const TTableNameItem& table,
                                           const std::string& column) {
  // The field node stores only the address of its qualifier token, so the token is kept in
  // join_tokens_ for as long as the parser's nodes exist.
  join_tokens_.push_back(std::make_unique<TParserToken>());
  TParserToken& qualifier = *join_tokens_.back();
  qualifier.Kind = stTableName;
  qualifier.Text = table.Alias.empty() ? table.TableName : table.Alias;
  TParserToken token;
  token.Kind = stFieldName;
  token.Text = column;
  TQvoExprNode* node =
      expr.NewFieldNode(enField, coFIELD2, Variant(column), nullptr, nullptr, &token,
                        table.GetFieldType(column), table.GetFieldSize(column));
  node->TableTokens().push_back(&qualifier);
  node->Tables().Add().Assign(table);
  return node;
}

bool TQvoFromParser::CheckConditionFields(const TQvoTableRefNode& join,
                                          const TTableList& tables) {
  // Only tables below this join are in scope. In "a, b JOIN c ON a.x = c.x" the qualifier a is not
  // found, because a stands outside the join.
  std::vector<const TTableNameItem*> scope = TablesUnder(join.Left, tables);
  const std::vector<const TTableNameItem*> right = TablesUnder(join.Right, tables);
  scope.insert(scope.end(), right.begin(), right.end());
  // The table a qualifier names, as the join's providers answer to it when the statement
  // runs: by alias, else by the name of a table without one, else by any table's name.
  auto named = [&scope](const std::string& qualifier) -> const TTableNameItem* {
    // The order of the passes decides clashes: in "a AS b JOIN b" the qualifier b means table a,
    // and the field is looked up there alone.
    for (const TTableNameItem* table : scope)
      if (SameText(table->Alias, qualifier)) return table;
    for (const TTableNameItem* table : scope)
      if (table->Alias.empty() && SameText(table->TableName, qualifier)) return table;
    for (const TTableNameItem* table : scope)
      if (SameText(table->TableName, qualifier)) return table;
    return nullptr;
  };
  // The chain holds the newest node first: the last one missing is the first written.
  const TQvoExprNode* missing = nullptr;
  std::string message;
  for (const TQvoExprNode* node = join.Condition.Head(); node != nullptr; node = node->Next()) {
    if (node->Kind() != enField) continue;
    const std::string name = VarToStr(node->Value());
    const TParserToken* qualifier =
        node->TableTokens().empty() ? nullptr : node->TableTokens().front();
    bool found = false;
    if (qualifier != nullptr) {
      const TTableNameItem* table = named(qualifier->Text);
      found = table != nullptr && table->Fields.FindField(name) != nullptr;
    } else {
      // An unqualified name needs to exist in just one table of the scope; a name that several
      // tables hold passes too.
      for (const TTableNameItem* table : scope)
        found = found || table->Fields.FindField(name) != nullptr;
    }
    if (found) continue;
    missing = node;
    message = qualifier != nullptr
                  ? "Table and/or field not found (" + qualifier->Text + "." + name + ")"
                  : std::string("Field not found");
  }
  if (missing != nullptr) SetError(&missing->Token(), message);
  return missing == nullptr;
}

// Call after a successful Parse, with tables whose Fields are loaded. Written ON conditions are
// only checked; USING and NATURAL joins get a chain of equalities. Stops at the first join that
// fails and returns false.
bool TQvoFromParser::ResolveJoinConditions(const TTableList& tables) {
  for (const auto& owned : nodes_) {
    TQvoTableRefNode& join = *owned;
    if (!join.IsJoin() || join.Kind == jtCrossJoin) continue;
    // An existing condition takes precedence, so NATURAL adds no columns to a join that also has
    // ON.
    if (join.ConditionRoot() != nullptr) {
      if (!CheckConditionFields(join, tables)) break;
      continue;
    }
    if (!join.Natural && join.UsingColumns.Count() == 0) continue;
    const std::vector<const TTableNameItem*> left = TablesUnder(join.Left, tables);
    const std::vector<const TTableNameItem*> right = TablesUnder(join.Right, tables);
    auto table_with = [](const std::vector<const TTableNameItem*>& side,
                         const std::string& column) -> const TTableNameItem* {
      // Searches from the last table back, so a column held by several tables is taken from the
      // nearest one: in "a JOIN b USING (id) JOIN c USING (id)" the second join compares b.id with
      // c.id.
      for (auto it = side.rbegin(); it != side.rend(); ++it)
        if ((*it)->Fields.FindField(column) != nullptr) return *it;
      return nullptr;
    };

    TStringList columns;
    if (join.UsingColumns.Count() > 0) {
      columns.Assign(join.UsingColumns);
    } else {
      // NATURAL takes the columns present on both sides, in the field order of the left tables.
      // The IndexOf test keeps a column held by two left tables from being compared twice. Without
      // a common column the join stays unconditional.
      for (const TTableNameItem* table : left)
        for (int i = 0; i < table->Fields.Count(); ++i) {
          const std::string& name = table->Fields.GetItem(i)->FieldName;
          if (table_with(right, name) != nullptr && columns.IndexOf(name) < 0) columns.Add(name);
        }
    }

    TQvoExprNode* root = nullptr;
    for (int i = 0; i < columns.Count() && !HasError(); ++i) {
      const std::string& column = columns[i];
      const TTableNameItem* left_table = table_with(left, column);
      const TTableNameItem* right_table = table_with(right, column);
      // Only a USING column can fail here, since the NATURAL columns were chosen by finding them
      // on both sides.
      if (left_table == nullptr || right_table == nullptr) {
        SetError(nullptr, "Field not found : " + column);
        break;
      }
      TQvoExprNode* first = NewJoinField(join.Condition, *left_table, column);
      TQvoExprNode* second = NewJoinField(join.Condition, *right_table, column);
      TQvoExprNode* equal =
          join.Condition.NewNode(enkRelOperator, coEQ, Variant(), first, second, nullptr);
      equal->SetDataType(ftBoolean);
      if (root == nullptr) {
        root = equal;
      } else {
        // Equalities are chained to the left: columns a, b, c give (a AND b) AND c, and a single
        // column gives its equality without an AND.
        root = join.Condition.NewNode(enkLogicalOperator, coAND, Variant(), root, equal, nullptr);
        root->SetDataType(ftBoolean);
      }
    }
    if (HasError()) {
      // Drops the equalities already built for earlier columns, so a failed USING list does not
      // leave a partial condition that would join on too few columns.
      join.Condition.Clear();
      break;
    }
  }
  return !HasError();
}
