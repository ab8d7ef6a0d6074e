// The settings dialog's "Tools" page with the tool editor, the hot key chooser and the tab
// preview, scripted: entries made, edited, moved and deleted and their sections written at
// OK; the editor's separator and work folder rules and its refusal of an empty title; the
// hot key read, cleared and refused when in use; the preview shown only with its button on
// the "Tabs" page and released when closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "organizer/controls/tabs_design.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/shell_test_support.h"
#include "organizer/shell/core/tool_entries.h"
#include "organizer/shell/windows/hide_show_hotkey.h"
#include "organizer/shell/windows/settings.h"
#include "organizer/shell/windows/tabs_preview.h"
#include "organizer/shell/windows/tool_editor.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/hot_key_manager.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Scripts the dialogs as a user would work them, against an ini file in a temporary folder. The
// fixture makes a plain widget the main window and swaps the message box for a handler that
// records each text in shown_ and returns answer_. A test writes its ini values first, then opens
// a dialog, and where a nested dialog would run it puts a script into RunModal before the click
// that starts it. Results are checked on the widgets and, after OK, in the ini file.
class ToolsPageTest : public ::testing::Test {
 protected:
  ToolsPageTest() {
    // QTemporaryDir::path gives the folder without a trailing slash, so one is added.
    Globals.DataDir = dir_.path().toStdString() + "/";
    Globals.PluginsDir = Globals.DataDir;
    main_.setGeometry(100, 100, 800, 560);
    Globals.MainWindowHandle = &main_;
    // The handler captures this fixture, so the one it replaces is kept for the destructor to put
    // back; left installed, it would refer to a destroyed object in the next test.
    messages_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      shown_.push_back(text);
      return answer_;
    });
  }
  ~ToolsPageTest() override { SetMessageDlgHandler(messages_); }

  // Writes only the title and application, so the reader's defaults decide the other values of an
  // entry.
  void Tool(const std::string& user, int n, const std::string& title, const std::string& app) {
    TIniFile ini(Globals.SettingsFile);
    ini.WriteString(user + " - ToolEntry" + std::to_string(n), "Title", title);
    ini.WriteString(user + " - ToolEntry" + std::to_string(n), "Application", app);
  }
  std::unique_ptr<TfrmSettings> Open(int page) {
    auto d = std::make_unique<TfrmSettings>(&main_);
    // Points the dialog at a folder inside the temporary one, away from the real autostart folder.
    d->AutostartDir = dir_.filePath("autostart").toStdString();
    d->pageSettings->setCurrentIndex(page);
    d->show();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return the dialog.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  std::vector<std::string> ListTexts(QListWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    return texts;
  }
  // Answers the tool editor by typing into its fields (empty texts are left as they are).
  static std::function<int(QDialog&)> TypeTool(std::string title, std::string app,
                                               std::string* caption = nullptr) {
    // Captures by copy, since the script runs after TypeTool has returned. The caption is copied
    // as a pointer only, so the caller's string must still exist when the script runs.
    return [=](QDialog& dialog) {
      // A cast to a reference throws std::bad_cast when some other dialog was opened, which fails
      // the test.
      auto& editor = dynamic_cast<TfrmTool&>(dialog);
      if (caption) *caption = editor.windowTitle().toStdString();
      // The title goes first: clearing a dash enables the application field, which takes no typed
      // keys while it is disabled.
      if (!title.empty()) {
        editor.txtTitle->clear();
        QTest::keyClicks(editor.txtTitle, QString::fromStdString(title));
      }
      if (!app.empty()) {
        editor.txtApplication->clear();
        QTest::keyClicks(editor.txtApplication, QString::fromStdString(app));
        // Typed keys do not take the focus away, so the step that normally follows FocusOut is
        // called directly.
        editor.txtApplicationExit();
      }
      editor.btnOKClick();
      // Accepted is 1; a title refused by btnOKClick leaves the result at 0.
      return editor.result();
    };
  }

  QTemporaryDir dir_;
  // Declared after dir_ because its initializer uses the folder's path and members are built in
  // declaration order. Destruction runs the other way, so this scope ends while the folder still
  // exists.
  shell_test::TGlobalsScope globals_{7, dir_.filePath("Settings.ini").toStdString()};
  QWidget main_;
  TMessageDlgHandler messages_;
  std::vector<std::string> shown_;
  int answer_ = mrOk;
  TShotFolder shots_;
};

