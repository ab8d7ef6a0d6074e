// The year planner page's procedures on a real organizer database and a page made of the real
// grid and legend panels: the start-up, the year's events on the grid under the filter, free
// time, choosing a type and dragging a new event with the mouse, marking an event, the hint
// line under the mouse, and the type captions.
#include "organizer/areas/planner/year_planner.h"

#include <QTest>

#include "organizer/areas/planner/planner_cursors.h"
#include "organizer/areas/planner/planner_test_support.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "platform/gui/colors.h"
#include "platform/gui/cursors.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace planner_test;

// Runs the planner procedures against a test database and a shown page for 2026, and checks the
// grid's cells, the legend panels and the stored rows. The fixture replaces the shared AreaLinks
// with an empty set holding only a counting calendar refresh, and puts the saved set back when the
// test ends. The grid's selection and mouse signals are connected to the procedures, so simulated
// mouse input takes the path from widget to database and back to the cells. Rows added straight to
// the database show only after a load, which is why tests call LoadPlanner after AddEvent.
class YearPlannerTest : public PlannerDatabaseTest {
 protected:
  // The links are copied in the initialiser list, before the body overwrites them; the page is
  // already built by then, because members are constructed before the body runs.
  YearPlannerTest() : saved_links_(AreaLinks) {
    AreaLinks = TAreaLinks();
    // The planner is the one area allowed to ask for a refresh, so a call with another flag set
    // fails whichever test caused it. The lambda holds this, which is one more reason the
    // destructor must replace AreaLinks.
    AreaLinks.RefreshCalendar = [this](bool clear_all, bool events, bool expenses,
                                       bool anniversaries, bool planner, bool tasks) {
      EXPECT_FALSE(clear_all || events || expenses || anniversaries || tasks);
      if (planner) ++calendar_refreshes;
    };
    page.window.show();
    // Neither lambda captures anything, so the connections depend on nothing but the grid, which
    // ends them when it is destroyed.
    QObject::connect(page.grid, &TYearPlanner::OnSelectionEnd, [] { CreatePlannerEventFromSelection(); });
    QObject::connect(page.grid, &TYearPlanner::OnMouseMove,
                     [](Qt::KeyboardModifiers, int x, int y) { ShowPlannerDayInfo(x, y); });
  }
  ~YearPlannerTest() override { AreaLinks = saved_links_; }

  // The tags the grid shows in month, by day ("d:tag"), free days left out.
  std::vector<std::string> Tags(int month) const {
    // A free day carries -1, so a cleared cell with tag 0 would still be listed. An event day on
    // the 3rd with day row 12 gives "3:12".
    std::vector<std::string> tags;
    // The month's length follows the year the grid shows, so the same helper works after SetYear.
    for (int d = 1; d <= DaysInMonth(page.grid->Year(), month); ++d)
      if (page.Cell(month, d).Tag != -1)
        tags.push_back(std::to_string(d) + ":" + std::to_string(page.Cell(month, d).Tag));
    return tags;
  }
  // Works in both directions and on a single cell. An event comes of it only through the
  // OnSelectionEnd connection made in the constructor.
  void Drag(int month1, int day1, int month2, int day2) {
    QTest::mouseMove(page.grid, page.CellCentre(month1, day1));
    QTest::mousePress(page.grid, Qt::LeftButton, {}, page.CellCentre(month1, day1));
    QTest::mouseMove(page.grid, page.CellCentre(month2, day2));
    QTest::mouseRelease(page.grid, Qt::LeftButton, {}, page.CellCentre(month2, day2));
  }

  // Most tests use dates of 2026 because the grid starts on that year; a test for another year
  // calls SetYear first.
  TTestPlannerPage page{2026};
  int calendar_refreshes = 0;

 private:
  TAreaLinks saved_links_;
};

