// The year planner's event procedures, which the grid's double clicks and the command
// window's planner actions call with the PlannerDetail ID of the day cell under the mouse
// (-1 on a free day): new, edit, delete and break of events through the planner event dialog.
// A repeating event stores one block of day rows for its own first occurrence and one more for
// every date its rule yields, each as long as the first.
#pragma once

// The "New Event" dialog on the day under the mouse while the planner page is shown (else on
// today's month and day), in the grid's year; on OK the event with its blocks, categories and
// alarm is stored and the page reloads.
void NewPlannerEvent();
// The "Edit Event" dialog of the event owning the day row DetailID; nothing for -1 or an id
// that is not found. The day rows are written anew only when the dates or the rule changed.
void EditPlannerEvent(int DetailID);
// Deletes the event owning the day row DetailID: chosen occurrences of a repeating one (the
// master goes with the last), a single one after a confirmation. Nothing for -1.
void DeletePlannerEvent(int DetailID);
// Breaks the repeating event at the occurrence owning the day row DetailID (see
// planner_break.h) and reloads the page when it was broken.
void BreakRepeatingPlannerEvent(int DetailID);
