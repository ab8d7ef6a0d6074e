// The records of chosen categories on a real organizer database: which items of the six
// areas are listed (each once, only the user's own, planner entries only with the user's own
// legend), the texts of their columns, and the order of the columns' sorts.
#include "organizer/shell/core/show_all_by_category.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/list_sort.h"
#include "organizer/shell/core/organizer_schema.h"
#include "platform/core/date_time.h"

namespace {

using shell_test::AddRow;
using shell_test::Day;

// The test database is opened for kUser. Rows and links stored under kOther are there to be left
// out of the lists.
constexpr int kUser = 7;
constexpr int kOther = 8;

using Row = std::vector<std::string>;  // Type, image, Date, Description, Other, Repeating

// Puts a row into plain texts so that one EXPECT_EQ compares whole lists, order included, and
// prints them when they differ. The picture index becomes text to fit; Description stands at index
// 3, which a test below reads by number.
Row Shown(const TShowAllRow& row) {
  return {row.Type, std::to_string(row.ImageIndex), row.Date, row.Description, row.Other,
          row.Repeating};
}

// Each test gets its own fixture and so its own database, filled anew by SetUp. The data is laid
// out so that each rule of the listing has a row that would appear, vanish or repeat if the rule
// broke. The expected lists depend on the order in which SetUp adds the rows.
class ShowAllByCategoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TdbMod& m = db.module;
    const Variant u(kUser);
    // The links below and the lists in the tests name these categories by number, so a new name
    // belongs at the end.
    for (const char* name : {"Health", "Work", "Home"})  // IDs 1, 2, 3
      AddRow(m.tblCategories, {{"ResourceID", u}, {"CategoryName", Variant(name)}});
    struct Contact { const char* first; const char* last; const char* company; const char* job; std::vector<int> categories; };
    // Ada is linked to two categories, so the list "1,2" reaches her twice and must still give one
    // row. Cy is only in category 3 and stays out of that list. Bob has neither company nor job,
    // which leaves his further detail empty, while Ada's company alone still brings out both
    // labels.
    for (const Contact& c : std::vector<Contact>{{"Ada", "Byron", "Engines", "", {1, 2}},
                                                 {"Bob", "Stone", "", "", {1}},
                                                 {"Cy", "Young", "", "Pitcher", {3}},
                                                 {"Dee", "Fox", "Acme", "Boss", {2}}}) {
      const int id = AddRow(m.tblContacts, {{"ResourceID", u}, {"FirstName", Variant(c.first)},
                                            {"LastName", Variant(c.last)},
                                            {"CompanyName", Variant(c.company)},
                                            {"Job_Position", Variant(c.job)}});
      // One link row for each category, all carrying the same contact ID.
      for (int category : c.categories) Link(etContact, kUser, id, category);
    }
    // AddRow gives back the ID of the new row, which the link then stores as its EntityID.
    Link(etAnniversary, kUser,
         AddRow(m.tblAnniversaryMaster, {{"ResourceID", u}, {"Title", Variant("Birthday")},
                                         {"StartDate", Day(1990, 3, 6)},
                                         {"DurationNoEnd", Variant(true)}}),
         1);
    // Dentist is added before Standup but starts an hour later on the same day. The expected list
    // has Dentist first, which shows that rows keep table order and are not sorted by time.
    Link(etAppointment, kUser,
         AddRow(m.tblEventMaster, {{"ResourceID", u}, {"EventDate", Day(2026, 3, 2)},
                                   {"StartTime", Variant::FromDateTime(EncodeTime(9, 0, 0, 0))},
                                   {"Duration", Variant(30)}, {"Description", Variant("Dentist")},
                                   {"Repeating", Variant(false)}}),
         2);
    // A repeating appointment of the user; between the two, the other user's repeating one
    // (whose ID is not linked for the user).
    AddRow(m.tblEventMaster, {{"ResourceID", Variant(kOther)}, {"EventDate", Day(2026, 3, 3)},
                              {"Description", Variant("Not mine")}, {"Repeating", Variant(true)},
                              {"RepeatTypeDaily", Variant(true)},
                              {"RepeatTypeDailyEvery", Variant(1)}});
    // The Day2 flag is the one that the expected repeat text shows as Monday.
    Link(etAppointment, kUser,
         AddRow(m.tblEventMaster, {{"ResourceID", u}, {"EventDate", Day(2026, 3, 2)},
                                   {"StartTime", Variant::FromDateTime(EncodeTime(8, 0, 0, 0))},
                                   {"Duration", Variant(15)}, {"Description", Variant("Standup")},
                                   {"Repeating", Variant(true)}, {"RepeatTypeWeekly", Variant(true)},
                                   {"RepeatTypeWeeklyEvery", Variant(1)},
                                   {"RepeatTypeWeeklyDay2", Variant(true)},
                                   {"RepeatDurationFrom", Day(2026, 3, 2)},
                                   {"RepeatDurationNoEnd", Variant(true)}}),
         1);
    Link(etExpense, kUser,
         AddRow(m.tblExpenseMaster, {{"ResourceID", u}, {"ExpenseDate", Day(2026, 3, 1)},
                                     {"Description", Variant("Rent")}, {"Reference", Variant("R1")},
                                     {"Vendor", Variant("Landlord")}, {"Repeating", Variant(false)}}),
         1);
    // Legend 2 is the user's own; legend 5 exists only among the other user's legends.
    AddRow(m.tblPlannerLegend, {{"ResourceID", u}, {"LegendID", Variant(2)},
                                {"LegendDescription", Variant("Trip")}});
    AddRow(m.tblPlannerLegend, {{"ResourceID", Variant(kOther)}, {"LegendID", Variant(5)},
                                {"LegendDescription", Variant("Not my legend")}});
    // The two entries differ only in their legend, and both are the user's own and linked to
    // category 1. Legend 2 supplies the description "Trip"; the entry with legend 5 must be
    // missing, not listed with the other user's text or an empty one.
    for (int legend : {2, 5})
      Link(etPlannerEvent, kUser,
           AddRow(m.tblPlannerMaster, {{"ResourceID", u}, {"LegendID", Variant(legend)},
                                       {"StartDate", Day(2026, 3, 4)}, {"EndDate", Day(2026, 3, 5)},
                                       {"Repeating", Variant(false)}}),
           1);
    // The start date goes to the Date column, and the due date and priority to the further detail.
    Link(etTask, kUser,
         AddRow(m.tblTasks, {{"ResourceID", u}, {"Description", Variant("Taxes")},
                             {"StartDate", Day(2026, 3, 1)}, {"DueDate", Day(2026, 3, 20)},
                             {"Priority", Variant(1)}}),
         2);
    // A task of the user that only the other user linked, and the other user's own contact
    // linked under the same category ID.
    Link(etTask, kOther,
         AddRow(m.tblTasks, {{"ResourceID", u}, {"Description", Variant("Garden")},
                             {"StartDate", Day(2026, 3, 2)}, {"Priority", Variant(2)}}),
         1);
    // Here the item and its link both belong to the other user, while Garden is the user's own and
    // only its link is not. A check of the item's owner alone would therefore let Garden through.
    Link(etContact, kOther,
         AddRow(m.tblContacts, {{"ResourceID", Variant(kOther)}, {"FirstName", Variant("Eve")},
                                {"LastName", Variant("Other")}}),
         1);
  }

  // Links an item to a category on behalf of user. The item's owner is not looked at, so a test
  // can link one user's item for another; type tells which area the item ID belongs to.
  void Link(int type, int user, int item, int category) {
    AddRow(db.module.tblCategoriesLookup, {{"EntityTypeID", Variant(type)},
                                           {"ResourceID", Variant(user)},
                                           {"EntityID", Variant(item)},
                                           {"CategoryID", Variant(category)}});
  }

  // Keeps the order in which LoadShowAllRows returns the rows, so the comparisons check that order
  // too.
  std::vector<Row> Load(const std::string& list) {
    std::vector<Row> rows;
    for (const TShowAllRow& row : LoadShowAllRows(list)) rows.push_back(Shown(row));
    return rows;
  }

  // LoadShowAllRows is given no database, so this one has to be alive whenever a test calls it. As
  // a member it exists before SetUp runs.
  shell_test::TOrganizerDatabase db{kUser};
};

