// The tasks area on the real main and command windows over an organizer database: the lists
// the start-up fills, a task typed into the dialog that the command window's "New" opens,
// completed through "Edit" and reopened through the completed list's "Edit", the lists' keys,
// the filter through its action with the button's picture, deleting through the Delete key,
// an alarm set in the task dialog down to the alarm queue, and a picture of the tasks page
// with real data.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/tasks/task.h"
#include "organizer/areas/tasks/task_filter.h"
#include "organizer/areas/tasks/task_form.h"
#include "organizer/areas/tasks/tasks_test_support.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/area_road_test_support.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using gui_test::ClickIndicator;
using gui_test::OnNextModal;
using shell_test::AddRow;
using shell_test::Day;

using road_test::kUser;
using tasks_test::ListLines;

// Drives the tasks area the way a user does and checks each step in the lists, the calendar and
// the database tables. A test normally adds its rows first and then calls Create, so that the
// start-up finds them when it fills the lists. Dialogs are modal, so a handler for the next one is
// registered before the action, key or button that opens it. The clock in now stands on 11 March
// 2026, which the default dates, the calendar texts and the alarm time depend on.
struct TasksRoadTest : road_test::AreaRoadTest {
  void SetUp() override {
    AreaRoadTest::SetUp();
    Globals.ShowThroughTasks = true;
    Globals.ShowEntityType = true;
    InstallCalendarArea();
    InstallTasksArea();
  }
  // The windows, on the tasks page.
  void Create() {
    AreaRoadTest::Create();
    main->nbMain->SetTabIndex(3);
    QApplication::processEvents();
  }
  static void Select(TScrollbarListView* list, const std::string& description) {
    // Clears first, so that exactly one line is selected afterwards. Column 1 holds the
    // description, and the first match wins; a missing line is reported as a failure without
    // ending the test.
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(1).toStdString() == description) {
        list->topLevelItem(i)->setSelected(true);
        list->setCurrentItem(list->topLevelItem(i));
        return;
      }
    ADD_FAILURE() << "no line " << description;
  }
  // The calendar's entries of tasks on day.
  std::vector<std::string> CalendarTasksOn(TDateTime day) {
    std::vector<std::string> texts;
    TFEAppointmentList& list = *main->appointList1;
    for (int index : list.ItemsOn(day))
      if (list.Items(index).Tag == -2) texts.push_back(list.Items(index).Text);
    return texts;
  }
  // The dates are days of March 2026: ("Winter tyres off", 1, 9, 1, 100, 8) starts on the 1st, is
  // due on the 9th, has priority 1 and was completed on the 8th. A complete of 0 leaves
  // CompleteDate unset. An AlarmID of -1 means no alarm, the same value the dialog stores for a
  // task without one.
  int AddTask(const char* text, int start, int due, int priority, int percent, int complete = 0) {
    std::vector<std::pair<std::string, Variant>> values = {
        {"ResourceID", Variant(kUser)},      {"Description", Variant(text)},
        {"StartDate", Day(2026, 3, start)},  {"DueDate", Day(2026, 3, due)},
        {"Priority", Variant(priority)},     {"PercentComplete", Variant(percent)},
        {"FromOutlook", Variant(false)},     {"AlarmID", Variant(-1)}};
    if (complete) values.emplace_back("CompleteDate", Day(2026, 3, complete));
    return AddRow(database.module.tblTasks, values);
  }
  // Six open tasks, each running on 11 March, and two completed ones that were due before it.
  // Expected lines and counts in several tests rest on these values, so a change here must be
  // followed there.
  void AddTasks() {
    AddTask("Tax return", 2, 20, 1, 40);
    AddTask("Renew passport", 5, 28, 2, 0);
    AddTask("Paint the fence", 1, 31, 3, 10);
    AddTask("Order printer ink", 9, 13, 2, 0);
    AddTask("Book summer holiday", 3, 25, 3, 60);
    AddTask("Call the plumber", 11, 11, 1, 20);
    AddTask("Winter tyres off", 1, 9, 1, 100, 8);
    AddTask("Annual report", 1, 7, 1, 100, 6);
    // "Home" goes in first, so it gets the ID 1 expected in the lookup rows and stands at index 0
    // in the chooser.
    AddRow(database.module.tblCategories, {{"ResourceID", Variant(kUser)}, {"CategoryName", Variant("Home")}});
    AddRow(database.module.tblCategories, {{"ResourceID", Variant(kUser)}, {"CategoryName", Variant("Work")}});
  }
};

