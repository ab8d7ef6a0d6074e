// The hot key chooser.
#include "organizer/shell/windows/hide_show_hotkey.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/shell/windows/floater.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/hot_key_manager.h"

// Lets the user pick a global hot key from a list of named key codes and four modifier boxes. Fill
// splits a hot key text into the controls, and HotkeyValue packs them back into one integer, with
// the key code in the low byte. OK turns that integer into text_ once Available agrees; until then
// the edits live only in the controls.
std::vector<int> HotkeyListCodes() {
  std::vector<int> codes;
  // Both ends are included, and codes without a name are skipped, so the list gets no blank
  // entries.
  auto add = [&codes](int from, int to) {
    for (int code = from; code <= to; ++code)
      if (!THotKeyManager::KeyName(code).empty()) codes.push_back(code);
  };
  add(8, 9);
  add(13, 13);
  add(20, 145);
  add(186, 255);
  return codes;
}

TfrmHideShowHotkey::TfrmHideShowHotkey(QWidget* owner) : QDialog(owner) {
  setObjectName("frmHideShowHotkey");
  setWindowTitle("Configure Hotkey");
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "Use the controls below to set a global hotkey to hide and show Kestrum. Please note some "
      "hotkeys will not be available as they may already be in use by Windows.");
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* keys = new QHBoxLayout;
  chkCtrl = new QCheckBox("Ctrl");
  chkAlt = new QCheckBox("Alt");
  chkShift = new QCheckBox("Shift");
  chkWin = new QCheckBox("Win");
  for (QCheckBox* b : {chkCtrl, chkAlt, chkShift, chkWin}) keys->addWidget(b);
  cmbHotkeys = new QComboBox;
  cmbHotkeys->setObjectName("cmbHotkeys");
  cmbHotkeys->setMaxVisibleItems(16);
  for (int code : HotkeyListCodes())
    cmbHotkeys->addItem(QString::fromStdString(THotKeyManager::KeyName(code)), code);
  // Qt selects the first item added to an empty combo box; without this reset, an untouched dialog
  // would yield that key.
  cmbHotkeys->setCurrentIndex(-1);
  keys->addWidget(cmbHotkeys, 1);
  layout->addLayout(keys);
  auto* clear = new QPushButton("Clear");
  clear->setObjectName("btnClear");
  auto* ok = new QPushButton("OK");
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton("Cancel");
  layout->addLayout(ButtonRow({clear}, {ok, cancel}, ok));
  connect(clear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Asks the floater's own manager when there is one, otherwise a temporary one that lasts for
  // this single check.
  Available = [](int value) {
    if (frmFloater && frmFloater->hkeyManager) return frmFloater->hkeyManager->HotKeyAvailable(value);
    THotKeyManager probe;
    return probe.HotKeyAvailable(value);
  };
  CentreOverOwner(*this, owner);
}

void TfrmHideShowHotkey::Fill(const std::string& text) {
  const int value = THotKeyManager::TextToHotKey(text);
  chkCtrl->setChecked(value & THotKeyManager::kCtrl);
  chkAlt->setChecked(value & THotKeyManager::kAlt);
  chkShift->setChecked(value & THotKeyManager::kShift);
  chkWin->setChecked(value & THotKeyManager::kWin);
  const int key = value & 0xff;
  // Without a key the current selection stays; a name that is not listed gives index -1, which
  // clears it.
  if (key != 0)
    cmbHotkeys->setCurrentIndex(cmbHotkeys->findText(QString::fromStdString(THotKeyManager::KeyName(key))));
}

int TfrmHideShowHotkey::HotkeyValue() const {
  // Modifiers alone make no hot key: Ctrl ticked with no key chosen still gives 0.
  if (cmbHotkeys->currentIndex() < 0) return 0;
  int value = cmbHotkeys->currentData().toInt();
  if (chkCtrl->isChecked()) value |= THotKeyManager::kCtrl;
  if (chkAlt->isChecked()) value |= THotKeyManager::kAlt;
  if (chkShift->isChecked()) value |= THotKeyManager::kShift;
  if (chkWin->isChecked()) value |= THotKeyManager::kWin;
  return value;
}

void TfrmHideShowHotkey::btnOKClick() {
  const int value = HotkeyValue();
  // Zero means no hot key, so it is accepted with an empty text and skips the availability check.
  if (value == 0) {
    text_.clear();
    accept();
    return;
  }
  // On refusal the dialog stays open and text_ keeps its former value; an unset Available also
  // counts as refusal.
  if (!Available || !Available(value)) {
    MessageDlg("The specified hotkey is already in use", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  text_ = THotKeyManager::HotKeyToText(value);
  accept();
}

// Resets the controls only; text_ is emptied when OK is then pressed, so Cancel still discards the
// clearing.
void TfrmHideShowHotkey::btnClearClick() {
  for (QCheckBox* b : {chkCtrl, chkAlt, chkShift, chkWin}) b->setChecked(false);
  cmbHotkeys->setCurrentIndex(-1);
}

void TfrmHideShowHotkey::keyPressEvent(QKeyEvent* event) {
  // QDialog would treat Escape as a cancel, so the key is dropped while the drop-down list is
  // open.
  if (event->key() == Qt::Key_Escape && cmbHotkeys->view()->isVisible()) return;
  QDialog::keyPressEvent(event);
}
