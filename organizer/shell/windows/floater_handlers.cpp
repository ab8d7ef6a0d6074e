// The command window's handlers: what each action does.
#include <QActionGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include "organizer/areas/contacts/contact_dial.h"
#include "organizer/controls/form_magnet.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/maker_addresses.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_edit_access.h"
#include "organizer/shell/windows/lock_help.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

// Fills handlers_ with one callable per action name, area by area. Small factory lambdas such as
// call, print and delete_all produce the handlers that differ only in target and caption. When a
// command runs, its handler reads the selection or shown date through CommandTargets or host_,
// then passes it to a routine in AreaLinks or CommandTargets; many report through NotAvailable
// when that routine is not set. The actions and the calendar view group must exist before this
// runs, because some handlers take their QAction while binding. Selections and target routines are
// looked up at run time instead.
void TfrmFloater::BindHandlers() {
  auto& a = AreaLinks;
  auto& t = CommandTargets;
  auto& h = handlers_;
  // A routine of another unit: runs it, or says that it is not there yet.
  auto call = [this](const std::function<void()>& f, const char* caption) {
    // The handler keeps a reference to the std::function, not a copy, so a routine installed or
    // cleared after binding is still noticed. The argument must therefore be a lasting
    // std::function<void()> such as a member of AreaLinks. One of another signature would be
    // converted to a temporary that is gone when the command runs. The caption is kept as a bare
    // pointer, so pass a literal.
    return [this, &f, caption] {
      if (f)
        f();
      else
        NotAvailable(caption);
    };
  };
  // A missing selection routine counts as "nothing selected", for which -1 stands here.
  auto selected = [](const std::function<int()>& f) { return f ? f() : -1; };

  // File
  h["acQuickNewCalendar"] = call(a.NewAppointment, "New appointment");
  h["acQuickNewTask"] = call(a.NewTask, "New task");
  h["acQuickNewContact"] = call(t.NewContact, "New contact");
  h["acQuickNewPlanner"] = call(a.NewPlannerEvent, "New planner event");
  h["acQuickNewAnniversary"] = [this] {
    if (!AreaLinks.NewAnniversary) return NotAvailable("New anniversary");
    // The quick command starts from today's month and year, while acAnniversaryNew starts from the
    // month and year on show.
    AreaLinks.NewAnniversary(MonthOf(NowValue()), YearOf(NowValue()));
  };
  h["acQuickNewExpense"] = call(a.NewExpense, "New expense");
  h["acQuickReminder"] = [this] {
    if (!CommandTargets.RunQuickReminder) return NotAvailable("Quick Reminder");
    // The alarm queue is reloaded only when the reminder routine returns true, and only if a
    // reload routine is set.
    if (CommandTargets.RunQuickReminder() && CommandTargets.ReloadAlarmQueue)
      CommandTargets.ReloadAlarmQueue();
  };
  h["acScreenshot"] = [this] { acScreenshotExecute(); };
  h["acBackup"] = [this] {
    // Any answer other than Yes ends here, before it is even checked whether a backup routine
    // exists.
    if (MessageDlg("Backup Kestrum data files now?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes)
      return;
    if (CommandTargets.BackupNow)
      CommandTargets.BackupNow();
    else
      NotAvailable("Backup");
  };
  h["acKestrumExit"] = [this] {
    // close() sends the main window a close event, so its own closing code runs before the window
    // goes.
    if (host_.MainWindow) host_.MainWindow->close();
  };
  // View
  h["acViewMagnet"] = [this] {
    // Globals.Magnetic is the one state that counts. Both magnets and the tick are set from it, so
    // they agree even if the action was run by name and not clicked.
    Globals.Magnetic = !Globals.Magnetic;
    if (host_.Magnet) host_.Magnet->SetActive(Globals.Magnetic);
    magnet->SetActive(Globals.Magnetic);
    actions_["acViewMagnet"]->setChecked(Globals.Magnetic);
    // Snapping makes sense only after switching on; switching off leaves the window where it is.
    if (Globals.Magnetic) magnet->SnapNow();
  };
  h["acViewMyMessages"] = call(t.ShowMyMessages, "My Messages");
  h["acViewWhereAmI"] = call(t.ShowWhereAmI, "Where Am I");
  h["acViewShut"] = call(t.ShowDeskClock, "Shut");
  h["acViewLock"] = [this] {
    // The action's tick follows the lock state, not the click.
    actions_["acViewLock"]->setChecked(!actions_["acViewLock"]->isChecked());
    TIniFile ini(Globals.SettingsFile);
    const std::string section = UserSectionName("Settings");
    // The help is shown until the user opts out: with no stored value the default is true. The key
    // lies in a section of the current user, so each user chooses for himself.
    if (ini.ReadBool(section, "ShowLockHelp", true)) {
      TfrmLockhelp help(host_.MainWindow);
      help.exec();
      // The box is read after the dialog has closed and stored inverted: a ticked box writes
      // false, and the next lock skips the help.
      ini.WriteBool(section, "ShowLockHelp", !help.chkShow->isChecked());
    }
    // This command passes true every time, so it locks and never unlocks. It comes after the modal
    // help, which would otherwise open over an organizer already locked.
    if (CommandTargets.SetLocked)
      CommandTargets.SetLocked(true);
    else
      NotAvailable("Lock");
  };
  h["acCategories"] = call(t.EditCategories, "Categories");
  h["acViewShowAll"] = call(t.ShowAllByCategory, "Show All By Category");
  h["acQuickText"] = call(t.EditQuickTexts, "QuickText");
  h["acPhoneDialer"] = [] { ShowPhoneDialer("Unspecified", ""); };
  h["acAlarms"] = call(t.ShowAlarms, "Alarms");
  h["acViewSettings"] = [this] {
    if (!CommandTargets.RunSettings) return NotAvailable("Settings");
    // The start page is taken and reset before the dialog opens, so a request for a certain page
    // works once, even when the user cancels. With 3 stored, this run opens page 3 and the next
    // one page 0.
    const int page = Globals.SettingsStartPage;
    Globals.SettingsStartPage = 0;
    if (!CommandTargets.RunSettings(page)) return;
    // Only accepted settings get this far. The Tools menu is rebuilt and the tab settings are
    // applied before the organizer is laid out, so the layout sees the new tabs.
    BuildToolsMenu();
    if (host_.ApplyTabSettings) host_.ApplyTabSettings();
    if (host_.LayoutOrganizer) host_.LayoutOrganizer();
  };
  // Calendar
  h["acCalendarNew"] = call(a.NewAppointment, "New appointment");
  // For commands that need a selected appointment. The id is asked for at each run, and a negative
  // one ends the command silently, before the check for a missing routine. As in call, f is held
  // by reference and must outlive the handler.
  auto with_appointment = [this, selected](const std::function<void(int)>& f,
                                           const char* caption) {
    return [this, selected, &f, caption] {
      int id = selected(CommandTargets.SelectedAppointmentID);
      if (id < 0) return;
      if (f)
        f(id);
      else
        NotAvailable(caption);
    };
  };
  h["acCalendarEdit"] = with_appointment(a.EditAppointment, "Edit appointment");
  h["acCalendarDelete"] = with_appointment(t.DeleteAppointment, "Delete appointment");
  h["acCalendarBreak"] = with_appointment(t.BreakRepeatingEvent, "Break");
  h["acCalendarFilter"] = call(a.ShowEventFilter, "Filter");
  // The area number and the id go to the reporting routine together: 1 Calendar, 2 Tasks, 3
  // Contacts, 4 Planner, 5 Anniversary, 6 Expenses. The id rule is copied into the handler and
  // evaluated at run time, so it reflects the selection of that moment. An id of -1 is passed on,
  // not stopped here.
  auto print = [this](int area, std::function<int()> id) {
    return [this, area, id] {
      if (!CommandTargets.ShowReporting) return NotAvailable("Print");
      CommandTargets.ShowReporting(area, id());
    };
  };
  h["acCalendarPrint"] = print(1, [selected] {
    return selected(CommandTargets.SelectedAppointmentID);
  });
  // The area is handed over as text, so the spelling matters: "Anniversary" is singular, "Tasks"
  // and "Expenses" are plural. The handler asks no question of its own.
  auto delete_all = [this](const char* area) {
    return [this, area] {
      if (CommandTargets.DeleteAll)
        CommandTargets.DeleteAll(area);
      else
        NotAvailable("Delete All");
    };
  };
  h["acCalendarDeleteAll"] = delete_all("Calendar");
  // The view actions are bound through their group, so a view added to the group gets its handler
  // here. The object name serves as the key and has to equal the action's name. Inside this loop,
  // a is the action and hides the AreaLinks reference.
  for (QAction* a : calendarViews_->actions())
    h[a->objectName().toStdString()] = [this, a] { CalendarViewChosen(a); };
  // Menu command and toolbar item of the same step share one enum value, so both run the same
  // DateNavigation.
  const std::pair<const char*, TDateStep> steps[] = {
      {"acCalendarMinusYear", TDateStep::MinusYear}, {"acCalendarMinusMonth", TDateStep::MinusMonth},
      {"acCalendarMinusWeek", TDateStep::MinusWeek}, {"acCalendarMinusDay", TDateStep::MinusDay},
      {"acCalendarToday", TDateStep::Today},         {"acCalendarPlusDay", TDateStep::PlusDay},
      {"acCalendarPlusWeek", TDateStep::PlusWeek},   {"acCalendarPlusMonth", TDateStep::PlusMonth},
      {"acCalendarPlusYear", TDateStep::PlusYear},
      {"mnuOperationsYearMinus", TDateStep::MinusYear},
      {"mnuOperationsMonthMinus", TDateStep::MinusMonth},
      {"mnuOperationsWeekMinus", TDateStep::MinusWeek},
      {"mnuOperationsDayMinus", TDateStep::MinusDay}, {"mnuOperationsToday", TDateStep::Today},
      {"mnuOperationsDayPlus", TDateStep::PlusDay}, {"mnuOperationsWeekPlus", TDateStep::PlusWeek},
      {"mnuOperationsMonthPlus", TDateStep::PlusMonth},
      {"mnuOperationsYearPlus", TDateStep::PlusYear}};
  // The step is copied into each handler, because the table is local and gone once binding ends.
  for (const auto& [name, step] : steps) h[name] = [this, step = step] { DateNavigation(step); };
  h["acCalendarCustom"] = [this] { CustomDateNavigation(); };
  h["mnuOperationsCustomDate"] = [this] { CustomDateNavigation(); };
  h["mnuOperationsNew"] = [this] { OperationsAreaAction("New"); };
  h["mnuOperationsEdit"] = [this] { OperationsAreaAction("Edit"); };
  h["mnuOperationsDelete"] = [this] { OperationsAreaAction("Delete"); };
  // Tasks
  h["acTaskNew"] = call(a.NewTask, "New task");
  // Chooses the task list that Edit and Delete work on. It is false only when a completed task is
  // selected and no active one. Active 4 and completed 7 give the active list, active -1 and
  // completed 7 the completed one, and -1 in both the active one.
  auto active_list = [selected] {
    return selected(CommandTargets.SelectedActiveTaskID) != -1 ||
           selected(CommandTargets.SelectedCompletedTaskID) == -1;
  };
  // Unlike with_appointment, this does not stop at an empty selection: the routine is then called
  // with -1 and has to cope with it.
  auto task = [this, selected](const std::function<void(int)>& f, std::function<bool()> active,
                               const char* caption) {
    return [this, selected, &f, active, caption] {
      if (!f) return NotAvailable(caption);
      f(active() ? selected(CommandTargets.SelectedActiveTaskID)
                 : selected(CommandTargets.SelectedCompletedTaskID));
    };
  };
  h["acTaskEdit"] = task(a.EditTask, active_list, "Edit task");
  h["acTaskDelete"] = task(a.DeleteTask, active_list, "Delete task");
  // The commands of the completed list fix the choice to false, so a task selected in the active
  // list cannot be picked by mistake.
  h["acTaskEditComplete"] = task(a.EditTask, [] { return false; }, "Edit task");
  h["acTaskDeleteComplete"] = task(a.DeleteTask, [] { return false; }, "Delete task");
  h["acTaskFilter"] = call(a.ShowTaskFilter, "Filter");
  h["acTaskPrint"] = print(2, [selected] {
    int id = selected(CommandTargets.SelectedActiveTaskID);
    // An active task goes first, then a completed one: -1 and 7 print 7, 4 and 7 print 4.
    return id != -1 ? id : selected(CommandTargets.SelectedCompletedTaskID);
  });
  h["acTaskDeleteAll"] = delete_all("Tasks");
  // Contacts
  h["acContactsNew"] = call(t.NewContact, "New contact");
  h["acContactsEdit"] = call(t.EditContact, "Edit contact");
  h["acContactsDelete"] = call(t.DeleteContact, "Delete contact");
  h["acContactsDeleteAll"] = delete_all("Contacts");
  h["acContactsRefresh"] = [this] {
    // The loader counts from one below the tab index: tab 0 gives -1 and tab 3 gives 2. Without a
    // tab routine the result is -1 as well.
    if (AreaLinks.LoadContactsForLetter)
      AreaLinks.LoadContactsForLetter((host_.LetterTabIndex ? host_.LetterTabIndex() : 0) -
                                           1);
  };
  h["acContactsFilter"] = call(a.ShowContactFilter, "Filter");
  h["acContactsPrint"] = print(3, [selected] {
    return selected(CommandTargets.SelectedContactID);
  });
  h["acContactsShowAll"] = call(t.ShowAllContacts, "Show All");
  for (const char* n :
       {"acContactsSortLastName", "acContactsSortFirstName", "acContactsSortCompanyName"})
    h[n] = [this, a = actions_[n]] { ContactsSortChosen(a); };
  h["acContactsDial"] = [this] {
    if (host_.DialContact) host_.DialContact();
  };
  // Planner
  auto planner_cell_id = [this] {
    std::string hint;
    int tag = -1;
    // -1 stands for no cell, either because the host has no routine or because the pointer is on
    // no valid day. The hint is fetched only because the call returns both.
    if (!host_.PlannerCell || !host_.PlannerCell(hint, tag)) return -1;
    return tag;
  };
  h["acPlannerNew"] = call(a.NewPlannerEvent, "New planner event");
  auto planner_item = [this, planner_cell_id](const std::function<void(int)>& f,
                                              const char* caption) {
    return [this, planner_cell_id, &f, caption] {
      // The highlight decides whether the command runs at all; the id passed on comes from the
      // cell.
      if (Globals.PlannerHighlightMasterID == -1) return;
      if (!f) return NotAvailable(caption);
      f(planner_cell_id());
    };
  };
  h["acPlannerEdit"] = planner_item(a.EditPlannerEvent, "Edit planner event");
  h["acPlannerDelete"] = planner_item(t.DeletePlannerEvent, "Delete planner event");
  h["acPlannerBreak"] = [this, planner_cell_id] {
    if (!CommandTargets.BreakRepeatingPlannerEvent) return NotAvailable("Break");
    CommandTargets.BreakRepeatingPlannerEvent(planner_cell_id());
  };
  h["acPlannerDeleteAll"] = delete_all("Planner");
  h["acPlannerFilter"] = call(a.ShowPlannerFilter, "Filter");
  h["acPlannerPrint"] = print(4, [] { return -1; });
  h["acPlannerClearSelection"] = call(t.ClearPlannerHighlight, "Clear Selection");
  auto planner_year = [this](int step) {
    return [this, step] {
      if (!host_.SetPlannerYear) return;
      // Step 0 means the year of today's date, whatever is shown. Other steps count from the shown
      // year, or from today's if the host cannot tell: 2005 with -1 gives 2004. The parentheses
      // make the step apply to both cases.
      int year = step == 0 ? YearOf(NowValue())
                           : (host_.PlannerYear ? host_.PlannerYear() : YearOf(NowValue())) + step;
      host_.SetPlannerYear(year);
    };
  };
  h["acPlannerCurrentYear"] = planner_year(0);
  h["acPlannerPreviousYear"] = planner_year(-1);
  h["acPlannerNextYear"] = planner_year(1);
  // Anniversaries
  h["acAnniversaryNew"] = [this] {
    if (!AreaLinks.NewAnniversary) return NotAvailable("New anniversary");
    // Month and year fall back to today's date separately, each when its own host routine is
    // absent.
    AreaLinks.NewAnniversary(host_.AnniversaryMonth ? host_.AnniversaryMonth()
                                                         : MonthOf(NowValue()),
                                  host_.AnniversaryYear ? host_.AnniversaryYear()
                                                        : YearOf(NowValue()));
  };
  // Edit and Delete take the master id of the selected row. Print, further down, takes the detail
  // id of the same row. With no row selected the command ends silently.
  auto anniversary_item = [this](const std::function<void(int)>& f, const char* caption) {
    return [this, &f, caption] {
      int master = -1, detail = -1;
      if (!host_.AnniversarySelection || !host_.AnniversarySelection(master, detail)) return;
      if (!f) return NotAvailable(caption);
      f(master);
    };
  };
  h["acAnniversaryEdit"] = anniversary_item(t.EditAnniversary, "Edit anniversary");
  h["acAnniversaryDelete"] = anniversary_item(a.DeleteAnniversary, "Delete anniversary");
  h["acAnniversaryDeleteAll"] = delete_all("Anniversary");
  h["acAnniversaryMonthView"] = [this] { AnniversaryViewChosen(false); };
  h["acAnniversaryZodiacView"] = [this] { AnniversaryViewChosen(true); };
  h["acAnniversaryFilter"] = call(a.ShowAnniversaryFilter, "Filter");
  h["acAnniversaryPrint"] = print(5, [this] {
    int master = -1, detail = -1;
    if (!host_.AnniversarySelection || !host_.AnniversarySelection(master, detail)) return -1;
    return detail;
  });
  auto anniversary_year = [this](int step) {
    return [this, step] {
      if (!host_.SetAnniversaryYear) return;
      int year = step == 0 ? YearOf(NowValue())
                           : (host_.AnniversaryYear ? host_.AnniversaryYear()
                                                    : YearOf(NowValue())) + step;
      host_.SetAnniversaryYear(year);
    };
  };
  h["acAnniversaryCurrentYear"] = anniversary_year(0);
  h["acAnniversaryPreviousYear"] = anniversary_year(-1);
  h["acAnniversaryNextYear"] = anniversary_year(1);
  // Expenses
  h["acExpensesNew"] = call(a.NewExpense, "New expense");
  auto expense = [this](const std::function<void(int)>& f, const char* caption) {
    // The routine receives -1 in place of an id; the selected expense is not looked up here, as
    // Print does.
    return [this, &f, caption] {
      if (f)
        f(-1);
      else
        NotAvailable(caption);
    };
  };
  h["acExpensesEdit"] = expense(a.EditExpense, "Edit expense");
  h["acExpensesDelete"] = expense(a.DeleteExpense, "Delete expense");
  h["acExpensesBreak"] = expense(t.BreakRepeatingExpense, "Break");
  h["acExpensesDeleteAll"] = delete_all("Expenses");
  h["acExpensesFilter"] = call(a.ShowExpenseFilter, "Filter");
  h["acExpensesPrint"] = print(6, [selected] {
    return selected(CommandTargets.SelectedExpenseID);
  });
  // Plugins
  h["acPluginsUnloadCurrentPlugin"] = [this] {
    TTabNoteBook* nb = host_.Notebook;
    if (!nb || nb->TabIndex() < 0) return;
    // The page's hint is its library's file name, which the Load and Unload items carry as
    // their hint: plug-ins without a name, or with the same name, are told apart by it.
    const std::string file = nb->GetPageTabData(nb->TabIndex()).TabHint;
    if (file.empty()) return;
    if (!CommandTargets.UnloadPlugin) return NotAvailable("Unload Current");
    // The page index and file name are taken before the unload call, so the later steps still
    // refer to the page the user saw.
    const int page = nb->TabIndex();
    CommandTargets.UnloadPlugin(file);
    const QList<QAction*> loaders = mnuPluginsLoad->actions(), unloaders = mnuPluginsUnload->actions();
    // The Load and Unload menus run in parallel: entry i of both stands for the same plug-in, and
    // one of the pair is shown. Any change to one menu's order must be made in the other too. The
    // comparison ignores case, as Windows file names do.
    for (int i = 0; i < unloaders.size() && i < loaders.size(); ++i)
      if (QString::fromStdString(ItemHint(unloaders[i])).compare(QString::fromStdString(file), Qt::CaseInsensitive) == 0) {
        loaders[i]->setVisible(true);
        unloaders[i]->setVisible(false);
      }
    // The plug-in is unloaded first, then its page is removed, and only then is a new current tab
    // chosen from the old index.
    nb->PagesTabsList().Delete(page);
    nb->SetTabIndex(TabAfterUnloadCurrent(page));
  };
  h["acPluginsUnloadAllPlugins"] = [this] {
    if (MessageDlg("Unload all plugins?", TMsgDlgType::mtConfirmation, mbOK | mbCancel) !=
        mrOk)
      return;
    if (CommandTargets.UnloadAllPlugins)
      CommandTargets.UnloadAllPlugins();
    else
      NotAvailable("Unload All");
  };
  // Tabs
  auto tab_to = [this](std::function<int(int index, int count)> rule) {
    return [this, rule] {
      TTabNoteBook* nb = host_.Notebook;
      if (!nb) return;
      int target = rule(nb->TabIndex(), nb->PageCount());
      if (target >= 0) nb->SetTabIndex(target);
    };
  };
  h["acTabsFirstTab"] = tab_to([](int, int count) { return FirstTab(count); });
  h["acTabsPreviousTab"] = tab_to([](int index, int) { return PreviousTab(index); });
  h["acTabsNextTab"] = tab_to([](int index, int count) { return NextTab(index, count); });
  h["acTabsLastTab"] = tab_to([](int, int count) { return LastTab(count); });
  auto move_tab = [this](bool up) {
    return [this, up] {
      TTabNoteBook* nb = host_.Notebook;
      if (!nb) return;
      const int index = nb->TabIndex();
      const int target = up ? MoveTabUpTarget(index) : MoveTabDownTarget(index, nb->PageCount());
      if (target < 0) return;
      // The page moves first and is then selected at its new place, so the user stays on the same
      // page.
      nb->PagesTabsList().Move(index, target);
      nb->SetTabIndex(target);
    };
  };
  h["acTabsMoveTabUp"] = move_tab(true);
  h["acTabsMoveTabDown"] = move_tab(false);
  // Help
  h["acHelp"] = [] {
    // The folder and file name are joined without a separator, so Globals.AppDir has to end in
    // one.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Globals.AppDir) +
                                                  "kestrum.chm"));
  };
  h["acHelpBrintova"] = [] { QDesktopServices::openUrl(QUrl(kHomePage)); };
  h["acHelpEmailSupport"] = [] { QDesktopServices::openUrl(QUrl(kSupportMail)); };
  h["acHelpNews"] = call(t.ShowNews, "Latest News");
  h["acHelpAbout"] = call(t.ShowAbout, "About");
  // Edit popup: on the edit it was opened for.
  auto on_edit = [](std::function<void(const TEditAccess&)> f) {
    return [f] {
      // The edit is looked up when the command runs. A null pointer or another kind of widget
      // fails the test and nothing happens; TEditAccess relies on this, since it takes whatever is
      // neither line edit nor plain memo for a rich one.
      if (IsEditControl(Globals.ActiveEdit)) f(TEditAccess{Globals.ActiveEdit});
    };
  };
  h["acEditsUndo"] = on_edit([](const TEditAccess& e) { e.Undo(); });
  h["acEditsCut"] = on_edit([](const TEditAccess& e) { e.Cut(); });
  h["acEditsCopy"] = on_edit([](const TEditAccess& e) { e.Copy(); });
  h["acEditsPaste"] = on_edit([](const TEditAccess& e) { e.Paste(); });
  // Only the selection goes: without one, no character beside the caret is removed.
  h["acEditsDelete"] = on_edit([](const TEditAccess& e) { e.Delete(); });
  h["acEditsSelectAll"] = on_edit([](const TEditAccess& e) { e.SelectAll(); });
  h["acEditsSelectNone"] = on_edit([](const TEditAccess& e) { e.SelectNone(); });
  h["acEditsAddToQuickText"] = on_edit([this](const TEditAccess& e) {
    if (!CommandTargets.AddQuickText) return NotAvailable("Add to QuickText");
    CommandTargets.AddQuickText(e.Selected().toStdString());
    // The menu is rebuilt after the text is added, so that it can list the new entry.
    if (CommandTargets.BuildQuickTextMenu) CommandTargets.BuildQuickTextMenu();
  });
}
