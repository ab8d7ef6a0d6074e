// The reporting window.
#include "organizer/reports/reporting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "organizer/areas/contacts/contacts_show_all.h"
#include "organizer/reports/reporting_areas.h"
#include "organizer/reports/reporting_list_model.h"
#include "organizer/reports/reporting_sort.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/showreport_help.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "engine/storage/qvo_table.h"
#include "platform/core/exception.h"
#include "platform/core/ini_file.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/grid_lines_delegate.h"

namespace {

// Shows a modal window with the records of one area, where the user selects, sorts and filters
// rows and runs a report template over the selection. The constructor builds the widgets, loads
// and sorts the rows, then applies the kept column settings; showEvent places the window, and done
// saves the settings and puts the filter back through FormClose. Sort is shared by header clicks,
// loading and the settings, and SortList brings rows and header icons in line with it.
// ShowReporting runs the window and keeps OpenWindow pointing at it meanwhile.
constexpr char kSection[] = "Reporting";
constexpr int kDesignWidth = 761;
constexpr int kDesignHeight = 502;
constexpr int kColumnWidth = 100;

// Returns a reference so that ShowReporting can set the pointer. A QPointer turns null by itself
// when its window is destroyed, so ReportingWindow cannot hand out a dead one.
QPointer<TfrmReporting>& OpenWindow() {
  static QPointer<TfrmReporting> window;
  return window;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one of them.
  button->setAutoDefault(false);
  return button;
}

// The window the reporting centres over: the all-contacts window while it is open.
const QWidget* PlacementOwner() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (dynamic_cast<TfrmContactsShowAll*>(widget) != nullptr && widget->isVisible()) return widget;
  return Globals.MainWindowHandle;
}

// A sort column the list does not have (one kept for a list of another shape) sorts as the
// first.
void KeepSortColumnIn(TListSort& sort, const TReportingListModel& list) {
  // For a list of 5 columns, a kept column 7 becomes 0 while 4 stays. Reverse is left as it is.
  if (sort.Column < 0 || sort.Column >= list.columnCount()) sort.Column = 0;
}

}  // namespace

