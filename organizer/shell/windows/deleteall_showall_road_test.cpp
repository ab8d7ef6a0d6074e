// Delete All and Show All By Category on the real main and command windows over an organizer
// database that two users share: each area's Delete All from the command window's action
// through the typed confirmation to the rows left, the page shown anew and the closing
// message; a refused or cancelled confirmation; the Show All By Category window from its
// action through the category chooser, Refresh and the column sorts to its remembered
// settings; and pictures of both windows.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <set>
#include <tuple>

#include "organizer/areas/alarms/alarms_area.h"
#include "organizer/areas/anniversaries/anniversary.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/areas/tasks/task.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/windows/area_road_test_support.h"
#include "organizer/shell/windows/deleteall_confirm.h"
#include "organizer/shell/windows/showallcat.h"
#include "platform/core/ini_file.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using gui_test::OnNextModal;
using shell_test::AddRow;
using shell_test::Day;
using shell_test::RowValue;

using road_test::kUser;
constexpr int kOther = 8;

struct DeleteAllShowAllRoadTest : road_test::AreaRoadTest {
  TNowFunction saved_anniversary_clock, saved_expenses_clock;

  void SetUp() override {
    AreaRoadTest::SetUp();
    saved_anniversary_clock = SetAnniversaryClock([this] { return now; });
    saved_expenses_clock = SetExpensesClock([this] { return now; });
    Globals.ShowThroughTasks = Globals.ShowThroughPlanner = true;
    Globals.ShowThroughAnniversaries = Globals.ShowThroughExpenses = true;
    Globals.ShowEntityType = true;
    InstallCalendarArea();
    InstallTasksArea();
    InstallContactsArea();
    InstallPlannerArea();
    InstallAnniversariesArea();
    InstallExpensesArea();
    InstallAlarmsArea();
    // The other user's items first, so that the user's own lie between and after them.
    shell_test::AddSampleRows(database.module, kOther);
    shell_test::AddSampleRows(database.module, kUser);
    shell_test::AddSampleRows(database.module, kOther);
  }
  void TearDown() override {
    AreaRoadTest::TearDown();
    SetExpensesClock(saved_expenses_clock);
    SetAnniversaryClock(saved_anniversary_clock);
  }

  // (rows of the user, rows of the other user) of a master table.
  std::pair<int, int> Owners(TQvoTable& table) {
    std::pair<int, int> counts;
    for (const auto& row : Rows(table, {"ResourceID"})) {
      if (row[0] == std::to_string(kUser)) ++counts.first;
      if (row[0] == std::to_string(kOther)) ++counts.second;
    }
    return counts;
  }
  // The detail rows of table whose link field holds an ID of a master of user.
  int DetailsOf(TQvoTable& master, TQvoTable& detail, const std::string& link, int user) {
    std::set<std::string> ids;
    for (const auto& row : Rows(master, {"ID", "ResourceID"}))
      if (row[1] == std::to_string(user)) ids.insert(row[0]);
    int count = 0;
    for (const auto& row : Rows(detail, {link})) count += ids.count(row[0]) ? 1 : 0;
    return count;
  }
  // The category links of area (EntityTypeID) of user.
  int LinksOf(int area, int user) {
    int count = 0;
    for (const auto& row : Rows(database.module.tblCategoriesLookup, {"EntityTypeID", "ResourceID"}))
      count += row[0] == std::to_string(area) && row[1] == std::to_string(user) ? 1 : 0;
    return count;
  }
};

