// The command window: creation, menus and toolbars, and the handlers of its actions.
#include "organizer/shell/windows/floater.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <filesystem>

#include "organizer/areas/contacts/contact_dial.h"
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
#include "organizer/shell/windows/lock_help.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/gui/analog_clock.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/hot_key_manager.h"

TfrmFloater* frmFloater = nullptr;

namespace {

// The addresses behind "Kestrum Home Page" and "Email Support".
constexpr const char* kHomePage = "https://kestrum.example.org/";
constexpr const char* kSupportMail = "mailto:support@kestrum.example.org";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Area menus by the caption of their page.
const char* const kAreaCaptions[] = {"CALENDAR", "TASKS", "CONTACTS",
                                     "PLANNER", "ANNIVERSARY", "EXPENSES"};

// The action prefix of an area page's New/Edit/Delete.
std::string AreaActionPrefix(const std::string& caption_upper) {
  if (caption_upper == "CALENDAR") return "acCalendar";
  if (caption_upper == "TASKS") return "acTask";
  if (caption_upper == "CONTACTS") return "acContacts";
  if (caption_upper == "PLANNER") return "acPlanner";
  if (caption_upper == "ANNIVERSARY") return "acAnniversary";
  if (caption_upper == "EXPENSES") return "acExpenses";
  return {};
}

bool IsEditControl(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QTextEdit*>(w);
}

// The few operations the edit popup needs, over the three kinds of edit control.
struct TEditAccess {
  QWidget* w;
  QLineEdit* line() const { return qobject_cast<QLineEdit*>(w); }
  QPlainTextEdit* plain() const { return qobject_cast<QPlainTextEdit*>(w); }
  QTextEdit* rich() const { return qobject_cast<QTextEdit*>(w); }
  bool ReadOnly() const {
    if (line()) return line()->isReadOnly();
    if (plain()) return plain()->isReadOnly();
    return rich()->isReadOnly();
  }
  bool CanUndo() const {
    if (line()) return line()->isUndoAvailable();
    if (plain()) return plain()->document()->isUndoAvailable();
    return rich()->document()->isUndoAvailable();
  }
  QString Selected() const {
    if (line()) return line()->selectedText();
    if (plain()) return plain()->textCursor().selectedText().replace(QChar(0x2029), '\n');
    return rich()->textCursor().selectedText().replace(QChar(0x2029), '\n');
  }
  QString Text() const {
    if (line()) return line()->text();
    if (plain()) return plain()->toPlainText();
    return rich()->toPlainText();
  }
  void Undo() const { line() ? line()->undo() : plain() ? plain()->undo() : rich()->undo(); }
  void Cut() const { line() ? line()->cut() : plain() ? plain()->cut() : rich()->cut(); }
  void Copy() const { line() ? line()->copy() : plain() ? plain()->copy() : rich()->copy(); }
  void Paste() const { line() ? line()->paste() : plain() ? plain()->paste() : rich()->paste(); }
  void SelectAll() const {
    line() ? line()->selectAll() : plain() ? plain()->selectAll() : rich()->selectAll();
  }
  void SelectNone() const {
    if (line()) {
      line()->deselect();
    } else {
      QTextCursor c = plain() ? plain()->textCursor() : rich()->textCursor();
      c.clearSelection();
      plain() ? plain()->setTextCursor(c) : rich()->setTextCursor(c);
    }
  }
  // Replaces the selection at the caret as one undoable step.
  void ReplaceSelection(const QString& text) const {
    if (line()) {
      line()->insert(text);
    } else {
      QTextCursor c = plain() ? plain()->textCursor() : rich()->textCursor();
      c.insertText(text);
    }
  }
  void Delete() const { ReplaceSelection(QString()); }
};

}  // namespace

int ItemTag(const QAction* item) { return item ? item->property("Tag").toInt() : 0; }
std::string ItemHint(const QAction* item) {
  return item ? item->property("Hint").toString().toStdString() : std::string();
}
void SetItemTagHint(QAction* item, int tag, const std::string& hint) {
  item->setProperty("Tag", tag);
  item->setProperty("Hint", QString::fromStdString(hint));
}

