// The year planner's event procedures.
#include "organizer/areas/planner/planner_events.h"

#include <QApplication>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "organizer/areas/planner/planner_break.h"
#include "organizer/areas/planner/planner_createevent.h"
#include "organizer/areas/planner/planner_grid.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/item_recurrence.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/controls/year_planner.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/planner_page.h"
#include "organizer/shell/core/row_guard.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Creates, edits, deletes and breaks up planner events, each stored as a master row with day rows
// that the grid's cells refer to. New and edited events pass through the event dialog; after OK
// the master is written first and the day rows follow from the dates and the repeat rule. Editing
// and deleting start from a day row's id, look up its master and take a snapshot of it, which is
// handed to the guarded save or delete. Once rows have changed, the page is loaded again under the
// current filter.
bool PlannerPageShown() {
  const TTabNoteBook* book = PlannerPage.nbMain;
  if (!book || !PlannerPage.planner1) return false;
  std::string caption = book->GetActiveTab();
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  std::transform(caption.begin(), caption.end(), caption.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return caption == "PLANNER";
}

// The first day a new event proposes: the day under the mouse while the planner page is
// shown, else today's month and day, in the grid's year.
TDateTime ProposedFirstDay() {
  const TYearPlanner* grid = PlannerPage.planner1;
  const TDateTime today = PlannerNow();
  const int year = grid ? grid->Year() : YearOf(today);
  // PlannerPageShown comes first because it is true only when the grid exists, which makes the
  // reads through grid valid. On 12 May 2026 with the grid at 2027 and no day under the mouse, 12
  // May 2027 is proposed.
  if (PlannerPageShown() && grid->HoverMonth >= 1 && grid->HoverMonth <= 12 && grid->HoverDay >= 1)
    return PlannerDayInYear(year, grid->HoverMonth, grid->HoverDay);
  return PlannerDayInYear(year, MonthOf(today), DayOf(today));
}

// Stores the event's blocks: its own From..To, and one as long for every date of its rule.
void SavePlannerBlocks(TfrmCreatePlannerEvent& form, int master, const TPlannerEventValues& values) {
  // The length is the distance between the days, 0 for a one-day event. An event of 14 to 16 May
  // has length 2, so a repeat on 21 May runs to 23 May.
  const TDateTime length = DateOf(values.To) - DateOf(values.From);
  form.Recurrence().SaveOccurrences(dbMod->tblPlannerMaster, master, values.From,
                                    [master, length](TDateTime day) {
                                      WritePlannerEventBlock(master, day, day + length);
                                    });
}

// The hint of the grid's day cell that shows the day row DetailID; '' when none does.
std::string HintOfDetail(int DetailID) {
  const TYearPlanner* grid = PlannerPage.planner1;
  if (!grid) return std::string();
  const int month = grid->HoverMonth, day = grid->HoverDay;
  // The cell under the mouse is tried before the whole grid is searched. The range tests must
  // precede the lookup, since the hover values index Cells.
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && grid->Cells[month][day].Tag == DetailID)
    return grid->Cells[month][day].Hint;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 31; ++d)
      if (grid->Cells[m][d].Tag == DetailID) return grid->Cells[m][d].Hint;
  return std::string();
}

// Stores values of form as a new event: its master row, categories and day rows.
void AppendPlannerEventOfForm(TfrmCreatePlannerEvent& form, const TPlannerEventValues& values) {
  // The master comes first because its id ties the categories and day rows to it.
  const int master = AppendPlannerEvent(values, form.Recurrence().Repeating());
  SaveRecordCategories(etPlannerEvent, master, false);
  SavePlannerBlocks(form, master, values);
}

// Reads the filter afresh at each reload; 0 stands for no filter.
void ReloadPlanner() { LoadPlanner(PlannerFilterLegendID()); }

}  // namespace

void NewPlannerEvent() {
  ClearPlannerHighlight();
  TfrmCreatePlannerEvent form(Globals.MainWindowHandle, Globals.MainWindowHandle);
  TPlannerEventValues values;
  values.From = values.To = ProposedFirstDay();
  form.setWindowTitle("New Event");
  form.EditMode = false;
  form.SetValues(values);
  form.lblRepeating->hide();
  form.Recurrence().StartNew(values.From);
  // Leaving here on Cancel stores nothing. After OK the form must stay alive, as its recurrence is
  // still needed to write the day rows.
  if (form.exec() != QDialog::Accepted) return;
  TWaitCursor wait;
  // Lets pending repaints through before the save but holds back clicks and keys, so the user
  // can't start another action midway.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  AppendPlannerEventOfForm(form, form.Values());
  ReloadPlanner();
}

