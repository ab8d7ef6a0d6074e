// The command window's rules without a window: date steps, screenshot names, QuickText
// captions, tab moves and the tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>
#include <set>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/floater_rules.h"
#include "platform/core/ini_file.h"

namespace {
// Checks the window-free rules with tables of inputs and expected results. File existence, program
// start and document opening are replaced by lambdas that answer from or record into local
// variables, so no tool is launched. The tool tests write a settings file or document into a
// temporary folder, which is removed when its QTemporaryDir goes.
TDateTime At(int y, int m, int d, int h = 0, int n = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, 0, 0);
}
}  // namespace

TEST(FloaterRules, DateStepsClampTheDayAndKeepTheTime) {
  const TDateTime now = At(2026, 12, 14, 9, 30);
  // The cases pair a common year with a leap year: 31 March minus a month gives 28 February in
  // 2026 and 29 February in 2024.
  struct Case {
    TDateTime from;
    TDateStep step;
    TDateTime expected;
  } cases[] = {
      {At(2026, 3, 31, 14, 5), TDateStep::MinusMonth, At(2026, 2, 28, 14, 5)},
      {At(2024, 3, 31, 14, 5), TDateStep::MinusMonth, At(2024, 2, 29, 14, 5)},
      {At(2024, 2, 29, 8, 0), TDateStep::PlusYear, At(2025, 2, 28, 8, 0)},
      {At(2024, 2, 29, 8, 0), TDateStep::MinusYear, At(2023, 2, 28, 8, 0)},
      {At(2026, 1, 31, 10, 0), TDateStep::PlusMonth, At(2026, 2, 28, 10, 0)},
      {At(2026, 12, 30, 10, 0), TDateStep::PlusWeek, At(2027, 1, 6, 10, 0)},
      {At(2026, 1, 1, 10, 0), TDateStep::MinusDay, At(2025, 12, 31, 10, 0)},
      {At(2026, 5, 5, 23, 59), TDateStep::PlusDay, At(2026, 5, 6, 23, 59)},
      {At(2026, 5, 5, 1, 0), TDateStep::MinusWeek, At(2026, 4, 28, 1, 0)},
      {At(1990, 5, 5, 1, 0), TDateStep::Today, now},
  };
  // Dates are fractions of days, so they are compared with a tolerance; 1e-9 of a day is under a
  // tenth of a millisecond.
  for (const auto& c : cases)
    EXPECT_NEAR(StepCalendarDate(c.from, c.step, now), c.expected, 1e-9)
        << FormatDateTime("yyyy-mm-dd hh:nn", c.from) << " step " << int(c.step);
}

TEST(FloaterRules, PlannerAndAnniversaryTabsStepByYearOnly) {
  EXPECT_EQ(YearActionForStep("PLANNER", TDateStep::MinusYear), "acPlannerPreviousYear");
  EXPECT_EQ(YearActionForStep("PLANNER", TDateStep::Today), "acPlannerCurrentYear");
  EXPECT_EQ(YearActionForStep("PLANNER", TDateStep::PlusYear), "acPlannerNextYear");
  EXPECT_EQ(YearActionForStep("ANNIVERSARY", TDateStep::PlusYear), "acAnniversaryNextYear");
  EXPECT_EQ(YearActionForStep("ANNIVERSARY", TDateStep::MinusMonth), "");
  // Empty for the calendar, since there the date steps and no year action runs.
  EXPECT_EQ(YearActionForStep("CALENDAR", TDateStep::PlusYear), "");
  EXPECT_TRUE(StepsByYear("PLANNER"));
  EXPECT_FALSE(StepsByYear("TASKS"));
}

TEST(FloaterRules, ScreenshotTakesTheFirstFreeNumberAndOverwritesTheLastWhenAllAreTaken) {
  std::set<std::string> files;
  // Captures the set by reference, so each later change to files changes the answers.
  auto exists = [&](const std::string& f) { return files.count(f) > 0; };
  EXPECT_EQ(ScreenshotFileName("/data/", exists), "/data/Screenshot1.bmp");
  // Number 4 is taken but 3 is free, so the search stops at the gap and does not continue after
  // the highest number.
  files = {"/data/Screenshot1.bmp", "/data/Screenshot2.bmp", "/data/Screenshot4.bmp"};
  EXPECT_EQ(ScreenshotFileName("/data/", exists), "/data/Screenshot3.bmp");
  for (int i = 1; i <= 1000; ++i) files.insert("/data/Screenshot" + std::to_string(i) + ".bmp");
  EXPECT_EQ(ScreenshotFileName("/data/", exists), "/data/Screenshot1000.bmp");
}

