// Helpers for the analyser, join and planner tests: a readable text of an expression tree and
// the organizer-like tables the statements of those tests name.
#pragma once

#include <string>

#include "engine/sql/expr_tree.h"
#include "engine/sql/statement_test_util.h"

// "(m.ID = d.EventMasterID)" style text: fields with their qualifier as written, parameters
// with a colon, constants as text, operators by their SQL sign.
inline std::string TreeText(const TQvoExprNode* node) {
  if (node == nullptr) return "";
  switch (node->Kind()) {
    case enField: {
      const std::string name = VarToStr(node->Value());
      return node->TableTokens().empty() ? name : node->TableTokens().front()->Text + "." + name;
    }
    case enkParam:
      return ":" + node->Token().Text;
    case enConst:
      return VarToStr(node->Value());
    default:
      break;
  }
  const char* sign = "?";
  switch (node->Operator()) {
    case coEQ: sign = "="; break;
    case coNE: sign = "<>"; break;
    case coGT: sign = ">"; break;
    case coLT: sign = "<"; break;
    case coGE: sign = ">="; break;
    case coLE: sign = "<="; break;
    case coAND: sign = "AND"; break;
    case coOR: sign = "OR"; break;
    case coADD: sign = "+"; break;
    default: sign = ExprOperatorName(node->Operator()); break;
  }
  return "(" + TreeText(node->FirstOperand()) + " " + sign + " " +
         TreeText(node->SecondOperand()) + ")";
}

// EventMaster and EventDetail as the organizer keeps them (the fields the event query reads),
// small tables a, b, c, d for chains and rings, and f like them with a float x.
inline TestCatalog& JoinTestCatalog() {
  static TestCatalog catalog = [] {
    TestCatalog c;
    c.Table("EventMaster", {{"ID", ftAutoInc},
                            {"ResourceID", ftInteger},
                            {"Description", ftString, 80},
                            {"StartTime", ftDateTime},
                            {"Duration", ftInteger},
                            {"Notes", ftMemo},
                            {"IconIndex", ftInteger},
                            {"FromOutlook", ftBoolean},
                            {"AlarmID", ftInteger},
                            {"Repeating", ftBoolean}});
    c.Table("EventDetail", {{"ID", ftAutoInc}, {"EventMasterID", ftInteger}, {"EventDate", ftDate}});
    for (const char* name : {"a", "b", "c", "d"})
      c.Table(name, {{"x", ftInteger}, {"y", ftInteger}, {"z", ftInteger}, {"s", ftString, 10}});
    c.Table("f", {{"x", ftFloat}, {"y", ftInteger}, {"z", ftInteger}, {"s", ftString, 10}});
    return c;
  }();
  return catalog;
}

// The organizer's event query.
inline const char* EventQueryText() {
  return "select d.EventDate, m.Description, d.ID, m.ID MasterID, m.StartTime, m.Duration, "
         "m.Notes, m.IconIndex, m.FromOutlook, m.AlarmID, m.Repeating "
         "from EventMaster m, EventDetail d "
         "where m.ID = d.EventMasterID and m.ResourceID = :parm1 and d.EventDate >= :parm2 "
         "and d.EventDate <= :parm3 order by d.EventDate";
}

// ---------------------------------------------------------------------------------------------
// Tables in memory and statements planned and run over them.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/sql/join_providers.h"
#include "engine/sql/query_analyser.h"
#include "engine/sql/query_plan.h"
#include "engine/storage/key_compare.h"

using TestRow = std::vector<Variant>;

// The rows of the test tables by name; the field lists come from JoinTestCatalog.
class TestRows {
 public:
  std::vector<TestRow>& Table(const std::string& name) { return rows_[UpperCase(name)]; }
  // Opens counts how many sources were opened.
  int Opens = 0;

 private:
  std::map<std::string, std::vector<TestRow>> rows_;
};

// A row source over one table of TestRows. Record addresses are 64 + 8 * row index.
class TestRowSource : public TJoinRowSource {
 public:
  explicit TestRowSource(TestRows& rows) : rows_(rows) {}
  void SetTableName(const std::string& name) override { name_ = name; }
  void Open() override {
    const TInternalFields* fields = JoinTestCatalog().Find(name_);
    Assert(fields != nullptr, "Test table not found");
    fields_.Assign(*fields);
    table_ = &rows_.Table(name_);
    index_ = -1;
    active_ = true;
    ++rows_.Opens;
  }
  void Close() override { active_ = false; }
  bool Active() const override { return active_; }
  TInternalFields& Fields() override { return fields_; }
  bool First() override {
    index_ = 0;
    return Valid();
  }
  bool Next() override {
    if (Valid()) ++index_;
    return Valid();
  }
  TRecordAddress CurrentAddress() const override {
    return Valid() ? static_cast<TRecordAddress>(64 + 8 * index_) : 0;
  }
  bool LoadRecordAt(TRecordAddress address) override {
    index_ = (static_cast<int>(address) - 64) / 8;
    return Valid();
  }
  void GetFieldValue(int field_no, Variant& value) override {
    value = Variant::Null();
    if (!Valid()) return;
    for (int i = 0; i < fields_.Count(); ++i)
      if (fields_.GetItem(i)->FieldNo == field_no)
        value = (*table_)[static_cast<size_t>(index_)][static_cast<size_t>(i)];
  }
  void GetFieldData(int field_no, TDataHolder& holder) override {
    (void)field_no;
    holder.IsNull = true;
  }
  int RecordCount() override { return static_cast<int>(table_->size()); }
  TKeyCompareFunc Collation() override { return CompareAsciiKeyText; }

