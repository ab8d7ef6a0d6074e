// The provider tree of a SELECT, between the planner that builds it and the result set that
// reads it. Table providers read their table through a row source and keep only the rows
// their selection accepts; join providers combine two inputs through the join evaluator; the
// manager owns them all and applies the conditions that need a whole combined row.
#include "engine/sql/join_providers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "engine/sql/dataset_bridge.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_database.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {


// The value of type T at the start of size bytes of raw field data.
template <typename T>
T ReadRaw(const uint8_t* data, int size) {
  // Only the first sizeof(T) bytes count, so longer data passes the check and its rest is ignored.
  Assert(data != nullptr && size >= static_cast<int>(sizeof(T)),
         "Join value is shorter than its type");
  T value{};
  // Copied bytewise because data may point anywhere inside a record buffer and need not be aligned
  // for T.
  std::memcpy(&value, data, sizeof(T));
  return value;
}

// Whether the subtree under node holds a sub-query that reads the statement's row: its node
// names the tables of this statement that the sub-query reads.
bool ReadsTestedRow(const TQvoExprNode* node) {
  return AnyNodeOf(node, [](const TQvoExprNode& each) {
    return each.Kind() == enkSubquery && each.Tables().Count() > 0;
  });
}

// The conjunction of copies of parts in expr; nullptr when there are none.
const TQvoExprNode* Conjunction(TQvoExpr& expr, const std::vector<const TQvoExprNode*>& parts) {
  // The tree grows by putting each new copy in front of what is there: parts a, b, c give c AND (b
  // AND a). A single part is returned as its bare copy, without an AND node. The nodes belong to
  // expr, so the result is valid only until expr is cleared.
  TQvoExprNode* root = nullptr;
  for (const TQvoExprNode* part : parts) {
    TQvoExprNode* copy = expr.CopyTree(part);
    if (root != nullptr) {
      copy = expr.NewNode(enkLogicalOperator, coAND, Variant(), copy, root, nullptr);
      copy->SetDataType(ftBoolean);
    }
    root = copy;
  }
  return root;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TJoinFields

void TJoinFieldItem::Assign(const TInternalFieldItem& source) {
  TInternalFieldItem::Assign(source);
  // A plain table field carries no origin, so both members then keep their values and the caller
  // has to set them, as AddField does.
  if (const auto* join = dynamic_cast<const TJoinFieldItem*>(&source)) {
    SourceFieldNo = join->SourceFieldNo;
    DataProvider = join->DataProvider;
  }
}

void TJoinFieldItem::PrepareExpression(const TQvoExprNode* node) {
  Assert(DataProvider != nullptr, "Join Field data provider is not yet assigned");
  // A new evaluator replaces the old one even when node is nullptr, so nothing of an earlier
  // expression stays behind. A reference taken from Evaluator() before this call is dangling
  // afterwards.
  evaluator_ = std::make_unique<TExprEvaluator>();
  if (node == nullptr) return;
  evaluator_->SetSqlNullSemantics(true);
  evaluator_->Prepare(DataProvider, node);
}

void TJoinRowSource::SetFilterText(const std::string& text) {
  // An empty text asks for no filtering, so it is accepted even by a source that has no text
  // filter.
  if (!text.empty())
    RaiseEngineError(kSqlError, "TJoinRowSource.SetFilterText",
                     "The table's rows cannot be filtered by a text");
}

// ---------------------------------------------------------------------------------------------
// TQvoBaseJoinDataProvider

void TQvoBaseJoinDataProvider::SetJoinValue(int, const std::vector<std::string>&,
                                            const std::vector<const TDataHolder*>&) {
  throw Exception("SetJoinValue not supported in TQvoBaseJoinDataProvider");
}

TQvoBaseJoinDataProvider::~TQvoBaseJoinDataProvider() = default;

namespace {

// Searches the whole subtree with one way of matching. The way is fixed for the pass, so a weaker
// match near the root cannot hide a stronger one further down.
TQvoBaseJoinDataProvider* FindAnswering(TQvoBaseJoinDataProvider* provider,
                                        const std::string& name,
                                        TQvoBaseJoinDataProvider::TNameMatch how) {
  if (provider == nullptr) return nullptr;
  if (provider->AnswersTo(name, how)) return provider;
  if (TQvoBaseJoinDataProvider* found = FindAnswering(provider->Right(), name, how)) return found;
  return FindAnswering(provider->Left(), name, how);
}

}  // namespace

TQvoBaseJoinDataProvider* TQvoBaseJoinDataProvider::FindJoinProvider(const std::string& name) {
  // Each way is tried on the whole tree before the next. For "FROM master m", the name master
  // fails as an alias, fails again because the table has an alias, and is found by the third pass.
  for (TNameMatch how : {TNameMatch::ByAlias, TNameMatch::ByUnaliasedName, TNameMatch::ByName})
    if (TQvoBaseJoinDataProvider* found = FindAnswering(this, name, how)) return found;
  return nullptr;
}

bool TQvoBaseJoinDataProvider::AnswersTo(const std::string& name, TNameMatch how) const {
  switch (how) {
    case TNameMatch::ByAlias: return false;
    case TNameMatch::ByUnaliasedName: return alias_.empty() && SameText(name_, name);
    case TNameMatch::ByName: return SameText(name_, name);
  }
  return false;
}

void TQvoBaseJoinDataProvider::SetSelection(const TQvoExprNode* node) {
  // The old tree is freed before the copy is made, so node must not be part of this provider's
  // present selection.
  selection_.reset();
  if (node == nullptr) return;
  selection_ = std::make_unique<TQvoExpr>();
  selection_->CopyTree(node);
}

// ---------------------------------------------------------------------------------------------
// TQvoNonJoinDataProvider

TQvoNonJoinDataProvider::TQvoNonJoinDataProvider(TJoinRowSource* source) : source_(source) {
  SetJoinType(jtInnerJoin);
}

TQvoNonJoinDataProvider::~TQvoNonJoinDataProvider() = default;

void TQvoNonJoinDataProvider::GetFieldValue(int field_no, Variant& value) {
  if (NullRow() || !at_row_) {
    value = Variant::Null();
    return;
  }
  source_->GetFieldValue(field_no, value);
}

void TQvoNonJoinDataProvider::GetFieldData(int field_no, TDataHolder& holder) {
  // There is no current row before First, past the end, or after a change of filter. A stream the
  // holder already owns is left alone; IsStream tells the reader to disregard it.
  if (NullRow() || !at_row_) {
    holder.IsNull = true;
    holder.Size = 0;
    holder.Data = nullptr;
    holder.IsStream = false;
    holder.Type = ftUnknown;
    return;
  }
  source_->GetFieldData(field_no, holder);
}

bool TQvoNonJoinDataProvider::LoadRecord(TRecordAddress address) {
  // The record is not tested against the selection, unlike in LoadSoughtRow, so the address should
  // be one whose row has already been accepted.
  at_row_ = source_->LoadRecordAt(address);
  return at_row_;
}

// The qualifier plays no part here: a caller with a qualified name must first find the right
// provider, as SeekBounds does with FindSource.
const TInternalFieldItem* TQvoNonJoinDataProvider::FindField(const TParserToken* table_token,
                                                             const std::string& name) {
  (void)table_token;
  return source_->Fields().FindField(name);
}

void TQvoNonJoinDataProvider::SetName(const std::string& name) {
  TQvoBaseJoinDataProvider::SetName(name);
  source_->SetTableName(name);
}

bool TQvoNonJoinDataProvider::AnswersTo(const std::string& name, TNameMatch how) const {
  // Without the test for an empty name, a table that has no alias would answer to "".
  if (how == TNameMatch::ByAlias) return !name.empty() && SameText(Alias(), name);
  return TQvoBaseJoinDataProvider::AnswersTo(name, how);
}

const TQvoExprNode* TQvoNonJoinDataProvider::ActiveSelection() const {
  // The join selection already contains a copy of the selection, so the two replace each other and
  // are never applied together.
  return join_selection_ ? join_selection_->Head() : SelectionRoot();
}

void TQvoNonJoinDataProvider::SplitSelection(const TQvoExprNode*& source_part,
                                             const TQvoExprNode*& row_part) {
  // Nodes handed out by an earlier call die here, so the filter and the evaluator have to be given
  // the new parts before another row is tested.
  source_part_.Clear();
  row_part_.Clear();
  source_part = ActiveSelection();
  row_part = nullptr;
  // Without such a sub-query nothing is copied: source_part stays a pointer into the active
  // selection itself and row_part stays nullptr.
  if (source_part == nullptr || !ReadsTestedRow(source_part)) return;
  std::vector<const TQvoExprNode*> by_source;
  std::vector<const TQvoExprNode*> by_row;
  // For "x > 5 AND EXISTS (sub-query reading this row)", x > 5 goes to by_source and the EXISTS to
  // by_row. If every conjunct reads the row, source_part becomes nullptr and the source gets no
  // condition.
  for (const TQvoExprNode* conjunct : Conjuncts(source_part))
    (ReadsTestedRow(conjunct) ? by_row : by_source).push_back(conjunct);
  source_part = Conjunction(source_part_, by_source);
  row_part = Conjunction(row_part_, by_row);
}

void TQvoNonJoinDataProvider::PrepareSelection() {
  // A sub-query that reads this row must see the row being tested, which is the current row
  // of this provider, not a record the source's filter reads on its own: conditions with such
  // a sub-query are tested here, on the rows the source's filter let through.
  const TQvoExprNode* source_part = nullptr;
  const TQvoExprNode* row_part = nullptr;
  SplitSelection(source_part, row_part);
  // Handed to the source first, so a source opened afterwards reads its records once.
  const bool filtered_by_source = source_->SetExprFilter(source_part);
  if (!source_->Active()) source_->Open();
  evaluator_.SetSqlNullSemantics(true);
  // Asked for after the source is open, because without a collation set on the provider it comes
  // from the table.
  evaluator_.SetCompareFunction(EffectiveCollation());
  // When the source refuses the filter, the evaluator must take the whole condition and not just
  // row_part. When the source accepts it and row_part is nullptr, the evaluator has no root and
  // SkipToSelected takes each record as it comes.
  evaluator_.Prepare(this, filtered_by_source ? row_part : ActiveSelection());
  // What was prepared for sought rows belongs to the former selection; LoadSoughtRow prepares it
  // anew on its next call.
  sought_prepared_ = false;
  seek_bounds_ready_ = false;
}

void TQvoNonJoinDataProvider::AddJoinSelection(const TQvoExprNode* node) {
  // A new join condition replaces the former one instead of adding to it, so repeated calls do not
  // pile up conditions.
  join_selection_.reset();
  seek_bounds_ready_ = false;
  if (node != nullptr) {
    join_selection_ = std::make_unique<TQvoExpr>();
    TQvoExprNode* root = join_selection_->CopyTree(node);
    if (SelectionRoot() != nullptr) {
      // The selection is copied into the same tree as it is now; a later SetSelection reaches the
      // join selection only through another call of this method.
      TQvoExprNode* selection = join_selection_->CopyTree(SelectionRoot());
      root = join_selection_->NewNode(enkLogicalOperator, coAND, Variant(), root, selection,
                                      nullptr);
      root->SetDataType(ftBoolean);
    }
  }
  // A closed source needs nothing here, since Open prepares whatever selection is then active. On
  // an open one the old position means nothing under the new filter, so the caller has to start
  // again with First.
  if (source_->Active()) {
    PrepareSelection();
    at_row_ = false;
  }
}

bool TQvoNonJoinDataProvider::HasIndexForFields(const std::string& names) {
  return source_->HasIndexForFields(names);
}

void TQvoNonJoinDataProvider::UseIndexForFields(const std::string& names) {
  source_->UseIndexForFields(names);
  // SetJoinValue starts from this text each time, so this call must come before it. Read after a
  // SetJoinValue, the text could already hold that call's join terms and they would become part of
  // the base.
  base_filter_text_ = source_->FilterText();
}

void TQvoNonJoinDataProvider::SetJoinValue(int op, const std::vector<std::string>& names,
                                           const std::vector<const TDataHolder*>& values) {
  Assert(names.size() == values.size(), "Join field values do not match the names");
  // Built from the base text and not from the current filter, so the values of one call replace
  // those of the call before. With base text "[x] > 1", the name id and the integer 7, coGE gives
  // "[x] > 1 AND [id] >= 7".
  std::string text = base_filter_text_;
  for (size_t i = 0; i < names.size(); ++i) {
    const TInternalFieldItem* field = source_->Fields().FindField(names[i]);
    Assert(field != nullptr, "Join field can not be found");
    if (!text.empty()) text += " AND ";
    text += "[" + names[i] + "]";
    const TDataHolder& value = *values[i];
    // A NULL has no bytes to turn into a literal, so the term ends here and op is not looked at.
    // The other terms of the same call still use op.
    if (value.IsNull) {
      text += " IS NULL";
      continue;
    }
    switch (op) {
      case coNE: text += " <> "; break;
      case coGT: text += " > "; break;
      case coLT: text += " < "; break;
      case coGE: text += " >= "; break;
      case coLE: text += " <= "; break;
      default: text += " = "; break;
    }
    text += GetStringFromData(value.Data, value.Size, *field);
  }
  source_->SetFilterText(text);
  // The filter has changed under the source, so its record no longer counts as a current row and
  // First must follow.
  at_row_ = false;
}

std::string TQvoNonJoinDataProvider::GetStringFromData(const uint8_t* data, int size,
                                                       const TInternalFieldItem& field) {
  switch (field.DataType()) {
    case ftString: {
      // The length comes from size alone; the bytes need no terminating zero.
      const std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
      if (text.find('\'') != std::string::npos)
        RaiseEngineError(kSqlError, "GetStringFromData",
                         "A text holding a single quote cannot be written as a filter value");
      return "'" + text + "'";
    }
    case ftSmallint:
      // The field type decides how the same bytes read: two bytes of all ones give "-1" here and
      // "65535" as ftWord.
      return std::to_string(ReadRaw<int16_t>(data, size));
    case ftWord:
      return std::to_string(ReadRaw<uint16_t>(data, size));
    case ftInteger:
    case ftAutoInc:
      return std::to_string(ReadRaw<int32_t>(data, size));
    case ftBoolean:
      // Any byte other than zero counts as True.
      return ReadRaw<uint8_t>(data, size) != 0 ? "True" : "False";
    case ftFloat:
    case ftCurrency:
      return Variant(ReadRaw<double>(data, size)).AsString();
    case ftDate:
    case ftDateTime:
      return "'" + Variant::FromDateTime(ReadRaw<double>(data, size)).AsString() + "'";
    default:
      // RaiseEngineError must not return, because the function has no value to give after the
      // switch.
      RaiseEngineError(10000, "GetStringFromData", FieldTypeName(field.DataType()));
  }
}

TKeyCompareFunc TQvoNonJoinDataProvider::EffectiveCollation() {
  if (CompareFunction() != nullptr) return CompareFunction();
  return source_ != nullptr ? source_->Collation() : nullptr;
}

void TQvoNonJoinDataProvider::SetSelection(const TQvoExprNode* node) {
  TQvoBaseJoinDataProvider::SetSelection(node);
  seek_bounds_ready_ = false;
  // With a closed source the copy made above is enough, as Open prepares it later.
  if (source_ != nullptr && source_->Active()) {
    PrepareSelection();
    at_row_ = false;
  }
}

void TQvoNonJoinDataProvider::Open() {
  Assert(source_ != nullptr, "The data bridge is not assigned");
  // Also works on a source that is already open: the selection is handed over again and the source
  // is not reopened. No row is current afterwards, only First moves to one.
  PrepareSelection();
  at_row_ = false;
  TQvoBaseJoinDataProvider::Open();
}

bool TQvoNonJoinDataProvider::SkipToSelected(bool found) {
  // Must be set before the test: the evaluator reads its fields through this provider, and
  // GetFieldValue gives Null for all of them while at_row_ is false.
  at_row_ = found;
  while (at_row_ && evaluator_.HasRoot()) {
    // Values held from the previous record would otherwise decide about this one.
    evaluator_.ResetValues();
    if (evaluator_.Evaluate()) break;
    at_row_ = source_->Next();
  }
  return at_row_;
}

bool TQvoNonJoinDataProvider::First() {
  if (!source_->Active()) Open();
  return SkipToSelected(source_->First());
}

bool TQvoNonJoinDataProvider::Next() {
  // Past the end, before First and after a failed look-up there is no row to go on from, so the
  // source is not moved.
  if (!at_row_) return false;
  return SkipToSelected(source_->Next());
}

void TQvoNonJoinDataProvider::ForEachRow(const std::function<void(TRecordAddress)>& visit) {
  // Begun before First, so that what the source lists for its first record already falls within
  // the walk.
  source_->BeginWalk();
  try {
    for (bool found = First(); found; found = Next()) visit(source_->CurrentAddress());
  } catch (...) {
    // The walk has to end on this path too, or its lock would outlive the error. The EndWalk below
    // stands outside the try, so an error it raises does not lead to a second call.
    source_->EndWalk();
    throw;
  }
  source_->EndWalk();
}

int TQvoNonJoinDataProvider::RecordCount() {
  const bool was_open = source_->Active();
  if (!was_open) Open();
  int count = 0;
  // Without a root the source already applies the whole selection, or there is none, so its own
  // count is right. Otherwise the rows have to be walked and tested one by one.
  if (!evaluator_.HasRoot())
    count = source_->RecordCount();
  else
    ForEachRow([&count](TRecordAddress) { ++count; });
  // Counting may have moved the source, so the caller loses its current row and must call First
  // again.
  at_row_ = false;
  if (!was_open) source_->Close();
  return count;
}

TRowEstimate TQvoNonJoinDataProvider::Estimate() {
  // Opening also hands the selection to the source, so the estimate takes it into account.
  if (!source_->Active()) Open();
  return source_->Estimate();
}

int64_t TQvoNonJoinDataProvider::TableRows() {
  if (!source_->Active()) Open();
  return source_->TableRows();
}

bool TQvoNonJoinDataProvider::CanSeek(const TInternalFieldItem& field) {
  return join_selection_ == nullptr && source_->CanSeek(field.FieldName);
}

bool TQvoNonJoinDataProvider::Seek(const TInternalFieldItem& field, const Variant& value,
                                   std::vector<TRecordAddress>& addresses) {
  // The result is only a list of addresses: no row is current until LoadSoughtRow accepts one of
  // them.
  at_row_ = false;
  return source_->Seek(field.FieldName, value, SeekBounds(), addresses);
}

double TQvoNonJoinDataProvider::SeekShare(const TInternalFieldItem& field) {
  if (!source_->Active()) Open();
  return source_->SeekShare(field.FieldName, SeekBounds());
}

size_t TQvoNonJoinDataProvider::SeekAhead(const TInternalFieldItem& field,
                                          const std::vector<Variant>& values) {
  return source_->SeekAhead(field.FieldName, values, SeekBounds());
}

const std::vector<TSeekBound>& TQvoNonJoinDataProvider::SeekBounds() {
  if (seek_bounds_ready_) return seek_bounds_;
  seek_bounds_.clear();
  // Set before the early return, so a selection that yields no bounds is not searched again at
  // each look-up. The flag is cleared wherever the active selection changes.
  seek_bounds_ready_ = true;
  const TQvoExprNode* selection = ActiveSelection();
  if (selection == nullptr) return seek_bounds_;
  for (const TQvoExprNode* conjunct : Conjuncts(selection)) {
    // Leaving a conjunct out is harmless, because LoadSoughtRow still tests the whole selection.
    // From "x > 5 AND name = 'b' AND y < z" only {x, coGT, 5} is taken: 'b' is neither a number
    // nor a date, and z is not a constant.
    if (conjunct->Kind() != enkRelOperator) continue;
    TExprOperator op = conjunct->Operator();
    // coNE is left out because it does not describe one continuous stretch of an index.
    if (op != coEQ && op != coGT && op != coLT && op != coGE && op != coLE) continue;
    const TQvoExprNode* field = conjunct->FirstOperand();
    const TQvoExprNode* value = conjunct->SecondOperand();
    if (field == nullptr || value == nullptr) continue;
    if (field->Kind() != enField) {
      std::swap(field, value);
      // A bound has its field on the left, so swapping the operands turns the operator round: 5 <
      // x becomes x > 5.
      op = MirroredComparison(op);
    }
    if (field->Kind() != enField ||
        (value->Kind() != enkParam && (value->Kind() != enConst || value->Operator() == coFUNC2)))
      continue;
    // A parameter's value is read now and kept with the bounds, so its value must be set before
    // they are first asked for. A NULL has none of these types and gives no bound.
    const TVarType type = value->Value().VarType();
    if (type != TVarType::varInteger && type != TVarType::varDouble && type != TVarType::varDate)
      continue;
    // A field of this table, as the evaluator finds it.
    const TParserToken* table_token =
        field->TableTokens().empty() ? nullptr : field->TableTokens().front();
    // A qualifier that names another table means a field from elsewhere, even if this table has a
    // field of the same name.
    if (table_token != nullptr && FindSource(table_token->Text) != this) continue;
    const TInternalFieldItem* item = FindField(table_token, VarToStr(field->Value()));
    if (item == nullptr) continue;
    seek_bounds_.push_back({item->FieldName, op, value->Value()});
  }
  return seek_bounds_;
}

bool TQvoNonJoinDataProvider::LoadSoughtRow(TRecordAddress address) {
  // The source's filter does not apply to sought records, so from here on the whole active
  // selection has to be tested, not just the part PrepareSelection left to evaluator_.
  at_row_ = source_->LoadSeekRecord(address);
  if (!at_row_) return false;
  if (!sought_prepared_) {
    sought_selection_.SetSqlNullSemantics(true);
    sought_selection_.SetCompareFunction(EffectiveCollation());
    sought_selection_.Prepare(this, ActiveSelection());
    sought_in_place_.Prepare(*this, ActiveSelection(), true);
    // Once the comparisons on the record's bytes cover the entire selection, the evaluator has
    // nothing to add and is skipped for each row.
    sought_evaluate_ = !sought_in_place_.Complete();
    sought_prepared_ = true;
  }
  // The cheap test comes first. With "x > 5 AND name LIKE 'a%'", a record with x = 3 is dropped
  // here without running the evaluator, while x = 7 goes on to it.
  if (!sought_in_place_.Empty() && !sought_in_place_.Holds()) {
    at_row_ = false;
    return false;
  }
  if (sought_evaluate_ && sought_selection_.HasRoot()) {
    sought_selection_.ResetValues();
    at_row_ = sought_selection_.Evaluate();
  }
  return at_row_;
}

std::string TQvoNonJoinDataProvider::GetRowKey() {
  if (!source_->Active() || NullRow() || !at_row_) return "";
  return std::to_string(source_->CurrentAddress());
}

// ---------------------------------------------------------------------------------------------
// TQvoStdJoinDataProvider

TQvoStdJoinDataProvider::TQvoStdJoinDataProvider() {
  // The evaluator keeps a pointer to the analyser of the same object. analyser_ is declared first,
  // so it is built before evaluator_ and destroyed after it.
  evaluator_.SetAnalyser(&analyser_);
  analyser_.SetJoinType(jtInnerJoin);
}

TQvoStdJoinDataProvider::~TQvoStdJoinDataProvider() = default;

void TQvoStdJoinDataProvider::GetFieldValue(int field_no, Variant& value) {
  // Tested first because this join may itself be the input that an outer join fills with NULLs;
  // its inputs are then not asked at all.
  if (NullRow()) {
    value = Variant::Null();
    return;
  }
  Assert(field_no >= 0 && field_no < fields_.Count(), "Join field number out of range");
  const TJoinFieldItem& field = *fields_.GetItem(field_no);
  // The position in the combined list is translated into the input's own number. With two fields
  // on the left, position 3 is the second field of the right input. If that input is a join, it
  // translates again, down to a table.
  field.DataProvider->GetFieldValue(field.SourceFieldNo, value);
}

void TQvoStdJoinDataProvider::GetFieldData(int field_no, TDataHolder& holder) {
  if (NullRow()) {
    holder.IsNull = true;
    holder.Size = 0;
    holder.Data = nullptr;
    holder.IsStream = false;
    holder.Type = ftUnknown;
    return;
  }
  Assert(field_no >= 0 && field_no < fields_.Count(), "Join field number out of range");
  const TJoinFieldItem& field = *fields_.GetItem(field_no);
  field.DataProvider->GetFieldData(field.SourceFieldNo, holder);
}

const TInternalFieldItem* TQvoStdJoinDataProvider::FindField(const TParserToken* table_token,
                                                             const std::string& name) {
  if (const TInternalFieldItem* item = fields_.FindField(name)) return item;
  // This is the form BuildFields gives to a clashing name: if both inputs have id and the right
  // provider is named b, its field is found as "b.id".
  if (table_token != nullptr && table_token->Kind == stTableName)
    if (const TInternalFieldItem* item = fields_.FindField(table_token->Text + "." + name))
      return item;
  // An item found below belongs to that input's list, so its FieldNo counts there and not in this
  // join's combined list.
  if (Right() != nullptr)
    if (const TInternalFieldItem* item = Right()->FindField(table_token, name)) return item;
  return Left() != nullptr ? Left()->FindField(table_token, name) : nullptr;
}

bool TQvoStdJoinDataProvider::First() { return evaluator_.First(); }
bool TQvoStdJoinDataProvider::Next() { return evaluator_.Next(); }

void TQvoStdJoinDataProvider::AddField(const TInternalFieldItem& item, const std::string& name,
                                       TQvoBaseJoinDataProvider* provider) {
  TJoinFieldItem* field = fields_.Add();
  // For a field of a lower join this also copies that join's own origin, so SourceFieldNo and
  // DataProvider must be set afterwards to point at the direct input.
  field->Assign(item);
  field->FieldName = name;
  field->SourceFieldNo = item.FieldNo;
  // Add has already counted the new item, so its position is one less than the count.
  field->FieldNo = fields_.Count() - 1;
  field->DataProvider = provider;
}

void TQvoStdJoinDataProvider::BuildFields() {
  // Items handed out before are gone after this, so whatever holds pointers to them must look its
  // fields up again.
  fields_.Clear();
  TInternalFields& left = Left()->GetFields();
  for (int i = 0; i < left.Count(); ++i) AddField(*left.GetItem(i), left.GetItem(i)->FieldName, Left());
  TInternalFields& right = Right()->GetFields();
  for (int i = 0; i < right.Count(); ++i) {
    // The prefix is repeated until the name is free: if the left list already holds id and b.id,
    // the field id of right provider b becomes "b.b.id".
    std::string name = right.GetItem(i)->FieldName;
    while (fields_.FindField(name) != nullptr) name = Right()->Name() + "." + name;
    AddField(*right.GetItem(i), name, Right());
  }
}

void TQvoStdJoinDataProvider::Open() {
  Assert(JoinType() != 0, "Join type has not been set");
  Assert(Right() != nullptr, "Right provider has not been set");
  Assert(Left() != nullptr, "Left provider has not been set");
  // Both inputs are opened before anything else, because BuildFields reads their field lists,
  // which are valid only while a source is open.
  Right()->Open();
  Left()->Open();
  BuildFields();
  // Provider 1 is the right input and provider 2 the left one; the analyser has to be given all
  // its inputs before Analyse runs.
  analyser_.SetProvider1(Right());
  analyser_.SetProvider2(Left());
  analyser_.SetOwner(this);
  analyser_.SetJoinExpr(join_expr_.Head());
  analyser_.SetJoinType(JoinType());
  analyser_.Analyse();
  // Positions from an earlier run would not fit the new analysis.
  evaluator_.Reset();
  TQvoBaseJoinDataProvider::Open();
}

std::string TQvoStdJoinDataProvider::GetRowKey() {
  // The separator keeps "1" + "23" apart from "12" + "3".
  return Left()->GetRowKey() + ";" + Right()->GetRowKey();
}

void TQvoStdJoinDataProvider::SetNullRow(bool value) {
  TQvoBaseJoinDataProvider::SetNullRow(value);
  // Passed down so that a field read directly from a provider below gives NULL too; passing false
  // brings both inputs back in the same way.
  if (Left() != nullptr) Left()->SetNullRow(value);
  if (Right() != nullptr) Right()->SetNullRow(value);
}

bool TQvoStdJoinDataProvider::Contains(const TQvoBaseJoinDataProvider* provider) const {
  return provider == this || (Left() != nullptr && Left()->Contains(provider)) ||
         (Right() != nullptr && Right()->Contains(provider));
}

TKeyCompareFunc TQvoStdJoinDataProvider::EffectiveCollation() {
  if (CompareFunction() != nullptr) return CompareFunction();
  TKeyCompareFunc collation = Left() != nullptr ? Left()->EffectiveCollation() : nullptr;
  if (collation == nullptr && Right() != nullptr) collation = Right()->EffectiveCollation();
  return collation;
}

void TQvoStdJoinDataProvider::SetJoinExpr(const TQvoExprNode* node) {
  // A changed condition takes effect at the next Open, which hands its root to the analyser.
  join_expr_.Clear();
  if (node != nullptr) join_expr_.CopyTree(node);
}

// ---------------------------------------------------------------------------------------------
// TTableWalks

TTableWalks::TTableWalks(const TQvoJoinDataProviderMgr& mgr, TQvoDataBase* statement) {
  std::vector<std::pair<uint32_t, TJoinRowSource*>> sources;
  for (const auto& provider : mgr.TableProviders())
    if (TJoinRowSource* source = provider->Bridge()) sources.emplace_back(0, source);
  try {
    // All sources are opened before any walk begins, since a source's place in the lock order is
    // known only from this call.
    for (auto& [order, source] : sources) order = source->OpenForWalk();
    // Sorting is stable, so sources with equal places keep their plan order: places 7, 3, 3 are
    // begun as second, third, first.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, source] : sources) {
      source->BeginWalk();
      // Noted only after BeginWalk has succeeded, so End does not end a walk that never began.
      begun_.push_back(source);
    }
    // Only now: the opening of the sources above locked each table a moment in plan order,
    // and a lock kept from that would be taken out of the order commits take theirs in.
    if (statement != nullptr) {
      statement->BeginStatementLocks();
      statement_ = statement;
    }
  } catch (...) {
    try {
      // The destructor does not run for an object whose constructor throws, so the begun walks are
      // ended here. An error in doing so is dropped in favour of the one that stopped the
      // constructor.
      End();
    } catch (...) {
    }
    throw;
  }
}

