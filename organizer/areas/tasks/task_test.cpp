// The tasks area's procedures and the task dialog, scripted offscreen on a real organizer
// database: the two lists of a tasks page made as the main window makes them, new and edited
// tasks typed into the dialog down to their rows, links and list lines, completing and
// reopening a task, deleting after the question, the calendar's task entries reloaded after
// each change, and a picture of the dialog with real data.
#include "organizer/areas/tasks/task.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <QToolButton>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/tasks/task_form.h"
#include "organizer/areas/tasks/tasks_test_support.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/core/tasks_page.h"
#include "platform/gui/appointment_list.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace tasks_test;
using gui_test::OnNextModal;
using gui_test::OpensAWindow;

// The tasks page's lists as the main window makes them, installed as TasksPage, and the
// calendar's two appointment lists installed as CalendarPage.
struct TTestTasksPage {
  // Builds the widgets and publishes them through the two global page records, where the task
  // procedures find them. The lists get the window as their parent, so Qt deletes them with it and
  // the destructor need not.
  TTestTasksPage() {
    for (TScrollbarListView** list : {&complete, &active}) {
      *list = new TScrollbarListView(&window);
      // Only the three shown columns are made here; the tests expect the task ID in a further,
      // hidden column at index 3 once tasks are loaded.
      for (const auto& [caption, width] : {std::pair{"Date", 80}, {"Description", 200}, {"Priority", 60}})
        (*list)->AddColumn(caption, width);
    }
    // Starting from an empty record keeps anything an earlier test put there from staying in use.
    TasksPage = TTasksPage();
    TasksPage.lvTasksActive = active;
    TasksPage.lvTasksComplete = complete;
    CalendarPage = TCalendarPage();
    CalendarPage.appointList1 = &calendar1;
    CalendarPage.appointList2 = &calendar2;
  }
  // The global records point at widgets of this object. They are emptied here, before the members
  // are destroyed, so that nothing can reach a dead list through them.
  ~TTestTasksPage() {
    TasksPage = TTasksPage();
    CalendarPage = TCalendarPage();
  }

  // The calendar's task entries, sorted.
  std::vector<std::string> CalendarTasks() const {
    // Takes only the entries tagged -2 and gives each as day and text, for example "2026-03-10
    // TSK: Taxes (Due today, PR 1)". Only the first calendar list is read; the loading test
    // compares the second one by count.
    std::vector<std::string> texts;
    for (int i = 0; i < calendar1.Count(); ++i)
      if (calendar1.Items(i).Tag == -2)
        texts.push_back(DayText(calendar1.Items(i).Start) + " " + calendar1.Items(i).Text);
    // The year-month-day prefix makes the text order the date order too, so the expected lists do
    // not depend on the order of loading.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  // Clears the old selection first, because the selected task is only reported while exactly one
  // line is selected. The row must exist: topLevelItem gives null outside the list.
  static void Select(TScrollbarListView* list, int row) {
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
  }

  // Declared as the parent of both lists, which live as long as it does.
  QWidget window;
  TScrollbarListView* complete = nullptr;
  TScrollbarListView* active = nullptr;
  TFEAppointmentList calendar1, calendar2;
};

class TaskTest : public TasksDatabaseTest {
 protected:
  // Open tasks show in the calendar and completed ones do not; the calendar texts and counts
  // expected below depend on these settings. The page member is already built when this body runs.
  TaskTest() {
    Globals.ShowThroughTasks = true;
    Globals.ShowThroughTasksCompleted = false;
    Globals.ShowEntityType = true;
  }
  // Ticks a category in the chooser that Globals.CategoryEdit points at, so it is called from a
  // script while the task dialog is open. A failed assertion leaves only this function, not the
  // calling test, and a name that is not in the list ticks nothing.
  static void Tick(const std::string& name) {
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    for (int i = 0; i < chooser->Count(); ++i)
      if (chooser->ItemText(i) == name) chooser->SetChecked(i, true);
  }

