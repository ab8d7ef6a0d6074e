// TQvoTable: the table component forms place. A base table with a table name, the current
// index chosen by name or by field names, key searches (SetKey/GotoKey, FindKey), ranges
// over the current index and a master-detail link that keeps a range on the master's values.
// TBlobStream: the memory stream the engine's tables hand out for blob fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/qvo_base_table.h"
#include "engine/storage/restructure_defs.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/stream.h"
#include "platform/db/data_source.h"

class TQvoTable : public TQvoBaseTable {
 public:
  TQvoTable();
  // Closes the table and frees the master link.
  ~TQvoTable() override;

  std::string ClassName() const override { return "TQvoTable"; }
  void Loaded() override;

  bool StoreDefs() const { return store_defs_; }
  void SetStoreDefs(bool value) { store_defs_ = value; }

  // ---- current index
  // CurrentIndexName, but empty while the hidden record-number index is current.
  std::string GetIndexName() const;
  // Makes name current; on an open table 9997 for a name without IndexDefs entry, then the
  // range is dropped and the table goes to its first record.
  void SetIndexName(const std::string& name);
  std::string IndexFieldNames() const;
  // Open: makes the index starting with fields current (9997 when none); closed: stored.
  void SetIndexFieldNames(const std::string& fields);
  // The field of the current index's i-th key field.
  TField* GetIndexField(int i);
  // Assigns values to the leading fields of index_name; returns how many were assigned.
  int SetIndexFields(const std::vector<Variant>& values, const std::string& index_name);

  // ---- key searches and ranges
  // Enters dsSetKey: field assignments go into the key buffer.
  void SetKey();
  // Exact search for the key buffer over the assigned leading fields; stays near the
  // previous record when nothing matches.
  bool GotoKey();
  bool FindKey(const std::vector<Variant>& values);
  void SetRange(const std::vector<Variant>& start_values, const std::vector<Variant>& end_values);
  void CancelRange();

  // ---- master-detail
  TDataSource* GetMasterSource() const { return master_link_->DataSource(); }
  // Platform error "Circular datalinks are not allowed" when this table feeds source.
  void SetMasterSource(TDataSource* source);
  std::string GetMasterFields() const { return master_link_->FieldNames(); }
  void SetMasterFields(const std::string& value) { master_link_->SetFieldNames(value); }
  void ApplyMasterRange(const std::vector<TField*>& master_fields);
  void RefreshMasterRange();
  void UpdateMasterRange() override;
  TDataSource* GetDataSource() override { return master_link_->DataSource(); }
  void GetDetailLinkFields(std::vector<TField*>& master_fields,
                           std::vector<TField*>& detail_fields) override;

  // ---- restructure (table_maintenance.cpp)
  // The editable new structure: copies of FieldDefs (with FieldDefs as their prior
  // definitions) and IndexDefs, made on first use and kept until the table opens again.
  TRestructureFieldDefs& GetRestructureFieldDefs();
  TRestructureIndexDefs& GetRestructureIndexDefs();
  // Changes the closed disk table to the restructure definitions and options; returns the
  // number of records or fields that failed to copy. 10766 memory tables, 10112 without a
  // database, 10122 in a transaction, 10029 a blob size outside 64..65536.
  int RestructureTable(const TRestructureOptions& options);

 protected:
  void DefChanged() override { store_defs_ = true; }
  void DoOnNewRecord() override;
  void InternalOpen() override;

 private:
  void MasterChanged();
  void MasterDisabled();
  // Runs body in the temporary dsSetKey state with key mode; both restored afterwards.
  template <class Fn>
  void InSetKeyState(int key_mode, Fn body);
  // Exact search of the key buffer over count leading fields (all when 0).
  bool FindKeyBuffer(int count);
  // Brings the window to the record a key search found, with the scroll events.
  void ScrollToFoundKey();

  std::unique_ptr<TRestructureFieldDefs> restructure_fields_;   // owned; see GetRestructure...
  std::unique_ptr<TRestructureIndexDefs> restructure_indexes_;  // owned
  std::string index_field_names_;  // field list given while closed
  bool store_defs_ = false;
  int key_field_count_ = 0;  // leading key fields assigned in dsSetKey
  std::unique_ptr<TMasterDataLink> master_link_;  // owned
};

// The content of one blob field of a table's active record buffer. Reading streams load the
// field's content (from the blob cache when browsing); a write stream starts empty; a stream
// opened for reading and writing starts with the content and keeps what is written to it.
// Whatever a writing stream holds is stored into the record buffer when it is destroyed or
// Flush is called; errors of that store raise from Flush and go to the dataset's exception
// handler from the destructor.
class TBlobStream : public TMemoryStream {
 public:
  // REQUIRES: field belongs to a TQvoBaseTable (EAssertionFailed otherwise).
  TBlobStream(TField* field, TBlobStreamMode mode);
  // The same for a field of table, known to the caller.
  TBlobStream(TField* field, TBlobStreamMode mode, TQvoBaseTable* table);
  ~TBlobStream() override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Stores a written content into the record buffer now.
  void Flush();
  bool Opened() const { return opened_; }

 private:
  TField* field_;         // not owned
  TQvoBaseTable* table_;  // not owned
  TBlobStreamMode mode_;
  bool written_ = false;
  uint8_t* record_buffer_ = nullptr;  // the table's buffer this stream belongs to; not owned
  bool opened_ = false;
};
