// The main window: creation, the frame and its system move and resize, and the routing of
// its controls' events to the areas and the command window.
#include "organizer/shell/windows/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWindow>

#include <cmath>

#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/anniversary_page.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/contacts_page.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/expenses_page.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/planner_page.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/tasks_page.h"
#include "organizer/shell/windows/artwork.h"
#include "organizer/shell/windows/date_picker.h"
#include "organizer/shell/windows/organizer_layout.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/shut.h"
#include "platform/core/ini_file.h"

// The constructor sets this before it builds anything, and the destructor clears it only while it
// still points to the window being destroyed, so a newer window keeps its own entry.
TfrmMain* frmMain = nullptr;

namespace {

constexpr int kBorder = 12;  // frame width that sizes the window

// Reloads what other programs have written to the tables of the area page captioned caption
// (upper case) since it read them.
void RefreshChangedPage(const QString& caption) {
  // Picks the address of the link rather than a copy of it. Two things can be missing and both are
  // tested: a caption that is no area gives a null pointer, and an area whose link is not
  // installed gives an empty function.
  const std::function<void()>* refresh = caption == "CALENDAR"      ? &AreaLinks.RefreshChangedCalendar
                                         : caption == "TASKS"       ? &AreaLinks.RefreshChangedTasks
                                         : caption == "CONTACTS"    ? &AreaLinks.RefreshChangedContacts
                                         : caption == "PLANNER"     ? &AreaLinks.RefreshChangedPlanner
                                         : caption == "ANNIVERSARY" ? &AreaLinks.RefreshChangedAnniversaries
                                         : caption == "EXPENSES"    ? &AreaLinks.RefreshChangedExpenses
                                                                    : nullptr;
  if (refresh && *refresh) (*refresh)();
}

// Translates a frame hit into the edges a system resize drags. Caption yields no edges;
// mousePressEvent handles it as a move before it asks for them.
Qt::Edges EdgesOf(TFrameHit hit) {
  switch (hit) {
    case TFrameHit::Left: return Qt::LeftEdge;
    case TFrameHit::Right: return Qt::RightEdge;
    case TFrameHit::Top: return Qt::TopEdge;
    case TFrameHit::Bottom: return Qt::BottomEdge;
    case TFrameHit::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case TFrameHit::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case TFrameHit::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case TFrameHit::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case TFrameHit::Caption: break;
  }
  return {};
}

// Opposite corners share a cursor, because the window stretches along the same diagonal from
// either of them.
Qt::CursorShape CursorOf(TFrameHit hit) {
  switch (hit) {
    case TFrameHit::Left: case TFrameHit::Right: return Qt::SizeHorCursor;
    case TFrameHit::Top: case TFrameHit::Bottom: return Qt::SizeVerCursor;
    case TFrameHit::TopLeft: case TFrameHit::BottomRight: return Qt::SizeFDiagCursor;
    case TFrameHit::TopRight: case TFrameHit::BottomLeft: return Qt::SizeBDiagCursor;
    case TFrameHit::Caption: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

// Builds the window in dependency order: notebook and lock panel, timers, tray, links and menus,
// and last FormCreate, which loads settings and data into them. A caller may pass its own clock as
// now; without one the system's Now is used. Code in this class that needs the current time asks
// now_, so one clock governs the start date, the jump to today and the alarms.
TfrmMain::TfrmMain(TdbMod& db, QWidget* parent, TNowFunction now)
    : QWidget(parent), db_(db), now_(now ? std::move(now) : TNowFunction(&::Now)) {
  frmMain = this;
  setObjectName("frmMain");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // The window has no system frame and paints its own. Translucency lets the transparent pixels of
  // the frame image show what lies behind the window.
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle("Kestrum");
  resize(842, 503);
  // The smallest size at which the book still shows both halves of its pages.
  setMinimumSize(600, 400);
  setMaximumSize(2150, 2150);
  // Without tracking, mouse moves would arrive only while a button is held, and the resize cursors
  // of mouseMoveEvent would not appear on hovering over the border.
  setMouseTracking(true);

  pnlMain = new QWidget(this);
  pnlMain->setObjectName("pnlMain");
  nbMain = new TTabNoteBook(pnlMain);
  nbMain->setObjectName("nbMain");
  BuildNotebook();

  pnlLock = new QWidget(this);
  pnlLock->setObjectName("pnlLock");
  pnlLock->setAttribute(Qt::WA_StyledBackground);
  pnlLock->setStyleSheet("#pnlLock { background: black; }");
  auto* lockCaption = new QLabel("Kestrum is locked", pnlLock);
  lockCaption->setObjectName("lblLockCaption");
  lockCaption->setStyleSheet("color: #808080; font-size: 16pt;");
  lockCaption->move(12, 8);
  // The lock panel covers the same area as pnlMain, as PaintFrameNow keeps both at one geometry.
  // It starts hidden, and ExitSizeMove looks at its visibility before it shows the notebook again.
  pnlLock->hide();
  imgLocked = new QLabel(pnlLock);
  imgLocked->setObjectName("imgLocked");
  {
    QPixmap padlock(64, 72);
    padlock.fill(Qt::transparent);
    QPainter p(&padlock);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 190, 200), 7));
    // Angles are in sixteenths of a degree, so 180 * 16 is a half circle. It spans x from 14 to 50
    // and ends at y 24, where the two straight lines take over and run down to 32; the body drawn
    // next starts at 30 and covers their ends.
    p.drawArc(QRectF(14, 4, 36, 40), 0, 180 * 16);
    p.drawLine(QPointF(14, 24), QPointF(14, 32));
    p.drawLine(QPointF(50, 24), QPointF(50, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 176, 80));
    p.drawRoundedRect(QRectF(6, 30, 52, 40), 6, 6);
    p.setBrush(QColor(60, 40, 10));
    p.drawEllipse(QPointF(32, 46), 5, 5);
    p.drawRect(QRectF(30, 48, 4, 12));
    imgLocked->setPixmap(padlock);
    imgLocked->resize(padlock.size());
  }
  imgLocked->hide();
  saver1 = new TScreenSaverPanel(pnlLock);
  saver1->setObjectName("saver1");
  saver1->hide();

  magnet = new TFormMagnet(this);
  magnet->SetGlue(true);
  magnet->SetFormDragable(false);
  magnet->SetPower(20);
  magnet->SetMagnetType(mkOnMoving);
  magnet->ScreenMagnet() = TScreenMagnet{saFullScreen, 15, true, true, true, true};

