// Rows of the tasks area.
#include "organizer/areas/tasks/task_records.h"

#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

namespace {

// Makes the user's task ID the current row of tasks; false when there is none.
bool FindUserTask(TTableUse& tasks, int ID) {
  // The owner is looked at only once the row is found. A task of another user gives the same false
  // as a missing one, so callers cannot tell the two apart.
  return tasks.Find("ID", Variant(ID)) &&
         tasks->FieldByName("ResourceID").AsInteger() == Globals.ResourceID;
}

// The row must already be in append or edit state, and posting is left to the caller.
void WriteValues(TDataSet& tasks, const TTaskValues& Values) {
  tasks.FieldByName("StartDate").SetAsDateTime(DateOf(Values.StartDate));
  tasks.FieldByName("DueDate").SetAsDateTime(DateOf(Values.DueDate));
  tasks.FieldByName("PercentComplete").SetAsInteger(Values.PercentComplete);
  tasks.FieldByName("Priority").SetAsInteger(Values.Priority);
  tasks.FieldByName("Description").SetAsString(Values.Description);
  tasks.FieldByName("Notes").SetAsString(Values.Notes);
  // Below 100 percent the column is left as it is: a task set back from 100 to 60 keeps its old
  // completion date in the row, and ReadTask does not report it.
  if (Values.PercentComplete == kTaskCompleted)
    tasks.FieldByName("CompleteDate").SetAsDateTime(DateOf(Values.CompleteDate));
}

TDateTime DayOf(const TField& field) { return field.IsNull() ? 0 : DateOf(field.AsDateTime()); }

}  // namespace

// The new row gets the current user as its owner, without which FindUserTask would not find it
// again. The ID is read after Post, while the new row is still the current one.
int AppendTask(const TTaskValues& Values) {
  TTableUse tasks(dbMod->tblTasks);
  tasks->Append();
  tasks->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  tasks->FieldByName("FromOutlook").SetAsBoolean(false);
  WriteValues(*tasks, Values);
  tasks->Post();
  return tasks->FieldByName("ID").AsInteger();
}

// False means that the user has no such task and nothing was written.
bool WriteTask(int ID, const TTaskValues& Values) {
  TTableUse tasks(dbMod->tblTasks);
  if (!FindUserTask(tasks, ID)) return false;
  tasks->Edit();
  WriteValues(*tasks, Values);
  tasks->Post();
  return true;
}

// This gives other code the same field rules for a row it has positioned itself. It neither checks
// the owner nor posts.
void WriteTaskRow(TDataSet& row, const TTaskValues& Values) { WriteValues(row, Values); }

// On false, Values and AlarmID keep what the caller put in them.
bool ReadTask(int ID, TTaskValues& Values, int& AlarmID) {
  TTableUse tasks(dbMod->tblTasks);
  if (!FindUserTask(tasks, ID)) return false;
  Values.StartDate = DayOf(tasks->FieldByName("StartDate"));
  Values.DueDate = DayOf(tasks->FieldByName("DueDate"));
  Values.PercentComplete = tasks->FieldByName("PercentComplete").AsInteger();
  Values.Priority = tasks->FieldByName("Priority").AsInteger();
  Values.Description = tasks->FieldByName("Description").AsString();
  Values.Notes = tasks->FieldByName("Notes").AsString();
  const TField& complete = tasks->FieldByName("CompleteDate");
  // Without a completion date to report, Values.CompleteDate is left as the caller passed it
  // rather than set to 0.
  if (Values.PercentComplete == kTaskCompleted && !complete.IsNull())
    Values.CompleteDate = DateOf(complete.AsDateTime());
  const TField& alarm = tasks->FieldByName("AlarmID");
  // -1 stands for a task without an alarm.
  AlarmID = alarm.IsNull() ? -1 : alarm.AsInteger();
  return true;
}

// The inner block ends the use of the task table before the category links are removed. A missing
// task or one of another user returns from inside it, so its links stay untouched.
bool DeleteTaskRow(int ID) {
  {
    TTableUse tasks(dbMod->tblTasks);
    if (!FindUserTask(tasks, ID)) return false;
    tasks->Delete();
  }
  // The links go once the task has: a refused delete leaves the task with its categories.
  DeleteRecordCategories(etTask, ID);
  return true;
}

// An empty result can mean either no such task or a task with an empty description.
std::string TaskDescription(int ID) {
  TTableUse tasks(dbMod->tblTasks);
  return FindUserTask(tasks, ID) ? tasks->FieldByName("Description").AsString() : std::string();
}

// The filter row is found by the user's ResourceID. When there is none, Filter is left unchanged,
// so the caller needs its own defaults.
bool ReadTaskFilter(TTaskFilter& Filter) {
  TTableUse filter(dbMod->tblTaskFilter);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  Filter.Filtered = filter->FieldByName("Filtered").AsBoolean();
  Filter.FromDate = DayOf(filter->FieldByName("FromDate"));
  Filter.ToDate = DayOf(filter->FieldByName("ToDate"));
  Filter.PercentType = filter->FieldByName("PercentType").AsInteger();
  Filter.Percent = filter->FieldByName("Percent").AsInteger();
  Filter.Priority = filter->FieldByName("Priority").AsInteger();
  Filter.Categories = filter->FieldByName("Categories").AsString();
  return true;
}

// False covers two cases: with no filter row the arguments stay untouched, while with a filter
// that is switched off they are filled with its stored criteria.
bool GetTaskFilter(TDateTime& FromDate, TDateTime& ToDate, int& PercentType,
                   std::string& Categories, int& Priority, int& Percent) {
  TTaskFilter filter;
  if (!ReadTaskFilter(filter)) return false;
  FromDate = filter.FromDate;
  ToDate = filter.ToDate;
  PercentType = filter.PercentType;
  Categories = filter.Categories;
  Priority = filter.Priority;
  Percent = filter.Percent;
  return filter.Filtered;
}

// The user's existing row is updated and a new one is added only if none is found, so repeated
// saves do not pile up rows. The owner is written only for a new row.
void SaveTaskFilter(const TTaskFilter& Filter) {
  TTableUse filter(dbMod->tblTaskFilter);
  if (filter.Find("ResourceID", Variant(Globals.ResourceID))) {
    filter->Edit();
  } else {
    filter->Append();
    filter->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
  filter->FieldByName("Filtered").SetAsBoolean(Filter.Filtered);
  // Both dates are stored without a time of day, matching the whole days that DayOf returns on
  // reading.
  filter->FieldByName("FromDate").SetAsDateTime(DateOf(Filter.FromDate));
  filter->FieldByName("ToDate").SetAsDateTime(DateOf(Filter.ToDate));
  filter->FieldByName("PercentType").SetAsInteger(Filter.PercentType);
  filter->FieldByName("Percent").SetAsInteger(Filter.Percent);
  filter->FieldByName("Priority").SetAsInteger(Filter.Priority);
  filter->FieldByName("Categories").SetAsString(Filter.Categories);
  filter->Post();
}
