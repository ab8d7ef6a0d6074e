// The recurrence preview window.
#include "organizer/areas/recurrence/preview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/core/date_time.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Pauses the table's painting and signals for the length of a scope.
class TUpdateBatch {
 public:
  // Blocks both from construction to destruction, so filling many rows causes no repaint or signal
  // per cell.
  explicit TUpdateBatch(QTableWidget& table) : table_(table) {
    table_.setUpdatesEnabled(false);
    table_.blockSignals(true);
  }
  // Signals come back before painting. Both are switched on without regard to their earlier state,
  // so batches on one table must not be nested: the inner one would end the pause of the outer
  // one.
  ~TUpdateBatch() {
    table_.blockSignals(false);
    table_.setUpdatesEnabled(true);
  }
  // A copy would switch painting back on when it was destroyed, while the first batch was still in
  // use.
  TUpdateBatch(const TUpdateBatch&) = delete;
  TUpdateBatch& operator=(const TUpdateBatch&) = delete;

 private:
  QTableWidget& table_;
};

}  // namespace

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Recurrence Preview");
  lvPreview = new QTableWidget(0, 5, this);
  lvPreview->setObjectName("lvPreview");
  lvPreview->setHorizontalHeaderLabels({"Date", "Day", "Month", "Daynum", "Year"});
  lvPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvPreview->setSelectionMode(QAbstractItemView::SingleSelection);
  lvPreview->setShowGrid(true);
  lvPreview->setWordWrap(false);
  lvPreview->verticalHeader()->hide();
  lvPreview->verticalHeader()->setDefaultSectionSize(lvPreview->fontMetrics().height() + 6);
  lvPreview->horizontalHeader()->setSectionsClickable(false);
  lvPreview->horizontalHeader()->setHighlightSections(false);
  lvPreview->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lvPreview->horizontalHeader()->setStretchLastSection(true);
  lvPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Widths for the first four columns only; the last one stretches over the rest, which suits the
  // hidden horizontal scroll bar.
  const int widths[] = {90, 95, 85, 60};
  for (int column = 0; column < 4; ++column) lvPreview->setColumnWidth(column, widths[column]);

  btnClose = new QPushButton("Close", this);
  btnClose->setDefault(true);
  // Accepting the dialog ends the exec call in the caller, which then clears the rows.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lvPreview, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  resize(460, 420);
}

// An empty list leaves the headings with no rows.
void TfrmPreview::ShowDates(const std::vector<int32_t>& days) {
  TUpdateBatch batch(*lvPreview);
  lvPreview->clearContents();
  lvPreview->setRowCount(static_cast<int>(days.size()));
  // One format per column, in the order of the header labels; the two lists have to be changed
  // together. The table takes ownership of the items it is given.
  const char* const formats[] = {"ddddd", "dddd", "mmmm", "dd", "yyyy"};
  for (int row = 0; row < static_cast<int>(days.size()); ++row)
    for (int column = 0; column < 5; ++column)
      lvPreview->setItem(row, column, new QTableWidgetItem(QString::fromStdString(
                                          FormatDateTime(formats[column], days[row]))));
}

void TfrmPreview::Clear() {
  TUpdateBatch batch(*lvPreview);
  lvPreview->clearContents();
  lvPreview->setRowCount(0);
}

void TfrmPreview::FormShow() { CentreOverOwner(*this, parentWidget()); }

// The base class handles the event first; the window is then centred each time it is shown, so it
// follows its owner if that has moved.
void TfrmPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}
