// Select analyser: the stage after the select list parser. It turns the parsed items and the
// statement's tables into result columns, telling plain field columns, computed columns and
// aggregates apart, and checks GROUP BY, HAVING and the DISTINCT limits. The result sets and
// the planner read the columns it builds.
#include "engine/sql/select_analyser.h"

#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

// Builds the result columns in one pass over the select chain, then validates clauses against
// them. Analyse comes first: it clears the earlier state, expands stars into copied table fields
// and classifies each other item, so CheckGroupBy and CheckHaving have columns to look up. Those
// two find columns through FindColumn, and CheckGroupBy marks the ones it matches. The methods
// share one error text that keeps the first message and stops further work, so a failed Analyse
// also makes the later checks return false.
constexpr int kMaxDistinctColumns = 32;

bool IsAggregateCall(const TQvoExprNode* node) {
  return node != nullptr && node->Token().Kind == ustAggFunc;
}

// The first aggregate node of the tree under root in written order (operands and arguments),
// nullptr when none.
TQvoExprNode* FirstAggregate(TQvoExprNode* root) {
  // An explicit stack replaces recursion. Children are pushed in reverse, arguments first and the
  // first operand last, so the first operand is popped next. For SUM(a) + MAX(b) the SUM node is
  // returned.
  std::vector<TQvoExprNode*> work;
  if (root) work.push_back(root);
  while (!work.empty()) {
    TQvoExprNode* node = work.back();
    work.pop_back();
    if (IsAggregateCall(node)) return node;
    for (auto it = node->Args().rbegin(); it != node->Args().rend(); ++it)
      if (*it) work.push_back(*it);
    if (node->SecondOperand()) work.push_back(node->SecondOperand());
    if (node->FirstOperand()) work.push_back(node->FirstOperand());
  }
  return nullptr;
}

// text without a leading qualifier "<prefix>." found (ignoring case) in it; unchanged when
// prefix is empty or absent.
bool DropQualifier(std::string& text, const std::string& prefix) {
  if (prefix.empty()) return false;
  // Both sides are lowered only for the search; the erase works on the original text, so the rest
  // keeps its case. "Orders.Id" with prefix "orders" matches at 0, loses 0 + 6 + 1 characters and
  // leaves "Id".
  const size_t at = LowerCase(text).find(LowerCase(prefix) + ".");
  if (at == std::string::npos) return false;
  text.erase(0, at + prefix.size() + 1);
  return true;
}

std::string Unquoted(const std::string& text) {
  // The size check keeps a lone quote character from counting as both the opening and the closing
  // quote.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    return text.substr(1, text.size() - 2);
  return text;
}

// Gives a column a type and keeps its size. A type the record layer does not store (an
// expression whose type is not determined) leaves the column untyped.
void SetColumnType(TSelectFieldItem& column, TFieldType type) {
  // The size is saved and put back around SetDataType, so whatever that call does to it, callers
  // can change the type without setting the size again.
  const int size = column.FieldSize;
  if (IsEngineFieldType(type)) column.SetDataType(type);
  column.FieldSize = size;
}

bool IsDistinctRefused(TFieldType type) {
  // The range test depends on the declaration order of TFieldType: every type declared from ftBlob
  // through ftCursor is refused, so a type inserted between them is refused too.
  return type == ftBytes || type == ftVarBytes || (type >= ftBlob && type <= ftCursor);
}

}  // namespace

TSelectFieldItem& TSelectFields::Add() {
  // Each item is allocated on its own, so a returned reference stays valid while the vector grows;
  // it ends with Clear or the destruction of the list.
  items_.push_back(std::make_unique<TSelectFieldItem>());
  return *items_.back();
}

TSelectFieldItem* TSelectFields::FindField(const std::string& name) const {
  for (const auto& item : items_)
    if (SameText(item->FieldName, name)) return item.get();
  return nullptr;
}

