// The gomoku plug-in's main window: menus and commands, statistics and preferences per user,
// and the autosaved game.
#include "plugins/gomoku/main_form.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/gui/colors.h"
#include "platform/gui/dialog_basics.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/toolbar_positions.h"
#include "plugins/gomoku/go_moku_file.h"

namespace gomoku {

namespace {

// Builds the plug-in window around one board control and ties the menus, the settings file and the
// autosave file to it. The board holds the game, player types, skill and bevel, so commands pass
// changes straight to it, and the Settings menu and WriteSettings read them back. The window
// itself keeps the four result counters and CountResults, which decides whether a finished game is
// added to them. A command sets that flag before its own handler runs, and a click on a free
// square sets it too. FormShow reads the settings and then the autosaved game, and FormCloseQuery
// writes both back.
constexpr char kToolbarPrefix[] = "MAIN-";
constexpr char kGameFilter[] = "GoMoku files (*.gmk)|*.gmk";

// The window's stone pictures: shaded, 16 x 16 on a magenta ground that is drawn transparent.
QImage StonePicture(TYqGoStone stone) {
  QImage picture(16, 16, QImage::Format_RGB32);
  const QColor ground(255, 0, 255);
  picture.fill(ground);
  // Stone 1 is drawn light, and every other value dark.
  const bool white = stone == 1;
  const QColor lit = white ? QColor(255, 255, 255) : QColor(120, 120, 120);
  const QColor dark = white ? QColor(170, 170, 160) : QColor(0, 0, 0);
  // Shaded by hand, pixel by pixel: no smoothing may blend the ground into the stone.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Measured from pixel centres, hence the 0.5. The disc of radius 7.2 around (8, 8) leaves
      // the outermost columns and rows as ground: at x = 0, dx is -7.5, and 56.25 already exceeds
      // 51.84.
      const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
      if (dx * dx + dy * dy > 7.2 * 7.2) continue;
      const double gx = x + 0.5 - 5.5, gy = y + 0.5 - 5.5;
      // The light falls from the upper left: pixel (5, 5) has t = 0 and takes the lit colour in
      // full. The cap matters at the far rim, where pixel (13, 12) lies 10.63 away. Uncapped, the
      // black stone's channels would drop to about -7, outside the range of QColor.
      const double t = std::min(1.0, std::sqrt(gx * gx + gy * gy) / 10.0);
      picture.setPixelColor(x, y, QColor(lit.red() + (dark.red() - lit.red()) * t,
                                         lit.green() + (dark.green() - lit.green()) * t,
                                         lit.blue() + (dark.blue() - lit.blue()) * t));
    }
  return picture;
}

// Turns the stored number into a bevel. Any number other than 0 and 1 gives lowered, so a stray 7
// in the settings file still yields a usable style.
TYqBevelStyle BoardStyleOf(int value) {
  switch (value) {
    case 0: return TYqBevelStyle::bvNone;
    case 1: return TYqBevelStyle::bvRaised;
    default: return TYqBevelStyle::bvLowered;
  }
}
// The inverse of BoardStyleOf. Change the two together, or a saved style comes back as another
// one.
int BoardStyleValue(TYqBevelStyle style) {
  return style == TYqBevelStyle::bvNone ? 0 : style == TYqBevelStyle::bvRaised ? 1 : 2;
}
// Numbers other than 0 and 2 mean medium. WriteSettings stores the enum's own value, so csLow must
// stay 0 and csHigh must stay 2 for the skill to survive a restart.
TYqComputerSkill SkillOf(int value) {
  return value == 0 ? TYqComputerSkill::csLow
                    : value == 2 ? TYqComputerSkill::csHigh : TYqComputerSkill::csMedium;
}
// Only 0 and 1 are recognised; for anything else the caller's default decides, since the two
// players have different ones.
TYqGoPlayer PlayerOf(int value, TYqGoPlayer default_player) {
  return value == 0 ? TYqGoPlayer::plHuman
                    : value == 1 ? TYqGoPlayer::plComputer : default_player;
}

}  // namespace

// The folder and name are joined without a separator, so DataDir must already end in one. The
// user's prefix keeps the games of several users apart in one folder.
std::string AutosaveFile() { return PluginGlobals.DataDir + UserSectionName("$gomoku$.gmk"); }

