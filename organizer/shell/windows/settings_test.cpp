// The settings dialog, scripted: values shown from Settings.ini with their defaults, typed and
// clicked changes stored at OK and applied to the running program, Cancel that stores
// nothing, Esc that only closes a dropped-down list, plug-ins listed in their load order, the
// backup log shown and written back, and the dialog run through the command window's action.
#include "organizer/shell/windows/settings.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QApplication>
#include <QTreeWidget>

#include <fstream>

#include "organizer/shell/core/backup_log.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/shell_test_support.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Clicks a box on its tick, as a user does (the box may be wider than its caption).
void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Runs each test as user 7 against a temporary directory: Globals, the settings file, the plug-in
// folder and the autostart folder given by Open() lie inside it. The shell seams are swapped for
// lambdas that record into clockOn_ and hotKeyRegistrations_, so a test can see what OK applied to
// the running program.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // The members, globals_ among them, are built before this body runs, so the values set here are
  // put on top of what TGlobalsScope did.
  SettingsDialogTest() {
    Globals.DataDir = dir_.path().toStdString() + "/";
    Globals.PluginsDir = Globals.DataDir;
    Globals.ResourceLibrary = KESTRUM_RESOURCE_LIBRARY;
    Globals.MainWindowHandle = &main_;
    // Copied before the first replacement below, because the destructor puts back exactly this
    // state.
    saved_seams_ = ShellSeams();
    ShellSeams().CommandWindow = [this]() -> QWidget* { return &commandWindow_; };
    ShellSeams().EnableCaptionClock = [this](bool on) { clockOn_ = on; };
    ShellSeams().RegisterHideShowHotKey = [this] { ++hotKeyRegistrations_; };
  }
  // The replaced seams hold lambdas that capture this fixture. They must be gone before it is, or
  // a later call through ShellSeams() would use a destroyed object.
  ~SettingsDialogTest() override { ShellSeams() = saved_seams_; }

  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  // Puts a plug-in into PluginsDir as the pair stem.so and stem.txt: the first stands for the
  // library, the second carries its name, description and version.
  void Plugin(const std::string& stem, const std::string& name, const std::string& about) {
    // The contents are only filler, but the length matters: the About page test expects " - 2048
    // bytes". The unnamed stream closes at the end of the statement, so the file is complete
    // before a dialog looks at it.
    std::ofstream(Path(stem + ".so")) << std::string(2048, 'x');
    TIniFile d(Path(stem + ".txt"));
    d.WriteString("Description", "PluginName", name);
    d.WriteString("Description", "PluginDescription", about);
    d.WriteString("Description", "PluginVersion", "1.2");
  }
  // Every page loads in the show event, so whatever a test wants to see loaded must be in
  // Settings.ini before this call. The caller owns the dialog and has to drop it before the
  // fixture destroys main_, its parent; a local in the test body does that.
  std::unique_ptr<TfrmSettings> Open(int page = 0) {
    auto dialog = std::make_unique<TfrmSettings>(&main_);
    // Set before show(), because loading the General page looks in this folder to decide whether
    // the autostart box is ticked.
    dialog->AutostartDir = Path("autostart");
    dialog->pageSettings->setCurrentIndex(page);
    dialog->show();
    // Simulated clicks need a shown, laid-out window. EXPECT is used because ASSERT would not
    // compile in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  TIniFile Ini() const { return TIniFile(Globals.SettingsFile); }
  // Finds a box through its settings key. It relies on boxes and keys running in the same order,
  // so the index of the key is the index of the box; an unknown key records a failure and gives
  // null.
  static QCheckBox* BoxOf(const std::vector<QCheckBox*>& boxes,
                          const std::vector<TBoolSetting>& keys, const char* key) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (std::string(keys[i].Key) == key) return boxes[i];
    ADD_FAILURE() << key;
    return nullptr;
  }

  // Must stay the first member: the initializer of globals_ calls Path(), which reads dir_, and
  // members are built in the order they are declared.
  QTemporaryDir dir_;
  shell_test::TGlobalsScope globals_{7, Path("Settings.ini")};
  QWidget main_;
  QWidget commandWindow_;
  TShellSeams saved_seams_;
  // Starts as true so that a later false proves the seam was called with off.
  bool clockOn_ = true;
  int hotKeyRegistrations_ = 0;
  TShotFolder shots_;
};

