// Categories on a real organizer database: each user's own list, renames and deletes with
// their links, the chooser's text and ticks, the links of items, the editor keeping ticks,
// and the category filter over stored lists, tampered lists refused before any statement.
#include "organizer/shell/core/categories.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <set>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/drop_down_button.h"

namespace {

using shell_test::AddRow;

// Runs the category routines against a test database as user 7, with a real edit and button in a
// small window. The fixture lets a test act as another user, write link rows directly, set and
// read ticks through the current chooser, and read the link table back as sorted rows. Tests
// usually add categories, then attach the chooser, because attaching is what copies the categories
// into the list. The derived filter fixture adds twelve categories and five links, on which the
// stored-list and query tests rely.
class CategoriesTest : public ::testing::Test {
 protected:
  CategoriesTest() {
    window_.resize(300, 200);
    edit_ = new QLineEdit(&window_);
    edit_->setGeometry(10, 10, 200, 22);
    edit_->setReadOnly(true);
    button_ = new TDropDownButton(&window_);
    button_->setGeometry(212, 10, 36, 22);
  }
  // Tests install lambdas that refer to their own local variables, so the earlier editor must be
  // back before anything else can call them.
  ~CategoriesTest() override { SetCategoryEditor(saved_editor_); }

  // Runs user's statements as that user, then returns to user 7.
  template <typename F>
  void AsUser(int user, F f) {
    Globals.ResourceID = user;
    f();
    // It returns to the fixed user 7, not to whoever was set before, so calls are not meant to be
    // nested.
    Globals.ResourceID = 7;
  }

  TCheckListEdit& Chooser() {
    EXPECT_NE(Globals.CategoryEdit, nullptr);
    return *Globals.CategoryEdit;
  }
  // Every item is set one way or the other, so ticks from an earlier step do not linger. IDs that
  // are not in the list have no effect.
  void TickOnly(const std::set<int>& ids) {
    for (int i = 0; i < Chooser().Count(); ++i)
      Chooser().SetChecked(i, ids.count(Chooser().ItemObject(i)) > 0);
  }
  std::set<int> Ticked() {
    std::set<int> ids;
    for (int i = 0; i < Chooser().Count(); ++i)
      if (Chooser().Checked(i)) ids.insert(Chooser().ItemObject(i));
    return ids;
  }

  // (type, user, entity, category) of every link row, sorted.
  std::vector<std::vector<int>> Links() {
    std::vector<std::vector<int>> rows;
    TQvoTable& t = db_.module.tblCategoriesLookup;
    // The table is opened and closed around the read, so the routines under test find it closed.
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(
          {t.FieldByName("EntityTypeID").AsInteger(), t.FieldByName("ResourceID").AsInteger(),
           t.FieldByName("EntityID").AsInteger(), t.FieldByName("CategoryID").AsInteger()});
    t.Close();
    // Rows sort by type, then user, item and category; expected lists must be written in that
    // order.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Writing the row directly bypasses the chooser, which allows links for other users and for
  // categories the list does not hold.
  void Link(int type, int user, int entity, int category) {
    AddRow(db_.module.tblCategoriesLookup, {{"EntityTypeID", Variant(type)},
                                            {"ResourceID", Variant(user)},
                                            {"EntityID", Variant(entity)},
                                            {"CategoryID", Variant(category)}});
  }

  // Declared first and so destroyed last: the window with its edit and chooser goes while the
  // database still exists.
  shell_test::TOrganizerDatabase db_{7};
  QWidget window_;
  QLineEdit* edit_;
  TDropDownButton* button_;
  // The initialiser installs an empty editor and keeps the one it replaced, so each test starts
  // with an editor that does nothing.
  TCategoryEditor saved_editor_ = SetCategoryEditor(nullptr);
};

TEST_F(CategoriesTest, EachUserKeepsHisOwnCategoriesAndTheirLinks) {
  const int work = AddCategory("Work");
  const int home = AddCategory("Home");
  // Declared outside the lambda because user 7 later tries to rename and delete this very ID.
  int garden = 0;
  AsUser(8, [&] { garden = AddCategory("Garden"); });
  Link(etTask, 7, 40, home);
  Link(etTask, 7, 41, work);
  Link(etContact, 7, 5, home);
  Link(etTask, 8, 90, garden);
  Link(etTask, 8, 91, home);  // another user's link to the same id stays his

  RenameCategory(work, "Office");
  RenameCategory(garden, "Mine now");  // not the user's: untouched
  DeleteCategory(home);
  DeleteCategory(garden);  // not the user's: neither the row nor its links go

  const std::vector<TCategory> mine = UserCategories();
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].ID, work);
  EXPECT_EQ(mine[0].Name, "Office");
  AsUser(8, [&] {
    const std::vector<TCategory> his = UserCategories();
    ASSERT_EQ(his.size(), 1u);
    EXPECT_EQ(his[0].Name, "Garden");
  });
  // Of the five links, the two of user 7 to home are gone, on task 40 and contact 5. The link of
  // user 8 to the same category remains.
  EXPECT_EQ(Links(), (std::vector<std::vector<int>>{
                         {etTask, 7, 41, work}, {etTask, 8, 90, garden}, {etTask, 8, 91, home}}));
}

