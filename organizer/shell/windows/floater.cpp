// The command window: creation, menus and toolbars, and the handlers of its actions.
#include "organizer/shell/windows/floater.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <filesystem>

#include "organizer/controls/form_magnet.h"
#include "organizer/controls/kw_calendar.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/windows/floater_actions.h"
#include "organizer/shell/windows/floater_edit_access.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/shut.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/gui/access_keys.h"
#include "platform/gui/analog_clock.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/hot_key_manager.h"

// Builds one set of named QActions from specification tables and shares it between the menu bar,
// the docked toolbars and the edit popup, so a change to an action shows wherever it is placed. A
// trigger looks up its name in handlers_, and RunAction enters by the same path from code. What
// the actions can do is read through the callbacks in host_, CommandTargets and AreaLinks and from
// Globals; callbacks that are not set are mostly skipped. Menus refresh enabled states, checks and
// filter icons as they open. Construction must go from actions to menus to toolbars to the clock
// bar, with FormCreate last, because it restores saved visibility and positions onto finished
// widgets.
TfrmFloater* frmFloater = nullptr;

namespace {

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for a
// negative char, which bytes above 127 can be.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Area menus by the caption of their page.
const char* const kAreaCaptions[] = {"CALENDAR", "TASKS", "CONTACTS",
                                     "PLANNER", "ANNIVERSARY", "EXPENSES"};

// The action prefix of an area page's New/Edit/Delete.
std::string AreaActionPrefix(const std::string& caption_upper) {
  // The prefixes have to be spelled out because they do not follow from the captions: "TASKS"
  // gives the singular "acTask", so its New action is "acTaskNew". The caption must already be
  // upper case; an unknown one gives an empty string, which the caller takes as nothing to do.
  if (caption_upper == "CALENDAR") return "acCalendar";
  if (caption_upper == "TASKS") return "acTask";
  if (caption_upper == "CONTACTS") return "acContacts";
  if (caption_upper == "PLANNER") return "acPlanner";
  if (caption_upper == "ANNIVERSARY") return "acAnniversary";
  if (caption_upper == "EXPENSES") return "acExpenses";
  return {};
}

}  // namespace

// A null item and an item without the property both give 0, so 0 cannot be told apart from a
// missing Tag.
int ItemTag(const QAction* item) { return item ? item->property("Tag").toInt() : 0; }
std::string ItemHint(const QAction* item) {
  return item ? item->property("Hint").toString().toStdString() : std::string();
}
// Tag and Hint are dynamic properties, which is how menu items made at run time carry their number
// and text to a shared handler. Unlike the two readers above, this needs a real item.
void SetItemTagHint(QAction* item, int tag, const std::string& hint) {
  item->setProperty("Tag", tag);
  item->setProperty("Hint", QString::fromStdString(hint));
}

TfrmFloater::TfrmFloater(TFloaterHost host, QWidget* parent)
    : QMainWindow(parent), host_(std::move(host)) {
  // Set before anything is built, so that code reached during construction can already find the
  // window through the global.
  frmFloater = this;
  setObjectName("frmFloater");
  setWindowTitle("Kestrum");
  // Showing this window leaves the keyboard focus where it was.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setCentralWidget(new QWidget(this));
  // With a central widget of no height the window consists of its menu bar and toolbar rows, and
  // those are exactly what FitToDock adds up.
  centralWidget()->setFixedHeight(0);
  smtp1.Message = &mail1;
  txtCategoriesPlaceholder = new QLineEdit(this);
  txtCategoriesPlaceholder->setObjectName("txtCategoriesPlaceholder");
  txtCategoriesPlaceholder->hide();
  btnCategoriesPlaceholder = new QPushButton(this);
  btnCategoriesPlaceholder->setObjectName("btnCategoriesPlaceholder");
  btnCategoriesPlaceholder->hide();
  hkeyManager = new THotKeyManager(this);
  connect(hkeyManager, &THotKeyManager::OnHotKey, this, [this](int) { hkeyManagerHotKey(); });
  tmrCaptionTimer.setInterval(1000);
  connect(&tmrCaptionTimer, &QTimer::timeout, this, &TfrmFloater::tmrCaptionTimerTimer);
  magnet = new TFormMagnet(this);
  // Kept off while the window is built and placed; FormCreate switches it to the user's setting at
  // its end.
  magnet->SetActive(false);
  magnet->SetGlue(true);
  magnet->SetFormDragable(false);
  magnet->SetMagnetType(mkOnMoving);
  magnet->SetPower(20);
  magnet->ScreenMagnet() = TScreenMagnet{saFullScreen, 15, true, true, true, true};

  // The order matters: menus and toolbars take their actions from actions_, BuildToolbars fills
  // the Toolbars menu that BuildMenus made, and FormCreate uses the clock, the toolbars and the
  // Plugins and Tools menus.
  BuildActions();
  BuildMenus();
  BuildToolbars();
  BuildTimePicker();
  BuildEditPopup();
  BuildClockToolbar();
  BindHandlers();
  BuildKeyboardAccess();
  FormCreate();

  // Hour and minute are written even when nothing was picked. They then hold -1 for the part not
  // chosen, so a caller has to look at the returned flag first.
  SetTimePickerHandler([this](const QPoint& at, int& hour, int& minute) {
    bool picked = PickTime(at);
    hour = PickedHour;
    minute = PickedMinute;
    return picked;
  });
  SetEditPopupHandler([this](QWidget* edit, const QPoint& at) { PopupEdits(edit, at); });
}

TfrmFloater::~TfrmFloater() {
  // Both handlers capture this window, so they are withdrawn before it goes; a later call through
  // them would reach a destroyed object.
  SetTimePickerHandler({});
  SetEditPopupHandler({});
  UnregisterHotKeys();
  // The comparison leaves the global alone if another command window has taken it over since.
  if (frmFloater == this) frmFloater = nullptr;
}

// The host can supply its own clock. Calendar, captions and date steps take the time from here, so
// they agree with one another.
TDateTime TfrmFloater::NowValue() const { return host_.Now ? host_.Now() : Now(); }

// ---------------------------------------------------------------------------------------
// Construction

void TfrmFloater::BuildActions() {
  // The handler is looked up at the moment of the trigger, not when the action is made, which is
  // why BindHandlers may run later. The name is copied into the lambda as a std::string, and an
  // action without a handler does nothing.
  auto make = [this](const TActionSpec& spec) {
    auto* a = new QAction(QString::fromStdString(spec.Caption), this);
    a->setObjectName(spec.Name);
    a->setIcon(ImageList1().Icon(spec.Image));
    a->setCheckable(spec.Checkable);
    a->setProperty("Tag", spec.Tag);
    a->setProperty("ImageIndex", spec.Image);
    // With an empty hint the tooltip is not set, and Qt then shows one made from the action's
    // text.
    if (*spec.Hint) a->setToolTip(spec.Hint);
    actions_[spec.Name] = a;
    connect(a, &QAction::triggered, this, [this, name = std::string(spec.Name)] {
      auto it = handlers_.find(name);
      if (it != handlers_.end()) it->second();
    });
  };
  for (const auto& spec : FloaterActionSpecs()) make(spec);
  // The items of the Operations bar go into the same map, so they are found, enabled and run by
  // name like the other actions.
  for (const auto& spec : OperationsItemSpecs()) make(spec);
  // A QActionGroup is exclusive by default, so checking one view unchecks the previous one. The
  // order of adding here is also the button order on the Calendar bar.
  calendarViews_ = new QActionGroup(this);
  for (const char* n : {"acCalendarDay", "acCalendarWeek", "acCalendarWorkWeek",
                        "acCalendarMonth", "acCalendarYear"})
    calendarViews_->addAction(actions_[n]);
}

QAction* TfrmFloater::AddAction(QMenu* menu, const std::string& name) {
  // at() throws for an unknown name, so a misspelt entry in a menu list stops construction instead
  // of adding a null action.
  QAction* a = actions_.at(name);
  menu->addAction(a);
  return a;
}

