// New, Edit and Delete of an item that repeats.
#include "organizer/areas/calendar/item_edit.h"

#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/shell/core/row_guard.h"
#include "platform/gui/dialog_basics.h"

// Writes and deletes the occurrences of an item on behalf of its dialogs. For saving, the
// recurrence decides on the days and hands them to a callback that adds the detail rows. Deleting
// starts from a snapshot of the master, which the guarded delete later compares with the stored
// row.
void SaveItemOccurrences(TItemRecurrence& Recurrence, const TItemRows& Rows, int MasterID,
                         TDateTime Day) {
  Recurrence.SaveOccurrences(*Rows.Master, MasterID, Day, [&Rows, MasterID](TDateTime day) {
    AppendItemDetail(Rows, MasterID, day);
  });
}

bool DeleteRepeatingItem(const TItemRows& Rows, int MasterID, const std::string& Caption,
                         TDataSet& Entries, const std::string& Noun) {
  const TRowSnapshot shown(*Rows.Master, MasterID, Rows.EntityType);
  // The item is already gone; true makes the caller reload the page.
  if (!shown.Found()) return true;
  if (shown.Value("Repeating").AsBoolean()) {
    const auto erase = [&](const std::vector<int>& chosen) {
      return DeleteLoadedRow(shown, [&] {
        DeleteChosenOccurrences(Rows.EntityType, chosen);
        // Counted after the chosen rows are gone: two of three leaves the master, all three
        // removes it.
        if (ItemDetailCount(Rows, MasterID) == 0) DeleteItemMaster(Rows, MasterID);
      });
    };
    RunDeleteRepeating(Caption, Rows.EntityType, Entries, Rows.DateField, erase);
    return true;
  }
  if (MessageDlg(shown.Value("Description").AsString() + "\n\nDelete this " + Noun + "?",
                 TMsgDlgType::mtConfirmation, mbOK | mbCancel) != mrOk)
    return false;
  DeleteLoadedRow(shown, [&] { DeleteSingleItem(Rows, MasterID); });
  return true;
}
