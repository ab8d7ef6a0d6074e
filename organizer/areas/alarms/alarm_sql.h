// The alarm query of each item kind: one row per occurrence of every item of the logged-in
// user that owns an alarm, with the item's description, the occurrence date as AlarmDate and
// the alarm's settings.
#pragma once

#include <array>

class TStringList;

// The item kinds in the order the queue and the alarm list read them: anniversaries,
// expenses, tasks, appointments, planner events.
constexpr std::array<int, 5> kAlarmEntityTypes = {5, 6, 2, 1, 4};

// Appends the lines of the alarm query for entity_type (1, 2, 4, 5 or 6) to sql; any other
// type adds nothing. Columns: Description, AlarmDate, ActivationTime, ActivationCountOffset,
// ActivationPeriodOffset, the five action flags, EntityTypeID, AlarmEnabled and ID (the
// alarm's). The user's id is written into the text.
void BuildAlarmSQL(TStringList& sql, int entity_type);

// The occurrence date column of entity_type's alarm query ("d.EventDate" ...), empty for
// other types.
const char* AlarmDateColumn(int entity_type);