// Nothing is written to Settings.ini first, so each value checked here is the dialog's own
// default.
TEST_F(SettingsDialogTest, EmptySettingsShowTheDefaults) {
  auto d = Open();
  EXPECT_EQ(d->windowTitle(), "Settings");
  EXPECT_EQ(d->pageSettings->count(), 9);
  EXPECT_EQ(d->pageSettings->tabText(TfrmSettings::Tools), "Tools");
  EXPECT_TRUE(BoxOf(d->generalBoxes, GeneralBoolSettings(), "PromptOnExit")->isChecked());
  EXPECT_FALSE(BoxOf(d->generalBoxes, GeneralBoolSettings(), "MinimizeOnClose")->isChecked());
  EXPECT_EQ(d->cmbDefaultPage->currentText(), "Calendar - Day");
  EXPECT_EQ(d->spnDayInterval->value(), 15);
  EXPECT_EQ(d->timeFrom->time(), QTime(9, 0));
  EXPECT_EQ(d->timeTo->time(), QTime(17, 0));
  EXPECT_TRUE(d->backupBoxes[1]->isChecked());
  EXPECT_EQ(d->spnStorageCount->value(), 7);
  EXPECT_EQ(d->lvTextures->count(), 25);
  // The texture's name is kept in the item's UserRole data, and that is what is compared here.
  EXPECT_EQ(d->lvTextures->item(10)->data(Qt::UserRole).toString(), "CurrentSelection");
  EXPECT_EQ(d->cmbTabNames->count(), 7);
  EXPECT_EQ(d->cmbTabNames->itemText(1), "CALENDAR");
}

