// The command window and the main window tied together.
#include "organizer/shell/windows/floater_host.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidgetItem>

#include "organizer/controls/form_magnet.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/windows/backup_command.h"
#include "organizer/shell/windows/categories_edit.h"
#include "organizer/shell/windows/deleteall_confirm.h"
#include "organizer/shell/windows/desk_windows.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/messages_board_commands.h"
#include "organizer/shell/windows/organizer_layout.h"
#include "organizer/shell/windows/quick_text_menu.h"
#include "organizer/shell/windows/settings.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/showallcat.h"
#include "platform/gui/access_keys.h"

// Joins the two windows without making either depend on the other's class. MainWindowHost wraps
// the main window in callbacks for the command window; ConnectCommandWindow sets the links in the
// other direction, fills the area pop-ups and registers the command window in ShellSeams.
// InstallCommandWindowSeams comes first and leaves a creation routine that does both steps when
// called. The callbacks hold references to the windows, so the command window is deleted with its
// main window, and its own end clears the links that point to it.
TFloaterHost MainWindowHost(TfrmMain& m) {
  TFloaterHost h;
  h.MainWindow = &m;
  h.Notebook = m.nbMain;
  h.Magnet = m.magnet;
  h.Now = [&m] { return m.Now(); };
  h.CalendarDate = [&m] { return m.appointList1->CurrentDate(); };
  h.ShowCalendarDate = [](TDateTime date) {
    if (AreaLinks.ShowCalendarDate) AreaLinks.ShowCalendarDate(date);
  };
  h.CalendarViewShown = [&m] {
    // A view may be spread over two panels, so one visible panel is enough. Null panels are
    // skipped.
    for (QWidget* panel : {m.pnlOrganizerDayLeft, m.pnlOrganizerDayRight, m.pnlOrganizerWeekLeft,
                           m.pnlOrganizerWeekRight, m.pnlOrganizerWorkWeek, m.pnlOrganizerMonth,
                           m.pnlOrganizerYearLeft, m.pnlOrganizerYearRight})
      if (panel && panel->isVisible()) return true;
    return false;
  };
  h.ShowCalendarView = [&m] { ShowCalendarView(m); };
  h.LayoutOrganizer = [&m] { LayoutOrganizer(m); };
  h.ApplyTabSettings = [&m] { m.ApplyTabSettings(); };
  h.RepaintFrame = [&m] { m.update(); };
  h.LetterTabIndex = [&m] { return m.alphaTabsRight->TabIndex(); };
  h.Phone1Caption = [&m] { return m.lblContactDetailsPhone1->text().toStdString(); };
  h.DialContact = [&m] { m.lblContactDetailsPhone1Click(); };
  h.PlannerYear = [&m] { return m.planner1->Year(); };
  // The click routine takes a difference, not a year: with 2005 shown, 2007 becomes +2 and 2004
  // becomes -1.
  h.SetPlannerYear = [&m](int year) { m.btnPlannerPrevYearClick(year - m.planner1->Year()); };
  h.PlannerCell = [&m](std::string& hint, int& tag) {
    const int month = m.planner1->HoverMonth, day = m.planner1->HoverDay;
    // Month and day count from 1. Outside these ranges the result is false, and hint and tag stay
    // untouched.
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    hint = m.planner1->Cells[month][day].Hint;
    tag = m.planner1->Cells[month][day].Tag;
    return true;
  };
  h.AnniversaryYear = [&m] { return m.AnniversaryYear; };
  h.SetAnniversaryYear = [&m](int year) { m.btnAnniversaryPrevYearClick(year - m.AnniversaryYear); };
  // The current month list: the one whose header carries the small scroll labels.
  h.AnniversaryMonth = [&m] {
    // The month is read from the label's Tag property. A missing label or property gives 0, and
    // anything outside 1 to 12 falls back to the current month, so the result is always a usable
    // month.
    const int month = m.lblAnniversaryScroll[3] ? m.lblAnniversaryScroll[3]->property("Tag").toInt() : 0;
    return month >= 1 && month <= 12 ? month : MonthOf(m.Now());
  };
  // The month routine is captured as a copy, because h is local and a reference to it would not
  // survive the return.
  h.AnniversarySelection = [&m, month = h.AnniversaryMonth](int& master, int& detail) {
    // Lists are indexed from 0, so March, month 3, is list 2. The row keeps its master and detail
    // ids as text in columns 1 and 2.
    TScrollbarListView* list = m.lvAnniversary[month() - 1];
    QTreeWidgetItem* row = list ? list->Selected() : nullptr;
    if (!row) return false;
    master = row->text(1).toInt();
    detail = row->text(2).toInt();
    return true;
  };
  return h;
}