TfrmFloater::TfrmFloater(TFloaterHost host, QWidget* parent)
    : QMainWindow(parent), host_(std::move(host)) {
  frmFloater = this;
  setObjectName("frmFloater");
  setWindowTitle("Kestrum");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setCentralWidget(new QWidget(this));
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
  magnet->SetActive(false);
  magnet->SetGlue(true);
  magnet->SetFormDragable(false);
  magnet->SetMagnetType(mkOnMoving);
  magnet->SetPower(20);
  magnet->ScreenMagnet() = TScreenMagnet{saFullScreen, 15, true, true, true, true};

  BuildActions();
  BuildMenus();
  BuildToolbars();
  BuildTimePicker();
  BuildEditPopup();
  BuildClockToolbar();
  BindHandlers();
  FormCreate();

  SetTimePickerHandler([this](const QPoint& at, int& hour, int& minute) {
    bool picked = PickTime(at);
    hour = PickedHour;
    minute = PickedMinute;
    return picked;
  });
  SetEditPopupHandler([this](QWidget* edit, const QPoint& at) { PopupEdits(edit, at); });
}

TfrmFloater::~TfrmFloater() {
  SetTimePickerHandler({});
  SetEditPopupHandler({});
  UnregisterHotKeys();
  if (frmFloater == this) frmFloater = nullptr;
}

TDateTime TfrmFloater::NowValue() const { return host_.Now ? host_.Now() : Now(); }

// ---------------------------------------------------------------------------------------
// Construction

void TfrmFloater::BuildActions() {
  auto make = [this](const TActionSpec& spec) {
    auto* a = new QAction(QString::fromStdString(spec.Caption), this);
    a->setObjectName(spec.Name);
    a->setIcon(ImageList1().Icon(spec.Image));
    a->setCheckable(spec.Checkable);
    a->setProperty("Tag", spec.Tag);
    a->setProperty("ImageIndex", spec.Image);
    if (*spec.Hint) a->setToolTip(spec.Hint);
    actions_[spec.Name] = a;
    connect(a, &QAction::triggered, this, [this, name = std::string(spec.Name)] {
      auto it = handlers_.find(name);
      if (it != handlers_.end()) it->second();
    });
  };
  for (const auto& spec : FloaterActionSpecs()) make(spec);
  for (const auto& spec : OperationsItemSpecs()) make(spec);
  calendarViews_ = new QActionGroup(this);
  for (const char* n : {"acCalendarDay", "acCalendarWeek", "acCalendarWorkWeek",
                        "acCalendarMonth", "acCalendarYear"})
    calendarViews_->addAction(actions_[n]);
}

QAction* TfrmFloater::AddAction(QMenu* menu, const std::string& name) {
  QAction* a = actions_.at(name);
  menu->addAction(a);
  return a;
}

void TfrmFloater::BuildMenus() {
  tbMain = menuBar();
  tbMain->setObjectName("tbMain");
  tbMain->setNativeMenuBar(false);
  auto menu = [this](QMenu* parent, const char* name, const char* caption) {
    QMenu* m = parent ? parent->addMenu(caption) : tbMain->addMenu(caption);
    m->setObjectName(name);
    return m;
  };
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

  mnuTabs = menu(nullptr, "mnuTabs", "Tabs");
  add(mnuTabs, {"acTabsFirstTab", "acTabsPreviousTab", "acTabsNextTab", "acTabsLastTab", "-",
                "acTabsMoveTabUp", "acTabsMoveTabDown", "-"});
  connect(mnuTabs, &QMenu::aboutToShow, this, &TfrmFloater::TabsMenuPopup);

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
  addToolBarBreak(Qt::TopToolBarArea);
  tbOperations = bar("tbOperations", "Operations");
  tbOperations->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const auto& spec : OperationsItemSpecs()) {
    tbOperations->addAction(actions_[spec.Name]);
    if (std::string(spec.Name) == "mnuOperationsDelete") {
      tbOperations->addAction(actions_["acQuickReminder"]);
      tbOperations->addSeparator();
    }
  }
  tbTools = bar("tbTools", "Tools");
  tbTools->hide();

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
    QToolBar** target = t.bar;
    connect(a, &QAction::triggered, this, [this, target](bool on) {
      (*target)->setVisible(on);
      FitToDock();
    });
    connect(mnuToolbars, &QMenu::aboutToShow, a,
            [a, target] { a->setChecked(*target && (*target)->isVisible()); });
  }
}

void TfrmFloater::BuildClockToolbar() {
  tbClock = new QToolBar("Calendar / Clock", this);
  tbClock->setObjectName("tbClock");
  // Floating by itself: docks nowhere, keeps its size, has no close button.
  tbClock->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  tbClock->setAllowedAreas(Qt::NoToolBarArea);
  auto* panel = new QWidget(tbClock);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(2, 2, 2, 2);
  calendar1 = new TKWCalendar(panel);
  calendar1->setObjectName("calendar1");
  if (host_.Now) calendar1->SetNowFunction(host_.Now);
  calendar1->SetYear(YearOf(NowValue()));
  calendar1->SetMonth(MonthOf(NowValue()));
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
  tbClock->setFixedSize(tbClock->sizeHint());
  tbClock->hide();
  connect(clock1, &TAnalogClock::OnSecond, this, &TfrmFloater::clock1Second);
  connect(clock1, &TAnalogClock::OnDblClick, tbClock, &QWidget::hide);
  calendar1->installEventFilter(this);
}

