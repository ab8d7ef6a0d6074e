// The logged-in user's scratch alarm (AlarmTemp) and the Alarms rows made from it: the
// routines through which the data module's master-table rules keep every item's alarm row
// linked to the item. Each opens and closes the tables it uses; a missing row is never an
// error.
#pragma once

#include <functional>

// The user's AlarmTemp row exists.
bool AlarmTempExists();
// Deletes the user's AlarmTemp row when there is one.
void DeleteAlarmTemp();
// The user's AlarmTemp row exists and enables at least one of the five actions.
bool AlarmTempHasAction();
// Appends an Alarms row for entity_type with the twenty alarm settings of the user's scratch
// row and returns its ID; -1 (and no row) when the user has no scratch row. The scratch row
// stays.
int AddAlarmFromTemp(int entity_type);
// Copies the twenty alarm settings of the scratch row over the Alarms row alarm_id; nothing
// when either row is missing.
void UpdateAlarmFromTemp(int alarm_id);
// Deletes the Alarms row alarm_id when there is one.
void DeleteAlarm(int alarm_id);
// Runs append, which appends an item's master row, so that the new item takes the alarm its
// dialog showed: the user's scratch row when there is one, else a copy of the Alarms row
// alarm_id (none when that row is gone or alarm_id is -1); a scratch row made for it goes
// again afterwards.
void AppendWithAlarmOf(int alarm_id, const std::function<void()>& append);
