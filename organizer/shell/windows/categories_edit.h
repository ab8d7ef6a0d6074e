// TfrmEditCategories, "Edit Categories": the editor of the logged-in user's categories. A new
// category is stored at once under a placeholder name and edited in place; a deleted one goes
// at once with all the user's links to it; renames are stored when the window closes. The
// list keeps the categories sorted by name.
#pragma once

#include "organizer/shell/windows/list_editor_dialog.h"

class QLabel;
class QListWidgetItem;
class QPushButton;
class TEditListBox;

class TfrmEditCategories : public TListEditorDialog {
 public:
  explicit TfrmEditCategories(QWidget* parent = nullptr);

  // Centres the window over the main window and fills the list with the user's categories.
  void FormShow() override;
  // New (Insert): stores a category " Enter description here" and edits it in place.
  void btnNewClick() override;
  // Edit (F2): edits the selected category in place.
  void btnEditClick() override;
  // Delete (Shift+D): after the user's confirmation deletes the selected category and its
  // links, and selects the one above it (or the new first one).
  void btnDeleteClick() override;
  // The end of an in-place edit.
  void lstCategoriesEditDone();
  // Stores every name of the list and reloads the category chooser.
  void FormClose() override;

  bool Editing = false;  // an in-place edit runs

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblInfo;
  TEditListBox* lstCategories;  // items carry the category ID
  QPushButton* btnNew;
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QPushButton* btnClose;
};

// Makes the dialog the category editor (SetCategoryEditor), owned by the main window, and
// fills the command window's "Categories..." target: the chooser goes into the command
// window's hidden placeholders, then the editor runs.
void InstallCategoryCommands();