 private:
  bool Valid() const {
    return active_ && index_ >= 0 && index_ < static_cast<int>(table_->size());
  }
  TestRows& rows_;
  std::string name_;
  TInternalFields fields_;
  std::vector<TestRow>* table_ = nullptr;
  int index_ = -1;
  bool active_ = false;
};

// Makes parameter nodes of expr constants of the given values (by name, ignoring case).
inline void BindTestParams(TQvoExpr& expr, const std::map<std::string, Variant>& values) {
  for (TQvoExprNode* node = expr.Head(); node != nullptr; node = node->Next()) {
    if (node->Kind() != enkParam) continue;
    for (const auto& [name, value] : values)
      if (SameText(name, node->Token().Text)) {
        const TFieldType type = node->DataType();
        node->SetKind(enConst);
        node->SetOperator(coCONST2);
        node->SetValue(value);
        if (type != ftUnknown) node->SetDataType(type);
      }
  }
}

// A SELECT parsed, analysed, planned and run over TestRows.
class PlannedQuery {
 public:
  PlannedQuery(TestRows& rows, const std::string& sql,
               const std::map<std::string, Variant>& params = {})
      : PlannedQuery(
            [&rows](const std::string&, bool) { return std::make_unique<TestRowSource>(rows); },
            sql, params) {}
  PlannedQuery(TJoinRowSourceFactory factory, const std::string& sql,
               const std::map<std::string, Variant>& params = {}) {
    if (!runner_.Prepare(sql)) throw Exception("Statement does not parse: " + runner_.ErrorText());
    TQvoParserEngine& engine = runner_.Engine();
    if (TQvoExpr* where = engine.WhereParser().Expr()) BindTestParams(*where, params);
    analyser_.Analyse(&joins_, &selects_, &engine.Tables(), engine.WhereParser().Root());
    mgr_.SetRowSourceFactory(std::move(factory));
    mgr_.SetCompareStrings(CompareAsciiKeyText);
    plan_.SetTables(&engine.Tables());
    plan_.SetJoins(&joins_);
    plan_.SetSelects(&selects_);
    plan_.SetProviderMgr(&mgr_);
    plan_.SetFromRoot(engine.FromParser().LastJoin());
    plan_.Build();
    if (!analyser_.CheckAnalysisComplete()) mgr_.SetWhere(engine.WhereParser().Root());
  }

  // Every delivered row as its values joined with "," ("NULL" for a missing value).
  std::vector<std::string> Rows() {
    std::vector<std::string> result;
    TQvoBaseJoinDataProvider* root = mgr_.RootProvider();
    for (bool found = mgr_.First(); found; found = mgr_.Next()) {
      std::string row;
      TInternalFields& fields = root->GetFields();
      for (int i = 0; i < fields.Count(); ++i) {
        Variant value;
        root->GetFieldValue(fields.GetItem(i)->FieldNo, value);
        row += (i ? "," : "") + (VarIsNullOrEmpty(value) ? std::string("NULL") : VarToStr(value));
      }
      result.push_back(row);
    }
    return result;
  }
  std::vector<std::string> SortedRows() {
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  TQvoJoinDataProviderMgr& Mgr() { return mgr_; }
  TQvoJoins& Joins() { return joins_; }
  TQvoSelects& Selects() { return selects_; }

 private:
  TestStatementRunner runner_{JoinTestCatalog()};
  TQvoQueryAnalyser analyser_;
  TQvoJoins joins_;
  TQvoSelects selects_;
  TQvoJoinDataProviderMgr mgr_;
  TQvoPlan plan_;
};

// The shape of a provider tree: "name" for a table, "(left type right)" for a join.
inline std::string TreeShape(const TQvoBaseJoinDataProvider* provider) {
  if (provider == nullptr) return "-";
  if (provider->IsTableProvider()) return provider->Name();
  return "(" + TreeShape(provider->Left()) + " " + std::to_string(provider->JoinType()) + " " +
         TreeShape(provider->Right()) + ")";
}
