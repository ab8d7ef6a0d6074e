// TItemRecurrence: the part an item dialog that can repeat (appointment, expense, planner
// event) plays with the "Repeat" dialog, the same for every area. It lives as long as the
// item dialog:
//
//   TItemRecurrence recurrence(main_window);          // creates the Repeat dialog
//   recurrence.StartNew(date);                         // or StartExisting(...)
//   ... item dialog's "Repeat" button: recurrence.RepeatClick(dialog, *lblRepeating) ...
//   on OK: write and post the master row with Repeating = recurrence.Repeating(), then
//   recurrence.SaveOccurrences(master table, master id, first day, write one occurrence)
//
// Whatever the outcome, its end deletes the user's RepeatingTemp row and frees the dialog.
// What one occurrence is (a detail row, a block of planner days) is the caller's write.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/date_time.h"

class QWidget;
class TDataSet;
class TfrmRecur;

class TItemRecurrence {
 public:
  // Creates the Repeat dialog with owner as its parent window (may be null).
  // REQUIRES: owner outlives this object.
  explicit TItemRecurrence(QWidget* owner);
  // Deletes the user's RepeatingTemp row and frees the dialog; errors are not passed on.
  ~TItemRecurrence();
  TItemRecurrence(const TItemRecurrence&) = delete;
  TItemRecurrence& operator=(const TItemRecurrence&) = delete;

  // A new item: the rule controls reset for the item's date and the scratch row written.
  void StartNew(TDateTime item_date);
  // An existing item: a repeating master's rule (row whose "ID" is master_id in master)
  // copied into the scratch row and loaded; otherwise as StartNew with the item's date.
  void StartExisting(TDataSet& master, int master_id, bool repeating, TDateTime item_date);

  // The item dialog's "Repeat" button: shows the Repeat dialog modally, centred over
  // item_dialog, lets pending messages run, then shows repeating_label exactly when the
  // scratch rule repeats.
  void RepeatClick(QWidget& item_dialog, QWidget& repeating_label);

  // The scratch rule repeats (TempRecurrenceRepeating): the master row's Repeating.
  bool Repeating() const;
  // OK was pressed in the Repeat dialog at least once.
  bool Confirmed() const;

  // Copies the scratch rule into the master row whose "ID" is master_id, then calls write
  // for the item's own first occurrence and, when the rule repeats, for every further date
  // it yields, in ascending order; a computed date equal to first_day is not written twice.
  // A repeating item started with StartExisting and moved to another day (first_day differs
  // from the date given there) whose rule was not confirmed in the Repeat dialog has its rule
  // start on first_day, in the scratch row and the master row alike, so no occurrence lies
  // before the item's own day; a confirmed rule is stored as the user chose it.
  void SaveOccurrences(TDataSet& master, int master_id, TDateTime first_day,
                       const std::function<void(TDateTime day)>& write);

  TfrmRecur& Dialog() { return *dialog_; }

 private:
  // The rule of the scratch row and of the dialog starts on day.
  void StartRuleOn(TDateTime day);

  std::unique_ptr<TfrmRecur> dialog_;
  bool stored_rule_ = false;  // the rule came from the item's master row
  TDateTime item_day_ = 0;    // the item's day then
};
