// The gomoku plug-in library loaded by the plug-in host: it opens in a new page with its name
// and board, takes a move with the computer's answer, saves its game and statistics for the
// user when unloaded, and shows the same stones when loaded again.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <filesystem>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/plugin_host.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

class GoMokuPluginTest : public ::testing::Test {
 protected:
  GoMokuPluginTest() {
    notebook = plugin_test::OrganizerNotebook(main, QSize(842, 560));
    folders.AddProductPlugin("gomoku");
    host = std::make_unique<TPluginHost>(
        TPluginHostLinks{notebook, &main, [this] { return &load; }, [this] { return &unload; }});
  }
  ~GoMokuPluginTest() override {
    host.reset();
    CommandTargets = TCommandTargets();
  }

  QWidget* PageWindow(int page) const { return plugin_test::PageWindow(*notebook, page); }
  // The board's squares are 18 pixels wide inside a margin of 6.
  static QPoint SquareCentre(int x, int y) { return QPoint(6 + (x - 1) * 18 + 9, 6 + (y - 1) * 18 + 9); }
  // The colour the board shows in the middle of square (x, y).
  static QColor Centre(QWidget* board, int x, int y) {
    return board->grab().toImage().pixelColor(SquareCentre(x, y));
  }
  std::string DataFile(const std::string& name) const { return Globals.DataDir + name; }

  plugin_test::TPluginFolders folders{7};
  QWidget main;
  TTabNoteBook* notebook = nullptr;
  QMenu load, unload;
  std::unique_ptr<TPluginHost> host;
};

TEST_F(GoMokuPluginTest, TheGameOpensInAPagePlaysAndComesBackAfterUnloading) {
  host->BuildPluginMenus();
  ASSERT_EQ(load.actions().size(), 1);
  EXPECT_EQ(load.actions()[0]->text().toStdString(), "GoMoku");
  EXPECT_FALSE(load.actions()[0]->icon().isNull());

  ASSERT_TRUE(host->LoadPlugin("gomoku.so"));
  EXPECT_EQ(notebook->GetPageTabData(8).Caption, "GoMoku");
  QWidget* window = PageWindow(8);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "GoMoku");
  EXPECT_EQ(window->size(), QSize(notebook->GetPageWidth(8), notebook->GetPageHeight(8)));
  QWidget* board = window->findChild<QWidget*>("board1");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->size(), QSize(354, 354));

  const QColor empty = Centre(board, 10, 10);
  QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, SquareCentre(10, 10));
  const QColor stone = Centre(board, 10, 10);
  EXPECT_NE(stone, empty);
  TShotFolder shots;
  shots.Shoot(main, "gomoku_in_host");

  host->UnloadPlugin("gomoku.so");
  notebook->PagesTabsList().Delete(8);
  QCoreApplication::processEvents();
  EXPECT_FALSE(host->IsPluginLoaded("gomoku.so"));
  EXPECT_FALSE(plugin_test::ModuleLoaded(folders.Plugins("gomoku.so")));
  // Saved for user 7 in the plug-in's settings file and its autosave file.
  const TIniFile ini(DataFile("gomoku.ini"));
  EXPECT_EQ(ini.ReadInteger("7 - Statistics", "Played", -1), 0);
  EXPECT_EQ(ini.ReadInteger("7 - Preferences", "Player2Type", -1), 1);
  EXPECT_EQ(std::filesystem::file_size(DataFile("7 - $gomoku$.gmk")), 746u);

  ASSERT_TRUE(host->LoadPlugin("gomoku.so"));
  QWidget* again = PageWindow(8)->findChild<QWidget*>("board1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Centre(again, 10, 10), stone);
}

}  // namespace
