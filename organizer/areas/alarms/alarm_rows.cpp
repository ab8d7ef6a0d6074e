// Reading alarms, snoozes and quick reminders.
#include "organizer/areas/alarms/alarm_rows.h"

#include <set>
#include <utility>

#include "organizer/areas/alarms/alarm_sql.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// Feeds the logged-in user's rows to a callback, one at a time, with Globals.ResourceID as the key
// throughout. Alarm occurrences take the longer path: AlarmRowsQuery puts together the statement
// and, from the user's alarm offsets, the date bounds, and ForEachAlarmRow runs it on the shared
// qryAlarms. The bounds are a coarse filter on the item's date, so a caller that needs exact
// firings must still work out each fire time. Snoozes and quick reminders share one walk over an
// index range. A row passed to a callback is to be used during that call only; what must last has
// to be copied.
void ForEachUserRow(TQvoTable& table, const std::function<void(const TReminderRow&)>& each) {
  TIndexRange rows(table, "ByResource", {Variant(Globals.ResourceID)});
  TField& id = table.FieldByName("ID");
  TField& when = table.FieldByName("ActivationDateTime");
  TField& message = table.FieldByName("Message");
  for (; !rows->Eof(); rows->Next()) each({id.AsInteger(), when.AsDateTime(), message.AsString()});
}

// The item dates whose occurrences can fire within range by the offsets of the user's
// alarms (every item names an alarm its user made): the dates each offset moves the range's
// ends to, widened by the days a date's own time, the alarm's time and a day cut to a
// shorter month can add. Empty ends are open.
void OccurrenceDates(const TFireRange& range, const TAlarmOffsets& offsets,
                     std::optional<TDateTime>& low, std::optional<TDateTime>& high) {
  // In days. A date's own time and the alarm's time each add less than 1, and a cut from the 31st
  // to the 28th adds 3, which stays below 5. For example, with an offset of one month a range
  // ending on 28 February moves to 28 March, yet an item of 31 March also fires on 28 February.
  constexpr double kMargin = 5;
  bool open_low = false, open_high = !range.To;
  // The bounds span all offsets: the lowest low and the highest high. With offsets of 0 and 3 days
  // and a range of 10 to 11 June, low is 10 - 5 = 5 June and high is 11 + 3 + 5 = 19 June.
  for (const auto& [count, period] : offsets) {
    // An occurrence fires count units before its date: its date lies count units after.
    const std::optional<TDateTime> from = MoveAlarmDate(range.From, -count, period);
    // An end that leaves years 1..9999 for one offset opens that side for all of them, since a
    // bound taken from the other offsets could drop rows that fire.
    if (!from) open_low = true;
    else if (!low || *from - kMargin < *low) low = *from - kMargin;
    // Also keeps the next line from dereferencing an absent To.
    if (open_high) continue;
    const std::optional<TDateTime> to = MoveAlarmDate(*range.To, -count, period);
    if (!to) open_high = true;
    else if (!high || *to + kMargin > *high) high = *to + kMargin;
  }
  // Done after the loop because another offset may have set a bound before or after the one that
  // opened the side.
  if (open_low) low.reset();
  if (open_high) high.reset();
}

}  // namespace

// The set merges alarms with equal offsets, so OccurrenceDates does its date arithmetic once per
// distinct pair.
TAlarmOffsets UserAlarmOffsets() {
  TAlarmOffsets offsets;
  TIndexRange alarms(DataModule().tblAlarms_Alarms, "ByResource", {Variant(Globals.ResourceID)});
  TField& count = alarms->FieldByName("ActivationCountOffset");
  TField& period = alarms->FieldByName("ActivationPeriodOffset");
  for (; !alarms->Eof(); alarms->Next()) offsets.emplace(count.AsInteger(), period.AsInteger());
  return offsets;
}

