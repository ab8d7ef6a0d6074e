// The command window, scripted: the time picker, the edit popup and its QuickText submenu,
// screenshots, the actions enabled on each tab, the area menus' enabling, the Tools menu,
// the caption clock, closing, and commands whose feature is not built yet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QSet>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <set>

#include "organizer/controls/form_magnet.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/shell_test_support.h"
#include "organizer/shell/windows/floater.h"
#include "platform/core/ini_file.h"
#include "platform/gui/access_keys.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/hot_key_manager.h"
#include "platform/gui/analog_clock.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Runs the real command window against a scripted host: a plain widget as main window, a real
// notebook with nine pages, and lambdas that record what the command window asks for. Floater()
// creates the window on first use, so host hooks are set before it, or floater_ is reset and the
// window created anew. Command targets and area links may be set later, as the actions look them
// up when they run. The constructor saves and empties these globals and the destructor restores
// them. The fixed time makes titles and date steps predictable.
const TDateTime kNow = EncodeDate(2026, 12, 14) + EncodeTime(9, 41, 0, 0);

// A settings file, a notebook with the organizer's pages and a command window over them.
class FloaterTest : public ::testing::Test {
 protected:
  FloaterTest()
      : settings_(QDir(dir_.path()).filePath("Settings.ini").toStdString()),
        globals_(7, settings_) {
    // Ends in a slash because the screenshot's file name is appended directly.
    Globals.DataDir = QDir(dir_.path()).filePath("Data").toStdString() + "/";
    std::filesystem::create_directories(Globals.DataDir);
    Globals.QuickTextWidth = 64;
    // -1 stands for no highlighted planner entry.
    Globals.PlannerHighlightMasterID = -1;
    saved_targets_ = CommandTargets;
    CommandTargets = TCommandTargets();
    saved_links_ = AreaLinks;
    AreaLinks = TAreaLinks();
    // answer_ is read at each message, so a test can change the reply between two commands.
    messages_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      shown_.push_back(text);
      return answer_;
    });
    main_.setWindowTitle("Kestrum");
    main_.resize(842, 503);
    // Leaves room above the main window, where the magnetic command window docks.
    main_.move(100, 200);
    notebook_ = new TTabNoteBook(&main_);
    notebook_->resize(842, 503);
    TStringList pages;
    for (const char* caption : {"Close", "Kestrum", "Calendar", "Tasks", "Contacts", "Planner",
                                "Anniversary", "Expenses", "Notes"})
      pages.Add(caption);
    notebook_->SetPagesTabsList(pages);
    // A non-empty hint marks a page as a plug-in's and holds its file name. Page 8 exists only
    // once the page list above is set.
    notebook_->GetPageTabData(8).TabHint = "notewick.so";
    mainMagnet_ = new TFormMagnet(&main_);
    host_.MainWindow = &main_;
    host_.Notebook = notebook_;
    host_.Magnet = mainMagnet_;
    host_.Now = [] { return kNow; };
    host_.CalendarDate = [this] { return calendarDate_; };
    // Only records the date; calendarDate_ does not move, so each step in a test starts from 31
    // March 2026, 14:05.
    host_.ShowCalendarDate = [this](TDateTime d) { shownDates_.push_back(d); };
  }
  ~FloaterTest() override {
    // The installed handler captures this fixture and must not outlive it.
    SetMessageDlgHandler(messages_);
    CommandTargets = saved_targets_;
    AreaLinks = saved_links_;
  }

  // References returned earlier dangle after floater_.reset(); a test has to take a new one from
  // here.
  TfrmFloater& Floater() {
    if (!floater_) floater_ = std::make_unique<TfrmFloater>(host_);
    return *floater_;
  }
  bool Enabled(const char* name) { return Floater().Action(name)->isEnabled(); }
  // A failed ASSERT leaves only this helper; the calling test goes on.
  void SelectTab(int page) {
    notebook_->SetTabIndex(page);
    ASSERT_EQ(notebook_->TabIndex(), page);
  }
  // The main window's part of a tab change, as it calls the command window.
  void TabChanged(int page) {
    SelectTab(page);
    const std::string caption = notebook_->PagesTabsList().Strings(page);
    // The caption alone does not decide: a plug-in page that happened to be called "Calendar" must
    // not enable the calendar's steps.
    const bool plugin = !notebook_->GetPageTabData(page).TabHint.empty();
    const bool day = caption == "Calendar" && !plugin;
    const bool year = (caption == "Anniversary" || caption == "Planner") && !plugin;
    Floater().ShowAreaMenu(page);
    Floater().EnableCalendarViews(day);
    Floater().EnableNavigationItems(day, year);
  }

  // settings_ is built from dir_ and globals_ from settings_, so these three must stay declared in
  // this order.
  QTemporaryDir dir_;
  std::string settings_;
  shell_test::TGlobalsScope globals_;
  TCommandTargets saved_targets_;
  TAreaLinks saved_links_;
  TMessageDlgHandler messages_;
  std::vector<std::string> shown_;
  int answer_ = mrOk;
  QWidget main_;
  TTabNoteBook* notebook_ = nullptr;
  TFormMagnet* mainMagnet_ = nullptr;
  TFloaterHost host_;
  TDateTime calendarDate_ = EncodeDate(2026, 3, 31) + EncodeTime(14, 5, 0, 0);
  std::vector<TDateTime> shownDates_;
  // Declared last and so destroyed first, while the main window, notebook and host it works with
  // still exist.
  std::unique_ptr<TfrmFloater> floater_;
};