  // Built anew for each test, after the base class with the database and before the constructor's
  // body.
  TTestTasksPage page;
};

TEST_F(TaskTest, LoadingFillsBothListsAndTheCalendarsTaskEntries) {
  // Today is 4 March 2026 in these tests. Taxes runs from before it to after it and so gives three
  // calendar entries, for its start, today and its due day. Garden starts and is due today and
  // gives just one.
  const int taxes = AddTask({"Taxes", Day(2026, 3, 1), Day(2026, 3, 10), 40, 1});
  AddTask({"Garden", Day(2026, 3, 4), Day(2026, 3, 4), 0, 7});
  const int fence = AddTask({"Fence", Day(2026, 3, 1), Day(2026, 3, 9), 100, 2, Day(2026, 3, 2)});
  AddTask({"Theirs", Day(2026, 3, 1), Day(2026, 3, 9), 0, 2, 0, kOtherUser});
  LoadTasks();
  // The Date column holds the due date here and sorts the lines: Garden was added after Taxes but
  // is due on the 4th, six days earlier.
  EXPECT_EQ(ListLines(page.active),
            (std::vector<std::string>{"04/03/2026 | Garden | 7", "10/03/2026 | Taxes | 1"}));
  // The completed list shows the completion date instead, 2 March, and not Fence's due date of 9
  // March.
  EXPECT_EQ(ListLines(page.complete), std::vector<std::string>{"02/03/2026 | Fence | 2"});
  // The ID rides in a fourth column, not shown, and with the caption.
  const QTreeWidgetItem* line = page.active->topLevelItem(1);
  EXPECT_EQ(line->text(3).toInt(), taxes);
  EXPECT_EQ(line->data(0, Qt::UserRole).toInt(), taxes);
  EXPECT_TRUE(page.active->isColumnHidden(3));
  EXPECT_EQ(page.complete->topLevelItem(0)->text(3).toInt(), fence);
  // The open tasks show in the calendar, the completed one does not.
  EXPECT_EQ(page.CalendarTasks(),
            (std::vector<std::string>{"2026-03-01 TSK: Taxes (Starts today, due 10/03/2026, PR 1)",
                                      "2026-03-04 TSK: Garden (Starts today, due today, PR 7)",
                                      "2026-03-04 TSK: Taxes (Due 10/03/2026, PR 1, 40%)",
                                      "2026-03-10 TSK: Taxes (Due today, PR 1)"}));
  EXPECT_EQ(page.calendar2.Count(), page.calendar1.Count());
}

TEST_F(TaskTest, TheSelectedTaskIsThatOfExactlyOneSelectedLine) {
  // Garden is due first and so takes row 0 of the active list, with Taxes at row 1; the selections
  // below count on that.
  const int garden = AddTask({"Garden", Day(2026, 3, 4), Day(2026, 3, 4), 0, 7});
  const int taxes = AddTask({"Taxes", Day(2026, 3, 1), Day(2026, 3, 10), 40, 1});
  const int fence = AddTask({"Fence", Day(2026, 3, 1), Day(2026, 3, 9), 100, 2, Day(2026, 3, 2)});
  LoadTasks();
  EXPECT_EQ(SelectedActiveTaskID(), -1);
  EXPECT_EQ(SelectedCompletedTaskID(), -1);
  TTestTasksPage::Select(page.active, 1);
  EXPECT_EQ(SelectedActiveTaskID(), taxes);
  TTestTasksPage::Select(page.complete, 0);
  EXPECT_EQ(SelectedCompletedTaskID(), fence);
  // Extended selection lets a second line be selected without dropping the first, which is needed
  // to get to two lines.
  page.active->setSelectionMode(QAbstractItemView::ExtendedSelection);
  page.active->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(SelectedActiveTaskID(), -1);  // two lines
  page.active->topLevelItem(1)->setSelected(false);
  EXPECT_EQ(SelectedActiveTaskID(), garden);
  // An empty record has no lists at all, and the answer must still be -1.
  TasksPage = TTasksPage();
  EXPECT_EQ(SelectedActiveTaskID(), -1);  // no page
}

TEST_F(TaskTest, ANewTaskStartsTodayIsDueTomorrowAndStoresWhatWasTyped) {
  AddCategory("Home");
  const int work = AddCategory("Work");
  // Cancel stores nothing.
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    EXPECT_EQ(form.windowTitle(), "New Task");
    EXPECT_FALSE(form.EditMode);
    // The defaults of a new task: start today, due one day later, and today in the completion
    // field, although that field is disabled below 100 percent.
    EXPECT_EQ(form.cmbDateStart->date(), QDate(2026, 3, 4));
    EXPECT_EQ(form.cmbDateDue->date(), QDate(2026, 3, 5));
    EXPECT_EQ(form.cmbDateComplete->date(), QDate(2026, 3, 4));
    EXPECT_EQ(form.spinPercent->value(), 0);
    EXPECT_EQ(form.spinPriority->value(), 5);
    EXPECT_FALSE(form.cmbDateComplete->isEnabled());
    EXPECT_FALSE(form.lblDateComplete->isEnabled());
    EXPECT_FALSE(form.imgDateComplete->isVisible());
    EXPECT_FALSE(form.AlarmGlyphOn());
    EXPECT_EQ(form.btnAlarm->toolTip(), "Manage alarms for this record");
    QTest::keyClicks(form.txtDescription, "Something");
    // Escape must act as Cancel, even with a description already typed.
    QTest::keyClick(&form, Qt::Key_Escape);
  });
  // The modal dialog keeps NewTask from returning until it is closed, so the script that drives it
  // has to be registered beforehand.
  NewTask();
  EXPECT_TRUE(IDs(M().tblTasks).empty());

  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    QTest::keyClicks(form.txtDescription, "Renew passport");
    QTest::keyClicks(form.memNotes, "Two photos");
    // Return inside the notes must start a new line and not press OK; the stored text is checked
    // for the line break.
    QTest::keyClick(form.memNotes, Qt::Key_Return);
    QTest::keyClicks(form.memNotes, "Old passport");
    form.cmbDateDue->setDate(QDate(2026, 3, 20));
    form.spinPriority->setValue(2);
    form.spinPercent->setValue(10);
    // Ticking in the chooser must reach the categories field at once, before anything is stored.
    Tick("Work");
    EXPECT_EQ(form.txtCategories->text(), "Work");
    form.btnOK->click();
  });
  NewTask();
  const std::vector<int> ids = IDs(M().tblTasks);
  // An assertion and not an expectation, because the next line reads the first element.
  ASSERT_EQ(ids.size(), 1u);
  const int id = ids[0];
  EXPECT_EQ(TaskValue(id, "Description"), "Renew passport");
  EXPECT_EQ(TaskValue(id, "Notes"), "Two photos\nOld passport");
  EXPECT_EQ(TaskValue(id, "StartDate"), "2026-03-04");
  EXPECT_EQ(TaskValue(id, "DueDate"), "2026-03-20");
  // The dialog's completion field did hold a day, but at 10 percent it is not stored.
  EXPECT_EQ(TaskValue(id, "CompleteDate"), "null");
  EXPECT_EQ(TaskValue(id, "PercentComplete"), "10");
  EXPECT_EQ(TaskValue(id, "Priority"), "2");
  EXPECT_EQ(TaskValue(id, "AlarmID"), "-1");
  EXPECT_EQ(TaskLinks(), (std::vector<std::pair<int, int>>{{id, work}}));
  EXPECT_EQ(ListLines(page.active), std::vector<std::string>{"20/03/2026 | Renew passport | 2"});
  EXPECT_TRUE(page.complete->topLevelItemCount() == 0);
  EXPECT_EQ(page.CalendarTasks().size(), 2u);  // its start today and its due day
}

