// Laying out the main window's area panels and the routines around it.
#include "organizer/shell/windows/organizer_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/core/ini_file.h"

// Computes panel rectangles from the notebook's page measures, applies them to the main window,
// and saves the view state. ShowCalendarView makes the chosen panels visible and ends in
// LayoutOrganizer, which takes its rectangles from From. Globals.CalendarView steers both, so
// panels of a view not current keep their old geometry until it is chosen.
TOrganizerGeometry TOrganizerGeometry::From(int W, int S, int H, int R, int WeekHeaderHeight) {
  TOrganizerGeometry g;
  // Both halves give up R / 2 beside the rings. With W 400, S 20 and R 30, w is 385 and x is 433;
  // x + w is 2 * W + S - 2 = 818 whatever R is, so the outer edge stays put.
  const int w = W - R / 2;
  const int x = W + S + R / 2 - 2;
  g.HalfWidth = w;
  g.RightLeft = x;
  g.ContactsLeft = QRect(0, 1, w + 2, H - 2);
  g.ContactsRight = QRect(x, 1, w + 3, H - 2);
  g.AreaLeft = QRect(2, 2, w, H - 4);
  g.AreaRight = QRect(x, 2, w, H - 4);
  g.DayLeft = QRect(0, 1, w + 2, H - 2);
  g.DayRight = QRect(x, 1, w + 2, H - 2);
  g.WeekLeft = QRect(0, 0, w + 2, H);
  g.WeekRight = QRect(x, 0, w + 2, H);
  // Each week view is as wide as both panels plus one pixel, and its panel clips it to one half.
  // With w 385 the views are 775 wide and the panels 387: the left one shows columns 0 to 386, and
  // the right one, shifted by -388, columns 388 to 774.
  g.WeekViewLeft = QRect(0, WeekHeaderHeight, 2 * (w + 2) + 1, H - WeekHeaderHeight - 1);
  g.WeekViewRight = QRect(-(w + 2) - 1, WeekHeaderHeight, 2 * (w + 2) + 1, H - WeekHeaderHeight - 1);
  g.YearLeft = QRect(0, 0, w + 2, H);
  g.YearRight = QRect(x, 0, w + 2, H);
  return g;
}

namespace {

// Places the children of widget and theirs by their layouts at once, also while the widget is
// hidden (a hidden widget's layout waits until it shows).
void LayOutNow(QWidget& widget) {
  // The widget's own layout runs before the recursion, since the children's layouts work from the
  // sizes it hands out.
  if (QLayout* layout = widget.layout()) layout->setGeometry(widget.rect());
  for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) LayOutNow(*child);
}

}  // namespace

// Six labels and six lists share the space under the header: 700 high with a header of 40 and
// labels of 20 gives (700 - 40 - 120) / 6 = 90. The division drops up to five pixels.
int AnniversaryListHeight(int PanelHeight, int HeaderHeight, int LabelHeight) {
  return (PanelHeight - HeaderHeight - 6 * LabelHeight) / 6;
}

