// Data sources and data links: the fan-out of dataset events to the consumers of a dataset,
// and the master link through which a detail dataset follows its master.
#include "platform/db/data_source.h"

#include <algorithm>

#include "platform/db/db_error.h"

// ---------------------------------------------------------------------------------------
// TDataSource

TDataSource::~TDataSource() {
  // Detaching a link calls RemoveDataLink, which erases from links_, so the loop needs a copy.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->SetDataSource(nullptr);
  // Takes this source off the dataset's list, which would otherwise keep a pointer to a destroyed
  // object.
  SetDataSet(nullptr);
}

bool TDataSource::IsLinkedTo(TDataSet* dataset) const {
  // Walk the master chain: dataset -> its master source -> that source's dataset ...
  int guard = 0;
  // The bound ends the walk when the chain loops without passing through this source.
  while (dataset && guard++ < 1000) {
    TDataSource* master = dataset->GetDataSource();
    if (!master) return false;
    if (master == this) return true;
    dataset = master->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  // Checked before anything changes, so a refused dataset leaves the present attachment intact.
  if (dataset && IsLinkedTo(dataset)) DatabaseError("Circular datalinks are not allowed");
  if (dataset_) dataset_->RemoveDataSource(this);
  dataset_ = dataset;
  if (dataset_) dataset_->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  UpdateState();
}

void TDataSource::Edit() {
  // A state of dsBrowse is taken from an attached dataset, so dataset_ needs no test of its own
  // here.
  if (auto_edit_ && state_ == TDataSetState::dsBrowse) dataset_->Edit();
}

// The new state is stored before anyone is told, so links and handlers that ask State() see it.
// Leaving dsInactive also counts as a data change, since there is now a record to show.
void TDataSource::UpdateState() {
  const TDataSetState state =
      enabled_ && dataset_ ? dataset_->State() : TDataSetState::dsInactive;
  if (state == state_) return;
  const TDataSetState previous = state_;
  state_ = state;
  NotifyDataLinks(TDataEvent::deUpdateState, 0);
  if (OnStateChange) OnStateChange(*this);
  if (previous == TDataSetState::dsInactive && OnDataChange) OnDataChange(*this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  // State events must pass even while inactive, because they are what ends the inactivity; the
  // other events are dropped in that state.
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == TDataSetState::dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case TDataEvent::deFieldChange:
      if (OnDataChange) OnDataChange(*this, reinterpret_cast<TField*>(info));
      break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  // The dataset's window must be as large as its most demanding link, so it is measured again
  // whenever a link comes or goes.
  if (dataset_) dataset_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (dataset_) dataset_->UpdateBufferCount();
}

void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info) {
  // A handler may attach or detach links while the event is passed round, which would upset
  // iteration over links_ itself.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->DataEvent(event, info);
}

// ---------------------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == data_source_) return;
  if (data_source_) data_source_->RemoveDataLink(this);
  data_source_ = source;
  if (data_source_) data_source_->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  if (value < 1) value = 1;
  buffer_count_ = value;
  if (TDataSet* dataset = DataSet()) {
    // The dataset resizes its window first, because UpdateRange places this link's rows within
    // that size.
    dataset->UpdateBufferCount();
    if (active_) UpdateRange();
  }
}

int TDataLink::ActiveRecord() const {
  TDataSet* dataset = DataSet();
  if (!active_ || !dataset) return 0;
  // With the dataset's active record at 7 and this link's first row at 5, the result is 2.
  return dataset->ActiveRecord() - first_record_;
}

int TDataLink::RecordCount() const {
  TDataSet* dataset = DataSet();
  if (!active_ || !dataset) return 0;
  // A window of 8 records seen from row 5 gives 3, even if the link could show 10.
  return std::min(buffer_count_, std::max(0, dataset->WindowRecordCount() - first_record_));
}

// The state change travels back through DataEvent during the call, so editing_ already tells
// whether the request succeeded. While the link is writing its data, no edit is requested.
bool TDataLink::Edit() {
  if (data_source_ && !updating_) data_source_->Edit();
  return editing_;
}

// updating_ keeps the field changes caused by UpdateData from coming back as RecordChanged. The
// guard object clears it even when UpdateData throws.
void TDataLink::UpdateRecord() {
  updating_ = true;
  struct Reset {
    bool* flag;
    ~Reset() { *flag = false; }
  } reset{&updating_};
  UpdateData();
}

// Shifts the link's rows as little as possible so that they include the active record. With a
// window of 10, 5 rows and active record 7, lowest is 3 and highest is 5, so a first row of 0
// becomes 3.
void TDataLink::UpdateRange() {
  TDataSet* dataset = DataSet();
  if (!dataset) return;
  int lowest = dataset->ActiveRecord() - buffer_count_ + 1;
  if (lowest < 0) lowest = 0;
  int highest = dataset->BufferCount() - buffer_count_;
  if (highest < 0) highest = 0;
  if (highest > dataset->ActiveRecord()) highest = dataset->ActiveRecord();
  if (first_record_ < lowest) first_record_ = lowest;
  if (first_record_ > highest) first_record_ = highest;
}

void TDataLink::UpdateState() {
  const bool active = data_source_ && data_source_->State() != TDataSetState::dsInactive;
  if (active != active_) {
    active_ = active;
    first_record_ = 0;
    // The range is settled before ActiveChanged, so that the handler can already ask for positions
    // and counts.
    if (active_) UpdateRange();
    ActiveChanged();
  }
  const TDataSetState state = data_source_ ? data_source_->State() : TDataSetState::dsInactive;
  const bool editing = (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) &&
                       DataSet() && DataSet()->CanModify();
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case TDataEvent::deUpdateState:
      UpdateState();
      break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      // A null info stands for the whole record, not one field.
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange: {
      // The distance joins two movements: the window's own scroll, and the shift of this link's
      // rows inside it. If the window stood still (info 0) but the first row went from 0 to 1, the
      // handler gets -1.
      const int before = first_record_;
      UpdateRange();
      if (event == TDataEvent::deDataSetScroll)
        DataSetScrolled(static_cast<int>(info) + (before - first_record_));
      else if (event == TDataEvent::deLayoutChange)
        LayoutChanged();
      else
        DataSetChanged();
      break;
    }
    case TDataEvent::deUpdateRecord:
      UpdateRecord();
      break;
    case TDataEvent::deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case TDataEvent::deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string& names) {
  if (names == field_names_) return;
  field_names_ = names;
  ActiveChanged();
}

// The old field pointers go first, since they may belong to a dataset that is no longer the
// master. The detail is told only while it is open: of a change when there are master fields to
// follow, otherwise that the link is disabled.
void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active()) {
    try {
      fields_ = DataSet()->GetFieldList(field_names_);
    } catch (...) {
      fields_.clear();
      throw;
    }
  }
  if (!detail_ || !detail_->Active()) return;
  if (Active() && !fields_.empty()) {
    if (OnMasterChange) OnMasterChange(*this);
  } else if (OnMasterDisable) {
    OnMasterDisable(*this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // A pending edit of the detail is posted or cancelled here, before the master leaves the record
  // it belongs to.
  if (detail_ && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  // In dsSetKey the fields hold search keys, not a record the detail could follow.
  if (!DataSource() || DataSource()->State() == TDataSetState::dsSetKey) return;
  if (!detail_ || !detail_->Active() || fields_.empty()) return;
  // A change to a master field outside the link does not concern the detail; null means the whole
  // record changed and passes.
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  if (OnMasterChange) OnMasterChange(*this);
}
