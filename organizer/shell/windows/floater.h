// TfrmFloater: the command window. A slim top-level window glued above the main window that
// holds the menu bar and the toolbars; every user command of the organizer is one of its
// actions (ac + area + verb), and the main window's buttons and popup menus run the same
// actions. It also lends other windows the time picker popup, the edit popup menu with its
// QuickText submenu, the mail components through which e-mail alarms go out, the hide/show
// hot key and the caption clock, and it carries the floating "Calendar / Clock" toolbar.
//
// What it needs of the main window comes in a TFloaterHost; the routines of the areas are
// reached through AreaLinks and CommandTargets, those of other shell windows through
// CommandTargets. The window exists from start-up to
// the end of the program and refuses to close.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

#include "organizer/shell/windows/floater_rules.h"
#include "platform/core/date_time.h"
#include "platform/core/mail_message.h"
#include "platform/core/smtp_client.h"

class QAction;
class QKeyEvent;
class QActionGroup;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;
class TAnalogClock;
class TFormMagnet;
class THotKeyManager;
class TKWCalendar;
class TTabNoteBook;
class TQvoTable;
class TdbMod;

// What the command window needs of the main window. Every function entry may be left empty:
// a query then answers its "none" value and a command does nothing.
struct TFloaterHost {
  QWidget* MainWindow = nullptr;      // the main window; not owned
  TTabNoteBook* Notebook = nullptr;   // its notebook nbMain; not owned
  TFormMagnet* Magnet = nullptr;      // its form magnet; not owned
  TNowFunction Now;                   // the clock (default: the system's)
  // The current date of the appointment list that feeds the calendar views.
  std::function<TDateTime()> CalendarDate;
  // Shows the date in the calendar area (ShowCalendarDate).
  std::function<void(TDateTime Date)> ShowCalendarDate;
  // One of the calendar view panels (day, week, work week, month, year) is visible.
  std::function<bool()> CalendarViewShown;
  std::function<void()> ShowCalendarView;  // the panels of Globals.CalendarView
  std::function<void()> LayoutOrganizer;
  std::function<void()> ApplyTabSettings;
  std::function<void()> RepaintFrame;  // the skinned frame after a maximize or restore
  // Contacts: the right letter tab's index (0 none, 1..26 A..Z), the first phone label's
  // caption and its click handler (dialing the selected contact).
  std::function<int()> LetterTabIndex;
  std::function<std::string()> Phone1Caption;
  std::function<void()> DialContact;
  // Planner: the year shown and its change (the header shows it, LoadPlanner runs), and the
  // day cell the mouse last passed over: false when none, else its hint and tag.
  std::function<int()> PlannerYear;
  std::function<void(int Year)> SetPlannerYear;
  std::function<bool(std::string& Hint, int& Tag)> PlannerCell;
  // Anniversaries: the year shown, its change (LoadAnniversaries runs), the current month,
  // and the selected row of the current month's list: false when none, else its master and
  // detail IDs.
  std::function<int()> AnniversaryYear;
  std::function<void(int Year)> SetAnniversaryYear;
  std::function<int()> AnniversaryMonth;
  std::function<bool(int& MasterID, int& DetailID)> AnniversarySelection;
};

