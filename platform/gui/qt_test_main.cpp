// Entry point of widget tests: GoogleTest inside a QApplication on the offscreen platform,
// so tests can create, paint and grab widgets without a display, with the program's fonts.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/platform_fonts.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  InstallPlatformFonts();
  return RUN_ALL_TESTS();
}
