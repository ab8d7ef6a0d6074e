// Test support for the areas on the real main and command windows: an organizer database of
// user 7, the calendar area's clock at a fixed moment, message boxes answered with OK and
// recorded, the area links emptied before and after, the two windows created and shown, and
// the rows of a table read back in a form tests compare.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/dialog_basics.h"

namespace road_test {

constexpr int kUser = 7;

// The main window (1100 x 700) on module with the clock now, and the command window, both
// shown.
inline std::unique_ptr<TfrmMain> CreateWindows(TdbMod& module, TNowFunction now) {
  auto main = std::make_unique<TfrmMain>(module, nullptr, std::move(now));
  Globals.MainWindowHandle = main.get();
  main->move(40, 120);
  main->resize(1100, 700);
  InstallCommandWindowSeams();
  ShellSeams().CreateCommandWindow();
  EXPECT_NE(frmFloater, nullptr);
  main->show();
  return main;
}

struct AreaRoadTest : ::testing::Test {
  shell_test::TOrganizerDatabase database{kUser};
  TDateTime now = EncodeDate(2026, 3, 11) + EncodeTime(9, 20, 0, 0);  // a Wednesday
  std::unique_ptr<TfrmMain> main;
  std::vector<std::string> messages;  // the texts of the message boxes, in order
  TMessageDlgHandler saved_messages;
  TNowFunction saved_clock;

  // Subclasses install their areas after this.
  void SetUp() override {
    saved_messages = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      messages.push_back(text);
      return int(mrOk);
    });
    saved_clock = SetCalendarClock([this] { return now; });
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
  }
  void TearDown() override {
    main.reset();
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
    SetCalendarClock(saved_clock);
    SetMessageDlgHandler(saved_messages);
  }
  // The main window (1100 x 700) with the command window, both shown.
  void Create() { main = CreateWindows(database.module, [this] { return now; }); }
  // The fields of every row of table, dates as yyyy-mm-dd and Null as "null".
  static std::vector<std::vector<std::string>> Rows(TQvoTable& table, const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> rows;
    TTableUse use(table);
    for (use->First(); !use->Eof(); use->Next()) {
      std::vector<std::string> row;
      for (const std::string& field : fields) {
        TField& f = use->FieldByName(field);
        row.push_back(f.IsNull()                      ? "null"
                      : f.DataType() == ftDateTime ? FormatDateTime("yyyy-mm-dd", f.AsDateTime())
                                                   : f.AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
};

}  // namespace road_test
