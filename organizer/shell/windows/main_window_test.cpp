// Tests of the main window: its frame, the layout of its panels, the filler tab, the alarm
// timer, the routing of the calendar views' events, the saved view state, and pictures of
// its pages with rows of a real organizer database.
#include "organizer/shell/windows/main_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>
#include <functional>

#include "organizer/areas/contacts/contact.h"
#include "organizer/controls/kw_calendar.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/windows/artwork.h"
#include "organizer/shell/windows/organizer_layout.h"
#include "organizer/shell/windows/settings.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/splash_window.h"
#include "platform/core/ini_file.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using shell_test::AddRow;

// FrameHitTest compares strictly on both sides: a border is x < 12 or x > W - 12, and likewise for
// y. With W = 800 the far limit is 788, so 788 still moves the window and 789 sizes it; with H =
// 500 the same step lies between 488 and 489.
TEST(FrameHitTestTest, BordersSizeAndEveryOtherPointMovesTheWindow) {
  const int W = 800, H = 500;
  struct Case {
    int x, y;
    TFrameHit hit;
  } cases[] = {
      {795, 250, TFrameHit::Right},      {795, 5, TFrameHit::TopRight},
      {795, 495, TFrameHit::BottomRight}, {400, 495, TFrameHit::Bottom},
      {5, 495, TFrameHit::BottomLeft},    {5, 250, TFrameHit::Left},
      {5, 5, TFrameHit::TopLeft},         {400, 5, TFrameHit::Top},
      {400, 250, TFrameHit::Caption},
      // Exactly 12 pixels from an edge is not a border.
      {12, 250, TFrameHit::Caption},      {788, 250, TFrameHit::Caption},
      {400, 12, TFrameHit::Caption},      {400, 488, TFrameHit::Caption},
      {12, 12, TFrameHit::Caption},
      // One pixel further out is.
      {11, 250, TFrameHit::Left},         {789, 250, TFrameHit::Right},
      {400, 11, TFrameHit::Top},          {400, 489, TFrameHit::Bottom},
      // On the line y = 12 at the left edge no test holds either.
      {5, 12, TFrameHit::Caption},
  };
  // The point is streamed into the failure message, because the loop runs the same expectation for
  // the whole table and the line number alone would not tell which point failed.
  for (const Case& c : cases)
    EXPECT_EQ(FrameHitTest(c.x, c.y, W, H), c.hit) << c.x << "," << c.y;
}

TEST(OrganizerGeometryTest, PanelsFollowThePageGeometry) {
  // The expected w and x are written out as numbers and fit w = W - R div 2 and x = W + S + R div
  // 2 - 2. For the first row that is 400 - 15 = 385 and 400 + 10 + 15 - 2 = 423; the third row,
  // with no space and no rings, gives 100 and 98.
  struct Case {
    int W, S, H, R, header;
    int w, x;
  } cases[] = {
      {400, 10, 460, 30, 24, 385, 423},
      {401, 10, 460, 31, 24, 386, 424},  // R div 2 truncates
      {100, 0, 80, 0, 20, 100, 98},
  };
  for (const Case& c : cases) {
    const TOrganizerGeometry g = TOrganizerGeometry::From(c.W, c.S, c.H, c.R, c.header);
    SCOPED_TRACE(c.W);
    EXPECT_EQ(g.HalfWidth, c.w);
    EXPECT_EQ(g.RightLeft, c.x);
    // The rectangles are checked through c.w and c.x, not through the fields of g, so a wrong
    // HalfWidth or RightLeft cannot hide by shifting both sides of a comparison alike.
    EXPECT_EQ(g.ContactsLeft, QRect(0, 1, c.w + 2, c.H - 2));
    EXPECT_EQ(g.ContactsRight, QRect(c.x, 1, c.w + 3, c.H - 2));
    EXPECT_EQ(g.AreaLeft, QRect(2, 2, c.w, c.H - 4));
    EXPECT_EQ(g.AreaRight, QRect(c.x, 2, c.w, c.H - 4));
    EXPECT_EQ(g.DayLeft, QRect(0, 1, c.w + 2, c.H - 2));
    EXPECT_EQ(g.DayRight, QRect(c.x, 1, c.w + 2, c.H - 2));
    EXPECT_EQ(g.WeekLeft, QRect(0, 0, c.w + 2, c.H));
    EXPECT_EQ(g.WeekRight, QRect(c.x, 0, c.w + 2, c.H));
    // Each week view is twice as wide as its panel plus one pixel, and the panel clips it. With w
    // = 385 the panel is 387 wide and the view 775; the right view starts at -388, so its panel
    // shows the second half while the left panel shows the first. The view begins below the header
    // and ends one pixel above the bottom of the panel.
    EXPECT_EQ(g.WeekViewLeft, QRect(0, c.header, 2 * (c.w + 2) + 1, c.H - c.header - 1));
    EXPECT_EQ(g.WeekViewRight, QRect(-(c.w + 2) - 1, c.header, 2 * (c.w + 2) + 1, c.H - c.header - 1));
    EXPECT_EQ(g.YearLeft, QRect(0, 0, c.w + 2, c.H));
    EXPECT_EQ(g.YearRight, QRect(c.x, 0, c.w + 2, c.H));
  }
  // Both results fit (H - 24 - 6 * 18) / 6 truncated toward zero: 328 / 6 gives 54 and -32 / 6
  // gives -5. The height is not clamped at zero, so a caller has to cope with a negative one.
  EXPECT_EQ(AnniversaryListHeight(460, 24, 18), 54);
  EXPECT_EQ(AnniversaryListHeight(100, 24, 18), -5);  // too small: Qt treats it as empty
}

