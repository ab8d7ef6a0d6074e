// The colour picker button: colours picked from its menu or from the colour dialog.
#include "platform/gui/color_picker_button.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>

namespace {

TEST(ColorPickerButtonTest, MenuColoursAndTheDialogChangeTheColourAndReportIt) {
  TColorPickerButton button;
  QSignalSpy changes(&button, &TColorPickerButton::OnChange);
  const QList<QAction*> items = button.menu()->actions();
  ASSERT_EQ(items.size(), 18);  // sixteen colours, a separator, More Colors...
  items[11]->trigger();         // yellow
  EXPECT_EQ(button.SelectionColor(), QColor(255, 255, 0));
  EXPECT_EQ(changes.count(), 1);
  items[11]->trigger();  // the same colour again: nothing to report
  EXPECT_EQ(changes.count(), 1);

  bool answer = false;
  QColor offered;
  button.ChooseColor = [&](QColor& color) {
    offered = color;
    color = QColor(1, 2, 3);
    return answer;
  };
  items.last()->trigger();  // cancelled
  EXPECT_EQ(offered, QColor(255, 255, 0));
  EXPECT_EQ(button.SelectionColor(), QColor(255, 255, 0));
  answer = true;
  button.click();  // the button's face opens the dialog too
  EXPECT_EQ(button.SelectionColor(), QColor(1, 2, 3));
  EXPECT_EQ(changes.count(), 2);
}

}  // namespace
