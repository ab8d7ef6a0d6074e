// TTableUse: a table or query component put to use for the length of a scope. It opens the
// component when it is closed and closes it again at the end of the scope (also when an
// exception leaves it); a component the caller had open stays open.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/qvo_table.h"
#include "organizer/shell/core/organizer_schema.h"
#include "platform/db/dataset.h"

class TTableUse {
 public:
  explicit TTableUse(TDataSet& table);
  ~TTableUse();
  TTableUse(const TTableUse&) = delete;
  TTableUse& operator=(const TTableUse&) = delete;

  TDataSet& operator*() const { return table_; }
  TDataSet* operator->() const { return &table_; }

  // Makes the first row whose field equals value exactly (case-sensitive, whole value)
  // current; false when no row does.
  bool Find(const std::string& field, const Variant& value);

 private:
  TDataSet& table_;
  bool opened_here_;
};

// Finds the first row of table whose field equals value, lets change write into it and posts
// it; false, with nothing changed, when no row matches.
template <typename Change>
bool EditRow(TDataSet& table, const std::string& field, const Variant& value, Change change) {
  TTableUse row(table);
  if (!row.Find(field, value)) return false;
  row->Edit();
  change(*row);
  row->Post();
  return true;
}

// Walks table from its first row and deletes each row match accepts; after a delete the
// following row is current.
template <typename Match>
void DeleteRowsMatching(TDataSet& table, Match match) {
  TTableUse rows(table);
  rows->First();
  while (!rows->Eof()) {
    if (match(*rows))
      rows->Delete();
    else
      rows->Next();
  }
}

// Deletes every row of table whose integer field equals value, walking the whole table.
void DeleteRowsWhere(TDataSet& table, const std::string& field, int value);

// TIndexRange: a table component put to use (as TTableUse) on one of its indexes, limited to
// the rows whose leading index fields equal key. At the end of the scope the index the table
// had comes back, without a range.
class TIndexRange {
 public:
  TIndexRange(TQvoTable& table, const std::string& index, const std::vector<Variant>& key);
  ~TIndexRange();
  TIndexRange(const TIndexRange&) = delete;
  TIndexRange& operator=(const TIndexRange&) = delete;

  TQvoTable& operator*() const { return table_; }
  TQvoTable* operator->() const { return &table_; }
  // Limits the table to the rows of another key, from the first of them.
  void MoveTo(const std::vector<Variant>& key) { table_.SetRange(key, key); }

 private:
  TQvoTable& table_;
  TTableUse use_;
  std::string saved_index_;
};

// TTableReadLock: one read lock on an open table for the length of a scope that reads it many
// times in a row (a look-up for each row of a list), where each read would otherwise take the
// table's lock and give it back, two calls to the system apiece. The reads inside see one
// state of the table; other programs' writes to it wait for the end of the scope. A lock the
// table holds already (a transaction's) stays as it is. REQUIRES: the table is open.
class TTableReadLock {
 public:
  explicit TTableReadLock(TQvoTable& table);
  ~TTableReadLock();
  TTableReadLock(const TTableReadLock&) = delete;
  TTableReadLock& operator=(const TTableReadLock&) = delete;

 private:
  TQvoTable& table_;
};

// Deletes the rows of the current range of rows that match accepts.
template <typename Match>
void DeleteRangeRowsMatching(TIndexRange& rows, Match match) {
  while (!rows->Eof()) {
    if (match(*rows))
      rows->Delete();
    else
      rows->Next();
  }
}
// Deletes the rows of table's index range key (see TIndexRange) that match accepts.
template <typename Match>
void DeleteRangeRowsMatching(TQvoTable& table, const std::string& index,
                             const std::vector<Variant>& key, Match match) {
  TIndexRange rows(table, index, key);
  DeleteRangeRowsMatching(rows, match);
}

// Copies the values (Null included) of the named columns from the current row of from into
// the row to is editing.
void CopyColumns(TDataSet& from, TDataSet& to, const std::vector<TSchemaColumn>& columns);
