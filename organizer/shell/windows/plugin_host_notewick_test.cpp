// The text editor plug-in library loaded by the plug-in host: it opens in a new page with its
// name and editor, takes typed text, and keeps the user's toolbars and the editor font in its
// settings file when unloaded.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/plugin_host.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

class NotewickPluginTest : public ::testing::Test {
 protected:
  NotewickPluginTest() {
    notebook = plugin_test::OrganizerNotebook(main, QSize(842, 560));
    folders.AddProductPlugin("Notewick");
    host = std::make_unique<TPluginHost>(
        TPluginHostLinks{notebook, &main, [this] { return &load; }, [this] { return &unload; }});
  }
  ~NotewickPluginTest() override {
    host.reset();
    CommandTargets = TCommandTargets();
  }

  QWidget* PageWindow(int page) const { return plugin_test::PageWindow(*notebook, page); }

  plugin_test::TPluginFolders folders{7};
  QWidget main;
  TTabNoteBook* notebook = nullptr;
  QMenu load, unload;
  std::unique_ptr<TPluginHost> host;
};

TEST_F(NotewickPluginTest, TheEditorOpensInAPageTakesTextAndKeepsItsSettings) {
  host->BuildPluginMenus();
  ASSERT_EQ(load.actions().size(), 1);
  EXPECT_EQ(load.actions()[0]->text().toStdString(), "Text Editor");
  EXPECT_FALSE(load.actions()[0]->icon().isNull());

  ASSERT_TRUE(host->LoadPlugin("Notewick.so"));
  EXPECT_EQ(notebook->GetPageTabData(8).Caption, "Text Editor");
  QWidget* window = PageWindow(8);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "TEXT Editor");
  EXPECT_EQ(window->size(), QSize(notebook->GetPageWidth(8), notebook->GetPageHeight(8)));
  auto* editor = window->findChild<QAbstractScrollArea*>("pmMain");
  ASSERT_NE(editor, nullptr);
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  editor->setFocus();
  QTest::keyClicks(editor, "Dear diary,");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "today the text editor opened inside the organizer.");
  QCoreApplication::processEvents();
  TShotFolder shots;
  const QImage shot = shots.Shoot(main, "notewick_in_host");
  EXPECT_TRUE(DrawnIn(shot, AreaOf(main, *editor)));

  host->UnloadPlugin("Notewick.so");
  notebook->PagesTabsList().Delete(8);
  QCoreApplication::processEvents();
  EXPECT_FALSE(host->IsPluginLoaded("Notewick.so"));
  EXPECT_FALSE(plugin_test::ModuleLoaded(folders.Plugins("Notewick.so")));
  const TIniFile ini(Globals.DataDir + "Notewick.ini");
  EXPECT_EQ(ini.ReadString("7 - TXT-tbEdit", "Dock", ""), "TBDock1");
  EXPECT_EQ(ini.ReadString("Settings", "pmMain.Font.Name", ""), "Courier New");
}

}  // namespace
