// The settings dialog's records and files without the dialog: plug-in load order, tab
// colours, working hours, the stored backup folder, the backup log and the autostart entry.
#include "organizer/shell/core/settings_pages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "organizer/shell/core/backup_log.h"
#include "organizer/shell/core/shell_test_support.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"

namespace {

// Exercises the settings dialog's records and files by writing real files, calling the routines
// and reading the results back. Each test gets its own temporary folder, and Globals points at
// user 7 and a Settings.ini inside it. The tests spell out the "7 - " section prefix, so they also
// pin how the stored sections are named per user. Keys are mostly read back with a default that
// differs from the expected value, so a key that was never written fails the check.
class SettingsPagesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  void Plugin(const std::string& stem, const std::string& name) {
    std::ofstream(Path(stem + ".so")) << "x";
    if (!name.empty()) TIniFile(Path(stem + ".txt")).WriteString("Description", "PluginName", name);
  }
  std::vector<std::string> LineList(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    // Cuts a carriage return, so files with either line ending compare alike; without one, find
    // gives npos and substr keeps the whole line.
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    return lines;
  }

  // Must stay declared before globals_, whose initializer calls Path and so needs the folder to
  // exist already.
  QTemporaryDir dir_;
  shell_test::TGlobalsScope globals_{7, Path("Settings.ini")};
};

TEST_F(SettingsPagesTest, AutoloadListKeepsSectionOrderThenTheRestByName) {
  Plugin("a", "Alpha");
  Plugin("b", "Beta");
  Plugin("c", "Charlie");
  Plugin("z", "Aardvark");
  Plugin("none", "");  // no plug-in name: not listed
  TIniFile ini(Globals.SettingsFile);
  // The upper-case key must still match the library b.so, while gone.so has no library and must
  // not appear in the list.
  ini.WriteBool("7 - AutoloadPlugins", "B.SO", true);
  ini.WriteBool("7 - AutoloadPlugins", "gone.so", true);
  ini.WriteBool("7 - AutoloadPlugins", "a.so", true);
  ini.WriteBool("8 - AutoloadPlugins", "c.so", true);  // another user's
  const auto plugins = ListPluginRecords(dir_.path().toStdString() + "/");
  // Five libraries exist, but the one without a description is left out.
  ASSERT_EQ(plugins.size(), 4u);
  auto list = AutoloadList(ini, plugins);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.Plugin.Name + (e.Autoload ? "+" : "-"));
  // Beta and Alpha follow the section's order. The rest go by plug-in name, not file name, so
  // Aardvark (z.so) precedes Charlie (c.so), which stays unticked because only user 8 loads it.
  EXPECT_EQ(names, (std::vector<std::string>{"Beta+", "Alpha+", "Aardvark-", "Charlie-"}));

  // Saving unchanged rewrites the section in list order and drops the unlisted library.
  SaveAutoloadList(ini, list);
  TStringList keys;
  ini.ReadSection("7 - AutoloadPlugins", keys);
  ASSERT_EQ(keys.Count(), 4);
  // The key now has the library's own spelling instead of the "B.SO" typed above.
  EXPECT_EQ(keys[0], "b.so");
  EXPECT_EQ(keys[1], "a.so");
  EXPECT_EQ(keys[2], "z.so");
  EXPECT_TRUE(ini.ReadBool("8 - AutoloadPlugins", "c.so", false));
}

TEST_F(SettingsPagesTest, TabRecordsReadColoursWithTheirDefaultsAndWriteThemBack) {
  Plugin("games", "Games");
  TIniFile ini(Globals.SettingsFile);
  ini.WriteInteger("7 - TabSettings - TASKS", "ColorBack", 0x123456);
  auto tabs = LoadTabRecords(ini, ListPluginRecords(dir_.path().toStdString() + "/"));
  // Seven fixed tabs plus the one plug-in, which comes last at index 7.
  ASSERT_EQ(tabs.size(), 8u);
  const struct { size_t index; const char* text; TColorValue back; } expected[] = {
      {0, "KESTRUM", 0x008080}, {1, "CALENDAR", 0xFF8000}, {2, "TASKS", 0x123456},
      {3, "CONTACTS", 0x0080FF}, {6, "EXPENSES", 0x808040}, {7, "Games", 0x800000}};
  for (const auto& e : expected) {
    EXPECT_EQ(tabs[e.index].Text(), e.text);
    EXPECT_EQ(tabs[e.index].ColorBack, e.back) << e.text;
    EXPECT_EQ(tabs[e.index].ColorFont, 0xFFFFFF);
  }
  // The record keeps the file name for its section key, although the list shows "Games".
  EXPECT_EQ(tabs[7].Name, "games.so");
  const auto shown = tabs;
  tabs[7].ColorFont = 0x0000FF;
  SaveTabRecords(ini, shown, tabs);
  EXPECT_EQ(ini.ReadInteger("7 - TabSettings - games.so", "ColorFont", 0), 0x0000FF);
  // Changing only the font colour stores both colours of that tab; the fallback of 0 proves that
  // 0x800000 was really written.
  EXPECT_EQ(ini.ReadInteger("7 - TabSettings - games.so", "ColorBack", 0), 0x800000);
  // The colours nobody changed stay unwritten.
  EXPECT_FALSE(ini.SectionExists("7 - TabSettings - CALENDAR"));
  EXPECT_EQ(ini.ReadInteger("7 - TabSettings - TASKS", "ColorBack", 0), 0x123456);
  EXPECT_EQ(ProperCase("ANNIVERSARY"), "Anniversary");
}