TSelectFieldItem* TSelectFields::FindByNameOrText(const std::string& name) const {
  // Names are tried over all columns before any expression text, so an alias wins over an earlier
  // column whose text happens to read the same.
  if (TSelectFieldItem* item = FindField(name)) return item;
  const std::string trimmed = Trim(name);
  for (const auto& item : items_)
    if (SameText(Trim(item->ExpressionText), trimmed)) return item.get();
  return nullptr;
}

TSelectFieldItem* TSelectFields::FindColumn(const std::string& qualifier,
                                            const std::string& name) const {
  if (TSelectFieldItem* item = FindByNameOrText(name)) return item;
  for (const auto& item : items_) {
    // This step catches a field selected under another name. For SELECT t.k AS id, the name "k"
    // matches neither "id" nor the text "t.k", but it does match the source field "k".
    if (!SameText(item->SourceField, name)) continue;
    if (qualifier.empty()) return item.get();
    if (item->Table &&
        (SameText(item->Table->TableName, qualifier) || SameText(item->Table->Alias, qualifier)))
      return item.get();
  }
  return nullptr;
}

TSelectFieldItem& TSelectFields::AddFromField(const std::string& column_name,
                                              const std::string& source_name,
                                              const TTableNameItem* table,
                                              const TInternalFieldItem& field) {
  TSelectFieldItem& item = Add();
  // Assign has to run before the lines below: it copies the field's layout, and the column's own
  // name and size then replace what was copied.
  item.Assign(field);
  item.Table = table;
  item.FieldName = Trim(column_name);
  item.SourceField = Trim(source_name);
  const TFieldType type = field.DataType();
  if (type == ftString || type == ftWideString) item.FieldSize = field.GetMaxDataLength();
  return item;
}

bool TSelectFields::HasAggregate() const {
  for (const auto& item : items_)
    if (item->Aggregate) return true;
  return false;
}

bool TSelectFields::HasGroupBy() const {
  // The flags are set by CheckGroupBy, so this is false until that has matched an item.
  for (const auto& item : items_)
    if (item->InGroupBy) return true;
  return false;
}

bool TQvoSelectAnalyser::Analyse(TQvoSelectNode* first, const TTableList* tables) {
  error_text_.clear();
  columns_.Clear();
  column_names_ = TColumnNames();
  first_ = first;
  tables_ = tables;
  // A bare star is recognised only as the first item. Later in the chain it goes to
  // AddQualifiedColumns with an empty qualifier, which reports an error.
  if (first_ && first_->Kind == snAllColumns && first_->TableQualifier.empty()) {
    AddAllColumns();
  } else {
    for (const TQvoSelectNode* node = first_; node && error_text_.empty(); node = node->Next.get())
      if (node->Kind == snAllColumns)
        AddQualifiedColumns(node->TableQualifier);
      else
        AddItemColumn(*node);
  }
  if (!error_text_.empty()) return false;
  // An autoincrement field is a plain integer in a result. This runs after all columns exist, so
  // starred and single fields are both covered, and before the DISTINCT check reads the types.
  for (int i = 0; i < columns_.Count(); ++i)
    if (columns_.GetItem(i).DataType() == ftAutoInc) SetColumnType(columns_.GetItem(i), ftInteger);
  if (distinct_) CheckDistinct();
  return error_text_.empty();
}

void TQvoSelectAnalyser::AddAllColumns() {
  if (tables_ == nullptr) return;
  for (int t = 0; t < tables_->Count(); ++t) AddTableColumns(tables_->Items(t));
}

void TQvoSelectAnalyser::AddTableColumns(const TTableNameItem& table) {
  for (int f = 0; f < table.Fields.Count(); ++f) {
    const TInternalFieldItem& field = *table.Fields.GetItem(f);
    // Only the visible name is made unique. When two tables both have a field k, the second column
    // gets a new FieldName while its SourceField stays "k", so it still points to the right table
    // field.
    const std::string name = column_names_.FirstFree(field.FieldName);
    column_names_.Add(name);
    columns_.AddFromField(name, field.FieldName, &table, field);
  }
}