void TfrmFloater::BuildMenus() {
  tbMain = menuBar();
  tbMain->setObjectName("tbMain");
  // The bar must stay inside the window, since FitToDock counts its height and MenuBarKey opens
  // its menus by key.
  tbMain->setNativeMenuBar(false);
  // A null parent puts the menu on the bar itself; otherwise it becomes a submenu of the parent.
  auto menu = [this](QMenu* parent, const char* name, const char* caption) {
    QMenu* m = parent ? parent->addMenu(caption) : tbMain->addMenu(caption);
    m->setObjectName(name);
    return m;
  };
  // An entry beginning with "-" becomes a separator, and the others must be names of existing
  // actions.
  auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (*n == '-')
        m->addSeparator();
      else
        AddAction(m, n);
    }
  };

  TBSubmenuItem1 = menu(nullptr, "TBSubmenuItem1", "File");
  mnuQuickNew = menu(TBSubmenuItem1, "mnuQuickNew", "New Entry");
  mnuQuickNew->setIcon(ImageList1().Icon(TImageIndex::New));
  add(mnuQuickNew, {"acQuickNewCalendar", "acQuickNewTask", "acQuickNewContact",
                    "acQuickNewPlanner", "acQuickNewAnniversary", "acQuickNewExpense", "-",
                    "acQuickReminder"});
  add(TBSubmenuItem1, {"-", "acScreenshot", "acBackup", "-", "acKestrumExit"});
  // Like the other aboutToShow connections below, this brings the enabled states up to date just
  // before the user sees them.
  connect(TBSubmenuItem1, &QMenu::aboutToShow, this, &TfrmFloater::FileMenuPopup);

  TBSubmenuItem3 = menu(nullptr, "TBSubmenuItem3", "View");
  mnuToolbars = menu(TBSubmenuItem3, "mnuToolbars", "Toolbars");
  add(TBSubmenuItem3, {"acViewMagnet", "-", "acViewMyMessages", "acViewWhereAmI", "-",
                       "acViewShut", "acViewLock", "-", "acCategories", "acViewShowAll",
                       "acQuickText", "acPhoneDialer", "acAlarms", "-", "acViewSettings"});

  mnuCalendar = menu(nullptr, "mnuCalendar", "Calendar");
  add(mnuCalendar, {"acCalendarNew", "acCalendarEdit", "acCalendarDelete", "-",
                    "acCalendarBreak", "-", "acCalendarFilter", "acCalendarPrint", "-",
                    "acCalendarDay", "acCalendarWeek", "acCalendarWorkWeek", "acCalendarMonth",
                    "acCalendarYear", "-", "acCalendarDeleteAll"});
  connect(mnuCalendar, &QMenu::aboutToShow, this, &TfrmFloater::UpdateCalendarActions);

  mnuTodo = menu(nullptr, "mnuTodo", "Tasks");
  add(mnuTodo, {"acTaskNew", "-"});
  TBSubmenuItem29 = menu(mnuTodo, "TBSubmenuItem29", "Active Tasks");
  add(TBSubmenuItem29, {"acTaskEdit", "acTaskDelete", "-", "acTaskFilter"});
  TBSubmenuItem27 = menu(mnuTodo, "TBSubmenuItem27", "Completed Tasks");
  add(TBSubmenuItem27, {"acTaskEditComplete", "acTaskDeleteComplete"});
  add(mnuTodo, {"-", "acTaskPrint", "-", "acTaskDeleteAll"});
  // The refresh hangs on the two submenus instead of the Tasks menu, so the selection of a list is
  // asked for when its own submenu opens.
  connect(TBSubmenuItem29, &QMenu::aboutToShow, this, &TfrmFloater::UpdateActiveTaskActions);
  connect(TBSubmenuItem27, &QMenu::aboutToShow, this,
          &TfrmFloater::UpdateCompletedTaskActions);

  mnuContacts = menu(nullptr, "mnuContacts", "Contacts");
  add(mnuContacts, {"acContactsNew", "acContactsEdit", "acContactsDelete", "-",
                    "acContactsRefresh", "acContactsFilter", "acContactsPrint",
                    "acContactsShowAll", "-"});
  mnuContactsSort = menu(mnuContacts, "mnuContactsSort", "Sort");
  add(mnuContactsSort,
      {"acContactsSortLastName", "acContactsSortFirstName", "acContactsSortCompanyName"});
  add(mnuContacts, {"-", "acContactsDeleteAll"});
  connect(mnuContacts, &QMenu::aboutToShow, this, &TfrmFloater::UpdateContactActions);

  mnuPlanner = menu(nullptr, "mnuPlanner", "Planner");
  add(mnuPlanner, {"acPlannerNew", "acPlannerEdit", "acPlannerDelete", "-", "acPlannerFilter",
                   "acPlannerPrint", "-", "acPlannerDeleteAll"});
  connect(mnuPlanner, &QMenu::aboutToShow, this, &TfrmFloater::UpdatePlannerActions);

  mnuAnniversary = menu(nullptr, "mnuAnniversary", "Anniversary");
  add(mnuAnniversary, {"acAnniversaryNew", "acAnniversaryEdit", "acAnniversaryDelete", "-",
                       "acAnniversaryMonthView", "acAnniversaryZodiacView", "-",
                       "acAnniversaryFilter", "acAnniversaryPrint", "-",
                       "acAnniversaryDeleteAll"});
  connect(mnuAnniversary, &QMenu::aboutToShow, this, &TfrmFloater::UpdateAnniversaryActions);

  mnuExpenses = menu(nullptr, "mnuExpenses", "Expenses");
  add(mnuExpenses, {"acExpensesNew", "acExpensesEdit", "acExpensesDelete", "-",
                    "acExpensesBreak", "-", "acExpensesFilter", "acExpensesPrint", "-",
                    "acExpensesDeleteAll"});
  connect(mnuExpenses, &QMenu::aboutToShow, this, &TfrmFloater::UpdateExpenseActions);

  mnuPlugins = menu(nullptr, "mnuPlugins", "Plugins");
  mnuPluginsLoad = menu(mnuPlugins, "mnuPluginsLoad", "Load");
  mnuPluginsUnload = menu(mnuPlugins, "mnuPluginsUnload", "Unload");
  add(mnuPlugins, {"-", "acPluginsUnloadCurrentPlugin", "acPluginsUnloadAllPlugins"});
  connect(mnuPlugins, &QMenu::aboutToShow, this, &TfrmFloater::PluginsMenuPopup);
  // The signal of the menu is used, not one of its items, because items put into it later are
  // covered as well and the slot receives the chosen one.
  connect(mnuPluginsLoad, &QMenu::triggered, this, &TfrmFloater::MenuPluginLoadSelected);
  connect(mnuPluginsUnload, &QMenu::triggered, this, &TfrmFloater::MenuPluginUnloadSelected);

  mnuTabs = menu(nullptr, "mnuTabs", "Tabs");
  add(mnuTabs, {"acTabsFirstTab", "acTabsPreviousTab", "acTabsNextTab", "acTabsLastTab", "-",
                "acTabsMoveTabUp", "acTabsMoveTabDown", "-"});
  connect(mnuTabs, &QMenu::aboutToShow, this, &TfrmFloater::TabsMenuPopup);

  // Stays empty here; BuildToolsMenu fills it from the settings file and can do so again later.
  mnuTools = menu(nullptr, "mnuTools", "Tools");

  TBSubmenuItem4 = menu(nullptr, "TBSubmenuItem4", "Help");
  add(TBSubmenuItem4, {"acHelp", "-", "acHelpBrintova", "acHelpEmailSupport", "acHelpNews",
                       "-", "acHelpAbout"});
}

