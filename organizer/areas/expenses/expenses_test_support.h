// Test support for the expenses area: an organizer database for user 7 with a fixed clock,
// expenses with their occurrences, categories and links made in a line, and the rows read
// back in a form tests compare. Message boxes are answered with calendar_test::TMessages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/calendar/calendar_test_support.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"

namespace expenses_test {

using calendar_test::Day;
using calendar_test::DayText;
using calendar_test::TMessages;

constexpr int kUser = 7;
constexpr int kOtherUser = 8;

// An organizer database for kUser with the expenses and calendar clocks at now.
class ExpensesDatabaseTest : public ::testing::Test {
 protected:
  ExpensesDatabaseTest()
      : saved_clock_(SetExpensesClock([this] { return now; })),
        saved_calendar_clock_(SetCalendarClock([this] { return now; })) {}
  ~ExpensesDatabaseTest() override {
    SetExpensesClock(saved_clock_);
    SetCalendarClock(saved_calendar_clock_);
  }

  TdbMod& M() { return db.module; }

  // An expense master of user with the rule, and one detail row per day; its ID.
  int AddExpense(const std::string& description, const std::vector<TDateTime>& days, double amount,
                 const TRecurrenceFields* rule = nullptr, int user = kUser,
                 const std::string& vendor = "", int alarm_id = -1) {
    const int id = shell_test::AddRow(
        M().tblExpenseMaster, {{"ResourceID", Variant(user)},
                               {"ExpenseDate", Variant::FromDateTime(days.at(0))},
                               {"Description", Variant(description)},
                               {"Vendor", Variant(vendor)},
                               {"Amount", Variant(amount)},
                               {"Reference", Variant("")},
                               {"Notes", Variant("")},
                               {"Repeating", Variant(rule != nullptr && rule->Repeating)},
                               {"AlarmID", Variant(alarm_id)}});
    if (rule) {
      TTableUse master(M().tblExpenseMaster);
      EXPECT_TRUE(master.Find("ID", Variant(id)));
      master->Edit();
      WriteRecurrenceFields(*rule, *master);
      master->Post();
    }
    for (TDateTime day : days) AppendExpenseDetail(id, day);
    return id;
  }
  // A monthly rule on the day of from, every month, from from until until (or without end).
  static TRecurrenceFields MonthlyRule(TDateTime from, TDateTime until = 0) {
    TRecurrenceFields rule;
    rule.Repeating = rule.RepeatTypeMonthly = true;
    rule.RepeatTypeMonthlyDay = true;
    rule.RepeatTypeMonthlyDayValue = DayOf(from);
    rule.RepeatTypeMonthlyDayEvery = 1;
    rule.RepeatDurationFrom = from;
    rule.RepeatDurationNoEnd = until == 0;
    rule.RepeatDurationUntil = until != 0;
    rule.RepeatDurationUntilDate = until;
    return rule;
  }
  // The first of each of count months from the month of first.
  static std::vector<TDateTime> Months(TDateTime first, int count) {
    std::vector<TDateTime> days;
    for (int i = 0; i < count; ++i) days.push_back(IncMonth(first, i));
    return days;
  }
  int AddAlarm(const std::string& message, int user = kUser) {
    return shell_test::AddRow(M().tblAlarms, {{"ResourceID", Variant(user)},
                                              {"EntityTypeID", Variant(6)},
                                              {"AlarmEnabled", Variant(true)},
                                              {"TypeMessageEnabled", Variant(true)},
                                              {"TypeMessageMessage", Variant(message)}});
  }
  int AddCategory(const std::string& name, int user = kUser) {
    return shell_test::AddRow(M().tblCategories,
                              {{"ResourceID", Variant(user)}, {"CategoryName", Variant(name)}});
  }
  void Link(int entity, int category, int user = kUser) {
    shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(6)},
                                                 {"ResourceID", Variant(user)},
                                                 {"EntityID", Variant(entity)},
                                                 {"CategoryID", Variant(category)}});
  }

  // The occurrence dates of master, ascending, as text.
  std::vector<std::string> Occurrences(int master) {
    std::vector<TDateTime> days;
    TTableUse detail(M().tblExpenseDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("ExpenseMasterID").AsInteger() == master)
        days.push_back(detail->FieldByName("ExpenseDate").AsDateTime());
    std::sort(days.begin(), days.end());
    std::vector<std::string> texts;
    for (TDateTime day : days) texts.push_back(DayText(day));
    return texts;
  }
  // The ID of master's occurrence on day; -1 when none.
  int DetailOn(int master, TDateTime day) {
    TTableUse detail(M().tblExpenseDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("ExpenseMasterID").AsInteger() == master &&
          detail->FieldByName("ExpenseDate").AsDateTime() == day)
        return detail->FieldByName("ID").AsInteger();
    return -1;
  }
  std::vector<int> IDs(TQvoTable& table) {
    std::vector<int> ids;
    TTableUse rows(table);
    for (rows->First(); !rows->Eof(); rows->Next()) ids.push_back(rows->FieldByName("ID").AsInteger());
    return ids;
  }
  int RowCount(TQvoTable& table) {
    TTableUse rows(table);
    int count = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) ++count;
    return count;
  }
  // (entity, category) of every expense link, sorted.
  std::vector<std::pair<int, int>> Links() {
    std::vector<std::pair<int, int>> links;
    TTableUse rows(M().tblCategoriesLookup);
    for (rows->First(); !rows->Eof(); rows->Next())
      if (rows->FieldByName("EntityTypeID").AsInteger() == 6)
        links.emplace_back(rows->FieldByName("EntityID").AsInteger(),
                           rows->FieldByName("CategoryID").AsInteger());
    std::sort(links.begin(), links.end());
    return links;
  }
  TRecurrenceFields Rule(int master) {
    TTableUse row(M().tblExpenseMaster);
    EXPECT_TRUE(row.Find("ID", Variant(master)));
    return ReadRecurrenceFields(*row);
  }
  Variant MasterValue(int master, const std::string& field) {
    TTableUse row(M().tblExpenseMaster);
    if (!row.Find("ID", Variant(master))) return Variant::Null();
    return row->FieldByName(field).Value();
  }
  // Writes the user's filter row.
  void SetFilter(bool filtered, TDateTime from, TDateTime to, int amount_type, float amount,
                 const std::string& categories = "") {
    TExpenseFilterValues values;
    values.Filtered = filtered;
    values.FromDate = from;
    values.ToDate = to;
    values.AmountType = amount_type;
    values.Amount = amount;
    values.Categories = categories;
    SaveExpenseFilter(values);
  }

  TDateTime now = Day(2026, 3, 4) + EncodeTime(10, 58, 0, 0);
  shell_test::TOrganizerDatabase db{kUser};

 private:
  TNowFunction saved_clock_;
  TNowFunction saved_calendar_clock_;
};

}  // namespace expenses_test
