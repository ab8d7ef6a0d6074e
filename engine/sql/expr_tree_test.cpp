/*
 * Checks how expression trees are built, copied, reordered and typed, and how table lists find,
 * scope and merge their tables. Most tree tests start from the one sample tree of BuildSample;
 * Shape turns a tree into text to compare content, while Collect gathers node addresses to show
 * that a copy is separate. The sample keeps a pointer to the caller's table token, so that token
 * has to outlive the tree. Two tests use very large chains and trees, where recursion per node
 * would exhaust the call stack. The table list tests need no expression at all.
 */
#include "engine/sql/expr_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/sql/table_list.h"
#include "platform/core/format.h"

namespace {

// Line and Column are fixed fillers that no test reads; only the kind and the text matter.
TParserToken TokenOf(TSQLTokenType kind, const std::string& text) {
  TParserToken token;
  token.Kind = kind;
  token.Text = text;
  token.Line = 1;
  token.Column = 3;
  return token;
}

// Every node reachable from root through operands and arguments.
void Collect(const TQvoExprNode* node, std::set<const TQvoExprNode*>& nodes) {
  // A node already in the set ends the walk, so shared nodes count once and the size of the set is
  // the number of distinct nodes.
  if (node == nullptr || !nodes.insert(node).second) return;
  Collect(node->FirstOperand(), nodes);
  Collect(node->SecondOperand(), nodes);
  for (const TQvoExprNode* arg : node->Args()) Collect(arg, nodes);
}

// The tree as text, for comparing a copy with its source.
std::string Shape(const TQvoExprNode* node) {
  // A missing operand still prints a mark, so a node with only a second operand does not look like
  // one with only a first.
  if (node == nullptr) return "-";
  // Node kind, scope, flags and tables are not part of the text. Trees that differ only in those
  // compare equal, so a test that cares about them must check them itself.
  std::string text = std::string(ExprOperatorName(node->Operator())) + "(" +
                     VarToStr(node->Value()) + ";" + node->Token().Text + ";" +
                     std::to_string(node->DataType()) + ";" + std::to_string(node->Size()) + " " +
                     Shape(node->FirstOperand()) + " " + Shape(node->SecondOperand());
  for (const TQvoExprNode* arg : node->Args()) text += " [" + Shape(arg) + "]";
  return text + ")";
}

// Builds (x >= 1) AND (x' <= 5) OR y IN (2, 3) with field x of table t.
TQvoExprNode* BuildSample(TQvoExpr& expr, TParserToken& table_token) {
  // Makes twelve nodes, children before parents, so the OR is made last and is the chain head. The
  // local tokens may go out of scope, because each node keeps its own copy.
  const TParserToken x_token = TokenOf(stFieldName, "x");
  const TParserToken between = TokenOf(ustBetween, "BETWEEN");
  TQvoExprNode* x =
      expr.NewFieldNode(enField, coFIELD2, Variant("x"), nullptr, nullptr, &x_token, ftInteger, 0);
  // Unlike the node's own token, this one is stored by address.
  x->TableTokens().push_back(&table_token);
  x->Tables().Add().TableName = "t";
  // x is used twice and gets a node for each use, as the parts of the tree share no nodes. Only
  // the first one carries a table and a table token.
  TQvoExprNode* x2 =
      expr.NewFieldNode(enField, coFIELD2, Variant("x"), nullptr, nullptr, &x_token, ftInteger, 0);
  TQvoExprNode* one = expr.NewNode(enConst, coCONST2, Variant(1.0), nullptr, nullptr, nullptr);
  TQvoExprNode* five = expr.NewNode(enConst, coCONST2, Variant(5.0), nullptr, nullptr, nullptr);
  // Both comparisons and the AND that joins them carry the BETWEEN token, so a search for that
  // token kind meets three nodes.
  TQvoExprNode* ge = expr.NewNode(enkRelOperator, coGE, Variant(), x, one, &between);
  TQvoExprNode* le = expr.NewNode(enkRelOperator, coLE, Variant(), x2, five, &between);
  TQvoExprNode* both = expr.NewNode(enkLogicalOperator, coAND, Variant(), ge, le, &between);
  const TParserToken y_token = TokenOf(stFieldName, "y");
  const TParserToken in_token = TokenOf(ustIn, "IN");
  TQvoExprNode* y = expr.NewNode(enField, coFIELD2, Variant("y"), nullptr, nullptr, &y_token);
  TQvoExprNode* in = expr.NewNode(enkNonRelPredicate, coIN, Variant(), y, nullptr, &in_token);
  // The items of the list go into Args and the second operand stays empty, so code that follows
  // operands alone would miss them.
  in->Args().push_back(expr.NewNode(enConst, coCONST2, Variant(2.0), nullptr, nullptr, nullptr));
  in->Args().push_back(expr.NewNode(enConst, coCONST2, Variant(3.0), nullptr, nullptr, nullptr));
  const TParserToken or_token = TokenOf(stOr, "OR");
  return expr.NewNode(enkLogicalOperator, coOR, Variant(), both, in, &or_token);
}

TEST(ExprTreeTest, NewNodeTakesTheExpressionDefaultsAndLogsItsCreation) {
  TQvoExpr expr(true, true);
  const TParserToken token = TokenOf(stFieldName, "Name");
  TQvoExprNode* plain = expr.NewNode(enConst, coCONST2, Variant("a"), nullptr, nullptr, nullptr);
  EXPECT_EQ(plain->Size(), -1);
  EXPECT_EQ(plain->PartialLength(), -1);
  EXPECT_EQ(plain->DataType(), ftUnknown);
  EXPECT_TRUE(plain->CaseInsensitive());
  EXPECT_TRUE(plain->PartialCompare());
  // A nullptr token leaves the node with an empty one.
  EXPECT_EQ(plain->Token().Text, "");
  TQvoExprNode* field =
      expr.NewFieldNode(enField, coFIELD2, Variant("Name"), nullptr, nullptr, &token, ftString, 30);
  EXPECT_EQ(field->Token().Text, "Name");
  EXPECT_EQ(field->DataType(), ftString);
  EXPECT_EQ(field->Size(), 30);
  EXPECT_EQ(expr.Head(), field);
  EXPECT_EQ(field->Next(), plain);
  // Three entries for two nodes: the plain node logs once, while NewFieldNode logs itself and then
  // calls NewNode, which logs again.
  EXPECT_EQ(expr.CreationLog().CommaText(), "NewNode,NewFieldNode,NewNode");
}

TEST(ExprTreeTest, CopiedTreeHasTheSameShapeAndSharesNoNode) {
  TParserToken table_token = TokenOf(stTableName, "t");
  TQvoExpr source;
  TQvoExprNode* root = BuildSample(source, table_token);
  TQvoExpr target;
  // The target already holds a node, so the copy has to join an existing chain and its root has to
  // get in front of that node.
  target.NewNode(enConst, coCONST2, Variant(7), nullptr, nullptr, nullptr);
  TQvoExprNode* copy = target.CopyTree(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(target.Head(), copy);
  EXPECT_EQ(Shape(copy), Shape(root));
  std::set<const TQvoExprNode*> source_nodes, copy_nodes;
  Collect(root, source_nodes);
  Collect(copy, copy_nodes);
  EXPECT_EQ(copy_nodes.size(), source_nodes.size());
  for (const TQvoExprNode* node : copy_nodes) EXPECT_EQ(source_nodes.count(node), 0u);
  // One earlier node plus the twelve copied ones makes 13; a node copied twice or left behind
  // would show here.
  EXPECT_EQ(target.NodeCount(), 1 + static_cast<int>(source_nodes.size()));
  // The field's table item is copied; the table token is shared.
  const TQvoExprNode* x = copy->FirstOperand()->FirstOperand()->FirstOperand();
  EXPECT_EQ(x->Tables().Count(), 1);
  EXPECT_EQ(x->Tables().Items(0).TableName, "t");
  ASSERT_EQ(x->TableTokens().size(), 1u);
  EXPECT_EQ(x->TableTokens()[0], &table_token);
  // The source can go; the copy stays whole.
  source.Clear();
  // All source nodes are freed now and root must not be used again. A link from the copy back into
  // the source would be dangling in the comparison that follows.
  EXPECT_EQ(source.Head(), nullptr);
  // Each node reads operator(value;token;type;size first second), with its arguments in brackets.
  // The IN node has no value, type 0 and size -1, then operand y, no second operand, and the
  // constants 2 and 3, which have no token text.
  EXPECT_EQ(Shape(copy->SecondOperand()),
            "coIN(;IN;0;-1 coFIELD2(y;y;0;-1 - -) - "
            "[coCONST2(2;;0;-1 - -)] [coCONST2(3;;0;-1 - -)])");
  EXPECT_EQ(target.CopyTree(nullptr), nullptr);
}

TEST(ExprTreeTest, AssignSharesOperandsButNotArgsAndCloneCopiesArgs) {
  TParserToken table_token = TokenOf(stTableName, "t");
  TQvoExpr expr;
  TQvoExprNode* root = BuildSample(expr, table_token);
  TQvoExprNode* in = root->SecondOperand();
  TQvoExprNode* assigned =
      expr.NewNode(enkUnknown, coNOTDEFINED, Variant(), nullptr, nullptr, nullptr);
  // Overwrites what the node was made with, so its undefined operator and empty token give way to
  // those of the IN node.
  assigned->Assign(*in);
  EXPECT_EQ(assigned->FirstOperand(), in->FirstOperand());
  EXPECT_TRUE(assigned->Args().empty());
  EXPECT_EQ(assigned->Token().Text, "IN");

  TQvoExprNode* clone = in->Clone(expr);
  // The clone still shares y with the original; only the two list items are new nodes.
  EXPECT_EQ(clone->FirstOperand(), in->FirstOperand());
  ASSERT_EQ(clone->Args().size(), 2u);
  EXPECT_NE(clone->Args()[0], in->Args()[0]);
  EXPECT_EQ(Shape(clone), Shape(in));
}

TEST(ExprTreeTest, MoveToHeadAndTokenKindSearches) {
  TParserToken table_token = TokenOf(stTableName, "t");
  TQvoExpr expr;
  TQvoExprNode* root = BuildSample(expr, table_token);
  const int count = expr.NodeCount();
  // y was the eighth of twelve nodes made, so four newer ones stand before it and the move has to
  // unlink it from the middle of the chain.
  TQvoExprNode* y = root->SecondOperand()->FirstOperand();
  expr.MoveToHead(y);
  EXPECT_EQ(expr.Head(), y);
  EXPECT_EQ(expr.NodeCount(), count);
  // y is the head already, so this call must change nothing.
  expr.MoveToHead(y);
  // This node lives on the stack and belongs to no chain. Linking it in would make the chain
  // delete it later, so the call has to leave the chain as it is.
  TQvoExprNode stranger;
  expr.MoveToHead(&stranger);
  EXPECT_EQ(expr.NodeCount(), count);

  EXPECT_TRUE(expr.HasTokenKind(ustIn));
  EXPECT_FALSE(expr.HasTokenKind(ustNotIn));
  EXPECT_EQ(expr.FindByTokenKind(stFieldName), y);  // the head is searched first
  // Rewrites the two comparisons and their AND in place. The operand links are kept, which is why
  // the checks below can still walk from the AND to its first comparison.
  expr.ReplaceTokenKind(ustBetween, stAnd, Variant(true), coNOT, enkFunc);
  EXPECT_FALSE(expr.HasTokenKind(ustBetween));
  EXPECT_EQ(root->FirstOperand()->Token().Kind, stAnd);
  EXPECT_EQ(root->FirstOperand()->Operator(), coNOT);
  EXPECT_EQ(root->FirstOperand()->FirstOperand()->Kind(), enkFunc);
  EXPECT_TRUE(root->FirstOperand()->Value().AsBoolean());
}

// A long chain (a long IN list, say) must be freed without deep recursion.
TEST(ExprTreeTest, LongChainIsFreedWithoutRecursion) {
  // The nodes have no operands, so the length of the chain alone is tested. Left to the default
  // destruction of next_, each node would free the following one from inside its own destructor,
  // 200000 calls deep.
  TQvoExpr expr;
  for (int i = 0; i < 200000; ++i)
    expr.NewNode(enConst, coCONST2, Variant(i), nullptr, nullptr, nullptr);
  EXPECT_EQ(expr.NodeCount(), 200000);
  expr.Clear();
  EXPECT_EQ(expr.NodeCount(), 0);
}

TEST(ExprTreeTest, VeryDeepTreeIsCopiedWithoutRecursion) {
  TQvoExpr source;
  TQvoExprNode* root = source.NewNode(enField, coFIELD2, Variant("a"), nullptr, nullptr, nullptr);
  const int depth = 100000;
  // Each round puts the old root under a new one as first operand, so the tree leans to the left
  // and gains one level. At the end there are 1 + 2 * 100000 = 200001 nodes.
  for (int i = 0; i < depth; ++i) {
    TQvoExprNode* leaf = source.NewNode(enField, coFIELD2, Variant("a"), nullptr, nullptr, nullptr);
    root = source.NewNode(enkArithOperator, coADD, Variant(), root, leaf, nullptr);
  }
  TQvoExpr target;
  TQvoExprNode* copy = target.CopyTree(root);
  EXPECT_EQ(target.NodeCount(), source.NodeCount());
  int levels = 0;
  // Walks down the first operands in a loop, since Collect and Shape recurse and are not fit for
  // this depth. The innermost leaf has no operand and ends the walk, so exactly the additions are
  // counted.
  for (const TQvoExprNode* node = copy; node->FirstOperand(); node = node->FirstOperand()) {
    EXPECT_EQ(node->Operator(), coADD);
    ASSERT_NE(node->SecondOperand(), nullptr);
    ++levels;
  }
  EXPECT_EQ(levels, depth);
}

// value and type go in; var_type, text and size are what the node must show afterwards.
struct DataTypeCase {
  Variant value;
  TFieldType type;
  TVarType var_type;
  std::string text;
  int size;
};

TEST(ExprTreeTest, SetDataTypeConvertsConstants) {
  // Only the conversion to text sets a size, so the other rows expect -1. The last three rows keep
  // their value: blob has no conversion, and Null and Unassigned hold nothing to convert. The date
  // rows build their expected text with VarToStr, so they do not depend on how a date is written.
  const std::vector<DataTypeCase> cases = {
      {Variant(12.0), ftString, TVarType::varString, "12", 2},
      {Variant("42"), ftInteger, TVarType::varInteger, "42", -1},
      {Variant(7.0), ftSmallint, TVarType::varInteger, "7", -1},
      {Variant(1), ftBoolean, TVarType::varBoolean, "True", -1},
      {Variant("2.5"), ftFloat, TVarType::varDouble, "2.5", -1},
      {Variant(3.0), ftCurrency, TVarType::varCurrency, "3", -1},
      {Variant(2.0), ftDate, TVarType::varDate, VarToStr(Variant::FromDateTime(2.0)), -1},
      {Variant(2.5), ftDateTime, TVarType::varDate, VarToStr(Variant::FromDateTime(2.5)), -1},
      {Variant("abc"), ftBlob, TVarType::varString, "abc", -1},
      {Variant::Null(), ftString, TVarType::varNull, "", -1},
      {Variant(), ftDate, TVarType::varEmpty, "", -1},
  };
  for (const DataTypeCase& c : cases) {
    TQvoExpr expr;
    TQvoExprNode* node = expr.NewNode(enConst, coCONST2, c.value, nullptr, nullptr, nullptr);
    node->SetDataType(c.type);
    EXPECT_EQ(node->DataType(), c.type);
    EXPECT_EQ(node->Value().VarType(), c.var_type) << c.text;
    EXPECT_EQ(VarToStr(node->Value()), c.text);
    EXPECT_EQ(node->Size(), c.size) << c.text;
  }
  // Fields keep their value; only constants are converted.
  TQvoExpr expr;
  TQvoExprNode* field = expr.NewNode(enField, coFIELD2, Variant("x"), nullptr, nullptr, nullptr);
  field->SetDataType(ftInteger);
  EXPECT_EQ(field->Value().AsString(), "x");
}

TEST(DataConversionValidatorTest, OnlyBooleanToNumbersDatesAndBlobsIsRefused) {
  // Tries each pair of types from ftUnknown to ftFmtMemo, so a type that is refused or let through
  // by mistake shows up as its own pair of numbers.
  for (int s = ftUnknown; s <= ftFmtMemo; ++s) {
    for (int t = ftUnknown; t <= ftFmtMemo; ++t) {
      const bool refused = s == ftBoolean && (t == ftFloat || t == ftDate || t == ftTime ||
                                              t == ftDateTime || t == ftBlob);
      EXPECT_EQ(TQvoDataConversionValidator::CanConvert(static_cast<TFieldType>(s),
                                                        static_cast<TFieldType>(t)),
                !refused)
          << s << " -> " << t;
    }
  }
  // Two pairs written out, as a check that does not rest on the rule repeated in the loop.
  EXPECT_TRUE(TQvoDataConversionValidator::CanConvert(ftBoolean, ftString));
  EXPECT_FALSE(TQvoDataConversionValidator::CanConvert(ftBoolean, ftDate));
}

// Returns a reference into the list. The tests go on using the first table after adding a second,
// so they count on Add leaving earlier items where they are.
TTableNameItem& AddTable(TTableList& list, const std::string& name, const std::string& alias) {
  TTableNameItem& item = list.Add();
  item.TableName = name;
  item.Alias = alias;
  return item;
}

void AddField(TTableNameItem& table, const std::string& name, TFieldType type, int size) {
  TInternalFieldItem& field = *table.Fields.Add();
  field.FieldName = name;
  field.SetDataType(type);
  field.FieldSize = size;
}

TEST(TableListTest, FindsByNameAliasAndField) {
  TTableList list;
  TTableNameItem& master = AddTable(list, "EventMaster", "m");
  AddField(master, "ID", ftAutoInc, 4);
  TTableNameItem& detail = AddTable(list, "EventDetail", "d");
  AddField(detail, "EventDate", ftDate, 8);
  AddField(detail, "Note", ftString, 41);  // a string of up to 40 characters

  // Names and aliases are matched without regard to case.
  EXPECT_EQ(list.FindByNameOrAlias("D"), &detail);
  EXPECT_EQ(list.FindByNameOrAlias("eventdetail"), &detail);
  EXPECT_EQ(list.FindByNameOrAlias("m"), &master);
  // Two tables, both with an alias: an empty name is ambiguous and finds nothing.
  EXPECT_EQ(list.FindByNameOrAlias(""), nullptr);
  // FindByName looks at table names only, so an alias does not count.
  EXPECT_EQ(list.FindByName("d"), nullptr);
  EXPECT_EQ(list.FindByName("EVENTMASTER"), &master);
  EXPECT_EQ(list.FindByNameAndAlias("EventDetail", "d"), &detail);
  // Name and alias must belong to the same table; m is the alias of the other one.
  EXPECT_EQ(list.FindByNameAndAlias("EventDetail", "m"), nullptr);
  EXPECT_EQ(list.FindTableOfField("eventdate"), &detail);
  EXPECT_EQ(list.FindTableOfField("id"), &master);
  EXPECT_EQ(list.FindTableOfField("missing"), nullptr);

  // For a string the stored size is one more than the length reported, 41 against 40. The date's 8
  // comes back unchanged.
  EXPECT_EQ(detail.GetFieldSize("note"), 40);
  EXPECT_EQ(detail.GetFieldSize("EventDate"), 8);
  // ID is a field of the other table, so here it is unknown: size 0 and type ftUnknown.
  EXPECT_EQ(detail.GetFieldSize("ID"), 0);
  EXPECT_EQ(detail.GetFieldType("NOTE"), ftString);
  EXPECT_EQ(detail.GetFieldType("ID"), ftUnknown);

  // A copy owns copies of the field lists.
  TTableList copy(list);
  // Emptying the original's fields must not reach the copy, which is read next.
  detail.Fields.Clear();
  EXPECT_EQ(copy.Items(1).GetFieldSize("note"), 40);
  EXPECT_EQ(copy.Items(1).GetFieldType("EventDate"), ftDate);
  TTableNameItem assigned;
  assigned = copy.Items(0);
  EXPECT_EQ(assigned.Alias, "m");
  EXPECT_EQ(assigned.GetFieldType("ID"), ftAutoInc);
  // Equal content at different addresses: assigning an item copies its fields instead of sharing
  // them.
  EXPECT_NE(assigned.Fields.GetItem(0), copy.Items(0).Fields.GetItem(0));

  TTableList single;
  single.Add().TableName = "Tasks";
  // With a single table an empty name can only mean that one. The last check finds it even with an
  // alias it does not have.
  EXPECT_EQ(single.FindByNameOrAlias(""), &single.Items(0));
  EXPECT_EQ(single.FindByName(""), &single.Items(0));
  EXPECT_EQ(single.FindByNameAndAlias("", "x"), &single.Items(0));
}

// A table joined with itself: its name means the copy without an alias, whichever comes last.
TEST(TableListTest, SelfJoinNameFindsTheCopyWithoutAlias) {
  // Runs with the aliased table added last and then first, so a search that just took the first or
  // the last match would fail one of the rounds.
  for (bool aliased_last : {true, false}) {
    TTableList list;
    TTableNameItem* plain = nullptr;
    TTableNameItem* aliased = nullptr;
    if (aliased_last) plain = &AddTable(list, "Kinds", "");
    aliased = &AddTable(list, "Kinds", "k");
    if (!aliased_last) plain = &AddTable(list, "Kinds", "");
    EXPECT_EQ(list.FindByNameOrAlias("kinds"), plain) << aliased_last;
    EXPECT_EQ(list.FindByNameOrAlias("K"), aliased) << aliased_last;
    // An empty name finds the table without an alias, although the list holds two.
    EXPECT_EQ(list.FindByNameOrAlias(""), plain) << aliased_last;
  }
}

// A qualifier in a statement nested in others: the nearest statement where it names a table
// by its alias, or by the name of a table without one, has it; an alias hides its table's own
// name from the statements inside. Scopes are written innermost first, "o x" for table o with
// alias x; found is "scope:table alias".
TEST(TableListTest, QualifierBindsInTheNearestScopeWhereItIsAName) {
  struct Case {
    std::vector<std::vector<const char*>> scopes;
    const char* qualifier;
    const char* found;
  } cases[] = {
      // The outer o, not the inner copy of o under x.
      {{{"i", "o x"}, {"o"}}, "o", "1:o"},
      {{{"o x"}, {"o"}}, "O", "1:o"},
      {{{"i", "o x"}, {"p"}, {"o"}}, "o", "2:o"},
      {{{"i", "o x"}, {"o y", "o"}}, "o", "1:o"},
      // An inner table without alias, or an inner alias, shadows the outer ones.
      {{{"i", "o"}, {"o"}}, "o", "0:o"},
      {{{"i", "o x"}, {"o"}}, "x", "0:o x"},
      {{{"i", "p o"}, {"o"}}, "o", "0:p o"},
      {{{"i"}, {"o x"}, {"o"}}, "x", "1:o x"},
      // Where no scope has o as a name, the nearest table o under an alias.
      {{{"i", "o x"}, {"o y"}}, "o", "0:o x"},
      {{{"i"}, {"o y"}, {"o z"}}, "o", "1:o y"},
      // Unknown.
      {{{"i", "o x"}, {"o"}}, "z", ""},
      {{{"i", "o x"}, {"o"}}, "", ""},
  };
  for (const Case& c : cases) {
    // Each list is held by pointer, so its address stays valid in scopes while this vector grows.
    std::vector<std::unique_ptr<TTableList>> lists;
    std::vector<const TTableList*> scopes;
    for (const auto& tables : c.scopes) {
      lists.push_back(std::make_unique<TTableList>());
      for (const char* table : tables) {
        const std::string text = table;
        // "o x" is split into name o and alias x. Without a blank, find gives npos, and substr(0,
        // npos) takes the whole text as the name.
        const size_t blank = text.find(' ');
        AddTable(*lists.back(), text.substr(0, blank),
                 blank == std::string::npos ? "" : text.substr(blank + 1));
      }
      scopes.push_back(lists.back().get());
    }
    // No case expects 99, so a search that finds a table without setting the index would show up
    // in the text.
    size_t at = 99;
    const TTableNameItem* table = FindInScopes(scopes, c.qualifier, &at);
    // Builds the same form as the expected text: table o without alias in the second scope gives
    // "1:o", and with alias y it would give "1:o y". No table gives an empty text.
    const std::string found =
        table == nullptr ? ""
                         : Format("%d:", static_cast<int>(at)) + table->TableName +
                               (table->Alias.empty() ? "" : " " + table->Alias);
    // The distance from the start of the array is the number of the failing case.
    EXPECT_EQ(found, c.found) << "case " << &c - cases << ", qualifier " << c.qualifier;
  }
}

TEST(TableListTest, LastMatchWinsAndMergeAddsMissingPairs) {
  TTableList first;
  first.Add().TableName = "a";
  first.Add().TableName = "a";
  first.Items(1).Alias = "x";
  // Both tables are called a and the later one is returned, although it has an alias and the first
  // has none.
  EXPECT_EQ(first.FindByName("A"), &first.Items(1));

  TTableList second;
  // A and X equal the pair a and x when case is ignored, so this table must not be added again.
  TTableNameItem& dup = second.Add();
  dup.TableName = "A";
  dup.Alias = "X";
  TTableNameItem& extra = second.Add();
  extra.TableName = "b";
  extra.Memory = true;
  extra.Fields.Add()->FieldName = "f";

  TTableList merged;
  // Merge replaces what the list held before, so this entry must be gone afterwards.
  merged.Add().TableName = "stale";
  merged.Merge(first, second);
  // Two tables from first and only b from second. The two tables named a both stay, because their
  // aliases differ.
  ASSERT_EQ(merged.Count(), 3);
  EXPECT_EQ(merged.Items(2).TableName, "b");
  EXPECT_TRUE(merged.Items(2).Memory);
  EXPECT_EQ(merged.Items(2).Fields.Count(), 1);
  // The merged list holds its own copy of b, along with its field and Memory flag.
  EXPECT_NE(&merged.Items(2), &second.Items(1));

  // Merging a list into itself keeps it whole.
  merged.Merge(merged, second);
  // The list was target and first source at once, so it must not be emptied before it is read.
  // Second brings no new pair, hence still three.
  EXPECT_EQ(merged.Count(), 3);

  TTableList copy(merged);
  copy.Items(0).TableName = "changed";
  EXPECT_EQ(merged.Items(0).TableName, "a");
}

}  // namespace
