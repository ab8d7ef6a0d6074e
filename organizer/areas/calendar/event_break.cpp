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

std::string Failure(const TRepeatingSeries& Series) {
  return std::string("An unexpected error has occurred, break of repeating ") + Series.Noun +
         " has failed";
}

// Edits the master row MasterID with change; false when there is no such row.
template <typename Change>
bool EditMaster(const TRepeatingSeries& Series, int MasterID, Change change) {
  TTableUse master(*Series.Rows.Master);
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
bool SplitSeries(const TRepeatingSeries& Series, int MasterID, TDateTime Break) {
  bool failed = false;
  Variant copy;
  DuplicateRecord(*Series.Rows.Master, "ID", Variant(MasterID), copy);
  const int new_id = copy.AsInteger();
  if (new_id == -1) return false;
  if (!EditMaster(Series, new_id,
                  [&](TDataSet& m) { m.FieldByName(Series.Rows.DateField).SetAsDateTime(Break); }))
    failed = true;
  if (!EditMaster(Series, MasterID, [&](TDataSet& m) { EndUntil(m, Break - 1); })) failed = true;
  {
    TTableUse detail(*Series.Rows.Detail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName(Series.Rows.DetailMasterField).AsInteger() == MasterID &&
          DateOf(detail->FieldByName(Series.Rows.DateField).AsDateTime()) >= Break) {
        detail->Edit();
        detail->FieldByName(Series.Rows.DetailMasterField).SetAsInteger(new_id);
        detail->Post();
      }
  }
  const TDateTime latest = ItemLatestDate(Series.Rows, new_id);
  if (latest == 0) failed = true;
  if (!EditMaster(Series, new_id, [&](TDataSet& m) {
        m.FieldByName("RepeatDurationFrom").SetAsDateTime(Break);
        // A series without end keeps no end.
        if (!m.FieldByName("RepeatDurationNoEnd").AsBoolean()) EndUntil(m, latest);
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
  const std::string noun = Series.Noun;
  const std::string refusal = "Cannot break this repeating " + noun + "\n\n";
  if (ItemDetailCount(Series.Rows, master) == 1) {
    MessageDlg(refusal + "There is only one instance of this repeating " + noun +
                   ", two or more instances are required for a break",
               TMsgDlgType::mtInformation, mbOK);
    return TBreakResult::SingleOccurrence;
  }
  if (IsFirstItemOccurrence(Series.Rows, DetailID, master)) {
    MessageDlg(refusal + "This is the first instance of the repeating " + noun,
               TMsgDlgType::mtInformation, mbOK);
    return TBreakResult::FirstOccurrence;
  }
  const TDateTime day = ItemDetailDate(Series.Rows, DetailID);
  if (day == 0) {
    MessageDlg(Failure(Series), TMsgDlgType::mtError, mbOK);
    return TBreakResult::Failed;
  }
  const std::string question = "Break this repeating " + noun + "?\n\nThe newly created repeating " +
                               noun + " will begin on " +
                               FormatDateTime(EnglishFormatSettings().ShortDateFormat, day);
  if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOK | mbCancel) != mrOk)
    return TBreakResult::Cancelled;

  TQvoDataBase& database = dbMod->dbMain;
  database.StartTransaction();
  bool split = false;
  try {
    split = SplitSeries(Series, master, day);
  } catch (...) {
    database.Rollback();
    throw;
  }
  if (!split) {
    MessageDlg(Failure(Series), TMsgDlgType::mtError, mbOK);
    database.Rollback();
    return TBreakResult::Failed;
  }
  database.Commit();
  std::string done = "Repeating " + noun + " has been broken successfully";
  MessageDlg(done, TMsgDlgType::mtInformation, mbOK);
  return TBreakResult::Broken;
}

TBreakResult BreakRepeatingEvent(int DetailID) {
  return BreakRepeatingSeries({EventRows(), "event"}, DetailID);
}
