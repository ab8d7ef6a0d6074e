// What the year planner grid shows, worked out without a window: the day cells of a year
// filled from the user's event days (the event's detail row as the cell's tag, its hint text,
// its type's colour), the free days, the line about the day under the mouse, the days the
// marked occurrence covers and the question that deleting an event asks.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "organizer/shell/core/globals.h"
#include "platform/core/date_time.h"

// One day row of an event with its master's values (a row of qryPopulatePlanner).
struct TPlannerDayRow {
  int MasterID = -1;
  int DetailID = -1;
  int LegendID = 0;
  TDateTime EventDate = 0;
  bool Repeating = false;
  TDateTime DetailStartDate = 0;  // first and last day of the row's occurrence
  TDateTime DetailEndDate = 0;
  int InstanceID = 0;  // 1 on the occurrence's first day, 2 on the second ...
};

// What one day cell shows.
struct TPlannerCell {
  int Tag = -1;  // the PlannerDetail ID shown on the day; -1 = a free day
  std::string Hint;
  bool Coloured = false;  // the cell has a colour of its own
  TColorValue Colour = 0;
};

// The colour of the days nobody has an event on while "Show Free Time" is ticked.
constexpr TColorValue kPlannerFreeTimeColour = 0xFF00FF;

// The day cells of a year by month 1..12 and day 1..31 (index 0 unused).
using TPlannerCells = std::array<std::array<TPlannerCell, 32>, 13>;

// Which rows the grid shows.
struct TPlannerShowRule {
  int LegendID = 0;         // the page's own choice of type, 0 = all
  bool Filtered = false;    // the user's filter is on
  int EventType = 0;        // ... and shows this type only (0 = all)
  // ... and, when set, only the events (master IDs) it accepts: those carrying a category.
  std::function<bool(int MasterID)> HasCategory;
};

// The hint of an event day: "Day %d of %s from %s to %s" with the day number, the type's
// caption and the occurrence's first and last day in the long date format, then " (%d days)";
// a repeating event's hint begins "(*** Repeating ***) - ".
std::string PlannerDayHint(const TPlannerDayRow& Row, const std::string& Caption);

// Fills the cells of Year from Rows, which come in date and day-number order, so that of two
// events on one day the later row wins. A row shows when the rule lets it and its day lies in
// Year; Caption and Colour give a type's caption and colour.
void FillPlannerCells(TPlannerCells& Cells, const std::vector<TPlannerDayRow>& Rows, int Year,
                      const TPlannerShowRule& Rule,
                      const std::function<std::string(int LegendID)>& Caption,
                      const std::function<TColorValue(int LegendID)>& Colour);

// Gives every day of Year that is not among EventDays (the days anyone has an event on) the
// free-time colour.
void MarkFreeTime(TPlannerCells& Cells, int Year, const std::vector<TDateTime>& EventDays);

// The hint line on a free day: "Thursday, February 29, 2024 - Day 60, Week 9" (the day of the
// year and the week of WeekOfYear).
std::string PlannerFreeDayInfo(TDateTime Day);

// The days of Year that the marked occurrence Start..End covers, in From and To; false when
// either date is not set or the occurrence lies outside Year.
bool PlannerHighlightDays(TDateTime Start, TDateTime End, int Year, TDateTime& From,
                          TDateTime& To);

// The question before deleting a single event, from the hint of its day: what follows the
// day number ("Vacation from ... (5 days)"), then "Delete this event?".
std::string PlannerDeleteQuestion(const std::string& Hint);

// The day Month/Day proposes in Year; 29 February becomes 28 February in a common year.
TDateTime PlannerDayInYear(int Year, int Month, int Day);
