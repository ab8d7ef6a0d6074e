// Tests of the alarm queries and of the queue's rebuild from the database.
#include "organizer/areas/alarms/alarm_queue_reload.h"

#include <tuple>

#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/alarm_sql.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/areas/alarms/alarms_test_support.h"
#include "platform/core/string_list.h"

namespace {

using namespace alarms_test;

// A queue entry as (id, kind, fire time as text); kind "a" alarm, "s" snooze, "q" reminder.
using Entry = std::tuple<int, std::string, std::string>;

// Turns the queue into comparable values in its own order. Its arrays count from 1, so the loop
// runs from 1 to Count.
std::vector<Entry> Entries(const TAlarmQueue& queue = AlarmQueue) {
  std::vector<Entry> entries;
  for (int i = 1; i <= queue.Count; ++i)
    entries.emplace_back(queue.ID[i], queue.IsSnooze[i] ? "s" : queue.IsQuickReminder[i] ? "q" : "a",
                         FormatDateTime("yyyy-mm-dd hh:nn:ss", queue.FireTime[i]));
  return entries;
}

class AlarmQueueReloadTest : public AlarmsDatabaseTest {};

TEST(AlarmSqlTest, TheAppointmentQueryLinesStandAsTheyAre) {
  // Supplies the user id that the query text must contain, 42.
  shell_test::TGlobalsScope globals(42, "");
  TStringList sql;
  // A line already in the list has to survive: BuildAlarmSQL appends and does not clear.
  sql.Add("kept");
  BuildAlarmSQL(sql, 1);
  const std::vector<std::string> expected = {
      "kept",
      "select m.Description, d.EventDate AlarmDate, a.ActivationTime, a.ActivationCountOffset, "
      "a.ActivationPeriodOffset, ",
      "a.TypeMessageEnabled, a.TypeKestrumEnabled, a.TypeSoundEnabled, a.TypeProgramEnabled, "
      "a.TypeEmailEnabled, ",
      "a.EntityTypeID, a.AlarmEnabled, a.ID ",
      "from EventMaster m, EventDetail d, Alarms a ",
      "where m.ResourceID = 42 ",
      "and m.AlarmID <> -1 ",
      "and m.AlarmID = a.ID",
      "and m.ID = d.EventMasterID"};
  // Stops here on a different length, since the loop below indexes both lists.
  ASSERT_EQ(sql.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < sql.Count(); ++i) EXPECT_EQ(sql[i], expected[i]) << i;
}

TEST(AlarmSqlTest, EveryKindHasItsQueryAndOtherKindsNone) {
  struct Case {
    int type;
    // The number of lines catches a condition added or lost; kinds 3 and 0 must add no line at
    // all.
    int lines;
    const char* from;
  } cases[] = {{1, 8, "from EventMaster m, EventDetail d, Alarms a "},
               {2, 7, "from Tasks m, Alarms a "},
               {4, 11, "from PlannerMaster m, PlannerDetail d, PlannerLegend l, Alarms a "},
               {5, 8, "from AnniversaryMaster m, AnniversaryDetail d, Alarms a "},
               {6, 8, "from ExpenseMaster m, ExpenseDetail d, Alarms a "},
               {3, 0, ""},
               {0, 0, ""}};
  for (const Case& c : cases) {
    TStringList sql;
    BuildAlarmSQL(sql, c.type);
    EXPECT_EQ(sql.Count(), c.lines) << c.type;
    // An empty list has no fourth line to look at. In the other kinds three lines of columns come
    // first, so index 3 is the from line.
    if (c.lines) {
      EXPECT_EQ(sql[3], c.from);
    }
  }
  TStringList planner;
  BuildAlarmSQL(planner, 4);
  // The last of the eleven lines keeps only the first day of an event, so one lasting three days
  // is read once and not three times.
  EXPECT_EQ(planner[10], "and d.InstanceID = 1 ");
}

TEST_F(AlarmQueueReloadTest, EveryKindsQueryReadsItsItemsWithTheirAlarms) {
  // All kinds share this alarm, so the same checks fit every row read below.
  TAlarmSpec alarm;
  alarm.Time = Time(9, 0);
  alarm.Count = 2;
  alarm.Period = apWeeks;
  alarm.Message = alarm.Email = true;
  AddAnniversary("Birthday", Day(2025, 6, 6), alarm);
  AddExpense("Rent", Day(2025, 6, 7), alarm);
  AddTask("Taxes", Day(2025, 6, 8), alarm);
  AddAppointment("Dentist", {Day(2025, 6, 9), Day(2025, 6, 16)}, alarm);
  AddPlannerEvent("Trip", Day(2025, 6, 10), 3, alarm);
  // Another user's appointment and an appointment that lost its alarm are not read.
  TAlarmSpec other = alarm;
  // Same day and same settings as the user's own appointment; only the owner differs.
  other.ResourceID = 8;
  AddAppointment("Not mine", {Day(2025, 6, 9)}, other);
  // An AlarmID of -1 marks an item without an alarm, which the query leaves out.
  RawRow(Module().tblEventMaster, {{"ResourceID", Variant(kUser)}, {"Description", Variant("None")},
                                   {"EventDate", Stamp(Day(2025, 6, 9))}, {"AlarmID", Variant(-1)}});

  std::vector<std::string> read;
  for (int type : kAlarmEntityTypes)
    ForEachAlarmRow(type, [&](const TAlarmRow& row) {
      EXPECT_EQ(row.EntityTypeID, type);
      EXPECT_EQ(row.ActivationTime, Time(9, 0));
      EXPECT_EQ(row.CountOffset, 2);
      EXPECT_EQ(row.PeriodOffset, apWeeks);
      EXPECT_TRUE(row.MessageEnabled && row.EmailEnabled && row.AlarmEnabled);
      EXPECT_FALSE(row.KestrumEnabled || row.SoundEnabled || row.ProgramEnabled);
      // The day is the item's own date, before the two weeks are taken off. The number is the
      // alarm's id: both dentist dates carry #4 because one alarm serves the whole series.
      read.push_back(row.Description + " " + FormatDateTime("dd", row.AlarmDate) + " #" +
                     std::to_string(row.ID));
    });
  // The first three kinds give one row each and keep their places; only the rows from the fourth
  // on are sorted.
  std::sort(read.begin() + 3, read.end());  // the engine's row order within one kind is its own
  EXPECT_EQ(read, (std::vector<std::string>{"Birthday 06 #1", "Rent 07 #2", "Taxes 08 #3",
                                            "Dentist 09 #4", "Dentist 16 #4", "Trip 10 #5"}));
}

// The reload reads the user's alarms (through their index) for the dates of the occurrences
// that can fire: another user's alarms neither widen them nor add firings, and a user without
// alarms has no kind's query run at all.
TEST_F(AlarmQueueReloadTest, TheDatesReadFollowTheUsersOwnAlarmsOnly) {
  // One week before 12 June at 13:00 is 5 June 13:00, inside the seven days from now.
  TAlarmSpec week_before;
  week_before.Time = Time(13, 0);
  week_before.Count = 1;
  week_before.Period = apWeeks;
  week_before.Message = week_before.MessageBox = true;
  const int own = AddAppointment("Review", {Day(2025, 6, 12)}, week_before);
  // A year before 3 June 2026 is 3 June 2025, so this alarm would fire inside the window too if it
  // were the user's.
  TAlarmSpec year_before = week_before;
  year_before.Period = apYears;
  year_before.ResourceID = 8;
  AddAppointment("Not mine", {Day(2026, 6, 3)}, year_before);

  const TFireRange week{now, now + kAlarmWindowDays};
  const TAlarmQuery query = AlarmRowsQuery(1, week);
  // Both bounds are optional and must be present before they are read below.
  ASSERT_TRUE(query.Low && query.High);
  // The user's only offset is one week, so the dates stay within 13 May to 22 June. Counting the
  // other user's year would push the upper bound into 2026.
  EXPECT_GT(*query.Low, now - 20) << "a year's offset of another user's alarm is not the user's";
  EXPECT_LT(*query.High, now + 20);
  ReloadAlarmQueue();
  EXPECT_EQ(Entries(), (std::vector<Entry>{{own, "a", "2025-06-05 13:00:00"}}));

  // This user has no alarms, so every kind's query must stay empty and nothing may be collected.
  Globals.ResourceID = 9;
  for (int type : kAlarmEntityTypes) EXPECT_TRUE(AlarmRowsQuery(type, week).SQL.Empty()) << type;
  EXPECT_TRUE(CollectAlarmFirings(week.From, *week.To).empty());
  // Globals is shared state and gets the usual user back.
  Globals.ResourceID = kUser;
}

TEST_F(AlarmQueueReloadTest, FirstRebuildKeepsWhatIsDueWithinSevenDaysFromNow) {
  // now is 2 June 2025, 12:00.
  TAlarmSpec noon;
  noon.Time = Time(12, 0);
  noon.Message = noon.MessageBox = true;
  // Sits exactly on the window's lower edge, 2 June 12:00, and the next one exactly on its upper
  // edge, 9 June 12:00. Both must be kept.
  const int due_now = AddAppointment("Due now", {Day(2025, 6, 2)}, noon);
  const int last = AddAppointment("Due in seven days", {Day(2025, 6, 9)}, noon);
  TAlarmSpec early = noon;
  // One minute before now: a first rebuild starts at now and does not catch up on what is past.
  early.Time = Time(11, 59);
  AddAppointment("A minute ago", {Day(2025, 6, 2)}, early);
  TAlarmSpec late = noon;
  late.Time = Time(12, 1);
  AddAppointment("A minute too late", {Day(2025, 6, 9)}, late);
  TAlarmSpec disabled = noon;
  disabled.Enabled = false;
  AddAppointment("Disabled", {Day(2025, 6, 3)}, disabled);
  TAlarmSpec morning = noon;
  morning.Time = Time(8, 50);
  // One alarm over five dates gives an entry for each date in the window: 3, 4 and 5 June stay, 20
  // June and 30 May fall outside.
  const int series = AddAppointment("Series", {Day(2025, 6, 3), Day(2025, 6, 4), Day(2025, 6, 5),
                                               Day(2025, 6, 20), Day(2025, 5, 30)},
                                    morning);
  TAlarmSpec week_before = morning;
  week_before.Count = 1;
  week_before.Period = apWeeks;
  const int task = AddTask("Report", Day(2025, 6, 10), week_before);  // fires 3 June 08:50
  const int snooze = AddSnooze(now + Time(1, 0), "Snoozed");
  // The last two arguments are the alarm's id and the owner, here user 8.
  AddSnooze(now + Time(2, 0), "Someone else's", 1, 8);
  AddSnooze(now - Time(0, 1), "Past");
  const int reminder = AddQuickReminder(Day(2025, 6, 4) + Time(7, 30), "Call Ann");
  // A single second past the window's end is enough to be left out.
  AddQuickReminder(Day(2025, 6, 9) + Time(12, 0, 1), "Too late");

  std::vector<bool> timer;
  // Records each switching of the timer in place of the main window.
  AlarmWindowLinks.SetAlarmTimer = [&](bool on) { timer.push_back(on); };
  ReloadAlarmQueue();
  // The task and the series both fire on 3 June at 08:50; the order in which the kinds are
  // collected settles the tie.
  EXPECT_EQ(Entries(), (std::vector<Entry>{{due_now, "a", "2025-06-02 12:00:00"},
                                           {snooze, "s", "2025-06-02 13:00:00"},
                                           {task, "a", "2025-06-03 08:50:00"},
                                           {series, "a", "2025-06-03 08:50:00"},
                                           {reminder, "q", "2025-06-04 07:30:00"},
                                           {series, "a", "2025-06-04 08:50:00"},
                                           {series, "a", "2025-06-05 08:50:00"},
                                           {last, "a", "2025-06-09 12:00:00"}}))
      << "in time order, equal times by kind: tasks before appointments";
  // One rebuild switches the timer exactly once, and on.
  EXPECT_EQ(timer, std::vector<bool>{true});
}

TEST_F(AlarmQueueReloadTest, OfMoreThan150DueTheEarliestAreKeptWhateverTheirKind) {
  TAlarmSpec alarm;
  alarm.Message = alarm.MessageBox = true;
  // Ten anniversaries, read first, fire last; 50 appointment occurrences, 50 snoozes and
  // 50 quick reminders fire before them.
  for (int i = 0; i < 10; ++i) {
    // They fire on 8 June from 20:00 to 20:09, still inside the window that ends on 9 June at
    // 12:00, so only the limit can push them out.
    alarm.Time = Time(20, i);
    AddAnniversary("Late " + std::to_string(i), Day(2025, 6, 8), alarm);
  }
  alarm.Time = Time(13, 0);
  std::vector<TDateTime> days;
  for (int i = 0; i < 5; ++i) days.push_back(Day(2025, 6, 3 + i));
  // Ten meetings on five days, 3 to 7 June, make the 50 occurrences.
  for (int i = 0; i < 10; ++i) AddAppointment("Meeting", days, alarm);
  // These fall between 13:00 and 13:49 on 2 June, the reminders after them between 14:00 and
  // 14:49. With the ten anniversaries 160 firings compete for 150 places.
  for (int i = 0; i < 50; ++i) AddSnooze(now + Time(1, i), "Snooze");
  for (int i = 0; i < 50; ++i) AddQuickReminder(now + Time(2, i), "Reminder");

  ReloadAlarmQueue();
  ASSERT_EQ(AlarmQueue.Count, 150);
  int alarms = 0, snoozes = 0, reminders = 0;
  for (int i = 1; i <= 150; ++i) {
    (AlarmQueue.IsSnooze[i] ? snoozes : AlarmQueue.IsQuickReminder[i] ? reminders : alarms)++;
    // Cutting off in the order of reading would have kept the anniversaries and dropped reminders
    // instead.
    EXPECT_LT(AlarmQueue.FireTime[i], Day(2025, 6, 8)) << "no anniversary";
    if (i > 1) {
      EXPECT_LE(AlarmQueue.FireTime[i - 1], AlarmQueue.FireTime[i]);
    }
  }
  EXPECT_EQ(std::tie(alarms, snoozes, reminders), std::make_tuple(50, 50, 50));

  // Once the snoozes, the reminders and the first day's meetings have fired, the tick's
  // rebuild at the date change takes the anniversaries in.
  now = Day(2025, 6, 4);
  int fired = 0;
  AlarmTimerTick(AlarmQueue, now, ReloadAlarmQueueAt, [&](int, bool, bool) { ++fired; });
  // At midnight on 4 June all snoozes, all reminders and the ten meetings of 3 June are due, 110
  // in all.
  EXPECT_EQ(fired, 50 + 50 + 10);
  ReloadAlarmQueue();
  // The meetings of 4 to 7 June make 40; the ten anniversaries now find room.
  EXPECT_EQ(AlarmQueue.Count, 40 + 10);
}

TEST_F(AlarmQueueReloadTest, AnEntryDueBeforeATickFiresOnceThoughTheQueueIsRebuiltBetween) {
  TAlarmSpec alarm;
  alarm.Time = Time(10, 0);
  alarm.Message = alarm.MessageBox = true;
  const int id = AddAppointment("Stand-up", {Day(2025, 6, 2), Day(2025, 6, 3)}, alarm);
  std::vector<std::tuple<int, bool, bool>> fired;
  auto fire = [&](int i, bool q, bool s) { fired.emplace_back(i, q, s); };
  // Sets the clock and ticks at the same moment, so a rebuild inside the tick sees the same time.
  auto tick = [&](TDateTime at) {
    now = at;
    AlarmTimerTick(AlarmQueue, at, ReloadAlarmQueueAt, fire);
  };
  tick(Day(2025, 6, 2) + Time(9, 59, 30));   // the first tick builds the queue
  EXPECT_TRUE(fired.empty());
  // The meeting came due at 10:00:00 but no tick has run yet. A rebuild that started at now would
  // lose it; the next tick must still fire it.
  now = Day(2025, 6, 2) + Time(10, 0, 15);   // an item saved: the queue is rebuilt
  ReloadAlarmQueue();
  tick(Day(2025, 6, 2) + Time(10, 0, 30));
  EXPECT_EQ(fired, (std::vector<std::tuple<int, bool, bool>>{{id, false, false}}));
  // The opposite danger: a rebuild soon after the firing must not bring the entry back.
  now = Day(2025, 6, 2) + Time(10, 0, 40);
  ReloadAlarmQueue();
  tick(Day(2025, 6, 2) + Time(10, 1, 30));
  tick(Day(2025, 6, 2) + Time(11, 1, 30));   // with its hourly rebuild
  EXPECT_EQ(fired.size(), 1u);
  // Proves that only the occurrence already fired is held back, not the whole alarm.
  tick(Day(2025, 6, 3) + Time(10, 0, 10));   // the next day's occurrence
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(AlarmQueueReloadTest, AlarmsSwitchedOffLeaveTheQueueEmptyAndTheTimerOff) {
  TAlarmSpec alarm;
  alarm.Time = Time(13, 0);
  alarm.Message = alarm.MessageBox = true;
  AddAppointment("Lunch", {Day(2025, 6, 2)}, alarm);
  std::vector<bool> timer;
  AlarmWindowLinks.SetAlarmTimer = [&](bool on) { timer.push_back(on); };
  ReloadAlarmQueue();
  EXPECT_EQ(AlarmQueue.Count, 1);
  // Takes effect at the next reload, which empties the queue and switches the timer off.
  Globals.EnableAlarms = false;
  ReloadAlarmQueue();
  EXPECT_EQ(AlarmQueue.Count, 0);
  // Switched on again after the alarm's time: it does not fire late.
  Globals.EnableAlarms = true;
  // Lunch at 13:00 passed while alarms were off, so the new window starts at 14:00 without it.
  now = Day(2025, 6, 2) + Time(14, 0);
  ReloadAlarmQueue();
  EXPECT_EQ(AlarmQueue.Count, 0);
  // One entry for each of the three reloads; the last is on although the queue is empty, since the
  // timer follows the setting and not the count.
  EXPECT_EQ(timer, (std::vector<bool>{true, false, true}));
}

}  // namespace