void TfrmFloater::BuildToolbars() {
  auto bar = [this](const char* name, const char* title) {
    auto* t = new QToolBar(title, this);
    t->setObjectName(name);
    t->setMovable(false);
    t->setFloatable(false);
    t->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, t);
    return t;
  };
  tbView = bar("tbView", "View");
  for (const char* n : {"acViewMagnet", "acViewMyMessages", "acViewWhereAmI", "acViewShut",
                        "acViewLock", "acCategories", "acQuickText", "acPhoneDialer",
                        "acViewSettings"})
    tbView->addAction(actions_[n]);
  tbTabs = bar("tbTabs", "Tabs");
  for (const char* n : {"acTabsFirstTab", "acTabsPreviousTab", "acTabsNextTab",
                        "acTabsLastTab"})
    tbTabs->addAction(actions_[n]);
  tbTabs->addSeparator();
  tbTabs->addAction(actions_["acTabsMoveTabUp"]);
  tbTabs->addAction(actions_["acTabsMoveTabDown"]);
  tbCalendar = bar("tbCalendar", "Calendar");
  for (QAction* a : calendarViews_->actions()) tbCalendar->addAction(a);
  // Starts the second toolbar row. FitToDock counts View, Tabs and Calendar as the first row and
  // Operations and Tools as the second, so a bar moved across this break must be moved there too.
  addToolBarBreak(Qt::TopToolBarArea);
  tbOperations = bar("tbOperations", "Operations");
  tbOperations->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const auto& spec : OperationsItemSpecs()) {
    tbOperations->addAction(actions_[spec.Name]);
    // The reminder action comes from the general table, so it is slipped in by hand after the
    // Delete item, followed by a separator.
    if (std::string(spec.Name) == "mnuOperationsDelete") {
      tbOperations->addAction(actions_["acQuickReminder"]);
      tbOperations->addSeparator();
    }
  }
  tbTools = bar("tbTools", "Tools");
  // Hidden unless the saved settings or the Toolbars menu show it.
  tbTools->hide();

  // Holds the address of the member, not the toolbar it points to, because tbClock is created only
  // later by BuildClockToolbar.
  struct TToggle {
    const char* caption;
    QToolBar** bar;
  };
  for (const TToggle& t : {TToggle{"View", &tbView}, TToggle{"Tabs", &tbTabs},
                           TToggle{"Calendar", &tbCalendar}, TToggle{"Tools", &tbTools},
                           TToggle{"Operations", &tbOperations},
                           TToggle{"Calendar / Clock", &tbClock}}) {
    QAction* a = mnuToolbars->addAction(t.caption);
    a->setCheckable(true);
    // Copied out of the loop variable so that the lambdas keep the member's address and not a
    // reference to the temporary table.
    QToolBar** target = t.bar;
    // The signal triggered comes from a user's choice and not from setChecked, so the
    // synchronising below cannot show or hide a bar.
    connect(a, &QAction::triggered, this, [this, target](bool on) {
      (*target)->setVisible(on);
      FitToDock();
    });
    // The check is read from the toolbar as the menu opens, because a bar can be hidden in other
    // ways, such as by a double click on the clock.
    connect(mnuToolbars, &QMenu::aboutToShow, a,
            [a, target] { a->setChecked(*target && (*target)->isVisible()); });
  }
}

void TfrmFloater::BuildClockToolbar() {
  tbClock = new QToolBar("Calendar / Clock", this);
  tbClock->setObjectName("tbClock");
  // Floating by itself: docks nowhere, keeps its size, has no close button.
  tbClock->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Without an allowed dock area the bar stays a window of its own, and FitToDock accordingly
  // leaves it out of the height.
  tbClock->setAllowedAreas(Qt::NoToolBarArea);
  auto* panel = new QWidget(tbClock);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(2, 2, 2, 2);
  calendar1 = new TKWCalendar(panel);
  calendar1->setObjectName("calendar1");
  // Calendar and clock receive the host's clock when there is one, so they show the same time as
  // NowValue.
  if (host_.Now) calendar1->SetNowFunction(host_.Now);
  calendar1->SetYear(YearOf(NowValue()));
  calendar1->SetMonth(MonthOf(NowValue()));
  calendar1->SetFirstWeekDay(FirstWeekDayOf(DefaultFormatSettings().FirstDayOfWeek));
  calendar1->SetDayWidth(20);
  calendar1->setFixedSize(160, 140);
  clock1 = new TAnalogClock(panel);
  clock1->setObjectName("clock1");
  if (host_.Now) clock1->SetNowFunction(host_.Now);
  clock1->setFixedSize(120, 120);
  row->addWidget(calendar1);
  row->addWidget(clock1);
  tbClock->addWidget(panel);
  tbClock->adjustSize();
  // Fixed after adjustSize, when the hint includes both the calendar and the clock.
  tbClock->setFixedSize(tbClock->sizeHint());
  tbClock->hide();
  connect(clock1, &TAnalogClock::OnSecond, this, &TfrmFloater::clock1Second);
  connect(clock1, &TAnalogClock::OnDblClick, tbClock, &QWidget::hide);
  // Lets eventFilter catch a double click on the calendar and turn it into a jump to today.
  calendar1->installEventFilter(this);
}

void TfrmFloater::BuildTimePicker() {
  mnuTimePicker = new QMenu(this);
  mnuTimePicker->setObjectName("mnuTimePicker");
  mnuTimeMinutes = new QMenu("Minutes", this);
  mnuTimeMinutes->setObjectName("mnuTimeMinutes");
  // There is one minutes menu, shared by the hour items. A minute therefore records just itself;
  // the hour is recorded separately when the submenu opens.
  for (const auto& spec : TimePickerMinuteSpecs()) {
    QAction* a = mnuTimeMinutes->addAction(QString::fromStdString(spec.Caption));
    a->setProperty("Tag", spec.Tag);
    connect(a, &QAction::triggered, this, [this, tag = spec.Tag] { PickedMinute = tag; });
  }
  for (const auto& spec : TimePickerHourSpecs()) {
    QAction* a = mnuTimePicker->addAction(QString::fromStdString(spec.Caption));
    a->setProperty("Tag", spec.Tag);
    a->setMenu(mnuTimeMinutes);
  }
  // Opening the minutes under an hour chooses that hour.
  connect(mnuTimeMinutes, &QMenu::aboutToShow, this, [this] {
    // The active item is the hour the submenu hangs from. With an hour tagged 9 and then a minute
    // tagged 30, PickedHour becomes 9 on opening and PickedMinute 30 on the click. Without an
    // active item the earlier hour stays.
    if (QAction* hour = mnuTimePicker->activeAction()) PickedHour = ItemTag(hour);
  });
  connect(mnuTimePicker, &QMenu::aboutToShow, this, [this] {
    // The value -1 means not chosen; 0 would not do, being a valid hour and minute.
    PickedHour = -1;
    PickedMinute = -1;
  });
}

void TfrmFloater::BuildEditPopup() {
  popupEditsGeneric = new QMenu(this);
  popupEditsGeneric->setObjectName("popupEditsGeneric");
  for (const char* n : {"acEditsUndo", "-", "acEditsCut", "acEditsCopy", "acEditsPaste",
                        "acEditsDelete", "-", "acEditsSelectAll", "acEditsSelectNone", "-",
                        "acEditsAddToQuickText"}) {
    if (*n == '-')
      popupEditsGeneric->addSeparator();
    else
      AddAction(popupEditsGeneric, n);
  }
  mnuEditsQuickText = popupEditsGeneric->addMenu("QuickText");
  mnuEditsQuickText->setObjectName("mnuEditsQuickText");
  // The captions of these items can depend on the time and their enabling on the edit, so they are
  // worked out at each opening.
  connect(mnuEditsQuickText, &QMenu::aboutToShow, this, &TfrmFloater::mnuEditsQuickTextPopup);
  connect(mnuEditsQuickText, &QMenu::triggered, this, &TfrmFloater::QuickTextItemSelected);
}