// A main window over an organizer database with a fixed clock: Wednesday 12 March 2025, 09:20.
struct MainWindowFixture : ::testing::Test {
  // The window keeps using this module, so the database has to outlive the form. The 7 is also the
  // ResourceID of the rows the picture test adds and the user its queries ask for.
  shell_test::TOrganizerDatabase database{7};
  // The window reads this through a lambda that captures the fixture, so a test moves the clock
  // simply by adding to it.
  TDateTime now = EncodeDate(2025, 3, 12) + EncodeTime(9, 20, 0, 0);
  std::unique_ptr<TfrmMain> form;
  // Names of the actions the window asked to run, in order, filled by the RunAction link that
  // Create installs.
  std::vector<std::string> actions;

  // The links, the queue and the settings are globals shared by the tests in this process, so they
  // are given known values before a window is built on them.
  void SetUp() override {
    AreaLinks = TAreaLinks();
    AlarmQueue = TAlarmQueue();
    Globals.DayViewInterval = 30;
    Globals.WorkWeekViewInterval = 30;
    Globals.WorkingHoursFrom = 9;
    Globals.WorkingHoursTo = 17;
    Globals.NonWorkingHoursColor = 0xFFFFFF;
    Globals.ContactsPreviousIndex = 0;
  }
  // The form goes first, while the database is still there. The links are emptied afterwards
  // because they may hold lambdas that captured locals of the finished test by reference, and
  // these must not reach the next test.
  void TearDown() override {
    form.reset();
    AreaLinks = TAreaLinks();
    AlarmQueue = TAlarmQueue();
  }
  // Not part of SetUp, so that a test can first set Globals, the settings file or the links that
  // the constructor is to find.
  void Create() {
    form = std::make_unique<TfrmMain>(database.module, nullptr, [this] { return now; });
    // Installed once the constructor has returned, so actions requested during construction are
    // not recorded.
    form->CommandLinks.RunAction = [this](const std::string& action) { actions.push_back(action); };
    form->resize(1000, 640);
    form->show();
  }
  // Page 2 is the calendar page. ShowCalendarView takes the view from Globals.CalendarView, which
  // must therefore be set before the call. As used below, 1 is the day, 2 the week, 3 the month, 4
  // the year and 5 the work week; 0 shows none of them.
  void ShowView(int view) {
    form->nbMain->SetTabIndex(2);
    Globals.CalendarView = view;
    ShowCalendarView(*form);
  }
};

TEST_F(MainWindowFixture, CloseQueryDecidesWhetherTheWindowCloses) {
  Create();
  // The constructor publishes the window in the global frmMain.
  EXPECT_EQ(frmMain, form.get());
  int asked = 0;
  form->OnCloseQuery = [&](bool& can_close) {
    ++asked;
    can_close = false;
  };
  form->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form->isVisible());
  // This handler leaves its argument alone, and the window closes: can_close arrives as true, and
  // a handler has to clear it to keep the window open.
  form->OnCloseQuery = [&](bool&) { ++asked; };
  form->close();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowFixture, LayoutOrganizerPlacesThePanelsOnThePages) {
  Create();
  TTabNoteBook& nb = *form->nbMain;
  // The expected geometry is computed from the sizes of page 1 and the real header height. The
  // same g then serves for the calendar, tasks and contacts panels, so the test also relies on
  // these pages being equally large.
  const TOrganizerGeometry g = TOrganizerGeometry::From(nb.GetPageWidth(1), nb.GetPageSpace(1), nb.GetPageHeight(1),
                                                        nb.Cover().RingSpace, form->pnlWeekLeftHeader->height());
  ShowView(1);
  EXPECT_EQ(form->pnlOrganizerDayLeft->geometry(), g.DayLeft);
  EXPECT_EQ(form->pnlOrganizerDayRight->geometry(), g.DayRight);
  ShowView(2);
  // Changing the view must hide the panels of the previous one as well as show its own, since they
  // share the page.
  EXPECT_TRUE(form->pnlOrganizerWeekLeft->isVisible());
  EXPECT_FALSE(form->pnlOrganizerDayLeft->isVisible());
  EXPECT_EQ(form->weekViewRight->geometry(), g.WeekViewRight);
  // Each half shows its part of one week: the right view's left half lies outside its panel.
  EXPECT_EQ(form->weekViewRight->mapTo(form->pnlOrganizerWeekRight, form->weekViewRight->DayRect(3).topLeft()).x(), 0);
  ShowView(0);
  for (QWidget* panel : {form->pnlOrganizerDayLeft, form->pnlOrganizerWeekLeft, form->pnlOrganizerMonth,
                         form->pnlOrganizerYearLeft, form->pnlOrganizerWorkWeek})
    EXPECT_FALSE(panel->isVisible());
  // These two pages were never opened here; their panels are placed all the same, because the
  // layout does not wait for a page to be shown.
  EXPECT_EQ(form->pnlTasksRight->geometry(), g.AreaRight);
  EXPECT_EQ(form->pnlContactsRight->geometry(), g.ContactsRight);
}

TEST_F(MainWindowFixture, TheContactCardsFillTheirPageBeforeThePageWasEverShown) {
  // Built by hand instead of with Create, which would resize the window to 1000 by 640.
  form = std::make_unique<TfrmMain>(database.module, nullptr, [this] { return now; });
  form->resize(842, 503);  // the design size
  form->show();
  // If the contacts page were already current, the width check below would prove nothing about a
  // page that has not been shown.
  ASSERT_NE(form->nbMain->TabIndex(), 4);
  TKWContactsTable& cards = *form->rbContacts1;
  // One column of cards as wide as the table's inside: a card shows its labels with their values.
  EXPECT_GT(cards.ColumnWidth(), 300);
  form->nbMain->SetTabIndex(4);
  // Lets the pending layout and resize events arrive, so that the viewport has its final width
  // before it is compared.
  QApplication::processEvents();
  // The column is the viewport less four border widths. A different column width would leave a gap
  // beside the cards or cut them off.
  EXPECT_EQ(cards.ColumnWidth(), cards.viewport()->width() - 4 * cards.BorderWidth());
}