void TfrmFloater::BuildTimePicker() {
  mnuTimePicker = new QMenu(this);
  mnuTimePicker->setObjectName("mnuTimePicker");
  mnuTimeMinutes = new QMenu("Minutes", this);
  mnuTimeMinutes->setObjectName("mnuTimeMinutes");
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
    if (QAction* hour = mnuTimePicker->activeAction()) PickedHour = ItemTag(hour);
  });
  connect(mnuTimePicker, &QMenu::aboutToShow, this, [this] {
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
  connect(mnuEditsQuickText, &QMenu::aboutToShow, this, &TfrmFloater::mnuEditsQuickTextPopup);
  connect(mnuEditsQuickText, &QMenu::triggered, this, &TfrmFloater::QuickTextItemSelected);
}

void TfrmFloater::FormCreate() {
  sizing_ = false;
  // Owned by the main window: the windowing system keeps it with the main window.
  if (host_.MainWindow) {
    winId();
    host_.MainWindow->winId();
    windowHandle()->setTransientParent(host_.MainWindow->windowHandle());
  }
  clock1Second(NowValue());
  // Toolbar visibility as the user left it.
  TIniFile ini(Globals.SettingsFile);
  const std::string prefix = UserSectionName("");
  for (QToolBar* t : {tbView, tbTabs, tbCalendar, tbTools, tbOperations, tbClock}) {
    const std::string section = prefix + t->objectName().toStdString();
    if (!ini.SectionExists(section)) continue;
    t->setVisible(ini.ReadBool(section, "Visible", t->isVisible()));
    if (t == tbClock)
      t->move(ini.ReadInteger(section, "Left", t->x()), ini.ReadInteger(section, "Top", t->y()));
  }
  if (CommandTargets.BuildPluginMenus) CommandTargets.BuildPluginMenus();
  BuildToolsMenu();

  QWidget* main = host_.MainWindow;
  const int main_left = main ? main->x() : 0;
  const int main_top = main ? main->y() : 0;
  const int main_width = main ? main->width() : 640;
  resize(ini.ReadInteger(UserSectionName("Floater"), "Width", main_width), height());
  FitToDock();
  move(ini.ReadInteger(UserSectionName("Floater"), "Left", main_left),
       ini.ReadInteger(UserSectionName("Floater"), "Top", main_top - frameGeometry().height()));
  sizing_ = true;
  magnet->SetActive(Globals.Magnetic);
  actions_["acViewMagnet"]->setChecked(Globals.Magnetic);
  // The window previews the keys of all its controls.
  qApp->installEventFilter(this);
}

void TfrmFloater::FitToDock() {
  int h = tbMain->heightForWidth(width());
  if (h <= 0) h = tbMain->sizeHint().height();
  int row1 = 0, row2 = 0;
  for (QToolBar* t : {tbView, tbTabs, tbCalendar})
    if (t->isVisibleTo(this)) row1 = std::max(row1, t->sizeHint().height());
  for (QToolBar* t : {tbOperations, tbTools})
    if (t->isVisibleTo(this)) row2 = std::max(row2, t->sizeHint().height());
  setFixedHeight(h + row1 + row2);
}

void TfrmFloater::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (sizing_) FitToDock();
}

// ---------------------------------------------------------------------------------------
// Handlers

void TfrmFloater::NotAvailable(const std::string& caption) const {
  std::string name = caption;
  while (!name.empty() && name.back() == '.') name.pop_back();
  MessageDlg("\"" + name + "\" is not available yet.", TMsgDlgType::mtInformation, mbOK);
}

std::string TfrmFloater::CurrentCaptionUpper() const {
  TTabNoteBook* nb = host_.Notebook;
  if (!nb || nb->TabIndex() < 0 || nb->TabIndex() >= nb->PageCount()) return {};
  return Upper(nb->PagesTabsList().Strings(nb->TabIndex()));
}

bool TfrmFloater::CurrentPageHasPlugin() const {
  TTabNoteBook* nb = host_.Notebook;
  if (!nb || nb->TabIndex() < 0 || nb->TabIndex() >= nb->PageCount()) return false;
  return !nb->GetPageTabData(nb->TabIndex()).TabHint.empty();
}

