// The list box edited in place: Return keeps the typed text, Esc the old one, every end of an
// edit is reported, sorted boxes keep an edited item in its place, the length limit.
#include "platform/gui/edit_list_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class EditListBoxTest : public ::testing::Test {
 protected:
  EditListBoxTest() {
    box.resize(200, 150);
    box.InsertItem(0, "Work", 9);
    box.InsertItem(1, "Home", 4);
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
  }

  // Edits item in place: selects all of the editor's text, types text and ends with key.
  void Type(QListWidgetItem* item, const char* text, Qt::Key key) {
    box.EditItem(item);
    ASSERT_TRUE(box.Editing());
    QLineEdit* editor = box.Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, key);
    QApplication::processEvents();  // Return ends the edit through a queued call
  }

  TEditListBox box;
};

TEST_F(EditListBoxTest, ReturnKeepsTheTypedTextEscTheOldOneAndBothAreReported) {
  QSignalSpy done(&box, &TEditListBox::EditDone);
  QListWidgetItem* work = box.item(0);
  Type(work, "Office", Qt::Key_Return);
  EXPECT_FALSE(box.Editing());
  EXPECT_EQ(TEditListBox::ItemText(work), "Office");
  EXPECT_EQ(TEditListBox::ItemObject(work), 9);
  Type(work, "Garage", Qt::Key_Escape);
  EXPECT_EQ(TEditListBox::ItemText(work), "Office");
  ASSERT_EQ(done.count(), 2);
  EXPECT_EQ(done[1][0].value<QListWidgetItem*>(), work);
  EXPECT_EQ(box.currentItem(), work);
}

TEST_F(EditListBoxTest, EndingAnEditFromOutsideKeepsTheTypedText) {
  QSignalSpy done(&box, &TEditListBox::EditDone);
  box.EditItem(box.item(1));
  box.Editor()->setText("Cottage");
  box.EndEdit();
  EXPECT_FALSE(box.Editing());
  EXPECT_EQ(box.item(1)->text(), "Cottage");
  EXPECT_EQ(done.count(), 1);
  box.EndEdit();  // none runs
  EXPECT_EQ(done.count(), 1);
}

TEST_F(EditListBoxTest, ASortedBoxKeepsTextOrderAfterAnEdit) {
  box.SetSorted(true);
  EXPECT_EQ(box.item(0)->text(), "Home");
  QListWidgetItem* fresh = box.InsertItem(0, " Enter description here", 20);
  EXPECT_EQ(box.row(fresh), 0) << "a leading blank sorts first";
  Type(fresh, "Sport", Qt::Key_Return);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.item(0)->text(), "Home");
  EXPECT_EQ(box.item(1)->text(), "Sport");
  EXPECT_EQ(box.item(2)->text(), "Work");
  EXPECT_EQ(box.currentItem(), fresh) << "the edited item stays selected in its new place";
}

TEST_F(EditListBoxTest, TheEditorTakesNoMoreThanTheMaximumLength) {
  box.SetMaxLength(5);
  Type(box.item(1), "Household", Qt::Key_Return);
  EXPECT_EQ(box.item(1)->text(), "House");
}

}  // namespace
