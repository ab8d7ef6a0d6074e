// Task rows and the task filter row on a real organizer database: what a new or rewritten
// task stores (the completion date only at 100 %), reading it back, deleting it with its
// links and alarm, other users' tasks left alone, and the filter row kept per user.
#include "organizer/areas/tasks/task_records.h"

#include <gtest/gtest.h>

#include "organizer/areas/tasks/tasks_test_support.h"

namespace {

using namespace tasks_test;

class TaskRecordsTest : public TasksDatabaseTest {};

// All three dates carry a part of a day, so every test that stores them also shows it being
// dropped. The completion date is filled in whatever the percentage is, which leaves the decision
// to store it to the routine under test.
TTaskValues Values(const std::string& description, int percent) {
  TTaskValues values;
  values.StartDate = Day(2026, 3, 2) + 0.7;  // a time of day is cut off
  values.DueDate = Day(2026, 3, 9) + 0.25;
  values.CompleteDate = Day(2026, 3, 5) + 0.5;
  values.PercentComplete = percent;
  values.Priority = 3;
  values.Description = description;
  values.Notes = "line one\nline two";
  return values;
}

TEST_F(TaskRecordsTest, ANewTaskStoresItsCompletionDateOnlyWhenCompleted) {
  // 99 is the case next to the boundary: it must still give null, since only exactly 100 counts as
  // completed.
  const struct {
    int percent;
    const char* complete_date;
  } cases[] = {{0, "null"}, {40, "null"}, {99, "null"}, {100, "2026-03-05"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    // Each round appends another row and the earlier ones stay, so the checks go by the returned
    // ID.
    const int id = AppendTask(Values("Taxes", c.percent));
    EXPECT_EQ(TaskValue(id, "ResourceID"), "7");
    EXPECT_EQ(TaskValue(id, "StartDate"), "2026-03-02");
    EXPECT_EQ(TaskValue(id, "DueDate"), "2026-03-09");
    EXPECT_EQ(TaskValue(id, "CompleteDate"), c.complete_date);
    EXPECT_EQ(TaskValue(id, "PercentComplete"), std::to_string(c.percent));
    EXPECT_EQ(TaskValue(id, "Priority"), "3");
    EXPECT_EQ(TaskValue(id, "Description"), "Taxes");
    EXPECT_EQ(TaskValue(id, "Notes"), "line one\nline two");
    EXPECT_EQ(TaskValue(id, "FromOutlook"), "False");
    EXPECT_EQ(TaskValue(id, "AlarmID"), "-1");  // no scratch alarm
  }
}

TEST_F(TaskRecordsTest, LoweringACompletedTaskKeepsItsOldCompletionDate) {
  const int id = AppendTask(Values("Taxes", 100));
  TTaskValues lowered = Values("Taxes again", 60);
  // A day other than the stored 5 March, so that a write which wrongly took it over at 60 percent
  // would show.
  lowered.CompleteDate = Day(2026, 4, 1);
  ASSERT_TRUE(WriteTask(id, lowered));
  EXPECT_EQ(TaskValue(id, "PercentComplete"), "60");
  EXPECT_EQ(TaskValue(id, "Description"), "Taxes again");
  EXPECT_EQ(TaskValue(id, "CompleteDate"), "2026-03-05");

  // Completing it again writes the new day.
  TTaskValues done = lowered;
  // The copy still carries 1 April, the day that was ignored a moment ago; only the percentage
  // differs now.
  done.PercentComplete = 100;
  ASSERT_TRUE(WriteTask(id, done));
  EXPECT_EQ(TaskValue(id, "CompleteDate"), "2026-04-01");
}

TEST_F(TaskRecordsTest, ReadingGivesTheCompletionDateOfCompletedTasksOnly) {
  // The open task's row does hold a completion date, 3 March. A read that ignored the 40 percent
  // would return it instead of leaving the caller's 4 March alone.
  const int open = AddTask({"Open", Day(2026, 3, 1), Day(2026, 3, 8), 40, 2, Day(2026, 3, 3)});
  const int done = AddTask({"Done", Day(2026, 3, 1), Day(2026, 3, 8), 100, 9, Day(2026, 3, 6), kUser, 12});
  TTaskValues values;
  values.CompleteDate = Day(2026, 3, 4);  // the dialog's today
  int alarm = 0;
  ASSERT_TRUE(ReadTask(open, values, alarm));
  EXPECT_EQ(values.Description, "Open");
  EXPECT_EQ(DayText(values.StartDate), "2026-03-01");
  EXPECT_EQ(DayText(values.DueDate), "2026-03-08");
  EXPECT_EQ(values.PercentComplete, 40);
  EXPECT_EQ(values.Priority, 2);
  EXPECT_EQ(DayText(values.CompleteDate), "2026-03-04");
  EXPECT_EQ(alarm, -1);
  // The same variables are used again, so 6 March and 12 must replace the 4 March and -1 left by
  // the first read.
  ASSERT_TRUE(ReadTask(done, values, alarm));
  EXPECT_EQ(DayText(values.CompleteDate), "2026-03-06");
  EXPECT_EQ(alarm, 12);
}

TEST_F(TaskRecordsTest, AnotherUsersTaskIsNeitherReadNorWrittenNorDeleted) {
  // The row exists but belongs to kOtherUser, so the refusals below come from the owner check and
  // not from a missing row.
  const int theirs = AddTask({"Theirs", Day(2026, 3, 1), Day(2026, 3, 2), 0, 5, 0, kOtherUser});
  TTaskValues values;
  int alarm = -1;
  EXPECT_FALSE(ReadTask(theirs, values, alarm));
  EXPECT_FALSE(WriteTask(theirs, Values("Mine now", 0)));
  EXPECT_FALSE(DeleteTaskRow(theirs));
  EXPECT_EQ(TaskDescription(theirs), "");
  EXPECT_EQ(TaskValue(theirs, "Description"), "Theirs");
  // An ID that no row has gives the same answers as another user's task; a caller cannot tell the
  // two apart.
  EXPECT_FALSE(ReadTask(9999, values, alarm));
  EXPECT_EQ(TaskDescription(9999), "");
}

TEST_F(TaskRecordsTest, DeletingATaskTakesItsLinksAndAlarmAlong) {
  // Both tasks are linked to this one category, so a delete that went by category instead of by
  // task would also lose Garden's link.
  const int work = AddCategory("Work");
  const int alarm = AddAlarm("Taxes due");
  const int other_alarm = AddAlarm("Garden");
  const int taxes = AddTask({"Taxes", Day(2026, 3, 1), Day(2026, 3, 20), 10, 1, 0, kUser, alarm});
  const int garden = AddTask({"Garden", Day(2026, 3, 1), Day(2026, 3, 20), 10, 1, 0, kUser, other_alarm});
  LinkTask(taxes, work);
  LinkTask(garden, work);
  EXPECT_EQ(TaskDescription(taxes), "Taxes");
  ASSERT_TRUE(DeleteTaskRow(taxes));
  EXPECT_EQ(IDs(M().tblTasks), std::vector<int>{garden});
  EXPECT_EQ(TaskLinks(), (std::vector<std::pair<int, int>>{{garden, work}}));
  EXPECT_EQ(IDs(M().tblAlarms), std::vector<int>{other_alarm});
  EXPECT_FALSE(DeleteTaskRow(taxes));
}

TEST_F(TaskRecordsTest, TheFilterRowIsKeptPerUserWithWholeDays) {
  // Odd starting values make it visible if a read without a row writes to any of them.
  TDateTime from = 1, to = 2;
  int type = 9, priority = 9, percent = 9;
  std::string categories = "untouched";
  EXPECT_FALSE(GetTaskFilter(from, to, type, categories, priority, percent));
  EXPECT_EQ(from, 1);
  EXPECT_EQ(categories, "untouched");
  EXPECT_EQ(type, 9);

  // The numbers are, in order, the percent type 2 (equal), the percentage 40 and the priority 7.
  TTaskFilter filter{true, Day(2026, 3, 1) + 0.6, Day(2026, 3, 31) + 0.2, 2, 40, 7, "3,12"};
  SaveTaskFilter(filter);
  filter.Filtered = false;
  filter.Categories = "12";
  SaveTaskFilter(filter);  // the same row again
  EXPECT_EQ(RowCount(M().tblTaskFilter), 1);
  // False has another cause here than above: the row exists and fills the values, but its Filtered
  // is off.
  EXPECT_FALSE(GetTaskFilter(from, to, type, categories, priority, percent));
  EXPECT_EQ(DayText(from), "2026-03-01");
  // Compared as a number, so the 0.6 of a day given to the filter must be gone.
  EXPECT_EQ(from, Day(2026, 3, 1));
  EXPECT_EQ(to, Day(2026, 3, 31));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(percent, 40);
  EXPECT_EQ(priority, 7);
  EXPECT_EQ(categories, "12");

  // Another user has a row of their own.
  shell_test::TGlobalsScope other(kOtherUser, db.folder.File("Settings.ini"));
  TTaskFilter theirs;
  // The first user's row is in the table already and must not be found for this user.
  EXPECT_FALSE(ReadTaskFilter(theirs));
  theirs.Filtered = true;
  SaveTaskFilter(theirs);
  EXPECT_EQ(RowCount(M().tblTaskFilter), 2);
  // ReadTaskFilter reports whether there is a row, unlike GetTaskFilter, whose result is the
  // Filtered value.
  EXPECT_TRUE(ReadTaskFilter(theirs));
}

}  // namespace
