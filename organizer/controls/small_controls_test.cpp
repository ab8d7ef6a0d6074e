// The aligned edit and the list view without scroll bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include "organizer/controls/edit_align.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// x of the leftmost and rightmost dark pixel: where the text is drawn.
std::pair<int, int> InkSpan(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  // Starting past the right edge and before the left one makes a picture without dark pixels
  // return first > last, which the ASSERT_LT in the test below catches.
  int first = image.width(), last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 100) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

}  // namespace

TEST(EditAlign, TextFollowsTheAlignment) {
  TEditAlign edit;
  // A frame could add dark pixels at the widget's borders, and InkSpan would take them for text.
  edit.setFrame(false);
  edit.resize(200, 24);
  edit.setText("Holiday");
  edit.show();
  EXPECT_EQ(edit.Alignment(), TEditAlign::TAlignment::taLeftJustify);
  const auto left = InkSpan(edit);
  edit.SetAlignment(TEditAlign::TAlignment::taCenter);
  const auto centre = InkSpan(edit);
  TShotFolder().Shoot(edit, "edit_centred");
  edit.SetAlignment(TEditAlign::TAlignment::taRightJustify);
  const auto right = InkSpan(edit);
  EXPECT_EQ(edit.text(), "Holiday");
  ASSERT_LT(left.first, left.second);
  EXPECT_LT(left.first, 20);
  EXPECT_NEAR((centre.first + centre.second) / 2, 100, 8);
  EXPECT_GT(right.second, 180);
  // Equal ink width shows that the text moved as a whole and was not cut at either side.
  EXPECT_EQ(right.second - right.first, left.second - left.first);
}

TEST(ScrollbarListView, BarsStayAwayButKeyboardStillScrolls) {
  TScrollbarListView view;
  view.AddColumn("Task", 400);  // wider than the view
  view.AddColumn("Due", 80);
  for (int i = 0; i < 50; ++i) view.AddItem("Task " + std::to_string(i), {"2026-12-" + std::to_string(i % 28 + 1)});
  view.resize(200, 120);
  view.show();
  // Pending layout work runs here, so the bars' visibility is settled before it is checked.
  QApplication::processEvents();
  EXPECT_FALSE(view.ShowHScroll());
  EXPECT_FALSE(view.ShowVScroll());
  EXPECT_FALSE(view.verticalScrollBar()->isVisible());
  EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

  view.setCurrentItem(view.topLevelItem(0));
  for (int i = 0; i < 30; ++i) {
    // sendEvent delivers the key before it returns, so the current item moves down once per pass
    // and ends at 30.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&view, &down);
  }
  EXPECT_EQ(view.ItemFocused(), view.topLevelItem(30));
  // A hidden bar still holds the scroll position, so its value tells whether the view followed the
  // current item.
  EXPECT_GT(view.verticalScrollBar()->value(), 0);
  EXPECT_EQ(view.SelCount(), 1);
  EXPECT_EQ(view.Selected(), view.topLevelItem(30));
  // Item 30 was given the day 30 % 28 + 1 = 3.
  EXPECT_EQ(view.Selected()->text(1).toStdString(), "2026-12-3");

  view.MakeVisible(view.topLevelItem(0));
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);

  view.SetShowVScroll(true);
  QApplication::processEvents();
  EXPECT_TRUE(view.verticalScrollBar()->isVisible());
  EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
  view.SetTag(7);
  EXPECT_EQ(view.Tag(), 7);
}
