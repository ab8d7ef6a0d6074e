// The contents of the two task lists on a real organizer database: the active list through
// every kind of filter criterion and in its order, the completed list in its order and
// untouched by the filter, and the bounds the filter gives the active query.
#include "organizer/areas/tasks/task_lists.h"

#include <gtest/gtest.h>

#include "organizer/areas/tasks/tasks_test_support.h"

namespace {

using namespace tasks_test;

// Type 7 stands for a comparison the switch does not know: the dates still apply, but the
// percentage stays at 0 to 100. With the filter off, both the dates and the percentage must be
// ignored.
TEST(ActiveTaskRangeTest, TheFilterGivesTheQueryItsBounds) {
  const TDateTime from = Day(2026, 3, 1), to = Day(2026, 3, 31);
  const struct {
    bool filtered;
    int type, percent;
    TActiveTaskRange range;
  } cases[] = {
      {false, 2, 40, {Day(1900, 1, 1), Day(2100, 12, 31), 0, 100}},
      {true, 0, 40, {from, to, 40, 100}},  // greater than or equal
      {true, 1, 40, {from, to, 0, 40}},    // less than or equal
      {true, 2, 40, {from, to, 40, 40}},   // equal
      {true, 7, 40, {from, to, 0, 100}},   // an unknown comparison: no bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The added half day puts the start at noon; the expected range begins at midnight, which
    // shows that the time is cut off.
    EXPECT_EQ(ActiveTaskRange({c.filtered, from + 0.5, to, c.type, c.percent, 0, ""}), c.range);
  }
}

TEST(TaskListCaptionTest, DatesInTheShortFormatAndNoneEmpty) {
  // A day below 13 makes a swap of day and month visible: 9 March must not read as 03/09.
  EXPECT_EQ(TaskListCaption(Day(2026, 3, 9)), "09/03/2026");
  EXPECT_EQ(TaskListCaption(0), "");
}

// The fixture fills the database with tasks that sit on either side of each limit, so one data set
// serves the active and the completed list. Changing a date, priority or percentage here shifts
// the expected lists below.
class TaskListsTest : public TasksDatabaseTest {
 protected:
  TaskListsTest() {
    // Work must be added before Home: the filters below write the category IDs as the literal
    // texts 1 and 2.
    work = AddCategory("Work");
    home = AddCategory("Home");
    const TDateTime s = Day(2026, 3, 1);
    // The values are description, start, due date, percentage and priority, then optionally
    // completion date and user. The returned ID is kept only where a category is linked later.
    const int taxes = AddTask({"Taxes", s, Day(2026, 3, 10), 40, 1});
    const int garden = AddTask({"Garden", s, Day(2026, 3, 10), 0, 7});
    AddTask({"Passport", s, Day(2026, 3, 20), 60, 7});
    const int attic = AddTask({"Attic", s, Day(2026, 3, 5), 0, 3});
    // Ink ties with Taxes on due date and priority and is added after it, so only ordering by
    // description puts it first.
    AddTask({"Ink", s, Day(2026, 3, 10), 40, 1});
    // Boundary is due on the last day of the unfiltered range, Far future one day after it, and
    // Old history one day before it begins.
    AddTask({"Boundary", s, Day(2100, 12, 31), 20, 5});
    AddTask({"Far future", s, Day(2101, 1, 1), 20, 5});
    AddTask({"Old history", Day(1899, 6, 1), Day(1899, 12, 31), 20, 5});
    AddTask({"Report", s, Day(2026, 3, 8), 100, 2, Day(2026, 3, 7)});
    // Fence and Report were completed on the same day. Fence is expected first although it is
    // added later and falls due a day later.
    const int fence = AddTask({"Fence", s, Day(2026, 3, 9), 100, 1, Day(2026, 3, 7)});
    AddTask({"Winter tyres", s, Day(2026, 2, 1), 100, 1, Day(2026, 2, 1)});
    // The two tasks of the other user would fit the lists by date and percentage, so they show up
    // at once if the restriction to the current user is lost.
    AddTask({"Theirs", s, Day(2026, 3, 10), 0, 7, 0, kOtherUser});
    AddTask({"Theirs done", s, Day(2026, 3, 10), 100, 7, Day(2026, 3, 7), kOtherUser});
    LinkTask(taxes, work);
    LinkTask(garden, home);
    LinkTask(attic, home);
    // Attic carries both categories and must still appear only once under a filter that names
    // both.
    LinkTask(attic, work);
    LinkTask(fence, work);
  }

  // Comparing descriptions alone checks both selection and order, and a failure prints readable
  // names.
  static std::vector<std::string> Descriptions(const std::vector<TTaskListItem>& lines) {
    std::vector<std::string> texts;
    for (const TTaskListItem& line : lines) texts.push_back(line.Description);
    return texts;
  }

