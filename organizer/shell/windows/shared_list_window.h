// TSharedListWindow: what the modeless My Messages and Where Am I windows share. A list of
// rows from a table that several organizers write, in three sortable columns, with the
// buttons New, Details (or Edit), Delete, Refresh and Close and the box "Auto Update", which
// refreshes the list once a minute while it is ticked (not once the shutdown has begun).
//
// The window's place and size, the column widths, the sort and "Auto Update" are read from
// the user's section when the window is opened and written when it is closed (Close, Esc or
// the window's close button). A window only hidden and shown again, as the program lock
// does, keeps what it had. Each refresh keeps the selected row selected when it is still
// there. Derived windows load their rows, sort them and add one item per row.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "organizer/shell/core/list_sort.h"
#include "organizer/shell/core/table_watch.h"
#include "platform/core/date_time.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQvoTable;

// The fixed parts of one list window.
struct TSharedListDesign {
  const char* ObjectName;   // "frmMyMessages"
  const char* Caption;      // "My Messages"
  const char* Section;      // the per-user section, "MyMessages"
  std::array<const char*, 3> Columns;  // captions of the three columns
  std::array<int, 3> ColumnWidths;     // designed widths
  const char* NewHint;
  const char* DetailsCaption;  // "Details" or "Edit"
  const char* DetailsHint;
  const char* DeleteHint;
};

class TSharedListWindow : public QWidget {
 public:
  explicit TSharedListWindow(const TSharedListDesign& design, QWidget* parent = nullptr);
  ~TSharedListWindow() override;

  // Reads the list anew from the table, keeping the selected row selected.
  void RefreshList();
  // Brought to the front: RefreshList when another organizer has written the table since the
  // list read it; nothing otherwise.
  void RefreshIfChanged();

  // Handlers.
  // On every show: the list is filled and the timer set; after a close (or the first time)
  // the place, column widths, sort and "Auto Update" are read from the user's section first.
  void FormShow();
  // The timer stops and the section is written.
  void FormClose();
  void chkAutoUpdateClick();
  // A tick of tmrMain: refreshes unless the shutdown has begun.
  void tmrMainTimer();
  // A click on a column header: sorts by it (again: reversed) and renews the header pictures.
  void lvMainColumnClick(int column);
  virtual void btnNewClick() = 0;
  virtual void btnDetailsClick() = 0;
  virtual void btnDeleteClick() = 0;

  const TListSort& Sort() const { return sort_; }
  // The ID of the selected row; -1 when none is selected.
  int SelectedID() const;
  // The ID of the selected row; without one, shows complaint as an error and gives -1.
  int SelectedIDOrSay(const char* complaint);

  // The clock of the list and of the dialogs it opens; tests set their own.
  std::function<TDateTime()> NowValue = [] { return Now(); };

  // Children, owned by the window through Qt's parent chain.
  QTreeWidget* lvMain;
  QPushButton* btnNew;
  QPushButton* btnDetails;
  QPushButton* btnDelete;
  QPushButton* btnRefresh;
  QPushButton* btnClose;
  QCheckBox* chkAutoUpdate;
  QTimer tmrMain;  // period one minute, running while "Auto Update" is ticked

 protected:
  // Reads the rows shown now from the table.
  virtual void LoadRows() = 0;
  // The table the rows come from.
  virtual TQvoTable& ListTable() const = 0;
  // Puts the loaded rows into the order of sort.
  virtual void SortRows(const TListSort& sort) = 0;
  // Adds one item per loaded row, in their order, through AddItem.
  virtual void AddItems() = 0;
  // Adds a row: its ID, the caption with its picture and the texts of the other two columns
  // with theirs (-1 no picture). The ID is kept with the item. Returns the item.
  QTreeWidgetItem* AddItem(int id, const std::string& caption, int image,
                           const std::array<std::pair<std::string, int>, 2>& columns);

  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Shows the loaded rows sorted, selecting the row selected_id when it is there.
  void ShowRows(int selected_id);
  void ShowHeaderImages();
  void ReadSection();

  const TSharedListDesign& design_;
  TTableWatch watch_;  // the list's table as the list last read it
  TListSort sort_;
  bool closed_ = true;  // not opened since it was created or closed
};

// Creates window with make when it does not exist (it is freed with the main window of that
// moment) and shows it in front.
void ShowOnce(QPointer<TSharedListWindow>& window, const std::function<TSharedListWindow*()>& make);
