// The year planner page's procedures, which the main window and the command window call
// through AreaLinks and CommandTargets (InstallPlannerArea fills them): loading the year's
// events onto the grid, the legend panels and the choice of a type to drag a new event with,
// the creation of an event by dragging, the marked event, the hint line, the legend editor and
// the filter. They reach the main window's page only through PlannerPage; without a page they
// leave the screen alone. The event dialog's procedures are in planner_events.h.
#pragma once

#include <string>

#include "organizer/shell/core/globals.h"

class QObject;

// Loads the user's events of the grid's year onto the grid: every shown day gets its day row
// as the cell's tag, its hint and its type's colour; with "Show Free Time" ticked the days
// nobody has an event on turn magenta. LegendID (0 = all) shows one type only; the user's
// filter applies too. The marked event is cleared; the calendar's planner entries are
// reloaded (also without a page).
void LoadPlanner(int LegendID);
// Every day cell's hint emptied and its tag set to 0.
void ClearPlannerCellLinks();

// The end of a drag on the grid: while a type is chosen, the dragged days become a new event
// of that type without notes, categories, alarm or repetition, the choice ends and the page
// reloads.
void CreatePlannerEventFromSelection();

// Marks the occurrence that owns the day row DetailID in the bold font. With Toggle, a day
// without an event (-1) or a day of the marked occurrence clears the mark instead.
void HighlightPlannerEvent(int DetailID, bool Toggle);
// No event marked: the ids cleared and every day back to its plain font.
void ClearPlannerHighlight();

// The hint line for the mouse at (X, Y) of the grid: empty off the day cells, the date with
// its day and week number on a free day, the cell's hint on an event day.
void ShowPlannerDayInfo(int X, int Y);

// A click on a legend panel: the bold panel is un-chosen, another one is chosen (bold, its
// cursor on the grid, the grid's drag selection on in its colour); the mark is cleared.
void TogglePlannerLegend(QObject* Panel);
// No type chosen: every panel in the regular font, the grid's drag selection off and its
// cursor the arrow.
void ClearPlannerLegendSelection();
// Ends the choice and enables the panel of LegendID only (0: all); disabled panels are greyed
// (dark grey on a pale tint of their colour), their captions still readable.
void EnablePlannerLegends(int LegendID);

// The user's captions (PlannerLegend rows) onto the page's panels.
void LoadPlannerLegends();
// The page's panels' captions as the user's PlannerLegend rows, one per panel.
void SavePlannerLegends();
// The caption of the page's panel of LegendID; '' when there is none.
std::string PlannerLegendName(int LegendID);
// The caption of the page's panel shown in Colour; '' when there is none.
std::string PlannerLegendNameOfColour(TColorValue Colour);
// The "Planner Legend" editor; its OK stores the captions and puts them onto the page.
void ShowPlannerLegendEditor();

// The "Planner Filter" dialog; on OK the filter button's picture, the legend panels and the
// grid follow it.
void ShowPlannerFilter();

// The start-up of the page: colours, the panels' looks and captions (the user's rows written
// back, one per panel), the first load, the panels' enabling and the cursors.
void PlannerStartUp();

// Fills the planner entries of AreaLinks and CommandTargets.
void InstallPlannerArea();