  int work = 0, home = 0;
};

TEST_F(TaskListsTest, ActiveTasksThroughEachKindOfCriterion) {
  using Texts = std::vector<std::string>;
  // 5 March comes first, then 10 March with priority 1 (Ink, Taxes) and 7 (Garden), then 20 March
  // and the end of 2100.
  const Texts everything = {"Attic", "Ink", "Taxes", "Garden", "Passport", "Boundary"};
  const TDateTime from = Day(2026, 3, 1), to = Day(2100, 12, 31), tenth = Day(2026, 3, 10);
  const struct {
    const char* name;
    TTaskFilter filter;
    Texts expected;
  } cases[] = {
      {"filter off: its criteria do not apply", {false, tenth, tenth, 2, 40, 7, "1"}, everything},
      {"everything open", {true, from, to, 0, 0, 0, ""}, everything},
      {"equal 40", {true, from, to, 2, 40, 0, ""}, {"Ink", "Taxes"}},
      {"at most 0", {true, from, to, 1, 0, 0, ""}, {"Attic", "Garden"}},
      {"at least 60", {true, from, to, 0, 60, 0, ""}, {"Passport"}},
      {"at least 100: completed tasks are never active", {true, from, to, 0, 100, 0, ""}, {}},
      {"priority 7", {true, from, to, 0, 0, 7, ""}, {"Garden", "Passport"}},
      {"one due day, both ends included", {true, tenth, tenth, 0, 0, 0, ""}, {"Ink", "Taxes", "Garden"}},
      {"to before from", {true, Day(2026, 3, 20), Day(2026, 3, 5), 0, 0, 0, ""}, {}},
      {"before 1900", {true, Day(1899, 1, 1), Day(1899, 12, 31), 0, 0, 0, ""}, {"Old history"}},
      {"category Work", {true, from, to, 0, 0, 0, "1"}, {"Attic", "Taxes"}},
      {"category Home or Work", {true, from, to, 0, 0, 0, "2,1"}, {"Attic", "Taxes", "Garden"}},
      {"category Home with priority 7", {true, from, to, 0, 0, 7, "2"}, {"Garden"}},
      {"category and percent", {true, from, to, 2, 40, 0, "1"}, {"Taxes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass saves over the previous filter, so after the first pass the existing row is
    // updated.
    SaveTaskFilter(c.filter);
    EXPECT_EQ(Descriptions(ActiveTaskItems()), c.expected);
    // The category query must be closed again after each case, whether or not the filter named
    // categories.
    EXPECT_FALSE(M().qryGeneric.Active());
  }
}

// No filter is saved in this test, so ActiveTaskItems falls back to its default range.
TEST_F(TaskListsTest, WithoutAFilterRowTasksDueFrom1900To2100AreActive) {
  const std::vector<TTaskListItem> lines = ActiveTaskItems();
  EXPECT_EQ(Descriptions(lines),
            (std::vector<std::string>{"Attic", "Ink", "Taxes", "Garden", "Passport", "Boundary"}));
  // Ordered by due date, then priority, then description; each line with its own values.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(DayText(lines[0].Date), "2026-03-05");
  EXPECT_EQ(lines[0].Priority, 3);
  // Looking the row up by the line's ID proves that ID and description come from the same task.
  EXPECT_EQ(TaskValue(lines[0].ID, "Description"), "Attic");
  EXPECT_EQ(DayText(lines[5].Date), "2100-12-31");
}

TEST_F(TaskListsTest, CompletedTasksLatestFirstWhateverTheFilter) {
  const std::vector<std::string> expected = {"Fence", "Report", "Winter tyres"};
  EXPECT_EQ(Descriptions(CompletedTaskItems()), expected);
  // No completed task here meets these dates or this priority, so the list would come back empty
  // if the filter were applied.
  SaveTaskFilter({true, Day(2030, 1, 1), Day(2030, 1, 1), 0, 0, 9, "2"});
  const std::vector<TTaskListItem> lines = CompletedTaskItems();
  EXPECT_EQ(Descriptions(lines), expected);
  ASSERT_EQ(lines.size(), 3u);
  // Fence is due on 9 March, so the 7th can only come from the completion date.
  EXPECT_EQ(DayText(lines[0].Date), "2026-03-07");  // the completion date
  EXPECT_EQ(lines[0].Priority, 1);
}

// The text is stored as given, and the error comes only when the list is built. Both queries must
// be closed afterwards, or the next caller would find one still open.
TEST_F(TaskListsTest, ATamperedCategoryListIsRefusedAndLeavesNoQueryOpen) {
  SaveTaskFilter({true, Day(2026, 1, 1), Day(2026, 12, 31), 0, 0, 0, "1) or (1=1"});
  EXPECT_THROW(ActiveTaskItems(), EConvertError);
  EXPECT_FALSE(M().qryGeneric.Active());
  EXPECT_FALSE(M().qryLoadActiveTasks.Active());
}

}  // namespace
