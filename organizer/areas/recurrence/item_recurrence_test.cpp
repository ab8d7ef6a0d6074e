/*
 * Runs TItemRecurrence against a test database and the real Repeat dialog, checking the days
 * handed to the write callback, the scratch rows and the rule stored in the master row. The
 * fixture plays the part of an item dialog: it adds a master row, calls SaveOccurrences and
 * collects the days. Dialog input is scripted through OnNextModal, or the rule is set directly and
 * saved to the scratch row. Several tests end the object's life inside a block so that the
 * deletion of the scratch row can be observed.
 */
#include "organizer/areas/recurrence/item_recurrence.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <stdexcept>
#include <utility>

#include "organizer/areas/recurrence/recur.h"
#include "organizer/areas/recurrence/recurrence_test_support.h"

namespace {

using namespace recurrence_test;

// Comparing dates as text makes a failed expectation print readable days instead of day numbers.
std::vector<std::string> Texts(const std::vector<TDateTime>& days) {
  std::vector<std::string> texts;
  for (TDateTime day : days) texts.push_back(FormatDateTime("yyyy-mm-dd", day));
  return texts;
}

// An appointment-like item: master rows in EventMaster, one detail row per occurrence.
class ItemRecurrenceTest : public RecurrenceDatabaseTest {
 protected:
  // Returns the new row's ID. The rule columns are not set here; SetMasterRule or SaveOccurrences
  // fills them.
  int AddMaster(TDateTime date, bool repeating) {
    return shell_test::AddRow(db.module.tblEventMaster,
                              {{"ResourceID", Variant(kUser)},
                               {"EventDate", Variant::FromDateTime(date)},
                               {"Description", Variant("Standup")},
                               {"Repeating", Variant(repeating)}});
  }
  void SetMasterRule(int id, const TRecurrenceFields& rule) {
    TTableUse master(db.module.tblEventMaster);
    // A failed ASSERT_TRUE leaves only this helper, so the calling test goes on.
    ASSERT_TRUE(master.Find("ID", Variant(id)));
    master->Edit();
    WriteRecurrenceFields(rule, *master);
    master->Post();
  }
  TRecurrenceFields MasterRule(int id) {
    TTableUse master(db.module.tblEventMaster);
    // ASSERT_TRUE returns without a value and would not compile in a function that returns a rule,
    // hence EXPECT_TRUE.
    EXPECT_TRUE(master.Find("ID", Variant(id)));
    return ReadRecurrenceFields(*master);
  }
  // Saves the item the way the areas do: the master row, then its occurrences.
  std::vector<TDateTime> Save(TItemRecurrence& recurrence, TDateTime date) {
    // Repeating() is read from the scratch row, so the recurrence must have been started before
    // Save is called.
    const int id = AddMaster(date, recurrence.Repeating());
    std::vector<TDateTime> days;
    recurrence.SaveOccurrences(db.module.tblEventMaster, id, date, [&](TDateTime day) {
      shell_test::AddRow(db.module.tblEventDetail, {{"EventMasterID", Variant(id)},
                                                    {"EventDate", Variant::FromDateTime(day)}});
      days.push_back(day);
    });
    // Kept for the tests that read the master's rule afterwards; it is set only once
    // SaveOccurrences has returned without throwing.
    saved_id = id;
    return days;
  }
  int saved_id = -1;
};

TEST_F(ItemRecurrenceTest, NewItemWithoutRepetitionWritesItsOwnOccurrenceOnly) {
  {
    TItemRecurrence recurrence(nullptr);
    // The fraction is a time of day. The rule must start on the whole day, which the check of
    // RepeatDurationFrom below confirms.
    recurrence.StartNew(Day(2024, 5, 10) + 0.4);
    ASSERT_EQ(TempRules().size(), 1u);
    EXPECT_FALSE(TempRules()[0].Repeating);
    EXPECT_EQ(TempRules()[0].RepeatDurationFrom, Day(2024, 5, 10));
    EXPECT_FALSE(recurrence.Repeating());
    EXPECT_EQ(Texts(Save(recurrence, Day(2024, 5, 10))), Texts({Day(2024, 5, 10)}));
    EXPECT_EQ(MasterRule(saved_id), TempRules()[0]);  // the rule columns are written anyway
  }
  // The block above has ended the recurrence, and its destructor has deleted the row.
  EXPECT_TRUE(TempRules().empty());
}

TEST_F(ItemRecurrenceTest, RepeatButtonAndSaveWriteOneOccurrencePerDate) {
  TItemRecurrence recurrence(nullptr);
  recurrence.StartNew(Day(2024, 2, 27));
  QWidget item_dialog;
  item_dialog.resize(500, 400);
  QLabel repeating("Repeating", &item_dialog);
  repeating.hide();

  // The script has to be registered before RepeatClick, because exec() does not return until the
  // dialog is closed.
  OnNextModal<TfrmRecur>([](TfrmRecur& dialog) {
    ClickRadio(dialog.rbDaily);
    dialog.spinDailyDays->setValue(3);
    ClickRadio(dialog.rbDurationEndAfter);
    dialog.spinDurationOccurence->setValue(3);
    dialog.btnOK->click();
  });
  recurrence.RepeatClick(item_dialog, repeating, Day(2024, 2, 27));
  EXPECT_FALSE(repeating.isHidden());
  EXPECT_TRUE(recurrence.Repeating());
  EXPECT_TRUE(recurrence.Confirmed());

  // A changed rule that is cancelled leaves the repeating one in force.
  OnNextModal<TfrmRecur>([](TfrmRecur& dialog) {
    ClickRadio(dialog.rbNone);
    dialog.btnCancel->click();
  });
  recurrence.RepeatClick(item_dialog, repeating, Day(2024, 2, 27));
  EXPECT_FALSE(repeating.isHidden());

  // The computed dates begin with the item's own date, which is written once.
  EXPECT_EQ(Texts(Save(recurrence, Day(2024, 2, 27))),
            Texts({Day(2024, 2, 27), Day(2024, 3, 1), Day(2024, 3, 4)}));
  const TRecurrenceFields stored = MasterRule(saved_id);
  EXPECT_TRUE(stored.Repeating && stored.RepeatTypeDaily);
  EXPECT_EQ(stored.RepeatTypeDailyEvery, 3);
  EXPECT_EQ(stored, TempRules().at(0));

  OnNextModal<TfrmRecur>([](TfrmRecur& dialog) {
    ClickRadio(dialog.rbNone);
    dialog.btnOK->click();
  });
  // Confirming "none" reaches the scratch row, unlike the cancelled change above, and so the mark
  // disappears.
  recurrence.RepeatClick(item_dialog, repeating, Day(2024, 2, 27));
  EXPECT_TRUE(repeating.isHidden());
}

TEST_F(ItemRecurrenceTest, ARuleSetBeforeTheItemMovedStartsOnTheItemsNewDay) {
  TItemRecurrence recurrence(nullptr);
  recurrence.StartNew(Day(2024, 1, 3));  // a Wednesday
  TRecurrenceFields rule = recurrence.Dialog().Rule();
  rule.Repeating = rule.RepeatTypeWeekly = true;
  rule.RepeatTypeWeeklyEvery = 2;
  // Index 0 is Sunday, so 1 and 3 are Monday and Wednesday.
  rule.RepeatTypeWeeklyDay[1] = rule.RepeatTypeWeeklyDay[3] = true;  // Monday, Wednesday
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationUntil = true;
  rule.RepeatDurationUntilDate = Day(2024, 1, 22);
  recurrence.Dialog().SetRule(rule);
  // Needed because FollowItemDate reloads the controls from the scratch row; a rule set only in
  // the dialog would be lost when the item moves.
  recurrence.Dialog().SaveToTemp();
  // The item was moved to the Friday after the rule was set: nothing before it, and the
  // ticked weekdays counted in two-week blocks from it.
  EXPECT_EQ(Texts(Save(recurrence, Day(2024, 1, 5))),
            Texts({Day(2024, 1, 5), Day(2024, 1, 8), Day(2024, 1, 10), Day(2024, 1, 22)}));
  EXPECT_EQ(MasterRule(saved_id).RepeatDurationFrom, Day(2024, 1, 5));
  // The move shifts the start but leaves the until day where it was.
  EXPECT_EQ(MasterRule(saved_id).RepeatDurationUntilDate, Day(2024, 1, 22));
}

// The Repeat dialog shows the rule of the item's date as it is when the button is pressed, and
// a rule the user confirmed there stays as chosen while the date does not change again.
TEST_F(ItemRecurrenceTest, TheRepeatButtonShowsTheRuleOfTheItemsCurrentDate) {
  TItemRecurrence recurrence(nullptr);
  recurrence.StartNew(Day(2026, 12, 18));
  QWidget item_dialog;
  QLabel repeating("Repeating", &item_dialog);
  OnNextModal<TfrmRecur>([](TfrmRecur& dialog) {
    // The item was started on 18 December and the button is pressed with 1 December, so both the
    // start date and the day of the month must have followed before the dialog appears.
    EXPECT_EQ(dialog.cmbDurationDateFrom->date(), QDate(2026, 12, 1));
    EXPECT_EQ(dialog.spinMonthlyDay->value(), 1);
    ClickRadio(dialog.rbMonthly);
    dialog.spinMonthlyDay->setValue(5);
    dialog.cmbDurationDateFrom->setDate(QDate(2027, 1, 1));
    ClickRadio(dialog.rbDurationEndAfter);
    dialog.spinDurationOccurence->setValue(2);
    dialog.btnOK->click();
  });
  recurrence.RepeatClick(item_dialog, repeating, Day(2026, 12, 1) + 0.5);
  // The item's day is already 1 December, so saving does not move the rule again and the chosen
  // start of 1 January stays. The two counted occurrences are 5 January and 5 February; the item's
  // own day comes on top of them.
  EXPECT_EQ(Texts(Save(recurrence, Day(2026, 12, 1))),
            Texts({Day(2026, 12, 1), Day(2027, 1, 5), Day(2027, 2, 5)}));
}

TEST_F(ItemRecurrenceTest, ExistingRepeatingItemBringsItsRuleAndReplacesAStaleScratchRow) {
  TRecurrenceFields rule = EveryColumnSet();
  rule.RepeatDurationEndAfterOccur = 4;
  const int id = AddMaster(Day(2024, 2, 29), true);
  SetMasterRule(id, rule);
  // A scratch row left behind by a run that ended abruptly.
  shell_test::AddRow(db.module.tblRepeatingTemp,
                     {{"ResourceID", Variant(kUser)}, {"Repeating", Variant(false)}});

  TItemRecurrence recurrence(nullptr);
  recurrence.StartExisting(db.module.tblEventMaster, id, true, Day(2024, 2, 29));
  ASSERT_EQ(TempRules().size(), 1u);
  EXPECT_EQ(TempRules()[0], rule);
  EXPECT_EQ(recurrence.Dialog().Rule(), rule);
  EXPECT_TRUE(recurrence.Repeating());
  // Loading a stored rule does not count as pressing OK.
  EXPECT_FALSE(recurrence.Confirmed());
  // Monthly, the third weekend day of every seventh month, from 29 February 2024.
  std::vector<TDateTime> days;
  recurrence.SaveOccurrences(db.module.tblEventMaster, id, Day(2024, 2, 29),
                             [&](TDateTime day) { days.push_back(day); });
  // February's third weekend day, the 10th, lies before the start and is skipped without using up
  // one of the four occurrences. September 2024 has weekend days 1, 7 and 8, so the 8th is taken,
  // and so on every seven months. With the item's own day that makes five.
  EXPECT_EQ(Texts(days), Texts({Day(2024, 2, 29), Day(2024, 9, 8), Day(2025, 4, 12),
                                Day(2025, 11, 8), Day(2026, 6, 13)}));
}

TEST_F(ItemRecurrenceTest, MovedItemsRuleStartsOnItsNewDayConfirmedOrNot) {
  TRecurrenceFields rule;
  rule.Repeating = rule.RepeatTypeDaily = true;
  rule.RepeatDurationFrom = Day(2024, 5, 10);
  rule.RepeatDurationNoEnd = false;
  rule.RepeatDurationEndAfter = true;
  rule.RepeatDurationEndAfterOccur = 2;
  // The rule must move in the same way whether or not the user has pressed OK in the Repeat
  // dialog.
  for (const bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed);
    const int id = AddMaster(Day(2024, 5, 10), true);
    SetMasterRule(id, rule);
    // Created inside the loop, so the first pass's scratch row is deleted before the second pass
    // begins.
    TItemRecurrence recurrence(nullptr);
    recurrence.StartExisting(db.module.tblEventMaster, id, true, Day(2024, 5, 10) + 0.5);
    if (confirmed) {
      OnNextModal<TfrmRecur>([](TfrmRecur& recur) { recur.btnOK->click(); });
      // Runs the dialog directly instead of through RepeatClick, so the rule has not followed any
      // date before the save.
      recurrence.Dialog().exec();
    }
    std::vector<TDateTime> days;
    recurrence.SaveOccurrences(db.module.tblEventMaster, id, Day(2024, 5, 20),
                               [&](TDateTime day) { days.push_back(day); });
    EXPECT_EQ(MasterRule(id).RepeatDurationFrom, Day(2024, 5, 20));
    EXPECT_EQ(TempRules().at(0).RepeatDurationFrom, Day(2024, 5, 20));
    // An end after two occurrences still yields two days from the new start, 20 and 21 May; the
    // first coincides with the item's own day and is written once.
    EXPECT_EQ(Texts(days), Texts({Day(2024, 5, 20), Day(2024, 5, 21)}));
  }
}

