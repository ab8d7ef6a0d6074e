// The table component and the blob stream. The table adds to the base table the choice of
// the current index, key searches through the key buffer, ranges through the range record
// buffers (both edited in the dsSetKey state) and the master-detail link; the blob stream
// carries one blob field's content between a table's record buffer and its reader or writer.
#include "engine/storage/qvo_table.h"

#include <cstring>

#include "engine/storage/cache_mgr.h"
#include "engine/storage/index_manager.h"
#include "engine/storage/key_fields.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "platform/db/db_error.h"

namespace {
// Sentinel name for the current index. GetIndexName reports it as an empty string, while
// CurrentIndexName still returns it, so searches pass the raw name.
constexpr const char* kLogicalRecNoIndex = "_LogicalRecNo";
}  // namespace

TQvoTable::TQvoTable() : master_link_(std::make_unique<TMasterDataLink>(this)) {
  master_link_->OnMasterChange = [this](TMasterDataLink&) { MasterChanged(); };
  master_link_->OnMasterDisable = [this](TMasterDataLink&) { MasterDisabled(); };
}

TQvoTable::~TQvoTable() {
  // Close may raise and a destructor must not, so errors end here. The link and its handlers still
  // exist while closing.
  try {
    Close();
  } catch (...) {
  }
  // The handlers capture this, so they are detached before the link is destroyed and cannot call
  // back into a table being torn down.
  master_link_->OnMasterChange = nullptr;
  master_link_->OnMasterDisable = nullptr;
  master_link_.reset();
}

void TQvoTable::Loaded() {
  TQvoBaseTable::Loaded();
  if (Active() && master_link_->DataSet() && !GetMasterFields().empty()) RefreshMasterRange();
  if (Active() && GetIndexName().empty() && !index_field_names_.empty())
    SetIndexFieldNames(index_field_names_);
}

void TQvoTable::InternalOpen() {
  restructure_fields_.reset();
  restructure_indexes_.reset();
  TQvoBaseTable::InternalOpen();
  // The definitions must be current before the name check below and before FindIndexForFields.
  UpdateIndexDefs();
  if (IndexDefs().Count() > 0 && !GetIndexName().empty() && !GetIndexDef(GetIndexName()))
    RaiseEngineErrorFmt(9997, "TQvoTable.InternalOpen", this, "Index %s", GetIndexName().c_str());
  if (!index_field_names_.empty()) {
    // Raises 9997 when no index starts with the fields; the primary index may have no name.
    InternalSetIndexName(FindIndexForFields(index_field_names_));
    // Field names kept from before opening override the index name. Once used they are dropped,
    // because an open table derives them from its current index.
    index_field_names_.clear();
  }
}

// ---- current index

std::string TQvoTable::GetIndexName() const {
  return SameText(CurrentIndexName(), kLogicalRecNoIndex) ? std::string() : CurrentIndexName();
}

// On an open table the order matters: validate, switch, drop the old range, reposition, then
// reapply the master's range. On a closed table the name is only stored, and InternalOpen checks
// it.
void TQvoTable::SetIndexName(const std::string& name) {
  if (name == CurrentIndexName()) return;
  if (Active()) {
    if (!name.empty()) CheckIndexesPresent();
    std::string target = name;
    if (name.empty()) {
      // No name: the index without one (a primary key declared in SQL), else the first
      // index, as at open.
      if (!IndexManager().FindIndex(name)) target = IndexManager().GetItem(0)->IndexName;
    } else if (!GetIndexDef(name)) {
      RaiseEngineErrorFmt(9997, "TQvoTable.SetIndexName", this, "Index %s", name.c_str());
    }
    // An unknown name has already raised by now, so a failed call leaves the current index and
    // range as they were.
    CheckBrowseMode();
    InternalSetIndexName(target);
    // The old range was built from the previous index's key fields, so it must go before First
    // positions on the new index.
    ApplyRange(false);
    First();
    RefreshMasterRange();
  } else {
    InternalSetIndexName(name);
  }
  // Index name and index field names exclude each other and the last one set wins;
  // SetIndexFieldNames likewise clears the name on a closed table.
  index_field_names_.clear();
}

std::string TQvoTable::IndexFieldNames() const {
  if (!Active()) return index_field_names_;
  const TIndexDef* def = const_cast<TQvoTable*>(this)->GetIndexDef(GetIndexName());
  return def ? def->Fields() : std::string();
}