TEST_F(DeleteAllShowAllRoadTest, EachAreasDeleteAllTakesOnlyTheUsersItemsAndShowsThePageAnew) {
  TdbMod& m = database.module;
  Create();
  // Every rebuild of the alarm queue ends by setting its timer: counted here.
  int queue_reloads = 0;
  ASSERT_TRUE(AlarmWindowLinks.SetAlarmTimer);
  AlarmWindowLinks.SetAlarmTimer = [&queue_reloads, timer = AlarmWindowLinks.SetAlarmTimer](bool on) {
    ++queue_reloads;
    timer(on);
  };
  const auto legends = Owners(m.tblPlannerLegend);
  ASSERT_FALSE(main->appointList1->ItemsOn(Day(2026, 3, 9).AsDateTime()).empty());
  ASSERT_GT(main->lvTasksActive->topLevelItemCount() + main->lvTasksComplete->topLevelItemCount(), 0);
  ASSERT_GT(main->lvExpenses->topLevelItemCount(), 0);

  struct Area {
    int tab;
    const char* action;
    const char* question;
    const char* done;
    TQvoTable* master;
  } areas[] = {
      {2, "acCalendarDeleteAll", "Delete all Calendar items?", "Calendar entries have been deleted", &m.tblEventMaster},
      {3, "acTaskDeleteAll", "Delete all Tasks?", "Tasks have been deleted", &m.tblTasks},
      {4, "acContactsDeleteAll", "Delete all Contacts?", "Contacts have been deleted", &m.tblContacts},
      {5, "acPlannerDeleteAll", "Delete all Planner items?", "Planner entries have been deleted", &m.tblPlannerMaster},
      {6, "acAnniversaryDeleteAll", "Delete all Anniversaries?", "Anniversaries have been deleted", &m.tblAnniversaryMaster},
      {7, "acExpensesDeleteAll", "Delete all Expenses?", "Expenses have been deleted", &m.tblExpenseMaster},
  };
  for (const Area& area : areas) {
    SCOPED_TRACE(area.action);
    main->nbMain->SetTabIndex(area.tab);
    QApplication::processEvents();
    const int others = Owners(*area.master).second;
    ASSERT_GT(Owners(*area.master).first, 0);
    messages.clear();
    queue_reloads = 0;
    OnNextModal<TfrmDeleteAll>([&](TfrmDeleteAll& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Delete All");
      EXPECT_EQ(dialog.lblHeading->text().toStdString(), area.question);
      QTest::keyClicks(dialog.txtYes, "yes");
      EXPECT_EQ(dialog.txtYes->text(), "YES") << "every letter becomes a capital";
      dialog.btnOK->click();
    });
    frmFloater->RunAction(area.action);
    EXPECT_EQ(messages, (std::vector<std::string>{area.done}));
    EXPECT_EQ(Owners(*area.master), std::make_pair(0, others));
    EXPECT_EQ(queue_reloads, 1) << "the alarm queue is rebuilt once, after the rows went";
  }
  // The occurrences, links and pictures of the user went with the items; the other user's
  // stayed with theirs.
  const std::tuple<TQvoTable*, TQvoTable*, const char*> details[] = {
      {&m.tblEventMaster, &m.tblEventDetail, "EventMasterID"},
      {&m.tblPlannerMaster, &m.tblPlannerDetail, "PlannerMasterID"},
      {&m.tblAnniversaryMaster, &m.tblAnniversaryDetail, "AnniversaryMasterID"},
      {&m.tblExpenseMaster, &m.tblExpenseDetail, "ExpenseMasterID"}};
  int user_details = 0;
  for (const auto& [master, detail, link] : details) {
    EXPECT_GT(DetailsOf(*master, *detail, link, kOther), 0) << link;
    user_details += Rows(*detail, {"ID"}).size() - DetailsOf(*master, *detail, link, kOther);
  }
  EXPECT_EQ(user_details, 0) << "no occurrence row is left without its item";
  EXPECT_EQ(LinksOf(etAppointment, kUser), 0);
  EXPECT_EQ(LinksOf(etAppointment, kOther), 2);
  // Categories and planner legends are no items of an area.
  EXPECT_EQ(Owners(m.tblCategories), std::make_pair(1, 2));
  EXPECT_EQ(Owners(m.tblPlannerLegend), legends);
  // The pages show the user's (now empty) areas.
  EXPECT_TRUE(main->appointList1->ItemsOn(Day(2026, 3, 9).AsDateTime()).empty());
  EXPECT_EQ(main->lvTasksActive->topLevelItemCount() + main->lvTasksComplete->topLevelItemCount(), 0);
  EXPECT_EQ(main->rbContacts1->Items().GetCount(), 0);
  EXPECT_EQ(main->lvExpenses->topLevelItemCount(), 0);
}