void TfrmFloater::FormCreate() {
  // Holds back the refit in resizeEvent until the widths and toolbar visibility below are settled.
  sizing_ = false;
  // Owned by the main window: the windowing system keeps it with the main window.
  if (host_.MainWindow) {
    // Asking for winId makes Qt create the native window. Without it windowHandle() could still be
    // null, here or on the main window, and the transient parent could not be set.
    winId();
    host_.MainWindow->winId();
    windowHandle()->setTransientParent(host_.MainWindow->windowHandle());
  }
  // Gives the clock bar its title at once instead of after the first tick.
  clock1Second(NowValue());
  // Toolbar visibility as the user left it.
  TIniFile ini(Globals.SettingsFile);
  // An empty name yields the user's bare section prefix; the toolbar's object name completes it.
  // SaveWindowState forms the names the same way, so renaming a toolbar loses its saved state.
  const std::string prefix = UserSectionName("");
  for (QToolBar* t : {tbView, tbTabs, tbCalendar, tbTools, tbOperations, tbClock}) {
    const std::string section = prefix + t->objectName().toStdString();
    // A toolbar that was not saved before keeps the visibility it was built with.
    if (!ini.SectionExists(section)) continue;
    t->setVisible(ini.ReadBool(section, "Visible", t->isVisible()));
    if (t == tbClock) {
      // The current place serves as the default, so a section without coordinates leaves the clock
      // bar where it is.
      const QPoint place = WindowPlace(*t);
      PlaceWindowAt(*t, {ini.ReadInteger(section, "Left", place.x()), ini.ReadInteger(section, "Top", place.y())});
    }
  }
  // Runs before the window's size and place are worked out, as does the Tools menu, so the bars
  // have their content when FitToDock measures them.
  if (CommandTargets.BuildPluginMenus) CommandTargets.BuildPluginMenus();
  BuildToolsMenu();

  QWidget* main = host_.MainWindow;
  // Sized first: the room the main window leaves above it is this window's own height, not
  // the height a window has before it is laid out.
  resize(ini.ReadInteger(UserSectionName("Floater"), "Width", main ? main->width() : 640), height());
  FitToDock();
  // A main window too high on the screen (a tall one is centred near its top) moves down to
  // leave this window its room above it; it covered this window otherwise.
  if (main) {
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    // The lowest top is the upper edge of the usable screen plus this window's framed height. With
    // the edge at 0 and a height of 120, a main window at 60 moves down to 120 and this window
    // fits at 0.
    const int lowest_top = (screen ? screen->availableGeometry().top() : 0) + frameGeometry().height();
    if (main->y() < lowest_top) main->move(main->x(), lowest_top);
  }
  const int main_left = main ? main->x() : 0;
  const int main_top = main ? main->y() : 0;
  // Sits directly on top of the main window first; that place then becomes the default for the
  // saved coordinates, which win when they exist.
  move(main_left, main_top - frameGeometry().height());
  const QPoint place = WindowPlace(*this);
  PlaceWindowAt(*this, {ini.ReadInteger(UserSectionName("Floater"), "Left", place.x()),
                        ini.ReadInteger(UserSectionName("Floater"), "Top", place.y())});
  // From here on a change of width refits the height.
  sizing_ = true;
  // Switched on after the last move, so the magnet does not take part in the initial placing.
  magnet->SetActive(Globals.Magnetic);
  actions_["acViewMagnet"]->setChecked(Globals.Magnetic);
  // The window previews the keys of all its controls.
  qApp->installEventFilter(this);
}

void TfrmFloater::BuildKeyboardAccess() {
  // The pages turn from the keyboard in both windows (not while a dialog is open).
  const auto pages = [this](const char* name, std::initializer_list<QKeySequence> keys) {
    // Both actions must exist by now, as at() throws otherwise.
    QAction* a = actions_.at(name);
    a->setShortcuts(QList<QKeySequence>(keys));
    // A window shortcut would work just in this window; the application context makes the keys
    // work while the main window has the focus.
    a->setShortcutContext(Qt::ApplicationShortcut);
  };
  pages("acTabsNextTab", {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
  pages("acTabsPreviousTab",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
  GiveAccessKeys(*tbMain);
  KeepAccessKeys(*this);
}

void TfrmFloater::OpenMenuBar(QAction* menu) {
  // A null argument asks for the first visible menu. Items without a menu and area menus hidden by
  // ShowAreaMenu are passed over.
  if (menu == nullptr) {
    for (QAction* a : tbMain->actions())
      if (a->isVisible() && a->menu()) {
        menu = a;
        break;
      }
  }
  if (menu == nullptr) return;
  // The window has to be restored, raised and active before the menu is opened, because the menu
  // takes its further keys through this window.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // Making the item active opens its menu on the bar, as the keyboard would.
  tbMain->setActiveAction(menu);
}

QAction* TfrmFloater::MenuBarItemOfKey(int key) const {
  for (QAction* a : tbMain->actions()) {
    if (!a->isVisible() || !a->menu()) continue;
    // For a text such as "&File" Qt gives the sequence Alt+F. The modifier is removed so that the
    // bare key F can be compared; a text without a mnemonic gives an empty sequence and is
    // skipped. Hidden area menus do not answer to their letter.
    const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
    if (!mnemonic.isEmpty() && (mnemonic[0].key() & ~Qt::KeyboardModifierMask) == key) return a;
  }
  return nullptr;
}

// Called by eventFilter with the top-level window of the widget that got the key. True means the
// key is used up and must not go on to the widget.
bool TfrmFloater::MenuBarKey(QWidget* window, QKeyEvent* key) {
  QWidget* main = host_.MainWindow;
  if (window != this && window != main) return false;
  // While a dialog or an open menu has the keyboard, the keys belong to it.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  if (key->type() == QEvent::KeyPress) {
    // Remembers whether the latest key pressed was Alt without another modifier. Pressing Alt and
    // then F clears the flag again, so letting go of Alt afterwards does not open the menu bar.
    altAlone_ = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
      OpenMenuBar();
      return true;
    }
    // Alt and a menu's letter in the main window open that menu of this window's bar (in
    // this window the menu bar answers them itself).
    if (window == main && key->modifiers() == Qt::AltModifier) {
      if (QAction* menu = MenuBarItemOfKey(key->key())) {
        OpenMenuBar(menu);
        return true;
      }
    }
    return false;
  }
  // Alt pressed and let go alone (in this window by the menu bar itself where the style
  // has it do so).
  if (key->key() != Qt::Key_Alt || !altAlone_) return false;
  // Where the style lets the menu bar react to Alt by itself, handling it here as well would act
  // twice on one key.
  if (window == this && tbMain->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, tbMain))
    return false;
  altAlone_ = false;
  OpenMenuBar();
  return true;
}

// Computes the height from the content and fixes it, so the user can change just the width. A menu
// bar of 22, a first row of 26 and a second of 24 give 72; a row with no visible bar adds nothing.
void TfrmFloater::FitToDock() {
  // A narrow window wraps the menu bar onto more lines, hence the height for the present width. A
  // result of 0 or less means the bar has no such answer, and its size hint is used.
  int h = tbMain->heightForWidth(width());
  if (h <= 0) h = tbMain->sizeHint().height();
  int row1 = 0, row2 = 0;
  // isVisibleTo is used because isVisible would be false for bars of a window that is not shown
  // yet, as during FormCreate.
  for (QToolBar* t : {tbView, tbTabs, tbCalendar})
    if (t->isVisibleTo(this)) row1 = std::max(row1, t->sizeHint().height());
  for (QToolBar* t : {tbOperations, tbTools})
    if (t->isVisibleTo(this)) row2 = std::max(row2, t->sizeHint().height());
  setFixedHeight(h + row1 + row2);
}

void TfrmFloater::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Fixing the height causes another resize event, but at the same width the sum comes out the
  // same and it settles.
  if (sizing_) FitToDock();
}

// ---------------------------------------------------------------------------------------
// Handlers

void TfrmFloater::NotAvailable(const std::string& caption) const {
  // Menu captions may end in dots; "Backup..." would be reported as "Backup".
  std::string name = caption;
  while (!name.empty() && name.back() == '.') name.pop_back();
  MessageDlg("\"" + name + "\" is not available yet.", TMsgDlgType::mtInformation, mbOK);
}

