// The year planner page's procedures.
#include "organizer/areas/planner/year_planner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <unordered_set>

#include "organizer/areas/planner/planner_cursors.h"
#include "organizer/areas/planner/planner_events.h"
#include "organizer/areas/planner/planner_filter.h"
#include "organizer/areas/planner/planner_grid.h"
#include "organizer/areas/planner/planner_legend.h"
#include "organizer/areas/planner/planner_legends.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/controls/year_planner.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/planner_page.h"
#include "organizer/shell/core/table_watch.h"
#include "platform/gui/colors.h"
#include "platform/gui/cursors.h"

namespace {

// The grid's day font in bold: the marked occurrence's days. Cells refer to it.
TFont& HighlightFont() {
  // Static because cells are given its address: a local font would leave them pointing at a dead
  // object. All marked cells share this one object.
  static TFont font;
  return font;
}

// Lets pending paints and timers run so that the hourglass shows; the user's input waits.
void ProcessPendingMessages() {
  // Input stays queued for a later pass, but timers and posted events do run here, so their code
  // can run in the middle of a caller such as LoadPlanner.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A panel without the property gives 0, which is no event type.
int PanelTag(const QLabel& Panel) { return Panel.property("Tag").toInt(); }

// Bold is state as well as looks: TogglePlannerLegend reads it back to tell whether a type is
// selected.
void SetPanelBold(QLabel& Panel, bool Bold) {
  QFont font = Panel.font();
  font.setBold(Bold);
  Panel.setFont(font);
}

// A panel's look: its type's colour and caption centred in a small face, black on the colour.
// A panel the filter leaves out (disabled) is greyed: dark grey on a pale tint of its colour,
// which reads on every type's colour (light grey on the colour itself did not: some captions
// vanished).
void SetUpPanel(QLabel& Panel) {
  const int tag = PanelTag(Panel);
  const QColor colour = ColorFromValue(Globals.PlannerColours[tag]);
  // Each channel goes halfway to white: 0 becomes 127 and 100 becomes 177.
  const QColor pale((colour.red() + 255) / 2, (colour.green() + 255) / 2, (colour.blue() + 255) / 2);
  Panel.setAutoFillBackground(true);
  QPalette palette = Panel.palette();
  // Both groups are set so that the colour stays when the window loses the focus; PanelColour
  // reads the Active one back.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, colour);
    palette.setColor(group, QPalette::WindowText, clBlack());
  }
  palette.setColor(QPalette::Disabled, QPalette::Window, pale);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x55, 0x55, 0x55));
  Panel.setPalette(palette);
  Panel.setAlignment(Qt::AlignCenter);
  // The default name fills only an empty caption; PlannerStartUp then lays the user's own names
  // over it.
  if (Panel.text().isEmpty()) Panel.setText(QString::fromStdString(PlannerDefaultLegendName(tag)));
}

// The type's colour, also while the panel is greyed.
TColorValue PanelColour(const QLabel& Panel) {
  return ValueFromColor(Panel.palette().color(QPalette::Active, QPalette::Window));
}

template <typename Act>
void ForEachPanel(Act act) {
  // Slots without a panel are skipped. Panels come in array order, which decides the winner in the
  // first-match lookups below and the order of the saved rows.
  for (QLabel* panel : PlannerPage.pnlPlannerLegendSelect)
    if (panel) act(*panel);
}

bool FreeTimeShown() {
  return PlannerPage.chkPlannerFreeTime && PlannerPage.chkPlannerFreeTime->isChecked();
}

// The rows' filter by categories: the masters carrying one of the filter's categories.
bool CategoryMasters(const std::string& Categories, std::unordered_set<int>& Masters) {
  // False means that categories do not restrict anything. True with an empty set is different: no
  // master passes.
  if (Categories.empty()) return false;
  OpenCategoryFilterQuery(etPlannerEvent, Categories);
  TQvoQuery& generic = dbMod->qryGeneric;
  // The result sits in the data module's shared query, so it is copied out and the query closed.
  // An event found under two categories enters the set once.
  for (generic.First(); !generic.Eof(); generic.Next())
    Masters.insert(generic.FieldByName("EntityID").AsInteger());
  generic.Close();
  return true;
}

