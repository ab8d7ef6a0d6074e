// TUserEntryDialog: what the dialogs of a message and of a where-am-I entry share. Both are
// about a user chosen from the users offered as recipients (sorted alphabetically, each item
// carrying its ResourceID, a person picture beside the list), end with OK and Cancel, centre
// themselves over the list window that opened them and cancel on Esc unless the user list is
// dropped down. They take their clock from that window.
#pragma once

#include <QDialog>

#include <functional>

#include "platform/core/date_time.h"

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

class TUserEntryDialog : public QDialog {
 public:
  // The dialog belongs to owner and centres itself over centre_over when it is shown.
  TUserEntryDialog(QWidget* owner, QWidget* centre_over, std::function<TDateTime()> now);

  // The message or entry to show was there when the dialog was made (always true for a new
  // one); a dialog that loaded nothing need not be shown.
  bool Loaded() const { return loaded_; }

  // Handlers.
  virtual void FormShow();
  virtual void btnOKClick() = 0;

  // Children, owned by the dialog through Qt's parent chain.
  QComboBox* cmbTo;  // the users offered as recipients; nothing selected at first
  QLabel* imgPerson;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  // Puts the caption and the user list into row 0 of grid (columns 1 to 4) and the person
  // picture into column 5; returns the caption.
  QLabel* AddUserRow(QGridLayout& grid, const char* caption);
  // Adds the row of the OK and Cancel buttons to layout.
  void AddButtons(QBoxLayout& layout);

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  QWidget* centre_over_;  // not owned
  std::function<TDateTime()> now_;
  bool loaded_ = true;
};

// Selects the user resource_id in the list; nothing is selected when he is not offered.
void SelectUser(QComboBox& combo, int resource_id);
// The ResourceID of the selected user; -1 when none is selected.
int SelectedUser(const QComboBox& combo);
