// Table components used for the length of a scope.
#include "organizer/shell/core/table_use.h"

TTableUse::TTableUse(TDataSet& table) : table_(table), opened_here_(!table.Active()) {
  if (opened_here_) table_.Open();
}

TTableUse::~TTableUse() {
  if (!opened_here_) return;
  try {
    table_.Close();
  } catch (...) {
    // Closing cancels pending changes; a failure here must not hide the original error.
  }
}

bool TTableUse::Find(const std::string& field, const Variant& value) {
  return table_.Locate(field, value, 0);
}

void DeleteRowsWhere(TDataSet& table, const std::string& field, int value) {
  TTableUse rows(table);  // open while the field is looked up once
  const TField& column = rows->FieldByName(field);
  DeleteRowsMatching(table, [&](TDataSet&) { return !column.IsNull() && column.AsInteger() == value; });
}

void CopyColumns(TDataSet& from, TDataSet& to, const std::vector<TSchemaColumn>& columns) {
  for (const TSchemaColumn& column : columns)
    to.FieldByName(column.Name).SetValue(from.FieldByName(column.Name).Value());
}

TIndexRange::TIndexRange(TQvoTable& table, const std::string& index, const std::vector<Variant>& key)
    : table_(table), use_(table), saved_index_(table.GetIndexName()) {
  table_.SetIndexName(index);
  table_.SetRange(key, key);
}

TIndexRange::~TIndexRange() {
  try {
    if (!table_.Active()) return;
    table_.CancelRange();
    table_.SetIndexName(saved_index_);
  } catch (...) {
    // As closing: a failure here must not hide the original error.
  }
}

TTableReadLock::TTableReadLock(TQvoTable& table) : table_(table) { table_.BeginNestedRead(); }

TTableReadLock::~TTableReadLock() {
  try {
    table_.EndNestedRead();
  } catch (...) {
    // The lock is given back either way; a failure here must not hide the original error.
  }
}
