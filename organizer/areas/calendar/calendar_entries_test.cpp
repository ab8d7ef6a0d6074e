// The calendar list's entries: how each kind looks, the task rules, and what a reload loads
// from a real organizer database for each switch, the event filter and the other user.
#include "organizer/areas/calendar/calendar_entries.h"

#include "organizer/areas/calendar/calendar_test_support.h"
#include "platform/gui/locale_forms_test_support.h"

namespace {

using namespace calendar_test;

// "yyyy-mm-dd hh:nn/duration/tag/image/text" of an entry.
std::string Describe(const TFEAppointment& e) {
  return FormatDateTime("yyyy-mm-dd hh:nn", e.Start) + "/" + std::to_string(e.Duration) + "/" +
         std::to_string(e.Tag) + "/" + std::to_string(e.ImageIndex) + "/" + e.Text;
}

std::vector<std::string> Describe(const std::vector<TFEAppointment>& entries) {
  std::vector<std::string> texts;
  for (const TFEAppointment& e : entries) texts.push_back(Describe(e));
  return texts;
}

std::vector<std::string> Describe(const TFEAppointmentList& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i) texts.push_back(Describe(list.Items(i)));
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(CalendarEntryTest, EachKindHasItsTagImageAndText) {
  TShowThroughSettings plain;
  TShowThroughSettings marked;
  marked.EntityType = marked.Icons = true;
  const TDateTime day = Day(2026, 3, 4) + 0.5;
  EXPECT_EQ(Describe(AppointmentEntry(12, day, Day(1899, 12, 30) + 0.375, 45, "Dentist", plain)),
            "2026-03-04 09:00/45/12/-1/Dentist");
  EXPECT_EQ(Describe(AppointmentEntry(12, day, 0.375, 45, "Dentist", marked)),
            "2026-03-04 09:00/45/12/4/Dentist");  // own appointments carry no prefix
  EXPECT_EQ(Describe(ExpenseEntry(day, "Rent", 1234.5, plain)),
            "2026-03-04 00:00/1/-6/-1/Rent ($1,234.50)");
  EXPECT_EQ(Describe(ExpenseEntry(day, "Rent", 500, marked)),
            "2026-03-04 00:00/1/-6/0/EXP: Rent ($500.00)");
  EXPECT_EQ(Describe(AnniversaryEntry(day, "Birthday", marked)),
            "2026-03-04 00:00/1/-5/1/ANN: Birthday");
  EXPECT_EQ(Describe(PlannerEntry(day, "Trip", 2, marked)), "2026-03-04 00:00/1/-4/2/PLN: Trip (Day 2)");
  EXPECT_EQ(Describe(PlannerEntry(day, "Trip", 2, plain)), "2026-03-04 00:00/1/-4/-1/Trip (Day 2)");
  EXPECT_TRUE(ExpenseEntry(day, "Rent", 1, plain).IsDayNote());
}

// What the calendar shows through of other areas comes in the user's forms: the money of an
// expense, the due date of a task.
TEST(CalendarEntryTest, MoneyAndDatesInTheUsersForms) {
  TShowThroughSettings plain;
  const TDateTime day = Day(2026, 3, 4);
  const TCalendarTask garden{Day(2026, 5, 1), Day(2026, 5, 5), 2, 40, "Garden"};
  const struct {
    const char* locale;
    const char* expense;
    const char* task;
  } cases[] = {
      {"de_DE.UTF-8", "Rent (1.234,50 \xE2\x82\xAC)", "Garden (Due 05.05.2026, PR 2, 40%)"},
      {"en_US.UTF-8", "Rent ($1,234.50)", "Garden (Due 5/5/2026, PR 2, 40%)"},
      {"fr_FR.UTF-8", "Rent (1\xE2\x80\xAF" "234,50 \xE2\x82\xAC)", "Garden (Due 05/05/2026, PR 2, 40%)"},
  };
  for (const auto& c : cases) {
    TScopedLocaleForms forms(c.locale);
    EXPECT_EQ(ExpenseEntry(day, "Rent", 1234.5, plain).Text, c.expense);
    EXPECT_EQ(TaskEntries(garden, Day(2026, 5, 3), plain).back().Text, c.task);
  }
}

TEST(TaskEntriesTest, OpenAndCompletedTasksOnTheirDaysAndToday) {
  TShowThroughSettings show;
  TShowThroughSettings completed;
  completed.TasksCompleted = true;
  TCalendarTask garden{Day(2026, 5, 1), Day(2026, 5, 5), 2, 40, "Garden"};
  TCalendarTask today_only{Day(2026, 5, 3), Day(2026, 5, 3), 1, 0, "Call"};
  TCalendarTask done{Day(2026, 5, 1), Day(2026, 5, 5), 3, 100, "Taxes"};
  const struct {
    const char* name;
    TCalendarTask task;
    TDateTime today;
    TShowThroughSettings show;
    std::vector<std::string> entries;
  } cases[] = {
      {"seen inside its span", garden, Day(2026, 5, 3), show,
       {"2026-05-01 00:00/1/-2/-1/Garden (Starts today, due 05/05/2026, PR 2)",
        "2026-05-05 00:00/1/-2/-1/Garden (Due today, PR 2)",
        "2026-05-03 00:00/1/-2/-1/Garden (Due 05/05/2026, PR 2, 40%)"}},
      {"seen after its due date", garden, Day(2026, 5, 7) + 0.9, show,
       {"2026-05-01 00:00/1/-2/-1/Garden (Starts today, due 05/05/2026, PR 2)",
        "2026-05-05 00:00/1/-2/-1/Garden (Due today, PR 2)",
        "2026-05-07 00:00/1/-2/-1/Garden (Due 05/05/2026, PR 2, 40%, OVERDUE)"}},
      {"seen on its start", garden, Day(2026, 5, 1), show,
       {"2026-05-01 00:00/1/-2/-1/Garden (Starts today, due 05/05/2026, PR 2)",
        "2026-05-05 00:00/1/-2/-1/Garden (Due today, PR 2)"}},
      {"start and due on one day", today_only, Day(2026, 5, 9), show,
       {"2026-05-03 00:00/1/-2/-1/Call (Starts today, due today, PR 1)"}},
      {"completed, not shown", done, Day(2026, 5, 3), show, {}},
      {"completed, shown", done, Day(2026, 5, 3), completed,
       {"2026-05-01 00:00/1/-2/-1/Taxes (Starts today, due 05/05/2026, PR 3)",
        "2026-05-05 00:00/1/-2/-1/Taxes (Completed today)"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(TaskEntries(c.task, c.today, c.show)), c.entries) << c.name;

  TShowThroughSettings marked;
  marked.EntityType = marked.Icons = true;
  EXPECT_EQ(Describe(TaskEntries(today_only, Day(2026, 5, 9), marked)),
            std::vector<std::string>{"2026-05-03 00:00/1/-2/3/TSK: Call (Starts today, due today, PR 1)"});
}

class CalendarReloadTest : public CalendarDatabaseTest {
 protected:
  CalendarReloadTest() {
    shell_test::AddSampleRows(M(), kUser);  // every kind in March 2026; appointment 1 "Dentist"
    shell_test::AddSampleRows(M(), kOtherUser);
    all.Expenses = all.Anniversaries = all.Planner = all.Tasks = all.TasksCompleted = true;
  }
  void Load(const TCalendarReload& reload, const TShowThroughSettings& show) {
    LoadCalendarEntries(list, reload, show, Day(2026, 3, 4));
  }
  static TCalendarReload Every() { return {true, true, true, true, true, true}; }

  TFEAppointmentList list;
  TShowThroughSettings all;
};

TEST_F(CalendarReloadTest, AFullReloadShowsTheUsersItemsOfEveryKind) {
  Load(Every(), all);
  EXPECT_EQ(Describe(list), (std::vector<std::string>{
                                "2026-03-01 00:00/1/-2/-1/Taxes (Starts today, due 20/03/2026, PR 1)",
                                "2026-03-01 00:00/1/-6/-1/Rent ($500.00)",
                                "2026-03-02 00:00/1/-2/-1/Garden (Starts today, due 10/03/2026, PR 2)",
                                "2026-03-02 09:00/30/1/-1/Dentist",
                                "2026-03-04 00:00/1/-2/-1/Garden (Due 10/03/2026, PR 2, 50%)",
                                "2026-03-04 00:00/1/-4/-1/Trip (Day 1)",
                                "2026-03-05 00:00/1/-4/-1/Trip (Day 2)",
                                "2026-03-06 00:00/1/-5/-1/Birthday",
                                "2026-03-09 09:00/30/2/-1/Dentist",
                                "2026-03-10 00:00/1/-2/-1/Garden (Due today, PR 2)",
                                "2026-03-20 00:00/1/-2/-1/Taxes (Completed today)",
                                "2026-04-01 00:00/1/-6/-1/Rent ($500.00)",
                            }));
}

TEST_F(CalendarReloadTest, EachSwitchReplacesItsOwnKindOnly) {
  TShowThroughSettings none;
  Load(Every(), none);  // no show-through kind is let through
  EXPECT_EQ(list.Count(), 2);
  Load(Every(), all);
  const int full = list.Count();

  // Reloading one kind twice keeps one set of it.
  for (int pass = 0; pass < 2; ++pass) {
    Load({false, false, true, false, false, false}, all);
    Load({false, true, false, false, false, false}, all);
    Load({false, false, false, false, false, true}, all);
  }
  EXPECT_EQ(list.Count(), full);

  // A switch whose kind is not let through neither loads nor removes it.
  TShowThroughSettings no_expenses = all;
  no_expenses.Expenses = false;
  Load({false, false, true, false, false, false}, no_expenses);
  EXPECT_EQ(list.Count(), full);

  // The events switch replaces the own occurrences: a deleted one goes.
  DeleteEventDetails(1);
  Load({false, true, false, false, false, false}, all);
  EXPECT_EQ(list.Count(), full - 2);
  Load({true, false, false, false, false, false}, all);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CalendarReloadTest, TheEventFilterShowsTheAppointmentsOfItsCategoriesOnly) {
  TShowThroughSettings none;
  const int lunch = AddAppointment("Lunch", {Day(2026, 3, 3)});
  const int work = AddCategory("Work");
  const int gym = AddAppointment("Gym", {Day(2026, 3, 5)});
  Link(gym, work);
  auto shown = [&] {
    Load(Every(), none);
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Items(i).Text);
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  const std::vector<std::string> everything = {"Dentist", "Dentist", "Gym", "Lunch"};
  EXPECT_EQ(shown(), everything);
  SaveEventFilter(true, "1");  // the sample rows link the dentist to category 1
  EXPECT_EQ(shown(), (std::vector<std::string>{"Dentist", "Dentist"}));
  SaveEventFilter(true, "1," + std::to_string(work));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Dentist", "Dentist", "Gym"}));
  SaveEventFilter(true, "");  // on, but no category ticked: every appointment
  EXPECT_EQ(shown(), everything);
  SaveEventFilter(false, std::to_string(work));
  EXPECT_EQ(shown(), everything);
  EXPECT_FALSE(M().qryGeneric.Active());  // the filter's lookup is closed after the reload
  (void)lunch;
}

TEST_F(CalendarReloadTest, IconsAndKindPrefixesFollowTheSettings) {
  all.EntityType = all.Icons = true;
  Load(Every(), all);
  for (int i = 0; i < list.Count(); ++i) {
    const TFEAppointment& e = list.Items(i);
    SCOPED_TRACE(e.Text);
    switch (e.Tag) {
      case kExpenseEntryTag: EXPECT_EQ(e.ImageIndex, kExpenseImage); EXPECT_EQ(e.Text.substr(0, 5), "EXP: "); break;
      case kAnniversaryEntryTag: EXPECT_EQ(e.ImageIndex, kAnniversaryImage); EXPECT_EQ(e.Text.substr(0, 5), "ANN: "); break;
      case kPlannerEntryTag: EXPECT_EQ(e.ImageIndex, kPlannerImage); EXPECT_EQ(e.Text.substr(0, 5), "PLN: "); break;
      case kTaskEntryTag: EXPECT_EQ(e.ImageIndex, kTaskImage); EXPECT_EQ(e.Text.substr(0, 5), "TSK: "); break;
      default: EXPECT_EQ(e.ImageIndex, kAppointmentImage); EXPECT_EQ(e.Text, "Dentist");
    }
  }
}

// Items of every kind over three years (2025 to 2027) and a little beyond, for user kUser,
// and one appointment of another user.
class CalendarDaysTest : public CalendarDatabaseTest {
 protected:
  CalendarDaysTest() {
    using shell_test::AddRow;
    const Variant u(kUser);
    auto day = [](TDateTime d) { return Variant::FromDateTime(d); };
    // A weekly appointment, a monthly one and single ones at the years' edges.
    std::vector<TDateTime> weekly, monthly;
    for (TDateTime d = Day(2025, 1, 6); d < Day(2028, 1, 1); d += 7) weekly.push_back(d);
    for (int y = 2025; y <= 2027; ++y)
      for (int m = 1; m <= 12; ++m) monthly.push_back(Day(y, m, 31 > DaysInMonth(y, m) ? DaysInMonth(y, m) : 31));
    AddAppointment("Weekly", weekly);
    AddAppointment("Month end", monthly);
    for (TDateTime d : {Day(2024, 12, 31), Day(2025, 1, 1), Day(2026, 2, 28), Day(2026, 12, 31),
                        Day(2027, 1, 1), Day(2029, 6, 1)})
      AddAppointment("Single " + DayText(d), {d});
    AddAppointment("Not mine", {Day(2026, 6, 1)}, nullptr, kOtherUser);
    const int expense = AddRow(M().tblExpenseMaster, {{"ResourceID", u}, {"ExpenseDate", day(Day(2025, 1, 15))},
                                                      {"Description", Variant("Rent")}, {"Amount", Variant(500.0)},
                                                      {"Repeating", Variant(true)}});
    for (int y = 2025; y <= 2027; ++y)
      for (int m = 1; m <= 12; ++m)
        AddRow(M().tblExpenseDetail, {{"ExpenseMasterID", Variant(expense)}, {"ExpenseDate", day(Day(y, m, 15))}});
    const int anniversary = AddRow(M().tblAnniversaryMaster, {{"ResourceID", u}, {"Title", Variant("Birthday")},
                                                              {"StartDate", day(Day(1990, 1, 1))},
                                                              {"CalculateAge", Variant(true)}});
    for (int y = 2020; y <= 2030; ++y)
      AddRow(M().tblAnniversaryDetail, {{"AnniversaryMasterID", Variant(anniversary)}, {"EventDate", day(Day(y, 1, 1))}});
    AddRow(M().tblPlannerLegend, {{"ResourceID", u}, {"LegendID", Variant(2)}, {"LegendDescription", Variant("Trip")}});
    const int planner = AddRow(M().tblPlannerMaster, {{"ResourceID", u}, {"LegendID", Variant(2)},
                                                      {"StartDate", day(Day(2026, 12, 30))},
                                                      {"EndDate", day(Day(2027, 1, 2))}, {"Repeating", Variant(false)}});
    for (int i = 0; i < 4; ++i)
      AddRow(M().tblPlannerDetail, {{"PlannerMasterID", Variant(planner)}, {"EventDate", day(Day(2026, 12, 30) + i)},
                                    {"StartDate", day(Day(2026, 12, 30))}, {"EndDate", day(Day(2027, 1, 2))},
                                    {"InstanceID", Variant(i + 1)}, {"ParentID", Variant(-1)}});
    // Open tasks whose start, due date and today's progress fall in different years.
    AddRow(M().tblTasks, {{"ResourceID", u}, {"Description", Variant("Report")}, {"StartDate", day(Day(2025, 11, 3))},
                          {"DueDate", day(Day(2027, 2, 1))}, {"Priority", Variant(1)},
                          {"PercentComplete", Variant(20)}, {"FromOutlook", Variant(false)}});
    AddRow(M().tblTasks, {{"ResourceID", u}, {"Description", Variant("Done")}, {"StartDate", day(Day(2026, 3, 3))},
                          {"DueDate", day(Day(2026, 3, 9))}, {"CompleteDate", day(Day(2026, 3, 8))},
                          {"Priority", Variant(2)}, {"PercentComplete", Variant(100)}, {"FromOutlook", Variant(false)}});
    all.Expenses = all.Anniversaries = all.Planner = all.Tasks = all.TasksCompleted = true;
  }

  // The half-year calendars of Date's year.
  static std::vector<TDaySpan> YearOfDate(TDateTime date) {
    const int y = YearOf(date);
    return {{Day(y, 1, 1), Day(y, 6, 30)}, {Day(y, 7, 1), Day(y, 12, 31)}};
  }
  // The entries of list on the days of span, described and sorted.
  static std::vector<std::string> On(const TFEAppointmentList& list, const TDaySpan& span) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i)
      if (span.Holds(list.Items(i).Start)) texts.push_back(Describe(list.Items(i)));
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  static constexpr TCalendarReload kEvery{true, true, true, true, true, true};

  TShowThroughSettings all;
  const TDateTime today = Day(2026, 5, 20);
};

// The views draw the same entries from the list holding some days as from one holding all,
// wherever they are placed and however they got there: by a day, a week, a month, a year,
// across the years' edges and with the half-year calendars on another year than the views.
TEST_F(CalendarDaysTest, EveryViewShowsWhatALoadOfAllDaysShows) {
  TFEAppointmentList everything;
  LoadCalendarEntries(everything, kEvery, all, today);
  const struct {
    const char* move;
    TDateTime date;
    int calendar_year;  // 0: the date's own
  } placements[] = {
      {"start", Day(2026, 5, 20), 0},          {"next day", Day(2026, 5, 21), 0},
      {"next week", Day(2026, 5, 28), 0},      {"next month", Day(2026, 6, 28), 0},
      {"year's last day", Day(2026, 12, 31), 0}, {"into the next year", Day(2027, 1, 1), 0},
      {"back a day", Day(2026, 12, 31), 0},    {"a leap-free February", Day(2026, 2, 28), 0},
      {"back a year", Day(2025, 1, 1), 0},     {"year before any item", Day(2024, 12, 31), 0},
      {"calendars on 2027", Day(2025, 3, 10), 2027},
      {"far ahead", Day(2029, 6, 1), 0},
  };
  TFEAppointmentList list;
  TCalendarListDays days;
  days.Reload(list, kEvery, all, today, CalendarViewDays(placements[0].date, YearOfDate(placements[0].date)));
  for (const auto& p : placements) {
    SCOPED_TRACE(p.move);
    const std::vector<TDaySpan> calendars =
        YearOfDate(p.calendar_year ? Day(p.calendar_year, 1, 1) : p.date);
    const TDaySpan needed = CalendarViewDays(p.date, calendars);
    days.Cover(list, all, today, needed);
    EXPECT_TRUE(days.Loaded().Covers(needed));
    // The two day views, the week views, the month view's six weeks from the Sunday or
    // Monday before the first, and each half-year calendar with the days of its first and
    // last month's neighbours.
    const TDateTime first = Day(YearOf(p.date), MonthOf(p.date), 1);
    std::vector<TDaySpan> views = {{p.date - 1, p.date + 1}, {p.date - 6, p.date + 6}, {first - 6, first + 41}};
    for (const TDaySpan& half : calendars) views.push_back({half.From - 6, half.To + 14});
    for (const TDaySpan& view : views) {
      EXPECT_EQ(On(list, view), On(everything, view)) << DayText(view.From) << " - " << DayText(view.To);
      EXPECT_TRUE(days.Loaded().Covers(view));
    }
    EXPECT_FALSE(On(list, needed).empty());
    // The list holds the views' days with a margin, not every day.
    EXPECT_LT(list.Count(), everything.Count());
  }
}

// A load of some days holds, in the same order, the entries a load of all days holds on them:
// spans whose ends fall on the days of a monthly expense, a yearly anniversary and a planner
// event across a year's edge, a single day, and days without any entry.
TEST_F(CalendarDaysTest, ALoadOfSomeDaysHoldsTheEntriesOfAllDaysOnThem) {
  TFEAppointmentList everything;
  LoadCalendarEntries(everything, kEvery, all, today);
  const TDaySpan spans[] = {
      {Day(2026, 3, 15), Day(2026, 4, 15)},   {Day(2026, 3, 16), Day(2026, 4, 14)},
      {Day(2026, 12, 31), Day(2027, 1, 1)},   {Day(2026, 12, 20), Day(2027, 1, 20)},
      {Day(2025, 1, 15), Day(2025, 1, 15)},   {Day(2024, 11, 1), Day(2024, 12, 30)},
      {Day(2020, 1, 1), Day(2030, 12, 31)},
  };
  for (const TDaySpan& span : spans) {
    SCOPED_TRACE(DayText(span.From) + " - " + DayText(span.To));
    std::vector<std::string> expected;
    for (int i = 0; i < everything.Count(); ++i)
      if (span.Holds(everything.Items(i).Start)) expected.push_back(Describe(everything.Items(i)));
    TFEAppointmentList list;
    LoadCalendarEntries(list, kEvery, all, today, span);
    std::vector<std::string> loaded;
    for (int i = 0; i < list.Count(); ++i) loaded.push_back(Describe(list.Items(i)));
    EXPECT_EQ(loaded, expected);
  }
}

TEST_F(CalendarDaysTest, ViewDaysHoldTheMonthGridAndTheCalendarsNeighbouringDays) {
  const struct {
    TDateTime date;
    std::vector<TDaySpan> calendars;
    TDaySpan days;
  } cases[] = {
      // Six weeks of the month view start at most six days before the first and end at
      // most 41 days after it.
      {Day(2026, 2, 14), {}, {Day(2026, 1, 25), Day(2026, 3, 14)}},
      {Day(2026, 12, 31), {}, {Day(2026, 11, 24), Day(2027, 1, 14)}},
      {Day(2026, 5, 20) + 0.7, YearOfDate(Day(2026, 5, 20)), {Day(2025, 12, 18), Day(2027, 1, 14)}},
      {Day(2026, 5, 20), {{Day(2028, 1, 1), Day(2028, 6, 30)}}, {Day(2026, 4, 24), Day(2028, 7, 14)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DayText(c.date));
    const TDaySpan days = CalendarViewDays(c.date, c.calendars);
    EXPECT_EQ(DayText(days.From), DayText(c.days.From));
    EXPECT_EQ(DayText(days.To), DayText(c.days.To));
  }
}

TEST_F(CalendarDaysTest, ReloadsKeepToTheLoadedDaysUntilTheViewsLeaveThem) {
  auto count = [](const TFEAppointmentList& list, auto kind) {
    int n = 0;
    for (int i = 0; i < list.Count(); ++i) n += kind(list.Items(i).Tag);
    return n;
  };
  auto expenses = [](int tag) { return tag == kExpenseEntryTag; };
  auto own = [](int tag) { return tag >= 0; };
  TFEAppointmentList list;
  TCalendarListDays days;
  const TDaySpan may = CalendarViewDays(Day(2026, 5, 20), {});
  EXPECT_FALSE(days.Cover(list, all, today, may));  // nothing loaded yet: nothing to keep
  // The first load brings every kind, whatever the switches asked.
  days.Reload(list, {false, true, false, false, false, false}, all, today, may);
  EXPECT_GT(count(list, expenses), 0);
  const int loaded = list.Count();
  EXPECT_FALSE(days.Cover(list, all, today, CalendarViewDays(Day(2026, 6, 2), {})));

  // A change inside the loaded days reaches the list by its kind's own reload.
  AddAppointment("New", {Day(2026, 6, 2)});
  days.Reload(list, {false, true, false, false, false, false}, all, today, may);
  EXPECT_EQ(list.Count(), loaded + 1);
  const TDaySpan before = days.Loaded();

  // Views moved beyond the loaded days: every kind comes anew for the new days only.
  const TDaySpan next_year = CalendarViewDays(Day(2027, 3, 1), YearOfDate(Day(2027, 3, 1)));
  EXPECT_TRUE(days.Cover(list, all, today, next_year));
  EXPECT_TRUE(days.Loaded().Covers(next_year));
  EXPECT_FALSE(days.Loaded().Covers(before));
  EXPECT_GT(count(list, expenses), 0);
  for (int i = 0; i < list.Count(); ++i) EXPECT_TRUE(days.Loaded().Holds(list.Items(i).Start));

  // Another list starts afresh with every kind.
  TFEAppointmentList other;
  EXPECT_FALSE(days.Cover(other, all, today, may));
  days.Reload(other, {false, false, true, false, false, false}, all, today, may);
  EXPECT_GT(count(other, own), 0);
  EXPECT_TRUE(days.Loaded().Covers(may));
}

}  // namespace