TEST_F(ToolsPageTest, ToolsAreMadeEditedMovedAndDeletedAndWrittenAtOk) {
  Tool("7", 0, "Terminal", "/usr/bin/xterm");
  Tool("7", 1, "-", "");
  Tool("7", 2, "Calculator", "/usr/bin/galculator");
  Tool("7", 3, "Editor", "/usr/bin/gedit");
  Tool("7", 4, "Browser", "/usr/bin/firefox");
  // A section of another user, which saving the tools of user 7 must leave untouched.
  Tool("8", 0, "Theirs", "/usr/bin/true");
  // Makes Calculator inactive; the flag is looked for again at index 3 after the entries have
  // moved.
  TIniFile(Globals.SettingsFile).WriteBool("7 - ToolEntry2", "Active", false);
  auto d = Open(TfrmSettings::Tools);
  EXPECT_EQ(ListTexts(d->lstTools),
            (std::vector<std::string>{"Terminal", "<Separator>", "Calculator", "Editor", "Browser"}));
  EXPECT_EQ(d->lstTools->item(2)->checkState(), Qt::Unchecked);
  shots_.Shoot(*d, "settings_tools");

  // Delete the last two; each asks first.
  d->lstTools->setCurrentRow(4);
  // With Cancel as the answer the question is asked but all five entries stay.
  answer_ = mrCancel;
  QTest::mouseClick(d->btnDeleteTool, Qt::LeftButton);
  EXPECT_EQ(shown_.back(), "Delete Browser?");
  EXPECT_EQ(d->lstTools->count(), 5);
  answer_ = mrOk;
  QTest::mouseClick(d->btnDeleteTool, Qt::LeftButton);
  // Deleting row 4 of five leaves the new last row selected, so the next click deletes Editor
  // without another selection.
  EXPECT_EQ(d->lstTools->currentRow(), 3);
  QTest::mouseClick(d->btnDeleteTool, Qt::LeftButton);
  EXPECT_EQ(d->lstTools->count(), 3);

  // A new tool, typed; its folder comes from the application.
  std::string caption;
  // The blanks around the title show that the list receives the trimmed text.
  d->RunModal = TypeTool("  Files ", "/usr/bin/pcmanfm", &caption);
  QTest::mouseClick(d->btnNewTool, Qt::LeftButton);
  EXPECT_EQ(caption, "New Tool");
  EXPECT_EQ(d->lstTools->item(3)->text(), "Files");
  EXPECT_EQ(d->lstTools->item(3)->checkState(), Qt::Checked);
  // Moved to the beginning, then one down; the entry stays selected.
  d->lstTools->setCurrentRow(3);
  // Files goes from row 3 to row 0 and then to row 1, behind Terminal. The second click works only
  // because the selection follows the entry.
  QTest::mouseClick(d->btnToolFirst, Qt::LeftButton);
  QTest::mouseClick(d->btnToolDown, Qt::LeftButton);
  EXPECT_EQ(d->lstTools->currentRow(), 1);
  EXPECT_EQ(ListTexts(d->lstTools),
            (std::vector<std::string>{"Terminal", "Files", "<Separator>", "Calculator"}));
  // Edited: the separator becomes a tool.
  d->lstTools->setCurrentRow(2);
  d->RunModal = TypeTool("Clock", "/usr/bin/xclock", &caption);
  QTest::mouseClick(d->btnEditTool, Qt::LeftButton);
  EXPECT_EQ(caption, "Edit Tool");
  EXPECT_EQ(d->lstTools->item(2)->text(), "Clock");
  QTest::mouseClick(d->btnOK, Qt::LeftButton);

  const auto saved = ReadToolEntries(TIniFile(Globals.SettingsFile));
  // ASSERT stops the test here if entries are missing, before the indexing below reads past the
  // end.
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[1].Title, "Files");
  // No folder was typed; the editor took it from "/usr/bin/pcmanfm".
  EXPECT_EQ(saved[1].WorkDirectory, "/usr/bin/");
  EXPECT_EQ(saved[2].Application, "/usr/bin/xclock");
  EXPECT_FALSE(saved[3].Active);
  TIniFile ini(Globals.SettingsFile);
  // Five entries were stored and four remain, numbered 0 to 3, so the section of the old fifth one
  // has to be gone.
  EXPECT_FALSE(ini.SectionExists("7 - ToolEntry4"));
  EXPECT_EQ(ini.ReadString("8 - ToolEntry0", "Title", ""), "Theirs");
}

