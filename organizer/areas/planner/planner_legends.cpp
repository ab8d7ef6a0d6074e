// The planner's event types.
#include "organizer/areas/planner/planner_legends.h"

#include <array>

namespace {

struct TLegendType {
  const char* Caption;
  // Blue, green and red from the high byte down: 0x00D7FF is blue 0, green 215, red 255.
  TColorValue Colour;
};

// By LegendID - 1.
constexpr std::array<TLegendType, kPlannerLegendCount> kLegendTypes = {{
    {"Vacation", 0xB3DEF5},
    {"Travel", 0x00D7FF},
    {"Meeting", 0xFAE6E6},
    {"Training", 0x00FFFF},
    {"Conference", 0xE6E0B0},
    {"Trade Show", 0xFFFF00},
    {"Project 1", 0xCBCDFF},
    {"Project 2", 0xC0DCC0},
    {"Project 3", 0xB9DAFF},
    {"Unused 1", 0xEEEEAF},
    {"Unused 2", 0x98FB98},
    {"Unused 3", 0xAAE8EE},
    {"Unused 4", 0xE1E4FF},
    {"Unused 5", 0xDEC4B0},
    {"Unused 6", 0x7AA0FF},
}};

// Guards the table lookups below, which subtract 1 from the id to get the index.
bool IsLegendID(int LegendID) { return LegendID >= 1 && LegendID <= kPlannerLegendCount; }

}  // namespace

TColorValue PlannerLegendColour(int LegendID) {
  return IsLegendID(LegendID) ? kLegendTypes[LegendID - 1].Colour : 0xFFFFFF;
}

std::string PlannerDefaultLegendName(int LegendID) {
  return IsLegendID(LegendID) ? kLegendTypes[LegendID - 1].Caption : "";
}

// Entry 0 belongs to no type and gets the white fallback, so the array needs kPlannerLegendCount +
// 1 entries.
void InitPlannerColours() {
  for (int i = 0; i <= kPlannerLegendCount; ++i) Globals.PlannerColours[i] = PlannerLegendColour(i);
}

// The search starts at 1, so the white of entry 0 is not matched, and 0 is free to mean "no type".
int PlannerLegendOfColour(TColorValue Colour) {
  for (int id = 1; id <= kPlannerLegendCount; ++id)
    if (Globals.PlannerColours[id] == Colour) return id;
  return 0;
}
