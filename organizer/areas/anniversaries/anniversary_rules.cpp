// The anniversaries area's plain rules.
#include "organizer/areas/anniversaries/anniversary_rules.h"

#include <algorithm>

#include "platform/core/format.h"

namespace {

// Computes the dates, row texts, sign numbers, list heights and selection moves that the
// anniversary lists need. AnniversaryLastDay turns a duration into a last day, and
// AnniversaryDates then steps towards it a year at a time, with 31 December 9999 as the limit. The
// zodiac functions share one table built on first use; InitZodiacTable copies it into Globals, so
// it has to run before anything reads Globals.Zodiacs.
TDateTime LastValidDay() { return EncodeDate(9999, 12, 31); }

// The same day a year later, or LastValidDay() + 1 past the last valid year.
TDateTime NextYear(TDateTime Day) {
  // One day past the limit is later than any day AnniversaryLastDay returns, which ends the loop
  // in AnniversaryDates without dating the year 10000.
  if (YearOf(Day) >= 9999) return LastValidDay() + 1;
  return IncMonth(Day, 12);
}

std::array<TZodiac, 12> BuildZodiacs() {
  struct TSign {
    const char* Name;
    int StartDay, StartMonth, EndDay, EndMonth;
  };
  // The ranges join without gaps, and each ends in the month after it starts, Capricorn running
  // over the new year. ZodiacSignOfDate depends on both.
  static const TSign signs[12] = {
      {"Aries", 20, 3, 19, 4},       {"Taurus", 20, 4, 20, 5},     {"Gemini", 21, 5, 20, 6},
      {"Cancer", 21, 6, 21, 7},      {"Leo", 22, 7, 22, 8},        {"Virgo", 23, 8, 22, 9},
      {"Libra", 23, 9, 22, 10},      {"Scorpio", 23, 10, 21, 11},  {"Sagittarius", 22, 11, 21, 12},
      {"Capricorn", 22, 12, 19, 1},  {"Aquarius", 20, 1, 17, 2},   {"Pisces", 18, 2, 19, 3}};
  const TFormatSettings& names = DefaultFormatSettings();
  std::array<TZodiac, 12> table;
  for (int i = 0; i < 12; ++i) {
    const TSign& s = signs[i];
    TZodiac& z = table[i];
    z.Name = s.Name;
    z.Index = i + 1;
    z.StartDay = s.StartDay;
    z.StartMonth = s.StartMonth;
    z.EndDay = s.EndDay;
    z.EndMonth = s.EndMonth;
    z.Text = Format(" %s: %d %s - %d %s", s.Name, s.StartDay,
                    names.ShortMonthNames[s.StartMonth - 1].c_str(), s.EndDay,
                    names.ShortMonthNames[s.EndMonth - 1].c_str());
  }
  return table;
}

}  // namespace

TDateTime AnniversaryLastDay(TDateTime Start, TAnniversaryDuration Duration, int Count,
                             TDateTime UntilDate, TDateTime Today) {
  TDateTime last = 0;
  switch (Duration) {
    case TAnniversaryDuration::NoEnd:
      // For a Today in 2024 this is 31 December 2034.
      last = EncodeDate(std::min(YearOf(Today) + 10, 9999), 12, 31);
      break;
    case TAnniversaryDuration::EndAfter: {
      // Years past 9999 cannot be dated: the dates then end with that year.
      const int year = YearOf(Start) + std::max(Count, 0);
      // A negative count is taken as 0, leaving the start day alone.
      last = year > 9999 ? LastValidDay() : IncMonth(DateOf(Start), 12 * std::max(Count, 0));
      break;
    }
    case TAnniversaryDuration::Until:
      last = DateOf(UntilDate);
      break;
  }
  return std::min(last, LastValidDay());
}

std::vector<TDateTime> AnniversaryDates(TDateTime Start, TDateTime Last) {
  std::vector<TDateTime> dates;
  // Stepping from the previous date keeps a 29 February start on the 28th afterwards, even in leap
  // years.
  for (TDateTime day = DateOf(Start); day <= Last; day = NextYear(day)) dates.push_back(day);
  return dates;
}

// Month and day play no part: a start in June 1990 gives 34 throughout 2024.
int AnniversaryAge(TDateTime Start, int Year) { return Year - YearOf(Start); }

std::string AnniversaryRowText(const std::string& Title, TDateTime EventDate, bool CalculateAge,
                               TDateTime Start, int Year) {
  std::string text = Format("%s - %s", Title.c_str(), FormatDateTime("ddddd", EventDate).c_str());
  if (CalculateAge) text = Format("%s (%d yrs)", text.c_str(), AnniversaryAge(Start, Year));
  return text;
}

const std::array<TZodiac, 12>& ZodiacTable() {
  // The month names are taken at the first call, so later changes to the format settings do not
  // reach the texts.
  static const std::array<TZodiac, 12> table = BuildZodiacs();
  return table;
}

void InitZodiacTable() { Globals.Zodiacs = ZodiacTable(); }

int ZodiacSignOfDate(TDateTime Date) {
  const int month = MonthOf(Date), day = DayOf(Date);
  for (const TZodiac& z : ZodiacTable())
    if ((z.StartMonth == month && day >= z.StartDay) || (z.EndMonth == month && day <= z.EndDay))
      return z.Index;
  // Reached only if an edit to the ranges leaves a day uncovered.
  return 1;
}

int AnniversaryListOfDate(TDateTime Date, bool Zodiac) {
  return Zodiac ? ZodiacSignOfDate(Date) : MonthOf(Date);
}

TDateTime ProposedAnniversaryDate(int List, int Year, bool Zodiac) {
  // Keeps the table index valid: 0 becomes 1 and 13 becomes 12.
  List = std::clamp(List, 1, 12);
  if (!Zodiac) return EncodeDate(Year, List, 1);
  const TZodiac& sign = ZodiacTable()[List - 1];
  return EncodeDate(Year, sign.StartMonth, sign.StartDay);
}

std::array<int, 6> AnniversaryListHeights(int ColumnHeight, int TopHeight, int LabelHeight,
                                          bool Enlarged, int Index) {
  const int free = ColumnHeight - TopHeight - 6 * LabelHeight;
  std::array<int, 6> heights;
  // With 328 pixels free, an equal share is 54 and the remainder is dropped; enlarged, one list
  // gets 318 and the other five 2 each.
  for (int i = 0; i < 6; ++i) heights[i] = Enlarged ? (i == Index ? free - 10 : 2) : free / 6;
  return heights;
}

int MovedAnniversaryRow(int Count, int Selected, int Move) {
  if (Count <= 0) return -1;
  int row = -1;
  switch (Move) {
    // With nothing selected (-1) moving up gives -1, whereas down gives row 0.
    case amUp: row = Selected > 0 ? Selected - 1 : -1; break;
    case amDown: row = Selected < Count - 1 ? Selected + 1 : -1; break;  // none: the first
    case amFirst: row = Selected == 0 ? -1 : 0; break;
    case amLast: row = Selected == Count - 1 ? -1 : Count - 1; break;
  }
  return row;
}
