// The dialog of one message between users.
#include "organizer/shell/windows/mymessages_maintain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/user_messages.h"
#include "organizer/shell/windows/date_time_fields.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Builds one dialog for two uses, chosen by message_id_: -1 composes a message, another ID shows a
// stored one. The constructor creates the fields first and then either sets the defaults or calls
// LoadMessage, which fills and locks them. On OK the fields are gathered into a TUserMessage,
// checked and sent before the dialog is accepted, so a failed check leaves it open with the text
// intact.
constexpr int kTitleLength = 255;  // the stored column's length

}  // namespace

TfrmMyMessagesMaintain::TfrmMyMessagesMaintain(QWidget* owner, int message_id,
                                               QWidget* centre_over,
                                               std::function<TDateTime()> now)
    : TUserEntryDialog(owner, centre_over, std::move(now)), message_id_(message_id) {
  setObjectName("frmMyMessagesMaintain");
  setWindowTitle(message_id == -1 ? "New Message" : "Message Details");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lblTo = AddUserRow(*grid, "To:");
  Activate = std::make_unique<TDateTimeFields>(this, *grid, 1, "Activate:", "dtActivate",
                                               "tmActivate");

  auto* lblTitle = new QLabel("Title:", this);
  txtTitle = new QLineEdit(this);
  txtTitle->setObjectName("txtTitle");
  txtTitle->setMaxLength(kTitleLength);
  lblTitle->setBuddy(txtTitle);
  AttachEditPopup(txtTitle);
  grid->addWidget(lblTitle, 2, 0);
  grid->addWidget(txtTitle, 2, 1, 1, 5);

  auto* lblPriority = new QLabel("Priority:", this);
  cmbPriority = new QComboBox(this);
  cmbPriority->setObjectName("cmbPriority");
  // The combo index doubles as the stored priority, so the items must stay in the order Low 0,
  // Normal 1, High 2: choosing High gives index 2, which btnOKClick stores as it is.
  for (int priority : {mpLow, mpNormal, mpHigh})
    cmbPriority->addItem(ImageList1().Icon(PriorityImage(priority)),
                         QString::fromStdString(PriorityText(priority)));
  lblPriority->setBuddy(cmbPriority);
  grid->addWidget(lblPriority, 3, 0);
  grid->addWidget(cmbPriority, 3, 1, 1, 2);
  layout->addLayout(grid);

  auto* lblMessage = new QLabel("Message:", this);
  memMessage = new QPlainTextEdit(this);
  memMessage->setObjectName("memMessage");
  memMessage->setTabChangesFocus(true);
  lblMessage->setBuddy(memMessage);
  AttachEditPopup(memMessage);
  layout->addWidget(lblMessage);
  layout->addWidget(memMessage, 1);
  AddButtons(*layout);
  resize(420, 360);

  if (message_id_ == -1) {
    Activate->SetValue(now_());
    cmbPriority->setCurrentIndex(mpNormal);
  } else {
    LoadMessage();
  }
}

TfrmMyMessagesMaintain::~TfrmMyMessagesMaintain() = default;

void TfrmMyMessagesMaintain::LoadMessage() {
  lblTo->setText("From:");
  TUserMessage message;
  // The caller looks at loaded_ to decide whether to run the dialog at all; on false the fields
  // stay blank.
  loaded_ = OpenUserMessage(message_id_, message);
  if (!loaded_) return;
  SelectUser(*cmbTo, message.ResourceIDFrom);
  Activate->SetValue(message.Activation);
  // A priority without a picture has no item here, so -1 leaves the combo empty instead of showing
  // a wrong level.
  cmbPriority->setCurrentIndex(PriorityImage(message.Priority) < 0 ? -1 : message.Priority);
  txtTitle->setText(QString::fromStdString(message.Title));
  memMessage->setPlainText(QString::fromStdString(message.Notes));

  for (QWidget* widget : {static_cast<QWidget*>(cmbTo), static_cast<QWidget*>(imgPerson),
                          static_cast<QWidget*>(cmbPriority), static_cast<QWidget*>(txtTitle),
                          static_cast<QWidget*>(btnOK)})
    widget->setEnabled(false);
  Activate->SetEnabled(false);
  // Read-only rather than disabled, so a long text can still be scrolled and copied and the memo
  // can take the focus in FormShow.
  memMessage->setReadOnly(true);
}

void TfrmMyMessagesMaintain::FormShow() {
  TUserEntryDialog::FormShow();
  if (message_id_ == -1)
    cmbTo->setFocus();
  else
    memMessage->setFocus();
}

void TfrmMyMessagesMaintain::btnOKClick() {
  // Showing a message must not send it again, even if this handler is reached while the button is
  // disabled.
  if (message_id_ != -1) return;
  TUserMessage message;
  message.ResourceIDTo = SelectedUser(*cmbTo);
  message.Title = txtTitle->text().toStdString();
  message.Notes = memMessage->toPlainText().toStdString();
  message.Activation = Activate->Value();
  message.Priority = cmbPriority->currentIndex();
  switch (CheckMessage(message)) {
    case TMessageCheck::NoRecipient:
      MessageDlg("Please select a recipient", TMsgDlgType::mtError, mbOK, this);
      cmbTo->setFocus();
      return;
    case TMessageCheck::NoTitle:
      MessageDlg("Please enter a title", TMsgDlgType::mtError, mbOK, this);
      txtTitle->setFocus();
      return;
    case TMessageCheck::Ok:
      break;
  }
  // The clock is read again here, so the creation time is the moment of sending and not of opening
  // the dialog; the activation time stays what the fields say.
  SendUserMessage(message, now_());
  accept();
}