// Nine rows are expected, compared in all their columns. Cy, the planner entry with legend 5,
// Garden, Eve and the appointment "Not mine" must be absent.
TEST_F(ShowAllByCategoryTest, TheUsersItemsOfTheChosenCategoriesAreaByAreaEachOnce) {
  // The dates inside the repeat texts are built with the "c" format here, so they follow the
  // program's date settings. Those of the Date column are written out as day/month/year.
  const std::string from = FormatDateTime("c", EncodeDate(1990, 3, 6));
  const std::string monday = FormatDateTime("c", EncodeDate(2026, 3, 2));
  EXPECT_EQ(Load("1,2"),
            (std::vector<Row>{
                {" Con", "75", "", "Ada Byron", "Company - Engines, Job Position - ", " -"},
                {" Con", "75", "", "Bob Stone", "", " -"},
                {" Con", "75", "", "Dee Fox", "Company - Acme, Job Position - Boss", " -"},
                {" Ann", "77", "06/03/1990", "Birthday", "",
                 "Yearly ( From: " + from + " To: No end date )"},
                {" Cal", "37", "02/03/2026", "Dentist", "Start Time - 09:00, Duration - 30", "None"},
                {" Cal", "37", "02/03/2026", "Standup", "Start Time - 08:00, Duration - 15",
                 "Weekly - every 1 weeks on Monday  ( From: " + monday + " To: No end date )"},
                {" Exp", "79", "01/03/2026", "Rent", "Reference - R1, Vendor - Landlord", "None"},
                {" Pla", "72", "04/03/2026", "Trip", "End Date - 05/03/2026", "None"},
                {" Tas", "76", "01/03/2026", "Taxes", "Due date - 20/03/2026, Priority - 1", " -"},
            }));
}