TEST_F(CategoriesTest, TheChoosersTextNamesTheTickedCategories) {
  std::vector<int> ids;
  for (const char* name : {"Home", "Work", "Health"}) ids.push_back(AddCategory(name));
  // If users were not kept apart, the count below would be 4.
  AsUser(8, [] { AddCategory("Garden"); });
  AttachCategoryDropDown(edit_, button_);
  ASSERT_EQ(Chooser().Count(), 3) << "only the user's categories";
  EXPECT_EQ(Chooser().parentWidget(), edit_);
  EXPECT_EQ(Chooser().width(), 0);
  EXPECT_EQ(Chooser().DropDownWidth(), 200);
  EXPECT_EQ(Chooser().DropDownHeight(), 175);
  // The cases run on one chooser in turn: nothing, one item, then two with a gap between them. The
  // last also shows that "Work" leaves the text once it is unticked.
  struct Case {
    std::set<int> ticked;
    std::string text;
    std::string list;
  } cases[] = {
      {{}, "", ""},
      {{ids[1]}, "Work", std::to_string(ids[1])},
      {{ids[0], ids[2]}, "Home,Health", std::to_string(ids[0]) + "," + std::to_string(ids[2])},
  };
  for (const Case& c : cases) {
    TickOnly(c.ticked);
    EXPECT_EQ(edit_->text().toStdString(), c.text);
    EXPECT_EQ(CheckedCategoryList(), c.list);
  }
}

TEST_F(CategoriesTest, CheckedListGivesTheIDsOfTheTickedItemsInItemOrder) {
  // On the new database the IDs run from 1 to 12, so the test can use them as plain numbers.
  for (int i = 1; i <= 12; ++i) AddCategory("C" + std::to_string(i));
  AttachCategoryDropDown(edit_, button_);
  TickOnly({12, 3});
  // The list follows item order, so 3 comes before 12; sorted as text, "12" would come first.
  EXPECT_EQ(CheckedCategoryList(), "3,12");
  TickOnly({});
  EXPECT_EQ(CheckedCategoryList(), "");
}

TEST_F(CategoriesTest, RecordLinksAreSavedLoadedReplacedCopiedAndDeleted) {
  const int work = AddCategory("Work");
  const int home = AddCategory("Home");
  const int health = AddCategory("Health");
  Link(etTask, 8, 40, 99);       // another user's link of the same item id
  Link(etContact, 7, 40, home);  // another kind of item with the same id
  AttachCategoryDropDown(edit_, button_);
  TickOnly({work, health});
  // The item has no links yet, so nothing needs replacing.
  SaveRecordCategories(etTask, 40, false);

  AttachCategoryDropDown(edit_, button_);  // a new dialog
  // The new chooser starts without ticks, so whatever is ticked afterwards came from the stored
  // links.
  LoadRecordCategories(etTask, 40);
  EXPECT_EQ(Ticked(), (std::set<int>{work, health}));
  EXPECT_EQ(edit_->text(), "Work,Health");

  TickOnly({home});
  // Replacing removes the links to work and health and leaves only home, which the copy then gives
  // to item 41.
  SaveRecordCategories(etTask, 40, true);
  CopyRecordCategories(etTask, 40, 41);
  // Four rows: home on tasks 40 and 41, and the two rows that differ in user or type. A delete or
  // copy that ignored either would change those last two.
  EXPECT_EQ(Links(), (std::vector<std::vector<int>>{{etTask, 7, 40, home},
                                                    {etTask, 7, 41, home},
                                                    {etTask, 8, 40, 99},
                                                    {etContact, 7, 40, home}}));
  DeleteRecordCategories(etTask, 40);
  EXPECT_EQ(Links(), (std::vector<std::vector<int>>{
                         {etTask, 7, 41, home}, {etTask, 8, 40, 99}, {etContact, 7, 40, home}}));
}

