// Breaking a repeating planner event on a real organizer database: the split at the third of
// five weekly occurrences with its rule, alarm and links, an event without end, the refusals,
// a cancelled break, whole occurrences moved when they overlap, and the earliest occurrence
// left counting as the first.
#include "organizer/areas/planner/planner_break.h"

#include "organizer/areas/planner/planner_test_support.h"
#include "platform/gui/message_catcher.h"

namespace {

using namespace planner_test;

// Exercises BreakPlannerEvent from seeded rows through its message boxes to the tables it leaves
// behind. The tests first add events, then place a MessageCatcher that answers and records the
// boxes, and then break at a day row looked up by date. Afterwards they read back the masters, day
// blocks and rules, and in some cases the alarms and category links. AddWeekly also fills the
// alarm and category members, so it has to run before a test compares against them.
class PlannerBreakTest : public PlannerDatabaseTest {
 protected:
  // A Monday-to-Wednesday event every week on Monday from 2 March 2026, five occurrences,
  // with an alarm and a category link.
  int AddWeekly(bool no_end) {
    // An end date of 0 gives a rule without end. Otherwise the rule ends on 30 March, the first
    // day of the fifth occurrence, whose own days run on to 1 April.
    const TRecurrenceFields rule = WeeklyRule(Day(2026, 3, 2), 2, no_end ? 0 : Day(2026, 3, 30));
    alarm = AddAlarm("Course");
    category = AddCategory("Training");
    const int master = AddEvent(4, Day(2026, 3, 2), Day(2026, 3, 4), &rule, kUser, alarm);
    // AddEvent has already made the first block, so the loop starts at week 1 and adds the other
    // four, 7 to 28 days later: 9, 16, 23 and 30 March.
    for (int week = 1; week < 5; ++week)
      AddBlock(master, Day(2026, 3, 2) + 7 * week, Day(2026, 3, 4) + 7 * week);
    Link(master, category);
    return master;
  }
  int alarm = 0, category = 0;
};

TEST_F(PlannerBreakTest, BreakingTheThirdOfFiveWeeklyOccurrencesMakesTwoEvents) {
  const int old_event = AddWeekly(false);
  MessageCatcher messages;
  // 17 March is the middle day of the third occurrence. The split must go back to that
  // occurrence's first day, so the question names 16 March.
  EXPECT_EQ(BreakPlannerEvent(DetailOn(old_event, Day(2026, 3, 17))), TPlannerBreakResult::Broken);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{
                                  "Break this repeating event?\n\nThe newly created repeating "
                                  "event will begin on 16/03/2026",
                                  "Repeating event has been broken successfully"}));
  const std::vector<int> masters = IDs(M().tblPlannerMaster);
  ASSERT_EQ(masters.size(), 2u);
  const int new_event = masters[1];
  EXPECT_EQ(Blocks(old_event), (std::vector<std::string>{"2026-03-02..2026-03-04",
                                                         "2026-03-09..2026-03-11"}));
  EXPECT_EQ(Blocks(new_event), (std::vector<std::string>{"2026-03-16..2026-03-18",
                                                         "2026-03-23..2026-03-25",
                                                         "2026-03-30..2026-04-01"}));
  // Three occurrences of three days each make nine day rows.
  EXPECT_EQ(DayRows(new_event).size(), 9u);
  const TRecurrenceFields old_rule = Rule(old_event);
  EXPECT_TRUE(old_rule.RepeatDurationUntil);
  EXPECT_FALSE(old_rule.RepeatDurationNoEnd);
  // The old rule ends on the day before the new event begins, 16 - 1 = 15 March, and not on its
  // own last day, 11 March.
  EXPECT_EQ(old_rule.RepeatDurationUntilDate, Day(2026, 3, 15));
  EXPECT_EQ(MasterValue(old_event, "StartDate").AsDateTime(), Day(2026, 3, 2));
  const TRecurrenceFields new_rule = Rule(new_event);
  EXPECT_TRUE(new_rule.RepeatTypeWeekly);
  EXPECT_EQ(new_rule.RepeatDurationFrom, Day(2026, 3, 16));
  EXPECT_TRUE(new_rule.RepeatDurationUntil);
  // The new end is the latest day among the moved rows, so it is 1 April and not the 30 March of
  // the copied rule. It can only be found once the occurrences belong to the new master.
  EXPECT_EQ(new_rule.RepeatDurationUntilDate, Day(2026, 4, 1));
  // The copied master still held 2 to 4 March; the split overwrites both dates with those of the
  // chosen occurrence.
  EXPECT_EQ(MasterValue(new_event, "StartDate").AsDateTime(), Day(2026, 3, 16));
  EXPECT_EQ(MasterValue(new_event, "EndDate").AsDateTime(), Day(2026, 3, 18));
  EXPECT_EQ(MasterValue(new_event, "LegendID").AsInteger(), 4);
  // Each has its own alarm and its own links.
  const int new_alarm = MasterValue(new_event, "AlarmID").AsInteger();
  EXPECT_EQ(MasterValue(old_event, "AlarmID").AsInteger(), alarm);
  EXPECT_NE(new_alarm, alarm);
  EXPECT_EQ(IDs(M().tblAlarms), (std::vector<int>{alarm, new_alarm}));
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{old_event, category}, {new_event, category}}));
}