// Blanks around the numbers are accepted, and an ID without a category, such as 9, adds nothing.
// One part that is not a number empties the whole result: "1,x" gives no rows although category 1
// has items.
TEST_F(ShowAllByCategoryTest, ListsThatChooseNothingOrAreNotCategoryIDs) {
  struct Case {
    const char* list;
    std::vector<std::string> descriptions;
  } cases[] = {
      {"3", {"Cy Young"}},
      {" 3 , 9", {"Cy Young"}},
      {"9", {}},
      {"", {}},
      {"1,x", {}},
      {"1 or 1=1", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> descriptions;
    for (const Row& row : Load(c.list)) descriptions.push_back(row[3]);
    EXPECT_EQ(descriptions, c.descriptions) << c.list;
  }
}

// Sorts the same loaded rows again and again, each time from the order the previous sort left,
// then checks single comparisons on rows made by hand.
TEST_F(ShowAllByCategoryTest, SortsByAreaDateAndTextsInEitherDirectionWithUndatedRowsOutsideTheDates) {
  std::vector<TShowAllRow> rows = LoadShowAllRows("1,2");
  auto column = [&rows](int index) {
    std::vector<std::string> texts;
    for (const TShowAllRow& row : rows) texts.push_back(row.Column(index));
    return texts;
  };
  // The second argument of TListSort is false for ascending and true for descending.
  SortListRows(rows, TListSort(0, false), &CompareShowAllRows);
  EXPECT_EQ(column(0), (std::vector<std::string>{" Ann", " Cal", " Cal", " Con", " Con", " Con",
                                                 " Exp", " Pla", " Tas"}));
  SortListRows(rows, TListSort(2, true), &CompareShowAllRows);
  EXPECT_EQ(column(2), (std::vector<std::string>{"Trip", "Taxes", "Standup", "Rent", "Dentist",
                                                 "Dee Fox", "Bob Stone", "Birthday", "Ada Byron"}));

  // These dates are compared directly, in year-month-day form, where the loaded rows have
  // day/month/year. A date without a time counts as the start of its day, so 2026-03-01 comes
  // before 2026-03-01 10:00:00.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } dates[] = {
      {"2026-03-02", "2026-03-01", 1},
      {"1990-03-06", "2026-03-01", -1},
      {"2026-03-01", "2026-03-01 10:00:00", -1},
      {"2026-03-01", "2026-03-01", 0},
      {"", "2026-03-01", -1},
      {"2026-03-01", "no date", 1},
      {"", "no date", 0},
  };
  for (const Case& c : dates) {
    TShowAllRow a, b;
    a.Date = c.a;
    b.Date = c.b;
    EXPECT_EQ(CompareShowAllRows(a, b, 1), c.expected) << c.a << " / " << c.b;
  }
  TShowAllRow lower, upper;
  // By text, "06/03/1990" would lead this descending list, since "06" is above "04"; by date it is
  // the last of the dated rows. The three contacts have no date, rank lowest and so end up at the
  // bottom.
  SortListRows(rows, TListSort(1, true), &CompareShowAllRows);
  EXPECT_EQ(column(1), (std::vector<std::string>{"04/03/2026", "02/03/2026", "02/03/2026",
                                                 "01/03/2026", "01/03/2026", "06/03/1990", "", "",
                                                 ""}));

  // A comparison by character codes would put "Banana" first, because capitals come before small
  // letters there.
  lower.Other = "apple";
  upper.Other = "Banana";
  EXPECT_EQ(CompareShowAllRows(lower, upper, 3), -1) << "without regard to case";
  upper.Other = "APPLE";
  EXPECT_EQ(CompareShowAllRows(lower, upper, 3), 0);
}

}  // namespace
