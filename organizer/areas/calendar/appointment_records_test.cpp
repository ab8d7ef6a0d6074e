// The calendar area's rows: durations and proposed starts, appointments written and read,
// occurrences, the lookups by occurrence, deleting a single appointment and the event filter.
#include "organizer/areas/calendar/appointment_records.h"

#include "organizer/areas/calendar/calendar_test_support.h"
#include "organizer/shell/core/categories.h"

namespace {

using namespace calendar_test;

// The odd values show that minutes are cut and not rounded: 1.33 hours are 79.8 minutes and give
// 79, and 0.29 hours are 17.4 and give 17. The range ends of the dialog, 0.25 and 24, are covered
// too.
TEST(DurationMinutesTest, HoursAreCutToWholeMinutes) {
  const struct {
    double hours;
    int minutes;
  } cases[] = {{1, 60}, {1.5, 90}, {0.25, 15}, {24, 1440}, {0.1, 6}, {1.33, 79}, {0.29, 17}};
  for (const auto& c : cases) EXPECT_EQ(DurationMinutes(c.hours), c.minutes) << c.hours;
}

using AppointmentRecordsTest = CalendarDatabaseTest;

// Follows one row through appending, reading and rewriting. The raw columns are checked first, so
// a mistake made alike in writing and reading could not hide.
TEST_F(AppointmentRecordsTest, AnAppointmentIsWrittenAndReadBackAsTheDialogShowsIt) {
  TAppointmentValues values;
  values.Date = Day(2026, 3, 4) + 0.7;  // a time part in the date is dropped
  values.StartTime = Day(2026, 1, 1) + EncodeTime(14, 35, 0, 0);  // a date part is dropped
  values.Hours = 1.5;
  values.Description = "Dentist";
  values.Notes = "Bring the card\nand the letter";
  const int id = AppendAppointment(values, true);
  EXPECT_EQ(MasterValue(id, "ResourceID").AsInteger(), kUser);
  EXPECT_EQ(MasterValue(id, "EventDate").AsDateTime(), Day(2026, 3, 4));
  EXPECT_DOUBLE_EQ(MasterValue(id, "StartTime").AsDateTime(), EncodeTime(14, 35, 0, 0));
  // 1.5 hours are stored as 90 minutes.
  EXPECT_EQ(MasterValue(id, "Duration").AsInteger(), 90);
  EXPECT_EQ(MasterValue(id, "IconIndex").AsInteger(), -1);
  EXPECT_FALSE(MasterValue(id, "FromOutlook").AsBoolean());
  EXPECT_TRUE(MasterValue(id, "Repeating").AsBoolean());
  EXPECT_EQ(MasterValue(id, "AlarmID").AsInteger(), -1);  // no scratch alarm: no alarm

  TAppointmentValues read;
  // Both variables start with values other than the expected ones, so the checks below prove that
  // the read filled them.
  bool repeating = false;
  int alarm = 0;
  ASSERT_TRUE(ReadAppointment(id, read, repeating, alarm));
  EXPECT_EQ(read.Date, Day(2026, 3, 4));
  // The time is compared as hours and minutes, which is what the dialog shows.
  EXPECT_EQ(FormatDateTime("hh:nn", read.StartTime), "14:35");
  EXPECT_DOUBLE_EQ(read.Hours, 1.5);
  EXPECT_EQ(read.Description, values.Description);
  EXPECT_EQ(read.Notes, values.Notes);
  EXPECT_TRUE(repeating);
  EXPECT_EQ(alarm, -1);

  values.Description = "";  // accepted as it stands
  values.Hours = 0.25;
  // The same row is rewritten with Repeating turned from true to false, and 0.25 hours becomes 15
  // minutes.
  ASSERT_TRUE(WriteAppointment(id, values, false));
  EXPECT_EQ(MasterValue(id, "Description").AsString(), "");
  EXPECT_EQ(MasterValue(id, "Duration").AsInteger(), 15);
  EXPECT_FALSE(MasterValue(id, "Repeating").AsBoolean());
  // The table holds one master, so this ID does not exist; writing and reading both report that
  // with false.
  EXPECT_FALSE(WriteAppointment(id + 100, values, false));
  EXPECT_FALSE(ReadAppointment(id + 100, read, repeating, alarm));
}

// One repeating appointment on 2, 3 and 4 March and a single one on 9 March give each lookup a
// hit, a miss, or both.
TEST_F(AppointmentRecordsTest, LookupsByOccurrenceGiveTheirNoneValuesForUnknownIds) {
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 2));
  const int master = AddAppointment("Standup", Days(Day(2026, 3, 2), 3), &rule);
  const int single = AddAppointment("Lunch", {Day(2026, 3, 9)});
  const int first = DetailOn(master, Day(2026, 3, 2)), third = DetailOn(master, Day(2026, 3, 4));
  EXPECT_EQ(EventMasterIDOfDetail(third), master);
  EXPECT_EQ(EventMasterIDOfDetail(-2), -1);  // a show-through entry's tag
  EXPECT_EQ(EventMasterIDOfDetail(9999), -1);
  EXPECT_EQ(EventDetailDate(third), Day(2026, 3, 4));
  EXPECT_EQ(EventDetailDate(9999), 0);
  EXPECT_TRUE(IsEventRepeating(master));
  EXPECT_FALSE(IsEventRepeating(single));
  EXPECT_FALSE(IsEventRepeating(9999));
  // Starts with other text, so that the lookup is seen to replace it.
  std::string text = "old";
  EventDescription(single, text);
  EXPECT_EQ(text, "Lunch");
  // The variable holds "Lunch" by now; an unknown master must clear it and not leave the old
  // description standing.
  EventDescription(9999, text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(IsFirstEventOccurrence(first, master));
  EXPECT_FALSE(IsFirstEventOccurrence(third, master));
  // An occurrence that does not exist counts as not the first, although the master does exist.
  EXPECT_FALSE(IsFirstEventOccurrence(9999, master));
  // The series covers three days from 2 March, so its last day is 4 March.
  EXPECT_EQ(EventLatestDate(master), Day(2026, 3, 4));
  EXPECT_EQ(EventLatestDate(9999), 0);
  EXPECT_EQ(EventDetailCount(master), 3);
  DeleteEventDetails(master);
  EXPECT_EQ(EventDetailCount(master), 0);
  // Deleting by master leaves the occurrences of another appointment alone.
  EXPECT_EQ(Occurrences(single), std::vector<std::string>{"2026-03-09"});
}

