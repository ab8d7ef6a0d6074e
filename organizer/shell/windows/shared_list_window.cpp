// The frame of the shared list windows.
#include "organizer/shell/windows/shared_list_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/grid_lines_delegate.h"

namespace {

// Column 0 of each item carries its row ID under this role: AddItem stores it, SelectedID and
// ShowRows read it back. Starting above Qt::UserRole keeps it clear of the roles Qt uses for text
// and icons.
constexpr int kIDRole = Qt::UserRole + 1;
constexpr int kTimerPeriod = 60 * 1000;

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint,
                    int image) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  // A negative image leaves the button without an icon; Close passes -1.
  if (image >= 0) button->setIcon(ImageList1().Icon(image));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The design is kept by reference, so it must outlive the window. No rows are loaded here, because
// LoadRows, SortRows, AddItems and ListTable belong to the derived class, which is not yet
// constructed; the first fill comes from FormShow. For the same reason the lambda given to watch_
// must not run before construction is complete.
TSharedListWindow::TSharedListWindow(const TSharedListDesign& design, QWidget* parent)
    : QWidget(parent, Qt::Window),
      design_(design),
      watch_([this] { return std::vector<TQvoTable*>{&ListTable()}; }) {
  setObjectName(design.ObjectName);
  setWindowTitle(design.Caption);
  auto* layout = new QVBoxLayout(this);

  lvMain = new QTreeWidget(this);
  lvMain->setObjectName("lvMain");
  lvMain->setColumnCount(3);
  lvMain->setHeaderLabels({design.Columns[0], design.Columns[1], design.Columns[2]});
  for (int i = 0; i < 3; ++i) lvMain->setColumnWidth(i, design.ColumnWidths[i]);
  SetUpReportList(*lvMain, QAbstractItemView::SingleSelection);
  layout->addWidget(lvMain, 1);

  auto* buttons = new QHBoxLayout;
  btnNew = Button(this, "btnNew", "New", design.NewHint, TImageIndex::New);
  btnDetails = Button(this, "btnDetails", design.DetailsCaption, design.DetailsHint,
                      TImageIndex::Edit);
  btnDelete = Button(this, "btnDelete", "Delete", design.DeleteHint, TImageIndex::Delete);
  btnRefresh = Button(this, "btnRefresh", "Refresh", "Refresh display", TImageIndex::Refresh);
  chkAutoUpdate = new QCheckBox("Auto Update", this);
  chkAutoUpdate->setObjectName("chkAutoUpdate");
  chkAutoUpdate->setToolTip("Toggle auto update mode");
  btnClose = Button(this, "btnClose", "Close", "", -1);
  for (QPushButton* button : {btnNew, btnDetails, btnDelete, btnRefresh}) buttons->addWidget(button);
  buttons->addSpacing(8);
  buttons->addWidget(chkAutoUpdate);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  resize(design.ColumnWidths[0] + design.ColumnWidths[1] + design.ColumnWidths[2] + 40, 300);

  // This sets the period only; the timer stays idle until chkAutoUpdateClick starts it.
  tmrMain.setInterval(kTimerPeriod);
  connect(&tmrMain, &QTimer::timeout, this, [this] { tmrMainTimer(); });
  connect(lvMain->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { lvMainColumnClick(column); });
  connect(lvMain, &QTreeWidget::itemDoubleClicked, this, [this] { btnDetailsClick(); });
  connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
  connect(btnDetails, &QPushButton::clicked, this, [this] { btnDetailsClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshList(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
  // The clicked signal answers the user only, not setChecked, so restoring the tick in ReadSection
  // does not touch the timer. FormShow therefore calls chkAutoUpdateClick itself.
  connect(chkAutoUpdate, &QCheckBox::clicked, this, [this] { chkAutoUpdateClick(); });
}

TSharedListWindow::~TSharedListWindow() = default;

int TSharedListWindow::SelectedID() const {
  const QList<QTreeWidgetItem*> selected = lvMain->selectedItems();
  // The list allows a single selection, so the front item is the whole selection. As -1 stands for
  // no selection, no row may use it as its ID.
  return selected.isEmpty() ? -1 : selected.front()->data(0, kIDRole).toInt();
}

int TSharedListWindow::SelectedIDOrSay(const char* complaint) {
  const int id = SelectedID();
  if (id == -1) MessageDlg(complaint, TMsgDlgType::mtError, mbOK, this);
  return id;
}

void TSharedListWindow::RefreshList() {
  // The ID has to be taken before ShowRows clears the list, as the selection is lost with the
  // items.
  const int selected = SelectedID();
  // The table is marked as seen before it is read, so a write landing between the two steps still
  // counts as a change at the next check. In the other order it could be missed.
  watch_.Seen();
  LoadRows();
  ShowRows(selected);
}

void TSharedListWindow::RefreshIfChanged() {
  if (watch_.Changed()) RefreshList();
}

void TSharedListWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt sends ActivationChange both when the window gains and when it loses activation;
  // isActiveWindow keeps only the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) RefreshIfChanged();
}

// Works on rows already loaded, so a new sort order needs no table read. Clearing deletes the old
// items, which is why the selection is passed as an ID and searched for again. When no row has
// that ID, nothing is selected and the focus stays where it was.
void TSharedListWindow::ShowRows(int selected_id) {
  lvMain->clear();
  SortRows(sort_);
  AddItems();
  for (int i = 0; i < lvMain->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvMain->topLevelItem(i);
    if (item->data(0, kIDRole).toInt() != selected_id) continue;
    lvMain->setCurrentItem(item);
    item->setSelected(true);
    lvMain->scrollToItem(item);
    lvMain->setFocus();
    break;
  }
  ShowHeaderImages();
}

QTreeWidgetItem* TSharedListWindow::AddItem(
    int id, const std::string& caption, int image,
    const std::array<std::pair<std::string, int>, 2>& columns) {
  // Constructing the item with lvMain as parent appends it and hands over ownership, so the order
  // of AddItem calls is the order on screen.
  auto* item = new QTreeWidgetItem(lvMain);
  item->setData(0, kIDRole, id);
  item->setText(0, QString::fromStdString(caption));
  item->setIcon(0, ImageList1().Icon(image));
  for (int i = 0; i < 2; ++i) {
    // Column 0 holds the caption, so the pairs shift by one: columns[0] fills list column 1 and
    // columns[1] fills column 2.
    item->setText(i + 1, QString::fromStdString(columns[i].first));
    item->setIcon(i + 1, ImageList1().Icon(columns[i].second));
  }
  return item;
}

void TSharedListWindow::ShowHeaderImages() {
  QTreeWidgetItem* header = lvMain->headerItem();
  for (int i = 0; i < 3; ++i) header->setIcon(i, ImageList1().Icon(sort_.HeaderImage(i)));
}

void TSharedListWindow::lvMainColumnClick(int column) {
  sort_.ColumnClick(column);
  // SelectedID is evaluated as the argument, before ShowRows clears the list.
  ShowRows(SelectedID());
}

void TSharedListWindow::chkAutoUpdateClick() {
  if (chkAutoUpdate->isChecked())
    tmrMain.start();
  else
    tmrMain.stop();
}

void TSharedListWindow::tmrMainTimer() {
  if (!Globals.ShuttingDown) RefreshList();
}

void TSharedListWindow::ReadSection() {
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(design_.Section);
  // The size comes first because centring depends on it. The centred place then serves as the
  // fallback for each coordinate separately: with Left saved as 50 and no Top, the window goes to
  // x 50 at the centred height.
  resize(ini.ReadInteger(section, "Width", width()), ini.ReadInteger(section, "Height", height()));
  CentreOverOwner(*this, Globals.MainWindowHandle);
  const QPoint place = WindowPlace(*this);
  PlaceWindowAt(*this, {ini.ReadInteger(section, "Left", place.x()), ini.ReadInteger(section, "Top", place.y())});
  for (int i = 0; i < 3; ++i)
    lvMain->setColumnWidth(i, ini.ReadInteger(section, "ColumnWidth" + std::to_string(i),
                                              design_.ColumnWidths[i]));
  sort_.Column = ini.ReadInteger(section, "SortColumn", 0);
  // A stored column outside 0 to 2, such as 3, falls back to the first column.
  if (sort_.Column < 0 || sort_.Column > 2) sort_.Column = 0;
  sort_.Reverse = ini.ReadBool(section, "ReverseSort", false);
  chkAutoUpdate->setChecked(ini.ReadBool(section, "AutoUpdate", false));
}

void TSharedListWindow::FormShow() {
  // closed_ starts out true, so the first show reads the settings as well as a show after a close.
  if (closed_) {
    closed_ = false;
    ReadSection();
  }
  RefreshList();
  // Comes after ReadSection, so that the timer follows the restored tick; it also restarts the
  // timer when a hidden window is shown again.
  chkAutoUpdateClick();
}

void TSharedListWindow::FormClose() {
  closed_ = true;
  tmrMain.stop();
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(design_.Section);
  ini.WriteInteger(section, "Top", WindowPlace(*this).y());
  ini.WriteInteger(section, "Left", WindowPlace(*this).x());
  ini.WriteInteger(section, "Width", width());
  ini.WriteInteger(section, "Height", height());
  for (int i = 0; i < 3; ++i)
    ini.WriteInteger(section, "ColumnWidth" + std::to_string(i), lvMain->columnWidth(i));
  ini.WriteBool(section, "AutoUpdate", chkAutoUpdate->isChecked());
  ini.WriteInteger(section, "SortColumn", sort_.Column);
  ini.WriteBool(section, "ReverseSort", sort_.Reverse);
}

void TSharedListWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; they neither reload the list nor restart the timer.
  if (!event->spontaneous()) FormShow();
}

void TSharedListWindow::closeEvent(QCloseEvent* event) {
  // A window closed once already (it may be closed again at shutdown) has nothing to write.
  if (!closed_) FormClose();
  event->accept();
}

void TSharedListWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Going through close() reaches closeEvent, so Esc saves the settings too. Esc with a modifier
    // is passed on.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The QPointer turns null by itself when the window is destroyed, so the next call makes a new
// one. A window that still exists is reused, whether hidden or visible.
void ShowOnce(QPointer<TSharedListWindow>& window, const std::function<TSharedListWindow*()>& make) {
  if (!window) {
    window = make();
    if (QWidget* main = Globals.MainWindowHandle)
      QObject::connect(main, &QObject::destroyed, window.data(),
                       [made = window.data()] { delete made; });
  }
  window->show();
  window->raise();
  window->activateWindow();
}
