// The calendar area on the real main and command windows over an organizer database: a new
// repeating appointment typed into the dialog that the command window's "New" opens, down to
// its rows and the entries of the calendar views; editing, breaking and deleting it through
// the command window's actions on the selected entry; an appointment's alarm from the
// dialog's Alarm button to its row, the alarm queue and its firing by the main window's timer;
// and pictures of the calendar page in the day, week and month views with appointments and
// the other areas' items.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/alarms/alarm_message.h"
#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarms_area.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/appointment_form.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/area_road_test_support.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/organizer_layout.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;
using shell_test::AddRow;
using shell_test::Day;

using road_test::kUser;

// Plays a user at the real windows and checks the result both in the tables and in the calendar's
// lists. A test creates the windows, queues handlers for the dialogs about to open, runs an action
// of the command window, then reads rows with Rows and entries with EntriesOn. The fixture's now
// drives the clocks, so a test moves time by assigning to it. Rows wanted at start-up have to be
// added before Create, which loads the lists.
struct CalendarRoadTest : road_test::AreaRoadTest {
  void SetUp() override {
    // Has to come first: it empties AreaLinks and CommandTargets, so whatever an area had put
    // there earlier would be lost.
    AreaRoadTest::SetUp();
    Globals.DayViewInterval = 30;
    Globals.WorkWeekViewInterval = 30;
    Globals.WorkingHoursFrom = 9;
    Globals.WorkingHoursTo = 17;
    Globals.NonWorkingHoursColor = 0xFFFFFF;
    // All items of the other areas are switched on, since the first test expects tasks and
    // anniversaries among the appointments.
    Globals.ShowThroughTasks = Globals.ShowThroughPlanner = true;
    Globals.ShowThroughAnniversaries = Globals.ShowThroughExpenses = true;
    Globals.ShowEntityType = Globals.ShowIcons = true;
    InstallCalendarArea();
  }
  // The tests use 1 for the day view, 2 for the week, 3 for the month and 4 for the half year.
  // Pending events are handled before returning, so that checks and pictures see the finished
  // page.
  void ShowView(int view) {
    main->nbMain->SetTabIndex(2);
    Globals.CalendarView = view;
    ShowCalendarView(*main);
    QApplication::processEvents();
  }
  // Selects the list's entry of text on day; false when there is none.
  bool Select(const std::string& text, TDateTime day) {
    // The command window's edit, break and delete act on the current entry of this list, so tests
    // call Select before them. With equal texts on one day the first one wins.
    TFEAppointmentList& list = *main->appointList1;
    for (int index : list.ItemsOn(day))
      if (list.Items(index).Text == text) {
        list.SetCurrentItem(index);
        return true;
      }
    return false;
  }
  // Keeps the list's own order, which the tests compare as well as the texts.
  std::vector<std::string> EntriesOn(TDateTime day) {
    std::vector<std::string> texts;
    TFEAppointmentList& list = *main->appointList1;
    for (int index : list.ItemsOn(day)) texts.push_back(list.Items(index).Text);
    return texts;
  }
  // Items of the other areas in March 2026, and one appointment of another user.
  void AddOtherItems() {
    TdbMod& m = database.module;
    const Variant u(kUser);
    // The due date, priority and percentage reappear in the expected entry text "TSK: Tax return
    // (Due 13/03/2026, PR 1, 40%)".
    AddRow(m.tblTasks, {{"ResourceID", u}, {"Description", Variant("Tax return")},
                        {"StartDate", Day(2026, 3, 9)}, {"DueDate", Day(2026, 3, 13)},
                        {"Priority", Variant(1)}, {"PercentComplete", Variant(40)},
                        {"FromOutlook", Variant(false)}});
    // AddRow returns the new row's ID, which the detail row needs to refer to its master.
    const int expense = AddRow(m.tblExpenseMaster, {{"ResourceID", u}, {"ExpenseDate", Day(2026, 3, 10)},
                                                    {"Description", Variant("Rent")},
                                                    {"Amount", Variant(750.0)}, {"Repeating", Variant(false)}});
    AddRow(m.tblExpenseDetail, {{"ExpenseMasterID", Variant(expense)}, {"ExpenseDate", Day(2026, 3, 10)}});
    // The master starts in 1990; the detail row puts the birthday on 12 March 2026, the day on
    // which the test looks for it.
    const int birthday = AddRow(m.tblAnniversaryMaster, {{"ResourceID", u}, {"Title", Variant("Anna's birthday")},
                                                         {"StartDate", Day(1990, 3, 12)}});
    AddRow(m.tblAnniversaryDetail, {{"AnniversaryMasterID", Variant(birthday)}, {"EventDate", Day(2026, 3, 12)}});
    AddRow(m.tblPlannerLegend, {{"ResourceID", u}, {"LegendID", Variant(2)}, {"LegendDescription", Variant("Trade fair")}});
    const int fair = AddRow(m.tblPlannerMaster, {{"ResourceID", u}, {"LegendID", Variant(2)},
                                                 {"StartDate", Day(2026, 3, 13)}, {"EndDate", Day(2026, 3, 14)},
                                                 {"Repeating", Variant(false)}});
    // Days 13 and 14 become instances 1 and 2 of the same planner item.
    for (int d : {13, 14})
      AddRow(m.tblPlannerDetail, {{"PlannerMasterID", Variant(fair)}, {"EventDate", Day(2026, 3, d)},
                                  {"InstanceID", Variant(d - 12)}, {"ParentID", Variant(-1)}});
    struct Event { int day, hour, minute, minutes; const char* text; };
    for (const Event& e : std::initializer_list<Event>{{10, 14, 30, 45, "Dentist"},
                                                        {11, 13, 0, 60, "Lunch with Anna"},
                                                        {12, 10, 0, 90, "Budget review"},
                                                        {13, 16, 0, 30, "Gym"},
                                                        {20, 9, 0, 60, "Doctor"},
                                                        {24, 12, 0, 60, "Lunch with Sam"}}) {
      // Six single appointments, each with one master and one detail row. Tests that call
      // AddOtherItems must count these masters.
      const int master = AddRow(m.tblEventMaster, {{"ResourceID", u}, {"EventDate", Day(2026, 3, e.day)},
                                                   {"StartTime", Variant::FromDateTime(EncodeTime(e.hour, e.minute, 0, 0))},
                                                   {"Duration", Variant(e.minutes)}, {"Description", Variant(e.text)},
                                                   {"IconIndex", Variant(-1)}, {"FromOutlook", Variant(false)},
                                                   {"Repeating", Variant(false)}, {"AlarmID", Variant(-1)}});
      AddRow(m.tblEventDetail, {{"EventMasterID", Variant(master)}, {"EventDate", Day(2026, 3, e.day)}});
    }
    // Falls on the same day as "Lunch with Anna", so a list that failed to filter by user would
    // show it in the entries checked for 11 March.
    const int others = AddRow(m.tblEventMaster, {{"ResourceID", Variant(8)}, {"EventDate", Day(2026, 3, 11)},
                                                  {"Description", Variant("Not mine")},
                                                  {"Repeating", Variant(false)}});
    AddRow(m.tblEventDetail, {{"EventMasterID", Variant(others)}, {"EventDate", Day(2026, 3, 11)}});
    // The order matters: "Work" is the second category, so the test ticks index 1 in the chooser
    // and expects ID 2 in the lookup row.
    AddRow(m.tblCategories, {{"ResourceID", u}, {"CategoryName", Variant("Health")}});
    AddRow(m.tblCategories, {{"ResourceID", u}, {"CategoryName", Variant("Work")}});
  }
};

