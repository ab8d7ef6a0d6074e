/*
 * Checks how the account settings are read from Settings.ini and where their default values may
 * stand in the sources. The first test reads a file that does not exist to get the defaults, then
 * writes the file and reads it again. The second takes the same defaults and searches the source
 * folders for them, expecting a hit in account_settings.cpp alone.
 */
#include "organizer/shell/core/account_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/storage/storage_test_util.h"
#include "platform/core/ini_file.h"

namespace {


TEST(AccountSettingsTest, GlobalSectionGivesTheAccountAndTheKey) {
  TTempFolder dir;
  const std::string file = dir.File("Settings.ini");
  const TAccountSettings defaults = ReadAccountSettings(TIniFile(file));
  // Only lengths and equality are checked: the second test scans this file too and would fail if
  // the values were spelled out here.
  EXPECT_EQ(5u, defaults.DefaultUser.size());
  EXPECT_EQ(defaults.DefaultUser, defaults.DefaultPassword);
  EXPECT_EQ(26u, defaults.MasterKey.size());

  // The similarly named first section must be ignored, and "[settings]" must match in spite of its
  // case.
  std::ofstream(file) << "[1 - Settings]\nDefaultUser=other\n"
                         "[settings]\nDefaultUser=admin\nDefaultPassword=s3cret\n"
                         "MasterKey=a key of some length\n";
  const TAccountSettings set = ReadAccountSettings(TIniFile(file));
  EXPECT_EQ("admin", set.DefaultUser);
  EXPECT_EQ("s3cret", set.DefaultPassword);
  EXPECT_EQ("a key of some length", set.MasterKey);
}

// The default account's word and the master key appear in the program's sources only as the
// settings' defaults.
TEST(AccountSettingsTest, NoBuiltInPasswordOrKeyOutsideTheSettingsDefaults) {
  TTempFolder dir;
  const TAccountSettings defaults = ReadAccountSettings(TIniFile(dir.File("none.ini")));
  const std::string root = KESTRUM_SOURCE_DIR;
  int files = 0;
  for (const char* folder : {"platform", "engine", "organizer", "designer", "plugins", "tools"}) {
    if (!std::filesystem::exists(root + "/" + folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/" + folder)) {
      const std::string path = entry.path().string();
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".sh")) continue;
      ++files;
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      const bool is_defaults = entry.path().filename() == "account_settings.cpp";
      const bool mentions = text.str().find(defaults.DefaultPassword) != std::string::npos ||
                            text.str().find(defaults.MasterKey) != std::string::npos;
      // Equality checks both directions: the defaults file must contain a value and every other
      // scanned file must not.
      EXPECT_EQ(is_defaults, mentions) << path;
    }
  }
  // Missing folders are skipped, so a wrong root would otherwise pass with nothing scanned.
  EXPECT_GT(files, 100);
}

}  // namespace
