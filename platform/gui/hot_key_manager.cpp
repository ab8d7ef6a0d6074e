// Hot keys: names of the virtual-key codes, their X11 key symbols and the grabs on the root
// window (through the windowing system's own connection).
#include "platform/gui/hot_key_manager.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>

#ifdef KESTRUM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// One key that no formula covers: KeyName and KeySymOf search the table by vk for the other two
// fields.
struct TKeyInfo {
  int vk;
  const char* name;
  unsigned keysym;
};

// Keys other than letters, digits and function keys.
constexpr TKeyInfo kKeys[] = {
    {8, "Backspace", 0xff08},   {9, "Tab", 0xff09},          {13, "Enter", 0xff0d},
    {19, "Pause", 0xff13},      {20, "Caps Lock", 0xffe5},   {27, "Esc", 0xff1b},
    {32, "Space", 0x0020},      {33, "Page Up", 0xff55},     {34, "Page Down", 0xff56},
    {35, "End", 0xff57},        {36, "Home", 0xff50},        {37, "Left", 0xff51},
    {38, "Up", 0xff52},         {39, "Right", 0xff53},       {40, "Down", 0xff54},
    {44, "Print Screen", 0xff61}, {45, "Ins", 0xff63},       {46, "Del", 0xffff},
    {0x6A, "Num *", 0xffaa},    {0x6B, "Num +", 0xffab},     {0x6D, "Num -", 0xffad},
    {0x6E, "Num Del", 0xffae},  {0x6F, "Num /", 0xffaf},     {0x90, "Num Lock", 0xff7f},
    {0x91, "Scroll Lock", 0xff14}, {186, ";", 0x003b},       {187, "=", 0x003d},
    {188, ",", 0x002c},         {189, "-", 0x002d},          {190, ".", 0x002e},
    {191, "/", 0x002f},         {192, "`", 0x0060},          {219, "[", 0x005b},
    {220, "\\", 0x005c},        {221, "]", 0x005d},          {222, "'", 0x0027},
};

// The order here is the order in the text form: HotKeyToText writes Shift, Ctrl, Alt, Win.
constexpr struct {
  int bit;
  const char* name;
} kModifiers[] = {{THotKeyManager::kShift, "Shift"},
                  {THotKeyManager::kCtrl, "Ctrl"},
                  {THotKeyManager::kAlt, "Alt"},
                  {THotKeyManager::kWin, "Win"}};

// Together with the low byte these are the bits a value may have; AddHotKey refuses one with
// others set.
constexpr int kModifierBits = THotKeyManager::kShift | THotKeyManager::kCtrl |
                              THotKeyManager::kAlt | THotKeyManager::kWin;

}  // namespace

// Digits and letters have their ASCII codes as key codes. The two ranges after them are counted
// from their start: 0x65 gives "Num 5" and 0x87 - 0x6F = 24 gives "F24". The empty result for
// unknown codes is what HotKeyToText and AddHotKey test for.
std::string THotKeyManager::KeyName(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
  if (vk >= 0x60 && vk <= 0x69) return "Num " + std::to_string(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x6F);
  for (const auto& k : kKeys)
    if (k.vk == vk) return k.name;
  return {};
}

// Letters give the lower-case symbol, the one a key produces without Shift: 'K' (0x4B) becomes 'k'
// (0x6B).
unsigned THotKeyManager::KeySymOf(int vk) {
  if (vk >= '0' && vk <= '9') return static_cast<unsigned>(vk);
  if (vk >= 'A' && vk <= 'Z') return static_cast<unsigned>(vk - 'A' + 'a');
  if (vk >= 0x60 && vk <= 0x69) return 0xffb0 + (vk - 0x60);  // keypad digits
  if (vk >= 0x70 && vk <= 0x87) return 0xffbe + (vk - 0x70);  // F1 ..
  for (const auto& k : kKeys)
    if (k.vk == vk) return k.keysym;
  return 0;
}

