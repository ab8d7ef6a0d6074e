// The anniversaries area's rules that need neither a window nor the database: the yearly
// dates an anniversary's duration gives, the age and the text of a list row, the signs of the
// zodiac and the list a date belongs to, the date a new anniversary proposes, the heights of
// a column's month lists and the moves of the selection in one list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "organizer/shell/core/globals.h"
#include "platform/core/date_time.h"

// How long an anniversary repeats: without end (ten years past the current one), a count of
// years after its first date, or until a date.
enum class TAnniversaryDuration { NoEnd, EndAfter, Until };

// The last day the yearly dates may reach. NoEnd: 31 December of Today's year plus ten;
// EndAfter: Start plus Count years (29 February becoming 28 February in a non-leap year);
// Until: the whole day of UntilDate. Never later than 31 December 9999.
TDateTime AnniversaryLastDay(TDateTime Start, TAnniversaryDuration Duration, int Count,
                             TDateTime UntilDate, TDateTime Today);
// The yearly dates from Start (whole day) while they are not after Last: each a year after the
// one before, so a 29 February start goes on as 28 February. Empty when Last is before Start.
std::vector<TDateTime> AnniversaryDates(TDateTime Start, TDateTime Last);

// The age shown in Year for an anniversary first on Start: the whole years from Start to 31
// December of Year.
int AnniversaryAge(TDateTime Start, int Year);
// The text of a list row: "Title - date" (short date format), and with CalculateAge
// " (n yrs)" after it, n the age in Year.
std::string AnniversaryRowText(const std::string& Title, TDateTime EventDate, bool CalculateAge,
                               TDateTime Start, int Year);

// The twelve signs of the zodiac, sign n at index n - 1, with their texts
// (" Aries: 20 Mar - 19 Apr").
const std::array<TZodiac, 12>& ZodiacTable();
// Fills Globals.Zodiacs from ZodiacTable.
void InitZodiacTable();
// The sign of Date (1..12): the first sign, in table order, starting in Date's month on or
// before its day or ending in Date's month on or after its day; 1 when none does.
int ZodiacSignOfDate(TDateTime Date);

// The number (the Tag) of the list a date goes to: its month, or its sign in the zodiac view.
int AnniversaryListOfDate(TDateTime Date, bool Zodiac);
// The day a new anniversary proposes for the list List of Year: the 1st of the month List, or
// in the zodiac view the first day of the sign List.
TDateTime ProposedAnniversaryDate(int List, int Year, bool Zodiac);

// The heights of a column's six month lists (top to bottom): what the column leaves after
// its top panel and the six header labels, shared alike, or with Enlarged set given to the
// list at Index (0..5) less 10 pixels and 2 pixels to each other list.
std::array<int, 6> AnniversaryListHeights(int ColumnHeight, int TopHeight, int LabelHeight,
                                          bool Enlarged, int Index);

// The selection moves of a month list.
enum TAnniversaryMove { amUp = 1, amDown = 2, amFirst = 3, amLast = 4 };
// The row Move selects in a list of Count rows whose selected row is Selected (-1 none);
// -1 when nothing moves (an empty list, or already at that end).
int MovedAnniversaryRow(int Count, int Selected, int Move);