  // One tick a minute. The timer is only set up here; it starts when SetAlarmTimer of the alarm
  // window links asks for it.
  tmrAlarms.setInterval(60000);
  connect(&tmrAlarms, &QTimer::timeout, this, &TfrmMain::tmrAlarmsTimer);
  // Stands in for an event that tells when a system resize is over. resizeEvent restarts this
  // timer at each new size, so it fires 200 ms after the last one. If a mouse button is still down
  // then, the user is merely holding still, and it waits another 200 ms; otherwise ExitSizeMove
  // lays the window out again.
  sizeMoveEnd_.setSingleShot(true);
  sizeMoveEnd_.setInterval(200);
  connect(&sizeMoveEnd_, &QTimer::timeout, this, [this] {
    if (QApplication::mouseButtons() != Qt::NoButton) {
      sizeMoveEnd_.start();
      return;
    }
    ExitSizeMove();
  });
  // A focused child may take the key press for itself, so that it never reaches keyPressEvent. The
  // shortcut works wherever the focus is within the window and ends in the same FormKeyDown.
  auto* today = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space), this);
  today->setContext(Qt::WindowShortcut);
  connect(today, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_Space, Qt::ShiftModifier); });
  // Focus arriving anywhere inside a day panel makes that day the active one. A null widget means
  // that no widget of the program has the focus, and the active day then stays as it is.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (!now) return;
    if (pnlOrganizerDayLeft->isAncestorOf(now))
      pnlOrganizerDayEnter(true);
    else if (pnlOrganizerDayRight->isAncestorOf(now))
      pnlOrganizerDayEnter(false);
  });
  // The order matters: FormCreate uses the tray icon at once through ApplyMinimizeToTray, and the
  // popup menus attach to views that have to exist already.
  BuildTray();
  BuildAlarmWindowLinks();
  BuildPopupMenus();
  InstallDatePicker();  // the dialogs' date fields open the shell's own date picker from now on
  FormCreate();
}

// Shared page records hold plain pointers to this window's controls. Each record is reset only if
// it still points to a control of this window, so the destruction of an old window does not wipe
// the entries of a newer one. The child controls still exist at this point; the base class deletes
// them afterwards.
TfrmMain::~TfrmMain() {
  if (ContactsPage.rbContacts1 == rbContacts1) ContactsPage = TContactsPage();
  if (TasksPage.lvTasksActive == lvTasksActive) TasksPage = TTasksPage();
  if (ExpensesPage.lvExpenses == lvExpenses) ExpensesPage = TExpensesPage();
  if (frmMain == this) {
    frmMain = nullptr;
    // These links capture this window and would otherwise be called on a destroyed object.
    AlarmWindowLinks = TAlarmWindowLinks();
  }
  if (Globals.MainWindowHandle == this) Globals.MainWindowHandle = nullptr;
  // The shared pointer leads to a member of this object, so it must not outlive it.
  if (Globals.PlannerHighlightFont == &plannerHighlightFont_) Globals.PlannerHighlightFont = nullptr;
  if (CalendarPage.appointList1 == appointList1) CalendarPage = TCalendarPage();
  if (AnniversaryPage.Lists[0] == lvAnniversary[0]) AnniversaryPage = TAnniversaryPage();
  if (PlannerPage.planner1 == planner1) PlannerPage = TPlannerPage();
}

// The entries run their commands through CommandLinks.RunAction and test it when they are clicked,
// not when the menu is built, so the link may be installed after the window.
void TfrmMain::BuildTray() {
  popupTray = new QMenu(this);
  popupTray->setObjectName("popupTray");
  mnuRestore = popupTray->addAction("Restore", this, &TfrmMain::trayIconRestore);
  mnuTrayQuickReminder = popupTray->addAction("Quick Reminder...", this, [this] {
    if (CommandLinks.RunAction) CommandLinks.RunAction("acQuickReminder");
  });
  mnuTraySettings = popupTray->addAction("Settings...", this, [this] {
    if (CommandLinks.RunAction) CommandLinks.RunAction("acViewSettings");
  });
  popupTray->addAction("About...", this, [this] {
    if (CommandLinks.RunAction) CommandLinks.RunAction("acHelpAbout");
  });
  popupTray->addSeparator();
  popupTray->addAction("Shutdown Kestrum", this, [this] {
    if (CommandLinks.RunAction) CommandLinks.RunAction("acKestrumExit");
  });
  // Decided anew each time the menu opens: there is nothing to restore while the window is on
  // screen.
  connect(popupTray, &QMenu::aboutToShow, this, [this] { mnuRestore->setEnabled(isMinimized() || isHidden()); });
  trayIcon = new QSystemTrayIcon(this);
  trayIcon->setObjectName("trayIcon");
  trayIcon->setToolTip("Kestrum");
  trayIcon->setContextMenu(popupTray);
  trayIcon->setIcon(QIcon(QPixmap::fromImage(DrawTexture(11).scaled(32, 32))));
  // Only a double click restores the window; the context menu is opened by the icon itself.
  connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) trayIconRestore();
  });
}

void TfrmMain::BuildAlarmWindowLinks() {
  // Starts the timer only if it is not running, because start on a running timer begins its minute
  // again, and frequent calls could put the next tick off without end. During shutdown a request
  // to start is ignored, while a stop always works.
  AlarmWindowLinks.SetAlarmTimer = [this](bool active) {
    if (!active)
      tmrAlarms.stop();
    else if (!tmrAlarms.isActive() && !Globals.ShuttingDown)
      tmrAlarms.start();
  };
  AlarmWindowLinks.ShowBalloon = [this](const std::string& title, const std::string& text, int timeout) {
    // A hidden icon shows no balloon: it appears for the balloon's time unless the window
    // has gone to the notification area meanwhile.
    if (!trayIcon->isVisible()) {
      trayIcon->show();
      // Once the balloon's time is over, ApplyMinimizeToTray decides whether the icon may go. With
      // this window as context the call is dropped if the window is destroyed first.
      QTimer::singleShot(timeout, this, [this] { ApplyMinimizeToTray(); });
    }
    trayIcon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                          QSystemTrayIcon::Information, timeout);
  };
}