TEST_F(DeleteAllShowAllRoadTest, AConfirmationNotTypedAsYesOrCancelledDeletesNothing) {
  TdbMod& m = database.module;
  Create();
  const auto before = Rows(m.tblEventMaster, {"ID"});
  TShotFolder shots;
  // Typed with a blank after it, then "YE": refused each time with the focus back in the field;
  // then cancelled.
  OnNextModal<TfrmDeleteAll>([&](TfrmDeleteAll& dialog) {
    for (const char* typed : {"YES ", "ye"}) {
      dialog.txtYes->clear();
      QTest::keyClicks(dialog.txtYes, typed);
      dialog.btnOK->click();
      EXPECT_TRUE(dialog.isVisible()) << typed;
      EXPECT_EQ(dialog.focusWidget(), dialog.txtYes) << typed;
    }
    dialog.txtYes->clear();
    QTest::keyClicks(dialog.txtYes, "yes");
    shots.Shoot(dialog, "delete_all_confirmation");
    dialog.btnCancel->click();
  });
  frmFloater->RunAction("acCalendarDeleteAll");
  EXPECT_EQ(messages, (std::vector<std::string>{"Please type \"YES\" to confirm record deletion",
                                                "Please type \"YES\" to confirm record deletion"}));
  // Esc closes it like Cancel.
  OnNextModal<TfrmDeleteAll>([&](TfrmDeleteAll& dialog) {
    QTest::keyClicks(dialog.txtYes, "yes");
    QTest::keyClick(dialog.txtYes, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  });
  frmFloater->RunAction("acTaskDeleteAll");
  EXPECT_EQ(messages.size(), 2u) << "no closing message";
  EXPECT_EQ(Rows(m.tblEventMaster, {"ID"}), before);
  EXPECT_EQ(Owners(m.tblTasks), std::make_pair(2, 4));
}

TEST_F(DeleteAllShowAllRoadTest, ShowAllByCategoryListsTheTickedCategoriesItemsSortedAndKeepsItsSettings) {
  TdbMod& m = database.module;
  // The user's categories Health (from the sample rows), Work and Home; items linked to them.
  const int work = AddRow(m.tblCategories, {{"ResourceID", Variant(kUser)}, {"CategoryName", Variant("Work")}});
  const int home = AddRow(m.tblCategories, {{"ResourceID", Variant(kUser)}, {"CategoryName", Variant("Home")}});
  auto link = [&](int type, int item, int category) {
    AddRow(m.tblCategoriesLookup, {{"EntityTypeID", Variant(type)}, {"ResourceID", Variant(kUser)},
                                   {"EntityID", Variant(item)}, {"CategoryID", Variant(category)}});
  };
  auto own = [&](TQvoTable& table) {
    for (const auto& row : Rows(table, {"ID", "ResourceID"}))
      if (row[1] == std::to_string(kUser)) return std::stoi(row[0]);
    return -1;
  };
  const int health = 4;  // the user's sample category comes after the other user's
  ASSERT_EQ(RowValue(m.tblCategories, health, "ResourceID").AsInteger(), kUser);
  link(etContact, own(m.tblContacts), work);
  link(etTask, own(m.tblTasks), work);
  link(etExpense, own(m.tblExpenseMaster), health);
  link(etPlannerEvent, own(m.tblPlannerMaster), work);
  link(etAnniversary, own(m.tblAnniversaryMaster), home);
  link(etAppointment, own(m.tblEventMaster), work);  // also in Health: listed once
  Create();

  TShotFolder shots;
  OnNextModal<TfrmShowAllByCategory>([&](TfrmShowAllByCategory& window) {
    EXPECT_EQ(window.windowTitle(), "Show All By Category");
    EXPECT_EQ(window.size(), QSize(620, 418));
    window.btnRefreshClick();
    EXPECT_EQ(messages, (std::vector<std::string>{"Please select at least one category first"}));
    EXPECT_EQ(window.lvShowAll->topLevelItemCount(), 0);
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->Count(), 3);
    chooser->SetChecked(0, true);  // Health
    chooser->SetChecked(1, true);  // Work
    EXPECT_EQ(window.txtCategories->text(), "Health,Work");
    window.btnRefresh->click();
    auto lines = [&window](int column) {
      std::vector<std::string> texts;
      for (int i = 0; i < window.lvShowAll->topLevelItemCount(); ++i)
        texts.push_back(window.lvShowAll->topLevelItem(i)->text(column).toStdString());
      return texts;
    };
    EXPECT_EQ(lines(0), (std::vector<std::string>{" Cal", " Con", " Exp", " Pla", " Tas"}));
    EXPECT_EQ(lines(2), (std::vector<std::string>{"Dentist", "Ada Byron", "Rent", "Trip", "Taxes"}));
    EXPECT_EQ(lines(3)[1], "Company - Engines, Job Position - ");
    EXPECT_FALSE(window.lvShowAll->topLevelItem(0)->icon(0).isNull());
    // By date, latest first; the contact has no date and comes last.
    QTest::mouseClick(window.lvShowAll->header()->viewport(), Qt::LeftButton, {},
                      QPoint(window.lvShowAll->header()->sectionViewportPosition(1) + 20, 5));
    QTest::mouseClick(window.lvShowAll->header()->viewport(), Qt::LeftButton, {},
                      QPoint(window.lvShowAll->header()->sectionViewportPosition(1) + 20, 5));
    EXPECT_EQ(window.Sort().Column, 1);
    EXPECT_TRUE(window.Sort().Reverse);
    EXPECT_EQ(lines(1), (std::vector<std::string>{"04/03/2026", "02/03/2026", "01/03/2026", "01/03/2026", ""}));
    EXPECT_FALSE(window.lvShowAll->headerItem()->icon(1).isNull());
    EXPECT_TRUE(window.lvShowAll->headerItem()->icon(0).isNull());
    window.lvShowAll->setColumnWidth(2, 180);
    shots.Shoot(window, "show_all_by_category");
    QTest::keyClick(window.lvShowAll, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  });
  frmFloater->RunAction("acViewShowAll");

  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName("ShowAllCategory");
  EXPECT_EQ(ini.ReadInteger(section, "SortColumn", -1), 1);
  EXPECT_TRUE(ini.ReadBool(section, "ReverseSort", false));
  EXPECT_EQ(ini.ReadInteger(section, "Column2", -1), 180);
  EXPECT_EQ(ini.ReadInteger(section, "Column4", -1), 200);
  // Opened again: the sort and widths come back, the list starts empty.
  OnNextModal<TfrmShowAllByCategory>([&](TfrmShowAllByCategory& window) {
    EXPECT_EQ(window.Sort().Column, 1);
    EXPECT_TRUE(window.Sort().Reverse);
    EXPECT_EQ(window.lvShowAll->columnWidth(2), 180);
    EXPECT_EQ(window.lvShowAll->topLevelItemCount(), 0);
    window.btnClose->click();
  });
  frmFloater->RunAction("acViewShowAll");
}

}  // namespace
