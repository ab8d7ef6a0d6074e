// The evaluator's view of data. TQvoExprDataProvider delivers the fields of the record it has
// loaded (one table for a dataset filter, a tree of tables for a join) and loads records by
// address; TExprSubQueryProvider runs a sub-query and lets the evaluator walk its rows.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sql/expr_tree.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/filter_hook.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/record_layout.h"
#include "platform/db/variant.h"

// A 32-bit record address (a byte offset in the database file, or a memory address for memory
// tables); 0 is none. Record lists carry it as the item pointer of a TCompoundList.
using TRecordAddress = uint32_t;

inline void* RecordAddressToItem(TRecordAddress address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}
inline TRecordAddress ItemToRecordAddress(const void* item) {
  return static_cast<TRecordAddress>(reinterpret_cast<uintptr_t>(item));
}

// Source of field values for expression evaluation. The base class holds the field list and
// answers as an empty source; table and join providers override what they deliver.
class TQvoExprDataProvider {
 public:
  TQvoExprDataProvider() = default;
  virtual ~TQvoExprDataProvider() = default;
  TQvoExprDataProvider(const TQvoExprDataProvider&) = delete;
  TQvoExprDataProvider& operator=(const TQvoExprDataProvider&) = delete;

  // The provider's field list.
  virtual TInternalFields& GetFields() { return fields_; }
  // The loaded record's value of field field_no (TInternalFieldItem::FieldNo); Null for a
  // field that holds no value. The base gives Unassigned.
  virtual void GetFieldValue(int field_no, Variant& value) {
    (void)field_no;
    value = Variant();
  }
  // Fills list with the addresses of the provider's records (companions: record numbers).
  virtual void LoadRecordList(TCompoundList& list) { (void)list; }
  virtual void Prepare() {}
  virtual void RefreshRecordBuffer() {}
  // Makes the record at address the loaded record; false when it cannot be read.
  virtual bool LoadRecord(TRecordAddress address) {
    (void)address;
    return false;
  }
  // The field item of name in this source; table_token (may be nullptr) is the qualifier
  // written in the expression. The base looks name up in the field list, ignoring the token.
  virtual const TInternalFieldItem* FindField(const TParserToken* table_token,
                                              const std::string& name) {
    (void)table_token;
    return fields_.FindField(name);
  }
  // The provider that delivers the fields of the table named or aliased name; the base knows
  // none.
  virtual TQvoExprDataProvider* FindSource(const std::string& name) {
    (void)name;
    return nullptr;
  }
  // The loaded record's image, for readers that compare fixed-size fields in place; nullptr
  // (the base) when the provider has none.
  virtual const uint8_t* LoadedRecordImage() { return nullptr; }
  // The stored images of the records at addresses[0..count), from the first on as far as
  // they stand in memory already, checked as LoadRecord checks them, without loading them;
  // returns how many images were given (0: the first is not at hand, or the provider gives
  // none, the base). They stay valid together until the provider's next load or read.
  virtual int PeekRecords(const TRecordAddress* addresses, int count, const uint8_t** images) {
    (void)addresses;
    (void)count;
    (void)images;
    return 0;
  }
  // The records at addresses[0..count) are about to be loaded one by one: the provider may
  // have their pages read together ahead of the loads (TFilterSource::AskFilterRecordsAhead).
  // Advice only; returns how many pages were not held (0: the base, which asks nothing).
  virtual size_t AskRecordsAhead(const TRecordAddress* addresses, int count) {
    (void)addresses;
    (void)count;
    return 0;
  }
  // Where field field_no lies in that image (see TFilterSource::FilterFieldPlace); false (the
  // base) when its value comes only through GetFieldValue.
  virtual bool FieldPlace(int field_no, TFieldPlace& place) {
    (void)field_no;
    (void)place;
    return false;
  }
  // Whether the dataset's own record filter accepts the record at address.
  virtual bool FilterRecord(TRecordAddress address) {
    (void)address;
    return false;
  }

  // The collation for texts: (text1, text2, length1, length2, case_insensitive, partial).
  TKeyCompareFunc CompareFunction() const { return compare_; }
  void SetCompareFunction(TKeyCompareFunc compare) { compare_ = compare; }
  bool RecordFilter() const { return record_filter_; }
  void SetRecordFilter(bool value) { record_filter_ = value; }
  int FirstRecordNumber() const { return first_record_number_; }
  void SetFirstRecordNumber(int number) { first_record_number_ = number; }

 private:
  TInternalFields fields_;             // owned
  TKeyCompareFunc compare_ = nullptr;  // the table's or database's collation
  bool record_filter_ = false;         // the dataset has an OnFilterRecord event
  int first_record_number_ = 0;        // number of the first record of LoadRecordList
};

// The sub-query provider as the evaluator uses it: Execute runs the sub-query and returns true
// when its result is open and on its first row; the rows are then read through the operations
// below. The query side derives its sub-query provider from this class and answers them from
// its result dataset.
class TExprSubQueryProvider : public TCustomExprNodeDataProvider {
 public:
  virtual int RecordCount() = 0;
  virtual int FieldCount() = 0;
  // The first field's value in the current row.
  virtual Variant FirstFieldValue() = 0;
  // True past the last row.
  virtual bool Eof() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
};
