// The contacts area: the main window's contacts page (the cards of one letter, the details
// of the chosen card, the sort order, the filter button) and the routines the command
// window's contact commands run. The page is reached through ContactsPage (shell core); the
// area's dialogs are the contact filter, the contact picture, the all-contacts window
// (contacts_show_all.h), the edit dialog (contacts_edit.h) and the search (contact_search.h).
// Everything runs on the main thread; engine errors reach the caller.
#pragma once

#include <functional>
#include <string>

#include "organizer/areas/contacts/contact_display.h"

class TDataSet;
class TKWContactsTable;

// Fills AreaLinks and CommandTargets with the contacts area's routines. The start-up calls it
// once, before the main window is created.
void InstallContactsArea();

// Shows the cards of letter index letter (0 = A .. 25 = Z; others count as A) that pass the
// user's contact filter, sorted by caption, and clears the details. While the main window is
// being created only the letter labels change.
void LoadContactsForLetter(int letter);
// The letter index of the page's right letter tab (its tab index - 1); 0 without a page.
int CurrentContactLetter();
// Writes the sort label and the detail headers of Globals.ContactsSortOrder, clearing the
// details.
void ShowContactSortOrder();
// The ID of the chosen card: of the all-contacts window while it is open, else of the main
// card table; -1 when no card is chosen.
int SelectedContactID();
// Fills the details pane from the user's contact id; cleared when there is none.
void ShowContactDetails(int contact_id);
// Empties the details pane and hides its picture.
void ClearContactDetails();
// Puts the contact's picture into the details pane.
void LoadContactImage(int contact_id);
// Shows the details pane's picture in the "Contact Image" window; nothing without one.
void ShowContactImage();
// Runs the "Contact Filter" dialog; on OK updates the filter button and reloads the cards.
void ShowContactFilter();
// The user's filter row: false, leaving the out values alone, when there is none; else
// its Filtered flag with the criteria.
bool GetContactFilter(bool& business_only, bool& private_only, std::string& categories);
TContactFilter ReadContactFilter();
// Asks, then deletes the chosen contact with its category links and picture and reloads the
// cards. Nothing when no card is chosen.
void DeleteContact();
// Runs the all-contacts window; "Select and Close" shows the chosen contact on the page.
void ShowAllContacts();
// "First Last" of the user's contact id; empty when there is none.
std::string ContactFullName(int contact_id);
// Shows on the page the contact chosen with "Select and Close" in the all-contacts window:
// its sort order, its letter, and the card selected, turning the filter off when the filter
// hides it.
void SelectShowAllContact(int selected_id, const std::string& selected_caption,
                          int selected_sort_mode);
// Refills a card table from the rows of a Contacts table or query: a card in mode for every
// row that take accepts (all of them without take), then sorted; all_contacts_window as
// for FillContactCard. REQUIRES: rows is open.
void FillContactCards(TKWContactsTable& table, TDataSet& rows, int mode, bool all_contacts_window,
                      const std::function<bool(TDataSet& row, const TContactCardRow& card)>& take = {});
// The filter button shows whether the user's contact filter is on.
void ShowContactFilterState();
