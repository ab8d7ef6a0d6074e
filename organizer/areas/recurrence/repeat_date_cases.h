// Test cases for the repeat of every item kind that repeats (appointments, expenses, planner
// events) when the user gives the item another date than the one its dialog opened with:
// before pressing "Repeat", after it, or on an item whose rule was saved earlier. In each the
// repeat starts on the item's own date and its days follow that date, whatever day the dialog
// proposed or the item lay on before.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDate>
#include <QDateEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <string>
#include <vector>

#include "organizer/areas/recurrence/occurrence_dates.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "platform/gui/gui_test_support.h"

namespace repeat_date {

enum class TWhen {
  BeforeRepeat,  // a new item: the date changed, then "Repeat" pressed
  AfterRepeat,   // a new item: "Repeat" pressed, then the date changed
  SavedRule,     // an item saved with its rule on `opened`, edited to lie on `typed`
};

enum class TKind { Daily, Monthly, Yearly };

struct TRepeatDateCase {
  const char* name;
  TWhen when;
  TKind kind;
  int count;         // the rule ends after this many occurrences
  TDateTime opened;  // the day the dialog opens with: proposed for a new item, or stored
  TDateTime typed;   // the date the user gives the item
  std::vector<std::string> expected;  // the item's occurrences, ascending
};

inline std::vector<TRepeatDateCase> RepeatDateCases() {
  const auto day = [](int year, int month, int d) { return EncodeDate(year, month, d); };
  using W = TWhen;
  using K = TKind;
  return {
      {"monthly rent typed on the 1st before Repeat", W::BeforeRepeat, K::Monthly, 3,
       day(2026, 12, 18), day(2026, 12, 1), {"2026-12-01", "2027-01-01", "2027-02-01"}},
      {"monthly rent typed on the 1st after Repeat", W::AfterRepeat, K::Monthly, 3,
       day(2026, 12, 18), day(2026, 12, 1), {"2026-12-01", "2027-01-01", "2027-02-01"}},
      {"daily gym moved on before Repeat", W::BeforeRepeat, K::Daily, 3, day(2026, 12, 18),
       day(2026, 12, 22), {"2026-12-22", "2026-12-23", "2026-12-24"}},
      {"daily gym moved on after Repeat", W::AfterRepeat, K::Daily, 3, day(2026, 12, 18),
       day(2026, 12, 22), {"2026-12-22", "2026-12-23", "2026-12-24"}},
      {"yearly, next year's date before Repeat", W::BeforeRepeat, K::Yearly, 2, day(2026, 12, 18),
       day(2027, 3, 5), {"2027-03-05", "2028-03-05"}},
      {"yearly, next year's date after Repeat", W::AfterRepeat, K::Yearly, 2, day(2026, 12, 18),
       day(2027, 3, 5), {"2027-03-05", "2028-03-05"}},
      {"saved monthly rule moved to another day", W::SavedRule, K::Monthly, 3, day(2026, 1, 10),
       day(2026, 1, 15), {"2026-01-15", "2026-02-15", "2026-03-15"}},
      {"saved daily rule moved earlier", W::SavedRule, K::Daily, 3, day(2026, 12, 22),
       day(2026, 12, 18), {"2026-12-18", "2026-12-19", "2026-12-20"}},
      {"saved yearly rule moved to another month", W::SavedRule, K::Yearly, 2, day(2026, 3, 5),
       day(2026, 4, 7), {"2026-04-07", "2027-04-07"}},
  };
}

// What the user picks in the Repeat dialog: the case's kind, ending after its count; then OK.
inline void ChooseRule(TfrmRecur& recur, const TRepeatDateCase& c) {
  gui_test::ClickRadio(c.kind == TKind::Daily     ? recur.rbDaily
                       : c.kind == TKind::Monthly ? recur.rbMonthly
                                                  : recur.rbYearly);
  gui_test::ClickRadio(recur.rbDurationEndAfter);
  recur.spinDurationOccurence->setValue(c.count);
  recur.btnOK->click();
}

// The rule a SavedRule case's item was saved with: what the dialog proposes for `opened`, of
// the case's kind, ending after its count.
inline TRecurrenceFields SavedRule(const TRepeatDateCase& c) {
  TRecurrenceFields rule;
  ProposeRuleDates(rule, c.opened);
  rule.Repeating = true;
  rule.RepeatTypeDaily = c.kind == TKind::Daily;
  rule.RepeatTypeMonthly = c.kind == TKind::Monthly;
  rule.RepeatTypeYearly = c.kind == TKind::Yearly;
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationEndAfter = true;
  rule.RepeatDurationEndAfterOccur = c.count;
  return rule;
}

// The occurrences a SavedRule case's item was saved with: its own day and its rule's dates.
inline std::vector<TDateTime> SavedDays(const TRepeatDateCase& c) {
  std::vector<TDateTime> days;
  for (int32_t d : ComputeOccurrenceDates(SavedRule(c))) days.push_back(d);
  return days;
}

inline QDate ToDate(TDateTime day) { return QDate(YearOf(day), MonthOf(day), DayOf(day)); }

// The user's part in the item dialog for case c, in the case's order: type_date gives the item
// the typed date; the Repeat button shows the Repeat dialog, which proposes the typed date
// when it was typed first, and the case's rule is chosen there. A saved rule is not touched.
inline void PlayItemDialog(const TRepeatDateCase& c, QAbstractButton& repeat,
                           const std::function<void()>& type_date) {
  if (c.when != TWhen::AfterRepeat) type_date();
  if (c.when != TWhen::SavedRule) {
    gui_test::OnNextModal<TfrmRecur>([&c](TfrmRecur& recur) {
      if (c.when == TWhen::BeforeRepeat)
        EXPECT_EQ(recur.cmbDurationDateFrom->date(), ToDate(c.typed));
      ChooseRule(recur, c);
    });
    repeat.click();
  }
  if (c.when == TWhen::AfterRepeat) type_date();
}

}  // namespace repeat_date
