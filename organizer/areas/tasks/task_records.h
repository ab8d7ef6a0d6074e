// The tasks area's rows: the user's tasks (one Tasks row each) and the user's task filter (one
// TaskFilter row at most). Dates are stored as whole days. Each routine opens the component it
// uses and closes it again; a task that is not found, or that is another user's, gives the
// stated "none" value. Engine errors reach the caller.
#pragma once

#include <string>

#include "platform/core/date_time.h"

// What the task dialog edits.
class TDataSet;

struct TTaskValues {
  TDateTime StartDate = 0;     // the time part is dropped
  TDateTime DueDate = 0;
  TDateTime CompleteDate = 0;  // stored only while PercentComplete is 100
  int PercentComplete = 0;     // 0..100; 100 means completed
  int Priority = 5;            // 1..10
  std::string Description;
  std::string Notes;
};

// A task counts as completed at exactly 100 percent.
constexpr int kTaskCompleted = 100;

// Appends the user's Tasks row (FromOutlook false) and returns its ID. CompleteDate is written
// only for a completed task. The data module's rule gives the row the alarm of the user's
// scratch alarm.
int AppendTask(const TTaskValues& Values);
// Rewrites the user's task ID; false when there is none. CompleteDate is written only for a
// completed task: a task taken back below 100 % keeps its old completion date. Putting the row
// into edit mode lets the data module's rule create or update its alarm from the scratch alarm.
bool WriteTask(int ID, const TTaskValues& Values);
// Writes Values into the Tasks row that row is editing (the same fields as WriteTask).
void WriteTaskRow(TDataSet& row, const TTaskValues& Values);
// Reads the user's task ID into Values and AlarmID (-1 none); Values.CompleteDate is read only
// for a completed task and left as it was otherwise. False when there is none.
bool ReadTask(int ID, TTaskValues& Values, int& AlarmID);
// Deletes the user's task ID with its category links; its alarm goes with the row. False when
// there is none.
bool DeleteTaskRow(int ID);
// Description of the user's task ID; empty when there is none.
std::string TaskDescription(int ID);

// The user's task filter row.
struct TTaskFilter {
  bool Filtered = false;    // the criteria apply
  TDateTime FromDate = 0;   // due-date range, both ends included (whole days)
  TDateTime ToDate = 0;
  int PercentType = 0;      // 0 "Greater than or equal", 1 "Less than or equal", 2 "Equal"
  int Percent = 0;          // 0..100, compared with PercentComplete
  int Priority = 0;         // 0 every priority, else only this one
  std::string Categories;   // category IDs joined by ","; empty: no category condition
};

// Reads the user's filter row into Filter; false, Filter untouched, when there is none.
bool ReadTaskFilter(TTaskFilter& Filter);
// The same with one value per criterion; the result is Filtered, false with the values
// untouched when the user has no row.
bool GetTaskFilter(TDateTime& FromDate, TDateTime& ToDate, int& PercentType,
                   std::string& Categories, int& Priority, int& Percent);
// Writes the user's filter row, appending it when the user has none; dates as whole days.
void SaveTaskFilter(const TTaskFilter& Filter);
