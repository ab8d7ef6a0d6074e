// The item dialogs' side of the Repeat dialog.
#include "organizer/areas/recurrence/item_recurrence.h"

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <string>

#include "organizer/areas/recurrence/recur.h"
#include "organizer/shell/core/db_stuff.h"
#include "platform/gui/dialog_basics.h"

// Keeps an item's repeat rule in step between the Repeat dialog, the user's scratch row and the
// master row. StartNew or StartExisting comes first, as it sets the day from which later moves are
// measured. SaveOccurrences then moves the rule if needed, copies it to the master and hands the
// days to the caller.
TItemRecurrence::TItemRecurrence(QWidget* owner) : dialog_(std::make_unique<TfrmRecur>(owner)) {}

TItemRecurrence::~TItemRecurrence() {
  // An exception leaving a destructor would end the program.
  try {
    DeleteTempRecurrence();
  } catch (...) {
    // The scratch row of a failed save goes with the next save of the user.
  }
}

void TItemRecurrence::StartNew(TDateTime item_date) {
  item_day_ = DateOf(item_date);
  dialog_->ResetRecurrence(item_date);
  dialog_->SaveToTemp();
}

void TItemRecurrence::StartExisting(TDataSet& master, int master_id, bool repeating,
                                    TDateTime item_date) {
  if (!repeating) {
    StartNew(item_date);
    return;
  }
  item_day_ = DateOf(item_date);
  // A row left behind by an earlier run that ended abruptly must not stand in for this rule.
  DeleteTempRecurrence();
  CopyRecurrenceToTemp(master, "ID", master_id);
  dialog_->LoadFromTemp();
}

void TItemRecurrence::FollowItemDate(TDateTime item_date) {
  const TDateTime day = DateOf(item_date);
  // A start date the user chose in the dialog survives while the item stays on its day.
  if (day == item_day_) return;
  // The scratch row is authoritative: control values never saved to it are dropped here.
  dialog_->LoadFromTemp();
  const TRecurrenceFields rule = dialog_->Rule();
  const TRecurrenceFields moved = RuleMovedTo(rule, item_day_, day);
  // Set before the early return, so an unchanged rule also belongs to the new day.
  item_day_ = day;
  if (moved == rule) return;
  dialog_->SetRule(moved);
  dialog_->SaveToTemp();
}

void TItemRecurrence::RepeatClick(QWidget& item_dialog, QWidget& repeating_label,
                                  TDateTime item_date) {
  FollowItemDate(item_date);
  CentreOverOwner(*dialog_, &item_dialog);
  dialog_->exec();
  QApplication::processEvents();
  repeating_label.setVisible(Repeating());
}

bool TItemRecurrence::Repeating() const { return TempRecurrenceRepeating(); }

bool TItemRecurrence::Confirmed() const { return dialog_->Confirmed(); }

void TItemRecurrence::SaveOccurrences(TDataSet& master, int master_id, TDateTime first_day,
                                      const std::function<void(TDateTime day)>& write) {
  const TDateTime own_day = DateOf(first_day);
  FollowItemDate(own_day);
  CopyRecurrenceFromTemp(master, "ID", master_id);
  // Written even when the rule doesn't yield this day.
  write(own_day);
  if (!Repeating()) return;
  dialog_->ComputeOccurrences(false);
  const TStringList& dates = dialog_->OccurrenceDates();
  for (int i = 0; i < dates.Count(); ++i) {
    // The list holds day numbers as text: "45422" is 10 May 2024.
    const TDateTime day = std::stod(dates[i]);
    if (day != own_day) write(day);
  }
}