// An open table switches index at once, and an empty list leaves its index alone. A closed table
// keeps the list until InternalOpen resolves it.
void TQvoTable::SetIndexFieldNames(const std::string& fields) {
  if (Active() && !fields.empty()) {
    // Raises 9997 when no index starts with the fields; the primary index may have no name.
    SetIndexName(FindIndexForFields(fields));
  } else if (!Active()) {
    InternalSetIndexName(std::string());
  }
  index_field_names_ = Active() ? std::string() : fields;
}

TField* TQvoTable::GetIndexField(int i) {
  if (IndexDefs().Count() == 0)
    RaiseEngineError(9997, "TQvoTable.GetIndexField", "", this);
  const TIndexDef* def = GetIndexDef(GetIndexName());
  if (!def)
    RaiseEngineErrorFmt(9997, "TQvoTable.GetIndexField", this, "Index %s",
                        GetIndexName().c_str());
  const std::vector<std::string> names = def->FieldList();
  // A position outside the index yields null rather than an error; ApplyMasterRange relies on this
  // to skip surplus master fields.
  if (i < 0 || i >= static_cast<int>(names.size())) return nullptr;
  return FindField(names[static_cast<size_t>(i)]);
}

int TQvoTable::SetIndexFields(const std::vector<Variant>& values, const std::string& index_name) {
  CheckIndexesPresent();
  const std::string name = index_name.empty() ? GetIndexName() : index_name;
  const TIndexDef* def = GetIndexDef(name);
  if (!def)
    RaiseEngineErrorFmt(9997, "TQvoTable.SetIndexFields", this, "Index %s", name.c_str());
  // A copy: setting a field may run handlers that change the definitions.
  const std::vector<std::string> names = def->FieldList();
  // Values pair with index fields by position and the surplus on either side is ignored: three
  // values for a two-field index set two fields and return 2.
  const size_t count = std::min(names.size(), values.size());
  for (size_t i = 0; i < count; ++i) FieldByName(names[i]).SetValue(values[i]);
  return static_cast<int>(count);
}

// ---- key searches and ranges

template <class Fn>
void TQvoTable::InSetKeyState(int key_mode, Fn body) {
  // Key mode 1 directs field writes to the key buffer, mode 2 to the range buffers. Mode and state
  // are put back on both exits, so a failing body cannot leave the table in dsSetKey.
  const TDataSetState saved = SetTempState(TDataSetState::dsSetKey);
  SetKeyMode(key_mode);
  try {
    body();
  } catch (...) {
    SetKeyMode(0);
    RestoreState(saved);
    throw;
  }
  SetKeyMode(0);
  RestoreState(saved);
}

// Leaves the table in dsSetKey so that the caller can assign key fields; GotoKey then searches and
// returns to dsBrowse. FindKey does it all in one call.
void TQvoTable::SetKey() {
  CheckBrowseMode();
  SetState(TDataSetState::dsSetKey);
  InitRecBuf(KeyBuffer(), false);
  SetKeyMode(1);
  key_field_count_ = 0;
}

bool TQvoTable::FindKeyBuffer(int count) {
  TSearchModifier modifier;
  modifier.SetActive(true);
  modifier.SetKeyFieldCount(count);
  // Key fields beyond those assigned are open towards the low end.
  std::span<const std::string> given;
  const TIndexDef* def = GetIndexDef(GetIndexName());
  if (def) {
    const std::vector<std::string>& names = def->FieldList();
    // The count is clamped to the index's fields, since first() must not exceed the span: with two
    // fields, -1 gives 0 and 3 gives 2.
    given = std::span(names).first(std::min(static_cast<size_t>(std::max(count, 0)), names.size()));
  }
  MarkUnsetKeyFields(KeyBuffer(), CurrentIndexName(), given, false);
  return FindByRecBuf(KeyBuffer(), stExact, true, &modifier, CurrentIndexName());
}

// Both callers come here only after a hit and after leaving dsSetKey, so scroll handlers do not
// run in the key-editing state.
void TQvoTable::ScrollToFoundKey() {
  CursorPosChanged();
  DoBeforeScroll();
  ResyncToCurrent(false);
  DoAfterScroll();
}