TfrmReporting::TfrmReporting(int entity, int record_id, QWidget* parent)
    : QDialog(parent),
      Entity(entity),
      RecordID(record_id),
      Area(ReportingArea(entity)),
      Report(DefaultFormatSettings()) {
  setObjectName("frmReporting");
  setWindowTitle("Kestrum Reporting");
  // Taken before the filter form can change the table; FormClose restores it, so filter changes
  // made here last as long as the window.
  FilterSnapshot.Take(*Area.FilterTable);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  cmbReports = new QComboBox(this);
  cmbReports->setObjectName("cmbReports");
  cmbReports->setMinimumWidth(260);
  btnShowReport = Button(this, "btnShowReport", "Show Report");
  lblNoTemplates = new QLabel(this);
  lblNoTemplates->setObjectName("lblNoTemplates");
  lblNoTemplates->setWordWrap(true);
  lblNoTemplates->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The label and the template list share one place in the row; the label replaces the list when
  // the folder has no templates.
  lblNoTemplates->hide();
  top->addWidget(cmbReports, 1);
  top->addWidget(lblNoTemplates, 1);
  top->addWidget(btnShowReport);
  layout->addLayout(top);

  lvPreview = new QTreeView(this);
  lvPreview->setObjectName("lvPreview");
  // The view is the model's parent and deletes it.
  Records = new TReportingListModel(lvPreview);
  lvPreview->setModel(Records);
  SetUpReportList(*lvPreview, QAbstractItemView::ExtendedSelection);
  // Makes the view emit customContextMenuRequested, which is connected below to the popup menu.
  lvPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(lvPreview, 1);

  auto* buttons = new QHBoxLayout;
  btnSelectAll = Button(this, "btnSelectAll", "Select All");
  btnSelectNone = Button(this, "btnSelectNone", "Select None");
  btnFilter = Button(this, "btnFilter", "Filter");
  btnSorting = Button(this, "btnSorting", "Sorting");
  btnClose = Button(this, "btnClose", "Close");
  for (QPushButton* b : {btnSelectAll, btnSelectNone, btnFilter, btnSorting}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);

  popupReporting = new QMenu(this);
  popupReporting->setObjectName("popupReporting");
  mnuSelectAll = popupReporting->addAction("Select All");
  mnuSelectNone = popupReporting->addAction("Select None");
  popupReporting->addSeparator();
  mnuFilter = popupReporting->addAction("Filter");
  mnuSorting = popupReporting->addAction("Sorting");
  popupReporting->addSeparator();
  mnuShowReport = popupReporting->addAction("Show Report");
  mnuSelectAll->setObjectName("mnuSelectAll");
  mnuSelectNone->setObjectName("mnuSelectNone");
  mnuFilter->setObjectName("mnuFilter");
  mnuSorting->setObjectName("mnuSorting");
  mnuShowReport->setObjectName("mnuShowReport");

  // Buttons and menu items call the same handlers, so a change to a command belongs in its handler
  // and takes effect in both places.
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
  connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
  connect(btnSorting, &QPushButton::clicked, this, [this] { btnSortingClick(); });
  connect(btnShowReport, &QPushButton::clicked, this, [this] { btnShowReportClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  connect(mnuSelectAll, &QAction::triggered, this, [this] { btnSelectAllClick(); });
  connect(mnuSelectNone, &QAction::triggered, this, [this] { btnSelectNoneClick(); });
  connect(mnuFilter, &QAction::triggered, this, [this] { btnFilterClick(); });
  connect(mnuSorting, &QAction::triggered, this, [this] { btnSortingClick(); });
  connect(mnuShowReport, &QAction::triggered, this, [this] { btnShowReportClick(); });
  connect(lvPreview, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The filter icon is brought up to date before the menu appears. For a scrolling view the
    // position comes in viewport coordinates, hence the mapping from the viewport.
    popupReportingPopup();
    popupReporting->popup(lvPreview->viewport()->mapToGlobal(at));
  });
  connect(lvPreview->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { lvPreviewColumnClick(column); });

  // Opening.
  SetFilterButtonGlyph(*btnFilter, *Area.FilterTable);
  // An entity without a filter form has the command disabled in both the button and the menu.
  btnFilter->setEnabled(HasReportingFilterForm(Entity));
  mnuFilter->setEnabled(HasReportingFilterForm(Entity));
  TemplateFolder = ReportTemplateFolder(Area);
  for (const std::string& name : ListReportTemplates(TemplateFolder))
    cmbReports->addItem(QString::fromStdString(name));
  if (cmbReports->count() > 0) {
    cmbReports->setCurrentIndex(0);
  } else {
    lblNoTemplates->setText(QString::fromStdString(NoReportTemplatesText(TemplateFolder)));
    lblNoTemplates->show();
    cmbReports->hide();
    // Without a template both ways to start a report are disabled; btnShowReportClick checks for
    // it as well.
    btnShowReport->setEnabled(false);
    mnuShowReport->setEnabled(false);
  }
  LoadRecords();  // sorted as Sort stands before the settings are read
  // Copied after loading, because SortList may have corrected the column, and so describes the
  // order in which the rows now stand. The settings also have to wait for the loading, since their
  // column widths are read by the number of columns in Records.
  const TListSort sorted = Sort;
  ReadColumnSettings();
  // Sorting the list again the same way would leave every row where it is: it is sorted again
  // only when the settings keep another order.
  KeepSortColumnIn(Sort, *Records);
  if (Sort.Column != sorted.Column || Sort.Reverse != sorted.Reverse) SortList();
  // Looked up after the last sort, since sorting changes row numbers. A RecordID of -1 asks for no
  // record, and a record that is not in the list leaves the selection alone.
  const int row = RecordID == -1 ? -1 : Records->RowOf(RecordID);
  if (row != -1) {
    const QModelIndex index = Records->index(row, 0);
    // The Rows flag selects the whole row; selectedRows, which SelectedRecordIDs relies on,
    // reports just rows selected in all their columns.
    lvPreview->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lvPreview->scrollTo(index);
  }
}

// Neither saves settings nor restores the filter; both happen in FormClose, reached through done.
TfrmReporting::~TfrmReporting() = default;

void TfrmReporting::LoadRecords() {
  TSqlWaitCursor wait;
  std::vector<std::string> columns;
  std::vector<TFieldType> types;
  // Fills columns and types as well as returning the rows, so it has to run before SetRows, which
  // takes over columns and rows by move.
  std::vector<TReportingRow> rows = LoadReportingRows(Area, columns, types);
  Records->SetRows(std::move(columns), std::move(rows), types);  // the columns keep their widths
  SortList();
}

void TfrmReporting::SortList() {
  KeepSortColumnIn(Sort, *Records);
  Records->SortRows(Sort);  // the selected rows stay selected as they move
  // Goes over every header and not just the sorted one, so that the icon of the previous sort
  // column is cleared. A negative image number means no icon.
  for (int i = 0; i < Records->columnCount(); ++i) {
    const int image = Sort.HeaderImage(i);
    Records->SetHeaderIcon(i, image < 0 ? QIcon() : ImageList1().Icon(image));
  }
}

void TfrmReporting::lvPreviewColumnClick(int column) {
  Sort.ColumnClick(column);
  SortList();  // the rows keep their selection as they move
}

void TfrmReporting::btnSelectAllClick() {
  lvPreview->selectAll();
  lvPreview->setFocus();
}

void TfrmReporting::btnSelectNoneClick() {
  lvPreview->clearSelection();
  lvPreview->setFocus();
}

void TfrmReporting::btnFilterClick() {
  // A form that returns false leaves the glyph and the rows as they are.
  if (!RunReportingFilterForm(Entity, this)) return;
  SetFilterButtonGlyph(*btnFilter, *Area.FilterTable);
  LoadRecords();
}

void TfrmReporting::btnSortingClick() {
  // The result of this dialog is not used here, and the list on screen is neither reloaded nor
  // sorted again.
  TfrmReportingSortOrder dialog(Entity, this);
  dialog.exec();
}

std::set<int> TfrmReporting::SelectedRecordIDs() const {
  std::set<int> ids;
  // The view shows Records directly, without a proxy model, so its row numbers can be used on
  // Records as they are. The set gives each record once, in ascending ID order, whatever the order
  // on screen.
  for (const QModelIndex& index : lvPreview->selectionModel()->selectedRows())
    ids.insert(Records->Row(index.row()).RecordID());
  return ids;
}

void TfrmReporting::btnShowReportClick() {
  if (cmbReports->count() == 0) return;  // no template to show
  // Collected before the help window and the run, so both the empty check and the report work on
  // the same selection.
  const std::set<int> selected = SelectedRecordIDs();
  if (selected.empty()) {
    MessageDlg("Cannot show report, no records selected", TMsgDlgType::mtInformation, mbOK, this);
    return;
  }
  if (Globals.ShowReportingHelp) {
    TfrmShowReportHelp help(this);
    help.exec();
  }
  // Kept outside the block so that the wait cursor is gone before the message box opens.
  std::string error;
  {
    TSqlWaitCursor wait;
    try {
      Report.Run(Area, cmbReports->currentText().toStdString(), selected, true, NowValue());
    } catch (const std::exception& e) {
      // The report's own message is preferred. "No errors." is what it reads when the report has
      // recorded no failure, so an exception raised elsewhere is then shown by its own text.
      error = Report.rtf1->ErrorMessage();
      if (error.empty() || error == "No errors.") error = e.what();
    }
  }
  if (!error.empty())
    MessageDlg("Error processing report.\r\n\r\n" + error + "\r\n\r\n" +
                   "Ensure the report is not already open in another application",
               TMsgDlgType::mtError, mbOK, this);
}

void TfrmReporting::popupReportingPopup() {
  // Set each time the menu opens, whereas the button's glyph is set at opening and after the
  // filter form is accepted.
  mnuFilter->setIcon(ImageList1().Icon(IsFilterActive(*Area.FilterTable)
                                           ? TImageIndex::FilterActive
                                           : TImageIndex::FilterInactive));
}

void TfrmReporting::ReadColumnSettings() {
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(ReportingColumnsSection(Entity));
  // The columns must already be loaded, as their count decides which widths are read. The sort
  // column is taken unchecked; the constructor passes it through KeepSortColumnIn afterwards.
  for (int i = 0; i < Records->columnCount(); ++i)
    lvPreview->setColumnWidth(i, ini.ReadInteger(section, "Column" + std::to_string(i), kColumnWidth));
  Sort.Column = ini.ReadInteger(section, "SortColumn", 0);
  Sort.Reverse = ini.ReadBool(section, "ReverseSort", false);
}

void TfrmReporting::WriteSettings() {
  TIniFile ini(Globals.SettingsFile);
  // Position and size are kept in one section for all entities, while widths and sorting go into a
  // section chosen by Entity, because the lists differ in their columns.
  const std::string place = UserSectionName(kSection);
  ini.WriteInteger(place, "Top", WindowPlace(*this).y());
  ini.WriteInteger(place, "Left", WindowPlace(*this).x());
  ini.WriteInteger(place, "Width", width());
  ini.WriteInteger(place, "Height", height());
  const std::string section = UserSectionName(ReportingColumnsSection(Entity));
  for (int i = 0; i < Records->columnCount(); ++i)
    ini.WriteInteger(section, "Column" + std::to_string(i), lvPreview->columnWidth(i));
  ini.WriteInteger(section, "SortColumn", Sort.Column);
  ini.WriteBool(section, "ReverseSort", Sort.Reverse);
}

void TfrmReporting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the window is shown; without the flag, showing it again would
  // undo a move or resize by the user.
  if (placed_) return;
  placed_ = true;
  const TIniFile ini(Globals.SettingsFile);
  const std::string place = UserSectionName(kSection);
  // The size comes first, since centring depends on it.
  resize(ini.ReadInteger(place, "Width", kDesignWidth), ini.ReadInteger(place, "Height", kDesignHeight));
  CentreOverOwner(*this, PlacementOwner());
  const QPoint centred = WindowPlace(*this);
  // The centred position is the default for each coordinate separately, so a missing Left or Top
  // falls back to its centred value.
  PlaceWindowAt(*this, {ini.ReadInteger(place, "Left", centred.x()), ini.ReadInteger(place, "Top", centred.y())});
}