TEST_F(TaskTest, ATaskSavedAt100GoesToTheCompletedListOnlyWithThePickersDay) {
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    QTest::keyClicks(form.txtDescription, "Winter tyres off");
    // The percentage comes first, as reaching 100 is what enables the completion field for the
    // date set below.
    form.spinPercent->setValue(100);
    EXPECT_TRUE(form.cmbDateComplete->isEnabled());
    EXPECT_TRUE(form.lblDateComplete->isEnabled());
    EXPECT_TRUE(form.imgDateComplete->isVisible());
    // Moved away from the default of 4 March, so the stored 2 March can only come from the picker.
    form.cmbDateComplete->setDate(QDate(2026, 3, 2));
    form.btnOK->click();
  });
  NewTask();
  // The at call throws on an empty list, so a task that was not stored fails the test here.
  const int id = IDs(M().tblTasks).at(0);
  EXPECT_EQ(TaskValue(id, "CompleteDate"), "2026-03-02");
  EXPECT_EQ(page.active->topLevelItemCount(), 0);
  EXPECT_EQ(ListLines(page.complete), std::vector<std::string>{"02/03/2026 | Winter tyres off | 5"});
  EXPECT_TRUE(page.CalendarTasks().empty());  // completed tasks are not shown through
}

TEST_F(TaskTest, EditingAReopenedTaskMovesItBackAndKeepsItsCompletionDate) {
  const int home = AddCategory("Home");
  const int work = AddCategory("Work");
  const int alarm = AddAlarm("Fence");
  AddTask({"Garden", Day(2026, 3, 4), Day(2026, 3, 4), 0, 7});
  // Completed on 7 March, which is not today, so a loaded date can be told from the dialog's
  // default of 4 March.
  const int fence = AddTask({"Fence", Day(2026, 3, 1), Day(2026, 3, 9), 100, 2, Day(2026, 3, 7), kUser, alarm});
  LinkTask(fence, home);
  LoadTasks();
  TTestTasksPage::Select(page.complete, 0);
  OnNextModal<TfrmTasks>([&](TfrmTasks& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Task");
    EXPECT_TRUE(form.EditMode);
    EXPECT_EQ(form.TaskID, fence);
    EXPECT_TRUE(form.AlarmGlyphOn());
    EXPECT_EQ(form.txtDescription->text(), "Fence");
    EXPECT_EQ(form.cmbDateStart->date(), QDate(2026, 3, 1));
    EXPECT_EQ(form.cmbDateDue->date(), QDate(2026, 3, 9));
    EXPECT_EQ(form.cmbDateComplete->date(), QDate(2026, 3, 7));
    EXPECT_TRUE(form.cmbDateComplete->isEnabled());
    EXPECT_EQ(form.spinPercent->value(), 100);
    EXPECT_EQ(form.spinPriority->value(), 2);
    EXPECT_EQ(form.txtCategories->text(), "Home");
    // Below 100 the field is disabled again, but the date already in the row has to survive the
    // save.
    form.spinPercent->setValue(50);
    EXPECT_FALSE(form.cmbDateComplete->isEnabled());
    form.txtDescription->setText("Paint the fence");
    // Adds to the loaded Home category; both links are expected afterwards.
    Tick("Work");
    form.btnOK->click();
  });
  // With -1 the task is taken from the selected line; false picks the completed list, true the
  // active one.
  EditTask(-1, false);
  EXPECT_EQ(TaskValue(fence, "PercentComplete"), "50");
  EXPECT_EQ(TaskValue(fence, "CompleteDate"), "2026-03-07");
  // The alarm button was not used, so saving must leave the task with the same alarm row.
  EXPECT_EQ(TaskValue(fence, "AlarmID"), std::to_string(alarm));
  EXPECT_EQ(TaskLinks(), (std::vector<std::pair<int, int>>{{fence, home}, {fence, work}}));
  // The reopened task, due on the 9th, sorts behind Garden and lands on row 1, the row selected
  // next.
  EXPECT_EQ(ListLines(page.active),
            (std::vector<std::string>{"04/03/2026 | Garden | 7", "09/03/2026 | Paint the fence | 2"}));
  EXPECT_EQ(page.complete->topLevelItemCount(), 0);

  // An open task shows today in its disabled completion field; Cancel changes nothing.
  TTestTasksPage::Select(page.active, 1);
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    // The row still holds 7 March, but ReadTask passes on the completion date of completed tasks
    // only, so today stays in the field.
    EXPECT_EQ(form.cmbDateComplete->date(), QDate(2026, 3, 4));
    EXPECT_FALSE(form.cmbDateComplete->isEnabled());
    form.txtDescription->setText("Not stored");
    form.btnCancel->click();
  });
  EditTask(-1, true);
  EXPECT_EQ(TaskValue(fence, "Description"), "Paint the fence");
}