// For 0xC04B the low byte 0x4B names "K" and the bits 0x4000 and 0x8000 add "Ctrl+" and "Alt+",
// giving "Ctrl+Alt+K". Modifiers without a known key give an empty text.
std::string THotKeyManager::HotKeyToText(int value) {
  std::string name = KeyName(value & 0xFF);
  if (name.empty()) return {};
  std::string text;
  for (const auto& m : kModifiers)
    if (value & m.bit) text += std::string(m.name) + "+";
  return text + name;
}

// Strips modifier prefixes until a pass finds none, so they may come in any order: "Alt+Ctrl+K"
// gives the same value as "Ctrl+Alt+K". Letter case counts.
int THotKeyManager::TextToHotKey(const std::string& text) {
  int value = 0;
  std::string rest = text;
  for (bool found = true; found;) {
    found = false;
    for (const auto& m : kModifiers) {
      std::string prefix = std::string(m.name) + "+";
      // The text must be longer than the prefix, so a bare "Ctrl+" is not stripped; it then
      // matches no key name and gives 0.
      if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
        value |= m.bit;
        rest.erase(0, prefix.size());
        found = true;
      }
    }
  }
  // Searches through KeyName itself, so both directions share one set of names. The lowest code
  // wins, so names must stay unique for a value to survive the round trip.
  for (int vk = 1; vk <= 255; ++vk)
    if (!rest.empty() && KeyName(vk) == rest) return value | vk;
  return 0;
}

#ifdef KESTRUM_HAVE_XCB

