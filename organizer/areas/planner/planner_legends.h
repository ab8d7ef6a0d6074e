// The fifteen event types ("legends") of the year planner. Their colours are fixed; their
// captions are the user's (PlannerLegend rows), with the defaults below until he renames
// them. Globals.PlannerColours holds the colour of each type for the page's drawing.
#pragma once

#include <string>

#include "organizer/shell/core/globals.h"

constexpr int kPlannerLegendCount = 15;

// The fixed colour ($00BBGGRR) of LegendID 1..15; $FFFFFF for any other id.
TColorValue PlannerLegendColour(int LegendID);
// The caption LegendID 1..15 has until the user renames it ("Vacation" ...); '' for any other.
std::string PlannerDefaultLegendName(int LegendID);
// Entry i of Globals.PlannerColours := PlannerLegendColour(i), for i = 0..15.
void InitPlannerColours();
// The LegendID 1..15 whose Globals.PlannerColours entry is Colour (the lowest on a tie); 0
// when none is.
int PlannerLegendOfColour(TColorValue Colour);