// Sends keys to the menu that pops up next, one event-loop turn apart.
void KeysToPopup(std::vector<Qt::Key> keys) {
  // Scheduled ahead because the picker waits in its own event loop once open. The keys are
  // captured by value, since this function has returned by the time the timer fires.
  QTimer::singleShot(50, [keys] {
    for (Qt::Key k : keys) {
      // Looked up again for each key: opening a submenu makes that submenu the active popup.
      QWidget* popup = QApplication::activePopupWidget();
      ASSERT_NE(popup, nullptr);
      QTest::keyClick(popup, k);
      QApplication::processEvents();
    }
  });
}

std::vector<Qt::Key> Repeat(Qt::Key key, int n) { return std::vector<Qt::Key>(n, key); }

}  // namespace

TEST_F(FloaterTest, TimePickerOffersHoursAndMinutesInStepsOfFive) {
  QList<QAction*> hours = Floater().mnuTimePicker->actions();
  ASSERT_EQ(hours.size(), 24);
  EXPECT_EQ(hours[0]->text(), "Midnight");
  EXPECT_EQ(hours[1]->text(), "01:00");
  EXPECT_EQ(hours[12]->text(), "Midday");
  // Captions run on a twelve-hour clock, so hours 1 and 13 both read "01:00"; only the tag tells
  // them apart.
  EXPECT_EQ(hours[13]->text(), "01:00");
  EXPECT_EQ(hours[23]->text(), "11:00");
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(ItemTag(hours[h]), h);
    // All hours share one minutes submenu, so a minute item does not say which hour it belongs to.
    // The window keeps the hour in PickedHour.
    EXPECT_EQ(hours[h]->menu(), Floater().mnuTimeMinutes);
  }
  QList<QAction*> minutes = Floater().mnuTimeMinutes->actions();
  ASSERT_EQ(minutes.size(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ItemTag(minutes[i]), i * 5);
  EXPECT_EQ(minutes[6]->text(), "30:00");
  EXPECT_EQ(minutes[11]->text(), "55:00");
}

TEST_F(FloaterTest, TimePickerYieldsTheChosenHourAndMinute) {
  // PickTime below is a free function that takes no window, so the command window must exist
  // before it is called.
  Floater();
  // Midday is the 13th hour, "30:00" the 7th minute.
  std::vector<Qt::Key> keys = Repeat(Qt::Key_Down, 13);
  keys.push_back(Qt::Key_Right);
  // Nothing is highlighted at first, so 13 Downs reach index 12. Right opens the minutes on their
  // first item, so 6 more reach index 6, whose tag is 30.
  for (Qt::Key k : Repeat(Qt::Key_Down, 6)) keys.push_back(k);
  keys.push_back(Qt::Key_Return);
  // Must come before PickTime, which returns only after the menu has closed.
  KeysToPopup(keys);
  int hour = -1, minute = -1;
  EXPECT_TRUE(PickTime(QPoint(300, 300), hour, minute));
  EXPECT_EQ(hour, 12);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(Floater().PickedHour, 12);
  EXPECT_EQ(Floater().PickedMinute, 30);
}

TEST_F(FloaterTest, TimePickerClosedWithoutAChoiceLeavesTheMinuteAtMinusOne) {
  Floater();
  KeysToPopup({Qt::Key_Down, Qt::Key_Escape});
  int hour = 0, minute = 0;
  EXPECT_FALSE(PickTime(QPoint(300, 300), hour, minute));
  // Highlighting an hour does not pick it; the hour stays -1.
  EXPECT_EQ(Floater().PickedHour, -1);
  EXPECT_EQ(Floater().PickedMinute, -1);

  // An hour alone: the minutes submenu opened and closed again.
  KeysToPopup({Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Escape});
  // Two Downs reach "01:00", and opening its minutes sets the hour. Without a minute the result is
  // still false, so callers must go by the result and not by PickedHour.
  EXPECT_FALSE(Floater().PickTime(QPoint(300, 300)));
  EXPECT_EQ(Floater().PickedHour, 1);
  EXPECT_EQ(Floater().PickedMinute, -1);
}

TEST_F(FloaterTest, QuickTextCaptionsAreCutToTheWidthAndItemsInsertAtTheCaret) {
  TfrmFloater& f = Floater();
  Globals.QuickTextWidth = 10;
  auto add = [&](const std::string& text, int tag) {
    QAction* a = f.mnuEditsQuickText->addAction(QString::fromStdString(text));
    // The full text is kept as the item's hint, because the caption is cut to the width; insertion
    // and later popups need the whole text.
    SetItemTagHint(a, tag, text);
    return a;
  };
  QAction* exact = add("0123456789", 0);
  QAction* longer = add("0123456789A", 0);
  // Tag 1 marks a date format: the caption becomes the current date in that format.
  QAction* date = add("yyyy-mm-dd", 1);
  f.mnuEditsQuickText->addSeparator();
  // Tag -9999 marks the configure entry. It is neither cut to the width nor disabled for a
  // read-only edit.
  QAction* configure = add("Configure QuickText", -9999);
  QLineEdit edit("Hello world");
  // Selects "world", so the insertion below replaces it.
  edit.setSelection(6, 5);
  // Runs before the submenu's handler, as it makes this edit the active one, whose read-only state
  // decides the enabling.
  f.popupEditsGenericPopup(&edit);
  f.mnuEditsQuickTextPopup();
  EXPECT_EQ(exact->text(), "0123456789");
  EXPECT_EQ(longer->text(), "0123456789...");
  EXPECT_EQ(date->text(), "2026-12-14");
  EXPECT_EQ(configure->text(), "Configure QuickText");
  EXPECT_TRUE(longer->isEnabled());
  // A second popup starts from the full text again.
  Globals.QuickTextWidth = 11;
  // The text has 11 characters and now just fits. It comes back whole because the caption is made
  // from the hint, not from the earlier cut caption.
  f.mnuEditsQuickTextPopup();
  EXPECT_EQ(longer->text(), "0123456789A");

  f.QuickTextItemSelected(longer);
  EXPECT_EQ(edit.text(), "Hello 0123456789A");
  // A single undo restores "world", so replacing the selection counts as one step.
  edit.undo();
  EXPECT_EQ(edit.text(), "Hello world");

  edit.setReadOnly(true);
  f.popupEditsGenericPopup(&edit);
  f.mnuEditsQuickTextPopup();
  EXPECT_FALSE(longer->isEnabled());
  EXPECT_TRUE(configure->isEnabled());
}

