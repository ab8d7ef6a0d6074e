// The quick text editor.
#include "organizer/shell/windows/quicktext_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/quicktext_datetime.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/edit_list_box.h"

namespace {

// Edits the user's quick texts as rows of a list, which is the working copy while the dialog runs.
// A plain row is its visible text; a date/time row shows a formatted moment and keeps its format
// in the item's data. FormShow fills the rows, the button handlers change them, and FormClose
// reads them back through Entries() and stores them with the width. The row order is the stored
// order.
constexpr const char kNewText[] = " Enter text here";
constexpr int kIsDateTimeRole = Qt::UserRole + 1;
// Set on date/time rows only; a plain row has no value here.
constexpr int kFormatRole = Qt::UserRole + 2;
constexpr int kTextLength = 255;  // the stored column's length

bool IsDateTimeItem(const QListWidgetItem* item) { return item->data(kIsDateTimeRole).toBool(); }

}  // namespace

TfrmEditQuickText::TfrmEditQuickText(QWidget* parent, TNowFunction now)
    : TListEditorDialog(parent), now_(now ? std::move(now) : TNowFunction(&::Now)) {
  setObjectName("frmEditQuickText");
  setWindowTitle("Configure Quick Text");
  lstQuickText = new TEditListBox(this);
  lstQuickText->setObjectName("lstQuickText");
  lstQuickText->SetMaxLength(kTextLength);
  SetEditedList(lstQuickText);
  lblLegend = new QLabel("* Dynamic Date/Time", this);
  lblWidth = new QLabel("Menu width (characters):", this);
  spinWidth = new QSpinBox(this);
  spinWidth->setRange(kMinQuickTextWidth, kMaxQuickTextWidth);
  lblWidth->setBuddy(spinWidth);
  btnNew = new QPushButton("New", this);
  btnNew->setToolTip("Create a new text entry (Insert)");
  btnEdit = new QPushButton("Edit", this);
  btnEdit->setToolTip("Edit selected entry (F2)");
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setToolTip("Delete selected entry (Shift+D)");
  btnNewDateTime = new QPushButton("New Date/Time", this);
  btnNewDateTime->setToolTip("Create a new date/time text entry (Shift + Insert)");
  btnUp = new QToolButton(this);
  btnUp->setArrowType(Qt::UpArrow);
  btnUp->setToolTip("Move item up");
  btnDown = new QToolButton(this);
  btnDown->setArrowType(Qt::DownArrow);
  btnDown->setToolTip("Move item down");
  btnClose = new QPushButton("Close", this);
  // Keeps Return, which also ends an edit in place, from pressing one of these buttons.
  for (QPushButton* b : {btnNew, btnEdit, btnDelete, btnNewDateTime, btnClose})
    b->setAutoDefault(false);

  auto* arrows = new QHBoxLayout;
  arrows->addWidget(btnUp);
  arrows->addWidget(btnDown);
  arrows->addStretch();
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnNew, btnEdit, btnDelete, btnNewDateTime}) buttons->addWidget(b);
  buttons->addLayout(arrows);
  buttons->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(lstQuickText, 1);
  body->addLayout(buttons);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblLegend);
  bottom->addStretch();
  bottom->addWidget(lblWidth);
  bottom->addWidget(spinWidth);
  bottom->addSpacing(16);
  bottom->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(bottom);
  resize(500, 340);

  connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnNewDateTime, &QPushButton::clicked, this, [this] { btnNewDateTimeClick(); });
  connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(); });
  connect(btnDown, &QToolButton::clicked, this, [this] { btnDownClick(); });
  // Rejecting loses nothing, because storing is the work of FormClose and does not look at the
  // dialog's result.
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  connect(lstQuickText, &QListWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
}

void TfrmEditQuickText::FormShow() {
  CentreOverOwner(*this, Globals.MainWindowHandle);
  // The spin box forces the value into its range, so a width below the minimum is shown as the
  // minimum and stored so on closing.
  spinWidth->setValue(Globals.QuickTextWidth);
  lstQuickText->clear();
  for (const TQuickTextEntry& entry : LoadQuickTexts()) InsertEntry(lstQuickText->count(), entry);
  if (lstQuickText->count() > 0) lstQuickText->setCurrentRow(0);
}