// Just one caption is stored beforehand, so the other fourteen rows must come from the panels' own
// captions when start-up writes them back.
TEST_F(YearPlannerTest, StartUpGivesThePanelsTheirLooksAndTheUserOneNamePerType) {
  shell_test::AddRow(M().tblPlannerLegend, {{"ResourceID", Variant(kUser)},
                                            {"LegendID", Variant(1)},
                                            {"LegendDescription", Variant("Holiday")}});
  const int trip = AddEvent(2, Day(2026, 3, 3), Day(2026, 3, 4));
  // Emptied so that the colour checked below can only have been put there by PlannerStartUp.
  Globals.PlannerColours = {};
  PlannerStartUp();
  // Colour values keep red in the lowest byte: 0x00D7FF is blue 00, green D7, red FF, the same
  // colour as QColor(0xFF, 0xD7, 0x00).
  EXPECT_EQ(Globals.PlannerColours[2], 0x00D7FF);
  EXPECT_EQ(page.Panel(1)->text(), "Holiday");
  EXPECT_EQ(page.Panel(6)->text(), "Trade Show");
  EXPECT_EQ(page.Panel(6)->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0xFF));
  const std::vector<std::pair<int, std::string>> names = ReadPlannerLegendRows();
  // An ASSERT, since the next lines index the first and the fifteenth row.
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(names[0], (std::pair<int, std::string>{1, "Holiday"}));
  EXPECT_EQ(names[14], (std::pair<int, std::string>{15, "Unused 6"}));
  EXPECT_EQ(Tags(3), (std::vector<std::string>{"3:" + std::to_string(DetailOn(trip, Day(2026, 3, 3))),
                                               "4:" + std::to_string(DetailOn(trip, Day(2026, 3, 4)))}));
  EXPECT_EQ(page.Colour(3, 3), 0x00D7FF);
  // Start-up loads the grid once, so the calendar is asked to reload once as well.
  EXPECT_EQ(calendar_refreshes, 1);
  for (QLabel* panel : page.panels) EXPECT_TRUE(panel->isEnabled());
  EXPECT_FALSE(page.grid->AllowSelections());
  EXPECT_EQ(PlannerLegendName(1), "Holiday");
  // The panels are numbered 1 to 15, so 16 is the first ID without one and gives an empty caption.
  EXPECT_EQ(PlannerLegendName(16), "");
  EXPECT_EQ(PlannerLegendNameOfColour(0xFAE6E6), "Meeting");
  EXPECT_EQ(PlannerLegendNameOfColour(0x123456), "");
}