TEST_F(TasksRoadTest, TasksFromTheCommandWindowToTheirRowsAndLines) {
  AddTasks();
  Create();
  // The start-up filled both lists.
  EXPECT_EQ(ListLines(main->lvTasksActive),
            (std::vector<std::string>{"11/03/2026 | Call the plumber | 1", "13/03/2026 | Order printer ink | 2",
                                      "20/03/2026 | Tax return | 1", "25/03/2026 | Book summer holiday | 3",
                                      "28/03/2026 | Renew passport | 2", "31/03/2026 | Paint the fence | 3"}));
  // The active list shows the due date and starts with the earliest; this one shows the completion
  // date and starts with the latest.
  EXPECT_EQ(ListLines(main->lvTasksComplete),
            (std::vector<std::string>{"08/03/2026 | Winter tyres off | 1", "06/03/2026 | Annual report | 1"}));

  // New, from the command window.
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    // A new task starts today and is due tomorrow; the test leaves both dates alone and finds them
    // again in the stored row.
    EXPECT_EQ(form.cmbDateStart->date(), QDate(2026, 3, 11));
    EXPECT_EQ(form.cmbDateDue->date(), QDate(2026, 3, 12));
    QTest::keyClicks(form.txtDescription, "Return library books");
    QTest::keyClicks(form.memNotes, "Two novels and the atlas");
    form.spinPriority->setValue(4);
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    chooser->SetChecked(0, true);  // "Home"
    form.btnOK->click();
  });
  frmFloater->RunAction("acTaskNew");
  TdbMod& m = database.module;
  const auto rows = Rows(m.tblTasks, {"ID", "ResourceID", "Description", "Notes", "StartDate", "DueDate",
                                      "CompleteDate", "PercentComplete", "Priority", "FromOutlook", "AlarmID"});
  // The eight rows of AddTasks and the new one. The ASSERT ends the test here if that fails, so
  // that rows.back() below is the new task.
  ASSERT_EQ(rows.size(), 9u);
  const std::string id = rows.back()[0];
  EXPECT_EQ(rows.back(), (std::vector<std::string>{id, "7", "Return library books", "Two novels and the atlas",
                                                   "2026-03-11", "2026-03-12", "null", "0", "4", "False", "-1"}));
  // The type "2" stands for a task here, "7" is the user, and the last value is the ID of "Home".
  EXPECT_EQ(Rows(m.tblCategoriesLookup, {"EntityTypeID", "ResourceID", "EntityID", "CategoryID"}),
            (std::vector<std::vector<std::string>>{{"2", "7", id, "1"}}));
  // Due on the 12th, it sorts between the plumber on the 11th and the printer ink on the 13th,
  // which is index 1.
  EXPECT_EQ(main->lvTasksActive->topLevelItem(1)->text(1), "Return library books");
  // The calendar shows it through on its start day.
  const std::vector<std::string> today = CalendarTasksOn(DateOf(now));
  EXPECT_NE(std::find(today.begin(), today.end(), "TSK: Return library books (Starts today, due 12/03/2026, PR 4)"),
            today.end());
  // All six open tasks span the 11th and the new one starts on it, which makes seven; the
  // completed ones were due on the 7th and the 9th and do not count.
  EXPECT_EQ(CalendarTasksOn(DateOf(now)).size(), 7u);

  // Complete it through the active list's Edit.
  Select(main->lvTasksActive, "Return library books");
  // Called directly, so that the enabled state checked next follows the selection just made.
  frmFloater->UpdateActiveTaskActions();
  EXPECT_TRUE(frmFloater->Action("acTaskEdit")->isEnabled());
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Task");
    // The category ticked in the new task's dialog comes back from the lookup row.
    EXPECT_EQ(form.txtCategories->text(), "Home");
    form.spinPercent->setValue(100);
    form.btnOK->click();
  });
  frmFloater->RunAction("acTaskEdit");
  // Setting 100 percent completes the task with today's date. As the latest completion it comes
  // first in the list, and the active list falls back to its six lines.
  EXPECT_EQ(ListLines(main->lvTasksComplete).front(), "11/03/2026 | Return library books | 4");
  EXPECT_EQ(main->lvTasksActive->topLevelItemCount(), 6);

  // Reopen it through the completed list's Edit: back to the active list, the date kept.
  main->lvTasksActive->clearSelection();
  Select(main->lvTasksComplete, "Return library books");
  frmFloater->UpdateCompletedTaskActions();
  EXPECT_TRUE(frmFloater->Action("acTaskEditComplete")->isEnabled());
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    form.spinPercent->setValue(90);
    form.btnOK->click();
  });
  frmFloater->RunAction("acTaskEditComplete");
  EXPECT_EQ(main->lvTasksComplete->topLevelItemCount(), 2);
  // Going back to 90 percent moves the task to the active list but does not clear the stored
  // completion date.
  EXPECT_EQ(Rows(m.tblTasks, {"CompleteDate"}).back(), std::vector<std::string>{"2026-03-11"});

  // The list's keys: Insert opens a new task, Delete asks and deletes the selected one.
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    EXPECT_EQ(form.windowTitle(), "New Task");
    // Cancelled, so Insert adds no row and the count after the deletion is eight.
    form.btnCancel->click();
  });
  main->ListKeyDown(main->lvTasksActive, Qt::Key_Insert);
  Select(main->lvTasksActive, "Return library books");
  main->ListKeyDown(main->lvTasksActive, Qt::Key_Delete);
  EXPECT_EQ(messages.back(), "Return library books\n\nDelete this task?");
  EXPECT_EQ(Rows(m.tblTasks, {"ID"}).size(), 8u);
  // The task's link to "Home" goes with it; it was the only row in the lookup table.
  EXPECT_TRUE(Rows(m.tblCategoriesLookup, {"ID"}).empty());
  EXPECT_EQ(main->lvTasksActive->topLevelItemCount(), 6);
}

