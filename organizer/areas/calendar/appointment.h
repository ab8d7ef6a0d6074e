// The calendar area's procedures, which the command window and the main window call through
// AreaLinks and CommandTargets (InstallCalendarArea fills them): new, edit, delete and break
// of appointments, the event filter, the date the views show, and the reload of the
// appointment list that every area calls after a change of its items. They reach the main
// window's calendar page only through CalendarPage.
#pragma once

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/calendar/event_break.h"
#include "platform/core/date_time.h"

// Puts the calendar views on Date: the list's current date, the other day view on the day
// after (or before) it, the titles of the day, week, work-week and month views, and the year
// and selection of the half-year calendars.
void ShowCalendarDate(TDateTime Date);
// The "New Appointment" dialog on the list's current date and the proposed start; on OK the
// appointment with its occurrences and categories is stored and the calendar reloaded.
void NewAppointment();
// The "Edit Event" dialog of the appointment owning the occurrence DetailID; nothing for -1
// or an id that is not found.
void EditAppointment(int DetailID);
// Deletes the occurrence's appointment: chosen occurrences of a repeating one (the master
// goes with the last), a single one after a confirmation.
void DeleteAppointment(int DetailID);
// Makes the first list hold the days the views draw now (after the half-year calendars
// moved): loads every kind anew for them when the list does not hold them yet.
void CoverCalendarViewDays();
// Reloads the appointment list (see TCalendarListDays: the days the views draw, with a
// margin), copies it to the other list, renews the half-year calendars' marks and rebuilds
// the alarm queue.
void RefreshCalendar(bool ClearAll, bool Events, bool Expenses, bool Anniversaries, bool Planner,
                     bool Tasks);
// Reloads the kinds of entries of the list whose tables another program (or another part of
// this one) has written since the list read them; nothing when none has moved.
void RefreshChangedCalendar();
// The event filter dialog; on OK the filter buttons' pictures and the calendar follow it.
void ShowEventFilter();
// The EventDetail ID of the selected entry of the list; -1 without one or for a show-through
// entry.
int SelectedAppointmentID();

// Fills the calendar entries of AreaLinks and CommandTargets.
void InstallCalendarArea();