// The bevel and player types set here last only until ReadSettings replaces them in FormShow. The
// chessboard style is not among the stored preferences, so a new window starts with it on.
TfrmMain::TfrmMain(QWidget* parent) : TPluginMainWindow(parent), actions_(*this) {
  setObjectName("frmMain");
  setWindowTitle("GoMoku");
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::NoContextMenu);  // the menu toolbar cannot be hidden
  auto* body = new QWidget(this);
  body->setObjectName("pnlBody");
  // Without this a plain child widget does not paint the Window colour set in its palette below.
  body->setAutoFillBackground(true);
  QPalette palette = body->palette();
  palette.setColor(QPalette::Window, clBtnFace());
  body->setPalette(palette);
  setCentralWidget(body);

  pnlMain = new QFrame(body);
  pnlMain->setObjectName("pnlMain");
  pnlMain->setFrameShape(QFrame::Box);
  pnlMain->setLineWidth(1);
  QPalette frame = pnlMain->palette();
  // A plain box frame is drawn in the WindowText colour, so this sets the colour of the line
  // around the board.
  frame.setColor(QPalette::WindowText, clBtnShadow());
  pnlMain->setPalette(frame);

  board1 = new TYqGoMoku(pnlMain);
  board1->setObjectName("board1");
  board1->SetBorderStyle(TBorderStyle::bsNone);
  board1->SetChessBoardStyle(true);
  board1->SetMarginColor(clBtnFace());
  board1->SetPlayer1(TYqGoPlayer::plHuman);
  board1->SetPlayer2(TYqGoPlayer::plComputer);
  board1->SetSquareBevel(TYqBevelStyle::bvLowered);
  board1->SetPlayer1Stone(StonePicture(1));
  board1->SetPlayer2Stone(StonePicture(2));
  board1->resize(354, 354);
  board1->move(1, 1);
  // The board sits at (1, 1) in a panel two pixels larger, 356 for a board of 354, which leaves
  // the one-pixel frame line visible on all sides.
  pnlMain->resize(board1->width() + 2, board1->height() + 2);
  board1->OnClickSquare = [this](int x, int y, bool can_change, bool& allow_change,
                                 TYqGoStone& stone) {
    board1ClickSquare(x, y, can_change, allow_change, stone);
  };
  board1->OnEndGame = [this](TYqGoStone winner) { board1EndGame(winner); };
  board1->OnMouseUp = [this](Qt::MouseButton, const QPoint&) { board1MouseUp(); };

  for (TFileDialogOptions* dialog : {&OpenDialog1, &SaveDialog1}) {
    dialog->Filter = kGameFilter;
    dialog->DefaultExt = "gmk";
  }
  OpenDialog1.Title = "Load GoMoku Game";
  OpenDialog1.FileMustExist = true;
  SaveDialog1.Save = true;
  SaveDialog1.Title = "Save GoMoku Game";
  SaveDialog1.OverwritePrompt = true;

  BuildMenus();
}

TfrmMain::~TfrmMain() = default;

// Qt calls slots in the order they were connected. Callers attach the command's own handler after
// this returns, so CountResults is already true when a command makes the board report the end of a
// game.
QAction* TfrmMain::AddAction(const char* name, const char* caption, const char* hint,
                             const QKeySequence& shortcut, int tag) {
  QAction* action = actions_.Add(name, caption, hint, shortcut, tag);
  // ActionList1Execute runs before every command of the list.
  connect(action, &QAction::triggered, this, [this] { ActionList1Execute(); });
  return action;
}

QAction* TfrmMain::Action(const std::string& name) const { return actions_.Find(name); }

