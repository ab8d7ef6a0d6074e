// The shared part of the message and where-am-I dialogs.
#include "organizer/shell/windows/user_entry_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shared_routines.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Fills combo with the users offered as recipients, sorted without regard to case.
void FillRecipientList(QComboBox& combo) {
  // The list is sorted before the combo is filled, and each ID is then read by the same index as
  // its name.
  TStringList users;
  FillUserList(users);
  users.CustomSort([](const TStringList& list, int a, int b) {
    return CompareTextIgnoreCase(list[a], list[b]);
  });
  combo.clear();
  for (int i = 0; i < users.Count(); ++i)
    combo.addItem(QString::fromStdString(users[i]), UserListID(users, i));
  // Qt selects the first item when it is added to an empty combo, so the selection is cleared
  // afterwards.
  combo.setCurrentIndex(-1);
}

}  // namespace

// Makes the shared children but lays out none of them; a derived dialog places them with
// AddUserRow and AddButtons.
TUserEntryDialog::TUserEntryDialog(QWidget* owner, QWidget* centre_over,
                                   std::function<TDateTime()> now)
    : QDialog(owner), centre_over_(centre_over), now_(std::move(now)) {
  cmbTo = new QComboBox(this);
  cmbTo->setObjectName("cmbTo");
  cmbTo->setMinimumWidth(180);
  FillRecipientList(*cmbTo);
  imgPerson = new QLabel(this);
  imgPerson->setObjectName("imgPerson");
  imgPerson->setPixmap(ImageList1().Pixmap(TImageIndex::Person).scaled(
      32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  imgPerson->setFixedSize(36, 36);
  imgPerson->setAlignment(Qt::AlignCenter);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  // The lambda makes a virtual call at click time, so the derived dialog's btnOKClick runs.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

QLabel* TUserEntryDialog::AddUserRow(QGridLayout& grid, const char* caption) {
  auto* label = new QLabel(caption, this);
  label->setBuddy(cmbTo);
  grid.addWidget(label, 0, 0);
  grid.addWidget(cmbTo, 0, 1, 1, 4);
  grid.addWidget(imgPerson, 0, 5, Qt::AlignRight | Qt::AlignTop);
  // Column 5 takes the spare width, which keeps the picture at the right edge.
  grid.setColumnStretch(5, 1);
  return label;
}

void TUserEntryDialog::AddButtons(QBoxLayout& layout) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {btnOK, btnCancel}) {
    // Buttons in a QDialog are auto-default, so without this Enter in another field could press
    // one of them.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout.addLayout(buttons);
}

void TUserEntryDialog::FormShow() { CentreOverOwner(*this, centre_over_); }

void TUserEntryDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; centring again would move a dialog the user has dragged.
  if (!event->spontaneous()) FormShow();
}

void TUserEntryDialog::keyPressEvent(QKeyEvent* event) {
  // Returning early keeps Esc from the base class, which would reject the whole dialog.
  if (event->key() == Qt::Key_Escape && IsComboDroppedDown(*cmbTo)) return;
  QDialog::keyPressEvent(event);
}

void SelectUser(QComboBox& combo, int resource_id) {
  // findData returns -1 for an unknown ID, and that index clears the selection.
  combo.setCurrentIndex(combo.findData(resource_id));
}

int SelectedUser(const QComboBox& combo) {
  // Without the index test an empty selection would convert to 0 and look like an ID.
  return combo.currentIndex() < 0 ? -1 : combo.currentData().toInt();
}
