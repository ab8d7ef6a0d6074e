// THotKeyManager: system-wide hot keys. A hot key value is one integer: the key's virtual-key
// code in the low byte plus $2000 for Shift, $4000 for Ctrl, $8000 for Alt and $10000 for the
// Windows (super) key; 0 means none. Settings store this value.
//
// Where the windowing system is X11 the keys are grabbed on the root window, so they reach
// the program whichever window has the focus. Elsewhere (Wayland, the offscreen platform)
// hot keys are not available: Available() says so and every registration is refused.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class THotKeyManager : public QObject {
  Q_OBJECT

 public:
  static constexpr int kShift = 0x2000;
  static constexpr int kCtrl = 0x4000;
  static constexpr int kAlt = 0x8000;
  static constexpr int kWin = 0x10000;

  explicit THotKeyManager(QObject* parent = nullptr);
  ~THotKeyManager() override;

  // True when this windowing system lets the program register system-wide keys.
  static bool Available();

  // Registers the hot key; true when the system granted it (false when it is taken by
  // another program, has no key, or hot keys are not available). A key already registered
  // here counts as granted.
  bool AddHotKey(int value);
  // Unregisters one hot key; false when it was not registered.
  bool RemoveHotKey(int value);
  // Unregisters every hot key of this manager.
  void ClearHotKeys();
  int HotKeyCount() const { return static_cast<int>(keys_.size()); }
  // Whether the hot key could be registered now: a test registration, undone at once. A key
  // this manager holds already is not available.
  bool HotKeyAvailable(int value);

  // The name of a virtual-key code ("A", "F5", "Page Up", "Num 7"); empty for codes that
  // have no key here.
  static std::string KeyName(int virtual_key);
  // The text form of a value, modifiers first: "Ctrl+Alt+K"; empty for 0.
  static std::string HotKeyToText(int value);
  // The value of a text form; 0 when the text names no key.
  static int TextToHotKey(const std::string& text);
  // The X11 key symbol of a virtual-key code, 0 when none.
  static unsigned KeySymOf(int virtual_key);

  // Reports a press of a registered key, as the windowing system would.
  void HotKeyPressed(int value) { emit OnHotKey(value); }

 signals:
  void OnHotKey(int value);

 private:
  class TX11Grabs;
  std::unique_ptr<TX11Grabs> x11_;  // the grabs and the event filter; null without X11
  std::vector<int> keys_;            // registered values
};
