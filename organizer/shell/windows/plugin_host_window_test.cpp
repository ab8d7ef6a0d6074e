// The plug-in host in the organizer's own windows: the command window's Plugins menu built
// from the plug-ins folder, plug-ins opened from it into pages of the main window, unloaded
// through "Unload", "Unload Current" and "Unload All...", the plug-in window following the
// main window's size, and pictures of the Load menu and of a plug-in page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/plugin_host.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using plugin_test::ModuleLoaded;

// These tests work the plug-in host as a user would, by triggering items of the command window's
// Plugins menu and looking at the pages of the main window. SetUp depends on its order: the
// libraries are copied first so that the menus can list them, the main window comes before the
// host that is linked to it, and the host fills CommandTargets before the command window is
// created. From then on the command window reaches the host without the tests passing it along.
// TearDown goes the other way, deleting the windows before the libraries that hold their code, and
// then clears the global links.
class PluginHostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AreaLinks = TAreaLinks();
    CommandTargets = TCommandTargets();
    Globals.DayViewInterval = 30;
    Globals.WorkWeekViewInterval = 30;
    Globals.WorkingHoursFrom = 9;
    Globals.WorkingHoursTo = 17;
    Globals.NonWorkingHoursColor = 0xFFFFFF;
    folders.AddLibrary("Probe.so", "Probe.so");
    folders.Describe("Probe.so", "Probe", "Shows what the host handed over", "1.0");
    folders.WriteIcon("Probe.so");
    // The same probe without a description file, for a plug-in that has no name.
    folders.AddLibrary("Probe.so", "Anonymous.so");
    // This library lacks the entry the host needs but has a proper description, so it gets a
    // normal menu item and fails when it is chosen.
    folders.AddLibrary("NoEntry.so", "Tool.so");
    folders.Describe("Tool.so", "Broken Tool");
    // The main window asks this function for the time. A fixed value keeps its pages and pictures
    // the same on each run.
    main = std::make_unique<TfrmMain>(database.module, nullptr, [this] { return now; });
    main->move(120, 160);
    main->resize(1000, 640);
    host = std::make_unique<TPluginHost>(MainWindowPluginLinks(*main));
    host->InstallCommandTargets();
    InstallCommandWindowSeams();
    ShellSeams().CreateCommandWindow();
    // Creating the command window sets this global, which Floater() dereferences. A fatal failure
    // here skips the test body, while TearDown still runs.
    ASSERT_NE(frmFloater, nullptr);
    main->nbMain->SetTabIndex(2);
    main->show();
    frmFloater->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    main.reset();  // the pages, with the plug-in windows left in them
    host.reset();  // then the libraries
    CommandTargets = TCommandTargets();
    AreaLinks = TAreaLinks();
  }

  TfrmFloater& Floater() const { return *frmFloater; }
  // Finds an item by the file name in its hint, since the caption may be the name from the
  // description: "Tool.so" finds the item "Broken Tool". Returns null when no item has that hint.
  QAction* Item(QMenu* menu, const std::string& file) const {
    for (QAction* item : menu->actions())
      if (ItemHint(item) == file) return item;
    return nullptr;
  }
  QWidget* PluginWindow(int page) const {
    const QList<QWidget*> windows =
        main->nbMain->GetPage(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  // The item must exist, hidden or not; a name that is not in the menu would be a null access.
  bool Visible(QMenu* menu, const std::string& file) const { return Item(menu, file)->isVisible(); }
  static void RunMessages() { QApplication::processEvents(); }

  shell_test::TOrganizerDatabase database{7};
  // Declared after the database, so this constructor has the last word on the folders in Globals
  // before SetUp runs.
  plugin_test::TPluginFolders folders{7};
  TDateTime now = EncodeDate(2025, 3, 12) + EncodeTime(9, 20, 0, 0);
  std::unique_ptr<TfrmMain> main;
  std::unique_ptr<TPluginHost> host;
  TShotFolder shots;
};

}  // namespace