void TfrmFloater::BindHandlers() {
  auto& a = AreaLinks;
  auto& t = CommandTargets;
  auto& h = handlers_;
  // A routine of another unit: runs it, or says that it is not there yet.
  auto call = [this](const std::function<void()>& f, const char* caption) {
    return [this, &f, caption] {
      if (f)
        f();
      else
        NotAvailable(caption);
    };
  };
  auto selected = [](const std::function<int()>& f) { return f ? f() : -1; };

  // File
  h["acQuickNewCalendar"] = call(a.NewAppointment, "New appointment");
  h["acQuickNewTask"] = call(a.NewTask, "New task");
  h["acQuickNewContact"] = call(t.NewContact, "New contact");
  h["acQuickNewPlanner"] = call(a.NewPlannerEvent, "New planner event");
  h["acQuickNewAnniversary"] = [this] {
    if (!AreaLinks.NewAnniversary) return NotAvailable("New anniversary");
    AreaLinks.NewAnniversary(MonthOf(NowValue()), YearOf(NowValue()));
  };
  h["acQuickNewExpense"] = call(a.NewExpense, "New expense");
  h["acQuickReminder"] = [this] {
    if (!CommandTargets.RunQuickReminder) return NotAvailable("Quick Reminder");
    if (CommandTargets.RunQuickReminder() && CommandTargets.ReloadAlarmQueue)
      CommandTargets.ReloadAlarmQueue();
  };
  h["acScreenshot"] = [this] { acScreenshotExecute(); };
  h["acBackup"] = [this] {
    if (MessageDlg("Backup Kestrum data files now?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes)
      return;
    if (CommandTargets.BackupNow)
      CommandTargets.BackupNow();
    else
      NotAvailable("Backup");
  };
  h["acKestrumExit"] = [this] {
    if (host_.MainWindow) host_.MainWindow->close();
  };
  // View
  h["acViewMagnet"] = [this] {
    Globals.Magnetic = !Globals.Magnetic;
    if (host_.Magnet) host_.Magnet->SetActive(Globals.Magnetic);
    magnet->SetActive(Globals.Magnetic);
    actions_["acViewMagnet"]->setChecked(Globals.Magnetic);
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
    if (ini.ReadBool(section, "ShowLockHelp", true)) {
      TfrmLockhelp help(host_.MainWindow);
      help.exec();
      ini.WriteBool(section, "ShowLockHelp", !help.chkShow->isChecked());
    }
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
    const int page = Globals.SettingsStartPage;
    Globals.SettingsStartPage = 0;
    if (!CommandTargets.RunSettings(page)) return;
    BuildToolsMenu();
    if (host_.ApplyTabSettings) host_.ApplyTabSettings();
    if (host_.LayoutOrganizer) host_.LayoutOrganizer();
  };
  // Calendar
  h["acCalendarNew"] = call(a.NewAppointment, "New appointment");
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
  auto print = [this](int area, std::function<int()> id) {
    return [this, area, id] {
      if (!CommandTargets.ShowReporting) return NotAvailable("Print");
      CommandTargets.ShowReporting(area, id());
    };
  };
  h["acCalendarPrint"] = print(1, [selected] {
    return selected(CommandTargets.SelectedAppointmentID);
  });
  auto delete_all = [this](const char* area) {
    return [this, area] {
      if (CommandTargets.DeleteAll)
        CommandTargets.DeleteAll(area);
      else
        NotAvailable("Delete All");
    };
  };
  h["acCalendarDeleteAll"] = delete_all("Calendar");
  for (QAction* a : calendarViews_->actions())
    h[a->objectName().toStdString()] = [this, a] { CalendarViewChosen(a); };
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
  for (const auto& [name, step] : steps) h[name] = [this, step = step] { DateNavigation(step); };
  h["acCalendarCustom"] = [this] { CustomDateNavigation(); };
  h["mnuOperationsCustomDate"] = [this] { CustomDateNavigation(); };
  h["mnuOperationsNew"] = [this] { OperationsAreaAction("New"); };
  h["mnuOperationsEdit"] = [this] { OperationsAreaAction("Edit"); };
  h["mnuOperationsDelete"] = [this] { OperationsAreaAction("Delete"); };
  // Tasks
  h["acTaskNew"] = call(a.NewTask, "New task");
  auto active_list = [selected] {
    return selected(CommandTargets.SelectedActiveTaskID) != -1 ||
           selected(CommandTargets.SelectedCompletedTaskID) == -1;
  };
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
  h["acTaskEditComplete"] = task(a.EditTask, [] { return false; }, "Edit task");
  h["acTaskDeleteComplete"] = task(a.DeleteTask, [] { return false; }, "Delete task");
  h["acTaskFilter"] = call(a.ShowTaskFilter, "Filter");
  h["acTaskPrint"] = print(2, [selected] {
    int id = selected(CommandTargets.SelectedActiveTaskID);
    return id != -1 ? id : selected(CommandTargets.SelectedCompletedTaskID);
  });
  h["acTaskDeleteAll"] = delete_all("Tasks");
  // Contacts
  h["acContactsNew"] = call(t.NewContact, "New contact");
  h["acContactsEdit"] = call(t.EditContact, "Edit contact");
  h["acContactsDelete"] = call(t.DeleteContact, "Delete contact");
  h["acContactsDeleteAll"] = delete_all("Contacts");
  h["acContactsRefresh"] = [this] {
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
    if (!host_.PlannerCell || !host_.PlannerCell(hint, tag)) return -1;
    return tag;
  };
  h["acPlannerNew"] = call(a.NewPlannerEvent, "New planner event");
  auto planner_item = [this, planner_cell_id](const std::function<void(int)>& f,
                                              const char* caption) {
    return [this, planner_cell_id, &f, caption] {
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
    AreaLinks.NewAnniversary(host_.AnniversaryMonth ? host_.AnniversaryMonth()
                                                         : MonthOf(NowValue()),
                                  host_.AnniversaryYear ? host_.AnniversaryYear()
                                                        : YearOf(NowValue()));
  };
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
    const int i = PluginMenuIndex(nb->PagesTabsList().Strings(nb->TabIndex()));
    if (i == -1) return;
    if (!CommandTargets.UnloadPlugin) return NotAvailable("Unload Current");
    const int page = nb->TabIndex();
    CommandTargets.UnloadPlugin(ItemHint(mnuPluginsUnload->actions()[i]));
    mnuPluginsLoad->actions()[i]->setVisible(true);
    mnuPluginsUnload->actions()[i]->setVisible(false);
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
      nb->PagesTabsList().Move(index, target);
      nb->SetTabIndex(target);
    };
  };
  h["acTabsMoveTabUp"] = move_tab(true);
  h["acTabsMoveTabDown"] = move_tab(false);
  // Help
  h["acHelp"] = [] {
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
      if (IsEditControl(Globals.ActiveEdit)) f(TEditAccess{Globals.ActiveEdit});
    };
  };
  h["acEditsUndo"] = on_edit([](const TEditAccess& e) { e.Undo(); });
  h["acEditsCut"] = on_edit([](const TEditAccess& e) { e.Cut(); });
  h["acEditsCopy"] = on_edit([](const TEditAccess& e) { e.Copy(); });
  h["acEditsPaste"] = on_edit([](const TEditAccess& e) { e.Paste(); });
  h["acEditsDelete"] = on_edit([](const TEditAccess& e) { e.Delete(); });
  h["acEditsSelectAll"] = on_edit([](const TEditAccess& e) { e.SelectAll(); });
  h["acEditsSelectNone"] = on_edit([](const TEditAccess& e) { e.SelectNone(); });
  h["acEditsAddToQuickText"] = on_edit([this](const TEditAccess& e) {
    if (!CommandTargets.AddQuickText) return NotAvailable("Add to QuickText");
    CommandTargets.AddQuickText(e.Selected().toStdString());
    if (CommandTargets.BuildQuickTextMenu) CommandTargets.BuildQuickTextMenu();
  });
}

