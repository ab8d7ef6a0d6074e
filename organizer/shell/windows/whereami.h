// TfrmWhereAmI, "Where Am I": the modeless list of the where-am-I board as it stands now
// (user, message, expiry), with New, Edit, Delete, Refresh and "Auto Update". Every refresh
// first removes the expired entries of all users from the table. Its place, columns, sort
// and "Auto Update" are kept in the user's section "WhereAmI".
#pragma once

#include <vector>

#include "organizer/shell/core/where_am_i_board.h"
#include "organizer/shell/windows/shared_list_window.h"

class TfrmWhereAmI : public TSharedListWindow {
 public:
  explicit TfrmWhereAmI(QWidget* parent = nullptr);

  // New: enters an entry in the modal dialog; the list is refreshed after OK.
  void btnNewClick() override;
  // Edit (or a double click): "Please select a record first" without a selection; an entry
  // gone meanwhile refreshes the list and is reported; otherwise the entry is edited in the
  // modal dialog and the list refreshed afterwards.
  void btnDetailsClick() override;
  // Delete: "Please select a record first" without a selection; after "Delete this record?"
  // is answered Yes, deletes the entry (one gone meanwhile is skipped) and refreshes.
  void btnDeleteClick() override;

 protected:
  void LoadRows() override;
  TQvoTable& ListTable() const override;
  void SortRows(const TListSort& sort) override;
  void AddItems() override;

 private:
  std::vector<TBoardListRow> rows_;  // the rows shown, in list order
};

// The one Where Am I window of the program, created by the first ShowWhereAmI; null before.
// It lives until the main window of that moment goes.
TfrmWhereAmI* WhereAmIWindow();
// Creates the Where Am I window once and shows it; later calls show the same window.
void ShowWhereAmI();
