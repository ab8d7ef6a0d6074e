// TfrmDeleteRepeating: deleting chosen occurrences of a repeating appointment, expense or
// planner event. The opener lists the item's occurrences (RunDeleteRepeating does it all);
// the user selects one, many or all of them, and OK deletes exactly those detail rows. The
// item itself goes only when no occurrence is left, which the opener checks afterwards.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/date_time.h"

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TDataSet;

class TfrmDeleteRepeating : public QDialog {
 public:
  explicit TfrmDeleteRepeating(QWidget* parent = nullptr);

  // The kind of item (1 appointment, 4 planner event, 6 expense): which detail table OK
  // deletes from. Set by the opener before the dialog is shown.
  int EntityType = 0;
  // Deletes the chosen occurrences in place of DeleteChosenOccurrences when set (the opener
  // checks first that the item is still as listed); false when nothing was deleted, and the
  // dialog closes with Cancel.
  std::function<bool(const std::vector<int>& IDs)> Erase;

  // Adds a row for the occurrence on Day whose detail row is ID.
  void AddOccurrence(TDateTime Day, int ID);
  // The detail ID a row carries.
  static int RowID(const QTreeWidget& list, int row);

  // Handlers.
  void FormShow();
  void btnSelectAllClick();
  void btnSelectNoneClick();
  // Asks for the selected rows and deletes them, then closes with OK; stays open without a
  // selection or when the user does not confirm.
  void btnOKClick();

  QLabel* lblHeading;
  QTreeWidget* lvPreview;  // Date, Day, Month, Daynum, Year; the ID in a hidden sixth column
  QToolButton* btnSelectAll;
  QToolButton* btnSelectNone;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

// Deletes the occurrences IDs of an item of EntityType: rows of EventDetail (1) or
// ExpenseDetail (6) with those IDs, or every day row of PlannerDetail (4) whose occurrence
// key (its own ID on the first day, its ParentID on the others) is among them.
void DeleteChosenOccurrences(int EntityType, const std::vector<int>& IDs);

// The opener's part: shows the dialog with Caption over the occurrences that the open-ready
// query Entries yields (its DateField and ID, in its order), modally, with Erase (see
// TfrmDeleteRepeating::Erase). True when it ended with OK, that is when chosen occurrences
// were deleted.
bool RunDeleteRepeating(const std::string& Caption, int EntityType, TDataSet& Entries,
                        const std::string& DateField,
                        std::function<bool(const std::vector<int>& IDs)> Erase = nullptr);