// The tables the page shows, as it last read them.
TTableWatch& PageWatch() {
  // The list is built from dbMod's tables, so both callers test dbMod before they use the watch.
  static TTableWatch watch([] { return std::vector<TQvoTable*>{&dbMod->tblPlannerMaster, &dbMod->tblPlannerDetail, &dbMod->tblPlannerLegend,
                                   &dbMod->tblCategoriesLookup}; });
  return watch;
}

void RefreshCalendarPlanner() {
  if (AreaLinks.RefreshCalendar) AreaLinks.RefreshCalendar(false, false, false, false, true, false);
}

}  // namespace

void ClearPlannerCellLinks() {
  TYearPlanner* grid = PlannerPage.planner1;
  if (!grid) return;
  // Runs to 31 in every month, whatever the year, so nothing is left on a day the shown month
  // lacks. Colours and fonts are not touched here.
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 31; ++day) {
      grid->Cells[month][day].Hint.clear();
      grid->Cells[month][day].Tag = 0;
    }
}

// Rebuilds the page from the tables: it clears the grid and the highlight, works out the cells in
// a local table from the day rows and the user's filter, then copies them to the grid. LegendID
// comes from the caller, while the filter's type and categories are read here. The calendar is
// refreshed even when there is no grid.
void LoadPlanner(int LegendID) {
  TYearPlanner* grid = PlannerPage.planner1;
  TWaitCursor wait;
  ProcessPendingMessages();
  if (grid) {
    // Noted before the rows are read, so that a change made while the page loads still counts as
    // new for RefreshChangedPlanner.
    if (dbMod) PageWatch().Seen();
    ClearPlannerCellLinks();
    grid->ClearCells();
    ClearPlannerHighlight();
    const std::vector<TPlannerDayRow> rows = ReadPlannerDayRows();
    TPlannerShowRule rule;
    rule.LegendID = LegendID;
    std::string categories;
    // Without a filter row, EventType keeps its default and categories stays empty.
    rule.Filtered = GetPlannerFilter(rule.EventType, categories);
    std::unordered_set<int> masters;
    // The lambda refers to the local set, so the rule must not outlive this block.
    if (rule.Filtered && CategoryMasters(categories, masters))
      rule.HasCategory = [&masters](int master) { return masters.count(master) != 0; };
    ProcessPendingMessages();
    TPlannerCells cells;
    FillPlannerCells(cells, rows, grid->Year(), rule,
                     [](int id) { return PlannerLegendNameOfColour(PlannerLegendColour(id)); },
                     PlannerLegendColour);
    // Comes after the user's own events are filled in, and uses the days of all users.
    if (FreeTimeShown()) MarkFreeTime(cells, grid->Year(), AllPlannerEventDays());
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= DaysInMonth(grid->Year(), month); ++day) {
        const TPlannerCell& cell = cells[month][day];
        grid->Cells[month][day].Tag = cell.Tag;
        grid->Cells[month][day].Hint = cell.Hint;
        if (cell.Coloured)
          grid->SetCellColor(EncodeDate(grid->Year(), month, day), ColorFromValue(cell.Colour), false);
      }
    grid->update();
  }
  RefreshCalendarPlanner();
}

void CreatePlannerEventFromSelection() {
  TYearPlanner* grid = PlannerPage.planner1;
  if (!grid) return;
  // A selection may be dragged backwards: from 12 to 9 March gives first 9 and last 12. Both ends
  // are read before the selection is cleared.
  const TDateTime first = DateOf(std::min(grid->GetSelectionStart(), grid->GetSelectionEnd()));
  const TDateTime last = DateOf(std::max(grid->GetSelectionStart(), grid->GetSelectionEnd()));
  grid->ClearSelection();
  // Selections are allowed only while a type is selected, so without one the marked days are
  // dropped and no event is made.
  if (!grid->AllowSelections()) return;
  TPlannerEventValues values;
  values.From = first;
  values.To = last;
  // The type is found from the colour that TogglePlannerLegend took from the panel; 0 means that
  // no type has it, and nothing is written.
  values.LegendID = PlannerLegendOfColour(ValueFromColor(grid->SelectionColor()));
  if (values.LegendID == 0) return;
  TWaitCursor wait;
  // Must come before the append, which would otherwise give the new row the alarm of the scratch
  // alarm.
  DeleteAlarmTemp();  // the new row takes no alarm
  const int master = AppendPlannerEvent(values, false);
  WritePlannerEventBlock(master, first, last);
  // Each selected type makes one event; the next needs a new click on a panel.
  ClearPlannerLegendSelection();
  LoadPlanner(PlannerFilterLegendID());
}

