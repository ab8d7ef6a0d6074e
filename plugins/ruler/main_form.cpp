// The ruler plug-in's launcher window and its settings.
#include "plugins/ruler/main_form.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "platform/core/ini_file.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/ruler/ruler_frames.h"
#include "plugins/ruler/ruler_windows.h"

namespace ruler {

// Builds the launcher's button and menu and opens a new ruler window of the chosen kind for each
// click or menu entry. Each window is created with the launcher as its parent, which ties its
// lifetime to the launcher's. The colour of new rulers lives in the shared RulerColor: FormShow
// loads it from the user's section of the settings file and FormCloseQuery writes it back.
TfrmMain::TfrmMain(QWidget* parent) : TPluginMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle("Ruler");
  auto* body = new QWidget(this);
  body->setObjectName("pnlBody");
  setCentralWidget(body);
  mnuNewRuler = new QMenu(this);
  mnuNewRuler->setObjectName("mnuNewRuler");
  acStandardRuler = mnuNewRuler->addAction("Standard Ruler");
  acCornerTopLeft = mnuNewRuler->addAction("Corner Ruler - Top Left");
  acCornerBottomLeft = mnuNewRuler->addAction("Corner Ruler - Bottom Left");
  acSquareRuler = mnuNewRuler->addAction("Square Ruler");
  btnNewRuler = new QToolButton(body);
  btnNewRuler->setObjectName("btnNewRuler");
  btnNewRuler->setText("New Ruler");
  btnNewRuler->setMenu(mnuNewRuler);
  // Splits the button in two: its face emits clicked and opens a standard ruler, its arrow drops
  // the menu.
  btnNewRuler->setPopupMode(QToolButton::MenuButtonPopup);
  btnNewRuler->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnNewRuler->resize(120, 28);
  const auto standard = [this] { Open(new TfrmRuler(this)); };
  connect(btnNewRuler, &QToolButton::clicked, this, standard);
  connect(acStandardRuler, &QAction::triggered, this, standard);
  connect(acCornerTopLeft, &QAction::triggered, this, [this] { Open(new TfrmCorner2(this)); });
  connect(acCornerBottomLeft, &QAction::triggered, this, [this] { Open(new TfrmCorner1(this)); });
  connect(acSquareRuler, &QAction::triggered, this, [this] { Open(new TfrmSquare(this)); });
}

void TfrmMain::Open(TRulerWindow* window) {
  window->show();
}

// Replaces whatever RulerColor held, so that a start for another user does not go on with the
// previous user's colour.
void TfrmMain::FormShow() {
  RulerColor = ReadRulerColor(TIniFile(PluginGlobals.PluginSettingsFile),
                              UserSectionName("Settings"));
}

void TfrmMain::FormCloseQuery() {
  ShowingErrors([this] {
    TIniFile ini(PluginGlobals.PluginSettingsFile);
    WriteRulerColor(ini, UserSectionName("Settings"), RulerColor);
  });
}

void TfrmMain::FormResize() {
  const QWidget* body = centralWidget();
  // Half the body less half the button: in a body 800 wide the button, 120 wide, goes to x = 400 -
  // 60 = 340.
  btnNewRuler->move(body->width() / 2 - btnNewRuler->width() / 2,
                    body->height() / 2 - btnNewRuler->height() / 2);
}

}  // namespace ruler

QWidget* CreatePluginMainForm(QWidget* parent) { return new ruler::TfrmMain(parent); }
