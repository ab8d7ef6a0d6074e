// Test support for the calendar area: the shared area test database (user 7, the calendar
// clock at a fixed time) with appointments and their occurrences made in a line, and their
// rows read back in a form tests compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "organizer/areas/area_test_support.h"
#include "organizer/areas/calendar/appointment_records.h"

namespace calendar_test {

using area_test::Day;
using area_test::DayText;
using area_test::kOtherUser;
using area_test::kUser;
using area_test::TMessages;

// An organizer database for kUser with the calendar clock at now.
class CalendarDatabaseTest : public area_test::AreaDatabaseTest {
 protected:
  CalendarDatabaseTest()
      : AreaDatabaseTest(1, &TdbMod::tblEventMaster), saved_clock_(SetCalendarClock([this] { return now; })) {}
  ~CalendarDatabaseTest() override { SetCalendarClock(saved_clock_); }

  // An appointment master of user with the rule, and one detail row per day; its ID.
  int AddAppointment(const std::string& description, const std::vector<TDateTime>& days,
                     const TRecurrenceFields* rule = nullptr, int user = kUser,
                     TDateTime start_time = EncodeTime(9, 0, 0, 0), int alarm_id = -1) {
    const int id = shell_test::AddRow(
        M().tblEventMaster, {{"ResourceID", Variant(user)},
                             {"EventDate", Variant::FromDateTime(days.at(0))},
                             {"StartTime", Variant::FromDateTime(start_time)},
                             {"Duration", Variant(60)},
                             {"Description", Variant(description)},
                             {"Notes", Variant("")},
                             {"IconIndex", Variant(-1)},
                             {"FromOutlook", Variant(false)},
                             {"Repeating", Variant(rule != nullptr && rule->Repeating)},
                             {"AlarmID", Variant(alarm_id)}});
    if (rule) WriteRule(id, *rule);
    for (TDateTime day : days) AppendEventDetail(id, day);
    return id;
  }
  static std::vector<TDateTime> Days(TDateTime first, int count) {
    std::vector<TDateTime> days;
    for (int i = 0; i < count; ++i) days.push_back(first + i);
    return days;
  }

  // The occurrence dates of master, ascending, as text.
  std::vector<std::string> Occurrences(int master) {
    return DetailDates(M().tblEventDetail, "EventMasterID", "EventDate", master);
  }
  // The ID of master's occurrence on day; -1 when none.
  int DetailOn(int master, TDateTime day) {
    return DetailRowOn(M().tblEventDetail, "EventMasterID", "EventDate", master, day);
  }

 private:
  TNowFunction saved_clock_;
};

}  // namespace calendar_test
