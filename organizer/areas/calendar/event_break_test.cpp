// Breaking a repeating appointment on a real organizer database: the split itself with its
// rules, alarms and category links, the refusals, the cancel, and a failed split rolled back.
#include "organizer/areas/calendar/event_break.h"

#include "organizer/areas/calendar/calendar_test_support.h"
#include "organizer/shell/core/alarm_records.h"

namespace {

using namespace calendar_test;

using EventBreakTest = CalendarDatabaseTest;

// Each test builds masters and occurrences in the fixture's database, calls BreakRepeatingEvent
// with the detail ID found for a day, and compares the result, the message texts and the rows left
// behind. A TMessages object has to exist before the call, since it answers the message boxes and
// collects their texts. The tests cover a full split, a rule without an end, a table of calls that
// must change nothing, and a failure forced by removing the master row.
TEST_F(EventBreakTest, ADailySeriesSplitsAtTheChosenOccurrence) {
  const int category = AddCategory("Work");
  const int alarm = AddAlarm("Standup in ten minutes");
  // The rule and the ten stored days cover the same range, so a break on the 4th has to leave
  // three days with the old master and give seven to the copy.
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 1), Day(2026, 3, 10));
  const int master = AddAppointment("Standup", Days(Day(2026, 3, 1), 10), &rule, kUser,
                                    EncodeTime(9, 0, 0, 0), alarm);
  Link(master, category);
  // This appointment lies on the very day of the break. It shows that occurrences are moved by
  // their master and not by date alone.
  const int other = AddAppointment("Lunch", {Day(2026, 3, 4)});
  // A scratch alarm left by an earlier dialog must not reach the masters.
  shell_test::AddRow(M().tblAlarmTemp, {{"ResourceID", Variant(kUser)},
                                        {"TypeSoundEnabled", Variant(true)}});

  TMessages messages;
  EXPECT_EQ(BreakRepeatingEvent(DetailOn(master, Day(2026, 3, 4))), TBreakResult::Broken);
  EXPECT_EQ(messages.texts, (std::vector<std::string>{
                                "Break this repeating event?\n\nThe newly created repeating event "
                                "will begin on 04/03/2026",
                                "Repeating event has been broken successfully"}));
  // The scratch row added above must not outlive the break.
  EXPECT_FALSE(AlarmTempExists());

  const std::vector<int> masters = IDs(M().tblEventMaster);
  // Three masters are expected: Standup, Lunch and the copy. The check is an ASSERT because back()
  // on an empty vector is undefined.
  ASSERT_EQ(masters.size(), 3u);
  // The copy is taken to be the last ID listed, so this relies on a new master sorting after the
  // existing ones.
  const int copy = masters.back();
  // The chosen day itself belongs to the copy: 1 to 3 March stay here, and 4 to 10 March move.
  EXPECT_EQ(Occurrences(master), (std::vector<std::string>{"2026-03-01", "2026-03-02", "2026-03-03"}));
  EXPECT_EQ(Occurrences(copy), (std::vector<std::string>{"2026-03-04", "2026-03-05", "2026-03-06",
                                                         "2026-03-07", "2026-03-08", "2026-03-09",
                                                         "2026-03-10"}));
  EXPECT_EQ(Occurrences(other), std::vector<std::string>{"2026-03-04"});

  const TRecurrenceFields old_rule = Rule(master), new_rule = Rule(copy);
  // The three ways a rule can end exclude each other. The old series must end by date alone, with
  // the end by count switched off and its number reset to 0.
  EXPECT_FALSE(old_rule.RepeatDurationNoEnd);
  EXPECT_FALSE(old_rule.RepeatDurationEndAfter);
  EXPECT_EQ(old_rule.RepeatDurationEndAfterOccur, 0);
  EXPECT_TRUE(old_rule.RepeatDurationUntil);
  EXPECT_EQ(old_rule.RepeatDurationUntilDate, Day(2026, 3, 3));
  EXPECT_EQ(old_rule.RepeatDurationFrom, Day(2026, 3, 1));
  EXPECT_EQ(MasterValue(copy, "EventDate").AsDateTime(), Day(2026, 3, 4));
  EXPECT_EQ(new_rule.RepeatDurationFrom, Day(2026, 3, 4));
  EXPECT_TRUE(new_rule.RepeatDurationUntil);
  // The copy keeps the end date of the original rule; only its start moves.
  EXPECT_EQ(new_rule.RepeatDurationUntilDate, Day(2026, 3, 10));
  EXPECT_TRUE(new_rule.RepeatTypeDaily);
  EXPECT_EQ(MasterValue(copy, "Description").AsString(), "Standup");
  EXPECT_EQ(MasterValue(copy, "ResourceID").AsInteger(), kUser);

  // Each master owns an alarm of its own, with the same settings.
  const int copy_alarm = MasterValue(copy, "AlarmID").AsInteger();
  EXPECT_EQ(MasterValue(master, "AlarmID").AsInteger(), alarm);
  EXPECT_NE(copy_alarm, alarm);
  // Exactly two alarms may exist, so neither the scratch alarm nor a second copy has been stored
  // as well.
  EXPECT_EQ(IDs(M().tblAlarms), (std::vector<int>{alarm, copy_alarm}));
  {
    TTableUse alarms(M().tblAlarms);
    ASSERT_TRUE(alarms.Find("ID", Variant(copy_alarm)));
    EXPECT_EQ(alarms->FieldByName("TypeMessageMessage").AsString(), "Standup in ten minutes");
  }
  // The category is shared, but the link is stored per master, so one category now has two links.
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{master, category}, {copy, category}}));
}