TEST_F(ToolsPageTest, ToolEditorRefusesAnEmptyTitleAndDisablesTheRestForASeparator) {
  TfrmTool editor("New Tool");
  editor.show();
  editor.btnOKClick();
  EXPECT_EQ(shown_, std::vector<std::string>{"Please enter a title"});
  // Rejected is 0 as well, so the result alone does not prove a refusal; the visibility check
  // shows that the dialog did not close.
  EXPECT_EQ(editor.result(), 0);
  EXPECT_TRUE(editor.isVisible());
  // The blanks are trimmed before the comparison, so this title is a separator.
  QTest::keyClicks(editor.txtTitle, " - ");
  EXPECT_FALSE(editor.txtApplication->isEnabled());
  EXPECT_FALSE(editor.btnWork->isEnabled());
  // Setting the text by code also emits textChanged, which enables the application part again.
  editor.txtTitle->setText("Shell");
  EXPECT_TRUE(editor.txtApplication->isEnabled());
  editor.txtWork->setText("/home/ann/");
  QTest::keyClicks(editor.txtApplication, "/bin/sh");
  editor.txtApplicationExit();
  EXPECT_EQ(editor.txtWork->text(), "/home/ann/");  // a typed folder stays
  shots_.Shoot(editor, "tool_editor");
  editor.btnOKClick();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(editor.Entry().Application, "/bin/sh");
}

TEST_F(ToolsPageTest, HotkeyChooserReadsClearsAndRefusesKeysInUse) {
  // The stored number is the modifier flags combined with the key's code, here that of the letter
  // K.
  TIniFile(Globals.SettingsFile).WriteInteger("7 - General", "HideShowHotkey",
                                              THotKeyManager::kCtrl | THotKeyManager::kAlt | 'K');
  auto d = Open(TfrmSettings::General);
  EXPECT_EQ(d->pnlHotkey->text(), "Ctrl+Alt+K");
  std::vector<int> asked;
  // In use: refused, the dialog stays; then Shift+F5 is free.
  d->RunModal = [&](QDialog& dialog) {
    auto& chooser = dynamic_cast<TfrmHideShowHotkey&>(dialog);
    EXPECT_EQ(chooser.windowTitle(), "Configure Hotkey");
    EXPECT_TRUE(chooser.chkCtrl->isChecked());
    EXPECT_TRUE(chooser.chkAlt->isChecked());
    EXPECT_FALSE(chooser.chkShift->isChecked());
    EXPECT_EQ(chooser.cmbHotkeys->currentText(), "K");
    chooser.Available = [&asked](int value) {
      // The value is recorded before the count is compared: the first call sees a size of 1 and
      // answers "in use", the second sees 2 and answers "free".
      asked.push_back(value);
      return asked.size() > 1;
    };
    shots_.Shoot(chooser, "hotkey_chooser");
    chooser.btnOKClick();
    // A result of 0 means the refused key did not accept the chooser, so the same script can go on
    // with another key.
    EXPECT_EQ(chooser.result(), 0);
    QTest::mouseClick(chooser.findChild<QPushButton*>("btnClear"), Qt::LeftButton);
    EXPECT_FALSE(chooser.chkCtrl->isChecked());
    EXPECT_EQ(chooser.cmbHotkeys->currentIndex(), -1);
    chooser.chkShift->setChecked(true);
    chooser.cmbHotkeys->setCurrentIndex(chooser.cmbHotkeys->findText("F5"));
    chooser.btnOKClick();
    return chooser.result();
  };
  d->btnHotkeyClick();
  EXPECT_EQ(shown_, std::vector<std::string>{"The specified hotkey is already in use"});
  EXPECT_EQ(d->pnlHotkey->text(), "Shift+F5");
  ASSERT_EQ(asked.size(), 2u);
  // The second value asked about is Shift with 0x74, the key code of F5.
  EXPECT_EQ(asked[1], THotKeyManager::kShift | 0x74);
  // Ctrl and Alt without a key clear it.
  d->RunModal = [](QDialog& dialog) {
    auto& chooser = dynamic_cast<TfrmHideShowHotkey&>(dialog);
    chooser.btnClearClick();
    // Modifiers alone make no hot key: the panel becomes empty and 0 is stored.
    chooser.chkCtrl->setChecked(true);
    chooser.chkAlt->setChecked(true);
    chooser.btnOKClick();
    return chooser.result();
  };
  d->btnHotkeyClick();
  EXPECT_EQ(d->pnlHotkey->text(), "");
  d->btnOKClick();
  // The default of -1 tells a stored 0 from a value that was never written.
  EXPECT_EQ(TIniFile(Globals.SettingsFile).ReadInteger("7 - General", "HideShowHotkey", -1), 0);
}