void LayoutOrganizer(TfrmMain& f) {
  TTabNoteBook& nb = *f.nbMain;
  // The measures below are read from page 1, which exists only from two pages on.
  if (nb.PageCount() < 2) return;
  const int W = nb.GetPageWidth(1), S = nb.GetPageSpace(1), H = nb.GetPageHeight(1);
  const int R = nb.Cover().RingSpace;
  const TOrganizerGeometry g = TOrganizerGeometry::From(W, S, H, R, f.pnlWeekLeftHeader->height());
  f.pnlContactsLeft->setGeometry(g.ContactsLeft);
  f.pnlContactsRight->setGeometry(g.ContactsRight);
  // The table's inside (it scrolls sideways only): its frame stays outside the cards. The panel's
  // layout places the table at once: on a page not shown yet the layout (and the table's inside)
  // would follow only when the page shows, and the cards kept the table's first, small width.
  LayOutNow(*f.pnlContactsRight);
  const int inside = f.rbContacts1->width() - 2 * f.rbContacts1->frameWidth();
  // An inside of 380 with a border of 4 gives 364. The floor of 60 keeps the column usable when
  // the table is still tiny and the difference would be small or negative.
  f.rbContacts1->SetColumnWidth(std::max(60, inside - 4 * f.rbContacts1->BorderWidth()));
  for (QWidget* left : {f.pnlExpensesLeft, f.pnlAnniversaryLeft, f.pnlTasksLeft}) left->setGeometry(g.AreaLeft);
  for (QWidget* right : {f.pnlExpensesRight, f.pnlAnniversaryRight, f.pnlTasksRight}) right->setGeometry(g.AreaRight);
  // The anniversary month lists share what the header and labels leave (the layout of each
  // panel gives every list the same stretch); an enlarged month is the area's business.
  const bool leftZoom = f.pnlAnniversaryLeftTop->property("Expanded").toString() == "1";
  // Both flags are read before either toggle runs, so the left callback cannot influence whether
  // the right one is called.
  const bool rightZoom = f.pnlAnniversaryRightTop->property("Expanded").toString() == "1";
  if (leftZoom && AreaLinks.ToggleAnniversaryMonthZoom)
    AreaLinks.ToggleAnniversaryMonthZoom(f.pnlAnniversaryLeftTop->property("ExpandIndex").toInt());
  if (rightZoom && AreaLinks.ToggleAnniversaryMonthZoom)
    AreaLinks.ToggleAnniversaryMonthZoom(f.pnlAnniversaryRightTop->property("ExpandIndex").toInt());
  // The area callbacks may be unset and are then skipped. A "Tag" property that was never set
  // reads as 0.
  if (AreaLinks.PlaceAnniversaryScrollButtons)
    AreaLinks.PlaceAnniversaryScrollButtons(f.lblAnniversaryScroll[4]->property("Tag").toInt());
  // Month (3) and work week (5) have no case because the loop at the end sizes them in every view.
  switch (Globals.CalendarView) {
    case 1:
      f.pnlOrganizerDayLeft->setGeometry(g.DayLeft);
      f.pnlOrganizerDayRight->setGeometry(g.DayRight);
      break;
    case 2:
      f.pnlOrganizerWeekLeft->setGeometry(g.WeekLeft);
      f.pnlOrganizerWeekRight->setGeometry(g.WeekRight);
      // The headers change only in width. Their height went into From as the top of the week
      // views, and the right header takes the left one's so that both views start level.
      f.pnlWeekLeftHeader->setGeometry(0, 0, g.WeekLeft.width(), f.pnlWeekLeftHeader->height());
      f.lblWeekRightTitle->parentWidget()->setGeometry(0, 0, g.WeekRight.width(), f.pnlWeekLeftHeader->height());
      f.weekViewLeft->setGeometry(g.WeekViewLeft);
      f.weekViewRight->setGeometry(g.WeekViewRight);
      break;
    case 4:
      f.pnlOrganizerYearLeft->setGeometry(g.YearLeft);
      f.pnlOrganizerYearRight->setGeometry(g.YearRight);
      break;
    default:
      break;
  }
  // The work-week and month panels fill their page.
  for (QWidget* whole : {f.pnlOrganizerWorkWeek, f.pnlOrganizerMonth})
    if (whole->parentWidget()) whole->setGeometry(whole->parentWidget()->rect());
}

void ShowCalendarView(TfrmMain& f) {
  for (QWidget* panel : {f.pnlOrganizerDayLeft, f.pnlOrganizerDayRight, f.pnlOrganizerWeekLeft,
                         f.pnlOrganizerWeekRight, f.pnlOrganizerWorkWeek, f.pnlOrganizerMonth,
                         f.pnlOrganizerYearLeft, f.pnlOrganizerYearRight})
    panel->hide();
  // Pending events are handled while all panels are hidden. Handlers can run here, and
  // CalendarView is read only afterwards.
  QApplication::processEvents();
  switch (Globals.CalendarView) {
    case 1: f.pnlOrganizerDayLeft->show(); f.pnlOrganizerDayRight->show(); break;
    case 2: f.pnlOrganizerWeekLeft->show(); f.pnlOrganizerWeekRight->show(); break;
    case 3: f.pnlOrganizerMonth->show(); break;
    case 4: f.pnlOrganizerYearLeft->show(); f.pnlOrganizerYearRight->show(); break;
    case 5: f.pnlOrganizerWorkWeek->show(); break;
    default: break;
  }
  // Needed on every switch, as the layout skips the day, week and year panels of views that are
  // not current.
  LayoutOrganizer(f);
}

