// Tests of the plug-in host over a notebook with the organizer's pages and the two plug-in
// submenus: plug-ins loaded into new pages, their start values, tab colours and sizes, the
// menus built from the folder with descriptions and icons, unloading, and libraries that fail.
#include "organizer/shell/windows/plugin_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "platform/gui/message_catcher.h"

namespace {

using plugin_test::ModuleLoaded;

// Each test drives a TPluginHost over a notebook whose eight standard pages take indexes 0 to 7,
// so the first plug-in page is index 8. Loading adds a page and puts the plug-in's window on it,
// and the tests read the result back from the window's labels, from the counters the probe keeps
// in its settings file and from the two menus. Unloading runs in stages: the window is closed, its
// page is deleted, and the library leaves the process once the event loop has run. The destructor
// frees the host while the notebook and menus it refers to still exist, then empties the global
// CommandTargets so that nothing carries over to the next test.
class PluginHostTest : public ::testing::Test {
 protected:
  PluginHostTest() {
    notebook = plugin_test::OrganizerNotebook(main, QSize(842, 503));
    folders.AddLibrary("Probe.so", "Probe.so");
    folders.Describe("Probe.so", "Probe", "Shows what the host handed over", "1.0");
    folders.WriteIcon("Probe.so");
    host = std::make_unique<TPluginHost>(
        TPluginHostLinks{notebook, &main, [this] { return &load; }, [this] { return &unload; }});
  }
  ~PluginHostTest() override {
    host.reset();
    CommandTargets = TCommandTargets();
  }

  // A missing label gives "(none)" instead of a null access, so the comparison in the test fails
  // with a readable value.
  std::string Label(QWidget* window, const char* name) const {
    QLabel* label = window->findChild<QLabel*>(name);
    return label != nullptr ? label->text().toStdString() : "(none)";
  }
  // Returns null for no window and also for more than one, so a page that wrongly holds two
  // windows fails the null checks of the tests.
  QWidget* PageWindow(int page) const {
    const QList<QWidget*> windows =
        notebook->GetPage(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  // Hidden items stay in the list with a mark, so one comparison checks the order, the captions
  // and which items are shown.
  std::vector<std::string> Captions(const QMenu& menu) const {
    std::vector<std::string> captions;
    for (QAction* item : menu.actions())
      captions.push_back(item->text().toStdString() + (item->isVisible() ? "" : " (hidden)"));
    return captions;
  }
  static void RunMessages() { QCoreApplication::processEvents(); }

  // Declared first because its constructor points Globals at the temporary folder before the other
  // members are built. It is also destroyed last, after the host and the windows.
  plugin_test::TPluginFolders folders{7};
  QWidget main;
  TTabNoteBook* notebook = nullptr;
  QMenu load, unload;
  std::unique_ptr<TPluginHost> host;
};

}  // namespace

TEST_F(PluginHostTest, APluginOpensInANewSinglePageWithItsStartValues) {
  // The colour has to be in the settings before the load, which applies it to the new tab. The 7
  // in the section name is the user number given to folders.
  TIniFile(Globals.SettingsFile).WriteInteger("7 - TabSettings - Probe.so", "ColorBack", 0x00C08000);
  ASSERT_TRUE(host->LoadPlugin("Probe.so"));
  ASSERT_EQ(notebook->PageCount(), 9);
  EXPECT_EQ(notebook->TabIndex(), 8);
  const TPageTabData& data = notebook->GetPageTabData(8);
  EXPECT_EQ(data.Caption, "Probe");
  EXPECT_EQ(data.TabHint, "Probe.so");
  EXPECT_FALSE(data.DoublePg);
  EXPECT_EQ(data.TabColor, QColor(0x00, 0x80, 0xC0));  // $00C08000 is blue 0xC0, green 0x80
  EXPECT_EQ(data.TabTextColor, QColor(Qt::white));     // no ColorFont: as it was

  QWidget* window = PageWindow(8);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(0, 0));
  EXPECT_EQ(window->size(), QSize(notebook->GetPageWidth(8), notebook->GetPageHeight(8)));
  EXPECT_EQ(Label(window, "lblUser"), "7");
  EXPECT_EQ(Label(window, "lblAppDir"), folders.Folder());
  EXPECT_EQ(Label(window, "lblPluginsDir"), folders.Folder() + "Plugins/");
  EXPECT_EQ(Label(window, "lblDataDir"), folders.Folder() + "Data/");
  EXPECT_EQ(Label(window, "lblSettingsFile"), folders.Folder() + "Settings.ini");
  EXPECT_EQ(Label(window, "lblPluginSettingsFile"), folders.Folder() + "Data/Probe.ini");
  EXPECT_EQ(Label(window, "lblMainWindow"), "handed over");
  // The probe counts in Data/Probe.ini under "7 - Settings", so a second show of the same window
  // would give 2 here.
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Shows"), 1);
  EXPECT_TRUE(host->IsPluginLoaded("Probe.so"));
  // Library names are matched without regard to case, both here and in the page lookup below.
  EXPECT_TRUE(host->IsPluginLoaded("PROBE.SO"));
  EXPECT_EQ(host->PluginPageIndex("probe.so"), 8);
  EXPECT_TRUE(host->PageHasPlugin(8));
  EXPECT_FALSE(host->PageHasPlugin(7));
  EXPECT_TRUE(host->AnyPluginPage());
  EXPECT_EQ(Globals.PluginPageWindow, nullptr);