// Gives an empty string without a notebook or with an index outside the pages. That matches no
// area, so callers need no check of their own.
std::string TfrmFloater::CurrentCaptionUpper() const {
  TTabNoteBook* nb = host_.Notebook;
  if (!nb || nb->TabIndex() < 0 || nb->TabIndex() >= nb->PageCount()) return {};
  return Upper(nb->PagesTabsList().Strings(nb->TabIndex()));
}

bool TfrmFloater::CurrentPageHasPlugin() const {
  TTabNoteBook* nb = host_.Notebook;
  if (!nb || nb->TabIndex() < 0 || nb->TabIndex() >= nb->PageCount()) return false;
  // A page with a non-empty TabHint is taken as a plugin's page. The same test is used wherever
  // plugins are told from area pages.
  return !nb->GetPageTabData(nb->TabIndex()).TabHint.empty();
}

// Gives null for an unknown name, whereas indexing actions_ with [] would insert an empty entry.
QAction* TfrmFloater::Action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

// The way for code to run an action by name. Unknown and disabled actions are passed over
// silently; the enabled state is the one last set, so it may need EnableAreaActions beforehand.
void TfrmFloater::RunAction(const std::string& name) {
  QAction* a = Action(name);
  if (a && a->isEnabled()) a->trigger();
}

// Compares the exact caption and runs the first match. The Operations items are not searched.
void TfrmFloater::RunActionByCaption(const std::string& caption) {
  for (const auto& spec : FloaterActionSpecs())
    if (spec.Caption == caption) return RunAction(spec.Name);
}

void TfrmFloater::CalendarViewChosen(QAction* action) {
  // Sets the checks explicitly, so the buttons are right also when the view is chosen by code.
  for (QAction* a : calendarViews_->actions()) a->setChecked(a == action);
  // The Tag is the view's number. It has to be stored before the call below, which takes no
  // argument.
  Globals.CalendarView = ItemTag(action);
  if (host_.ShowCalendarView) host_.ShowCalendarView();
}

void TfrmFloater::ContactsSortChosen(QAction* action) {
  // Stored first, so that the display and the refresh that follow can find the new order in
  // Globals.
  Globals.ContactsSortOrder = ItemTag(action);
  if (AreaLinks.ShowContactSortOrder) AreaLinks.ShowContactSortOrder();
  actions_["acContactsRefresh"]->trigger();
}

// The two view actions act as a pair, one checked and the other not. The headers are told of the
// view before the list is loaded again, for the year the host shows or, without one, the present
// year.
void TfrmFloater::AnniversaryViewChosen(bool zodiac) {
  Globals.DisplayZodiac = zodiac;
  actions_["acAnniversaryMonthView"]->setChecked(!zodiac);
  actions_["acAnniversaryZodiacView"]->setChecked(zodiac);
  if (CommandTargets.ShowAnniversaryHeaders) CommandTargets.ShowAnniversaryHeaders(zodiac);
  if (AreaLinks.LoadAnniversaries)
    AreaLinks.LoadAnniversaries(host_.AnniversaryYear ? host_.AnniversaryYear()
                                                           : YearOf(NowValue()));
}

void TfrmFloater::OperationsAreaAction(const std::string& verb) {
  // A plugin page is left alone even if its caption equals an area's name.
  if (CurrentPageHasPlugin()) return;
  const std::string prefix = AreaActionPrefix(CurrentCaptionUpper());
  // On the Tasks page the verb "New" runs "acTaskNew". A page without a prefix does nothing.
  if (!prefix.empty()) RunAction(prefix + verb);
}

void TfrmFloater::DateNavigation(TDateStep step) {
  const std::string caption = CurrentCaptionUpper();
  // Pages that step by year have actions of their own for it; an empty name means the step has no
  // meaning there. The remaining pages move the calendar date.
  if (StepsByYear(caption)) {
    std::string action = YearActionForStep(caption, step);
    if (!action.empty()) RunAction(action);
    return;
  }
  // Without a date from the host the step starts from now. The present time is passed separately
  // as well, since going to today does not depend on the start.
  TDateTime from = host_.CalendarDate ? host_.CalendarDate() : NowValue();
  TDateTime to = StepCalendarDate(from, step, NowValue());
  if (host_.ShowCalendarDate) host_.ShowCalendarDate(to);
}

void TfrmFloater::CustomDateNavigation() {
  // Pages that step by year have no single day to choose.
  if (StepsByYear(CurrentCaptionUpper())) return;
  TDateTime from = host_.CalendarDate ? host_.CalendarDate() : NowValue();
  QDateTimeEdit picker;
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
  DecodeDate(from, y, m, d);
  DecodeTime(from, hh, mm, ss, ms);
  picker.setDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
  // Taken from the picker and not from the starting value. The picker was given no milliseconds,
  // so comparing with the original could report a change nobody made.
  const QDateTime before = picker.dateTime();
  ShowDatePicker(picker);
  // An unchanged picker counts as cancelled, and the same date chosen again has the same effect.
  if (picker.dateTime() == before) return;
  const QDate date = picker.date();
  // The picker decides the day and the time of day is carried over: starting at 14:30 and choosing
  // 12 May gives 12 May, 14:30.
  TDateTime chosen = EncodeDate(date.year(), date.month(), date.day()) + (from - DateOf(from));
  if (host_.ShowCalendarDate) host_.ShowCalendarDate(chosen);
}

// ---------------------------------------------------------------------------------------
// Routines of other windows

void TfrmFloater::ShowAreaMenu(int page) {
  // A page outside the notebook leaves the caption empty, which hides the six area menus together.
  TTabNoteBook* nb = host_.Notebook;
  std::string caption;
  bool plugin = false;
  if (nb && page >= 0 && page < nb->PageCount()) {
    caption = Upper(nb->PagesTabsList().Strings(page));
    plugin = !nb->GetPageTabData(page).TabHint.empty();
  }
  // Must keep the order of kAreaCaptions, because the loop pairs the two by position. The menu's
  // action is what gets hidden, since making the QMenu itself visible would pop it up.
  QMenu* menus[] = {mnuCalendar, mnuTodo, mnuContacts, mnuPlanner, mnuAnniversary, mnuExpenses};
  for (int i = 0; i < 6; ++i)
    menus[i]->menuAction()->setVisible(!plugin && caption == kAreaCaptions[i]);
}

void TfrmFloater::EnableNavigationItems(bool day, bool year) {
  // Today and the year steps make sense for either kind of page, the finer steps just for pages
  // with a day. With day false and year true these three are enabled and the seven below are not.
  for (const char* n : {"mnuOperationsYearMinus", "mnuOperationsToday", "mnuOperationsYearPlus"})
    actions_[n]->setEnabled(day || year);
  for (const char* n : {"mnuOperationsMonthMinus", "mnuOperationsWeekMinus",
                        "mnuOperationsDayMinus", "mnuOperationsDayPlus", "mnuOperationsWeekPlus",
                        "mnuOperationsMonthPlus", "mnuOperationsCustomDate"})
    actions_[n]->setEnabled(day);
}

void TfrmFloater::EnableCalendarViews(bool enabled) {
  for (QAction* a : calendarViews_->actions()) a->setEnabled(enabled);
}

