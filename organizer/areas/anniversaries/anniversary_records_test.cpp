// The anniversaries area's rows on a real organizer database: storing new and edited
// anniversaries with their yearly dates and categories, the rows of a year through the
// filter, deleting, and the filter row.
#include "organizer/areas/anniversaries/anniversary_records.h"

#include <QLineEdit>

#include "organizer/areas/anniversaries/anniversaries_test_support.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/organizer_schema.h"
#include "platform/gui/check_list_edit.h"

namespace {

using namespace anniversary_test;

// Runs the functions that store, read, filter and delete anniversaries against database tables and
// checks the rows they leave behind. Tests seed rows with helpers such as AddAnniversary,
// AddCategory and Link, call one of those functions, and read the outcome back through
// MasterValue, Dates, Links and IDs. They share the tables reached through M(), the category
// chooser in Globals, and the fixture's now, which is passed in as today. Rows that must stay
// untouched are often seeded next to the ones under test, so a write or delete that reaches too
// far shows up.
class AnniversaryRecordsTest : public AnniversaryDatabaseTest {};

// Values chosen so that what storing does to them is visible: blanks around the title, a start in
// the middle of a day, and a count and until date that the NoEnd duration does not use.
TAnniversaryValues Birthday() {
  TAnniversaryValues v;
  v.Title = "  Leap birthday  ";
  v.Notes = "Cake";
  v.IconIndex = 3;
  v.CalculateAge = true;
  // Half a day on top of the date, that is noon; the stored start must have lost it.
  v.StartDate = Day(2000, 2, 29) + 0.5;
  v.Duration = TAnniversaryDuration::NoEnd;
  v.Count = 4;
  v.UntilDate = Day(2001, 2, 28);
  return v;
}

TEST_F(AnniversaryRecordsTest, ANewAnniversaryIsStoredTrimmedWithItsYearlyDates) {
  // False with -1 stores a new anniversary, and the returned ID is what the lookups below go by.
  const int master = StoreAnniversary(Birthday(), false, -1, now);
  EXPECT_EQ(MasterValue(master, "Title").AsString(), "Leap birthday");
  EXPECT_EQ(MasterValue(master, "ResourceID").AsInteger(), kUser);
  EXPECT_EQ(MasterValue(master, "IconIndex").AsInteger(), 3);
  EXPECT_TRUE(MasterValue(master, "CalculateAge").AsBoolean());
  EXPECT_EQ(DayText(MasterValue(master, "StartDate").AsDateTime()), "2000-02-29");
  EXPECT_EQ(MasterValue(master, "StartDate").AsDateTime(), Day(2000, 2, 29));  // the whole day
  // The single duration value is stored as three flags, of which just the chosen one may be set.
  EXPECT_TRUE(MasterValue(master, "DurationNoEnd").AsBoolean());
  EXPECT_FALSE(MasterValue(master, "DurationEndAfter").AsBoolean());
  EXPECT_FALSE(MasterValue(master, "DurationUntil").AsBoolean());
  EXPECT_EQ(MasterValue(master, "DurationEndAfterCount").AsInteger(), 4);
  // The until date is kept whatever the duration.
  EXPECT_EQ(DayText(MasterValue(master, "DurationUntilDate").AsDateTime()), "2001-02-28");
  const std::vector<std::string> dates = Dates(master);
  // NoEnd runs to 31 December 2034, ten years past the 2024 of now, so 2000 to 2034 inclusive
  // gives 35 dates.
  ASSERT_EQ(dates.size(), 35u);
  EXPECT_EQ(dates.front(), "2000-02-29");
  EXPECT_EQ(dates[1], "2001-02-28");
  EXPECT_EQ(dates.back(), "2034-02-28");
  TAnniversaryValues read;
  // Starts at 0 so that the -1 expected below, meaning no alarm, must have been written by
  // ReadAnniversary.
  int alarm = 0;
  ASSERT_TRUE(ReadAnniversary(master, read, alarm));
  EXPECT_EQ(read.Title, "Leap birthday");
  EXPECT_EQ(read.Duration, TAnniversaryDuration::NoEnd);
  EXPECT_EQ(alarm, -1);
}

TEST_F(AnniversaryRecordsTest, EditingRewritesTheMasterAndItsDatesAndReplacesTheLinks) {
  const int work = AddCategory("Work");
  const int family = AddCategory("Family");
  // Two dates are seeded and three are expected after the edit, so leftover or doubled rows would
  // both be noticed.
  const int master = AddAnniversary("Old", Day(2020, 5, 10), {Day(2020, 5, 10), Day(2021, 5, 10)});
  const int other = AddAnniversary("Other", Day(2020, 1, 1), {Day(2020, 1, 1)});
  Link(master, work);
  TAnniversaryValues v;
  v.Title = "Wedding";
  v.StartDate = Day(2020, 5, 10);
  v.Duration = TAnniversaryDuration::EndAfter;
  // Two years after 10 May 2020 is 10 May 2022, hence three dates. The until date on the start day
  // would give just one if it were used by mistake.
  v.Count = 2;
  v.UntilDate = Day(2020, 5, 10);
  // The chooser of an open dialog ticks Family only.
  QLineEdit edit;
  AttachCategoryDropDown(&edit, nullptr);
  LoadRecordCategories(etAnniversary, master);
  // Positions follow the order the categories were added in here: 0 is Work, 1 is Family.
  Globals.CategoryEdit->SetChecked(0, false);
  Globals.CategoryEdit->SetChecked(1, true);
  // The categories are not among the arguments; the ticks reach the store through
  // Globals.CategoryEdit.
  EXPECT_EQ(StoreAnniversary(v, true, master, now), master);
  EXPECT_EQ(MasterValue(master, "Title").AsString(), "Wedding");
  EXPECT_TRUE(MasterValue(master, "DurationEndAfter").AsBoolean());
  EXPECT_FALSE(MasterValue(master, "DurationNoEnd").AsBoolean());
  EXPECT_EQ(Dates(master), (std::vector<std::string>{"2020-05-10", "2021-05-10", "2022-05-10"}));
  EXPECT_EQ(Dates(other), std::vector<std::string>{"2020-01-01"});
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{master, family}}));
  // The line edit is local to this test, so the global pointer to the chooser attached to it is
  // cleared before the edit is destroyed.
  Globals.CategoryEdit = nullptr;
}