TEST_F(MainWindowFixture, TheFillerTabOpensTheDeskClockAndKeepsThePage) {
  Create();
  form->nbMain->SetTabIndex(3);
  // Drops what the switch to page 3 may have recorded, leaving just the actions caused by the
  // filler tab.
  actions.clear();
  // Tab 1 acts as a button: selecting it runs an action, and the notebook goes back to the page it
  // had, here 3.
  form->nbMain->SetTabIndex(1);
  EXPECT_EQ(form->nbMain->TabIndex(), 3);
  EXPECT_EQ(actions, std::vector<std::string>{"acViewShut"});
}

TEST_F(MainWindowFixture, TheTrayIconFollowsMinimizeToTrayWhenTheSettingsDialogAppliesIt) {
  Globals.DataDir = database.folder.Path() + "/";
  Globals.PluginsDir = Globals.DataDir;
  // Set before Create so that the window starts without a tray icon, which the assertion below
  // makes sure of.
  Globals.MinimizeToTaskTray = false;
  Create();
  bool tray_available = true;
  // Replaces the question whether the desktop has a notification area, so that the result does not
  // depend on the machine running the test.
  form->TrayAvailable = [&] { return tray_available; };
  ASSERT_FALSE(form->trayIcon->isVisible());
  // The settings dialog, "Minimize to task tray" set as given, then OK.
  auto apply = [&](bool minimize_to_tray) {
    TfrmSettings dialog(form.get());
    dialog.AutostartDir = database.folder.Path() + "/autostart";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QCheckBox*>("chkMinimizeToTray");
    ASSERT_NE(box, nullptr);
    box->setChecked(minimize_to_tray);
    dialog.btnOK->click();
    EXPECT_EQ(Globals.MinimizeToTaskTray, minimize_to_tray);
  };
  struct Case {
    bool tray_available, minimize_to_tray, icon_shown;
  };
  // The rows run on one window and build on each other. The shown icon is taken away once by
  // clearing the setting and once by the tray becoming unavailable; in the latter case the setting
  // stays true but no icon appears. The rows in between bring the icon back.
  for (const Case& c : std::vector<Case>{{true, true, true},
                                         {true, false, false},
                                         {true, true, true},
                                         {false, true, false},
                                         {true, true, true},
                                         {true, false, false}}) {
    SCOPED_TRACE(std::to_string(c.tray_available) + std::to_string(c.minimize_to_tray));
    tray_available = c.tray_available;
    apply(c.minimize_to_tray);
    EXPECT_EQ(form->trayIcon->isVisible(), c.icon_shown);
  }

  // Turned off while the window sits in the notification area, the icon stays as the way
  // back until the window shows again: from the tray menu or any other way (the hot key).
  struct Way {
    const char* name;
    std::function<void()> restore;
  };
  for (const Way& way : std::vector<Way>{{"tray menu Restore", [&] { form->mnuRestore->trigger(); }},
                                         {"shown again", [&] { form->showNormal(); }}}) {
    SCOPED_TRACE(way.name);
    apply(true);
    form->showMinimized();
    // Hiding follows the minimizing through the event loop, so the test waits up to five seconds
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isHidden(); }, 5000));
    // The window is hidden at this moment. Removing the icon now would leave the user without a
    // way to bring it back, so the new setting takes effect on the icon only when the window is
    // restored.
    apply(false);
    EXPECT_TRUE(form->trayIcon->isVisible());
    way.restore();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->trayIcon->isVisible());
  }
}

TEST_F(MainWindowFixture, TabChangesTellTheCommandWindowWhatIsEnabled) {
  Create();
  std::vector<std::pair<bool, bool>> navigation;
  std::vector<int> menus;
  form->CommandLinks.EnableNavigationItems = [&](bool day, bool year) { navigation.emplace_back(day, year); };
  ShellSeams().ShowAreaMenu = [&](int page) { menus.push_back(page); };
  // The order makes each step a real change of page and ends on page 4, whose letter strips are
  // checked below. Page 2 enables the day item, pages 5 and 6 the year item, and pages 3 and 4
  // neither.
  for (int page : {2, 5, 3, 6, 4}) form->nbMain->SetTabIndex(page);
  // The seam is global and its lambda refers to the local vector menus; TearDown does not clear
  // it, so it has to be taken out here.
  ShellSeams().ShowAreaMenu = nullptr;
  EXPECT_EQ(menus, (std::vector<int>{2, 5, 3, 6, 4}));
  EXPECT_EQ(navigation, (std::vector<std::pair<bool, bool>>{
                            {true, false}, {false, true}, {false, false}, {false, true}, {false, false}}));
  // The contacts page colours its letter strips like its own tab and the tab before it.
  EXPECT_EQ(form->alphaTabsRight->AlphaTabs().BackgroundColor, form->nbMain->GetPageTabData(4).TabColor);
  EXPECT_EQ(form->alphaTabsLeft->AlphaTabs().BackgroundColor, form->nbMain->GetPageTabData(3).TabColor);
}

TEST_F(MainWindowFixture, AnAlarmDueAtTheNextTickFiresOnce) {
  Create();
  // The timer itself is not awaited: the ticks are made by calling tmrAlarmsTimer and moving the
  // clock by the same 60 seconds.
  EXPECT_EQ(form->tmrAlarms.interval(), 60000);
  std::vector<int> fired;
  AreaLinks.FireAlarm = [&](int id, bool, bool) { fired.push_back(id); };
  // Alarm 5 is due at 09:20:40. The tick at 09:20 finds it too early, the one at 09:21 fires it,
  // and the one at 09:22 must not fire it again. Alarm 6, due at 11:20, stays quiet throughout.
  AlarmQueue.Append(5, now + EncodeTime(0, 0, 40, 0));
  AlarmQueue.Append(6, now + EncodeTime(2, 0, 0, 0));
  form->tmrAlarmsTimer();
  EXPECT_TRUE(fired.empty());
  now += EncodeTime(0, 1, 0, 0);
  form->tmrAlarmsTimer();
  now += EncodeTime(0, 1, 0, 0);
  form->tmrAlarmsTimer();
  EXPECT_EQ(fired, std::vector<int>{5});
}

