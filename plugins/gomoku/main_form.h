// The main window of the gomoku plug-in ("GoMoku"): one board control on a framed panel,
// centred in the window, under the "Main Menu" toolbar with the Game and Settings menus. It
// keeps each user's statistics of finished games and preferences in the plug-in's settings
// file, and the running game in an autosave file in the data folder: saved when the window
// closes, shown again when it opens.
//
// The common entry (plugins/common) creates it inside the organizer's page; the host sizes,
// closes and frees it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/file_dialogs.h"
#include "plugins/common/plugin_actions.h"
#include "plugins/common/plugin_main_window.h"
#include "plugins/gomoku/go_moku.h"

class QAction;
class QFrame;
class QMenu;
class QToolBar;
class QToolButton;

namespace gomoku {

// The game file the window saves on close and restores when shown, for the plug-in's user:
// the data folder followed by "<user> - $gomoku$.gmk".
std::string AutosaveFile();

class TfrmMain : public TPluginMainWindow {
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- components
  TYqGoMoku* board1 = nullptr;
  QFrame* pnlMain = nullptr;     // the board's framed panel
  QToolBar* tbMain = nullptr;    // "Main Menu"
  QToolButton* TBSubmenuItem1 = nullptr;  // "Game"
  QToolButton* TBSubmenuItem2 = nullptr;  // "Settings"
  QMenu* mnuGame = nullptr;
  QMenu* mnuSettings = nullptr;
  TFileDialogOptions OpenDialog1;  // "Load GoMoku Game"
  TFileDialogOptions SaveDialog1;  // "Save GoMoku Game"
  // The actions of ActionList1 by name ("acNewGame" ...).
  QAction* Action(const std::string& name) const;

  // ---- form fields
  int32_t Played = 0, Won = 0, Lost = 0, Draw = 0;  // finished games, per user
  // Finished games count only after the user has clicked an empty square or run a command,
  // so a finished game shown again from the autosave file is not counted twice.
  bool CountResults = false;

  // ---- handlers
  void FormShow() override;
  void FormCloseQuery() override;
  void FormResize() override;
  void TBSubmenuItem1Popup();  // the Game menu
  void TBSubmenuItem2Popup();  // the Settings menu
  void ActionList1Execute();
  void acNewGameExecute();
  void acLoadGameExecute();
  void acSaveGameExecute();
  void acUndoRedoExecute(int tag);      // 1 undo, 2 redo
  void acStatisticsExecute();
  void acChessboardExecute();
  void acBoardStyleExecute(int tag);    // 1 lowered, 2 flat, 3 raised
  void acPlayer1Execute(int tag);       // 1 human, 2 computer
  void acPlayer2Execute(int tag);       // 1 human, 2 computer
  void acSkillExecute(int tag);         // 1 low, 2 medium, 3 high
  void board1ClickSquare(int x, int y, bool can_change, bool& allow_change, TYqGoStone& stone);
  void board1EndGame(TYqGoStone winner);
  void board1MouseUp();

 private:
  QAction* AddAction(const char* name, const char* caption, const char* hint,
                     const QKeySequence& shortcut, int tag);
  void BuildMenus();
  void ReadSettings();
  void WriteSettings();

  TPluginActions actions_;  // ActionList1
};

}  // namespace gomoku