TEST_F(TasksRoadTest, TheFilterActionNarrowsTheActiveListAndMarksItsButton) {
  AddTasks();
  Create();
  OnNextModal<TfrmTaskFilter>([](TfrmTaskFilter& form) {
    // The click takes the tick off "display all", so that the limits below apply; the second
    // dialog confirms it is off.
    ClickIndicator(form.chkDisplayAllTasks);
    form.dtFrom->setDate(QDate(2026, 3, 1));
    form.dtTo->setDate(QDate(2026, 3, 31));
    form.cmbPercent->setCurrentIndex(1);  // less than or equal
    // Less than or equal to 20 keeps the plumber at exactly 20 percent and drops the tax return at
    // 40 and the holiday at 60. All six due dates lie within March, so the dates drop none.
    form.spinPercent->setValue(20);
    form.btnOK->click();
  });
  frmFloater->RunAction("acTaskFilter");
  EXPECT_EQ(ListLines(main->lvTasksActive),
            (std::vector<std::string>{"11/03/2026 | Call the plumber | 1", "13/03/2026 | Order printer ink | 2",
                                      "28/03/2026 | Renew passport | 2", "31/03/2026 | Paint the fence | 3"}));
  // The filter leaves the completed list alone, although both its tasks stand at 100 percent.
  EXPECT_EQ(main->lvTasksComplete->topLevelItemCount(), 2);
  // Icons have no comparison of their own, so both are drawn at 16 by 16 and compared as images.
  EXPECT_EQ(main->btnTaskFilter->icon().pixmap(16, 16).toImage(),
            ImageList1().Icon(TImageIndex::FilterActive).pixmap(16, 16).toImage());
  frmFloater->UpdateActiveTaskActions();
  EXPECT_EQ(frmFloater->Action("acTaskFilter")->icon().pixmap(16, 16).toImage(),
            ImageList1().Icon(TImageIndex::FilterActive).pixmap(16, 16).toImage());

  // The page's own filter button opens the same dialog.
  OnNextModal<TfrmTaskFilter>([](TfrmTaskFilter& form) {
    // The dialog opens with the limits of the first round, so the priority set here narrows the
    // four remaining lines further: the plumber with 1 and the fence with 3 drop out.
    EXPECT_FALSE(form.chkDisplayAllTasks->isChecked());
    EXPECT_EQ(form.spinPercent->value(), 20);
    form.spinPriority->setValue(2);
    form.btnOK->click();
  });
  main->btnTaskFilter->click();
  EXPECT_EQ(ListLines(main->lvTasksActive),
            (std::vector<std::string>{"13/03/2026 | Order printer ink | 2", "28/03/2026 | Renew passport | 2"}));
}

