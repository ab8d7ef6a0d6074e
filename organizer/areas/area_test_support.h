// Test support shared by the areas' tests: message boxes answered in place of the user, and a
// fixture with an organizer database for user 7 whose area keeps its items as master rows
// (with a recurrence rule where they repeat) and occurrence rows: alarms, categories and their
// links made in a line, and the rows read back in a form tests compare. Each area's own test
// support derives its fixture from AreaDatabaseTest and adds how its items are made.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/format.h"
#include "platform/gui/dialog_basics.h"

namespace area_test {

constexpr int kUser = 7;
constexpr int kOtherUser = 8;

inline TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }
inline std::string DayText(TDateTime day) { return FormatDateTime("yyyy-mm-dd", day); }

// Message boxes answered with answer (OK unless given; a test may change it) and recorded, for
// a scope.
class TMessages {
 public:
  explicit TMessages(int answer = mrOk)
      : answer(answer),
        previous_(SetMessageDlgHandler([this](const std::string& text, TMsgDlgType type, int) {
          texts.push_back(text);
          types.push_back(type);
          return this->answer;
        })) {}
  ~TMessages() { SetMessageDlgHandler(previous_); }
  TMessages(const TMessages&) = delete;
  TMessages& operator=(const TMessages&) = delete;

  int answer;
  std::vector<std::string> texts;
  std::vector<TMsgDlgType> types;

 private:
  TMessageDlgHandler previous_;
};

// An organizer database for kUser, for an area whose items are the rows of master (a table of
// the data module) and whose alarms and category links carry entity_type. The area's fixture
// sets its clocks at now.
class AreaDatabaseTest : public ::testing::Test {
 protected:
  AreaDatabaseTest(int entity_type, TQvoTable TdbMod::*master)
      : entity_type_(entity_type), master_(master) {}

  TdbMod& M() { return db.module; }

  // Stores rule in the master row whose ID is master.
  void WriteRule(int master, const TRecurrenceFields& rule) {
    TTableUse row(M().*master_);
    EXPECT_TRUE(row.Find("ID", Variant(master)));
    row->Edit();
    WriteRecurrenceFields(rule, *row);
    row->Post();
  }
  TRecurrenceFields Rule(int master) {
    TTableUse row(M().*master_);
    EXPECT_TRUE(row.Find("ID", Variant(master)));
    return ReadRecurrenceFields(*row);
  }
  Variant MasterValue(int master, const std::string& field) {
    return shell_test::RowValue(M().*master_, master, field);
  }

  // A daily rule from `from` until `until` (or without end).
  static TRecurrenceFields DailyRule(TDateTime from, TDateTime until = 0) {
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeDaily = true;
    rule.RepeatTypeDailyEvery = 1;
    return Lasting(rule, from, until);
  }
  // A weekly rule on weekday (1 Sunday .. 7 Saturday) from `from` until `until` (or without end).
  static TRecurrenceFields WeeklyRule(TDateTime from, int weekday, TDateTime until = 0) {
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeWeekly = true;
    rule.RepeatTypeWeeklyEvery = 1;
    rule.RepeatTypeWeeklyDay[weekday - 1] = true;
    return Lasting(rule, from, until);
  }
  // A monthly rule on the day of `from`, every month, from `from` until `until` (or without end).
  static TRecurrenceFields MonthlyRule(TDateTime from, TDateTime until = 0) {
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeMonthly = true;
    rule.RepeatTypeMonthlyDay = true;
    rule.RepeatTypeMonthlyDayValue = DayOf(from);
    rule.RepeatTypeMonthlyDayEvery = 1;
    return Lasting(rule, from, until);
  }

  // An Alarms row of user for the area's entity type; its ID.
  int AddAlarm(const std::string& message, int user = kUser) {
    return shell_test::AddRow(M().tblAlarms, {{"ResourceID", Variant(user)},
                                              {"EntityTypeID", Variant(entity_type_)},
                                              {"AlarmEnabled", Variant(true)},
                                              {"TypeMessageEnabled", Variant(true)},
                                              {"TypeMessageMessage", Variant(message)}});
  }
  int AddCategory(const std::string& name, int user = kUser) {
    return shell_test::AddRow(M().tblCategories,
                              {{"ResourceID", Variant(user)}, {"CategoryName", Variant(name)}});
  }
  void Link(int entity, int category, int user = kUser) {
    shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(entity_type_)},
                                                 {"ResourceID", Variant(user)},
                                                 {"EntityID", Variant(entity)},
                                                 {"CategoryID", Variant(category)}});
  }
  // (entity, category) of every link of the area's entity type, sorted.
  std::vector<std::pair<int, int>> Links() { return shell_test::CategoryLinks(M(), entity_type_); }

  std::vector<int> IDs(TQvoTable& table) { return shell_test::IDs(table); }
  int RowCount(TQvoTable& table) { return shell_test::RowCount(table); }

  // The date_field values of the rows of detail whose master_field is master, ascending, as
  // text.
  std::vector<std::string> DetailDates(TQvoTable& detail, const std::string& master_field,
                                       const std::string& date_field, int master) {
    std::vector<TDateTime> days;
    TTableUse rows(detail);
    for (rows->First(); !rows->Eof(); rows->Next())
      if (rows->FieldByName(master_field).AsInteger() == master)
        days.push_back(rows->FieldByName(date_field).AsDateTime());
    std::sort(days.begin(), days.end());
    std::vector<std::string> texts;
    for (TDateTime day : days) texts.push_back(DayText(day));
    return texts;
  }
  // The ID of the row of detail whose master_field is master and whose date_field is day; -1
  // when none.
  int DetailRowOn(TQvoTable& detail, const std::string& master_field, const std::string& date_field,
                  int master, TDateTime day) {
    TTableUse rows(detail);
    for (rows->First(); !rows->Eof(); rows->Next())
      if (rows->FieldByName(master_field).AsInteger() == master &&
          rows->FieldByName(date_field).AsDateTime() == day)
        return rows->FieldByName("ID").AsInteger();
    return -1;
  }

  TDateTime now = Day(2026, 3, 4) + EncodeTime(10, 58, 0, 0);
  shell_test::TOrganizerDatabase db{kUser};

 private:
  static TRecurrenceFields Lasting(TRecurrenceFields rule, TDateTime from, TDateTime until) {
    rule.RepeatDurationFrom = from;
    rule.RepeatDurationNoEnd = until == 0;
    rule.RepeatDurationUntil = until != 0;
    rule.RepeatDurationUntilDate = until;
    return rule;
  }

  const int entity_type_;
  TQvoTable TdbMod::*const master_;
};

}  // namespace area_test