namespace {

// The items of the main window's area pop-ups: the command window's actions.
void FillAreaPopups(TfrmMain& m, TfrmFloater& f) {
  // A name starting with '-' makes a separator, and an unknown name is left out. The menus receive
  // the command window's own QAction objects, so tick, caption and enabled state are the same
  // everywhere.
  auto fill = [&f](QMenu* menu, std::initializer_list<const char*> names) {
    if (!menu) return;
    for (const char* n : names) {
      if (*n == '-')
        menu->addSeparator();
      else if (QAction* a = f.Action(n))
        menu->addAction(a);
    }
  };
  fill(m.popupCalendar, {"acCalendarNew", "acCalendarEdit", "acCalendarDelete", "-",
                         "acCalendarBreak", "-", "acCalendarFilter", "acCalendarPrint"});
  fill(m.popupTodo, {"acTaskNew", "acTaskEdit", "acTaskDelete", "-", "acTaskFilter",
                     "acTaskPrint"});
  // The completed list has its own Edit and Delete, which act on the completed selection.
  fill(m.popupTodoComplete, {"acTaskNew", "acTaskEditComplete", "acTaskDeleteComplete", "-",
                             "acTaskPrint"});
  fill(m.popupContacts, {"acContactsNew", "acContactsEdit", "acContactsDelete", "-",
                         "acContactsDial", "-", "acContactsFilter", "acContactsPrint"});
  fill(m.popupPlanner, {"acPlannerNew", "acPlannerEdit", "acPlannerDelete", "-",
                        "acPlannerBreak", "acPlannerClearSelection", "-", "acPlannerFilter",
                        "acPlannerPrint"});
  fill(m.popupAnniversary, {"acAnniversaryNew", "acAnniversaryEdit", "acAnniversaryDelete", "-",
                            "acAnniversaryMonthView", "acAnniversaryZodiacView", "-",
                            "acAnniversaryFilter", "acAnniversaryPrint"});
  fill(m.popupExpenses, {"acExpensesNew", "acExpensesEdit", "acExpensesDelete", "-",
                         "acExpensesBreak", "-", "acExpensesFilter", "acExpensesPrint"});
}

}  // namespace

// Needs a fully built command window, since the pop-ups take its actions. The lambdas keep
// references to f, so they are valid only until the destroyed handler below clears them.
void ConnectCommandWindow(TfrmMain& m, TfrmFloater& f) {
  m.CommandLinks.RunAction = [&f](const std::string& name) { f.RunAction(name); };
  m.CommandLinks.PickTime = [](const QPoint& at, int& hour, int& minute) {
    return PickTime(at, hour, minute);
  };
  m.CommandLinks.EnableNavigationItems = [&f](bool day, bool year) {
    f.EnableNavigationItems(day, year);
  };
  m.CommandLinks.EnableCalendarViews = [&f](bool on) { f.EnableCalendarViews(on); };
  m.CommandLinks.EnableAreaActions = [&f](const std::string& area) { f.EnableAreaActions(area); };
  FillAreaPopups(m, f);
  KeepAccessKeys(m);  // the area and tray pop-ups

  TShellSeams& s = ShellSeams();
  s.CommandWindow = [&f]() -> QWidget* { return &f; };
  // This link finds a command by caption, whereas CommandLinks.RunAction above expects its name.
  s.RunAction = [&f](const std::string& caption) { f.RunActionByCaption(caption); };
  s.ShowAreaMenu = [&f](int page) { f.ShowAreaMenu(page); };
  s.SnapCommandWindow = [&f] { f.magnet->SnapNow(); };
  s.EnableCaptionClock = [&f](bool on) {
    if (on) {
      f.tmrCaptionTimer.start();
      // One tick is run at once, so the caption does not wait for the first timer interval.
      f.tmrCaptionTimerTimer();
    } else {
      f.tmrCaptionTimer.stop();
    }
  };
  s.RegisterHideShowHotKey = [&f] { f.RegisterHideShowHotKey(); };
  s.UnregisterHotKeys = [&f] { f.UnregisterHotKeys(); };
  s.SaveCommandWindowPosition = [&f] { f.SaveWindowState(); };
  s.ShowLockState = [&f](bool locked) { f.ShowLockState(locked); };
  s.ClockToolbar = [&f]() -> QWidget* { return f.tbClock; };
  // At this signal the derived part of the command window is already gone, so the handler only
  // clears links and leaves f alone. The loop covers the entries that share one function type; the
  // rest are cleared singly.
  QObject::connect(&f, &QObject::destroyed, [&m] {
    TShellSeams& seams = ShellSeams();
    for (auto* entry : {&seams.SnapCommandWindow, &seams.RegisterHideShowHotKey,
                        &seams.UnregisterHotKeys, &seams.SaveCommandWindowPosition})
      *entry = nullptr;
    seams.CommandWindow = nullptr;
    seams.RunAction = nullptr;
    seams.ShowAreaMenu = nullptr;
    seams.EnableCaptionClock = nullptr;
    seams.ShowLockState = nullptr;
    seams.ClockToolbar = nullptr;
    // Only the address of m is compared, so its links are touched just when it is still the
    // current main window.
    if (frmMain == &m) m.CommandLinks = TCommandLinks();
  });
}

void InstallCommandWindowSeams() {
  InstallCategoryCommands();
  InstallQuickTextCommands();
  InstallMessagesBoardCommands();
  InstallSettingsCommand();
  InstallBackupCommand();
  InstallDeleteAllCommand();
  InstallShowAllByCategoryCommand();
  InstallDeskWindowCommands();
  ShellSeams().CreateCommandWindow = [] {
    // Without a main window there is nothing to attach to, and an existing command window is kept.
    if (!frmMain || frmFloater) return;
    TfrmMain* main = frmMain;
    // The window has no parent; the connection below deletes it. As floater is also that
    // connection's context, the link vanishes if it dies first, and it is not deleted twice.
    auto* floater = new TfrmFloater(MainWindowHost(*main));
    ConnectCommandWindow(*main, *floater);
    // The command window lives as long as its main window.
    QObject::connect(main, &QObject::destroyed, floater, [floater] { delete floater; });
  };
}
