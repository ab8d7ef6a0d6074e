// TItemRecurrence: the part an item dialog that can repeat (appointment, expense, planner
// event) plays with the "Repeat" dialog, the same for every area. It lives as long as the
// item dialog:
//
//   TItemRecurrence recurrence(main_window);          // creates the Repeat dialog
//   recurrence.StartNew(date);                         // or StartExisting(...)
//   ... item dialog's "Repeat" button: recurrence.RepeatClick(dialog, *lblRepeating, date) ...
//   on OK: write and post the master row with Repeating = recurrence.Repeating(), then
//   recurrence.SaveOccurrences(master table, master id, first day, write one occurrence)
//
// Whatever the outcome, its end deletes the user's RepeatingTemp row and frees the dialog.
// What one occurrence is (a detail row, a block of planner days) is the caller's write.
//
// The rule belongs to the item's day: when the user changes the item's date, before or after
// pressing "Repeat", the rule moves with it (RuleMovedTo) the next time the Repeat dialog is
// shown and when the item is saved, so a repeat never starts on the day the dialog was
// opened.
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
  // item_date is the item's stored date, the day the rule belongs to.
  void StartExisting(TDataSet& master, int master_id, bool repeating, TDateTime item_date);

  // The item now lies on item_date: a rule that belongs to another day moves to it
  // (RuleMovedTo), in the scratch row and in the dialog.
  void FollowItemDate(TDateTime item_date);

  // The item dialog's "Repeat" button, with the date the item dialog shows: the rule follows
  // that date, then the Repeat dialog is shown modally, centred over item_dialog, pending
  // messages run, and repeating_label is shown exactly when the scratch rule repeats.
  void RepeatClick(QWidget& item_dialog, QWidget& repeating_label, TDateTime item_date);

  // The scratch rule repeats (TempRecurrenceRepeating): the master row's Repeating.
  bool Repeating() const;
  // OK was pressed in the Repeat dialog at least once.
  bool Confirmed() const;

  // The rule follows first_day (FollowItemDate) and is copied into the master row whose "ID"
  // is master_id; then write is called for the item's own first occurrence and, when the rule
  // repeats, for every further date it yields, in ascending order; a computed date equal to
  // first_day is not written twice.
  void SaveOccurrences(TDataSet& master, int master_id, TDateTime first_day,
                       const std::function<void(TDateTime day)>& write);

  TfrmRecur& Dialog() { return *dialog_; }

 private:
  std::unique_ptr<TfrmRecur> dialog_;
  TDateTime item_day_ = 0;  // the day the scratch rule belongs to
};
