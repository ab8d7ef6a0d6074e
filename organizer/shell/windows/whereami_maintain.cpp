// The dialog of one where-am-I entry.
#include "organizer/shell/windows/whereami_maintain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/where_am_i_board.h"
#include "organizer/shell/windows/date_time_fields.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Edits one board entry, new or existing, in a modal dialog. The constructor builds the fields and
// fills them from the clock or from the table; btnOKClick gathers them into a TBoardEntry, has it
// checked and saves it. row_ selects the way of saving: it is null for a new entry, which is
// stored directly, and otherwise holds the snapshot that SaveEditedRow needs to notice changes
// made elsewhere.
constexpr int kMessageLength = 255;  // the stored column's length

}  // namespace

TfrmWhereAmIMaintain::TfrmWhereAmIMaintain(QWidget* owner, int entry_id, QWidget* centre_over,
                                           std::function<TDateTime()> now)
    : TUserEntryDialog(owner, centre_over, std::move(now)), entry_id_(entry_id) {
  setObjectName("frmWhereAmIMaintain");
  setWindowTitle(entry_id == -1 ? "New Entry" : "Edit Entry");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  AddUserRow(*grid, "For:");
  auto* lblMessage = new QLabel("Message:", this);
  txtMessage = new QLineEdit(this);
  txtMessage->setObjectName("txtMessage");
  txtMessage->setMaxLength(kMessageLength);
  lblMessage->setBuddy(txtMessage);
  AttachEditPopup(txtMessage);
  grid->addWidget(lblMessage, 1, 0);
  grid->addWidget(txtMessage, 1, 1, 1, 5);
  From = std::make_unique<TDateTimeFields>(this, *grid, 2, "Activate:", "dtFrom", "tmFrom");
  To = std::make_unique<TDateTimeFields>(this, *grid, 3, "Expire:", "dtTo", "tmTo");
  layout->addLayout(grid);
  layout->addStretch(1);
  AddButtons(*layout);
  resize(420, 200);

  TBoardEntry entry;
  if (entry_id_ == -1) {
    // Both times come from one reading of the clock, so they start out equal.
    entry.Activation = entry.Expiry = now_();
  } else {
    // The snapshot comes before the read. A change between the two then differs from the snapshot
    // and is noticed on saving; in the other order it would be overwritten silently.
    row_ = std::make_unique<TRowSnapshot>(dbMod->tblWhereAmI, entry_id_);
    loaded_ = ReadBoardEntry(entry_id_, entry);
    SelectUser(*cmbTo, entry.ResourceID);
    txtMessage->setText(QString::fromStdString(entry.Message));
  }
  From->SetValue(entry.Activation);
  To->SetValue(entry.Expiry);
}

// Defined here because deleting From and To needs the full TDateTimeFields, which the header only
// declares.
TfrmWhereAmIMaintain::~TfrmWhereAmIMaintain() = default;

void TfrmWhereAmIMaintain::btnOKClick() {
  TBoardEntry entry;
  entry.ResourceID = SelectedUser(*cmbTo);
  entry.Activation = From->Value();
  entry.Expiry = To->Value();
  entry.Message = txtMessage->text().toStdString();
  switch (CheckBoardEntry(entry)) {
    case TBoardCheck::NoUser:
      MessageDlg("Please select a recipient", TMsgDlgType::mtError, mbOK, this);
      cmbTo->setFocus();
      return;
    case TBoardCheck::ExpiryBeforeActivation:
      MessageDlg("Expiry date/time is earlier than activation date/time", TMsgDlgType::mtError,
                 mbOK, this);
      From->Date->setFocus();
      return;
    case TBoardCheck::NoMessage:
      MessageDlg("Please enter a message", TMsgDlgType::mtError, mbOK, this);
      txtMessage->setFocus();
      return;
    case TBoardCheck::Ok:
      break;
  }
  // One reading after the checks serves each way of saving below.
  const TDateTime now = now_();
  if (!row_) {
    SaveBoardEntry(-1, entry, now);
    accept();
    return;
  }
  // The first callback writes over the existing row. The second passes id -1 and so stores the
  // edit as a new entry, for when the original is gone.
  const TEditSave outcome = SaveEditedRow(
      *row_, [&](TDataSet& row) { WriteBoardEntryRow(row, entry, now); },
      [&] { SaveBoardEntry(-1, entry, now); });
  // BackToEdit matches neither branch, so the dialog stays open with what the user typed.
  if (outcome == TEditSave::Dropped)
    reject();
  else if (outcome != TEditSave::BackToEdit)
    accept();
}
