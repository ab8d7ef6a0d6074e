// TfrmShowAllByCategory, "Show All By Category": the user ticks categories in the chooser and
// presses Refresh; the list shows every item of the user in the six areas linked to any of
// them (one row each: area, date, description, a further detail, repeat rule), sortable by
// any column. The window remembers its place, size, column widths and sort in the user's
// section "ShowAllCategory".
#pragma once

#include <QDialog>

#include <vector>

#include "organizer/shell/core/list_sort.h"
#include "organizer/shell/core/show_all_by_category.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDropDownButton;

class TfrmShowAllByCategory : public QDialog {
 public:
  explicit TfrmShowAllByCategory(QWidget* parent = nullptr);

  // Attaches the category chooser; reads the column widths and the sort from the section
  // and shows the sort in the headers.
  void FormCreate();
  // Places and sizes the window from the section (centred over the main window at first).
  void FormShow();
  // Writes place, size, column widths and sort to the section.
  void FormClose();
  // Lists the items of the ticked categories anew; without a ticked category says so and
  // keeps the rows shown.
  void btnRefreshClick();
  // A click on a column header: sorts by it (again: reversed) and renews the header pictures.
  void lvShowAllColumnClick(int column);

  const TListSort& Sort() const { return sort_; }

  // Children, owned by the dialog through Qt's parent chain.
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QTreeWidget* lvShowAll;
  QPushButton* btnRefresh;
  QPushButton* btnClose;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Shows rows_ in the order of sort_.
  void ShowRows();
  void ShowHeaderImages();

  std::vector<TShowAllRow> rows_;  // the rows listed, in their shown order
  TListSort sort_;
};

// Creates the window without owner, runs it modally and frees it.
void OpenShowAllByCategory();
// Fills CommandTargets.ShowAllByCategory.
void InstallShowAllByCategoryCommand();