TEST_F(MainWindowFixture, TheAlarmTickRebuildsHourlyAndTheQueueSwitchesTheTimer) {
  Create();
  std::vector<TDateTime> rebuilds;
  AreaLinks.RebuildAlarmQueue = [&](TDateTime at) {
    rebuilds.push_back(at);
    // The tick measures the hour from LastRebuild, and setting it is the job of whoever rebuilds
    // the queue. Without this line each tick would ask for another rebuild.
    AlarmQueue.LastRebuild = at;
  };
  // The ticks come at 09:20, 09:50 and 10:21. The first rebuilds the fresh queue, the second is 30
  // minutes later and does not, the third is 61 minutes after the rebuild and does, which makes
  // two.
  form->tmrAlarmsTimer();
  now += EncodeTime(0, 30, 0, 0);
  form->tmrAlarmsTimer();
  now += EncodeTime(0, 31, 0, 0);
  form->tmrAlarmsTimer();
  EXPECT_EQ(rebuilds.size(), 2u);

  // The window installs this link when it is built, and the link is how the alarm side starts and
  // stops the window's timer.
  ASSERT_TRUE(AlarmWindowLinks.SetAlarmTimer);
  AlarmWindowLinks.SetAlarmTimer(true);
  EXPECT_TRUE(form->tmrAlarms.isActive());
  AlarmWindowLinks.SetAlarmTimer(false);
  EXPECT_FALSE(form->tmrAlarms.isActive());
  Globals.ShuttingDown = true;  // the shutdown stopped it for good
  AlarmWindowLinks.SetAlarmTimer(true);
  EXPECT_FALSE(form->tmrAlarms.isActive());
  // Put back because Globals outlives the test, and a window built later would otherwise be taken
  // for one that is shutting down.
  Globals.ShuttingDown = false;
  form.reset();
  // The destructor must remove the link; left in place, it would call into a window that no longer
  // exists.
  EXPECT_FALSE(AlarmWindowLinks.SetAlarmTimer);
}

TEST_F(MainWindowFixture, DoubleClicksOnTheViewsEditOwnEntriesOnly) {
  Create();
  std::vector<int> edited;
  int created = 0;
  AreaLinks.EditAppointment = [&](int id) { edited.push_back(id); };
  AreaLinks.NewAppointment = [&] { ++created; };
  // The last value is the Tag. A positive one is the ID of an appointment that can be edited; a
  // negative one marks an entry brought in from another area, such as the anniversary here.
  TFEAppointment own{EncodeDate(2025, 3, 12) + 0.5, 60, "Own", -1, 0, "", 14};
  TFEAppointment other{EncodeDate(2025, 3, 12), 1, "ANN: Birthday", -1, 0, "", -5};
  form->appointList1->Add(own);
  form->appointList1->Add(other);
  form->appointList1->SetCurrentItem(0);
  // What a double click does depends on the current item of appointList1, whichever of these views
  // sends it: an own entry is edited, a foreign one is ignored, and with no current item (-1) a
  // new appointment is made.
  emit form->monthView->DblClick(form->monthView);
  form->appointList1->SetCurrentItem(1);
  emit form->dayViewRight->DblClick(form->dayViewRight);
  form->appointList1->SetCurrentItem(-1);
  emit form->weekViewLeft->DblClick(form->weekViewLeft);
  EXPECT_EQ(edited, std::vector<int>{14});
  EXPECT_EQ(created, 1);
  // Nothing can be dropped on the views.
  for (TFECustomView* view : std::initializer_list<TFECustomView*>{
           form->dayViewLeft, form->dayViewRight, form->weekViewLeft, form->weekViewRight, form->workWeekView,
           form->monthView}) {
    // Starts as true so that the handler has to refuse; a view without a handler would leave it
    // and fail the check.
    bool accept = true;
    view->OnDragOver(view, nullptr, accept);
    EXPECT_FALSE(accept);
  }
}

TEST_F(MainWindowFixture, TaskAndExpenseListsAnswerTheirKeys) {
  Create();
  std::vector<std::string> calls;
  AreaLinks.NewTask = [&] { calls.push_back("new task"); };
  AreaLinks.EditTask = [&](int id) { calls.push_back("edit task " + std::to_string(id)); };
  AreaLinks.DeleteTask = [&](int id) { calls.push_back("delete task " + std::to_string(id)); };
  AreaLinks.NewExpense = [&] { calls.push_back("new expense"); };
  // Set even though no call is expected: Delete on the empty expense list must not reach it, and a
  // wrong call would show up in the list compared at the end.
  AreaLinks.DeleteExpense = [&](int id) { calls.push_back("delete expense " + std::to_string(id)); };
  // The ID lies in the user data of column 0, where the key handler looks it up for the edit and
  // delete links.
  for (int id : {31, 32, 33})
    form->lvTasksActive->AddItem("01/03/2025", {"task", "1"})->setData(0, Qt::UserRole, id);
  form->ListKeyDown(form->lvTasksActive, Qt::Key_Return);  // nothing selected: a new task
  form->ListScroll(form->lvTasksActive, 1);                // from the top item one down
  form->ListKeyDown(form->lvTasksActive, Qt::Key_Return);
  // Moving five down from the second of three items stops at the third, which is why Delete then
  // reports 33.
  form->ListScroll(form->lvTasksActive, 5);                // not past the last
  form->ListKeyDown(form->lvTasksActive, Qt::Key_Delete);
  form->ListKeyDown(form->lvExpenses, Qt::Key_Delete);     // nothing selected: nothing
  form->ListKeyDown(form->lvExpenses, Qt::Key_Insert);
  EXPECT_EQ(calls, (std::vector<std::string>{"new task", "edit task 32", "delete task 33", "new expense"}));
}