QAction* TfrmFloater::Action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TfrmFloater::RunAction(const std::string& name) {
  QAction* a = Action(name);
  if (a && a->isEnabled()) a->trigger();
}

void TfrmFloater::RunActionByCaption(const std::string& caption) {
  for (const auto& spec : FloaterActionSpecs())
    if (spec.Caption == caption) return RunAction(spec.Name);
}

void TfrmFloater::CalendarViewChosen(QAction* action) {
  for (QAction* a : calendarViews_->actions()) a->setChecked(a == action);
  Globals.CalendarView = ItemTag(action);
  if (host_.ShowCalendarView) host_.ShowCalendarView();
}

void TfrmFloater::ContactsSortChosen(QAction* action) {
  Globals.ContactsSortOrder = ItemTag(action);
  if (AreaLinks.ShowContactSortOrder) AreaLinks.ShowContactSortOrder();
  actions_["acContactsRefresh"]->trigger();
}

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
  if (CurrentPageHasPlugin()) return;
  const std::string prefix = AreaActionPrefix(CurrentCaptionUpper());
  if (!prefix.empty()) RunAction(prefix + verb);
}

void TfrmFloater::DateNavigation(TDateStep step) {
  const std::string caption = CurrentCaptionUpper();
  if (StepsByYear(caption)) {
    std::string action = YearActionForStep(caption, step);
    if (!action.empty()) RunAction(action);
    return;
  }
  TDateTime from = host_.CalendarDate ? host_.CalendarDate() : NowValue();
  TDateTime to = StepCalendarDate(from, step, NowValue());
  if (host_.ShowCalendarDate) host_.ShowCalendarDate(to);
}