void TfrmMain::BuildMenus() {
  const auto on = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, handler);
  };
  on(AddAction("acNewGame", "New Game", "New game", QKeySequence("Ctrl+N"), 0),
     [this] { acNewGameExecute(); });
  on(AddAction("acLoadGame", "Load Game...", "Load game", QKeySequence("Ctrl+L"), 0),
     [this] { acLoadGameExecute(); });
  on(AddAction("acSaveGame", "Save Game...", "Save game", QKeySequence("Ctrl+S"), 0),
     [this] { acSaveGameExecute(); });
  on(AddAction("acUndo", "Undo Move", "Undo move", QKeySequence("Ctrl+Z"), 1),
     [this] { acUndoRedoExecute(1); });
  on(AddAction("acRedo", "Redo Move", "Redo move", QKeySequence("Shift+Ctrl+Z"), 2),
     [this] { acUndoRedoExecute(2); });
  on(AddAction("acStatistics", "Statistics...", "Statistics", QKeySequence("Ctrl+I"), 0),
     [this] { acStatisticsExecute(); });
  AddAction("acScreenshot", "Screenshot", "Screenshot", QKeySequence("Ctrl+P"), 0);
  on(AddAction("acChessboard", "Chessboard", "Chessboard style", QKeySequence(), 0),
     [this] { acChessboardExecute(); });
  // One row per choice in the Settings menu; rows of the same group share a handler and differ by
  // tag. Tags are not the stored numbers: Flat has tag 2, while its bevel is stored as 0.
  struct TChoice {
    const char* name;
    const char* caption;
    const char* hint;
    int tag;
    void (TfrmMain::*handler)(int);
  };
  const TChoice choices[] = {
      {"acLowered", "Lowered", "Lowered board style", 1, &TfrmMain::acBoardStyleExecute},
      {"acFlat", "Flat", "Flat board style", 2, &TfrmMain::acBoardStyleExecute},
      {"acRaised", "Raised", "Raised board style", 3, &TfrmMain::acBoardStyleExecute},
      {"acPlayer1Human", "Human", "Player1 human", 1, &TfrmMain::acPlayer1Execute},
      {"acPlayer1Computer", "Computer", "Player1 computer", 2, &TfrmMain::acPlayer1Execute},
      {"acPlayer2Human", "Human", "Player2 human", 1, &TfrmMain::acPlayer2Execute},
      {"acPlayer2Computer", "Computer", "Player2 computer", 2, &TfrmMain::acPlayer2Execute},
      {"acSkillLow", "Low", "Low", 1, &TfrmMain::acSkillExecute},
      {"acSkillMedium", "Medium", "Medium", 2, &TfrmMain::acSkillExecute},
      {"acSkillHigh", "High", "High", 3, &TfrmMain::acSkillExecute},
  };
  for (const TChoice& c : choices) {
    QAction* action = AddAction(c.name, c.caption, c.hint, QKeySequence(), c.tag);
    // Copied because the lambda outlives this method, while c refers to a row of the local table.
    const auto handler = c.handler;
    connect(action, &QAction::triggered, this,
            [this, action, handler] { (this->*handler)(action->data().toInt()); });
  }
  actions_["acChessboard"]->setCheckable(true);
  // A checkable action flips its own mark when triggered. The handlers ignore that mark, and
  // TBSubmenuItem2Popup sets all marks from the board before the menu shows.
  for (const TChoice& c : choices) actions_[c.name]->setCheckable(true);

  mnuGame = new QMenu("&Game", this);
  mnuGame->setObjectName("mnuGame");
  // An empty name stands for a separator, here and in the submenus below.
  for (const char* name : {"acNewGame", "acLoadGame", "acSaveGame", "", "acUndo", "acRedo", "",
                           "acStatistics"}) {
    if (*name == '\0')
      mnuGame->addSeparator();
    else
      mnuGame->addAction(actions_[name]);
  }
  connect(mnuGame, &QMenu::aboutToShow, this, [this] { TBSubmenuItem1Popup(); });

  mnuSettings = new QMenu("&Settings", this);
  mnuSettings->setObjectName("mnuSettings");
  const auto submenu = [this](const char* caption, std::initializer_list<const char*> names) {
    QMenu* menu = mnuSettings->addMenu(caption);
    for (const char* name : names) {
      if (*name == '\0')
        menu->addSeparator();
      else
        menu->addAction(actions_[name]);
    }
  };
  submenu("Board Style", {"acChessboard", "", "acLowered", "acFlat", "acRaised"});
  submenu("Player 1", {"acPlayer1Human", "acPlayer1Computer"});
  submenu("Player 2", {"acPlayer2Human", "acPlayer2Computer"});
  submenu("Computer Skill", {"acSkillLow", "acSkillMedium", "acSkillHigh"});
  connect(mnuSettings, &QMenu::aboutToShow, this, [this] { TBSubmenuItem2Popup(); });

  tbMain = new QToolBar("Main Menu", this);
  // The object name is part of the section under which the toolbar's position is saved ("3 -
  // MAIN-tbMain" for user 3), so renaming it loses the saved positions.
  tbMain->setObjectName("tbMain");
  tbMain->setFloatable(false);
  addToolBar(Qt::TopToolBarArea, tbMain);
  const auto menu_button = [this](QMenu* menu, const char* name) {
    auto* button = new QToolButton(tbMain);
    button->setObjectName(name);
    // The title keeps its ampersand, which gives the button its Alt shortcut as well.
    button->setText(menu->title());
    button->setMenu(menu);
    // The button has no action of its own, so a press opens the menu at once.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setStyleSheet("QToolButton::menu-indicator { image: none; }");
    tbMain->addWidget(button);
    return button;
  };
  TBSubmenuItem1 = menu_button(mnuGame, "TBSubmenuItem1");
  TBSubmenuItem2 = menu_button(mnuSettings, "TBSubmenuItem2");
}

