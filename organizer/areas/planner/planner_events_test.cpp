// The planner's event procedures scripted offscreen on a real organizer database and a page
// made of the real grid: new events typed into the dialog (with a yearly rule, categories and
// the proposed first day), edits that keep or rewrite the day rows, deleting occurrences and
// whole events, and a picture of the dialog with real data.
#include "organizer/areas/planner/planner_events.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/alarms/item_alarm_records.h"
#include "organizer/areas/planner/planner_createevent.h"
#include "organizer/areas/planner/planner_legend_list.h"
#include "organizer/areas/planner/planner_test_support.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/areas/recurrence/repeat_date_cases.h"
#include "organizer/shell/core/area_links.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace planner_test;
using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;
using gui_test::OpensAWindow;

// Each test registers a handler with OnNextModal before the call that opens the dialog, because
// that call only returns once the modal form is closed. The handler types into the form's real
// widgets, and a Repeat or Alarm dialog opened from it gets a nested handler in the same way.
// After the procedure returns, the test reads back the master rows, day rows, links and alarms and
// looks at the page's cells. The clock is the shared variable now, and TMessages records message
// box texts and supplies their answer.
class PlannerEventsTest : public PlannerDatabaseTest {
 protected:
  // The member initialiser copies AreaLinks before the body replaces it with an empty set, so the
  // links PlannerStartUp works with start from nothing and the destructor can put the former ones
  // back for later tests.
  PlannerEventsTest() : saved_links_(AreaLinks) {
    AreaLinks = TAreaLinks();
    page.window.show();
    PlannerStartUp();
  }
  ~PlannerEventsTest() override { AreaLinks = saved_links_; }

  // The grid starts on 2026, so tests that work in another year call SetYear first.
  TTestPlannerPage page{2026};
  TMessages message_boxes;
  // Both references point into message_boxes, which has to stay declared before them.
  std::vector<std::string>& messages = message_boxes.texts;
  int& answer = message_boxes.answer;

 private:
  TAreaLinks saved_links_;
};

TEST_F(PlannerEventsTest, ANewYearlyEventWritesItsOwnBlockAndOneForEachOfTenYears) {
  now = Day(2024, 8, 10) + EncodeTime(8, 0, 0, 0);
  // The proposed day is moved into the grid's year, so without this the dialog would open on 10
  // August 2026 instead of 2024.
  page.grid->SetYear(2024);
  AddCategory("Family");
  AddCategory("Travel plans");
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.windowTitle(), "New Event");
    EXPECT_EQ(form.dtFrom->date(), QDate(2024, 8, 10));  // the page is not shown: today
    form.cmbType->SetLegend(1);
    form.dtTo->setDate(QDate(2024, 8, 12));
    // The spin box counts the days after the first: 10 to 12 August gives 2, although the event
    // covers three days.
    EXPECT_EQ(form.spinDays->value(), 2);
    form.memNotes->setPlainText("Lake house");
    // The category list is one shared widget reached through Globals, not a member of the form.
    // Positions 0 and 1 are Family and Travel plans, which the links below expect under the IDs 1
    // and 2.
    Globals.CategoryEdit->SetChecked(0, true);
    Globals.CategoryEdit->SetChecked(1, true);
    // The inner handler must be waiting before btnRepeat is clicked, since the click runs the
    // Repeat dialog to its end.
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbYearly);
      ClickRadio(recur.rbYearlyEvery);
      recur.cmbYearlyMonth1->setCurrentIndex(7);  // August
      recur.spinYearlyDay->setValue(10);
      recur.cmbDurationDateFrom->setDate(QDate(2025, 1, 1));
      ClickRadio(recur.rbDurationNoEnd);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  NewPlannerEvent();
  // An ASSERT, because the next line takes element 0 and must not run on an empty list.
  ASSERT_EQ(IDs(M().tblPlannerMaster).size(), 1u);
  const int master = IDs(M().tblPlannerMaster)[0];
  EXPECT_TRUE(MasterValue(master, "Repeating").AsBoolean());
  EXPECT_EQ(MasterValue(master, "Notes").AsString(), "Lake house");
  EXPECT_EQ(MasterValue(master, "LegendID").AsInteger(), 1);
  EXPECT_TRUE(Rule(master).RepeatTypeYearly);
  std::vector<std::string> expected;
  // Eleven blocks are expected: the event's own in 2024 and one for each of the ten years 2025 to
  // 2034. At three days each they make the 33 day rows checked below.
  for (int year = 2024; year <= 2034; ++year)
    expected.push_back(std::to_string(year) + "-08-10.." + std::to_string(year) + "-08-12");
  EXPECT_EQ(Blocks(master), expected);
  const std::vector<std::string> rows = DayRows(master);
  ASSERT_EQ(rows.size(), 33u);
  // Rows 0 to 2 belong to 2024, so row 3 opens the 2025 block. A block's first row shows -1, and
  // its later rows show the index of that first row, hence ^3 on row 5.
  EXPECT_EQ(rows[3], "2025-08-10 #1 -1 2025-08-10..2025-08-12");
  EXPECT_EQ(rows[5], "2025-08-12 #3 ^3 2025-08-10..2025-08-12");
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{master, 1}, {master, 2}}));
  // The occurrences worked out for the dialog must not stay behind in the temporary table once the
  // event is stored.
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);
  EXPECT_EQ(page.Colour(8, 11), 0xB3DEF5);  // the page shows it
}