TEST_F(PluginHostWindowTest, TheLoadMenuListsThePlugInsOfTheFolder) {
  TfrmFloater& f = Floater();
  std::vector<std::string> captions;
  for (QAction* item : f.mnuPluginsLoad->actions()) {
    captions.push_back(item->text().toStdString());
    EXPECT_TRUE(item->isVisible());
  }
  // Sorted by file name and not by caption: "Broken Tool" comes last because its file is Tool.so.
  EXPECT_EQ(captions, (std::vector<std::string>{"Anonymous.so", "Probe", "Broken Tool"}));
  for (QAction* item : f.mnuPluginsUnload->actions()) EXPECT_FALSE(item->isVisible());

  // The menu as the user opens it: Plugins, then Load.
  const QRect plugins = f.tbMain->actionGeometry(f.mnuPlugins->menuAction());
  // popup() returns at once, where exec() would wait for a choice. The event loop then has to run
  // so that the menu is laid out and painted before its geometry is used.
  f.mnuPlugins->popup(f.tbMain->mapToGlobal(plugins.bottomLeft()));
  RunMessages();
  f.mnuPluginsLoad->popup(f.mnuPlugins->geometry().topRight() +
                          QPoint(0, f.mnuPlugins->actionGeometry(f.mnuPluginsLoad->menuAction()).top()));
  RunMessages();
  // The picture holds just the menu, so the positions from actionGeometry can be used directly as
  // pixel positions in it.
  const QImage menu = f.mnuPluginsLoad->grab().toImage();
  shots.Save(ComposeWindows({main.get(), &f, f.mnuPlugins, f.mnuPluginsLoad}), "plugins_load_menu");
  shots.Save(menu, "plugins_load_menu_alone");
  // The Probe item shows its icon's blue square; its magenta ground is transparent.
  const QRect probe = f.mnuPluginsLoad->actionGeometry(Item(f.mnuPluginsLoad, "Probe.so"));
  // Scans the leftmost 40 pixels of the Probe row, where the icon is drawn. One pixel of the exact
  // blue is enough, while a single magenta one means that the ground was not made transparent.
  bool blue = false, magenta = false;
  for (int y = probe.top(); y <= probe.bottom(); ++y)
    for (int x = probe.left(); x < probe.left() + 40; ++x) {
      const QColor c = menu.pixelColor(x, y);
      blue |= c == QColor(0, 64, 192);
      magenta |= c == QColor(255, 0, 255);
    }
  EXPECT_TRUE(blue);
  EXPECT_FALSE(magenta);
  // The rest of the row must contain something other than the background, which is sampled near
  // the right edge; this is the caption.
  EXPECT_FALSE(InkBounds(menu, probe.adjusted(40, 0, 0, 0), menu.pixelColor(probe.right() - 2, probe.center().y())).isEmpty());
  f.mnuPluginsLoad->hide();
  f.mnuPlugins->hide();
}

TEST_F(PluginHostWindowTest, ALoadItemOpensThePlugInPageAndItsUnloadItemClosesIt) {
  TfrmFloater& f = Floater();
  Item(f.mnuPluginsLoad, "Probe.so")->trigger();
  ASSERT_EQ(main->nbMain->PageCount(), 9);
  EXPECT_EQ(main->nbMain->TabIndex(), 8);
  EXPECT_EQ(main->nbMain->GetActiveTab(), "Probe");
  EXPECT_FALSE(Visible(f.mnuPluginsLoad, "Probe.so"));
  EXPECT_TRUE(Visible(f.mnuPluginsUnload, "Probe.so"));
  // Watches the window, so that the test can tell later that it was destroyed with its page.
  QPointer<QWidget> window = PluginWindow(8);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->findChild<QLabel*>("lblUser")->text(), "7");
  EXPECT_EQ(window->size(), QSize(main->nbMain->GetPageWidth(8), main->nbMain->GetPageHeight(8)));
  // No area menu on a plug-in page.
  EXPECT_FALSE(f.mnuCalendar->menuAction()->isVisible());
  RunMessages();

  // The page as the user sees it: the probe's window on a single page of the book.
  const QImage shot = shots.Shoot(*main, "plugin_page");
  shots.Save(ComposeWindows({main.get(), &f}), "plugin_page_with_command_window");
  const QRect area(window->mapTo(main.get(), QPoint(0, 0)), window->size());
  // Ten pixels above the bottom edge the window shows its plain background colour, which proves
  // that the plug-in's window is painted there and not the empty page.
  EXPECT_EQ(shot.pixelColor(area.center().x(), area.bottom() - 10), QColor(0xF5, 0xF0, 0xE1));
  const QLabel* title = window->findChild<QLabel*>();
  ASSERT_NE(title, nullptr);
  // Taking half the height off the bottom leaves the upper half of the window, where the labels
  // must stand out from that background.
  EXPECT_FALSE(InkBounds(shot, area.adjusted(0, 0, 0, -area.height() / 2), QColor(0xF5, 0xF0, 0xE1)).isEmpty());
  // The window must end inside the main window, with part of the book still visible to its right
  // and below.
  EXPECT_TRUE(area.right() < main->width() && area.bottom() < main->height());

  // Bigger main window, bigger plug-in window.
  main->resize(1100, 700);
  RunMessages();
  EXPECT_EQ(window->size(), QSize(main->nbMain->GetPageWidth(8), main->nbMain->GetPageHeight(8)));

  // Another page is put in view first, to show that unloading a plug-in in the background does not
  // change the page. Index 3 lies before the removed page 8, so it stays the same.
  main->nbMain->SetTabIndex(3);
  // The menu item closes the window and deletes the page in one go, so the window is gone before
  // the messages run. The library still waits for them.
  Item(f.mnuPluginsUnload, "Probe.so")->trigger();
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Closes"), 1);
  EXPECT_EQ(main->nbMain->PageCount(), 8);
  EXPECT_EQ(main->nbMain->TabIndex(), 3);
  EXPECT_TRUE(Visible(f.mnuPluginsLoad, "Probe.so"));
  EXPECT_FALSE(Visible(f.mnuPluginsUnload, "Probe.so"));
  EXPECT_TRUE(window.isNull());
  RunMessages();
  EXPECT_FALSE(host->IsPluginLoaded("Probe.so"));
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
}

