// The Show All By Category window.
#include "organizer/shell/windows/showallcat.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "organizer/areas/contacts/window_place.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/grid_lines_delegate.h"

namespace {

constexpr char kSection[] = "ShowAllCategory";
// The captions, the widths and the index given to row.Column share this count, which also bounds
// the saved sort column. A change to the columns has to be made in all of them together.
constexpr int kColumns = 5;
constexpr const char* kCaptions[kColumns] = {"Type", "Date", "Description", "Other",
                                              "Repeating Information"};
constexpr int kWidths[kColumns] = {80, 140, 330, 150, 200};

}  // namespace

// Builds the controls, then lets FormCreate apply the saved settings. The list starts empty: rows
// are loaded by btnRefreshClick only, kept in rows_, and put on screen by ShowRows.
TfrmShowAllByCategory::TfrmShowAllByCategory(QWidget* parent) : QDialog(parent) {
  setObjectName("frmShowAllByCategory");
  setWindowTitle("Show All By Category");
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);

  auto* label = new QLabel("Categories:", this);
  CreateCategoryFields(this, txtCategories, btnCategories, false);
  btnCategories->setToolTip("Edit categories / Select categories");
  label->setBuddy(txtCategories);

  lvShowAll = new QTreeWidget(this);
  lvShowAll->setObjectName("lvShowAll");
  lvShowAll->setColumnCount(kColumns);
  QStringList captions;
  for (const char* caption : kCaptions) captions << caption;
  lvShowAll->setHeaderLabels(captions);
  SetUpReportList(*lvShowAll, QAbstractItemView::ExtendedSelection);

  btnRefresh = new QPushButton("Refresh", this);
  btnRefresh->setObjectName("btnRefresh");
  btnRefresh->setToolTip("Refresh display");
  btnRefresh->setIcon(ImageList1().Icon(TImageIndex::Refresh));
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  // QDialog can make an auto-default button its default one, and Enter in the category field would
  // then press it.
  for (QPushButton* button : {btnRefresh, btnClose}) button->setAutoDefault(false);

  auto* choice = new QHBoxLayout;
  choice->addWidget(label);
  choice->addWidget(txtCategories, 1);
  choice->addWidget(btnCategories);
  choice->addSpacing(12);
  choice->addWidget(btnRefresh);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addWidget(lvShowAll, 1);
  layout->addLayout(buttons);
  resize(620, 418);

  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
  // Closing by reject leads to done, where the settings are saved.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvShowAll->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { lvShowAllColumnClick(column); });
  // Must stay last, as it uses the category controls, the list and its header.
  FormCreate();
}

void TfrmShowAllByCategory::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kSection);
  for (int i = 0; i < kColumns; ++i)
    lvShowAll->setColumnWidth(i, ini.ReadInteger(section, "Column" + std::to_string(i), kWidths[i]));
  sort_.Column = ini.ReadInteger(section, "SortColumn", 0);
  // Valid columns are 0 to 4; a stored 5 or -1 becomes 0, so the sort does not get a column the
  // rows lack.
  if (sort_.Column < 0 || sort_.Column >= kColumns) sort_.Column = 0;
  sort_.Reverse = ini.ReadBool(section, "ReverseSort", false);
  ShowHeaderImages();
}

void TfrmShowAllByCategory::FormShow() { RestoreWindowPlace(*this, kSection); }

void TfrmShowAllByCategory::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Places the window when the program shows it, not when the window system restores it from
  // minimised, which would undo a move made since.
  if (!event->spontaneous()) FormShow();
}

// Writes the same keys that FormCreate reads, Column0 to Column4 among them, so a renamed key has
// to change in both.
void TfrmShowAllByCategory::FormClose() {
  SaveWindowPlace(*this, kSection);
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kSection);
  for (int i = 0; i < kColumns; ++i)
    ini.WriteInteger(section, "Column" + std::to_string(i), lvShowAll->columnWidth(i));
  ini.WriteInteger(section, "SortColumn", sort_.Column);
  ini.WriteBool(section, "ReverseSort", sort_.Reverse);
}

// QDialog sends accept and reject through here, and turns Esc and the title bar's close button
// into reject, so one override covers these ways out. The place and widths are saved before the
// base class hides the window.
void TfrmShowAllByCategory::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TfrmShowAllByCategory::btnRefreshClick() {
  // Text of blanks alone counts as no category. The early return leaves the rows of the previous
  // refresh on screen.
  if (Trim(txtCategories->text().toStdString()).empty()) {
    MessageDlg("Please select at least one category first", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  // This object lives to the end of the method, so it spans both the loading and the filling of
  // the list.
  TSqlWaitCursor wait;
  rows_ = LoadShowAllRows(CheckedCategoryList());
  ShowRows();
}

// Sorts the rows in memory without loading again, so edits to the categories field have no effect
// until Refresh. Before the first refresh rows_ is empty and only the header pictures change.
void TfrmShowAllByCategory::lvShowAllColumnClick(int column) {
  sort_.ColumnClick(column);
  ShowHeaderImages();
  ShowRows();
}

// Sorts rows_ in place and rebuilds the whole list from it. The old items are deleted, so the
// selection is not kept.
void TfrmShowAllByCategory::ShowRows() {
  SortListRows(rows_, sort_, &CompareShowAllRows);
  // Painting is held back while the list is emptied and refilled, and has to be turned on again at
  // the end or the list would stay frozen.
  lvShowAll->setUpdatesEnabled(false);
  lvShowAll->clear();
  QList<QTreeWidgetItem*> items;
  for (const TShowAllRow& row : rows_) {
    // The items are created without a parent and added in one call below, which passes their
    // ownership to the list.
    auto* item = new QTreeWidgetItem;
    for (int i = 0; i < kColumns; ++i) item->setText(i, QString::fromStdString(row.Column(i)));
    item->setIcon(0, ImageList1().Icon(row.ImageIndex));
    items.append(item);
  }
  lvShowAll->addTopLevelItems(items);
  lvShowAll->setUpdatesEnabled(true);
}

void TfrmShowAllByCategory::ShowHeaderImages() {
  QTreeWidgetItem* header = lvShowAll->headerItem();
  for (int i = 0; i < kColumns; ++i) header->setIcon(i, ImageList1().Icon(sort_.HeaderImage(i)));
}

void OpenShowAllByCategory() {
  // The window lives on the stack and exec blocks until it is closed. Each opening thus starts
  // with no rows, while the widths, sort and place come back from the settings.
  TfrmShowAllByCategory window;
  window.exec();
}

// The command opens this window only after this has been called, since the link is made by storing
// the function in CommandTargets.
void InstallShowAllByCategoryCommand() {
  CommandTargets.ShowAllByCategory = OpenShowAllByCategory;
}
