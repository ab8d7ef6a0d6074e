// The post-start steps, the unread-messages question, the close query and the shutdown.
#include "organizer/shell/app/session.h"

#include <QCoreApplication>
#include <QString>
#include <QToolButton>

#include <algorithm>
#include <type_traits>

#include "organizer/areas/alarms/alarms_area.h"
#include "organizer/areas/anniversaries/anniversary.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/areas/tasks/task.h"
#include "organizer/reports/reporting.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/user_messages.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/organizer_layout.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/core/date_time.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"

namespace {

// The notebook's area pages: Calendar at 2 up to Expenses at 7.
constexpr int kFirstAreaPage = 2;
constexpr int kLastAreaPage = 7;

// Runs a seam or target that its unit has filled; nothing otherwise.
template <typename... Args>
void Call(const std::function<void(Args...)>& seam, std::type_identity_t<Args>... args) {
  if (seam) seam(args...);
}

QWidget* CommandWindow() {
  return ShellSeams().CommandWindow ? ShellSeams().CommandWindow() : nullptr;
}

std::string Upper(const std::string& text) {
  return QString::fromStdString(text).toUpper().toStdString();
}

// The first area page whose caption equals caption without regard to case; -1 when none.
int FindAreaPage(const std::string& caption) {
  const TPageTabAccess& pages = frmMain->nbMain->PagesTabsList();
  const int last = std::min(kLastAreaPage, pages.Count() - 1);
  for (int page = kFirstAreaPage; page <= last; ++page)
    if (Upper(pages.Strings(page)) == Upper(caption)) return page;
  return -1;
}

void SetFilterButtonGlyphs() {
  TfrmMain& f = *frmMain;
  TdbMod& m = *dbMod;
  SetFilterButtonGlyph(*f.btnExpenseFilter, m.tblExpenseFilter);
  SetFilterButtonGlyph(*f.btnAnniversaryFilter, m.tblAnniversaryFilter);
  SetFilterButtonGlyph(*f.btnPlannerFilter, m.tblPlannerFilter);
  SetFilterButtonGlyph(*f.btnTaskFilter, m.tblTaskFilter);
  SetFilterButtonGlyph(*f.btnContactFilter, m.tblContactFilter);
  SetFilterButtonGlyph(*f.btnEventFilter[0], m.tblEventFilter);
  CopyEventFilterGlyph(f);
}

// The calendar views of DefaultPage 1 to 4.
const char* const kDefaultViews[] = {"Week View", "Work Week View", "Month View", "Year View"};

// Shows the page and view of the user's DefaultPage and the area menu that belongs to it.
void ShowDefaultPage() {
  TTabNoteBook& notebook = *frmMain->nbMain;
  const TShellSeams& seams = ShellSeams();
  const int setting = DefaultPageSetting();
  Call(seams.RunAction, "Day View");
  notebook.SetTabIndex(kFirstAreaPage);
  if (setting >= 1 && setting <= 4) Call(seams.RunAction, kDefaultViews[setting - 1]);
  if (setting >= 5 && setting <= 9) notebook.SetTabIndex(setting - 2);
  if (setting >= 0 && setting <= 4) Call(seams.ShowAreaMenu, kFirstAreaPage);
  if (setting >= 5 && setting <= 9) Call(seams.ShowAreaMenu, setting - 2);
}

// Puts the area pages into the user's saved order ("TabOrder" keys 1 to 6): the page of key
// k changes places with the page at k + 1.
void RestoreTabOrder(const TIniFile& ini) {
  const std::string section = UserSectionName("TabOrder");
  TPageTabAccess& pages = frmMain->nbMain->PagesTabsList();
  for (int k = 1; k <= 6; ++k) {
    const std::string caption = ini.ReadString(section, std::to_string(k), "");
    if (caption.empty()) continue;
    const int page = FindAreaPage(caption);
    if (page >= 0 && page != k + 1 && k + 1 < pages.Count()) pages.Move(page, k + 1);
  }
}

// Loads the plug-ins the user marked for autoload, in the order of their keys, and brings
// the Load and Unload menus up to date.
void LoadAutoloadPlugins(const TIniFile& ini) {
  const std::string section = UserSectionName("AutoLoadPlugins");
  TStringList libraries;
  ini.ReadSection(section, libraries);
  bool loaded = false;
  for (int i = 0; i < libraries.Count(); ++i) {
    const std::string library = libraries[i];
    if (!ini.ReadBool(section, library, false) || !CommandTargets.LoadPlugin) continue;
    CommandTargets.LoadPlugin(library);
    PauseWithMessages(250);
    loaded = true;
  }
  if (loaded) Call(CommandTargets.BuildPluginMenus);
}

}  // namespace

