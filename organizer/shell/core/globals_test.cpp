/*
 * Checks how settings in an ini file reach the shared Globals record for one user. Each test
 * builds a TGlobalsScope with a user id and a file path, and that scope must be in place before
 * anything uses Globals.SettingsFile or a user's section name. The tests then call the readers and
 * compare Globals with the defaults or with the values written to the file. A user's sections
 * carry the id in front, as in "7 - Settings", so several users share one file.
 */
#include "organizer/shell/core/globals.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/storage_test_util.h"
#include "organizer/shell/core/shell_test_support.h"
#include "platform/core/ini_file.h"

namespace {

using shell_test::TGlobalsScope;

TEST(UserSectionNameTest, PutsTheUserIdBeforeTheOwnName) {
  struct Case {
    int user;
    const char* own;
    const char* expected;
  } cases[] = {
      {7, "Settings", "7 - Settings"},
      {7, "", "7 - "},
      {12, "ToolEntry3", "12 - ToolEntry3"},
      {-1, "General", "-1 - General"},
  };
  for (const Case& c : cases) {
    TGlobalsScope scope(c.user, "");
    EXPECT_EQ(c.expected, UserSectionName(c.own));
  }
}

// The value a key of the table gives, read back from Globals as a double.
double FieldValue(const TUserSettingKey& key) {
  // get_if gives null when the variant holds another member type, so bool and int32_t are tried
  // first. Whatever remains must be float, or std::get throws; a further field type needs its own
  // branch.
  if (auto* field = std::get_if<bool TGlobals::*>(&key.Field)) return Globals.*(*field) ? 1 : 0;
  if (auto* field = std::get_if<int32_t TGlobals::*>(&key.Field)) return Globals.*(*field);
  return Globals.*std::get<float TGlobals::*>(key.Field);
}

TEST(UserSettingsTest, MissingKeysGiveTheirDefaults) {
  TTempFolder dir;
  TGlobalsScope scope(7, dir.File("Settings.ini"));
  // Nothing has written Settings.ini in the new folder, so each key must fall back.
  ReadUserSettings(TIniFile(Globals.SettingsFile));
  for (const TUserSettingKey& key : UserSettingKeys())
    EXPECT_EQ(key.Default, FieldValue(key)) << key.Section << "/" << key.Key;
  // The loop only compares Globals with the table itself; these literals also catch a changed
  // default in the table.
  EXPECT_TRUE(Globals.Magnetic);
  EXPECT_TRUE(Globals.EnableAlarms);
  EXPECT_FALSE(Globals.ShowThroughTasksCompleted);
  EXPECT_EQ(1, Globals.ContactsSortOrder);
  EXPECT_EQ(64, Globals.QuickTextWidth);
  EXPECT_EQ(15, Globals.DayViewInterval);
  EXPECT_EQ(9.0f, Globals.WorkingHoursFrom);
  EXPECT_EQ(17.0f, Globals.WorkingHoursTo);
  EXPECT_EQ(0xFFFFFF, Globals.NonWorkingHoursColor);
  // Adding or removing a key in the table means changing this count.
  EXPECT_EQ(36u, UserSettingKeys().size());
}

TEST(UserSettingsTest, EachUserReadsOnlyHisOwnSections) {
  TTempFolder dir;
  // The unprefixed [Settings] must be ignored, "general" and PROMPTONEXIT must match despite their
  // case, and $C0C0C0 must be read as hexadecimal.
  std::ofstream(dir.File("Settings.ini")) << "[Settings]\nMagnetic=0\n"
                                             "[7 - Settings]\nMagnetic=0\nQuickTextWidth=20\n"
                                             "[7 - general]\nPROMPTONEXIT=0\n"
                                             "[7 - Calendar]\nShowThroughTasksCompleted=1\n"
                                             "WorkingHoursFrom=8.5\nNonWorkingHoursColor=$C0C0C0\n"
                                             "[8 - Settings]\nQuickTextWidth=99\n";
  {
    TGlobalsScope scope(7, dir.File("Settings.ini"));
    ReadUserSettings(TIniFile(Globals.SettingsFile));
    EXPECT_FALSE(Globals.Magnetic);
    EXPECT_EQ(20, Globals.QuickTextWidth);
    EXPECT_FALSE(Globals.PromptOnExit);
    EXPECT_TRUE(Globals.ShowThroughTasksCompleted);
    EXPECT_EQ(8.5f, Globals.WorkingHoursFrom);
    EXPECT_EQ(0xC0C0C0, Globals.NonWorkingHoursColor);
  }
  {
    TGlobalsScope scope(8, dir.File("Settings.ini"));
    ReadUserSettings(TIniFile(Globals.SettingsFile));
    // User 8 has no Magnetic key, so the zeros of [Settings] and of user 7 must not show through.
    EXPECT_TRUE(Globals.Magnetic);
    EXPECT_EQ(99, Globals.QuickTextWidth);
    EXPECT_TRUE(Globals.PromptOnExit);
  }
}

TEST(UserSettingsTest, DefaultPageAndConnectionSettingsArePerUser) {
  TTempFolder dir;
  TGlobalsScope scope(7, dir.File("Settings.ini"));
  EXPECT_EQ(0, DefaultPageSetting());
  LoadConnectionSettings();
  EXPECT_FALSE(Globals.PhoneDialer.UseDialer);
  EXPECT_EQ(0, Globals.PhoneDialer.ModemPort);
  EXPECT_EQ("ATDT", Globals.PhoneDialer.ModemInitString);

  SaveConnectionSettings(false, true, 2, "ATX3DT");
  TIniFile(Globals.SettingsFile).WriteInteger("7 - General", "DefaultPage", 6);
  EXPECT_EQ(6, DefaultPageSetting());
  LoadConnectionSettings();
  EXPECT_TRUE(Globals.PhoneDialer.UseDialer);
  EXPECT_FALSE(Globals.PhoneDialer.ConnectTapi);
  EXPECT_TRUE(Globals.PhoneDialer.ConnectModem);
  EXPECT_EQ(2, Globals.PhoneDialer.ModemPort);
  EXPECT_EQ("ATX3DT", Globals.PhoneDialer.ModemInitString);
  EXPECT_TRUE(TIniFile(Globals.SettingsFile).ValueExists("7 - ConnectionSettings", "ConnectTapi"));

  // Changing the id alone switches sections: user 8 has nothing saved, so loading must replace
  // user 7's values with defaults.
  Globals.ResourceID = 8;
  LoadConnectionSettings();
  EXPECT_FALSE(Globals.PhoneDialer.UseDialer);
  EXPECT_EQ(0, DefaultPageSetting());
}

}  // namespace