void TfrmMain::BuildPopupMenus() {
  // Creates one menu and attaches it to its owners. The handlers keep area as a bare pointer, so
  // it has to be a string literal or something else that outlives the menu.
  auto popup = [this](const char* name, const char* area, std::initializer_list<QWidget*> owners) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    // Brings the actions of the area up to date just before the menu appears, so it reflects the
    // selection of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, area] {
      if (CommandLinks.EnableAreaActions) CommandLinks.EnableAreaActions(area);
    });
    for (QWidget* owner : owners) {
      owner->setContextMenuPolicy(Qt::CustomContextMenu);
      // The position comes in the owner's coordinates, while a popup needs screen coordinates. A
      // menu without entries is not opened at all.
      connect(owner, &QWidget::customContextMenuRequested, this, [menu, owner](const QPoint& at) {
        if (!menu->isEmpty()) menu->popup(owner->mapToGlobal(at));
      });
    }
    return menu;
  };
  popupCalendar = popup("popupCalendar", "Calendar",
                        {dayViewLeft, dayViewRight, weekViewLeft, weekViewRight, workWeekView, monthView});
  popupTodo = popup("popupTodo", "Tasks", {lvTasksActive});
  popupTodoComplete = popup("popupTodoComplete", "Tasks", {lvTasksComplete});
  popupContacts = popup("popupContacts", "Contacts", {rbContacts1});
  // Has no owner here: planner1MouseDown opens it, after it has highlighted the event under the
  // mouse.
  popupPlanner = popup("popupPlanner", "Planner", {});
  std::vector<QWidget*> months(lvAnniversary.begin(), lvAnniversary.end());
  popupAnniversary = popup("popupAnniversary", "Anniversary", {});
  // The month lists are connected in a loop, as the helper takes an initializer list and cannot
  // accept a vector built at run time. The result is the same as for the other menus.
  for (QWidget* list : months) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      if (!popupAnniversary->isEmpty()) popupAnniversary->popup(list->mapToGlobal(at));
    });
  }
  popupExpenses = popup("popupExpenses", "Expenses", {lvExpenses});
  // The planner: selections, the day info under the mouse, clicks on its events.
  connect(planner1, &TYearPlanner::OnSelectionEnd, this, [] {
    if (AreaLinks.CreatePlannerEventFromSelection) AreaLinks.CreatePlannerEventFromSelection();
  });
  connect(planner1, &TYearPlanner::OnMouseMove, this, [](Qt::KeyboardModifiers, int x, int y) {
    if (AreaLinks.ShowPlannerDayInfo) AreaLinks.ShowPlannerDayInfo(x, y);
  });
  connect(planner1, &TYearPlanner::OnMouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) { planner1MouseDown(button, x, y); });
  // The double click on the planner is taken from the event filter, next to the signals connected
  // above.
  planner1->installEventFilter(this);
  for (QWidget* w : {pnlPlannerTop, pnlPlannerBottom, pnlPlannerLegend}) {
    // Tracking delivers moves without a pressed button; the event filter uses them to empty the
    // hint once the mouse is over these strips.
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

// Loads settings and data into the finished controls, area by area. While creating_ is set,
// resizeEvent, nbMainTabChange and the refresh in changeEvent do nothing, so half-loaded pages are
// neither laid out nor reloaded. The flag must be cleared before the end, or the window would stop
// following its size and its tabs.
void TfrmMain::FormCreate() {
  creating_ = true;
  Globals.MainWindowHandle = this;
  magnet->SetActive(Globals.Magnetic);
  Globals.ShuttingDown = false;
  ApplyMinimizeToTray();
  // Needed before ApplyTabSettings, which ends in painting the frame from these bitmaps.
  frame_ = TFrameBitmaps::Build(LoadTextureBitmap());

  // Window position and size from the user's settings.
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName("Settings");
  // Used only if the system reports no primary screen.
  QSize screen(1024, 768);
  if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  const int w = ini.ReadInteger(section, "Width", width());
  const int h = ini.ReadInteger(section, "Height", height());
  // The size is set before the position, because the default position centres the window by its
  // actual size, after the minimum and maximum have been applied. With nothing stored, a window of
  // 842 by 503 on a screen of 1920 by 1080 goes to 960 - 421 = 539 and 540 - 251 = 289.
  resize(w, h);
  move(ini.ReadInteger(section, "Left", screen.width() / 2 - width() / 2),
       ini.ReadInteger(section, "Top", screen.height() / 2 - height() / 2));
  chkPlannerFreeTime->setChecked(ini.ReadBool(section, "PlannerFreeTime", false));
  ApplyTabSettings();

  // Fills CalendarPage with the views and gives them their lists, so it comes before the calendar
  // links are called below.
  SetUpCalendarViews();
  const int year = YearOf(now_());
  // The half-year headers show the year the calendars show, whoever changes it.
  connect(calYearLeft, &TKWCalendar::OnDatesChanged, this, [this] {
    lblYearLeftTitle->setText(QString::number(calYearLeft->Year()));
    lblYearRightTitle->setText(QString::number(calYearLeft->Year()));
  });
  // Before the calendars mark their days, the list holds them.
  for (TKWCalendar* cal : {calYearLeft, calYearRight})
    connect(cal, &TKWCalendar::OnDatesChanged, this, [] {
      if (AreaLinks.CoverCalendarViewDays) AreaLinks.CoverCalendarViewDays();
    });
  // The handlers for changed dates are connected above this, so they already hear this first
  // change. The selection handlers follow after it, so that setting the year cannot move the
  // calendar's date through them.
  calYearLeft->SetYear(year);
  calYearRight->SetYear(year);
  lblYearLeftTitle->setText(QString::number(year));
  lblYearRightTitle->setText(QString::number(year));
  connect(calYearLeft, &TKWCalendar::OnSelectionChange, this, [this] { calYearLeftSelectionChange(calYearLeft); });
  connect(calYearRight, &TKWCalendar::OnSelectionChange, this, [this] { calYearLeftSelectionChange(calYearRight); });
  for (TKWCalendar* cal : {calYearLeft, calYearRight})
    connect(cal, &TKWCalendar::OnMark, this, [this](double day, bool* mark) {
      // The answer goes back through the pointer. Until the calendar is loaded the mark is left as
      // the calendar set it.
      if (Globals.CalendarLoaded) *mark = appointList1->HasItemOn(day);
    });
  // A date value counts days and carries the time as its fraction, so rounding down leaves the
  // date alone.
  const TDateTime today = std::floor(now_());
  if (AreaLinks.ShowCalendarDate) AreaLinks.ShowCalendarDate(today);
  else appointList1->SetCurrentDate(today);
  if (AreaLinks.RefreshCalendar) AreaLinks.RefreshCalendar(true, true, true, true, true, true);

  // Anniversaries.
  AnniversaryYear = year;
  pnlAnniversaryRightTop->setText(QString::number(year));
  for (QLabel* top : {pnlAnniversaryLeftTop, pnlAnniversaryRightTop}) {
    const bool left = top == pnlAnniversaryLeftTop;
    const bool expanded = left ? Globals.AnniversaryLeftExpanded : Globals.AnniversaryRightExpanded;
    top->setToolTip(expanded ? "1" : "0");
    // The text "1" or "0" in this property is the state that the roll-up button in eventFilter
    // reads and flips. The index of the enlarged month is kept only while the column is expanded
    // and is 0 otherwise.
    top->setProperty("Expanded", expanded ? "1" : "0");
    top->setProperty("ExpandIndex", expanded ? (left ? Globals.AnniversaryLeftExpandIndex : Globals.AnniversaryRightExpandIndex) : 0);
  }
  if (AreaLinks.AnniversaryStartUp) AreaLinks.AnniversaryStartUp();
  if (AreaLinks.LoadAnniversaries) AreaLinks.LoadAnniversaries(year);

  // Planner.
  planner1->SetYear(year);
  lblPlannerYear->setText(QString::number(year));
  if (AreaLinks.PlannerStartUp) AreaLinks.PlannerStartUp();
  // A bold copy of the planner's own font. The globals receive the address of the member, not a
  // copy, so it is valid only as long as this window; the destructor clears it.
  plannerHighlightFont_ = planner1->font();
  plannerHighlightFont_.setBold(true);
  Globals.PlannerHighlightFont = &plannerHighlightFont_;
  Globals.PlannerHighlightMasterID = -1;
  Globals.PlannerHighlightDate = 0;

  if (AreaLinks.LoadExpenses) AreaLinks.LoadExpenses();
  if (AreaLinks.LoadTasks) AreaLinks.LoadTasks();

  // Contacts.
  alphaTabsRight->SetEnabledOnTabChange(false);
  alphaTabsRight->SetTabIndex(std::clamp(Globals.ContactsPreviousIndex, 0, 26));
  alphaTabsRight->SetEnabledOnTabChange(true);
  alphaTabsLeft->SetEnabledOnTabChange(false);
  alphaTabsLeft->SetTabIndex(alphaTabsRight->TabIndex());
  alphaTabsLeft->SetEnabledOnTabChange(true);
  if (AreaLinks.ShowContactSortOrder) AreaLinks.ShowContactSortOrder();
  chkContactDetailsShowImage->setChecked(Globals.ContactsShowImage);

  nbMain->OnTabChange = [this](QObject*, int tab, bool& allow) { nbMainTabChange(tab, allow); };
  connect(rbContacts1, &TKWContactsTable::OnChange, this, [this] { rbContacts1Change(); });
  connect(rbContacts1, &TKWContactsTable::OnDblClick, this, [this] { rbContacts1DblClick(); });
  for (TScrollbarListView* list : {lvTasksActive, lvTasksComplete, lvExpenses}) {
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] { ListDblClick(list); });
    // The event filter handles the keys of these lists and fits their columns when they are
    // resized.
    list->installEventFilter(this);
  }
  raise();
  creating_ = false;
  // The loader counts one lower than the tabs, as in alphaTabsTabChange: tab 1 loads 0 and tab 0
  // loads -1.
  if (AreaLinks.LoadContactsForLetter) AreaLinks.LoadContactsForLetter(Globals.ContactsPreviousIndex - 1);
  // PaintFrameNow gives the notebook its geometry, so it comes before LayoutOrganizer here, in
  // resizeEvent and in ExitSizeMove.
  PaintFrameNow();
  LayoutOrganizer(*this);
}

