// TTableUse: a table or query component put to use for the length of a scope. It opens the
// component when it is closed and closes it again at the end of the scope (also when an
// exception leaves it); a component the caller had open stays open.
#pragma once

#include <string>
#include <vector>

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

// Copies the values (Null included) of the named columns from the current row of from into
// the row to is editing.
void CopyColumns(TDataSet& from, TDataSet& to, const std::vector<TSchemaColumn>& columns);
