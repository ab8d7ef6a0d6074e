// Tests of the main window.
#include "organizer/shell/windows/main_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/organizer_layout.h"

namespace {

struct MainWindowFixture : ::testing::Test {
  QTemporaryDir dir;
  TdbMod db;
  void SetUp() override {
    Globals = TGlobals();
    Globals.ResourceID = 1;
    Globals.SettingsFile = (dir.path() + "/Settings.ini").toStdString();
    Globals.DayViewInterval = 30;
    Globals.WorkWeekViewInterval = 30;
    Globals.WorkingHoursFrom = 9;
    Globals.WorkingHoursTo = 17;
    Globals.NonWorkingHoursColor = 0xFFFFFF;
  }
};

TEST_F(MainWindowFixture, CloseQueryDecidesWhetherTheWindowCloses) {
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

TEST_F(MainWindowFixture, Screenshot) {
  TfrmMain form(db, nullptr, [] { return EncodeDate(2025, 3, 12) + EncodeTime(9, 20, 0, 0); });
  form.resize(1000, 640);
  form.show();
  form.nbMain->SetTabIndex(2);
  Globals.CalendarView = 1;
  ShowCalendarView(form);
  form.grab().save("/tmp/i31_day.png");
  Globals.CalendarView = 2;
  ShowCalendarView(form);
  form.grab().save("/tmp/i31_week.png");
  Globals.CalendarView = 3;
  ShowCalendarView(form);
  form.grab().save("/tmp/i31_month.png");
}

}  // namespace
