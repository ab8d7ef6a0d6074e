// Categories, their links and the category chooser.
#include "organizer/shell/core/categories.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <algorithm>

#include "organizer/shell/core/category_ids.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/drop_down_button.h"

namespace {

// Keeps category rows per user and ties them to items through link rows, with the check list in
// Globals.CategoryEdit standing between the two. AttachCategoryDropDown has to come first: it sets
// that pointer and fills the list, after which loading turns stored rows into ticks and saving
// turns ticks into rows. Each list item carries its category ID as its object, so ticks are
// matched by ID and never by name. Filters hold the same IDs as comma-separated text, which is
// parsed to integers before a statement is built from it.
constexpr size_t kMaxRememberedTicks = 1000;

// The static is built on the first call, so an editor can be installed at any time without
// depending on initialisation order.
TCategoryEditor& Editor() {
  static TCategoryEditor editor;
  return editor;
}

// The ids of list; EConvertError unless it is a list of at least one whole number.
std::vector<int> CategoryIDsOf(const std::string& list) {
  std::vector<int> ids;
  // An empty result is refused too, because OpenCategoryFilterQuery opens its bracket with the
  // first ID and would otherwise end in a lone ")".
  if (!ParseCategoryIDs(list, ids) || ids.empty())
    throw EConvertError("'" + list + "' is not a valid list of category IDs");
  return ids;
}

// Ticks the first item of the chooser whose object is id; nothing when none.
void Tick(TCheckListEdit& chooser, int id) {
  // Stored links and filter lists can name a category the list no longer holds; those IDs are
  // skipped.
  const int index = chooser.IndexOfObject(id);
  if (index >= 0) chooser.SetChecked(index, true);
}

// The chooser's change event: the ticked names, without the list's start and end
// characters, become the text of the edit that holds the chooser.
void checkCategoriesChange(TCheckListEdit& chooser) {
  auto* edit = qobject_cast<QLineEdit*>(chooser.parentWidget());
  if (!edit) return;
  // One character goes at each end, so 13 characters become the 11 of "Home,Health". On an empty
  // text substr(1) would throw, hence the length test.
  const std::string text = chooser.Text();
  edit->setText(QString::fromStdString(text.size() >= 2 ? text.substr(1, text.size() - 2) : ""));
}

// The drop-down arrow of the chooser's button.
void CategoryDropDownClick(TCheckListEdit& chooser) {
  if (chooser.Count() == 0)
    EditCategories();
  else
    chooser.DropDown();
}

// Runs the query with the three integer parameters parm1..parm3.
void SetParams(TQvoQuery& query, std::initializer_list<int> values) {
  int n = 1;
  // Names follow position: {entity_type, user, item} fills parm1, parm2 and parm3, so the order
  // must match the statement. This only sets values, and callers execute or open the query
  // themselves; DeleteCategory passes just two.
  for (int value : values) query.ParamByName(Format("parm%d", n++)).SetAsInteger(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The user's categories

std::vector<TCategory> UserCategories() {
  std::vector<TCategory> categories;
  TTableUse rows(DataModule().tblCategories);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    // The table holds every user's rows. Table order is kept and becomes the item order of the
    // chooser and of CheckedCategoryList.
    if (rows->FieldByName("ResourceID").AsInteger() != Globals.ResourceID) continue;
    categories.push_back(
        {rows->FieldByName("ID").AsInteger(), rows->FieldByName("CategoryName").AsString()});
  }
  return categories;
}

int AddCategory(const std::string& name) {
  TTableUse rows(DataModule().tblCategories);
  rows->Append();
  rows->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  rows->FieldByName("CategoryName").SetAsString(name);
  rows->Post();
  // The ID is not set here; it is read back after Post, while the new row is still current.
  return rows->FieldByName("ID").AsInteger();
}

namespace {

// Makes the user's category row id current; false when there is none.
bool FindUserCategory(TTableUse& rows, int id) {
  // The ID alone is not enough: a row of another user is found by Find but rejected by the second
  // test, so renames and deletes leave it alone.
  return rows.Find("ID", Variant(id)) &&
         rows->FieldByName("ResourceID").AsInteger() == Globals.ResourceID;
}

}  // namespace

// Links store the ID and not the name, so a rename needs no change to them.
void RenameCategory(int id, const std::string& name) {
  TTableUse rows(DataModule().tblCategories);
  if (!FindUserCategory(rows, id)) return;
  rows->Edit();
  rows->FieldByName("CategoryName").SetAsString(name);
  rows->Post();
}

void DeleteCategory(int id) {
  {
    TTableUse rows(DataModule().tblCategories);
    if (FindUserCategory(rows, id)) rows->Delete();
  }
  // This runs even if no row was deleted above. The user's ID is passed along with the category,
  // so links of other users to the same ID stay.
  TQvoQuery& links = DataModule().qryDeleteCategories;
  SetParams(links, {Globals.ResourceID, id});
  links.ExecSQL();
}

// ---------------------------------------------------------------------------------------
// The chooser

void CreateCategoryFields(QWidget* parent, QLineEdit*& edit, TDropDownButton*& button,
                          bool edit_menu) {
  edit = new QLineEdit(parent);
  edit->setObjectName("txtCategories");
  // The text is derived from the ticks, so typing into it could not change the selection.
  edit->setReadOnly(true);
  if (edit_menu) AttachEditPopup(edit);
  button = new TDropDownButton(parent);
  button->setObjectName("btnCategories");
  button->setIcon(ImageList1().Icon(TImageIndex::Categories));
  button->setToolTip("Categories");
}

void AttachCategoryDropDown(QLineEdit* edit, QAbstractButton* button) {
  Assert(edit != nullptr, "A category chooser needs an edit", "categories");
  // A chooser the edit held before goes, and with it its connections to the button.
  for (TCheckListEdit* old : edit->findChildren<TCheckListEdit*>(Qt::FindDirectChildrenOnly)) {
    // deleteLater keeps the old chooser alive until the event loop runs; still connected, it would
    // make one click open the editor twice.
    if (button) button->disconnect(old);
    old->disconnect();
    old->hide();
    old->deleteLater();
  }
  auto* chooser = new TCheckListEdit(edit);
  chooser->setGeometry(0, 0, 0, edit->height());
  chooser->SetDropDownWidth(200);
  chooser->SetDropDownHeight(175);
  QObject::connect(chooser, &TCheckListEdit::Change, chooser,
                   [chooser] { checkCategoriesChange(*chooser); });
  // The signal comes from the QObject destructor, so the lambda compares the pointer and calls
  // nothing on it. The comparison keeps a newer dialog's chooser in place when an older one goes
  // later.
  QObject::connect(chooser, &QObject::destroyed, [chooser] {
    if (Globals.CategoryEdit == chooser) Globals.CategoryEdit = nullptr;
  });
  if (button) {
    // The chooser is the context object, so these connections end with it even if the button lives
    // on.
    QObject::connect(button, &QAbstractButton::clicked, chooser, [] { EditCategories(); });
    if (auto* drop = qobject_cast<TDropDownButton*>(button))
      QObject::connect(drop, &TDropDownButton::DropDownClick, chooser,
                       [chooser] { CategoryDropDownClick(*chooser); });
  }
  chooser->show();
  // This must precede the fill, which works on Globals.CategoryEdit and not on the local pointer.
  Globals.CategoryEdit = chooser;
  FillCategoryDropDown();
}

void FillCategoryDropDown() {
  TCheckListEdit* chooser = Globals.CategoryEdit;
  if (!chooser) return;
  chooser->Clear();
  for (const TCategory& category : UserCategories()) chooser->AddItem(category.Name, category.ID);
}

TCategoryEditor SetCategoryEditor(TCategoryEditor editor) {
  // The old editor is handed back so that a caller can reinstall it later.
  TCategoryEditor old = std::move(Editor());
  Editor() = std::move(editor);
  return old;
}

void EditCategories() {
  // Ticks are remembered as IDs because the refill below clears them and the editor may rename
  // categories. At most kMaxRememberedTicks are kept; further ones come back unticked.
  std::vector<int> ticked;
  if (TCheckListEdit* chooser = Globals.CategoryEdit)
    for (int i = 0; i < chooser->Count() && ticked.size() < kMaxRememberedTicks; ++i)
      if (chooser->Checked(i)) ticked.push_back(chooser->ItemObject(i));
  if (Editor()) {
    // A copy: the editor may install another one while it runs.
    const TCategoryEditor editor = Editor();
    editor();
    QCoreApplication::processEvents();
  }
  // The chooser is looked up again afterwards, since the editor or the events just handled may
  // have replaced or removed it. With 1 and 2 ticked before and 2 deleted meanwhile, only 1 is
  // ticked again.
  FillCategoryDropDown();
  if (TCheckListEdit* chooser = Globals.CategoryEdit)
    for (int id : ticked) Tick(*chooser, id);
}

std::string CheckedCategoryList() {
  std::string list;
  const TCheckListEdit* chooser = Globals.CategoryEdit;
  if (!chooser) return list;
  for (int i = 0; i < chooser->Count(); ++i) {
    if (!chooser->Checked(i)) continue;
    if (!list.empty()) list += ",";
    list += Format("%d", chooser->ItemObject(i));
  }
  return list;
}

// ---------------------------------------------------------------------------------------
// Links

void SaveRecordCategories(int entity_type, int entity_id, bool replace_existing) {
  // Old links go before new ones are written, or the new ones would be deleted too. It also
  // happens without a chooser, which leaves the item with no links of this user.
  if (replace_existing) DeleteRecordCategories(entity_type, entity_id);
  const TCheckListEdit* chooser = Globals.CategoryEdit;
  if (!chooser) return;
  TTableUse links(DataModule().tblCategoriesLookup);
  for (int i = 0; i < chooser->Count(); ++i) {
    if (!chooser->Checked(i)) continue;
    links->Append();
    links->FieldByName("EntityTypeID").SetAsInteger(entity_type);
    links->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
    links->FieldByName("EntityID").SetAsInteger(entity_id);
    links->FieldByName("CategoryID").SetAsInteger(chooser->ItemObject(i));
    links->Post();
  }
}

void LoadRecordCategories(int entity_type, int entity_id) {
  TCheckListEdit* chooser = Globals.CategoryEdit;
  if (!chooser) return;
  TQvoQuery& query = DataModule().qryGetCategoriesForRecord;
  // An open query would still hold the rows of the item loaded before.
  query.Close();
  SetParams(query, {entity_type, Globals.ResourceID, entity_id});
  // Ticks are only added, never cleared, so the chooser should be freshly filled when an item is
  // loaded.
  TTableUse rows(query);
  for (rows->First(); !rows->Eof(); rows->Next())
    Tick(*chooser, rows->FieldByName("CategoryID").AsInteger());
}

void DeleteRecordCategories(int entity_type, int entity_id) {
  TQvoQuery& query = DataModule().qryDeleteCategories2;
  SetParams(query, {entity_type, Globals.ResourceID, entity_id});
  query.ExecSQL();
}

void CopyRecordCategories(int entity_type, int entity_id, int new_entity_id) {
  TTableUse links(DataModule().tblCategoriesLookup);
  // The links to copy are read first, so that the copies are never copied again.
  std::vector<int> categories;
  for (links->First(); !links->Eof(); links->Next())
    if (links->FieldByName("EntityTypeID").AsInteger() == entity_type &&
        links->FieldByName("ResourceID").AsInteger() == Globals.ResourceID &&
        links->FieldByName("EntityID").AsInteger() == entity_id)
      categories.push_back(links->FieldByName("CategoryID").AsInteger());
  for (int category : categories) {
    links->Append();
    links->FieldByName("EntityTypeID").SetAsInteger(entity_type);
    links->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
    links->FieldByName("EntityID").SetAsInteger(new_entity_id);
    links->FieldByName("CategoryID").SetAsInteger(category);
    links->Post();
  }
}

// ---------------------------------------------------------------------------------------
// Filters

void LoadFilterCategories(TDataSet& filter_table) {
  TTableUse filter(filter_table);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return;
  const std::string list = filter->FieldByName("Categories").AsString();
  // An empty list means no category was chosen. It has to be caught here because CategoryIDsOf
  // would throw on it.
  if (Trim(list).empty()) return;
  // The whole list is parsed before the first tick, so a bad one throws without leaving part of it
  // ticked.
  const std::vector<int> ids = CategoryIDsOf(list);
  if (TCheckListEdit* chooser = Globals.CategoryEdit)
    for (int id : ids) Tick(*chooser, id);
}

void OpenCategoryFilterQuery(int entity_type, const std::string& list) {
  TQvoQuery& query = DataModule().qryGeneric;
  // Closing comes before parsing: if the list is refused, no earlier result stays open for
  // CategoryFilterContains to answer from.
  query.Close();
  const std::vector<int> ids = CategoryIDsOf(list);
  // Only integers of our own formatting reach the statement's text.
  std::string sql = Format(
      "select distinct EntityID from CategoriesLookup  where EntityTypeID = %d", entity_type);
  // "3,12" adds " and (CategoryID = 3 or CategoryID = 12)". Without the brackets the "or" would
  // let in items of other types.
  for (size_t i = 0; i < ids.size(); ++i)
    sql += Format(i == 0 ? " and (CategoryID = %d" : " or CategoryID = %d", ids[i]);
  sql += ")";
  query.SetSQL(sql);
  query.Open();
}

bool CategoryFilterContains(int entity_id) {
  TQvoQuery& query = DataModule().qryGeneric;
  // A closed query answers false instead of being searched. qryGeneric is shared, so the answer
  // holds only until something else reopens it.
  return query.Active() && query.Locate("EntityID", Variant(entity_id), 0);
}