TEST_F(MainWindowFixture, PlannerDoubleClicksOpenTheEventUnderTheMouse) {
  Create();
  std::vector<int> edited;
  int created = 0;
  AreaLinks.EditPlannerEvent = [&](int id) { edited.push_back(id); };
  AreaLinks.NewPlannerEvent = [&] { ++created; };
  form->planner1->SetAllowSelections(false);
  // Cells is indexed by month and then day, matching HoverMonth and HoverDay. The Tag is the event
  // ID, so pointing at 12 March edits 77, while 13 March, which was given none, makes a new event.
  form->planner1->Cells[3][12].Tag = 77;
  form->planner1->HoverMonth = 3;
  form->planner1->HoverDay = 12;
  form->planner1DblClick();
  form->planner1->HoverDay = 13;
  form->planner1DblClick();
  form->planner1->SetAllowSelections(true);  // while selecting, a double click does nothing
  // The mouse still points at the empty 13 March, so a click that was not ignored would raise
  // created to 2.
  form->planner1DblClick();
  EXPECT_EQ(edited, std::vector<int>{77});
  EXPECT_EQ(created, 1);
}

TEST_F(MainWindowFixture, EnteringADayViewGivesItTheFirstList) {
  Create();
  ShowView(1);
  EXPECT_EQ(form->dayViewRight->AppointmentList(), form->appointList1);
  form->dayViewLeft->setFocus();
  // The argument tells the left panel from the right one. Entering a side hands it appointList1,
  // the list that the double clicks act on, and passes appointList2 to the other side; the Tag
  // property and the visible selection move along with it.
  form->pnlOrganizerDayEnter(true);
  EXPECT_EQ(form->dayViewLeft->AppointmentList(), form->appointList1);
  EXPECT_EQ(form->dayViewRight->AppointmentList(), form->appointList2);
  EXPECT_EQ(form->pnlOrganizerDayLeft->property("Tag").toInt(), 1);
  EXPECT_EQ(form->pnlOrganizerDayRight->property("Tag").toInt(), 0);
  EXPECT_TRUE(form->dayViewLeft->ShowSelection());
  EXPECT_FALSE(form->dayViewRight->ShowSelection());
}

TEST_F(MainWindowFixture, WithoutTheResourceLibraryTheFrameShowsTheBuiltInTexture) {
  // Has to precede Create, because the frame texture is chosen while the window is built. With no
  // library to load from, the frame falls back to a picture that the program draws itself.
  Globals.ResourceLibrary = "/nonexistent/kestrum.rcc";
  Create();
  EXPECT_EQ(form->Frame().Texture, DrawFramePiece(11));
  QImage texture;
  // A failed load is reported by the return value and leaves the image null; it does not supply
  // the drawn replacement, which is up to the caller.
  EXPECT_FALSE(LoadResourceBitmap("TEXTURE11", texture));
  EXPECT_TRUE(texture.isNull());
}

TEST_F(MainWindowFixture, TheResourceLibraryGivesTheChosenTexture) {
  Globals.ResourceLibrary = KESTRUM_RESOURCE_LIBRARY;
  // Written before Create, since the window reads its texture at construction. The stored index is
  // one less than the number DrawTexture takes: 3 selects texture 4.
  TIniFile(Globals.SettingsFile).WriteInteger(UserSectionName("Settings"), "TextureIndex", 3);
  Create();
  // QImage comparison also takes the pixel format into account, so both sides are brought to the
  // same one first.
  EXPECT_EQ(form->Frame().Texture.convertToFormat(QImage::Format_RGB32),
            DrawTexture(4).convertToFormat(QImage::Format_RGB32));
  QImage about;
  EXPECT_TRUE(LoadResourceBitmap("ABOUT", about));
  EXPECT_FALSE(about.isNull());
  // A small but valid image shows that a failed load leaves the caller's picture untouched instead
  // of clearing it.
  QImage unchanged(3, 3, QImage::Format_RGB32);
  EXPECT_FALSE(LoadResourceBitmap("NOSUCHBITMAP", unchanged));
  EXPECT_EQ(unchanged.size(), QSize(3, 3));
}

TEST_F(MainWindowFixture, BothHalfYearCalendarsMarkTheDaysWithItemsAlike) {
  Create();
  form->appointList1->BeginUpdate();
  // 30 June and 1 July sit on either side of the boundary between the halves, where a mark would
  // most easily land in the wrong calendar.
  for (const TDateTime day : {EncodeDate(2025, 3, 10), EncodeDate(2025, 6, 30), EncodeDate(2025, 7, 1),
                              EncodeDate(2025, 9, 20), EncodeDate(2025, 12, 31)})
    form->appointList1->Add({day + EncodeTime(9, 0, 0, 0), 60, "Review", -1, 0, "", 1});
  form->appointList1->EndUpdate();
  // Set before UpdateMarks, the same order that RefreshCalendar keeps further down.
  Globals.CalendarLoaded = true;
  // The days of each half that the calendar shows marked.
  const auto marked = [](const TKWCalendar& calendar) {
    std::vector<std::string> days;
    for (int row = 0; row < calendar.MonthsInHeight(); ++row)
      for (int col = 0; col < calendar.MonthsInWidth(); ++col)
        for (int week = 0; week < 6; ++week)
          for (int weekday = 0; weekday < 7; ++weekday) {
            // Days is indexed by weekday first and week second. A month has 6 by 7 cells, some of
            // them outside the month; kDayPresent sorts these out, so a day is not counted again
            // from a neighbouring month's grid.
            const TKWDayCell& cell = calendar.MonthData(col, row).Days[weekday][week];
            if ((cell.Flags & kDayPresent) && (cell.Flags & kDayMarked))
              days.push_back(FormatDateTime("yyyy-mm-dd", cell.Date));
          }
    std::sort(days.begin(), days.end());
    return days;
  };
  for (TKWCalendar* calendar : {form->calYearLeft, form->calYearRight}) {
    calendar->UpdateMarks();
    // Neither half is drawn by its owner: a day with items is shown bold on both.
    EXPECT_FALSE(calendar->CustomCellsDraw());
  }
  EXPECT_EQ(marked(*form->calYearLeft), (std::vector<std::string>{"2025-03-10", "2025-06-30"}));
  EXPECT_EQ(marked(*form->calYearRight), (std::vector<std::string>{"2025-07-01", "2025-09-20", "2025-12-31"}));
  ShowView(4);
  TShotFolder shots;
  EXPECT_TRUE(DrawnIn(shots.Shoot(*form, "main_year_marks"), AreaOf(*form, *form->calYearRight)));
}

