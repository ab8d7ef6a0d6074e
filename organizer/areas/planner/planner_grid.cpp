// What the year planner grid shows.
#include "organizer/areas/planner/planner_grid.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "organizer/shell/core/shared_routines.h"
#include "platform/core/format.h"

namespace {

// Whole day number of a date.
int DayNumber(TDateTime value) { return static_cast<int>(std::floor(value)); }

}  // namespace

// The result becomes the cell's hint in FillPlannerCells, and PlannerDeleteQuestion later cuts it
// after the first "of", so the wording before the caption matters to both.
std::string PlannerDayHint(const TPlannerDayRow& Row, const std::string& Caption) {
  std::string text = Format("Day %d of %s from %s to %s", Row.InstanceID, Caption.c_str(),
                            FormatDateTime("dddddd", Row.DetailStartDate).c_str(),
                            FormatDateTime("dddddd", Row.DetailEndDate).c_str());
  // Both ends count: 3 to 7 August gives 7 - 3 + 1 = 5 days.
  text += Format(" (%d days)", DayNumber(Row.DetailEndDate) - DayNumber(Row.DetailStartDate) + 1);
  if (Row.Repeating) text = "(*** Repeating ***) - " + text;
  return text;
}

void FillPlannerCells(TPlannerCells& Cells, const std::vector<TPlannerDayRow>& Rows, int Year,
                      const TPlannerShowRule& Rule,
                      const std::function<std::string(int LegendID)>& Caption,
                      const std::function<TColorValue(int LegendID)>& Colour) {
  for (const TPlannerDayRow& row : Rows) {
    // A category test applies whenever it is set, whatever Filtered says; the filter's type counts
    // only while Filtered is true.
    if (Rule.HasCategory && !Rule.HasCategory(row.MasterID)) continue;
    if (Rule.Filtered && Rule.EventType > 0 && row.LegendID != Rule.EventType) continue;
    int year, month, day;
    if (!DecodeDate(row.EventDate, year, month, day) || year != Year) continue;
    if (Rule.LegendID != 0 && Rule.LegendID != row.LegendID) continue;
    // Cells are overwritten but never cleared here, so the last row of a day wins and the caller
    // has to pass in fresh cells.
    TPlannerCell& cell = Cells[month][day];
    cell.Tag = row.DetailID;
    cell.Hint = PlannerDayHint(row, Caption(row.LegendID));
    cell.Coloured = true;
    cell.Colour = Colour(row.LegendID);
  }
}

void MarkFreeTime(TPlannerCells& Cells, int Year, const std::vector<TDateTime>& EventDays) {
  bool busy[13][32] = {};
  for (TDateTime day : EventDays) {
    int year, month, d;
    if (DecodeDate(day, year, month, d) && year == Year) busy[month][d] = true;
  }
  // Running only to the month's real length leaves cells such as 30 February uncoloured.
  for (int month = 1; month <= 12; ++month)
    for (int d = 1; d <= DaysInMonth(Year, month); ++d)
      if (!busy[month][d]) {
        Cells[month][d].Coloured = true;
        Cells[month][d].Colour = kPlannerFreeTimeColour;
      }
}

std::string PlannerFreeDayInfo(TDateTime Day) {
  // 1 January is day 1, so 29 February 2024 gives 59 + 1 = 60.
  const int day_of_year = DayNumber(Day) - DayNumber(EncodeDate(YearOf(Day), 1, 1)) + 1;
  return FormatDateTime("dddddd", Day) +
         Format(" - Day %d, Week %d", day_of_year, WeekOfYear(Day));
}

bool PlannerHighlightDays(TDateTime Start, TDateTime End, int Year, TDateTime& From,
                          TDateTime& To) {
  if (Start == 0 || End == 0) return false;
  // Clips the occurrence to the year: 30 December 2025 to 2 January 2026 becomes 1 to 2 January in
  // 2026. Outside the year From ends up after To, and both are set although the result is false.
  From = std::max(DateOf(Start), EncodeDate(Year, 1, 1));
  To = std::min(DateOf(End), EncodeDate(Year, 12, 31));
  return From <= To;
}

std::string PlannerDeleteQuestion(const std::string& Hint) {
  std::string upper = Hint;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const size_t of = upper.find("OF");
  // Skips "of" and its blank. The min keeps substr within the string when the hint ends right
  // after "of"; a hint without it is quoted whole.
  std::string what = of == std::string::npos ? Hint : Hint.substr(std::min(of + 3, Hint.size()));
  if (what.size() > 999) what.resize(999);
  return what + "\n\nDelete this event?";
}

TDateTime PlannerDayInYear(int Year, int Month, int Day) {
  return EncodeDate(Year, Month, std::min(Day, DaysInMonth(Year, Month)));
}
