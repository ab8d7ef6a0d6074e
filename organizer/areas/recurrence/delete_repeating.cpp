// Deleting chosen occurrences of a repeating item.
#include "organizer/areas/recurrence/delete_repeating.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <unordered_set>
#include <utility>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/format.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/grid_lines_delegate.h"

namespace {
// Lets the user pick occurrences of a repeating item and deletes their detail rows.
// RunDeleteRepeating fills the list from a query and runs the dialog; each row carries its detail
// ID as text in a hidden column, from which the OK handler collects the selected IDs. After a
// confirmation they go to Erase when the opener set one, otherwise to DeleteChosenOccurrences,
// which picks the table by EntityType. Both fields must therefore be set before OK can be pressed.
constexpr int kIDColumn = 5;
}  // namespace

// The widgets and layouts belong to the dialog through Qt's parent chain, so nothing here is
// deleted by hand.
TfrmDeleteRepeating::TfrmDeleteRepeating(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Delete Repeating Event");
  lblHeading = new QLabel(
      "Select the dates to delete. One date, several dates or all of them can be deleted; "
      "the item goes when no date is left.",
      this);
  lblHeading->setWordWrap(true);
  lblHeading->setMargin(6);
  lblHeading->setAutoFillBackground(true);
  lblHeading->setStyleSheet("background: white;");
  lvPreview = new QTreeWidget(this);
  lvPreview->setObjectName("lvPreview");
  lvPreview->setHeaderLabels({"Date", "Day", "Month", "Daynum", "Year", "ID"});
  // Must follow the header labels: they create the six columns, and before that there is no column
  // 5 to hide.
  lvPreview->setColumnHidden(kIDColumn, true);
  // Grid lines drawn by the list's painter, not by a style sheet: an item rule of a style
  // sheet left the selected rows white on white once the list lost the focus.
  SetUpReportList(*lvPreview, QAbstractItemView::ExtendedSelection);
  lvPreview->header()->setSectionsClickable(false);
  lvPreview->header()->setStretchLastSection(true);
  const int widths[] = {90, 90, 90, 60, 60};
  for (int c = 0; c < 5; ++c) lvPreview->setColumnWidth(c, widths[c]);
  btnSelectAll = new QToolButton(this);
  btnSelectAll->setText("All");
  btnSelectAll->setToolTip("Select all");
  btnSelectNone = new QToolButton(this);
  btnSelectNone->setText("None");
  btnSelectNone->setToolTip("Select none");
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblHeading);
  layout->addWidget(lvPreview, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnSelectAll);
  bottom->addWidget(btnSelectNone);
  bottom->addStretch(1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  resize(460, 360);

  connect(btnSelectAll, &QToolButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QToolButton::clicked, this, [this] { btnSelectNoneClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The texts are added in the order of the header labels, with the ID last so that it lands in
// kIDColumn. 1 March 2026 gives the day "Sunday", the month "March", the day number "01" and the
// year "2026".
void TfrmDeleteRepeating::AddOccurrence(TDateTime Day, int ID) {
  QStringList texts;
  texts << QString::fromStdString(FormatDateTime("ddddd", Day));
  for (const char* format : {"dddd", "mmmm", "dd", "yyyy"})
    texts << QString::fromStdString(FormatDateTime(format, Day));
  texts << QString::number(ID);
  lvPreview->addTopLevelItem(new QTreeWidgetItem(texts));
}

// The row must exist, since the item is used without a null check.
int TfrmDeleteRepeating::RowID(const QTreeWidget& list, int row) {
  return list.topLevelItem(row)->text(kIDColumn).toInt();
}

void TfrmDeleteRepeating::FormShow() { CentreOverOwner(*this, Globals.MainWindowHandle); }

void TfrmDeleteRepeating::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// The focus goes back to the list so that the keyboard works on the selection again, not on the
// button.
void TfrmDeleteRepeating::btnSelectAllClick() {
  lvPreview->selectAll();
  lvPreview->setFocus();
}

void TfrmDeleteRepeating::btnSelectNoneClick() {
  lvPreview->clearSelection();
  lvPreview->setFocus();
}

// IDs are collected in list order. Both early returns leave the dialog open with the selection as
// it was, so the user can correct it and press OK again.
void TfrmDeleteRepeating::btnOKClick() {
  std::vector<int> ids;
  for (int row = 0; row < lvPreview->topLevelItemCount(); ++row)
    if (lvPreview->topLevelItem(row)->isSelected()) ids.push_back(RowID(*lvPreview, row));
  if (ids.empty()) {
    MessageDlg("Please select at least one record to delete", TMsgDlgType::mtError, mbOK, this);
    lvPreview->setFocus();
    return;
  }
  const std::string question = ids.size() == 1
                                   ? std::string("Delete selected record?")
                                   : Format("Delete %d selected records?", static_cast<int>(ids.size()));
  // Any answer but OK, including closing the question, counts as a refusal.
  if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOK | mbCancel, this) != mrOk) {
    lvPreview->setFocus();
    return;
  }
  // Stays true for DeleteChosenOccurrences, which reports nothing back; only Erase can turn it to
  // false.
  bool erased = true;
  {
    // The block ends the wait cursor before the dialog closes.
    TWaitCursor wait;
    if (Erase)
      erased = Erase(ids);
    else
      DeleteChosenOccurrences(EntityType, ids);
  }
  if (erased)
    accept();
  else
    reject();
}

// One pass over the whole table, with the IDs in a set: duplicates do no harm, and an ID without a
// row is ignored. An empty list deletes nothing.
void DeleteChosenOccurrences(int EntityType, const std::vector<int>& IDs) {
  const std::unordered_set<int> chosen(IDs.begin(), IDs.end());
  TQvoTable* table = nullptr;
  switch (EntityType) {
    case etAppointment: table = &dbMod->tblEventDetail; break;
    case etExpense: table = &dbMod->tblExpenseDetail; break;
    case etPlannerEvent: table = &dbMod->tblPlannerDetail; break;
    // An unknown kind leaves here, before any table is touched.
    default: return;
  }
  TTableUse detail(*table);
  detail->First();
  while (!detail->Eof()) {
    int key = detail->FieldByName("ID").AsInteger();
    // Days of one planner occurrence share the first day's ID as key. With rows 10 (parent -1), 11
    // and 12 (parent 10), choosing 10 deletes all three, while choosing 11 deletes none, because
    // row 11 has key 10.
    if (EntityType == etPlannerEvent) {
      const int parent = detail->FieldByName("ParentID").AsInteger();
      if (parent != -1) key = parent;
    }
    // Deleting moves the cursor on to the following row, so Next is called only for a row that
    // stays; calling it after a deletion would skip a row.
    if (chosen.count(key) != 0)
      detail->Delete();
    else
      detail->Next();
  }
}

bool RunDeleteRepeating(const std::string& Caption, int EntityType, TDataSet& Entries,
                        const std::string& DateField,
                        std::function<bool(const std::vector<int>& IDs)> Erase) {
  // Owned here although it has a parent window: the dialog goes when the function returns and does
  // not pile up under the main window.
  auto dialog = std::make_unique<TfrmDeleteRepeating>(Globals.MainWindowHandle);
  dialog->Erase = std::move(Erase);
  {
    // The block ends the wait cursor and the use of the query before exec, so neither lasts while
    // the user is choosing.
    TWaitCursor wait;
    dialog->setWindowTitle(QString::fromStdString(Caption));
    dialog->EntityType = EntityType;
    TTableUse entries(Entries);
    for (entries->First(); !entries->Eof(); entries->Next())
      dialog->AddOccurrence(entries->FieldByName(DateField).AsDateTime(),
                            entries->FieldByName("ID").AsInteger());
  }
  const int result = dialog->exec();
  // Lets the windows behind the closed dialog repaint before the caller goes on.
  QApplication::processEvents();
  return result == QDialog::Accepted;
}
