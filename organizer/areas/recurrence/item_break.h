// What breaking a repeating appointment, expense or planner event tells the user, and how its
// split runs. Each area finds the occurrence and knows its own rows; the refusals, the
// question, the one transaction of the database and the messages about the outcome are the
// same for all of them.
#pragma once

#include <functional>
#include <string>

#include "platform/core/date_time.h"

// The outcome of a break.
enum class TItemBreakResult {
  NotFound,          // no such occurrence: nothing is said or done
  SingleOccurrence,  // refused: the item has one occurrence
  FirstOccurrence,   // refused: the chosen one is the item's first
  Cancelled,         // the user did not confirm
  Failed,            // a row was missing; every change rolled back
  Broken,
};

// Noun is what the messages call the item: "event" (appointments, planner events), "expense".

// Tells the user why the item cannot be broken and returns Why.
// REQUIRES: Why is SingleOccurrence or FirstOccurrence.
TItemBreakResult RefuseItemBreak(TItemBreakResult Why, const std::string& Noun);
// Tells the user that the break failed; returns Failed.
TItemBreakResult FailItemBreak(const std::string& Noun);
// Asks whether to break so that the new item begins on NewStart; on OK runs Split inside one
// transaction of the organizer's database. When Split returns true the transaction is
// committed and the success told; when it returns false the failure is told and everything
// rolled back; an exception rolls back and reaches the caller.
TItemBreakResult RunItemBreak(TDateTime NewStart, const std::function<bool()>& Split,
                              const std::string& Noun);