// The grabs on the X11 root window and the filter that sees their key presses.
class THotKeyManager::TX11Grabs : public QAbstractNativeEventFilter {
 public:
  // Takes the root window of the first screen in the connection's setup. The filter needs a living
  // application object, here and in the destructor.
  TX11Grabs(THotKeyManager* owner, xcb_connection_t* c) : owner_(owner), c_(c) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    qApp->installNativeEventFilter(this);
  }
  ~TX11Grabs() override { qApp->removeNativeEventFilter(this); }

  // Grabs the key with every combination of the lock modifiers, so it works with Num Lock
  // and Caps Lock on; false (and nothing kept) when the server refuses one of them.
  bool Grab(int value) {
    xcb_keycode_t code = KeyCode(KeySymOf(value & 0xFF));
    if (!code) return false;
    uint16_t mods = Modifiers(value);
    std::vector<uint16_t> done;
    // The server matches a grab's modifiers exactly, so each hot key takes four grabs, one for
    // each lock state.
    for (uint16_t lock : kLockCombos) {
      auto cookie = xcb_grab_key_checked(c_, 1, root_, mods | lock, code, XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC);
      // The checked request waits for the server's answer, so a refusal is known here, before
      // AddHotKey records the value. The error belongs to the caller and must be freed.
      if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
        free(error);
        // Gives back the combinations already granted; otherwise the key would stay half taken
        // with no entry in keys_ to release it.
        for (uint16_t d : done) xcb_ungrab_key(c_, code, root_, mods | d);
        xcb_flush(c_);
        return false;
      }
      done.push_back(lock);
    }
    return true;
  }

  // Releases the same four combinations that Grab took. The flush sends them now, as the
  // connection buffers requests.
  void Ungrab(int value) {
    xcb_keycode_t code = KeyCode(KeySymOf(value & 0xFF));
    if (!code) return;
    for (uint16_t lock : kLockCombos) xcb_ungrab_key(c_, code, root_, Modifiers(value) | lock);
    xcb_flush(c_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Drops the lock bits from the state, so that Ctrl+Alt+K with Caps Lock on still equals the
    // modifiers of its value.
    const uint16_t mods = press->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                          XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (int value : owner_->keys_) {
      if (KeyCode(KeySymOf(value & 0xFF)) == press->detail && Modifiers(value) == mods) {
        // Returns right after the signal, so a slot may add or remove hot keys without upsetting
        // the loop over keys_. True keeps the event from going further through Qt.
        owner_->HotKeyPressed(value);
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr uint16_t kLockCombos[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                             XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

  static uint16_t Modifiers(int value) {
    uint16_t m = 0;
    if (value & kShift) m |= XCB_MOD_MASK_SHIFT;
    if (value & kCtrl) m |= XCB_MOD_MASK_CONTROL;
    if (value & kAlt) m |= XCB_MOD_MASK_1;
    if (value & kWin) m |= XCB_MOD_MASK_4;
    return m;
  }

  // The key code that produces the key symbol, from the server's keyboard mapping.
  xcb_keycode_t KeyCode(unsigned keysym) {
    // Zero also fills the unused places of the server's table, so searching for it would find an
    // unrelated key.
    if (!keysym) return 0;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, static_cast<xcb_keycode_t>(first),
                                     static_cast<uint8_t>(count)),
        nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    // The table holds per symbols for each key code, one code after another. With first = 8, a
    // match in row k = 2 means key code 10, whichever column holds it.
    const int per = reply->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int k = 0; k < count && !found; ++k)
      for (int j = 0; j < per; ++j)
        if (syms[k * per + j] == keysym) {
          found = static_cast<xcb_keycode_t>(first + k);
          break;
        }
    free(reply);
    return found;
  }

  // The manager owns this object through x11_, so the pointer back outlives it.
  THotKeyManager* owner_;
  // Borrowed from Qt, and so never closed here.
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

namespace {
// Null without an application object or on a platform other than X11.
xcb_connection_t* X11Connection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}
}  // namespace

bool THotKeyManager::Available() { return X11Connection() != nullptr; }

// Without a connection x11_ stays null, which makes AddHotKey refuse every new value.
THotKeyManager::THotKeyManager(QObject* parent) : QObject(parent) {
  if (xcb_connection_t* c = X11Connection()) x11_ = std::make_unique<TX11Grabs>(this, c);
}

#else

// Gives x11_ a complete type in builds without XCB; the constructor below never creates one.
class THotKeyManager::TX11Grabs {
 public:
  bool Grab(int) { return false; }
  void Ungrab(int) {}
};

bool THotKeyManager::Available() { return false; }

THotKeyManager::THotKeyManager(QObject* parent) : QObject(parent) {}

#endif

// The body runs before the members are destroyed, so x11_ is still there to release the grabs.
THotKeyManager::~THotKeyManager() { ClearHotKeys(); }

// A value enters keys_ only after its grab succeeded, so the list matches what the server granted.
// The duplicate test comes first, so one key is never grabbed twice.
bool THotKeyManager::AddHotKey(int value) {
  if (std::find(keys_.begin(), keys_.end(), value) != keys_.end()) return true;
  // For example 0x14B is refused for its bit 0x100, although its low byte names "K".
  if (!x11_ || (value & ~(0xFF | kModifierBits)) || KeyName(value & 0xFF).empty()) return false;
  if (!x11_->Grab(value)) return false;
  keys_.push_back(value);
  return true;
}

bool THotKeyManager::RemoveHotKey(int value) {
  auto it = std::find(keys_.begin(), keys_.end(), value);
  if (it == keys_.end()) return false;
  if (x11_) x11_->Ungrab(value);
  keys_.erase(it);
  return true;
}

void THotKeyManager::ClearHotKeys() {
  while (!keys_.empty()) RemoveHotKey(keys_.back());
}

// Really grabs the key for a moment. A value held already must be turned away first: AddHotKey
// would report it as granted, and the removal would then drop the real registration.
bool THotKeyManager::HotKeyAvailable(int value) {
  if (std::find(keys_.begin(), keys_.end(), value) != keys_.end()) return false;
  if (!AddHotKey(value)) return false;
  RemoveHotKey(value);
  return true;
}