TEST_F(ToolsPageTest, HotkeyListOffersNamedKeysInCodeOrder) {
  const auto codes = HotkeyListCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  for (int code : codes) {
    // Codes 14 to 19 and 146 to 185 are among those that must not appear; the failing code is
    // printed.
    EXPECT_TRUE(code == 8 || code == 9 || code == 13 || (code >= 20 && code <= 145) ||
                (code >= 186 && code <= 255)) << code;
    EXPECT_FALSE(THotKeyManager::KeyName(code).empty());
  }
  EXPECT_NE(std::find(codes.begin(), codes.end(), 'A'), codes.end());
}

TEST_F(ToolsPageTest, PreviewShowsOnlyOnTheTabsPageWithItsButtonDown) {
  // Red sits in the low byte of the stored colour, so 0x0000FF is expected below as QColor(255, 0,
  // 0) on tab 2.
  TIniFile(Globals.SettingsFile).WriteInteger("7 - TabSettings - TASKS", "ColorBack", 0x0000FF);
  auto d = Open(TfrmSettings::Tabs);
  TfrmTabsPreview* preview = d->Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), " Preview");
  EXPECT_FALSE(preview->isVisible());
  ASSERT_EQ(preview->tabsPreview->TabsList().Count(), 7);
  EXPECT_EQ(preview->tabsPreview->TabsList().Strings(0), "Kestrum");
  EXPECT_EQ(preview->tabsPreview->TabsList().Strings(5), "Anniversary");
  QTest::mouseClick(d->btnPreview, Qt::LeftButton);
  EXPECT_TRUE(preview->isVisible());
  d->spnTabWidth->setValue(36);
  // The preview comes out 10 pixels wider than the tab width entered: 36 gives 46.
  EXPECT_EQ(preview->tabsPreview->width(), 46);
  EXPECT_EQ(preview->tabsPreview->GetTabData(2).Color, QColor(255, 0, 0));
  d->cmbTabNames->setCurrentIndex(3);
  EXPECT_EQ(preview->TabIndex(), 3);
  // Stands in for the colour dialog: it sets the colour and returns true, as if the user had
  // confirmed the choice.
  d->ChooseColour = [](QColor& c) { c = QColor(0, 128, 0); return true; };
  QTest::mouseClick(d->btnTabBack, Qt::LeftButton);
  EXPECT_EQ(preview->tabsPreview->GetTabData(3).Color, QColor(0, 128, 0));
  shots_.Save(ComposeWindows({d.get(), preview}), "settings_tabs_preview");
  shots_.Shoot(*preview, "tabs_preview");
  // The preview button stays down while another page is shown, so returning to Tabs brings the
  // preview back without a click.
  d->pageSettings->setCurrentIndex(TfrmSettings::General);
  EXPECT_FALSE(preview->isVisible());
  d->pageSettings->setCurrentIndex(TfrmSettings::Tabs);
  EXPECT_TRUE(preview->isVisible());
  // Esc on the preview closes it and releases the button.
  QTest::keyClick(preview, Qt::Key_Escape);
  EXPECT_FALSE(preview->isVisible());
  EXPECT_FALSE(d->btnPreview->isChecked());
  d->reject();
  // Closing the settings also ends the preview, so a pointer taken earlier must not be used from
  // here on.
  EXPECT_EQ(d->Preview(), nullptr);
}

TEST_F(ToolsPageTest, ToolEditorFieldsOfferTheSharedEditMenu) {
  TfrmTool editor("New Tool");
  const std::vector<std::string> fields = {"txtTitle", "txtApplication", "txtWork",
                                           "txtParameters"};
  // Comparing with the whole list checks the names and their order, so one field without the menu
  // fails the test.
  EXPECT_EQ(shell_test::EditsWithSharedPopup(editor, fields), fields);
}

}  // namespace