// Takes one dialog through four pages, then checks both places OK must reach: the keys in
// Settings.ini and the state of the running program.
TEST_F(SettingsDialogTest, TypedAndClickedValuesAreStoredAtOkAndAppliedAtOnce) {
  TIniFile ini = Ini();
  // Hours are stored as a fraction: 8.5 shows as 8:30, and the 8:15 chosen below comes back as
  // 8.25.
  ini.WriteFloat("7 - Calendar", "WorkingHoursFrom", 8.5);
  ini.WriteBool("7 - General", "ShowDateTimeInCaption", true);
  ini.WriteBool("8 - General", "PromptOnExit", false);  // another user's
  // A caption with the date and time already in it, so the test can see that switching the clock
  // off also cuts it back to "Kestrum".
  commandWindow_.setWindowTitle("Kestrum - 14 December 2026 15:00");
  auto d = Open();
  EXPECT_EQ(d->timeFrom->time(), QTime(8, 30));
  QCheckBox* caption = BoxOf(d->generalBoxes, GeneralBoolSettings(), "ShowDateTimeInCaption");
  EXPECT_TRUE(caption->isChecked());
  Tick(caption);
  Tick(BoxOf(d->generalBoxes, GeneralBoolSettings(), "MinimizeOnClose"));
  d->cmbDefaultPage->setCurrentIndex(6);
  d->chkAutoStart->setChecked(true);
  d->pageSettings->setCurrentIndex(TfrmSettings::Calendar);
  d->timeFrom->setTime(QTime(8, 15));
  d->spnDayInterval->setValue(30);
  // "Show completed Tasks" follows "Show Tasks".
  Tick(d->calendarBoxes[0]);
  // Box 0 was on by default, so the click turned it off and the box that depends on it is
  // disabled.
  EXPECT_FALSE(d->calendarBoxes[1]->isEnabled());
  // Stands in for the colour chooser, which would otherwise wait for a user. Red ends up in the
  // lowest byte of the stored number, so 0x10, 0x20, 0x30 is expected back as 0x302010.
  d->ChooseColour = [](QColor& c) { c = QColor(0x10, 0x20, 0x30); return true; };
  QTest::mouseClick(d->btnNonWorkingColor, Qt::LeftButton);
  d->pageSettings->setCurrentIndex(TfrmSettings::Backups);
  d->txtBackupDir->clear();
  // Typed with blanks around it and no slash at the end; the stored directory must have lost the
  // blanks and gained the slash.
  QTest::keyClicks(d->txtBackupDir, "  " + QString::fromStdString(Path("backups")) + " ");
  Tick(d->backupBoxes[1]);  // date and time off
  EXPECT_FALSE(d->spnStorageCount->isEnabled());
  // The spin box is disabled by now, but setValue still works on it, and the 3 must be stored all
  // the same.
  d->spnStorageCount->setValue(3);
  d->pageSettings->setCurrentIndex(TfrmSettings::Texture);
  QListWidgetItem* texture = d->lvTextures->item(4);
  // An item view gets its mouse events on the viewport, and visualItemRect gives viewport
  // coordinates. The Texture page has to be the current one for the click to land on the item.
  QTest::mouseClick(d->lvTextures->viewport(), Qt::LeftButton, {},
                    d->lvTextures->visualItemRect(texture).center());
  QTest::mouseClick(d->btnOK, Qt::LeftButton);

  EXPECT_EQ(d->result(), QDialog::Accepted);
  // The default passed to most of these reads differs from the expected value, so a key that was
  // never written fails the check instead of passing by luck.
  EXPECT_FALSE(ini.ReadBool("7 - General", "ShowDateTimeInCaption", true));
  EXPECT_TRUE(ini.ReadBool("7 - General", "MinimizeOnClose", false));
  // This box was not touched: OK stores its shown default too, while user 8's value for the same
  // key stays false.
  EXPECT_TRUE(ini.ReadBool("7 - General", "PromptOnExit", false));
  EXPECT_FALSE(ini.ReadBool("8 - General", "PromptOnExit", true));
  EXPECT_EQ(ini.ReadInteger("7 - General", "DefaultPage", 0), 6);
  // No hot key was stored or chosen, and OK writes that as 0; the -1 would show a missing key.
  EXPECT_EQ(ini.ReadInteger("7 - General", "HideShowHotkey", -1), 0);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("7 - Calendar", "WorkingHoursFrom", 0), 8.25);
  EXPECT_EQ(ini.ReadInteger("7 - Calendar", "DayViewInterval", 0), 30);
  EXPECT_FALSE(ini.ReadBool("7 - Calendar", "ShowThroughTasks", true));
  EXPECT_EQ(ini.ReadInteger("7 - Calendar", "NonWorkingHoursColor", 0), 0x302010);
  EXPECT_EQ(ini.ReadString("7 - Backups", "Directory", ""), Path("backups") + "/");
  EXPECT_FALSE(ini.ReadBool("7 - Backups", "UseDateTime", true));
  EXPECT_EQ(ini.ReadInteger("7 - Backups", "StorageCount", 0), 3);
  EXPECT_EQ(ini.ReadInteger("7 - Settings", "TextureIndex", -1), 4);
  EXPECT_FALSE(ini.SectionExists("7 - TabSettings - CALENDAR"));  // nobody chose its colours
  // Applied to the running program.
  EXPECT_TRUE(Globals.MinimizeOnClose);
  EXPECT_EQ(Globals.DayViewInterval, 30);
  EXPECT_FALSE(clockOn_);
  EXPECT_EQ(commandWindow_.windowTitle(), "Kestrum");
  // Exactly one registration, made at OK; the Cancel test expects none.
  EXPECT_EQ(hotKeyRegistrations_, 1);
  EXPECT_TRUE(AutostartEnabled(Path("autostart")));
}