void TfrmFloater::CustomDateNavigation() {
  if (StepsByYear(CurrentCaptionUpper())) return;
  TDateTime from = host_.CalendarDate ? host_.CalendarDate() : NowValue();
  QDateTimeEdit picker;
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
  DecodeDate(from, y, m, d);
  DecodeTime(from, hh, mm, ss, ms);
  picker.setDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
  const QDateTime before = picker.dateTime();
  ShowDatePicker(picker);
  if (picker.dateTime() == before) return;
  const QDate date = picker.date();
  TDateTime chosen = EncodeDate(date.year(), date.month(), date.day()) + (from - DateOf(from));
  if (host_.ShowCalendarDate) host_.ShowCalendarDate(chosen);
}

// ---------------------------------------------------------------------------------------
// Routines of other windows

void TfrmFloater::ShowAreaMenu(int page) {
  TTabNoteBook* nb = host_.Notebook;
  std::string caption;
  bool plugin = false;
  if (nb && page >= 0 && page < nb->PageCount()) {
    caption = Upper(nb->PagesTabsList().Strings(page));
    plugin = !nb->GetPageTabData(page).TabHint.empty();
  }
  QMenu* menus[] = {mnuCalendar, mnuTodo, mnuContacts, mnuPlanner, mnuAnniversary, mnuExpenses};
  for (int i = 0; i < 6; ++i)
    menus[i]->menuAction()->setVisible(!plugin && caption == kAreaCaptions[i]);
}

void TfrmFloater::EnableNavigationItems(bool day, bool year) {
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
  mnuTools->clear();
  tbTools->clear();
  QFileIconProvider icons;
  for (const TToolEntry& e : ReadToolEntries(TIniFile(Globals.SettingsFile))) {
    if (e.Title == "-") {
      mnuTools->addSeparator();
      tbTools->addSeparator();
      continue;
    }
    const QIcon icon = icons.icon(QFileInfo(QString::fromStdString(e.Application)));
    for (QWidget* target : {static_cast<QWidget*>(mnuTools), static_cast<QWidget*>(tbTools)}) {
      auto* item = new QAction(icon, QString::fromStdString(e.Title), target);
      SetItemTagHint(item, e.Number, e.Application);
      item->setToolTip(QString::fromStdString(e.Application));
      connect(item, &QAction::triggered, this, [this, item] { ToolItemSelected(item); });
      target->addAction(item);
    }
  }
  mnuTools->addSeparator();
  QAction* configure = mnuTools->addAction(ImageList1().Icon(TImageIndex::Settings),
                                           "Configure Tools");
  SetItemTagHint(configure, -9999, "");
  connect(configure, &QAction::triggered, this, [this, configure] { ToolItemSelected(configure); });
}

void TfrmFloater::ToolItemSelected(QAction* item) {
  const int tag = ItemTag(item);
  if (tag == -9999) {
    Globals.SettingsStartPage = 8;
    handlers_["acViewSettings"]();
    return;
  }
  TToolEntry entry;
  if (ReadToolEntry(TIniFile(Globals.SettingsFile), tag, entry)) StartTool(entry, StartProgram);
}

void TfrmFloater::RegisterHideShowHotKey() {
  const int value =
      TIniFile(Globals.SettingsFile).ReadInteger(UserSectionName("General"), "HideShowHotkey", 0);
  hkeyManager->ClearHotKeys();
  if (value != 0) hkeyManager->AddHotKey(value);
}

void TfrmFloater::UnregisterHotKeys() {
  if (hkeyManager) hkeyManager->ClearHotKeys();
}