bool TQvoTable::GotoKey() {
  bool found = false;
  try {
    if (State() != TDataSetState::dsSetKey)
      DatabaseError("Dataset not in edit or insert mode", Name());
    int count = 0;
    // The leading key fields that hold a value take part in the search.
    const TIndexDef* def = GetIndexDef(GetIndexName());
    if (def) {
      for (const std::string& name : def->FieldList()) {
        TField* field = FindField(name);
        // Counting stops at the first null: with values 1, null, 3 the count is 1 and the 3 takes
        // no part in the search.
        if (!field || field->IsNull()) break;
        ++count;
      }
    }
    found = FindKeyBuffer(count);
  } catch (...) {
    SetKeyMode(0);
    SetState(TDataSetState::dsBrowse);
    throw;
  }
  SetKeyMode(0);
  SetState(TDataSetState::dsBrowse);
  if (found) ScrollToFoundKey();
  return found;
}

bool TQvoTable::FindKey(const std::vector<Variant>& values) {
  CheckBrowseMode();
  bool found = false;
  InSetKeyState(1, [&] {
    InitRecBuf(KeyBuffer(), false);
    const int count = SetIndexFields(values, GetIndexName());
    found = FindKeyBuffer(count);
  });
  if (found) ScrollToFoundKey();
  return found;
}

void TQvoTable::SetRange(const std::vector<Variant>& start_values,
                         const std::vector<Variant>& end_values) {
  CheckBrowseMode();
  CheckIndexesPresent();
  InSetKeyState(2, [&] {
    // Old bounds are cleared before either side is filled. SetRangeSide must precede each
    // SetIndexFields, as it picks the buffer written: {5} and {9} put 5 in side 0, the start, and
    // 9 in side 1, the end.
    ClearRange();
    SetRangeSide(0);
    SetIndexFields(start_values, GetIndexName());
    SetRangeSide(1);
    SetIndexFields(end_values, GetIndexName());
    ApplyRange(true);
  });
  // Repositioning waits until InSetKeyState has restored the state.
  First();
}

void TQvoTable::CancelRange() {
  ApplyRange(false);
  if (State() != TDataSetState::dsBrowse) SetState(TDataSetState::dsBrowse);
  First();
}

// ---- master-detail

void TQvoTable::SetMasterSource(TDataSource* source) {
  // A source that already depends on this table would make a loop. A null source skips the test
  // and detaches the link.
  if (source && source->IsLinkedTo(this)) DatabaseError("Circular datalinks are not allowed", Name());
  master_link_->SetDataSource(source);
}

void TQvoTable::MasterChanged() {
  // A closed detail takes the master's range when it opens (UpdateMasterRange).
  if (!Active()) return;
  CheckBrowseMode();
  ApplyMasterRange(master_link_->Fields());
}

void TQvoTable::MasterDisabled() {
  if (Active()) CancelRange();
}

void TQvoTable::ApplyMasterRange(const std::vector<TField*>& master_fields) {
  // While the first fetch is pending, the mode check here and the First at the end are both
  // skipped; only the range is set.
  if (!FirstFetchPending()) CheckBrowseMode();
  InSetKeyState(2, [&] {
    ClearRange();
    // Both sides get the same values, so the range is an equality filter: a master value of 7
    // gives start 7 and end 7, leaving the detail records whose index field is 7.
    for (int side = 0; side < 2; ++side) {
      SetRangeSide(side);
      for (size_t i = 0; i < master_fields.size(); ++i) {
        TField* field = GetIndexField(static_cast<int>(i));
        if (field) field->SetValue(master_fields[i]->Value());
      }
    }
    ApplyRange(true);
  });
  if (!FirstFetchPending()) First();
}

void TQvoTable::RefreshMasterRange() {
  if (Active() && master_link_->Active() && !master_link_->Fields().empty())
    ApplyMasterRange(master_link_->Fields());
}

// Unlike RefreshMasterRange this does not require Active(), so it can serve a table that is still
// opening.
void TQvoTable::UpdateMasterRange() {
  if (master_link_->Active() && !master_link_->Fields().empty())
    ApplyMasterRange(master_link_->Fields());
}

void TQvoTable::DoOnNewRecord() {
  if (master_link_->Active() && !master_link_->Fields().empty()) {
    std::vector<std::string> index_fields;
    if (const TIndexDef* def = GetIndexDef(GetIndexName())) index_fields = def->FieldList();
    const std::vector<TField*>& master = master_link_->Fields();
    for (size_t i = 0; i < master.size(); ++i) {
      // Here a surplus master field is an error, unlike in ApplyMasterRange: two master fields
      // over a one-field index set the first and raise on the second.
      if (i >= index_fields.size())
        DatabaseError("Master-detail error" + master[i]->FieldName() +
                          " is not a valid index field for this index",
                      Name());
      FieldByName(index_fields[i]).SetValue(master[i]->Value());
    }
  }
  // The base runs last, so it finds the link fields already filled.
  TQvoBaseTable::DoOnNewRecord();
}

