// The big clock and the screen ruler libraries loaded by the plug-in host: each opens in a
// page of its own with its name and icon in the Plugins menu; the clock keeps its mode for
// the user when unloaded, and the ruler's windows go with the library.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/plugin_host.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Sets up a notebook in a main window, a plug-ins folder with both libraries and a host whose
// menus belong to the fixture, so the tests need no command window.
class ClockRulerPluginTest : public ::testing::Test {
 protected:
  ClockRulerPluginTest() {
    notebook = plugin_test::OrganizerNotebook(main, QSize(842, 560));
    folders.AddProductPlugin("Dialmoor");
    folders.AddProductPlugin("ruler");
    host = std::make_unique<TPluginHost>(
        TPluginHostLinks{notebook, &main, [this] { return &load; }, [this] { return &unload; }});
  }
  ~ClockRulerPluginTest() override {
    // The host goes while the notebook and the menus still exist. The command targets are then put
    // back to their defaults, so nothing carries over to the next test.
    host.reset();
    CommandTargets = TCommandTargets();
  }

  QWidget* PageWindow(int page) const { return plugin_test::PageWindow(*notebook, page); }
  // The page the host opened with caption, -1 for none.
  int PageOf(const std::string& caption) const {
    for (int i = 0; i < notebook->PagesTabsList().Count(); ++i)
      if (notebook->GetPageTabData(i).Caption == caption) return i;
    return -1;
  }
  // Does the caller's share of unloading too: UnloadPlugin only closes the window, so the page is
  // deleted here. Events are processed before the checks because the library is freed later than
  // the close call. The checks cover both the host's list and the modules of the process.
  void Unload(const std::string& file, const std::string& caption) {
    host->UnloadPlugin(file);
    notebook->PagesTabsList().Delete(PageOf(caption));
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->IsPluginLoaded(file));
    EXPECT_FALSE(plugin_test::ModuleLoaded(folders.Plugins(file)));
  }

  // Declared first and so destroyed last, after the host. The 7 is the user's id, which returns in
  // the "7 - Settings" sections read below.
  plugin_test::TPluginFolders folders{7};
  QWidget main;
  TTabNoteBook* notebook = nullptr;
  QMenu load, unload;
  std::unique_ptr<TPluginHost> host;
};

TEST_F(ClockRulerPluginTest, BothOpenInPagesAndLeaveTheirSettingsWhenUnloaded) {
  host->BuildPluginMenus();
  ASSERT_EQ(load.actions().size(), 2);
  QStringList names;
  for (QAction* a : load.actions()) {
    names << a->text();
    EXPECT_FALSE(a->icon().isNull());
  }
  // Sorted so the check doesn't depend on the menu order. "Ruler" differs from the file name
  // "ruler.so", which shows that the caption comes from the description.
  names.sort();
  EXPECT_EQ(names, QStringList({"Dialmoor", "Ruler"}));

  ASSERT_TRUE(host->LoadPlugin("Dialmoor.so"));
  const int clock_page = PageOf("Dialmoor");
  ASSERT_GE(clock_page, 0);
  QWidget* clock_window = PageWindow(clock_page);
  ASSERT_NE(clock_window, nullptr);
  EXPECT_EQ(clock_window->size(),
            QSize(notebook->GetPageWidth(clock_page), notebook->GetPageHeight(clock_page)));
  QWidget* clock = clock_window->findChild<QWidget*>("clock1");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->width(), clock->height());
  TShotFolder shots;
  shots.Shoot(main, "dialmoor_in_host");
  clock_window->findChild<QAction*>("acTypeTimer")->trigger();
  Unload("Dialmoor.so", "Dialmoor");
  // The default 0 differs from the expected 2, so a setting that was never written fails the
  // check.
  EXPECT_EQ(TIniFile(Globals.DataDir + "Dialmoor.ini").ReadInteger("7 - Settings", "ClockMode", 0),
            2);

  ASSERT_TRUE(host->LoadPlugin("ruler.so"));
  const int ruler_page = PageOf("Ruler");
  ASSERT_GE(ruler_page, 0);
  QWidget* launcher = PageWindow(ruler_page);
  ASSERT_NE(launcher, nullptr);
  auto* button = launcher->findChild<QToolButton*>("btnNewRuler");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  // A QPointer turns null when its widget is deleted, which lets the test see after unloading that
  // the ruler went with its library.
  QPointer<QWidget> ruler = launcher->findChild<QWidget*>("frmRuler");
  ASSERT_FALSE(ruler.isNull());
  EXPECT_TRUE(ruler->isVisible());
  // The ruler is found as a child of the launcher, yet it has to be a window of its own rather
  // than a part of the page.
  EXPECT_TRUE(ruler->isWindow());
  shots.Save(ComposeWindows({&main, ruler.data()}), "ruler_in_host");
  Unload("ruler.so", "Ruler");
  EXPECT_TRUE(ruler.isNull());
  // The empty default makes a missing key fail the check.
  EXPECT_EQ(TIniFile(Globals.DataDir + "ruler.ini").ReadString("7 - Settings", "RulerColor", ""),
            "$00B3DEF5");
}

}  // namespace