// The task's alarm as "time|message|entity type", "none" without one, "missing" when the
// task names an Alarms row that is not there.
std::string AlarmOf(TdbMod& m, int task) {
  int alarm = -1;
  {
    // The inner block ends the use of the Tasks table before the Alarms table is taken up.
    TTableUse tasks(m.tblTasks);
    if (!tasks.Find("ID", Variant(task))) return "no task";
    alarm = tasks->FieldByName("AlarmID").AsInteger();
  }
  if (alarm == -1) return "none";
  TTableUse alarms(m.tblAlarms);
  if (!alarms.Find("ID", Variant(alarm))) return "missing";
  // In this format nn stands for the minutes. An alarm at nine with the text "Photos first" gives
  // "09:00|Photos first|2".
  return FormatDateTime("hh:nn", alarms->FieldByName("ActivationTime").AsDateTime()) + "|" +
         alarms->FieldByName("TypeMessageMessage").AsString() + "|" +
         alarms->FieldByName("EntityTypeID").AsString();
}

// In the alarm editor: a message alarm with text, confirmed.
void SetMessageAlarm(TfrmAlarm& editor, const char* text) {
  // Brings up the first page of the editor before its message controls are used.
  editor.pageMain->setCurrentIndex(0);
  // A click toggles the box, so it is only made when the box is off. An alarm that already has its
  // message enabled would otherwise lose it.
  if (!editor.chkEnableMessage->isChecked()) editor.chkEnableMessage->click();
  editor.memMessage->setPlainText(text);
  editor.chkMessageBox->setChecked(true);
  // Confirms and closes the editor, so the widgets must not be used after this call.
  editor.btnOK->click();
}