void EditPlannerEvent(int DetailID) {
  if (DetailID == -1) return;
  const int master = PlannerMasterOfDetail(DetailID);
  if (master == -1) return;
  ClearPlannerHighlight();
  TfrmCreatePlannerEvent form(Globals.MainWindowHandle, Globals.MainWindowHandle);
  // Taken before ReadPlannerEvent, so the state handed to SaveEditedRow is not newer than what the
  // dialog shows.
  const TRowSnapshot loaded(dbMod->tblPlannerMaster, master, etPlannerEvent);
  TPlannerEventValues values;
  bool repeating = false;
  int alarm_id = -1;
  if (!ReadPlannerEvent(master, values, repeating, alarm_id)) return;
  form.SetAlarmGlyph(alarm_id != -1);
  form.SetValues(values);
  form.Recurrence().StartExisting(dbMod->tblPlannerMaster, master, repeating, values.From);
  LoadRecordCategories(etPlannerEvent, master);
  form.setWindowTitle("Edit Event");
  // EditMode and MasterID must be set before the dialog runs: they decide whether the type can be
  // changed and which row the Alarm button works on.
  form.EditMode = true;
  form.lblRepeating->setVisible(form.Recurrence().Repeating());
  form.MasterID = master;
  // Copies of the old dates, because values is filled again from the form after the save.
  const TDateTime loaded_from = values.From, loaded_to = values.To;
  const std::optional<TEditSave> outcome = ExecAndSave(form, [&] {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const TPlannerEventValues edited = form.Values();
    const bool repeats = form.Recurrence().Repeating();
    // The first callback writes the fields into the existing row. The second stores the form as a
    // separate new event, complete with categories and day rows.
    return SaveEditedRow(
        loaded, [&](TDataSet& row) { WritePlannerEventRow(row, edited, repeats); },
        [&] { AppendPlannerEventOfForm(form, edited); });
  });
  if (!outcome) return;
  TWaitCursor wait;
  // Only a row written in place still needs its day rows and categories brought up to date; an
  // appended event already has its own.
  if (WrittenInPlace(*outcome)) {
    values = form.Values();
    // If just the notes or the type changed, the day rows stay. After an overwrite they are
    // rebuilt even with equal dates, since those in the table may no longer match this form.
    if (*outcome == TEditSave::Overwritten || form.Recurrence().Confirmed() ||
        values.From != loaded_from || values.To != loaded_to) {
      // A new rule or new dates: the day rows are built anew.
      DeletePlannerDetails(master);
      SavePlannerBlocks(form, master, values);
    }
    SaveRecordCategories(etPlannerEvent, master, true);
  }
  ReloadPlanner();
}

void DeletePlannerEvent(int DetailID) {
  const int master = PlannerMasterOfDetail(DetailID);
  if (master == -1) return;
  // Taken before the user is asked, so DeleteLoadedRow gets the event as it was when the deletion
  // was requested.
  const TRowSnapshot shown(dbMod->tblPlannerMaster, master, etPlannerEvent);
  if (IsPlannerEventRepeating(DetailID)) {
    TQvoQuery& occurrences = dbMod->qryPlannerEvents;
    // The query is shared, so it is closed before it gets a new parameter. That parameter is the
    // day row's id, not the master's.
    occurrences.Close();
    occurrences.ParamByName("parm1").SetAsInteger(DetailID);
    const auto erase = [&](const std::vector<int>& chosen) {
      return DeleteLoadedRow(shown, [&] {
        DeleteChosenOccurrences(etPlannerEvent, chosen);
        // When the last day row goes, the master goes with it; otherwise an event without any days
        // would remain.
        if (PlannerDetailCount(master) == 0) DeletePlannerMaster(master);
      });
    };
    RunDeleteRepeating("Delete Repeating Event", etPlannerEvent, occurrences, "EventDate", erase);
    ReloadPlanner();
    return;
  }
  // The question is built from the hint of the event's cell, which is empty when no cell shows
  // this day row.
  if (MessageDlg(PlannerDeleteQuestion(HintOfDetail(DetailID)), TMsgDlgType::mtConfirmation,
                 mbOK | mbCancel) != mrOk)
    return;
  TWaitCursor wait;
  DeleteLoadedRow(shown, [master] { DeletePlannerEventRows(master); });
  ReloadPlanner();
}

void BreakRepeatingPlannerEvent(int DetailID) {
  // Any result other than Broken leaves the page as it is.
  if (BreakPlannerEvent(DetailID) == TPlannerBreakResult::Broken) ReloadPlanner();
}
