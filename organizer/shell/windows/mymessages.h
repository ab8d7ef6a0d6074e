// TfrmMyMessages, "My Messages": the modeless list of the logged-in user's active messages
// (sender, subject, priority; unread ones with a closed envelope), with New, Details,
// Delete, Refresh and "Auto Update". Listing a message makes it no longer new; opening its
// details makes it read. Its place, columns, sort and "Auto Update" are kept in the user's
// section "MyMessages".
#pragma once

#include <vector>

#include "organizer/shell/core/user_messages.h"
#include "organizer/shell/windows/shared_list_window.h"

class TfrmMyMessages : public TSharedListWindow {
 public:
  explicit TfrmMyMessages(QWidget* parent = nullptr);

  // New: composes a message in the modal dialog; the list is refreshed after OK.
  void btnNewClick() override;
  // Details (or a double click): shows the selected message in the modal dialog, then
  // refreshes the list. "Please select a record first" without a selection; a message
  // deleted meanwhile only refreshes the list.
  void btnDetailsClick() override;
  // Delete: "Please select a message first" without a selection; after "Delete this
  // message?" is answered Yes, deletes it (one deleted meanwhile is skipped) and refreshes.
  void btnDeleteClick() override;

 protected:
  void LoadRows() override;
  TQvoTable& ListTable() const override;
  void SortRows(const TListSort& sort) override;
  void AddItems() override;

 private:
  std::vector<TMessageListRow> rows_;  // the rows shown, in list order
};

// The one My Messages window of the program, created by the first ShowMyMessages; null
// before. It lives until the main window of that moment goes.
TfrmMyMessages* MyMessagesWindow();
// Creates the My Messages window once and shows it; later calls show the same window.
void ShowMyMessages();
