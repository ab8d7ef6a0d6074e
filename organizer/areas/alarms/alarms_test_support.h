// Test support for the alarms area: an organizer database with a logged-in user, the area's
// clock fixed, an empty alarm queue, and helpers that add items with alarms, snoozed
// firings and quick reminders.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/screenshot_test_util.h"

namespace alarms_test {

// Gives tests a fresh organizer database, a clock they control and short helpers that write rows
// the way the alarm queue expects to find them. A test fills a TAlarmSpec and passes it to one of
// the item helpers, which stores the alarm first, then the item's master row pointing to it, then
// any detail rows, and hands back the alarm's id. The fixture also takes over process-wide state,
// namely the alarm clock, the queue and the window links, and puts it back or empties it when the
// test ends.
constexpr int kUser = 7;

inline TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }
inline TDateTime Time(int h, int m, int s = 0) { return EncodeTime(h, m, s, 0); }
inline Variant Stamp(TDateTime t) { return Variant::FromDateTime(t); }

// The ink of a child control within a picture of its window: the rectangle of pixels that
// differ from the window's background inside the control's place; empty when it shows nothing.
inline QRect InkOf(const QImage& picture, const QWidget& window, const QWidget& control) {
  // The picture covers the whole window, so the control's corner is translated into window
  // coordinates before the two are compared.
  const QRect place(control.mapTo(&window, QPoint(0, 0)), control.size());
  return InkBounds(picture, place, control.palette().color(control.backgroundRole()));
}