TEST_F(FloaterTest, EditPopupEnablesWhatTheFocusedEditAllows) {
  TfrmFloater& f = Floater();
  QLineEdit edit("some text");
  // A read-only edit still allows copying, selecting and adding to QuickText, which leave its text
  // alone; Undo is off in all three cases because nothing has been edited yet.
  struct Case {
    const char* what;
    bool read_only;
    bool select;
    bool undo, cut, copy, del, select_all, select_none, add;
  } cases[] = {
      {"writable, selection", false, true, false, true, true, true, true, true, true},
      {"writable, no selection", false, false, false, false, false, false, true, false, false},
      {"read-only, selection", true, true, false, false, true, false, true, true, true},
  };
  for (const auto& c : cases) {
    edit.setReadOnly(c.read_only);
    if (c.select)
      edit.selectAll();
    else
      edit.deselect();
    f.popupEditsGenericPopup(&edit);
    // The popup handler stores the edit here; the edit commands run afterwards act on it.
    EXPECT_EQ(Globals.ActiveEdit, &edit);
    EXPECT_EQ(Enabled("acEditsUndo"), c.undo) << c.what;
    EXPECT_EQ(Enabled("acEditsCut"), c.cut) << c.what;
    EXPECT_EQ(Enabled("acEditsCopy"), c.copy) << c.what;
    EXPECT_EQ(Enabled("acEditsDelete"), c.del) << c.what;
    EXPECT_EQ(Enabled("acEditsSelectAll"), c.select_all) << c.what;
    EXPECT_EQ(Enabled("acEditsSelectNone"), c.select_none) << c.what;
    EXPECT_EQ(Enabled("acEditsAddToQuickText"), c.add) << c.what;
  }
  edit.setReadOnly(false);
  edit.setSelection(0, 4);
  f.popupEditsGenericPopup(&edit);
  f.RunAction("acEditsDelete");
  EXPECT_EQ(edit.text(), " text");
  // Enabling is worked out when the popup opens, so the handler runs again to see that the
  // deletion can be undone.
  f.popupEditsGenericPopup(&edit);
  EXPECT_TRUE(Enabled("acEditsUndo"));
  std::string added;
  CommandTargets.AddQuickText = [&](const std::string& t) { added = t; };
  // The edit now holds " text"; skipping the leading space selects "text".
  edit.setSelection(1, 4);
  f.popupEditsGenericPopup(&edit);
  f.RunAction("acEditsAddToQuickText");
  EXPECT_EQ(added, "text");
}

TEST_F(FloaterTest, ScreenshotsAreNumberedInTheDataFolder) {
  TfrmFloater& f = Floater();
  f.RunAction("acScreenshot");
  f.RunAction("acScreenshot");
  const std::string first = Globals.DataDir + "Screenshot1.bmp";
  // The second shot takes number 2 because the first file already exists.
  const std::string second = Globals.DataDir + "Screenshot2.bmp";
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1], "Screenshot has been saved to " + second);
  QImage shot(QString::fromStdString(first));
  // The picture has the main window's size, so the command window is not part of it.
  EXPECT_EQ(shot.size(), main_.size());
}

TEST_F(FloaterTest, ScreenshotThatCannotBeWrittenIsNotReportedAsSaved) {
  // This folder is never created, so writing fails while the name search still gives number 1.
  Globals.DataDir = QDir(dir_.path()).filePath("Missing/Folder").toStdString() + "/";
  Floater().RunAction("acScreenshot");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Screenshot could not be saved to " + Globals.DataDir + "Screenshot1.bmp");
}

TEST_F(FloaterTest, OnlyTheActiveAreasMenuIsShownAndTheActionsFollowTheTab) {
  TfrmFloater& f = Floater();
  QMenu* menus[] = {f.mnuCalendar, f.mnuTodo, f.mnuContacts,
                    f.mnuPlanner, f.mnuAnniversary, f.mnuExpenses};
  // These work on the calendar page alone.
  const char* const day_items[] = {"mnuOperationsMonthMinus", "mnuOperationsWeekMinus",
                                   "mnuOperationsDayMinus",   "mnuOperationsDayPlus",
                                   "mnuOperationsWeekPlus",   "mnuOperationsMonthPlus",
                                   "mnuOperationsCustomDate"};
  // These work on the calendar page as well as on the two pages that step by year.
  const char* const year_items[] = {"mnuOperationsYearMinus", "mnuOperationsToday",
                                    "mnuOperationsYearPlus"};
  struct Case {
    int page;
    int menu;  // index into menus, -1 none
    bool day, year;
  } cases[] = {{2, 0, true, false},  {3, 1, false, false}, {4, 2, false, false},
               {5, 3, false, true},  {6, 4, false, true},  {7, 5, false, false},
               {8, -1, false, false}};
  for (const auto& c : cases) {
    TabChanged(c.page);
    for (int m = 0; m < 6; ++m)
      EXPECT_EQ(menus[m]->menuAction()->isVisible(), m == c.menu) << "page " << c.page;
    for (const char* n : day_items) EXPECT_EQ(Enabled(n), c.day) << n << " page " << c.page;
    for (const char* n : year_items)
      EXPECT_EQ(Enabled(n), c.day || c.year) << n << " page " << c.page;
    EXPECT_EQ(Enabled("acCalendarDay"), c.day) << "page " << c.page;
    EXPECT_EQ(Enabled("acCalendarYear"), c.day) << "page " << c.page;
  }
  // The File menu's screenshot is refused on a plug-in page.
  emit f.TBSubmenuItem1->aboutToShow();
  EXPECT_FALSE(Enabled("acScreenshot"));
  TabChanged(2);
  // The File menu works out its enabling when it opens, so the signal is sent again after the tab
  // change.
  emit f.TBSubmenuItem1->aboutToShow();
  EXPECT_TRUE(Enabled("acScreenshot"));
}

