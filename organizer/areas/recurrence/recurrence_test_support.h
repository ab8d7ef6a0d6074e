// Test support for the Repeat dialog: an organizer database with a data module for user 7,
// scripted modal dialogs, radio clicks, message boxes answered in place of the user, and the
// user's RepeatingTemp rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/areas/area_test_support.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"

namespace recurrence_test {

using area_test::Day;
using area_test::kUser;

using gui_test::ClickRadio;
using gui_test::OnNextModal;

// Message boxes answered with OK and recorded, for the length of a scope.
using TMessageLog = area_test::TMessages;

// An empty organizer database with the data module for kUser.
class RecurrenceDatabaseTest : public testing::Test {
 protected:
  // The rules of the user's RepeatingTemp rows, in table order.
  std::vector<TRecurrenceFields> TempRules() {
    std::vector<TRecurrenceFields> rules;
    TTableUse temp(db.module.tblRepeatingTemp);
    for (temp->First(); !temp->Eof(); temp->Next())
      if (temp->FieldByName("ResourceID").AsInteger() == kUser)
        rules.push_back(ReadRecurrenceFields(*temp));
    return rules;
  }

  shell_test::TOrganizerDatabase db{kUser};
};

// A rule in which every column differs from a fresh dialog's value.
inline TRecurrenceFields EveryColumnSet() {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeMonthly = true;
  rule.RepeatTypeDailyEvery = 17;
  rule.RepeatTypeWeeklyEvery = 9;
  rule.RepeatTypeWeeklyDay = {true, false, true, true, false, true, true};
  rule.RepeatTypeMonthlyDay = false;
  rule.RepeatTypeMonthlyDayValue = 30;
  rule.RepeatTypeMonthlyDayEvery = 5;
  rule.RepeatTypeMonthlyThe = true;
  rule.RepeatTypeMonthlyTheValue = ocThird;
  rule.RepeatTypeMonthlyTheDay = dkWeekendDay;
  rule.RepeatTypeMonthlyTheEvery = 7;
  rule.RepeatTypeYearlyEvery = false;
  rule.RepeatTypeYearlyEveryValue = MonthCode(4);
  rule.RepeatTypeYearlyEveryDay = 21;
  rule.RepeatTypeYearlyThe = true;
  rule.RepeatTypeYearlyTheValue = ocLast;
  rule.RepeatTypeYearlyTheDay = dkThursday;
  rule.RepeatTypeYearlyTheMonth = MonthCode(10);
  rule.RepeatDurationFrom = Day(2024, 2, 29);
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationEndAfter = true;
  rule.RepeatDurationEndAfterOccur = 1234;
  rule.RepeatDurationUntilDate = Day(2031, 7, 4);
  return rule;
}

}  // namespace recurrence_test
