// The planner's rows on a real organizer database: the blocks of day rows of an occurrence,
// events written and read, the lookups from a day row, the day rows of the page and of free
// time, the user's filter row and the user's names of the types.
#include "organizer/areas/planner/planner_records.h"

#include "organizer/areas/planner/planner_test_support.h"

namespace {

using namespace planner_test;

// Runs the planner's row routines against a real organizer database that the fixture sets up with
// a fixed clock and the type colours. Most events come from AddEvent, which adds the master row
// straight to the table and then writes its first block through WritePlannerEventBlock; AddBlock
// gives the same master later occurrences. Results are read back through the lookups under test or
// directly from the tables, so a wrong write is not hidden by a matching wrong read.
class PlannerRecordsTest : public PlannerDatabaseTest {};

TEST_F(PlannerRecordsTest, ABlockHasOneDayRowPerDayEachNamingTheFirst) {
  const int trip = AddEvent(2, Day(2026, 3, 3), Day(2026, 3, 5));
  // In this text #n is the InstanceID and ^n the place in the list of the row that ParentID names.
  // ^0 on both later rows shows that they name the block's first row, not the row before them.
  EXPECT_EQ(DayRows(trip), (std::vector<std::string>{"2026-03-03 #1 -1 2026-03-03..2026-03-05",
                                                     "2026-03-04 #2 ^0 2026-03-03..2026-03-05",
                                                     "2026-03-05 #3 ^0 2026-03-03..2026-03-05"}));
  // The start's time of day is later than the end's, so as raw values the range would run
  // backwards. One row for 1 April shows that only whole days count.
  const int day = AddEvent(1, Day(2026, 4, 1) + 0.7, Day(2026, 4, 1) + 0.2);
  EXPECT_EQ(DayRows(day), std::vector<std::string>{"2026-04-01 #1 -1 2026-04-01..2026-04-01"});
  // A second occurrence starts a block of its own.
  AddBlock(trip, Day(2026, 3, 10), Day(2026, 3, 11));
  const std::vector<std::string> rows = DayRows(trip);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3], "2026-03-10 #1 -1 2026-03-10..2026-03-11");
  // ^3 is the first row of the second block: numbering and parent start afresh for each occurrence
  // and do not go back to row 0.
  EXPECT_EQ(rows[4], "2026-03-11 #2 ^3 2026-03-10..2026-03-11");
  EXPECT_EQ(PlannerDetailCount(trip), 5);
}

TEST_F(PlannerRecordsTest, AnEventIsWrittenAndReadBack) {
  TPlannerEventValues values;
  // Times of day are put in on purpose: 4 May at noon must come back below as plain 4 May.
  values.From = Day(2026, 5, 4) + 0.5;
  values.To = Day(2026, 5, 8) + 0.25;
  values.LegendID = 5;
  values.Notes = "Hall B, stand 12";
  const int master = AppendPlannerEvent(values, true);
  EXPECT_EQ(MasterValue(master, "ResourceID").AsInteger(), kUser);
  EXPECT_EQ(MasterValue(master, "AlarmID").AsInteger(), -1);  // no scratch alarm
  TPlannerEventValues read;
  bool repeating = false;
  int alarm = 0;
  ASSERT_TRUE(ReadPlannerEvent(master, read, repeating, alarm));
  EXPECT_EQ(read.From, Day(2026, 5, 4));
  EXPECT_EQ(read.To, Day(2026, 5, 8));
  EXPECT_EQ(read.LegendID, 5);
  EXPECT_EQ(read.Notes, "Hall B, stand 12");
  EXPECT_TRUE(repeating);
  EXPECT_EQ(alarm, -1);
  values.LegendID = 6;
  EXPECT_TRUE(WritePlannerEvent(master, values, false));
  EXPECT_EQ(MasterValue(master, "LegendID").AsInteger(), 6);
  EXPECT_FALSE(MasterValue(master, "Repeating").AsBoolean());
  // No master has the ID 9999; writing to it must report false rather than append a row.
  EXPECT_FALSE(WritePlannerEvent(9999, values, false));
  EXPECT_FALSE(ReadPlannerEvent(9999, read, repeating, alarm));
}

