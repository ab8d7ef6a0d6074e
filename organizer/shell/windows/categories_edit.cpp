// The category editor.
#include "organizer/shell/windows/categories_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/floater.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/edit_list_box.h"

namespace {

// Lists the user's categories in a dialog, sending additions and deletions to the store as they
// happen and holding renames in the rows until FormClose writes them back. Each row carries its
// category's ID, which ties the row to the stored category wherever sorting puts it.
// InstallCategoryCommands hooks the dialog up to EditCategories and to the command window's
// target.
constexpr const char kNewCategory[] = " Enter description here";
constexpr int kCategoryNameLength = 60;  // the stored column's length

}  // namespace

TfrmEditCategories::TfrmEditCategories(QWidget* parent) : TListEditorDialog(parent) {
  setWindowTitle("Edit Categories");
  lblInfo = new QLabel(
      "These categories are common to all areas of Kestrum. Specifying categories when "
      "creating records is a great way to identify similar record types in different modules.",
      this);
  lblInfo->setWordWrap(true);
  lstCategories = new TEditListBox(this);
  lstCategories->setObjectName("lstCategories");
  lstCategories->SetSorted(true);
  lstCategories->SetMaxLength(kCategoryNameLength);
  SetEditedList(lstCategories);
  btnNew = new QPushButton("New", this);
  btnNew->setToolTip("Create a new category (Insert)");
  btnEdit = new QPushButton("Edit", this);
  btnEdit->setToolTip("Edit selected category (F2)");
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setToolTip("Delete selected category (Shift+D)");
  btnClose = new QPushButton("Close", this);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnNew, btnEdit, btnDelete}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  // Push buttons in a QDialog are auto-default, so Return could press one of them; here Return has
  // to be free to end an in-place edit.
  for (QPushButton* b : {btnNew, btnEdit, btnDelete, btnClose}) b->setAutoDefault(false);
  auto* body = new QHBoxLayout;
  body->addWidget(lstCategories, 1);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInfo);
  layout->addLayout(body, 1);
  resize(380, 320);

  connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  connect(lstCategories, &TEditListBox::EditDone, this, [this] { lstCategoriesEditDone(); });
}

void TfrmEditCategories::FormShow() {
  CentreOverOwner(*this, Globals.MainWindowHandle);
  Editing = false;
  lstCategories->clear();
  for (const TCategory& category : UserCategories())
    lstCategories->InsertItem(lstCategories->count(), category.Name, category.ID);
}

void TfrmEditCategories::btnNewClick() {
  // Stored before the row exists, because the row needs the new ID for a later rename or delete.
  const int id = AddCategory(kNewCategory);
  QListWidgetItem* item = lstCategories->InsertItem(0, kNewCategory, id);
  Editing = true;
  lstCategories->EditItem(item);
}

void TfrmEditCategories::btnEditClick() {
  QListWidgetItem* item = lstCategories->currentItem();
  if (!item) return;
  Editing = true;
  lstCategories->EditItem(item);
}

void TfrmEditCategories::lstCategoriesEditDone() { Editing = false; }

void TfrmEditCategories::btnDeleteClick() {
  QListWidgetItem* item = lstCategories->currentItem();
  if (!item) return;
  if (MessageDlg("Delete this category?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, this) !=
      mrOk)
    return;
  // Both values are read while the item still exists. takeItem hands ownership to the caller,
  // hence the delete.
  const int row = lstCategories->row(item);
  const int id = TEditListBox::ItemObject(item);
  delete lstCategories->takeItem(row);
  DeleteCategory(id);
  // Deleting row 2 selects row 1; deleting row 0 gives max(-1, 0) = 0, the new first row. An
  // emptied list has no row to select.
  if (lstCategories->count() > 0) lstCategories->setCurrentRow(std::max(row - 1, 0));
}

void TfrmEditCategories::FormClose() {
  // Every row is written back, changed or not, and matched by ID rather than by position. The
  // chooser is refilled after the loop so that it reads the new names.
  for (int i = 0; i < lstCategories->count(); ++i) {
    const QListWidgetItem* item = lstCategories->item(i);
    RenameCategory(TEditListBox::ItemObject(item), TEditListBox::ItemText(item));
  }
  FillCategoryDropDown();
}

void InstallCategoryCommands() {
  SetCategoryEditor([] {
    // The main window is looked up at each run, not when the command is installed.
    TfrmEditCategories editor(Globals.MainWindowHandle);
    editor.exec();
  });
  CommandTargets.EditCategories = [] {
    // With no command window nothing is attached, so a chooser already attached in another dialog
    // stays the current one.
    if (frmFloater)
      AttachCategoryDropDown(frmFloater->txtCategoriesPlaceholder,
                             frmFloater->btnCategoriesPlaceholder);
    EditCategories();
  };
}
