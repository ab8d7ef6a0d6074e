// Test support for the calendar area: an organizer database for user 7 with a fixed clock,
// appointments with their occurrences, alarms and category links made in a line, the rows
// read back in a form tests compare, and message boxes answered in place of the user.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/dialog_basics.h"

namespace calendar_test {

constexpr int kUser = 7;
constexpr int kOtherUser = 8;

inline TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }
inline std::string DayText(TDateTime day) { return FormatDateTime("yyyy-mm-dd", day); }

// Message boxes answered with Answer (OK by default) and recorded, for a scope.
class TMessages {
 public:
  explicit TMessages(int answer = mrOk)
      : previous_(SetMessageDlgHandler([this, answer](const std::string& text, TMsgDlgType type, int) {
          texts.push_back(text);
          types.push_back(type);
          return answer;
        })) {}
  ~TMessages() { SetMessageDlgHandler(previous_); }
  TMessages(const TMessages&) = delete;
  TMessages& operator=(const TMessages&) = delete;

  std::vector<std::string> texts;
  std::vector<TMsgDlgType> types;

 private:
  TMessageDlgHandler previous_;
};

// An organizer database for kUser with the calendar clock at Now.
class CalendarDatabaseTest : public ::testing::Test {
 protected:
  CalendarDatabaseTest() : saved_clock_(SetCalendarClock([this] { return now; })) {}
  ~CalendarDatabaseTest() override { SetCalendarClock(saved_clock_); }

  TdbMod& M() { return db.module; }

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
    if (rule) {
      TTableUse master(M().tblEventMaster);
      EXPECT_TRUE(master.Find("ID", Variant(id)));
      master->Edit();
      WriteRecurrenceFields(*rule, *master);
      master->Post();
    }
    for (TDateTime day : days) AppendEventDetail(id, day);
    return id;
  }
  // A daily rule from From until Until (or without end).
  static TRecurrenceFields DailyRule(TDateTime from, TDateTime until = 0) {
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeDaily = true;
    rule.RepeatTypeDailyEvery = 1;
    rule.RepeatDurationFrom = from;
    rule.RepeatDurationNoEnd = until == 0;
    rule.RepeatDurationUntil = until != 0;
    rule.RepeatDurationUntilDate = until;
    return rule;
  }
  static std::vector<TDateTime> Days(TDateTime first, int count) {
    std::vector<TDateTime> days;
    for (int i = 0; i < count; ++i) days.push_back(first + i);
    return days;
  }
  // An Alarms row of user for entity type 1; its ID.
  int AddAlarm(const std::string& message, int user = kUser) {
    return shell_test::AddRow(M().tblAlarms, {{"ResourceID", Variant(user)},
                                              {"EntityTypeID", Variant(1)},
                                              {"AlarmEnabled", Variant(true)},
                                              {"TypeMessageEnabled", Variant(true)},
                                              {"TypeMessageMessage", Variant(message)}});
  }
  int AddCategory(const std::string& name, int user = kUser) {
    return shell_test::AddRow(M().tblCategories,
                              {{"ResourceID", Variant(user)}, {"CategoryName", Variant(name)}});
  }
  void Link(int entity, int category, int user = kUser) {
    shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(1)},
                                                 {"ResourceID", Variant(user)},
                                                 {"EntityID", Variant(entity)},
                                                 {"CategoryID", Variant(category)}});
  }

  // The occurrence dates of master, ascending, as text.
  std::vector<std::string> Occurrences(int master) {
    std::vector<TDateTime> days;
    TTableUse detail(M().tblEventDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("EventMasterID").AsInteger() == master)
        days.push_back(detail->FieldByName("EventDate").AsDateTime());
    std::sort(days.begin(), days.end());
    std::vector<std::string> texts;
    for (TDateTime day : days) texts.push_back(DayText(day));
    return texts;
  }
  // The ID of master's occurrence on day; -1 when none.
  int DetailOn(int master, TDateTime day) {
    TTableUse detail(M().tblEventDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("EventMasterID").AsInteger() == master &&
          detail->FieldByName("EventDate").AsDateTime() == day)
        return detail->FieldByName("ID").AsInteger();
    return -1;
  }
  std::vector<int> IDs(TQvoTable& table) { return shell_test::IDs(table); }
  int RowCount(TQvoTable& table) { return shell_test::RowCount(table); }
  // (entity, category) of every appointment link of kUser, sorted.
  std::vector<std::pair<int, int>> Links() { return shell_test::CategoryLinks(M(), 1); }
  TRecurrenceFields Rule(int master) {
    TTableUse row(M().tblEventMaster);
    EXPECT_TRUE(row.Find("ID", Variant(master)));
    return ReadRecurrenceFields(*row);
  }
  Variant MasterValue(int master, const std::string& field) {
    return shell_test::RowValue(M().tblEventMaster, master, field);
  }

  TDateTime now = Day(2026, 3, 4) + EncodeTime(10, 58, 0, 0);
  shell_test::TOrganizerDatabase db{kUser};

 private:
  TNowFunction saved_clock_;
};

}  // namespace calendar_test
