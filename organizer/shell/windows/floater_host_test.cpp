// The command window with the real main window over an organizer database: created through
// the start-up's seam, the actions enabled on each tab of the notebook, the area pop-ups, the
// filter pictures read from the filter tables, and pictures of both windows with menus open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include "organizer/controls/form_magnet.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/organizer_layout.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/shut.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using shell_test::AddRow;

// Builds a real main window over an organizer database for each test, has the shell seam create
// the command window, then drives one window and checks the other. SetUp fills the globals first,
// then creates the main window and last the command window; TearDown destroys the main window, and
// the command window goes with it. Both work through process-wide state (Globals, AreaLinks,
// CommandTargets, the message handler), so a test that sets a command target clears it again
// before its locals go.
struct FloaterHostTest : ::testing::Test {
  shell_test::TOrganizerDatabase database{7};
  TDateTime now = EncodeDate(2025, 3, 12) + EncodeTime(9, 20, 0, 0);
  std::unique_ptr<TfrmMain> main;

  std::vector<std::string> shown;
  TMessageDlgHandler saved_messages;

  void SetUp() override {
    // Messages are answered with OK and kept instead of opening a dialog that would wait for a
    // user. The handler captures the fixture, so TearDown has to put the old one back.
    saved_messages = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      shown.push_back(text);
      return int(mrOk);
    });
    // The links are global; emptied here so that none left by an earlier test is called.
    AreaLinks = TAreaLinks();
    Globals.DayViewInterval = 30;
    Globals.WorkWeekViewInterval = 30;
    Globals.WorkingHoursFrom = 9;
    Globals.WorkingHoursTo = 17;
    Globals.NonWorkingHoursColor = 0xFFFFFF;
    Globals.Magnetic = true;
    // The lambda reads the member at each call, so a test that changes now changes the time the
    // main window sees.
    main = std::make_unique<TfrmMain>(database.module, nullptr, [this] { return now; });
    main->move(120, 160);
    main->resize(1000, 640);
    InstallCommandWindowSeams();
    ShellSeams().CreateCommandWindow();
    // Fatal because the tests use frmFloater unchecked: after it gtest skips the test body but
    // still runs TearDown.
    ASSERT_NE(frmFloater, nullptr);
  }
  void TearDown() override {
    // Goes before the handler is put back, so a message shown while the windows close still
    // reaches this fixture.
    main.reset();
    AreaLinks = TAreaLinks();
    SetMessageDlgHandler(saved_messages);
  }
  bool Enabled(const char* name) { return frmFloater->Action(name)->isEnabled(); }
};

}  // namespace

TEST_F(FloaterHostTest, CreatedByTheStartUpSeamAndGoneWithTheMainWindow) {
  TfrmFloater* f = frmFloater;
  EXPECT_EQ(ShellSeams().CommandWindow(), f);
  EXPECT_EQ(f->x(), main->x());
  // Docked means the frame ends where the main window begins; frameGeometry counts the title bar,
  // which height() alone leaves out.
  EXPECT_EQ(f->y() + f->frameGeometry().height(), main->y());
  EXPECT_TRUE(f->magnet->Active());
  // The start-up names actions by caption.
  ShellSeams().RunAction("Month View");
  EXPECT_EQ(Globals.CalendarView, 3);
  EXPECT_TRUE(f->Action("acCalendarMonth")->isChecked());
  // The main window's tray menu runs the command window's actions.
  bool reminded = false;
  CommandTargets.RunQuickReminder = [&] { return reminded = true; };
  main->CommandLinks.RunAction("acQuickReminder");
  EXPECT_TRUE(reminded);
  // The target refers to the local flag, so it is cleared before the flag goes out of scope.
  CommandTargets.RunQuickReminder = nullptr;
  main.reset();
  EXPECT_EQ(frmFloater, nullptr);
  EXPECT_FALSE(ShellSeams().CommandWindow);
  EXPECT_FALSE(ShellSeams().ShowAreaMenu);
}