// Publishes the calendar controls in CalendarPage, through which code outside this class reaches
// them, then applies the settings, scrolls the day views to the current hour and hands out the two
// appointment lists. The destructor resets the record.
void TfrmMain::SetUpCalendarViews() {
  TCalendarPage& page = CalendarPage;
  page.appointList1 = appointList1;
  page.appointList2 = appointList2;
  page.dayViewLeft = dayViewLeft;
  page.dayViewRight = dayViewRight;
  page.workWeekView = workWeekView;
  page.pnlOrganizerDayLeft = pnlOrganizerDayLeft;
  page.pnlOrganizerDayRight = pnlOrganizerDayRight;
  page.lblDayLeftTitle = lblDayLeftTitle;
  page.lblDayRightTitle = lblDayRightTitle;
  page.lblWeekTitle = lblWeekTitle;
  page.lblWorkWeekTitle = lblWorkWeekTitle;
  page.lblMonthTitle = lblMonthTitle;
  page.calYearLeft = calYearLeft;
  page.calYearRight = calYearRight;
  for (size_t k = 0; k < btnEventFilter.size(); ++k) page.btnEventFilter[k] = btnEventFilter[k];
  // A missing or negative interval becomes 15 minutes. The row arithmetic below divides by it, so
  // it must not be zero.
  for (TFEDayView* v : {dayViewLeft, dayViewRight}) v->SetInterval(Globals.DayViewInterval > 0 ? Globals.DayViewInterval : 15);
  workWeekView->SetInterval(Globals.WorkWeekViewInterval > 0 ? Globals.WorkWeekViewInterval : 15);
  workWeekView->SetDays(5);
  const double from = Globals.WorkingHoursFrom, to = Globals.WorkingHoursTo;
  const TColorValue off = Globals.NonWorkingHoursColor;
  for (TFEDayView* v : {dayViewLeft, dayViewRight, workWeekView}) {
    // Hours that end before they begin, or are both unset, are not applied; the view keeps its
    // own.
    if (to > from) v->SetWorkingHours(from, to);
    // The colour holds red in its lowest byte, then green, then blue. 0xC0FFFF gives red 255,
    // green 255 and blue 192, a light yellow.
    v->SetNonWorkingColor(QColor(off & 0xff, (off >> 8) & 0xff, (off >> 16) & 0xff));
    v->SetShowScrollBar(Globals.ShowScrollbars);
  }
  int hour, minute, sec, msec;
  DecodeTime(now_(), hour, minute, sec, msec);
  dayViewLeft->SetDisplayFormat(" ");
  dayViewLeft->GoToTime(hour, minute);
  // Rows per hour times the hour: with 15 minutes there are 4 rows to an hour, so 9 o'clock is row
  // 36.
  dayViewLeft->SetCurrentRow(60 / dayViewLeft->Interval() * hour);
  dayViewLeft->SetTopRow(dayViewLeft->CurrentRow());
  dayViewRight->SetDisplayFormat(dayViewLeft->DisplayFormat());
  for (TFEDayView* v : {dayViewRight, workWeekView}) {
    // Converts the row to the other view's interval by way of minutes. Row 36 at 15 minutes is
    // minute 540, which is row 18 at 30 minutes. Multiplying before dividing keeps the integer
    // division from losing the position.
    v->SetCurrentRow(dayViewLeft->CurrentRow() * dayViewLeft->Interval() / v->Interval());
    v->SetTopRow(dayViewLeft->TopRow() * dayViewLeft->Interval() / v->Interval());
  }
  // Each day's caption in the long date form of the user's locale, without the year.
  weekViewLeft->SetDisplayFormat(" " + LongDayMonthFormat());
  weekViewRight->SetDisplayFormat(weekViewLeft->DisplayFormat());
  // List 1 follows the calendar's current date and belongs to the active day view, marked by Tag 1
  // on its panel. The window starts with the right day active, so list, Tag and the hidden
  // selection on the left must agree here; pnlOrganizerDayEnter swaps all three together.
  dayViewLeft->SetAppointmentList(appointList2);
  dayViewRight->SetAppointmentList(appointList1);
  pnlOrganizerDayRight->setProperty("Tag", 1);
  pnlOrganizerDayLeft->setProperty("Tag", 0);
  dayViewLeft->SetShowSelection(false);
  for (TFECustomView* v : std::initializer_list<TFECustomView*>{weekViewLeft, weekViewRight, workWeekView, monthView})
    v->SetAppointmentList(appointList1);
  connect(appointList1, &TFEAppointmentList::DateChange, this, [this] {
    if (AreaLinks.ShowCalendarDate) AreaLinks.ShowCalendarDate(appointList1->CurrentDate());
  });
  for (TFECustomView* v : std::initializer_list<TFECustomView*>{dayViewLeft, dayViewRight, weekViewLeft,
                                                                weekViewRight, workWeekView, monthView}) {
    connect(v, &TFECustomView::DblClick, this, [this] { dayViewDblClick(); });
    // Refuses each drag over the view, so nothing can be dropped on it.
    v->OnDragOver = [](QObject*, QObject*, bool& accept) { accept = false; };
  }
}

// ---- Frame ---------------------------------------------------------------------------------

void TfrmMain::PaintFrameNow() {
  // Places the panels inside the border and renders the frame into an image, which paintEvent
  // merely copies. At 842 by 503 the notebook gets 818 by 479 at position 12, 12. The panel must
  // have its new size before PaintFrame, which takes its width.
  pnlMain->setGeometry(kBorder, kBorder, width() - 2 * kBorder, height() - 2 * kBorder);
  nbMain->setGeometry(pnlMain->rect());
  pnlLock->setGeometry(pnlMain->geometry());
  frameImage_ = PaintFrame(frame_, size(), pnlMain->width());
  update();
}

// The notebook cover and the window frame show the same texture, so both are changed together. The
// cover is read, altered and set back as a whole, which keeps its other values.
void TfrmMain::ApplyTexture() {
  const QImage texture = LoadTextureBitmap();
  TCoverData cover = nbMain->Cover();
  cover.CoverBmp = texture;
  cover.CoverBmpMode = true;
  cover.BackgroundBmp = texture;
  cover.BackgroundBmpMode = true;
  nbMain->SetCover(cover);
  frame_.Texture = texture;
  PaintFrameNow();
}