void TfrmFloater::SaveWindowState() {
  if (!Globals.SaveSizePosition) return;
  TIniFile ini(Globals.SettingsFile);
  const std::string prefix = UserSectionName("");
  for (QToolBar* t : {tbView, tbTabs, tbCalendar, tbTools, tbOperations, tbClock}) {
    const std::string section = prefix + t->objectName().toStdString();
    ini.WriteBool(section, "Visible", t->isVisible());
    if (t == tbClock) {
      ini.WriteInteger(section, "Left", t->x());
      ini.WriteInteger(section, "Top", t->y());
    }
  }
  const std::string section = UserSectionName("Floater");
  ini.WriteInteger(section, "Left", x());
  ini.WriteInteger(section, "Top", y());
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
  const bool active = dbMod && IsFilterActive(dbMod->*filter_table);
  const int image = active ? TImageIndex::FilterActive : TImageIndex::FilterInactive;
  actions_[action]->setIcon(ImageList1().Icon(image));
  actions_[action]->setProperty("ImageIndex", image);
}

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
  const bool one = id >= 0;
  actions_["acCalendarEdit"]->setEnabled(one);
  actions_["acCalendarDelete"]->setEnabled(one);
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
  for (const char* n :
       {"acContactsSortLastName", "acContactsSortFirstName", "acContactsSortCompanyName"})
    actions_[n]->setChecked(ItemTag(actions_[n]) == Globals.ContactsSortOrder);
  const bool one = (t.SelectedContactID ? t.SelectedContactID() : -1) != -1;
  actions_["acContactsEdit"]->setEnabled(one);
  actions_["acContactsDelete"]->setEnabled(one);
  actions_["acContactsDial"]->setEnabled(one && host_.Phone1Caption &&
                                         !host_.Phone1Caption().empty());
  SetFilterImage("acContactsFilter", &TdbMod::tblContactFilter);
}

void TfrmFloater::UpdatePlannerActions() {
  const bool highlighted = Globals.PlannerHighlightMasterID != -1;
  for (const char* n : {"acPlannerEdit", "acPlannerDelete", "acPlannerClearSelection"})
    actions_[n]->setEnabled(highlighted);
  std::string hint;
  int tag = -1;
  const bool cell = host_.PlannerCell && host_.PlannerCell(hint, tag);
  actions_["acPlannerBreak"]->setEnabled(cell &&
                                         hint.find("(*** Repeating ***) - ") != std::string::npos);
  SetFilterImage("acPlannerFilter", &TdbMod::tblPlannerFilter);
}

