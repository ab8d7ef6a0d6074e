// The elided label: a text wider than the label keeps its first letters and ends in an
// ellipsis; a text that fits is drawn whole.
#include "platform/gui/elided_label.h"

#include <gtest/gtest.h>

TEST(ElidedLabelTest, ATextTooWideKeepsItsStartAndEndsInAnEllipsis) {
  TElidedLabel label("Conference");
  label.setFrameShape(QFrame::Box);
  label.setMargin(1);
  label.resize(label.fontMetrics().horizontalAdvance("Conference") + 10, 20);
  EXPECT_EQ(label.ShownText(), "Conference");
  label.resize(label.fontMetrics().horizontalAdvance("Confer") + 12, 20);
  const QString shown = label.ShownText();
  EXPECT_TRUE(shown.startsWith("Conf")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  label.grab();  // draws without fault
}