void TfrmFloater::BuildToolsMenu() {
  // Both are emptied first, so calling this again after the tools have changed replaces the
  // entries instead of adding to them.
  mnuTools->clear();
  tbTools->clear();
  QFileIconProvider icons;
  for (const TToolEntry& e : ReadToolEntries(TIniFile(Globals.SettingsFile))) {
    // A title of "-" stands for a separator in the menu and the toolbar alike.
    if (e.Title == "-") {
      mnuTools->addSeparator();
      tbTools->addSeparator();
      continue;
    }
    const QIcon icon = icons.icon(QFileInfo(QString::fromStdString(e.Application)));
    for (QWidget* target : {static_cast<QWidget*>(mnuTools), static_cast<QWidget*>(tbTools)}) {
      auto* item = new QAction(icon, QString::fromStdString(e.Title), target);
      // The Tag holds the entry's number, by which ToolItemSelected reads the entry again.
      SetItemTagHint(item, e.Number, e.Application);
      item->setToolTip(QString::fromStdString(e.Application));
      connect(item, &QAction::triggered, this, [this, item] { ToolItemSelected(item); });
      target->addAction(item);
    }
  }
  mnuTools->addSeparator();
  QAction* configure = mnuTools->addAction(ImageList1().Icon(TImageIndex::Settings),
                                           "Configure Tools");
  // The number -9999 marks the configuring item and must not be used as the number of a tool.
  SetItemTagHint(configure, -9999, "");
  connect(configure, &QAction::triggered, this, [this, configure] { ToolItemSelected(configure); });
}

void TfrmFloater::ToolItemSelected(QAction* item) {
  const int tag = ItemTag(item);
  if (tag == -9999) {
    // The start page has to be in Globals before the settings handler runs, as the handler is
    // called without arguments.
    Globals.SettingsStartPage = 8;
    handlers_["acViewSettings"]();
    return;
  }
  TToolEntry entry;
  // The entry is read afresh from the settings file, so the command started is the one stored now.
  // If the number no longer exists, nothing is started.
  if (ReadToolEntry(TIniFile(Globals.SettingsFile), tag, entry)) StartTool(entry, StartProgram, OpenDocument);
}

void TfrmFloater::RegisterHideShowHotKey() {
  const int value =
      TIniFile(Globals.SettingsFile).ReadInteger(UserSectionName("General"), "HideShowHotkey", 0);
  // Clearing first makes this usable after a change of settings: the old key is dropped, and a
  // value of 0, also the default, leaves none registered.
  hkeyManager->ClearHotKeys();
  if (value != 0) hkeyManager->AddHotKey(value);
}

void TfrmFloater::UnregisterHotKeys() {
  if (hkeyManager) hkeyManager->ClearHotKeys();
}

// Writes the sections and keys that FormCreate reads, so the two have to change together. The
// height is not saved, since FitToDock works it out.
void TfrmFloater::SaveWindowState() {
  if (!Globals.SaveSizePosition) return;
  TIniFile ini(Globals.SettingsFile);
  const std::string prefix = UserSectionName("");
  for (QToolBar* t : {tbView, tbTabs, tbCalendar, tbTools, tbOperations, tbClock}) {
    const std::string section = prefix + t->objectName().toStdString();
    // isVisible is false for a bar inside a hidden window, so this must run while the command
    // window is still shown.
    ini.WriteBool(section, "Visible", t->isVisible());
    if (t == tbClock) {
      ini.WriteInteger(section, "Left", WindowPlace(*t).x());
      ini.WriteInteger(section, "Top", WindowPlace(*t).y());
    }
  }
  const std::string section = UserSectionName("Floater");
  ini.WriteInteger(section, "Left", WindowPlace(*this).x());
  ini.WriteInteger(section, "Top", WindowPlace(*this).y());
  ini.WriteInteger(section, "Width", width());
}

void TfrmFloater::ShowLockState(bool locked) {
  QAction* a = actions_["acViewLock"];
  a->setChecked(locked);
  a->setToolTip(locked ? "Unlock your PIM" : "Lock your PIM");
}

// ---------------------------------------------------------------------------------------
// Enabling per area

void TfrmFloater::SetFilterImage(const std::string& action, TQvoTable TdbMod::*filter_table) {
  // The table comes as a pointer to a member so that it is looked up only after dbMod is known to
  // exist. Without the data module the filter counts as inactive.
  const bool active = dbMod && IsFilterActive(dbMod->*filter_table);
  const int image = active ? TImageIndex::FilterActive : TImageIndex::FilterInactive;
  actions_[action]->setIcon(ImageList1().Icon(image));
  // Kept in step with the icon, because BuildActions stores the image number of an action in this
  // property too.
  actions_[action]->setProperty("ImageIndex", image);
}

// Takes area names in mixed case, not the upper-case page captions. "Tasks" refreshes both task
// lists, "ActiveTasks" and "CompletedTasks" one of them, and an unknown name does nothing.
void TfrmFloater::EnableAreaActions(const std::string& area) {
  if (area == "Calendar") UpdateCalendarActions();
  if (area == "Tasks" || area == "ActiveTasks") UpdateActiveTaskActions();
  if (area == "Tasks" || area == "CompletedTasks") UpdateCompletedTaskActions();
  if (area == "Contacts") UpdateContactActions();
  if (area == "Planner") UpdatePlannerActions();
  if (area == "Anniversary") UpdateAnniversaryActions();
  if (area == "Expenses") UpdateExpenseActions();
}

void TfrmFloater::UpdateCalendarActions() {
  auto& t = CommandTargets;
  const int id = t.SelectedAppointmentID ? t.SelectedAppointmentID() : -1;
  // A negative ID, also used when no selection callback is set, means no appointment is selected.
  const bool one = id >= 0;
  actions_["acCalendarEdit"]->setEnabled(one);
  actions_["acCalendarDelete"]->setEnabled(one);
  // Repetition belongs to the master event, so the selected ID is first turned into its master's.
  // Breaking is offered just for an event that repeats.
  bool repeats = false;
  if (one && t.EventMasterIDOfDetail && t.IsEventRepeating)
    repeats = t.IsEventRepeating(t.EventMasterIDOfDetail(id));
  actions_["acCalendarBreak"]->setEnabled(one && repeats);
  SetFilterImage("acCalendarFilter", &TdbMod::tblEventFilter);
}

void TfrmFloater::UpdateActiveTaskActions() {
  auto& t = CommandTargets;
  const bool one = (t.SelectedActiveTaskID ? t.SelectedActiveTaskID() : -1) != -1;
  actions_["acTaskEdit"]->setEnabled(one);
  actions_["acTaskDelete"]->setEnabled(one);
  SetFilterImage("acTaskFilter", &TdbMod::tblTaskFilter);
}

void TfrmFloater::UpdateCompletedTaskActions() {
  auto& t = CommandTargets;
  const bool one = (t.SelectedCompletedTaskID ? t.SelectedCompletedTaskID() : -1) != -1;
  actions_["acTaskEditComplete"]->setEnabled(one);
  actions_["acTaskDeleteComplete"]->setEnabled(one);
}

void TfrmFloater::UpdateContactActions() {
  auto& t = CommandTargets;
  // The check follows the stored sort order by comparing Tags, so it is right even if the order
  // was changed elsewhere.
  for (const char* n :
       {"acContactsSortLastName", "acContactsSortFirstName", "acContactsSortCompanyName"})
    actions_[n]->setChecked(ItemTag(actions_[n]) == Globals.ContactsSortOrder);
  const bool one = (t.SelectedContactID ? t.SelectedContactID() : -1) != -1;
  actions_["acContactsEdit"]->setEnabled(one);
  actions_["acContactsDelete"]->setEnabled(one);
  // Dialling needs a selected contact and a phone caption that is not empty.
  actions_["acContactsDial"]->setEnabled(one && host_.Phone1Caption &&
                                         !host_.Phone1Caption().empty());
  SetFilterImage("acContactsFilter", &TdbMod::tblContactFilter);
}

void TfrmFloater::UpdatePlannerActions() {
  // Editing and deleting go by the highlighted master, while breaking goes by the cell the host
  // reports. The two can differ in their enabling.
  const bool highlighted = Globals.PlannerHighlightMasterID != -1;
  for (const char* n : {"acPlannerEdit", "acPlannerDelete", "acPlannerClearSelection"})
    actions_[n]->setEnabled(highlighted);
  std::string hint;
  int tag = -1;
  const bool cell = host_.PlannerCell && host_.PlannerCell(hint, tag);
  // Repetition is recognised by this marker in the cell's hint, so the text must match the one the
  // planner puts there, character for character.
  actions_["acPlannerBreak"]->setEnabled(cell &&
                                         hint.find("(*** Repeating ***) - ") != std::string::npos);
  SetFilterImage("acPlannerFilter", &TdbMod::tblPlannerFilter);
}