TEST_F(ItemRecurrenceTest, ExistingItemWithoutRepetitionStartsFromItsDate) {
  const int id = AddMaster(Day(2024, 7, 4), false);
  TItemRecurrence recurrence(nullptr);
  // With repeating false the master's rule is not read; the scratch row is built from the date
  // alone, as for a new item.
  recurrence.StartExisting(db.module.tblEventMaster, id, false, Day(2024, 7, 4));
  ASSERT_EQ(TempRules().size(), 1u);
  EXPECT_FALSE(TempRules()[0].Repeating);
  EXPECT_EQ(TempRules()[0].RepeatDurationFrom, Day(2024, 7, 4));
  // The monthly day is preset from the item's date, 4 July.
  EXPECT_EQ(TempRules()[0].RepeatTypeMonthlyDayValue, 4);
  EXPECT_TRUE(recurrence.Dialog().rbNone->isChecked());
}

TEST_F(ItemRecurrenceTest, ScratchRowIsDeletedWhenTheSaveFails) {
  {
    TItemRecurrence recurrence(nullptr);
    recurrence.StartNew(Day(2024, 5, 10));
    const int id = AddMaster(Day(2024, 5, 10), false);
    // The callback throws on the item's own day, after the rule has been copied to the master;
    // SaveOccurrences lets the exception through to its caller.
    EXPECT_THROW(recurrence.SaveOccurrences(db.module.tblEventMaster, id, Day(2024, 5, 10),
                                            [](TDateTime) { throw std::runtime_error("full"); }),
                 std::runtime_error);
    // The failed save itself leaves the scratch row in place; the end of the recurrence removes
    // it.
    EXPECT_EQ(TempRules().size(), 1u);
  }
  EXPECT_TRUE(TempRules().empty());
}