void TfrmFloater::UpdateAnniversaryActions() {
  int master = -1, detail = -1;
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
  const QList<QAction*> items = mnuPluginsLoad->actions();
  for (int i = 0; i < items.size(); ++i)
    if (items[i]->text().compare(QString::fromStdString(caption), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

void TfrmFloater::MenuPluginLoadSelected(QAction* item) {
  const std::string file = ItemHint(item);
  if (!CommandTargets.LoadPlugin) return NotAvailable("Plugins");
  if (CommandTargets.IsPluginLoaded && CommandTargets.IsPluginLoaded(file)) return;
  CommandTargets.LoadPlugin(file);
  const int i = static_cast<int>(mnuPluginsLoad->actions().indexOf(item));
  item->setVisible(false);
  if (i >= 0 && i < mnuPluginsUnload->actions().size())
    mnuPluginsUnload->actions()[i]->setVisible(true);
}

void TfrmFloater::MenuPluginUnloadSelected(QAction* item) {
  TTabNoteBook* nb = host_.Notebook;
  const std::string file = ItemHint(item);
  if (!nb || !CommandTargets.UnloadPlugin) return NotAvailable("Plugins");
  const int page = CommandTargets.PluginPageIndex ? CommandTargets.PluginPageIndex(file) : -1;
  const int tab = TabAfterUnload(nb->TabIndex(), page);
  if (CommandTargets.IsPluginLoaded && !CommandTargets.IsPluginLoaded(file)) return;
  CommandTargets.UnloadPlugin(file);
  const int i = static_cast<int>(mnuPluginsUnload->actions().indexOf(item));
  item->setVisible(false);
  if (i >= 0 && i < mnuPluginsLoad->actions().size()) mnuPluginsLoad->actions()[i]->setVisible(true);
  if (page >= 0) nb->PagesTabsList().Delete(page);
  nb->SetTabIndex(tab);
}

void TfrmFloater::FileMenuPopup() {
  actions_["acScreenshot"]->setEnabled(!CurrentPageHasPlugin());
}

void TfrmFloater::PluginsMenuPopup() {
  TTabNoteBook* nb = host_.Notebook;
  bool any = false;
  if (nb)
    for (int i = 2; i < nb->PageCount() && !any; ++i)
      any = !nb->GetPageTabData(i).TabHint.empty();
  actions_["acPluginsUnloadCurrentPlugin"]->setEnabled(CurrentPageHasPlugin());
  actions_["acPluginsUnloadAllPlugins"]->setEnabled(any);
  mnuPluginsUnload->menuAction()->setEnabled(any);
}

void TfrmFloater::TabsMenuPopup() {
  for (QAction* a : tabItems_) {
    mnuTabs->removeAction(a);
    a->deleteLater();
  }
  tabItems_.clear();
  TTabNoteBook* nb = host_.Notebook;
  if (!nb) return;
  for (int i = 1; i < nb->PageCount(); ++i) {
    const TPageTabData& data = nb->GetPageTabData(i);
    QAction* a = mnuTabs->addAction(QString::fromStdString(data.Caption));
    if (!data.TabHint.empty()) {
      for (QAction* load : mnuPluginsLoad->actions())
        if (load->text().compare(QString::fromStdString(data.Caption), Qt::CaseInsensitive) == 0)
          a->setIcon(load->icon());
    }
    connect(a, &QAction::triggered, this, [this, a] {
      TTabNoteBook* book = host_.Notebook;
      const int page = book->PagesTabsList().IndexOf(a->text().toStdString());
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
  mnuTimePicker->exec(at);
  return PickedHour != -1 && PickedMinute != -1;
}

void TfrmFloater::PopupEdits(QWidget* edit, const QPoint& global) {
  if (edit) edit->setFocus();
  popupEditsGenericPopup(edit);
  popupEditsGeneric->exec(global);
}

void TfrmFloater::popupEditsGenericPopup(QWidget* focused) {
  Globals.ActiveEdit = focused;
  if (!IsEditControl(focused)) return;
  focused->setFocus();
  const TEditAccess e{focused};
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
  for (int i = 0; i + 1 < items.size(); ++i) {
    QAction* item = items[i];
    if (item->isSeparator()) continue;
    item->setEnabled(!read_only);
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
  if (tag == -9999) {
    RunAction("acQuickText");
    return;
  }
  if (!IsEditControl(Globals.ActiveEdit)) return;
  const std::string text =
      tag == 1 ? FormatDateTime(ItemHint(item), NowValue()) : ItemHint(item);
  TEditAccess{Globals.ActiveEdit}.ReplaceSelection(QString::fromStdString(text));
}

// ---------------------------------------------------------------------------------------
// Screenshot, clocks, hot key, system commands

void TfrmFloater::acScreenshotExecute() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents();
  const std::string name = ScreenshotFileName(
      Globals.DataDir, [](const std::string& f) { return std::filesystem::exists(f); });
  if (host_.MainWindow) host_.MainWindow->grab().save(QString::fromStdString(name), "BMP");
  QApplication::restoreOverrideCursor();
  QApplication::processEvents();
  MessageDlg("Screenshot has been saved to " + name, TMsgDlgType::mtInformation, mbOK);
}

void TfrmFloater::tmrCaptionTimerTimer() {
  std::string caption = "Kestrum";
  if (Globals.ShowDateTimeInCaption) {
    const TDateTime now = NowValue();
    caption += " " + FormatDateTime("ddddd", now) + " - " + FormatDateTime("t", now);
  }
  setWindowTitle(QString::fromStdString(caption));
}

void TfrmFloater::clock1Second(TDateTime now) {
  tbClock->setWindowTitle(
      QString::fromStdString(FormatDateTime("ddddd", now) + " - " + FormatDateTime("t", now)));
}

void TfrmFloater::hkeyManagerHotKey() {
  QWidget* main = host_.MainWindow;
  const bool minimized = main ? main->isMinimized() : isMinimized();
  if (minimized) {
    if (main) main->showNormal();
    showNormal();
    if (main) main->activateWindow();
  } else {
    if (main) main->setEnabled(true);
    SysMinimize();
  }
}

void TfrmFloater::SysMinimize() {
  if (host_.MainWindow) host_.MainWindow->showMinimized();
  showMinimized();
}

void TfrmFloater::SysMaximize() {
  QWidget* main = host_.MainWindow;
  if (!main) return;
  if (main->isMaximized())
    main->showNormal();
  else
    main->showMaximized();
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
  if (event->spontaneous()) QTimer::singleShot(0, this, &TfrmFloater::SysClose);
}

void TfrmFloater::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // The command window itself is never maximized: the main window is.
  if (windowState() & Qt::WindowMaximized) {
    setWindowState(windowState() & ~Qt::WindowMaximized);
    QTimer::singleShot(0, this, &TfrmFloater::SysMaximize);
  } else if ((windowState() & Qt::WindowMinimized) && host_.MainWindow &&
             !host_.MainWindow->isMinimized()) {
    host_.MainWindow->showMinimized();
  }
}

bool TfrmFloater::eventFilter(QObject* watched, QEvent* event) {
  if (watched == calendar1 && event->type() == QEvent::MouseButtonDblClick) {
    calendar1->GoToToday();
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ShiftModifier &&
        host_.CalendarViewShown && host_.CalendarViewShown()) {
      if (host_.ShowCalendarDate) host_.ShowCalendarDate(NowValue());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