TEST_F(TaskTest, TheAlarmButtonGivesANewTaskItsAlarmWhenTheTaskIsStored) {
  // The scripts are nested: the one for the alarm editor is registered while the task dialog is
  // open, just before the button that opens the editor is clicked.
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    QTest::keyClicks(form.txtDescription, "Renew passport");
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      // Nine o'clock is what the editor offers for a new alarm; the script leaves it alone, and it
      // comes back in the stored alarm.
      EXPECT_EQ(editor.tmAlarm->time(), QTime(9, 0));
      SetMessageAlarm(editor, "Photos first");
    });
    form.btnAlarm->click();
    // The picture is on before the task has any row: the alarm waits as the user's scratch alarm
    // until the task is stored.
    EXPECT_TRUE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  NewTask();
  const int id = IDs(M().tblTasks).at(0);
  EXPECT_EQ(AlarmOf(M(), id), "09:00|Photos first|2");

  // An alarm prepared in a dialog that is cancelled goes nowhere: the next task has none.
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) { SetMessageAlarm(editor, "Never"); });
    form.btnAlarm->click();
    // The alarm itself was confirmed in its editor; it is the task that is cancelled, and the
    // prepared alarm must go with it.
    form.btnCancel->click();
  });
  NewTask();
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    EXPECT_FALSE(form.AlarmGlyphOn());
    QTest::keyClicks(form.txtDescription, "No alarm");
    form.btnOK->click();
  });
  NewTask();
  const std::vector<int> ids = IDs(M().tblTasks);
  // Two tasks were stored and one cancelled; the second ID is that of the task without an alarm.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(AlarmOf(M(), ids[1]), "none");
  // The one row left is the alarm of the first task.
  EXPECT_EQ(RowCount(M().tblAlarms), 1);
}

