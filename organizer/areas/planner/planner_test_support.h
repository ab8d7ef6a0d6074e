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

constexpr int kUser = 7;
constexpr int kOtherUser = 8;

inline TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }
inline std::string DayText(TDateTime day) { return FormatDateTime("yyyy-mm-dd", day); }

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
class PlannerDatabaseTest : public ::testing::Test {
 protected:
  PlannerDatabaseTest() : saved_clock_(SetPlannerClock([this] { return now; })) {
    InitPlannerColours();
    Globals.PlannerHighlightMasterID = -1;
    Globals.PlannerHighlightDate = 0;
  }
  ~PlannerDatabaseTest() override { SetPlannerClock(saved_clock_); }

  TdbMod& M() { return db.module; }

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
    if (rule) {
      TTableUse master(M().tblPlannerMaster);
      EXPECT_TRUE(master.Find("ID", Variant(id)));
      master->Edit();
      WriteRecurrenceFields(*rule, *master);
      master->Post();
    }
    WritePlannerEventBlock(id, first, last);
    return id;
  }
  void AddBlock(int master, TDateTime first, TDateTime last) {
    WritePlannerEventBlock(master, first, last);
  }
  // A weekly rule on Weekday (1 Sunday .. 7 Saturday) from From until Until (or without end).
  static TRecurrenceFields WeeklyRule(TDateTime from, int weekday, TDateTime until = 0) {
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeWeekly = true;
    rule.RepeatTypeWeeklyEvery = 1;
    rule.RepeatTypeWeeklyDay[weekday - 1] = true;
    rule.RepeatDurationFrom = from;
    rule.RepeatDurationNoEnd = until == 0;
    rule.RepeatDurationUntil = until != 0;
    rule.RepeatDurationUntilDate = until;
    return rule;
  }
  // An Alarms row of user for entity type 4; its ID.
  int AddAlarm(const std::string& message, int user = kUser) {
    return shell_test::AddRow(M().tblAlarms, {{"ResourceID", Variant(user)},
                                              {"EntityTypeID", Variant(4)},
                                              {"AlarmEnabled", Variant(true)},
                                              {"TypeMessageEnabled", Variant(true)},
                                              {"TypeMessageMessage", Variant(message)}});
  }
  int AddCategory(const std::string& name, int user = kUser) {
    return shell_test::AddRow(M().tblCategories,
                              {{"ResourceID", Variant(user)}, {"CategoryName", Variant(name)}});
  }
  void Link(int entity, int category, int user = kUser) {
    shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(4)},
                                                 {"ResourceID", Variant(user)},
                                                 {"EntityID", Variant(entity)},
                                                 {"CategoryID", Variant(category)}});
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
    TTableUse detail(M().tblPlannerDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("PlannerMasterID").AsInteger() == master &&
          detail->FieldByName("EventDate").AsDateTime() == day)
        return detail->FieldByName("ID").AsInteger();
    return -1;
  }
  std::vector<int> IDs(TQvoTable& table) { return shell_test::IDs(table); }
  int RowCount(TQvoTable& table) { return shell_test::RowCount(table); }
  // (entity, category) of every planner link, sorted.
  std::vector<std::pair<int, int>> Links() { return shell_test::CategoryLinks(M(), 4); }
  TRecurrenceFields Rule(int master) {
    TTableUse row(M().tblPlannerMaster);
    EXPECT_TRUE(row.Find("ID", Variant(master)));
    return ReadRecurrenceFields(*row);
  }
  Variant MasterValue(int master, const std::string& field) {
    return shell_test::RowValue(M().tblPlannerMaster, master, field);
  }

  TDateTime now = Day(2026, 3, 4) + EncodeTime(10, 58, 0, 0);
  shell_test::TOrganizerDatabase db{kUser};

 private:
  TNowFunction saved_clock_;
};

}  // namespace planner_test
