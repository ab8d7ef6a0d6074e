// Scripted tests of the gomoku plug-in's main window, started through the common entry inside
// a page: games played with the mouse and the menus, statistics and preferences per user, the
// autosave file across closing and reopening, loading and saving through the file dialogs.
#include "plugins/gomoku/main_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/ini_file.h"
#include "platform/core/random.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/plugin_test_support.h"
#include "plugins/gomoku/go_moku_file.h"

namespace {

using gomoku::TfrmMain;

class GoMokuWindowTest : public ::testing::Test {
 protected:
  GoMokuWindowTest() {
    folder_ = dir_.path().toStdString() + "/";
    std::filesystem::create_directories(DataDir());
    page_.resize(640, 480);
    page_.show();
  }
  ~GoMokuWindowTest() override {
    Close();
    PluginGlobals = TPluginGlobals();
  }

  std::string DataDir() const { return folder_ + "Data/"; }
  std::string SettingsFile() const { return DataDir() + "gomoku.ini"; }

  // Starts the plug-in in the page for user, as the host does.
  TfrmMain* Open(int user = 3) {
    form = dynamic_cast<TfrmMain*>(plugin_test::StartPlugin(page_, folder_, SettingsFile(), user));
    EXPECT_NE(form, nullptr);
    form->resize(page_.size());
    form->board1->SetRandomSource(random_);
    return form;
  }
  void Close() { plugin_test::ClosePlugin(form); }

  void Click(int x, int y) {
    QTest::mouseClick(form->board1, Qt::LeftButton, Qt::NoModifier,
                      form->board1->SquareRect(x, y).center());
  }
  void Run(const char* action) { form->Action(action)->trigger(); }
  int Stat(const char* key, int user = 3) const {
    return TIniFile(SettingsFile()).ReadInteger(std::to_string(user) + " - Statistics", key, -1);
  }
  int Preference(const char* key, int user = 3) const {
    return TIniFile(SettingsFile()).ReadInteger(std::to_string(user) + " - Preferences", key, -1);
  }
  std::string StatisticsMessage() {
    MessageCatcher messages;
    Run("acStatistics");
    EXPECT_EQ(messages.Types(), std::vector<TMsgDlgType>{TMsgDlgType::mtInformation});
    return messages.Shown().empty() ? "" : messages.Shown()[0];
  }
  // Player 1 wins in row 2 against a human player 2 who plays row 10.
  void PlayHumanWin() {
    for (int x = 1; x <= 4; ++x) {
      Click(x, 2);
      Click(x, 10);
    }
    Click(5, 2);
  }

  QTemporaryDir dir_;
  std::string folder_;
  QWidget page_;
  RandomSource random_{2024};
  TfrmMain* form = nullptr;
};

TEST_F(GoMokuWindowTest, FirstStartShowsDefaultsAndEmptyStatistics) {
  Open();
  EXPECT_EQ(form->windowTitle(), "GoMoku");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->pos(), QPoint(0, 0));
  EXPECT_EQ(form->board1->size(), QSize(354, 354));
  EXPECT_EQ(form->board1->CellSize(), 18);
  EXPECT_EQ(form->board1->SquareBevel(), TYqBevelStyle::bvLowered);
  EXPECT_EQ(form->board1->ComputerSkill(), TYqComputerSkill::csMedium);
  EXPECT_EQ(form->board1->Player1(), TYqGoPlayer::plHuman);
  EXPECT_EQ(form->board1->Player2(), TYqGoPlayer::plComputer);
  EXPECT_TRUE(form->board1->ChessBoardStyle());
  EXPECT_EQ(form->tbMain->windowTitle(), "Main Menu");
  EXPECT_EQ(form->Action("acRedo")->shortcut(), QKeySequence("Shift+Ctrl+Z"));
  EXPECT_EQ(form->Action("acSaveGame")->toolTip(), "Save game");
  EXPECT_EQ(StatisticsMessage(), "Played: 0, Won: 0, Lost: 0, Drawn: 0");
  // The panel stands in the middle of the window's body.
  const QRect panel = form->pnlMain->geometry();
  const QWidget* body = form->centralWidget();
  EXPECT_LE(std::abs(panel.center().x() - body->width() / 2), 1);
  EXPECT_LE(std::abs(panel.center().y() - body->height() / 2), 1);
}

