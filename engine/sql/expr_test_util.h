// Helpers for the expression tests: a table list of typed fields, texts run through the
// expression parser, an in-memory data provider and a sub-query of fixed rows.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/expr_parser.h"
#include "engine/sql/parse_test_util.h"
#include "engine/storage/key_compare.h"
#include "platform/core/string_list.h"

struct TestField {
  const char* name;
  TFieldType type;
  int size;
};

// The fields of table t: i integer, f float, s string(20), d date, dt date-time, tm time,
// b boolean, m memo, c currency.
inline const std::vector<TestField>& TestFields() {
  static const std::vector<TestField> fields = {
      {"i", ftInteger, 4}, {"f", ftFloat, 8},     {"s", ftString, 21},
      {"d", ftDate, 8},    {"dt", ftDateTime, 8}, {"tm", ftTime, 8},
      {"b", ftBoolean, 2}, {"m", ftMemo, 8},      {"c", ftCurrency, 8}};
  return fields;
}

inline void AddFields(TInternalFields& list, const std::vector<TestField>& fields) {
  int number = 0;
  for (const TestField& f : fields) {
    TInternalFieldItem& item = *list.Add();
    item.FieldName = f.name;
    if (f.type != ftUnknown) item.SetDataType(f.type);
    item.FieldSize = f.size;
    item.FieldNo = number++;
  }
}

// A table list holding one table per (name, alias).
inline std::unique_ptr<TTableList> MakeTables(
    const std::vector<std::pair<std::string, std::string>>& tables,
    const std::vector<TestField>& fields = TestFields()) {
  auto list = std::make_unique<TTableList>();
  for (const auto& [name, alias] : tables) {
    TTableNameItem& item = list->Add();
    item.TableName = name;
    item.Alias = alias;
    AddFields(item.Fields, fields);
  }
  return list;
}

// A parsed filter text with the pre-parser that owns its tokens.
struct ParsedExpr {
  std::unique_ptr<TQvoPreParser> pre;
  TQvoExprParser parser;
  bool ok = false;

  TQvoExprNode* Root() const { return parser.Root(); }
  // The error message without its position text.
  std::string Message() const {
    const std::string text = parser.GetErrorText();
    const size_t at = text.find(" Line ");
    return at == std::string::npos ? text : text.substr(0, at);
  }
};

// A stand-in for the parser engine's nested-select handler: a sub-select's tokens are passed
// over up to the parenthesis that closes it, where the calling parser goes on.
inline void SkipSubSelect(int kind, TBaseParser& parser, Variant& result, TQvoExprNode*,
                          TParserStack*) {
  if (kind != 1) {
    result = Variant(false);
    return;
  }
  int depth = 0;
  for (;;) {
    const TSQLTokenType k = parser.CurrentKind();
    if (k == stEnd || k == stUnknown) return;
    if (k == stRParen && depth == 0) return;
    if (k == stLParen) ++depth;
    if (k == stRParen) --depth;
    parser.NextToken();
  }
}

// Parses text as a filter condition with options, against tables when given.
inline std::unique_ptr<ParsedExpr> ParseCondition(const std::string& text, uint8_t options,
                                                  TTableList* tables = nullptr) {
  auto parsed = std::make_unique<ParsedExpr>();
  parsed->pre = ParseFilter(text);
  parsed->parser.SetTableList(tables);
  parsed->parser.SetNestedSelectHandler(SkipSubSelect);
  parsed->ok = parsed->parser.Parse(options, parsed->pre->Stack(0));
  return parsed;
}

// A data provider over rows held in memory; record address n is row n - 1.
class MemoryProvider : public TQvoExprDataProvider {
 public:
  explicit MemoryProvider(const std::vector<TestField>& fields = TestFields()) {
    AddFields(GetFields(), fields);
    SetCompareFunction(CompareAnsiKeyText);
  }

  // Appends a row (one value per field; missing trailing values are Null) and returns its
  // address.
  TRecordAddress AddRow(std::vector<Variant> values) {
    values.resize(static_cast<size_t>(GetFields().Count()), Variant::Null());
    rows_.push_back(std::move(values));
    return static_cast<TRecordAddress>(rows_.size());
  }
  void SetRow(TRecordAddress address, std::vector<Variant> values) {
    values.resize(static_cast<size_t>(GetFields().Count()), Variant::Null());
    rows_.at(address - 1) = std::move(values);
  }

  void GetFieldValue(int field_no, Variant& value) override {
    value = loaded_ ? (*loaded_)[static_cast<size_t>(field_no)] : Variant();
  }
  bool LoadRecord(TRecordAddress address) override {
    if (address == 0 || address > rows_.size()) return false;
    loaded_ = &rows_[address - 1];
    return true;
  }
  TQvoExprDataProvider* FindSource(const std::string& name) override {
    for (auto& [source_name, provider] : sources_)
      if (SameText(source_name, name)) return provider;
    return nullptr;
  }
  // Names a source for qualified fields (this provider or another one).
  void AddSource(const std::string& name, TQvoExprDataProvider* provider) {
    sources_.emplace_back(name, provider);
  }

 private:
  std::vector<std::vector<Variant>> rows_;
  const std::vector<Variant>* loaded_ = nullptr;  // the loaded row, none before LoadRecord
  std::vector<std::pair<std::string, TQvoExprDataProvider*>> sources_;
};

// A sub-query of fixed rows; Execute fails when told to.
class FixedSubQuery : public TExprSubQueryProvider {
 public:
  FixedSubQuery(std::vector<std::vector<Variant>> rows, int field_count = 1)
      : rows_(std::move(rows)), field_count_(field_count) {}

  bool Execute() override {
    ++executions;
    row_ = 0;
    return executes;
  }
  int RecordCount() override { return static_cast<int>(rows_.size()); }
  int FieldCount() override { return field_count_; }
  Variant FirstFieldValue() override { return Eof() ? Variant::Null() : rows_[row_][0]; }
  bool Eof() override { return row_ >= rows_.size(); }
  void First() override { row_ = 0; }
  void Next() override { ++row_; }

  bool executes = true;  // what Execute answers
  int executions = 0;    // Execute calls so far

 private:
  std::vector<std::vector<Variant>> rows_;
  int field_count_;
  size_t row_ = 0;
};