TEST_F(AnniversaryRecordsTest, AMasterGoneWhileEditingGetsNoDatesPointingAtIt) {
  TAnniversaryValues v;
  v.Title = "Gone";
  v.StartDate = Day(2024, 7, 1);
  v.Duration = TAnniversaryDuration::Until;
  v.UntilDate = Day(2024, 7, 1);
  // A date row for ID 99 without a master acts as a marker: it would vanish if the store cleared
  // the old dates, and gain 2024-07-01 beside it if new ones were written.
  AppendAnniversaryDates(99, {Day(2023, 1, 1)});
  EXPECT_EQ(StoreAnniversary(v, true, 99, now), 99);
  EXPECT_TRUE(IDs(M().tblAnniversaryMaster).empty());
  EXPECT_EQ(Dates(99), std::vector<std::string>{"2023-01-01"}) << "nothing written for a row that is gone";
}

TEST_F(AnniversaryRecordsTest, TheRowsOfAYearAreTheUsersInDateOrderThroughTheFilter) {
  const int family = AddCategory("Family");
  // Anna is added before the wedding but falls later in the year, so the expected order must come
  // from the dates and not from the IDs. Her 2023 and 2025 dates must stay out.
  const int anna = AddAnniversary("Anna", Day(1990, 6, 15), {Day(2023, 6, 15), Day(2024, 6, 15), Day(2025, 6, 15)},
                                  true, 2);
  const int wedding = AddAnniversary("Wedding", Day(2010, 3, 2), {Day(2024, 3, 2)});
  AddAnniversary("Someone else's", Day(2000, 1, 1), {Day(2024, 1, 1)}, false, 0, kOtherUser);
  Link(anna, family);
  std::vector<TAnniversaryRow> rows = AnniversaryRowsOfYear(2024);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].MasterID, wedding);
  EXPECT_EQ(rows[0].Text, "Wedding - 02/03/2024");
  EXPECT_EQ(rows[0].ImageIndex, -1);
  EXPECT_EQ(rows[1].MasterID, anna);
  EXPECT_EQ(rows[1].Text, "Anna - 15/06/2024 (34 yrs)");
  // The row's image counts from zero while the stored icon counts from one: icon 2 gives image 1,
  // and no icon gives -1.
  EXPECT_EQ(rows[1].ImageIndex, 1);
  EXPECT_EQ(DayText(rows[1].Date), "2024-06-15");

  // The filter on with Family: only Anna; on without categories, or off: both.
  SaveAnniversaryFilter(true, std::to_string(family));
  rows = AnniversaryRowsOfYear(2024);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].MasterID, anna);
  // The rows come back as a vector, so the query must not be left open once they are read.
  EXPECT_FALSE(M().qryGeneric.Active());
  SaveAnniversaryFilter(true, "");
  EXPECT_EQ(AnniversaryRowsOfYear(2024).size(), 2u);
  SaveAnniversaryFilter(false, std::to_string(family));
  EXPECT_EQ(AnniversaryRowsOfYear(2024).size(), 2u);
  // Three saves leave one row, so saving again rewrites the user's filter instead of adding
  // another.
  EXPECT_EQ(RowCount(M().tblAnniversaryFilter), 1);
  std::string categories;
  // The result tells whether the filter is on; the category list is handed back even when it is
  // off.
  EXPECT_FALSE(GetAnniversaryFilter(categories));
  EXPECT_EQ(categories, std::to_string(family));
}

TEST_F(AnniversaryRecordsTest, NoFilterRowMeansUnfilteredWithCategoriesUntouched) {
  // A marker value: with no row stored, the output argument must keep what the caller put there.
  std::string categories = "kept";
  EXPECT_FALSE(GetAnniversaryFilter(categories));
  EXPECT_EQ(categories, "kept");
}

TEST_F(AnniversaryRecordsTest, DeletingRemovesTheMasterItsDatesLinksAndAlarmOnly) {
  const int family = AddCategory("Family");
  const int alarm = AddAlarm("Buy flowers");
  const int anna = AddAnniversary("Anna", Day(1990, 6, 15), {Day(2024, 6, 15), Day(2025, 6, 15)}, true, 0, kUser,
                                  alarm);
  const int wedding = AddAnniversary("Wedding", Day(2010, 3, 2), {Day(2024, 3, 2)});
  Link(anna, family);
  // Both anniversaries share the category, so deleting links by category instead of by master
  // would also lose this one.
  Link(wedding, family);
  EXPECT_EQ(AnniversaryTitle(anna), "Anna");
  DeleteAnniversaryRows(anna);
  EXPECT_EQ(IDs(M().tblAnniversaryMaster), std::vector<int>{wedding});
  EXPECT_TRUE(Dates(anna).empty());
  EXPECT_EQ(Dates(wedding), std::vector<std::string>{"2024-03-02"});
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{wedding, family}}));
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
  // Asking for the title of an ID that no longer exists gives an empty text.
  EXPECT_EQ(AnniversaryTitle(anna), "");
}

}  // namespace
