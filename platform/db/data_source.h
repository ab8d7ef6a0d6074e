// TDataSource connects a dataset to its consumers (controls, detail datasets) through data
// links. The dataset notifies its data sources of every event; a data source passes them on
// to its links, and a link turns them into calls of its virtual handlers. TMasterDataLink
// is the link a detail dataset uses to follow its master's current record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/dataset.h"

class TDataLink;

class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  // Registers with dataset (leaving the previous one); EDatabaseError "Circular datalinks are
  // not allowed" when dataset is (through its master links) fed by this data source.
  void SetDataSet(TDataSet* dataset);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool value) { auto_edit_ = value; }
  // The dataset's state while enabled and attached, else dsInactive.
  TDataSetState State() const { return state_; }
  // True when dataset's chain of master data sources reaches this data source.
  bool IsLinkedTo(TDataSet* dataset) const;
  // Puts the dataset in edit mode when AutoEdit allows it.
  void Edit();

  // The links attached to this data source.
  const std::vector<TDataLink*>& DataLinks() const { return links_; }

  // Called by the dataset for every data event.
  void DataEvent(TDataEvent event, intptr_t info);

  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

 private:
  friend class TDataLink;
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void NotifyDataLinks(TDataEvent event, intptr_t info);
  void UpdateState();

  TDataSet* dataset_ = nullptr;       // not owned
  std::vector<TDataLink*> links_;     // not owned; links unregister themselves
  bool enabled_ = true;
  bool auto_edit_ = true;
  TDataSetState state_ = TDataSetState::dsInactive;
};

// The consumer side of a data source. Handlers are virtual; the defaults pass scroll and
// layout changes on as DataSetChanged and that on as RecordChanged(nullptr).
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return data_source_ ? data_source_->DataSet() : nullptr; }
  // The data source is attached to an open dataset.
  bool Active() const { return active_; }
  // The dataset is in edit or insert state and can be modified.
  bool Editing() const { return editing_; }
  // Records this consumer shows at once; the dataset's window is at least this big.
  int BufferCount() const { return buffer_count_; }
  void SetBufferCount(int value);
  // Position of the dataset's active record among this consumer's records.
  int ActiveRecord() const;
  // Records of the window this consumer sees.
  int RecordCount() const;
  bool Edit();
  void UpdateRecord();

 protected:
  friend class TDataSource;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

 private:
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  void UpdateRange();

  TDataSource* data_source_ = nullptr;  // not owned
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
  int buffer_count_ = 1;
  int first_record_ = 0;
};

// A link whose owner is a dataset that depends on another (a detail on its master).
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* DetailDataSet() const { return nullptr; }
};

// The master link of a detail dataset: FieldNames names the master's fields; OnMasterChange
// fires whenever the master's current record or one of those fields changes while the link
// is active, OnMasterDisable when the link becomes inactive or loses its fields.
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}

  TDataSet* DetailDataSet() const override { return detail_; }
  const std::string& FieldNames() const { return field_names_; }
  void SetFieldNames(const std::string& names);
  // The master's fields named by FieldNames while the link is active.
  const std::vector<TField*>& Fields() const { return fields_; }

  std::function<void(TMasterDataLink&)> OnMasterChange;
  std::function<void(TMasterDataLink&)> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  TDataSet* detail_;  // not owned; owns this link
  std::string field_names_;
  std::vector<TField*> fields_;  // not owned: fields of the master
};