void EnableNavigationItems(TfrmMain& f, bool Day, bool Year) {
  if (f.CommandLinks.EnableNavigationItems) f.CommandLinks.EnableNavigationItems(Day, Year);
}

void SaveSessionState(TfrmMain& f) {
  if (Globals.SaveSizePosition && ShellSeams().SaveCommandWindowPosition) ShellSeams().SaveCommandWindowPosition();
  TIniFile ini(Globals.SettingsFile);
  const std::string settings = UserSectionName("Settings");
  ini.WriteBool(settings, "Magnetic", Globals.Magnetic);
  if (Globals.SaveSizePosition) {
    // In Qt, x and y include the window frame while width and height do not, so these values
    // belong to move and resize, not to setGeometry.
    ini.WriteInteger(settings, "Left", f.x());
    ini.WriteInteger(settings, "Top", f.y());
    ini.WriteInteger(settings, "Width", f.width());
    ini.WriteInteger(settings, "Height", f.height());
  }
  ini.WriteBool(settings, "PlannerFreeTime", f.chkPlannerFreeTime->isChecked());
  ini.WriteBool(settings, "DisplayZodiac", Globals.DisplayZodiac);
  // The property holds text: anything but "1", also a property never set, is saved as false.
  ini.WriteBool(settings, "AnniversaryLeftExpanded", f.pnlAnniversaryLeftTop->property("Expanded").toString() == "1");
  ini.WriteBool(settings, "AnniversaryRightExpanded", f.pnlAnniversaryRightTop->property("Expanded").toString() == "1");
  ini.WriteInteger(settings, "AnniversaryLeftExpandIndex", f.pnlAnniversaryLeftTop->property("ExpandIndex").toInt());
  ini.WriteInteger(settings, "AnniversaryRightExpandIndex", f.pnlAnniversaryRightTop->property("ExpandIndex").toInt());
  ini.WriteInteger(settings, "ContactsSortOrder", Globals.ContactsSortOrder);
  ini.WriteInteger(settings, "ContactsPreviousIndex", f.alphaTabsRight->TabIndex());
  ini.WriteBool(settings, "ContactsShowImage", Globals.ContactsShowImage);
  if (Globals.SaveTabOrder) {
    const std::string order = UserSectionName("TabOrder");
    // Old entries go first: if eight tabs were saved before and six now, keys 7 and 8 would
    // otherwise survive.
    if (ini.SectionExists(order)) ini.EraseSection(order);
    int n = 1;
    for (int page = 2; page < f.nbMain->PageCount(); ++page) {
      const TPageTabData& data = f.nbMain->GetPageTabData(page);
      // Pages with a hint are left out and n advances only on a write, so the keys have no gaps:
      // if page 3 has a hint, pages 2 and 4 become keys 1 and 2.
      if (!data.TabHint.empty()) continue;
      ini.WriteString(order, std::to_string(n++), QString::fromStdString(data.Caption).toUpper().toStdString());
    }
  }
}

void CopyEventFilterGlyph(TfrmMain& f) {
  QToolButton* first = f.btnEventFilter[0];
  // Starts at 1 because button 0 is the source. The "ImageIndex" property travels with the icon so
  // that the two keep agreeing.
  for (size_t k = 1; k < f.btnEventFilter.size(); ++k) {
    f.btnEventFilter[k]->setIcon(first->icon());
    f.btnEventFilter[k]->setProperty("ImageIndex", first->property("ImageIndex"));
  }
}
