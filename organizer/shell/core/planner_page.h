// The planner page of the main window as the planner area writes to it: the year grid, the
// fifteen legend panels, the hint line under the grid, the "Show Free Time" box, the filter
// button, the year in the header and the notebook that tells whether the page is shown. The
// main window fills PlannerPage when it builds the page and empties it when it goes; the area
// reaches the page only through it, so it never includes a shell window. While
// PlannerPage.planner1 is null there is no page and the area's page routines do nothing.
#pragma once

#include <array>

class QAbstractButton;
class QLabel;
class TTabNoteBook;
class TYearPlanner;

struct TPlannerPage {
  TYearPlanner* planner1 = nullptr;
  // The legend panels in LegendID order; each carries its LegendID as the property "Tag".
  // The area gives them their colours and captions.
  std::array<QLabel*, 15> pnlPlannerLegendSelect{};
  QLabel* pnlPlannerLegendHint = nullptr;  // the line that tells about the day under the mouse
  QLabel* lblPlannerYear = nullptr;        // the year in the header
  QAbstractButton* chkPlannerFreeTime = nullptr;  // "Show Free Time"
  QAbstractButton* btnPlannerFilter = nullptr;
  TTabNoteBook* nbMain = nullptr;  // the notebook whose active page may be the planner
};

// The page of the running main window; empty without one.
extern TPlannerPage PlannerPage;
