/*
 * These tests check the log's line layout, its line bound, the named counters and the two ways the
 * log reaches a file. Each test builds a logger of its own instead of using the process-wide one,
 * so no lines or counters pass between tests. Where the text or layout matters, a fixed date-time
 * source replaces the clock.
 */
#include "engine/storage/db_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/core/format.h"

namespace {

TEST(DBLogger, LineHasAlignedDateTimeAndName) {
  TDBLogger log;
  log.SetDateTimeText([] { return std::string("12:00"); });
  log.AddLog("TDiskMgr.Open", "message");
  ASSERT_EQ(1, log.Lines().Count());
  // "%10s" puts 5 spaces before "12:00", and "%30s" puts 17 before the 13-character name, after
  // the one space that follows the semicolon.
  EXPECT_EQ("     12:00;                  TDiskMgr.Open : message", log.Lines()[0]);
}

TEST(DBLogger, KeepsAtMostMaxLinesPlusOneDroppingTheOldest) {
  TDBLogger log;
  ASSERT_EQ(500, log.MaxLines());
  for (int i = 1; i <= 502; ++i) log.AddLog("n", Format("line %d", i));
  ASSERT_EQ(501, log.Lines().Count());
  EXPECT_NE(std::string::npos, log.Lines()[0].find(": line 2"));
  EXPECT_NE(std::string::npos, log.Lines()[500].find(": line 502"));
  for (int i = 0; i < 100; ++i) log.AddLog("n", "more");
  EXPECT_EQ(501, log.Lines().Count());
}

TEST(DBLogger, MaxLinesZeroKeepsEverything) {
  TDBLogger log;
  log.SetMaxLines(0);
  for (int i = 0; i < 600; ++i) log.AddLog("n", "m");
  EXPECT_EQ(600, log.Lines().Count());
}

TEST(DBLogger, AddTimingSumsPerName) {
  TDBLogger log;
  log.AddTiming("BaseFilterEvaluator.AssignExpr time", 5);
  log.AddTiming("BaseFilterEvaluator.AssignExpr time", 7);
  log.AddTiming("ROOTADDRNOTVALID", 1);
  EXPECT_EQ("12", log.Timings().Values("BaseFilterEvaluator.AssignExpr time"));
  EXPECT_EQ("1", log.Timings().Values("ROOTADDRNOTVALID"));
}

TEST(DBLogger, AddTimingCountsANonNumericValueAsZero) {
  TDBLogger log;
  log.Timings().SetValue("x", "abc");
  log.AddTiming("x", 3);
  EXPECT_EQ("3", log.Timings().Values("x"));
}

TEST(DBLogger, SaveToFileWritesOneLinePerLine) {
  const auto path = std::filesystem::temp_directory_path() /
                    Format("dblogger_%d.txt", static_cast<int>(::getpid()));
  {
    TDBLogger log;
    log.SetDateTimeText([] { return std::string("t"); });
    log.AddLog("a", "first");
    log.AddLog("b", "second");
    EXPECT_TRUE(log.SaveToFile(""));
    ASSERT_TRUE(log.SaveToFile(path.string()));
  }
  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    EXPECT_NE(std::string::npos, line.find(count == 1 ? "first" : "second"));
  }
  EXPECT_EQ(2, count);
  std::filesystem::remove(path);
}

TEST(DBLogger, DestructorWritesLogFileName) {
  const auto path = std::filesystem::temp_directory_path() /
                    Format("dblogger_dtor_%d.txt", static_cast<int>(::getpid()));
  {
    // The inner block ends the logger's life, so its destructor has run before the file is looked
    // for.
    TDBLogger log;
    log.SetLogFileName(path.string());
    log.AddLog("a", "kept");
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

}  // namespace
