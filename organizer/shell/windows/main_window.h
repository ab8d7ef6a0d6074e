// TfrmMain: the organizer's book-like main window. A borderless window with a textured frame
// holding the ring-binder notebook nbMain, one page per area (Calendar, Tasks, Contacts,
// Planner, Anniversary, Expenses) and one per loaded plug-in. The areas draw on the panels of
// its pages; the window only routes the events of its controls to them (AreaLinks) and to
// the command window (CommandLinks). It also owns the notification-area icon, the one-minute
// alarm timer, the lock panel and the two appointment lists the calendar views show.
//
// The window is moved and sized through the windowing system from its own frame: the
// border areas of FrameHitTest start a system resize, every other free spot a system move.
#pragma once

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "organizer/controls/alpha_tabs.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/controls/form_magnet.h"
#include "organizer/controls/kw_calendar.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/controls/year_planner.h"
#include "organizer/shell/windows/window_frame.h"
#include "platform/gui/appointment_list.h"
#include "platform/gui/day_view.h"
#include "platform/gui/hyperlink_label.h"
#include "platform/gui/screen_saver_panel.h"
#include "platform/gui/week_view.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TIniFile;
class TdbMod;

// What the main window asks of the command window, which fills these in when it is created
// (besides the shell's seams, ShellSeams(), which the start-up shares).
struct TCommandLinks {
  // Runs the command window's action of that name ("acContactsNew", "acViewShut" ...).
  std::function<void(const std::string& Action)> RunAction;
  // Pops the time menu up at a screen point; true with the picked hour and minute.
  std::function<bool(const QPoint& At, int& Hour, int& Minute)> PickTime;
  std::function<void(bool Day, bool Year)> EnableNavigationItems;
  // Enables the five calendar view actions.
  std::function<void(bool Enabled)> EnableCalendarViews;
  // The enabling routine of an area's actions, run before its pop-up menu opens.
  std::function<void(const std::string& Area)> EnableAreaActions;
};

// The tab colours of a notebook page from the user's section "TabSettings - " followed by the
// page's hint (a plug-in's library file name) or, without one, its caption: "ColorBack" and
// "ColorFont", each defaulting to the page's current colour. Nothing when the section is missing.
void ReadPageTabColours(const TIniFile& ini, TPageTabData& data);

