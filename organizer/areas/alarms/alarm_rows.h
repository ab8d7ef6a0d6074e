// Reading the logged-in user's alarms, snoozed firings and quick reminders: the rows the
// queue is built from and the alarm list shows. Each routine opens the data module's
// component it uses and closes it again. Also the writing of the user's own row of a
// one-row-per-user table (AlarmTemp, AlarmsMRU).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

class TDataSet;

#include "platform/core/date_time.h"
#include "platform/core/string_list.h"

// One row of an alarm query: one occurrence of an item that owns an alarm.
struct TAlarmRow {
  std::string Description;
  TDateTime AlarmDate = 0;       // the occurrence's date
  TDateTime ActivationTime = 0;  // time of day of the firing
  int CountOffset = 0;           // ActivationCountOffset
  int PeriodOffset = 0;          // ActivationPeriodOffset
  bool MessageEnabled = false;
  bool KestrumEnabled = false;
  bool SoundEnabled = false;
  bool ProgramEnabled = false;
  bool EmailEnabled = false;
  int EntityTypeID = 0;
  bool AlarmEnabled = false;
  int ID = 0;  // the alarm's
};

// A snoozed firing or a quick reminder.
struct TReminderRow {
  int ID = 0;
  TDateTime ActivationDateTime = 0;
  std::string Message;
};

// The (ActivationCountOffset, ActivationPeriodOffset) pairs of the logged-in user's alarms,
// read through their ByResource index.
using TAlarmOffsets = std::set<std::pair<int, int>>;
TAlarmOffsets UserAlarmOffsets();

// Fire times of interest: from From on, up to To when it is given. Offsets: the user's alarm
// offsets when the caller read them already for several kinds (else they are read).
struct TFireRange {
  TDateTime From = 0;
  std::optional<TDateTime> To;
  const TAlarmOffsets* Offsets = nullptr;
};

// The statement ForEachAlarmRow runs: the lines of BuildAlarmSQL, with a range also the
// lines "and <occurrence date> >= :parm1" and "... <= :parm2" for the bounds that are given;
// with a range and no alarm of the user, none (no item of the user can fire).
struct TAlarmQuery {
  TStringList SQL;
  std::optional<TDateTime> Low;   // parm1
  std::optional<TDateTime> High;  // parm2
};
TAlarmQuery AlarmRowsQuery(int entity_type, const std::optional<TFireRange>& range);

// Calls each for every row of entity_type's alarm query (BuildAlarmSQL) run through qryAlarms.
// With a range, the query also leaves out occurrences whose date no alarm of the user could
// move into it; every row that can fire in the range is still passed (and possibly others).
void ForEachAlarmRow(int entity_type, const std::function<void(const TAlarmRow&)>& each,
                     const std::optional<TFireRange>& range = std::nullopt);

// Calls each for every AlarmSnooze or QuickReminder row of the user, in table order.
void ForEachSnoozeRow(const std::function<void(const TReminderRow&)>& each);
void ForEachQuickReminderRow(const std::function<void(const TReminderRow&)>& each);

// Puts the user's row of a one-row-per-user table (found by ResourceID) into edit mode, or
// appends one with the user's ResourceID when there is none. REQUIRES: table open.
void EditUserRow(TDataSet& table);