// A plugin page, which has a TabHint, is looked up by that hint and other pages by their caption.
// A page without a section of its own keeps its colours.
void ReadPageTabColours(const TIniFile& ini, TPageTabData& data) {
  const std::string own = UserSectionName("TabSettings - " + (data.TabHint.empty() ? data.Caption : data.TabHint));
  if (!ini.SectionExists(own)) return;
  const auto colour = [&](const char* key, const QColor& current) {
    // Packs the current colour the way the settings store it, with red lowest, so a missing key
    // reads back as the same colour. Red 255, green 128, blue 0 becomes 255 + 128 * 256 = 33023,
    // and the masks take it apart again.
    const int def = current.red() | current.green() << 8 | current.blue() << 16;
    const int v = ini.ReadInteger(own, key, def);
    return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
  };
  data.TabColor = colour("ColorBack", data.TabColor);
  data.TabTextColor = colour("ColorFont", data.TabTextColor);
}

// Each value falls back to what the notebook uses now, so a setting missing from the file changes
// nothing. The tab settings are set in one go, followed by the colours of each page and the
// texture.
void TfrmMain::ApplyTabSettings() {
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName("TabSettings");
  TPagesTabsData tabs = nbMain->PagesTabs();
  // Limited to 0 to 3 before the cast, since the file can hold any number and the enumeration
  // cannot.
  tabs.TabsStyle = static_cast<TTabStyle>(std::clamp(
      ini.ReadInteger(section, "TabStyle", static_cast<int>(tabs.TabsStyle)), 0, 3));
  tabs.TabsWidth = ini.ReadInteger(section, "TabWidth", tabs.TabsWidth);
  tabs.TabsFontName = ini.ReadString(section, "TabFont", tabs.TabsFontName);
  tabs.TabsFontSize = ini.ReadInteger(section, "TabSize", tabs.TabsFontSize);
  tabs.TabsVisible = ini.ReadInteger(section, "TabVisible", tabs.TabsVisible);
  tabs.TabsSound = ini.ReadBool(section, "TabSoundUse", tabs.TabsSound);
  tabs.TabsSoundFileName = ini.ReadString(section, "TabSound", tabs.TabsSoundFileName);
  nbMain->SetPagesTabs(tabs);
  // Starts at page 1; page 0 gets no colours from the settings.
  for (int page = 1; page < nbMain->PageCount(); ++page) ReadPageTabColours(ini, nbMain->GetPageTabData(page));
  ApplyTexture();
  // Setting an unchanged size has no effect, so the panel loses one pixel of height and gains it
  // back. Its size ends as it was, but it has truly changed in between.
  pnlMain->resize(pnlMain->width(), pnlMain->height() - 1);
  pnlMain->resize(pnlMain->width(), pnlMain->height() + 1);
  nbMain->setGeometry(pnlMain->rect());
}

void TfrmMain::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode replaces the pixels together with their transparency. The default mode would blend
  // the image over what is there, and transparent parts of the frame would not clear it.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, frameImage_);
}

// Has three cases: nothing during creation or without a texture, a cheap repaint of the frame
// while the user drags an edge, and a full layout for any other change of size.
void TfrmMain::resizeEvent(QResizeEvent*) {
  if (creating_ || frame_.Texture.isNull()) return;
  if (sizing_) {
    if (pnlMain->isVisible()) pnlMain->hide();
    // The hidden panel still has its old width, so the width it is going to have is computed here.
    // It is the same figure that PaintFrameNow uses when the drag is over.
    frameImage_ = PaintFrame(frame_, size(), width() - 2 * kBorder);
    update();
    // Each new size puts the end of the drag another 200 ms off.
    sizeMoveEnd_.start();
    return;
  }
  PaintFrameNow();
  if (CommandTargets.ResizePluginPages) CommandTargets.ResizePluginPages();
  LayoutOrganizer(*this);
}

// Ends the drag mode. The flag is cleared first, so that later size changes get the full layout
// again, and the panel is placed and laid out before it is shown.
void TfrmMain::ExitSizeMove() {
  sizing_ = false;
  PaintFrameNow();
  if (CommandTargets.ResizePluginPages) CommandTargets.ResizePluginPages();
  LayoutOrganizer(*this);
  // While the program is locked the notebook stays hidden; showing it here would bring it back
  // during the lock.
  if (!pnlLock->isVisible()) pnlMain->show();
}

void TfrmMain::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  const TFrameHit hit = FrameHitTest(at.x(), at.y(), width(), height(), kBorder);
  QWindow* window = windowHandle();
  // There is no window handle before the system window exists, and then nothing can be moved or
  // resized.
  if (!window) return;
  if (hit == TFrameHit::Caption) {
    window->startSystemMove();
  } else if (window->startSystemResize(EdgesOf(hit))) {
    // Set only if the platform has taken over the resize. Otherwise the window stays in its normal
    // mode, where each size change is laid out in full.
    sizing_ = true;
  }
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  setCursor(CursorOf(FrameHitTest(at.x(), at.y(), width(), height(), kBorder)));
}

// ---- Close and keys --------------------------------------------------------------------------

void TfrmMain::FormCloseQuery(bool& CanClose) {
  // Closing is allowed unless the handler objects, so a window without a handler can be closed.
  CanClose = true;
  if (OnCloseQuery) OnCloseQuery(CanClose);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  bool can_close = true;
  FormCloseQuery(can_close);
  if (can_close) {
    // The alarms stop only once the close is certain. After a refused close they go on running.
    tmrAlarms.stop();
    event->accept();
  } else {
    event->ignore();
  }
}

void TfrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  QWidget* floater = ShellSeams().CommandWindow ? ShellSeams().CommandWindow() : nullptr;
  // The command window stays in front of this window, which may be large enough to reach
  // under it: whenever this window comes to the front, the command window follows it there.
  if (event->type() == QEvent::ActivationChange) {
    // A minimised or hidden command window is left alone; raising is for one that is on screen.
    if (isActiveWindow() && floater && floater->isVisible() && !floater->isMinimized()) floater->raise();
    // Brought to the front: the page shown takes up what other programs wrote meanwhile.
    if (isActiveWindow() && !creating_ && nbMain && dbMod) {
      const TPageTabData& data = nbMain->GetPageTabData(nbMain->TabIndex());
      // Plugin pages carry a TabHint and are skipped, since their caption could equal that of a
      // built-in area.
      if (data.TabHint.empty()) RefreshChangedPage(QString::fromStdString(data.Caption).toUpper());
    }
    return;
  }
  if (event->type() != QEvent::WindowStateChange) return;
  // Minimised to the notification area: the program's windows leave the task bar until
  // restored.
  if (isMinimized() && Globals.MinimizeToTaskTray && TrayAvailable()) {
    trayIcon->show();
    // Hiding waits until this state change has been fully handled. The command window is looked up
    // again then, because it may have gone in the meantime.
    QTimer::singleShot(0, this, [this] {
      hide();
      if (QWidget* f = ShellSeams().CommandWindow ? ShellSeams().CommandWindow() : nullptr) f->hide();
    });
    return;
  }
  // Restored by the window manager (the task bar, a click): the command window comes back too.
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // The event type was checked above, which makes the cast valid. Only a step out of the minimised
  // state counts, so maximising the window does not reopen a command window that is closed.
  if ((change->oldState() & Qt::WindowMinimized) && !isMinimized() && floater &&
      (floater->isMinimized() || floater->isHidden()))
    floater->showNormal();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once the window is visible the tray icon is no longer needed as a way back and goes, unless
  // the setting keeps it.
  ApplyMinimizeToTray();
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(event->key(), event->modifiers());
  QWidget::keyPressEvent(event);
}

