// Test support for the planner area: an organizer database for user 7 with a fixed planner
// clock and the type colours set up, events with their blocks of day rows, alarms and category
// links made in a line, the rows read back in a form tests compare, and a planner page made of
// the real grid and legend panels as the main window lays them out.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "organizer/areas/area_test_support.h"
#include "organizer/areas/planner/planner_legends.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/controls/year_planner.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/planner_page.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/format.h"

namespace planner_test {

using area_test::Day;
using area_test::DayText;
using area_test::kOtherUser;
using area_test::kUser;
using area_test::TMessages;

// The middle of the day cell of month and day on grid.
inline QPoint PlannerCellCentre(TYearPlanner& grid, int month, int day) {
  grid.UpdateLayout();
  for (int col = 1; col <= 37; ++col)
    if (grid.DayAt(col, month) == day) {
      int x = 0, y = 0;
      for (int c = 0; c < col; ++c) x += grid.ColWidth(c);
      for (int r = 0; r < month; ++r) y += grid.RowHeight(r);
      return QPoint(x + grid.ColWidth(col) / 2, y + grid.RowHeight(month) / 2);
    }
  return QPoint();
}

// The planner page's parts, made as the main window makes them, installed as PlannerPage.
struct TTestPlannerPage {
  explicit TTestPlannerPage(int year) {
    window.resize(900, 420);
    auto* column = new QVBoxLayout(&window);
    book = new TTabNoteBook(&window);
    book->hide();
    TStringList captions;
    for (const char* caption : {"Close", "Calendar", "Planner"}) captions.Add(caption);
    book->SetPagesTabsList(captions);
    grid = new TYearPlanner(&window);
    grid->SetYear(year);
    column->addWidget(grid, 1);
    auto* legend = new QWidget(&window);
    auto* row = new QHBoxLayout(legend);
    for (int id = 1; id <= kPlannerLegendCount; ++id) {
      auto* panel = new QLabel(legend);
      panel->setProperty("Tag", id);
      panels[id - 1] = panel;
      row->addWidget(panel);
    }
    column->addWidget(legend);
    hint = new QLabel(&window);
    column->addWidget(hint);
    freeTime = new QCheckBox("Show Free Time", &window);
    filter = new QToolButton(&window);
    TPlannerPage& p = PlannerPage;
    p = TPlannerPage();
    p.planner1 = grid;
    p.pnlPlannerLegendSelect = panels;
    p.pnlPlannerLegendHint = hint;
    p.chkPlannerFreeTime = freeTime;
    p.btnPlannerFilter = filter;
    p.nbMain = book;
  }
  ~TTestPlannerPage() { PlannerPage = TPlannerPage(); }

  const TYearCell& Cell(int month, int day) const { return grid->Cells[month][day]; }
  // The colour a day cell shows ($00BBGGRR), -1 without one of its own.
  long Colour(int month, int day) const {
    const TYearCell& cell = Cell(month, day);
    if (!cell.CustomColor) return -1;
    const QColor c = cell.Color;
    return c.red() | c.green() << 8 | c.blue() << 16;
  }
  bool Bold(int month, int day) const {
    const TYearCell& cell = Cell(month, day);
    return cell.CustomFont && cell.Font && cell.Font->Font.bold();
  }
  QLabel* Panel(int id) const { return panels[id - 1]; }
  QPoint CellCentre(int month, int day) const { return PlannerCellCentre(*grid, month, day); }
  void ShowPlanner(bool shown) { book->SetActiveTab(shown ? "Planner" : "Calendar"); }

  QWidget window;
  TTabNoteBook* book;
  TYearPlanner* grid;
  std::array<QLabel*, 15> panels{};
  QLabel* hint;
  QCheckBox* freeTime;
  QToolButton* filter;
};

// An organizer database for kUser with the planner clock at now and the type colours set.
class PlannerDatabaseTest : public area_test::AreaDatabaseTest {
 protected:
  PlannerDatabaseTest()
      : AreaDatabaseTest(4, &TdbMod::tblPlannerMaster), saved_clock_(SetPlannerClock([this] { return now; })) {
    InitPlannerColours();
    Globals.PlannerHighlightMasterID = -1;
    Globals.PlannerHighlightDate = 0;
  }
  ~PlannerDatabaseTest() override { SetPlannerClock(saved_clock_); }

  // An event master of user with its first block First..Last and, with a rule, the rule; its
  // ID. More blocks: AddBlock.
  int AddEvent(int legend, TDateTime first, TDateTime last, const TRecurrenceFields* rule = nullptr,
               int user = kUser, int alarm_id = -1, const std::string& notes = "") {
    const int id = shell_test::AddRow(
        M().tblPlannerMaster, {{"ResourceID", Variant(user)},
                               {"LegendID", Variant(legend)},
                               {"StartDate", Variant::FromDateTime(first)},
                               {"EndDate", Variant::FromDateTime(last)},
                               {"Notes", Variant(notes)},
                               {"Repeating", Variant(rule != nullptr && rule->Repeating)},
                               {"AlarmID", Variant(alarm_id)}});
    if (rule) WriteRule(id, *rule);
    WritePlannerEventBlock(id, first, last);
    return id;
  }
  void AddBlock(int master, TDateTime first, TDateTime last) {
    WritePlannerEventBlock(master, first, last);
  }
  // The occurrences of master as "first..last" of their first-day rows, ascending.
  std::vector<std::string> Blocks(int master) {
    std::vector<std::string> blocks;
    TTableUse detail(M().tblPlannerDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("PlannerMasterID").AsInteger() == master &&
          detail->FieldByName("ParentID").AsInteger() == -1)
        blocks.push_back(DayText(detail->FieldByName("StartDate").AsDateTime()) + ".." +
                         DayText(detail->FieldByName("EndDate").AsDateTime()));
    std::sort(blocks.begin(), blocks.end());
    return blocks;
  }
  // Every day row of master as "date #instance parent start..end" in table order, where parent
  // is "-1" or "^" + the number of the row (in this list) it names.
  std::vector<std::string> DayRows(int master) {
    std::vector<std::string> rows;
    std::vector<int> ids;
    TTableUse detail(M().tblPlannerDetail);
    for (detail->First(); !detail->Eof(); detail->Next()) {
      if (detail->FieldByName("PlannerMasterID").AsInteger() != master) continue;
      const int parent = detail->FieldByName("ParentID").AsInteger();
      std::string parent_text = "-1";
      if (parent != -1) {
        const auto at = std::find(ids.begin(), ids.end(), parent);
        parent_text = at == ids.end() ? "?" : "^" + std::to_string(at - ids.begin());
      }
      ids.push_back(detail->FieldByName("ID").AsInteger());
      rows.push_back(DayText(detail->FieldByName("EventDate").AsDateTime()) + " #" +
                     std::to_string(detail->FieldByName("InstanceID").AsInteger()) + " " +
                     parent_text + " " + DayText(detail->FieldByName("StartDate").AsDateTime()) +
                     ".." + DayText(detail->FieldByName("EndDate").AsDateTime()));
    }
    return rows;
  }
  // The ID of master's day row on day; -1 when none.
  int DetailOn(int master, TDateTime day) {
    return DetailRowOn(M().tblPlannerDetail, "PlannerMasterID", "EventDate", master, day);
  }

 private:
  TNowFunction saved_clock_;
};

}  // namespace planner_test
