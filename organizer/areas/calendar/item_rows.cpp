// Rows of an item that repeats.
#include "organizer/areas/calendar/item_rows.h"

#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"

namespace {

// Finds, counts, adds and deletes master and detail rows through the components named in
// TItemRows. A TTableUse holds each table or result query for one scope, so an inner block ends
// one use before the next begins. Result queries are closed before their parameter is set, so that
// they run again for the new master. Deletion goes through the table or by SQL statement, and the
// SQL way has to remove the alarm itself.
int MasterAlarmID(TDataSet& master) {
  const TField& field = master.FieldByName("AlarmID");
  return field.IsNull() ? -1 : field.AsInteger();
}

}  // namespace

int ItemMasterIDOfDetail(const TItemRows& Rows, int DetailID) {
  if (DetailID < 0) return -1;
  TTableUse detail(*Rows.Detail);
  if (!detail.Find("ID", Variant(DetailID))) return -1;
  return detail->FieldByName(Rows.DetailMasterField).AsInteger();
}

TDateTime ItemDetailDate(const TItemRows& Rows, int DetailID) {
  if (DetailID < 0) return 0;
  TTableUse detail(*Rows.Detail);
  if (!detail.Find("ID", Variant(DetailID))) return 0;
  return DateOf(detail->FieldByName(Rows.DateField).AsDateTime());
}

bool IsItemRepeating(const TItemRows& Rows, int MasterID) {
  TTableUse master(*Rows.Master);
  // The field is read only when the row was found; otherwise the cursor is not on the wanted
  // master.
  return master.Find("ID", Variant(MasterID)) && master->FieldByName("Repeating").AsBoolean();
}

std::string ItemDescription(const TItemRows& Rows, int MasterID) {
  TTableUse master(*Rows.Master);
  return master.Find("ID", Variant(MasterID)) ? master->FieldByName("Description").AsString() : "";
}

bool IsFirstItemOccurrence(const TItemRows& Rows, int DetailID, int MasterID) {
  TDateTime first = 0;
  {
    TTableUse master(*Rows.Master);
    if (!master.Find("ID", Variant(MasterID))) return false;
    first = DateOf(master->FieldByName(Rows.DateField).AsDateTime());
  }
  const TDateTime day = ItemDetailDate(Rows, DetailID);
  // A missing occurrence gives day 0, which must not match a master whose date is 0 too.
  return day != 0 && day == first;
}

TDateTime ItemLatestDate(const TItemRows& Rows, int MasterID) {
  TQvoQuery& query = *Rows.LatestQuery;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse latest(query);
  // A maximum over no rows still yields one row, holding null, so an empty result and a null value
  // are both tested.
  if (latest->Eof() || latest->FieldByName("MaxDate").IsNull()) return 0;
  return latest->FieldByName("MaxDate").AsDateTime();
}

int ItemDetailCount(const TItemRows& Rows, int MasterID) {
  TQvoQuery& query = *Rows.CountQuery;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse count(query);
  return count->Eof() ? 0 : count->FieldByName("RecordCount").AsInteger();
}

void AppendItemDetail(const TItemRows& Rows, int MasterID, TDateTime Day) {
  TTableUse detail(*Rows.Detail);
  detail->Append();
  detail->FieldByName(Rows.DetailMasterField).SetAsInteger(MasterID);
  // The time is cut off, so that occurrences compare equal by whole day.
  detail->FieldByName(Rows.DateField).SetAsDateTime(DateOf(Day));
  detail->Post();
}

void DeleteItemDetails(const TItemRows& Rows, int MasterID) {
  TTableUse detail(*Rows.Detail);
  detail->First();
  while (!detail->Eof()) {
    // After Delete the cursor already stands on the following row. Calling Next as well would skip
    // it, for instance the second of two neighbouring matches.
    if (detail->FieldByName(Rows.DetailMasterField).AsInteger() == MasterID)
      detail->Delete();
    else
      detail->Next();
  }
}

void DeleteSingleItem(const TItemRows& Rows, int MasterID) {
  DeleteRecordCategories(Rows.EntityType, MasterID);
  TQvoQuery& details = *Rows.DeleteDetailsQuery;
  details.ParamByName("parm1").SetAsInteger(MasterID);
  details.ExecSQL();
  // The statement below passes the table's delete rule by, so the alarm goes here.
  int alarm_id = -1;
  {
    TTableUse master(*Rows.Master);
    // The alarm ID must be read while the master row still exists. The user check matches the
    // delete statement below, so another user's item does not lose its alarm.
    if (master.Find("ID", Variant(MasterID)) &&
        master->FieldByName("ResourceID").AsInteger() == Globals.ResourceID)
      alarm_id = MasterAlarmID(*master);
  }
  if (alarm_id != -1) DeleteAlarm(alarm_id);
  TQvoQuery& master = *Rows.DeleteMasterQuery;
  // Here parm1 is the user and parm2 the item, unlike the details query, where parm1 is the item.
  master.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  master.ParamByName("parm2").SetAsInteger(MasterID);
  master.ExecSQL();
}

void DeleteItemMaster(const TItemRows& Rows, int MasterID) {
  {
    TTableUse master(*Rows.Master);
    // A master that is already gone is skipped, but its category links are still removed below.
    if (master.Find("ID", Variant(MasterID))) master->Delete();
  }
  DeleteRecordCategories(Rows.EntityType, MasterID);
}