// isVisible also takes the parents into account, so the answer is false as well when another
// notebook page is in front.
bool TfrmMain::CalendarViewShown() const {
  for (QWidget* panel : {pnlOrganizerDayLeft, pnlOrganizerDayRight, pnlOrganizerWeekLeft, pnlOrganizerWeekRight,
                         pnlOrganizerWorkWeek, pnlOrganizerMonth, pnlOrganizerYearLeft, pnlOrganizerYearRight})
    if (panel->isVisible()) return true;
  return false;
}

void TfrmMain::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  // Shift has to be the only modifier; with Ctrl or Alt added the keys are ignored.
  if (Key == Qt::Key_Space && Shift == Qt::ShiftModifier && CalendarViewShown() && AreaLinks.ShowCalendarDate)
    AreaLinks.ShowCalendarDate(std::floor(now_()));
}

// ---- Notebook --------------------------------------------------------------------------------

void TfrmMain::nbMainTabChange(int NewTab, bool& AllowChange) {
  if (creating_) return;
  // Tab 1 acts as a button, not as a page: the change is refused and the command runs instead, so
  // the notebook stays on its present page.
  if (NewTab == 1) {
    AllowChange = false;
    if (CommandLinks.RunAction) CommandLinks.RunAction("acViewShut");
    return;
  }
  if (ShellSeams().ShowAreaMenu) ShellSeams().ShowAreaMenu(NewTab);
  const TPageTabData& data = nbMain->GetPageTabData(NewTab);
  // A page with a TabHint belongs to a plugin. The tests below ask for this besides the caption,
  // so a plugin page called "Calendar" does not switch on the calendar's views.
  const bool plugin = !data.TabHint.empty();
  const QString caption = QString::fromStdString(data.Caption).toUpper();
  const bool day = caption == "CALENDAR" && !plugin;
  const bool year = (caption == "ANNIVERSARY" || caption == "PLANNER") && !plugin;
  if (CommandLinks.EnableCalendarViews) CommandLinks.EnableCalendarViews(day);
  EnableNavigationItems(*this, day, year);
  // Without a data module there is nothing to read the changes from.
  if (!plugin && dbMod) RefreshChangedPage(caption);
  if (caption == "CONTACTS" && !plugin) {
    // The right letter strip takes the colour of the contacts page and the left one that of the
    // page before it, so each blends with the tab of its own side.
    TAlphaTabsData right = alphaTabsRight->AlphaTabs();
    right.BackgroundColor = data.TabColor;
    alphaTabsRight->SetAlphaTabs(right);
    TAlphaTabsData left = alphaTabsLeft->AlphaTabs();
    left.BackgroundColor = NewTab == 1 ? QColor(Qt::white) : nbMain->GetPageTabData(NewTab - 1).TabColor;
    alphaTabsLeft->SetAlphaTabs(left);
  }
}

// ---- Alarms and tray -------------------------------------------------------------------------

void TfrmMain::tmrAlarmsTimer() {
  // Passes the window's own clock and the links as they are now, so links installed after the
  // window was built take part as well.
  AlarmTimerTick(AlarmQueue, now_(), AreaLinks.RebuildAlarmQueue, AreaLinks.FireAlarm);
}

void TfrmMain::trayIconRestore() {
  // When this returns true, the return from the desk clock has taken the place of the normal
  // restore and nothing more is done here.
  if (ReturnFromDeskClock()) return;
  // The whole program comes back: the command window with its menus as well.
  if (QWidget* floater = ShellSeams().CommandWindow ? ShellSeams().CommandWindow() : nullptr)
    floater->showNormal();
  // Activating the window also triggers changeEvent, which raises the command window in front of
  // it again.
  showNormal();
  raise();
  activateWindow();
}

// With the setting on and a tray available the icon stays. Otherwise it is removed, but only while
// the window is not hidden: for a hidden window the icon is the way back.
void TfrmMain::ApplyMinimizeToTray() {
  if (Globals.MinimizeToTaskTray && TrayAvailable())
    trayIcon->show();
  else if (!isHidden())
    trayIcon->hide();
}

// ---- Calendar --------------------------------------------------------------------------------

void TfrmMain::pnlOrganizerDayEnter(bool Left) {
  // Makes one of the two day views the active one. The Tag of the panels records which it is, 1
  // for active and 0 for the other.
  QWidget* entered = Left ? pnlOrganizerDayLeft : pnlOrganizerDayRight;
  QWidget* other = Left ? pnlOrganizerDayRight : pnlOrganizerDayLeft;
  // Focus moving between controls of the active panel comes here too and must not swap anything.
  if (entered->property("Tag").toInt() == 1) return;
  entered->setProperty("Tag", 1);
  other->setProperty("Tag", 0);
  TFEDayView* view = Left ? dayViewLeft : dayViewRight;
  TFEDayView* otherView = Left ? dayViewRight : dayViewLeft;
  // The views trade lists, so that list 1 is always with the active view. Entering the left day
  // after the start gives list 2 to the right view and list 1 to the left one.
  if (view->AppointmentList() != appointList1) {
    otherView->SetAppointmentList(view->AppointmentList());
    view->SetAppointmentList(appointList1);
    // The calendar's current date is the first list's and stays what it is: the entered view
    // now shows it, and the other list moves to the day next to it (the left view shows the
    // earlier of the two days).
    if (AreaLinks.ShowCalendarDate) AreaLinks.ShowCalendarDate(appointList1->CurrentDate());
  }
  view->SetShowSelection(true);
  otherView->SetShowSelection(false);
}

void TfrmMain::dayViewDblClick() {
  if (const TFEAppointment* item = appointList1->Current()) {
    // An appointment with a negative Tag has no number to edit by, so the double click does
    // nothing. With no appointment selected it creates one.
    if (item->Tag >= 0 && AreaLinks.EditAppointment) AreaLinks.EditAppointment(item->Tag);
  } else if (AreaLinks.NewAppointment) {
    AreaLinks.NewAppointment();
  }
}

void TfrmMain::calYearLeftSelectionChange(TKWCalendar* Calendar) {
  TDateTime d = 0;
  // The calendar has no selected date; footers, colours and the current date stay as they are.
  if (!Calendar->GetSelectedDate(d)) return;
  const int year = YearOf(d);
  // The 1 makes January 1 day 1 rather than day 0. For March 1 of a common year this gives 59 + 1
  // = 60, and 365 - 60 = 305 days remain.
  const int dayOfYear = static_cast<int>(std::floor(d - EncodeDate(year, 1, 1))) + 1;
  const int remaining = static_cast<int>(std::floor(EncodeDate(year, 12, 31) - std::floor(d)));
  lblYearLeftFooter->setText(QString("day %1 - week %2").arg(dayOfYear).arg(WeekOfYear(d)));
  lblYearRightFooter->setText(QString("%1 days remaining").arg(remaining));
  // The two calendars are halves of one year, each with its own selection. The other one is set to
  // black on white, so the selection colour appears in one half only.
  TKWCalendar* other = Calendar == calYearLeft ? calYearRight : calYearLeft;
  Calendar->SetSelectionColor(QColor(0x31, 0x6a, 0xc5));
  Calendar->SetSelectionTextColor(Qt::white);
  other->SetSelectionColor(Qt::white);
  other->SetSelectionTextColor(Qt::black);
  lblYearLeftTitle->setText(QString::number(Calendar->Year()));
  lblYearRightTitle->setText(QString::number(Calendar->Year()));
  if (AreaLinks.ShowCalendarDate) AreaLinks.ShowCalendarDate(d);
}

