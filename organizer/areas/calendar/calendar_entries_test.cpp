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
      {"de_DE.UTF-8", "Rent (1.234,50 \xE2\x82\xAC)", "Garden (Due 05.05.26, PR 2, 40%)"},
      {"en_US.UTF-8", "Rent ($1,234.50)", "Garden (Due 5/5/26, PR 2, 40%)"},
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

}  // namespace
