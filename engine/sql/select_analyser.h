// TQvoSelectAnalyser turns a parsed select list and the statement's tables into the result
// columns (TSelectFields), checks GROUP BY and HAVING against them and enforces the DISTINCT
// limits. The result sets read the columns; errors are plain texts without a position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/column_names.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/group_by_parser.h"
#include "engine/sql/select_parser.h"
#include "engine/sql/table_list.h"
#include "engine/storage/record_layout.h"

// One result column: the layout fields of a field item (FieldName, DataType, FieldSize ...)
// plus where its value comes from.
struct TSelectFieldItem : TInternalFieldItem {
  const TTableNameItem* Table = nullptr;   // the table of a plain field column; not owned
  bool Aggregate = false;
  TQvoExprNode* ValueNode = nullptr;       // computed: the item's root; aggregate: its
                                           // argument (COUNT(*): the aggregate); plain field:
                                           // none. Not owned.
  std::string SourceField;                 // plain field column: the table field's name
  std::string ExpressionText;              // the item's source text
  bool Distinct = false;                   // aggregate over DISTINCT values
  bool InGroupBy = false;
  uint8_t AggregateCode = 0;               // 1 COUNT, 2 AVG, 3 SUM, 4 MAX, 5 MIN
  TQvoExprNode* AggregateExpr = nullptr;   // the whole expression around an aggregate
                                           // (SUM(x) + 1); not owned
};

// The result columns of a SELECT. Owns its items.
class TSelectFields {
 public:
  TSelectFieldItem& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TSelectFieldItem& GetItem(int index) const { return *items_[static_cast<size_t>(index)]; }
  void Clear() { items_.clear(); }
  // The column named name (ignoring case), nullptr when none.
  TSelectFieldItem* FindField(const std::string& name) const;

  // The column named name, else the first whose expression text, blanks trimmed, equals the
  // trimmed name ignoring case; nullptr when none.
  TSelectFieldItem* FindByNameOrText(const std::string& name) const;
  // FindByNameOrText(name), else the first plain field column whose source field equals name
  // (ignoring case) and, when qualifier is given, whose table's name or alias equals it.
  TSelectFieldItem* FindColumn(const std::string& qualifier, const std::string& name) const;
  // A new column copied from field (its layout fields included), with FieldName column_name
  // and SourceField source_name (both trimmed) and the table; a text column's size is the
  // longest text the field holds.
  TSelectFieldItem& AddFromField(const std::string& column_name, const std::string& source_name,
                                 const TTableNameItem* table, const TInternalFieldItem& field);
  bool HasAggregate() const;
  bool HasGroupBy() const;

 private:
  std::vector<std::unique_ptr<TSelectFieldItem>> items_;  // owned
};

class TQvoSelectAnalyser {
 public:
  void SetDistinct(bool value) { distinct_ = value; }
  // Builds the columns from the select chain and the tables (whose field lists are loaded).
  // Returns true when no error was recorded. first and tables must outlive the columns.
  bool Analyse(TQvoSelectNode* first, const TTableList* tables);
  // Matches the GROUP BY items to columns (setting their column index) and checks that every
  // column is grouped or an aggregate. Returns true when no error was recorded.
  bool CheckGroupBy(TGroupByItems& items);
  // Binds the HAVING aggregates to result columns and checks that every field it names is a
  // result column. having may be nullptr. Returns true when no error was recorded.
  bool CheckHaving(TQvoExpr* having);

  TSelectFields& Columns() { return columns_; }
  const TSelectFields& Columns() const { return columns_; }
  // The first error, without a position; "" when none.
  const std::string& ErrorText() const { return error_text_; }

 private:
  void SetError(const std::string& text) {
    if (error_text_.empty()) error_text_ = text;
  }
  // "*": every field of every table, in table order.
  void AddAllColumns();
  // Every field of table; a name already taken gets "_" and the first free number.
  void AddTableColumns(const TTableNameItem& table);
  // "t.*": every field of the table named or aliased qualifier.
  void AddQualifiedColumns(const std::string& qualifier);
  void AddItemColumn(const TQvoSelectNode& node);
  void CheckDistinct();

  TSelectFields columns_;                  // owned
  TColumnNames column_names_;              // the names and texts columns_ uses
  TQvoSelectNode* first_ = nullptr;        // not owned
  const TTableList* tables_ = nullptr;     // not owned
  std::string error_text_;
  bool distinct_ = false;
};
