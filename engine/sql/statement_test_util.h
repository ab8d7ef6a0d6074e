// Helpers for the statement parser tests: a catalog of table field lists standing in for the
// database, and a small owner of parser engines that runs the clause steps in the query
// provider's order, nested statements included.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/parse_test_util.h"
#include "engine/sql/parser_engine.h"
#include "engine/sql/select_analyser.h"
#include "platform/core/string_list.h"

// Field lists by table name (names compare ignoring case).
class TestCatalog {
 public:
  // Adds a table; each field is (name, type), strings with size (characters).
  struct Field {
    const char* name;
    TFieldType type;
    int size = 0;
  };
  TestCatalog& Table(const std::string& name, const std::vector<Field>& fields) {
    TInternalFields& list = tables_[UpperCase(name)];
    list.Clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      TInternalFieldItem& item = *list.Add();
      item.FieldName = fields[i].name;
      item.SetDataType(fields[i].type);
      if (fields[i].type == ftString) item.FieldSize = fields[i].size + 1;
      item.FieldNo = static_cast<int>(i) + 1;
    }
    return *this;
  }
  const TInternalFields* Find(const std::string& name) const {
    auto it = tables_.find(UpperCase(name));
    return it == tables_.end() ? nullptr : &it->second;
  }
  // Fills the field list of every table of tables; false when one is unknown.
  bool Load(TTableList& tables) const {
    for (int i = 0; i < tables.Count(); ++i) {
      const TInternalFields* fields = Find(tables.Items(i).TableName);
      if (fields == nullptr) return false;
      tables.Items(i).Fields.Assign(*fields);
    }
    return true;
  }

 private:
  std::map<std::string, TInternalFields> tables_;
};

// Runs statements through parser engines the way the query provider does: table resolution
// against the catalog, the clause steps in order, the select analyser, and nested statements.
class TestStatementRunner {
 public:
  // catalog must outlive the runner.
  explicit TestStatementRunner(const TestCatalog& catalog) : catalog_(catalog) {}
  explicit TestStatementRunner(const TestCatalog&&) = delete;

  // Parses sql completely; false with the collected messages in Errors() when it fails.
  bool Prepare(const std::string& sql) {
    errors_.Clear();
    nested_.clear();
    engine_ = std::make_unique<TQvoParserEngine>();
    Attach(*engine_, nullptr);
    engine_->SetSQL(sql);
    bool ok = ParseStatement(*engine_, analyser_);
    if (ok && nested_.empty() && !engine_->AllTokensConsumed()) {
      errors_.Add("Unrecognized tokens beyond end of statement: " +
                  engine_->NextTokenPosition());
      ok = false;
    }
    return ok && errors_.Count() == 0;  // nested statements report here too
  }

  TQvoParserEngine& Engine() { return *engine_; }
  TQvoSelectAnalyser& Analyser() { return analyser_; }
  const TStringList& Errors() const { return errors_; }
  std::string ErrorText() const { return errors_.Count() > 0 ? errors_[0] : std::string(); }
  // Engines of the nested statements, in the order met.
  const std::vector<TQvoParserEngine*>& NestedEngines() const { return nested_; }
  TQvoSelectAnalyser& NestedAnalyser(int index) { return *nested_analysers_[index]; }
  // The result column names of the statement, joined with ",".
  std::string ColumnNames() const {
    std::string names;
    for (int i = 0; i < analyser_.Columns().Count(); ++i)
      names += (i ? "," : "") + analyser_.Columns().GetItem(i).FieldName;
    return names;
  }

 private:
  bool Fail(const std::string& text) {
    errors_.Add(text);
    return false;
  }

  bool ParseStatement(TQvoParserEngine& engine, TQvoSelectAnalyser& analyser) {
    switch (engine.StatementKind()) {
      case skSelect:
        return ParseSelect(engine, analyser);
      case skInsert:
        if (!engine.ParseInsert()) return Fail(engine.ErrorText());
        return catalog_.Load(engine.Tables()) || Fail("Table not found");
      case skDelete:
        if (!engine.ParseDelete()) return Fail(engine.ErrorText());
        return catalog_.Load(engine.Tables()) || Fail("Table not found");
      case skUpdate:
        engine.UpdateParser().SetOnResolveTable(
            [this](TTableList& tables) { return catalog_.Load(tables); });
        return engine.ParseUpdate() || Fail(engine.ErrorText());
      case skSchema:
        return engine.ParseSchema() || Fail(engine.ErrorText());
      default:
        return Fail("Unrecognised SQL statement type " + engine.NextTokenPosition());
    }
  }

