// Breaking a repeating planner event.
#include "organizer/areas/planner/planner_break.h"

#include "organizer/areas/alarms/item_alarm_records.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/recurrence/item_break.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

namespace {

// Edits the master row MasterID with change; false when there is no such row.
template <typename Change>
bool EditMaster(int MasterID, Change change) {
  return EditRow(dbMod->tblPlannerMaster, "ID", Variant(MasterID), change);
}

// Moves the occurrences of MasterID that begin on or after Break to NewID. An occurrence is
// moved whole: all its day rows carry its first day as StartDate.
void MoveOccurrences(int MasterID, int NewID, TDateTime Break) {
  TTableUse detail(dbMod->tblPlannerDetail);
  for (detail->First(); !detail->Eof(); detail->Next())
    if (detail->FieldByName("PlannerMasterID").AsInteger() == MasterID &&
        DateOf(detail->FieldByName("StartDate").AsDateTime()) >= Break) {
      detail->Edit();
      detail->FieldByName("PlannerMasterID").SetAsInteger(NewID);
      detail->Post();
    }
}

// Steps of the split inside the transaction; false when a row was missing.
bool SplitEvent(int MasterID, TDateTime Start, TDateTime End) {
  bool failed = false;
  Variant copy;
  DuplicateRecord(dbMod->tblPlannerMaster, "ID", Variant(MasterID), copy);
  const int new_id = copy.AsInteger();
  if (new_id == -1) return false;
  if (!EditMaster(new_id, [&](TDataSet& m) {
        m.FieldByName("StartDate").SetAsDateTime(Start);
        m.FieldByName("EndDate").SetAsDateTime(End);
      }))
    failed = true;
  if (!EditMaster(MasterID, [&](TDataSet& m) { EndRuleUntil(m, Start - 1); })) failed = true;
  MoveOccurrences(MasterID, new_id, Start);
  const TDateTime latest = PlannerLatestDate(new_id);
  if (latest == 0) failed = true;
  if (!EditMaster(new_id, [&](TDataSet& m) {
        m.FieldByName("RepeatDurationFrom").SetAsDateTime(Start);
        // An event without end keeps no end.
        if (!m.FieldByName("RepeatDurationNoEnd").AsBoolean()) EndRuleUntil(m, latest);
      }))
    failed = true;
  CopyRecordCategories(etPlannerEvent, MasterID, new_id);
  CopyItemAlarm(dbMod->tblPlannerMaster, new_id);
  return !failed;
}

}  // namespace

TPlannerBreakResult BreakPlannerEvent(int DetailID) {
  DeleteAlarmTemp();  // the masters' edit rule must leave their alarms alone
  const int master = PlannerMasterOfDetail(DetailID);
  if (master == -1) return TPlannerBreakResult::NotFound;
  if (PlannerOccurrenceCount(DetailID) == 1)
    return RefuseItemBreak(TPlannerBreakResult::SingleOccurrence, "event");
  TDateTime start = 0, end = 0;
  PlannerOccurrenceOfDetail(DetailID, start, end);
  // Once the first occurrences were deleted, the earliest one left counts as the first: the
  // old event must keep at least one.
  if (IsFirstPlannerOccurrence(DetailID, master) ||
      (start != 0 && !HasPlannerOccurrenceBefore(master, start)))
    return RefuseItemBreak(TPlannerBreakResult::FirstOccurrence, "event");
  if (start == 0 || end == 0) return FailItemBreak("event");
  return RunItemBreak(start, [&] { return SplitEvent(master, start, end); }, "event");
}
