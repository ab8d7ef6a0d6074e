// TfrmHideShowHotkey: "Configure Hotkey", where the user picks the system-wide key that hides
// and shows the organizer: a key from the list and the Ctrl, Alt, Shift and Win boxes. A key
// the system will not give (taken by another program, or the organizer's own current key) is
// refused with "The specified hotkey is already in use".
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;

// A virtual-key code attached to an entry of the key list.
struct TPotentialKey {
  uint16_t Key = 0;
};

class TfrmHideShowHotkey : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmHideShowHotkey(QWidget* owner = nullptr);

  // Shows the hot key of a text form ("Ctrl+Alt+K"; empty for none).
  void Fill(const std::string& text);
  // The chosen hot key's text form after OK; empty for none.
  const std::string& HotkeyText() const { return text_; }
  // The value of the key and the ticked modifiers; 0 without a key.
  int HotkeyValue() const;
  void btnOKClick();
  void btnClearClick();

  // Whether a hot key can be registered now (default: a test registration with the command
  // window's hot key manager).
  std::function<bool(int value)> Available;

  QComboBox* cmbHotkeys = nullptr;
  QCheckBox* chkCtrl = nullptr;
  QCheckBox* chkAlt = nullptr;
  QCheckBox* chkShift = nullptr;
  QCheckBox* chkWin = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string text_;
};

// The virtual-key codes the key list offers, in list order: 8, 9, 13, 20..145, 186..255, each
// when it has a name here.
std::vector<int> HotkeyListCodes();