TEST_F(YearPlannerTest, TheGridShowsTheYearsEventsWithTheirHintsUnderTheFilter) {
  PlannerStartUp();
  const int category = AddCategory("Customers");
  // The rule only makes the event a repeating one; AddEvent writes day rows for the dates given,
  // and no second week appears in the counts below.
  const TRecurrenceFields rule = WeeklyRule(Day(2026, 8, 3), 2);
  const int vacation = AddEvent(1, Day(2026, 8, 3), Day(2026, 8, 7), &rule);
  const int meeting = AddEvent(3, Day(2026, 8, 5), Day(2026, 8, 5));
  const int other_meeting = AddEvent(3, Day(2026, 8, 10), Day(2026, 8, 10));
  const int new_year = AddEvent(2, Day(2025, 12, 30), Day(2026, 1, 2));
  AddEvent(3, Day(2026, 8, 20), Day(2026, 8, 20), nullptr, kOtherUser);
  Link(other_meeting, category);
  LoadPlanner(0);
  // Five vacation days, 3 to 7 August, and the meeting on the 10th. The meeting on the 5th shares
  // a cell with the vacation, and the 20th belongs to the other user.
  EXPECT_EQ(Tags(8).size(), 6u);
  // On 5 August the vacation's third day comes after the meeting's first: it wins.
  EXPECT_EQ(page.Cell(8, 5).Tag, DetailOn(vacation, Day(2026, 8, 5)));
  EXPECT_EQ(page.Colour(8, 5), 0xB3DEF5);
  EXPECT_EQ(page.Colour(8, 10), 0xFAE6E6);
  EXPECT_EQ(page.Colour(8, 20), -1);  // another user's event
  // The 6th is day 4 because the occurrence's first day, the 3rd, counts as day 1.
  EXPECT_EQ(page.Cell(8, 6).Hint,
            "(*** Repeating ***) - Day 4 of Vacation from Monday, 3 August 2026 to Friday, 7 "
            "August 2026 (5 days)");
  EXPECT_EQ(Tags(1), (std::vector<std::string>{"1:" + std::to_string(DetailOn(new_year, Day(2026, 1, 1))),
                                               "2:" + std::to_string(DetailOn(new_year, Day(2026, 1, 2)))}));
  // Days are counted from the real start even when it lies in the year before: 30 December is day
  // 1, so 2 January is day 4.
  EXPECT_NE(page.Cell(1, 2).Hint.find("Day 4 of Travel"), std::string::npos);

  // The filter on type 3: only meetings show, and only the "Meeting" panel is enabled.
  SavePlannerFilter(true, 3, "");
  // Saving the filter changes neither panels nor grid. Both have to be told, each with the type ID
  // read back from the stored filter.
  EnablePlannerLegends(PlannerFilterLegendID());
  LoadPlanner(PlannerFilterLegendID());
  // The 5th now belongs to the meeting: with the vacation filtered out, nothing covers it any
  // more.
  EXPECT_EQ(Tags(8), (std::vector<std::string>{"5:" + std::to_string(DetailOn(meeting, Day(2026, 8, 5))),
                                               "10:" + std::to_string(DetailOn(other_meeting, Day(2026, 8, 10)))}));
  // Every greyed panel stays readable and looks different from an enabled one.
  const QPalette enabled = page.Panel(3)->palette();
  for (int id = 1; id <= 15; ++id) {
    SCOPED_TRACE(id);
    QLabel* panel = page.Panel(id);
    EXPECT_EQ(panel->isEnabled(), id == 3);
    const QPalette look = panel->palette();  // in the colours of the panel's state
    EXPECT_GE(ContrastRatio(look.color(QPalette::WindowText), look.color(QPalette::Window)), 4.5);
    if (id != 3) EXPECT_NE(look.color(QPalette::WindowText), enabled.color(QPalette::WindowText));
    // Going from ID to colour and back must return the same ID, which also proves that no two
    // types share a colour.
    EXPECT_EQ(PlannerLegendOfColour(PlannerLegendColour(id)), id);
  }
  TShotFolder shots;
  shots.Shoot(page.window, "planner_legends_filtered");
  // ... and by the category too.
  SavePlannerFilter(true, 3, std::to_string(category));
  // Only the type is passed in; LoadPlanner reads the category from the stored filter itself. The
  // meeting on the 5th has no category link and drops out.
  LoadPlanner(PlannerFilterLegendID());
  EXPECT_EQ(Tags(8), (std::vector<std::string>{"10:" + std::to_string(DetailOn(other_meeting, Day(2026, 8, 10)))}));
  // A filter that is off shows everything again.
  SavePlannerFilter(false, 3, std::to_string(category));
  // Type 3 is still stored, but with the filter switched off the ID read back must mean all types.
  EnablePlannerLegends(PlannerFilterLegendID());
  LoadPlanner(PlannerFilterLegendID());
  EXPECT_EQ(Tags(8).size(), 6u);
  for (QLabel* panel : page.panels) EXPECT_TRUE(panel->isEnabled());
  // Another year shows that year's days.
  page.grid->SetYear(2025);
  LoadPlanner(0);
  EXPECT_EQ(Tags(12), (std::vector<std::string>{"30:" + std::to_string(DetailOn(new_year, Day(2025, 12, 30))),
                                                "31:" + std::to_string(DetailOn(new_year, Day(2025, 12, 31)))}));
  // The tags of August 2026 must not survive the change of year.
  EXPECT_TRUE(Tags(8).empty());
}

