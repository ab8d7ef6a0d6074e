// Breaking a repeating planner event: the event is split at the occurrence that owns a chosen
// day, so that this occurrence and all later ones become a new event. The old event ends
// "Until" the day before; the new one, a copy with its own category links and its own copy of
// the alarm, begins on the chosen occurrence's first day. The split runs in one transaction of
// the database: it is committed whole or rolled back whole (also when the engine raises an
// error, which then reaches the caller).
#pragma once

#include "organizer/areas/recurrence/item_break.h"

// The outcome of BreakPlannerEvent.
using TPlannerBreakResult = TItemBreakResult;

// Breaks the event of the day row DetailID after the user's confirmation, telling the user of
// refusals, of a failure and of the success in message boxes. The page is not reloaded.
TPlannerBreakResult BreakPlannerEvent(int DetailID);
