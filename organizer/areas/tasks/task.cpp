// The tasks area's procedures.
#include "organizer/areas/tasks/task.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTreeWidgetItem>

#include <optional>
#include <vector>

#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/tasks/task_filter.h"
#include "organizer/areas/tasks/task_form.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/table_watch.h"
#include "organizer/shell/core/tasks_page.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

namespace {

// The column of a list line that holds the task ID; it is not shown.
constexpr int kIDColumn = 3;

// Refills list with lines: caption the date, then description, priority and ID. The ID also
// rides with the caption as the line's data, where the main window reads it.
void FillList(TScrollbarListView* list, const std::vector<TTaskListItem>& lines) {
  // LoadTasks may run with no page set up: the missing list is skipped here and the calendar's
  // tasks are still reloaded.
  if (!list) return;
  list->clear();
  for (const TTaskListItem& line : lines) {
    QTreeWidgetItem* item = list->AddItem(
        TaskListCaption(line.Date),
        {line.Description, std::to_string(line.Priority), std::to_string(line.ID)});
    item->setData(0, Qt::UserRole, line.ID);
  }
  // Column 3 exists only in a list of at least four columns. Hiding it keeps its text, which
  // SelectedTaskID reads back.
  if (list->columnCount() > kIDColumn) list->setColumnHidden(kIDColumn, true);
}

// Takes the ID from the text FillList put in the hidden column. No line, several lines or a text
// that is no number give -1; the flag is needed because toInt also returns 0 on failure.
int SelectedTaskID(const TScrollbarListView* list) {
  if (!list || list->SelCount() != 1) return -1;
  bool number = false;
  const int id = list->Selected()->text(kIDColumn).toInt(&number);
  return number ? id : -1;
}

// ID, or for -1 the selected task of the chosen list.
int ChosenTask(int ID, bool FromActiveList) {
  // The result can still be -1, when no single line is selected, so callers check it again before
  // they touch a row.
  if (ID != -1) return ID;
  return FromActiveList ? SelectedActiveTaskID() : SelectedCompletedTaskID();
}

void RefreshTasks() { RefreshCalendar(false, false, false, false, false, true); }

// The tables the page shows, as it last read them.
TTableWatch& PageWatch() {
  // Built on the first call and then shared by LoadTasks and RefreshChangedTasks. The tables are
  // looked up through dbMod inside the lambda, so dbMod must be set when the watch is used; both
  // callers test it first.
  static TTableWatch watch([] { return std::vector<TQvoTable*>{&dbMod->tblTasks, &dbMod->tblCategoriesLookup}; });
  return watch;
}

}  // namespace

void LoadTasks() {
  TWaitCursor wait;
  // Noted before the rows are read: a change that comes in during the refill then still counts as
  // new and costs at most one more reload, while noting it afterwards could lose it.
  if (dbMod) PageWatch().Seen();
  FillList(TasksPage.lvTasksActive, ActiveTaskItems());
  LoadCompletedTasks();
  RefreshTasks();
}

void RefreshChangedTasks() {
  // LoadTasks notes the tables as seen, so a second call with no change in between does nothing.
  if (dbMod && PageWatch().Changed()) LoadTasks();
}

void LoadCompletedTasks() {
  TWaitCursor wait;
  FillList(TasksPage.lvTasksComplete, CompletedTaskItems());
}

int SelectedActiveTaskID() { return SelectedTaskID(TasksPage.lvTasksActive); }

int SelectedCompletedTaskID() { return SelectedTaskID(TasksPage.lvTasksComplete); }

void NewTask() {
  TfrmTasks form(Globals.MainWindowHandle);
  const TDateTime today = DateOf(CalendarNow());
  TTaskValues values;
  values.StartDate = today;
  // A TDateTime counts in days, so adding 1 gives tomorrow.
  values.DueDate = today + 1;
  values.CompleteDate = today;
  form.setWindowTitle("New Task");
  form.SetValues(values);
  form.EditMode = false;
  const int result = form.exec();
  // Lets waiting events run, such as the repaint of windows the closed dialog covered, before the
  // save begins.
  QCoreApplication::processEvents();
  if (result != QDialog::Accepted) return;
  TWaitCursor wait;
  // The row comes first because the categories are stored under the ID it receives. The flag is
  // false for a row just added and true in EditTask for one that existed.
  const int id = AppendTask(form.Values());
  SaveRecordCategories(etTask, id, false);
  LoadTasks();
}