TEST_F(PlannerRecordsTest, ADayRowLeadsToItsEventAndOccurrence) {
  const TRecurrenceFields rule = WeeklyRule(Day(2026, 3, 2), 2);
  const int weekly = AddEvent(3, Day(2026, 3, 2), Day(2026, 3, 3), &rule);
  // AddEvent stores the rule but writes just the first block, so the later weeks are added by
  // hand: 2-3, 9-10 and 16-17 March.
  AddBlock(weekly, Day(2026, 3, 9), Day(2026, 3, 10));
  AddBlock(weekly, Day(2026, 3, 16), Day(2026, 3, 17));
  const int single = AddEvent(1, Day(2026, 3, 20), Day(2026, 3, 20));
  // A block's second day is picked because its own date, 10 March, differs from its occurrence's
  // start, 9 March; a lookup that returned the row's own day would be caught.
  const int second_day = DetailOn(weekly, Day(2026, 3, 10));
  EXPECT_EQ(PlannerMasterOfDetail(second_day), weekly);
  EXPECT_EQ(PlannerMasterOfDetail(-1), -1);
  EXPECT_EQ(PlannerMasterOfDetail(9999), -1);
  EXPECT_TRUE(IsPlannerEventRepeating(second_day));
  EXPECT_FALSE(IsPlannerEventRepeating(DetailOn(single, Day(2026, 3, 20))));
  EXPECT_FALSE(IsPlannerEventRepeating(-1));
  TDateTime start = 1, end = 1;
  EXPECT_TRUE(PlannerOccurrenceOfDetail(second_day, start, end));
  EXPECT_EQ(start, Day(2026, 3, 9));
  EXPECT_EQ(end, Day(2026, 3, 10));
  // start still holds 9 March from the call before, so the 0 checked next proves that a failed
  // lookup clears it.
  EXPECT_FALSE(PlannerOccurrenceOfDetail(-1, start, end));
  EXPECT_EQ(start, 0);
  EXPECT_TRUE(IsFirstPlannerOccurrence(DetailOn(weekly, Day(2026, 3, 3)), weekly));
  EXPECT_FALSE(IsFirstPlannerOccurrence(second_day, weekly));
  EXPECT_FALSE(IsFirstPlannerOccurrence(second_day, 9999));
  // Three blocks of two days make six day rows; the count goes by first-day rows, hence 3.
  EXPECT_EQ(PlannerOccurrenceCount(second_day), 3);
  EXPECT_EQ(PlannerOccurrenceCount(DetailOn(single, Day(2026, 3, 20))), 1);
  EXPECT_EQ(PlannerLatestDate(weekly), Day(2026, 3, 17));
  EXPECT_EQ(PlannerLatestDate(9999), 0);
  EXPECT_TRUE(HasPlannerOccurrenceBefore(weekly, Day(2026, 3, 9)));
  // The comparison is strict: the block that begins on 2 March itself does not count as earlier.
  EXPECT_FALSE(HasPlannerOccurrenceBefore(weekly, Day(2026, 3, 2)));
}

TEST_F(PlannerRecordsTest, DeletingAnEventTakesItsRowsAlarmAndLinksOnly) {
  const int category = AddCategory("Work");
  const int alarm = AddAlarm("Fair");
  const int fair = AddEvent(6, Day(2026, 6, 1), Day(2026, 6, 3), nullptr, kUser, alarm);
  // This event lies inside the other's 1-3 June and shares its category, so a deletion that went
  // by date or category instead of by master would take its rows too.
  const int other = AddEvent(1, Day(2026, 6, 2), Day(2026, 6, 2));
  Link(fair, category);
  Link(other, category);
  DeletePlannerEventRows(fair);
  EXPECT_EQ(IDs(M().tblPlannerMaster), std::vector<int>{other});
  EXPECT_TRUE(DayRows(fair).empty());
  EXPECT_EQ(DayRows(other).size(), 1u);
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{other, category}}));
}

