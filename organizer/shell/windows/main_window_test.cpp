// Tests of the main window.
#include "organizer/shell/windows/main_window.h"

#include <gtest/gtest.h>

#include "organizer/shell/core/data_module.h"

TEST(MainWindowTest, CloseQueryDecidesWhetherTheWindowCloses) {
  TdbMod db;
  TfrmMain form(db);
  EXPECT_EQ(frmMain, &form);
  form.show();
  int asked = 0;
  form.OnCloseQuery = [&](bool& can_close) {
    ++asked;
    can_close = false;
  };
  form.close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form.isVisible());
  form.OnCloseQuery = [&](bool&) { ++asked; };
  form.close();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form.isVisible());
}