TEST_F(GoMokuWindowTest, AGameAgainstTheComputerIsCountedAndTheBoardComesBack) {
  Open();
  Click(10, 10);
  ASSERT_EQ(form->board1->Game().MoveCount(), 2);  // the computer answered
  EXPECT_TRUE(form->CountResults);
  // Undo takes back both stones; the Game menu then offers Redo but not Undo.
  Run("acUndo");
  EXPECT_TRUE(form->board1->Board().Empty());
  emit form->mnuGame->aboutToShow();
  EXPECT_FALSE(form->Action("acUndo")->isEnabled());
  EXPECT_TRUE(form->Action("acRedo")->isEnabled());
  Run("acRedo");
  EXPECT_EQ(form->board1->Board().At(10, 10), 1);

  // Between two humans player 1 wins: one game played and won.
  Run("acPlayer2Human");
  Run("acNewGame");
  PlayHumanWin();
  EXPECT_EQ(form->Played, 1);
  EXPECT_EQ(form->Won, 1);
  const TGoBoard won = form->board1->Board();
  TShotFolder shots;
  shots.Shoot(page_, "gomoku_window_won");
  Close();
  EXPECT_EQ(Stat("Played"), 1);
  EXPECT_EQ(Stat("Won"), 1);
  EXPECT_EQ(Stat("Lost"), 0);
  EXPECT_EQ(Stat("Draw"), 0);
  EXPECT_EQ(Preference("Player2Type"), 0);
  EXPECT_EQ(Preference("BoardStyle"), 2);
  EXPECT_TRUE(std::filesystem::exists(DataDir() + "3 - $gomoku$.gmk"));

  // Reopened: the same stones, the won game not counted again, player 1 to move.
  Open();
  EXPECT_EQ(form->board1->Board().Cells(), won.Cells());
  EXPECT_EQ(form->board1->PlayerSequence(), TYqGoPlayerSequence::psPlayer1);
  EXPECT_EQ(form->board1->Player2(), TYqGoPlayer::plHuman);
  EXPECT_FALSE(form->CountResults);
  Close();
  EXPECT_EQ(Stat("Played"), 1);
}

TEST_F(GoMokuWindowTest, CountersFollowTheStonesNotTheHuman) {
  // A position where player 1 has an open four.
  TGoBoard position;
  for (int x = 3; x <= 6; ++x) position.Set(x, 15, 1);
  for (int x = 3; x <= 5; ++x) position.Set(x, 16, 2);
  const std::string file = DataDir() + "four.gmk";
  WriteGameFile(file, EncodeGameRecord(position.Cells(), true, false));
  const TFileDialogHandler previous =
      SetFileDialogHandler([&](const TFileDialogOptions&, std::string& file_name) {
        file_name = file;
        return true;
      });
  Open();
  // The computer as player 1 against a human player 2: the computer opens, the position is
  // loaded (the human is still to move), and the computer answers the human's move with five.
  Run("acPlayer1Computer");
  Run("acPlayer2Human");
  Run("acNewGame");
  Run("acLoadGame");
  SetFileDialogHandler(previous);
  ASSERT_EQ(form->board1->Board().Cells(), position.Cells());
  Click(10, 3);
  ASSERT_TRUE(form->board1->CheckWinner(false));
  EXPECT_EQ(form->board1->Game().Five().Stone, 1);
  EXPECT_EQ(form->Played, 1);
  EXPECT_EQ(form->Won, 1);
  EXPECT_EQ(form->Lost, 0);
  EXPECT_EQ(StatisticsMessage(), "Played: 1, Won: 1, Lost: 0, Drawn: 0");
}