TTableWalks::~TTableWalks() {
  // A destructor must not let an exception out, so a caller that needs to know about a failure
  // calls End itself beforehand.
  try {
    End();
  } catch (...) {
  }
}

void TTableWalks::End() {
  std::vector<TJoinRowSource*> begun;
  // Emptying the member first makes a second End do nothing, including the one in the destructor
  // after an explicit call.
  begun.swap(begun_);
  std::exception_ptr failure;
  for (TJoinRowSource* source : begun) {
    try {
      source->EndWalk();
    } catch (...) {
      // Remembered rather than thrown at once, so that one failing source does not leave the
      // others and the statement's locks held.
      if (!failure) failure = std::current_exception();
    }
  }
  if (TQvoDataBase* statement = std::exchange(statement_, nullptr)) {
    try {
      statement->EndStatementLocks();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------
// TQvoJoinDataProviderMgr

TQvoJoinDataProviderMgr::TQvoJoinDataProviderMgr() = default;
TQvoJoinDataProviderMgr::~TQvoJoinDataProviderMgr() { Release(); }

uint64_t TQvoJoinDataProviderMgr::NextPlanStamp() {
  static std::atomic<uint64_t> stamps{0};
  // Relaxed order is enough because only the uniqueness of the number matters. The counter is
  // shared by all managers, and the first stamp is 1.
  return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TQvoJoinDataProviderMgr::Clear() {
  root_ = nullptr;
  plan_stamp_ = NextPlanStamp();
  where_ = nullptr;
  // The evaluators let go of the root and the condition nodes before these are freed below. The
  // providers in turn go before the sources they point to.
  where_evaluator_.Prepare(nullptr, nullptr);
  post_evaluator_.Prepare(nullptr, nullptr);
  conditions_prepared_ = false;
  post_selection_.Clear();
  join_providers_.clear();
  table_providers_.clear();
  if (keep_sources_) {
    for (TSourceEntry& entry : bridges_)
      if (entry.Source->Reset()) spare_sources_.push_back(std::move(entry));
  }
  bridges_.clear();
}

void TQvoJoinDataProviderMgr::Release() {
  // With KeepSources on, Clear moves the open sources to the spare list, so that list can only be
  // emptied afterwards.
  Clear();
  spare_sources_.clear();
}

void TQvoJoinDataProviderMgr::SetDatabase(TQvoDataBase* database) {
  database_ = database;
  // Without a database the factory is empty, which NewNonJoinProvider reports by its assertion.
  factory_ = database != nullptr ? DatasetRowSourceFactory(database) : TJoinRowSourceFactory();
}

TQvoNonJoinDataProvider* TQvoJoinDataProviderMgr::NewNonJoinProvider(const std::string& table_name,
                                                                     const std::string& alias,
                                                                     bool memory) {
  Assert(static_cast<bool>(factory_), "Database is not assigned");
  auto spare = std::find_if(spare_sources_.begin(), spare_sources_.end(),
                            [&](const TSourceEntry& entry) {
                              return entry.Memory == memory && entry.TableName == table_name;
                            });
  if (spare != spare_sources_.end()) {
    // The spare is taken off the list, so each provider has a source of its own: in "FROM a, a q"
    // the two stand on different records of the same table.
    bridges_.push_back(std::move(*spare));
    spare_sources_.erase(spare);
  } else {
    bridges_.push_back({table_name, memory, factory_(table_name, memory)});
  }
  table_providers_.push_back(
      std::make_unique<TQvoNonJoinDataProvider>(bridges_.back().Source.get()));
  TQvoNonJoinDataProvider* provider = table_providers_.back().get();
  provider->SetCompareFunction(compare_);
  provider->SetName(table_name);
  provider->SetAlias(alias);
  return provider;
}

TQvoStdJoinDataProvider* TQvoJoinDataProviderMgr::NewStdJoinProvider() {
  join_providers_.push_back(std::make_unique<TQvoStdJoinDataProvider>());
  join_providers_.back()->SetCompareFunction(compare_);
  return join_providers_.back().get();
}

void TQvoJoinDataProviderMgr::SetCompareStrings(TKeyCompareFunc compare) {
  // Kept for providers made later, as well as handed to those that already exist.
  compare_ = compare;
  for (auto& provider : table_providers_) provider->SetCompareFunction(compare);
  for (auto& provider : join_providers_) provider->SetCompareFunction(compare);
  where_evaluator_.SetCompareFunction(compare);
  post_evaluator_.SetCompareFunction(compare);
}

void TQvoJoinDataProviderMgr::SetWhere(const TQvoExprNode* node) {
  where_ = node;
  conditions_prepared_ = false;
}

void TQvoJoinDataProviderMgr::SetPostSelection(const TQvoExprNode* node) {
  post_selection_.Clear();
  if (node != nullptr) post_selection_.CopyTree(node);
  conditions_prepared_ = false;
}

void TQvoJoinDataProviderMgr::PrepareConditions() {
  if (conditions_prepared_) return;
  // The root must be open by now, because without a collation for the statement the one of its
  // tables is used.
  const TKeyCompareFunc collation = compare_ != nullptr ? compare_ : root_->EffectiveCollation();
  for (TExprEvaluator* evaluator : {&where_evaluator_, &post_evaluator_}) {
    evaluator->SetSqlNullSemantics(true);
    evaluator->SetCompareFunction(collation);
  }
  where_evaluator_.Prepare(root_, where_);
  post_evaluator_.Prepare(root_, post_selection_.Head());
  conditions_prepared_ = true;
}

bool TQvoJoinDataProviderMgr::Accepted() {
  for (TExprEvaluator* evaluator : {&where_evaluator_, &post_evaluator_}) {
    if (!evaluator->HasRoot()) continue;
    evaluator->ResetValues();
    // The WHERE condition comes first, so the post conditions are not evaluated for a row it
    // rejects.
    if (!evaluator->Evaluate()) return false;
  }
  return true;
}

bool TQvoJoinDataProviderMgr::First() {
  Assert(root_ != nullptr, "Root provider is not assigned");
  // Opened once; a later First walks the same prepared tree again from its start.
  if (!root_->Prepared()) root_->Open();
  PrepareConditions();
  bool found = root_->First();
  while (found && !Accepted()) found = root_->Next();
  return found;
}

bool TQvoJoinDataProviderMgr::Next() {
  Assert(root_ != nullptr, "Root provider is not assigned");
  // Nothing is opened or prepared here, so First must have run before.
  bool found = root_->Next();
  while (found && !Accepted()) found = root_->Next();
  return found;
}