TEST_F(YearPlannerTest, FreeTimeShowsTheDaysNobodyHasAnEventOn) {
  PlannerStartUp();
  AddEvent(2, Day(2026, 3, 3), Day(2026, 3, 5));
  // Free time looks at all users: this day must not turn magenta, although the event never shows
  // on this user's grid.
  AddEvent(3, Day(2026, 3, 10), Day(2026, 3, 10), nullptr, kOtherUser);
  SavePlannerFilter(true, 1, "");  // the user's own travel is hidden, yet it is not free time
  page.freeTime->setChecked(true);
  LoadPlanner(PlannerFilterLegendID());
  EXPECT_EQ(page.Colour(3, 2), 0xFF00FF);
  // Hidden by the filter, yet taken: the day gets neither the type's colour nor magenta.
  EXPECT_EQ(page.Colour(3, 4), -1);
  EXPECT_EQ(page.Colour(3, 10), -1);
  EXPECT_EQ(page.Colour(2, 28), 0xFF00FF);
  // Magenta is colour only. The day still counts as free for clicks and for the hint line.
  EXPECT_EQ(page.Cell(3, 2).Tag, -1);
  page.freeTime->setChecked(false);
  LoadPlanner(PlannerFilterLegendID());
  EXPECT_EQ(page.Colour(3, 2), -1);
}