// ---- show, close, resize

void TfrmMain::FormShow() {
  LoadToolbarPositions(*this, kToolbarPrefix);
  OpenDialog1.InitialDir = PluginGlobals.DataDir;
  SaveDialog1.InitialDir = PluginGlobals.DataDir;
  // Player types and skill are set before the game is loaded, so the restored game meets the
  // players this user chose.
  ReadSettings();
  const std::string autosave = AutosaveFile();
  // A first start has no autosave file and passes silently. If the file exists but cannot be
  // loaded, the error is shown and the window still opens.
  if (std::filesystem::exists(autosave)) ShowingErrors([&] { board1->LoadGame(autosave); });
  setFocus();
}

void TfrmMain::FormCloseQuery() {
  // The close always goes ahead: what cannot be saved is said, not kept open for.
  ShowingErrors([this] { SaveToolbarPositions(*this, kToolbarPrefix); });
  // Each step has its own ShowingErrors, so a failed autosave does not keep the statistics and
  // preferences from being written.
  ShowingErrors([this] { board1->SaveGame(AutosaveFile()); });
  ShowingErrors([this] { WriteSettings(); });
}

void TfrmMain::FormResize() {
  QWidget* body = centralWidget();
  // With a body 640 wide and a panel of 356, x is 320 - 178 = 142. In a body narrower than the
  // panel x turns negative, and both sides are cut off about equally.
  pnlMain->move(body->width() / 2 - pnlMain->width() / 2,
                body->height() / 2 - pnlMain->height() / 2);
}

void TfrmMain::ReadSettings() {
  // Missing keys fall back to the defaults given here, so a new user starts with zero counters, a
  // lowered board, medium skill and a human playing against the computer.
  const TIniFile ini(PluginGlobals.PluginSettingsFile);
  const std::string statistics = UserSectionName("Statistics");
  Played = ini.ReadInteger(statistics, "Played", 0);
  Won = ini.ReadInteger(statistics, "Won", 0);
  Lost = ini.ReadInteger(statistics, "Lost", 0);
  Draw = ini.ReadInteger(statistics, "Draw", 0);
  const std::string preferences = UserSectionName("Preferences");
  board1->SetSquareBevel(BoardStyleOf(ini.ReadInteger(preferences, "BoardStyle", 2)));
  board1->SetComputerSkill(SkillOf(ini.ReadInteger(preferences, "SkillLevel", 1)));
  board1->SetPlayer1(PlayerOf(ini.ReadInteger(preferences, "Player1Type", 0),
                              TYqGoPlayer::plHuman));
  board1->SetPlayer2(PlayerOf(ini.ReadInteger(preferences, "Player2Type", 1),
                              TYqGoPlayer::plComputer));
}

void TfrmMain::WriteSettings() {
  TIniFile ini(PluginGlobals.PluginSettingsFile);
  const std::string statistics = UserSectionName("Statistics");
  ini.WriteInteger(statistics, "Played", Played);
  ini.WriteInteger(statistics, "Won", Won);
  ini.WriteInteger(statistics, "Lost", Lost);
  ini.WriteInteger(statistics, "Draw", Draw);
  const std::string preferences = UserSectionName("Preferences");
  ini.WriteInteger(preferences, "BoardStyle", BoardStyleValue(board1->SquareBevel()));
  ini.WriteInteger(preferences, "SkillLevel", static_cast<int>(board1->ComputerSkill()));
  // The comparison is stored as 1 for the computer and 0 for a human, the numbers PlayerOf reads.
  ini.WriteInteger(preferences, "Player1Type", board1->Player1() == TYqGoPlayer::plComputer);
  ini.WriteInteger(preferences, "Player2Type", board1->Player2() == TYqGoPlayer::plComputer);
}

// ---- menus and commands

void TfrmMain::TBSubmenuItem1Popup() {
  actions_["acUndo"]->setEnabled(board1->CanUndo());
  actions_["acRedo"]->setEnabled(board1->CanRedo());
}

