// Breaking a repeating appointment: the series is split at a chosen occurrence into two
// appointments. The old one ends the day before; a copy of it, with its own category links
// and its own copy of the alarm, starts on the chosen date and owns the occurrences from that
// date on. The split runs in one transaction of the database: it is committed whole or rolled
// back whole (also when the engine raises an error, which then reaches the caller).
#pragma once

#include "organizer/areas/calendar/item_rows.h"
#include "organizer/areas/recurrence/item_break.h"

using TBreakResult = TItemBreakResult;

// An area whose items repeat through master and detail rows (appointments, expenses): its
// rows and the noun of its messages ("event", "expense").
struct TRepeatingSeries {
  TItemRows Rows;
  const char* Noun;
};

// Breaks the series of the occurrence DetailID of Series after the user's confirmation,
// telling the user of refusals, of a failure and of the success in message boxes. No page is
// reloaded.
TBreakResult BreakRepeatingSeries(const TRepeatingSeries& Series, int DetailID);
// The calendar's appointments as a series.
TBreakResult BreakRepeatingEvent(int DetailID);