TEST_F(YearPlannerTest, ADragWithAChosenTypeCreatesTheEvent) {
  PlannerStartUp();
  // Without a chosen type a drag creates nothing.
  Drag(3, 3, 3, 5);
  EXPECT_TRUE(IDs(M().tblPlannerMaster).empty());

  TogglePlannerLegend(page.Panel(2));
  EXPECT_TRUE(page.Panel(2)->font().bold());
  EXPECT_TRUE(page.grid->AllowSelections());
  EXPECT_EQ(page.grid->SelectionColor(), QColor(0xFF, 0xD7, 0x00));
  // Compared as images, because QPixmap has no comparison by content.
  EXPECT_EQ(page.grid->cursor().pixmap().toImage(), PlannerCursor(2).pixmap().toImage());
  Drag(3, 3, 3, 5);
  const std::vector<int> masters = IDs(M().tblPlannerMaster);
  ASSERT_EQ(masters.size(), 1u);
  const int trip = masters[0];
  EXPECT_EQ(MasterValue(trip, "LegendID").AsInteger(), 2);
  EXPECT_FALSE(MasterValue(trip, "Repeating").AsBoolean());
  EXPECT_EQ(MasterValue(trip, "StartDate").AsDateTime(), Day(2026, 3, 3));
  EXPECT_EQ(MasterValue(trip, "EndDate").AsDateTime(), Day(2026, 3, 5));
  EXPECT_EQ(MasterValue(trip, "AlarmID").AsInteger(), -1);
  // The first day has parent -1 and the later days refer to it, which is how an occurrence's days
  // are held together. Each row also repeats the start and end of the whole block.
  EXPECT_EQ(DayRows(trip), (std::vector<std::string>{"2026-03-03 #1 -1 2026-03-03..2026-03-05",
                                                     "2026-03-04 #2 ^0 2026-03-03..2026-03-05",
                                                     "2026-03-05 #3 ^0 2026-03-03..2026-03-05"}));
  // The choice has ended and the page shows the event.
  EXPECT_FALSE(page.Panel(2)->font().bold());
  EXPECT_FALSE(page.grid->AllowSelections());
  EXPECT_EQ(page.grid->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(page.Colour(3, 4), 0x00D7FF);

  // A drag backwards over a month's end, and a single day.
  TogglePlannerLegend(page.Panel(15));
  // Dragged from 2 May back to 29 April, the event must still start on the earlier day:
  // 2026-04-29..2026-05-02.
  Drag(5, 2, 4, 29);
  TogglePlannerLegend(page.Panel(1));
  // Pressed and released in one cell, which gives an event whose start and end are the same day.
  Drag(6, 9, 6, 9);
  const std::vector<int> more = IDs(M().tblPlannerMaster);
  ASSERT_EQ(more.size(), 3u);
  EXPECT_EQ(Blocks(more[1]), std::vector<std::string>{"2026-04-29..2026-05-02"});
  EXPECT_EQ(MasterValue(more[1], "LegendID").AsInteger(), 15);
  EXPECT_EQ(DayRows(more[2]), std::vector<std::string>{"2026-06-09 #1 -1 2026-06-09..2026-06-09"});
}

TEST_F(YearPlannerTest, ClickingTheChosenPanelAgainEndsTheChoice) {
  PlannerStartUp();
  TogglePlannerLegend(page.Panel(4));
  TogglePlannerLegend(page.Panel(5));  // another panel takes over
  EXPECT_FALSE(page.Panel(4)->font().bold());
  EXPECT_TRUE(page.Panel(5)->font().bold());
  TogglePlannerLegend(page.Panel(5));
  EXPECT_FALSE(page.Panel(5)->font().bold());
  EXPECT_FALSE(page.grid->AllowSelections());
  EXPECT_EQ(page.grid->cursor().shape(), Qt::ArrowCursor);
  // The looks alone would not prove that the choice is over; a drag that creates nothing does.
  Drag(3, 3, 3, 5);
  EXPECT_TRUE(IDs(M().tblPlannerMaster).empty());
  // Enabling the panels ends a choice too.
  TogglePlannerLegend(page.Panel(7));
  EnablePlannerLegends(0);
  EXPECT_FALSE(page.Panel(7)->font().bold());
  EXPECT_FALSE(page.grid->AllowSelections());
}

TEST_F(YearPlannerTest, AMarkedOccurrenceIsBoldUntilClickedAgainOrCleared) {
  PlannerStartUp();
  const TRecurrenceFields rule = WeeklyRule(Day(2026, 3, 2), 2);
  const int weekly = AddEvent(5, Day(2026, 3, 2), Day(2026, 3, 4), &rule);
  // A second occurrence of the same master, so the tests below can tell marking an occurrence from
  // marking the whole event.
  AddBlock(weekly, Day(2026, 3, 9), Day(2026, 3, 11));
  const int new_year = AddEvent(2, Day(2025, 12, 30), Day(2026, 1, 2));
  LoadPlanner(0);
  // The middle day of the second occurrence: marking has to find the first day, the 9th, from any
  // of its day rows.
  const int second = DetailOn(weekly, Day(2026, 3, 10));
  HighlightPlannerEvent(second, true);
  EXPECT_EQ(Globals.PlannerHighlightMasterID, weekly);
  EXPECT_EQ(Globals.PlannerHighlightDate, Day(2026, 3, 9));
  std::vector<int> bold;
  for (int d = 1; d <= 31; ++d)
    if (page.Bold(3, d)) bold.push_back(d);
  // The days from 2 to 4 March have the same master but stay plain.
  EXPECT_EQ(bold, (std::vector<int>{9, 10, 11}));
  HighlightPlannerEvent(DetailOn(weekly, Day(2026, 3, 11)), false);  // right button: stays
  EXPECT_EQ(Globals.PlannerHighlightMasterID, weekly);
  EXPECT_TRUE(page.Bold(3, 9));
  // A different day from the one first clicked, but of the same occurrence, so the toggle clears
  // the mark.
  HighlightPlannerEvent(DetailOn(weekly, Day(2026, 3, 9)), true);  // a second left click
  EXPECT_EQ(Globals.PlannerHighlightMasterID, -1);
  EXPECT_EQ(Globals.PlannerHighlightDate, 0);
  EXPECT_FALSE(page.Bold(3, 9));
  // The other occurrence of the same event is another mark.
  HighlightPlannerEvent(DetailOn(weekly, Day(2026, 3, 3)), true);
  // Same master, other start date: the toggle compares both, so the mark moves instead of being
  // cleared.
  HighlightPlannerEvent(second, true);
  EXPECT_EQ(Globals.PlannerHighlightDate, Day(2026, 3, 9));
  EXPECT_FALSE(page.Bold(3, 3));
  // An occurrence from the year before is marked from 1 January.
  HighlightPlannerEvent(DetailOn(new_year, Day(2026, 1, 2)), true);
  EXPECT_TRUE(page.Bold(1, 1));
  EXPECT_TRUE(page.Bold(1, 2));
  // The event began on 30 December 2025; the cell of 30 December 2026 must not be taken for it.
  EXPECT_FALSE(page.Bold(12, 30));
  // Any button on a free day clears the mark, and so does a reload.
  HighlightPlannerEvent(-1, false);
  EXPECT_EQ(Globals.PlannerHighlightMasterID, -1);
  HighlightPlannerEvent(second, true);
  LoadPlanner(0);
  EXPECT_EQ(Globals.PlannerHighlightMasterID, -1);
  EXPECT_FALSE(page.Bold(3, 10));
  // Choosing a type clears it too.
  HighlightPlannerEvent(second, true);
  TogglePlannerLegend(page.Panel(1));
  EXPECT_EQ(Globals.PlannerHighlightMasterID, -1);
}

TEST_F(YearPlannerTest, TheHintLineTellsAboutTheDayUnderTheMouse) {
  now = Day(2024, 3, 4);
  // Set before start-up, so that the first load already works on the leap year.
  page.grid->SetYear(2024);
  PlannerStartUp();
  const int trip = AddEvent(2, Day(2024, 3, 3), Day(2024, 3, 5));
  LoadPlanner(0);
  QTest::mouseMove(page.grid, page.CellCentre(2, 29));
  // 31 days of January and 29 of February make day 60. 1 January 2024 was a Monday, so week 9 runs
  // from 26 February to 3 March.
  EXPECT_EQ(page.hint->text(), "Thursday, 29 February 2024 - Day 60, Week 9");
  QTest::mouseMove(page.grid, page.CellCentre(3, 4));
  EXPECT_EQ(page.hint->text().toStdString(), page.Cell(3, 4).Hint);
  EXPECT_EQ(page.Cell(3, 4).Tag, DetailOn(trip, Day(2024, 3, 4)));
  // Column 0 holds the month names; the row is still that of March, so only the column makes the
  // position no day.
  QTest::mouseMove(page.grid, QPoint(page.grid->ColWidth(0) / 2, page.CellCentre(3, 4).y()));
  EXPECT_EQ(page.hint->text(), "");  // the month's name is no day
}

TEST_F(YearPlannerTest, InstallFillsThePlannerLinks) {
  // The fixture saves AreaLinks but not CommandTargets, so this test keeps its own copy and puts
  // it back at the end.
  const TCommandTargets saved_targets = CommandTargets;
  InstallPlannerArea();
  PlannerStartUp();
  const int trip = AddEvent(2, Day(2026, 3, 3), Day(2026, 3, 4));
  AreaLinks.LoadPlanner(0);
  EXPECT_EQ(page.Cell(3, 3).Tag, DetailOn(trip, Day(2026, 3, 3)));
  AreaLinks.HighlightPlannerEvent(page.Cell(3, 3).Tag, true);
  EXPECT_EQ(Globals.PlannerHighlightMasterID, trip);
  CommandTargets.ClearPlannerHighlight();
  EXPECT_EQ(Globals.PlannerHighlightMasterID, -1);
  SavePlannerFilter(true, 4, "");
  EXPECT_EQ(AreaLinks.PlannerFilterLegendID(), 4);
  // These entries are only checked for being filled; calling some of them would open a dialog.
  EXPECT_TRUE(AreaLinks.NewPlannerEvent && AreaLinks.EditPlannerEvent && AreaLinks.ShowPlannerFilter &&
              AreaLinks.ShowPlannerLegendEditor && AreaLinks.TogglePlannerLegend &&
              AreaLinks.ClearPlannerLegendSelection && AreaLinks.CreatePlannerEventFromSelection &&
              AreaLinks.ShowPlannerDayInfo && AreaLinks.PlannerStartUp);
  EXPECT_TRUE(CommandTargets.DeletePlannerEvent && CommandTargets.BreakRepeatingPlannerEvent);
  CommandTargets = saved_targets;
}

}  // namespace
