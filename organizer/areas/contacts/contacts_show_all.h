// TfrmContactsShowAll, "All Contacts": every contact of the user (no filter) as cards with an
// alphabet bar, its own sort order, and commands to create, edit, delete, print, dial and
// search; "Select and Close" turns the main window's contacts page to the chosen contact.
// The window remembers its place and the cards' column width (section "ContactShowAll").
#pragma once

#include <QDialog>

#include <string>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TKWContactsTable;
class TKWCTButtonsBar;

class TfrmContactsShowAll : public QDialog {
 public:
  explicit TfrmContactsShowAll(QWidget* parent = nullptr);

  // SortMode := the main window's sort order.
  void FormCreate();
  // Place, size and column width from the user's settings; the sort label; "Select and
  // Close" disabled.
  void FormShow();
  // Writes place, size and column width; the window always closes.
  void FormCloseQuery();
  // Fills the cards with every contact of the user in SortMode.
  void DisplayAllContacts();
  void DisplaySortOrder();
  // The first selected card's contact ID; -1 when none.
  int GetSelectedContactRecordID() const;
  // Enables the popup's items for the selection and marks the sort item of SortMode.
  void popupShowAllPopup();
  void rbContacts2Change();
  void rbContacts2DblClick();
  void btnSelectAndCloseClick();
  void btnSearchClick();
  void mnuNewClick();
  void mnuEditClick();
  void mnuDeleteClick();
  void mnuContactRefreshClick();
  void mnuShowAllPrintClick();
  void mnuShowAllDialClick();
  // The three sort items: mode 1 "Last Name", 2 "First Name", 3 "Company Name".
  void mnuSortLastClick(int mode);

  int SortMode = 1;
  // Set by "Select and Close".
  int SelectedID = -1;
  std::string SelectedCaption;  // the chosen card's caption (its letter is the first one)
  int SelectedSortMode = 1;

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblSortOrder;
  TKWContactsTable* rbContacts2;
  TKWCTButtonsBar* rbContactsBar;
  QPushButton* btnClose;
  QPushButton* btnSelectAndClose;
  QPushButton* btnSearch;
  QMenu* popupShowAll;
  QAction* mnuNew;
  QAction* mnuEdit;
  QAction* mnuDelete;
  QAction* mnuContactRefresh;
  QAction* mnuShowAllPrint;
  QAction* mnuShowAllDial;
  QMenu* mnuSort;
  QAction* mnuSortLast;
  QAction* mnuSortFirst;
  QAction* mnuSortCompany;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The "Phone1:" value of the selected card; empty without one.
  std::string SelectedPhone() const;
};

// The all-contacts window while it is open; null otherwise. Not owned.
extern TfrmContactsShowAll* frmContactsShowAll;
