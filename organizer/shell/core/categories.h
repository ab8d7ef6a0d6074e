// Categories: each user keeps one list of category names, common to all areas. Any item of
// the six areas can carry several of them through link rows (CategoriesLookup: entity type,
// user, item id, category id), and every area filter keeps a list of chosen category ids
// ("3,12") that restricts its area to items carrying any of them.
//
// Item and filter dialogs show the categories in a chooser, a drop-down check list that
// AttachCategoryDropDown places inside their category edit; Globals.CategoryEdit is the
// chooser of the dialog that is open (only one is), and the routines below that tick, read or
// save ticks work on it. Without a chooser they tick nothing and read no ticks.
//
// Category ids reach statements only as parameters or as integers parsed from a list; a list
// that is not made of whole numbers is refused with EConvertError before any statement runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QWidget;
class TDataSet;
class TDropDownButton;

// ---- The user's categories ----
struct TCategory {
  int ID = 0;
  std::string Name;
};
// The logged-in user's categories in table order.
std::vector<TCategory> UserCategories();
// Appends a category of the user; returns its new ID.
int AddCategory(const std::string& name);
// Renames the user's category id; nothing when the user has none of that ID.
void RenameCategory(int id, const std::string& name);
// Deletes the user's category id and every link of the user to it.
void DeleteCategory(int id);

// ---- The chooser ----
// Makes the category fields of a dialog, both belonging to parent: the read-only edit
// "txtCategories" and its button "btnCategories" with the categories picture, whose arrow
// drops the chooser down once AttachCategoryDropDown has joined them. The edit opens the
// shared edit menu with its QuickText submenu unless edit_menu is false.
void CreateCategoryFields(QWidget* parent, QLineEdit*& edit, TDropDownButton*& button,
                          bool edit_menu = true);
// Puts a new chooser into edit for the dialog being created: zero wide at the edit's top left
// (only its list is seen, 200 x 175), listing the user's categories; the edit shows the names
// of the ticked ones, separated by ",". The button's click runs EditCategories; when the
// button is a TDropDownButton its arrow drops the list down, or runs EditCategories while
// there are no categories. The chooser becomes Globals.CategoryEdit; a chooser the edit held
// before is replaced. The chooser belongs to the edit.
void AttachCategoryDropDown(QLineEdit* edit, QAbstractButton* button);
// Reloads the chooser's items from the user's categories (ticks are lost).
void FillCategoryDropDown();
// Runs the category editor (see SetCategoryEditor), then reloads the chooser and ticks again
// every category that was ticked before and still exists (renamed ones included).
void EditCategories();
// The category editor EditCategories runs: a modal dialog the shell's windows install. An
// empty editor (the default) shows nothing. Returns the editor it replaces.
using TCategoryEditor = std::function<void()>;
TCategoryEditor SetCategoryEditor(TCategoryEditor editor);
// The IDs of the ticked categories in item order, joined by ",": "3,12"; empty when none.
std::string CheckedCategoryList();

// ---- Links of items (entity types: TEntityType) ----
// Links the item to every ticked category, in item order; with replace_existing the user's
// old links of the item go first.
void SaveRecordCategories(int entity_type, int entity_id, bool replace_existing);
// Ticks the categories the user linked the item to.
void LoadRecordCategories(int entity_type, int entity_id);
// Removes the user's links of the item.
void DeleteRecordCategories(int entity_type, int entity_id);
// Gives new_entity_id the same links of the user as entity_id.
void CopyRecordCategories(int entity_type, int entity_id, int new_entity_id);

// ---- Filters ----
// Ticks the categories of the Categories list in the user's row of an area filter table;
// nothing when the user has no row or the list is empty. Throws EConvertError when the
// stored list is not a list of category ids.
void LoadFilterCategories(TDataSet& filter_table);
// Opens the data module's qryGeneric on the distinct EntityID of the items of entity_type
// that carry any of the categories in list ("3,12"). Throws EConvertError, with qryGeneric
// closed, when list holds no id or anything but whole numbers separated by ",".
void OpenCategoryFilterQuery(int entity_type, const std::string& list);
// The open category filter query holds entity_id.
bool CategoryFilterContains(int entity_id);
