// The category editor, scripted on a real organizer database: a new category stored at once
// and named in place, a rename stored when the window closes, a delete after confirmation with
// its links, Esc that ends an edit without closing, another user's categories untouched; the
// editor run through EditCategories and the command window's "Categories..." keeping ticks.
#include "organizer/shell/windows/categories_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/list_editor_test_support.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/edit_list_box.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using list_editor_test::Key;
using list_editor_test::ListTexts;
using list_editor_test::Type;
using shell_test::AddRow;

// Runs the category editor against a test database, with message boxes answered by the fixture
// instead of a person. The constructor saves the message handler, the command targets and the
// category editor, and the destructor puts them back, since all three outlive a test. Names and
// LinkCount read the database rather than the list, so a test can tell what is stored from what
// the window shows.
class CategoriesEditTest : public ::testing::Test {
 protected:
  CategoriesEditTest() {
    main_.resize(800, 500);
    Globals.MainWindowHandle = &main_;
    // Stands in for the modal box: it records the question in shown_ and returns answer_ at once,
    // so a test can count the questions asked.
    messages_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      shown_.push_back(text);
      return answer_;
    });
    saved_targets_ = CommandTargets;
    // The call returns the editor it replaces, so one line both saves the old one and starts the
    // test with none.
    saved_editor_ = SetCategoryEditor(nullptr);
  }
  ~CategoriesEditTest() override {
    SetMessageDlgHandler(messages_);
    SetCategoryEditor(saved_editor_);
    CommandTargets = saved_targets_;
  }

  // Keeps the order UserCategories gives. The tests expect that to be the order of adding, unlike
  // the sorted list in the window.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TCategory& c : UserCategories()) names.push_back(c.Name);
    return names;
  }
  // Adds 1 for each row whose category matches, over the links of all users, and closes the table
  // again after the walk.
  int LinkCount(int category) {
    int n = 0;
    TQvoTable& t = db_.module.tblCategoriesLookup;
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) n += t.FieldByName("CategoryID").AsInteger() == category;
    t.Close();
    return n;
  }
  // The entity type is the same for every link; user, entity and category vary.
  void Link(int user, int entity, int category) {
    AddRow(db_.module.tblCategoriesLookup, {{"EntityTypeID", Variant(2)},
                                            {"ResourceID", Variant(user)},
                                            {"EntityID", Variant(entity)},
                                            {"CategoryID", Variant(category)}});
  }

  // Declared first, so it is built before the other members and destroyed after them.
  shell_test::TOrganizerDatabase db_{7};
  QWidget main_;
  TMessageDlgHandler messages_;
  std::vector<std::string> shown_;
  // Deletions go ahead unless a test sets mrCancel.
  int answer_ = mrOk;
  TCommandTargets saved_targets_;
  TCategoryEditor saved_editor_;
};

