// The My Messages window.
#include "organizer/shell/windows/mymessages.h"

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/windows/mymessages_maintain.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Fills in the message part of a shared list window, whose base class decides when each step runs.
// Rows are loaded into rows_, sorted there in place and then turned into list items, so the items
// follow the order of rows_. New, Details and Delete work through a dialog or a question and,
// unless given up, end in RefreshList, which brings the list back in step with the table.
const TSharedListDesign kDesign = {
    "frmMyMessages", "My Messages", "MyMessages", {"From", "Subject", "Priority"},
    {150, 220, 80}, "Send a new message", "Details", "Display message details",
    "Delete selected message"};

QPointer<TSharedListWindow> frmMyMessages;

}  // namespace

TfrmMyMessages::TfrmMyMessages(QWidget* parent) : TSharedListWindow(kDesign, parent) {}

TQvoTable& TfrmMyMessages::ListTable() const { return dbMod->tblMessages; }

void TfrmMyMessages::LoadRows() { rows_ = LoadMessageList(NowValue()); }

void TfrmMyMessages::SortRows(const TListSort& sort) { SortMessageRows(rows_, sort); }

void TfrmMyMessages::AddItems() {
  for (const TMessageListRow& row : rows_)
    AddItem(row.ID, row.From, TImageIndex::Person,
            {{{row.Title, row.IsRead ? TImageIndex::MessageRead : TImageIndex::MessageUnread},
              {PriorityText(row.Priority), PriorityImage(row.Priority)}}});
}

void TfrmMyMessages::btnNewClick() {
  TfrmMyMessagesMaintain dialog(Globals.MainWindowHandle, -1, this, NowValue);
  if (dialog.exec() == QDialog::Accepted) RefreshList();
}

void TfrmMyMessages::btnDetailsClick() {
  const int id = SelectedIDOrSay("Please select a record first");
  if (id == -1) return;
  {
    // The constructor already tries to read the message, so one that is gone leaves Loaded() false
    // and nothing opens. The refresh below still runs and drops its row.
    TfrmMyMessagesMaintain dialog(Globals.MainWindowHandle, id, this, NowValue);
    if (dialog.Loaded()) dialog.exec();
  }
  RefreshList();
}

void TfrmMyMessages::btnDeleteClick() {
  const int id = SelectedIDOrSay("Please select a message first");
  if (id == -1) return;
  if (MessageDlg("Delete this message?", TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrNo)
    return;
  DeleteUserMessage(id);
  RefreshList();
}

// The cast holds because ShowMyMessages alone fills the pointer, with a TfrmMyMessages.
TfrmMyMessages* MyMessagesWindow() { return static_cast<TfrmMyMessages*>(frmMyMessages.data()); }

void ShowMyMessages() {
  ShowOnce(frmMyMessages, [] { return new TfrmMyMessages; });
}