void TQvoSelectAnalyser::AddQualifiedColumns(const std::string& qualifier) {
  const TTableNameItem* table =
      tables_ != nullptr ? tables_->FindByNameOrAlias(qualifier) : nullptr;
  if (table == nullptr || qualifier.empty()) {
    SetError("Table and/or field not found (" + qualifier + ".*)");
    return;
  }
  AddTableColumns(*table);
}

void TQvoSelectAnalyser::AddItemColumn(const TQvoSelectNode& node) {
  TQvoExprNode* root = node.Root();
  TSelectFieldItem& column = columns_.Add();
  column.FieldName = Trim(node.Alias.empty() ? node.Text : node.Alias);
  column.ExpressionText = node.Text;
  // The alias and the source text are both reserved, so a "t.*" later in the list cannot produce a
  // column with either name.
  column_names_.Add(column.FieldName);
  column_names_.Add(Trim(column.ExpressionText));
  if (root == nullptr) {
    SetError("Select clause incorrectly terminated");
    return;
  }
  SetColumnType(column, root->DataType());
  column.FieldSize = root->Size();
  TQvoExprNode* aggregate = FirstAggregate(root);
  column.Aggregate = node.Kind == snAggregate || aggregate != nullptr;

  if (column.Aggregate && aggregate != nullptr) {
    if (aggregate == root) {
      // A bare aggregate carries its DISTINCT flag as a boolean in the node's value; the type is
      // tested first because the value may hold something else.
      const Variant& flag = root->Value();
      column.Distinct = flag.VarType() == TVarType::varBoolean && flag.AsBoolean();
      column.ValueNode = root->Args().empty() ? root : root->Args().front();
    } else {
      // An aggregate inside a larger expression needs an argument to serve as the value node, so
      // COUNT(*) + 1 is refused here while a bare COUNT(*) is accepted above.
      if (aggregate->Args().empty()) {
        SetError("Aggregate without argument inside an expression : " + column.FieldName);
        return;
      }
      // For SUM(x) + 1 the value node is x, the code is 3 and AggregateExpr is the whole addition.
      column.ValueNode = aggregate->Args().front();
      column.AggregateExpr = root;
    }
    column.AggregateCode = static_cast<uint8_t>(aggregate->Token().Code);
    // A count is an integer whatever type the root reported; the size taken from the root stays.
    if (column.AggregateCode == 1) SetColumnType(column, ftInteger);
    return;
  }
  column.ValueNode = root;

  if (root->Kind() != enField) return;
  const TTableNameItem* table = nullptr;
  if (tables_ && root->Tables().Count() > 0) {
    // The node has its own table list, so its table is looked up in the statement's list and the
    // column points to that entry. Name and alias must both agree, which tells the two sides of a
    // self join apart.
    const TTableNameItem& resolved = root->Tables().Items(0);
    for (int i = 0; i < tables_->Count() && table == nullptr; ++i)
      if (SameText(tables_->Items(i).TableName, resolved.TableName) &&
          SameText(tables_->Items(i).Alias, resolved.Alias))
        table = &tables_->Items(i);
  }
  column.Table = table;
  // A plain field is read through Table and SourceField, and the missing value node is what sets
  // it apart from a computed column.
  column.ValueNode = nullptr;
  std::string source = column.ExpressionText;
  // The alias is tried only when the table name is not found. For table d with alias x, the text
  // x."k" has no "d.", loses "x." and is then unquoted to k.
  if (table && !DropQualifier(source, table->TableName)) DropQualifier(source, table->Alias);
  column.SourceField = Unquoted(source);
  if (table && table->Fields.FindField(column.SourceField) == nullptr)
    SetError("Field not found : " + column.SourceField);
}

