// The walk-through: the kestrum program itself, started from a program folder laid out as the
// build lays it out (the program, Plugins/, the resource library, a new data folder), on an X
// server of its own with a window manager, driven through the keyboard with xdotool as a user
// would: the welcome window and the login, "New" right after the start, Settings and OK, a
// plug-in loaded and all unloaded, every area page and its menu, minimising to the tray and
// "Restore", the exit; then a second start with the plug-in loaded at start-up. It checks
// what the screen shows (the tabs' captions drawn, both windows back, the command window
// where it was left) and what the program stored (the appointment on today's date, the
// settings nobody chose left unwritten), and saves its screenshots in the folder named by
// KESTRUM_SHOTS (else <build>/walkthrough_shots).
//
// Runs only on an X11 display (QT_QPA_PLATFORM=xcb) with xdotool and openbox; test.sh runs it
// under xvfb-run. Elsewhere it is skipped.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "organizer/shell/core/account_settings.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/ini_file.h"
#include "platform/gui/access_keys.h"
#include "tools/database_builder.h"

namespace {

namespace fs = std::filesystem;

// The menus of the command window as the user sees them (their access keys follow from these).
const std::vector<QString> kMenuBar = {"File",    "View",        "Calendar", "Tasks",   "Contacts", "Planner",
                                       "Anniversary", "Expenses", "Plugins", "Tabs", "Tools", "Help"};
const std::vector<QString> kFileMenu = {"New Entry", "Screenshot", "Backup", "Exit"};
const std::vector<QString> kViewMenu = {"Toolbars",  "Magnetic", "My Messages...", "Where Am I...",
                                        "Shut",      "Lock",     "Categories...",  "Show All By Category...",
                                        "QuickText...", "Phone Dialer...", "Alarms...", "Settings..."};
const std::vector<QString> kPluginsMenu = {"Load", "Unload", "Unload Current", "Unload All..."};
const std::vector<QString> kLoadMenu = {"Dialmoor", "GoMoku", "Text Editor", "Ruler"};
const std::vector<QString> kTrayMenu = {"Restore", "Quick Reminder...", "Settings...", "About...",
                                        "Shutdown Kestrum"};

// The key xdotool presses for caption's access key in a menu holding captions.
std::string AccessKey(const std::vector<QString>& captions, const QString& caption) {
  const std::vector<QString> marked = WithAccessKeys(captions);
  for (size_t i = 0; i < captions.size(); ++i) {
    if (captions[i] != caption) continue;
    const int at = marked[i].indexOf(QRegularExpression("&[^&]"));
    if (at >= 0) return marked[i].mid(at + 1, 1).toLower().toStdString();
  }
  ADD_FAILURE() << "no access key for " << caption.toStdString();
  return "Escape";
}

// Waits, letting this program's events run, until ready() holds; false after timeout_ms.
bool WaitFor(const std::function<bool()>& ready, int timeout_ms = 20000) {
  QElapsedTimer waited;
  waited.start();
  while (!ready()) {
    if (waited.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents();
    QThread::msleep(50);
  }
  return true;
}

// One X session: the window manager, the notification area and xdotool.
class TXSession {
 public:
  TXSession() : xdotool_(QStandardPaths::findExecutable("xdotool")) {}
  ~TXSession() {
    for (QProcess* p : {&tray_, &manager_}) {
      p->terminate();
      p->waitForFinished(3000);
    }
  }
  bool Start() {
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (xdotool_.isEmpty() || openbox.isEmpty()) return false;
    manager_.start(openbox, {"--sm-disable"});
    if (!manager_.waitForStarted()) return false;
    const QString trayer = QStandardPaths::findExecutable("trayer");
    if (!trayer.isEmpty())
      tray_.start(trayer, {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24"});
    QThread::msleep(500);
    return true;
  }
  bool HasTray() const { return tray_.state() == QProcess::Running; }

  QString Xdotool(const QStringList& arguments) const {
    QProcess p;
    p.start(xdotool_, arguments);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  }
  // Visible windows whose name matches the pattern.
  QStringList Windows(const QString& name) const {
    const QString out = Xdotool({"search", "--onlyvisible", "--name", name});
    return out.isEmpty() ? QStringList() : out.split('\n');
  }
  int VisibleWindowsOf(const QString& class_name) const {
    const QString out = Xdotool({"search", "--onlyvisible", "--classname", class_name});
    return out.isEmpty() ? 0 : static_cast<int>(out.split('\n').size());
  }
  QRect Geometry(const QString& window) const {
    std::map<QString, int> v;
    for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) v[line.left(eq)] = line.mid(eq + 1).toInt();
    }
    return QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
  }
  void Activate(const QString& window) const { Xdotool({"windowactivate", "--sync", window}); }
  void Keys(const QString& keys) const {
    Xdotool(QStringList{"key", "--delay", "60"} + keys.split(' '));
    QThread::msleep(250);
  }
  void Type(const QString& text) const { Xdotool({"type", "--delay", "30", text}); }
  QImage Screen() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
  // The managed windows from the bottom to the top, as the window manager stacks them.
  QStringList Stacking() const {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    static const char kName[] = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (!atom) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    free(atom);
    QStringList ids;
    if (reply) {
      const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
      const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_window_t));
      for (int i = 0; i < count; ++i) ids << QString::number(windows[i]);
      free(reply);
    }
    return ids;
  }

