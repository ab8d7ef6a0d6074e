// The Windows face names resolve to the metric-compatible Liberation faces, and the
// application's font is the default font.
#include "platform/gui/platform_fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(PlatformFontsTest, WindowsFaceNamesResolveToTheLiberationFaces) {
  const struct {
    const char* face;
    const char* resolved;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Tahoma", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QFontInfo(QFont(c.face, 8)).family().toStdString(), c.resolved) << c.face;
}

TEST(PlatformFontsTest, ApplicationFontIsMsSansSerifAtEightPoints) {
  const QFont font = QApplication::font();
  EXPECT_EQ(font.family().toStdString(), "MS Sans Serif");
  EXPECT_EQ(font.pointSize(), 8);
  EXPECT_FALSE(font.bold());
  EXPECT_EQ(QFontInfo(font).family().toStdString(), "Liberation Sans");
}

// Arial's advance widths: digits half an em and a bit (1139 of 2048 units), so a two-digit
// day at 8 points (11 pixels at 96 dots per inch) takes 12 pixels, bold as well.
TEST(PlatformFontsTest, DigitsHaveArialsWidths) {
  QFont font = QApplication::font();
  font.setPixelSize(11);
  EXPECT_EQ(QFontMetrics(font).horizontalAdvance(QStringLiteral("28")), 12);
  font.setBold(true);
  EXPECT_EQ(QFontMetrics(font).horizontalAdvance(QStringLiteral("28")), 12);
}

}  // namespace
