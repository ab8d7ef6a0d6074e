// Rows of the calendar area.
#include "organizer/areas/calendar/appointment_records.h"

#include <cmath>
#include <utility>

#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

int DurationMinutes(double Hours) {
  // The dialog's values have two decimals; the small allowance keeps 0.1 x 60 from giving 5.
  return static_cast<int>(std::trunc(Hours * 60 + 1e-9));
}

namespace {
TNowFunction calendar_clock;  // empty: the system clock
}  // namespace

TDateTime CalendarNow() { return calendar_clock ? calendar_clock() : Now(); }

TNowFunction SetCalendarClock(TNowFunction Clock) {
  std::swap(calendar_clock, Clock);
  return Clock;
}

namespace {

TDateTime TimeOfDay(TDateTime Value) { return Value - std::floor(Value); }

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

int AlarmIDOf(TDataSet& master) {
  const TField& field = master.FieldByName("AlarmID");
  return field.IsNull() ? -1 : field.AsInteger();
}

}  // namespace

int AppendAppointment(const TAppointmentValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblEventMaster);
  master->Append();
  master->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  WriteValues(*master, Values, Repeating);
  master->Post();
  return master->FieldByName("ID").AsInteger();
}

bool WriteAppointment(int MasterID, const TAppointmentValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblEventMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  master->Edit();
  WriteValues(*master, Values, Repeating);
  master->Post();
  return true;
}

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

void AppendEventDetail(int MasterID, TDateTime Day) {
  TTableUse detail(dbMod->tblEventDetail);
  detail->Append();
  detail->FieldByName("EventMasterID").SetAsInteger(MasterID);
  detail->FieldByName("EventDate").SetAsDateTime(DateOf(Day));
  detail->Post();
}

void DeleteEventDetails(int MasterID) {
  TTableUse detail(dbMod->tblEventDetail);
  detail->First();
  while (!detail->Eof()) {
    if (detail->FieldByName("EventMasterID").AsInteger() == MasterID)
      detail->Delete();
    else
      detail->Next();
  }
}

int EventDetailCount(int MasterID) {
  TQvoQuery& query = dbMod->qryEventBreakCount;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse count(query);
  return count->Eof() ? 0 : count->FieldByName("RecordCount").AsInteger();
}

int EventMasterIDOfDetail(int DetailID) {
  if (DetailID < 0) return -1;
  TTableUse detail(dbMod->tblEventDetail);
  if (!detail.Find("ID", Variant(DetailID))) return -1;
  return detail->FieldByName("EventMasterID").AsInteger();
}

TDateTime EventDetailDate(int DetailID) {
  if (DetailID < 0) return 0;
  TTableUse detail(dbMod->tblEventDetail);
  if (!detail.Find("ID", Variant(DetailID))) return 0;
  return DateOf(detail->FieldByName("EventDate").AsDateTime());
}

bool IsEventRepeating(int MasterID) {
  TTableUse master(dbMod->tblEventMaster);
  return master.Find("ID", Variant(MasterID)) && master->FieldByName("Repeating").AsBoolean();
}

void EventDescription(int MasterID, std::string& Text) {
  Text.clear();
  TTableUse master(dbMod->tblEventMaster);
  if (master.Find("ID", Variant(MasterID))) Text = master->FieldByName("Description").AsString();
}

bool IsFirstEventOccurrence(int DetailID, int MasterID) {
  TDateTime first = 0;
  {
    TTableUse master(dbMod->tblEventMaster);
    if (!master.Find("ID", Variant(MasterID))) return false;
    first = DateOf(master->FieldByName("EventDate").AsDateTime());
  }
  const TDateTime day = EventDetailDate(DetailID);
  return day != 0 && day == first;
}

TDateTime EventLatestDate(int MasterID) {
  TQvoQuery& query = dbMod->qryEventGetLatestDate;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse latest(query);
  if (latest->Eof() || latest->FieldByName("MaxDate").IsNull()) return 0;
  return latest->FieldByName("MaxDate").AsDateTime();
}

void DeleteSingleAppointment(int MasterID) {
  DeleteRecordCategories(etAppointment, MasterID);
  TQvoQuery& details = dbMod->qryDeleteEventDetail;
  details.ParamByName("parm1").SetAsInteger(MasterID);
  details.ExecSQL();
  // The statement below passes the table's delete rule by, so the alarm goes here.
  int alarm_id = -1;
  {
    TTableUse master(dbMod->tblEventMaster);
    if (master.Find("ID", Variant(MasterID)) &&
        master->FieldByName("ResourceID").AsInteger() == Globals.ResourceID)
      alarm_id = AlarmIDOf(*master);
  }
  if (alarm_id != -1) DeleteAlarm(alarm_id);
  TQvoQuery& master = dbMod->qryDeleteEventMaster;
  master.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  master.ParamByName("parm2").SetAsInteger(MasterID);
  master.ExecSQL();
}

void DeleteAppointmentMaster(int MasterID) {
  {
    TTableUse master(dbMod->tblEventMaster);
    if (master.Find("ID", Variant(MasterID))) master->Delete();
  }
  DeleteRecordCategories(etAppointment, MasterID);
}

bool GetEventFilter(std::string& Categories) {
  TTableUse filter(dbMod->tblEventFilter);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  Categories = filter->FieldByName("Categories").AsString();
  return filter->FieldByName("Filtered").AsBoolean();
}

void SaveEventFilter(bool Filtered, const std::string& Categories) {
  TTableUse filter(dbMod->tblEventFilter);
  if (filter.Find("ResourceID", Variant(Globals.ResourceID))) {
    filter->Edit();
  } else {
    filter->Append();
    filter->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
  filter->FieldByName("Filtered").SetAsBoolean(Filtered);
  filter->FieldByName("Categories").SetAsString(Categories);
  filter->Post();
}