void TfrmMain::TBSubmenuItem2Popup() {
  // setChecked does not emit triggered, so refreshing the marks runs no command. The choices are
  // not in an exclusive group, so each mark is set on its own.
  actions_["acChessboard"]->setChecked(board1->ChessBoardStyle());
  const TYqBevelStyle style = board1->SquareBevel();
  actions_["acLowered"]->setChecked(style == TYqBevelStyle::bvLowered);
  actions_["acFlat"]->setChecked(style == TYqBevelStyle::bvNone);
  actions_["acRaised"]->setChecked(style == TYqBevelStyle::bvRaised);
  const bool computer1 = board1->Player1() == TYqGoPlayer::plComputer;
  const bool computer2 = board1->Player2() == TYqGoPlayer::plComputer;
  actions_["acPlayer1Human"]->setChecked(!computer1);
  actions_["acPlayer1Computer"]->setChecked(computer1);
  actions_["acPlayer2Human"]->setChecked(!computer2);
  actions_["acPlayer2Computer"]->setChecked(computer2);
  const TYqComputerSkill skill = board1->ComputerSkill();
  actions_["acSkillLow"]->setChecked(skill == TYqComputerSkill::csLow);
  actions_["acSkillMedium"]->setChecked(skill == TYqComputerSkill::csMedium);
  actions_["acSkillHigh"]->setChecked(skill == TYqComputerSkill::csHigh);
}

// Nothing in this class sets the flag back to false; it lasts until the window is freed, and a
// reopened window starts uncounted.
void TfrmMain::ActionList1Execute() { CountResults = true; }

void TfrmMain::acNewGameExecute() { board1->NewGame(); }

// A cancelled dialog leaves the board untouched, and a load error is shown instead of leaving the
// handler.
void TfrmMain::acLoadGameExecute() {
  std::string file_name;
  if (!RunFileDialog(OpenDialog1, file_name, this)) return;
  ShowingErrors([&] { board1->LoadGame(file_name); });
}

void TfrmMain::acSaveGameExecute() {
  std::string file_name;
  if (!RunFileDialog(SaveDialog1, file_name, this)) return;
  ShowingErrors([&] { board1->SaveGame(file_name); });
}

void TfrmMain::acUndoRedoExecute(int tag) {
  if (tag == 1)
    board1->Undo();
  else
    board1->Redo();
}

void TfrmMain::acStatisticsExecute() {
  // Shows the counters in memory, which include games finished since the window opened and not yet
  // written to the settings file.
  MessageDlg(Format("Played: %d, Won: %d, Lost: %d, Drawn: %d", Played, Won, Lost, Draw),
             TMsgDlgType::mtInformation, mbOK, this);
  setFocus();
}

// Flips the board's own state rather than following the action's check mark, so the two cannot
// drift apart.
void TfrmMain::acChessboardExecute() { board1->SetChessBoardStyle(!board1->ChessBoardStyle()); }

void TfrmMain::acBoardStyleExecute(int tag) {
  board1->SetSquareBevel(tag == 1   ? TYqBevelStyle::bvLowered
                         : tag == 2 ? TYqBevelStyle::bvNone
                                    : TYqBevelStyle::bvRaised);
}

void TfrmMain::acPlayer1Execute(int tag) {
  board1->SetPlayer1(tag == 2 ? TYqGoPlayer::plComputer : TYqGoPlayer::plHuman);
}

void TfrmMain::acPlayer2Execute(int tag) {
  board1->SetPlayer2(tag == 2 ? TYqGoPlayer::plComputer : TYqGoPlayer::plHuman);
}

void TfrmMain::acSkillExecute(int tag) {
  board1->SetComputerSkill(tag == 1   ? TYqComputerSkill::csLow
                           : tag == 3 ? TYqComputerSkill::csHigh
                                      : TYqComputerSkill::csMedium);
}

// A click on a square that cannot change does not start the counting. The two reference arguments
// are left as they came, so the window has no say in the move.
void TfrmMain::board1ClickSquare(int, int, bool can_change, bool&, TYqGoStone&) {
  if (can_change) CountResults = true;
}

// Won and Lost follow the stone, not the human: if the computer plays as player 1 and wins, Won
// goes up. A winner other than 1 or 2 counts as a draw. Each counted game raises Played and
// exactly one of the other three.
void TfrmMain::board1EndGame(TYqGoStone winner) {
  if (!CountResults) return;
  ++Played;
  if (winner == 1)
    ++Won;
  else if (winner == 2)
    ++Lost;
  else
    ++Draw;
}

// Takes the focus back from the board after a click, so the window's shortcuts go on working.
void TfrmMain::board1MouseUp() { setFocus(); }

}  // namespace gomoku

QWidget* CreatePluginMainForm(QWidget* parent) { return new gomoku::TfrmMain(parent); }