TEST_F(PlannerRecordsTest, ThePageReadsTheUsersDaysInOrderAndFreeTimeEverybodys) {
  // The later event is added first, so the order checked below cannot be mere insertion order.
  const int late = AddEvent(2, Day(2026, 3, 10), Day(2026, 3, 11));
  const int early = AddEvent(1, Day(2026, 3, 1), Day(2026, 3, 2));
  const int others = AddEvent(3, Day(2026, 3, 5), Day(2026, 3, 5), nullptr, kOtherUser);
  const std::vector<TPlannerDayRow> rows = ReadPlannerDayRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].MasterID, early);
  EXPECT_EQ(rows[0].EventDate, Day(2026, 3, 1));
  EXPECT_EQ(rows[1].InstanceID, 2);
  EXPECT_EQ(rows[2].MasterID, late);
  EXPECT_EQ(rows[2].LegendID, 2);
  EXPECT_EQ(rows[2].DetailID, DetailOn(late, Day(2026, 3, 10)));
  EXPECT_EQ(rows[3].DetailStartDate, Day(2026, 3, 10));
  EXPECT_EQ(rows[3].DetailEndDate, Day(2026, 3, 11));
  EXPECT_FALSE(rows[3].Repeating);
  std::vector<TDateTime> days = AllPlannerEventDays();
  // The days are promised in no order, so they are sorted before one is picked: 1, 2, 5, 10, 11
  // March puts the 5th at index 2.
  std::sort(days.begin(), days.end());
  EXPECT_EQ(days.size(), 5u);
  EXPECT_EQ(days[2], Day(2026, 3, 5));  // the other user's day counts
  (void)others;
}

TEST_F(PlannerRecordsTest, TheFilterRowIsReadOnlyWhileItIsOn) {
  int type = -5;
  std::string categories = "untouched";
  EXPECT_FALSE(GetPlannerFilter(type, categories));
  EXPECT_EQ(type, -5);
  EXPECT_EQ(categories, "untouched");
  EXPECT_EQ(PlannerFilterLegendID(), 0);
  SavePlannerFilter(true, 3, "4,9");
  EXPECT_TRUE(GetPlannerFilter(type, categories));
  EXPECT_EQ(type, 3);
  EXPECT_EQ(categories, "4,9");
  EXPECT_EQ(PlannerFilterLegendID(), 3);
  // The row keeps type 3 while the filter is off, yet PlannerFilterLegendID must give 0. The
  // single row at the end shows that the second save rewrote the first.
  SavePlannerFilter(false, 3, "");
  EXPECT_FALSE(GetPlannerFilter(type, categories));
  EXPECT_EQ(PlannerFilterLegendID(), 0);
  EXPECT_EQ(RowCount(M().tblPlannerFilter), 1);
}

TEST_F(PlannerRecordsTest, TheUsersTypeNamesAreReplacedWholeAndCutToTheColumn) {
  shell_test::AddRow(M().tblPlannerLegend, {{"ResourceID", Variant(kOtherUser)},
                                            {"LegendID", Variant(1)},
                                            {"LegendDescription", Variant("Theirs")}});
  WritePlannerLegendRows({{1, "Holiday"}, {2, "Travel"}});
  EXPECT_EQ(ReadPlannerLegendRows(),
            (std::vector<std::pair<int, std::string>>{{1, "Holiday"}, {2, "Travel"}}));
  // The literal is split because a hex escape takes in every hex digit that follows, and the d and
  // e would become part of \xA4.
  const std::string long_name = "Tr\xC3\xA4" "de fairs of the northern regions";  // 35 bytes
  // The second name is 31 bytes plus a two-byte character, 33 in all. A cut at 32 would halve that
  // character, so 31 bytes remain.
  WritePlannerLegendRows({{6, long_name}, {7, std::string(31, 'x') + "\xC3\xA4"}});
  EXPECT_EQ(ReadPlannerLegendRows(),
            (std::vector<std::pair<int, std::string>>{{6, long_name.substr(0, 32)},
                                                      {7, std::string(31, 'x')}}));
  // Two rows from the last write plus the other user's one: the first write's two are gone.
  EXPECT_EQ(RowCount(M().tblPlannerLegend), 3);  // the other user's row stays
}

}  // namespace