  // A larger main window gives the plug-in window the page's new size.
  notebook->resize(1000, 640);
  // This fixture has no main window code that reacts to a resize, so the test tells the host
  // itself.
  host->ResizePluginPages();
  EXPECT_EQ(window->size(), QSize(notebook->GetPageWidth(8), notebook->GetPageHeight(8)));
  // Shows that the page really grew, which the comparison above cannot: half of the old width of
  // 842 is 421, below the limit, and half of the new 1000 is 500, above it.
  EXPECT_GT(window->width(), 450);
}

TEST_F(PluginHostTest, UnloadingClosesTheWindowAndTheLibraryGoesWithItsLastWindow) {
  ASSERT_TRUE(host->LoadPlugin("Probe.so"));
  // A QPointer turns null when the window is destroyed, so it can still be checked after the page
  // is gone.
  QPointer<QWidget> window = PageWindow(8);
  host->UnloadPlugin("probe.so");
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Closes"), 1);
  // The caller deletes the page; the window goes with it, its library from the event loop.
  notebook->PagesTabsList().Delete(8);
  EXPECT_TRUE(window.isNull());
  // The window is already destroyed but the library is still held. It is let go from the event
  // loop, when no call into its code is still running.
  EXPECT_TRUE(host->IsPluginLoaded("Probe.so"));
  RunMessages();
  EXPECT_FALSE(host->IsPluginLoaded("Probe.so"));
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
  EXPECT_FALSE(host->AnyPluginPage());
  host->UnloadPlugin("Probe.so");  // not loaded: nothing
}

TEST_F(PluginHostTest, MenusListTheFolderWithNamesIconsAndLoadedState) {
  // The same probe under a second file name counts as a separate library, with its own menu item
  // and its own settings file.
  folders.AddLibrary("Probe.so", "Anonymous.so");  // no description: the file name
  folders.AddLibrary("NoEntry.so", "NoEntry.so");
  folders.Describe("NoEntry.so", "");               // an empty name counts as none
  folders.WriteFile("Probe.txt.bak", "not a library");
  folders.WriteFile("Readme.txt", "not a library");
  host->BuildPluginMenus();
  // The items follow the order of the file names. The text files, the backup and the icon in the
  // folder give no items.
  EXPECT_EQ(Captions(load), (std::vector<std::string>{"Anonymous.so", "NoEntry.so", "Probe"}));
  EXPECT_EQ(Captions(unload), (std::vector<std::string>{"Anonymous.so (hidden)",
                                                        "NoEntry.so (hidden)", "Probe (hidden)"}));
  for (const QMenu* menu : {&load, &unload})
    EXPECT_EQ(ItemHint(menu->actions()[2]), "Probe.so");
  EXPECT_TRUE(load.actions()[0]->icon().isNull());
  // The icon's bottom-right colour (magenta) is transparent, its square is not.
  const QImage icon = load.actions()[2]->icon().pixmap(16, 16).toImage();
  ASSERT_FALSE(icon.isNull());
  // The blue square covers pixels 3 to 12 in both directions, so (0, 0) lies on the ground and (8,
  // 8) inside the square.
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(icon.pixelColor(8, 8), QColor(0, 64, 192));
  EXPECT_FALSE(unload.actions()[2]->icon().isNull());
  // The lookup goes by the caption, here "Probe", and not by the file name. It ignores case and
  // gives -1 when nothing matches.
  EXPECT_EQ(host->PluginMenuIndex("PROBE"), 2);
  EXPECT_EQ(host->PluginMenuIndex("Missing"), -1);
  // The name read from the description stays empty when there is none; just the menu caption falls
  // back to the file name.
  EXPECT_EQ(host->ReadPluginName("Anonymous.so"), "");
  EXPECT_EQ(host->PluginMenuCaption("Anonymous.so"), "Anonymous.so");

  // Built again with one plug-in loaded: the same items, its Unload item shown.
  ASSERT_TRUE(host->LoadPlugin("Anonymous.so"));
  // The tab takes the plug-in's name without that fallback, so a library with no description gets
  // a blank tab.
  EXPECT_EQ(notebook->GetPageTabData(8).Caption, "");
  host->BuildPluginMenus();
  EXPECT_EQ(Captions(load), (std::vector<std::string>{"Anonymous.so (hidden)", "NoEntry.so",
                                                      "Probe"}));
  EXPECT_EQ(Captions(unload), (std::vector<std::string>{"Anonymous.so", "NoEntry.so (hidden)",
                                                        "Probe (hidden)"}));
}

TEST_F(PluginHostTest, ABrokenLibraryLeavesNoPageAndSaysWhy) {
  folders.AddLibrary("NoEntry.so", "NoEntry.so");
  folders.AddLibrary("ProbeRefuses.so", "Refuses.so");
  folders.AddLibrary("ProbeThrows.so", "Throws.so");
  folders.Describe("Throws.so", "Throws");
  folders.WriteFile("Text.so", "This is no library.\n");
  // A working probe beside the plug-ins folder: it would load if it were reached, so the refusals
  // below come from the check of the path and not from a bad file.
  std::filesystem::copy_file(plugin_test::BuiltLibrary("Probe.so"), folders.Folder() + "Outside.so");
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"NoEntry.so", "the library has no entry \"Cargar\""},
      {"Refuses.so", "the plug-in started no window"},
      {"Throws.so", "The probe's window cannot be created."},
      {"Text.so", "Text.so"},
      {"Missing.so", "it is not a library in the plug-ins folder"},
      // Settings name plug-ins; nothing outside the plug-ins folder is loaded.
      {"../Outside.so", "it is not a library in the plug-ins folder"},
      {"Plugins/../../Outside.so", "it is not a library in the plug-ins folder"},
      {"", "it is not a library in the plug-ins folder"},
      {"..", "it is not a library in the plug-ins folder"},
  };
  // Page 4 is neither the page the fixture starts on nor the last one, so a jump to either after a
  // failed load would be noticed.
  notebook->SetTabIndex(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string absolute = folders.Folder() + "Outside.so";
    // A new catcher for each case, so that the count of one message below belongs to this case
    // alone.
    MessageCatcher messages;
    EXPECT_FALSE(host->LoadPlugin(c.file));
    EXPECT_EQ(notebook->PageCount(), 8);
    EXPECT_EQ(notebook->TabIndex(), 4);  // the page in view before stays in view
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
    const std::string& text = messages.Shown()[0];
    // Searching backwards from position 0 can match just at the start, which makes this a test of
    // the prefix. The reason is looked for separately because the loader's own wording may
    // surround it.
    EXPECT_EQ(text.rfind("The plug-in \"" + std::string(c.file) + "\" could not be opened: ", 0), 0u)
        << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_FALSE(host->IsPluginLoaded(c.file));
    // Checked without running the event loop: a failed load must drop its library before
    // LoadPlugin returns.
    EXPECT_TRUE(host->LibMgr().Libs().empty());
    EXPECT_FALSE(ModuleLoaded(absolute));
  }
  // An absolute path is refused as well.
  MessageCatcher messages;
  EXPECT_FALSE(host->LoadPlugin(folders.Folder() + "Outside.so"));
  EXPECT_FALSE(ModuleLoaded(folders.Folder() + "Outside.so"));
}

