// Breaking a repeating expense: the series is split at a chosen occurrence into two
// expenses, exactly as a repeating appointment is (see BreakRepeatingSeries).
#pragma once

#include "organizer/areas/calendar/event_break.h"

// Breaks the series of the occurrence DetailID after the user's confirmation; -1 takes the
// row selected in the expense list. The page is not reloaded.
TBreakResult BreakRepeatingExpense(int DetailID);
