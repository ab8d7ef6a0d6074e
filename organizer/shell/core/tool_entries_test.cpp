// The user's tool sections: read up to the first gap, saved renumbered from 0 with the stray
// sections erased, other users' sections untouched.
#include "organizer/shell/core/tool_entries.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "organizer/shell/core/shell_test_support.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"

namespace {

// Runs the tool entry routines against a real ini file in a temporary folder, with user 7 logged
// in. Write puts sections in under their literal names, so the tests also pin the "7 - ToolEntry0"
// form, while Titles and ToolSections show what reading returns and what the file really holds.
class ToolEntriesTest : public ::testing::Test {
 protected:
  void Write(const std::string& user, int n, const std::string& title) {
    const std::string section = user + " - ToolEntry" + std::to_string(n);
    ini_.WriteString(section, "Title", title);
    ini_.WriteString(section, "Application", "/usr/bin/" + title);
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const TToolEntry& e : ReadToolEntries(ini_)) titles.push_back(e.Title);
    return titles;
  }
  int ToolSections(const std::string& user) {
    TStringList sections;
    ini_.ReadSections(sections);
    int n = 0;
    // The comparison adds 1 or 0. It respects letter case, so a section "7 - toolentry9" is not
    // counted here and needs its own check.
    for (int i = 0; i < sections.Count(); ++i) n += sections[i].rfind(user + " - ToolEntry", 0) == 0;
    return n;
  }

  // The order of these members matters: each is built from the one before, and the folder,
  // destroyed last, outlives the ini object that uses a file in it.
  QTemporaryDir dir_;
  std::string file_ = dir_.filePath("Settings.ini").toStdString();
  shell_test::TGlobalsScope globals_{7, file_};
  TIniFile ini_{file_};
};

TEST_F(ToolEntriesTest, DeletingTheLastTwoOfFiveRemovesTheirSections) {
  for (int n = 0; n < 5; ++n) Write("7", n, "tool" + std::to_string(n));
  Write("8", 0, "theirs");
  auto entries = ReadToolEntries(ini_);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_TRUE(entries[0].Active);  // missing "Active" reads as ticked
  entries.resize(3);
  entries[1].Active = false;
  SaveToolEntries(ini_, entries);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"tool0", "tool1", "tool2"}));
  EXPECT_FALSE(ini_.SectionExists("7 - ToolEntry3"));
  EXPECT_FALSE(ini_.SectionExists("7 - ToolEntry4"));
  // The default passed is true, so false can only come from the value that was saved.
  EXPECT_FALSE(ini_.ReadBool("7 - ToolEntry1", "Active", true));
  EXPECT_EQ(ini_.ReadString("8 - ToolEntry0", "Title", ""), "theirs");
}

TEST_F(ToolEntriesTest, ReadingStopsAtAGapAndSavingRenumbersAndErasesStraySections) {
  // Number 2 is left out, so reading ends after tool1 although sections 3 and 4 exist.
  for (int n : {0, 1, 3, 4}) Write("7", n, "tool" + std::to_string(n));
  ini_.WriteString("7 - toolentry9", "Title", "odd case");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"tool0", "tool1"}));
  // The list is read in full before the save begins to erase, so entries 0 and 1 survive while 3,
  // 4 and the lower-case section go.
  SaveToolEntries(ini_, ReadToolEntries(ini_));
  EXPECT_EQ(ToolSections("7"), 2);
  EXPECT_FALSE(ini_.SectionExists("7 - toolentry9"));
}

TEST_F(ToolEntriesTest, ListTextAndFolder) {
  EXPECT_EQ(ToolListText("-"), "<Separator>");
  EXPECT_EQ(ToolListText("Editor"), "Editor");
  EXPECT_EQ(ToolFolderOf("/usr/bin/gedit"), "/usr/bin/");
  EXPECT_EQ(ToolFolderOf("gedit"), "");
}

}  // namespace