TEST_F(PlannerEventsTest, NewProposesTheDayUnderTheMouseOnlyWhileThePlannerPageIsShown) {
  // The hovered day counts only while the page is shown and the mouse has been over a cell; 0/0
  // stands for no cell. Otherwise today's month and day are taken in the grid's year, so 29
  // February 2028 with 2027 shown becomes 28 February 2027.
  const struct {
    const char* what;
    bool shown;
    int hover_month, hover_day;
    TDateTime today;
    int year;
    QDate proposed;
  } cases[] = {
      {"page shown, mouse over a day", true, 6, 18, Day(2026, 3, 4), 2026, QDate(2026, 6, 18)},
      {"another page shown", false, 6, 18, Day(2026, 3, 4), 2026, QDate(2026, 3, 4)},
      {"mouse never over a day", true, 0, 0, Day(2026, 3, 4), 2026, QDate(2026, 3, 4)},
      {"today in the shown year", false, 0, 0, Day(2026, 3, 4), 2029, QDate(2029, 3, 4)},
      {"leap day, common year shown", false, 0, 0, Day(2028, 2, 29), 2027, QDate(2027, 2, 28)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Half a day is added so that the clock shows noon; the time of day must not reach the
    // proposed date.
    now = c.today + 0.5;
    page.ShowPlanner(c.shown);
    page.grid->SetYear(c.year);
    page.grid->HoverMonth = c.hover_month;
    page.grid->HoverDay = c.hover_day;
    // Captured by reference and compared after the call, when the form has already been closed.
    QDate from, to;
    OnNextModal<TfrmCreatePlannerEvent>([&](TfrmCreatePlannerEvent& form) {
      from = form.dtFrom->date();
      to = form.dtTo->date();
      form.btnCancel->click();
    });
    NewPlannerEvent();
    EXPECT_EQ(from, c.proposed);
    EXPECT_EQ(to, c.proposed);
  }
  // Every case ended with Cancel, so neither an event nor temporary occurrences may be left.
  EXPECT_TRUE(IDs(M().tblPlannerMaster).empty());
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);
}

