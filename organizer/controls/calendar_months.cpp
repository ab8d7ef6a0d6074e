// Month building of the multi-month calendar (organizer controls): places the days of one
// month in the 7 x 6 cells of its box for a given first weekday, adds the neighbouring
// months' days where the box shows them, asks the owner's marks, flags today and works out
// the week numbers. The calendar control paints from what is built here.
#include "organizer/controls/calendar_months.h"

#include <cmath>

#include "platform/core/format.h"

int MonthSerial(int year, int month) { return year * 12 + month - 1; }

void MonthFromSerial(int serial, int& year, int& month) {
  year = serial / 12;
  month = serial % 12 + 1;
}

namespace {

// The date of (year, month, day), or 0 when the year lies outside 1..9999.
TDateTime DateOrZero(int year, int month, int day) {
  TDateTime date = 0;
  return TryEncodeDate(year, month, day, date) ? date : 0;
}

}  // namespace

void BuildMonth(TKWMonthData& box, int year, int month, const TKWMonthOptions& options) {
  box.Year = year;
  box.Month = month;
  box.FirstDate = EncodeDate(year, month, 1);
  box.FirstDayOfWeek = DayOfWeek(box.FirstDate);
  box.DaysInMonth = DaysInMonth(year, month);
  box.LastDate = EncodeDate(year, month, box.DaysInMonth);
  box.LastDayOfWeek = DayOfWeek(box.LastDate);
  MonthFromSerial(MonthSerial(year, month) - 1, box.PrevYear, box.PrevMonth);
  MonthFromSerial(MonthSerial(year, month) + 1, box.NextYear, box.NextMonth);
  box.DaysInPrevMonth = DaysInMonth(box.PrevYear, box.PrevMonth);

  const int first_weekday = options.FirstWeekDay;
  const int shift = box.FirstDayOfWeek - first_weekday <= 0 ? 7 : 0;
  for (int u = 0; u < 6; ++u) {
    for (int i = 0; i < 7; ++i) {
      TKWDayCell& cell = box.Days[i][u];
      cell = TKWDayCell();
      const int d = 7 * u + i + 2 + first_weekday - box.FirstDayOfWeek - shift;
      bool shown = true;
      int day_number = d;
      if (d <= 0) {
        day_number = box.DaysInPrevMonth + d;
        cell.Date = DateOrZero(box.PrevYear, box.PrevMonth, day_number);
        shown = options.ShowPrev && cell.Date != 0;
        if (shown) cell.Flags = kDayPresent | kDayPrevMonth;
      } else if (d > box.DaysInMonth) {
        day_number = d - box.DaysInMonth;
        cell.Date = DateOrZero(box.NextYear, box.NextMonth, day_number);
        shown = options.ShowNext && cell.Date != 0;
        if (shown) cell.Flags = kDayPresent | kDayNextMonth;
      } else {
        cell.Date = EncodeDate(year, month, d);
        cell.Flags = kDayPresent;
      }
      if (shown) {
        cell.Text = Format("%d", day_number);
        cell.TextLength = static_cast<int>(cell.Text.size());
        bool mark = false;
        if (options.Mark) mark = options.Mark(cell.Date);
        if (mark) cell.Flags |= kDayMarked;
        if (cell.Date == std::trunc(options.Today)) cell.Flags |= kDayToday;
      }
      if (i == 0) box.WeekStart[u] = cell.Date;
    }
    // The week number counts from 1 January of the year of the row's leftmost present day.
    box.WeekNumber[u].clear();
    const TDateTime row_end = box.Days[6][u].Date;
    if (row_end == 0) continue;
    for (int j = 6; j >= 0; --j) {
      const TKWDayCell& cell = box.Days[j][u];
      if (!(cell.Flags & kDayPresent)) continue;
      const TDateTime new_year = EncodeDate(YearOf(cell.Date), 1, 1);
      const long days = std::lround(row_end - new_year);
      box.WeekNumber[u] = Format("%ld", days / 7 + 1);
    }
  }
}
