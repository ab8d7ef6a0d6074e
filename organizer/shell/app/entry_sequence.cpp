// The entry sequence of the organizer program, from its folders to the message loop.
#include "organizer/shell/app/entry_sequence.h"

#include <QApplication>
#include <QCheckBox>
#include <QThread>

#include <filesystem>
#include <memory>

#include "organizer/shell/app/session.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/login.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/password_change.h"
#include "organizer/shell/windows/plugin_host.h"
#include "organizer/shell/windows/program_lock.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/splash_window.h"
#include "organizer/shell/windows/welcome.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator;

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
  return folder;
}

// The folders and files of the installation in program_folder.
void FixFolders(const std::string& program_folder) {
  Globals.AppDir = WithSeparator(program_folder);
  Globals.PluginsDir = Globals.AppDir + "Plugins" + kSeparator;
  Globals.SettingsFile = Globals.AppDir + "Settings.ini";
  Globals.DataDir = Globals.AppDir + "Data" + kSeparator;
  Globals.ReportsDir = Globals.DataDir + "Reports" + kSeparator;
  Globals.ResourceLibrary = Globals.AppDir + "kestrum.rcc";
}

// What the run created, freed in reverse order when it ends (also after an early end). The
// plug-in host goes last: the plug-in windows left in the main window's pages are freed with
// it, before their libraries.
struct TRunObjects {
  std::unique_ptr<TPluginHost> plugins;
  std::unique_ptr<TdbMod> module;
  std::unique_ptr<TfrmMain> main;

  ~TRunObjects() {
    main.reset();
    dbMod = nullptr;
    CommandTargets.SetLocked = nullptr;
  }
};

}  // namespace

int RunKestrum(const std::string& program_folder) {
  TRunObjects run;
  QApplication::setQuitOnLastWindowClosed(false);
  FixFolders(program_folder);

  auto ini = std::make_unique<TIniFile>(Globals.SettingsFile);
  // An empty DatabasePath counts as none: the data folder.
  std::string database_path = ini->ReadString("Settings", "DatabasePath", "");
  if (database_path.empty()) database_path = Globals.DataDir;
  Globals.DatabasePath = WithSeparator(database_path);
  Globals.DatabaseName = ini->ReadString("Settings", "DatabaseName", "Kestrum.qvo");
  const bool show_welcome = ini->ReadBool("Settings", "ShowWelcomeScreen", true);

  const std::string database_file = Globals.DatabasePath + Globals.DatabaseName;
  if (!std::filesystem::is_regular_file(database_file)) {
    MessageDlg("Cannot find Kestrum database\n\n" + database_file, TMsgDlgType::mtError, mbOK);
    return 1;
  }

  if (show_welcome) {
    TfrmWelcome welcome;
    welcome.exec();
    ini->WriteBool("Settings", "ShowWelcomeScreen", !welcome.chkShow->isChecked());
  }

  run.module = std::make_unique<TdbMod>();
  dbMod = run.module.get();
  dbMod->dbMain.SetDirectory(Globals.DatabasePath);
  dbMod->dbMain.SetDataBaseName(Globals.DatabaseName);
  dbMod->dbMain.SetLoginPrompt(false);

  std::string login_name;
  bool change_password = false;
  int login_result = QDialog::Rejected;
  {
    TfrmLogin login;
    login.Tag = 1;
    login_result = login.exec();
    login_name = login.UserId();
    change_password = login.ChangePasswordAfterLogin();
  }
  if (login_result != QDialog::Accepted) {
    MessageDlg("Kestrum login failed", TMsgDlgType::mtInformation, mbOK);
    return 1;
  }

  Globals.ResourceID = ResourceIDOfLogin(login_name);
  if (Globals.ResourceID == -1) {
    MessageDlg("Unspecified error, cannot login", TMsgDlgType::mtError, mbOK);
    return 1;
  }

  if (change_password) {
    TfrmPasswordChange change;
    change.exec();
    QCoreApplication::processEvents();
  }
  if (!dbMod->dbMain.Exclusive()) SetUserConnected(Globals.ResourceID, true);

  auto splash = std::make_unique<TfrmSplash>();
  splash->show();
  QCoreApplication::processEvents();

  ReadUserSettings(*ini);
  ini.reset();

  InstallAreas();
  CommandTargets.SetLocked = SetLocked;
  run.main = std::make_unique<TfrmMain>(*dbMod);
  run.main->OnCloseQuery = [](bool& CanClose) {
    MainFormCloseQuery(CanClose);
    // The running loops end at once: a quit would first ask every window to close, and the
    // command window, which never closes by itself, would refuse it. Before the message loop
    // runs there is nothing to end; the start-up sees the shutdown and does not start it.
    if (CanClose && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
  };
  run.plugins = std::make_unique<TPluginHost>(MainWindowPluginLinks(*run.main));
  run.plugins->InstallCommandTargets();
  if (ShellSeams().CreateCommandWindow) ShellSeams().CreateCommandWindow();
  FinishStartup(std::move(splash));

  // The main window may have closed already while the post-start steps let messages run.
  if (!Globals.ShuttingDown) QApplication::exec();
  return 0;
}