TEST_F(TaskTest, TheAlarmButtonChangesAndDeletesAnEditedTasksAlarm) {
  // The row is written out in full because the editor has to load its time and text. Its message
  // is already enabled, which is the case where SetMessageAlarm must not click the box.
  const int alarm = shell_test::AddRow(M().tblAlarms, {{"ResourceID", Variant(kUser)},
                                                      {"EntityTypeID", Variant(2)},
                                                      {"AlarmEnabled", Variant(true)},
                                                      {"ActivationTime", Variant::FromDateTime(EncodeTime(8, 30, 0, 0))},
                                                      {"TypeMessageEnabled", Variant(true)},
                                                      {"TypeMessageBox", Variant(true)},
                                                      {"TypeMessageMessage", Variant("Old text")}});
  const int taxes = AddTask({"Taxes", Day(2026, 3, 1), Day(2026, 3, 10), 40, 1, 0, kUser, alarm});
  // Changed: the editor starts from the task's alarm; the task keeps its row with the new text.
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.memMessage->toPlainText(), "Old text");
      EXPECT_EQ(editor.tmAlarm->time(), QTime(8, 30));
      SetMessageAlarm(editor, "New text");
    });
    form.btnAlarm->click();
    form.btnOK->click();
  });
  EditTask(taxes, true);
  // Only the text was changed, so 08:30 has to come through the editor and the scratch alarm
  // unchanged.
  EXPECT_EQ(AlarmOf(M(), taxes), "08:30|New text|2");
  // Still one row: the existing alarm was updated and no second one added.
  EXPECT_EQ(RowCount(M().tblAlarms), 1);

  // Deleted: the picture goes off at once, and the task keeps no alarm.
  TMessages yes;
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    EXPECT_TRUE(form.AlarmGlyphOn());
    // Deleting in the editor raises the question that the message recorder answers and keeps for
    // the check below.
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) { editor.btnDelete->click(); });
    form.btnAlarm->click();
    EXPECT_FALSE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  EditTask(taxes, true);
  EXPECT_EQ(yes.texts, std::vector<std::string>{"Delete this alarm?"});
  EXPECT_EQ(AlarmOf(M(), taxes), "none");
  // Storing the task removes the alarm's row too, and does not merely reset the task's AlarmID.
  EXPECT_EQ(RowCount(M().tblAlarms), 0);
}

TEST_F(TaskTest, EditAndDeleteDoNothingWithoutASelectedTask) {
  AddTask({"Garden", Day(2026, 3, 4), Day(2026, 3, 4), 0, 7});
  LoadTasks();
  // Records any message that comes up; it has to stay empty, as a delete without a task must not
  // even ask.
  TMessages messages;
  // Garden is in the active list but not selected, so -1 finds no task to edit.
  EXPECT_FALSE(OpensAWindow([] { EditTask(-1, true); }));
  EXPECT_FALSE(OpensAWindow([] { EditTask(-1, false); }));
  EXPECT_FALSE(OpensAWindow([] { EditTask(9999, true); }));  // gone
  DeleteTask(-1, true);
  DeleteTask(-1, false);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(RowCount(M().tblTasks), 1);
}

TEST_F(TaskTest, EditOfATaskDeletedMeanwhileLeavesNoCategoryLinks) {
  AddCategory("Work");
  const int garden = AddTask({"Garden", Day(2026, 3, 4), Day(2026, 3, 4), 0, 7});
  OnNextModal<TfrmTasks>([&](TfrmTasks& form) {
    // The row disappears while the dialog is open, so the edit has been loaded and only the save
    // finds nothing to write.
    ASSERT_TRUE(DeleteTaskRow(garden));  // another session of the user deletes it
    // The ticked category is the trap: stored without looking at the failed write, it would leave
    // a link to a task that no longer exists.
    Tick("Work");
    form.btnOK->click();
  });
  TMessages no(mrNo);  // not kept as a new task either
  EditTask(garden, true);
  // The save must notice the missing row and ask; the answer is no, so no new row appears either.
  EXPECT_EQ(no.texts, std::vector<std::string>{GoneText()});
  EXPECT_TRUE(IDs(M().tblTasks).empty());
  EXPECT_TRUE(TaskLinks().empty());
}

