// The two small interfaces through which a dataset and its text filter meet. Filters are
// parsed and evaluated by the SQL side, which sits above the datasets; so the dataset sees its
// filter only as a TDataSetFilterHook, and the filter sees its table only as a TFilterSource.
// The SQL side's filter manager implements the hook; every table component takes its own
// from the maker the SQL library registers here; the table implements the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/key_entry.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

class TCompoundList;
class TIndexManager;
class TPointerList;

// Where a fixed-size number, date or time field lies in a record image, so that a filter can
// compare it in place: the byte that says whether it holds a value (kNullFlagNull or
// kNullFlagPresent) and the start of its little-endian data.
struct TFieldPlace {
  int NullFlagOffset = 0;
  int DataOffset = 0;
  TFieldType DataType = ftUnknown;
};

// What a filter reads of the table it filters. Field numbers are positions in the table's
// field list.
class TFilterSource {
 public:
  virtual ~TFilterSource() = default;

  virtual std::string FilterTableName() const = 0;
  // The dataset's Filter text and FilterOptions (TFilterOptions bits of platform/db/dataset.h).
  virtual std::string FilterText() const = 0;
  virtual uint8_t FilterOptions() const = 0;
  virtual int FilterFieldCount() const = 0;
  // Name, field type and data-area size (strings: declared size + 1) of field i.
  virtual void FilterFieldInfo(int i, std::string& name, TFieldType& type, int& size) const = 0;
  // Bytes of one record image.
  virtual int FilterRecordSize() const = 0;
  // The table's collation for texts.
  virtual TKeyCompareFunc FilterCollation() const = 0;
  // Fills list with every record address of the current index within the active range, in
  // index order, with record numbers as companions; returns the first record number.
  virtual uint32_t LoadFilterRecordList(TCompoundList& list) = 0;
  // Reads the stored record at address into buffer (FilterRecordSize bytes); false when it
  // cannot be read.
  virtual bool ReadFilterRecord(uint32_t address, uint8_t* buffer) = 0;
  // The stored records at addresses[0..count), from the first on as far as they stand in
  // memory (pages the page cache holds), checked as ReadFilterRecord checks them, without a
  // copy; returns how many images were given (0 here). They stay valid together until the
  // source's next read.
  virtual size_t PeekFilterRecords(const uint32_t* addresses, size_t count,
                                   const uint8_t** images) {
    (void)addresses;
    (void)count;
    (void)images;
    return 0;
  }
  // The stored records at addresses[0..count) are about to be read one by one: their pages
  // are asked of the system together (TQvoDataSet::AskRecordsAhead); advice only, nothing is
  // read. Returns how many pages were not held (0 here).
  virtual size_t AskFilterRecordsAhead(const uint32_t* addresses, size_t count) {
    (void)addresses;
    (void)count;
    return 0;
  }
  // The value of field i in a record image: Null for a null field, a memo read whole.
  virtual void FilterFieldValue(const uint8_t* buffer, int i, Variant& value) = 0;
  // The dataset's current record image.
  virtual const uint8_t* FilterCurrentRecord() = 0;
  // Where field i lies in a record image when it is a readable field of type ftSmallint,
  // ftWord, ftInteger, ftAutoInc, ftFloat, ftDate, ftTime or ftDateTime; false for any other
  // field, whose value only FilterFieldValue gives.
  virtual bool FilterFieldPlace(int i, TFieldPlace& place) const {
    (void)i;
    (void)place;
    return false;
  }
  // Whether an OnFilterRecord handler is installed, and its verdict on the record at address.
  virtual bool HasRecordFilter() const = 0;
  virtual bool CheckRecordFilter(uint32_t address) = 0;
  // The table's working indexes (open), nullptr when it has none.
  virtual TIndexManager* FilterIndexes() = 0;
  // A whole evaluation (index walks and record reads) runs between these two calls, so it
  // sees one state of the table; a source that needs a lock for that takes it here.
  virtual void BeginFilterRead() {}
  virtual void EndFilterRead() {}
};

// Seek modes of FindNearestRecAddr: the dataset's seek types.
enum TFilterSeekMode : int {
  fsBefore = 0,
  fsThisOrBefore = 1,
  fsThisOnly = 2,
  fsThisOrAfter = 3,
  fsAfter = 4,
  fsThisAfterElseBefore = 5,
};

// The dataset's filter: the set of record addresses that pass, computed once, and the
// navigation answers taken from it. Record address 0 means none.
class TDataSetFilterHook {
 public:
  virtual ~TDataSetFilterHook() = default;

  virtual bool Active() const = 0;
  virtual const std::string& FilterText() const = 0;
  virtual uint8_t FilterOptions() const = 0;
  virtual bool QueryMode() const = 0;
  virtual void SetQueryMode(bool value) = 0;
  virtual void SetSqlNullSemantics(bool value) = 0;
  // Builds the filter from table's Filter text and options; false with ErrorText set when
  // the text does not parse (the dataset then raises 10051 with it).
  virtual bool AssignTableFilter(TFilterSource& table) = 0;
  virtual const std::string& ErrorText() const = 0;
  // Drops the result; the filter is no longer in force.
  virtual void Deactivate() = 0;
  // Evaluates the filter again (the table's records changed).
  virtual void Refresh() = 0;
  // Re-reads the table's record size, collation and record filter (the table was reopened).
  virtual void RefreshProvider() = 0;

  // The filtered record nearest to address by mode (TFilterSeekMode); 0 when none.
  virtual uint32_t FindNearestRecAddr(uint32_t address, int mode) = 0;
  // The filtered record n steps from address; 0 when none.
  virtual uint32_t MoveBy(uint32_t address, int n) = 0;
  virtual uint32_t GetFirstLastRecAddr(bool first) = 0;
  // The record number kept beside address (in query mode the address itself); 0 when none.
  virtual uint32_t GetCompanionItem(uint32_t address) = 0;
  virtual bool RecordInFilter(uint32_t address) = 0;
  virtual int GetRecordCount() = 0;
  // The addresses that passed; nullptr without a filter.
  virtual const TPointerList* GetFilteredList() const = 0;
  virtual uint32_t GetFirstRecNo() const = 0;
};

// Puts the dataset's Filter text, FilterOptions and OnFilterRecord handler (as table reports
// them) into force through hook: a filter whose text or options changed, or that has neither
// text nor handler any more, is deactivated; a filter still in force re-reads the table's
// state; otherwise a new one is built. A text that does not parse raises 10051 "Invalid
// filter/filter expression" with the parser's message and position (context
// "TQvoDataSet.InternalSetFilter"), leaving the dataset unfiltered.
void SetDataSetFilter(TDataSetFilterHook& hook, TFilterSource& table);

// Where datasets get their filter manager. The SQL library registers its maker once, when it
// is linked into a program; every table component then takes its own manager from it. In a
// program without the SQL library none is registered, and a table understands no filter
// text (only an OnFilterRecord handler).
using TFilterMgrFactory = std::unique_ptr<TDataSetFilterHook> (*)();
// Replaces the registered maker (nullptr: none).
void RegisterFilterMgrFactory(TFilterMgrFactory factory);
// A new filter manager of the registered maker; nullptr when none is registered.
std::unique_ptr<TDataSetFilterHook> NewFilterMgr();