TEST_F(CategoriesTest, TicksSurviveTheEditorExceptForDeletedCategories) {
  const int work = AddCategory("Work");
  const int home = AddCategory("Home");
  const int health = AddCategory("Health");
  AttachCategoryDropDown(edit_, button_);
  TickOnly({work, home});
  int runs = 0;
  // The lambda stands in for the dialog and makes one change of each kind: a rename, a delete and
  // an addition.
  SetCategoryEditor([&] {
    ++runs;
    RenameCategory(work, "Office");
    DeleteCategory(home);
    AddCategory("Sport");
  });
  EditCategories();
  EXPECT_EQ(runs, 1);
  // Three categories, less home, plus Sport.
  ASSERT_EQ(Chooser().Count(), 3);
  EXPECT_EQ(Ticked(), (std::set<int>{work}));
  // The tick was remembered by ID, so the text shows the new name although "Work" was the one
  // ticked.
  EXPECT_EQ(edit_->text(), "Office");
  // Health was not ticked before and must still be listed, only without a tick.
  EXPECT_EQ(Chooser().ItemText(Chooser().IndexOfObject(health)), "Health");
}

TEST_F(CategoriesTest, TheButtonRunsTheEditorAndItsArrowDropsTheListOrRunsTheEditorWhenEmpty) {
  int runs = 0;
  SetCategoryEditor([&] { ++runs; });
  window_.show();
  // The clicks go to positions on the button and the list really drops down, so the window has to
  // be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  AttachCategoryDropDown(edit_, button_);
  const QPoint arrow = button_->ArrowRect().center();
  QTest::mouseClick(button_, Qt::LeftButton, {}, arrow);
  EXPECT_EQ(runs, 1) << "no categories: the arrow opens the editor";
  EXPECT_FALSE(Chooser().DroppedDown());

  AddCategory("Work");
  // AddCategory changes only the table; attaching again brings the new category into the list.
  AttachCategoryDropDown(edit_, button_);
  QTest::mouseClick(button_, Qt::LeftButton, {}, arrow);
  // The count stays at 1: with a category present the arrow only drops the list and does not count
  // as a click on the button.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(Chooser().DroppedDown());
  Chooser().CloseUp();
  // The point lies near the left edge of the 36 x 22 button, at half its height and away from the
  // arrow.
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(4, 11));
  EXPECT_EQ(runs, 2) << "the button itself opens the editor";
}

TEST_F(CategoriesTest, AttachingAgainReplacesTheChooserAndItsButtonConnections) {
  int runs = 0;
  SetCategoryEditor([&] { ++runs; });
  AddCategory("Work");
  // Three rounds leave two replaced choosers waiting for deletion, so the click below would run
  // the editor three times if their connections remained.
  for (int i = 0; i < 3; ++i) AttachCategoryDropDown(edit_, button_);
  TCheckListEdit* current = Globals.CategoryEdit;
  button_->click();
  EXPECT_EQ(runs, 1) << "one editor per click, however often the edit was attached";
  // Deferred deletions are carried out here by hand, as no event loop is running; before this the
  // edit could still hold the old choosers.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(edit_->findChildren<TCheckListEdit*>().size(), 1u);
  // Destroying the old choosers must not clear the pointer, which already belongs to the newest.
  EXPECT_EQ(Globals.CategoryEdit, current);
  // Deleting the edit takes its chooser along, as happens when a dialog closes. The edit also
  // leaves the window's child list, so it is not deleted twice.
  delete edit_;
  EXPECT_EQ(Globals.CategoryEdit, nullptr)
      << "a chooser that goes with its dialog is no longer in use";
}

// ---- Filters ----

class CategoryFilterTest : public CategoriesTest {
 protected:
  // The base constructor has already run, so the database is ready. Contact 11 carries only
  // category 5 and serves as the item a "3,12" filter must leave out.
  CategoryFilterTest() {
    for (int i = 1; i <= 12; ++i) AddCategory("C" + std::to_string(i));
    Link(etContact, 7, 10, 3);
    Link(etContact, 7, 10, 12);  // two chosen categories: listed once
    Link(etContact, 7, 11, 5);
    Link(etContact, 7, 12, 12);
    Link(etTask, 7, 13, 3);  // another kind of item
  }

