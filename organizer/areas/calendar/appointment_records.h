// The calendar area's rows: appointments (one EventMaster row each), their occurrences (one
// EventDetail row per date) and the user's event filter (one EventFilter row at most). Each
// routine opens the component it uses and closes it again; ids that are not found give the
// stated "none" value. Engine errors reach the caller.
#pragma once

#include <string>

#include "organizer/areas/calendar/item_rows.h"
#include "platform/core/date_time.h"

class TDataSet;

// What the appointment dialog edits.
struct TAppointmentValues {
  TDateTime Date = 0;       // of the first occurrence; the time part is dropped
  TDateTime StartTime = 0;  // time of day; a date part is dropped
  double Hours = 1;         // duration; stored as whole minutes, cut
  std::string Description;
  std::string Notes;
};

// Duration in minutes of Hours: Hours x 60 cut to a whole number.
int DurationMinutes(double Hours);

// Appends the user's EventMaster row (IconIndex -1, FromOutlook false); returns its ID. The
// data module's rule gives it the alarm of the user's scratch alarm.
int AppendAppointment(const TAppointmentValues& Values, bool Repeating);
// Rewrites the master row MasterID; false when there is none. Putting the row into edit mode
// lets the data module's rule create or update its alarm from the scratch alarm.
bool WriteAppointment(int MasterID, const TAppointmentValues& Values, bool Repeating);
// Writes Values into the master row that row is editing (the same fields as
// WriteAppointment).
void WriteAppointmentRow(TDataSet& row, const TAppointmentValues& Values, bool Repeating);
// Reads the master row MasterID into Values, Repeating and AlarmID; false when there is none.
bool ReadAppointment(int MasterID, TAppointmentValues& Values, bool& Repeating, int& AlarmID);

// The appointments' tables, fields and queries in the data module dbMod.
TItemRows EventRows();

// Appends an occurrence of MasterID on Day (whole day).
void AppendEventDetail(int MasterID, TDateTime Day);
// Deletes every occurrence of MasterID.
void DeleteEventDetails(int MasterID);
// The number of occurrences of MasterID.
int EventDetailCount(int MasterID);

// EventMasterID of the occurrence DetailID; -1 when not found (also for negative ids).
int EventMasterIDOfDetail(int DetailID);
// EventDate of the occurrence DetailID (whole day); 0 when not found.
TDateTime EventDetailDate(int DetailID);
// Repeating of the master MasterID; false when not found.
bool IsEventRepeating(int MasterID);
// Description of the master MasterID; empty when not found.
void EventDescription(int MasterID, std::string& Text);
// The occurrence's date is the master's EventDate (whole days).
bool IsFirstEventOccurrence(int DetailID, int MasterID);
// The latest occurrence date of MasterID; 0 when it has none.
TDateTime EventLatestDate(int MasterID);

// Deletes an appointment that does not repeat: its category links, its occurrences, its
// alarm and its master row (the user's rows only).
void DeleteSingleAppointment(int MasterID);
// Deletes the master row MasterID through the table (its alarm goes with it) and its category
// links; used once a repeating appointment has no occurrence left.
void DeleteAppointmentMaster(int MasterID);

// The user's event filter: Filtered and, when the user has a row, Categories; false with
// Categories untouched when the user has no row.
bool GetEventFilter(std::string& Categories);
// Writes the user's event filter row, appending it when the user has none.
void SaveEventFilter(bool Filtered, const std::string& Categories);

// The current moment as the calendar area sees it (new appointments, "now", task entries).
TDateTime CalendarNow();
// Installs the area's clock (empty: the system clock); returns the one replaced.
TNowFunction SetCalendarClock(TNowFunction Clock);
