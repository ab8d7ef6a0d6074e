// Item alarm links.
#include "organizer/areas/alarms/item_alarm_records.h"

#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"

namespace {

// A NULL AlarmID counts as -1, so callers have a single value for "no alarm".
int AlarmIDOf(TDataSet& master) {
  const TField& field = master.FieldByName("AlarmID");
  return field.IsNull() ? -1 : field.AsInteger();
}

}  // namespace

// Find moves the table to the row, and AlarmIDOf then reads from that current row.
int ItemAlarmID(TDataSet& master, int master_id) {
  TTableUse rows(master);
  return rows.Find("ID", Variant(master_id)) ? AlarmIDOf(master) : -1;
}

void RemoveItemAlarm(TDataSet& master, int entity_type, int master_id) {
  int former = -1;
  {
    TTableUse rows(master);
    if (!rows.Find("ID", Variant(master_id))) return;
    // The old ID is kept before the field is overwritten, as it is the only way to the Alarms row.
    // The link is cleared first, so the master row never names an alarm already deleted.
    former = AlarmIDOf(master);
    master.Edit();
    master.FieldByName("AlarmID").SetAsInteger(-1);
    master.Post();
  }
  // The item's dialog, open now, made this change itself: its save must not take it for
  // another program's.
  TRowSnapshot::NoteOwnChange(master, master_id, "AlarmID", Variant(-1));
  if (former == -1) return;
  Assert(dbMod != nullptr, "The data module does not exist", "item_alarm_records");
  TDataSet& alarms = dbMod->tblAlarms;
  TTableUse use(alarms);
  // User, entity type and ID must all match; an alarm with that ID but of another user or kind is
  // left alone.
  for (alarms.First(); !alarms.Eof(); alarms.Next()) {
    if (alarms.FieldByName("ResourceID").AsInteger() == Globals.ResourceID &&
        alarms.FieldByName("EntityTypeID").AsInteger() == entity_type &&
        alarms.FieldByName("ID").AsInteger() == former) {
      alarms.Delete();
      return;
    }
  }
}

void CopyItemAlarm(TDataSet& master, int new_master_id) {
  Assert(dbMod != nullptr, "The data module does not exist", "item_alarm_records");
  TTableUse rows(master);
  if (!rows.Find("ID", Variant(new_master_id))) return;
  const int alarm_id = AlarmIDOf(master);
  if (alarm_id == -1) return;
  Variant duplicate;
  DuplicateRecord(dbMod->tblAlarms, "ID", Variant(alarm_id), duplicate);
  // Without a usable duplicate the row stays as it is.
  if (duplicate.IsNull() || duplicate.AsInteger() == -1) return;
  DeleteAlarmTemp();
  // Looks the row up again, so that the edit does not depend on where the calls in between left
  // the table.
  if (!rows.Find("ID", Variant(new_master_id))) return;
  master.Edit();
  master.FieldByName("AlarmID").SetAsInteger(duplicate.AsInteger());
  master.Post();
}
