// Scratch alarms and the Alarms rows made from them.
#include "organizer/shell/core/alarm_records.h"

#include <functional>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"

namespace {

// On success the table stands on the user's row, and the callers read, copy or delete that current
// row.
bool FindUserRow(TTableUse& table) { return table.Find("ResourceID", Variant(Globals.ResourceID)); }

}  // namespace

bool AlarmTempExists() {
  TTableUse temp(DataModule().tblAlarmTemp);
  return FindUserRow(temp);
}

void DeleteAlarmTemp() {
  TTableUse temp(DataModule().tblAlarmTemp);
  if (FindUserRow(temp)) temp->Delete();
}

bool AlarmTempHasAction() {
  TTableUse temp(DataModule().tblAlarmTemp);
  if (!FindUserRow(temp)) return false;
  // One enabled action is enough; a scratch row with all five switched off counts as having none.
  for (const char* action : {"TypeMessageEnabled", "TypeKestrumEnabled", "TypeSoundEnabled",
                             "TypeProgramEnabled", "TypeEmailEnabled"})
    if (temp->FieldByName(action).AsBoolean()) return true;
  return false;
}

int AddAlarmFromTemp(int entity_type) {
  TTableUse temp(DataModule().tblAlarmTemp);
  if (!FindUserRow(temp)) return -1;
  // Alarms is touched only once the scratch row is found, so the -1 path leaves no half-filled row
  // behind.
  TTableUse alarms(DataModule().tblAlarms);
  alarms->Append();
  alarms->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  alarms->FieldByName("EntityTypeID").SetAsInteger(entity_type);
  CopyColumns(*temp, *alarms, AlarmActionFields());
  alarms->Post();
  // Read after Post, while the table still stands on the new row.
  return alarms->FieldByName("ID").AsInteger();
}

void UpdateAlarmFromTemp(int alarm_id) {
  TTableUse temp(DataModule().tblAlarmTemp);
  if (!FindUserRow(temp)) return;
  TTableUse alarms(DataModule().tblAlarms);
  if (!alarms.Find("ID", Variant(alarm_id))) return;
  alarms->Edit();
  CopyColumns(*temp, *alarms, AlarmActionFields());
  alarms->Post();
}

void DeleteAlarm(int alarm_id) {
  TTableUse alarms(DataModule().tblAlarms);
  if (alarms.Find("ID", Variant(alarm_id))) alarms->Delete();
}

// With an ID of -1, a missing alarm row or a scratch row already present, append simply runs with
// things as they are. Otherwise a temporary scratch row is posted first, and the inner block ends
// both table uses before append starts.
void AppendWithAlarmOf(int alarm_id, const std::function<void()>& append) {
  bool made = false;
  if (alarm_id != -1) {
    TTableUse alarms(DataModule().tblAlarms);
    TTableUse temp(DataModule().tblAlarmTemp);
    if (alarms.Find("ID", Variant(alarm_id)) && !FindUserRow(temp)) {
      temp->Append();
      temp->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
      CopyColumns(*alarms, *temp, AlarmActionFields());
      temp->Post();
      // Set only for a row posted here, so a scratch row the user already had is not deleted
      // below.
      made = true;
    }
  }
  append();
  // Harmless when append has already removed the row, since the deletion looks for it first.
  if (made) DeleteAlarmTemp();
}