TEST(FloaterRules, QuickTextCaptionsAreCutToTheWidth) {
  // In the accented case 6 characters are 8 bytes, so counting bytes would cut too early. The
  // literal is split before the "e" because a hex escape would otherwise take it as a further
  // digit.
  struct Case {
    std::string text;
    int width;
    std::string expected;
  } cases[] = {
      {"12345", 5, "12345"},
      {"123456", 5, "12345..."},
      {"", 5, ""},
      {"abc", 0, "..."},
      {"Gr\xC3\xBC\xC3\x9F""e aus K\xC3\xB6ln", 6, "Gr\xC3\xBC\xC3\x9F""e ..."},
      {std::string(64, 'x'), 64, std::string(64, 'x')},
      {std::string(65, 'x'), 64, std::string(64, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickTextCaption(c.text, c.width), c.expected) << c.text;
}

TEST(FloaterRules, TabMoves) {
  // 8 design pages plus one plug-in page: indexes 0..8.
  EXPECT_EQ(FirstTab(9), 2);
  EXPECT_EQ(PreviousTab(2), -1);  // the calendar is the first area tab
  EXPECT_EQ(PreviousTab(5), 4);
  EXPECT_EQ(NextTab(8, 9), -1);
  EXPECT_EQ(NextTab(7, 9), 8);
  EXPECT_EQ(LastTab(9), 8);
  EXPECT_EQ(MoveTabUpTarget(2), -1);
  EXPECT_EQ(MoveTabUpTarget(3), 2);
  EXPECT_EQ(MoveTabDownTarget(8, 9), -1);
  EXPECT_EQ(MoveTabDownTarget(3, 9), 4);
  // Unloading a plug-in on a page before the current one keeps the same page in view.
  EXPECT_EQ(TabAfterUnload(9, 8), 8);
  // Page 5 lies before the unloaded page 8, so its index does not move.
  EXPECT_EQ(TabAfterUnload(5, 8), 5);
  // 1 - 1 would be the cover page 0; the result is held at 1.
  EXPECT_EQ(TabAfterUnload(1, 1), 1);
  EXPECT_EQ(TabAfterUnloadCurrent(8), 7);
  EXPECT_EQ(TabAfterUnloadCurrent(1), 1);
}

TEST(FloaterRules, ToolEntriesStopAtTheFirstGapAndStartWithoutAShell) {
  QTemporaryDir dir;
  Globals.ResourceID = 7;
  TIniFile ini(QDir(dir.path()).filePath("Settings.ini").toStdString());
  // Writes one entry into a section named after the number 7, the ResourceID set above.
  auto put = [&](int n, const std::string& title, const std::string& app,
                 const std::string& params) {
    std::string s = "7 - ToolEntry" + std::to_string(n);
    ini.WriteString(s, "Title", title);
    ini.WriteString(s, "Application", app);
    ini.WriteString(s, "WorkDirectory", "/tmp");
    ini.WriteString(s, "Parameters", params);
  };
  put(0, "Editor", "/usr/bin/editor", "\"my file.txt\" --line 3");
  put(1, "-", "", "");
  put(2, "Calc", "/usr/bin/calc", "");
  // Number 3 is missing, so reading ends there and this entry is not listed.
  put(4, "Beyond the gap", "/usr/bin/x", "");
  // Would fill the gap at 3 if the reader ignored the number in front of the section name.
  ini.WriteString("8 - ToolEntry3", "Title", "Another user's");
  auto entries = ReadToolEntries(ini);
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].Title, "-");
  EXPECT_EQ(entries[2].Number, 2);

  QString program, folder;
  QStringList arguments;
  StartTool(entries[0], [&](const QString& p, const QStringList& a, const QString& f) {
    program = p;
    arguments = a;
    folder = f;
    return true;
  });
  EXPECT_EQ(program, "/usr/bin/editor");
  // The quoted part arrives as one argument without its quotes, which shows that the parameters
  // were split into a list.
  EXPECT_EQ(arguments, (QStringList{"my file.txt", "--line", "3"}));
  EXPECT_EQ(folder, "/tmp");
}

TEST(FloaterRules, ToolsNamingADocumentOrAnAddressOpenWithTheDesktop) {
  QTemporaryDir dir;
  const std::string notes = QDir(dir.path()).filePath("notes.txt").toStdString();
  // The temporary stream closes at the end of the statement, so the file exists with its content
  // before the tool is started.
  std::ofstream(notes) << "notes";
  std::vector<std::string> log;
  const auto starter = [&](const QString& p, const QStringList&, const QString&) {
    log.push_back("start " + p.toStdString());
    return true;
  };
  const auto opener = [&](const QUrl& url) {
    log.push_back("open " + url.toString().toStdString());
    return true;
  };
  for (const std::string& application : {notes, std::string("https://example.test/"), dir.path().toStdString()}) {
    TToolEntry entry;
    entry.Title = "Tool";
    entry.Application = application;
    entry.WorkDirectory = dir.path().toStdString();
    StartTool(entry, starter, opener);
  }
  // No "start" line appears: a document, an address and a folder all go to the opener, in the
  // order of the loop.
  EXPECT_EQ(log, (std::vector<std::string>{"open file://" + notes, "open https://example.test/",
                                           "open file://" + dir.path().toStdString()}));
}