TEST_F(SettingsPagesTest, TheTabLookStoresOnlyTheValuesTheUserChanged) {
  TIniFile ini(Globals.SettingsFile);
  ini.WriteString("7 - TabSettings", "TabFont", "Arial");
  ini.WriteInteger("7 - TabSettings", "TabWidth", 20);
  const TTabLook notebook{0, "Tahoma", 16, 12, 7, true, "/program/tab.wav"};
  const TTabLook shown = ReadTabLook(ini, notebook);
  // Font and width come from the user's keys, the other five values from the notebook.
  EXPECT_EQ(shown, (TTabLook{0, "Arial", 20, 12, 7, true, "/program/tab.wav"}));

  // OK without a change writes nothing: not the notebook's sound, not a font the list lacks.
  SaveTabLook(ini, shown, shown);
  TStringList keys;
  ini.ReadSection("7 - TabSettings", keys);
  // Still just the TabFont and TabWidth written at the start.
  EXPECT_EQ(keys.Count(), 2);

  TTabLook chosen = shown;
  chosen.Size = 14;
  chosen.SoundUse = false;
  chosen.Sound = "  /snd/page.wav ";
  SaveTabLook(ini, shown, chosen);
  EXPECT_EQ(ReadTabLook(ini, notebook), (TTabLook{0, "Arial", 20, 14, 7, false, "/snd/page.wav"}));
  EXPECT_FALSE(ini.ValueExists("7 - TabSettings", "TabStyle"));
  EXPECT_FALSE(ini.ValueExists("7 - TabSettings", "TabVisible"));
}

TEST_F(SettingsPagesTest, WorkingHoursAndBackupFolderAsStored) {
  int h = 0, m = 0;
  TimeOfHours(8.5, h, m);
  // Packs both results into one number: 8.5 hours is 8:30, so 8 * 100 + 30 = 830.
  EXPECT_EQ(h * 100 + m, 830);
  EXPECT_DOUBLE_EQ(HoursOfTime(8, 15), 8.25);
  EXPECT_EQ(StoredBackupDirectory("  /tmp/backups "), "/tmp/backups/");
  EXPECT_EQ(StoredBackupDirectory("/tmp/b/"), "/tmp/b/");
  // Blank input must stay empty; adding the separator would turn it into the root folder.
  EXPECT_EQ(StoredBackupDirectory("   "), "");
}

TEST_F(SettingsPagesTest, BackupLogAppendsRowsAndStartsAfreshWhenTooShort) {
  const std::string log = Path("7 - backup.log");
  AppendBackupLog(log, {"14/12/2026 10:00", "/b/KestrumBackup.zip", "1234", "0"});
  AppendBackupLog(log, {"14/12/2026 11:00", "/b/Kestrum,Backup.zip", "99", "5"});
  auto lines = LineList(log);
  // Five lines precede the cells, then 4 columns by 3 rows (headings and two entries) take 12
  // more.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "4,3");
  EXPECT_EQ(lines[5], "0,0,Date / Time");
  // Cells are stored row by row as column, row: column 0 of row 2 is at 5 + 2 * 4 + 0 = 13.
  EXPECT_EQ(lines[13], "0,2,0,14/12/2026 11:00");
  EXPECT_EQ(lines[14], "1,2,-1,/b/Kestrum,Backup.zip");
  auto rows = ReadBackupLog(log);
  ASSERT_EQ(rows.size(), 2u);
  // The comma inside the path must not split the cell when it is read back.
  EXPECT_EQ(rows[1][1], "/b/Kestrum,Backup.zip");
  EXPECT_EQ(rows[1][3], "5");

  // Rows written back read the same; a log of ten lines starts afresh.
  ASSERT_TRUE(WriteBackupLog(log, rows));
  EXPECT_EQ(LineList(log), lines);
  lines.resize(10);
  {
    // The enclosing block closes the stream, so the shortened log is on disk before the next
    // append reads it.
    std::ofstream out(log, std::ios::trunc);
    for (auto& l : lines) out << l << "\n";
  }
  AppendBackupLog(log, {"d", "f", "1", "0"});
  EXPECT_EQ(ReadBackupLog(log).size(), 1u);
  // Four columns and two rows: the headings and the new entry, with both earlier entries gone.
  EXPECT_EQ(LineList(log)[0], "4,2");
  EXPECT_TRUE(ReadBackupLog(Path("missing.log")).empty());
}

TEST_F(SettingsPagesTest, AutostartEntryIsWrittenAndRemoved) {
  // The test never creates this folder, so the first check covers a missing folder and
  // SetAutostart has to make it.
  const std::string folder = Path("autostart");
  EXPECT_FALSE(AutostartEnabled(folder));
  SetAutostart(folder, true, "/opt/kestrum/kestrum");
  EXPECT_TRUE(AutostartEnabled(folder));
  auto lines = LineList(folder + "/Kestrum.desktop");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Exec=\"/opt/kestrum/kestrum\""), lines.end());
  SetAutostart(folder, false, "");
  EXPECT_FALSE(AutostartEnabled(folder));
}

}  // namespace
