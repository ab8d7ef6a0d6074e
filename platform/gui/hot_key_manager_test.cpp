// Hot key values, their names and text forms, and the manager where the windowing system
// offers no system-wide keys (the offscreen platform of the tests).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/gui/hot_key_manager.h"

TEST(HotKeyManager, KeyNames) {
  struct Case {
    int vk;
    const char* name;
  } cases[] = {{'A', "A"},          {'7', "7"},       {0x70, "F1"},  {0x87, "F24"},
               {0x65, "Num 5"},     {33, "Page Up"},  {46, "Del"},   {186, ";"},
               {0, ""},             {0x07, ""},       {0xFF, ""}};
  for (const auto& c : cases) EXPECT_EQ(THotKeyManager::KeyName(c.vk), c.name) << c.vk;
}

TEST(HotKeyManager, TextFormRoundTripsForEveryNamedKey) {
  const int modifier_sets[] = {0, THotKeyManager::kCtrl | THotKeyManager::kAlt,
                               THotKeyManager::kShift | THotKeyManager::kWin};
  int named = 0;
  for (int vk = 1; vk <= 255; ++vk) {
    if (THotKeyManager::KeyName(vk).empty()) continue;
    ++named;
    EXPECT_NE(THotKeyManager::KeySymOf(vk), 0u) << vk;
    for (int mods : modifier_sets) {
      int value = vk | mods;
      EXPECT_EQ(THotKeyManager::TextToHotKey(THotKeyManager::HotKeyToText(value)), value)
          << THotKeyManager::HotKeyToText(value);
    }
  }
  EXPECT_GT(named, 80);
  EXPECT_EQ(THotKeyManager::HotKeyToText('K' | THotKeyManager::kCtrl | THotKeyManager::kAlt),
            "Ctrl+Alt+K");
  EXPECT_EQ(THotKeyManager::HotKeyToText(0), "");
  EXPECT_EQ(THotKeyManager::TextToHotKey("Ctrl+"), 0);
  EXPECT_EQ(THotKeyManager::TextToHotKey("Ctrl+Nothing"), 0);
}

TEST(HotKeyManager, WithoutSystemWideKeysEveryRegistrationIsRefused) {
  ASSERT_FALSE(THotKeyManager::Available());
  THotKeyManager manager;
  EXPECT_FALSE(manager.AddHotKey('H' | THotKeyManager::kCtrl));
  EXPECT_FALSE(manager.HotKeyAvailable('H' | THotKeyManager::kCtrl));
  EXPECT_EQ(manager.HotKeyCount(), 0);
  EXPECT_FALSE(manager.RemoveHotKey('H' | THotKeyManager::kCtrl));
  manager.ClearHotKeys();
  QSignalSpy presses(&manager, &THotKeyManager::OnHotKey);
  manager.HotKeyPressed('H' | THotKeyManager::kCtrl);
  ASSERT_EQ(presses.count(), 1);
  EXPECT_EQ(presses.at(0).at(0).toInt(), 'H' | THotKeyManager::kCtrl);
}
