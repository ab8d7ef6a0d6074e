// TQvoDatasetBridge: the private dataset through which a table provider reads its table, and
// TDatasetRowSource, the table provider's row source over it. The bridge is an engine dataset
// that is never shown as a platform dataset; the row source walks its current index, loads
// records by address and reads field values from its record buffer, under the read lock of
// the walk it is in, else taking the table's read lock around each read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sql/dataset_filter_source.h"
#include "engine/sql/filter_mgr.h"
#include "engine/sql/filter_optimizer.h"
#include "engine/sql/join_providers.h"
#include "engine/storage/qvo_base_table.h"

// The table provider's private dataset: a base table with nothing of its own; the SQL side
// drives it through the engine operations.
class TQvoDatasetBridge : public TQvoBaseTable {
 public:
  std::string ClassName() const override { return "TQvoDatasetBridge"; }
};

// How an index narrows a look-up: the values bounds fix of the key fields after the looked-up
// one (Equal, in key order), then a range of the next field.
struct TSeekNarrowing {
  std::vector<Variant> Equal;
  TIndexDataInterface::TKeyBound Low;
  TIndexDataInterface::TKeyBound High;
  int Depth() const { return static_cast<int>(Equal.size()) + (Low.Set || High.Set ? 1 : 0); }
};

// The rows of one table of a database, in the order of the table's current index.
// The records a condition of SetExprFilter read and passed are kept as read (up to
// kKeptRecordBytes): a walk that finds the table unchanged since then takes them from there
// instead of reading them again.
class TDatasetRowSource : public TJoinRowSource {
 public:
  static constexpr size_t kKeptRecordBytes = size_t{8} << 20;
  // database: not owned, connected while the source is open.
  TDatasetRowSource(TQvoDataBase* database, bool memory);
  ~TDatasetRowSource() override;

  void SetTableName(const std::string& name) override;
  // Opens the bridge (taking the lock of a walk under way) and reads the record addresses of
  // its current index.
  void Open() override;
  void Close() override;
  bool Active() const override { return bridge_.IsOpen(); }
  TInternalFields& Fields() override { return bridge_.GetInternalFields(); }
  bool First() override;
  bool Next() override;
  TRecordAddress CurrentAddress() const override;
  bool LoadRecordAt(TRecordAddress address) override;
  void GetFieldValue(int field_no, Variant& value) override;
  void GetFieldData(int field_no, TDataHolder& holder) override;
  int RecordCount() override;
  // The collation of the table's indexes.
  TKeyCompareFunc Collation() override { return reader_.FilterCollation(); }
  bool HasIndexForFields(const std::string& names) override;
  void UseIndexForFields(const std::string& names) override;
  // The bridge's Filter text; a text filter runs through a filter manager of its own and the
  // records visited are those both filters accept. A text that does not parse raises 10051.
  std::string FilterText() const override { return bridge_.Filter(); }
  void SetFilterText(const std::string& text) override;
  // Filters through the dataset filter manager, so the table's indexes answer what they can.
  // Qualifiers of the condition's fields are dropped: every field belongs to this table.
  bool SetExprFilter(const TQvoExprNode* root) override;
  // The outermost BeginWalk takes the table's read lock (unless the bridge holds a lock
  // already), or Open does when the source opens later; the outermost EndWalk gives it back.
  // Addresses listed before the lock are read again at their first use when the table's
  // change counter has moved since, and records kept from the filter serve only while the
  // counter is the one seen when they were read.
  void BeginWalk() override;
  void EndWalk() override;
  // Lists the records when an index answers the condition (or the text filter decides);
  // otherwise counts every record of the table without reading one.
  TRowEstimate Estimate() override;
  // The records of the table's current index.
  int64_t TableRows() override;
  // Through an index whose first key field is field (not a text field), while no text filter
  // is set: the first of those that the bounds narrow most (TJoinRowSource::Seek); under the
  // walk's lock, else one taken for the look-up.
  bool CanSeek(const std::string& field) override;
  bool Seek(const std::string& field, const Variant& value,
            const std::vector<TSeekBound>& bounds,
            std::vector<TRecordAddress>& addresses) override;
  // From the entries of a few values of field, taken at even steps through that index: the
  // entries within the bounds over all entries of those values.
  double SeekShare(const std::string& field, const std::vector<TSeekBound>& bounds) override;
  // The index blocks the look-ups will read, level by level, then the records their first
  // leaves list (TIndexDataInterface::AskPrefixRangesAhead, TQvoDataSet::AskRecordsAhead),
  // under the walk's lock, else one taken for it. Values that cannot be looked up are left
  // out; a failure of the advice is left to the look-ups. After a batch that found every page
  // held, none is asked for (0) until the file's page cache misses again.
  size_t SeekAhead(const std::string& field, const std::vector<Variant>& values,
                   const std::vector<TSeekBound>& bounds) override;
  // From the records read ahead of the walk (LoadReadAhead) while they serve, else from the
  // records kept from the filter (up to kMostReadAhead from the current one); once for the
  // positions of each batch.
  bool TakeBatchValues(int field_no, std::vector<Variant>& values) override;
  // The records a batch of look-ups asks for ahead, at most.
  static constexpr size_t kMostSoughtAhead = 4096;
  bool LoadSeekRecord(TRecordAddress address) override;
  // The bridge's record buffer, and the places of its fixed-size number and date fields.
  const uint8_t* CurrentRecordImage() override;
  bool FieldPlace(int field_no, TFieldPlace& place) override;
  // Opens the bridge; its records are listed at their first use. The table's TableID.
  uint32_t OpenForWalk() override;
  bool Reset() override;