TEST_F(GoMokuWindowTest, PreferencesAndStatisticsAreEachUsersOwn) {
  TIniFile ini(SettingsFile());
  ini.WriteInteger("12 - Preferences", "BoardStyle", 0);
  ini.WriteInteger("12 - Preferences", "SkillLevel", 2);
  ini.WriteInteger("12 - Statistics", "Played", 4);
  ini.WriteInteger("12 - Statistics", "Lost", 4);
  ini.WriteInteger("3 - Statistics", "Played", 9);
  Open(12);
  EXPECT_EQ(form->board1->SquareBevel(), TYqBevelStyle::bvNone);
  EXPECT_EQ(form->board1->ComputerSkill(), TYqComputerSkill::csHigh);
  EXPECT_EQ(StatisticsMessage(), "Played: 4, Won: 0, Lost: 4, Drawn: 0");
  // The Settings menu shows what is set; its commands change the board.
  emit form->mnuSettings->aboutToShow();
  EXPECT_TRUE(form->Action("acFlat")->isChecked());
  EXPECT_FALSE(form->Action("acLowered")->isChecked());
  EXPECT_TRUE(form->Action("acSkillHigh")->isChecked());
  EXPECT_TRUE(form->Action("acPlayer2Computer")->isChecked());
  EXPECT_TRUE(form->Action("acChessboard")->isChecked());
  Run("acRaised");
  Run("acSkillLow");
  Run("acChessboard");
  EXPECT_FALSE(form->board1->ChessBoardStyle());
  Run("acPlayer2Human");
  PlayHumanWin();
  Close();
  EXPECT_EQ(Stat("Played", 12), 5);
  EXPECT_EQ(Stat("Won", 12), 1);
  EXPECT_EQ(Preference("BoardStyle", 12), 1);
  EXPECT_EQ(Preference("SkillLevel", 12), 0);
  EXPECT_EQ(Stat("Played", 3), 9);
  EXPECT_EQ(Preference("BoardStyle", 3), -1);
  EXPECT_TRUE(std::filesystem::exists(DataDir() + "12 - $gomoku$.gmk"));
  EXPECT_FALSE(std::filesystem::exists(DataDir() + "3 - $gomoku$.gmk"));
}

TEST_F(GoMokuWindowTest, GamesAreSavedAndLoadedThroughTheFileDialogs) {
  Open();
  Click(4, 4);
  const TGoBoard saved = form->board1->Board();
  std::vector<TFileDialogOptions> asked;
  std::string answer = DataDir() + "mine.gmk";
  const TFileDialogHandler previous =
      SetFileDialogHandler([&](const TFileDialogOptions& options, std::string& file_name) {
        asked.push_back(options);
        file_name = answer;
        return true;
      });
  Run("acSaveGame");
  EXPECT_EQ(std::filesystem::file_size(answer), 746u);
  Run("acNewGame");
  EXPECT_TRUE(form->board1->Board().Empty());
  Run("acLoadGame");
  EXPECT_EQ(form->board1->Board().Cells(), saved.Cells());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Title, "Save GoMoku Game");
  EXPECT_TRUE(asked[0].Save);
  EXPECT_TRUE(asked[0].OverwritePrompt);
  EXPECT_EQ(asked[1].Title, "Load GoMoku Game");
  EXPECT_TRUE(asked[1].FileMustExist);
  for (const TFileDialogOptions& options : asked) {
    EXPECT_EQ(options.Filter, "GoMoku files (*.gmk)|*.gmk");
    EXPECT_EQ(options.DefaultExt, "gmk");
    EXPECT_EQ(options.InitialDir, DataDir());
  }

  // A file that cannot be read or written is said; the window and the board stay.
  answer = DataDir();
  {
    MessageCatcher messages;
    Run("acLoadGame");
    Run("acSaveGame");
    ASSERT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
    EXPECT_NE(messages.Shown()[0].find(DataDir()), std::string::npos);
  }
  EXPECT_EQ(form->board1->Board().Cells(), saved.Cells());
  SetFileDialogHandler(previous);
}

TEST_F(GoMokuWindowTest, AnUnreadableAutosaveFileIsReportedAndTheWindowOpens) {
  std::filesystem::create_directories(DataDir() + "3 - $gomoku$.gmk");
  MessageCatcher messages;
  Open();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->board1->Board().Empty());
  Close();  // saving over a folder fails too, and is said; the close goes ahead
  EXPECT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(Stat("Played"), 0);
}

TEST_F(GoMokuWindowTest, TheMenuToolbarKeepsItsDockPerUser) {
  Open();
  EXPECT_EQ(form->toolBarArea(form->tbMain), Qt::TopToolBarArea);
  form->addToolBar(Qt::LeftToolBarArea, form->tbMain);
  Close();
  EXPECT_EQ(TIniFile(SettingsFile()).ReadString("3 - MAIN-tbMain", "Dock", ""), "TBDock3");
  Open();
  EXPECT_EQ(form->toolBarArea(form->tbMain), Qt::LeftToolBarArea);
  Close();
  Open(4);
  EXPECT_EQ(form->toolBarArea(form->tbMain), Qt::TopToolBarArea);
}

TEST_F(GoMokuWindowTest, ShortcutsWorkWhileTheFocusIsInTheWindow) {
  Open();
  page_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page_));
  Click(6, 6);  // the window takes the focus after a click on the board
  ASSERT_TRUE(form->hasFocus());
  ASSERT_FALSE(form->board1->Board().Empty());
  QTest::keyClick(form, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(form->board1->Board().Empty());
}

}  // namespace