TEST_F(PluginHostTest, UnloadAllClosesEveryPluginAndShowsTheCalendar) {
  folders.AddLibrary("Probe.so", "Other.so");
  host->BuildPluginMenus();
  ASSERT_TRUE(host->LoadPlugin("Probe.so"));
  ASSERT_TRUE(host->LoadPlugin("Other.so"));
  ASSERT_TRUE(host->LoadPlugin("Probe.so"));  // a second window of one library
  host->BuildPluginMenus();
  // Eight standard pages and three plug-in windows. The two probe windows share one library entry
  // with two forms, hence two libraries for three pages.
  EXPECT_EQ(notebook->PageCount(), 11);
  ASSERT_EQ(host->LibMgr().Libs().size(), 2u);
  EXPECT_EQ(host->LibMgr().Libs()[0]->Forms.size(), 2u);
  notebook->SetTabIndex(9);

  // Unlike UnloadPlugin, this call deletes the pages as well, so the count is back to 8 with no
  // help from the caller.
  host->UnloadAllPlugins();
  // Both probe windows write to the same Probe.ini, so their closings add up to 2.
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Closes"), 2);
  EXPECT_EQ(folders.ProbeCount("Other.so", "Closes"), 1);
  EXPECT_EQ(notebook->PageCount(), 8);
  EXPECT_EQ(notebook->TabIndex(), 2);
  EXPECT_EQ(Captions(load), (std::vector<std::string>{"Other.so", "Probe"}));
  EXPECT_EQ(Captions(unload), (std::vector<std::string>{"Other.so (hidden)", "Probe (hidden)"}));
  RunMessages();
  EXPECT_TRUE(host->LibMgr().Libs().empty());
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Other.so")));
}

