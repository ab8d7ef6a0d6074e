// Versions of tables, and the watch of a view on them.
#include "organizer/shell/core/table_watch.h"

#include "engine/storage/qvo_table.h"
#include "engine/storage/table_def.h"
#include "engine/storage/table_header.h"
#include "organizer/shell/core/table_use.h"

uint32_t TableVersion(TQvoTable& table) {
  TTableUse use(table);
  // Taking the read lock reads the table's header from the file again.
  TTableReadLock lock(table);
  const TTableHeader* header = table.TableDef().TableHeader();
  return header ? header->UpdateCounter() : 0;
}

void TTableWatch::Seen() {
  for (TQvoTable* table : tables_()) seen_[table] = TableVersion(*table);
}

bool TTableWatch::Changed() const {
  for (TQvoTable* table : tables_()) {
    const auto seen = seen_.find(table);
    if (seen != seen_.end() && seen->second != TableVersion(*table)) return true;
  }
  return false;
}
