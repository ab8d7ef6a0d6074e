// Laying the area panels out on the main window's notebook pages, and the other shared
// routines that act on the main window: which calendar view is shown, which navigation items
// are enabled, and the view state saved at shutdown.
#pragma once

#include <QRect>

class TfrmMain;

// Where LayoutOrganizer puts the panels, from the notebook's page geometry: W the usable
// width of a half page, S the gap between the halves, H the usable height, R the cover's ring
// space, and the height of the week panels' header.
struct TOrganizerGeometry {
  int HalfWidth = 0;  // w: width of a half-page panel
  int RightLeft = 0;  // x: left of the right half's panels
  QRect ContactsLeft, ContactsRight;
  QRect AreaLeft, AreaRight;  // expenses, anniversaries and tasks
  QRect DayLeft, DayRight;
  QRect WeekLeft, WeekRight;
  QRect WeekViewLeft, WeekViewRight;  // inside their panels
  QRect YearLeft, YearRight;

  static TOrganizerGeometry From(int W, int S, int H, int R, int WeekHeaderHeight);
};

// Height of each of the six month lists of an anniversary panel.
int AnniversaryListHeight(int PanelHeight, int HeaderHeight, int LabelHeight);

// Sizes the area panels of Form to its notebook's page geometry.
void LayoutOrganizer(TfrmMain& Form);
// Hides every calendar panel, shows those of Globals.CalendarView (1 day, 2 week, 3 month,
// 4 year, 5 work week; any other value none) and lays the organizer out.
void ShowCalendarView(TfrmMain& Form);
// Enables the command window's navigation items: the year steps and Today when Day or Year,
// the month, week and day steps and the custom date when Day.
void EnableNavigationItems(TfrmMain& Form, bool Day, bool Year);
// Writes the view state (and the window places when SaveSizePosition) to the user's settings.
void SaveSessionState(TfrmMain& Form);
// Gives the filter buttons of the other calendar views (btnEventFilter2 to 5) the picture of
// btnEventFilter.
void CopyEventFilterGlyph(TfrmMain& Form);