// Runs the event loop until done() holds or about five seconds have passed; done()'s result.
inline bool ProcessUntil(const std::function<bool()>& done) {
  // The condition is tested before each pass, so one that already holds returns without running
  // any events. With an idle loop the 500 sleeps of 10 ms make up the five seconds; busy event
  // handling can stretch that.
  for (int i = 0; i < 500 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asking once more counts a condition that came true during the last pass, so done must tolerate
  // repeated calls.
  return done();
}

// The settings of one alarm; every action off unless set.
struct TAlarmSpec {
  // The item helpers overwrite this with their own code, so it matters only when AddAlarm is
  // called directly.
  int EntityType = 1;
  TDateTime Time = 0;
  // Count and Period are stored as ActivationCountOffset and ActivationPeriodOffset; at 0 the
  // alarm has no offset count.
  int Count = 0;
  int Period = 0;
  // A default spec is therefore an enabled alarm that performs no action.
  bool Enabled = true;
  bool Message = false, MessageBox = false, Balloon = false, Kestrum = false, Sound = false,
       Program = false, Email = false;
  std::string MessageText, KestrumTitle, KestrumText, SoundFile, Application, Workdir, Parameters,
      EmailName, EmailAddress;
  // Owner of the alarm row. AddAppointment gives its master row the same owner, while the other
  // item helpers write kUser there.
  int ResourceID = kUser;
};

class AlarmsDatabaseTest : public ::testing::Test {
 protected:
  AlarmsDatabaseTest() {
    Globals.EnableAlarms = true;
    AlarmQueue = TAlarmQueue();
    // The lambda reads the member at each call, so a test moves time simply by assigning to now.
    // The old clock is kept for the destructor.
    previous_clock_ = SetAlarmClock([this] { return now; });
  }
  ~AlarmsDatabaseTest() override {
    // The installed clock points into this fixture, so it has to be replaced before the object
    // goes away.
    SetAlarmClock(previous_clock_);
    AlarmQueue = TAlarmQueue();
    // Drops callbacks a test may have set, which could otherwise refer to its finished local
    // objects.
    AlarmWindowLinks = TAlarmWindowLinks();
  }

  TdbMod& Module() { return db.module; }

  // Maps the spec onto an Alarms row, writing each column explicitly, and returns the new row's id
  // for use as an AlarmID.
  int AddAlarm(const TAlarmSpec& a) {
    return shell_test::AddRow(
        db.module.tblAlarms,
        {{"ResourceID", Variant(a.ResourceID)}, {"EntityTypeID", Variant(a.EntityType)},
         {"ActivationTime", Stamp(a.Time)}, {"ActivationCountOffset", Variant(a.Count)},
         {"ActivationPeriodOffset", Variant(a.Period)}, {"AlarmEnabled", Variant(a.Enabled)},
         {"TypeMessageEnabled", Variant(a.Message)}, {"TypeMessageMessage", Variant(a.MessageText)},
         {"TypeMessageBox", Variant(a.MessageBox)}, {"TypeMessageBalloon", Variant(a.Balloon)},
         {"TypeKestrumEnabled", Variant(a.Kestrum)}, {"TypeKestrumTitle", Variant(a.KestrumTitle)},
         {"TypeKestrumMessage", Variant(a.KestrumText)}, {"TypeSoundEnabled", Variant(a.Sound)},
         {"TypeSoundFilename", Variant(a.SoundFile)}, {"TypeProgramEnabled", Variant(a.Program)},
         {"TypeProgramApplication", Variant(a.Application)},
         {"TypeProgramWorkdir", Variant(a.Workdir)},
         {"TypeProgramParameters", Variant(a.Parameters)}, {"TypeEmailEnabled", Variant(a.Email)},
         {"TypeEmailName", Variant(a.EmailName)}, {"TypeEmailAddress", Variant(a.EmailAddress)}});
  }

  // An appointment with one detail row per date, owning a new alarm; returns the alarm's id.
  int AddAppointment(const std::string& description, const std::vector<TDateTime>& dates,
                     TAlarmSpec alarm) {
    // The spec was passed by value, so setting the type here leaves the caller's copy unchanged
    // and one spec can serve several helpers.
    alarm.EntityType = 1;
    const int alarm_id = AddAlarm(alarm);
    // The master row carries the first date, so dates must not be empty: at(0) throws
    // std::out_of_range. RawRow keeps the AlarmID given here.
    const int master = RawRow(db.module.tblEventMaster,
                              {{"ResourceID", Variant(alarm.ResourceID)},
                               {"EventDate", Stamp(dates.at(0))},
                               {"Description", Variant(description)},
                               {"AlarmID", Variant(alarm_id)}});
    // The first date gets a detail row too: three dates make one master and three details.
    for (TDateTime date : dates)
      shell_test::AddRow(db.module.tblEventDetail,
                         {{"EventMasterID", Variant(master)}, {"EventDate", Stamp(date)}});
    return alarm_id;
  }

  // The due date is three days after the start, so a task starting on 2 June is due on 5 June.
  int AddTask(const std::string& description, TDateTime start, TAlarmSpec alarm) {
    alarm.EntityType = 2;
    const int alarm_id = AddAlarm(alarm);
    RawRow(db.module.tblTasks, {{"ResourceID", Variant(kUser)}, {"Description", Variant(description)},
                                {"StartDate", Stamp(start)}, {"DueDate", Stamp(start + 3)},
                                {"AlarmID", Variant(alarm_id)}});
    return alarm_id;
  }

  // Days counts both ends. A start of 2 June with 3 days gives an EndDate of 4 June and detail
  // rows for 2, 3 and 4 June with InstanceID 1, 2 and 3.
  int AddPlannerEvent(const std::string& legend, TDateTime start, int days, TAlarmSpec alarm) {
    alarm.EntityType = 4;
    const int alarm_id = AddAlarm(alarm);
    shell_test::AddRow(db.module.tblPlannerLegend, {{"ResourceID", Variant(kUser)},
                                                    {"LegendID", Variant(next_legend_)},
                                                    {"LegendDescription", Variant(legend)}});
    const int master = RawRow(db.module.tblPlannerMaster,
                              {{"ResourceID", Variant(kUser)}, {"LegendID", Variant(next_legend_)},
                               {"StartDate", Stamp(start)}, {"EndDate", Stamp(start + days - 1)},
                               {"AlarmID", Variant(alarm_id)}});
    // Advances only after the legend and the master have both used the number, so each event gets
    // a legend of its own.
    ++next_legend_;
    for (int i = 0; i < days; ++i)
      shell_test::AddRow(db.module.tblPlannerDetail,
                         {{"PlannerMasterID", Variant(master)}, {"EventDate", Stamp(start + i)},
                          {"StartDate", Stamp(start)}, {"EndDate", Stamp(start + days - 1)},
                          {"InstanceID", Variant(i + 1)}, {"ParentID", Variant(-1)}});
    return alarm_id;
  }

  // The anniversary begins 3650 days earlier, so one on 2 June 2025 starts on 5 June 2015. Only
  // the given date gets a detail row.
  int AddAnniversary(const std::string& title, TDateTime date, TAlarmSpec alarm) {
    alarm.EntityType = 5;
    const int alarm_id = AddAlarm(alarm);
    const int master = RawRow(db.module.tblAnniversaryMaster,
                              {{"ResourceID", Variant(kUser)}, {"Title", Variant(title)},
                               {"StartDate", Stamp(date - 3650)}, {"AlarmID", Variant(alarm_id)}});
    shell_test::AddRow(db.module.tblAnniversaryDetail,
                       {{"AnniversaryMasterID", Variant(master)}, {"EventDate", Stamp(date)}});
    return alarm_id;
  }

  // Master and detail share one date, and the amount is a fixed 12.5.
  int AddExpense(const std::string& description, TDateTime date, TAlarmSpec alarm) {
    alarm.EntityType = 6;
    const int alarm_id = AddAlarm(alarm);
    const int master = RawRow(db.module.tblExpenseMaster,
                              {{"ResourceID", Variant(kUser)}, {"ExpenseDate", Stamp(date)},
                               {"Description", Variant(description)}, {"Amount", Variant(12.5)},
                               {"AlarmID", Variant(alarm_id)}});
    shell_test::AddRow(db.module.tblExpenseDetail,
                       {{"ExpenseMasterID", Variant(master)}, {"ExpenseDate", Stamp(date)}});
    return alarm_id;
  }

  // The alarm id is stored without checking that such an alarm exists. Passing another user makes
  // a row that does not belong to kUser.
  int AddSnooze(TDateTime when, const std::string& message, int alarm_id = 1, int user = kUser) {
    return shell_test::AddRow(db.module.tblAlarmSnooze,
                              {{"ResourceID", Variant(user)}, {"AlarmID", Variant(alarm_id)},
                               {"ActivationDateTime", Stamp(when)}, {"Message", Variant(message)}});
  }

  int AddQuickReminder(TDateTime when, const std::string& message, int user = kUser) {
    return shell_test::AddRow(db.module.tblQuickReminder,
                              {{"ResourceID", Variant(user)}, {"ActivationDateTime", Stamp(when)},
                               {"Message", Variant(message)}});
  }

  // Appends a master row as it stands, with the alarm rules of the data module silenced
  // (they would replace AlarmID).
  int RawRow(TQvoTable& table, const std::vector<std::pair<std::string, Variant>>& values) {
    // The handler is moved aside and then cleared explicitly, because a moved-from handler is not
    // guaranteed to be empty.
    auto on_new = std::move(table.OnNewRecord);
    table.OnNewRecord = nullptr;
    const int id = shell_test::AddRow(table, values);
    // Put back once the row is stored, so later appends to this table follow the normal rules
    // again.
    table.OnNewRecord = std::move(on_new);
    return id;
  }

  // Rows of a table whose ResourceID is the user, as (column -> text) for the named columns.
  std::vector<std::vector<std::string>> Rows(TQvoTable& table, const std::vector<std::string>& columns) {
    std::vector<std::vector<std::string>> rows;
    TTableUse use(table);
    // The loop tests no column itself; it takes every row the table yields between First and Eof,
    // in the table's current order.
    for (table.First(); !table.Eof(); table.Next()) {
      std::vector<std::string> row;
      for (const std::string& c : columns) row.push_back(table.FieldByName(c).AsString());
      rows.push_back(row);
    }
    return rows;
  }

  // With no columns named, Rows still returns one empty entry per row, so the size of the result
  // is the row count.
  int Count(TQvoTable& table) { return static_cast<int>(Rows(table, {}).size()); }

  shell_test::TOrganizerDatabase db{kUser};
  // Dates count in whole days and times in fractions of a day, so adding the two gives noon on 2
  // June 2025.
  TDateTime now = Day(2025, 6, 2) + Time(12, 0);

 private:
  TNowFunction previous_clock_;
  int next_legend_ = 1;
};

}  // namespace alarms_test
