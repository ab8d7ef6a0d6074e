// The one calendar page record.
#include "organizer/shell/core/calendar_page.h"

TCalendarPage CalendarPage;
