// Versions of tables, and the watch of a view on them.
#include "organizer/shell/core/table_watch.h"

#include <map>
#include <memory>

#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/table_def.h"
#include "engine/storage/table_header.h"
#include "organizer/shell/core/table_use.h"

namespace {

// A second component on each table looked at, kept open: a look then costs a read lock and
// the table's header, where opening the table each time would cost reading its definition.
// It follows the component's database and table name, and goes with the program.
std::map<const TQvoTable*, std::unique_ptr<TQvoTable>>& Lookouts() {
  static std::map<const TQvoTable*, std::unique_ptr<TQvoTable>> lookouts;
  return lookouts;
}

TQvoTable& LookoutOn(TQvoTable& table) {
  std::unique_ptr<TQvoTable>& lookout = Lookouts()[&table];
  if (!lookout || lookout->DataBase() != table.DataBase() || lookout->TableName() != table.TableName()) {
    lookout = std::make_unique<TQvoTable>();
    lookout->SetDataBase(table.DataBase());
    lookout->SetTableName(table.TableName());
  }
  if (!lookout->Active()) lookout->Open();
  return *lookout;
}

}  // namespace

uint32_t TableVersion(TQvoTable& table) {
  TQvoTable& lookout = LookoutOn(table);
  // Taking the read lock reads the table's header from the file again.
  TTableReadLock lock(lookout);
  const TTableHeader* header = lookout.TableDef().TableHeader();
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