TEST_F(PluginHostTest, TheHostFillsAndEmptiesTheCommandTargets) {
  host->InstallCommandTargets();
  // The targets are function objects. Calling an empty one would throw, so the test stops here if
  // they were not filled.
  ASSERT_TRUE(CommandTargets.LoadPlugin && CommandTargets.UnloadAllPlugins);
  CommandTargets.LoadPlugin("Probe.so");
  EXPECT_TRUE(CommandTargets.IsPluginLoaded("Probe.so"));
  EXPECT_EQ(CommandTargets.PluginPageIndex("Probe.so"), 8);
  CommandTargets.BuildPluginMenus();
  // The menus are built while the plug-in is loaded, so its Unload item appears without the hidden
  // mark.
  EXPECT_EQ(Captions(unload), (std::vector<std::string>{"Probe"}));
  // Gone with the host, which frees the window and the library.
  QPointer<QWidget> window = PageWindow(8);
  // The plug-in's page is still in the notebook at this point. The host has to delete the window
  // before it releases the library, since the window's code lives there, and all of it happens
  // without the event loop.
  host.reset();
  // A target left filled would call into the destroyed host.
  EXPECT_FALSE(CommandTargets.LoadPlugin);
  EXPECT_FALSE(CommandTargets.ResizePluginPages);
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
}