TEST_F(FloaterTest, AreaMenusEnableTheirItemsFromTheSelection) {
  TfrmFloater& f = Floater();
  int appointment = -1;
  bool repeating = false;
  CommandTargets.SelectedAppointmentID = [&] { return appointment; };
  CommandTargets.EventMasterIDOfDetail = [](int detail) { return detail + 100; };
  // Detail 5 has master 105, the one id that counts as repeating here. Break is enabled only if
  // the detail id was turned into its master id before the question was asked.
  CommandTargets.IsEventRepeating = [&](int master) { return master == 105 && repeating; };
  // Id 0 is a valid selection; only -1 means none. The first case says "repeating" to show that
  // Break stays off without a selection.
  struct Case {
    int id;
    bool repeats;
    bool edit, brk;
  } cases[] = {{-1, true, false, false}, {0, false, true, false}, {5, true, true, true}};
  for (const auto& c : cases) {
    appointment = c.id;
    repeating = c.repeats;
    emit f.mnuCalendar->aboutToShow();
    EXPECT_EQ(Enabled("acCalendarEdit"), c.edit) << c.id;
    EXPECT_EQ(Enabled("acCalendarDelete"), c.edit) << c.id;
    EXPECT_EQ(Enabled("acCalendarBreak"), c.brk) << c.id;
  }

  int contact = -1;
  std::string phone;
  CommandTargets.SelectedContactID = [&] { return contact; };
  host_.Phone1Caption = [&] { return phone; };
  // The host hook was set after the window had been created, so the window is made again; f must
  // not be used from here on.
  floater_.reset();
  TfrmFloater& g = Floater();
  Globals.ContactsSortOrder = 2;
  contact = 12;
  g.UpdateContactActions();
  EXPECT_TRUE(Enabled("acContactsEdit"));
  // A selected contact is not enough for dialling: it also needs a phone number, still empty here.
  EXPECT_FALSE(Enabled("acContactsDial"));
  EXPECT_TRUE(g.Action("acContactsSortFirstName")->isChecked());
  EXPECT_FALSE(g.Action("acContactsSortLastName")->isChecked());
  phone = "555 1234";
  g.UpdateContactActions();
  EXPECT_TRUE(Enabled("acContactsDial"));

  std::string hint;
  bool cell = false;
  // Fills in the cell's hint and tag and returns whether there is a cell.
  host_.PlannerCell = [&](std::string& h, int& tag) {
    h = hint;
    tag = 9;
    return cell;
  };
  floater_.reset();
  TfrmFloater& p = Floater();
  Globals.PlannerHighlightMasterID = -1;
  cell = true;
  // Break goes by the repeating mark in this hint, while Edit and Clear Selection need a
  // highlighted entry, so Break can be on when both are off.
  hint = "Holiday (*** Repeating ***) - 3 days";
  p.UpdatePlannerActions();
  EXPECT_FALSE(Enabled("acPlannerEdit"));
  EXPECT_FALSE(Enabled("acPlannerClearSelection"));
  EXPECT_TRUE(Enabled("acPlannerBreak"));
  Globals.PlannerHighlightMasterID = 4;
  hint = "Holiday";
  p.UpdatePlannerActions();
  EXPECT_TRUE(Enabled("acPlannerEdit"));
  EXPECT_FALSE(Enabled("acPlannerBreak"));

  int expense = -1;
  CommandTargets.SelectedExpenseID = [&] { return expense; };
  // No selection passes through as -1. Expense 3 gives master 30, which repeats; expense 2 gives
  // 20, which does not.
  CommandTargets.ExpenseMasterIDOfDetail = [](int d) { return d == -1 ? -1 : d * 10; };
  CommandTargets.IsExpenseRepeating = [](int m) { return m == 30; };
  for (auto [id, edit, brk] : {std::tuple{-1, false, false}, {2, true, false}, {3, true, true}}) {
    expense = id;
    p.UpdateExpenseActions();
    EXPECT_EQ(Enabled("acExpensesEdit"), edit) << id;
    EXPECT_EQ(Enabled("acExpensesBreak"), brk) << id;
  }
}