void TQvoTable::GetDetailLinkFields(std::vector<TField*>& master_fields,
                                    std::vector<TField*>& detail_fields) {
  master_fields.clear();
  detail_fields.clear();
  TDataSet* master = master_link_->DataSet();
  if (master && !GetMasterFields().empty()) master_fields = master->GetFieldList(GetMasterFields());
  // IndexFieldNames looks up the current definition on an open table, so the definitions are
  // refreshed first.
  UpdateIndexDefs();
  const std::string fields = IndexFieldNames();
  if (!fields.empty()) detail_fields = GetFieldList(fields);
}

// ---- blob stream

TBlobStream::TBlobStream(TField* field, TBlobStreamMode mode)
    : TBlobStream(field, mode, dynamic_cast<TQvoBaseTable*>(field->DataSet())) {}

TBlobStream::TBlobStream(TField* field, TBlobStreamMode mode, TQvoBaseTable* table)
    : field_(field), table_(table), mode_(mode) {
  Assert(table_ != nullptr, "Mismatch in calling dataset type", "qvo_table");
  // With no active record the stream stays empty and opened_ stays false, which makes Flush do
  // nothing.
  if (!table_->GetActiveRecBuf(record_buffer_)) return;
  const bool writing = mode != TBlobStreamMode::bmRead;
  // A field already marked modified skips these checks; Flush sets that mark.
  if (!field->Modified() && writing) {
    if (field->ReadOnly())
      DatabaseError("Field '" + field->DisplayName() + "' cannot be modified", table_->Name());
    if (table_->State() != TDataSetState::dsEdit && table_->State() != TDataSetState::dsInsert)
      DatabaseError("Dataset not in edit or insert mode", table_->Name());
  }
  const int i = table_->EngineFieldIndex(field);
  if (mode != TBlobStreamMode::bmWrite) {
    const bool cache =
        mode == TBlobStreamMode::bmRead && table_->CachesBlobReadOf(field, record_buffer_);
    // Only bmRead may use the pending blob. A hit fills the stream without reading the table, and
    // a miss stores what was read for the next reader.
    if (!(cache && table_->GetPendingBlob(record_buffer_, i, *this))) {
      bool is_null = false;
      TWalkReadScope walk_reads(table_->BlobWalkReadCache(record_buffer_));
      table_->DataSetGetFieldStreamFromRecBuf(record_buffer_, i, *this, is_null);
      if (cache) table_->SetPendingBlob(record_buffer_, i, Memory(), static_cast<size_t>(Size()));
    }
  } else {
    Clear();
    // bmWrite starts empty and counts as written at once, so closing it without any Write stores a
    // null.
    written_ = true;
  }
  SetPosition(0);
  opened_ = true;
}

int64_t TBlobStream::Write(const void* buffer, int64_t count) {
  const int64_t result = TMemoryStream::Write(buffer, count);
  // Write only changes memory and marks the stream; the record buffer is updated in Flush.
  if (mode_ != TBlobStreamMode::bmRead) written_ = true;
  return result;
}

void TBlobStream::Flush() {
  if (!opened_ || !written_ || !record_buffer_ || mode_ == TBlobStreamMode::bmRead) return;
  // The position is restored afterwards, so a caller can flush midway and go on writing.
  const int64_t position = Position();
  SetPosition(0);
  field_->SetModified(true);
  table_->DataSetSetFieldStreamFromRecBuf(record_buffer_, table_->EngineFieldIndex(field_), this,
                                          Size() == 0);
  // The record buffer shows whether the field holds a value.
  const TInternalFieldItem& item = *table_->GetInternalFields().GetField(
      table_->EngineFieldIndex(field_));
  // An empty stream means null: 0 bytes set the null flag, 1 byte or more marks the value present.
  record_buffer_[item.NullFlagOffset] = Size() == 0 ? kNullFlagNull : kNullFlagPresent;
  // Keeps the destructor from storing the same content again; a later Write sets the mark anew.
  written_ = false;
  SetPosition(position);
  table_->NotifyFieldChange(field_);
}

TBlobStream::~TBlobStream() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot raise, so the error is handed to the table, which must outlive the
    // stream. Calling Flush directly lets the caller get the exception itself.
    table_->SetBlobSaveError(std::current_exception());
  }
}