 private:
  QString xdotool_;
  QProcess manager_;
  QProcess tray_;
};

// Pixels of the tabs' white captions on the six area tabs' colours, in the tab columns at the
// sides of the main window's picture.
int CaptionPixels(const QImage& main) {
  const QRgb tabs[] = {qRgb(0, 128, 255), qRgb(128, 128, 192), qRgb(255, 128, 0),
                       qRgb(0, 0, 128),   qRgb(128, 64, 64),   qRgb(64, 128, 128)};
  int white = 0;
  for (QRgb colour : tabs) {
    for (bool right : {false, true}) {
      QRect box;
      const int x0 = right ? main.width() - 60 : 0, x1 = right ? main.width() : 60;
      for (int y = 0; y < main.height(); ++y)
        for (int x = x0; x < x1; ++x)
          if (main.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
      for (int y = box.top(); box.isValid() && y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
          const QRgb p = main.pixel(x, y);
          if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++white;
        }
    }
  }
  return white;
}

class Walkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    if (!x_.Start()) GTEST_SKIP() << "needs xdotool and openbox";
    shots_ = qEnvironmentVariable("KESTRUM_SHOTS", QStringLiteral(KESTRUM_BUILD_DIR "/walkthrough_shots"));
    QDir().mkpath(shots_);
    // The program folder as the build lays it out, with a new data folder.
    const fs::path build = KESTRUM_BUILD_DIR;
    folder_ = fs::path(program_.Path());
    std::error_code linked;
    fs::create_hard_link(build / "kestrum", folder_ / "kestrum", linked);
    if (linked) fs::copy_file(build / "kestrum", folder_ / "kestrum");
    fs::create_directory_symlink(build / "Plugins", folder_ / "Plugins");
    fs::create_symlink(build / "kestrum.rcc", folder_ / "kestrum.rcc");
    fs::create_directory(folder_ / "runtime");
    fs::permissions(folder_ / "runtime", fs::perms::owner_all);
    account_ = ReadAccountSettings(TIniFile((folder_ / "Settings.ini").string()));
    TDatabaseBuilder(Data(), "Kestrum.qvo", account_).CreateDatabase();
    AddContacts();
  }
  void TearDown() override {
    if (program_running()) {
      organizer_.kill();
      organizer_.waitForFinished(5000);
    }
  }

  std::string Data() const { return (folder_ / "Data").string() + "/"; }
  TIniFile Settings() const { return TIniFile((folder_ / "Settings.ini").string()); }
  bool program_running() const { return organizer_.state() == QProcess::Running; }

  // Opens the new database as the default account, as the builder left it.
  template <typename Use>
  void WithDatabase(Use use) {
    shell_test::TModuleSession session(1, (folder_ / "Settings.ini").string());
    TdbMod& module = session.module;
    shell_test::AttachModule(module, Data(), "Kestrum.qvo");
    module.LoginCredentials = [this](std::string& user, std::string& password) {
      user = account_.DefaultUser;
      password = account_.DefaultPassword;
    };
    module.dbMain.SetMasterKey(account_.MasterKey);
    module.dbMain.SetExclusive(true);
    module.dbMain.Open();
    use(module);
    module.dbMain.Close();
  }

  void AddContacts() {
    WithDatabase([](TdbMod& m) {
      struct Contact { const char *first, *last, *company, *job, *phone, *mail; };
      for (const Contact& c : {Contact{"Jürgen", "Ñúñez", "Northwind Traders International", "Purchasing Manager",
                                       "+34 915 550 134", "jurgen.nunez@northwind.example.com"},
                               Contact{"Anna", "Nilsson", "Baker & Sons", "Owner", "555-0178", "anna@example.org"}})
        shell_test::AddRow(m.tblContacts,
                           {{"ResourceID", Variant(1)}, {"FirstName", Variant(c.first)}, {"LastName", Variant(c.last)},
                            {"CompanyName", Variant(c.company)}, {"Job_Position", Variant(c.job)},
                            {"Phone1", Variant(c.phone)}, {"EMail1", Variant(c.mail)}, {"Business", Variant(false)},
                            {"FromOutlook", Variant(false)}});
    });
    // The letter tab of the cards shown at the start: N.
    Settings().WriteInteger("1 - Settings", "ContactsPreviousIndex", 14);
  }

  void StartProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
    organizer_.setProcessEnvironment(env);
    organizer_.setProcessChannelMode(QProcess::MergedChannels);
    organizer_.start(QString::fromStdString((folder_ / "kestrum").string()), {});
    ASSERT_TRUE(organizer_.waitForStarted());
  }
  // The two windows titled "Kestrum": the main window (the taller) and the command window. The
  // splash window carries the same title while it shows, so the pair counts only once the same
  // two windows have been seen, alone, a second apart.
  bool FindWindows() {
    QStringList last;
    return WaitFor([&] {
      QStringList found = x_.Windows("^Kestrum$");
      found.sort();
      const bool settled = found.size() == 2 && found == last;
      last = found;
      if (!settled) {
        QThread::msleep(1000);
        return false;
      }
      main_ = command_ = QString();
      for (const QString& w : found) (x_.Geometry(w).height() > 300 ? main_ : command_) = w;
      return !main_.isEmpty() && !command_.isEmpty();
    }, 40000);
  }
  bool WaitForWindow(const QString& name, bool shown = true) {
    return WaitFor([&] { return x_.Windows(name).isEmpty() != shown; });
  }
  // Saves a picture of the screen under name and returns the main window's part of it.
  QImage Shot(const QString& name) {
    QThread::msleep(300);
    QCoreApplication::processEvents();
    const QImage screen = x_.Screen();
    screen.save(shots_ + "/walkthrough_" + name + ".png");
    return main_.isEmpty() ? screen : screen.copy(x_.Geometry(main_));
  }
  void MenuBar(const QString& menu) {
    x_.Activate(main_);
    x_.Keys(QString::fromStdString("alt+" + AccessKey(kMenuBar, menu)));
  }
  void Exit() {
    MenuBar("File");
    x_.Keys(QString::fromStdString(AccessKey(kFileMenu, "Exit")));
    ASSERT_TRUE(WaitForWindow("^Confirm$"));
    x_.Keys("Return");
    ASSERT_TRUE(WaitFor([this] { return !program_running(); }, 60000)) << "the program did not end";
    EXPECT_EQ(organizer_.exitCode(), 0) << organizer_.readAll().toStdString();
  }

  TXSession x_;
  TTempFolder program_;
  fs::path folder_;
  TAccountSettings account_;
  QProcess organizer_;
  QString shots_;
  QString main_, command_;
};