void TQvoSelectAnalyser::CheckDistinct() {
  // Exactly 32 columns pass; 33 fail.
  if (columns_.Count() > kMaxDistinctColumns) {
    SetError(
        Format("Result set colummn count exceeds DISTINCT query limit (%d)", kMaxDistinctColumns));
    return;
  }
  // The scan runs backwards, so with several refused columns the message names the last one.
  for (int i = columns_.Count() - 1; i >= 0; --i) {
    const TSelectFieldItem& column = columns_.GetItem(i);
    if (IsDistinctRefused(column.DataType())) {
      SetError("The column is not a valid data type for DISTINCT queries - " + column.FieldName);
      return;
    }
  }
}

bool TQvoSelectAnalyser::CheckGroupBy(TGroupByItems& items) {
  for (size_t i = 0; i < items.size() && error_text_.empty(); ++i) {
    TGroupByItem& item = items[i];
    item.ColumnIndex = -1;
    TSelectFieldItem* column = columns_.FindColumn(item.Table, item.Name);
    if (column == nullptr) {
      SetError("Group By column not found : " + item.Name);
      break;
    }
    item.ColumnIndex = static_cast<int>(i);
    column->InGroupBy = true;
  }
  // A query with neither aggregates nor GROUP BY items skips this check. SELECT k, SUM(n) without
  // GROUP BY is refused, naming k, because one aggregate is enough to require grouping of the
  // other columns.
  if (error_text_.empty() && (columns_.HasAggregate() || !items.empty())) {
    for (int i = 0; i < columns_.Count(); ++i) {
      const TSelectFieldItem& column = columns_.GetItem(i);
      if (!column.Aggregate && !column.InGroupBy) {
        SetError("Output column must be specified in Group By clause : " + column.FieldName);
        break;
      }
    }
  }
  return error_text_.empty();
}

bool TQvoSelectAnalyser::CheckHaving(TQvoExpr* having) {
  TQvoExprNode* root = having ? having->Head() : nullptr;
  if (root == nullptr) return error_text_.empty();

  // The first pass changes the caller's tree in place. With SUM(n) in the select list, HAVING
  // SUM(n) > 10 has its aggregate node turned into a field named "SUM(n)" with that column's type
  // and size. An aliased SUM(n) is still found through its expression text.
  for (TQvoExprNode* node = root; node; node = node->Next()) {
    if (!IsAggregateCall(node) || node->Args().empty()) continue;
    const std::string text = node->Token().RawText;
    TSelectFieldItem* column = columns_.FindColumn("", text);
    if (column == nullptr) continue;
    node->SetKind(enField);
    node->SetOperator(coFIELD2);
    node->SetValue(Variant(text));
    node->SetDataType(column->DataType());
    node->SetSize(column->FieldSize);
    // Fields beneath a bound aggregate belong to source rows, not to the result. They become null
    // constants, so the second pass does not look up such operands as result columns.
    std::vector<TQvoExprNode*> work{node->FirstOperand(), node->SecondOperand(),
                                    node->Args().front()};
    while (!work.empty()) {
      TQvoExprNode* each = work.back();
      work.pop_back();
      if (each == nullptr) continue;
      if (each->Kind() == enField) {
        each->SetKind(enConst);
        each->SetOperator(coCONST2);
        each->SetValue(Variant::Null());
      }
      work.push_back(each->FirstOperand());
      work.push_back(each->SecondOperand());
      if (!each->Args().empty()) work.push_back(each->Args().front());
    }
  }

  // The second pass must follow the binding, since bound aggregates are now fields whose value is
  // a text FindColumn has just matched. Null children are pushed freely and skipped when popped.
  std::vector<TQvoExprNode*> work{root};
  while (!work.empty() && error_text_.empty()) {
    TQvoExprNode* node = work.back();
    work.pop_back();
    if (node == nullptr) continue;
    if (node->Kind() == enField) {
      const std::string name = node->Value().AsString();
      if (columns_.FindColumn("", name) == nullptr)
        SetError("Fields specified in having clause must appear in the result set: " + name);
    }
    work.push_back(node->SecondOperand());
    work.push_back(node->FirstOperand());
  }
  return error_text_.empty();
}
