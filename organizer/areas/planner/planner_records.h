// The year planner's rows: events (one PlannerMaster row each), their days (one PlannerDetail
// row per day of each occurrence; the rows of one occurrence are a block whose first row has
// ParentID -1 and InstanceID 1 and whose other rows name that first row), the user's planner
// filter (one PlannerFilter row at most) and the user's names of the event types (PlannerLegend
// rows). Each routine opens the component it uses and closes it again; ids that are not found
// give the stated "none" value. Engine errors reach the caller.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/planner/planner_grid.h"
#include "platform/core/date_time.h"

// What the event dialog edits.
class TDataSet;

struct TPlannerEventValues {
  TDateTime From = 0;  // first and last day of the event's first occurrence (whole days)
  TDateTime To = 0;
  int LegendID = 0;  // event type 1..15
  std::string Notes;
};

// Appends the user's PlannerMaster row; returns its ID. The data module's rule gives it the
// alarm of the user's scratch alarm.
int AppendPlannerEvent(const TPlannerEventValues& Values, bool Repeating);
// Rewrites the master row MasterID; false when there is none. Putting the row into edit mode
// lets the data module's rule create or update its alarm from the scratch alarm.
bool WritePlannerEvent(int MasterID, const TPlannerEventValues& Values, bool Repeating);
// Writes Values into the master row that row is editing (the same fields as
// WritePlannerEvent).
void WritePlannerEventRow(TDataSet& row, const TPlannerEventValues& Values, bool Repeating);
// Reads the master row MasterID; false when there is none.
bool ReadPlannerEvent(int MasterID, TPlannerEventValues& Values, bool& Repeating, int& AlarmID);

// Writes the block of an occurrence of MasterID from day A to day B (A <= B): one day row per
// day, the first with ParentID -1, the others naming it; InstanceID 1, 2 ...; StartDate A and
// EndDate B on every row.
void WritePlannerEventBlock(int MasterID, TDateTime A, TDateTime B);
// Deletes every day row of MasterID.
void DeletePlannerDetails(int MasterID);
// The number of day rows of MasterID.
int PlannerDetailCount(int MasterID);
// Deletes an event that does not repeat: its master row through the table (its alarm goes with
// it), every day row and its category links.
void DeletePlannerEventRows(int MasterID);
// Deletes the master row MasterID (its alarm with it) and its category links; used once a
// repeating event has no day row left.
void DeletePlannerMaster(int MasterID);

// PlannerMasterID of the day row DetailID; -1 when not found (also for negative ids).
int PlannerMasterOfDetail(int DetailID);
// Repeating of the master that owns the day row DetailID; false when not found.
bool IsPlannerEventRepeating(int DetailID);
// The occurrence of the day row DetailID: its first and last day (whole days); false, with
// Start and End 0, when the row is not found.
bool PlannerOccurrenceOfDetail(int DetailID, TDateTime& Start, TDateTime& End);
// The day row's occurrence begins on the master's StartDate (whole days).
bool IsFirstPlannerOccurrence(int DetailID, int MasterID);
// MasterID has a day row of an occurrence that begins before Day.
bool HasPlannerOccurrenceBefore(int MasterID, TDateTime Day);
// The number of occurrences (first-day rows) of the event that owns the day row DetailID.
int PlannerOccurrenceCount(int DetailID);
// The latest EndDate of MasterID's day rows; 0 when it has none.
TDateTime PlannerLatestDate(int MasterID);

// The user's event days with their masters, in date and day-number order.
std::vector<TPlannerDayRow> ReadPlannerDayRows();
// The day of every day row in the table, of every user: the days somebody has an event on.
std::vector<TDateTime> AllPlannerEventDays();

// The user's planner filter: Filtered, and when the user has a row, EventType and Categories;
// false with both untouched when the user has no row.
bool GetPlannerFilter(int& EventType, std::string& Categories);
// The EventType of the user's filter while it is on; else 0 (also without a row).
int PlannerFilterLegendID();
// Writes the user's filter row, appending it when the user has none.
void SavePlannerFilter(bool Filtered, int EventType, const std::string& Categories);

// The user's names of the event types, (LegendID, caption) in table order.
std::vector<std::pair<int, std::string>> ReadPlannerLegendRows();
// Replaces the user's PlannerLegend rows by one per entry, in order. A caption longer than the
// column's 32 bytes is cut at the last whole character that fits.
void WritePlannerLegendRows(const std::vector<std::pair<int, std::string>>& Legends);

// The current moment as the planner sees it (the proposed day of a new event).
TDateTime PlannerNow();
// Installs the planner's clock (empty: the system clock); returns the one replaced.
TNowFunction SetPlannerClock(TNowFunction Clock);