TEST_F(PlannerEventsTest, EditingKeepsTheDayRowsUnlessTheDatesOrTheRuleChange) {
  const int family = AddCategory("Family");
  const int work = AddCategory("Work");
  const int fair = AddEvent(6, Day(2026, 10, 14), Day(2026, 10, 16), nullptr, kUser, -1, "Hall 3");
  Link(fair, family);
  LoadPlanner(0);
  // IDs are kept rather than the DayRows texts, which carry no ID and would look the same if the
  // rows had been deleted and written again with equal dates.
  const std::vector<int> before = IDs(M().tblPlannerDetail);

  // Notes, type and categories only: the day rows stay, the links are replaced.
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Event");
    EXPECT_EQ(form.cmbType->Legend(), 6);
    EXPECT_EQ(form.memNotes->toPlainText(), "Hall 3");
    EXPECT_EQ(form.spinDays->value(), 2);
    EXPECT_TRUE(form.lblRepeating->isHidden());
    EXPECT_EQ(form.txtCategories->text(), "Family");
    form.cmbType->SetLegend(5);
    form.memNotes->setPlainText("Hall 4");
    // Unticking Family and ticking Work must leave exactly one link; a link merely added would
    // show up as a second pair.
    Globals.CategoryEdit->SetChecked(0, false);
    Globals.CategoryEdit->SetChecked(1, true);
    form.btnOK->click();
  });
  // The middle day is passed on purpose: any day row of the event has to lead to its master.
  EditPlannerEvent(DetailOn(fair, Day(2026, 10, 15)));
  EXPECT_EQ(MasterValue(fair, "LegendID").AsInteger(), 5);
  EXPECT_EQ(MasterValue(fair, "Notes").AsString(), "Hall 4");
  EXPECT_EQ(IDs(M().tblPlannerDetail), before);
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{fair, work}}));
  EXPECT_EQ(page.Colour(10, 15), 0xE6E0B0);

  // New dates: every day row is written anew.
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    // The first day moves to the 20th and one further day is asked for, so the event ends on the
    // 21st and shrinks from three rows to two.
    form.dtFrom->setDate(QDate(2026, 10, 20));
    form.spinDays->setValue(1);
    form.btnOK->click();
  });
  EditPlannerEvent(DetailOn(fair, Day(2026, 10, 14)));
  EXPECT_EQ(DayRows(fair), (std::vector<std::string>{"2026-10-20 #1 -1 2026-10-20..2026-10-21",
                                                     "2026-10-21 #2 ^0 2026-10-20..2026-10-21"}));
  EXPECT_EQ(MasterValue(fair, "StartDate").AsDateTime(), Day(2026, 10, 20));
  // A tag of -1 is a free day, so the reloaded page no longer shows the event on its old date.
  EXPECT_EQ(page.Cell(10, 14).Tag, -1);

  // A rule confirmed in the Repeat dialog rewrites them too, even with the dates unchanged.
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      // 20 October 2026 is a Tuesday, so the event's own block counts as the first of the three
      // occurrences and only 27 October and 3 November are added.
      ClickRadio(recur.rbWeekly);
      ClickIndicator(recur.cbWeeklyTue);
      ClickRadio(recur.rbDurationEndAfter);
      recur.spinDurationOccurence->setValue(3);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  EditPlannerEvent(DetailOn(fair, Day(2026, 10, 21)));
  EXPECT_TRUE(MasterValue(fair, "Repeating").AsBoolean());
  EXPECT_EQ(Blocks(fair), (std::vector<std::string>{"2026-10-20..2026-10-21", "2026-10-27..2026-10-28",
                                                    "2026-11-03..2026-11-04"}));

  // Nothing for a free day or a row that is gone.
  EXPECT_FALSE(OpensAWindow([] { EditPlannerEvent(-1); }));
  EXPECT_FALSE(OpensAWindow([] { EditPlannerEvent(987654); }));
}

// A repeat starts on the event's own first day, whenever the user changed it: every block
// of a two-day event lies on a date of the rule counted from that day.
TEST_F(PlannerEventsTest, RepeatStartsOnTheEventsFirstDayNotTheDayTheDialogOpened) {
  using namespace repeat_date;
  // The cases come from a shared table. Each names the day the dialog opens on, the day typed as
  // the event's first, and the first days of the blocks expected afterwards.
  for (const TRepeatDateCase& c : RepeatDateCases()) {
    SCOPED_TRACE(c.name);
    // Stays -1 for a case that makes a new event; otherwise it holds the master whose saved rule
    // is edited.
    int stored = -1;
    if (c.when == TWhen::SavedRule) {
      const TRecurrenceFields saved = SavedRule(c);
      const std::vector<TDateTime> days = SavedDays(c);
      // AddEvent writes only the first block, so the loop adds the remaining saved days itself.
      // Every block runs from its day to the next, which matches the two-day events typed below.
      stored = AddEvent(1, days[0], days[0] + 1, &saved);
      for (size_t i = 1; i < days.size(); ++i) AddBlock(stored, days[i], days[i] + 1);
    }
    now = c.opened + 0.4;
    // Keeps the year of the opening day on the grid, since a new event's proposal would otherwise
    // be moved into the year of the previous case.
    page.grid->SetYear(YearOf(c.opened));
    OnNextModal<TfrmCreatePlannerEvent>([&](TfrmCreatePlannerEvent& form) {
      EXPECT_EQ(form.dtFrom->date(), ToDate(c.opened));
      form.cmbType->SetLegend(1);
      // Passed on as a callback, so that the case and not this test decides at which point around
      // the Repeat dialog the dates are typed.
      const auto type_dates = [&] {
        form.dtFrom->setDate(ToDate(c.typed));
        form.spinDays->setValue(1);
      };
      PlayItemDialog(c, *form.btnRepeat, type_dates);
      form.btnOK->click();
    });
    if (stored == -1)
      NewPlannerEvent();
    else
      EditPlannerEvent(DetailOn(stored, c.opened));
    // Events of earlier cases remain in the table, so a new one is looked up as the last ID and
    // not the first.
    const int master = stored != -1 ? stored : IDs(M().tblPlannerMaster).back();
    std::vector<std::string> expected;
    for (const std::string& first : c.expected) {
      const QDate day = QDate::fromString(QString::fromStdString(first), Qt::ISODate);
      // The table lists first days only. The second day is found by date arithmetic, which also
      // carries over a month's end: 2026-10-31 gives 2026-10-31..2026-11-01.
      expected.push_back(first + ".." + DayText(Day(day.year(), day.month(), day.day()) + 1));
    }
    EXPECT_EQ(Blocks(master), expected);
    // Rule and master must agree on the typed day; if the rule kept the day the dialog opened on,
    // its dates would be counted from the wrong start.
    EXPECT_EQ(Rule(master).RepeatDurationFrom, c.typed);
    EXPECT_EQ(MasterValue(master, "StartDate").AsDateTime(), c.typed);
  }
}