// Follows one weekly appointment from typing to its master row, detail rows, category link and
// list entries.
TEST_F(CalendarRoadTest, ANewRepeatingAppointmentFromTheCommandWindowToItsRowsAndViews) {
  AddOtherItems();
  Create();
  // The start-up's reload showed the other areas' items and the user's own appointments.
  EXPECT_EQ(EntriesOn(Day(2026, 3, 12).AsDateTime()),
            (std::vector<std::string>{"ANN: Anna's birthday", "Budget review"}));
  EXPECT_TRUE(EntriesOn(Day(2026, 3, 11).AsDateTime()) ==
              (std::vector<std::string>{"TSK: Tax return (Due 13/03/2026, PR 1, 40%)", "Lunch with Anna"}));
  ShowView(1);
  // Selects the 08:00 cell, from which the new appointment takes its start time.
  main->dayViewRight->GoToTime(8, 0);

  // Registered before the action runs, because the dialog is modal and RunAction does not return
  // until it closes. The handler for the repeat dialog is registered inside for the same reason,
  // just before its button is clicked.
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    EXPECT_EQ(form.windowTitle(), "New Appointment");
    EXPECT_EQ(form.cmbDate->date(), QDate(2026, 3, 11));
    EXPECT_EQ(form.tmFrom->time(), QTime(8, 0));  // the selected cell of the day view
    QTest::keyClicks(form.txtDescription, "Team standup");
    QTest::keyClicks(form.memNotes, "Room 4, bring the sprint board");
    // The box counts hours and the row minutes: 0.5 is stored as 30.
    form.spinDuration->setValue(0.5);
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    chooser->SetChecked(1, true);  // "Work"
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbWeekly);
      ClickIndicator(recur.cbWeeklyMon);
      ClickIndicator(recur.cbWeeklyWed);
      ClickRadio(recur.rbDurationUntil);
      // The end date is itself a Wednesday and counts: Mondays and Wednesdays from 11 to 25 March
      // give the 11th, 16th, 18th, 23rd and 25th.
      recur.cmbDurationDateTo->setDate(QDate(2026, 3, 25));
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  frmFloater->RunAction("acCalendarNew");

  TdbMod& m = database.module;
  const auto masters = Rows(m.tblEventMaster, {"ID", "ResourceID", "EventDate", "Duration", "Description",
                                               "Notes", "IconIndex", "FromOutlook", "Repeating"});
  // Six appointments of the user, one of user 8 and the new one.
  ASSERT_EQ(masters.size(), 8u);
  // The new row comes last in the table; its ID is read rather than assumed, and links the checks
  // on the other tables.
  const std::string id = masters.back()[0];
  EXPECT_EQ(masters.back(), (std::vector<std::string>{id, "7", "2026-03-11", "30", "Team standup",
                                                      "Room 4, bring the sprint board", "-1", "False",
                                                      "True"}));
  std::vector<std::string> days;
  for (const auto& row : Rows(m.tblEventDetail, {"EventMasterID", "EventDate"}))
    if (row[0] == id) days.push_back(row[1]);
  EXPECT_EQ(days, (std::vector<std::string>{"2026-03-11", "2026-03-16", "2026-03-18", "2026-03-23",
                                            "2026-03-25"}));
  EXPECT_EQ(Rows(m.tblCategoriesLookup, {"EntityTypeID", "ResourceID", "EntityID", "CategoryID"}),
            (std::vector<std::vector<std::string>>{{"1", "7", id, "2"}}));
  // The repeat dialog's choices must leave no rows in this temporary table once the appointment is
  // saved.
  EXPECT_TRUE(Rows(m.tblRepeatingTemp, {"ResourceID"}).empty());
  // Both lists show the new occurrences at 08:00.
  for (TDateTime day : {Day(2026, 3, 11).AsDateTime(), Day(2026, 3, 25).AsDateTime()}) {
    // Checks the first and the last occurrence, which also leaves the list on 25 March.
    ASSERT_TRUE(Select("Team standup", day));
    EXPECT_EQ(FormatDateTime("hh:nn", main->appointList1->Current()->Start), "08:00");
    EXPECT_EQ(main->appointList1->Current()->ImageIndex, 4);
  }
  EXPECT_EQ(main->appointList2->Count(), main->appointList1->Count());

  TShotFolder shots;
  // Back to today after the loop above, so that the pictures and titles are those of 11 March.
  main->appointList1->SetCurrentDate(now);
  ASSERT_TRUE(Select("Team standup", DateOf(now)));
  ShowView(1);
  shots.Shoot(*main, "calendar_day_view");
  ShowView(2);
  shots.Shoot(*main, "calendar_week_view");
  ShowView(3);
  shots.Shoot(*main, "calendar_month_view");
  EXPECT_EQ(main->lblMonthTitle->text(), "March 2026");
  // Monday 9 to Sunday 15 March 2026 is week 11 by the ISO count.
  EXPECT_EQ(main->lblWeekTitle->text(), "Week 11, 2026");
}