TEST_F(TaskTest, DeletingAsksWithTheDescriptionThenTakesLinksAndAlarmAlong) {
  const int work = AddCategory("Work");
  const int alarm = AddAlarm("Taxes");
  const int taxes = AddTask({"Taxes", Day(2026, 3, 1), Day(2026, 3, 10), 40, 1, 0, kUser, alarm});
  const int fence = AddTask({"Fence", Day(2026, 3, 1), Day(2026, 3, 9), 100, 2, Day(2026, 3, 2)});
  LinkTask(taxes, work);
  LinkTask(fence, work);
  LoadTasks();
  TTestTasksPage::Select(page.active, 0);
  {
    // Lives in a block of its own, so the cancelling answer is gone before the accepting one is
    // set up.
    TMessages no(mrCancel);
    DeleteTask(-1, true);
    // The description comes first, then an empty line and the question, so the user sees which
    // task is meant.
    EXPECT_EQ(no.texts, std::vector<std::string>{"Taxes\n\nDelete this task?"});
    EXPECT_EQ(no.types.at(0), TMsgDlgType::mtConfirmation);
  }
  EXPECT_EQ(RowCount(M().tblTasks), 2);
  TMessages yes;
  DeleteTask(-1, true);
  EXPECT_EQ(IDs(M().tblTasks), std::vector<int>{fence});
  EXPECT_EQ(TaskLinks(), (std::vector<std::pair<int, int>>{{fence, work}}));
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
  // Both the list and the calendar must be reloaded by the delete itself; the test does not call
  // LoadTasks again.
  EXPECT_EQ(page.active->topLevelItemCount(), 0);
  EXPECT_TRUE(page.CalendarTasks().empty());
  // From the completed list.
  TTestTasksPage::Select(page.complete, 0);
  DeleteTask(-1, false);
  // The recorder still holds the question about Taxes, so the last text is the one for Fence.
  EXPECT_EQ(yes.texts.back(), "Fence\n\nDelete this task?");
  EXPECT_TRUE(IDs(M().tblTasks).empty());
  EXPECT_EQ(page.complete->topLevelItemCount(), 0);
}

TEST_F(TaskTest, OnlyAFullPercentageEnablesTheCompletionDate) {
  TfrmTasks form;
  // The form has to be shown, because isVisible is false for every child of a hidden window.
  form.show();
  // The order matters: 40 follows 100, so the step back to disabled is tested as well as the step
  // up.
  for (const auto& [percent, enabled] : {std::pair{0, false}, {99, false}, {100, true}, {40, false}}) {
    SCOPED_TRACE(percent);
    form.spinPercent->setValue(percent);
    EXPECT_EQ(form.lblDateComplete->isEnabled(), enabled);
    EXPECT_EQ(form.cmbDateComplete->isEnabled(), enabled);
    EXPECT_EQ(form.imgDateComplete->isVisible(), enabled);
  }
  // The spin edits keep to their ranges.
  form.spinPercent->setValue(150);
  // Values outside the range are moved to the nearest end: 150 becomes 100, and priority 0 becomes
  // 1.
  form.spinPriority->setValue(0);
  EXPECT_EQ(form.spinPercent->value(), 100);
  EXPECT_EQ(form.spinPriority->value(), 1);
}

