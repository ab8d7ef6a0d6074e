// The year planner on the real main and command windows over an organizer database: the page
// after start-up, a new repeating event typed into the dialog that the command window's "New"
// opens with the day under the mouse, down to its rows and the grid; an event dragged with a
// chosen legend panel; marking, editing, breaking and deleting events through the grid's mouse
// and the command window's actions; and pictures of the page with a year of events.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "organizer/areas/planner/planner_createevent.h"
#include "organizer/areas/planner/planner_legend_list.h"
#include "organizer/areas/planner/planner_test_support.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/area_road_test_support.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;
using namespace planner_test;

class PlannerRoadTest : public PlannerDatabaseTest {
 protected:
  PlannerRoadTest() {
    now = Day(2026, 3, 11) + EncodeTime(9, 20, 0, 0);  // a Wednesday
    saved_messages_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      messages.push_back(text);
      return int(answer);
    });
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
    InstallPlannerArea();
  }
  ~PlannerRoadTest() override {
    main.reset();
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
    SetMessageDlgHandler(saved_messages_);
  }

  // The windows, with the planner page shown.
  void Create() {
    main = road_test::CreateWindows(M(), [this] { return now; });
    main->nbMain->SetTabIndex(5);
    QApplication::processEvents();
    ASSERT_EQ(main->nbMain->GetActiveTab(), "Planner");
  }
  TYearPlanner& Grid() { return *main->planner1; }
  QPoint At(int month, int day) { return PlannerCellCentre(Grid(), month, day); }
  void Hover(int month, int day) { QTest::mouseMove(&Grid(), At(month, day)); }
  void Press(int month, int day, Qt::MouseButton button = Qt::LeftButton) {
    Hover(month, day);
    QTest::mouseClick(&Grid(), button, {}, At(month, day));
  }
  int Tag(int month, int day) { return Grid().Cells[month][day].Tag; }
  // The colour of a day cell ($00BBGGRR), -1 without one of its own.
  long Colour(int month, int day) {
    const TYearCell& cell = Grid().Cells[month][day];
    if (!cell.CustomColor) return -1;
    return cell.Color.red() | cell.Color.green() << 8 | cell.Color.blue() << 16;
  }
  QString HintLine() { return main->pnlPlannerLegendHint->text(); }

  // A year of events for user 7, one for another user, two categories, a renamed type.
  void AddYear() {
    shell_test::AddRow(M().tblPlannerLegend, {{"ResourceID", Variant(kUser)},
                                              {"LegendID", Variant(6)},
                                              {"LegendDescription", Variant("Book fair")}});
    AddCategory("Family");
    AddCategory("Work");
    AddEvent(1, Day(2025, 12, 29), Day(2026, 1, 2));     // Vacation over the new year
    AddEvent(2, Day(2026, 3, 2), Day(2026, 3, 4));       // Travel
    AddEvent(3, Day(2026, 3, 19), Day(2026, 3, 19));     // Meeting
    AddEvent(5, Day(2026, 5, 12), Day(2026, 5, 14));     // Conference
    AddEvent(6, Day(2026, 10, 14), Day(2026, 10, 18));   // Book fair
    AddEvent(1, Day(2026, 7, 20), Day(2026, 8, 7));      // Vacation
    AddEvent(7, Day(2026, 9, 1), Day(2026, 9, 30));      // Project 1
    const TRecurrenceFields monthly = [] {
      TRecurrenceFields rule;
      rule.Repeating = rule.RepeatTypeMonthly = rule.RepeatTypeMonthlyDay = true;
      rule.RepeatTypeMonthlyDayValue = 24;
      rule.RepeatTypeMonthlyDayEvery = 2;
      rule.RepeatDurationFrom = EncodeDate(2026, 2, 24);
      rule.RepeatDurationNoEnd = true;
      return rule;
    }();
    const int training = AddEvent(4, Day(2026, 2, 24), Day(2026, 2, 25), &monthly);
    for (int month : {4, 6, 8, 10, 12}) AddBlock(training, Day(2026, month, 24), Day(2026, month, 25));
    AddEvent(3, Day(2026, 4, 10), Day(2026, 4, 10), nullptr, kOtherUser);
  }

  std::unique_ptr<TfrmMain> main;
  std::vector<std::string> messages;
  TModalResult answer = mrOk;

 private:
  TMessageDlgHandler saved_messages_;
};