// Guards against OK refreshing Globals by reading the whole settings file again, which would bring
// back old stored values for fields the dialog does not show.
TEST_F(SettingsDialogTest, OkLeavesTheChoicesMadeSinceLoginOutsideItsPagesAsTheyAre) {
  // The last shutdown stored one state; since the login the user has changed it in other
  // windows, which keep their choices in memory until the next shutdown writes them.
  TIniFile ini = Ini();
  ini.WriteBool("7 - Settings", "Magnetic", true);
  ini.WriteBool("7 - Settings", "DisplayZodiac", false);
  ini.WriteInteger("7 - Settings", "ContactsSortOrder", 1);
  ini.WriteBool("7 - Settings", "ContactsShowImage", true);
  ini.WriteBool("7 - Settings", "AnniversaryLeftExpanded", false);
  ini.WriteInteger("7 - Calendar", "DayViewInterval", 15);
  // Brings Globals level with the file. The lines after it then turn each of the five values away
  // from what is stored, so a reread at OK would show: Magnetic, for one, would go back to true.
  ReadUserSettings(ini);
  Globals.Magnetic = false;
  Globals.DisplayZodiac = true;
  Globals.ContactsSortOrder = 2;
  Globals.ContactsShowImage = false;
  Globals.AnniversaryLeftExpanded = true;

  auto d = Open();
  // PromptOnExit is on by default, so this click turns it off.
  Tick(BoxOf(d->generalBoxes, GeneralBoolSettings(), "PromptOnExit"));
  d->pageSettings->setCurrentIndex(TfrmSettings::Calendar);
  d->spnDayInterval->setValue(20);
  d->timeTo->setTime(QTime(18, 30));
  QTest::mouseClick(d->btnOK, Qt::LeftButton);
  ASSERT_EQ(d->result(), QDialog::Accepted);

  EXPECT_FALSE(Globals.Magnetic);
  EXPECT_TRUE(Globals.DisplayZodiac);
  EXPECT_EQ(Globals.ContactsSortOrder, 2);
  EXPECT_FALSE(Globals.ContactsShowImage);
  EXPECT_TRUE(Globals.AnniversaryLeftExpanded);
  // The fields of the dialog's pages take what it shows.
  EXPECT_FALSE(Globals.PromptOnExit);
  EXPECT_EQ(Globals.DayViewInterval, 20);
  // 18:30 becomes 18.5 in Globals. WorkingHoursFrom was not touched and takes the shown default of
  // 9:00.
  EXPECT_FLOAT_EQ(Globals.WorkingHoursTo, 18.5f);
  EXPECT_FLOAT_EQ(Globals.WorkingHoursFrom, 9.0f);
  EXPECT_TRUE(Globals.ShowThroughTasks);
  // Nothing of the other sections was written.
  EXPECT_TRUE(ini.ReadBool("7 - Settings", "Magnetic", false));
  // The file still has 1 while Globals has 2: OK neither loads this value nor saves it.
  EXPECT_EQ(ini.ReadInteger("7 - Settings", "ContactsSortOrder", 0), 1);
}

// Opens the dialog twice on the same data. The first OK changes nothing and must keep all three
// stored values; the second follows real choices and must replace the page and remove the
// autostart entry.
TEST_F(SettingsDialogTest, StoredValuesTheGeneralPageCannotShowAreKeptUntilTheUserChangesThem) {
  TIniFile ini = Ini();
  ini.WriteInteger("7 - General", "DefaultPage", 12);         // not in the list
  ini.WriteInteger("7 - General", "HideShowHotkey", 0x40FF);  // Ctrl and a key without a name
  const std::string entry = Path("autostart") + "/Kestrum.desktop";
  // The Exec line carries an extra argument, so an entry the dialog wrote anew would probably
  // differ; the comparison below is of the whole text.
  const std::string own = "[Desktop Entry]\nType=Application\nName=Kestrum\nExec=/opt/kestrum/kestrum --minimized\n";
  // An ofstream does not create folders, so the autostart folder has to exist before the entry is
  // written.
  QDir().mkpath(QString::fromStdString(Path("autostart")));
  std::ofstream(entry) << own;
  const auto entryText = [&] {
    std::ifstream in(entry);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  auto d = Open();
  // Index -1 means no entry is selected. OK must not store that -1 but put back the 12.
  EXPECT_EQ(d->cmbDefaultPage->currentIndex(), -1);
  EXPECT_TRUE(d->chkAutoStart->isChecked());
  QTest::mouseClick(d->btnOK, Qt::LeftButton);
  ASSERT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(ini.ReadInteger("7 - General", "DefaultPage", -1), 12);
  EXPECT_EQ(ini.ReadInteger("7 - General", "HideShowHotkey", -1), 0x40FF);
  EXPECT_EQ(entryText(), own);

  // What the user chooses is written.
  d = Open();
  d->cmbDefaultPage->setCurrentIndex(7);
  // The box was ticked because the entry file exists; clearing it makes OK delete that file.
  Tick(d->chkAutoStart);
  QTest::mouseClick(d->btnOK, Qt::LeftButton);
  EXPECT_EQ(ini.ReadInteger("7 - General", "DefaultPage", -1), 7);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(entry)));
}

