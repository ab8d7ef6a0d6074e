// The main window's notebook pages and the controls on them. Panels that LayoutOrganizer
// places are positioned by hand; what lies inside a panel is laid out by Qt layouts.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "organizer/shell/core/anniversary_page.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/contacts_page.h"
#include "organizer/shell/core/expenses_page.h"
#include "organizer/shell/core/planner_page.h"
#include "organizer/shell/core/tasks_page.h"
#include "organizer/shell/windows/main_window.h"
#include "platform/gui/colors.h"
#include "platform/gui/elided_label.h"

namespace {

// Height of the caption strips Header makes. The 20-pixel buttons from Button fit in it, since
// Header sets no margin above or below them; ScrollBar uses a lower height of its own.
constexpr int kHeaderHeight = 24;

// $00BBGGRR colour values as the organizer stores them.
QColor ColorValue(uint32_t value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }

// Returns bare declarations without a selector, and the caller decides how far they reach. Header
// wraps them in an id selector, so they style the strip alone. ScrollBar sets them as they are,
// and Qt then applies them to the bar and to its children, which gives labels placed there the
// white bold text. The gradient runs from a lighter shade at the top to a darker one at the
// bottom.
QString HeaderStyle(const QColor& c) {
  return QString("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
                 "color: white; font-weight: bold; padding-left: 6px;")
      .arg(c.lighter(135).name(), c.darker(115).name());
}

// The object name is set along with the text because widgets here can be looked up and styled by
// name. The text defaults to empty for labels that are filled in later.
QLabel* Label(QWidget* parent, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// A header strip: a caption in the area's colour, with room for buttons at the right.
QWidget* Header(QWidget* parent, const char* name, const QColor& color, QLabel** caption,
                const char* caption_name, const QString& text = {}) {
  auto* header = new QWidget(parent);
  header->setObjectName(name);
  header->setAttribute(Qt::WA_StyledBackground);
  // The id selector limits gradient and padding to the strip. Without it the labels and buttons
  // inside would each inherit the gradient and the left padding. The name in the selector has to
  // be the object name set above.
  header->setStyleSheet(QString("#%1 { %2 }").arg(name, HeaderStyle(color)));
  header->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(2);
  QLabel* label = Label(header, caption_name, text);
  label->setStyleSheet("color: white; font-weight: bold; background: transparent;");
  // The caption takes the stretch, so it fills the spare width and pushes whatever AddToHeader
  // appends to the right edge. Widgets inserted at the front stay at the left edge.
  row->addWidget(label, 1);
  if (caption) *caption = label;
  return header;
}

// Gives the callback a painter on a 16 by 16 pixmap, so the coordinates in the icon functions
// below run from 0 to 16. The pixmap is filled first because a new one has undefined contents,
// which would show around the drawn shape.
QIcon DrawIcon(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return QIcon(pixmap);
}

QIcon FunnelIcon() {
  return DrawIcon([](QPainter& p) {
    QPolygonF funnel({{2, 3}, {14, 3}, {9.5, 8.5}, {9.5, 13.5}, {6.5, 12}, {6.5, 8.5}});
    p.setBrush(QColor(250, 250, 250));
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.drawPolygon(funnel);
  });
}

// The triangle is white to stand out on the coloured strips. Upwards its tip is at (8, 4) over a
// base at y 11; downwards its tip is at (8, 12) under a base at y 5.
QIcon ArrowIcon(bool up) {
  return DrawIcon([up](QPainter& p) {
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawPolygon(up ? QPolygonF({{8, 4}, {13, 11}, {3, 11}}) : QPolygonF({{3, 5}, {13, 5}, {8, 12}}));
  });
}

QIcon SideArrowIcon(bool left) {
  return DrawIcon([left](QPainter& p) {
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawPolygon(left ? QPolygonF({{4, 8}, {11, 3}, {11, 13}}) : QPolygonF({{12, 8}, {5, 3}, {5, 13}}));
  });
}

// Both time buttons share one clock face; the pale yellow fill marks the one that jumps to the
// present time.
QIcon ClockIcon(bool now) {
  return DrawIcon([now](QPainter& p) {
    p.setBrush(now ? QColor(255, 236, 160) : Qt::white);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
  });
}

// The button takes no keyboard focus, so clicking it leaves the focus where it was; handlers that
// want the focus in a view set it themselves. The parent may be null, as for the event filter
// buttons, which are made before their headers exist.
QToolButton* Button(QWidget* parent, const char* name, const QIcon& icon, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(icon);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFixedSize(20, 20);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Works on strips made by Header or ListHeader, since the cast relies on the horizontal layout
// installed there. Each front insertion goes to index 0, so of several such calls the last one
// ends up leftmost; appended widgets keep their call order.
void AddToHeader(QWidget* header, QWidget* widget, bool front = false) {
  auto* row = static_cast<QHBoxLayout*>(header->layout());
  if (front)
    row->insertWidget(0, widget);
  else
    row->addWidget(widget);
}

// The panel has no layout of its own, so a caller may add one with Column or place the children by
// hand. The name matters: the tasks and anniversary pages find their panels again by it.
QWidget* Panel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

// Constructing the layout on the panel also installs it there, so the panel must not have a layout
// yet. Margins and spacing are zero to let headers, lists and bars touch; a caller that wants a
// margin sets it on the returned column.
QVBoxLayout* Column(QWidget* panel) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

// Adds the columns in the given order with their widths in pixels. The list's own header is hidden
// because a coloured strip or label above the list does its job, but it still governs the column
// widths, which is how the anniversary lists stretch theirs.
TScrollbarListView* List(QWidget* parent, const char* name, const std::vector<std::pair<const char*, int>>& columns) {
  auto* list = new TScrollbarListView(parent);
  list->setObjectName(name);
  for (const auto& [caption, width] : columns) list->AddColumn(caption, width);
  list->header()->hide();
  list->setRootIsDecorated(false);
  list->setAlternatingRowColors(true);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet("QTreeView { background: white; alternate-background-color: #f3f5fa; }");
  return list;
}

// The header of a list page: column captions over the list's three columns.
QWidget* ListHeader(QWidget* parent, const char* name, const QColor& color, const QString& first,
                    const QString& middle, const QString& last, int firstWidth, int lastWidth) {
  // The middle text becomes the stretching caption of an ordinary header; the first and last texts
  // are fixed-width labels put around it in the same style. Callers pass the widths of the list's
  // outer columns, for example 80 and 60 for the tasks. Object names are built from the given one:
  // "pnlExpensesHeader" yields "pnlExpensesHeaderDate" for the first label.
  QLabel* caption = nullptr;
  QWidget* header = Header(parent, name, color, &caption, (std::string(name) + "Caption").c_str(), middle);
  QLabel* left = Label(header, (std::string(name) + "Date").c_str(), first);
  left->setFixedWidth(firstWidth);
  left->setStyleSheet(caption->styleSheet());
  AddToHeader(header, left, true);
  QLabel* right = Label(header, (std::string(name) + "Last").c_str(), last);
  right->setFixedWidth(lastWidth);
  right->setStyleSheet(caption->styleSheet());
  AddToHeader(header, right);
  return header;
}

// Builds the strip with the two arrow buttons below a list and hands the buttons back through up
// and down, which must both be valid pointers. It connects nothing; the caller decides what a
// click does.
QWidget* ScrollBar(QWidget* parent, const QColor& color, QToolButton** up, QToolButton** down, const char* upName,
                   const char* downName) {
  auto* bar = new QWidget(parent);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(HeaderStyle(color));
  // One 20-pixel button plus the margins of 1 above and below it make exactly 22.
  bar->setFixedHeight(22);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 1, 2, 1);
  // The stretch comes first, so the buttons sit at the right. The expenses page inserts its total
  // before it, at the left.
  row->addStretch();
  *up = Button(bar, upName, ArrowIcon(true), "Previous");
  *down = Button(bar, downName, ArrowIcon(false), "Next");
  row->addWidget(*up);
  row->addWidget(*down);
  return bar;
}

}  // namespace

// Base colour of an area, looked up by its page number in the notebook. The values hold blue in
// the high byte and red in the low one: page 2 has 0xFF8000, which becomes red 0, green 128, blue
// 255. Page numbers outside 0 to 7 are clamped to the nearest entry.
static QColor AreaColor(int page) {
  static const uint32_t colours[] = {0x800000, 0x008080, 0xFF8000, 0xC08080, 0x0080FF, 0x800000, 0x404080, 0x808040};
  return ColorValue(colours[std::clamp(page, 0, 7)]);
}

// Makes the pages first, then sets their look, and has each area builder fill its page last,
// because the builders need the page widgets to exist. nbMain must have been created before. The
// caption order fixes the page numbers: 2 to 7 are the areas, and both the GetPage calls below and
// AreaColor count on it, so inserting a caption shifts them all.
void TfrmMain::BuildNotebook() {
  TStringList captions;
  for (const char* c : {"Close", "Kestrum", "Calendar", "Tasks", "Contacts", "Planner", "Anniversary", "Expenses"})
    captions.Add(c);
  nbMain->SetPagesTabsList(captions);
  for (int page = 0; page < nbMain->PageCount(); ++page) {
    // A reference into the notebook's own data, so the assignments change the page directly and
    // need no setter afterwards.
    TPageTabData& data = nbMain->GetPageTabData(page);
    data.TabColor = page == 1 ? QColor(128, 128, 0) : AreaColor(page);
    data.TabTextColor = Qt::white;
    data.DoublePg = true;
    data.LeftCurl = false;
    data.RightCurl = false;
  }
  // Cover and tab settings are edited as copies and handed back as a whole, so the fields not
  // mentioned here keep the values the notebook already had.
  TCoverData cover = nbMain->Cover();
  cover.CoverBmpMode = false;
  // In the same byte order as the area colours this is red 0, green 128, blue 64.
  cover.CoverColor = ColorValue(0x408000);
  cover.BackgroundBmpMode = false;
  cover.RingWidth = 40;
  cover.RingSpace = 30;
  cover.RingTwoRow = true;
  cover.RingPerRow = 3;
  cover.BarWidth = 30;
  cover.FoldingWidth = 2;
  cover.VSpace = 4;
  cover.HSpace = 4;
  nbMain->SetCover(cover);
  TPagesTabsData tabs = nbMain->PagesTabs();
  tabs.TabsStyle = TTabStyle::taRound;
  tabs.TabsWidth = 16;
  tabs.TabsFontName = "Arial";
  tabs.TabsFontSize = 12;
  tabs.TabsVisible = 7;
  tabs.PagesSpace = 10;
  tabs.PagesVSpace = 2;
  tabs.PagesHSpace = 2;
  nbMain->SetPagesTabs(tabs);
  BuildCalendarPage(nbMain->GetPage(2));
  BuildTasksPage(nbMain->GetPage(3));
  BuildContactsPage(nbMain->GetPage(4));
  BuildPlannerPage(nbMain->GetPage(5));
  BuildAnniversaryPage(nbMain->GetPage(6));
  BuildExpensesPage(nbMain->GetPage(7));
}

// Puts the panels of all calendar views on the one page: day left and right, work week, week left
// and right, month, and year left and right. Two local functions build the repeated kinds and
// return the panel, filling the member pointers through their arguments. The two appointment lists
// belong to the window and not to a page panel.
void TfrmMain::BuildCalendarPage(QWidget* page) {
  const QColor color = AreaColor(2);
  appointList1 = new TFEAppointmentList(this);
  appointList1->setObjectName("appointList1");
  appointList2 = new TFEAppointmentList(this);
  appointList2->setObjectName("appointList2");
  // The filter buttons are made without a parent because their headers come later. Each must be
  // given to a header further down, or nothing would own or show it: 0 goes to the right day
  // panel, 1 to the right week, 2 to the work week, 3 to the month and 4 to the right year panel.
  // The first name carries no number, the others run from "btnEventFilter2" to "btnEventFilter5".
  for (int k = 0; k < 5; ++k) {
    const std::string name = k == 0 ? "btnEventFilter" : "btnEventFilter" + std::to_string(k + 1);
    btnEventFilter[k] = Button(nullptr, name.c_str(), FunnelIcon(), "Event filter");
    // The link is looked up at the click, so it may be filled in after the page is built. It is
    // tested first because calling an empty std::function throws.
    connect(btnEventFilter[k], &QToolButton::clicked, this, [] { if (AreaLinks.ShowEventFilter) AreaLinks.ShowEventFilter(); });
  }

  // Day and work-week panels: header with the time images, the title and the scroll buttons.
  auto dayPanel = [&](const char* name, const char* header, QLabel** title, const char* titleName,
                      TFEDayView** view, const char* viewName, const char* which, QToolButton* filter) {
    QWidget* panel = Panel(page, name);
    QVBoxLayout* column = Column(panel);
    QWidget* head = Header(panel, header, color, title, titleName);
    (*title)->setAlignment(Qt::AlignCenter);
    QToolButton* time = Button(head, (std::string("imgTime") + which).c_str(), ClockIcon(false), "Goto time");
    QToolButton* now = Button(head, (std::string("imgTimeNow") + which).c_str(), ClockIcon(true), "Goto time now");
    // Both go to the front, so the one inserted second ends up leftmost. From left to right the
    // strip reads: time, time now, title, up, down and, where given, the filter.
    AddToHeader(head, now, true);
    AddToHeader(head, time, true);
    QToolButton* up = Button(head, (std::string("btn") + which + "Up").c_str(), ArrowIcon(true), "Up");
    QToolButton* down = Button(head, (std::string("btn") + which + "Down").c_str(), ArrowIcon(false), "Down");
    AddToHeader(head, up);
    AddToHeader(head, down);
    // The left day panel passes null, since the filter button of the day views sits on the right
    // half.
    if (filter) {
      filter->setParent(head);
      AddToHeader(head, filter);
    }
    column->addWidget(head);
    *view = new TFEDayView(panel);
    (*view)->setObjectName(viewName);
    column->addWidget(*view, 1);
    // The handlers below run long after this function has returned, so they capture the view
    // pointer by value and not the argument view, which is gone by then.
    TFEDayView* v = *view;
    // Reacts to the press, so the menu opens while the button is still held, with its corner at
    // the button's lower left. The minute starts at -1 and has to be replaced by the menu; a
    // cancelled menu or a missing link therefore leaves the view alone. Picking 9:30 ends in
    // GoToTime(9, 30).
    connect(time, &QToolButton::pressed, this, [this, v, time] {
      int hour = 0, minute = -1;
      if (CommandLinks.PickTime && CommandLinks.PickTime(time->mapToGlobal(QPoint(0, time->height())), hour, minute) &&
          minute != -1) {
        v->GoToTime(hour, minute);
        v->setFocus();
      }
    });
    // Takes the time from the window's clock and not from the system directly, so a clock given to
    // the constructor is followed here too. Seconds and milliseconds are dropped.
    connect(now, &QToolButton::clicked, this, [this, v] {
      int h, m, s, ms;
      DecodeTime(now_(), h, m, s, ms);
      v->GoToTime(h, m);
      v->setFocus();
    });
    // The button takes no focus itself, so the view is given it explicitly and the keyboard
    // continues from the row moved to.
    connect(up, &QToolButton::clicked, this, [v] { v->setFocus(); v->MoveCurrentRow(-1); });
    connect(down, &QToolButton::clicked, this, [v] { v->setFocus(); v->MoveCurrentRow(1); });
    return panel;
  };
  // The third name is the middle part of the button names: "DayLeft" yields "imgTimeDayLeft",
  // "imgTimeNowDayLeft", "btnDayLeftUp" and "btnDayLeftDown".
  pnlOrganizerDayLeft = dayPanel("pnlOrganizerDayLeft", "pnlDayLeftHeader", &lblDayLeftTitle, "lblDayLeftTitle",
                                 &dayViewLeft, "dayViewLeft", "DayLeft", nullptr);
  pnlOrganizerDayRight = dayPanel("pnlOrganizerDayRight", "pnlDayRightHeader", &lblDayRightTitle, "lblDayRightTitle",
                                  &dayViewRight, "dayViewRight", "DayRight", btnEventFilter[0]);
  pnlOrganizerWorkWeek = dayPanel("pnlOrganizerWorkWeek", "pnlWorkWeekHeader", &lblWorkWeekTitle, "lblWorkWeekTitle",
                                  &workWeekView, "workWeekView", "WorkWeek", btnEventFilter[2]);

  // Week panels: one view over both halves, each panel showing its half of it.
  pnlOrganizerWeekLeft = Panel(page, "pnlOrganizerWeekLeft");
  // Unlike the day panels, the week panels get no column layout. Header and view therefore have no
  // position or width from Qt and depend on having their geometry set explicitly.
  pnlWeekLeftHeader = Header(pnlOrganizerWeekLeft, "pnlWeekLeftHeader", color, &lblWeekTitle, "lblWeekTitle");
  lblWeekTitle->setAlignment(Qt::AlignCenter);
  weekViewLeft = new TFEWeekView(pnlOrganizerWeekLeft);
  weekViewLeft->setObjectName("weekViewLeft");
  pnlOrganizerWeekRight = Panel(page, "pnlOrganizerWeekRight");
  QWidget* weekRightHeader = Header(pnlOrganizerWeekRight, "pnlWeekRightHeader", color, &lblWeekRightTitle,
                                    "lblWeekRightTitle");
  lblWeekRightTitle->setAlignment(Qt::AlignCenter);
  btnEventFilter[1]->setParent(weekRightHeader);
  AddToHeader(weekRightHeader, btnEventFilter[1]);
  weekViewRight = new TFEWeekView(pnlOrganizerWeekRight);
  weekViewRight->setObjectName("weekViewRight");

  // Month panel.
  pnlOrganizerMonth = Panel(page, "pnlOrganizerMonth");
  {
    QVBoxLayout* column = Column(pnlOrganizerMonth);
    QWidget* head = Header(pnlOrganizerMonth, "pnlMonthHeader", color, &lblMonthTitle, "lblMonthTitle");
    lblMonthTitle->setAlignment(Qt::AlignCenter);
    btnEventFilter[3]->setParent(head);
    AddToHeader(head, btnEventFilter[3]);
    column->addWidget(head);
    monthView = new TFECalendar(pnlOrganizerMonth);
    monthView->setObjectName("monthView");
    column->addWidget(monthView, 1);
  }

  // Year panels: six months each, with a header and a footer.
  auto yearPanel = [&](const char* name, const char* header, QLabel** title, const char* titleName,
                       TKWCalendar** cal, const char* calName, int firstMonth, QLabel** footer, const char* footerName,
                       QWidget** headerOut) {
    // The calendar shows two months across and three down, starting at firstMonth, so the calls
    // with 1 and 7 cover January to June and July to December.
    QWidget* panel = Panel(page, name);
    QVBoxLayout* column = Column(panel);
    QWidget* head = Header(panel, header, color, title, titleName);
    (*title)->setAlignment(Qt::AlignCenter);
    column->addWidget(head);
    // The calendar sizes itself to whole months; a holder gives it the room and centres it.
    auto* holder = new QWidget(panel);
    holder->setObjectName((std::string(calName) + "Holder").c_str());
    holder->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white background on the holder, so it is not passed down to the
    // calendar inside. It uses the object name set above, which has to come first.
    holder->setStyleSheet(QString("#%1 { background: white; }").arg(holder->objectName()));
    *cal = new TKWCalendar(holder);
    (*cal)->setObjectName(calName);
    (*cal)->SetMonthsInWidth(2);
    (*cal)->SetMonthsInHeight(3);
    (*cal)->SetMonth(firstMonth);
    (*cal)->SetFirstWeekDay(FirstWeekDayOf(DefaultFormatSettings().FirstDayOfWeek));
    (*cal)->SetFlatBorder(true);
    (*cal)->SetBorderWidth(6);
    (*cal)->SetFixedSize(false);
    (*cal)->SetPrevMonthButton(false);
    (*cal)->SetNextMonthButton(false);
    // The months are drawn a tenth larger than the calendar's default font: 10 points become 11.
    QFont calendarFont = (*cal)->font();
    calendarFont.setPointSizeF(calendarFont.pointSizeF() * 1.1);
    (*cal)->setFont(calendarFont);
    // The holder has no layout, so Qt does not place the calendar when the holder changes size.
    // The window's event filter receives the holder's events instead.
    holder->installEventFilter(this);
    column->addWidget(holder, 1);
    // The footer is simply a second header strip below the calendar; its object name is the
    // header's with "Footer" added.
    QWidget* foot = Header(panel, (std::string(header) + "Footer").c_str(), color, footer, footerName);
    (*footer)->setAlignment(Qt::AlignCenter);
    column->addWidget(foot);
    // Asked for by the right half alone, because the year buttons and the filter go onto its
    // header below.
    if (headerOut) *headerOut = head;
    return panel;
  };
  pnlOrganizerYearLeft = yearPanel("pnlOrganizerYearLeft", "pnlHeaderYearLeft", &lblYearLeftTitle, "lblYearLeftTitle",
                                   &calYearLeft, "calYearLeft", 1, &lblYearLeftFooter, "lblYearLeftFooter", nullptr);
  pnlOrganizerYearRight = yearPanel("pnlOrganizerYearRight", "pnlHeaderYearRight", &lblYearRightTitle,
                                    "lblYearRightTitle", &calYearRight, "calYearRight", 7, &lblYearRightFooter,
                                    "lblYearRightFooter", &pnlHeaderYearRight);
  btnCalendarPrevYear = Button(pnlHeaderYearRight, "btnCalendarPrevYear", SideArrowIcon(true), "Previous year");
  btnCalendarNextYear = Button(pnlHeaderYearRight, "btnCalendarNextYear", SideArrowIcon(false), "Next year");
  // The previous button goes before the title and the next button after it, so they enclose the
  // year; the filter, added last, stands at the far right.
  AddToHeader(pnlHeaderYearRight, btnCalendarPrevYear, true);
  AddToHeader(pnlHeaderYearRight, btnCalendarNextYear);
  btnEventFilter[4]->setParent(pnlHeaderYearRight);
  AddToHeader(pnlHeaderYearRight, btnEventFilter[4]);
  // One handler serves both directions; the argument is the number of years to step.
  connect(btnCalendarPrevYear, &QToolButton::clicked, this, [this] { btnCalendarPrevYearClick(-1); });
  connect(btnCalendarNextYear, &QToolButton::clicked, this, [this] { btnCalendarPrevYearClick(1); });
}

// Builds two like panels, completed tasks on the left and active ones on the right, and gives the
// tasks area pointers to the lists and the filter button. The local function returns the header
// and not the panel, because the filter button has to be added to the active list's header.
void TfrmMain::BuildTasksPage(QWidget* page) {
  const QColor color = AreaColor(3);
  auto listPanel = [&](const char* name, const char* header, const QString& first, const QString& middle,
                       TScrollbarListView** list, const char* listName, const char* upName, const char* downName) {
    QWidget* panel = Panel(page, name);
    QVBoxLayout* column = Column(panel);
    QWidget* head = ListHeader(panel, header, color, first, middle, "Priority", 80, 60);
    column->addWidget(head);
    *list = List(panel, listName, {{"Date", 80}, {"Description", 200}, {"Priority", 60}});
    column->addWidget(*list, 1);
    QToolButton *up, *down;
    column->addWidget(ScrollBar(panel, color, &up, &down, upName, downName));
    // Copied because list points to an argument that is gone when a button is clicked; the
    // handlers keep the list pointer itself.
    TScrollbarListView* l = *list;
    connect(up, &QToolButton::clicked, this, [this, l] { ListScroll(l, -1); });
    connect(down, &QToolButton::clicked, this, [this, l] { ListScroll(l, 1); });
    return head;
  };
  listPanel("pnlTasksLeft", "pnlTasksCompleteHeader", "Completed", "Completed Tasks", &lvTasksComplete,
            "lvTasksComplete", "btnTaskCompleteScrollUp", "btnTaskCompleteScrollDn");
  QWidget* activeHeader = listPanel("pnlTasksRight", "pnlTasksActiveHeader", "Due", "Active Tasks", &lvTasksActive,
                                    "lvTasksActive", "btnTaskScrollUp", "btnTaskScrollDn");
  // The panels are fetched by object name, since listPanel returned their headers. The strings
  // must equal the names passed above; otherwise findChild yields null.
  pnlTasksLeft = page->findChild<QWidget*>("pnlTasksLeft");
  pnlTasksRight = page->findChild<QWidget*>("pnlTasksRight");
  btnTaskFilter = Button(activeHeader, "btnTaskFilter", FunnelIcon(), "Task filter");
  AddToHeader(activeHeader, btnTaskFilter);
  connect(btnTaskFilter, &QToolButton::clicked, this, [] { if (AreaLinks.ShowTaskFilter) AreaLinks.ShowTaskFilter(); });
  // The tasks area works on the widgets through these pointers. It does not own them; they are
  // children of the page and go with it.
  TasksPage.lvTasksActive = lvTasksActive;
  TasksPage.lvTasksComplete = lvTasksComplete;
  TasksPage.btnTaskFilter = btnTaskFilter;
}

// Builds both halves of the contacts page, then gives the contacts area its pointers at the end,
// when every control exists. Each half is a row inside its panel, with the letter strip on the
// outside and the content taking the remaining width.
void TfrmMain::BuildContactsPage(QWidget* page) {
  const QColor color = AreaColor(4);
  // Left half: the letter strip at the outer edge, the details of the chosen card.
  pnlContactsLeft = Panel(page, "pnlContactsLeft");
  auto* leftRow = new QHBoxLayout(pnlContactsLeft);
  leftRow->setContentsMargins(0, 0, 0, 0);
  leftRow->setSpacing(0);
  alphaTabsLeft = new TAlphaTabs(pnlContactsLeft);
  alphaTabsLeft->setObjectName("alphaTabsLeft");
  {
    // Changes the position alone in a copy of the strip's settings. The strip on the right half is
    // not touched and keeps its default position.
    TAlphaTabsData look = alphaTabsLeft->AlphaTabs();
    look.Position = TTabPosition::taRight;
    alphaTabsLeft->SetAlphaTabs(look);
  }
  alphaTabsLeft->setFixedWidth(26);
  auto* details = new QWidget(pnlContactsLeft);
  details->setObjectName("pnlContactDetails");
  QVBoxLayout* column = Column(details);
  QLabel* caption = nullptr;
  QWidget* detailsHead = Header(details, "pnlContactDetailsHeader", color, &caption, "lblContactDetailsHeader", "Contact Details");
  lblContactFirstcharLeft = Label(detailsHead, "lblContactFirstcharLeft");
  // The letter is a label of its own, so it copies style and font from the caption beside it to
  // look like one line of text.
  lblContactFirstcharLeft->setStyleSheet(caption->styleSheet());
  lblContactFirstcharLeft->setFont(caption->font());
  AddToHeader(detailsHead, lblContactFirstcharLeft);
  column->addWidget(detailsHead);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(10, 8, 10, 6);
  body->setSpacing(4);
  column->addLayout(body, 1);
  // The two detail lines under their headers, then the links of the card.
  auto* lines = new QGridLayout();
  lines->setHorizontalSpacing(8);
  lines->setVerticalSpacing(2);
  lblContactDetailsHeader1 = Label(details, "lblContactDetailsHeader1");
  lblContactDetailsHeader2 = Label(details, "lblContactDetailsHeader2");
  lblContactDetailsDetail1 = Label(details, "lblContactDetailsDetail1");
  lblContactDetailsDetail2 = Label(details, "lblContactDetailsDetail2");
  // The first detail line stands out as the card's heading: half as large again and bold, so 10
  // points become 15. The second line keeps the normal font.
  QFont big = lblContactDetailsDetail1->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  lblContactDetailsDetail1->setFont(big);
  for (QLabel* header : {lblContactDetailsHeader1, lblContactDetailsHeader2}) {
    header->setStyleSheet("color: #505060;");
    header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  lines->addWidget(lblContactDetailsHeader1, 0, 0);
  lines->addWidget(lblContactDetailsDetail1, 0, 1);
  lines->addWidget(lblContactDetailsHeader2, 1, 0);
  lines->addWidget(lblContactDetailsDetail2, 1, 1);
  // Adds one grid row with a grey title and a link label, and stores the link in the given member.
  // Rows 0 and 1 hold the two detail lines, so the links start at row 2. The second e-mail address
  // has an empty title, as it continues the row above.
  const auto link = [details, lines](THyperlinkLabel** label, const char* name, const char* caption, int row) {
    *label = new THyperlinkLabel(details);
    (*label)->setObjectName(name);
    QLabel* title = Label(details, "", caption);
    title->setStyleSheet("color: #505060;");
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lines->addWidget(title, row, 0);
    lines->addWidget(*label, row, 1);
  };
  link(&lblContactDetailsEmail1, "lblContactDetailsEmail1", "E-mail:", 2);
  link(&lblContactDetailsEmail2, "lblContactDetailsEmail2", "", 3);
  link(&lblContactDetailsWeb1, "lblContactDetailsWeb1", "Web:", 4);
  link(&lblContactDetailsPhone1, "lblContactDetailsPhone1", "Phone:", 5);
  // The values take all the spare width, and the column of titles stays as narrow as its widest
  // text.
  lines->setColumnStretch(1, 1);
  // A phone number is not an address to open, so the label's own link handling is switched off and
  // its events go to the window's event filter.
  lblContactDetailsPhone1->SetOpensURL(false);
  lblContactDetailsPhone1->setToolTip("Phone Contact...");
  lblContactDetailsPhone1->installEventFilter(this);
  memContactDetailsNotes = new QPlainTextEdit(details);
  memContactDetailsNotes->setObjectName("memContactDetailsNotes");
  memContactDetailsNotes->setReadOnly(true);
  memContactDetailsNotes->setStyleSheet("QPlainTextEdit { background: #fbfbf4; border: 1px solid #c8c8d0; }");
  // Created as a QFrame for the box around the picture, although the member is a plain QWidget
  // pointer; hence the cast when the frame shape is set.
  pnlContactDetailsImage = new QFrame(details);
  pnlContactDetailsImage->setObjectName("pnlContactDetailsImage");
  pnlContactDetailsImage->setFixedSize(104, 124);
  static_cast<QFrame*>(pnlContactDetailsImage)->setFrameShape(QFrame::Box);
  imgContactDetailsImage = Label(pnlContactDetailsImage, "imgContactDetailsImage");
  // The picture is 100 by 120 inside a frame of 104 by 124, which leaves 2 pixels on each side for
  // the border. Scaled contents stretch an image to exactly this size, whatever its proportions.
  imgContactDetailsImage->setGeometry(2, 2, 100, 120);
  imgContactDetailsImage->setScaledContents(true);
  imgContactDetailsImage->installEventFilter(this);
  // Starts hidden. A hidden widget takes no room in the layout, so the notes, which have the
  // stretch, use the space until the picture is shown.
  pnlContactDetailsImage->hide();
  chkContactDetailsShowImage = new QCheckBox("Show Image", details);
  chkContactDetailsShowImage->setObjectName("chkContactDetailsShowImage");
  body->addLayout(lines);
  body->addWidget(memContactDetailsNotes, 1);
  body->addWidget(pnlContactDetailsImage, 0, Qt::AlignHCenter);
  body->addWidget(chkContactDetailsShowImage);
  leftRow->addWidget(alphaTabsLeft);
  leftRow->addWidget(details, 1);

  // Right half: the cards, the letter strip at the outer edge.
  pnlContactsRight = Panel(page, "pnlContactsRight");
  auto* rightRow = new QHBoxLayout(pnlContactsRight);
  rightRow->setContentsMargins(0, 0, 0, 0);
  rightRow->setSpacing(0);
  auto* cards = new QWidget(pnlContactsRight);
  QVBoxLayout* cardsColumn = Column(cards);
  // Reuses the caption variable, which from here on points to the caption of the right header. The
  // two labels below therefore copy their look from the strip they stand on.
  QWidget* head = Header(cards, "pnlContactsHeader", color, &caption, "lblContactsHeader", "Contacts");
  lblContactFirstcharRight = Label(head, "lblContactFirstcharRight");
  lblContactSortOrder = Label(head, "lblContactSortOrder");
  lblContactSortOrder->setToolTip("Sort order");
  for (QLabel* label : {lblContactFirstcharRight, lblContactSortOrder}) {
    label->setStyleSheet(caption->styleSheet());
    label->setFont(caption->font());
  }
  btnContactFilter = Button(head, "btnContactFilter", FunnelIcon(), "Contact filter");
  AddToHeader(head, lblContactFirstcharRight);
  AddToHeader(head, lblContactSortOrder);
  AddToHeader(head, btnContactFilter);
  cardsColumn->addWidget(head);
  rbContacts1 = new TKWContactsTable(cards);
  rbContacts1->setObjectName("rbContacts1");
  rbContacts1->SetNoItemsText("No contacts");
  rbContacts1->SetReadOnly(true);
  rbContacts1->SetItemsHints(false);
  rbContacts1->SetRightClickSelect(true);
  cardsColumn->addWidget(rbContacts1, 1);
  alphaTabsRight = new TAlphaTabs(pnlContactsRight);
  alphaTabsRight->setObjectName("alphaTabsRight");
  alphaTabsRight->setFixedWidth(26);
  rightRow->addWidget(cards, 1);
  rightRow->addWidget(alphaTabsRight);
  // Both strips lead to the same handler, told apart by the flag, which is true for the right
  // strip. The bool argument that could alter the change is left untouched.
  alphaTabsLeft->OnTabChange = [this](QObject*, int tab, bool&) { alphaTabsTabChange(false, tab); };
  alphaTabsRight->OnTabChange = [this](QObject*, int tab, bool&) { alphaTabsTabChange(true, tab); };
  connect(btnContactFilter, &QToolButton::clicked, this, [] { if (AreaLinks.ShowContactFilter) AreaLinks.ShowContactFilter(); });
  // The clicked signal comes from the user's action and not from setChecked, so code that sets the
  // box does not run the handler.
  connect(chkContactDetailsShowImage, &QCheckBox::clicked, this, [this] { chkContactDetailsShowImageClick(); });

  // What the contacts area writes to.
  ContactsPage.rbContacts1 = rbContacts1;
  ContactsPage.alphaTabsRight = alphaTabsRight;
  ContactsPage.lblContactFirstcharLeft = lblContactFirstcharLeft;
  ContactsPage.lblContactFirstcharRight = lblContactFirstcharRight;
  ContactsPage.lblContactSortOrder = lblContactSortOrder;
  ContactsPage.lblContactDetailsHeader1 = lblContactDetailsHeader1;
  ContactsPage.lblContactDetailsHeader2 = lblContactDetailsHeader2;
  ContactsPage.lblContactDetailsDetail1 = lblContactDetailsDetail1;
  ContactsPage.lblContactDetailsDetail2 = lblContactDetailsDetail2;
  ContactsPage.lblContactDetailsEmail1 = lblContactDetailsEmail1;
  ContactsPage.lblContactDetailsEmail2 = lblContactDetailsEmail2;
  ContactsPage.lblContactDetailsWeb1 = lblContactDetailsWeb1;
  ContactsPage.lblContactDetailsPhone1 = lblContactDetailsPhone1;
  ContactsPage.memContactDetailsNotes = memContactDetailsNotes;
  ContactsPage.pnlContactDetailsImage = pnlContactDetailsImage;
  ContactsPage.imgContactDetailsImage = imgContactDetailsImage;
  ContactsPage.btnContactFilter = btnContactFilter;
  // Passed as a function so that the area reads the flag at the moment it asks; a copy of the
  // value taken here would stay as it was during the build. It refers to this window and must not
  // be called once the window is gone.
  ContactsPage.Creating = [this] { return creating_; };
}

// The planner spans both halves, so it is laid out in one column on the page itself: the header,
// the grid with all spare height, and the legend block.
void TfrmMain::BuildPlannerPage(QWidget* page) {
  const QColor color = AreaColor(5);
  QVBoxLayout* column = Column(page);
  // Replaces the zero margins from Column, leaving a narrow edge of the page around the planner.
  column->setContentsMargins(4, 2, 4, 2);
  QLabel* caption = nullptr;
  pnlPlannerTop = Header(page, "pnlPlannerTop", color, &caption, "lblPlannerTopCaption", "Year Planner");
  lblPlannerYear = Label(pnlPlannerTop, "lblPlannerYear");
  lblPlannerYear->setStyleSheet(caption->styleSheet());
  QToolButton* prev = Button(pnlPlannerTop, "btnPlannerPrevYear", SideArrowIcon(true), "Previous year");
  QToolButton* next = Button(pnlPlannerTop, "btnPlannerNextYear", SideArrowIcon(false), "Next year");
  chkPlannerFreeTime = new QCheckBox("Show Free Time", pnlPlannerTop);
  chkPlannerFreeTime->setObjectName("chkPlannerFreeTime");
  // White text on the header; the box keeps the style's own look (a style sheet took its frame,
  // so an unticked box could not be seen).
  QPalette freeTime = chkPlannerFreeTime->palette();
  freeTime.setColor(QPalette::WindowText, Qt::white);
  chkPlannerFreeTime->setPalette(freeTime);
  btnPlannerFilter = Button(pnlPlannerTop, "btnPlannerFilter", FunnelIcon(), "Planner filter");
  AddToHeader(pnlPlannerTop, prev);
  AddToHeader(pnlPlannerTop, lblPlannerYear);
  AddToHeader(pnlPlannerTop, next);
  // Shares the spare width with the caption, which has the same stretch. The year with its two
  // arrows thus sits toward the middle, while the check box and filter go to the right edge.
  static_cast<QHBoxLayout*>(pnlPlannerTop->layout())->addStretch(1);
  AddToHeader(pnlPlannerTop, chkPlannerFreeTime);
  AddToHeader(pnlPlannerTop, btnPlannerFilter);
  column->addWidget(pnlPlannerTop);
  planner1 = new TYearPlanner(page);
  planner1->setObjectName("planner1");
  planner1->SetStartDayOfWeek(StartDayOfWeekOf(DefaultFormatSettings().FirstDayOfWeek));
  column->addWidget(planner1, 1);
  // Below the grid the fifteen legend panels, centred, each with its type's caption (the area
  // gives them colours and captions), and under them the line about the day under the mouse.
  pnlPlannerBottom = Panel(page, "pnlPlannerBottom");
  // White across the spine between the page's halves, as the grid above: the hint line, centred,
  // was crossed by the spine's dark gap.
  QPalette bottomPalette = pnlPlannerBottom->palette();
  bottomPalette.setColor(QPalette::Window, Qt::white);
  pnlPlannerBottom->setPalette(bottomPalette);
  pnlPlannerBottom->setAutoFillBackground(true);
  auto* bottom = new QVBoxLayout(pnlPlannerBottom);
  bottom->setContentsMargins(0, 2, 0, 2);
  bottom->setSpacing(2);
  pnlPlannerLegend = Panel(pnlPlannerBottom, "pnlPlannerLegend");
  auto* legend = new QHBoxLayout(pnlPlannerLegend);
  legend->setContentsMargins(0, 0, 0, 0);
  legend->setSpacing(2);
  for (int k = 0; k < 15; ++k) {
    // A type name wider than its share ends in an ellipsis ("Confer…"), not cut at both ends.
    QLabel* swatch = new TElidedLabel(pnlPlannerLegend);
    // Names count from 1 and the array from 0: index 0 is "pnlPlannerLegendSelect1" and index 14
    // is "pnlPlannerLegendSelect15".
    swatch->setObjectName(("pnlPlannerLegendSelect" + std::to_string(k + 1)).c_str());
    swatch->setMinimumHeight(18);
    swatch->setMargin(1);
    swatch->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // an equal share each
    swatch->setFrameShape(QFrame::Box);
    // Makes the label paint its background from its palette; by default a label leaves it
    // transparent.
    swatch->setAutoFillBackground(true);
    swatch->installEventFilter(this);
    pnlPlannerLegendSelect[k] = swatch;
    legend->addWidget(swatch, 1);
  }
  pnlPlannerLegendHint = Label(pnlPlannerBottom, "pnlPlannerLegendHint");
  pnlPlannerLegendHint->setAlignment(Qt::AlignCenter);
  pnlPlannerLegendHint->setMinimumHeight(18);
  pnlPlannerLegendHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // long hints never widen the page
  bottom->addWidget(pnlPlannerLegend);
  bottom->addWidget(pnlPlannerLegendHint);
  column->addWidget(pnlPlannerBottom);
  connect(prev, &QToolButton::clicked, this, [this] { btnPlannerPrevYearClick(-1); });
  connect(next, &QToolButton::clicked, this, [this] { btnPlannerPrevYearClick(1); });
  // Loads the planner again under the legend filter in force, or with -1 when no link supplies an
  // id. Being tied to clicked, it does not run when code sets the box.
  connect(chkPlannerFreeTime, &QCheckBox::clicked, this, [] {
    if (AreaLinks.LoadPlanner) AreaLinks.LoadPlanner(AreaLinks.PlannerFilterLegendID ? AreaLinks.PlannerFilterLegendID() : -1);
  });
  connect(btnPlannerFilter, &QToolButton::clicked, this, [] { if (AreaLinks.ShowPlannerFilter) AreaLinks.ShowPlannerFilter(); });
  TPlannerPage& area = PlannerPage;
  area.planner1 = planner1;
  for (int k = 0; k < 15; ++k) {
    // The tag is the legend number from 1 to 15, one more than the array index, so that a swatch
    // carries its own number and need not be searched for in the array.
    pnlPlannerLegendSelect[k]->setProperty("Tag", k + 1);
    area.pnlPlannerLegendSelect[k] = pnlPlannerLegendSelect[k];
  }
  area.pnlPlannerLegendHint = pnlPlannerLegendHint;
  area.lblPlannerYear = lblPlannerYear;
  area.chkPlannerFreeTime = chkPlannerFreeTime;
  area.btnPlannerFilter = btnPlannerFilter;
  area.nbMain = nbMain;
}

// Builds two halves of six months each, wires the lists, creates the small scroll labels and
// finally fills the area's record. Labels and lists are stored by month minus 1, and each list
// also carries its month as its tag.
void TfrmMain::BuildAnniversaryPage(QWidget* page) {
  const QColor color = AreaColor(6);
  auto half = [&](const char* name, const char* top, QLabel** topOut, int firstMonth) {
    QWidget* panel = Panel(page, name);
    QVBoxLayout* column = Column(panel);
    QLabel* caption = nullptr;
    QWidget* head = Header(panel, (std::string(top) + "Header").c_str(), color, &caption, top);
    caption->setAlignment(Qt::AlignCenter);
    *topOut = caption;
    column->addWidget(head);
    // The month names are counted from 0, so month 1 takes LongMonthNames[0].
    const TFormatSettings& names = DefaultFormatSettings();
    for (int m = firstMonth; m < firstMonth + 6; ++m) {
      QLabel* label = Label(panel, ("lblAnniversary" + std::to_string(m)).c_str(),
                            QString::fromStdString(names.LongMonthNames[m - 1]));
      // No text colour here: the area shows the current month in its own colour.
      // A pale tint of the area's colour, on which black and the orange of the current
      // month both read well.
      const QColor tint((color.red() + 3 * 255) / 4, (color.green() + 3 * 255) / 4, (color.blue() + 3 * 255) / 4);
      // The tint is one part area colour to three parts white. The area colour is red 128, green
      // 64, blue 64, so red is (128 + 765) / 4 = 223 and the other two are (64 + 765) / 4 = 207,
      // giving #dfcfcf.
      label->setStyleSheet(QString("background: %1; font-weight: bold; padding-left: 4px;").arg(tint.name()));
      label->setFixedHeight(18);
      label->installEventFilter(this);
      lblAnniversary[m - 1] = label;
      // The numbering starts again in the second half: month 6 is "lvAnniversary6", month 7 is
      // "ListView1" and month 12 is "ListView6". Code that looks a list up by name has to follow
      // this.
      const std::string listName = m <= 6 ? "lvAnniversary" + std::to_string(m) : "ListView" + std::to_string(m - 6);
      TScrollbarListView* list = List(panel, listName.c_str(), {{"Anniversary", 200}});
      // A tree view stretches its last column by default. That is turned off and column 0
      // stretched instead, so the text gets the width even if further columns are added behind it.
      list->header()->setStretchLastSection(false);
      list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
      // The tag is the month from 1 to 12; the selection handler below passes it on.
      list->SetTag(m);
      lvAnniversary[m - 1] = list;
      column->addWidget(label);
      // Each list has the same stretch and each label a fixed height, so the six months share the
      // height of the half equally.
      column->addWidget(list, 1);
    }
    return head;
  };
  // The returned header is not needed here, since the year buttons and the filter go on the right
  // half.
  half("pnlAnniversaryLeft", "pnlAnniversaryLeftTop", &pnlAnniversaryLeftTop, 1);
  QWidget* rightHead = half("pnlAnniversaryRight", "pnlAnniversaryRightTop", &pnlAnniversaryRightTop, 7);
  pnlAnniversaryLeft = page->findChild<QWidget*>("pnlAnniversaryLeft");
  pnlAnniversaryRight = page->findChild<QWidget*>("pnlAnniversaryRight");
  QToolButton* prev = Button(rightHead, "btnAnniversaryPrevYear", SideArrowIcon(true), "Previous year");
  QToolButton* next = Button(rightHead, "btnAnniversaryNextYear", SideArrowIcon(false), "Next year");
  btnAnniversaryFilter = Button(rightHead, "btnAnniversaryFilter", FunnelIcon(), "Anniversary filter");
  AddToHeader(rightHead, prev, true);
  AddToHeader(rightHead, next);
  AddToHeader(rightHead, btnAnniversaryFilter);
  connect(prev, &QToolButton::clicked, this, [this] { btnAnniversaryPrevYearClick(-1); });
  connect(next, &QToolButton::clicked, this, [this] { btnAnniversaryPrevYearClick(1); });
  connect(btnAnniversaryFilter, &QToolButton::clicked, this,
          [] { if (AreaLinks.ShowAnniversaryFilter) AreaLinks.ShowAnniversaryFilter(); });
  for (TScrollbarListView* list : lvAnniversary) {
    // A double click anywhere on a list, also on one without rows (the event filter).
    list->viewport()->installEventFilter(this);
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [list] { if (AreaLinks.PlaceAnniversaryScrollButtons) AreaLinks.PlaceAnniversaryScrollButtons(list->Tag()); });
    // The list is watched as well as its viewport, because Qt sends mouse events in an item view
    // to the viewport but key presses to the view itself.
    list->installEventFilter(this);
  }
  // The small labels that the area moves onto the current month's header.
  const char* const scrollNames[] = {"lblAnniversaryScrollFirst", "lblAnniversaryScrollLast", "lblAnniversaryScrollUp",
                                     "lblAnniversaryScrollDn", "lblAnniversaryRollup"};
  // Names, texts and hints are parallel arrays in the order first, last, up, down, roll-up, which
  // the index assignments at the end of this function rely on. The texts are decoded with
  // fromUtf8, so the narrow literals have to be UTF-8.
  const char* const scrollTexts[] = {"\u21D1", "\u21D3", "\u25B2", "\u25BC", "\u21D5"};
  const char* const scrollHints[] = {"First", "Last", "Up", "Down", "Enlarge or restore the month"};
  for (int i = 0; i < 5; ++i) {
    // The labels are children of the left panel but are not added to its layout, so they can be
    // moved freely. They start hidden and take no room in the column.
    QLabel* label = Label(pnlAnniversaryLeft, scrollNames[i], QString::fromUtf8(scrollTexts[i]));
    label->setToolTip(scrollHints[i]);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(14, 14);
    label->setStyleSheet("color: #303050; background: transparent; font-size: 9px;");
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    label->hide();
    lblAnniversaryScroll[i] = label;
  }
  TAnniversaryPage& area = AnniversaryPage;
  // Clears the whole record first, so nothing from an earlier window remains in fields that are
  // not assigned below.
  area = TAnniversaryPage();
  area.Lists = lvAnniversary;
  area.Headers = lblAnniversary;
  area.pnlAnniversaryLeft = pnlAnniversaryLeft;
  area.pnlAnniversaryRight = pnlAnniversaryRight;
  area.pnlAnniversaryLeftTop = pnlAnniversaryLeftTop;
  area.pnlAnniversaryRightTop = pnlAnniversaryRightTop;
  area.btnAnniversaryFilter = btnAnniversaryFilter;
  area.lblAnniversaryScrollFirst = lblAnniversaryScroll[0];
  area.lblAnniversaryScrollLast = lblAnniversaryScroll[1];
  area.lblAnniversaryScrollUp = lblAnniversaryScroll[2];
  area.lblAnniversaryScrollDn = lblAnniversaryScroll[3];
  area.lblAnniversaryRollup = lblAnniversaryScroll[4];
}

// The left half is a header over an empty host for the chart, the right half the list of expenses
// with its filter, total and scroll buttons. The area's pointers are filled in last.
void TfrmMain::BuildExpensesPage(QWidget* page) {
  const QColor color = AreaColor(7);
  pnlExpensesLeft = Panel(page, "pnlExpensesLeft");
  {
    QVBoxLayout* column = Column(pnlExpensesLeft);
    QLabel* caption = nullptr;
    column->addWidget(Header(pnlExpensesLeft, "pnlExpensesChartHeader", color, &caption, "lblExpensesChart", "Expenses by Month"));
    chartExpenses = new QWidget(pnlExpensesLeft);
    chartExpenses->setObjectName("chartExpenses");
    // The host gets a column without margins, so a chart added to it fills the whole area under
    // the header.
    chartExpenses->setLayout(Column(chartExpenses));
    column->addWidget(chartExpenses, 1);
  }
  pnlExpensesRight = Panel(page, "pnlExpensesRight");
  QVBoxLayout* column = Column(pnlExpensesRight);
  // The widths of 80 on either side match the outer columns of the list created below.
  QWidget* head = ListHeader(pnlExpensesRight, "pnlExpensesHeader", color, "Date", "Expenses", "Amount", 80, 80);
  btnExpenseFilter = Button(head, "btnExpenseFilter", FunnelIcon(), "Expense filter");
  AddToHeader(head, btnExpenseFilter);
  column->addWidget(head);
  lvExpenses = List(pnlExpensesRight, "lvExpenses", {{"Date", 80}, {"Description", 200}, {"Amount", 80}});
  column->addWidget(lvExpenses, 1);
  QToolButton *up, *down;
  QWidget* bar = ScrollBar(pnlExpensesRight, color, &up, &down, "btnExpenseScrollUp", "btnExpenseScrollDn");
  // The total of the listed expenses, at the left of the scroll buttons.
  auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
  // Positions 0 and 1 lie before the bar's stretch, so caption and total stay left and the arrows
  // right. Neither label needs a style, because the bar's style sheet reaches its children.
  barRow->insertWidget(0, Label(bar, "lblExpensesTotalCaption", "Total:"));
  lblExpensesTotal = Label(bar, "lblExpensesTotal");
  barRow->insertWidget(1, lblExpensesTotal);
  column->addWidget(bar);
  // The step is -1 for up and 1 for down, as on the tasks page. The list is read from the member
  // at the click, so no local copy of the pointer is needed.
  connect(up, &QToolButton::clicked, this, [this] { ListScroll(lvExpenses, -1); });
  connect(down, &QToolButton::clicked, this, [this] { ListScroll(lvExpenses, 1); });
  connect(btnExpenseFilter, &QToolButton::clicked, this, [] { if (AreaLinks.ShowExpenseFilter) AreaLinks.ShowExpenseFilter(); });

  // What the expenses area writes to.
  ExpensesPage.lvExpenses = lvExpenses;
  ExpensesPage.lblExpensesTotal = lblExpensesTotal;
  ExpensesPage.chartExpenses = chartExpenses;
  ExpensesPage.btnExpenseFilter = btnExpenseFilter;
}