TEST_F(PlannerBreakTest, AnEventWithoutEndKeepsNoEndAfterTheBreak) {
  const int old_event = AddWeekly(true);
  MessageCatcher messages;
  ASSERT_EQ(BreakPlannerEvent(DetailOn(old_event, Day(2026, 3, 24))), TPlannerBreakResult::Broken);
  const int new_event = IDs(M().tblPlannerMaster).back();
  // The old event gets an end date even though it had none, while the new one skips that step and
  // stays open.
  EXPECT_TRUE(Rule(new_event).RepeatDurationNoEnd);
  EXPECT_FALSE(Rule(new_event).RepeatDurationUntil);
  EXPECT_EQ(Rule(new_event).RepeatDurationFrom, Day(2026, 3, 23));
  EXPECT_EQ(Rule(old_event).RepeatDurationUntilDate, Day(2026, 3, 22));
  EXPECT_EQ(Blocks(old_event).size(), 3u);
  EXPECT_EQ(Blocks(new_event).size(), 2u);
}

TEST_F(PlannerBreakTest, RefusalsAndCancelChangeNothing) {
  const int weekly = AddWeekly(false);
  // Three day rows but a single occurrence. The count is checked before the first-occurrence rule,
  // so the result is SingleOccurrence although both would apply.
  const int single = AddEvent(1, Day(2026, 5, 1), Day(2026, 5, 3));
  const std::string refusal = "Cannot break this repeating event\n\n";
  const struct {
    const char* name;
    int detail;
    int answer;
    TPlannerBreakResult result;
    std::string message;
  } cases[] = {
      {"the first occurrence", DetailOn(weekly, Day(2026, 3, 3)), mrOk,
       TPlannerBreakResult::FirstOccurrence, refusal + "This is the first instance of the repeating event"},
      {"one occurrence", DetailOn(single, Day(2026, 5, 2)), mrOk, TPlannerBreakResult::SingleOccurrence,
       refusal + "There is only one instance of this repeating event, two or more instances are "
                 "required for a break"},
      {"cancelled", DetailOn(weekly, Day(2026, 3, 23)), mrCancel, TPlannerBreakResult::Cancelled,
       "Break this repeating event?\n\nThe newly created repeating event will begin on 23/03/2026"},
      {"a free day", -1, mrOk, TPlannerBreakResult::NotFound, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageCatcher messages(c.answer);
    EXPECT_EQ(BreakPlannerEvent(c.detail), c.result);
    // An empty expected text means that no box was shown, as for the detail ID -1, which belongs
    // to no master.
    EXPECT_EQ(messages.Shown().empty() ? "" : messages.Shown()[0], c.message);
  }
  // Checked after all four cases, so a master, block or alarm left over from one of them would
  // show here.
  EXPECT_EQ(IDs(M().tblPlannerMaster), (std::vector<int>{weekly, single}));
  EXPECT_EQ(Blocks(weekly).size(), 5u);
  EXPECT_EQ(IDs(M().tblAlarms), std::vector<int>{alarm});
}

TEST_F(PlannerBreakTest, OverlappingOccurrencesMoveWholeNotDayByDay) {
  // Ten-day occurrences every week overlap: the second one's last days lie after the third's
  // first day and stay with the second.
  const TRecurrenceFields rule = WeeklyRule(Day(2026, 3, 2), 2, Day(2026, 3, 16));
  const int master = AddEvent(2, Day(2026, 3, 2), Day(2026, 3, 11), &rule);
  AddBlock(master, Day(2026, 3, 9), Day(2026, 3, 18));
  AddBlock(master, Day(2026, 3, 16), Day(2026, 3, 25));
  MessageCatcher messages;
  // 20 March lies in the third occurrence alone, while 16 to 18 March are shared with the second.
  ASSERT_EQ(BreakPlannerEvent(DetailOn(master, Day(2026, 3, 20))), TPlannerBreakResult::Broken);
  const int new_event = IDs(M().tblPlannerMaster).back();
  // Moving by single day would take the second occurrence's rows of 16, 17 and 18 March too,
  // leaving 17 and 13 rows instead of 20 and 10.
  EXPECT_EQ(DayRows(master).size(), 20u);
  EXPECT_EQ(DayRows(new_event).size(), 10u);
  EXPECT_EQ(Blocks(new_event), std::vector<std::string>{"2026-03-16..2026-03-25"});
  EXPECT_EQ(Rule(master).RepeatDurationUntilDate, Day(2026, 3, 15));
}

TEST_F(PlannerBreakTest, TheEarliestOccurrenceLeftCountsAsTheFirst) {
  const int weekly = AddWeekly(false);
  // The first two occurrences were deleted: breaking at the third would leave the old event
  // without a day.
  for (int id : IDs(M().tblPlannerDetail)) {
    TDateTime start, end;
    // The start compared is the occurrence's first day, so the blocks of 2 and 9 March lose all
    // their rows and the third stays whole.
    if (PlannerOccurrenceOfDetail(id, start, end) && start < Day(2026, 3, 16)) {
      TTableUse detail(M().tblPlannerDetail);
      if (detail.Find("ID", Variant(id))) detail->Delete();
    }
  }
  MessageCatcher messages;
  EXPECT_EQ(BreakPlannerEvent(DetailOn(weekly, Day(2026, 3, 17))),
            TPlannerBreakResult::FirstOccurrence);
  EXPECT_EQ(IDs(M().tblPlannerMaster), std::vector<int>{weekly});
  // The occurrence of 16 March now stands before the one of 23 March, so the old event keeps a
  // block and the break is allowed.
  EXPECT_EQ(BreakPlannerEvent(DetailOn(weekly, Day(2026, 3, 24))), TPlannerBreakResult::Broken);
}

}  // namespace