TEST_F(PlannerRoadTest, TheStartUpShowsTheYearAndANewRepeatingEventGoesToItsRowsAndTheGrid) {
  AddYear();
  Create();
  // The start-up loaded the current year with the user's captions and colours.
  EXPECT_EQ(Grid().Year(), 2026);
  EXPECT_EQ(main->lblPlannerYear->text(), "2026");
  EXPECT_EQ(main->pnlPlannerLegendSelect[5]->text(), "Book fair");
  EXPECT_EQ(main->pnlPlannerLegendSelect[0]->text(), "Vacation");
  EXPECT_EQ(Colour(3, 3), 0x00D7FF);
  EXPECT_EQ(Colour(4, 10), -1);  // another user's
  EXPECT_NE(Tag(1, 2), -1);
  Hover(10, 15);
  EXPECT_EQ(HintLine(), "Day 2 of Book fair from Wednesday, 14 October 2026 to Sunday, 18 "
                        "October 2026 (5 days)");
  Hover(3, 25);
  EXPECT_EQ(HintLine(), "Wednesday, 25 March 2026 - Day 84, Week 13");

  // "New" proposes the day under the mouse.
  OnNextModal<TfrmCreatePlannerEvent>([&](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.windowTitle(), "New Event");
    EXPECT_EQ(form.dtFrom->date(), QDate(2026, 3, 25));
    EXPECT_EQ(form.dtTo->date(), QDate(2026, 3, 25));
    EXPECT_TRUE(form.lblRepeating->isHidden());
    form.cmbType->setCurrentIndex(3);  // Training
    form.spinDays->setValue(1);
    EXPECT_EQ(form.dtTo->date(), QDate(2026, 3, 26));
    QTest::keyClicks(form.memNotes, "Forklift course, hall B");
    ASSERT_NE(Globals.CategoryEdit, nullptr);
    Globals.CategoryEdit->SetChecked(1, true);  // "Work"
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbWeekly);
      ClickIndicator(recur.cbWeeklyWed);
      ClickRadio(recur.rbDurationUntil);
      recur.cmbDurationDateTo->setDate(QDate(2026, 4, 15));
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    EXPECT_FALSE(form.lblRepeating->isHidden());
    form.btnOK->click();
  });
  frmFloater->RunAction("acPlannerNew");

  const std::vector<int> masters = IDs(M().tblPlannerMaster);
  const int course = masters.back();
  EXPECT_EQ(MasterValue(course, "ResourceID").AsInteger(), kUser);
  EXPECT_EQ(MasterValue(course, "LegendID").AsInteger(), 4);
  EXPECT_EQ(MasterValue(course, "Notes").AsString(), "Forklift course, hall B");
  EXPECT_TRUE(MasterValue(course, "Repeating").AsBoolean());
  EXPECT_EQ(MasterValue(course, "StartDate").AsDateTime(), Day(2026, 3, 25));
  EXPECT_EQ(MasterValue(course, "EndDate").AsDateTime(), Day(2026, 3, 26));
  EXPECT_TRUE(Rule(course).RepeatTypeWeekly);
  EXPECT_EQ(Blocks(course), (std::vector<std::string>{"2026-03-25..2026-03-26", "2026-04-01..2026-04-02",
                                                      "2026-04-08..2026-04-09", "2026-04-15..2026-04-16"}));
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{course, 2}}));
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);
  // The grid shows it at once.
  EXPECT_EQ(Tag(4, 9), DetailOn(course, Day(2026, 4, 9)));
  EXPECT_EQ(Colour(4, 9), 0x00FFFF);
  Hover(4, 9);
  EXPECT_EQ(HintLine(), "(*** Repeating ***) - Day 2 of Training from Wednesday, 8 April 2026 to "
                        "Thursday, 9 April 2026 (2 days)");

  // A legend panel chosen with the mouse, then a drag over the grid.
  QTest::mouseClick(main->pnlPlannerLegendSelect[8], Qt::LeftButton);
  EXPECT_TRUE(main->pnlPlannerLegendSelect[8]->font().bold());
  EXPECT_TRUE(Grid().AllowSelections());
  Hover(11, 9);
  QTest::mousePress(&Grid(), Qt::LeftButton, {}, At(11, 9));
  QTest::mouseMove(&Grid(), At(11, 13));
  QTest::mouseRelease(&Grid(), Qt::LeftButton, {}, At(11, 13));
  const int project = IDs(M().tblPlannerMaster).back();
  EXPECT_EQ(MasterValue(project, "LegendID").AsInteger(), 9);
  EXPECT_EQ(Blocks(project), std::vector<std::string>{"2026-11-09..2026-11-13"});
  EXPECT_FALSE(Grid().AllowSelections());
  EXPECT_EQ(Colour(11, 11), 0xB9DAFF);

  // Pictures: the page with a marked event, then with free time, then the next year.
  TShotFolder shots;
  Press(9, 10);
  EXPECT_NE(Globals.PlannerHighlightMasterID, -1);
  Hover(9, 10);
  shots.Shoot(*main, "planner_page");
  ClickIndicator(main->chkPlannerFreeTime);
  ASSERT_TRUE(main->chkPlannerFreeTime->isChecked());
  EXPECT_EQ(Colour(4, 10), -1);  // the other user's day is no free time
  EXPECT_EQ(Colour(4, 11), 0xFF00FF);
  shots.Shoot(*main, "planner_page_free_time");
  ClickIndicator(main->chkPlannerFreeTime);
  frmFloater->RunAction("acPlannerNextYear");
  EXPECT_EQ(main->lblPlannerYear->text(), "2027");
  EXPECT_EQ(Tag(3, 3), -1);
  frmFloater->RunAction("acPlannerCurrentYear");
  EXPECT_EQ(Tag(3, 3), DetailOn(masters[1], Day(2026, 3, 3)));
}