TEST_F(PlannerEventsTest, DeletingTakesChosenOccurrencesOrTheWholeEvent) {
  const int work = AddCategory("Work");
  // 2 March 2026 is a Monday. The rule's two occurrences are the event's own block on 2 and 3
  // March and the block added for 9 and 10 March.
  const TRecurrenceFields rule = WeeklyRule(Day(2026, 3, 2), 2);
  const int course = AddEvent(4, Day(2026, 3, 2), Day(2026, 3, 3), &rule);
  AddBlock(course, Day(2026, 3, 9), Day(2026, 3, 10));
  Link(course, work);
  const int meeting = AddEvent(3, Day(2026, 3, 19), Day(2026, 3, 19));
  Link(meeting, work);
  LoadPlanner(0);

  // The occurrences of a repeating event are listed; the master goes with the last of them.
  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Delete Repeating Event");
    ASSERT_EQ(dialog.lvPreview->topLevelItemCount(), 2);
    // Only the first listed occurrence is selected, while the procedure is called with a day of
    // the second. The block of 2 March goes and that of 9 March stays, so the selection decides
    // and not the clicked day.
    dialog.lvPreview->topLevelItem(0)->setSelected(true);
    dialog.btnOK->click();
  });
  DeletePlannerEvent(DetailOn(course, Day(2026, 3, 10)));
  EXPECT_EQ(Blocks(course), std::vector<std::string>{"2026-03-09..2026-03-10"});
  EXPECT_EQ(MasterValue(course, "ID").AsInteger(), course);
  EXPECT_EQ(page.Cell(3, 2).Tag, -1);
  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    dialog.btnSelectAll->click();
    dialog.btnOK->click();
  });
  DeletePlannerEvent(DetailOn(course, Day(2026, 3, 9)));
  // A null ID means the master row is gone. Its category link must go with it, while the meeting's
  // link to the same category stays.
  EXPECT_TRUE(MasterValue(course, "ID").IsNull());
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{meeting, work}}));

  // A single event asks first, quoting its hint from the type on.
  messages.clear();
  // The mouse is placed on the event's day, as it would be in use, because the question quotes the
  // hint shown there.
  page.grid->HoverMonth = 3;
  page.grid->HoverDay = 19;
  // The first call is answered with Cancel and must change nothing; the second, answered with OK,
  // deletes the event, its day row and its link.
  answer = mrCancel;
  DeletePlannerEvent(DetailOn(meeting, Day(2026, 3, 19)));
  ASSERT_EQ(messages.size(), 1u);
  // The cell's hint begins "Day 1 of Meeting from", and the question leaves out everything up to
  // and including "of ".
  EXPECT_EQ(messages[0], "Meeting from Thursday, 19 March 2026 to Thursday, 19 March 2026 (1 days)"
                         "\n\nDelete this event?");
  EXPECT_EQ(Blocks(meeting).size(), 1u);
  answer = mrOk;
  DeletePlannerEvent(DetailOn(meeting, Day(2026, 3, 19)));
  EXPECT_TRUE(MasterValue(meeting, "ID").IsNull());
  EXPECT_EQ(RowCount(M().tblPlannerDetail), 0);
  EXPECT_TRUE(Links().empty());
  EXPECT_EQ(page.Cell(3, 19).Tag, -1);
  EXPECT_FALSE(OpensAWindow([] { DeletePlannerEvent(-1); }));
  EXPECT_EQ(messages.size(), 2u);  // nothing asked for a free day
}