// A planner event from 10 to 12 August 2024, repeating every 10 August from 1 January 2025
// without end: its own block and one block for each year from 2025 to 2034.
TEST_F(ItemRecurrenceTest, PlannerBlocksFollowTheComputedDates) {
  const TDateTime from = Day(2024, 8, 10), to = Day(2024, 8, 12);
  TItemRecurrence recurrence(nullptr);
  recurrence.StartNew(from);
  TRecurrenceFields rule = recurrence.Dialog().Rule();
  rule.Repeating = rule.RepeatTypeYearly = true;
  // Only the start of the rule is changed; the yearly month and day remain those that StartNew
  // derived from 10 August.
  rule.RepeatDurationFrom = Day(2025, 1, 1);
  recurrence.Dialog().SetRule(rule);
  recurrence.Dialog().SaveToTemp();
  const int id = shell_test::AddRow(db.module.tblPlannerMaster,
                                    {{"ResourceID", Variant(kUser)}, {"LegendID", Variant(1)},
                                     {"StartDate", Variant::FromDateTime(from)},
                                     {"EndDate", Variant::FromDateTime(to)},
                                     {"Repeating", Variant(recurrence.Repeating())}});
  std::vector<std::pair<std::string, std::string>> blocks;
  recurrence.SaveOccurrences(db.module.tblPlannerMaster, id, from, [&](TDateTime day) {
    // Each block keeps the event's length: to - from is 2 days, so a block that starts on 10
    // August ends on 12 August.
    blocks.emplace_back(FormatDateTime("yyyy-mm-dd", day),
                        FormatDateTime("yyyy-mm-dd", day + (to - from)));
  });
  // A rule without end stops ten years after its start, here on 1 January 2035. That gives ten
  // dates, 2025 to 2034, and the item's own block in 2024 makes eleven.
  ASSERT_EQ(blocks.size(), 11u);
  EXPECT_EQ(blocks[0], std::make_pair(std::string("2024-08-10"), std::string("2024-08-12")));
  EXPECT_EQ(blocks[1], std::make_pair(std::string("2025-08-10"), std::string("2025-08-12")));
  EXPECT_EQ(blocks[10], std::make_pair(std::string("2034-08-10"), std::string("2034-08-12")));
}

}  // namespace