// Moves the focus between the two day views and checks that today stays current while the lists
// change sides.
TEST_F(CalendarRoadTest, EnteringADayViewKeepsTodayTheCurrentDate) {
  Create();
  ShowView(1);
  // Reads the labels anew at each call, since the titles change with the focus.
  const auto titles = [this] {
    return std::vector<QString>{main->lblDayLeftTitle->text(), main->lblDayRightTitle->text()};
  };
  // Whichever day view the focus entered at start-up, the current date is today.
  EXPECT_EQ(main->appointList1->CurrentDate(), DateOf(now));

  // The entered view shows the current date, the left one the earlier of the two days.
  main->dayViewRight->setFocus();
  QApplication::processEvents();
  // The first list belongs to the view that has the focus. With the right view entered, today is
  // on the right and the 10th on the left.
  EXPECT_EQ(main->dayViewRight->AppointmentList(), main->appointList1);
  EXPECT_EQ(main->appointList1->CurrentDate(), DateOf(now));
  EXPECT_EQ(titles(), (std::vector<QString>{"Tuesday, 10 March 2026", "Wednesday, 11 March 2026"}));
  main->dayViewLeft->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(main->dayViewLeft->AppointmentList(), main->appointList1);
  EXPECT_EQ(main->appointList1->CurrentDate(), DateOf(now));
  // Now the left view holds the first list and today, so the second list moves on to tomorrow.
  EXPECT_EQ(main->appointList2->CurrentDate(), DateOf(now) + 1);
  EXPECT_EQ(titles(), (std::vector<QString>{"Wednesday, 11 March 2026", "Thursday, 12 March 2026"}));
  EXPECT_EQ(main->lblWeekTitle->text(), "Week 11, 2026");

  // "New" proposes the current date.
  OnNextModal<TfrmAppointment>([](TfrmAppointment& form) {
    EXPECT_EQ(form.cmbDate->date(), QDate(2026, 3, 11));
    // Rejecting closes the dialog, which lets RunAction return; only the proposed date matters
    // here.
    form.reject();
  });
  frmFloater->RunAction("acCalendarNew");
}