// Low and High are set exactly when the text names :parm1 and :parm2; ForEachAlarmRow relies on
// this when it fills the parameters. Without a range the statement has no date condition.
TAlarmQuery AlarmRowsQuery(int entity_type, const std::optional<TFireRange>& range) {
  TAlarmQuery q;
  BuildAlarmSQL(q.SQL, entity_type);
  // Leaves before the offsets are read, as an unknown kind or an unbounded query has no use for
  // them.
  if (q.SQL.Empty() || !range) return q;
  const TAlarmOffsets offsets = range->Offsets ? *range->Offsets : UserAlarmOffsets();
  // Empty text tells ForEachAlarmRow to run nothing. If the lines stayed, the query would run
  // without any date bound.
  if (offsets.empty()) {
    // No alarm of the user: none of the user's items can fire.
    q.SQL.Clear();
    return q;
  }
  OccurrenceDates(*range, offsets, q.Low, q.High);
  const std::string column = AlarmDateColumn(entity_type);
  if (q.Low) q.SQL.Add("and " + column + " >= :parm1");
  if (q.High) q.SQL.Add("and " + column + " <= :parm2");
  return q;
}

// The callback runs while qryAlarms stands on the current row, so it must not call ForEachAlarmRow
// itself: that would close the query and replace its statement under this loop.
void ForEachAlarmRow(int entity_type, const std::function<void(const TAlarmRow&)>& each,
                     const std::optional<TFireRange>& range) {
  const TAlarmQuery q = AlarmRowsQuery(entity_type, range);
  if (q.SQL.Empty()) return;
  TQvoQuery& query = DataModule().qryAlarms;
  query.Close();
  query.SetSQL(q.SQL.Text());
  if (q.Low) query.ParamByName("parm1").SetAsDateTime(*q.Low);
  if (q.High) query.ParamByName("parm2").SetAsDateTime(*q.High);
  TTableUse use(query);
  // The fields are looked up by name once, ahead of the loop, and then follow the query from row
  // to row.
  TField& description = query.FieldByName("Description");
  TField& date = query.FieldByName("AlarmDate");
  TField& time = query.FieldByName("ActivationTime");
  TField& count = query.FieldByName("ActivationCountOffset");
  TField& period = query.FieldByName("ActivationPeriodOffset");
  TField& message = query.FieldByName("TypeMessageEnabled");
  TField& kestrum = query.FieldByName("TypeKestrumEnabled");
  TField& sound = query.FieldByName("TypeSoundEnabled");
  TField& program = query.FieldByName("TypeProgramEnabled");
  TField& email = query.FieldByName("TypeEmailEnabled");
  TField& type = query.FieldByName("EntityTypeID");
  TField& enabled = query.FieldByName("AlarmEnabled");
  TField& id = query.FieldByName("ID");
  // One object serves all rows and is overwritten at the next step, so a reference kept by the
  // callback would show later data.
  TAlarmRow row;
  for (query.First(); !query.Eof(); query.Next()) {
    row.Description = description.AsString();
    row.AlarmDate = date.AsDateTime();
    row.ActivationTime = time.AsDateTime();
    row.CountOffset = count.AsInteger();
    row.PeriodOffset = period.AsInteger();
    row.MessageEnabled = message.AsBoolean();
    row.KestrumEnabled = kestrum.AsBoolean();
    row.SoundEnabled = sound.AsBoolean();
    row.ProgramEnabled = program.AsBoolean();
    row.EmailEnabled = email.AsBoolean();
    row.EntityTypeID = type.AsInteger();
    row.AlarmEnabled = enabled.AsBoolean();
    row.ID = id.AsInteger();
    each(row);
  }
}

void ForEachSnoozeRow(const std::function<void(const TReminderRow&)>& each) {
  ForEachUserRow(DataModule().tblAlarms_AlarmSnooze, each);
}

void ForEachQuickReminderRow(const std::function<void(const TReminderRow&)>& each) {
  ForEachUserRow(DataModule().tblAlarms_QuickReminder, each);
}

// Nothing is posted here: the caller fills in its fields and posts the row.
void EditUserRow(TDataSet& table) {
  if (table.Locate("ResourceID", Variant(Globals.ResourceID), 0)) {
    table.Edit();
  } else {
    table.Append();
    table.FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
}
