// Dataset filter manager: the SQL side's implementation of a dataset's filter hook. It binds a
// filter evaluator to the table through TFilterSource (declared on the storage side, so the
// dataset never includes SQL headers), keeps the evaluated sets, and answers navigation from
// them. Positions of addresses in the master and filtered lists are kept in hash maps, so
// every membership test while walking the set costs constant time.
#include "engine/sql/filter_mgr.h"

#include <cstdlib>

#include "engine/sql/field_list_access.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/index_manager.h"
#include "platform/core/string_list.h"
#include "platform/core/exception.h"

namespace {

const char kNoFilter[] = "Filter allocation error. Current Filter has not been assigned";

// Brackets one evaluation with the source's read calls, also when it fails.
class TFilterReadScope {
 public:
  // If BeginFilterRead raises, the object was never constructed, so the destructor does not run
  // and EndFilterRead is not called for a read that did not begin.
  explicit TFilterReadScope(TFilterSource& source) : source_(source) { source_.BeginFilterRead(); }
  ~TFilterReadScope() { source_.EndFilterRead(); }
  // A copy would call EndFilterRead a second time for the same read.
  TFilterReadScope(const TFilterReadScope&) = delete;
  TFilterReadScope& operator=(const TFilterReadScope&) = delete;

 private:
  TFilterSource& source_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TQvoExprDBDataProvider

void TQvoExprDBDataProvider::SetSourceTable(TFilterSource* table) {
  Assert(table != nullptr, "ExprDBDataProvider - source table is not assigned");
  // Set before anything else, because RefreshRecordBuffer at the end asserts that a source is
  // bound.
  source_ = table;
  TInternalFields& fields = GetFields();
  // Binding a second table replaces the field list instead of appending to it.
  fields.Clear();
  for (int i = 0; i < table->FilterFieldCount(); ++i) {
    std::string name;
    TFieldType type = ftUnknown;
    int size = 0;
    table->FilterFieldInfo(i, name, type, size);
    TInternalFieldItem& item = AddFieldTo(fields);
    item.FieldName = name;
    SetFieldTypeOf(item, type);  // before the size: setting a type may give a default size
    item.FieldSize = size;
    // FieldNo is the table's own field index, the same numbering FilterFieldInfo was asked with.
    item.FieldNo = i;
  }
  RefreshRecordBuffer();
}

void TQvoExprDBDataProvider::RefreshRecordBuffer() {
  Assert(source_ != nullptr, "ExprDBDataProvider - source table is not assigned");
  SetCompareFunction(source_->FilterCollation());
  SetRecordFilter(source_->HasRecordFilter());
  // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
  // unsigned length. The assign also zeroes the buffer, so a record loaded earlier has to be
  // loaded again.
  record_buffer_.assign(static_cast<size_t>(std::max(0, source_->FilterRecordSize())), 0);
}

void TQvoExprDBDataProvider::Prepare() {
  TQvoExprDataProvider::Prepare();
  // Picks up collation, record filter and record size as they are now, since they may have changed
  // after SetSourceTable copied them.
  RefreshRecordBuffer();
}

void TQvoExprDBDataProvider::GetFieldValue(int field_no, Variant& value) {
  // The flag only selects which image is read. Switching it leaves record_buffer_ alone, so the
  // record loaded before is still there when the flag is switched back.
  const uint8_t* buffer = use_table_buffer_ ? source_->FilterCurrentRecord() : record_buffer_.data();
  source_->FilterFieldValue(buffer, field_no, value);
}

void TQvoExprDBDataProvider::LoadRecordList(TCompoundList& list) {
  // The source fills the list and returns the number of its first record, so both come from the
  // same load.
  SetFirstRecordNumber(static_cast<int>(source_->LoadFilterRecordList(list)));
}

bool TQvoExprDBDataProvider::LoadRecord(TRecordAddress address) {
  return source_->ReadFilterRecord(address, record_buffer_.data());
}

const uint8_t* TQvoExprDBDataProvider::LoadedRecordImage() {
  return use_table_buffer_ ? source_->FilterCurrentRecord() : record_buffer_.data();
}

int TQvoExprDBDataProvider::PeekRecords(const TRecordAddress* addresses, int count,
                                        const uint8_t** images) {
  // No images are offered while the table's current record is in use: they would belong to the
  // given addresses, whereas GetFieldValue would read the current record. The count check also
  // keeps a negative number from becoming a huge size_t.
  if (use_table_buffer_ || count <= 0) return 0;
  return static_cast<int>(
      source_->PeekFilterRecords(addresses, static_cast<size_t>(count), images));
}

size_t TQvoExprDBDataProvider::AskRecordsAhead(const TRecordAddress* addresses, int count) {
  if (count <= 0) return 0;
  return source_->AskFilterRecordsAhead(addresses, static_cast<size_t>(count));
}

bool TQvoExprDBDataProvider::FieldPlace(int field_no, TFieldPlace& place) {
  return source_->FilterFieldPlace(field_no, place);
}

TQvoExprDataProvider* TQvoExprDBDataProvider::FindSource(const std::string& name) {
  // An unbound provider answers nullptr for any name instead of asserting as RefreshRecordBuffer
  // does.
  return source_ != nullptr && SameText(source_->FilterTableName(), name) ? this : nullptr;
}

bool TQvoExprDBDataProvider::FilterRecord(TRecordAddress address) {
  return source_->CheckRecordFilter(address);
}

void TQvoExprDBDataProvider::LoadFromTableBuffer() {
  const uint8_t* current = source_->FilterCurrentRecord();
  // Copies as many bytes as the record buffer holds, so the current record must be at least that
  // long. Without a current record the buffer keeps its old content.
  if (current) std::copy(current, current + record_buffer_.size(), record_buffer_.begin());
}

// ---------------------------------------------------------------------------------------
// TQvoFilterEvaluator

TQvoFilterEvaluator::TQvoFilterEvaluator(TFilterSource* table) {
  // The provider is bound first because its field list is copied into the table entry a few lines
  // below.
  provider_.SetSourceTable(table);
  SetProvider(&provider_);
  TTableNameItem& item = tables_.Add();
  item.TableName = table->FilterTableName();
  item.Fields.Assign(provider_.GetFields());
  SetTables(&tables_);
  if (TIndexManager* indexes = table->FilterIndexes()) {
    // Each query points at the index's own key fields and tree instead of copying them, so the
    // table's index items must stay in place as long as this evaluator is used.
    for (int i = 0; i < indexes->Count(); ++i) {
      TIndexItem& index = *indexes->GetItem(i);
      TIndexQueryItem& query = IndexQueries().Add();
      query.IndexName = index.IndexName;
      query.KeyFields = &index.KeyFields;
      query.SetTree(&index.Tree());
    }
  }
}

// ---------------------------------------------------------------------------------------
// TFilterMgr

TFilterMgr::~TFilterMgr() { Deactivate(); }

void TFilterMgr::NewEvaluator(TFilterSource& table) {
  // Clears active_ before anything can fail. If building or evaluating the new filter raises, the
  // manager is left inactive instead of claiming the old filter.
  Deactivate();
  // The old evaluator is destroyed before the new one is built, so the two never exist side by
  // side and a failed construction leaves none.
  evaluator_.reset();
  evaluator_ = std::make_unique<TQvoFilterEvaluator>(&table);
  ForgetPositions();  // none of the old evaluator's, nor of a failed first evaluation
  evaluator_->SetFilterText(table.FilterText());
  evaluator_->SetFilterOptions(table.FilterOptions());
  // The setters for null semantics and query mode only store a flag, and this is where it reaches
  // an evaluator. They must therefore be called before the filter is assigned.
  evaluator_->SetSqlNullSemantics(sql_null_semantics_);
  evaluator_->SetQueryMode(query_mode_);
  evaluator_->SetPassedRecordSink(passed_);
}

void TFilterMgr::SetPassedRecordSink(TPassedRecordSink sink) {
  passed_ = std::move(sink);
  // Unlike the null semantics and query mode settings, a new sink also reaches the evaluator
  // already in use.
  if (evaluator_) evaluator_->SetPassedRecordSink(passed_);
}

bool TFilterMgr::AssignTableFilter(TFilterSource& table) {
  // Stored before parsing, so FilterText and FilterOptions report the attempted filter even when
  // it is rejected.
  filter_text_ = table.FilterText();
  filter_options_ = table.FilterOptions();
  NewEvaluator(table);
  bool parsed;
  {
    // The inner block ends the table's read before the result is examined, and does so too when
    // Evaluate raises.
    TFilterReadScope read(table);
    parsed = evaluator_->Evaluate();
  }
  // Returns before IndexLists, so the position maps stay empty and active_ stays false. The
  // evaluator itself is kept, so GetRecordCount answers 0 afterwards instead of asserting.
  if (!parsed) {
    error_text_ = evaluator_->GetErrorText();
    return false;
  }
  error_text_.clear();
  IndexLists();
  active_ = true;
  return true;
}

// Leaves the manager's own filter_text_ and filter_options_ untouched, although the evaluator
// receives those of bridge. The filter becomes active whatever message the evaluator leaves in
// ErrorText.
void TFilterMgr::AssignExprFilter(TFilterSource& bridge, const TQvoExpr* expr, bool replace) {
  NewEvaluator(bridge);
  {
    TFilterReadScope read(bridge);
    evaluator_->AssignExpr(expr, replace, coAND);
  }
  IndexLists();
  active_ = true;
  error_text_ = evaluator_->GetErrorText();
}

void TFilterMgr::Deactivate() {
  // The evaluator is reset but kept. Calls that need one still work after deactivation, and
  // active_ makes RecordInFilter and GetRecordCount answer false and 0.
  if (evaluator_) evaluator_->Reset();
  IndexLists();
  active_ = false;
}

void TFilterMgr::Refresh() {
  if (!evaluator_) return;
  // Evaluates again with the same evaluator and the text and options it was given; nothing is read
  // again from the table's Filter property. If Evaluate raises, IndexLists is skipped and no
  // address has a position.
  evaluator_->Reset();
  ForgetPositions();  // no stale positions should the evaluation fail
  {
    TFilterReadScope read(*evaluator_->DBProvider().Source());
    if (!evaluator_->Evaluate()) error_text_ = evaluator_->GetErrorText();
  }
  IndexLists();
}

void TFilterMgr::RefreshProvider() {
  // HasRecordFilter uses the flag the provider copied from the table, so a handler attached or
  // removed later is noticed only after a call like this one.
  if (evaluator_) evaluator_->DBProvider().RefreshRecordBuffer();
}

void TFilterMgr::IndexLists() {
  master_positions_.clear();
  filtered_positions_.clear();
  master_positions_built_ = false;
  filtered_positions_built_ = false;
}

void TFilterMgr::ForgetPositions() {
  master_positions_.clear();
  filtered_positions_.clear();
  // Marked as built though empty, so PositionIn finds nothing instead of filling the maps from
  // lists a failed evaluation may have left half done.
  master_positions_built_ = true;
  filtered_positions_built_ = true;
}

void TFilterMgr::CheckEvaluator() const { Assert(evaluator_ != nullptr, kNoFilter); }

bool TFilterMgr::HasRecordFilter() const {
  return evaluator_ && evaluator_->DBProvider().RecordFilter();
}

bool TFilterMgr::Accepted(uint32_t address) {
  return !HasRecordFilter() || evaluator_->DBProvider().FilterRecord(address);
}

namespace {

// address's position in a list of count addresses (address_at(i) the i-th), from a map built
// on the first call since built was cleared; -1 when the list does not hold it.
template <typename AddressAt>
int PositionIn(std::unordered_map<uint32_t, int>& positions, bool& built, int count,
               AddressAt address_at, uint32_t address) {
  // The first lookup walks the whole list, later ones cost one hash probe. For the addresses 3,
  // 13, 18 the map holds 3 at 0, 13 at 1 and 18 at 2, and a search for 9 gives -1. Were an address
  // listed twice, emplace would keep its first position.
  if (!built) {
    built = true;
    positions.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) positions.emplace(address_at(i), i);
  }
  const auto it = positions.find(address);
  return it == positions.end() ? -1 : it->second;
}

}  // namespace

int TFilterMgr::MasterPosition(uint32_t address) const {
  // Without an evaluator the count is 0, so the lambda that dereferences master is never called
  // and the answer is -1.
  TCompoundList* master = evaluator_ ? &evaluator_->MasterList() : nullptr;
  return PositionIn(
      master_positions_, master_positions_built_, master ? master->Count() : 0,
      [master](int i) { return ItemToRecordAddress(master->GetItem(i)); }, address);
}

int TFilterMgr::FilteredPosition(uint32_t address) const {
  TPointerList* filtered = evaluator_ ? &evaluator_->FilteredList() : nullptr;
  return PositionIn(
      filtered_positions_, filtered_positions_built_, filtered ? filtered->Count() : 0,
      [filtered](int i) { return ItemToRecordAddress(filtered->Items(i)); }, address);
}

bool TFilterMgr::InFilterAndAccepted(uint32_t address) {
  // Membership is tested first, so the handler is not called for records the filter already
  // excludes.
  return FilteredPosition(address) >= 0 && Accepted(address);
}

uint32_t TFilterMgr::FindPrior(int position) {
  // In query mode the caller's position counts in the filtered list, so it cannot serve as an
  // index into the master list walked here.
  if (query_mode_)
    RaiseEngineError(8581, "TFilterMgr.InternalFindNearestRecAddr",
                     "Error in filter find nearest in active query");
  TCompoundList& master = evaluator_->MasterList();
  for (int i = position - 1; i >= 0; --i) {
    const uint32_t address = ItemToRecordAddress(master.GetItem(i));
    if (InFilterAndAccepted(address)) return address;
  }
  return 0;
}

uint32_t TFilterMgr::FindNext(int position) {
  if (query_mode_)
    RaiseEngineError(8581, "TFilterMgr.InternalFindNearestRecAddr",
                     "Error in filter find nearest in active query");
  TCompoundList& master = evaluator_->MasterList();
  // Example: a master list of addresses 1 to 20 and a filtered list of 3, 6, 9, 12, 13, 15, 18.
  // Address 10 is at position 9, so the walk tries 11, which is not filtered, and returns 12.
  // Running off the end gives 0.
  for (int i = position + 1; i < master.Count(); ++i) {
    const uint32_t address = ItemToRecordAddress(master.GetItem(i));
    if (InFilterAndAccepted(address)) return address;
  }
  return 0;
}

uint32_t TFilterMgr::InternalFindNearestRecAddr(uint32_t address, int mode) {
  CheckEvaluator();
  if (address == 0 || evaluator_->FilteredList().Count() == 0) return 0;
  // The start may be a record outside the filter, and only the master list knows where such a
  // record lies. In query mode an address outside the filtered list has no position and gives 0.
  const int position = query_mode_ ? FilteredPosition(address) : MasterPosition(address);
  if (position < 0) return 0;
  switch (mode) {
    case fsBefore:
      return FindPrior(position);
    case fsThisOrBefore:
      // When the record itself passes, no walk takes place, so the modes that begin with this
      // record also work in query mode.
      return InFilterAndAccepted(address) ? address : FindPrior(position);
    case fsThisOnly:
      return InFilterAndAccepted(address) ? address : 0;
    case fsThisOrAfter:
      return InFilterAndAccepted(address) ? address : FindNext(position);
    case fsAfter:
      return FindNext(position);
    case fsThisAfterElseBefore: {
      if (InFilterAndAccepted(address)) return address;
      const uint32_t next = FindNext(position);
      return next != 0 ? next : FindPrior(position);
    }
    default:
      return 0;
  }
}

uint32_t TFilterMgr::MoveBy(uint32_t address, int n) {
  CheckEvaluator();
  TPointerList& filtered = evaluator_->FilteredList();
  const int start = FilteredPosition(address);
  if (start < 0) return 0;
  if (!HasRecordFilter()) {
    // Without a handler each list entry counts, so the target is plain arithmetic, done in 64 bits
    // because start + n could overflow an int. From index 2 of 7 entries, n = 2 gives index 4,
    // while n = 6 gives 8 and returns 0.
    const int64_t target = static_cast<int64_t>(start) + n;
    if (target < 0 || target >= filtered.Count()) return 0;
    return ItemToRecordAddress(filtered.Items(static_cast<int>(target)));
  }
  // A move by 0 returns the start without asking the handler.
  if (n == 0) return address;
  const int step = n < 0 ? -1 : 1;
  const int wanted = std::abs(n);
  int passed = 0;
  uint32_t last = 0;
  // Only accepted records count as steps. If the handler refuses 2 and 4, a move by 3 from 1
  // passes 3, 5 and 6 and returns 6.
  for (int i = start + step; i >= 0 && i < filtered.Count() && passed < wanted; i += step) {
    const uint32_t candidate = ItemToRecordAddress(filtered.Items(i));
    if (Accepted(candidate)) {
      ++passed;
      last = candidate;
    }
  }
  // Too few accepted records means no move at all: the result is 0, not the farthest record
  // reached.
  return passed == wanted ? last : 0;
}

uint32_t TFilterMgr::GetFirstLastRecAddr(bool first) {
  CheckEvaluator();
  TPointerList& filtered = evaluator_->FilteredList();
  if (filtered.Count() == 0) return 0;
  const uint32_t end = ItemToRecordAddress(filtered.Items(first ? 0 : filtered.Count() - 1));
  if (!HasRecordFilter()) return end;
  // The handler may refuse the end record, so the search continues inward from it: forward from
  // the first, backward from the last.
  return InternalFindNearestRecAddr(end, first ? fsThisOrAfter : fsThisOrBefore);
}

uint32_t TFilterMgr::GetCompanionItem(uint32_t address) {
  // In query mode an address is its own companion, and neither the evaluator nor the lists are
  // consulted.
  if (query_mode_) return address;
  if (!evaluator_) return 0;
  const int position = MasterPosition(address);
  if (position < 0) return 0;
  // Companions run parallel to the master list, so one position serves both. The number is stored
  // in the pointer itself, which is why it is cast and not dereferenced.
  return static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(evaluator_->MasterList().Companions().Items(position)));
}

