// The dataset filter manager and the two classes that bind a filter evaluator to one table.
// TFilterMgr holds the set of record addresses that pass a dataset's filter, computed once by
// a TQvoFilterEvaluator over the table's current index, and answers the dataset's navigation
// questions from it: first and last filtered record, moves by N, the filtered record nearest
// to an address, membership and counts. An OnFilterRecord handler is not part of that set; it
// is asked record by record whenever the manager walks the set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sql/expr_data_provider.h"
#include "engine/sql/filter_evaluator.h"
#include "engine/sql/table_list.h"
#include "engine/storage/filter_hook.h"

// The data provider over one table: field values of the record it loaded (or of the table's
// current record), the table's records of its current index, its record filter.
class TQvoExprDBDataProvider : public TQvoExprDataProvider {
 public:
  // Binds the provider to table (not owned; must outlive it): copies the field list, the
  // collation and the record-filter flag and sizes the record buffer.
  // REQUIRES: table (else EAssertionFailed "ExprDBDataProvider - source table is not assigned").
  void SetSourceTable(TFilterSource* table);
  TFilterSource* Source() const { return source_; }

  // From the table's current record when UseTableBuffer, else from the loaded record.
  void GetFieldValue(int field_no, Variant& value) override;
  void LoadRecordList(TCompoundList& list) override;
  void Prepare() override;
  // Re-reads collation, record-filter flag and record size from the table.
  void RefreshRecordBuffer() override;
  bool LoadRecord(TRecordAddress address) override;
  const uint8_t* LoadedRecordImage() override;
  int PeekRecords(const TRecordAddress* addresses, int count, const uint8_t** images) override;
  size_t AskRecordsAhead(const TRecordAddress* addresses, int count) override;
  bool FieldPlace(int field_no, TFieldPlace& place) override;
  bool FilterRecord(TRecordAddress address) override;
  // This provider for its table's name (a field written with the table's name as its
  // qualifier, as in UPDATE t SET a = t.b); nullptr for any other.
  TQvoExprDataProvider* FindSource(const std::string& name) override;

  void SetUseTableBuffer(bool value) { use_table_buffer_ = value; }
  bool UseTableBuffer() const { return use_table_buffer_; }
  // Copies the table's current record into the provider's record buffer.
  void LoadFromTableBuffer();

 private:
  TFilterSource* source_ = nullptr;    // not owned
  std::vector<uint8_t> record_buffer_;  // one record image of the table
  bool use_table_buffer_ = false;
};

// A filter evaluator bound to one table: its provider, a table list naming the table with the
// provider's fields (so filter texts name fields without a prefix) and one index query per
// index of the table, in index order.
class TQvoFilterEvaluator : public TQvoBaseFilterEvaluator {
 public:
  // table: not owned; must outlive the evaluator.
  explicit TQvoFilterEvaluator(TFilterSource* table);

  TQvoExprDBDataProvider& DBProvider() { return provider_; }

 private:
  TQvoExprDBDataProvider provider_;
  TTableList tables_;
};

// The filter of one dataset, plugged into it as its filter hook. A new filter always gets a
// new evaluator; the result is a snapshot until Refresh. Owns its evaluator.
class TFilterMgr : public TDataSetFilterHook {
 public:
  TFilterMgr() = default;
  ~TFilterMgr() override;
  TFilterMgr(const TFilterMgr&) = delete;
  TFilterMgr& operator=(const TFilterMgr&) = delete;

  bool Active() const override { return active_; }
  const std::string& FilterText() const override { return filter_text_; }
  void SetFilterText(const std::string& text) { filter_text_ = text; }
  uint8_t FilterOptions() const override { return filter_options_; }
  void SetFilterOptions(uint8_t options) { filter_options_ = options; }
  bool QueryMode() const override { return query_mode_; }
  void SetQueryMode(bool value) override { query_mode_ = value; }
  bool SqlNullSemantics() const { return sql_null_semantics_; }
  void SetSqlNullSemantics(bool value) override { sql_null_semantics_ = value; }
  const std::string& ErrorText() const override { return error_text_; }

  // A new evaluator over table with its Filter text and options; true and active when the
  // text parses, else false with ErrorText.
  bool AssignTableFilter(TFilterSource& table) override;
  // A new evaluator over bridge filtering by expr (copied), with replace; active afterwards.
  void AssignExprFilter(TFilterSource& bridge, const TQvoExpr* expr, bool replace);
  void Deactivate() override;
  void Refresh() override;
  void RefreshProvider() override;

  uint32_t FindNearestRecAddr(uint32_t address, int mode) override {
    return InternalFindNearestRecAddr(address, mode);
  }
  // Mode 0 before, 1 this or before, 2 this only, 3 this or after, 4 after, 5 this, else
  // after, else before. Modes that search the master list raise 8581 in query mode.
  uint32_t InternalFindNearestRecAddr(uint32_t address, int mode);
  uint32_t MoveBy(uint32_t address, int n) override;
  uint32_t GetFirstLastRecAddr(bool first) override;
  uint32_t GetCompanionItem(uint32_t address) override;
  bool RecordInFilter(uint32_t address) override;
  int GetRecordCount() override;
  const TPointerList* GetFilteredList() const override;
  // REQUIRES: an evaluator (else EAssertionFailed "ExprFilter is not assigned").
  uint32_t GetFirstRecNo() const override;

  TQvoFilterEvaluator* Evaluator() const { return evaluator_.get(); }
  // Given to every evaluator of this manager (see TQvoBaseFilterEvaluator).
  void SetPassedRecordSink(TPassedRecordSink sink);

 private:
  // A new evaluator over table with the manager's settings.
  void NewEvaluator(TFilterSource& table);
  // Marks the position maps out of date: they are rebuilt from the evaluator's lists when a
  // position is first asked for (many filters are only walked in order, never searched).
  void IndexLists();
  // Empty position maps that stay empty until IndexLists: no address has a position.
  void ForgetPositions();
  void CheckEvaluator() const;
  // Whether the record at address passes the OnFilterRecord handler (true without one).
  bool Accepted(uint32_t address);
  bool InFilterAndAccepted(uint32_t address);
  bool HasRecordFilter() const;
  uint32_t FindPrior(int position);
  uint32_t FindNext(int position);
  int MasterPosition(uint32_t address) const;
  int FilteredPosition(uint32_t address) const;

  bool active_ = false;
  std::string filter_text_;
  uint8_t filter_options_ = 0;
  bool query_mode_ = false;
  bool sql_null_semantics_ = false;
  TPassedRecordSink passed_;  // given to each new evaluator
  std::string error_text_;
  std::unique_ptr<TQvoFilterEvaluator> evaluator_;  // owned; none until a filter is assigned
  // address -> master list position; built on first use after IndexLists
  mutable std::unordered_map<uint32_t, int> master_positions_;
  mutable bool master_positions_built_ = false;
  // address -> filtered list position; built on first use after IndexLists
  mutable std::unordered_map<uint32_t, int> filtered_positions_;
  mutable bool filtered_positions_built_ = false;
};
