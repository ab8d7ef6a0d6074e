// The month data of the multi-month calendar: which day sits in which of the 7 x 6 cells of a
// month box, which cells show neighbouring months, which are marked or today, and the week
// number of each week row. Plain data and arithmetic, no drawing; the calendar control
// builds one TKWMonthData per month box and paints from it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/date_time.h"

// Flag bits of a day cell.
enum : uint16_t {
  kDayPresent = 1,     // the cell shows a day and can be selected
  kDayToday = 2,       // the day is today
  kDayMarked = 4,      // the owner marked the day (drawn bold)
  kDayPrevMonth = 8,   // a day of the previous month
  kDayNextMonth = 16,  // a day of the next month
};

// One of the 42 day cells of a month box. A blank cell has no flags and the text of two
// spaces; its Date is still the day that would sit there (0 outside years 1..9999).
struct TKWDayCell {
  std::string Text = "  ";  // day number, at most 3 characters
  int TextLength = 2;
  uint16_t Flags = 0;
  TDateTime Date = 0;
};

// One month box.
struct TKWMonthData {
  int Month = 0;
  int Year = 0;
  TDateTime FirstDate = 0;
  TDateTime LastDate = 0;
  int FirstDayOfWeek = 0;  // 1 = Sunday .. 7 = Saturday
  int LastDayOfWeek = 0;
  int DaysInMonth = 0;
  int DaysInPrevMonth = 0;
  int PrevMonth = 0;
  int PrevYear = 0;
  int NextMonth = 0;
  int NextYear = 0;
  TKWDayCell Days[7][6];                  // [column][week row]
  std::array<TDateTime, 6> WeekStart{};   // date of column 0 of each week row
  std::array<std::string, 6> WeekNumber;  // week number text of each row; empty = none
};

// How one month box is built.
struct TKWMonthOptions {
  int FirstWeekDay = 0;      // weekday of column 0: 0 = Sunday .. 6 = Saturday
  bool ShowPrev = false;     // show days of the previous month (top-left box only)
  bool ShowNext = false;     // show days of the next month (bottom-right box only)
  TDateTime Today = 0;       // whole day that gets the today flag
  std::function<bool(TDate)> Mark;  // asked for every present day; may be empty
};

// Fills box for (year, month). REQUIRES: 1 <= year <= 9999, 1 <= month <= 12.
void BuildMonth(TKWMonthData& box, int year, int month, const TKWMonthOptions& options);

// Month arithmetic on (year, month) pairs, months counted as year * 12 + month - 1.
int MonthSerial(int year, int month);
void MonthFromSerial(int serial, int& year, int& month);
