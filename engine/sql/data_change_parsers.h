// The parsers of the three data-changing statements: INSERT, UPDATE and DELETE. Values go into
// row constructors; a WHERE clause, and the SELECT of INSERT ... SELECT, are not read here:
// the parser records a sub-query node and hands the rest of the statement to the parser engine
// through the nested-select handler (kind 1). The query side validates and runs the result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/sql/base_parser.h"
#include "engine/sql/expr_tree.h"
#include "engine/sql/row_constructor.h"
#include "engine/sql/table_list.h"
#include "engine/storage/record_layout.h"
#include "platform/core/date_time.h"
#include "platform/core/string_list.h"

class TSelectFields;

// Common ground of the three parsers: the statement's table, the sub-query node of a WHERE
// (or of INSERT ... SELECT) and the clock that CURRENT_DATE and its kin read at parse time.
class TQvoDataChangeParser : public TBaseParser {
 public:
  using TClock = std::function<TDateTime()>;

  TQvoDataChangeParser();

  // The clock read for CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP values (default: now).
  void SetClock(TClock clock) { clock_ = std::move(clock); }
  const std::string& TableName() const { return table_name_; }
  // Holds the sub-query node handed to the parser engine (WHERE or INSERT ... SELECT).
  TQvoExpr& Expr() { return expr_; }

 protected:
  // verb and word (INSERT INTO, DELETE FROM), else syntax; then the table name (any token),
  // else terminated at the end of the statement. Returns success.
  bool ParseHead(TSQLTokenType verb, TSQLTokenType word, const char* syntax,
                 const char* terminated);
  // Records a sub-query node for the current token and lets the nested-select handler parse
  // the rest from it; afterwards the current token is where the handler left it.
  void HandOffSubQuery();
  // Reads the value at the current token into element: a lone constant (a text, number,
  // NULL, TRUE, FALSE or current date or time) when the token after it is in ends, else a
  // value expression with options, terminators and tables; with refuse_fields a field in it
  // is "Invalid token" at the field. When the tables' field lists are loaded, a field none
  // of them has is "Field not found" at the field. Sets the parameter flag. Returns success.
  bool ReadValue(TQvoRowConstructorElement& element, const TSQLTokenTypes& ends, uint8_t options,
                 const TSQLTokenTypes& terminators, TTableList* tables, bool refuse_fields);
  void Clear();

  std::string table_name_;

 private:
  // The constant a lone token stands for; false when it is no constant.
  bool ConstantOf(const TParserToken& token, Variant& value);

  TQvoExpr expr_;  // the sub-query node
  TClock clock_;
};

class TQvoInsertParser : public TQvoDataChangeParser {
 public:
  // Also clears values and columns.
  void Reset() override;
  // INSERT INTO table [ "(" columns ")" ] ( VALUES "(" values ")" | SELECT ... ). True when no
  // error was recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;

  // Checks the VALUES row against the table's fields (without a column list the columns
  // become all fields in order). True when no error was recorded.
  bool ValidateInsertValues(const TInternalFields& fields);
  // Checks INSERT ... SELECT against the SELECT's result columns and the table's fields,
  // types included. True when no error was recorded.
  bool ValidateInsertSelect(const TSelectFields& columns, const TInternalFields& fields);

  TStringList& Columns() { return columns_; }
  TQvoRowConstructor& Values() { return values_; }
  bool NoColumnList() const { return no_column_list_; }
  bool InsertSelect() const { return insert_select_; }

 private:
  void ParseColumns();
  void ParseValues();
  // Steps shared by both validations, for value_count values.
  bool ValidateColumns(int value_count, const TInternalFields& fields);

  TStringList columns_;
  TQvoRowConstructor values_;
  bool no_column_list_ = false;
  bool insert_select_ = false;
};

class TQvoDeleteParser : public TQvoDataChangeParser {
 public:
  void Reset() override;
  // DELETE FROM table [ WHERE ... ]. True when no error was recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;

  void SetTableList(TTableList* tables) { tables_ = tables; }
  bool HasWhere() const { return has_where_; }

 private:
  TTableList* tables_ = nullptr;  // not owned
  bool has_where_ = false;
};

class TQvoUpdateParser : public TQvoDataChangeParser {
 public:
  // Called with the table list once the target table is known; the query side loads the
  // tables' field lists there. false stops the parse with "Table and/or field not found".
  using TResolveTable = std::function<bool(TTableList& tables)>;

  void Reset() override;
  // UPDATE table SET assignment { "," assignment } [ WHERE ... ]. True when no error was
  // recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;

  void SetTableList(TTableList* tables) { tables_ = tables; }
  void SetOnResolveTable(TResolveTable handler) { on_resolve_table_ = std::move(handler); }
  TQvoUpdateRowConstructor& Assignments() { return assignments_; }
  bool HasWhere() const { return has_where_; }

 private:
  void ParseAssignment();

  TTableList* tables_ = nullptr;  // not owned
  TQvoUpdateRowConstructor assignments_;
  bool has_where_ = false;
  TResolveTable on_resolve_table_;
};
