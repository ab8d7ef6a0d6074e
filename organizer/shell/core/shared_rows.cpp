// Edits and deletions of shared rows.
#include "organizer/shell/core/shared_rows.h"

#include "engine/storage/engine_errors.h"
#include "platform/db/dataset.h"

namespace {

// The engine's answer when the record changed or went since this connection read it.
constexpr int kRecordChanged = 8708;
// Tries before a row that keeps changing counts as an error.
constexpr int kTries = 3;

// Finds the row and runs act on it; a row changed meanwhile is found and tried again.
template <typename Act>
bool OnRowByID(TDataSet& table, int id, Act act) {
  for (int attempt = 1;; ++attempt) {
    if (!table.Locate("ID", Variant(id), 0)) return false;
    try {
      act();
      return true;
    } catch (const EQvoDatabaseError& error) {
      if (error.ErrorCode() != kRecordChanged || attempt == kTries) throw;
    }
  }
}

}  // namespace

bool EditRowByID(TDataSet& table, int id) {
  return OnRowByID(table, id, [&table] { table.Edit(); });
}

bool DeleteRowByID(TDataSet& table, int id) {
  return OnRowByID(table, id, [&table] { table.Delete(); });
}