TEST_F(FloaterHostTest, TheActionsEnabledOnEachTabOfTheNotebook) {
  TfrmFloater& f = *frmFloater;
  main->show();
  QMenu* menus[] = {f.mnuCalendar, f.mnuTodo, f.mnuContacts,
                    f.mnuPlanner, f.mnuAnniversary, f.mnuExpenses};
  // Pages 2 to 7 follow the order of menus, so page p belongs to menus[p - 2]: the planner, page
  // 5, is menus[3].
  for (int page = 2; page <= 7; ++page) {
    main->nbMain->SetTabIndex(page);
    // Setting the index does not guarantee the page, as the filler tab below shows, so the checks
    // go on only once the page has really changed.
    ASSERT_EQ(main->nbMain->TabIndex(), page);
    const bool day = page == 2, year = page == 5 || page == 6;
    for (int m = 0; m < 6; ++m)
      EXPECT_EQ(menus[m]->menuAction()->isVisible(), m == page - 2) << "page " << page;
    EXPECT_EQ(Enabled("acCalendarWeek"), day) << page;
    EXPECT_EQ(Enabled("mnuOperationsMonthMinus"), day) << page;
    EXPECT_EQ(Enabled("mnuOperationsCustomDate"), day) << page;
    EXPECT_EQ(Enabled("mnuOperationsYearPlus"), day || year) << page;
    EXPECT_EQ(Enabled("mnuOperationsToday"), day || year) << page;
  }
  // The filler tab opens the desk clock instead and leaves everything as it was.
  main->nbMain->SetTabIndex(1);
  // Still 7, the last page the loop selected.
  EXPECT_EQ(main->nbMain->TabIndex(), 7);
  EXPECT_FALSE(main->isVisible());
  // The test holds no pointer to the clock window, so it is looked up among the visible top-level
  // windows.
  TfrmShut* clock = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmShut*>(w); c && c->isVisible()) clock = c;
  ASSERT_NE(clock, nullptr);
  clock->imgCloseClick();
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(f.mnuExpenses->menuAction()->isVisible());
}

TEST_F(FloaterHostTest, AreaPopupsShowTheCommandWindowsActionsAndTheFilterState) {
  TfrmFloater& f = *frmFloater;
  ASSERT_FALSE(main->popupCalendar->isEmpty());
  EXPECT_TRUE(main->popupCalendar->actions().contains(f.Action("acCalendarEdit")));
  EXPECT_TRUE(main->popupTodoComplete->actions().contains(f.Action("acTaskEditComplete")));
  int selected = -1;
  CommandTargets.SelectedAppointmentID = [&] { return selected; };
  // Emitting the signal is enough: enabling and the filter picture are renewed on it, so the popup
  // need not open.
  emit main->popupCalendar->aboutToShow();
  EXPECT_FALSE(Enabled("acCalendarEdit"));
  EXPECT_EQ(f.Action("acCalendarFilter")->property("ImageIndex").toInt(),
            TImageIndex::FilterInactive);
  // The row carries 7, the same number the database was built with.
  AddRow(database.module.tblEventFilter, {{"ResourceID", Variant(7)}, {"Filtered", Variant(true)}});
  selected = 3;
  emit main->popupCalendar->aboutToShow();
  EXPECT_TRUE(Enabled("acCalendarEdit"));
  EXPECT_EQ(f.Action("acCalendarFilter")->property("ImageIndex").toInt(),
            TImageIndex::FilterActive);
  CommandTargets.SelectedAppointmentID = nullptr;
}