TEST_F(MainWindowFixture, SessionStateIsWrittenToTheUsersSections) {
  // These switches decide what gets saved; with size, position and tab order switched on, the
  // values below are expected in the file.
  Globals.SaveSizePosition = true;
  Globals.SaveTabOrder = true;
  Globals.Magnetic = true;
  Create();
  form->move(40, 30);
  form->chkPlannerFreeTime->setChecked(true);
  form->alphaTabsRight->SetTabIndex(5);
  TIniFile ini(Globals.SettingsFile);
  // A leftover from an earlier, longer order. Saving must clear the section and not just overwrite
  // the low numbers, or this tab would come back at the next start.
  ini.WriteString(UserSectionName("TabOrder"), "9", "OLD");
  form->nbMain->GetPageTabData(7).TabHint = "plugin.so";  // a plug-in page is never written
  SaveSessionState(*form);
  const std::string s = UserSectionName("Settings");
  // 1000 by 640 is the size given by Create, and the 5 further down is the letter tab selected
  // above.
  EXPECT_EQ(ini.ReadInteger(s, "Width", 0), 1000);
  EXPECT_EQ(ini.ReadInteger(s, "Height", 0), 640);
  EXPECT_TRUE(ini.ReadBool(s, "PlannerFreeTime", false));
  EXPECT_TRUE(ini.ReadBool(s, "Magnetic", false));
  EXPECT_EQ(ini.ReadInteger(s, "ContactsPreviousIndex", 0), 5);
  const std::string order = UserSectionName("TabOrder");
  // The numbering starts at 1 with the calendar on page 2, so page 6 becomes entry 5. Page 7 would
  // be entry 6, but its hint marks it as a plug-in and the entry stays empty.
  EXPECT_EQ(ini.ReadString(order, "1", ""), "CALENDAR");
  EXPECT_EQ(ini.ReadString(order, "5", ""), "ANNIVERSARY");
  EXPECT_EQ(ini.ReadString(order, "6", ""), "");
  EXPECT_EQ(ini.ReadString(order, "9", ""), "");
}

// ---- Pictures with real data ----------------------------------------------------------------

// What the areas will do, in short: rows of the database into the main window's controls.
struct AreaStandIns {
  TfrmMain& f;
  TdbMod& m;
  int user;