void InstallAreas() {
  InstallCommandWindowSeams();
  InstallCalendarArea();
  InstallExpensesArea();
  InstallContactsArea();
  InstallAlarmsArea();
  InstallTasksArea();
  InstallAnniversariesArea();
  InstallReportingWindow();
  InstallPlannerArea();
}

void FinishStartup(std::unique_ptr<QWidget> splash) {
  const TShellSeams& seams = ShellSeams();
  SetFilterButtonGlyphs();
  ShowDefaultPage();
  const std::string current = Upper(frmMain->nbMain->GetActiveTab());
  const TIniFile ini(Globals.SettingsFile);
  RestoreTabOrder(ini);
  LoadAutoloadPlugins(ini);
  if (const int page = FindAreaPage(current); page >= 0) frmMain->nbMain->SetTabIndex(page);
  Call(CommandTargets.BuildQuickTextMenu);
  if (Globals.ShowMessagesOnStart) Call(seams.RunAction, "My Messages...");
  if (Globals.ShowWhereAmIOnStart) Call(seams.RunAction, "Where Am I...");

  if (QWidget* floater = CommandWindow()) floater->show();
  QCoreApplication::processEvents();
  frmMain->show();
  QCoreApplication::processEvents();
  if (Globals.Magnetic) Call(seams.SnapCommandWindow);
  splash.reset();
  Call(seams.EnableCaptionClock, Globals.ShowDateTimeInCaption);
  Call(seams.RegisterHideShowHotKey);
  if (Globals.StartMinimized) {
    if (QWidget* floater = CommandWindow()) floater->showMinimized();
    frmMain->showMinimized();
  }
  QCoreApplication::processEvents();
  if (Globals.UnreadMessagesPrompt) PromptUnreadMessages();
}

void PromptUnreadMessages() {
  if (HasUnreadMessages(Now()) &&
      MessageDlg("You have unread messages, view them now?", TMsgDlgType::mtConfirmation,
                 mbYes | mbNo, frmMain) == mrYes)
    Call(ShellSeams().RunAction, "My Messages...");
}

void MainFormCloseQuery(bool& CanClose) {
  // A close asked for while the shutdown runs lets it finish.
  if (Globals.ShuttingDown) {
    CanClose = true;
    return;
  }
  if (Globals.PromptOnExit &&
      MessageDlg("Close Kestrum, are you sure?", TMsgDlgType::mtConfirmation, mbYes | mbNo,
                 frmMain) == mrNo) {
    CanClose = false;
    return;
  }
  // The user's "Backup when Kestrum closes": the backup runs while everything is still open,
  // so that its questions can be answered and the settings dialog opened.
  if (TIniFile(Globals.SettingsFile).ReadBool(UserSectionName("Backups"), "BackupOnClose", false))
    Call(CommandTargets.BackupNow);
  CanClose = ShutdownSession();
}

bool ShutdownSession() {
  const TShellSeams& seams = ShellSeams();
  Globals.ShuttingDown = true;
  frmMain->tmrAlarms.stop();
  SetUserConnected(Globals.ResourceID, false);
  frmMain->FreeFrameBitmaps();
  SaveSessionState(*frmMain);
  frmMain->hide();
  Call(seams.EnableCaptionClock, false);
  Call(seams.UnregisterHotKeys);
  QCoreApplication::processEvents();
  Call(CommandTargets.UnloadAllPlugins);
  for (const auto& window : {seams.MyMessagesWindow, seams.WhereAmIWindow})
    if (QWidget* open = window ? window() : nullptr) open->close();
  FinishAlarmsArea();
  CloseDatabase();
  return true;
}
