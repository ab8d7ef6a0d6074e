// The text editor plug-in library loaded by the plug-in host: it opens in a new page with its
// name and editor, takes typed text, and keeps the user's toolbars and the editor font in its
// settings file when unloaded.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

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

// Answers every file dialog that comes up from now on: keeps its title and chooses file, or
// cancels it when file is empty.
class FileDialogAnswer {
 public:
  explicit FileDialogAnswer(std::string file) : file_(std::move(file)) {
    QObject::connect(&look_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      titles.push_back(dialog->windowTitle().toStdString());
      if (file_.empty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(QString::fromStdString(file_));
      static_cast<QDialog*>(dialog)->accept();  // as OK does
    });
    look_.start(20);
  }
  std::vector<std::string> titles;

 private:
  std::string file_;
  QTimer look_;
};

std::string FileText(const std::string& name) {
  QFile file(QString::fromStdString(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
}

// Ctrl+S of the page shown: wherever the focus is inside the main window. First the time
// in which the editor enables its Save command for a changed text.
void PressCtrlS(QWidget& main) {
  QTest::qWait(300);
  if (!QApplication::activeWindow()) {  // as the window manager does when a dialog closes
    main.activateWindow();
    QTest::qWaitForWindowActive(&main);
  }
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == &main ? focus : &main, Qt::Key_S, Qt::ControlModifier);
  QCoreApplication::processEvents();
}

TEST_F(NotewickPluginTest, CtrlSActsForThePageShownAlsoAfterTheFirstSaveAs) {
  folders.AddProductPlugin("gomoku");
  ASSERT_TRUE(host->LoadPlugin("gomoku.so"));
  ASSERT_TRUE(host->LoadPlugin("Notewick.so"));
  ASSERT_EQ(notebook->GetPageTabData(9).Caption, "Text Editor");
  notebook->SetTabIndex(9);
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  auto* editor = PageWindow(9)->findChild<QAbstractScrollArea*>("pmMain");
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  QTest::keyClicks(editor, "first");

  // The first Ctrl+S asks for a name through the save dialog.
  const std::string diary = Globals.DataDir + "diary.txt";
  {
    FileDialogAnswer answer(diary);
    PressCtrlS(main);
    EXPECT_EQ(answer.titles, std::vector<std::string>{"Save Document As"});
  }
  EXPECT_EQ(FileText(diary), "first");
  // Later ones save under that name, also with the focus on the notebook, where a click on
  // the page's tab leaves it (and some window managers, when the dialog has closed).
  QTest::keyClicks(editor, " and more");
  notebook->setFocus(Qt::MouseFocusReason);
  {
    FileDialogAnswer answer("");
    PressCtrlS(main);
    EXPECT_TRUE(answer.titles.empty());
  }
  EXPECT_EQ(FileText(diary), "first and more");

  // The game binds Ctrl+S too: on its page it saves the game, and the editor is left alone.
  QTest::keyClicks(editor, "!");
  notebook->SetTabIndex(8);
  notebook->setFocus(Qt::MouseFocusReason);
  {
    FileDialogAnswer answer("");
    PressCtrlS(main);
    EXPECT_EQ(answer.titles, std::vector<std::string>{"Save GoMoku Game"});
  }
  EXPECT_EQ(FileText(diary), "first and more");
  // On no plug-in's page Ctrl+S does nothing.
  notebook->SetTabIndex(2);
  {
    FileDialogAnswer answer("");
    PressCtrlS(main);
    EXPECT_TRUE(answer.titles.empty());
  }
  EXPECT_EQ(FileText(diary), "first and more");
}

}  // namespace