// The right half copies the year from the left instead of adding the step itself, so the halves
// cannot drift apart. Step may be negative.
void TfrmMain::btnCalendarPrevYearClick(int Step) {
  calYearLeft->SetYear(calYearLeft->Year() + Step);
  calYearRight->SetYear(calYearLeft->Year());
  lblYearLeftTitle->setText(QString::number(calYearLeft->Year()));
  lblYearRightTitle->setText(QString::number(calYearLeft->Year()));
}

// ---- Contacts --------------------------------------------------------------------------------

void TfrmMain::alphaTabsTabChange(bool FromRight, int NewTab) {
  // The other strip follows with its change event switched off; otherwise it would call this
  // method in turn and load the contacts twice.
  TAlphaTabs* other = FromRight ? alphaTabsLeft : alphaTabsRight;
  other->SetEnabledOnTabChange(false);
  other->SetTabIndex(NewTab);
  other->SetEnabledOnTabChange(true);
  if (AreaLinks.LoadContactsForLetter) AreaLinks.LoadContactsForLetter(NewTab - 1);
}

void TfrmMain::rbContacts1Change() {
  const TKWContactsTableItem* card = rbContacts1->Selected();
  // The card's hint carries the number of the contact as text. No card counts as -1, which clears
  // the details.
  const int id = card ? std::atoi(card->Hint().c_str()) : -1;
  if (id == -1 || !card) {
    if (AreaLinks.ClearContactDetails) AreaLinks.ClearContactDetails();
  } else if (AreaLinks.ShowContactDetails) {
    AreaLinks.ShowContactDetails(id);
  }
}

void TfrmMain::rbContacts1DblClick() {
  if (CommandLinks.RunAction) CommandLinks.RunAction(rbContacts1->Selected() ? "acContactsEdit" : "acContactsNew");
}

void TfrmMain::chkContactDetailsShowImageClick() {
  Globals.ContactsShowImage = chkContactDetailsShowImage->isChecked();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The tests run from left to right, so the link is asked about an image only if a card is
  // selected and images are wanted. The picture itself is loaded only when its panel is shown.
  const bool visible = rbContacts1->Selected() && Globals.ContactsShowImage && AreaLinks.ContactHasImage &&
                       AreaLinks.ContactHasImage();
  pnlContactDetailsImage->setVisible(visible);
  if (visible && AreaLinks.LoadContactImage) AreaLinks.LoadContactImage();
  // Override cursors are stacked, so the wait cursor set above needs exactly one restore.
  QApplication::restoreOverrideCursor();
}

void TfrmMain::lblContactDetailsPhone1Click() {
  // With sort order 3 the name for the dialer comes from the second detail line, otherwise from
  // the first. An empty line is replaced by a fixed word.
  std::string name = (Globals.ContactsSortOrder == 3 ? lblContactDetailsDetail2 : lblContactDetailsDetail1)->text().toStdString();
  if (name.empty()) name = "Unspecified";
  if (AreaLinks.ShowPhoneDialer) AreaLinks.ShowPhoneDialer(name, lblContactDetailsPhone1->text().toStdString());
}

// ---- Lists of tasks and expenses -------------------------------------------------------------

int TfrmMain::SelectedRowID(const TScrollbarListView* List) {
  // The number of the record is stored with the row, in the user data of its first column. -1
  // means that no row is selected.
  const QTreeWidgetItem* item = List->Selected();
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Opens the selected row, or creates a record if none is selected. ListKeyDown uses it for Enter
// as well. The two task lists share the second branch.
void TfrmMain::ListDblClick(TScrollbarListView* List) {
  const int id = SelectedRowID(List);
  if (List == lvExpenses) {
    if (id == -1) { if (AreaLinks.NewExpense) AreaLinks.NewExpense(); }
    else if (AreaLinks.EditExpense) AreaLinks.EditExpense(id);
  } else {
    if (id == -1) { if (AreaLinks.NewTask) AreaLinks.NewTask(); }
    else if (AreaLinks.EditTask) AreaLinks.EditTask(id);
  }
}

void TfrmMain::ListKeyDown(TScrollbarListView* List, int Key) {
  const bool expenses = List == lvExpenses;
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    ListDblClick(List);
  } else if (Key == Qt::Key_Insert) {
    const auto& create = expenses ? AreaLinks.NewExpense : AreaLinks.NewTask;
    if (create) create();
  } else if (Key == Qt::Key_Delete) {
    const int id = SelectedRowID(List);
    const auto& remove = expenses ? AreaLinks.DeleteExpense : AreaLinks.DeleteTask;
    // Deleting needs a selected row; without one the key does nothing.
    if (id != -1 && remove) remove(id);
  }
}

void TfrmMain::ListScroll(TScrollbarListView* List, int Step) {
  const int count = List->topLevelItemCount();
  // With no rows the upper limit of the clamp below would be -1, under its lower limit, which
  // std::clamp does not allow.
  if (count == 0) return;
  List->setFocus();
  QTreeWidgetItem* from = List->Selected();
  // With nothing selected, the step counts from the topmost row in view, so the list does not jump
  // back to its beginning.
  if (!from) from = List->itemAt(0, 0);
  int index = from ? List->indexOfTopLevelItem(from) : 0;
  // Steps beyond an end stop there: among 10 rows, 5 down from index 8 gives 13 and becomes 9, and
  // 20 up gives -12 and becomes 0.
  index = std::clamp(index + Step, 0, count - 1);
  QTreeWidgetItem* item = List->topLevelItem(index);
  List->clearSelection();
  item->setSelected(true);
  List->setCurrentItem(item);
  List->MakeVisible(item);
}

// ---- Planner and anniversaries ---------------------------------------------------------------

void TfrmMain::btnPlannerPrevYearClick(int Step) {
  planner1->SetYear(planner1->Year() + Step);
  lblPlannerYear->setText(QString::number(planner1->Year()));
  // The legend filter stays in force when the year changes. Without a filter link, -1 is passed.
  if (AreaLinks.LoadPlanner) AreaLinks.LoadPlanner(AreaLinks.PlannerFilterLegendID ? AreaLinks.PlannerFilterLegendID() : -1);
}

int TfrmMain::PlannerCellDetailID() const {
  const int month = planner1->HoverMonth, day = planner1->HoverDay;
  // Months and days count from 1, as do the indexes of Cells. If the mouse is over no day, the
  // values fall outside these ranges and the answer is -1, without touching the array.
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  return planner1->Cells[month][day].Tag;
}

void TfrmMain::planner1DblClick() {
  // While the planner allows selections, the mouse marks a range of days, and OnSelectionEnd
  // creates the event from it. Single and double clicks on events are therefore ignored here and
  // in planner1MouseDown.
  if (planner1->AllowSelections()) return;
  const int id = PlannerCellDetailID();
  if (id == -1) {
    if (AreaLinks.NewPlannerEvent) AreaLinks.NewPlannerEvent();
  } else if (AreaLinks.EditPlannerEvent) {
    AreaLinks.EditPlannerEvent(id);
  }
}

void TfrmMain::planner1MouseDown(Qt::MouseButton Button, int X, int Y) {
  if (planner1->AllowSelections()) return;
  // Comes before the menu, so that the event under the mouse is the highlighted one when the menu
  // opens. The flag tells a left click from the others.
  if (AreaLinks.HighlightPlannerEvent) AreaLinks.HighlightPlannerEvent(PlannerCellDetailID(), Button == Qt::LeftButton);
  if (Button == Qt::RightButton && !popupPlanner->isEmpty()) popupPlanner->popup(planner1->mapToGlobal(QPoint(X, Y)));
}

