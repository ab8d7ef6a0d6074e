// Rows of the calendar area.
#include "organizer/areas/calendar/appointment_records.h"

#include <cmath>
#include <utility>

#include "organizer/shell/core/area_filter_rows.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

// Turns the dialog's values into EventMaster rows and back, and binds the shared item and filter
// routines to the calendar's own tables. Appending and rewriting share WriteValues, so a new and
// an edited row get the same fields; reading reverses the units, whole minutes to hours. The
// occurrence and deletion routines pass EventRows to general routines that know no table of their
// own. The data module dbMod must exist before a row routine is called, and the replaceable clock
// is shared by the whole area.
int DurationMinutes(double Hours) {
  // The dialog's values have two decimals; the small allowance keeps 0.1 x 60 from giving 5.
  return static_cast<int>(std::trunc(Hours * 60 + 1e-9));
}

namespace {
TNowFunction calendar_clock;  // empty: the system clock
}  // namespace

TDateTime CalendarNow() { return calendar_clock ? calendar_clock() : Now(); }

// After the swap the parameter holds the previous clock, so a caller can put it back later.
TNowFunction SetCalendarClock(TNowFunction Clock) {
  std::swap(calendar_clock, Clock);
  return Clock;
}

namespace {

// Keeps the fraction of the day: 46023.25 becomes 0.25, which is 06:00.
TDateTime TimeOfDay(TDateTime Value) { return Value - std::floor(Value); }

// The row must already be in append or edit mode, and the caller posts it. IconIndex and
// FromOutlook are reset on a rewrite too. The alarm is not written here, because the data module's
// rule links it.
void WriteValues(TDataSet& master, const TAppointmentValues& Values, bool Repeating) {
  master.FieldByName("EventDate").SetAsDateTime(DateOf(Values.Date));
  master.FieldByName("StartTime").SetAsDateTime(TimeOfDay(Values.StartTime));
  master.FieldByName("Duration").SetAsInteger(DurationMinutes(Values.Hours));
  master.FieldByName("Description").SetAsString(Values.Description);
  master.FieldByName("Notes").SetAsString(Values.Notes);
  master.FieldByName("IconIndex").SetAsInteger(-1);
  master.FieldByName("FromOutlook").SetAsBoolean(false);
  master.FieldByName("Repeating").SetAsBoolean(Repeating);
}

// A null field and a stored -1 both mean that there is no alarm.
int AlarmIDOf(TDataSet& master) {
  const TField& field = master.FieldByName("AlarmID");
  return field.IsNull() ? -1 : field.AsInteger();
}

}  // namespace

// The owner is set here and not in WriteValues, so editing a row leaves its ResourceID alone. The
// ID is read after Post, while the new row is still the current one.
int AppendAppointment(const TAppointmentValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblEventMaster);
  master->Append();
  master->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  WriteValues(*master, Values, Repeating);
  master->Post();
  return master->FieldByName("ID").AsInteger();
}

// The row is looked up before Edit, so an unknown ID returns false with nothing changed.
bool WriteAppointment(int MasterID, const TAppointmentValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblEventMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  master->Edit();
  WriteValues(*master, Values, Repeating);
  master->Post();
  return true;
}

void WriteAppointmentRow(TDataSet& row, const TAppointmentValues& Values, bool Repeating) {
  WriteValues(row, Values, Repeating);
}

// When the row is missing, the output parameters keep what they held. A stored duration of 90
// comes back as 1.5 hours.
bool ReadAppointment(int MasterID, TAppointmentValues& Values, bool& Repeating, int& AlarmID) {
  TTableUse master(dbMod->tblEventMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  Values.Date = DateOf(master->FieldByName("EventDate").AsDateTime());
  Values.StartTime = TimeOfDay(master->FieldByName("StartTime").AsDateTime());
  Values.Hours = master->FieldByName("Duration").AsInteger() / 60.0;
  Values.Description = master->FieldByName("Description").AsString();
  Values.Notes = master->FieldByName("Notes").AsString();
  Repeating = master->FieldByName("Repeating").AsBoolean();
  AlarmID = AlarmIDOf(*master);
  return true;
}

// The entries are matched by position, so their order must follow TItemRows. They are addresses
// inside the current dbMod and are collected anew on each call, so the result should not outlive
// that module.
TItemRows EventRows() {
  return {&dbMod->tblEventMaster,       &dbMod->tblEventDetail,       "EventMasterID",
          "EventDate",                  &dbMod->qryEventBreakCount,   &dbMod->qryEventGetLatestDate,
          &dbMod->qryDeleteEventDetail, &dbMod->qryDeleteEventMaster, etAppointment};
}

void AppendEventDetail(int MasterID, TDateTime Day) { AppendItemDetail(EventRows(), MasterID, Day); }
void DeleteEventDetails(int MasterID) { DeleteItemDetails(EventRows(), MasterID); }
int EventDetailCount(int MasterID) { return ItemDetailCount(EventRows(), MasterID); }
int EventMasterIDOfDetail(int DetailID) { return ItemMasterIDOfDetail(EventRows(), DetailID); }
TDateTime EventDetailDate(int DetailID) { return ItemDetailDate(EventRows(), DetailID); }
bool IsEventRepeating(int MasterID) { return IsItemRepeating(EventRows(), MasterID); }
// The text is replaced even when the master is not found; it is then empty.
void EventDescription(int MasterID, std::string& Text) { Text = ItemDescription(EventRows(), MasterID); }
bool IsFirstEventOccurrence(int DetailID, int MasterID) {
  return IsFirstItemOccurrence(EventRows(), DetailID, MasterID);
}
TDateTime EventLatestDate(int MasterID) { return ItemLatestDate(EventRows(), MasterID); }
void DeleteSingleAppointment(int MasterID) { DeleteSingleItem(EventRows(), MasterID); }
void DeleteAppointmentMaster(int MasterID) { DeleteItemMaster(EventRows(), MasterID); }

bool GetEventFilter(std::string& Categories) { return ReadAreaFilter(dbMod->tblEventFilter, Categories); }

// Categories are stored with Filtered false as well, so switching the filter off replaces the
// earlier list with what is passed.
void SaveEventFilter(bool Filtered, const std::string& Categories) {
  WriteAreaFilter(dbMod->tblEventFilter, Filtered, Categories);
}