TEST_F(PlannerEventsTest, TheAlarmButtonGivesTheEventItsAlarmAndTakesItAway) {
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_FALSE(form.AlarmGlyphOn());
    form.cmbType->SetLegend(5);
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.tmAlarm->time(), QTime(9, 0));
      editor.pageMain->setCurrentIndex(0);
      editor.chkEnableMessage->click();
      editor.memMessage->setPlainText("Pack the stand");
      editor.chkMessageBox->setChecked(true);
      editor.btnOK->click();
    });
    form.btnAlarm->click();
    // The glyph follows the alarm editor at once, before the event itself has been confirmed with
    // OK.
    EXPECT_TRUE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  NewPlannerEvent();
  const int fair = IDs(M().tblPlannerMaster).at(0);
  const int alarm = ItemAlarmID(M().tblPlannerMaster, fair);
  // -1 means the event has no alarm, and without one the row lookups below would have nothing to
  // read.
  ASSERT_NE(alarm, -1);
  EXPECT_EQ(shell_test::RowValue(M().tblAlarms, alarm, "EntityTypeID").AsInteger(), 4);
  EXPECT_EQ(shell_test::RowValue(M().tblAlarms, alarm, "TypeMessageMessage").AsString(), "Pack the stand");

  // Editing shows it; the editor's Delete removes it from the event.
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_TRUE(form.AlarmGlyphOn());
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.memMessage->toPlainText(), "Pack the stand");
      editor.btnDelete->click();
    });
    form.btnAlarm->click();
    EXPECT_FALSE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  // The event was stored on the proposed day, as this test sets neither the clock nor a hovered
  // cell; its row is found on 4 March 2026.
  EditPlannerEvent(DetailOn(fair, Day(2026, 3, 4)));
  // Both ends are checked: the event no longer refers to an alarm, and the alarm's own row is
  // gone.
  EXPECT_EQ(ItemAlarmID(M().tblPlannerMaster, fair), -1);
  EXPECT_EQ(RowCount(M().tblAlarms), 0);
}

TEST_F(PlannerEventsTest, WhileTheFilterShowsOneTypeOnlyEditMayChangeIt) {
  // The arguments are filter on, type 3 and no categories.
  SavePlannerFilter(true, 3, "");
  const int meeting = AddEvent(3, Day(2026, 3, 19), Day(2026, 3, 19));
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.cmbType->Legend(), 3);
    // A new event is held to the filtered type, because FillPlannerCells would skip any other and
    // it would not appear after the reload. Editing leaves the type free.
    EXPECT_FALSE(form.cmbType->isEnabled());
  });
  NewPlannerEvent();
  OnNextModal<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& form) {
    EXPECT_EQ(form.cmbType->Legend(), 3);
    EXPECT_TRUE(form.cmbType->isEnabled());
  });
  EditPlannerEvent(DetailOn(meeting, Day(2026, 3, 19)));
}

TEST_F(PlannerEventsTest, PictureOfTheEventDialogWithRealData) {
  AddCategory("Family");
  AddCategory("Work");
  // The user's own row gives type 6 a caption in place of the default "Trade Show". It has to be
  // stored before LoadPlannerLegends reads the captions for the combo box.
  shell_test::AddRow(M().tblPlannerLegend, {{"ResourceID", Variant(kUser)},
                                            {"LegendID", Variant(6)},
                                            {"LegendDescription", Variant("Book fair")}});
  LoadPlannerLegends();
  const TRecurrenceFields rule = WeeklyRule(Day(2026, 10, 12), 2, Day(2026, 11, 30));
  const int fair = AddEvent(6, Day(2026, 10, 14), Day(2026, 10, 18), &rule, kUser, AddAlarm("Fair"),
                            "Stand B-12, bring the catalogues.\nHotel booked for four nights.");
  // Category ID 2 is Work, the second one added above.
  Link(fair, 2);
  TShotFolder shots;
  OnNextModal<TfrmCreatePlannerEvent>([&](TfrmCreatePlannerEvent& form) {
    EXPECT_TRUE(form.AlarmGlyphOn());
    EXPECT_FALSE(form.lblRepeating->isHidden());
    EXPECT_EQ(form.cmbType->currentText(), "Book fair");
    const QImage picture = shots.Shoot(form, "planner_event_dialog");
    // A rough lower bound only, to show that a dialog of usable size was drawn; the picture's
    // content is not compared.
    EXPECT_GT(picture.width(), 300);
    form.btnCancel->click();
  });
  EditPlannerEvent(DetailOn(fair, Day(2026, 10, 15)));
}

}  // namespace