  void ShowCalendarDate(TDateTime date) {
    // Drops the time of day, since the lists and the week number below work with whole days.
    date = std::floor(date);
    f.appointList1->SetCurrentDate(date);
    // appointList1 carries the chosen date, and the second list gets the neighbouring day. If the
    // left view has the first list, the right one shows the day after; otherwise the left one
    // shows the day before. The pages thus read in order either way.
    f.appointList2->SetCurrentDate(f.dayViewLeft->AppointmentList() == f.appointList1 ? date + 1 : date - 1);
    f.lblDayLeftTitle->setText(QString::fromStdString(FormatDateTime("dddd, mmmm dd, yyyy", f.dayViewLeft->AppointmentList()->CurrentDate())));
    f.lblDayRightTitle->setText(QString::fromStdString(FormatDateTime("dddd, mmmm dd, yyyy", f.dayViewRight->AppointmentList()->CurrentDate())));
    const TDateTime jan1 = EncodeDate(YearOf(date), 1, 1);
    // Weeks begin on Sunday and week 1 is the one holding 1 January. For 12 March 2025 the
    // difference is 70 days and 1 January is a Wednesday, day 4, so (70 + 3) / 7 + 1 = 11.
    const int week = (static_cast<int>(date - jan1) + DayOfWeek(jan1) - 1) / 7 + 1;
    f.lblWeekTitle->setText(QString("Week %1, %2").arg(week).arg(YearOf(date)));
    f.lblWorkWeekTitle->setText(f.lblWeekTitle->text());
    f.lblMonthTitle->setText(QString::fromStdString(FormatDateTime("mmmm, yyyy", date)));
  }
  void RefreshCalendar() {
    f.appointList1->BeginUpdate();
    f.appointList1->Clear();
    TQvoQuery& q = m.qryLoadEvents;
    q.ParamByName("parm1").SetAsInteger(user);
    // The bounds are far wider than the test's dates, so the range leaves none of the rows out.
    q.ParamByName("parm2").SetAsDateTime(EncodeDate(1900, 1, 1));
    q.ParamByName("parm3").SetAsDateTime(EncodeDate(2100, 12, 31));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      TFEAppointment a;
      // Date and time come in separate columns. The date is cut to a whole day and the time, a
      // fraction of a day, is added: 0.5 would mean noon.
      a.Start = std::floor(q.FieldByName("EventDate").AsDateTime()) + q.FieldByName("StartTime").AsDateTime();
      a.Duration = q.FieldByName("Duration").AsInteger();
      a.Text = q.FieldByName("Description").AsString();
      a.Tag = q.FieldByName("ID").AsInteger();
      f.appointList1->Add(a);
    }
    q.Close();
    // Two entries without a row in the event table, as other areas would contribute them. Their
    // negative tags keep a double click from trying to edit them as appointments.
    f.appointList1->Add({EncodeDate(2025, 3, 14), 1, "ANN: Maria's birthday", -1, 0, "", -5});
    f.appointList1->Add({EncodeDate(2025, 3, 12), 1, "TSK: Tax return (Due 3/20/2025, PR 1, 40%)", -1, 0, "", -2});
    f.appointList1->EndUpdate();
    // Copied after the update is finished, so that both day views draw from the same complete set
    // of appointments.
    f.appointList2->Assign(*f.appointList1);
    Globals.CalendarLoaded = true;
    f.calYearLeft->UpdateMarks();
    f.calYearRight->UpdateMarks();
  }
  void LoadTasks() {
    // Shared by both task lists, which differ in the query and in the date column shown.
    // Parameters must be set before the call, because fill opens the query; it closes it again so
    // that it can be run anew.
    auto fill = [&](TQvoQuery& q, TScrollbarListView* list, const char* dateField) {
      list->clear();
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) {
        QTreeWidgetItem* item = list->AddItem(FormatDateTime("dd/mm/yyyy", q.FieldByName(dateField).AsDateTime()),
                                              {q.FieldByName("Description").AsString(),
                                               std::to_string(q.FieldByName("Priority").AsInteger())});
        // The same place from which the key handler of the lists takes the ID of a task.
        item->setData(0, Qt::UserRole, q.FieldByName("ID").AsInteger());
      }
      q.Close();
    };
    TQvoQuery& active = m.qryLoadActiveTasks;
    active.ParamByName("parm1").SetAsInteger(user);
    active.ParamByName("parm2").SetAsDateTime(EncodeDate(1900, 1, 1));
    active.ParamByName("parm3").SetAsDateTime(EncodeDate(2100, 12, 31));
    active.ParamByName("parm4").SetAsInteger(0);
    active.ParamByName("parm5").SetAsInteger(100);
    fill(active, f.lvTasksActive, "DueDate");
    m.qryLoadCompletedTasks.ParamByName("parm1").SetAsInteger(user);
    fill(m.qryLoadCompletedTasks, f.lvTasksComplete, "CompleteDate");
  }
};