bool TFilterMgr::RecordInFilter(uint32_t address) {
  CheckEvaluator();
  return active_ && InFilterAndAccepted(address);
}

int TFilterMgr::GetRecordCount() {
  CheckEvaluator();
  if (!active_) return 0;
  TPointerList& filtered = evaluator_->FilteredList();
  if (!HasRecordFilter()) return filtered.Count();
  int count = 0;
  // The handler is asked for every filtered record on each call and the count is not kept, so
  // repeated calls cost a full walk each.
  for (int i = 0; i < filtered.Count(); ++i)
    if (Accepted(ItemToRecordAddress(filtered.Items(i)))) ++count;
  return count;
}

const TPointerList* TFilterMgr::GetFilteredList() const {
  // Points into the evaluator, so the list is gone once another filter is assigned.
  return evaluator_ ? &evaluator_->FilteredList() : nullptr;
}

uint32_t TFilterMgr::GetFirstRecNo() const {
  Assert(evaluator_ != nullptr, "ExprFilter is not assigned");
  return static_cast<uint32_t>(evaluator_->GetFirstRecNo());
}

// Every table component of a program linked with this library takes its filter manager from
// here. The library's users link with "--undefined" of this symbol, so the registration is
// part of every such program, even of one that names no SQL class itself.
extern "C" {
// A const at namespace scope has internal linkage by default. This extern declaration makes the
// symbol visible to the linker, which "--undefined" depends on.
extern const bool solvane_sql_filter_mgr_registered;
const bool solvane_sql_filter_mgr_registered = [] {
  // Runs while the program's static objects are initialized. The factory makes a new manager on
  // each call, so no two datasets share one through it.
  RegisterFilterMgrFactory([]() -> std::unique_ptr<TDataSetFilterHook> {
    return std::make_unique<TFilterMgr>();
  });
  return true;
}();
}
