// Breaking a repeating appointment.
#include "organizer/areas/calendar/event_break.h"

#include <string>

#include "organizer/areas/alarms/item_alarm_records.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/dialog_basics.h"

namespace {

constexpr const char* kFailure = "An unexpected error has occurred, break of repeating event has failed";

// Edits the master row MasterID with change; false when there is no such row.
template <typename Change>
bool EditMaster(int MasterID, Change change) {
  TTableUse master(dbMod->tblEventMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  master->Edit();
  change(*master);
  master->Post();
  return true;
}

void EndUntil(TDataSet& master, TDateTime Until) {
  master.FieldByName("RepeatDurationNoEnd").SetAsBoolean(false);
  master.FieldByName("RepeatDurationEndAfter").SetAsBoolean(false);
  master.FieldByName("RepeatDurationEndAfterOccur").SetAsInteger(0);
  master.FieldByName("RepeatDurationUntil").SetAsBoolean(true);
  master.FieldByName("RepeatDurationUntilDate").SetAsDateTime(Until);
}

// Steps 7 to 13 of the split; false when a row was missing.
bool SplitSeries(int MasterID, TDateTime Break) {
  bool failed = false;
  Variant copy;
  DuplicateRecord(dbMod->tblEventMaster, "ID", Variant(MasterID), copy);
  const int new_id = copy.AsInteger();
  if (new_id == -1) return false;
  if (!EditMaster(new_id, [&](TDataSet& m) { m.FieldByName("EventDate").SetAsDateTime(Break); }))
    failed = true;
  if (!EditMaster(MasterID, [&](TDataSet& m) { EndUntil(m, Break - 1); })) failed = true;
  {
    TTableUse detail(dbMod->tblEventDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("EventMasterID").AsInteger() == MasterID &&
          DateOf(detail->FieldByName("EventDate").AsDateTime()) >= Break) {
        detail->Edit();
        detail->FieldByName("EventMasterID").SetAsInteger(new_id);
        detail->Post();
      }
  }
  const TDateTime latest = EventLatestDate(new_id);
  if (latest == 0) failed = true;
  if (!EditMaster(new_id, [&](TDataSet& m) {
        m.FieldByName("RepeatDurationFrom").SetAsDateTime(Break);
        // A series without end keeps no end.
        if (!m.FieldByName("RepeatDurationNoEnd").AsBoolean()) EndUntil(m, latest);
      }))
    failed = true;
  CopyRecordCategories(etAppointment, MasterID, new_id);
  CopyItemAlarm(dbMod->tblEventMaster, new_id);
  return !failed;
}

}  // namespace

TBreakResult BreakRepeatingEvent(int DetailID) {
  DeleteAlarmTemp();  // the masters' edit rule must leave their alarms alone
  const int master = EventMasterIDOfDetail(DetailID);
  if (master == -1) return TBreakResult::NotFound;
  const std::string refusal = "Cannot break this repeating event\n\n";
  if (EventDetailCount(master) == 1) {
    MessageDlg(refusal + "There is only one instance of this repeating event, "
                         "two or more instances are required for a break",
               TMsgDlgType::mtInformation, mbOK);
    return TBreakResult::SingleOccurrence;
  }
  if (IsFirstEventOccurrence(DetailID, master)) {
    MessageDlg(refusal + "This is the first instance of the repeating event",
               TMsgDlgType::mtInformation, mbOK);
    return TBreakResult::FirstOccurrence;
  }
  const TDateTime day = EventDetailDate(DetailID);
  if (day == 0) {
    MessageDlg(kFailure, TMsgDlgType::mtError, mbOK);
    return TBreakResult::Failed;
  }
  const std::string question = "Break this repeating event?\n\nThe newly created repeating "
                               "event will begin on " +
                               FormatDateTime(EnglishFormatSettings().ShortDateFormat, day);
  if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOK | mbCancel) != mrOk)
    return TBreakResult::Cancelled;

  TQvoDataBase& database = dbMod->dbMain;
  database.StartTransaction();
  bool split = false;
  try {
    split = SplitSeries(master, day);
  } catch (...) {
    database.Rollback();
    throw;
  }
  if (!split) {
    MessageDlg(kFailure, TMsgDlgType::mtError, mbOK);
    database.Rollback();
    return TBreakResult::Failed;
  }
  database.Commit();
  MessageDlg("Repeating event has been broken successfully", TMsgDlgType::mtInformation, mbOK);
  return TBreakResult::Broken;
}