TEST_F(EventBreakTest, ASeriesWithoutEndKeepsNoEndAfterTheBreak) {
  // Without a second date the rule has no end. Only six occurrences are stored, and the copy must
  // not take the last of them as its end.
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 1));
  const int master = AddAppointment("Walk", Days(Day(2026, 3, 1), 6), &rule);
  TMessages messages;
  ASSERT_EQ(BreakRepeatingEvent(DetailOn(master, Day(2026, 3, 3))), TBreakResult::Broken);
  const int copy = IDs(M().tblEventMaster).back();
  EXPECT_TRUE(Rule(copy).RepeatDurationNoEnd);
  EXPECT_FALSE(Rule(copy).RepeatDurationUntil);
  EXPECT_EQ(Rule(copy).RepeatDurationFrom, Day(2026, 3, 3));
  // The old series gets an end date although its rule had none: a break on the 3rd ends it on the
  // 2nd.
  EXPECT_EQ(Rule(master).RepeatDurationUntilDate, Day(2026, 3, 2));
  EXPECT_EQ(MasterValue(copy, "AlarmID").AsInteger(), -1);  // no alarm, none made
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
}

TEST_F(EventBreakTest, RefusalsAndCancelChangeNothing) {
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 1), Day(2026, 3, 3));
  const int series = AddAppointment("Series", Days(Day(2026, 3, 1), 3), &rule);
  // This item has a repeating rule but a single stored occurrence, so the refusal must come from
  // counting its rows and not from the rule.
  const int lone = AddAppointment("Lone", {Day(2026, 3, 8)}, &rule);
  const std::string refusal = "Cannot break this repeating event\n\n";
  // The expected texts also pin which boxes appear. A refusal shows one box and no confirmation,
  // and an occurrence that is not found shows none, so the answer given in those rows confirms
  // nothing.
  const struct {
    const char* name;
    int detail;
    int answer;
    TBreakResult result;
    std::vector<std::string> texts;
  } cases[] = {
      {"one occurrence", DetailOn(lone, Day(2026, 3, 8)), mrOk, TBreakResult::SingleOccurrence,
       {refusal + "There is only one instance of this repeating event, two or more instances "
                  "are required for a break"}},
      {"first occurrence", DetailOn(series, Day(2026, 3, 1)), mrOk, TBreakResult::FirstOccurrence,
       {refusal + "This is the first instance of the repeating event"}},
      {"cancelled", DetailOn(series, Day(2026, 3, 2)), mrCancel, TBreakResult::Cancelled,
       {"Break this repeating event?\n\nThe newly created repeating event will begin on 02/03/2026"}},
      {"a show-through entry", -4, mrOk, TBreakResult::NotFound, {}},
      {"an unknown occurrence", 9999, mrOk, TBreakResult::NotFound, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMessages messages(c.answer);
    EXPECT_EQ(BreakRepeatingEvent(c.detail), c.result);
    EXPECT_EQ(messages.texts, c.texts);
    // The cases share one database, so checking the masters, the occurrences and the rule after
    // each case also makes sure that the next one starts from unchanged data.
    EXPECT_EQ(IDs(M().tblEventMaster), (std::vector<int>{series, lone}));
    EXPECT_EQ(Occurrences(series).size(), 3u);
    EXPECT_EQ(Rule(series), rule);
  }
}

TEST_F(EventBreakTest, AFailedSplitIsRolledBackWhole) {
  // Occurrences whose master row is gone: the copy cannot be made.
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 1));
  const int master = AddAppointment("Orphans", Days(Day(2026, 3, 1), 3), &rule);
  const int kept = AddAppointment("Kept", {Day(2026, 3, 1)});
  {
    TTableUse row(M().tblEventMaster);
    ASSERT_TRUE(row.Find("ID", Variant(master)));
    // Only the master row goes; its three occurrences stay, so the chosen detail is still found
    // and the break gets past its confirmation before it fails.
    row->Delete();
  }
  TMessages messages;
  EXPECT_EQ(BreakRepeatingEvent(DetailOn(master, Day(2026, 3, 2))), TBreakResult::Failed);
  // The first text is the confirmation and the second the error. The size is asserted because
  // index 1 is read next.
  ASSERT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(messages.texts[1], "An unexpected error has occurred, break of repeating event has failed");
  EXPECT_EQ(messages.types[1], TMsgDlgType::mtError);
  // A transaction left open here would take in whatever the program writes next.
  EXPECT_FALSE(M().dbMain.InTransaction());
  // No half-made copy may remain beside the untouched appointment.
  EXPECT_EQ(IDs(M().tblEventMaster), std::vector<int>{kept});
  // All three occurrences still point to the old master ID, so none was left moved to the copy.
  EXPECT_EQ(Occurrences(master).size(), 3u);
}

}  // namespace