TEST_F(CategoriesEditTest, NewRenameAndDeleteAsTheUserWorksThem) {
  const int work = AddCategory("Work");
  const int home = AddCategory("Home");
  AddCategory("Travel");
  // The current user decides who owns an added category: Garden goes to user 8, and the switch
  // back to 7 keeps it out of the editor below.
  Globals.ResourceID = 8;
  const int garden = AddCategory("Garden");
  Globals.ResourceID = 7;
  Link(7, 40, home);
  Link(7, 41, work);

  TfrmEditCategories f(&main_);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_EQ(f.windowTitle(), "Edit Categories");
  EXPECT_EQ(ListTexts(*f.lstCategories), (std::vector<std::string>{"Home", "Travel", "Work"}));
  f.lstCategories->setFocus();

  // Insert: stored at once under the placeholder, named in place.
  Key(*f.lstCategories, Qt::Key_Insert);
  EXPECT_TRUE(f.Editing);
  // The new category is last in the database but first in the list, as its leading space sorts
  // before letters.
  EXPECT_EQ(Names().back(), " Enter description here");
  EXPECT_EQ(ListTexts(*f.lstCategories).front(), " Enter description here");
  Type(*f.lstCategories, "Sport");
  Key(*f.lstCategories, Qt::Key_Escape);
  EXPECT_TRUE(f.isVisible()) << "Esc ends the edit, not the window";
  EXPECT_FALSE(f.Editing);
  // F2 works on the current item and does nothing without one, so this also shows that the new row
  // stays selected after Esc.
  Key(*f.lstCategories, Qt::Key_F2);
  ASSERT_TRUE(f.Editing);
  Type(*f.lstCategories, "Sport");
  Key(*f.lstCategories, Qt::Key_Return);
  EXPECT_FALSE(f.Editing);
  // Ending the edit sorts the row again: the placeholder at row 0 becomes Sport at row 1, and the
  // selection moves with it.
  EXPECT_EQ(ListTexts(*f.lstCategories),
            (std::vector<std::string>{"Home", "Sport", "Travel", "Work"}));
  EXPECT_EQ(f.lstCategories->currentItem()->text(), "Sport");

  // A rename by F2 on Work; typing a capital D is part of the name, not a delete.
  f.lstCategories->setCurrentRow(3);
  Key(*f.lstCategories, Qt::Key_F2);
  Type(*f.lstCategories, "Daily work");
  Key(*f.lstCategories, Qt::Key_Return);
  EXPECT_EQ(ListTexts(*f.lstCategories),
            (std::vector<std::string>{"Daily work", "Home", "Sport", "Travel"}));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Work", "Home", "Travel", " Enter description here"}))
      << "names are stored when the window closes";

  // Shift+D on Home: Cancel keeps it, OK deletes it with its links and selects the one above.
  f.lstCategories->setCurrentRow(1);
  answer_ = mrCancel;
  Key(*f.lstCategories, Qt::Key_D, Qt::ShiftModifier);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Delete this category?");
  EXPECT_EQ(f.lstCategories->count(), 4);
  answer_ = mrOk;
  Key(*f.lstCategories, Qt::Key_D, Qt::ShiftModifier);
  EXPECT_EQ(ListTexts(*f.lstCategories),
            (std::vector<std::string>{"Daily work", "Sport", "Travel"}));
  // Home was row 1, so max(1 - 1, 0) selects row 0.
  EXPECT_EQ(f.lstCategories->currentRow(), 0);
  EXPECT_EQ(LinkCount(home), 0);
  // The link to Work holds the category's ID, so neither the pending rename nor the deletion of
  // Home touches it.
  EXPECT_EQ(LinkCount(work), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Work", "Travel", " Enter description here"}));

  f.resize(380, 320);
  {
    // The picture: the three names in their rows, the first highlighted, nothing below them.
    const QImage shot = TShotFolder().Shoot(f, "edit_categories");
    EXPECT_EQ(list_editor_test::ExpectRowsShown(shot, f, *f.lstCategories),
              (std::vector<bool>{true, false, false}))
        << "only the selected row is highlighted";
  }
  // With no edit running, the same key now closes the window.
  Key(*f.lstCategories, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Rejected);
  // A rejected dialog still stores its names. The list reads Daily work, Sport, Travel while the
  // database keeps Travel before Sport, so a write by position instead of by ID would fail here.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Daily work", "Travel", "Sport"}));
  Globals.ResourceID = 8;
  // The other user's category keeps both its name and its ID.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Garden"}));
  EXPECT_EQ(UserCategories()[0].ID, garden);
}

TEST_F(CategoriesEditTest, DeletingTheFirstSelectsTheNewFirstAndTheLastLeavesNone) {
  AddCategory("A");
  AddCategory("B");
  TfrmEditCategories f(&main_);
  f.show();
  // The handlers are called directly, without keys. Deleting A at row 0 selects B, the new row 0;
  // deleting B empties the list, so the later calls find no current item.
  f.lstCategories->setCurrentRow(0);
  f.btnDeleteClick();
  EXPECT_EQ(ListTexts(*f.lstCategories), (std::vector<std::string>{"B"}));
  EXPECT_EQ(f.lstCategories->currentRow(), 0);
  f.btnDeleteClick();
  EXPECT_EQ(f.lstCategories->count(), 0);
  f.btnDeleteClick();  // nothing selected: no question
  f.btnEditClick();
  EXPECT_FALSE(f.Editing);
  // Three delete calls but two questions: the third returns before MessageDlg.
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_TRUE(Names().empty());
}

TEST_F(CategoriesEditTest, ANameTypedWhenTheWindowClosesIsKept) {
  AddCategory("Work");
  TfrmEditCategories f(&main_);
  f.show();
  f.btnNewClick();
  Type(*f.lstCategories, "Evening classes");
  // No Return is sent first, so the edit is still open and its text has to reach the row before
  // FormClose reads the list.
  f.btnClose->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Work", "Evening classes"}));
}

TEST_F(CategoriesEditTest, TheCommandWindowsCategoriesCommandKeepsTheTicksOfTheOpenChooser) {
  const int work = AddCategory("Work");
  const int home = AddCategory("Home");
  // The fixture removed the category editor, so without this call there would be none to run.
  InstallCategoryCommands();
  ASSERT_TRUE(CommandTargets.EditCategories);

  // A dialog of an area with its chooser; the editor renames a ticked category.
  QWidget dialog;
  auto* txtCategories = new QLineEdit(&dialog);
  auto* btnCategories = new TDropDownButton(&dialog);
  AttachCategoryDropDown(txtCategories, btnCategories);
  TCheckListEdit* chooser = Globals.CategoryEdit;
  // The row is found by category ID, so the tick does not depend on where the chooser lists Home.
  chooser->SetChecked(chooser->IndexOfObject(home), true);
  EXPECT_EQ(txtCategories->text(), "Home");
  // Registered before the click, because the click does not come back until the modal editor has
  // closed.
  gui_test::OnNextModal<TfrmEditCategories>([](TfrmEditCategories& f) {
    EXPECT_EQ(f.parentWidget(), Globals.MainWindowHandle);
    f.lstCategories->setCurrentRow(0);  // Home
    f.btnEditClick();
    f.lstCategories->Editor()->setText("House");
    f.reject();
  });
  btnCategories->click();
  // The tick belongs to the ID, so the field shows the new name while the checked list below still
  // gives the same ID.
  EXPECT_EQ(txtCategories->text(), "House");
  EXPECT_EQ(CheckedCategoryList(), std::to_string(home));

  // Without a command window "Categories..." still runs the editor.
  gui_test::OnNextModal<TfrmEditCategories>([&](TfrmEditCategories& f) {
    EXPECT_EQ(f.lstCategories->count(), 2);
    f.btnNewClick();
    f.lstCategories->Editor()->setText("Sport");
    // Accepted this time, where the first run was rejected; the names have to be stored either
    // way.
    f.accept();
  });
  CommandTargets.EditCategories();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Work", "House", "Sport"}));
  // FormClose refills the chooser: Work, House and the new Sport make 3, and the tick on House
  // survives.
  EXPECT_EQ(chooser->Count(), 3) << "the open chooser lists the new category";
  EXPECT_EQ(CheckedCategoryList(), std::to_string(home));
  (void)work;
}

TEST_F(CategoriesEditTest, TheCommandWindowsPlaceholdersHoldTheChooserOfTheCommand) {
  AddCategory("Work");
  InstallCategoryCommands();
  TTabNoteBook notebook(&main_);
  TFloaterHost host;
  host.MainWindow = &main_;
  host.Notebook = &notebook;
  TfrmFloater floater(host);
  int runs = 0;
  // The second run attaches to the same placeholders again, and the chooser must still hold its
  // one category afterwards.
  for (int i = 0; i < 2; ++i) {
    gui_test::OnNextModal<TfrmEditCategories>([&](TfrmEditCategories& f) {
      ++runs;
      EXPECT_EQ(f.lstCategories->count(), 1);
    });
    floater.RunAction("acCategories");
  }
  EXPECT_EQ(runs, 2);
  ASSERT_NE(Globals.CategoryEdit, nullptr);
  // The chooser sits in the command window's own placeholder, as no other dialog has attached one
  // in this test.
  EXPECT_EQ(Globals.CategoryEdit->parentWidget(), floater.txtCategoriesPlaceholder);
  EXPECT_EQ(Globals.CategoryEdit->Count(), 1);
}

}  // namespace