TEST_F(Walkthrough, TheProgramByKeyboardOnAWindowManager) {
  StartProgram();
  // The welcome window, then the login, centred on the screen.
  ASSERT_TRUE(WaitForWindow("^Welcome to Kestrum$", true));
  x_.Activate(x_.Windows("^Welcome to Kestrum$").first());
  x_.Keys("Return");
  ASSERT_TRUE(WaitForWindow("^Kestrum Login$"));
  const QString login = x_.Windows("^Kestrum Login$").first();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(x_.Geometry(login).center().x() - screen.center().x()), 10);
  EXPECT_LE(std::abs(x_.Geometry(login).center().y() - screen.center().y()), 45);  // a title bar off at most
  Shot("01_login");
  x_.Activate(login);
  x_.Type(QString::fromStdString(account_.DefaultUser));
  x_.Keys("Tab");
  x_.Type(QString::fromStdString(account_.DefaultPassword));
  x_.Keys("Return");
  ASSERT_TRUE(FindWindows()) << "the main and command windows did not show";
  QThread::msleep(1500);
  EXPECT_GT(CaptionPixels(Shot("02_started")), 200) << "tab captions drawn";

  // "New" right after the start proposes today.
  MenuBar("Calendar");
  x_.Keys("n");
  ASSERT_TRUE(WaitForWindow("^New Appointment$"));
  Shot("03_new_appointment");
  x_.Keys("Return");
  ASSERT_TRUE(WaitForWindow("^New Appointment$", false));

  // Settings and OK: nothing chosen, the tabs keep their captions.
  MenuBar("View");
  x_.Keys(QString::fromStdString(AccessKey(kViewMenu, "Settings...")));
  ASSERT_TRUE(WaitForWindow("^Settings$"));
  Shot("04_settings");
  x_.Keys("Return");
  ASSERT_TRUE(WaitForWindow("^Settings$", false));
  EXPECT_GT(CaptionPixels(Shot("05_after_settings")), 200) << "tab captions drawn after Settings OK";
  EXPECT_FALSE(Settings().ValueExists("1 - TabSettings", "TabFont"));
  EXPECT_FALSE(Settings().ValueExists("1 - TabSettings", "TabSoundUse"));

  // A plug-in loaded, then all unloaded.
  MenuBar("Plugins");
  x_.Keys(QString::fromStdString(AccessKey(kPluginsMenu, "Load")));
  x_.Keys(QString::fromStdString(AccessKey(kLoadMenu, "Ruler")));
  QThread::msleep(1500);
  EXPECT_GT(CaptionPixels(Shot("06_plugin_loaded")), 200) << "tab captions drawn with a plug-in";
  MenuBar("Plugins");
  x_.Keys(QString::fromStdString(AccessKey(kPluginsMenu, "Unload All...")));
  ASSERT_TRUE(WaitForWindow("^Confirm$"));
  x_.Keys("Return");
  ASSERT_TRUE(WaitForWindow("^Confirm$", false));
  EXPECT_GT(CaptionPixels(Shot("07_plugin_unloaded")), 200) << "tab captions drawn after unloading";

  // Every area page by Ctrl+Tab, and its menu by Alt and its letter: "New" opens its dialog.
  const struct {
    const char* page;
    const char* dialog;
  } areas[] = {{"Tasks", "^New Task$"},
               {"Contacts", "^New Contact$"},
               {"Planner", "^New Event$"},
               {"Anniversary", "^New Anniversary$"},
               {"Expenses", "^New Expense$"}};
  for (const auto& area : areas) {
    x_.Activate(main_);
    x_.Keys("ctrl+Tab");
    QThread::msleep(700);
    Shot(QString("08_page_") + area.page);
    MenuBar(area.page);
    x_.Keys("n");
    EXPECT_TRUE(WaitForWindow(area.dialog)) << area.page;
    Shot(QString("09_new_") + area.page);
    x_.Keys("Escape");
    EXPECT_TRUE(WaitForWindow(area.dialog, false)) << area.page;
  }
  // Back to the calendar with Ctrl+Shift+Tab: its menu is there again.
  x_.Activate(main_);
  for (int i = 0; i < 5; ++i) x_.Keys("ctrl+shift+Tab");
  MenuBar("Calendar");
  x_.Keys("n");
  EXPECT_TRUE(WaitForWindow("^New Appointment$")) << "back on the calendar page";
  x_.Keys("Escape");
  EXPECT_TRUE(WaitForWindow("^New Appointment$", false));
  // Each other menu of the bar opens from the keyboard, F10 the first one.
  for (const QString& menu : {QString("File"), QString("View"), QString("Plugins"), QString("Tabs"),
                              QString("Tools"), QString("Help")}) {
    const int before = x_.VisibleWindowsOf("kestrum");
    MenuBar(menu);
    EXPECT_TRUE(WaitFor([&] { return x_.VisibleWindowsOf("kestrum") > before; }, 5000)) << menu.toStdString();
    x_.Keys("Escape Escape");
  }
  x_.Activate(main_);
  const int before_f10 = x_.VisibleWindowsOf("kestrum");
  x_.Keys("F10");
  EXPECT_TRUE(WaitFor([&] { return x_.VisibleWindowsOf("kestrum") > before_f10; }, 5000)) << "F10";
  Shot("10_f10");
  x_.Keys("Escape Escape");

  const QRect command_place = x_.Geometry(command_);
  Exit();

  // What was stored: the appointment, on today's date.
  WithDatabase([](TdbMod& m) {
    TTableUse use(m.tblEventMaster);
    int found = 0;
    for (use->First(); !use->Eof(); use->Next()) {
      ++found;
      EXPECT_EQ(FormatDateTime("yyyy-mm-dd", use->FieldByName("EventDate").AsDateTime()),
                QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    }
    EXPECT_EQ(found, 1);
  });

  // A second start with the plug-in loaded at start-up: the captions are drawn, the command
  // window is where it was left.
  Settings().WriteBool("1 - AutoLoadPlugins", "ruler.so", true);
  Settings().WriteBool("Settings", "ShowWelcomeScreen", false);
  Settings().WriteBool("1 - General", "MinimizeToTaskTray", true);
  StartProgram();
  ASSERT_TRUE(WaitForWindow("^Kestrum Login$"));
  x_.Activate(x_.Windows("^Kestrum Login$").first());
  x_.Type(QString::fromStdString(account_.DefaultUser));
  x_.Keys("Tab");
  x_.Type(QString::fromStdString(account_.DefaultPassword));
  x_.Keys("Return");
  ASSERT_TRUE(FindWindows());
  QThread::msleep(1500);
  EXPECT_GT(CaptionPixels(Shot("11_restarted_with_plugin")), 200) << "tab captions drawn after the restart";
  // Where the window manager frames the first start's windows late, the first snap can leave
  // the command window a border's width from where it docks; the next start docks it. A creep
  // from one start to the next is a title bar's height and more.
  const QPoint moved = x_.Geometry(command_).topLeft() - command_place.topLeft();
  EXPECT_LE(moved.manhattanLength(), 6) << "the command window stays where it was: moved by " << moved.x() << ","
                                        << moved.y();

  // The main window brought to the front (it may be large enough to reach under the command
  // window): the command window comes in front of it.
  x_.Activate(command_);
  x_.Activate(main_);
  EXPECT_TRUE(WaitFor(
      [&] {
        const QStringList order = x_.Stacking();
        return order.indexOf(main_) >= 0 && order.indexOf(command_) > order.indexOf(main_);
      },
      5000))
      << "the command window stays in front of the main window";

  if (x_.HasTray()) {
    x_.Activate(command_);
    x_.Xdotool({"windowminimize", "--sync", main_});
    EXPECT_TRUE(WaitFor([&] { return x_.Windows("^Kestrum$").size() == 0; }, 10000)) << "both windows went to the tray";
    Shot("12_in_tray");
    // The notification area, 24 pixels high at the screen's lower right, holds the program's
    // icon alone.
    const QRect screen_area = QGuiApplication::primaryScreen()->geometry();
    x_.Xdotool({"mousemove", QString::number(screen_area.right() - 11), QString::number(screen_area.bottom() - 11),
                "click", "3"});
    QThread::msleep(700);
    Shot("13_tray_menu");
    x_.Keys(QString::fromStdString(AccessKey(kTrayMenu, "Restore")));
    EXPECT_TRUE(WaitFor([&] { return x_.Windows("^Kestrum$").size() >= 2; }, 10000)) << "both windows restored";
    Shot("14_restored");
  }
  Exit();
}

}  // namespace