TEST_F(PlannerRoadTest, TheGridAndTheCommandWindowMarkEditBreakAndDeleteEvents) {
  const TRecurrenceFields weekly = WeeklyRule(Day(2026, 3, 2), 2, Day(2026, 3, 30));
  const int standup = AddEvent(3, Day(2026, 3, 2), Day(2026, 3, 3), &weekly, kUser, -1, "Room 4");
  for (int day : {9, 16, 23, 30}) AddBlock(standup, Day(2026, 3, day), Day(2026, 3, day + 1));
  const int trip = AddEvent(2, Day(2026, 5, 4), Day(2026, 5, 6));
  const int category = AddCategory("Work");
  Link(trip, category);
  Create();

  // Edit and Delete act only on a marked event: without one they do nothing.
  Hover(5, 5);
  frmFloater->RunAction("acPlannerDelete");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Blocks(trip).size(), 1u);

  // A left click marks the occurrence; Edit changes only the notes: the day rows stay.
  Press(3, 17);
  EXPECT_EQ(Globals.PlannerHighlightMasterID, standup);
  EXPECT_EQ(Globals.PlannerHighlightDate, Day(2026, 3, 16));
  EXPECT_TRUE(Grid().Cells[3][16].CustomFont);
  const std::vector<int> details = IDs(M().tblPlannerDetail);
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Event");
    EXPECT_EQ(form.cmbType->Legend(), 3);
    EXPECT_EQ(form.dtFrom->date(), QDate(2026, 3, 2));
    EXPECT_EQ(form.spinDays->value(), 1);
    EXPECT_FALSE(form.lblRepeating->isHidden());
    form.memNotes->setPlainText("Room 5");
    form.btnOK->click();
  });
  frmFloater->RunAction("acPlannerEdit");
  EXPECT_EQ(MasterValue(standup, "Notes").AsString(), "Room 5");
  EXPECT_EQ(IDs(M().tblPlannerDetail), details);
  EXPECT_EQ(Globals.PlannerHighlightMasterID, -1);  // the reload cleared the mark

  // Break at the third occurrence.
  Hover(3, 16);
  frmFloater->RunAction("acPlannerBreak");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Break this repeating event?\n\nThe newly created repeating event will begin "
                         "on 16/03/2026");
  EXPECT_EQ(messages[1], "Repeating event has been broken successfully");
  const int later = IDs(M().tblPlannerMaster).back();
  EXPECT_EQ(Blocks(standup), (std::vector<std::string>{"2026-03-02..2026-03-03", "2026-03-09..2026-03-10"}));
  EXPECT_EQ(Blocks(later), (std::vector<std::string>{"2026-03-16..2026-03-17", "2026-03-23..2026-03-24",
                                                     "2026-03-30..2026-03-31"}));
  EXPECT_EQ(Tag(3, 17), DetailOn(later, Day(2026, 3, 17)));  // the page was reloaded

  // Delete of a repeating event: the chosen occurrence goes.
  Press(3, 24);
  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Delete Repeating Event");
    ASSERT_EQ(dialog.lvPreview->topLevelItemCount(), 3);
    dialog.lvPreview->topLevelItem(1)->setSelected(true);
    dialog.btnOK->click();
  });
  frmFloater->RunAction("acPlannerDelete");
  EXPECT_EQ(Blocks(later), (std::vector<std::string>{"2026-03-16..2026-03-17", "2026-03-30..2026-03-31"}));
  EXPECT_EQ(Tag(3, 24), -1);

  // Delete of a single event asks with its hint after the day number; Cancel keeps it.
  messages.clear();
  Press(5, 5);
  answer = mrCancel;
  frmFloater->RunAction("acPlannerDelete");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Travel from Monday, 4 May 2026 to Wednesday, 6 May 2026 (3 days)\n\n"
                         "Delete this event?");
  EXPECT_EQ(Blocks(trip).size(), 1u);
  answer = mrOk;
  frmFloater->RunAction("acPlannerDelete");
  EXPECT_TRUE(Blocks(trip).empty());
  EXPECT_TRUE(MasterValue(trip, "ID").IsNull());
  EXPECT_TRUE(Links().empty());
  EXPECT_EQ(Tag(5, 5), -1);

  // A double click on a free day opens a new event on it; on an event day, the event.
  QTest::mouseMove(&Grid(), At(6, 18));
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.windowTitle(), "New Event");
    EXPECT_EQ(form.dtFrom->date(), QDate(2026, 6, 18));
  });
  QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, At(6, 18));
  QTest::mouseMove(&Grid(), At(3, 3));
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Event");
    EXPECT_EQ(form.dtFrom->date(), QDate(2026, 3, 2));
  });
  QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, At(3, 3));
  EXPECT_EQ(IDs(M().tblPlannerMaster).size(), 2u);  // both cancelled
}

}  // namespace