TEST_F(SettingsDialogTest, CancelStoresNothing) {
  auto d = Open();
  Tick(d->generalBoxes[0]);
  QTest::mouseClick(d->btnCancel, Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Rejected);
  // The whole section must be missing, not just the clicked key, since OK would have written the
  // untouched boxes as well.
  EXPECT_FALSE(Ini().SectionExists("7 - General"));
  EXPECT_EQ(hotKeyRegistrations_, 0);
}

TEST_F(SettingsDialogTest, EscClosesADroppedListNotTheDialog) {
  auto d = Open(TfrmSettings::Tabs);
  d->cmbTabFont->showPopup();
  ASSERT_TRUE(d->cmbTabFont->view()->isVisible());
  // The key is sent to the dialog itself, so its own key handling has to notice the open list and
  // stay on screen.
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  // Closes the list explicitly, so the second Esc surely meets a dialog with no list open and must
  // reject it.
  d->cmbTabFont->hidePopup();
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), QDialog::Rejected);
}

// The order of the keys in the AutoloadPlugins section is the load order. With rss and gomoku
// stored, the list reads News Reader, Gomoku, and then Text Editor, which has no key yet.
TEST_F(SettingsDialogTest, PluginsShowInLoadOrderAndTheLogIsWrittenBack) {
  Plugin("gomoku", "Gomoku", "Five in a row.");
  Plugin("editor", "Text Editor", "Edits text files.");
  Plugin("rss", "News Reader", "Reads news feeds.");
  TIniFile ini = Ini();
  ini.WriteBool("7 - AutoloadPlugins", "rss.so", true);
  ini.WriteBool("7 - AutoloadPlugins", "gomoku.so", false);
  AppendBackupLog(BackupLogFile(), {"14/12/2026 10:00", "/b/KestrumBackup_20261214100000.zip", "40960", "0"});
  AppendBackupLog(BackupLogFile(), {"14/12/2026 11:00", "/b/KestrumBackup_20261214110000.zip", "41022", "0"});
  auto d = Open(TfrmSettings::Plugins);
  ASSERT_EQ(d->lbPlugins->count(), 3);
  EXPECT_EQ(d->lbPlugins->item(0)->text(), "News Reader");
  EXPECT_EQ(d->lbPlugins->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(d->lbPlugins->item(1)->text(), "Gomoku");
  EXPECT_EQ(d->lbPlugins->item(2)->text(), "Text Editor");
  shots_.Shoot(*d, "settings_plugins");
  // Text Editor to the top, ticked by a double click.
  d->lbPlugins->setCurrentRow(2);
  // Two clicks take the entry from row 2 to row 0, which works only if the selection moves along
  // with it.
  QTest::mouseClick(d->btnPluginUp, Qt::LeftButton);
  QTest::mouseClick(d->btnPluginUp, Qt::LeftButton);
  QTest::mouseClick(d->btnPluginUp, Qt::LeftButton);  // already first: stays
  QListWidgetItem* top = d->lbPlugins->item(0);
  EXPECT_EQ(top->text(), "Text Editor");
  const QPoint at = d->lbPlugins->visualItemRect(top).center();
  QTest::mouseClick(d->lbPlugins->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(d->lbPlugins->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(top->checkState(), Qt::Checked);
  d->pageSettings->setCurrentIndex(TfrmSettings::PluginsAbout);
  d->cmbPluginName->setCurrentIndex(d->cmbPluginName->findText("News Reader"));
  // The details start with the file name and end with the size of the file made by Plugin(); what
  // stands between them is not checked.
  EXPECT_TRUE(d->lblPluginFileDetails->text().startsWith("rss.so - "))
      << d->lblPluginFileDetails->text().toStdString();
  EXPECT_TRUE(d->lblPluginFileDetails->text().endsWith(" - 2048 bytes"))
      << d->lblPluginFileDetails->text().toStdString();
  shots_.Shoot(*d, "settings_plugins_about");
  d->pageSettings->setCurrentIndex(TfrmSettings::BackupsLog);
  ASSERT_EQ(d->lvBackupLog->topLevelItemCount(), 2);
  EXPECT_EQ(d->lvBackupLog->topLevelItem(1)->text(2), "41022");
  shots_.Shoot(*d, "settings_backup_log");
  // Deleting a QTreeWidgetItem also takes it out of its tree. OK writes the log from the rows
  // still there, so only the 11:00 backup remains in the file.
  delete d->lvBackupLog->topLevelItem(0);
  d->btnOKClick();

  TStringList keys;
  // Reads the keys in file order, which must now be the new list order: editor.so, rss.so,
  // gomoku.so.
  ini.ReadSection("7 - AutoloadPlugins", keys);
  ASSERT_EQ(keys.Count(), 3);
  EXPECT_EQ(keys[0], "editor.so");
  EXPECT_EQ(keys[1], "rss.so");
  EXPECT_TRUE(ini.ReadBool("7 - AutoloadPlugins", "editor.so", false));
  EXPECT_FALSE(ini.ReadBool("7 - AutoloadPlugins", "gomoku.so", true));
  // Listing a plug-in or changing its order must not create a colour section for its tab.
  EXPECT_FALSE(ini.SectionExists("7 - TabSettings - rss.so"));
  const auto log = ReadBackupLog(BackupLogFile());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0][1], "/b/KestrumBackup_20261214110000.zip");
}

TEST_F(SettingsDialogTest, TabColoursAreStoredPerTab) {
  auto d = Open(TfrmSettings::Tabs);
  // The tab is chosen first because the colour button acts on the tab selected in this list.
  d->cmbTabNames->setCurrentIndex(2);  // TASKS
  d->ChooseColour = [](QColor& c) { c = QColor(0, 0, 255); return true; };
  QTest::mouseClick(d->btnTabBack, Qt::LeftButton);
  d->spnTabWidth->setValue(40);
  d->cmbTabStyle->setCurrentIndex(1);
  d->txtTabSound->setText("  /snd/page.wav  ");
  d->cmbTabFont->setCurrentIndex(1);
  shots_.Shoot(*d, "settings_tabs");
  QTest::mouseClick(d->btnOK, Qt::LeftButton);
  TIniFile ini = Ini();
  // Pure blue is 0xFF0000 here, since blue is the highest byte of the stored number. CONTACTS was
  // never given a colour and so gets no section.
  EXPECT_EQ(ini.ReadInteger("7 - TabSettings - TASKS", "ColorBack", 0), 0xFF0000);
  EXPECT_FALSE(ini.SectionExists("7 - TabSettings - CONTACTS"));
  EXPECT_EQ(ini.ReadInteger("7 - TabSettings", "TabWidth", 0), 40);
  EXPECT_EQ(ini.ReadInteger("7 - TabSettings", "TabStyle", 0), 1);
  EXPECT_EQ(ini.ReadString("7 - TabSettings", "TabSound", ""), "/snd/page.wav");
  EXPECT_EQ(ini.ReadString("7 - TabSettings", "TabFont", ""), d->cmbTabFont->itemText(1).toStdString());
}

// The stored font is shown although the list has no such entry, and an OK without changes leaves
// TabFont as the only key of the section: shown defaults are not written on this page.
TEST_F(SettingsDialogTest, OkKeepsAFontTheListLacksAndWritesNoTabValueNobodyChose) {
  // The notebook's own font is served under another name, so the list does not hold it.
  ASSERT_LT(QFontComboBox().findText("Arial", Qt::MatchFixedString), 0);
  TIniFile(Globals.SettingsFile).WriteString("7 - TabSettings", "TabFont", "Arial");
  auto d = Open(TfrmSettings::Tabs);
  EXPECT_EQ(d->cmbTabFont->currentText(), "Arial");
  d->pageSettings->setCurrentIndex(TfrmSettings::General);
  QTest::mouseClick(d->btnOK, Qt::LeftButton);
  TIniFile ini = Ini();
  TStringList keys;
  ini.ReadSection("7 - TabSettings", keys);
  ASSERT_EQ(keys.Count(), 1);
  EXPECT_EQ(ini.ReadString("7 - TabSettings", "TabFont", ""), "Arial");
  for (const char* tab : {"KESTRUM", "CALENDAR", "EXPENSES"})
    EXPECT_FALSE(ini.SectionExists(std::string("7 - TabSettings - ") + tab)) << tab;
}

// Goes through CommandTargets as a menu command would, instead of making the dialog itself. The
// table is shared by the whole program, hence the copy put back at the end.
TEST_F(SettingsDialogTest, TheCommandRunsTheDialogOnTheAskedPage) {
  const TCommandTargets saved = CommandTargets;
  InstallSettingsCommand();
  ASSERT_TRUE(CommandTargets.RunSettings);
  // Stays -1 if the timer's function never reaches a settings dialog, so the last check cannot
  // pass by accident.
  int page = -1;
  // RunSettings does not return until the dialog is closed. The timer is therefore set beforehand
  // and fires inside the dialog's own event loop, where it notes the page and presses OK.
  QTimer::singleShot(0, [&page] {
    auto* d = qobject_cast<TfrmSettings*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    page = d->pageSettings->currentIndex();
    d->btnOKClick();
  });
  EXPECT_TRUE(CommandTargets.RunSettings(TfrmSettings::Backups));
  EXPECT_EQ(page, TfrmSettings::Backups);
  CommandTargets = saved;
}

TEST_F(SettingsDialogTest, ScreenshotsOfThePagesWithRealData) {
  TIniFile ini = Ini();
  ini.WriteString("7 - Backups", "Directory", "/home/ann/backups/");
  // 0x4000 is Ctrl, 0x8000 is Alt and 0x4B is the letter K, so the panel must read "Ctrl+Alt+K".
  ini.WriteInteger("7 - General", "HideShowHotkey", 0x4000 | 0x8000 | 0x4B);
  auto d = Open();
  for (int page : {TfrmSettings::General, TfrmSettings::Calendar, TfrmSettings::Texture,
                   TfrmSettings::Backups}) {
    d->pageSettings->setCurrentIndex(page);
    // The page index goes into the picture's name, for instance settings_page_6 for Backups;
    // reordering the Page enum would rename the pictures.
    const QImage shot = shots_.Shoot(*d, "settings_page_" + std::to_string(page));
    EXPECT_FALSE(shot.isNull());
  }
  EXPECT_EQ(d->pnlHotkey->text(), "Ctrl+Alt+K");
}

TEST_F(SettingsDialogTest, TypedFieldsOfferTheSharedEditMenu) {
  auto d = Open();
  const std::vector<std::string> fields = {"txtTabSound", "txtBackupDir"};
  // The helper gives back the names of the fields that have the shared menu, so comparing with the
  // full list fails if either field lacks it.
  EXPECT_EQ(shell_test::EditsWithSharedPopup(*d, fields), fields);
}

}  // namespace