TEST_F(PluginHostWindowTest, APlugInWithoutANameUnloadsThroughUnloadCurrent) {
  TfrmFloater& f = Floater();
  Item(f.mnuPluginsLoad, "Anonymous.so")->trigger();
  ASSERT_EQ(main->nbMain->PageCount(), 9);
  // The blank tab gives no name to identify the plug-in by, so the items must be switched by its
  // file name.
  EXPECT_EQ(main->nbMain->GetActiveTab(), "");
  EXPECT_FALSE(Visible(f.mnuPluginsLoad, "Anonymous.so"));
  EXPECT_TRUE(Visible(f.mnuPluginsUnload, "Anonymous.so"));
  // Sends the signal without opening the menu, because the command window updates the enabled
  // state of its actions at that moment.
  emit f.mnuPlugins->aboutToShow();
  EXPECT_TRUE(f.Action("acPluginsUnloadCurrentPlugin")->isEnabled());
  f.RunAction("acPluginsUnloadCurrentPlugin");
  EXPECT_EQ(folders.ProbeCount("Anonymous.so", "Closes"), 1);
  EXPECT_EQ(main->nbMain->PageCount(), 8);
  // The page in view was the one removed, so the last remaining page, index 7, takes its place.
  EXPECT_EQ(main->nbMain->TabIndex(), 7);
  EXPECT_TRUE(Visible(f.mnuPluginsLoad, "Anonymous.so"));
  EXPECT_FALSE(Visible(f.mnuPluginsUnload, "Anonymous.so"));
  RunMessages();
  EXPECT_FALSE(host->IsPluginLoaded("Anonymous.so"));
}

TEST_F(PluginHostWindowTest, ALibraryThatFailsKeepsItsLoadItemAndSaysWhy) {
  TfrmFloater& f = Floater();
  // Has to exist before the item is triggered, as the message comes up during that call.
  MessageCatcher messages;
  Item(f.mnuPluginsLoad, "Tool.so")->trigger();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0],
            "The plug-in \"Tool.so\" could not be opened: the library has no entry \"Cargar\".");
  EXPECT_EQ(main->nbMain->PageCount(), 8);
  // Still the page that SetUp selected: the failed load neither left a page behind nor moved the
  // view.
  EXPECT_EQ(main->nbMain->TabIndex(), 2);
  EXPECT_TRUE(Visible(f.mnuPluginsLoad, "Tool.so"));
  EXPECT_FALSE(Visible(f.mnuPluginsUnload, "Tool.so"));
}

TEST_F(PluginHostWindowTest, UnloadAllAsksFirstThenClosesEveryPlugIn) {
  TfrmFloater& f = Floater();
  Item(f.mnuPluginsLoad, "Probe.so")->trigger();
  Item(f.mnuPluginsLoad, "Anonymous.so")->trigger();
  ASSERT_EQ(main->nbMain->PageCount(), 10);
  {
    // Answers the question with Cancel. The block ends this catcher before the one that answers OK
    // is made, so the two do not overlap.
    MessageCatcher cancel(mrCancel);
    f.RunAction("acPluginsUnloadAllPlugins");
    EXPECT_EQ(cancel.Shown(), (std::vector<std::string>{"Unload all plugins?"}));
    EXPECT_EQ(main->nbMain->PageCount(), 10);
  }
  MessageCatcher ok(mrOk);
  f.RunAction("acPluginsUnloadAllPlugins");
  EXPECT_EQ(main->nbMain->PageCount(), 8);
  // Pages 8 and 9 are gone, and the Calendar page is shown instead of the last remaining one.
  EXPECT_EQ(main->nbMain->TabIndex(), 2);
  for (QAction* item : f.mnuPluginsLoad->actions()) EXPECT_TRUE(item->isVisible());
  for (QAction* item : f.mnuPluginsUnload->actions()) EXPECT_FALSE(item->isVisible());
  // A count of 1 for each library shows that the cancelled attempt closed nothing and the
  // confirmed one closed each window once.
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Closes"), 1);
  EXPECT_EQ(folders.ProbeCount("Anonymous.so", "Closes"), 1);
  RunMessages();
  EXPECT_TRUE(host->LibMgr().Libs().empty());
  // The action is updated when the menu is about to show, so the signal is needed before its state
  // can be read.
  emit f.mnuPlugins->aboutToShow();
  EXPECT_FALSE(f.Action("acPluginsUnloadAllPlugins")->isEnabled());
}
