// TfrmWhereAmIMaintain: the modal dialog of one where-am-I entry, new ("New Entry") or one
// on the board ("Edit Entry"): the user it is about ("For:"), the message, and the activation
// and expiry dates and times. The logged-in user is recorded as the one who saved it.
#pragma once

#include <memory>

#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/windows/user_entry_dialog.h"

class QLineEdit;
class TDateTimeFields;

class TfrmWhereAmIMaintain : public TUserEntryDialog {
 public:
  // entry_id -1 enters a new entry; otherwise the entry is read at once, and Loaded() tells
  // whether it was there.
  TfrmWhereAmIMaintain(QWidget* owner, int entry_id, QWidget* centre_over,
                       std::function<TDateTime()> now);
  ~TfrmWhereAmIMaintain() override;

  // Saves the entry after its checks ("Please select a recipient", "Expiry date/time is
  // earlier than activation date/time", "Please enter a message"), each of which keeps the
  // dialog open with the focus on the field. An entry another organizer changed or removed
  // meanwhile is saved only as the user then chooses (SaveEditedRow); the dialog stays open
  // when the user goes back to the edit, ends with Cancel when nothing was saved, and with OK
  // otherwise.
  void btnOKClick() override;

  // Children, owned by the dialog through Qt's parent chain.
  QLineEdit* txtMessage;
  std::unique_ptr<TDateTimeFields> From;  // "Activate:" dtFrom, tmFrom
  std::unique_ptr<TDateTimeFields> To;    // "Expire:" dtTo, tmTo

 private:
  int entry_id_;
  std::unique_ptr<TRowSnapshot> row_;  // the entry as the dialog read it (editing)
};

