// Statement preparation of the SQL side: the query provider parses one statement with a parser
// engine, resolves its tables against the database, runs the select analyser, collects the
// parameters and sets up sub-query items; binding turns parameters into constants and plans a
// SELECT into a provider tree. Execution (statement_execution.cpp) then runs what was bound.
// Sits above the parsers, the analyser and the planner; the query component drives it.

#include "engine/sql/query_provider.h"

#include "engine/sql/correlated_lookup.h"

#include <algorithm>
#include <set>

#include "engine/sql/column_names.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_database.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

constexpr const char* kQueryProviderUnit = "qvoQueryProvider";

// Pads with zeros up to the given width, so 0x2A with 4 digits gives 002A; a larger value is not
// cut, so callers mask it first where the width matters.
std::string Hex(uint32_t value, int digits) { return Format("%0*X", digits, value); }

bool IsStringType(TFieldType type) { return type == ftString || type == ftWideString; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvoQueryProvider

TQvoQueryProvider::TQvoQueryProvider() = default;
// Clears explicitly so that the items go from last to first, an order the vector's own destructor
// does not promise.
TQvoQueryProvider::~TQvoQueryProvider() { ClearItems(); }

void TQvoQueryProvider::ClearItems() {
  // Sub-query items go first: their engines belong to item 0's engine.
  while (!items_.empty()) items_.pop_back();
}

// An injected generator takes precedence. Otherwise one source per thread is seeded from the
// address of the first provider that asks, and later providers on that thread continue the same
// sequence.
uint32_t TQvoQueryProvider::NextRandom() {
  if (random_) return random_();
  static thread_local RandomSource source(static_cast<uint64_t>(
      reinterpret_cast<uintptr_t>(this)) ^ 0x5DEECE66DULL);
  return source.Below(0xFFFFFF);
}

// Items are held by pointer, so the returned reference stays valid while items_ grows. The parent
// and nested-item pointers between items rely on this, because sub-queries add items in the middle
// of a parse.
TQvoQueryProviderItem& TQvoQueryProvider::AddItem(TQvoQueryProviderItem* parent) {
  items_.push_back(std::make_unique<TQvoQueryProviderItem>(*this, next_id_++, parent));
  return *items_.back();
}

// Drops everything left from the previous statement, then parses sql_ as item 0; parsing adds the
// sub-query items. The flag prepared_ stays false until that has succeeded, also when an exception
// leaves the parse.
bool TQvoQueryProvider::Prepare() {
  ClearItems();
  sub_queries_freed_ = false;
  prepared_ = false;
  table_errors_.Clear();
  messages_.Clear();
  prepared_database_ = database_;
  // Taken before the parse, so a structure change that happens afterwards makes StillPrepared
  // return false.
  prepared_structure_ = database_ != nullptr ? database_->StructureChanges() : 0;
  TQvoQueryProviderItem& item = AddItem(nullptr);
  item.Statement().Assign(sql_);
  prepared_ = item.Prepare();
  return prepared_;
}

// Tells whether the parsed statement may be bound again without a new parse. That holds only for a
// SELECT on the same connected disk database with an unchanged structure counter.
bool TQvoQueryProvider::StillPrepared() const {
  if (!prepared_ || sub_queries_freed_ || items_.empty() || database_ == nullptr ||
      database_ != prepared_database_ || !database_->Connected() ||
      database_->DataBaseName() == kMemoryDatabaseName ||
      database_->StructureChanges() != prepared_structure_ ||
      items_.front()->StatementKind() != skSelect)
    return false;
  // Sub-query items count as well: one memory table or unresolved table in any of them forces a
  // new parse.
  for (const auto& item : items_) {
    TTableList& tables = item->Engine().Tables();
    for (int i = 0; i < tables.Count(); ++i)
      if (!tables.Items(i).Resolved || tables.Items(i).Memory) return false;
  }
  return true;
}

// Parameters are rebuilt only after success, so a statement that fails to prepare leaves the
// existing ones and their values alone.
bool TQvoQueryProvider::PrepareAndCollectParams() {
  const bool ok = Prepare();
  if (ok && params_ != nullptr) RebuildParams();
  return ok;
}

void TQvoQueryProvider::RefreshParams() {
  if (params_ == nullptr || database_ == nullptr) return;
  // Success has already rebuilt the list inside the call, so the second rebuild is reached only on
  // failure, with the names found up to the error.
  if (!PrepareAndCollectParams() && !items_.empty()) RebuildParams();
}

// Values and types set earlier are lost here. Each parameter starts as ftUnknown, which
// BindParameters reads as leaving the node's own data type unchanged.
void TQvoQueryProvider::RebuildParams() {
  params_->Clear();
  TStringList names;
  items_.front()->Engine().GetParamNames(&names);
  for (int i = 0; i < names.Count(); ++i)
    params_->CreateParam(ftUnknown, names[i], TParamType::ptInput);
}

bool TQvoQueryProvider::Bind() {
  // Item 0's expressions still point at the freed items' providers.
  Assert(!sub_queries_freed_, "Sub-query items are freed; prepare the statement again", kQueryProviderUnit);
  return !items_.empty() && items_.front()->Bind();
}

// Goes through sub-query items too, since each has its own provider manager and result set.
void TQvoQueryProvider::ReleaseTables() {
  for (const auto& item : items_) item->ReleaseTables();
}

// REQUIRES: at least one item. The created flag is reset together with the name, because it speaks
// of a table under the old name.
void TQvoQueryProvider::NewResultName() {
  TQvoQueryProviderItem& item = *items_.front();
  item.result_name_ = item.MakeResultName();
  item.result_created_ = false;
}

int TQvoQueryProvider::StatementKind() const {
  return items_.empty() ? 0 : static_cast<int>(items_.front()->StatementKind());
}

// The list is rebuilt on each call and returned by reference, so a later call changes what an
// earlier caller still holds.
TStringList& TQvoQueryProvider::GetMessages() {
  messages_.Clear();
  messages_.AddStrings(table_errors_);
  for (const auto& item : items_) messages_.AddStrings(item->Errors());
  // A sub-query's message reaches its enclosing statement too: each is said once.
  for (int i = messages_.Count() - 1; i >= 0; --i) {
    // Going backwards lets Delete remove an entry without shifting those still to be checked, and
    // keeps the first of equal messages: A, B, A becomes A, B. Empty messages start as already
    // said and are dropped too.
    bool said_before = messages_[i].empty();
    for (int k = 0; k < i && !said_before; ++k) said_before = messages_[k] == messages_[i];
    if (said_before) messages_.Delete(i);
  }
  return messages_;
}

// Every message is followed by a full stop and a space, so two messages give "A. B. " with the
// trailing space; no messages give an empty string.
std::string TQvoQueryProvider::GetErrorText() {
  std::string text;
  const TStringList& messages = GetMessages();
  for (int i = 0; i < messages.Count(); ++i) text += messages[i] + ". ";
  return text;
}

// Any sub-query item makes the result not live, whatever item 0 says of itself.
bool TQvoQueryProvider::IsLive() const { return items_.size() == 1 && items_.front()->Live(); }

TQvoQueryDataset& TQvoQueryProvider::ResultSet() {
  Assert(!items_.empty(), "Result set is not assigned", kQueryProviderUnit);
  return items_.front()->ResultSet();
}

// Marks each table as found on disk or in memory. A missing table does not end the loop, so one
// call can report several. With report false the caller learns of a missing table only from the
// return value.
bool TQvoQueryProvider::ResolveTables(TTableList& tables, bool report) {
  Assert(database_ != nullptr, "The database has not been assigned", kQueryProviderUnit);
  const bool has_disk = database_->DataBaseName() != kMemoryDatabaseName;
  bool ok = true;
  for (int i = 0; i < tables.Count(); ++i) {
    TTableNameItem& table = tables.Items(i);
    // A disk table hides a memory table of the same name. A table marked Temporary, or any table
    // of a memory database, skips the disk lookup and is sought in memory only.
    if (!table.Temporary && has_disk && database_->HasTable(table.TableName, false)) {
      table.Memory = false;
    } else if (database_->HasTable(table.TableName, true)) {
      table.Memory = true;
    } else {
      ok = false;
      if (report) table_errors_.Add("Table not found - " + table.TableName);
      continue;
    }
    table.Resolved = true;
  }
  return ok;
}

// Opens the table just to read its field definitions and closes it again. The memory flag must
// already be settled by ResolveTables, as it decides which table of that name is opened.
void TQvoQueryProvider::LoadTableFields(const std::string& name, TInternalFields& fields,
                                        bool memory) {
  TQvoDatasetBridge bridge;
  bridge.SetDataBase(database_);
  bridge.SetTableName(name);
  bridge.SetMemory(memory);
  bridge.DataSetOpen();
  fields.Assign(bridge.GetInternalFields());
  bridge.CloseDataSet();
}

// ---------------------------------------------------------------------------------------------
// TQvoQueryProviderItem: parts

TQvoQueryProviderItem::TQvoQueryProviderItem(TQvoQueryProvider& owner, int id,
                                             TQvoQueryProviderItem* parent)
    : owner_(owner), id_(id), parent_(parent) {
  // The item begins with an engine of its own; a sub-query item later gives it up in AdoptEngine.
  // engine_ must be set before CreateParts, which hands the plan a pointer to the engine's table
  // list.
  own_engine_ = std::make_unique<TQvoParserEngine>();
  engine_ = own_engine_.get();
  CreateParts();
  result_name_ = MakeResultName();
}

// Joins the low 16 bits of the id as 4 digits and the random number as 8: id 3 and random 0x1A2B
// give $Q000300001A2B. The random part tells apart results of items that share an id.
std::string TQvoQueryProviderItem::MakeResultName() {
  return "$Q" + Hex(static_cast<uint32_t>(id_) & 0xFFFF, 4) + Hex(owner_.NextRandom(), 8);
}

// A result table is dropped only if this item created it, its id is above 0 and its dataset still
// has a database. Errors are swallowed because an exception leaving a destructor would end the
// program.
TQvoQueryProviderItem::~TQvoQueryProviderItem() {
  if (id_ > 0 && result_created_ && result_set_ && result_set_->DataBase() != nullptr) {
    try {
      result_set_->DropResultSet();
    } catch (const std::exception&) {
      // the table stays behind; nothing else depends on it
    }
  }
}

// Makes every part anew and wires them by plain pointers: the plan to the joins, selects, tables
// and manager, the node provider to the result set. Pointers to the old parts are dead afterwards,
// so nobody may take one before the last call.
void TQvoQueryProviderItem::CreateParts() {
  errors_.Clear();
  analyser_ = std::make_unique<TQvoQueryAnalyser>();
  joins_ = std::make_unique<TQvoJoins>();
  selects_ = std::make_unique<TQvoSelects>();
  result_fields_.Clear();
  provider_mgr_ = std::make_unique<TQvoJoinDataProviderMgr>();
  plan_ = std::make_unique<TQvoPlan>();
  plan_->SetJoins(joins_.get());
  plan_->SetSelects(selects_.get());
  plan_->SetTables(&engine_->Tables());
  plan_->SetProviderMgr(provider_mgr_.get());
  select_analyser_ = std::make_unique<TQvoSelectAnalyser>();
  // The engine reports nested statements and unknown qualifiers to the item that uses it now. For
  // an adopted engine this makes the sub-query's item the parent of whatever is nested deeper.
  engine_->SetOnNestedSelect([this](int kind, TQvoParserEngine* engine, Variant& value,
                                    TQvoExprNode* node) { HandleNested(kind, engine, value, node); });
  nested_items_.clear();
  result_set_ = std::make_unique<TQvoQueryDataset>();
  node_provider_ = std::make_unique<TQueryExprNodeDataProvider>(*this);
  node_provider_->SetDataset(result_set_.get());
  bound_where_.reset();
  bound_having_.reset();
  planned_ = false;
}

// Switches the item to an engine made by the enclosing parser, which it does not own, and parses
// at once. The parse result is not returned: a failure stays in the item's errors or the owner's
// table errors, where Prepare finds it.
void TQvoQueryProviderItem::AdoptEngine(bool where_only, const std::string& table_name,
                                        TQvoParserEngine* engine) {
  own_engine_.reset();
  engine_ = engine;
  CreateParts();
  where_only_ = where_only;
  const TSQLStatementKind kind = engine_->StatementKind();
  // A WHERE parsed on its own names no table, so the target is entered before the parse; its
  // fields are loaded by ParseNestedWhere.
  if ((kind == skDelete || kind == skUpdate || where_only) && !table_name.empty())
    engine_->Tables().Add().TableName = table_name;
  if (where_only) {
    ParseNestedWhere();
  } else {
    ParseStatement();
  }
}

// The result is false in every case, so callers can write "return Fail(...)" or "parsed ||
// Fail(...)". An empty text adds no message, but the caller still fails.
bool TQvoQueryProviderItem::Fail(const std::string& text) {
  if (!text.empty()) errors_.Add(text);
  return false;
}

// ---------------------------------------------------------------------------------------------
// parsing

bool TQvoQueryProviderItem::Prepare() {
  errors_.Clear();
  const std::string text = statement_.Text();
  if (Trim(text).empty()) return Fail("SQL statment is empty");
  engine_->SetSQL(text);
  if (!ParseStatement()) return false;
  if (nested_items_.empty() && !engine_->AllTokensConsumed())
    return Fail("Unrecognized tokens beyond end of statement: " + engine_->NextTokenPosition());
  // Messages of the sub-queries fail the statement too.
  for (int i = 0; i < owner_.Count(); ++i)
    if (owner_.Item(i).Errors().Count() > 0) return false;
  // A missing table is noted with the owner and adds nothing to the item's own errors. Without
  // this test a sub-query on an unknown table would pass the loop above.
  return owner_.TableErrors().Count() == 0;
}

// Serves both the main statement and the sub-queries adopted during its parse, so the parse
// methods below must work with either kind of engine.
bool TQvoQueryProviderItem::ParseStatement() {
  switch (engine_->StatementKind()) {
    case skSelect: return ParseSelect();
    case skInsert: return ParseInsertStatement();
    case skDelete: return ParseDeleteStatement();
    case skUpdate: return ParseUpdateStatement();
    case skSchema: return ParseSchemaStatement();
    default:
      return Fail("Unrecognised SQL statement type " + engine_->NextTokenPosition());
  }
}

// All names are resolved before any table is opened. This also sets the Memory flags that the
// loading loop passes on.
bool TQvoQueryProviderItem::ResolveAndLoad(TTableList& tables) {
  if (!owner_.ResolveTables(tables, true)) return false;
  for (int i = 0; i < tables.Count(); ++i)
    owner_.LoadTableFields(tables.Items(i).TableName, tables.Items(i).Fields,
                           tables.Items(i).Memory);
  return true;
}

bool TQvoQueryProviderItem::ParseSelect() {
  TQvoParserEngine& e = *engine_;
  // FROM is read ahead of the select list, because columns can be checked only once the tables and
  // their fields are known.
  if (!e.ParseSelectFrom()) return Fail(e.ErrorText());
  if (!ResolveAndLoad(e.Tables())) return false;
  if (!e.ParseSelectList() || !e.ParseWhere() || !e.ParseGroupBy() || !e.ParseHaving())
    return Fail(e.ErrorText());
  select_analyser_->SetDistinct(e.SelectParser().Distinct());
  // GROUP BY and HAVING are checked against the columns Analyse has just built, so it must come
  // first. The short-circuit also makes sure the reported text belongs to the first check that
  // failed. A statement without HAVING passes nullptr.
  if (!select_analyser_->Analyse(e.SelectParser().FirstNode(), &e.Tables()) ||
      !select_analyser_->CheckGroupBy(e.GroupByItems()) ||
      !select_analyser_->CheckHaving(e.HavingParser().Root() ? e.HavingParser().Expr() : nullptr))
    return Fail(select_analyser_->ErrorText());
  return e.ParseOrderBy() || Fail(e.ErrorText());
}

// Parses the WHERE of a DELETE or UPDATE as an item of its own. There is no select list, so the
// select analyser only gets the distinct flag.
bool TQvoQueryProviderItem::ParseNestedWhere() {
  TQvoParserEngine& e = *engine_;
  if (!ResolveAndLoad(e.Tables())) return false;
  if (!e.ParseWhere()) return Fail(e.ErrorText());
  select_analyser_->SetDistinct(e.SelectParser().Distinct());
  if (!e.ParseOrderBy()) return Fail(e.ErrorText());
  // Prepare skips its own test for leftover tokens once a nested item exists, so this path has to
  // make the test here.
  if (!e.EndOfStatementReached()) return Fail("Unrecognized tokens beyond end of statement");
  return true;
}

bool TQvoQueryProviderItem::ParseInsertStatement() {
  TQvoParserEngine& e = *engine_;
  if (!e.ParseInsert()) return Fail(e.ErrorText());
  if (!ResolveAndLoad(e.Tables())) return false;
  TQvoInsertParser& insert = e.InsertParser();
  if (insert.InsertSelect()) {
    // ParseInsert has already called HandleNested for the SELECT, so its item and analysed columns
    // exist by now and can be matched against the target's fields.
    Assert(nested_items_.size() == 1, "Insert select count is incorrect", kQueryProviderUnit);
    if (!insert.ValidateInsertSelect(nested_items_.front()->select_analyser_->Columns(),
                                     e.Tables().Items(0).Fields))
      return Fail(insert.GetErrorText());
    return true;
  }
  const TInternalFields& fields = e.Tables().Items(0).Fields;
  // For example, two listed columns with one value take this branch. An insert without a column
  // list, or with at least as many values as columns, goes to the parser's full check below.
  if (!insert.NoColumnList() && insert.Values().Count() < insert.Columns().Count()) {
    // Columns without a value store NULL; the parser's check wants one value per column, so
    // only the names are checked here.
    for (int i = 0; i < insert.Columns().Count(); ++i)
      if (fields.FindField(insert.Columns()[i]) == nullptr)
        return Fail("Field not found : " + insert.Columns()[i]);
    return true;
  }
  return insert.ValidateInsertValues(fields) || Fail(insert.GetErrorText());
}

// A WHERE has become a nested item during ParseDelete and loads its table itself; this item loads
// the target separately.
bool TQvoQueryProviderItem::ParseDeleteStatement() {
  TQvoParserEngine& e = *engine_;
  if (!e.ParseDelete()) return Fail(e.ErrorText());
  return ResolveAndLoad(e.Tables());
}

bool TQvoQueryProviderItem::ParseUpdateStatement() {
  TQvoParserEngine& e = *engine_;
  // The parser needs the target's fields in the middle of its work, so it calls back to have them
  // loaded. The callback must be set before ParseUpdate starts.
  e.UpdateParser().SetOnResolveTable([this](TTableList& tables) { return ResolveAndLoad(tables); });
  return e.ParseUpdate() || Fail(e.ErrorText());
}

bool TQvoQueryProviderItem::ParseSchemaStatement() {
  TQvoParserEngine& e = *engine_;
  if (!e.ParseSchema()) return Fail(e.ErrorText());
  TQvoSchemaManipulationParser& schema = e.SchemaParser();
  TTableList tables;
  TTableNameItem& table = tables.Add();
  table.TableName = schema.TableName();
  table.Temporary = schema.Temporary();
  // Asked without reporting, since a missing table is what CREATE TABLE wants and must not end up
  // among the table errors. The list has one entry, so the result says whether that table exists.
  // With TEMPORARY only memory is searched, so a disk table of the same name does not block the
  // creation.
  const bool exists = owner_.ResolveTables(tables, false);
  if (schema.Kind() == sskCreateTable) {
    if (exists) return Fail("Table already exists: " + schema.TableName());
    return true;
  }
  if (!exists) return Fail("Table not found: " + schema.TableName());
  owner_.LoadTableFields(table.TableName, table.Fields, table.Memory);
  // The statement acts on the table found: a memory table also when TEMPORARY was not written.
  if (e.Tables().Count() > 0) e.Tables().Items(e.Tables().Count() - 1).Memory = table.Memory;
  return true;
}

// Callback of the parser engine with two roles. Kind 2 asks whether a qualifier belongs to an
// enclosing statement and gets its answer in value; any other kind delivers the engine of a nested
// statement, which becomes a new item.
void TQvoQueryProviderItem::HandleNested(int kind, TQvoParserEngine* engine, Variant& value,
                                         TQvoExprNode* node) {
  if (kind == 2) {
    // A qualifier the expression parser did not find among its own tables, or found only as
    // the own name of a table with an alias (FindInScopes).
    value = Variant(false);
    if (node == nullptr || node->TableTokens().empty()) return;
    const std::string& qualifier = node->TableTokens().front()->Text;
    std::vector<const TTableList*> tables;
    std::vector<TQvoQueryProviderItem*> scopes;
    // Both lists run from this statement outwards in the same order, so the index FindInScopes
    // returns for a table also picks its statement.
    for (TQvoQueryProviderItem* scope = this; scope; scope = scope->parent_) {
      tables.push_back(&scope->engine_->Tables());
      scopes.push_back(scope);
    }
    size_t at = 0;
    TTableNameItem* table = FindInScopes(tables, qualifier, &at);
    // A table of this statement's own is none of an enclosing statement's.
    if (table == nullptr || at == 0) return;
    TQvoQueryProviderItem* scope = scopes[at];
    node->Tables().Clear();
    TTableNameItem& copy = node->Tables().Add();
    copy.Assign(*table);
    // The owner id is what OuterReferenceValue later uses to find the statement whose current row
    // holds the value.
    copy.OwnerId = scope->id_;
    // Every statement between here and the table's owns a result that changes with the
    // owner's row: each runs again whenever it is used.
    for (TQvoQueryProviderItem* item = this; item != scope; item = item->parent_) {
      // With items 0, 1 and 2 nested in that order, a reference in 2 to a table of 0 marks 2 and 1
      // but not 0. Item 1 must be marked although its own text names no outer table, because its
      // result depends on item 2.
      item->correlated_ = true;
      item->AddOuterTable(copy);
    }
    value = Variant(true);
    return;
  }
  TQvoQueryProviderItem& item = owner_.AddItem(this);
  engine->SetNested(true);
  const TSQLStatementKind kind_here = engine_->StatementKind();
  // The first nested statement of a DELETE or UPDATE with a WHERE is taken to be that WHERE; later
  // ones are ordinary sub-queries. The test needs nested_items_ as it was before this item is
  // added below.
  const bool where_only =
      (kind_here == skDelete && engine_->DeleteParser().HasWhere() && nested_items_.empty()) ||
      (kind_here == skUpdate && engine_->UpdateParser().HasWhere() && nested_items_.empty());
  nested_items_.push_back(&item);
  if (where_only) {
    Assert(engine_->Tables().Count() == 1, "Parser engine table count is incorrect", kQueryProviderUnit);
    item.AdoptEngine(true, engine_->Tables().Items(0).TableName, engine);
  } else {
    item.AdoptEngine(false, "", engine);
  }
  // The item's parts (its node provider among them) were made anew by AdoptEngine.
  if (node == nullptr) return;
  node->SetSubQueryProvider(item.node_provider_.get());
  // The node reads the tables of this statement that its sub-query reads: the analyser
  // places its condition by them, and their rows are what the sub-query must see.
  node->Tables().Clear();
  for (int i = 0; i < item.outer_tables_.Count(); ++i) {
    const TTableNameItem& table = item.outer_tables_.Items(i);
    // A table from further out is not this statement's to supply. It is already recorded in this
    // item's own outer tables, so the node one level up will name it.
    if (table.OwnerId != id_) continue;
    // Name and alias say which table; the node is copied with every plan, its fields are not.
    TTableNameItem& named = node->Tables().Add();
    named.TableName = table.TableName;
    named.Alias = table.Alias;
    named.OwnerId = table.OwnerId;
  }
}

// Keeps one entry per owner, table name and alias, ignoring case. The same table under two aliases
// stays two entries, because each alias has its own current row.
void TQvoQueryProviderItem::AddOuterTable(const TTableNameItem& table) {
  for (int i = 0; i < outer_tables_.Count(); ++i) {
    const TTableNameItem& known = outer_tables_.Items(i);
    if (known.OwnerId == table.OwnerId && SameText(known.TableName, table.TableName) &&
        SameText(known.Alias, table.Alias))
      return;
  }
  outer_tables_.Add().Assign(table);
}

// ---------------------------------------------------------------------------------------------
// binding

bool TQvoQueryProviderItem::Bind() {
  // An engine error raised while planning, such as 9645 for an unsupported join, becomes a message
  // of this item. Other exceptions pass through to the caller.
  try {
    switch (engine_->StatementKind()) {
      case skSelect:
        // A correlated sub-query is planned at each use, with the outer row's values.
        if (!where_only_ && !correlated_) PlanSelect();
        break;
      case skInsert:
        if (owner_.Params()) engine_->InsertParser().Values().BindParams(*owner_.Params());
        break;
      case skDelete:
      case skUpdate:
      case skSchema:
        break;
      default:
        return Fail("Unrecognised SQL statement type");
    }
  } catch (const EQvoDatabaseError& error) {
    return Fail(error.what());
  }
  // Each nested item binds its own nested items in turn, so the call reaches the whole tree below
  // this one. The first failure ends it and leaves the rest unbound.
  for (TQvoQueryProviderItem* item : nested_items_)
    if (!item->Bind()) return false;
  return true;
}

// Rewrites parameter nodes in place into constants. It must be given a copy of the parsed
// expression, since the parameter names are gone afterwards and a second binding with new values
// would find nothing to replace.
void TQvoQueryProviderItem::BindParameters(TQvoExpr& expr) {
  TParams* params = owner_.Params();
  if (params == nullptr) return;
  for (TQvoExprNode* node = expr.Head(); node != nullptr; node = node->Next()) {
    if (node->Operator() != ueoPARAMETER) continue;
    const TParam& param = params->ParamByName(VarToStr(node->Value()));
    node->SetKind(enConst);
    node->SetOperator(coCONST2);
    // A parameter that was never given a value counts as NULL.
    node->SetValue(param.Value().IsEmpty() ? Variant::Null() : param.Value());
    if (param.DataType() != ftUnknown) node->SetDataType(param.DataType());
  }
}

// Answers an inner statement's reference from the row this statement stands on now: an UPDATE's
// target row, then the group's row while HAVING is tested, then the providers' row. Only the last
// fills answered_by and field_no, so only such an answer can be remembered. False means that
// nothing here knows the field.
bool TQvoQueryProviderItem::OuterValue(const TTableNameItem& table, const TQvoExprNode& node,
                                       Variant& value, TQvoExprDataProvider** answered_by,
                                       int* field_no) {
  // An UPDATE's target: the row being updated, which the target dataset stands on.
  if (engine_->StatementKind() == skUpdate && engine_->Tables().Count() > 0 &&
      SameText(table.TableName, engine_->Tables().Items(0).TableName) && result_set_ &&
      result_set_->IsOpen()) {
    const TInternalFieldItem* field =
        result_set_->GetInternalFields().FindField(VarToStr(node.Value()));
    if (field != nullptr) {
      result_set_->DataSetGetFieldDataAsVariant(field->FieldIndex, value);
      return true;
    }
  }
  // The groups are complete at this point and the providers no longer stand on a row that belongs
  // to the tested one, so the value has to come from the result set.
  if (testing_having_) return GroupValue(table, VarToStr(node.Value()), value);
  // The providers stand on the row being tested: a table provider's selection, a join's
  // condition and the conditions on whole rows all read the row they test.
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  if (root == nullptr) return false;
  // The alias is tried first and the bare table name second, in case the provider answers only to
  // the latter.
  TQvoExprDataProvider* source = root->FindSource(table.Alias.empty() ? table.TableName
                                                                      : table.Alias);
  if (source == nullptr) source = root->FindSource(table.TableName);
  if (source == nullptr) return false;
  const TInternalFieldItem* field = source->FindField(nullptr, VarToStr(node.Value()));
  if (field == nullptr) return false;
  source->GetFieldValue(field->FieldNo, value);
  if (answered_by != nullptr) *answered_by = source;
  if (field_no != nullptr) *field_no = field->FieldNo;
  return true;
}

// Returns false when the table is not part of this plan. Otherwise it must find a plain result
// column made from that field, or it raises: with "select dept, count(*) from emp group by dept",
// emp.dept can be read in HAVING but emp.salary gives 9645.
bool TQvoQueryProviderItem::GroupValue(const TTableNameItem& table, const std::string& name,
                                       Variant& value) {
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  const std::string& key = table.Alias.empty() ? table.TableName : table.Alias;
  if (root == nullptr || (root->FindSource(key) == nullptr &&
                          root->FindSource(table.TableName) == nullptr))
    return false;
  auto names_table = [&](const TTableNameItem* source) {
    return source != nullptr &&
           (SameText(source->Alias.empty() ? source->TableName : source->Alias, key) ||
            SameText(source->TableName, table.TableName));
  };
  for (int i = 0; i < result_fields_.Count(); ++i) {
    const TResultSetField& field = *result_fields_.GetItem(i);
    const TSelectFieldItem* select = field.SelectField;
    // Aggregates are passed over even if their source has the right name, because they hold a
    // computed value and not the field itself.
    if (select == nullptr || select->Aggregate || !names_table(select->Table)) continue;
    const std::string& source = select->SourceField.empty() ? select->FieldName
                                                            : select->SourceField;
    if (!SameText(source, name)) continue;
    const TInternalFieldItem* column = result_set_->GetInternalFields().FindField(field.FieldName);
    if (column == nullptr) break;
    result_set_->DataSetGetFieldDataAsVariant(column->FieldIndex, value);
    return true;
  }
  // Only the result's columns hold one value per group.
  RaiseEngineErrorFmt(9645, "TQvoQueryProviderItem", nullptr,
                      "Column name in having clause not found: %s.%s", key.c_str(), name.c_str());
}

// Finds the value of an outer field by asking the enclosing statements from the nearest outwards.
// A slot, when given, remembers which provider answered, so that repeated calls for new outer rows
// skip the search. If no statement answers, the result is NULL.
Variant TQvoQueryProviderItem::OuterReferenceValue(const TQvoExprNode& node,
                                                   TCorrelatedLookup::TOuterSlot* slot) {
  Variant value = Variant::Null();
  if (slot != nullptr && slot->Source != nullptr) {
    bool holds = true;
    // A changed plan stamp means the statement was planned again, so the remembered provider may
    // be gone. Every statement asked last time has to be unchanged, not just the one that
    // answered.
    for (const auto& [scope, stamp] : slot->Scopes)
      holds = holds && scope->provider_mgr_->PlanStamp() == stamp && !scope->testing_having_;
    if (holds) {
      slot->Source->GetFieldValue(slot->FieldNo, value);
      return value;
    }
  }
  // A slot keeps what answered only when a table provider's row did and no statement on the
  // way is an UPDATE (whose target row answers while it is open) or tests HAVING.
  if (slot != nullptr) {
    // Emptied before the search, so a search without a lasting answer leaves no stale provider
    // behind.
    slot->Source = nullptr;
    slot->Scopes.clear();
  }
  const TTableNameItem& table = node.Tables().Items(0);
  bool keep = slot != nullptr;
  for (TQvoQueryProviderItem* scope = parent_; scope; scope = scope->parent_) {
    if (table.OwnerId != 0 && scope->id_ != table.OwnerId) continue;
    if (keep) {
      // Noted before the statement is asked, so one that turns out to have no answer is still
      // checked on the next call.
      slot->Scopes.push_back({scope, scope->provider_mgr_->PlanStamp()});
      // Evaluated only while keep is true, so once a statement rules out remembering, no later one
      // can allow it again.
      keep = scope->engine_->StatementKind() != skUpdate && !scope->testing_having_;
    }
    TQvoExprDataProvider* source = nullptr;
    int field_no = -1;
    if (scope->OuterValue(table, node, value, &source, &field_no)) {
      if (keep && source != nullptr) {
        slot->Source = source;
        slot->FieldNo = field_no;
      }
      break;
    }
  }
  return value;
}

// Puts the outer rows' present values into the expression as constants. As with parameters this
// destroys the references, so it works on a copy that holds for one set of outer rows only.
void TQvoQueryProviderItem::BindOuterReferences(TQvoExpr& expr) {
  for (TQvoExprNode* node = expr.Head(); node != nullptr; node = node->Next()) {
    if (node->Operator() != ueoOUTERFIELD || node->Tables().Count() == 0) continue;
    const Variant value = OuterReferenceValue(*node);
    node->SetKind(enConst);
    node->SetOperator(coCONST2);
    node->SetValue(value);
  }
}

// Clearing planned_ records that the providers no longer have a usable plan behind them.
void TQvoQueryProviderItem::ReleaseTables() {
  provider_mgr_->Release();
  planned_ = false;
  // A SELECT's result set is its own memory table, which the query component shows.
  if (result_set_ && StatementKind() != skSelect) result_set_->CloseDataSet();
}

void TQvoQueryProviderItem::PlanSelect(bool keyed) {
  // An empty expression stands for a missing WHERE, so the analyser can be given its head without
  // a special case.
  bound_where_ = std::make_unique<TQvoExpr>();
  if (const TQvoExprNode* where = engine_->WhereParser().Root()) {
    // Everything below rewrites nodes in place. The copy keeps the parsed WHERE intact for the
    // next binding.
    bound_where_->CopyTree(where);
    // The field lists of the nodes' tables served the parse: planning names tables only, and
    // the copies the plan hands on need not carry them.
    for (TQvoExprNode* node = bound_where_->Head(); node != nullptr; node = node->Next())
      for (int i = 0; i < node->Tables().Count(); ++i) node->Tables().Items(i).Fields.Clear();
    // Has to precede the next step, which turns every outer reference still present into a
    // constant and would leave nothing to key.
    if (keyed) KeyOuterReferences(*bound_where_);
    if (correlated_) BindOuterReferences(*bound_where_);
    BindParameters(*bound_where_);
  }
  // Sub-query nodes keep their providers in the copy. A correlated statement is planned
  // again for each row it is asked about: its tables stay open from one plan to the next.
  provider_mgr_->KeepSources(correlated_);
  provider_mgr_->Clear();
  provider_mgr_->SetRowSourceFactory(DatasetRowSourceFactory(owner_.Database()));
  // Fills the joins and selects that Build reads, and works on the bound copy, so the plan sees
  // constants in place of parameters.
  analyser_->Analyse(joins_.get(), selects_.get(), &engine_->Tables(), bound_where_->Head());
  plan_->SetFromRoot(engine_->FromParser().LastJoin());
  plan_->Build();
  planned_ = true;
}

// ---------------------------------------------------------------------------------------------
// result fields and indexes

void TQvoQueryProviderItem::BuildResultFields() {
  // Needs the plan, because columns are tied to its providers, and the hidden columns
  // PrepareHaving collected. BuildResultIndexes relies in turn on the fields defined here.
  result_fields_.Clear();
  TQvoQueryDataset& result = *result_set_;
  result.FieldDefs().Clear();
  TQvoBaseJoinDataProvider* root = provider_mgr_->RootProvider();
  const TSelectFields& columns = select_analyser_->Columns();
  std::vector<const TSelectFieldItem*> selects;
  for (int i = 0; i < columns.Count(); ++i) selects.push_back(&columns.GetItem(i));
  // Hidden HAVING columns come after the select list, so the positions an ORDER BY uses keep
  // counting the written columns.
  for (const auto& extra : having_columns_) selects.push_back(extra.get());
  std::vector<std::string> hidden;
  TColumnNames names;
  for (const TSelectFieldItem* each : selects) {
    const TSelectFieldItem& select = *each;
    if (each->FieldName.rfind("__Having", 0) == 0) hidden.push_back(each->FieldName);
    TResultSetField& field = *result_fields_.Add();
    field.SelectField = &select;
    field.SetDataType(select.DataType() == ftUnknown ? ftString : select.DataType());
    field.FieldSize = IsStringType(field.DataType()) ? select.FieldSize : field.FieldSize;
    // A string column without a usable length gets 256. An expression of unknown type lands here
    // too when it has no size, since it was made a string above.
    if (field.DataType() == ftString && field.FieldSize < 2) field.FieldSize = 256;
    const std::string source_name = select.SourceField.empty() ? select.FieldName
                                                               : select.SourceField;
    if (select.Table != nullptr) {
      const std::string& key = select.Table->Alias.empty() ? select.Table->TableName
                                                           : select.Table->Alias;
      field.DataProvider = root->FindJoinProvider(key);
      if (field.DataProvider == nullptr) field.DataProvider = root->FindJoinProvider(select.Table->TableName);
      Assert(field.DataProvider != nullptr,
             "The result set field data provider could not be found", kQueryProviderUnit);
      const TInternalFieldItem* source = field.DataProvider->GetFields().FindField(source_name);
      // A source name the provider does not have leaves the number at -1.
      field.SourceFieldNo = source ? source->FieldNo : -1;
    } else {
      Assert(select.ValueNode != nullptr || select.Aggregate, "Select field expr root is not assigned",
             kQueryProviderUnit);
      // A computed column may read several tables, so it takes its values from the root, which
      // stands for the whole combined row. An aggregate gets no expression here, as it is not
      // computed from one row.
      field.DataProvider = root;
      if (!select.Aggregate) {
        field.PrepareExpression(select.ValueNode);
        field.Evaluator().SetCompareFunction(root->CompareFunction());
      }
    }
    // A column written without an alias is named after its source field.
    const std::string name = names.FirstFree(
        select.FieldName != Trim(select.ExpressionText) ? select.FieldName : source_name);
    // Entered before the next column is named, since FirstFree can only avoid names it has been
    // told of. Two tables that both deliver an ID would otherwise clash.
    names.Add(name);
    field.FieldName = name;
    // A text column's size is its longest value, as the select field gives it.
    const int size = field.DataType() == ftString ? field.FieldSize : 0;
    result.FieldDefs().Add(name, field.DataType(), size);
  }
  result.SetHiddenFields(hidden);
}

// Turns ORDER BY, GROUP BY and DISTINCT into indexes on the result set, so sorting and uniqueness
// are left to the dataset. Fields are looked up by their final names, which is why
// BuildResultFields must have run.
void TQvoQueryProviderItem::BuildResultIndexes() {
  TQvoQueryDataset& result = *result_set_;
  result.IndexDefs().Clear();
  const TOrderByItems& order = engine_->OrderByItems();
  if (!order.empty()) {
    std::string fields;
    std::string desc;
    for (const TOrderByItem& item : order) {
      std::string name;
      // Positions count from 1. A number outside the range is treated as a name, finds nothing and
      // ends in the error below, which then shows the number.
      if (item.ColumnNumber >= 1 && item.ColumnNumber <= result.FieldDefs().Count()) {
        name = result.FieldDefs()[item.ColumnNumber - 1].Name();
      } else {
        TResultSetField* field = static_cast<TResultSetField*>(result_fields_.FindField(item.Name));
        if (field == nullptr) {
          // qualifier.name: match the source name and the table.
          const size_t dot = item.Name.find('.');
          const std::string qualifier = dot == std::string::npos ? "" : item.Name.substr(0, dot);
          // "m.StartTime" is split into m and StartTime. Without a dot the qualifier stays empty
          // and the first column with that source name is taken, whichever table it comes from.
          const std::string bare = dot == std::string::npos ? item.Name : item.Name.substr(dot + 1);
          for (int i = 0; i < result_fields_.Count() && field == nullptr; ++i) {
            TResultSetField* each = result_fields_.GetItem(i);
            const TSelectFieldItem* select = each->SelectField;
            if (select == nullptr || !SameText(select->SourceField, bare)) continue;
            if (!qualifier.empty() && select->Table != nullptr &&
                !SameText(select->Table->Alias, qualifier) &&
                !SameText(select->Table->TableName, qualifier))
              continue;
            field = each;
          }
        }
        // A name or position the result does not have is the statement's error.
        if (field == nullptr)
          RaiseEngineErrorFmt(9645, "TQvoQueryProviderItem", nullptr,
                              "The result set field could not be found: %s",
                              item.Name.empty() ? std::to_string(item.ColumnNumber).c_str()
                                                : item.Name.c_str());
        name = field->FieldName;
      }
      fields += (fields.empty() ? "" : ";") + name;
      if (item.Descending) desc += (desc.empty() ? "" : ";") + name;
    }
    // For columns id, date and name, "order by 2 desc, name" gives the fields "date;name" and the
    // descending list "date".
    TIndexDef& def = result.IndexDefs().Add(kOrderByIndex, fields, 0);
    def.SetDescFields(desc);
  }
  std::string group;
  for (int i = 0; i < result_fields_.Count(); ++i)
    if (!result_fields_.GetItem(i)->IsAggregate())
      group += (group.empty() ? "" : ";") + result_fields_.GetItem(i)->FieldName;
  // The unique key is made of all columns that are not aggregates, so each group can hold only one
  // row. With dept and count(*) the key is dept. If every column is an aggregate there is no key
  // and no index is added.
  if (!engine_->GroupByItems().empty() && !group.empty())
    result.IndexDefs().Add(kGroupByIndex, group, ixUnique);
  if (engine_->SelectParser().Distinct()) {
    std::string all;
    for (int i = 0; i < result_fields_.Count(); ++i)
      all += (all.empty() ? "" : ";") + result_fields_.GetItem(i)->FieldName;
    // All columns together form the unique key, so a row equal to an earlier one in every column
    // has no place in the result.
    result.IndexDefs().Add(kDistinctIndex, all, ixUnique);
  }
}

// Makes the bound copy of HAVING and the hidden columns it needs. It runs ahead of
// BuildResultFields, which adds those columns to the result, and RewriteHaving finishes the
// condition once they are filled.
void TQvoQueryProviderItem::PrepareHaving() {
  bound_having_.reset();
  having_columns_.clear();
  const TQvoExprNode* having = engine_->HavingParser().Root();
  if (having == nullptr) return;
  bound_having_ = std::make_unique<TQvoExpr>();
  bound_having_->CopyTree(having);
  BindParameters(*bound_having_);
  // Aggregates the analyser left in the condition: those written as in the select list read
  // that column; every other one gets a hidden column of its own, accumulated with the rest.
  const TSelectFields& columns = select_analyser_->Columns();
  for (TQvoExprNode* node = bound_having_->Head(); node != nullptr; node = node->Next()) {
    // An aggregate whose node is already a field was pointed at its column before and needs
    // nothing more.
    if (node->Token().Kind != ustAggFunc || node->Kind() == enField) continue;
    const std::string text = Trim(node->Token().RawText);
    const TSelectFieldItem* column = nullptr;
    for (int i = 0; i < columns.Count() && column == nullptr; ++i)
      if (columns.GetItem(i).Aggregate && SameText(Trim(columns.GetItem(i).ExpressionText), text))
        column = &columns.GetItem(i);
    std::string name;
    if (column != nullptr) {
      name = column->FieldName;
    } else {
      auto extra = std::make_unique<TSelectFieldItem>();
      // Numbered from 1 as __Having1, __Having2 and so on; BuildResultFields recognises hidden
      // columns by this prefix. An aggregate written twice in HAVING gets two columns, since only
      // the select list is searched.
      name = "__Having" + std::to_string(having_columns_.size() + 1);
      extra->FieldName = name;
      extra->ExpressionText = text;
      extra->Aggregate = true;
      extra->AggregateCode = static_cast<uint8_t>(node->Token().Code);
      extra->SetDataType(extra->AggregateCode == 1 ? ftInteger : ftFloat);
      const Variant& flag = node->Value();
      extra->Distinct = flag.VarType() == TVarType::varBoolean && flag.AsBoolean();
      // Points into bound_having_, so that expression must live as long as the column. An
      // aggregate without an argument node uses its own node.
      extra->ValueNode = node->Args().empty() ? node : node->Args().front();
      having_columns_.push_back(std::move(extra));
      // Kept unchanged for now, because the argument is still needed while rows are accumulated.
      // Each push here matches one to having_columns_, so both lists share their index.
      having_nodes_.push_back(node);
      continue;
    }
    node->SetKind(enField);
    node->SetOperator(coFIELD2);
    node->SetValue(Variant(name));
  }
}

// Turns the condition into one that reads the finished result row: every field node still in use
// ends up naming a result column. Without HAVING there is nothing to do.
void TQvoQueryProviderItem::RewriteHaving() {
  if (!bound_having_) return;
  // The hidden aggregate columns are filled by now: their nodes read them. The nodes of their
  // arguments stay in the expression's node chain but are no longer reached.
  std::set<const TQvoExprNode*> argument_nodes;
  // The arguments are collected before the loop further down empties the Args lists, as they could
  // not be found afterwards.
  std::vector<const TQvoExprNode*> work;
  for (TQvoExprNode* node : having_nodes_)
    for (const TQvoExprNode* arg : node->Args()) work.push_back(arg);
  while (!work.empty()) {
    const TQvoExprNode* each = work.back();
    work.pop_back();
    // Skips missing operands and nodes already seen, so shared nodes are walked once.
    if (each == nullptr || !argument_nodes.insert(each).second) continue;
    work.push_back(each->FirstOperand());
    work.push_back(each->SecondOperand());
    for (const TQvoExprNode* arg : each->Args()) work.push_back(arg);
  }
  for (size_t k = 0; k < having_nodes_.size(); ++k) {
    TQvoExprNode* node = having_nodes_[k];
    node->SetKind(enField);
    node->SetOperator(coFIELD2);
    node->SetValue(Variant(having_columns_[k]->FieldName));
    node->Args().clear();
  }
  having_nodes_.clear();
  for (TQvoExprNode* node = bound_having_->Head(); node != nullptr; node = node->Next()) {
    // In "having sum(price) > 10" the node for price is still in the chain but names a table
    // field. Looking it up among the result columns would raise 9645 for a valid statement.
    if (node->Kind() != enField || argument_nodes.count(node) > 0) continue;
    const std::string name = VarToStr(node->Value());
    TResultSetField* field = result_fields_.FindResultField(name);
    if (field == nullptr)
      RaiseEngineErrorFmt(9645, "TQvoQueryProviderItem", nullptr,
                          "Column name in having clause not found: %s", name.c_str());
    // The result's own name replaces the written one, since the two can differ. The qualifier and
    // tables go as well, because they refer to source tables and the value now comes from the
    // result row.
    node->SetValue(Variant(field->FieldName));
    node->TableTokens().clear();
    node->Tables().Clear();
    node->SetDataType(field->DataType());
    node->SetSize(field->FieldSize);
  }
}