void TfrmFloater::UpdateAnniversaryActions() {
  int master = -1, detail = -1;
  // The IDs are not used here; the host's return value alone says whether something is selected.
  const bool one = host_.AnniversarySelection && host_.AnniversarySelection(master, detail);
  actions_["acAnniversaryEdit"]->setEnabled(one);
  actions_["acAnniversaryDelete"]->setEnabled(one);
  actions_["acAnniversaryMonthView"]->setChecked(!Globals.DisplayZodiac);
  actions_["acAnniversaryZodiacView"]->setChecked(Globals.DisplayZodiac);
  SetFilterImage("acAnniversaryFilter", &TdbMod::tblAnniversaryFilter);
}

void TfrmFloater::UpdateExpenseActions() {
  auto& t = CommandTargets;
  const int detail = t.SelectedExpenseID ? t.SelectedExpenseID() : -1;
  // The actions depend on the master found for the selected expense. It stays -1 when the lookup
  // is not set, which disables all three.
  const int master = t.ExpenseMasterIDOfDetail ? t.ExpenseMasterIDOfDetail(detail) : -1;
  actions_["acExpensesEdit"]->setEnabled(master != -1);
  actions_["acExpensesDelete"]->setEnabled(master != -1);
  actions_["acExpensesBreak"]->setEnabled(master != -1 && t.IsExpenseRepeating &&
                                          t.IsExpenseRepeating(master));
  SetFilterImage("acExpensesFilter", &TdbMod::tblExpenseFilter);
}

// ---------------------------------------------------------------------------------------
// Menu pop-ups