void ClearPlannerHighlight() {
  // The remembered occurrence is reset even when there is no grid.
  Globals.PlannerHighlightMasterID = -1;
  Globals.PlannerHighlightDate = 0;
  TYearPlanner* grid = PlannerPage.planner1;
  if (!grid) return;
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 31; ++day) grid->Cells[month][day].CustomFont = false;
  grid->update();
}

// An occurrence is known by its master and first day. With blocks on 2-3 and 9-10 March, a second
// click on either day of the first removes the mark, while a click in the other block moves it
// there.
void HighlightPlannerEvent(int DetailID, bool Toggle) {
  const int master = PlannerMasterOfDetail(DetailID);
  TDateTime start = 0, end = 0;
  // A row that is not found gives master -1 and start 0, the same pair that stands for no
  // highlight.
  PlannerOccurrenceOfDetail(DetailID, start, end);
  if (Toggle && (DetailID == -1 || (master == Globals.PlannerHighlightMasterID &&
                                    start == Globals.PlannerHighlightDate))) {
    ClearPlannerHighlight();
    return;
  }
  // Resets the two globals as well, so it must run before they are set.
  ClearPlannerHighlight();
  Globals.PlannerHighlightMasterID = master;
  Globals.PlannerHighlightDate = start;
  TYearPlanner* grid = PlannerPage.planner1;
  TDateTime from, to;
  // The globals are already set, so an occurrence with no day in the shown year is still
  // remembered.
  if (!grid || !PlannerHighlightDays(start, end, grid->Year(), from, to)) return;
  // Copied afresh each time so that the mark follows the grid's present day font.
  HighlightFont() = grid->DayFont();
  HighlightFont().Font.setBold(true);
  for (TDateTime day = from; day <= to; day += 1) grid->SetCellFont(day, &HighlightFont(), false);
  grid->update();
}

void ShowPlannerDayInfo(int X, int Y) {
  TYearPlanner* grid = PlannerPage.planner1;
  QLabel* line = PlannerPage.pnlPlannerLegendHint;
  if (!grid || !line) return;
  int col, row;
  // Grid rows 1 to 12 are the months; headers, points outside and cells without a day all end as 0
  // and clear the line.
  const int day = grid->CellAt(X, Y, col, row) && row >= 1 && row <= 12 ? grid->DayAt(col, row) : 0;
  if (day == 0) {
    line->clear();
    return;
  }
  const TYearCell& cell = grid->Cells[row][day];
  // A free day's text is made on the spot from its date; other days show the hint that LoadPlanner
  // stored.
  line->setText(QString::fromStdString(
      cell.Tag == -1 ? PlannerFreeDayInfo(EncodeDate(grid->Year(), row, day)) : cell.Hint));
}

void TogglePlannerLegend(QObject* Panel) {
  auto* panel = qobject_cast<QLabel*>(Panel);
  TYearPlanner* grid = PlannerPage.planner1;
  if (!panel || !grid) return;
  const int tag = PanelTag(*panel);
  if (panel->font().bold()) {
    SetPanelBold(*panel, false);
    grid->setCursor(StandardCursor(crDefault));
  } else {
    // Takes the bold off any other panel, so at most one type is selected. It also resets the
    // cursor and bars selections, so it has to precede the settings below.
    ClearPlannerLegendSelection();
    SetPanelBold(*panel, true);
    grid->setCursor(PlannerCursor(tag));
  }
  // Reads the bold just set or removed, so the grid and the panel cannot disagree.
  grid->SetAllowSelections(panel->font().bold());
  grid->SetSelectionColor(panel->palette().color(QPalette::Window));
  ClearPlannerHighlight();
}

void ClearPlannerLegendSelection() {
  ForEachPanel([](QLabel& panel) { SetPanelBold(panel, false); });
  if (TYearPlanner* grid = PlannerPage.planner1) {
    grid->SetAllowSelections(false);
    grid->setCursor(StandardCursor(crDefault));
  }
}

void EnablePlannerLegends(int LegendID) {
  // Cleared first, so that a panel about to be greyed does not stay selected.
  ClearPlannerLegendSelection();
  ForEachPanel([LegendID](QLabel& panel) {
    // 0 enables every panel; 3 leaves only the panel of type 3 enabled.
    const bool enabled = LegendID == 0 || LegendID == PanelTag(panel);
    panel.setEnabled(enabled);
  });
}