// The visible text is derived from the entry and the current moment: {true, "dd/mm/yyyy hh:nn"}
// appears as "* 05/03/2026 14:07" at that time.
QListWidgetItem* TfrmEditQuickText::InsertEntry(int row, const TQuickTextEntry& entry) {
  QListWidgetItem* item = lstQuickText->InsertItem(row, QuickTextDisplayText(entry, now_()));
  item->setData(kIsDateTimeRole, entry.IsDateTime);
  if (entry.IsDateTime) {
    item->setData(kFormatRole, QString::fromStdString(entry.Text));
    // A date/time entry is edited in its dialog, never in place.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
  return item;
}

// A date/time row must be read from its format data; its visible text would store one fixed moment
// in place of the format.
std::vector<TQuickTextEntry> TfrmEditQuickText::Entries() const {
  std::vector<TQuickTextEntry> entries;
  for (int i = 0; i < lstQuickText->count(); ++i) {
    const QListWidgetItem* item = lstQuickText->item(i);
    if (IsDateTimeItem(item))
      entries.push_back({true, item->data(kFormatRole).toString().toStdString()});
    else
      entries.push_back({false, TEditListBox::ItemText(item)});
  }
  return entries;
}

// The row is inserted before the edit starts, so leaving the edit with Esc keeps the row.
void TfrmEditQuickText::btnNewClick() { lstQuickText->EditItem(InsertEntry(0, {false, kNewText})); }

// On Cancel format stays as it was. The hook runs after SetFormat and before exec(), so it sees
// the starting format and can still prepare a script for the modal run.
bool TfrmEditQuickText::RunDateTimeDialog(std::string& format, QWidget* owner) {
  TfrmEditQuickTextDateTime dialog(owner, now_);
  dialog.SetFormat(format);
  if (OnDateTimeDialog) OnDateTimeDialog(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  format = dialog.Format();
  return true;
}

void TfrmEditQuickText::btnEditClick() {
  QListWidgetItem* item = lstQuickText->currentItem();
  if (!item) return;
  if (!IsDateTimeItem(item)) {
    lstQuickText->EditItem(item);
    return;
  }
  std::string format = item->data(kFormatRole).toString().toStdString();
  if (!RunDateTimeDialog(format, this)) return;
  // Both must change together: the data is what Entries() stores, the text is what the user sees.
  item->setData(kFormatRole, QString::fromStdString(format));
  item->setText(QString::fromStdString(QuickTextDisplayText({true, format}, now_())));
}

void TfrmEditQuickText::btnNewDateTimeClick() {
  std::string format;
  if (RunDateTimeDialog(format, this)) InsertEntry(0, {true, format});
  // Runs after Cancel too, so the selection moves to the first row either way.
  if (lstQuickText->count() > 0) lstQuickText->setCurrentRow(0);
}

// The row above becomes current: of three rows, deleting row 2 selects row 1. Deleting row 0
// selects the new row 0 if at least two remain; with one or none left nothing is selected.
void TfrmEditQuickText::btnDeleteClick() {
  QListWidgetItem* item = lstQuickText->currentItem();
  if (!item) return;
  const char* question =
      IsDateTimeItem(item) ? "Delete this Date/Time text entry?" : "Delete this text entry?";
  if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbOK | mbCancel, this) != mrOk) return;
  const int row = lstQuickText->row(item);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete lstQuickText->takeItem(row);
  if (row > 0)
    lstQuickText->setCurrentRow(row - 1);
  else if (lstQuickText->count() >= 2)
    lstQuickText->setCurrentRow(0);
  else
    lstQuickText->setCurrentRow(-1);
}

void TfrmEditQuickText::MoveSelected(int step) {
  const int row = lstQuickText->currentRow();
  const int target = row + step;
  // With nothing selected row is -1, and a step down would give the valid target 0, so row needs
  // its own test.
  if (row < 0 || target < 0 || target >= lstQuickText->count()) return;
  QListWidgetItem* item = lstQuickText->takeItem(row);
  // The target counts in the list without the item: moving a down in a, b, c leaves b, c, and
  // inserting at 1 gives b, a, c.
  lstQuickText->insertItem(target, item);
  // Taking the item out moved the selection; restoring it lets repeated clicks carry the same
  // entry on.
  lstQuickText->setCurrentItem(item);
}

void TfrmEditQuickText::btnUpClick() { MoveSelected(-1); }
void TfrmEditQuickText::btnDownClick() { MoveSelected(1); }

void TfrmEditQuickText::FormClose() {
  SaveQuickTexts(Entries());
  SaveQuickTextWidth(spinWidth->value());
}
