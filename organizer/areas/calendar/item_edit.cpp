// New, Edit and Delete of an item that repeats.
#include "organizer/areas/calendar/item_edit.h"

#include "organizer/areas/recurrence/delete_repeating.h"
#include "platform/gui/dialog_basics.h"

void SaveItemOccurrences(TItemRecurrence& Recurrence, const TItemRows& Rows, int MasterID,
                         TDateTime Day) {
  Recurrence.SaveOccurrences(*Rows.Master, MasterID, Day, [&Rows, MasterID](TDateTime day) {
    AppendItemDetail(Rows, MasterID, day);
  });
}

bool DeleteRepeatingItem(const TItemRows& Rows, int MasterID, const std::string& Caption,
                         TDataSet& Entries, const std::string& Noun) {
  if (IsItemRepeating(Rows, MasterID)) {
    if (!RunDeleteRepeating(Caption, Rows.EntityType, Entries, Rows.DateField)) return false;
    if (ItemDetailCount(Rows, MasterID) == 0) DeleteItemMaster(Rows, MasterID);
    return true;
  }
  if (MessageDlg(ItemDescription(Rows, MasterID) + "\n\nDelete this " + Noun + "?",
                 TMsgDlgType::mtConfirmation, mbOK | mbCancel) != mrOk)
    return false;
  DeleteSingleItem(Rows, MasterID);
  return true;
}