void TfrmMain::btnAnniversaryPrevYearClick(int Step) {
  // AnniversaryYear is also the year that the event filter passes on for new anniversaries, so it
  // has to change together with the lists.
  AnniversaryYear += Step;
  pnlAnniversaryRightTop->setText(QString::number(AnniversaryYear));
  if (AreaLinks.LoadAnniversaries) AreaLinks.LoadAnniversaries(AnniversaryYear);
}

// ---- Events of child controls ----------------------------------------------------------------

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  TScrollbarListView* list = nullptr;
  for (TScrollbarListView* l : {lvTasksActive, lvTasksComplete, lvExpenses})
    if (watched == l) list = l;
  TScrollbarListView* monthList = nullptr;
  for (TScrollbarListView* l : lvAnniversary)
    if (watched == l) monthList = l;
  // The small buttons of the month lists sit on the current month's header: placed again
  // whenever that header is laid out anew (it was not yet while the page was hidden).
  if ((type == QEvent::Resize || type == QEvent::Move) && lblAnniversaryScroll[0]) {
    // The Tag of the buttons holds the month whose header they sit on. A value outside 1 to 12 is
    // no month and is ignored.
    const int month = lblAnniversaryScroll[0]->property("Tag").toInt();
    if (month >= 1 && month <= 12 && watched == lblAnniversary[month - 1] && AreaLinks.PlaceAnniversaryScrollButtons)
      AreaLinks.PlaceAnniversaryScrollButtons(month);
  }
  if (type == QEvent::Resize) {
    for (TKWCalendar* cal : {calYearLeft, calYearRight})
      if (watched == cal->parentWidget()) {
        // The calendar is offered the room inside a margin of 4 pixels and is then centred by the
        // size it really has, in case it did not take all of it. In a room 300 wide, a calendar of
        // 294 starts 3 pixels further in.
        const QRect room = cal->parentWidget()->rect().adjusted(4, 4, -4, -4);
        cal->setGeometry(room);
        cal->move(room.left() + (room.width() - cal->width()) / 2, room.top() + (room.height() - cal->height()) / 2);
      }
    if (list) {
      // The outer columns have fixed widths and the middle one takes the rest, but at least 40. A
      // task list 400 wide with a frame of 1 and a scroll bar of 17 leaves 381, so its middle
      // column gets 381 - 80 - 60 = 241.
      const int last = list == lvExpenses ? 80 : 60;
      list->setColumnWidth(0, 80);
      list->setColumnWidth(2, last);
      // The filter runs before the list lays out its viewport: work from the new size.
      const int client = static_cast<QResizeEvent*>(event)->size().width() - 2 * list->frameWidth() -
                         (list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0);
      list->setColumnWidth(1, std::max(40, client - 80 - last));
    }
    return false;
  }
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (list) {
      ListKeyDown(list, key->key());
    } else if (monthList) {
      list = monthList;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (AreaLinks.EditAnniversaryFromList) AreaLinks.EditAnniversaryFromList(list);
      } else if (key->key() == Qt::Key_Insert) {
        // The Tag of a month list is its month, 1 to 12, as in the call made for a double click on
        // a month header.
        if (AreaLinks.NewAnniversary) AreaLinks.NewAnniversary(list->Tag(), AnniversaryYear);
      } else if (key->key() == Qt::Key_Delete && list->Selected() && AreaLinks.DeleteAnniversary) {
        // The second column of the row carries the number of the anniversary as text.
        AreaLinks.DeleteAnniversary(list->Selected()->text(1).toInt());
      }
    }
    return false;
  }
  if (type == QEvent::MouseMove && (watched == pnlPlannerTop || watched == pnlPlannerBottom || watched == pnlPlannerLegend)) {
    pnlPlannerLegendHint->clear();
    return false;
  }
  if (type == QEvent::MouseButtonDblClick && watched == planner1) {
    planner1DblClick();
    return false;
  }
  const bool click = type == QEvent::MouseButtonRelease;
  const bool dbl = type == QEvent::MouseButtonDblClick;
  if (!click && !dbl) return false;
  // Mouse events of a list arrive at its viewport and key events at the list itself, so this
  // compares with the viewport while the key handling above compares with the list.
  for (TScrollbarListView* list : lvAnniversary)
    if (dbl && list && watched == list->viewport() && AreaLinks.EditAnniversaryFromList)
      AreaLinks.EditAnniversaryFromList(list);
  if (watched == lblContactDetailsPhone1 && click) {
    lblContactDetailsPhone1Click();
  } else if (watched == imgContactDetailsImage && dbl) {
    if (AreaLinks.ShowContactImage) AreaLinks.ShowContactImage();
  }
  for (QLabel* swatch : pnlPlannerLegendSelect)
    if (watched == swatch) {
      if (click && AreaLinks.TogglePlannerLegend) AreaLinks.TogglePlannerLegend(swatch);
      if (dbl) {
        // The selection is cleared before the editor opens, so the editor does not start from a
        // half-made choice in the legend.
        if (AreaLinks.ClearPlannerLegendSelection) AreaLinks.ClearPlannerLegendSelection();
        if (AreaLinks.ShowPlannerLegendEditor) AreaLinks.ShowPlannerLegendEditor();
      }
    }
  for (int k = 0; k < 5 && click; ++k)
    if (watched == lblAnniversaryScroll[k]) {
      const int month = lblAnniversaryScroll[k]->property("Tag").toInt();
      // The first four buttons move the selection within the month and the fifth is the roll-up.
      // The table maps the position of a button to the code of its move; the third one, up, sends
      // 1.
      if (k < 4) {
        const int moves[] = {3, 4, 1, 2};  // first, last, up, down
        if (AreaLinks.MoveAnniversarySelection) AreaLinks.MoveAnniversarySelection(month, moves[k]);
      } else if (month >= 1 && month <= 12) {
        // The roll-up: the month's column switches between one enlarged month and six alike.
        QLabel* top = month <= 6 ? pnlAnniversaryLeftTop : pnlAnniversaryRightTop;
        // January to June belong to the left column and the rest to the right, and each column has
        // its own state. It is read before it is flipped, and the tool tip is kept equal to it, as
        // in FormCreate.
        const bool enlarged = top->property("Expanded").toString() == "1";
        top->setProperty("Expanded", enlarged ? "0" : "1");
        top->setToolTip(enlarged ? "0" : "1");
        if (AreaLinks.ToggleAnniversaryMonthZoom) AreaLinks.ToggleAnniversaryMonthZoom(month);
      }
    }
  for (int m = 1; m <= 12; ++m)
    if (watched == lblAnniversary[m - 1]) {
      // Only releases and double clicks get this far, so the other branch is the double click,
      // which creates an anniversary in that month.
      if (click) {
        if (AreaLinks.ToggleAnniversaryMonthZoom) AreaLinks.ToggleAnniversaryMonthZoom(m);
        if (AreaLinks.FocusAnniversaryMonth) AreaLinks.FocusAnniversaryMonth(m);
      } else if (AreaLinks.NewAnniversary) {
        AreaLinks.NewAnniversary(m, AnniversaryYear);
      }
    }
  return false;
}