TEST_F(FloaterTest, ActionsRunTheirTargetsWithTheSelection) {
  TfrmFloater& f = Floater();
  std::vector<std::string> calls;
  CommandTargets.SelectedActiveTaskID = [] { return -1; };
  // Used when the active list answers -1, so both the edit and the print command below act on task
  // 44.
  CommandTargets.SelectedCompletedTaskID = [] { return 44; };
  AreaLinks.EditTask = [&](int id) { calls.push_back("EditTask " + std::to_string(id)); };
  CommandTargets.ShowReporting = [&](int area, int id) {
    calls.push_back("Report " + std::to_string(area) + " " + std::to_string(id));
  };
  AreaLinks.NewAnniversary = [&](int m, int y) {
    calls.push_back("NewAnniversary " + std::to_string(m) + " " + std::to_string(y));
  };
  f.RunAction("acTaskEdit");          // the active list has no selection: the completed one
  f.RunAction("acTaskPrint");
  f.RunAction("acQuickNewAnniversary");  // current month and year
  // Month 12 and year 2026 come from the host's fixed time, not from the calendar date in March.
  EXPECT_EQ(calls, (std::vector<std::string>{"EditTask 44", "Report 2 44",
                                             "NewAnniversary 12 2026"}));
  // The calendar views tick one and set the view.
  f.RunAction("acCalendarMonth");
  EXPECT_EQ(Globals.CalendarView, 3);
  EXPECT_TRUE(f.Action("acCalendarMonth")->isChecked());
  f.RunAction("acCalendarWorkWeek");
  EXPECT_EQ(Globals.CalendarView, 5);
  // The views exclude one another: choosing the work week clears the month's tick.
  EXPECT_FALSE(f.Action("acCalendarMonth")->isChecked());
  // Backup asks first; No does nothing.
  bool backed_up = false;
  CommandTargets.BackupNow = [&] { backed_up = true; };
  // The handler gives this answer to the question, so the target must not run.
  answer_ = mrNo;
  f.RunAction("acBackup");
  EXPECT_FALSE(backed_up);
  answer_ = mrYes;
  f.RunAction("acBackup");
  EXPECT_TRUE(backed_up);
  EXPECT_EQ(shown_.back(), "Backup Kestrum data files now?");
}

TEST_F(FloaterTest, CommandsWhoseFeatureIsNotBuiltSaySoPlainly) {
  TfrmFloater& f = Floater();
  // The fixture emptied the targets, so no feature stands behind these actions and a message names
  // the command instead.
  f.RunAction("acViewMyMessages");
  f.RunAction("acHelpAbout");
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0], "\"My Messages\" is not available yet.");
  EXPECT_EQ(shown_[1], "\"About\" is not available yet.");
  // Edit without a selection does nothing, not even that.
  f.RunAction("acCalendarEdit");
  EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(FloaterTest, OperationsStepTheCalendarDateOrTheAreaYear) {
  TfrmFloater& f = Floater();
  TabChanged(2);
  f.RunAction("mnuOperationsMonthMinus");
  ASSERT_EQ(shownDates_.size(), 1u);
  // 31 March minus a month is clamped to 28 February; the time 14:05 is kept.
  EXPECT_NEAR(shownDates_[0], EncodeDate(2026, 2, 28) + EncodeTime(14, 5, 0, 0), 1e-9);
  f.RunAction("acCalendarToday");
  EXPECT_NEAR(shownDates_.back(), kNow, 1e-9);

  int planner_year = 2026;
  host_.PlannerYear = [&] { return planner_year; };
  host_.SetPlannerYear = [&](int y) { planner_year = y; };
  // The year hooks are new, so the window is created again to work with them.
  floater_.reset();
  TfrmFloater& g = Floater();
  TabChanged(5);
  g.RunAction("mnuOperationsYearMinus");
  EXPECT_EQ(planner_year, 2025);
  g.RunAction("mnuOperationsToday");
  EXPECT_EQ(planner_year, 2026);
  // Still two dates: on the planner page the steps change the year and leave the calendar date
  // alone.
  EXPECT_EQ(shownDates_.size(), 2u);
  // "New" on the Tasks page runs the tasks' New.
  int new_tasks = 0;
  AreaLinks.NewTask = [&] { ++new_tasks; };
  TabChanged(3);
  // The same action serves each area; the page in view decides which "New" runs.
  g.RunAction("mnuOperationsNew");
  EXPECT_EQ(new_tasks, 1);
}