  std::vector<int> FilterIDs() {
    std::vector<int> ids;
    TQvoQuery& q = db_.module.qryGeneric;
    for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("EntityID").AsInteger());
    // The statement asks for no order, so the IDs are sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(CategoryFilterTest, TheQueryGivesEachItemCarryingAnyChosenCategoryOnce) {
  AddRow(
      db_.module.tblContactFilter,
      {{"ResourceID", Variant(7)}, {"Filtered", Variant(true)}, {"Categories", Variant("3,12")}});
  OpenCategoryFilterQuery(etContact, "3,12");
  // Three contact links match 3 or 12, two of them on item 10, and "distinct" makes that two
  // items.
  EXPECT_EQ(FilterIDs(), (std::vector<int>{10, 12}));
  EXPECT_TRUE(CategoryFilterContains(12));
  EXPECT_FALSE(CategoryFilterContains(11));
  EXPECT_FALSE(CategoryFilterContains(13));
  // Spaces around a number are accepted. The same category now finds task 13 and no contact, so
  // the type condition holds and the earlier result is replaced.
  OpenCategoryFilterQuery(etTask, " 3 ");
  EXPECT_EQ(FilterIDs(), (std::vector<int>{13}));

  AttachCategoryDropDown(edit_, button_);
  LoadFilterCategories(db_.module.tblContactFilter);
  EXPECT_EQ(Ticked(), (std::set<int>{3, 12}));
  EXPECT_EQ(edit_->text(), "C3,C12");
}

TEST_F(CategoryFilterTest, ALongListOfCategoriesIsOneQuery) {
  std::string list = "5";
  // This gives 301 conditions: 5 and the 300 IDs from 100 to 399, of which only 5 is linked to a
  // contact.
  for (int id = 100; id < 400; ++id) list += "," + std::to_string(id);
  OpenCategoryFilterQuery(etContact, list);
  EXPECT_EQ(FilterIDs(), (std::vector<int>{11}));
}

TEST_F(CategoryFilterTest, ATamperedListIsRefusedBeforeItReachesTheStatement) {
  // The texts cover added SQL, empty places between commas, other number forms, a number too large
  // for a 32-bit int, and lists with nothing in them.
  const char* lists[] = {"3) or (1=1",
                         "3 or CategoryID > 0",
                         "3;delete from CategoriesLookup",
                         "3,,12",
                         "3,",
                         "x",
                         "0x10",
                         "3.5",
                         "99999999999",
                         "",
                         "  "};
  for (const char* list : lists) {
    // A valid query is opened first, so the closed query seen below proves that the refusal itself
    // closed it.
    OpenCategoryFilterQuery(etContact, "3");
    try {
      OpenCategoryFilterQuery(etContact, list);
      ADD_FAILURE() << "accepted '" << list << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.Message(), std::string("'") + list + "' is not a valid list of category IDs");
    }
    EXPECT_FALSE(db_.module.qryGeneric.Active()) << list;
    EXPECT_FALSE(CategoryFilterContains(10)) << list;
  }
  // All five links of the fixture are still there, so none of the texts changed the table.
  EXPECT_EQ(Links().size(), 5u);

  // The same list stored in a filter row is refused when the filter dialog loads it.
  AddRow(db_.module.tblTaskFilter, {{"ResourceID", Variant(7)},
                                    {"Filtered", Variant(true)},
                                    {"Categories", Variant("3) or (1=1")}});
  AttachCategoryDropDown(edit_, button_);
  EXPECT_THROW(LoadFilterCategories(db_.module.tblTaskFilter), EConvertError);
  // The exception leaves LoadFilterCategories early, and the table must be closed on that path as
  // well.
  EXPECT_FALSE(db_.module.tblTaskFilter.Active()) << "the filter table is closed again";
}

TEST_F(CategoryFilterTest, AFilterWithoutRowOrCategoriesTicksNothing) {
  AddRow(db_.module.tblEventFilter,
         {{"ResourceID", Variant(8)}, {"Filtered", Variant(true)}, {"Categories", Variant("3")}});
  // This row belongs to the user but its list is empty, which must count as no choice and not as a
  // bad list.
  AddRow(db_.module.tblPlannerFilter,
         {{"ResourceID", Variant(7)}, {"Filtered", Variant(true)}, {"Categories", Variant("")}});
  AttachCategoryDropDown(edit_, button_);
  LoadFilterCategories(db_.module.tblEventFilter);  // only another user's row
  LoadFilterCategories(db_.module.tblPlannerFilter);
  LoadFilterCategories(db_.module.tblExpenseFilter);  // no row at all
  // Loading only adds ticks, so a single check at the end covers all three tables.
  EXPECT_TRUE(Ticked().empty());
}

}  // namespace