int TfrmFloater::PluginMenuIndex(const std::string& caption) const {
  // The position includes hidden items, so it stays valid for a plugin whose Load item is hidden
  // because it is loaded. Case is ignored, and -1 means no such plugin.
  const QList<QAction*> items = mnuPluginsLoad->actions();
  for (int i = 0; i < items.size(); ++i)
    if (PlainCaption(items[i]).compare(QString::fromStdString(caption), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void TfrmFloater::MenuPluginLoadSelected(QAction* item) {
  const std::string file = ItemHint(item);
  if (!CommandTargets.LoadPlugin) return NotAvailable("Plugins");
  // A plugin that is already loaded is not loaded twice.
  if (CommandTargets.IsPluginLoaded && CommandTargets.IsPluginLoaded(file)) return;
  CommandTargets.LoadPlugin(file);
  // A library that did not start keeps its Load item.
  if (CommandTargets.IsPluginLoaded && !CommandTargets.IsPluginLoaded(file)) return;
  // The same position in the Load and Unload menus stands for the same plugin. Items are hidden
  // and not removed for that reason; removing one would shift the pairs.
  const int i = static_cast<int>(mnuPluginsLoad->actions().indexOf(item));
  item->setVisible(false);
  if (i >= 0 && i < mnuPluginsUnload->actions().size())
    mnuPluginsUnload->actions()[i]->setVisible(true);
}

void TfrmFloater::MenuPluginUnloadSelected(QAction* item) {
  TTabNoteBook* nb = host_.Notebook;
  const std::string file = ItemHint(item);
  if (!nb || !CommandTargets.UnloadPlugin) return NotAvailable("Plugins");
  // The page is looked up and the tab to select next is worked out before unloading, while the
  // plugin still has its page and the indexes are still the old ones.
  const int page = CommandTargets.PluginPageIndex ? CommandTargets.PluginPageIndex(file) : -1;
  const int tab = TabAfterUnload(nb->TabIndex(), page);
  if (CommandTargets.IsPluginLoaded && !CommandTargets.IsPluginLoaded(file)) return;
  CommandTargets.UnloadPlugin(file);
  const int i = static_cast<int>(mnuPluginsUnload->actions().indexOf(item));
  item->setVisible(false);
  if (i >= 0 && i < mnuPluginsLoad->actions().size()) mnuPluginsLoad->actions()[i]->setVisible(true);
  // The page goes first and the tab is selected after it, since the index worked out above is
  // meant for the notebook without that page.
  if (page >= 0) nb->PagesTabsList().Delete(page);
  nb->SetTabIndex(tab);
}

void TfrmFloater::FileMenuPopup() {
  actions_["acScreenshot"]->setEnabled(!CurrentPageHasPlugin());
}

void TfrmFloater::PluginsMenuPopup() {
  TTabNoteBook* nb = host_.Notebook;
  // The search begins at page 2, so the first two pages do not count, and it stops at the first
  // plugin found.
  bool any = false;
  if (nb)
    for (int i = 2; i < nb->PageCount() && !any; ++i)
      any = !nb->GetPageTabData(i).TabHint.empty();
  actions_["acPluginsUnloadCurrentPlugin"]->setEnabled(CurrentPageHasPlugin());
  actions_["acPluginsUnloadAllPlugins"]->setEnabled(any);
  mnuPluginsUnload->menuAction()->setEnabled(any);
}

void TfrmFloater::TabsMenuPopup() {
  // Removes just the items added at the previous opening; the fixed actions above them stay. The
  // old items are deleted later, from the event loop, so one still handling its signal is not
  // destroyed under it.
  for (QAction* a : tabItems_) {
    mnuTabs->removeAction(a);
    a->deleteLater();
  }
  tabItems_.clear();
  TTabNoteBook* nb = host_.Notebook;
  if (!nb) return;
  // Page 0 gets no item.
  for (int i = 1; i < nb->PageCount(); ++i) {
    const TPageTabData& data = nb->GetPageTabData(i);
    QAction* a = mnuTabs->addAction(QString::fromStdString(data.Caption));
    if (!data.TabHint.empty()) {
      // A plugin's page borrows the icon of the Load item with the same caption, ignoring case.
      for (QAction* load : mnuPluginsLoad->actions())
        if (PlainCaption(load).compare(QString::fromStdString(data.Caption), Qt::CaseInsensitive) == 0)
          a->setIcon(load->icon());
    }
    connect(a, &QAction::triggered, this, [this, a] {
      TTabNoteBook* book = host_.Notebook;
      // The page is found by caption at the click and not by a remembered index, so pages that
      // were moved meanwhile are still reached. A caption that is gone does nothing.
      const int page = book->PagesTabsList().IndexOf(PlainCaption(a).toStdString());
      if (page >= 0) book->SetTabIndex(page);
    });
    tabItems_.push_back(a);
  }
}

// ---------------------------------------------------------------------------------------
// Time picker, edit popup, QuickText

bool TfrmFloater::PickTime(const QPoint& at) {
  PickedHour = -1;
  PickedMinute = -1;
  // Blocks until the menu closes, by which time the menu's slots have filled in what was chosen.
  mnuTimePicker->exec(at);
  // An hour opened without clicking a minute leaves PickedMinute at -1 and counts as nothing
  // picked.
  return PickedHour != -1 && PickedMinute != -1;
}

void TfrmFloater::PopupEdits(QWidget* edit, const QPoint& global) {
  if (edit) edit->setFocus();
  // Must come before exec, which blocks: the enabled states have to match this edit when the popup
  // appears.
  popupEditsGenericPopup(edit);
  popupEditsGeneric->exec(global);
}

void TfrmFloater::popupEditsGenericPopup(QWidget* focused) {
  // Remembered even when it is not an edit control, so that a QuickText item chosen later does not
  // write into the previous edit.
  Globals.ActiveEdit = focused;
  if (!IsEditControl(focused)) return;
  focused->setFocus();
  const TEditAccess e{focused};
  // A read-only edit still allows copying and selecting; undo, cut, paste and delete need one that
  // can be changed.
  const bool read_only = e.ReadOnly();
  const bool selection = !e.Selected().isEmpty();
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const bool text_on_clipboard = clip && clip->hasText();
  const bool select_all = !e.Text().isEmpty();
  actions_["acEditsUndo"]->setEnabled(e.CanUndo() && !read_only);
  actions_["acEditsCut"]->setEnabled(selection && !read_only);
  actions_["acEditsCopy"]->setEnabled(selection);
  actions_["acEditsPaste"]->setEnabled(text_on_clipboard && !read_only);
  actions_["acEditsDelete"]->setEnabled(selection && !read_only);
  actions_["acEditsSelectAll"]->setEnabled(select_all);
  actions_["acEditsSelectNone"]->setEnabled(select_all && selection);
  actions_["acEditsAddToQuickText"]->setEnabled(selection);
}

void TfrmFloater::mnuEditsQuickTextPopup() {
  const bool read_only =
      IsEditControl(Globals.ActiveEdit) && TEditAccess{Globals.ActiveEdit}.ReadOnly();
  const QList<QAction*> items = mnuEditsQuickText->actions();
  if (items.size() < 2) return;
  // The last item is left out, so it keeps its state and caption even for a read-only edit. With
  // fewer than two items nothing needs doing.
  for (int i = 0; i + 1 < items.size(); ++i) {
    QAction* item = items[i];
    if (item->isSeparator()) continue;
    item->setEnabled(!read_only);
    // An item with Tag 1 holds a date format in its Hint, and its caption is made anew with the
    // present time. The others take the full caption saved at the first opening, because their
    // visible text has since been shortened.
    std::string caption = ItemTag(item) == 1
                              ? FormatDateTime(ItemHint(item), NowValue())
                              : item->property("FullCaption").isValid()
                                    ? item->property("FullCaption").toString().toStdString()
                                    : item->text().toStdString();
    if (!item->property("FullCaption").isValid())
      item->setProperty("FullCaption", QString::fromStdString(caption));
    item->setText(QString::fromStdString(QuickTextCaption(caption, Globals.QuickTextWidth)));
  }
}

void TfrmFloater::QuickTextItemSelected(QAction* item) {
  const int tag = ItemTag(item);
  // This number marks the item that opens the QuickText action instead of inserting text.
  if (tag == -9999) {
    RunAction("acQuickText");
    return;
  }
  if (!IsEditControl(Globals.ActiveEdit)) return;
  // A date item is formatted again at the click, so the text inserted carries the time of the
  // choice and not of the menu's opening. Other items insert their Hint, not the shortened
  // caption.
  const std::string text =
      tag == 1 ? FormatDateTime(ItemHint(item), NowValue()) : ItemHint(item);
  TEditAccess{Globals.ActiveEdit}.ReplaceSelection(QString::fromStdString(text));
}

// ---------------------------------------------------------------------------------------
// Screenshot, clocks, hot key, system commands

void TfrmFloater::acScreenshotExecute() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Lets the wait cursor and pending repaints take effect before the grab keeps the program busy.
  QApplication::processEvents();
  const std::string name = ScreenshotFileName(
      Globals.DataDir, [](const std::string& f) { return std::filesystem::exists(f); });
  // Without a main window there is nothing to grab, and the result is reported as not saved.
  const bool saved =
      host_.MainWindow && host_.MainWindow->grab().save(QString::fromStdString(name), "BMP");
  // Restored before the message appears, or the user would face it with a wait cursor.
  QApplication::restoreOverrideCursor();
  QApplication::processEvents();
  // A file that could not be written is not reported as saved.
  if (saved)
    MessageDlg("Screenshot has been saved to " + name, TMsgDlgType::mtInformation, mbOK);
  else
    MessageDlg("Screenshot could not be saved to " + name, TMsgDlgType::mtError, mbOK);
}

void TfrmFloater::tmrCaptionTimerTimer() {
  // The title is built anew at each tick, so switching the option off removes date and time at the
  // next one.
  std::string caption = "Kestrum";
  if (Globals.ShowDateTimeInCaption) {
    const TDateTime now = NowValue();
    caption += " " + FormatDateTime("ddddd", now) + " - " + FormatDateTime("t", now);
  }
  setWindowTitle(QString::fromStdString(caption));
}

// Called by the clock's signal and once by FormCreate, so tbClock has to exist before either.
void TfrmFloater::clock1Second(TDateTime now) {
  tbClock->setWindowTitle(
      QString::fromStdString(FormatDateTime("ddddd", now) + " - " + FormatDateTime("t", now)));
}

void TfrmFloater::hkeyManagerHotKey() {
  // When this call reports that it dealt with the key, the windows are not toggled as well.
  if (ReturnFromDeskClock()) return;
  QWidget* main = host_.MainWindow;
  // The main window decides which way to toggle; this window does so just when there is no main
  // window.
  const bool minimized = main ? main->isMinimized() : isMinimized();
  if (minimized) {
    if (main) main->showNormal();
    showNormal();
    // The main window is activated last, so it ends up with the keyboard after both are restored.
    if (main) main->activateWindow();
  } else {
    if (main) main->setEnabled(true);
    SysMinimize();
  }
}

void TfrmFloater::SysMinimize() {
  // The main window goes first. When changeEvent then sees this window minimized, it finds the
  // main window minimized already and does nothing more.
  if (host_.MainWindow) host_.MainWindow->showMinimized();
  showMinimized();
}

void TfrmFloater::SysMaximize() {
  QWidget* main = host_.MainWindow;
  if (!main) return;
  // Works as a toggle: a maximized main window goes back to its normal size.
  if (main->isMaximized())
    main->showNormal();
  else
    main->showMaximized();
  // Goes from the outside in, from the frame to the organizer's layout to the plugin pages, so
  // that the inner parts are fitted to the new size.
  if (host_.RepaintFrame) host_.RepaintFrame();
  if (host_.LayoutOrganizer) host_.LayoutOrganizer();
  if (CommandTargets.ResizePluginPages) CommandTargets.ResizePluginPages();
  main->update();
}

void TfrmFloater::SysClose() {
  if (Globals.MinimizeOnClose)
    SysMinimize();
  else
    RunAction("acKestrumExit");
}

void TfrmFloater::closeEvent(QCloseEvent* event) {
  // The command window never closes by itself: its close box is the system Close command.
  event->ignore();
  // Spontaneous events come from the windowing system, such as a click on the close box; a close()
  // from code is just ignored. The command waits until this event is finished, since it may
  // minimize or end the program.
  if (event->spontaneous()) QTimer::singleShot(0, this, &TfrmFloater::SysClose);
}

void TfrmFloater::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // The command window itself is never maximized: the main window is.
  if (windowState() & Qt::WindowMaximized) {
    // Clearing the flag sends another state change, which passes this test without effect. The
    // main window is maximized afterwards, outside the event.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    QTimer::singleShot(0, this, &TfrmFloater::SysMaximize);
  } else if ((windowState() & Qt::WindowMinimized) && host_.MainWindow &&
             !host_.MainWindow->isMinimized()) {
    // Minimizing this window from the task bar takes the main window along.
    host_.MainWindow->showMinimized();
  }
}

// Installed on the application, so it sees the events of both windows and of objects that are not
// widgets; hence the isWidgetType tests before the casts. Returning true keeps an event from its
// receiver.
bool TfrmFloater::eventFilter(QObject* watched, QEvent* event) {
  if (watched == calendar1 && event->type() == QEvent::MouseButtonDblClick) {
    calendar1->GoToToday();
    return true;
  }
  // Alt held for a click (a window manager moves windows so) or while another window took the
  // keyboard is not Alt pressed alone.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ApplicationDeactivate)
    altAlone_ = false;
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
      MenuBarKey(static_cast<QWidget*>(watched)->window(), static_cast<QKeyEvent*>(event)))
    return true;
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Space in this window jumps to the present date, but just while a calendar view is
    // shown. Elsewhere the key goes on to its control.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ShiftModifier &&
        host_.CalendarViewShown && host_.CalendarViewShown()) {
      if (host_.ShowCalendarDate) host_.ShowCalendarDate(NowValue());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