void TfrmReporting::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // The key closes the dropped-down template list first.
    if (cmbReports->view() != nullptr && cmbReports->view()->isVisible()) {
      cmbReports->hidePopup();
      return;
    }
    // Goes through done, so Escape saves the settings and restores the filter just as the Close
    // button does.
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmReporting::done(int result) {
  // QDialog's accept, reject and close button all end here, which makes it the one place for
  // closing work. It runs before QDialog::done hides the window, while size and position are still
  // those on screen.
  FormClose();
  QDialog::done(result);
}

void TfrmReporting::FormClose() {
  // done can be called more than once; the flag keeps a later call from writing the settings or
  // restoring the filter again.
  if (closed_) return;
  closed_ = true;
  WriteSettings();
  FilterSnapshot.Restore(*Area.FilterTable);
}

TfrmReporting* ReportingWindow() { return OpenWindow().data(); }

void ShowReporting(int Entity, int RecordID) {
  OpenWindow() = nullptr;
  {
    // Lives in its own block so that it is destroyed before the pointer is cleared. Being on the
    // stack, it is gone before its parent could try to delete it.
    TfrmReporting window(Entity, RecordID, Globals.MainWindowHandle);
    OpenWindow() = &window;
    window.exec();
  }
  OpenWindow() = nullptr;
}

// Connects the window to the rest of the program: the shell's command target gets ShowReporting,
// and finished documents open in the desktop's application for their type. The opener hands back
// openUrl's result, so a file that could not be opened is reported as false.
void InstallReportingWindow() {
  CommandTargets.ShowReporting = ShowReporting;
  SetReportingDocumentOpener([](const std::string& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
  });
}
