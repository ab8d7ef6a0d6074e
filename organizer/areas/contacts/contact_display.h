// How the contacts area shows a contact: the three sort modes (1 by last name, 2 by first
// name, 3 by company) give each contact its card caption, the first line of its card, the
// two lines of the details pane and the sort label; the caption gives the letter under which
// the main card table lists it. Also the filter rule of the main card table and the link
// addresses of the details pane. Plain rules, no database and no windows.
#pragma once

#include <string>

class TKWContactsTableItem;

// The sort and display modes.
inline constexpr int kSortByLastName = 1;
inline constexpr int kSortByFirstName = 2;
inline constexpr int kSortByCompany = 3;

struct TContactNames {
  std::string FirstName;
  std::string LastName;
  std::string CompanyName;
};

// "LAST", "FIRST" or "COMPANY"; empty for a mode outside 1..3.
std::string ContactSortLabel(int mode);
// "Last, First", "First Last" or the company; empty for a mode outside 1..3.
std::string ContactCardCaption(int mode, const TContactNames& names);

// A "Name:" = value line of a card.
struct TCardLine {
  std::string Name;
  std::string Value;
};
// The first line of a card: "Company:" with the company in modes 1 and 2, "Name:" with
// "First Last" in mode 3; an empty name (no line) outside 1..3.
TCardLine ContactFirstSubItem(int mode, const TContactNames& names);

// The two lines of the details pane and their headers; all empty outside 1..3.
struct TContactDetailLines {
  std::string Header1, Detail1;  // "Name:" / "First Last" (modes 1, 2), "Company:" (mode 3)
  std::string Header2, Detail2;
};
TContactDetailLines ContactDetailLines(int mode, const TContactNames& names);

// What a card shows of a contact row.
struct TContactCardRow {
  int ID = 0;
  TContactNames Names;
  std::string JobPosition;
  std::string Phone1;
  std::string Phone2;
  std::string EMail1;
};
// Fills a card: the caption (in the all-contacts window a single blank when it is empty),
// the contact's ID as its hint, and the lines first line, "Position:", "Phone1:", "Phone2:",
// "Email:", each only when its value is not empty.
void FillContactCard(TKWContactsTableItem& card, int mode, const TContactCardRow& row,
                     bool all_contacts_window);

// The letter ('A'..'Z') under which the main card table lists a caption: its first
// character after trimming blanks, upper-cased, an accented Latin letter as its plain letter
// ("Ñ" under N, "Ö" under O, "Ł" under L); 'A' when that is empty or no such letter (a digit,
// a sign, a letter of another script).
char ContactKeyLetter(const std::string& caption);
// The letter tab (1 = A .. 26 = Z) the main window turns to for a card chosen in the
// all-contacts window: the letter of the untrimmed caption's first character as above, else 1.
int ShowAllLetterTab(const std::string& caption);

// The user's contact filter row.
struct TContactFilter {
  bool Filtered = false;      // the filter applies
  bool BusinessOnly = false;  // only business contacts
  bool PrivateOnly = false;   // only private contacts
  std::string Categories;     // category ids "1,2,3"; empty: no category condition
};
// Whether the main card table lists a contact: always when the filter is off; otherwise the
// contact must carry one of the categories (in_categories, asked only when there are any)
// and match the business or private choice.
bool ContactPassesFilter(const TContactFilter& filter, bool business, bool in_categories);

// The address of the details pane's e-mail link: "mailto:" and the address with the
// characters that would start a query or fragment (and blanks, quotes, controls) escaped, so
// that an address can never add headers, bodies or attachments; empty for an empty address.
std::string ContactMailURL(const std::string& address);
// The address of the web link: an http, https or ftp address as it is, an address without a
// scheme ("www.example.org/x") with "http://" in front; empty for an empty text and for any
// other scheme (file:, javascript: ...), which is shown but never opened.
std::string ContactWebURL(const std::string& text);
