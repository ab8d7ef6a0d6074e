// TfrmEditQuickText, "Configure Quick Text": the editor of the logged-in user's quick texts
// and of the width of the QuickText menu's captions. Plain entries are edited in place,
// date/time entries in the date/time dialog; the list shows a date/time entry as "* " and
// the current moment in its format. Nothing is stored while the editor runs: however it
// closes, the user's entries are rewritten in the list's order and the width is stored.
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/quick_texts.h"
#include "organizer/shell/windows/list_editor_dialog.h"
#include "platform/core/date_time.h"

class QLabel;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QToolButton;
class TEditListBox;
class TfrmEditQuickTextDateTime;

class TfrmEditQuickText : public TListEditorDialog {
 public:
  // now gives the moment the date/time entries show (default: the system's clock).
  explicit TfrmEditQuickText(QWidget* parent = nullptr, TNowFunction now = {});

  // Centres the window over the main window, shows the width and the user's entries and
  // selects the first.
  void FormShow() override;
  // New (Insert): a plain entry " Enter text here" at the top, edited in place.
  void btnNewClick() override;
  // Edit (F2, double click): a date/time entry in the date/time dialog, a plain one in place.
  void btnEditClick() override;
  // Delete (Shift+D): after the user's confirmation removes the selected entry.
  void btnDeleteClick() override;
  // New Date/Time (Shift+Insert): the date/time dialog makes a new entry at the top.
  void btnNewDateTimeClick();
  // Exchange the selected entry with its neighbour above or below.
  void btnUpClick();
  void btnDownClick();
  // Stores the entries and the width.
  void FormClose() override;

  // The entries in list order, as closing stores them.
  std::vector<TQuickTextEntry> Entries() const;

  // Runs on the date/time dialog before it is shown (tests script it here).
  std::function<void(TfrmEditQuickTextDateTime&)> OnDateTimeDialog;

  // Children, owned by the dialog through Qt's parent chain.
  TEditListBox* lstQuickText;
  QLabel* lblLegend;  // "* Dynamic Date/Time"
  QLabel* lblWidth;
  QSpinBox* spinWidth;
  QPushButton* btnNew;
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QPushButton* btnNewDateTime;
  QToolButton* btnUp;
  QToolButton* btnDown;
  QPushButton* btnClose;

 protected:
  void btnNewAlternateClick() override { btnNewDateTimeClick(); }

 private:
  // Adds an entry at row with its display text.
  QListWidgetItem* InsertEntry(int row, const TQuickTextEntry& entry);
  // Runs the date/time dialog on format; true on OK with format holding the new format.
  bool RunDateTimeDialog(std::string& format, QWidget* owner);
  void MoveSelected(int step);

  TNowFunction now_;
};