void LoadPlannerLegends() {
  for (const auto& [legend_id, caption] : ReadPlannerLegendRows())
    ForEachPanel([&, id = legend_id](QLabel& panel) {
      if (PanelTag(panel) == id) panel.setText(QString::fromStdString(caption));
    });
}

void SavePlannerLegends() {
  std::vector<std::pair<int, std::string>> legends;
  // The write replaces all the user's rows, so a type whose panel is missing loses its stored
  // name.
  ForEachPanel([&](QLabel& panel) { legends.emplace_back(PanelTag(panel), panel.text().toStdString()); });
  WritePlannerLegendRows(legends);
}

std::string PlannerLegendName(int LegendID) {
  std::string caption;
  ForEachPanel([&](QLabel& panel) {
    if (caption.empty() && PanelTag(panel) == LegendID) caption = panel.text().toStdString();
  });
  return caption;
}

std::string PlannerLegendNameOfColour(TColorValue Colour) {
  std::string caption;
  bool found = false;
  ForEachPanel([&](QLabel& panel) {
    // A flag, not an empty caption, ends the search: the first panel of that colour wins even when
    // its text is empty.
    if (!found && PanelColour(panel) == Colour) {
      caption = panel.text().toStdString();
      found = true;
    }
  });
  return caption;
}

void ShowPlannerLegendEditor() {
  TfrmPlannerLegend form(Globals.MainWindowHandle);
  if (form.exec() != QDialog::Accepted) return;
  // The hints and the calendar's entries name the types: they follow the new captions.
  LoadPlanner(PlannerFilterLegendID());
}

void ShowPlannerFilter() {
  TfrmPlannerFilter form(Globals.MainWindowHandle);
  const int result = form.exec();
  // Lets the windows repaint after the dialog closes, before the reload starts.
  ProcessPendingMessages();
  if (result != QDialog::Accepted) return;
  if (PlannerPage.btnPlannerFilter)
    SetFilterButtonGlyph(*PlannerPage.btnPlannerFilter, dbMod->tblPlannerFilter);
  const int legend = PlannerFilterLegendID();
  EnablePlannerLegends(legend);
  LoadPlanner(legend);
}

// The order matters: SetUpPanel needs the colours, the user's names go over its defaults, and
// saving then gives each panel a row, also on a first start. LoadPlanner comes later because its
// hints find a type's name by its panel's colour.
void PlannerStartUp() {
  InitPlannerColours();
  ForEachPanel([](QLabel& panel) { SetUpPanel(panel); });
  LoadPlannerLegends();
  SavePlannerLegends();
  if (PlannerPage.planner1) PlannerPage.planner1->SetDrawOffScreen(true);
  const int legend = PlannerFilterLegendID();
  LoadPlanner(legend);
  EnablePlannerLegends(legend);
  ClearPlannerHighlight();
  LoadPlannerCursors();
}

void InstallPlannerArea() {
  AreaLinks.LoadPlanner = LoadPlanner;
  AreaLinks.RefreshChangedPlanner = [] {
    // Reloads only when a watched table has changed since LoadPlanner last noted them.
    if (dbMod && PlannerPage.planner1 && PageWatch().Changed()) LoadPlanner(PlannerFilterLegendID());
  };
  AreaLinks.PlannerStartUp = PlannerStartUp;
  AreaLinks.TogglePlannerLegend = TogglePlannerLegend;
  AreaLinks.ClearPlannerLegendSelection = ClearPlannerLegendSelection;
  AreaLinks.ShowPlannerLegendEditor = ShowPlannerLegendEditor;
  AreaLinks.CreatePlannerEventFromSelection = CreatePlannerEventFromSelection;
  AreaLinks.ShowPlannerDayInfo = ShowPlannerDayInfo;
  AreaLinks.NewPlannerEvent = NewPlannerEvent;
  AreaLinks.EditPlannerEvent = EditPlannerEvent;
  AreaLinks.HighlightPlannerEvent = HighlightPlannerEvent;
  AreaLinks.PlannerFilterLegendID = PlannerFilterLegendID;
  AreaLinks.ShowPlannerFilter = ShowPlannerFilter;
  CommandTargets.DeletePlannerEvent = DeletePlannerEvent;
  CommandTargets.BreakRepeatingPlannerEvent = BreakRepeatingPlannerEvent;
  CommandTargets.ClearPlannerHighlight = ClearPlannerHighlight;
}