// Both halves belong to the same year, so the two headers must agree before and after stepping.
TEST_F(CalendarRoadTest, TheHalfYearHeadersShowTheYearTheCalendarsShow) {
  Create();
  ShowView(4);
  EXPECT_EQ(main->lblYearLeftTitle->text(), "2026");
  EXPECT_EQ(main->lblYearRightTitle->text(), "2026");
  // One step takes both calendars from 2026 to 2027; the headers have to follow without the view
  // being shown again.
  frmFloater->RunAction("mnuOperationsYearPlus");
  EXPECT_EQ(main->calYearLeft->Year(), 2027);
  EXPECT_EQ(main->lblYearLeftTitle->text(), "2027");
  EXPECT_EQ(main->lblYearRightTitle->text(), "2027");
}

// Takes a single series through edit, break and partial delete, so each step relies on the rows
// left by the one before.
TEST_F(CalendarRoadTest, TheCommandWindowEditsBreaksAndDeletesTheSelectedAppointment) {
  Create();
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    QTest::keyClicks(form.txtDescription, "Walk");
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbDaily);
      ClickRadio(recur.rbDurationEndAfter);
      // Four daily occurrences from today: 11, 12, 13 and 14 March.
      recur.spinDurationOccurence->setValue(4);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  frmFloater->RunAction("acCalendarNew");
  TdbMod& m = database.module;
  ASSERT_EQ(Rows(m.tblEventDetail, {"ID"}).size(), 4u);

  // Edit through the selected entry of the third day.
  ASSERT_TRUE(Select("Walk", DateOf(now) + 2));
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Event");
    // Editing one occurrence changes the whole series, which is why the check below looks at the
    // next day instead of the one selected.
    form.txtDescription->setText("Evening walk");
    form.btnOK->click();
  });
  frmFloater->RunAction("acCalendarEdit");
  EXPECT_EQ(EntriesOn(DateOf(now) + 3), std::vector<std::string>{"Evening walk"});

  // Break at the third day: two appointments, shown after the next reload.
  ASSERT_TRUE(Select("Evening walk", DateOf(now) + 2));
  frmFloater->RunAction("acCalendarBreak");
  EXPECT_EQ(messages.back(), "Repeating event has been broken successfully");
  // The first master keeps the 11th and 12th; the second starts on the 13th, the day selected for
  // the break.
  EXPECT_EQ(Rows(m.tblEventMaster, {"EventDate"}),
            (std::vector<std::vector<std::string>>{{"2026-03-11"}, {"2026-03-13"}}));

  // Delete the first of the broken-off occurrences.
  RefreshCalendar(false, true, false, false, false, false);
  ASSERT_TRUE(Select("Evening walk", DateOf(now) + 3));
  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    // Two rows mean that the dialog offers the broken-off series alone, the 13th and 14th, and not
    // the first two days.
    ASSERT_EQ(dialog.lvPreview->topLevelItemCount(), 2);
    // The row chosen here decides, not the entry selected in the calendar: that was the 14th, yet
    // the 13th goes and the 14th stays.
    dialog.lvPreview->topLevelItem(0)->setSelected(true);
    dialog.btnOK->click();
  });
  frmFloater->RunAction("acCalendarDelete");
  EXPECT_TRUE(EntriesOn(DateOf(now) + 2).empty());
  EXPECT_EQ(EntriesOn(DateOf(now) + 3), std::vector<std::string>{"Evening walk"});
  // One of the four occurrences is gone; breaking the series had changed none of their number.
  EXPECT_EQ(Rows(m.tblEventDetail, {"ID"}).size(), 3u);
}

