// The report's sort order dialog.
#include "organizer/reports/reporting_sort.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/reports/reporting_logic.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

// Builds a checkable list of sort fields for one report area and hands it back to the user's
// settings file. The constructor fills the list from the stored order, or from the area's
// candidates when there is none to read, and from then on the list widget itself holds the working
// order and ticks. Both move buttons go through Swap, and btnOKClick reads the rows back from top
// to bottom and writes them with the Desc flag. Cancel just rejects the dialog, so edits made in
// the list are dropped with it.
TfrmReportingSortOrder::TfrmReportingSortOrder(int entity, QWidget* parent)
    : QDialog(parent), Entity(entity) {
  setObjectName("frmReportingSortOrder");
  setWindowTitle("Reporting Sort Order");
  auto* layout = new QHBoxLayout(this);
  lstFields = new QListWidget(this);
  lstFields->setObjectName("lstFields");
  layout->addWidget(lstFields, 1);
  auto* side = new QVBoxLayout;
  btnSortUp = new QPushButton("Move field up", this);
  btnSortUp->setObjectName("btnSortUp");
  btnSortDown = new QPushButton("Move field down", this);
  btnSortDown->setObjectName("btnSortDown");
  chkDescending = new QCheckBox("Desc", this);
  chkDescending->setObjectName("chkDescending");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  for (QWidget* w : std::initializer_list<QWidget*>{btnSortUp, btnSortDown, chkDescending})
    side->addWidget(w);
  side->addStretch(1);
  side->addWidget(btnOK);
  side->addWidget(btnCancel);
  layout->addLayout(side);
  resize(340, 280);

  std::vector<TReportingSortField> fields;
  bool descending = false;
  if (!ReadReportingSortOrder(TIniFile(Globals.SettingsFile), Entity, fields, descending))
    fields = ReportingSortCandidates(ReportingArea(Entity));
  for (const TReportingSortField& field : fields) {
    auto* item = new QListWidgetItem(QString::fromStdString(field.Name), lstFields);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(field.Checked ? Qt::Checked : Qt::Unchecked);
  }
  chkDescending->setChecked(descending);
  // A current row from the start lets the move buttons act at once. In an empty list currentRow()
  // is -1, which Swap turns away.
  if (lstFields->count() > 0) lstFields->setCurrentRow(0);

  connect(btnSortUp, &QPushButton::clicked, this, [this] { btnSortUpClick(); });
  connect(btnSortDown, &QPushButton::clicked, this, [this] { btnSortDownClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(lstFields, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
}

void TfrmReportingSortOrder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOverOwner(*this, parentWidget());
}

// Moves one row, and takes the neighbour's place when the two are adjacent. A target above the
// first row or below the last is ignored, so the button handlers pass currentRow() plus or minus
// one unchecked.
void TfrmReportingSortOrder::Swap(int from, int to) {
  if (from < 0 || to < 0 || to >= lstFields->count()) return;
  // takeItem gives up the list's ownership, so the item has to go straight back in. The target
  // counts after the removal: moving row 1 to 2 of three leaves two rows, and inserting at 2
  // appends.
  QListWidgetItem* item = lstFields->takeItem(from);
  lstFields->insertItem(to, item);
  // Keeping the moved row current lets repeated clicks carry the same field further.
  lstFields->setCurrentRow(to);
}

void TfrmReportingSortOrder::btnSortUpClick() {
  Swap(lstFields->currentRow(), lstFields->currentRow() - 1);
}

void TfrmReportingSortOrder::btnSortDownClick() {
  Swap(lstFields->currentRow(), lstFields->currentRow() + 1);
}

void TfrmReportingSortOrder::btnOKClick() {
  // Unticked rows are passed on too, with Checked false, so the writer sees the whole order.
  std::vector<TReportingSortField> fields;
  for (int i = 0; i < lstFields->count(); ++i)
    fields.push_back({lstFields->item(i)->text().toStdString(),
                      lstFields->item(i)->checkState() == Qt::Checked});
  TIniFile ini(Globals.SettingsFile);
  WriteReportingSortOrder(ini, Entity, fields, chkDescending->isChecked());
  accept();
}
