// The link between an item's master row and its Alarms row, as the item dialogs and the
// breaking of repeating items keep it: the master row's AlarmID (-1: no alarm). Each routine
// opens and closes the tables it uses; a missing row is never an error.
#pragma once

class TDataSet;

// The AlarmID of the master row with that ID; -1 when there is no such row.
int ItemAlarmID(TDataSet& master, int master_id);
// Sets the master row's AlarmID to -1, then deletes the user's Alarms row of entity_type that
// it named. The caller deletes the scratch alarm first, so that the master table's edit rule
// does not act on it.
void RemoveItemAlarm(TDataSet& master, int entity_type, int master_id);
// After a repeating item was split and its master row copied (new_master_id), gives the copy
// an alarm of its own: a duplicate of the Alarms row it still names. The scratch alarm is
// deleted first (the edit rule would copy it over the duplicate).
void CopyItemAlarm(TDataSet& master, int new_master_id);