TEST_F(TaskTest, EachDateButtonOpensThePickerOfItsField) {
  std::vector<std::string> opened;
  // Replaces the real date picker by one that notes the field's name and sets 1 May. The previous
  // handler is kept so that it can be put back.
  const TDatePickerHandler saved = SetDatePickerHandler([&opened](QDateTimeEdit& picker) {
    opened.push_back(picker.objectName().toStdString());
    picker.setDate(QDate(2026, 5, 1));
  });
  TfrmTasks form;
  // Enables the completion date as well, so all three fields are in use when their buttons are
  // clicked.
  form.spinPercent->setValue(100);
  for (QToolButton* button : {form.imgDateStart, form.imgDateDue, form.imgDateComplete}) {
    EXPECT_EQ(button->toolTip(), "Select date");
    button->click();
  }
  // Put back before the test ends, since the handler above refers to the local list.
  SetDatePickerHandler(saved);
  EXPECT_EQ(opened, (std::vector<std::string>{"cmbDateStart", "cmbDateDue", "cmbDateComplete"}));
  // The picked day must also arrive in the values that the dialog hands over for storing.
  EXPECT_EQ(form.Values().DueDate, Day(2026, 5, 1));
}

TEST_F(TaskTest, InstallFillsTheTaskCommands) {
  // Both command tables are global and InstallTasksArea fills them, so copies are taken here and
  // restored at the end.
  const TAreaLinks saved_links = AreaLinks;
  const TCommandTargets saved_targets = CommandTargets;
  InstallTasksArea();
  const int garden = AddTask({"Garden", Day(2026, 3, 4), Day(2026, 3, 4), 0, 7});
  AreaLinks.LoadTasks();
  EXPECT_EQ(page.active->topLevelItemCount(), 1);
  EXPECT_EQ(CommandTargets.SelectedActiveTaskID(), -1);
  TTestTasksPage::Select(page.active, 0);
  EXPECT_EQ(CommandTargets.SelectedActiveTaskID(), garden);
  // Each list answers for itself: a selection in the active list does not count for the completed
  // one.
  EXPECT_EQ(CommandTargets.SelectedCompletedTaskID(), -1);
  // -1 from a caller means its list had no task: nothing opens, even with another selection.
  EXPECT_FALSE(OpensAWindow([] { AreaLinks.EditTask(-1); }));
  TMessages messages;
  // Garden is still selected in the active list, so falling back on the selection would bring up
  // the question here.
  AreaLinks.DeleteTask(-1);
  EXPECT_TRUE(messages.texts.empty());
  // These two are only checked for being set; calling them is left out.
  ASSERT_TRUE(AreaLinks.NewTask && AreaLinks.ShowTaskFilter);
  AreaLinks = saved_links;
  CommandTargets = saved_targets;
}

TEST_F(TaskTest, PictureOfTheTaskDialogWithRealData) {
  AddCategory("Home");
  const int work = AddCategory("Work");
  const int alarm = AddAlarm("Tax return");
  const int taxes = AddTask({"Tax return for 2025", Day(2026, 3, 1), Day(2026, 3, 20), 100, 1,
                             Day(2026, 3, 3), kUser, alarm});
  LinkTask(taxes, work);
  TShotFolder shots;
  OnNextModal<TfrmTasks>([&](TfrmTasks& form) {
    // Typed into the dialog for the picture only; Cancel below keeps it out of the database.
    form.memNotes->setPlainText("Receipts are in the blue folder.\nAsk Anna about the car costs.");
    EXPECT_TRUE(form.AlarmGlyphOn());
    const QImage picture = shots.Shoot(form, "task_dialog");
    EXPECT_GT(picture.width(), 300);
    // The completion date's field is enabled and its button shown, at the grid's third row.
    EXPECT_TRUE(form.imgDateComplete->isVisible());
    // Checks that something was really painted where the button sits, which its visible state
    // alone does not prove.
    EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *form.imgDateComplete)));
    EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *form.memNotes)));
    form.btnCancel->click();
  });
  // The ID is given outright, so the task opens although no list was loaded and no line selected.
  EditTask(taxes, false);
}

TEST_F(TaskTest, TheDialogsCategoriesFieldOffersTheSharedEditMenu) {
  TfrmTasks form;
  // The helper is given the field's name and must return that same name, which means the field has
  // the shared menu.
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