  TQvoDatasetBridge& Bridge() { return bridge_; }
  // How many records kept from the filter are at hand, and how many loads they served.
  int KeptRecords() const { return static_cast<int>(kept_addresses_.size()); }
  int KeptRecordLoads() const { return kept_loads_; }
  // How many loads records read ahead of a walk served.
  int ReadAheadLoads() const { return ahead_loads_; }
  // How many record addresses the look-ups of Seek gave.
  int64_t SoughtAddresses() const { return sought_addresses_; }
  // How many pages the batches of SeekAhead asked for that the page cache did not hold.
  int64_t PagesSoughtAhead() const { return pages_sought_ahead_; }
  // The bridge's field index of the field numbered field_no; -1 when it has none.
  int BridgeFieldIndex(int field_no) const;

 private:
  // Runs read under one read lock of the table: the walk's, else one taken for it.
  template <typename Read>
  void UnderFilterRead(Read read);
  // The index Seek looks field up in, and how bounds narrow the look-up there (when
  // narrowing is given); nullptr when none fits.
  TIndexItem* SeekIndex(const std::string& field, const std::vector<TSeekBound>& bounds,
                        TSeekNarrowing* narrowing);
  // BridgeFieldIndex of a field that must exist (EAssertionFailed otherwise).
  int FieldIndexOf(int field_no) const;
  // Opens the bridge dataset and maps its fields, when it is closed.
  void OpenBridge();
  // Loads the record at position_; stepping: reached by First or Next, so that the records
  // after it are read ahead (LoadReadAhead).
  bool LoadCurrent(bool stepping);
  // Reads the addresses of the records to visit: the filter's result, else the whole index;
  // all of them under one lock (the walk's, else one taken for the listing).
  void LoadAddresses();
  void ListAddresses();
  // The walk's read lock, taken when the bridge is open and holds no lock; see BeginWalk.
  void TakeWalkLock();
  // Keeps the image of a record that passed the filter, while there is room.
  void KeepRecord(TRecordAddress address, const uint8_t* image);
  void ForgetKeptRecords();
  // Puts the kept record at address into the bridge's buffer as LoadRecordAt would; false
  // when none may serve.
  bool LoadKeptRecord(TRecordAddress address);
  // Puts the record at position_ into the bridge's buffer from the records read ahead of the
  // walk, reading the next ones together first when it is not among them; false when none
  // may serve (the walk does not hold its own lock, or reading them failed).
  bool LoadReadAhead(TRecordAddress address);
  void ForgetReadAhead() {
    ahead_count_ = 0;
    bridge_.ForgetBlobsAhead();
  }
  // The table's change counter as the bridge last read it.
  uint32_t TableCounter();

  TQvoDatasetBridge bridge_;
  TDataSetFilterSource reader_{bridge_};    // record lists and field values of the bridge
  TQvoExpr filter_;                         // the condition of SetExprFilter, qualifiers dropped
  TFilterMgr filter_mgr_;                   // evaluates filter_ over reader_
  TFilterMgr text_filter_mgr_;              // evaluates the bridge's Filter text over reader_
  std::vector<TRecordAddress> addresses_;   // the table's records in index order
  std::unordered_map<TRecordAddress, int> positions_;  // address -> index into addresses_
  std::vector<int> field_index_;            // FieldNo -> field index, -1 when none
  uint32_t listed_counter_ = 0;             // the table's change counter addresses_ were read at
  int position_ = -1;                       // index into addresses_
  TRecordAddress loaded_ = 0;               // address of the record in the bridge's buffer
  bool sought_ = false;                     // loaded_ came from a Seek, not from addresses_
  int walks_ = 0;                           // BeginWalks not yet ended
  bool walk_locked_ = false;                // the walk's read lock is held
  bool keeping_ = false;                    // the filter runs: records that pass are kept
  // The kept records' addresses, ascending as the filter reads them, and their images one
  // after the other in the same order.
  std::vector<TRecordAddress> kept_addresses_;
  std::vector<uint8_t> kept_;
  size_t kept_size_ = 0;                    // bytes of one record image
  uint32_t kept_counter_ = 0;               // the table's change counter when they were read
  bool kept_valid_ = false;                 // they may serve the walk that holds the lock
  int kept_loads_ = 0;
  int64_t sought_addresses_ = 0;           // see SoughtAddresses
  int64_t pages_sought_ahead_ = 0;         // see PagesSoughtAhead
  // When the last SeekAhead found every page held: the file's page cache's misses then. Until
  // it misses again, the batches' pages are taken as held.
  std::optional<uint64_t> misses_when_all_held_;
  std::string opened_index_;                // the index the bridge opened on
  bool relist_ = false;                     // addresses_ are read again at their first use
  // Records read ahead of a walk that holds its own lock, together (their part page misses
  // cost a system call for many): those at positions [ahead_first_, ahead_first_ +
  // ahead_count_) of addresses_, their stored images one after the other in ahead_. They
  // serve while that lock is held and the table's change counter stays ahead_counter_. The
  // window grows from kFirstReadAhead to kMostReadAhead as the walk reads on.
  static constexpr int kFirstReadAhead = 8;
  static constexpr int kMostReadAhead = 64;
  int ahead_first_ = 0;
  int ahead_count_ = 0;
  int ahead_next_size_ = kFirstReadAhead;
  int ahead_loads_ = 0;
  uint32_t ahead_counter_ = 0;
  // The positions of addresses_ whose values TakeBatchValues gave last: [told_first_,
  // told_end_).
  int told_first_ = 0;
  int told_end_ = 0;
  std::vector<uint8_t> ahead_;
  std::vector<TPieceRead> ahead_pieces_;
  std::vector<const uint8_t*> ahead_records_;  // the images in ahead_, for ReadBlobsAhead
};

// The row source factory of a database's tables.
TJoinRowSourceFactory DatasetRowSourceFactory(TQvoDataBase* database);
