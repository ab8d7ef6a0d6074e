// New, Edit and Delete of an item that repeats through a master row and one detail row per
// occurrence (an appointment, an expense), the same in both areas. TItemRows names the
// area's rows. The dialog (Form) offers Recurrence(), SetValues, Values, SetAlarmGlyph,
// EditMode, MasterID and lblRepeating; its values (Values) carry the item's Date. Reloading
// the page is the caller's. Edits and deletes go through the checks of row_guard.h: another
// program's change to the item is never undone without the user's word.
#pragma once

#include <QDialog>
#include <QLabel>

#include <optional>
#include <string>

#include "engine/storage/qvo_table.h"
#include "organizer/areas/calendar/item_rows.h"
#include "organizer/areas/recurrence/item_recurrence.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/row_guard.h"
#include "platform/core/date_time.h"
#include "platform/gui/cursors.h"

// Stores the item's occurrences: its own day, and the days of its rule when it repeats.
void SaveItemOccurrences(TItemRecurrence& Recurrence, const TItemRows& Rows, int MasterID,
                         TDateTime Day);

// Stores the dialog's values as a new item: Append(values, repeating) writes the master row and
// returns its ID; then the occurrences and the category links follow. The new ID.
template <typename Form, typename Values, typename Append>
int AppendRepeatingItem(Form& form, const TItemRows& Rows, const Values& values, Append append) {
  const int master = append(values, form.Recurrence().Repeating());
  SaveItemOccurrences(form.Recurrence(), Rows, master, values.Date);
  SaveRecordCategories(Rows.EntityType, master, false);
  return master;
}

// A new item: the dialog, titled Caption, shows Proposed with a rule that does not repeat. On
// OK the item is stored (AppendRepeatingItem). The new ID, or -1 when the dialog was cancelled.
template <typename Form, typename Values, typename Append>
int NewRepeatingItem(Form& form, const TItemRows& Rows, const char* Caption, const Values& Proposed,
                     Append append) {
  form.setWindowTitle(Caption);
  form.EditMode = false;
  form.lblRepeating->hide();
  form.Recurrence().StartNew(Proposed.Date);
  form.SetValues(Proposed);
  if (form.exec() != QDialog::Accepted) return -1;
  TWaitCursor wait;
  return AppendRepeatingItem(form, Rows, form.Values(), append);
}

// Editing the item Loaded holds (its master row, read before Stored, Repeating and AlarmID
// were): the dialog, titled Caption, shows it with its rule and its categories. On OK
// Write(row, values, repeating) writes the master row, when no other program changed or
// removed it meanwhile (else the user chooses, see SaveEditedRow; Append stores the edit as a
// new item). Written in place, the occurrences are built anew when the rule was confirmed in
// the Repeat dialog, the date changed or another program's version was overwritten, else
// they stay as they are; the category links are replaced. False when the dialog was
// cancelled; otherwise the page is to be reloaded.
template <typename Form, typename Values, typename Write, typename Append>
bool EditRepeatingItem(Form& form, const TItemRows& Rows, const char* Caption,
                       const TRowSnapshot& Loaded, const Values& Stored, bool Repeating, int AlarmID,
                       Write write, Append append) {
  const int MasterID = Loaded.Key();
  form.SetAlarmGlyph(AlarmID != -1);
  form.SetValues(Stored);
  form.Recurrence().StartExisting(*Rows.Master, MasterID, Repeating, Stored.Date);
  LoadRecordCategories(Rows.EntityType, MasterID);
  form.setWindowTitle(Caption);
  form.EditMode = true;
  form.lblRepeating->setVisible(Repeating);
  form.MasterID = MasterID;
  const std::optional<TEditSave> outcome = ExecAndSave(form, [&] {
    const Values values = form.Values();
    const bool repeats = form.Recurrence().Repeating();
    return SaveEditedRow(
        Loaded, [&](TDataSet& row) { write(row, values, repeats); },
        [&] { AppendRepeatingItem(form, Rows, values, append); });
  });
  if (!outcome) return false;
  if (!WrittenInPlace(*outcome)) return true;
  TWaitCursor wait;
  const Values values = form.Values();
  if (*outcome == TEditSave::Overwritten || form.Recurrence().Confirmed() ||
      DateOf(values.Date) != DateOf(Stored.Date)) {
    // A new rule or a new date: the occurrences are built anew.
    DeleteItemDetails(Rows, MasterID);
    SaveItemOccurrences(form.Recurrence(), Rows, MasterID, values.Date);
  }
  SaveRecordCategories(Rows.EntityType, MasterID, true);
  return true;
}

// Deleting the item MasterID. A repeating one: the occurrence dialog titled Caption over the
// occurrences Entries yields (its ID and DateField); once none is left the master row and its
// category links go too. One that does not repeat: after the user confirmed its description
// and "Delete this <Noun>?", the item goes whole. Either way the item is deleted only as it
// was shown (see DeleteLoadedRow). True when the page is to be reloaded.
bool DeleteRepeatingItem(const TItemRows& Rows, int MasterID, const std::string& Caption,
                         TDataSet& Entries, const std::string& Noun);
