// Breaking a repeating appointment.
#include "organizer/areas/calendar/event_break.h"

#include "organizer/areas/alarms/item_alarm_records.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/table_use.h"

namespace {

// Edits the master row MasterID with change; false when there is no such row.
template <typename Change>
bool EditMaster(const TRepeatingSeries& Series, int MasterID, Change change) {
  return EditRow(*Series.Rows.Master, "ID", Variant(MasterID), change);
}

// The split inside the transaction; false when a row was missing.
bool SplitSeries(const TRepeatingSeries& Series, int MasterID, TDateTime Break) {
  // A failed step doesn't stop the ones after it; the flag only turns the final result to false.
  bool failed = false;
  Variant copy;
  DuplicateRecord(*Series.Rows.Master, "ID", Variant(MasterID), copy);
  const int new_id = copy.AsInteger();
  // Every later step needs the copy's ID, so without one nothing further is touched.
  if (new_id == -1) return false;
  if (!EditMaster(Series, new_id,
                  [&](TDataSet& m) { m.FieldByName(Series.Rows.DateField).SetAsDateTime(Break); }))
    failed = true;
  // With a break on 16 March the old rule gets 15 March as its end, so the two series share no
  // day.
  if (!EditMaster(Series, MasterID, [&](TDataSet& m) { EndRuleUntil(m, Break - 1); })) failed = true;
  {
    TTableUse detail(*Series.Rows.Detail);
    // DateOf drops the time of day, so a row at 09:00 on the break day moves too. Break itself
    // must be a whole day for this.
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName(Series.Rows.DetailMasterField).AsInteger() == MasterID &&
          DateOf(detail->FieldByName(Series.Rows.DateField).AsDateTime()) >= Break) {
        // Only the master reference changes; a moved occurrence keeps its own ID.
        detail->Edit();
        detail->FieldByName(Series.Rows.DetailMasterField).SetAsInteger(new_id);
        detail->Post();
      }
  }
  // Must come after the rows have moved, because the new master has no occurrences before that.
  // Zero counts as none found.
  const TDateTime latest = ItemLatestDate(Series.Rows, new_id);
  if (latest == 0) failed = true;
  if (!EditMaster(Series, new_id, [&](TDataSet& m) {
        m.FieldByName("RepeatDurationFrom").SetAsDateTime(Break);
        // A series without end keeps no end.
        if (!m.FieldByName("RepeatDurationNoEnd").AsBoolean()) EndRuleUntil(m, latest);
      }))
    failed = true;
  CopyRecordCategories(Series.Rows.EntityType, MasterID, new_id);
  CopyItemAlarm(*Series.Rows.Master, new_id);
  return !failed;
}

}  // namespace

TBreakResult BreakRepeatingSeries(const TRepeatingSeries& Series, int DetailID) {
  DeleteAlarmTemp();  // the masters' edit rule must leave their alarms alone
  const int master = ItemMasterIDOfDetail(Series.Rows, DetailID);
  if (master == -1) return TBreakResult::NotFound;
  // Tested before the first-occurrence check, since a sole occurrence would be refused there with
  // the less fitting result.
  if (ItemDetailCount(Series.Rows, master) == 1)
    return RefuseItemBreak(TBreakResult::SingleOccurrence, Series.Noun);
  // Breaking at the first occurrence would move every row and leave the old master empty.
  if (IsFirstItemOccurrence(Series.Rows, DetailID, master))
    return RefuseItemBreak(TBreakResult::FirstOccurrence, Series.Noun);
  const TDateTime day = ItemDetailDate(Series.Rows, DetailID);
  if (day == 0) return FailItemBreak(Series.Noun);
  return RunItemBreak(day, [&] { return SplitSeries(Series, master, day); }, Series.Noun);
}

TBreakResult BreakRepeatingEvent(int DetailID) {
  return BreakRepeatingSeries({EventRows(), "event"}, DetailID);
}
