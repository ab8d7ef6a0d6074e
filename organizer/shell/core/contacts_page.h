// The contacts page of the main window as the contacts area writes to it: the card table, the
// current letter, the labels of the letter, the sort order and the details pane, and the
// filter button. The main window fills ContactsPage when it builds the page and empties it
// when it goes; the area reaches the page only through it, so it never includes a shell
// window. While ContactsPage.rbContacts1 is null there is no page and the area's page
// routines do nothing.
#pragma once

#include <functional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QWidget;
class TAlphaTabs;
class THyperlinkLabel;
class TKWContactsTable;

struct TContactsPage {
  TKWContactsTable* rbContacts1 = nullptr;  // the cards of the letter shown
  // The right letter strip: its TabIndex is the letter shown + 1; setting another tab
  // reloads the page through the strip's change event.
  TAlphaTabs* alphaTabsRight = nullptr;
  QLabel* lblContactFirstcharLeft = nullptr;   // the letter shown, on both halves
  QLabel* lblContactFirstcharRight = nullptr;
  QLabel* lblContactSortOrder = nullptr;       // "LAST", "FIRST" or "COMPANY"
  QLabel* lblContactDetailsHeader1 = nullptr;  // "Name:" or "Company:"
  QLabel* lblContactDetailsHeader2 = nullptr;
  QLabel* lblContactDetailsDetail1 = nullptr;  // the name or the company of the card
  QLabel* lblContactDetailsDetail2 = nullptr;
  THyperlinkLabel* lblContactDetailsEmail1 = nullptr;
  THyperlinkLabel* lblContactDetailsEmail2 = nullptr;
  THyperlinkLabel* lblContactDetailsWeb1 = nullptr;
  THyperlinkLabel* lblContactDetailsPhone1 = nullptr;  // its click opens the phone dialer
  QPlainTextEdit* memContactDetailsNotes = nullptr;
  QWidget* pnlContactDetailsImage = nullptr;  // shown while the picture is
  QLabel* imgContactDetailsImage = nullptr;
  QAbstractButton* btnContactFilter = nullptr;
  // True while the main window is still being created (the page is not filled then).
  std::function<bool()> Creating;
};

// The page of the running main window; empty without one.
extern TContactsPage ContactsPage;