TEST_F(MainWindowFixture, PicturesOfThePagesWithRealRows) {
  TdbMod& m = database.module;
  const Variant u(7);
  struct Event { int day, hour, minute, minutes; const char* text; };
  // 12 March, the day of the fixed clock, is the busiest: the budget review from 09:30 to 11:00
  // overlaps the call at 10:00, so the day and week pictures include appointments that share a
  // time span.
  for (const Event& e : std::initializer_list<Event>{
           {10, 9, 0, 60, "Team meeting"}, {10, 14, 30, 45, "Dentist"}, {11, 8, 0, 30, "Breakfast with Tom"},
           {12, 9, 30, 90, "Budget review"}, {12, 10, 0, 60, "Call supplier"}, {12, 13, 0, 60, "Lunch with Anna"},
           {12, 16, 0, 30, "Gym"}, {13, 11, 0, 120, "Quarterly planning"}, {14, 15, 0, 60, "Car service"},
           {15, 10, 0, 180, "Farmers market"}, {16, 19, 0, 120, "Concert"}, {20, 9, 0, 60, "Doctor"},
           {24, 12, 0, 60, "Lunch with Sam"}, {27, 18, 0, 90, "Book club"}, {3, 9, 0, 60, "Project kick-off"}}) {
    // An event takes two rows: the master with its text and times, and a detail row for the date,
    // tied to it by the ID that AddRow returns.
    const int master = AddRow(m.tblEventMaster, {{"ResourceID", u}, {"EventDate", shell_test::Day(2025, 3, e.day)},
                                                 {"StartTime", Variant::FromDateTime(EncodeTime(e.hour, e.minute, 0, 0))},
                                                 {"Duration", Variant(e.minutes)}, {"Description", Variant(e.text)},
                                                 {"IconIndex", Variant(-1)}, {"FromOutlook", Variant(false)},
                                                 {"Repeating", Variant(false)}});
    AddRow(m.tblEventDetail, {{"EventMasterID", Variant(master)}, {"EventDate", shell_test::Day(2025, 3, e.day)}});
  }
  struct Task { const char* text; int due, priority, percent; };
  // Five tasks are below 100 percent and two are at 100, which gives the counts asserted for the
  // two lists. CompleteDate is filled for open tasks too, two days before the due date, so it
  // cannot be what separates them.
  for (const Task& t : std::initializer_list<Task>{{"Tax return", 20, 1, 40}, {"Renew passport", 28, 2, 0},
                                                    {"Paint the fence", 31, 3, 10}, {"Order printer ink", 14, 2, 0},
                                                    {"Book summer holiday", 25, 3, 60}, {"Winter tyres off", 15, 1, 100},
                                                    {"Annual report", 7, 1, 100}})
    AddRow(m.tblTasks, {{"ResourceID", u}, {"Description", Variant(t.text)}, {"StartDate", shell_test::Day(2025, 3, 1)},
                        {"DueDate", shell_test::Day(2025, 3, t.due)}, {"CompleteDate", shell_test::Day(2025, 3, t.due - 2)},
                        {"Priority", Variant(t.priority)}, {"PercentComplete", Variant(t.percent)},
                        {"FromOutlook", Variant(false)}});
  struct Contact { const char* first; const char* last; const char* company; const char* job; const char* phone;
                   const char* mail; const char* web; };
  // Four of the six last names begin with B. Fischer and Grant are there to prove that the letter
  // filters the cards. Empty fields occur as well, as in real data.
  for (const Contact& c : std::initializer_list<Contact>{
           {"Anna", "Berg", "Northwind Ltd", "Buyer", "555-0134", "anna.berg@example.com", "www.northwind.example.com"},
           {"Tom", "Baker", "Baker & Sons", "Owner", "555-0178", "tom@example.org", ""},
           {"Maria", "Bello", "City Hospital", "Surgeon", "555-0112", "m.bello@example.net", ""},
           {"Sam", "Brooks", "", "", "555-0190", "sam.brooks@example.com", ""},
           {"Julia", "Fischer", "Fischer Design", "Designer", "555-0143", "julia@example.com", ""},
           {"Peter", "Grant", "Grant Law", "Lawyer", "555-0166", "pgrant@example.org", ""}})
    AddRow(m.tblContacts, {{"ResourceID", u}, {"FirstName", Variant(c.first)}, {"LastName", Variant(c.last)},
                           {"CompanyName", Variant(c.company)}, {"Job_Position", Variant(c.job)},
                           {"Phone1", Variant(c.phone)}, {"EMail1", Variant(c.mail)}, {"Web1", Variant(c.web)},
                           {"Business", Variant(false)}, {"FromOutlook", Variant(false)},
                           {"Notes", Variant(std::string("Met at the spring fair. Prefers calls after 10 am."))}});
  // The contacts page is the contacts area's own, by last name, at the letter B.
  const TCommandTargets saved_targets = CommandTargets;
  InstallContactsArea();
  Globals.ContactsSortOrder = 1;
  Globals.ContactsPreviousIndex = 2;

  TfrmMain* window = nullptr;
  std::unique_ptr<AreaStandIns> areas;
  AreaLinks.ShowCalendarDate = [&](TDateTime d) { if (areas) areas->ShowCalendarDate(d); };
  AreaLinks.RefreshCalendar = [&](bool, bool, bool, bool, bool, bool) { if (areas) areas->RefreshCalendar(); };
  Create();
  window = form.get();
  areas = std::make_unique<AreaStandIns>(AreaStandIns{*window, m, 7});
  areas->RefreshCalendar();
  areas->ShowCalendarDate(now);
  areas->LoadTasks();
  // These are assertions because the pictures and the access by index below make no sense if the
  // rows did not arrive.
  ASSERT_EQ(form->lvTasksActive->topLevelItemCount(), 5);
  ASSERT_EQ(form->lvTasksComplete->topLevelItemCount(), 2);
  ASSERT_EQ(form->rbContacts1->Items().GetCount(), 4);  // Baker, Bello, Berg, Brooks
  form->appointList1->SetCurrentItem(form->appointList1->ItemsOn(now)[2]);

  // Each picture: the view of the page painted with the appointments, tasks and contacts above.
  TShotFolder shots;
  // The whole window is saved as the picture, but only the area of the given view is checked for
  // being painted, so a drawn frame around an empty view does not pass.
  const auto shoot = [&](const char* name, const QWidget& view) {
    EXPECT_TRUE(DrawnIn(shots.Shoot(*form, name), AreaOf(*form, view))) << name;
  };
  ShowView(1);
  shoot("main_day", *form->dayViewLeft);
  ShowView(2);
  shoot("main_week", *form->weekViewLeft);
  ShowView(3);
  shoot("main_month", *form->monthView);
  ShowView(5);
  shoot("main_workweek", *form->workWeekView);
  ShowView(4);
  // 12 March is day 31 + 28 + 12 = 71 of 2025, which leaves 365 - 71 = 294 days; the week agrees
  // with the formula in ShowCalendarDate.
  form->calYearLeft->SelectDates(EncodeDate(2025, 3, 12), EncodeDate(2025, 3, 12));
  shoot("main_year", *form->calYearLeft);
  EXPECT_EQ(form->lblYearLeftFooter->text(), "day 71 - week 11");
  EXPECT_EQ(form->lblYearRightFooter->text(), "294 days remaining");
  form->nbMain->SetTabIndex(3);
  shoot("main_tasks", *form->lvTasksActive);
  form->nbMain->SetTabIndex(4);
  // Cards are sorted by last name, so index 2 after Baker and Bello is Berg, although her row was
  // added first.
  form->rbContacts1->SetSelected(form->rbContacts1->Items().GetItem(2));
  EXPECT_EQ(form->lblContactDetailsDetail1->text(), "Anna Berg");
  // The row holds the address without a scheme; the link label is given one so that it can be
  // opened.
  EXPECT_EQ(form->lblContactDetailsWeb1->URL(), "http://www.northwind.example.com");
  EXPECT_EQ(form->lblContactSortOrder->text(), "LAST");
  EXPECT_EQ(form->lblContactFirstcharRight->text(), "B");
  shoot("main_contacts", *form->rbContacts1);
  // The window lives on until TearDown. With areas empty, the links above fall back to doing
  // nothing.
  areas.reset();
  CommandTargets = saved_targets;
}

}  // namespace

namespace {

TEST(SplashWindowTest, StandsOnTopWithoutBorderInTheMiddleOfTheScreen) {
  TfrmSplash splash;
  EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  splash.show();
  // There may be no primary screen, in which case the position cannot be judged and is skipped.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Halving odd sizes rounds each centre to whole pixels, so a total distance of two is
    // tolerated.
    EXPECT_LE((splash.frameGeometry().center() - screen->availableGeometry().center()).manhattanLength(), 2);
  }
  const QImage shot = TShotFolder().Shoot(splash, "splash");
  EXPECT_TRUE(DrawnIn(shot, shot.rect())) << "the splash picture is painted";
}

}  // namespace