// A panel with a caption: the header strip above an area's list or view.
class THeaderPanel;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // Builds the window over the data module db, which must outlive it, and runs the create
  // handler. The window starts hidden; the start-up shows it. Now, when given, is the clock
  // of the alarm timer and of the views.
  explicit TfrmMain(TdbMod& db, QWidget* parent = nullptr, TNowFunction now = nullptr);
  ~TfrmMain() override;

  // The close query: asked before the window closes. The start-up fills it with the
  // shutdown; leaving CanClose false keeps the window open. Unset, the window closes.
  std::function<void(bool& CanClose)> OnCloseQuery;
  void FormCloseQuery(bool& CanClose);

  TCommandLinks CommandLinks;
  TdbMod& Data() const { return db_; }
  TDateTime Now() const { return now_(); }

  // ---- Frame ----
  // Texture from the resource library (or the built-in one) on the cover and the frame.
  void ApplyTexture();
  // The user's tab look and tab colours, then ApplyTexture and a new notebook layout.
  void ApplyTabSettings();
  const QImage& FrameImage() const { return frameImage_; }
  // Frees the eleven frame bitmaps (the shutdown does, before it saves the session); the frame
  // as last painted stays on screen until the window hides.
  void FreeFrameBitmaps() { frame_ = TFrameBitmaps(); }
  const TFrameBitmaps& Frame() const { return frame_; }

  // ---- Handlers ----
  void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  // Tab change of nbMain: refuses the filler page 1 and opens the desk clock instead.
  void nbMainTabChange(int NewTab, bool& AllowChange);
  void tmrAlarmsTimer();
  void calYearLeftSelectionChange(TKWCalendar* Calendar);
  void btnCalendarPrevYearClick(int Step);
  void pnlOrganizerDayEnter(bool Left);
  void dayViewDblClick();
  void alphaTabsTabChange(bool FromRight, int NewTab);
  void rbContacts1Change();
  void rbContacts1DblClick();
  void chkContactDetailsShowImageClick();
  void lblContactDetailsPhone1Click();
  void ListDblClick(TScrollbarListView* List);
  void ListKeyDown(TScrollbarListView* List, int Key);
  void ListScroll(TScrollbarListView* List, int Step);
  void btnPlannerPrevYearClick(int Step);
  // The detail id the planner cell last under the mouse holds, -1 for none.
  int PlannerCellDetailID() const;
  void planner1DblClick();
  void planner1MouseDown(Qt::MouseButton Button, int X, int Y);
  void btnAnniversaryPrevYearClick(int Step);
  void trayIconRestore();
  // The tray icon follows Globals.MinimizeToTaskTray: shown while minimising goes to the
  // notification area (and the desktop has one), hidden otherwise, except while the window
  // sits hidden there, when it stays until the window shows again.
  void ApplyMinimizeToTray();
  // Whether the desktop has a notification area (tests stand in for the desktop).
  std::function<bool()> TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  // The id in the hidden last column of a list's selected row, -1 without a selection.
  static int SelectedRowID(const TScrollbarListView* List);

  // ---- Controls the other windows and the areas reach by name; owned by the window ----
  QWidget* pnlMain = nullptr;      // holds nbMain; hidden while the window is sized or locked
  TTabNoteBook* nbMain = nullptr;  // the area pages
  TFormMagnet* magnet = nullptr;
  QWidget* pnlLock = nullptr;      // black lock panel, "Kestrum is locked"
  QLabel* imgLocked = nullptr;     // the lock picture on the lock panel
  TScreenSaverPanel* saver1 = nullptr;  // screen-saver panel inside the lock panel
  QTimer tmrAlarms;                // the alarm check, every 60 s
  QSystemTrayIcon* trayIcon = nullptr;
  QMenu* popupTray = nullptr;
  QAction* mnuRestore = nullptr;
  QAction* mnuTraySettings = nullptr;
  QAction* mnuTrayQuickReminder = nullptr;
  // The areas' pop-up menus; the command window fills them with its actions.
  QMenu* popupCalendar = nullptr;
  QMenu* popupTodo = nullptr;
  QMenu* popupTodoComplete = nullptr;
  QMenu* popupContacts = nullptr;
  QMenu* popupPlanner = nullptr;
  QMenu* popupAnniversary = nullptr;
  QMenu* popupExpenses = nullptr;

  // Calendar page.
  TFEAppointmentList* appointList1 = nullptr;
  TFEAppointmentList* appointList2 = nullptr;
  QWidget* pnlOrganizerDayLeft = nullptr;
  QWidget* pnlOrganizerDayRight = nullptr;
  QWidget* pnlOrganizerWeekLeft = nullptr;
  QWidget* pnlOrganizerWeekRight = nullptr;
  QWidget* pnlOrganizerWorkWeek = nullptr;
  QWidget* pnlOrganizerMonth = nullptr;
  QWidget* pnlOrganizerYearLeft = nullptr;
  QWidget* pnlOrganizerYearRight = nullptr;
  TFEDayView* dayViewLeft = nullptr;
  TFEDayView* dayViewRight = nullptr;
  TFEWeekView* weekViewLeft = nullptr;
  TFEWeekView* weekViewRight = nullptr;
  TFEDayView* workWeekView = nullptr;
  TFECalendar* monthView = nullptr;
  TKWCalendar* calYearLeft = nullptr;
  TKWCalendar* calYearRight = nullptr;
  // Title strips: day views, week, work week, month; year headers and footers.
  QLabel* lblDayLeftTitle = nullptr;
  QLabel* lblDayRightTitle = nullptr;
  QLabel* lblWeekTitle = nullptr;
  QLabel* lblWeekRightTitle = nullptr;
  QLabel* lblWorkWeekTitle = nullptr;
  QLabel* lblMonthTitle = nullptr;
  QLabel* lblYearLeftTitle = nullptr;
  QLabel* lblYearRightTitle = nullptr;
  QLabel* lblYearLeftFooter = nullptr;
  QLabel* lblYearRightFooter = nullptr;
  QWidget* pnlWeekLeftHeader = nullptr;
  QWidget* pnlHeaderYearRight = nullptr;
  QToolButton* btnCalendarPrevYear = nullptr;
  QToolButton* btnCalendarNextYear = nullptr;
  std::array<QToolButton*, 5> btnEventFilter{};  // btnEventFilter .. btnEventFilter5

  // Tasks page.
  TScrollbarListView* lvTasksComplete = nullptr;
  TScrollbarListView* lvTasksActive = nullptr;
  QToolButton* btnTaskFilter = nullptr;

  // Contacts page.
  QWidget* pnlContactsLeft = nullptr;
  QWidget* pnlContactsRight = nullptr;
  TAlphaTabs* alphaTabsLeft = nullptr;
  TAlphaTabs* alphaTabsRight = nullptr;
  TKWContactsTable* rbContacts1 = nullptr;
  QLabel* lblContactFirstcharLeft = nullptr;  // the letter shown, on both halves
  QLabel* lblContactFirstcharRight = nullptr;
  QLabel* lblContactSortOrder = nullptr;
  QLabel* lblContactDetailsHeader1 = nullptr;
  QLabel* lblContactDetailsHeader2 = nullptr;
  QLabel* lblContactDetailsDetail1 = nullptr;
  QLabel* lblContactDetailsDetail2 = nullptr;
  THyperlinkLabel* lblContactDetailsEmail1 = nullptr;
  THyperlinkLabel* lblContactDetailsEmail2 = nullptr;
  THyperlinkLabel* lblContactDetailsWeb1 = nullptr;
  THyperlinkLabel* lblContactDetailsPhone1 = nullptr;
  QPlainTextEdit* memContactDetailsNotes = nullptr;
  QWidget* pnlContactDetailsImage = nullptr;
  QLabel* imgContactDetailsImage = nullptr;
  QCheckBox* chkContactDetailsShowImage = nullptr;
  QToolButton* btnContactFilter = nullptr;

  // Planner page.
  TYearPlanner* planner1 = nullptr;
  QWidget* pnlPlannerTop = nullptr;
  QLabel* lblPlannerYear = nullptr;
  QWidget* pnlPlannerBottom = nullptr;
  QWidget* pnlPlannerLegend = nullptr;
  QLabel* pnlPlannerLegendHint = nullptr;
  std::array<QLabel*, 15> pnlPlannerLegendSelect{};
  QCheckBox* chkPlannerFreeTime = nullptr;
  QToolButton* btnPlannerFilter = nullptr;

  // Anniversary page.
  QWidget* pnlAnniversaryLeft = nullptr;
  QWidget* pnlAnniversaryRight = nullptr;
  QLabel* pnlAnniversaryLeftTop = nullptr;
  QLabel* pnlAnniversaryRightTop = nullptr;
  std::array<TScrollbarListView*, 12> lvAnniversary{};  // months 1..12 at 0..11
  std::array<QLabel*, 12> lblAnniversary{};
  QToolButton* btnAnniversaryFilter = nullptr;
  // The small labels on the current month's header: first, last, up, down, roll-up.
  std::array<QLabel*, 5> lblAnniversaryScroll{};
  int AnniversaryYear = 0;  // the year shown (the right header's tag)

  // Expenses page.
  QWidget* pnlExpensesLeft = nullptr;
  QWidget* pnlExpensesRight = nullptr;
  QWidget* chartExpenses = nullptr;  // the area draws its chart here
  TScrollbarListView* lvExpenses = nullptr;
  QLabel* lblExpensesTotal = nullptr;  // the total of the listed expenses
  QToolButton* btnExpenseFilter = nullptr;

  // Panels each area page lays out (left and right half).
  QWidget* pnlTasksLeft = nullptr;
  QWidget* pnlTasksRight = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Back on screen, by whatever way, the tray icon follows the setting again.
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void BuildNotebook();
  void BuildCalendarPage(QWidget* page);
  void BuildTasksPage(QWidget* page);
  void BuildContactsPage(QWidget* page);
  void BuildPlannerPage(QWidget* page);
  void BuildAnniversaryPage(QWidget* page);
  void BuildExpensesPage(QWidget* page);
  void BuildTray();
  // Fills AlarmWindowLinks with the alarm timer and the tray balloon.
  void BuildAlarmWindowLinks();
  void BuildPopupMenus();
  void SetUpCalendarViews();
  void PaintFrameNow();
  // The end of a system resize: plug-in pages and panels laid out anew, notebook shown.
  void ExitSizeMove();
  bool CalendarViewShown() const;

  TdbMod& db_;                 // the data module; not owned
  TNowFunction now_;           // the clock
  bool creating_ = false;      // the create handler runs
  bool sizing_ = false;        // a system resize is under way
  QTimer sizeMoveEnd_;         // notices the end of a system resize
  TFrameBitmaps frame_;        // the frame's bitmaps
  QImage frameImage_;          // the frame as painted for the current size
  QFont plannerHighlightFont_; // the planner's font in bold (Globals.PlannerHighlightFont)
};

// The main window while it exists; set by its constructor, cleared by its destructor.
extern TfrmMain* frmMain;