TEST_F(FloaterTest, TheKeyboardReachesEveryMenuAndPageFromBothWindows) {
  TfrmFloater& f = Floater();
  main_.show();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // Each menu of the bar has an access key of its own, hidden area menus included.
  QSet<int> keys;
  for (QAction* a : f.tbMain->actions()) {
    // Reads the letter after the ampersand as an Alt shortcut, so two menus with the same letter
    // would collide in the set.
    const QKeySequence key = QKeySequence::mnemonic(a->text());
    ASSERT_FALSE(key.isEmpty()) << PlainCaption(a).toStdString();
    EXPECT_FALSE(keys.contains(key[0].toCombined())) << a->text().toStdString();
    keys.insert(key[0].toCombined());
  }
  EXPECT_EQ(f.TBSubmenuItem1->title(), "&File");
  // Closes the popup before returning, so the next call starts with none open. The pointer serves
  // only for comparison with the window's own menus.
  const auto open_from = [&](QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    window.activateWindow();
    // Activation is asynchronous, so the key is sent only once the window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, key, modifiers);
    QWidget* popup = QApplication::activePopupWidget();
    if (popup) popup->close();
    QApplication::processEvents();
    return popup;
  };
  // F10 opens the bar's first menu, Alt and a menu's letter that menu, from either window.
  EXPECT_EQ(open_from(main_, Qt::Key_F10, Qt::NoModifier), f.TBSubmenuItem1);
  EXPECT_EQ(open_from(f, Qt::Key_F10, Qt::NoModifier), f.TBSubmenuItem1);
  EXPECT_EQ(open_from(main_, Qt::Key_V, Qt::AltModifier), f.TBSubmenuItem3);
  EXPECT_EQ(open_from(main_, Qt::Key_H, Qt::AltModifier), f.TBSubmenuItem4);
  // Alt pressed and let go alone opens the bar too.
  main_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main_));
  QTest::keyPress(&main_, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(&main_, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), f.TBSubmenuItem1);
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  // Alt held for a click (a window manager moves windows so) opens nothing.
  main_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main_));
  QTest::keyPress(&main_, Qt::Key_Alt, Qt::AltModifier);
  // The click between press and release turns Alt into a modifier, so letting it go must not open
  // the bar.
  QTest::mouseClick(&main_, Qt::LeftButton, Qt::AltModifier, QPoint(40, 40));
  QTest::keyRelease(&main_, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // A menu's items get their keys when it opens.
  f.OpenMenuBar(f.TBSubmenuItem1->menuAction());
  EXPECT_EQ(PlainCaption(f.Action("acKestrumExit")), "Exit");
  // The raw text carries the ampersand added on opening; PlainCaption strips it.
  EXPECT_EQ(f.Action("acKestrumExit")->text(), "&Exit");
  f.TBSubmenuItem1->close();

  // Ctrl+Tab and Ctrl+PgDn turn to the next page, Ctrl+Shift+Tab and Ctrl+PgUp back.
  SelectTab(2);
  main_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main_));
  QTest::keyClick(&main_, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(notebook_->TabIndex(), 3);
  QTest::keyClick(&main_, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(notebook_->TabIndex(), 4);
  // Qt reports Shift+Tab as Key_Backtab, so a handler that looks only for Key_Tab would miss this.
  QTest::keyClick(&main_, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(notebook_->TabIndex(), 3);
  QTest::keyClick(&main_, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(notebook_->TabIndex(), 2);
}

TEST_F(FloaterTest, TabsMoveAndTheTabsMenuListsEveryPage) {
  TfrmFloater& f = Floater();
  SelectTab(3);
  f.RunAction("acTabsMoveTabUp");
  // The page moves from 3 to 2 and stays in view, so the index follows it and the calendar takes
  // place 3.
  EXPECT_EQ(notebook_->TabIndex(), 2);
  EXPECT_EQ(notebook_->PagesTabsList().Strings(2), "Tasks");
  f.RunAction("acTabsPreviousTab");
  // Index 2 is the first area tab, so there is no previous one to go to.
  EXPECT_EQ(notebook_->TabIndex(), 2);
  f.RunAction("acTabsLastTab");
  EXPECT_EQ(notebook_->TabIndex(), 8);
  emit f.mnuTabs->aboutToShow();
  emit f.mnuTabs->aboutToShow();  // the previous popup's entries go first
  QStringList pages;
  for (QAction* a : f.mnuTabs->actions())
    if (!a->isSeparator() && !a->objectName().startsWith("acTabs")) pages << PlainCaption(a);
  // "Close", page 0, is not listed, and the order is that after the move above.
  EXPECT_EQ(pages, (QStringList{"Kestrum", "Tasks", "Calendar", "Contacts", "Planner",
                                "Anniversary", "Expenses", "Notes"}));
  f.mnuTabs->actions().last()->trigger();
  EXPECT_EQ(notebook_->TabIndex(), 8);
}

TEST_F(FloaterTest, ToolsMenuListsTheEntriesAndStartsThemWithoutAShell) {
  // Written before the window exists, because the menu is checked without ever being opened.
  TIniFile ini(settings_);
  ini.WriteString("7 - ToolEntry0", "Title", "Editor");
  ini.WriteString("7 - ToolEntry0", "Application", "/usr/bin/editor");
  ini.WriteString("7 - ToolEntry0", "Parameters", "-n \"a b\"");
  ini.WriteString("7 - ToolEntry1", "Title", "-");
  ini.WriteString("7 - ToolEntry2", "Title", "Calc");
  // Entry 3 is missing, so this one must not appear.
  ini.WriteString("7 - ToolEntry4", "Title", "After the gap");
  TfrmFloater& f = Floater();
  QStringList items;
  for (QAction* a : f.mnuTools->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items, (QStringList{"Editor", "-", "Calc", "-", "Configure Tools"}));
  EXPECT_EQ(ItemTag(f.mnuTools->actions().last()), -9999);
  // The toolbar takes the three entries, the separator included, but not the menu's closing
  // separator or "Configure Tools".
  EXPECT_EQ(f.tbTools->actions().size(), 3);

  QStringList started;
  // Replaces the program starter, so the test records the call and nothing is launched.
  f.StartProgram = [&](const QString& p, const QStringList& a, const QString&) {
    started << p << a;
    return true;
  };
  f.mnuTools->actions()[0]->trigger();
  EXPECT_EQ(started, (QStringList{"/usr/bin/editor", "-n", "a b"}));

  int page = -1;
  CommandTargets.RunSettings = [&](int p) {
    page = p;
    return false;
  };
  f.mnuTools->actions().last()->trigger();
  EXPECT_EQ(page, 8);
  // The start page is back at 0 after the call, so a later opening of the settings does not land
  // on the tools page.
  EXPECT_EQ(Globals.SettingsStartPage, 0);
}

TEST_F(FloaterTest, CaptionClockAndClockToolbarShowDateAndTime) {
  TfrmFloater& f = Floater();
  // Called directly, so the test need not wait for the timer.
  f.tmrCaptionTimerTimer();
  EXPECT_EQ(f.windowTitle(), "Kestrum");
  Globals.ShowDateTimeInCaption = true;
  f.tmrCaptionTimerTimer();
  EXPECT_EQ(f.windowTitle(), "Kestrum 14/12/2026 - 09:41");
  // The clock toolbar's title has the date and time without the product name.
  EXPECT_EQ(f.tbClock->windowTitle(), "14/12/2026 - 09:41");
  f.tbClock->show();
  QTest::mouseDClick(f.clock1, Qt::LeftButton);
  EXPECT_FALSE(f.tbClock->isVisible());
}

TEST_F(FloaterTest, TheWindowRefusesToCloseAndItsCloseBoxEndsOrMinimizes) {
  TfrmFloater& f = Floater();
  main_.show();
  f.show();
  // close() returns false when the window ignores the close event, so it stays open until its
  // owner destroys it.
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  Globals.MinimizeOnClose = true;
  f.SysClose();
  // The close box acts on the main window: here it is minimised, and with the option off it is
  // closed.
  EXPECT_TRUE(main_.isMinimized());
  main_.showNormal();
  Globals.MinimizeOnClose = false;
  f.SysClose();
  EXPECT_FALSE(main_.isVisible());
}

TEST_F(FloaterTest, MagneticTogglesBothWindowsAndSitsAboveTheMainWindow) {
  // Set before the window is created, since its starting position and magnet depend on it.
  Globals.Magnetic = true;
  TfrmFloater& f = Floater();
  EXPECT_TRUE(f.magnet->Active());
  EXPECT_TRUE(f.Action("acViewMagnet")->isChecked());
  EXPECT_EQ(f.x(), main_.x());
  EXPECT_EQ(f.y() + f.frameGeometry().height(), main_.y());
  EXPECT_EQ(f.width(), main_.width());
  f.RunAction("acViewMagnet");
  EXPECT_FALSE(Globals.Magnetic);
  EXPECT_FALSE(f.magnet->Active());
  // The main window's own magnet must go off too, or it would still pull while the setting says
  // off.
  EXPECT_FALSE(mainMagnet_->Active());
  EXPECT_FALSE(f.Action("acViewMagnet")->isChecked());
}

TEST_F(FloaterTest, AMainWindowHighOnTheScreenMovesDownToLeaveTheCommandWindowItsRoom) {
  main_.move(100, 10);  // a tall main window, centred, starts near the screen's top
  TfrmFloater& f = Floater();
  const int top = main_.screen()->availableGeometry().top();
  EXPECT_GE(f.y(), top);
  EXPECT_EQ(f.y() + f.frameGeometry().height(), main_.y());
}

// A main window with room enough above it for the command window is not moved down: the
// room asked for is the command window's own height once its bars are laid out, not that of
// a window not laid out yet (480 pixels), which pushed a centred book below a laptop's screen.
TEST_F(FloaterTest, AMainWindowWithRoomAboveItForTheCommandWindowIsNotMovedDown) {
  main_.move(100, 150);
  TfrmFloater& f = Floater();
  // Shows that the case is a fair one: the command window is lower than the 150 pixels above the
  // main window.
  EXPECT_LT(f.frameGeometry().height(), 150);
  EXPECT_LE(main_.y(), 150);
  EXPECT_GE(f.y(), main_.screen()->availableGeometry().top());
  EXPECT_EQ(f.y() + f.frameGeometry().height(), main_.y());
}

TEST_F(FloaterTest, HotKeysAreReportedUnavailableWithoutX11) {
  TIniFile(settings_).WriteInteger("7 - General", "HideShowHotkey", 'K' | 0x4000);
  TfrmFloater& f = Floater();
  f.RegisterHideShowHotKey();
  EXPECT_FALSE(THotKeyManager::Available());
  // With no hot key support the registration leaves nothing behind, although the settings name a
  // key.
  EXPECT_EQ(f.hkeyManager->HotKeyCount(), 0);
  // Its press, should it come, minimizes and then restores.
  main_.show();
  f.show();
  // Simulates the press with the value from the settings. The same call toggles: first it
  // minimises, then it restores.
  f.hkeyManager->HotKeyPressed('K' | 0x4000);
  EXPECT_TRUE(main_.isMinimized());
  f.hkeyManager->HotKeyPressed('K' | 0x4000);
  EXPECT_FALSE(main_.isMinimized());
}

TEST_F(FloaterTest, PicturesOfTheClockToolbarTheEditPopupAndTheImageList) {
  TfrmFloater& f = Floater();
  f.tbClock->show();
  QApplication::processEvents();
  TShotFolder shots;
  const QImage clock = shots.Shoot(*f.tbClock, "floater_clock_toolbar");
  EXPECT_TRUE(DrawnIn(clock, clock.rect())) << "the clock toolbar is painted";
  f.popupEditsGeneric->popup(QPoint(200, 300));
  QApplication::processEvents();
  const QImage popup = shots.Shoot(*f.popupEditsGeneric, "floater_edit_popup");
  EXPECT_TRUE(DrawnIn(popup, popup.rect())) << "the popup's items are painted";
  f.popupEditsGeneric->hide();
  // Twenty pictures of 16 pixels to a row with a border of 2 pixels. Adding 19 rounds the rows up:
  // 41 pictures need (41 + 19) / 20 = 3.
  QImage icons(16 * 20 + 4, 16 * ((ImageList1().Count() + 19) / 20) + 4, QImage::Format_RGB32);
  icons.fill(Qt::white);
  QPainter p(&icons);
  for (int i = 0; i < ImageList1().Count(); ++i)
    p.drawPixmap(2 + (i % 20) * 16, 2 + (i / 20) * 16, ImageList1().Pixmap(i));
  // Painting must be finished before the image is scaled and saved.
  p.end();
  shots.Save(icons.scaled(icons.size() * 3), "floater_image_list");
  // The pictures other windows take by their fixed indexes hold something.
  for (int i : {TImageIndex::Exit, TImageIndex::Settings, TImageIndex::Calendar, TImageIndex::Tasks,
                TImageIndex::Contacts, TImageIndex::Planner, TImageIndex::Anniversary, TImageIndex::Expenses,
                TImageIndex::PriorityHigh, TImageIndex::MessageUnread, TImageIndex::FilterActive}) {
    const QImage picture = ImageList1().Pixmap(i).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(DrawnIn(picture, picture.rect())) << "picture " << i;
  }
}

TEST_F(FloaterTest, PluginItemsLoadAndUnloadAndKeepThePageInView) {
  TfrmFloater& f = Floater();
  // The lambdas below read and change this set, so loading and unloading have a visible effect.
  std::set<std::string> loaded{"notewick.so"};
  std::vector<std::string> calls;
  CommandTargets.IsPluginLoaded = [&](const std::string& file) { return loaded.count(file) > 0; };
  CommandTargets.LoadPlugin = [&](const std::string& file) {
    calls.push_back("load " + file);
    loaded.insert(file);
  };
  CommandTargets.UnloadPlugin = [&](const std::string& file) {
    calls.push_back("unload " + file);
    loaded.erase(file);
  };
  // Only the first plug-in's page is found by file; for the other the answer is -1.
  CommandTargets.PluginPageIndex = [&](const std::string& file) {
    return file == "notewick.so" ? 8 : -1;
  };
  // The host's menus: the same plug-ins at the same indexes.
  for (auto [caption, file] : {std::pair{"Gomoku", "gomoku.so"}, {"Notes", "notewick.so"}}) {
    // Both menus list every plug-in at the same index, and visibility says which applies: a loaded
    // one shows under Unload, another under Load.
    SetItemTagHint(f.mnuPluginsLoad->addAction(caption), 0, file);
    SetItemTagHint(f.mnuPluginsUnload->addAction(caption), 0, file);
  }
  f.mnuPluginsLoad->actions()[1]->setVisible(false);
  f.mnuPluginsUnload->actions()[0]->setVisible(false);

  f.MenuPluginLoadSelected(f.mnuPluginsLoad->actions()[0]);
  EXPECT_EQ(calls, (std::vector<std::string>{"load gomoku.so"}));
  EXPECT_FALSE(f.mnuPluginsLoad->actions()[0]->isVisible());
  EXPECT_TRUE(f.mnuPluginsUnload->actions()[0]->isVisible());
  // Triggering a hidden item must not load the plug-in a second time.
  f.MenuPluginLoadSelected(f.mnuPluginsLoad->actions()[0]);  // loaded already: nothing
  EXPECT_EQ(calls.size(), 1u);

  // The plug-in page 8 lies before page 9, which is in view: page 9 moves to 8, still in view.
  TStringList pages;
  for (int i = 0; i < 9; ++i) pages.Add(notebook_->PagesTabsList().Strings(i));
  pages.Add("Gomoku");
  notebook_->SetPagesTabsList(pages);
  // The page list was replaced, so the hints are set again to mark both pages as plug-ins.
  notebook_->GetPageTabData(8).TabHint = "notewick.so";
  notebook_->GetPageTabData(9).TabHint = "gomoku.so";
  SelectTab(9);
  f.MenuPluginUnloadSelected(f.mnuPluginsUnload->actions()[1]);
  EXPECT_EQ(calls.back(), "unload notewick.so");
  EXPECT_EQ(notebook_->PageCount(), 9);
  // Page 8 went from before the current page 9, so 9 - 1 = 8 keeps "Gomoku" in view.
  EXPECT_EQ(notebook_->TabIndex(), 8);
  EXPECT_EQ(notebook_->PagesTabsList().Strings(8), "Gomoku");
  EXPECT_TRUE(f.mnuPluginsLoad->actions()[1]->isVisible());

  // "Unload Current" finds the plug-in by the page's caption.
  emit f.mnuPlugins->aboutToShow();
  EXPECT_TRUE(Enabled("acPluginsUnloadCurrentPlugin"));
  f.RunAction("acPluginsUnloadCurrentPlugin");
  EXPECT_EQ(calls.back(), "unload gomoku.so");
  EXPECT_EQ(notebook_->PageCount(), 8);
  // The unloaded page was itself in view, so the page before it, 7, is shown.
  EXPECT_EQ(notebook_->TabIndex(), 7);
  EXPECT_TRUE(f.mnuPluginsLoad->actions()[0]->isVisible());
  EXPECT_FALSE(f.mnuPluginsUnload->actions()[0]->isVisible());
  emit f.mnuPlugins->aboutToShow();
  // No plug-in is loaded any more, so both ways of unloading are off.
  EXPECT_FALSE(Enabled("acPluginsUnloadAllPlugins"));
  EXPECT_FALSE(f.mnuPluginsUnload->menuAction()->isEnabled());
}

TEST_F(FloaterTest, ShiftSpaceShowsTodayWhileACalendarViewIsShown) {
  bool shown = false;
  // Reads the flag at each call, so one window can be tried with and without a calendar view.
  host_.CalendarViewShown = [&] { return shown; };
  TfrmFloater& f = Floater();
  f.show();
  QTest::keyClick(f.tbMain, Qt::Key_Space, Qt::ShiftModifier);
  // Without a calendar view in front the key must leave the date alone.
  EXPECT_TRUE(shownDates_.empty());
  shown = true;
  QTest::keyClick(f.tbMain, Qt::Key_Space, Qt::ShiftModifier);
  ASSERT_EQ(shownDates_.size(), 1u);
  EXPECT_NEAR(shownDates_[0], kNow, 1e-9);
}
