// The big clock plug-in's main window: menus, modes, the countdown message and the clock's
// settings.
#include "plugins/dialmoor/main_form.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include "platform/core/ini_file.h"
#include "platform/gui/colors.h"
#include "platform/gui/dialog_basics.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/toolbar_positions.h"
#include "plugins/dialmoor/clock_settings.h"
#include "plugins/dialmoor/options_form.h"

namespace dialmoor {

namespace {

// Part of the section names in users' settings files; with another prefix the saved toolbar
// positions would no longer be found.
constexpr char kToolbarPrefix[] = "MAIN-";

// Built at each call and not kept in a constant, because ResourceID is still 0 when the library is
// loaded and gets its value only when the host starts the plug-in.
std::string SettingsSection() { return UserSectionName("Settings"); }
std::string MessagesSection() { return UserSectionName("Messages"); }

}  // namespace

// The tags are also the numbers stored under "ClockMode", so renumbering them would change the
// meaning of existing settings files. For other tags mode is left untouched; callers pass it
// uninitialized and must look at the result first.
bool ClockModeOfTag(int tag, TOvcClockMode& mode) {
  switch (tag) {
    case 1: mode = TOvcClockMode::cmClock; return true;
    case 2: mode = TOvcClockMode::cmTimer; return true;
    case 3: mode = TOvcClockMode::cmCountdownTimer; return true;
    default: return false;
  }
}

int TagOfClockMode(TOvcClockMode mode) {
  switch (mode) {
    case TOvcClockMode::cmClock: return 1;
    case TOvcClockMode::cmTimer: return 2;
    case TOvcClockMode::cmCountdownTimer: return 3;
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a mode is added without a tag.
  return 1;
}

TfrmMain::TfrmMain(QWidget* parent) : TPluginMainWindow(parent), actions_(*this) {
  setObjectName("frmMain");
  setWindowTitle("Dialmoor");
  setContextMenuPolicy(Qt::NoContextMenu);  // the menu toolbar cannot be hidden
  pnlMain = new QWidget(this);
  pnlMain->setObjectName("pnlMain");
  pnlMain->setAutoFillBackground(true);
  setCentralWidget(pnlMain);
  clock1 = new TOvcClock(pnlMain);
  clock1->setObjectName("clock1");
  clock1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(clock1, &TOvcClock::OnCountdownDone, this, [this] { clock1CountdownDone(); });
  // TBPopupMenu1 is created later, in BuildMenus; the lambda reads the member when the menu is
  // asked for, so the order does no harm.
  connect(clock1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { TBPopupMenu1->popup(clock1->mapToGlobal(at)); });
  // The options command runs its dialog through this member, so assigning another function changes
  // how the dialog is run; by default it blocks until the dialog is closed.
  RunModal = [](QDialog& dialog) { return dialog.exec(); };
  BuildMenus();
  // Needs clock1 and pnlMain to exist. Black holds until FormShow loads the user's colour.
  SetWindowColor(clBlack());
}

TfrmMain::~TfrmMain() = default;

// The tag comes back through the action's data() in acClockTypePopup; 0 stands for a command that
// is no clock mode.
QAction* TfrmMain::AddAction(const char* name, const char* caption, const char* hint, int tag) {
  return actions_.Add(name, caption, hint, QKeySequence(), tag);
}

QAction* TfrmMain::Action(const std::string& name) const { return actions_.Find(name); }

// The order matters: the actions come first because the toolbar and both menus look them up by
// name, and tbControl and acToolbarControl come before FillMenu, which uses them. The menus, the
// toolbar and the buttons share the same action objects, so a check mark set once shows
// everywhere.
void TfrmMain::BuildMenus() {
  connect(AddAction("acOptions", "Options...", "Options", 0), &QAction::triggered, this,
          [this] { acOptionsExecute(); });
  for (auto [name, caption, hint, tag] :
       {std::tuple{"acTypeClock", "Clock", "Clock", 1}, {"acTypeTimer", "Timer", "Timer", 2},
        {"acTypeCountdownTimer", "Countdown Timer", "Countdown timer", 3}}) {
    QAction* action = AddAction(name, caption, hint, tag);
    action->setCheckable(true);
    // The tag is copied into the lambda, since the loop variable is gone by the time the action is
    // triggered.
    connect(action, &QAction::triggered, this, [this, tag = tag] { acTypeClockExecute(tag); });
  }
  connect(AddAction("acStartTimer", "Start Timer", "Start timer", 0), &QAction::triggered, this,
          [this] { acStartTimerExecute(); });
  connect(AddAction("acStopTimer", "Stop Timer", "Stop timer", 0), &QAction::triggered, this,
          [this] { acStopTimerExecute(); });

  tbControl = new QToolBar("Control", this);
  tbControl->setObjectName("tbControl");
  tbControl->setFloatable(false);
  tbControl->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // An empty name stands for a separator.
  for (const char* name : {"acTypeClock", "acTypeTimer", "acTypeCountdownTimer", "",
                           "acStartTimer", "acStopTimer", "", "acOptions"}) {
    if (*name == '\0')
      tbControl->addSeparator();
    else
      tbControl->addAction(actions_[name]);
  }
  acToolbarControl = new QAction("Control", this);
  acToolbarControl->setObjectName("acToolbarControl");
  acToolbarControl->setCheckable(true);
  acToolbarControl->setChecked(true);
  // triggered comes from the user's click and not from setChecked, so the code that brings the
  // check mark up to date does not hide or show the toolbar in turn.
  connect(acToolbarControl, &QAction::triggered, this,
          [this](bool on) { tbControl->setHidden(!on); });

  mnuView = new QMenu("&View", this);
  mnuView->setObjectName("mnuView");
  FillMenu(mnuView);
  TBPopupMenu1 = new QMenu(this);
  TBPopupMenu1->setObjectName("TBPopupMenu1");
  FillMenu(TBPopupMenu1);

  tbMain = new QToolBar("Menu", this);
  tbMain->setObjectName("tbMain");
  tbMain->setFloatable(false);
  tbMain->setMovable(false);
  // Added first, so the menu stands before the control toolbar in the top area.
  addToolBar(Qt::TopToolBarArea, tbMain);
  addToolBar(Qt::TopToolBarArea, tbControl);
  TBSubmenuItem1 = new QToolButton(tbMain);
  TBSubmenuItem1->setObjectName("TBSubmenuItem1");
  TBSubmenuItem1->setText(mnuView->title());
  TBSubmenuItem1->setMenu(mnuView);
  TBSubmenuItem1->setPopupMode(QToolButton::InstantPopup);
  TBSubmenuItem1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  TBSubmenuItem1->setStyleSheet("QToolButton::menu-indicator { image: none; }");
  tbMain->addWidget(TBSubmenuItem1);
}

// The View menu's items, also shown by the clock's context menu.
void TfrmMain::FillMenu(QMenu* menu) {
  QMenu* toolbars = menu->addMenu("Toolbars");
  toolbars->addAction(acToolbarControl);
  // The toolbar can also be hidden or shown by loading its position, so the check mark is taken
  // from its real state each time the submenu opens.
  connect(toolbars, &QMenu::aboutToShow, this,
          [this] { acToolbarControl->setChecked(!tbControl->isHidden()); });
  menu->addAction(actions_["acOptions"]);
  menu->addSeparator();
  QMenu* types = menu->addMenu("Clock Type");
  types->setObjectName("mnuClockType");
  for (const char* name : {"acTypeClock", "acTypeTimer", "acTypeCountdownTimer"})
    types->addAction(actions_[name]);
  connect(types, &QMenu::aboutToShow, this, [this] { acClockTypePopup(); });
  // FillMenu runs twice, for the View menu and then for the context menu; the member keeps the
  // submenu of the first.
  if (mnuClockType == nullptr) mnuClockType = types;
  menu->addAction(actions_["acStartTimer"]);
  menu->addAction(actions_["acStopTimer"]);
}

// ---- show, close, resize

void TfrmMain::FormShow() {
  // The saved dock and visibility come first, as the next line copies the toolbar's state into the
  // check mark.
  LoadToolbarPositions(*this, kToolbarPrefix);
  acToolbarControl->setChecked(!tbControl->isHidden());
  LoadClockSettings();
  // Only the plain clock starts by itself; a timer or countdown waits for the Start Timer command.
  if (clock1->ClockMode() == TOvcClockMode::cmClock) clock1->SetActive(true);
  DoClockResize();
}

void TfrmMain::FormCloseQuery() {
  // The clock's look is not saved on closing: SaveClockSettings runs when the options are
  // accepted, and the mode is written when it is chosen. That leaves the toolbar positions to be
  // saved here.
  clock1->SetActive(false);
  // The close always goes ahead: what cannot be saved is said, not kept open for.
  ShowingErrors([this] { SaveToolbarPositions(*this, kToolbarPrefix); });
}

void TfrmMain::FormResize() { DoClockResize(); }

// Makes the clock the largest square that fits the panel and centres it: a panel of 400 by 300
// gives side 300 at x = 200 - 150 = 50 and y = 0.
void TfrmMain::DoClockResize() {
  const int side = std::min(pnlMain->width(), pnlMain->height());
  clock1->resize(side, side);
  clock1->move(pnlMain->width() / 2 - side / 2, pnlMain->height() / 2 - side / 2);
}

// ---- settings

void TfrmMain::SetWindowColor(const QColor& color) {
  // The colour is kept in three places, the clock, its digital background and the panel around it,
  // which have to agree. SaveClockSettings reads it back from the clock.
  clock1->SetColor(color);
  TOvcDigitalOptions digital = clock1->DigitalOptions();
  digital.BgColor = color;
  clock1->SetDigitalOptions(digital);
  QPalette palette = pnlMain->palette();
  palette.setColor(QPalette::Window, color);
  pnlMain->setPalette(palette);
}

void TfrmMain::ShowClockFace(const std::string& file) {
  // An empty name leaves the present face alone; taking the face away for an empty setting is done
  // in LoadClockSettings.
  if (file.empty()) return;
  TOvcAnalogOptions analog = clock1->AnalogOptions();
  // Cleared first, so a name that is no regular file ends with no face. A file that cannot be read
  // as a picture is reported and ends the same way, as the null image is then assigned.
  analog.ClockFace = QImage();
  if (std::filesystem::is_regular_file(file)) {
    QImage face(QString::fromStdString(file));
    if (face.isNull())
      MessageDlg("Bitmap image is not valid: " + file, TMsgDlgType::mtError, mbOK, this);
    analog.ClockFace = face;
  }
  clock1->SetAnalogOptions(analog);
}

void TfrmMain::LoadClockSettings() {
  const TClockSettings s = ReadClockSettings(TIniFile(PluginGlobals.PluginSettingsFile),
                                             SettingsSection());
  clock1->SetDisplayMode(s.Analog ? TOvcClockDisplayMode::dmAnalog
                                  : TOvcClockDisplayMode::dmDigital);
  // The options are copied, changed and set back as a whole, so the fields not named here keep
  // their values; BgColor follows at the end through SetWindowColor.
  TOvcDigitalOptions digital = clock1->DigitalOptions();
  digital.OffColor = ColorFromValue(s.DigitalOff);
  digital.OnColor = ColorFromValue(s.DigitalOn);
  digital.MilitaryTime = s.DigitalMilitaryTime;
  digital.ShowSeconds = s.DigitalShowSeconds;
  digital.Size = s.DigitalSize;
  clock1->SetDigitalOptions(digital);
  TOvcAnalogOptions analog = clock1->AnalogOptions();
  analog.HourHandColor = ColorFromValue(s.HourColor);
  analog.MinHandColor = ColorFromValue(s.MinuteColor);
  analog.SecHandColor = ColorFromValue(s.SecondColor);
  analog.HourHandLength = s.HourLength;
  analog.MinHandLength = s.MinuteLength;
  analog.SecHandLength = s.SecondLength;
  analog.HourHandWidth = s.HourWidth;
  analog.MinHandWidth = s.MinuteWidth;
  analog.SecHandWidth = s.SecondWidth;
  analog.ShowSecondHand = s.ShowSecond;
  analog.SolidHands = s.SolidHands;
  analog.DrawMarks = s.DrawMarks;
  // No stored face means none, also after a face was only previewed; a stored file that has
  // gone leaves the face as it was.
  ClockFaceFile = s.ClockFace;
  if (s.ClockFace.empty()) analog.ClockFace = QImage();
  clock1->SetAnalogOptions(analog);
  // Has to come after SetAnalogOptions: ShowClockFace starts from the clock's current options, and
  // setting the older copy afterwards would undo the face it loaded.
  if (!s.ClockFace.empty() && std::filesystem::exists(s.ClockFace)) ShowClockFace(s.ClockFace);
  clock1->SetOffsets(s.HourOffset, s.MinuteOffset, s.SecondOffset);
  TOvcClockMode mode;
  // A stored 0 or an unknown number keeps the present mode. The mode is set only when it differs,
  // because this method also runs after each options dialog, when the clock may be in use.
  if (ClockModeOfTag(s.ClockMode, mode) && mode != clock1->ClockMode()) clock1->SetClockMode(mode);
  SetWindowColor(ColorFromValue(s.Color));
}

// Collects the look from the clock itself, so what the clock shows at this moment is what gets
// stored. ClockMode and ActiveMessage stay at their defaults in s, which does no harm because
// WriteClockSettings skips them.
void TfrmMain::SaveClockSettings() {
  TClockSettings s;
  s.Analog = clock1->DisplayMode() == TOvcClockDisplayMode::dmAnalog;
  const TOvcDigitalOptions& digital = clock1->DigitalOptions();
  s.DigitalOff = ValueFromColor(digital.OffColor);
  s.DigitalOn = ValueFromColor(digital.OnColor);
  s.DigitalMilitaryTime = digital.MilitaryTime;
  s.DigitalShowSeconds = digital.ShowSeconds;
  s.DigitalSize = digital.Size;
  const TOvcAnalogOptions& analog = clock1->AnalogOptions();
  s.HourColor = ValueFromColor(analog.HourHandColor);
  s.MinuteColor = ValueFromColor(analog.MinHandColor);
  s.SecondColor = ValueFromColor(analog.SecHandColor);
  s.HourLength = analog.HourHandLength;
  s.MinuteLength = analog.MinHandLength;
  s.SecondLength = analog.SecHandLength;
  s.HourWidth = analog.HourHandWidth;
  s.MinuteWidth = analog.MinHandWidth;
  s.SecondWidth = analog.SecHandWidth;
  s.ShowSecond = analog.ShowSecondHand;
  s.SolidHands = analog.SolidHands;
  s.DrawMarks = analog.DrawMarks;
  // The clock holds only the picture, so the file name has to come from the window's own member.
  s.ClockFace = ClockFaceFile;
  s.HourOffset = clock1->HourOffset();
  s.MinuteOffset = clock1->MinuteOffset();
  s.SecondOffset = clock1->SecondOffset();
  s.Color = ValueFromColor(clock1->Color());
  TIniFile ini(PluginGlobals.PluginSettingsFile);
  WriteClockSettings(ini, SettingsSection(), s);
}

// Read from the settings file at each call, so a changed message or switch counts without loading
// the settings again.
std::string TfrmMain::GetActiveMessage() const {
  return CountdownMessage(TIniFile(PluginGlobals.PluginSettingsFile), SettingsSection(),
                          MessagesSection());
}

// ---- commands

void TfrmMain::acOptionsExecute() {
  {
    // The inner block ends the dialog's life before the settings are loaded again below.
    TfrmOptions dialog(*this);
    ShowingErrors([&] {
      if (RunModal(dialog) == QDialog::Accepted) SaveClockSettings();
    });
  }
  // Runs after a cancel too: the stored settings replace whatever was only previewed. After an
  // accepted dialog it loads what was just saved, and if saving failed the earlier stored values
  // return.
  LoadClockSettings();
  DoClockResize();
}

void TfrmMain::acTypeClockExecute(int tag) {
  TOvcClockMode mode;
  if (!ClockModeOfTag(tag, mode)) return;
  // The mode changes before it is stored, so an error in writing is shown but the chosen mode
  // still applies for this session.
  clock1->SetClockMode(mode);
  ShowingErrors([&] {
    TIniFile ini(PluginGlobals.PluginSettingsFile);
    WriteClockMode(ini, SettingsSection(), tag);
  });
  if (mode == TOvcClockMode::cmClock) clock1->SetActive(true);
  DoClockResize();
  acClockTypePopup();  // a click on a checked mode must not leave it unchecked
}

void TfrmMain::acStartTimerExecute() { clock1->SetActive(true); }

void TfrmMain::acStopTimerExecute() { clock1->SetActive(false); }

void TfrmMain::acClockTypePopup() {
  const int current = TagOfClockMode(clock1->ClockMode());
  // setChecked does not raise triggered, so updating the marks does not run acTypeClockExecute
  // again.
  for (const char* name : {"acTypeClock", "acTypeTimer", "acTypeCountdownTimer"})
    actions_[name]->setChecked(actions_[name]->data().toInt() == current);
}

void TfrmMain::clock1CountdownDone() {
  const std::string message = GetActiveMessage();
  // An empty text means that the message is switched off or blank; the countdown then ends without
  // a dialog.
  if (!message.empty()) MessageDlg(message, TMsgDlgType::mtInformation, mbOK, this);
}

}  // namespace dialmoor

// Stands outside the namespace, as in the probe plug-in; each plug-in library defines this
// function once to supply its own window.
QWidget* CreatePluginMainForm(QWidget* parent) { return new dialmoor::TfrmMain(parent); }