  bool ParseSelect(TQvoParserEngine& engine, TQvoSelectAnalyser& analyser) {
    if (!engine.ParseSelectFrom()) return Fail(engine.ErrorText());
    if (!catalog_.Load(engine.Tables())) return Fail("Table not found");
    if (!engine.ParseSelectList() || !engine.ParseWhere() || !engine.ParseGroupBy() ||
        !engine.ParseHaving())
      return Fail(engine.ErrorText());
    analyser.SetDistinct(engine.SelectParser().Distinct());
    if (!analyser.Analyse(engine.SelectParser().FirstNode(), &engine.Tables()) ||
        !analyser.CheckGroupBy(engine.GroupByItems()) ||
        !analyser.CheckHaving(engine.HavingParser().Root() ? engine.HavingParser().Expr()
                                                           : nullptr))
      return Fail(analyser.ErrorText());
    return engine.ParseOrderBy() || Fail(engine.ErrorText());
  }

  // The WHERE of a DELETE or UPDATE, parsed by a nested engine.
  bool ParseNestedWhere(TQvoParserEngine& engine) {
    if (!catalog_.Load(engine.Tables())) return Fail("Table not found");
    if (!engine.ParseWhere() || !engine.ParseOrderBy()) return Fail(engine.ErrorText());
    if (!engine.EndOfStatementReached()) return Fail("Unrecognized tokens beyond end of statement");
    return true;
  }

  void Attach(TQvoParserEngine& engine, TQvoParserEngine* parent) {
    parents_[&engine] = parent;
    engine.SetOnNestedSelect([this, &engine](int kind, TQvoParserEngine* nested, Variant& value,
                                             TQvoExprNode* node) {
      if (kind == 2) {
        value = Variant(ResolveOuter(engine, *node));
        return;
      }
      nested_.push_back(nested);
      nested->SetNested(true);
      Attach(*nested, &engine);
      const bool where_only =
          (engine.StatementKind() == skDelete && engine.DeleteParser().HasWhere()) ||
          (engine.StatementKind() == skUpdate && engine.UpdateParser().HasWhere());
      if (where_only) {
        nested->Tables().Add().TableName = engine.Tables().Items(0).TableName;
        ParseNestedWhere(*nested);
      } else {
        nested_analysers_.push_back(std::make_unique<TQvoSelectAnalyser>());
        ParseStatement(*nested, *nested_analysers_.back());
      }
    });
  }

  // A qualified field of an enclosing statement: its table is copied into the node.
  bool ResolveOuter(TQvoParserEngine& engine, TQvoExprNode& node) {
    if (node.TableTokens().empty()) return false;
    const std::string& qualifier = node.TableTokens().front()->Text;
    std::vector<const TTableList*> scopes;
    for (TQvoParserEngine* scope = &engine; scope; scope = parents_[scope])
      scopes.push_back(&scope->Tables());
    size_t at = 0;
    TTableNameItem* table = FindInScopes(scopes, qualifier, &at);
    if (table == nullptr || at == 0) return false;  // none, or the statement's own
    node.Tables().Clear();
    node.Tables().Add().Assign(*table);
    return true;
  }

  const TestCatalog& catalog_;
  std::unique_ptr<TQvoParserEngine> engine_;
  TQvoSelectAnalyser analyser_;
  std::vector<TQvoParserEngine*> nested_;
  std::vector<std::unique_ptr<TQvoSelectAnalyser>> nested_analysers_;
  std::map<TQvoParserEngine*, TQvoParserEngine*> parents_;
  TStringList errors_;
};

// Prepares each statement with a fresh runner over catalog and expects it to fail with the
// case's first message.
inline void ExpectPrepareErrors(const TestCatalog& catalog,
                                const std::vector<SqlErrorCase>& cases) {
  for (const SqlErrorCase& c : cases) {
    TestStatementRunner runner(catalog);
    EXPECT_FALSE(runner.Prepare(c.sql)) << c.sql;
    EXPECT_EQ(runner.ErrorText(), c.error) << c.sql;
  }
}
