// Test support for the expenses area: the shared area test database (user 7, the expenses and
// calendar clocks at a fixed time) with expenses and their occurrences made in a line, their
// rows read back in a form tests compare, and the user's filter row written.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/area_test_support.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/expenses/expense_records.h"

namespace expenses_test {

using area_test::Day;
using area_test::DayText;
using area_test::kOtherUser;
using area_test::kUser;
using area_test::TMessages;

// An organizer database for kUser with the expenses and calendar clocks at now.
class ExpensesDatabaseTest : public area_test::AreaDatabaseTest {
 protected:
  ExpensesDatabaseTest()
      : AreaDatabaseTest(6, &TdbMod::tblExpenseMaster),
        saved_clock_(SetExpensesClock([this] { return now; })),
        saved_calendar_clock_(SetCalendarClock([this] { return now; })) {}
  ~ExpensesDatabaseTest() override {
    SetExpensesClock(saved_clock_);
    SetCalendarClock(saved_calendar_clock_);
  }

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
    if (rule) WriteRule(id, *rule);
    for (TDateTime day : days) AppendExpenseDetail(id, day);
    return id;
  }
  // The first of each of count months from the month of first.
  static std::vector<TDateTime> Months(TDateTime first, int count) {
    std::vector<TDateTime> days;
    for (int i = 0; i < count; ++i) days.push_back(IncMonth(first, i));
    return days;
  }

  // The occurrence dates of master, ascending, as text.
  std::vector<std::string> Occurrences(int master) {
    return DetailDates(M().tblExpenseDetail, "ExpenseMasterID", "ExpenseDate", master);
  }
  // The ID of master's occurrence on day; -1 when none.
  int DetailOn(int master, TDateTime day) {
    return DetailRowOn(M().tblExpenseDetail, "ExpenseMasterID", "ExpenseDate", master, day);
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

 private:
  TNowFunction saved_clock_;
  TNowFunction saved_calendar_clock_;
};

}  // namespace expenses_test
