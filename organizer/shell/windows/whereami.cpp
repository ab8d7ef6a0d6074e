// The Where Am I window.
#include "organizer/shell/windows/whereami.h"

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/windows/whereami_maintain.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Adapts the shared list window to the where-am-I table: the overrides load, sort and show the
// rows, and the button handlers open the entry dialog or delete. rows_ carries the data from
// LoadRows through SortRows to AddItems, so they must run in that order. The handlers work on the
// selected id, where -1 means no selection, and reload the list after a change.
const TSharedListDesign kWhereDesign = {
    "frmWhereAmI", "Where Am I", "WhereAmI", {"Name", "Message", "Expires"}, {150, 220, 110},
    "Create a new entry", "Edit", "Edit selected entry", "Delete selected entry"};

// A QPointer turns null by itself when the window is destroyed, so WhereAmIWindow cannot return a
// dangling pointer.
QPointer<TSharedListWindow> frmWhereAmI;

}  // namespace

TfrmWhereAmI::TfrmWhereAmI(QWidget* parent) : TSharedListWindow(kWhereDesign, parent) {}

TQvoTable& TfrmWhereAmI::ListTable() const { return dbMod->tblWhereAmI; }

void TfrmWhereAmI::LoadRows() { rows_ = LoadBoard(NowValue()); }

void TfrmWhereAmI::SortRows(const TListSort& sort) { SortBoardRows(rows_, sort); }

void TfrmWhereAmI::AddItems() {
  for (const TBoardListRow& row : rows_)
    AddItem(row.ID, row.Name, TImageIndex::Person, {{{row.Message, -1}, {ExpiryText(row.Expires), -1}}});
}

void TfrmWhereAmI::btnNewClick() {
  // NowValue is passed as a function, not as a time, so the dialog can read the clock again on OK.
  TfrmWhereAmIMaintain dialog(Globals.MainWindowHandle, -1, this, NowValue);
  if (dialog.exec() == QDialog::Accepted) RefreshList();
}

void TfrmWhereAmI::btnDetailsClick() {
  const int id = SelectedIDOrSay("Please select a record first");
  if (id == -1) return;
  TfrmWhereAmIMaintain dialog(Globals.MainWindowHandle, id, this, NowValue);
  if (!dialog.Loaded()) {
    RefreshList();
    MessageDlg(kEntryGone, TMsgDlgType::mtError, mbOK, this);
    return;
  }
  // Also after a Cancel: the dialog may have found the entry gone.
  dialog.exec();
  RefreshList();
}

void TfrmWhereAmI::btnDeleteClick() {
  const int id = SelectedIDOrSay("Please select a record first");
  if (id == -1) return;
  // The snapshot is taken before the question, so a change made while the question stands open is
  // still noticed.
  const TRowSnapshot shown(dbMod->tblWhereAmI, id);
  if (MessageDlg("Delete this record?", TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrNo)
    return;
  // An entry gone already is skipped without a word; one changed meanwhile is asked about.
  DeleteLoadedRow(shown, [id] { DeleteBoardEntry(id); });
  RefreshList();
}

// The cast holds because ShowWhereAmI alone fills the pointer, and with this type.
TfrmWhereAmI* WhereAmIWindow() { return static_cast<TfrmWhereAmI*>(frmWhereAmI.data()); }

void ShowWhereAmI() {
  ShowOnce(frmWhereAmI, [] { return new TfrmWhereAmI; });
}
