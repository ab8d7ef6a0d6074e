// Breaking a repeating appointment: the series is split at a chosen occurrence into two
// appointments. The old one ends the day before; a copy of it, with its own category links
// and its own copy of the alarm, starts on the chosen date and owns the occurrences from that
// date on. The split runs in one transaction of the database: it is committed whole or rolled
// back whole (also when the engine raises an error, which then reaches the caller).
#pragma once

// The outcome of BreakRepeatingEvent.
enum class TBreakResult {
  NotFound,          // no such occurrence: nothing is said or done
  SingleOccurrence,  // refused: the series has one occurrence
  FirstOccurrence,   // refused: the chosen one is the series' first
  Cancelled,         // the user did not confirm
  Failed,            // a step found its row missing; every change rolled back
  Broken,
};

// Breaks the series of the occurrence DetailID after the user's confirmation, telling the
// user of refusals, of a failure and of the success in message boxes. The calendar is not
// reloaded.
TBreakResult BreakRepeatingEvent(int DetailID);
