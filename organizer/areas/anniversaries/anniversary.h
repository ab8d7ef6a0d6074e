// The anniversaries area's procedures, which the main window and the command window call
// through AreaLinks and CommandTargets (InstallAnniversariesArea fills them): the twelve
// month (or zodiac) lists of a year, new, edit and delete through the anniversary dialog, the
// filter, the headers of the two views, and the enlarged month and the selection moves of the
// lists. They reach the main window's anniversary page only through AnniversaryPage.
#pragma once

class QObject;

// Empties the lists and fills them with the user's anniversaries of Year (through the
// filter), shows Year on the right top panel and refreshes the calendar's anniversaries.
void LoadAnniversaries(int Year);
// The "New Anniversary" dialog proposing the first day of the month Month (in the zodiac
// view the first day of the sign Month) of Year; on OK the lists reload.
void NewAnniversary(int Month, int Year);
// The "Edit Anniversary" dialog of MasterID; on OK the lists reload.
void EditAnniversary(int MasterID);
// After a confirmation, deletes MasterID with its yearly dates and category links; the lists
// reload.
void DeleteAnniversary(int MasterID);
// A month list's double click or Enter: a new anniversary for its month without a selected
// row, else the selected row's anniversary is edited.
void EditAnniversaryFromList(QObject* List);
// The filter dialog; on OK the filter button's picture and the lists follow it.
void ShowAnniversaryFilter();
// The captions of the twelve header labels: month names, or the signs' texts in the zodiac
// view; the current month (or today's sign) in orange.
void ShowAnniversaryHeaders(bool Zodiac);
// The list of Month (its Tag); null when there is none.
class TScrollbarListView* AnniversaryMonthList(int Month);

// Gives the column of Month its list heights: all alike, or, while the column has one month
// enlarged, nearly all to Month; then the scroll labels move onto Month's header.
void ToggleAnniversaryMonthZoom(int Month);
// Puts the focus into the list of Month with its first row selected, unless it has it.
void FocusAnniversaryMonth(int Month);
// Moves the five small labels onto the right end of Month's header.
void PlaceAnniversaryScrollButtons(int Month);
// Moves the selection of Month's list: 1 up, 2 down, 3 first, 4 last.
void MoveAnniversarySelection(int Month, int Direction);

// Fills the anniversary entries of AreaLinks and CommandTargets.
void InstallAnniversariesArea();
