// TfrmMyMessagesMaintain: the modal dialog of one message between users. With message ID -1
// it composes a new message ("New Message") from the logged-in user to a chosen recipient,
// active from a date and time; with the ID of one of the user's messages it shows that
// message read-only ("Message Details") and marks it read.
#pragma once

#include <memory>

#include "organizer/shell/windows/user_entry_dialog.h"

class QLineEdit;
class QPlainTextEdit;
class TDateTimeFields;

class TfrmMyMessagesMaintain : public TUserEntryDialog {
 public:
  // message_id -1 composes; otherwise the message is read (and marked read) at once, and
  // Loaded() tells whether it was there and the user's.
  TfrmMyMessagesMaintain(QWidget* owner, int message_id, QWidget* centre_over,
                         std::function<TDateTime()> now);
  ~TfrmMyMessagesMaintain() override;

  // Handlers.
  // Centres the dialog and gives the recipient list (composing) or the memo the focus.
  void FormShow() override;
  // Sends the message after its checks ("Please select a recipient", "Please enter a
  // title"), each of which keeps the dialog open with the focus on the field.
  void btnOKClick() override;

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblTo;  // "To:", "From:" when showing a message
  std::unique_ptr<TDateTimeFields> Activate;  // dtActivate, tmActivate and their buttons
  QLineEdit* txtTitle;
  QComboBox* cmbPriority;  // "Low", "Normal", "High"
  QPlainTextEdit* memMessage;

 private:
  void LoadMessage();

  int message_id_;
};
