// The calendar page of the main window as the calendar area writes to it: the two appointment
// lists the views draw, the day views with their panels, the title strips, the half-year
// calendars and the five event filter buttons. The main window fills CalendarPage when it
// builds the page and empties it when it goes; the area reaches the page only through it, so
// it never includes a shell window. While CalendarPage.appointList1 is null there is no page
// and the area's page routines do nothing.
#pragma once

#include <array>

class QAbstractButton;
class QLabel;
class QWidget;
class TFEAppointmentList;
class TFEDayView;
class TKWCalendar;

struct TCalendarPage {
  // The list the area fills, and the copy the other day view shows.
  TFEAppointmentList* appointList1 = nullptr;
  TFEAppointmentList* appointList2 = nullptr;
  TFEDayView* dayViewLeft = nullptr;
  TFEDayView* dayViewRight = nullptr;
  TFEDayView* workWeekView = nullptr;
  // The day views' panels: the one the user entered last has the property "Tag" 1.
  QWidget* pnlOrganizerDayLeft = nullptr;
  QWidget* pnlOrganizerDayRight = nullptr;
  QLabel* lblDayLeftTitle = nullptr;
  QLabel* lblDayRightTitle = nullptr;
  QLabel* lblWeekTitle = nullptr;  // the left week view's
  QLabel* lblWorkWeekTitle = nullptr;
  QLabel* lblMonthTitle = nullptr;
  TKWCalendar* calYearLeft = nullptr;  // January to June
  TKWCalendar* calYearRight = nullptr;  // July to December
  std::array<QAbstractButton*, 5> btnEventFilter{};
};

// The page of the running main window; empty without one.
extern TCalendarPage CalendarPage;
