// Hot key values, their names and text forms, and the manager where the windowing system
// offers no system-wide keys (the offscreen platform of the tests).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/gui/hot_key_manager.h"

// Covers both ends of the function keys, and codes without a key (0, 0x07, 0xFF), which must give
// an empty name.
TEST(HotKeyManager, KeyNames) {
  struct Case {
    int vk;
    const char* name;
  } cases[] = {{'A', "A"},          {'7', "7"},       {0x70, "F1"},  {0x87, "F24"},
               {0x65, "Num 5"},     {33, "Page Up"},  {46, "Del"},   {186, ";"},
               {0, ""},             {0x07, ""},       {0xFF, ""}};
  for (const auto& c : cases) EXPECT_EQ(THotKeyManager::KeyName(c.vk), c.name) << c.vk;
}

// Fails if two codes ever share a name, since TextToHotKey returns the lower one.
TEST(HotKeyManager, TextFormRoundTripsForEveryNamedKey) {
  const int modifier_sets[] = {0, THotKeyManager::kCtrl | THotKeyManager::kAlt,
                               THotKeyManager::kShift | THotKeyManager::kWin};
  int named = 0;
  for (int vk = 1; vk <= 255; ++vk) {
    if (THotKeyManager::KeyName(vk).empty()) continue;
    ++named;
    // A named key without a symbol could be written as text but never grabbed, because Grab finds
    // no key code for 0.
    EXPECT_NE(THotKeyManager::KeySymOf(vk), 0u) << vk;
    for (int mods : modifier_sets) {
      int value = vk | mods;
      EXPECT_EQ(THotKeyManager::TextToHotKey(THotKeyManager::HotKeyToText(value)), value)
          << THotKeyManager::HotKeyToText(value);
    }
  }
  // Guards against a loop that passes because it skipped nearly everything. The rules and the
  // table now name 106 codes: 70 digits, letters, keypad digits and function keys, and 36 table
  // entries.
  EXPECT_GT(named, 80);
  EXPECT_EQ(THotKeyManager::HotKeyToText('K' | THotKeyManager::kCtrl | THotKeyManager::kAlt),
            "Ctrl+Alt+K");
  EXPECT_EQ(THotKeyManager::HotKeyToText(0), "");
  EXPECT_EQ(THotKeyManager::TextToHotKey("Ctrl+"), 0);
  EXPECT_EQ(THotKeyManager::TextToHotKey("Ctrl+Nothing"), 0);
}

TEST(HotKeyManager, WithoutSystemWideKeysEveryRegistrationIsRefused) {
  // The refusals below mean something only on a platform without X11, so the test stops here on
  // any other.
  ASSERT_FALSE(THotKeyManager::Available());
  THotKeyManager manager;
  EXPECT_FALSE(manager.AddHotKey('H' | THotKeyManager::kCtrl));
  EXPECT_FALSE(manager.HotKeyAvailable('H' | THotKeyManager::kCtrl));
  EXPECT_EQ(manager.HotKeyCount(), 0);
  EXPECT_FALSE(manager.RemoveHotKey('H' | THotKeyManager::kCtrl));
  manager.ClearHotKeys();
  QSignalSpy presses(&manager, &THotKeyManager::OnHotKey);
  // HotKeyPressed only sends the signal and does not look at keys_, so it works here although
  // nothing is registered.
  manager.HotKeyPressed('H' | THotKeyManager::kCtrl);
  ASSERT_EQ(presses.count(), 1);
  EXPECT_EQ(presses.at(0).at(0).toInt(), 'H' | THotKeyManager::kCtrl);
}

#ifdef KESTRUM_HAVE_XCB
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

// Runs only on an X11 display with xdotool (QT_QPA_PLATFORM=xcb): the offscreen tests skip it.
TEST(HotKeyManager, X11GrabSeesThePressAndRefusesAKeyAnotherProgramHolds) {
  if (!THotKeyManager::Available()) GTEST_SKIP() << "no X11 display";
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "no xdotool";
  THotKeyManager manager;
  QSignalSpy presses(&manager, &THotKeyManager::OnHotKey);
  const int value = 'K' | THotKeyManager::kCtrl | THotKeyManager::kAlt;
  ASSERT_TRUE(manager.AddHotKey(value));
  EXPECT_EQ(manager.HotKeyCount(), 1);
  // Returns when xdotool has ended, but the press still has to arrive through the event loop, so
  // the test then processes events for up to three seconds.
  QProcess::execute(xdotool, {"key", "ctrl+alt+k"});
  QElapsedTimer waited;
  waited.start();
  while (presses.isEmpty() && waited.elapsed() < 3000) QApplication::processEvents();
  ASSERT_EQ(presses.count(), 1);
  EXPECT_EQ(presses.at(0).at(0).toInt(), value);
  EXPECT_FALSE(manager.HotKeyAvailable(value));  // held here already

  // Another program (another connection) holds Ctrl+Alt+J: refused here.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  const xcb_setup_t* setup = xcb_get_setup(other);
  auto* map = xcb_get_keyboard_mapping_reply(
      other,
      xcb_get_keyboard_mapping(other, setup->min_keycode,
                               setup->max_keycode - setup->min_keycode + 1),
      nullptr);
  xcb_keycode_t j = 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  // Looks only at the first symbol of each key code, the one without Shift, and so for a
  // lower-case 'j'.
  for (int k = 0; k <= setup->max_keycode - setup->min_keycode && !j; ++k)
    if (syms[k * map->keysyms_per_keycode] == 'j') j = setup->min_keycode + k;
  free(map);
  ASSERT_NE(j, 0);
  // Takes the key without lock modifiers only. That is enough for a refusal, because the manager
  // needs all four combinations and asks for this one first.
  xcb_grab_key(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, j, XCB_GRAB_MODE_ASYNC,
               XCB_GRAB_MODE_ASYNC);
  xcb_flush(other);
  // Asks for the focus just to wait for an answer. The server handles a connection's requests in
  // order, so once the reply is here the grab above is in force; otherwise the manager on its own
  // connection might get there first.
  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  const int taken = 'J' | THotKeyManager::kCtrl | THotKeyManager::kAlt;
  EXPECT_FALSE(manager.HotKeyAvailable(taken));
  EXPECT_FALSE(manager.AddHotKey(taken));
  // Only Ctrl+Alt+K is still held: the refused key left no entry behind.
  EXPECT_EQ(manager.HotKeyCount(), 1);
  // Closing the connection also ends the grab it held.
  xcb_disconnect(other);
  manager.ClearHotKeys();
  EXPECT_EQ(manager.HotKeyCount(), 0);
}
#endif