TEST_F(FloaterHostTest, PicturesOfTheCommandWindowAboveTheMainWindowWithMenusOpen) {
  TfrmFloater& f = *frmFloater;
  for (auto [hour, minutes, text] : {std::tuple{9, 60, "Team meeting"}, {11, 30, "Call supplier"},
                                     {13, 60, "Lunch with Anna"}, {15, 90, "Budget review"}}) {
    TFEAppointment a;
    a.Start = DateOf(now) + EncodeTime(hour, 0, 0, 0);
    a.Duration = minutes;
    a.Text = text;
    main->appointList1->Add(a);
  }
  // The left list shows the day of the four appointments, the right list the day after, for which
  // none are added.
  main->appointList1->SetCurrentDate(DateOf(now));
  main->appointList2->SetCurrentDate(DateOf(now) + 1);
  main->lblDayLeftTitle->setText("Wednesday, March 12, 2025");
  main->lblDayRightTitle->setText("Thursday, March 13, 2025");
  main->appointList1->Changed();
  main->nbMain->SetTabIndex(2);
  f.RunAction("acCalendarDay");
  main->show();
  f.show();
  QApplication::processEvents();
  // QRect::bottom() is top + height - 1, so the strict comparison also holds for windows that just
  // touch.
  EXPECT_LT(f.geometry().bottom(), main->geometry().top());
  struct Shot {
    QMenu* menu;
    QMenu* submenu;
    const char* name;
  } shots[] = {{f.mnuCalendar, nullptr, "floater_main_calendar_menu"},
               {f.TBSubmenuItem1, f.mnuQuickNew, "floater_main_file_menu"},
               {f.TBSubmenuItem3, f.mnuToolbars, "floater_main_view_menu"}};
  TShotFolder folder;
  for (const auto& s : shots) {
    const QRect item = f.tbMain->actionGeometry(s.menu->menuAction());
    s.menu->popup(f.tbMain->mapToGlobal(item.bottomLeft()));
    QApplication::processEvents();
    if (s.submenu) {
      // Placed where the submenu would open: at the parent's right edge, lowered to the item it
      // belongs to.
      s.submenu->popup(s.menu->geometry().topRight() +
                       QPoint(0, s.menu->actionGeometry(s.submenu->menuAction()).top()));
      QApplication::processEvents();
    }
    QImage shot = s.submenu ? ComposeWindows({main.get(), &f, s.menu, s.submenu})
                            : ComposeWindows({main.get(), &f, s.menu});
    folder.Save(shot, s.name);
    // The menu is grabbed alone, so the windows behind it in the composed picture cannot satisfy
    // the check.
    const QImage menu = s.menu->grab().toImage();
    EXPECT_TRUE(DrawnIn(menu, menu.rect())) << s.name << ": the menu's items are painted";
    if (s.submenu) s.submenu->hide();
    s.menu->hide();
  }
}

TEST_F(FloaterHostTest, TheTrayAndTheWindowManagerRestoreBothWindows) {
  TfrmFloater* f = frmFloater;
  // Claims a notification area, whatever desktop the test runs on.
  main->TrayAvailable = [] { return true; };
  f->show();
  main->show();
  QApplication::processEvents();
  const auto visible = [&] {
    // Qt counts a minimised window as visible, hence the second condition.
    return std::vector<bool>{main->isVisible() && !main->isMinimized(), f->isVisible() && !f->isMinimized()};
  };
  // Minimised to the notification area, from the command window: both windows leave.
  for (bool to_tray : {true, false}) {
    Globals.MinimizeToTaskTray = to_tray;
    f->SysMinimize();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(visible(), (std::vector<bool>{false, false})) << to_tray;
    // visible() gives false for both windows either way; isHidden tells a window sent to the tray
    // from one merely minimised.
    EXPECT_EQ(main->isHidden(), to_tray);
    EXPECT_EQ(f->isHidden(), to_tray);
    // The tray's "Restore" brings back the command window with its menus as well.
    emit main->popupTray->aboutToShow();
    EXPECT_TRUE(main->mnuRestore->isEnabled());
    main->mnuRestore->trigger();
    QApplication::processEvents();
    EXPECT_EQ(visible(), (std::vector<bool>{true, true})) << to_tray;
  }
  // The main window restored by the window manager (its task bar button) brings the command
  // window along.
  Globals.MinimizeToTaskTray = false;
  f->SysMinimize();
  QApplication::processEvents();
  main->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(visible(), (std::vector<bool>{true, true}));
  Globals.MinimizeToTaskTray = false;
}
