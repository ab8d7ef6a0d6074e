// The recent-files list: newest first, twelve at most, kept in a settings section.
#include "plugins/notewick/recent_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/core/ini_file.h"

namespace {

std::string Name(int i) { return "/docs/file" + std::to_string(i) + ".txt"; }

TEST(RecentFilesTest, KeepsTheTwelveNewestOnceEach) {
  TRecentFiles mru;
  for (int i = 1; i <= 13; ++i) mru.Add(Name(i));
  ASSERT_EQ(mru.Items().size(), 12u);
  EXPECT_EQ(mru.Items().front(), Name(13));
  EXPECT_EQ(mru.Items().back(), Name(2));  // the first one went
  mru.Add(Name(5));                        // opened again: moves up, no second entry
  EXPECT_EQ(mru.Items().size(), 12u);
  EXPECT_EQ(mru.Items()[0], Name(5));
  EXPECT_EQ(mru.Items()[1], Name(13));
  mru.Add("");
  EXPECT_EQ(mru.Items()[0], Name(5));
}

TEST(RecentFilesTest, ComeBackFromTheSettingsSectionInOrder) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("Notewick.ini").toStdString());
  ini.WriteString("3 - TXTMRU", "MRU14", "/stale/entry.txt");
  TRecentFiles mru;
  for (int i = 1; i <= 13; ++i) mru.Add(Name(i));
  mru.Save(ini, "3 - TXTMRU");
  EXPECT_EQ(ini.ReadString("3 - TXTMRU", "MRU1", ""), Name(13));
  EXPECT_EQ(ini.ReadString("3 - TXTMRU", "MRU12", ""), Name(2));
  EXPECT_FALSE(ini.ValueExists("3 - TXTMRU", "MRU13"));
  EXPECT_FALSE(ini.ValueExists("3 - TXTMRU", "MRU14"));

  TRecentFiles again;
  again.Load(ini, "3 - TXTMRU");
  EXPECT_EQ(again.Items(), mru.Items());

  // Gaps and empty values in a hand-edited section are skipped.
  ini.EraseSection("4 - TXTMRU");
  ini.WriteString("4 - TXTMRU", "MRU2", "/b.txt");
  ini.WriteString("4 - TXTMRU", "MRU1", "");
  ini.WriteString("4 - TXTMRU", "MRU5", "/e.txt");
  again.Load(ini, "4 - TXTMRU");
  EXPECT_EQ(again.Items(), (std::vector<std::string>{"/b.txt", "/e.txt"}));
}

}  // namespace