class TfrmFloater : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window, its menus, toolbars and actions, and places it above the main window
  // (the creation steps). The host must outlive the window.
  explicit TfrmFloater(TFloaterHost host, QWidget* parent = nullptr);
  ~TfrmFloater() override;

  // ---- Actions ----
  // The action of that name ("acCalendarNew", "mnuOperationsToday"), null when none.
  QAction* Action(const std::string& name) const;
  // Runs the action when it exists and is enabled.
  void RunAction(const std::string& name);
  // Runs the action whose caption is given, as the start-up names them ("Day View" ...).
  void RunActionByCaption(const std::string& caption);
  // Brings this window forward and opens menu of its menu bar (the first one shown when
  // null). F10, or Alt pressed and let go alone, does this from this window or the main
  // window, as do Alt and a menu's access key from the main window.
  void OpenMenuBar(QAction* menu = nullptr);

  // ---- Routines other windows call ----
  // Shows only the area menu that belongs to the notebook page (none on a plug-in page).
  void ShowAreaMenu(int page);
  // Operations items: "- Y", "Today", "+ Y" when day or year; the others when day.
  void EnableNavigationItems(bool day, bool year);
  // The five calendar view actions.
  void EnableCalendarViews(bool enabled);
  // Rebuilds the Tools menu and toolbar from the user's tool entries.
  void BuildToolsMenu();
  // Reads "General"/HideShowHotkey and registers it (after removing every hot key).
  void RegisterHideShowHotKey();
  void UnregisterHotKeys();
  // Saves the toolbar positions and the "Floater" place (when SaveSizePosition is set).
  void SaveWindowState();
  // Ticks the lock action when locked ("Unlock your PIM"), else unticks it ("Lock your PIM").
  void ShowLockState(bool locked);
  // The enabling routine of an area menu: "Calendar", "Tasks" (both task menus),
  // "ActiveTasks", "CompletedTasks", "Contacts", "Planner", "Anniversary", "Expenses". The area pop-ups of the main window
  // call the same routines.
  void EnableAreaActions(const std::string& area);
  void UpdateCalendarActions();
  void UpdateActiveTaskActions();
  void UpdateCompletedTaskActions();
  void UpdateContactActions();
  void UpdatePlannerActions();
  void UpdateAnniversaryActions();
  void UpdateExpenseActions();

  // ---- Time picker ----
  // Pops the time menu up at a screen point and waits until it closes; true when an hour and
  // a minute were chosen (then PickedHour and PickedMinute hold them).
  bool PickTime(const QPoint& at);
  int PickedHour = -1;    // 0..23; -1 while no hour was chosen since the popup opened
  int PickedMinute = -1;  // 0, 5 .. 55; -1 while none was chosen

  // ---- Edit popup ----
  // Opens popupEditsGeneric for the edit or memo at a screen point.
  void PopupEdits(QWidget* edit, const QPoint& global);
  // The popup's open event: stores the focused control and sets the items' states.
  void popupEditsGenericPopup(QWidget* focused);
  // The QuickText submenu's open event: enables the entries and renews their captions.
  void mnuEditsQuickTextPopup();
  // A QuickText item was chosen.
  void QuickTextItemSelected(QAction* item);

  // ---- Plug-in menus (their items are made by the plug-in host) ----
  // A Load item chosen (its Hint is the library file): loads it into a new page unless it is
  // loaded; its Load item hides and the Unload item at the same index shows.
  void MenuPluginLoadSelected(QAction* item);
  // An Unload item chosen: unloads the library when loaded, deletes its page and shows the
  // page that was in view (one lower when it lay after the plug-in's page).
  void MenuPluginUnloadSelected(QAction* item);
  // The index of the Load item whose caption equals caption without regard to case, -1 none.
  int PluginMenuIndex(const std::string& caption) const;

  // ---- Handlers with logic of their own ----
  void acScreenshotExecute();
  void ToolItemSelected(QAction* item);
  void DateNavigation(TDateStep step);
  void CustomDateNavigation();
  void tmrCaptionTimerTimer();
  void clock1Second(TDateTime now);
  void hkeyManagerHotKey();
  // System menu commands of the window.
  void SysMinimize();
  void SysMaximize();
  void SysClose();

  // The program starter and the document opener of the tools (tests put their own).
  TProgramStarter StartProgram;
  TDocumentOpener OpenDocument;

  // ---- Components the areas and the other windows reach by name; owned by the window ----
  QMenuBar* tbMain = nullptr;
  QToolBar* tbView = nullptr;
  QToolBar* tbTools = nullptr;
  QToolBar* tbTabs = nullptr;
  QToolBar* tbOperations = nullptr;
  QToolBar* tbCalendar = nullptr;
  QToolBar* tbClock = nullptr;  // "Calendar / Clock", floating
  QMenu* TBSubmenuItem1 = nullptr;  // "File"
  QMenu* mnuQuickNew = nullptr;     // "New Entry"
  QMenu* TBSubmenuItem3 = nullptr;  // "View"
  QMenu* mnuToolbars = nullptr;
  QMenu* mnuCalendar = nullptr;
  QMenu* mnuTodo = nullptr;
  QMenu* TBSubmenuItem29 = nullptr;  // "Active Tasks"
  QMenu* TBSubmenuItem27 = nullptr;  // "Completed Tasks"
  QMenu* mnuContacts = nullptr;
  QMenu* mnuContactsSort = nullptr;
  QMenu* mnuPlanner = nullptr;
  QMenu* mnuAnniversary = nullptr;
  QMenu* mnuExpenses = nullptr;
  QMenu* mnuPlugins = nullptr;
  QMenu* mnuPluginsLoad = nullptr;
  QMenu* mnuPluginsUnload = nullptr;
  QMenu* mnuTabs = nullptr;
  QMenu* mnuTools = nullptr;
  QMenu* TBSubmenuItem4 = nullptr;  // "Help"
  QMenu* mnuTimePicker = nullptr;
  QMenu* mnuTimeMinutes = nullptr;
  QMenu* popupEditsGeneric = nullptr;
  QMenu* mnuEditsQuickText = nullptr;
  TKWCalendar* calendar1 = nullptr;
  TAnalogClock* clock1 = nullptr;
  THotKeyManager* hkeyManager = nullptr;
  TFormMagnet* magnet = nullptr;
  QLineEdit* txtCategoriesPlaceholder = nullptr;
  QPushButton* btnCategoriesPlaceholder = nullptr;
  QTimer tmrCaptionTimer;
  TSmtpClient smtp1;  // its Message is mail1
  TMailMessage mail1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void BuildActions();
  void BuildMenus();
  void BuildToolbars();
  void BuildTimePicker();
  void BuildEditPopup();
  void BuildClockToolbar();
  void BindHandlers();
  QAction* AddAction(QMenu* menu, const std::string& name);
  // Access keys of the menus; Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp turn pages.
  void BuildKeyboardAccess();
  // The shown menu of the menu bar whose access key is key (a Qt::Key); null when none.
  QAction* MenuBarItemOfKey(int key) const;
  // Handles a key event of window that opens the menu bar; true when it did.
  bool MenuBarKey(QWidget* window, QKeyEvent* key);
  // Fits the window to its menu bar and toolbars.
  void FitToDock();
  // The handler of an action whose routine is not built yet: says so plainly.
  void NotAvailable(const std::string& caption) const;
  std::string CurrentCaptionUpper() const;
  bool CurrentPageHasPlugin() const;
  void SetFilterImage(const std::string& action, TQvoTable TdbMod::*filter_table);
  void CalendarViewChosen(QAction* action);
  void ContactsSortChosen(QAction* action);
  void AnniversaryViewChosen(bool zodiac);
  void OperationsAreaAction(const std::string& verb);
  void TabsMenuPopup();
  void PluginsMenuPopup();
  void FileMenuPopup();
  TDateTime NowValue() const;

  TFloaterHost host_;
  bool sizing_ = false;  // false during creation; only then the window follows its dock
  bool altAlone_ = false;  // Alt is down and no other key was pressed since
  std::map<std::string, QAction*> actions_;
  std::map<std::string, std::function<void()>> handlers_;
  QActionGroup* calendarViews_ = nullptr;
  std::vector<QAction*> tabItems_;  // the Tabs menu's page items of the last popup
};

// Menu items made at run time (Tools, QuickText, plug-ins) carry a Tag and a Hint.
int ItemTag(const QAction* item);
std::string ItemHint(const QAction* item);
void SetItemTagHint(QAction* item, int tag, const std::string& hint);

// The command window while it exists; set by its constructor, cleared by its destructor.
extern TfrmFloater* frmFloater;