void EditTask(int ID, bool FromActiveList) {
  ID = ChosenTask(ID, FromActiveList);
  if (ID == -1) return;
  // Taken before ReadTask fills the fields and kept while the dialog is open, so the save can hold
  // the row against the state the user started from.
  const TRowSnapshot loaded(dbMod->tblTasks, ID, etTask);
  TfrmTasks form(Globals.MainWindowHandle);
  TTaskValues values;
  // Set before the read, so the dialog has today to offer if ReadTask leaves this date alone.
  values.CompleteDate = DateOf(CalendarNow());
  int alarm_id = -1;
  // Without a readable row the dialog does not open. An alarm_id still at -1 afterwards means the
  // task has no alarm.
  if (!ReadTask(ID, values, alarm_id)) return;
  form.SetAlarmGlyph(alarm_id != -1);
  form.SetValues(values);
  LoadRecordCategories(etTask, ID);
  form.setWindowTitle("Edit Task");
  form.EditMode = true;
  form.TaskID = ID;
  // The save gets two ways to store the same edited values: into the loaded row, or as a new task
  // with its own ID and categories. The ticked categories of a new task are therefore stored
  // inside the callback, those of the old row further down.
  const std::optional<TEditSave> outcome = ExecAndSave(form, [&] {
    QCoreApplication::processEvents();
    const TTaskValues edited = form.Values();
    return SaveEditedRow(
        loaded, [&](TDataSet& row) { WriteTaskRow(row, edited); },
        [&] { SaveRecordCategories(etTask, AppendTask(edited), false); });
  });
  if (!outcome) return;
  TWaitCursor wait;
  // Links follow the row: a task that was not written keeps the links it had.
  if (WrittenInPlace(*outcome)) SaveRecordCategories(etTask, ID, true);
  // Runs for every outcome of the save, so the lists show what the table now holds even when the
  // row was not written in place.
  LoadTasks();
}

void DeleteTask(int ID, bool FromActiveList) {
  ID = ChosenTask(ID, FromActiveList);
  if (ID == -1) return;
  // Taken before the question, so the deletion is tied to the row as it was when the user was
  // asked about it.
  const TRowSnapshot shown(dbMod->tblTasks, ID, etTask);
  if (MessageDlg(TaskDescription(ID) + "\n\nDelete this task?", TMsgDlgType::mtConfirmation,
                 mbOK | mbCancel) != mrOk)
    return;
  TWaitCursor wait;
  // DeleteTaskRow is only handed over; DeleteLoadedRow runs it. The lists are reloaded in either
  // case.
  DeleteLoadedRow(shown, [ID] { DeleteTaskRow(ID); });
  LoadTasks();
}

void ShowTaskFilter() {
  TfrmTaskFilter form(Globals.MainWindowHandle);
  const int result = form.exec();
  QCoreApplication::processEvents();
  if (result != QDialog::Accepted) return;
  if (TasksPage.btnTaskFilter) SetFilterButtonGlyph(*TasksPage.btnTaskFilter, dbMod->tblTaskFilter);
  LoadTasks();
}

void InstallTasksArea() {
  AreaLinks.LoadTasks = LoadTasks;
  AreaLinks.RefreshChangedTasks = RefreshChangedTasks;
  AreaLinks.NewTask = NewTask;
  // The callers pass the task of the list they chose; -1 there means that list had none.
  AreaLinks.EditTask = [](int ID) {
    // Passed on, -1 would make EditTask fall back to the active list's selection, and a command
    // meant for the completed list could open an unrelated task.
    if (ID != -1) EditTask(ID, true);
  };
  AreaLinks.DeleteTask = [](int ID) {
    // The same guard matters more here, since the fallback would offer the wrong task for
    // deletion.
    if (ID != -1) DeleteTask(ID, true);
  };
  AreaLinks.ShowTaskFilter = ShowTaskFilter;
  CommandTargets.SelectedActiveTaskID = SelectedActiveTaskID;
  CommandTargets.SelectedCompletedTaskID = SelectedCompletedTaskID;
}