// The alarm message windows on screen.
std::vector<TfrmAlarmMessage*> AlarmWindows() {
  // Hidden windows are left out, because a closed one can still be among the top-level widgets
  // until it is deleted.
  std::vector<TfrmAlarmMessage*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<TfrmAlarmMessage*>(widget); window && window->isVisible())
      windows.push_back(window);
  return windows;
}

// Sets an alarm through the appointment's dialog, then steps the clock past it and calls the timer
// by hand, so that nothing depends on real time.
TEST_F(CalendarRoadTest, AnAppointmentsAlarmIsStoredAndFiresOnceThroughTheQueue) {
  const bool saved_switch = Globals.EnableAlarms;
  Globals.EnableAlarms = true;
  // The alarms have a clock of their own beside the calendar's. Both read now when called, so one
  // assignment moves them together.
  const TNowFunction saved_alarm_clock = SetAlarmClock([this] { return now; });
  // The queue is global; starting empty makes the count of 1 below meaningful.
  AlarmQueue = TAlarmQueue();
  InstallAlarmsArea();
  Create();

  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    QTest::keyClicks(form.txtDescription, "Dentist");
    form.tmFrom->setTime(QTime(14, 30));
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.tmAlarm->time(), QTime(14, 30));  // the appointment's start
      // Differs from the proposed start, so the later checks for 14:15 show that the typed time
      // was kept.
      editor.tmAlarm->setTime(QTime(14, 15));
      editor.chkEnableMessage->click();
      QTest::keyClicks(editor.memMessage, "Dentist at 14:30");
      editor.chkMessageBox->click();
      // Turns to the page holding the internal message's fields before they are clicked and typed
      // into.
      editor.pageMain->setCurrentIndex(1);
      editor.chkEnableKestrum->click();
      QTest::keyClicks(editor.txtKestrum, "Dentist");
      QTest::keyClicks(editor.memKestrum, "Bring the insurance card");
      editor.btnOK->click();
    });
    form.btnAlarm->click();
    // The glyph has to come on as soon as the alarm editor is confirmed, before the appointment
    // itself is saved.
    EXPECT_TRUE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  frmFloater->RunAction("acCalendarNew");

  // The appointment owns an alarm row of its kind, and the calendar's reload queued it.
  TdbMod& m = database.module;
  const auto masters = Rows(m.tblEventMaster, {"Description", "AlarmID"});
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters[0][0], "Dentist");
  const int alarm = std::stoi(masters[0][1]);
  {
    // The surrounding block ends this use of the alarms table before the queue and the timer are
    // tried.
    TTableUse alarms(m.tblAlarms);
    // The appointment's AlarmID has to lead to an existing row; stop here if not, since the reads
    // below need it as the current one.
    ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
    EXPECT_EQ(alarms->FieldByName("ResourceID").AsInteger(), kUser);
    EXPECT_EQ(alarms->FieldByName("EntityTypeID").AsInteger(), 1);
    EXPECT_EQ(FormatDateTime("hh:nn", alarms->FieldByName("ActivationTime").AsDateTime()), "14:15");
    EXPECT_TRUE(alarms->FieldByName("AlarmEnabled").AsBoolean());
    EXPECT_EQ(alarms->FieldByName("TypeMessageMessage").AsString(), "Dentist at 14:30");
    EXPECT_EQ(alarms->FieldByName("TypeKestrumTitle").AsString(), "Dentist");
  }
  ASSERT_EQ(AlarmQueue.Count, 1);
  // The queue's arrays are read from index 1, so this is its first entry.
  EXPECT_EQ(AlarmQueue.ID[1], alarm);
  // The moment joins the appointment's date with the alarm's own time, 14:15 rather than 14:30.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", AlarmQueue.FireTime[1]), "2026-03-11 14:15");

  // The main window's timer: nothing before its time, then the message window and the
  // internal message, once.
  now = EncodeDate(2026, 3, 11) + EncodeTime(14, 14, 30, 0);
  main->tmrAlarmsTimer();
  EXPECT_TRUE(AlarmWindows().empty());
  now = EncodeDate(2026, 3, 11) + EncodeTime(14, 15, 30, 0);
  main->tmrAlarmsTimer();
  ASSERT_EQ(AlarmWindows().size(), 1u);
  TfrmAlarmMessage& window = *AlarmWindows()[0];
  EXPECT_EQ(window.AlarmID(), alarm);
  EXPECT_EQ(window.memMessage->toPlainText(), "Dentist at 14:30");
  // The internal message goes from the user to the same user, and starts unread.
  EXPECT_EQ(Rows(m.tblMessages, {"ResourceIDFrom", "ResourceIDTo", "Title", "Notes", "IsRead"}),
            (std::vector<std::vector<std::string>>{{"7", "7", "Dentist", "Bring the insurance card", "False"}}));
  now = EncodeDate(2026, 3, 11) + EncodeTime(14, 16, 30, 0);
  // Tried again a minute later, and once more after the reload, as rebuilding the queue from the
  // tables might otherwise queue the fired alarm again.
  main->tmrAlarmsTimer();
  RefreshCalendar(false, true, false, false, false, false);  // a rebuild brings it back no more
  main->tmrAlarmsTimer();
  EXPECT_EQ(AlarmWindows().size(), 1u);
  EXPECT_EQ(Rows(m.tblMessages, {"ID"}).size(), 1u);

  window.btnDismiss->click();
  // Deferred deletions wait for their event, which is delivered here directly. The window
  // reference must not be used after this.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(AlarmWindows().empty());
  // Dismissing, unlike putting off, must leave no snooze row behind.
  EXPECT_TRUE(Rows(m.tblAlarmSnooze, {"ID"}).empty());
  // The main window goes first, so that its timer can no longer run once the queue and the clock
  // are put back.
  main.reset();
  AlarmQueue = TAlarmQueue();
  SetAlarmClock(saved_alarm_clock);
  Globals.EnableAlarms = saved_switch;
}

}  // namespace