TEST_F(TasksRoadTest, AnAlarmSetInTheTaskDialogReachesTheAlarmQueue) {
  // Alarms on, on the test's clock, for this test only.
  struct TAlarmsOn {
    // SetAlarmClock hands back the clock it replaces, which the destructor puts back. As this
    // hangs on scope, the alarm settings and the queue are also restored when an ASSERT leaves the
    // test early.
    explicit TAlarmsOn(TNowFunction clock) : saved(SetAlarmClock(std::move(clock))) {
      Globals.EnableAlarms = true;
      AlarmQueue = TAlarmQueue();
    }
    ~TAlarmsOn() {
      AlarmQueue = TAlarmQueue();
      Globals.EnableAlarms = false;
      SetAlarmClock(saved);
    }
    TNowFunction saved;
  } alarms_on([this] { return now; });
  Create();
  OnNextModal<TfrmTasks>([](TfrmTasks& form) {
    QTest::keyClicks(form.txtDescription, "Water the plants");
    // The handler for the alarm editor is registered inside the task dialog's handler, just before
    // btnAlarm opens the second modal window on top of the first.
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      editor.tmAlarm->setTime(QTime(10, 0));
      editor.pageMain->setCurrentIndex(0);
      // click() also emits clicked, as a user's click does, which setChecked would not.
      editor.chkEnableMessage->click();
      editor.memMessage->setPlainText("Plants");
      editor.chkMessageBox->setChecked(true);
      editor.btnOK->click();
    });
    form.btnAlarm->click();
    form.btnOK->click();
  });
  frmFloater->RunAction("acTaskNew");
  const auto rows = Rows(database.module.tblTasks, {"Description", "AlarmID"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Water the plants");
  // The task row holds the ID of its alarm; the same number must turn up in the alarms table and
  // in the queue.
  const int alarm = std::stoi(rows[0][1]);
  EXPECT_EQ(Rows(database.module.tblAlarms, {"ID", "EntityTypeID", "TypeMessageMessage"}),
            (std::vector<std::vector<std::string>>{{std::to_string(alarm), "2", "Plants"}}));
  // The task starts today: its alarm fires at 10:00 and is queued.
  ASSERT_EQ(AlarmQueue.Count, 1);
  // The queue counts from 1, so its single entry is at index 1.
  EXPECT_EQ(AlarmQueue.ID[1], alarm);
  // The day comes from the task's start date, today by default, and the time from the editor.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", AlarmQueue.FireTime[1]), "2026-03-11 10:00");
}

TEST_F(TasksRoadTest, PictureOfTheTasksPageWithRealData) {
  AddTasks();
  Create();
  Select(main->lvTasksActive, "Tax return");
  TShotFolder shots;
  const QImage page = shots.Shoot(*main, "tasks_page");
  EXPECT_GT(page.width(), 1000);
  // Each list shows its lines within its width: the description column takes the room left.
  for (TScrollbarListView* list : {main->lvTasksActive, main->lvTasksComplete}) {
    // Column 3 is hidden, so only the first three have to fit into the viewport without scrolling
    // sideways.
    EXPECT_TRUE(list->isColumnHidden(3));
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), list->viewport()->width());
    EXPECT_TRUE(DrawnIn(page, AreaOf(*main, *list->viewport())));
  }
}

}  // namespace