// Three appointments set the bounds: the one to delete with alarm and link, one of another user
// with an alarm, and one of the same user that must keep its link.
TEST_F(AppointmentRecordsTest, DeletingASingleAppointmentTakesItsAlarmAndLinksAlong) {
  const int category = AddCategory("Health");
  const int alarm = AddAlarm("Dentist in an hour");
  const int dentist = AddAppointment("Dentist", {Day(2026, 3, 4)}, nullptr, kUser,
                                     EncodeTime(9, 0, 0, 0), alarm);
  Link(dentist, category);
  const int other_alarm = AddAlarm("Other", kOtherUser);
  const int others = AddAppointment("Other's", {Day(2026, 3, 4)}, nullptr, kOtherUser,
                                    EncodeTime(9, 0, 0, 0), other_alarm);
  const int kept = AddAppointment("Kept", {Day(2026, 3, 5)});
  Link(kept, category);

  DeleteSingleAppointment(dentist);
  // The rows that remain are compared as whole lists, so deleting too much fails just as deleting
  // too little does.
  EXPECT_EQ(IDs(M().tblEventMaster), (std::vector<int>{others, kept}));
  EXPECT_TRUE(Occurrences(dentist).empty());
  EXPECT_EQ(IDs(M().tblAlarms), std::vector<int>{other_alarm});
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{kept, category}}));

  // Another user's appointment is out of reach: its master and alarm stay.
  DeleteSingleAppointment(others);
  EXPECT_EQ(IDs(M().tblEventMaster), (std::vector<int>{others, kept}));
  EXPECT_EQ(IDs(M().tblAlarms), std::vector<int>{other_alarm});
}

// Covers the way a repeating appointment ends: its occurrences are gone first, then the master is
// removed through the table, which takes the alarm along.
TEST_F(AppointmentRecordsTest, DeletingTheMasterThroughTheTableTakesItsAlarmAndLinksAlong) {
  const int category = AddCategory("Work");
  const int alarm = AddAlarm("Standup");
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 2));
  const int master = AddAppointment("Standup", Days(Day(2026, 3, 2), 2), &rule, kUser,
                                    EncodeTime(9, 0, 0, 0), alarm);
  Link(master, category);
  // This order is the one DeleteAppointmentMaster is meant for: it is used once no occurrence is
  // left.
  DeleteEventDetails(master);
  DeleteAppointmentMaster(master);
  EXPECT_TRUE(IDs(M().tblEventMaster).empty());
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
  EXPECT_TRUE(Links().empty());
}

// Goes through three states: no row at all, a row of another user alone, and a row of the user's
// own.
TEST_F(AppointmentRecordsTest, TheEventFilterRowIsTheUsersOwn) {
  std::string categories = "untouched";
  EXPECT_FALSE(GetEventFilter(categories));
  EXPECT_EQ(categories, "untouched");
  shell_test::AddRow(M().tblEventFilter, {{"ResourceID", Variant(kOtherUser)},
                                          {"Filtered", Variant(true)},
                                          {"Categories", Variant("9")}});
  // The other user's row is filtered with category "9"; neither value may reach this user.
  EXPECT_FALSE(GetEventFilter(categories));
  SaveEventFilter(true, "3,12");
  EXPECT_TRUE(GetEventFilter(categories));
  EXPECT_EQ(categories, "3,12");
  // With the filter off the result is false, yet the stored categories are still read, so "3,12"
  // gives way to the empty text.
  SaveEventFilter(false, "");
  EXPECT_FALSE(GetEventFilter(categories));
  EXPECT_EQ(categories, "");
  EXPECT_EQ(RowCount(M().tblEventFilter), 2);  // the user's row was edited, not added again
}

}  // namespace
