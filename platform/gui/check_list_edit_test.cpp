// The drop-down check list and its arrow button: the text of the ticked items, the change
// event, ticking by click and by key in the dropped-down list, and where the list appears.
#include "platform/gui/check_list_edit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "platform/core/exception.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// The tests drive TCheckListEdit through its public interface and through simulated clicks and
// keys, and the last one does the same for TDropDownButton. Fill supplies three unticked items
// whose objects differ from their indexes, so a mix-up of the two would show. QSignalSpy counts
// the signals, and tests that depend on geometry first wait until their window is exposed.
void Fill(TCheckListEdit& edit) {
  edit.AddItem("Home", 4);
  edit.AddItem("Work", 9);
  edit.AddItem("Health", 12);
}

TEST(CheckListEdit, TextNamesTheTickedItemsInItemOrder) {
  TCheckListEdit edit;
  Fill(edit);
  struct Case {
    std::vector<int> ticked;
    const char* text;
  } cases[] = {
      {{}, "[]"}, {{1}, "[Work]"}, {{2, 0}, "[Home,Health]"}, {{0, 1, 2}, "[Home,Work,Health]"}};
  for (const Case& c : cases) {
    // The same control serves all cases, so the ticks of the previous case are removed first. The
    // case {2, 0} ticks in reverse to show that the text keeps item order.
    for (int i = 0; i < edit.Count(); ++i) edit.SetChecked(i, false);
    for (int i : c.ticked) edit.SetChecked(i, true);
    EXPECT_EQ(edit.Text(), c.text);
  }
  // All three items are still ticked from the last case, so the new characters and delimiter all
  // show in the text.
  edit.SetTextStartChar('<');
  edit.SetTextEndChar('>');
  edit.SetTextDelimiter("; ");
  EXPECT_EQ(edit.Text(), "<Home; Work; Health>");
}

TEST(CheckListEdit, ItemsKeepTheirObjects) {
  TCheckListEdit edit;
  Fill(edit);
  edit.AddItem("Home", 30);  // a second item of the same text
  EXPECT_EQ(edit.Count(), 4);
  EXPECT_EQ(edit.ItemObject(2), 12);
  // The lookup goes by object, not by text: the second "Home" is found at 3, the first at 0.
  EXPECT_EQ(edit.IndexOfObject(30), 3);
  EXPECT_EQ(edit.IndexOfObject(4), 0);
  EXPECT_EQ(edit.IndexOfObject(5), -1);
  // With four items, index 4 is the first one out of range.
  EXPECT_THROW(edit.ItemText(4), EAssertionFailed);
  edit.Clear();
  EXPECT_EQ(edit.Count(), 0);
  EXPECT_EQ(edit.IndexOfObject(4), -1);
}

TEST(CheckListEdit, ChangeFollowsEveryChangeOfTheTextAndNothingElse) {
  TCheckListEdit edit;
  // Attached before Fill, so a Change raised by adding items would be counted.
  QSignalSpy changes(&edit, &TCheckListEdit::Change);
  Fill(edit);
  EXPECT_EQ(changes.count(), 0) << "unticked items leave the text as it is";
  edit.SetChecked(1, true);
  EXPECT_EQ(changes.count(), 1);
  edit.SetChecked(1, true);
  EXPECT_EQ(changes.count(), 1) << "ticking a ticked item changes nothing";
  edit.Clear();
  EXPECT_EQ(changes.count(), 2) << "clearing a ticked list empties the text";
  EXPECT_EQ(edit.Text(), "[]");
}

TEST(CheckListEdit, TheDroppedDownListTicksByClickAndBySpaceAndClosesOnEsc) {
  QWidget window;
  window.resize(300, 300);
  auto* holder = new QLineEdit(&window);
  holder->setGeometry(20, 30, 150, 22);
  auto* edit = new TCheckListEdit(holder);
  // The control has no width and sits at the left edge of the line edit, so its list should open
  // directly below that edit.
  edit->setGeometry(0, 0, 0, holder->height());
  Fill(*edit);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Attached after Fill and after the window is shown, so it counts only the ticks made below.
  QSignalSpy changes(edit, &TCheckListEdit::Change);

  edit->DropDown();
  ASSERT_TRUE(edit->DroppedDown());
  QWidget* popup = edit->List()->window();
  EXPECT_EQ(popup->size(), QSize(200, 175));
  // Below the holding edit's left edge (the offscreen platform may add a window frame of 2).
  const QPoint below = holder->mapToGlobal(QPoint(0, holder->height()));
  EXPECT_LE((popup->geometry().topLeft() - below).manhattanLength(), 4);

  QListWidget* list = edit->List();
  const QRect second = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_TRUE(edit->Checked(1)) << "a click on the text ticks";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_FALSE(edit->Checked(1)) << "a second click unticks";
  // Space ticks the current row, and the clicks before it were on row 1.
  list->setCurrentRow(2);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(edit->Text(), "[Health]");
  // One change each for the ticking click, the unticking click and the space bar.
  EXPECT_EQ(changes.count(), 3);
  // The picture: a tick is drawn where an item is ticked, in the box at the row's left.
  const TShotFolder shots;
  shots.Shoot(*popup, "check_list_dropped");
  auto box = [list](int row) {
    const QRect r = list->visualItemRect(list->item(row));
    return list->viewport()->grab().toImage().copy(r.x(), r.y(), r.height() + 4, r.height());
  };
  // Rows 0 and 1 are compared because row 2 is ticked and current, which may change its look.
  const QImage unticked = box(0);
  EXPECT_EQ(box(1), unticked) << "two unticked rows look alike";
  edit->SetChecked(0, true);
  EXPECT_NE(box(0), unticked) << "ticking changes the box";
  shots.Save(box(0).scaled(unticked.size() * 4), "check_list_tick_x4");
  // Takes back the tick made for the picture, so the text is "[Health]" again before the list
  // closes.
  edit->SetChecked(0, false);
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(edit->Text(), "[Health]") << "closing keeps the ticks";
}

TEST(DropDownButton, TheArrowReportsDropDownAndTheBodyAClick) {
  TDropDownButton button;
  button.setText("...");
  button.resize(40, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QSignalSpy clicks(&button, &QToolButton::clicked);
  QSignalSpy drops(&button, &TDropDownButton::DropDownClick);
  const QRect arrow = button.ArrowRect();
  ASSERT_FALSE(arrow.isEmpty());
  QTest::mouseClick(&button, Qt::LeftButton, {}, arrow.center());
  EXPECT_EQ(drops.count(), 1);
  EXPECT_EQ(clicks.count(), 0);
  // A point near the left edge at mid-height, away from the arrow.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 12));
  EXPECT_EQ(drops.count(), 1);
  EXPECT_EQ(clicks.count(), 1);
  button.setFocus();
  // Alt+Down must act like the arrow, which raises the drop count to 2 without a mouse.
  QTest::keyClick(&button, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(drops.count(), 2);
}

}  // namespace
